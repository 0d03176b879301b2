/*
 * Converts one settings value between the bytes of Qt's INI text and a QVariant. read() runs
 * unescaped, a state machine that drops quotes, takes escapes and splits at unquoted commas, then
 * hands the text, or the list's items, to fromText, which turns "@Type(...)" forms back into
 * values. written() goes the other way: toText gives each value its plain or "@Type(...)" text,
 * escaped encodes it, and writtenText adds double quotes where needed, list items being joined
 * with ", ". isWrittenForm and sameWhenWritten compare through that same writer.
 */
#include "IniValue.h"

#include <QDataStream>
#include <QDateTime>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QStringList>

namespace IniValue {

namespace {

// The escapes of Qt's INI text: "\a" ... "\\" stand for one character each.
char escapedCharacter(char code)
{
    // A zero result means the code has no escape here, which the caller takes as an unknown
    // escape.
    switch (code) {
    case 'a':
        return '\a';
    case 'b':
        return '\b';
    case 'f':
        return '\f';
    case 'n':
        return '\n';
    case 'r':
        return '\r';
    case 't':
        return '\t';
    case 'v':
        return '\v';
    case '"':
        return '"';
    case '?':
        return '?';
    case '\'':
        return '\'';
    case '\\':
        return '\\';
    default:
        return 0;
    }
}

} // namespace

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

namespace {

void chopTrailingSpaces(QString& text, int limit)
{
    // Only characters at index limit and after are removed: with text "x  " and limit 2, only the
    // last blank goes, giving "x ".
    int n = text.size() - 1;
    while (n >= limit && (text.at(n) == ' ' || text.at(n) == '\t'))
        text.truncate(n--);
}

struct Unescaped
{
    // isList is set by the first unquoted ','; from then text holds the item being read and list
    // the finished ones.
    bool isList = false;
    QString text;
    QStringList list;
};

// Qt's reading of a value's bytes, step for step: the states are those of its
// reader, and so are its quirks (trailing blanks kept after an escape that
// ends the value, an unknown escape dropped with its character).
Unescaped unescaped(const QByteArray& bytes)
{
    enum State { SkipSpaces, Normal, HexEscape, OctEscape, End };
    const int to = bytes.size();
    Unescaped out;
    QString& result = out.text;
    result = QLatin1String(""); // "key=" holds a text, empty but not null
    bool inQuotes = false;
    bool currentIsQuoted = false;
    unsigned escapeValue = 0;
    // Where the current stretch of plain text begins in result; trailing blanks are chopped only
    // from there on.
    int chopLimit = 0;
    int i = 0;
    State state = SkipSpaces;
    while (state != End) {
        switch (state) {
        // Blanks at the start of the value, and after a closing quote or a ',', are dropped.
        case SkipSpaces:
            while (i < to && (bytes.at(i) == ' ' || bytes.at(i) == '\t'))
                ++i;
            state = Normal;
            break;
        case Normal: {
            // Each return to Normal, after an escape, a closing quote or a ',', moves the limit to
            // the end of result, so a blank from an escape survives: the bytes a\t give a and a
            // tab.
            chopLimit = result.size();
            bool left = false;
            while (i < to && !left) {
                const char c = bytes.at(i);
                if (c == '\\') {
                    ++i;
                    // A '\' as the last byte is dropped and ends the value without chopping
                    // blanks.
                    if (i >= to) {
                        state = End;
                        left = true;
                        break;
                    }
                    const char code = bytes.at(i++);
                    if (const char escaped = escapedCharacter(code)) {
                        result += QLatin1Char(escaped);
                        left = true; // back to Normal: the limit moves on
                        break;
                    }
                    // "\x" not followed by a hex digit is dropped like an unknown escape; at the
                    // end of the bytes it ends the value.
                    if (code == 'x') {
                        escapeValue = 0;
                        if (i >= to) {
                            state = End;
                            left = true;
                            break;
                        }
                        if (hexDigit(bytes.at(i)) >= 0) {
                            state = HexEscape;
                            left = true;
                            break;
                        }
                    } else if (code >= '0' && code <= '7') {
                        // The first octal digit is already taken; OctEscape reads the rest, so
                        // "\101" gives 'A'.
                        escapeValue = unsigned(code - '0');
                        state = OctEscape;
                        left = true;
                        break;
                    } else if ((code == '\n' || code == '\r') && i < to) {
                        const char next = bytes.at(i);
                        if ((next == '\n' || next == '\r') && next != code)
                            ++i;
                    }
                    // After an escape that adds nothing, blanks already in result are no longer
                    // chopped.
                    chopLimit = result.size();
                } else if (c == '"') {
                    ++i;
                    // Once an item has had a quote, its trailing blanks are kept.
                    currentIsQuoted = true;
                    inQuotes = !inQuotes;
                    if (!inQuotes) {
                        state = SkipSpaces;
                        left = true;
                    }
                } else if (c == ',' && !inQuotes) {
                    if (!currentIsQuoted)
                        chopTrailingSpaces(result, chopLimit);
                    if (!out.isList) {
                        out.isList = true;
                        out.list.clear();
                    }
                    out.list.append(result);
                    result.clear();
                    currentIsQuoted = false;
                    ++i;
                    state = SkipSpaces;
                    left = true;
                } else {
                    // A run of plain bytes up to the next '\', '"' or ',' is decoded as UTF-8 in
                    // one piece; inside quotes a ',' starts such a run, which is how it stays
                    // literal.
                    int j = i + 1;
                    while (j < to && bytes.at(j) != '\\' && bytes.at(j) != '"' && bytes.at(j) != ',')
                        ++j;
                    result += QString::fromUtf8(bytes.constData() + i, j - i);
                    i = j;
                }
            }
            if (!left) {
                if (!currentIsQuoted)
                    chopTrailingSpaces(result, chopLimit);
                state = End;
            }
            break;
        }
        case HexEscape:
        case OctEscape: {
            const bool hex = state == HexEscape;
            const int digit = i < to ? hexDigit(bytes.at(i)) : -1;
            // Digits are taken with no limit on their count, octal ones stopping at 8 or 9; the
            // first other byte ends the escape and is read again in Normal, so "\x41g" gives "Ag".
            if (digit >= 0 && (hex || digit < 8)) {
                escapeValue = (escapeValue << (hex ? 4 : 3)) + unsigned(digit);
                ++i;
            } else {
                // Only the low 16 bits are kept, so one escape gives one UTF-16 unit.
                result += QChar(ushort(escapeValue & 0xffff));
                state = i < to ? Normal : End;
            }
            break;
        }
        case End:
            break;
        }
    }
    // The item being read when the bytes ran out is the list's last.
    if (out.isList)
        out.list.append(result);
    return out;
}

// "@Type(a b c)": the arguments between the parentheses, as Qt splits them.
QStringList arguments(const QString& text, int open)
{
    QStringList result;
    QString item;
    // Each space ends an item, so two spaces in a row give an empty one, and ')' adds the last;
    // "@Rect(1 2 3 4)" with open 5 gives 1, 2, 3 and 4.
    for (int i = open + 1; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == ')') {
            result.append(item);
        } else if (c == ' ') {
            result.append(item);
            item.clear();
        } else {
            item.append(c);
        }
    }
    return result;
}

// The types that "@Variant(...)" may hold here, by their number in the stream
// (the numbering of Qt 4, in which Qt writes it): plain values of a fixed
// shape. A container's stream begins with a count that Qt reserves room for
// before it reads a single element, so a few bytes could ask for gigabytes;
// the program stores no container, and such a value is read as none.
bool isPlainStreamedType(quint32 type)
{
    switch (type) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::QChar:
    case QMetaType::QString:
    case QMetaType::QByteArray:
    case QMetaType::QDate:
    case QMetaType::QTime:
    case QMetaType::QDateTime:
    case QMetaType::QUrl:
        return true;
    default:
        // Qt 4's numbers of long, short, char, unsigned long, unsigned short,
        // unsigned char and float.
        return type >= 129 && type <= 135;
    }
}

QVariant streamed(const QString& text, int offset, QDataStream::Version version)
{
    // Each character of the text stands for one byte, as toText writes the stream with Latin-1.
    QByteArray bytes = text.midRef(offset).toLatin1();
    QDataStream stream(&bytes, QIODevice::ReadOnly);
    stream.setVersion(version);
    quint32 type = 0;
    // The type number is peeked first so that only the types above are read; bytes too short to
    // hold it leave type at 0, which is not among them.
    stream >> type;
    if (!isPlainStreamedType(type))
        return QVariant();
    // Back to the start, since the variant's own reading begins with that type number.
    stream.device()->seek(0);
    QVariant result;
    stream >> result;
    return result;
}

QVariant fromText(const QString& s)
{
    if (!s.startsWith('@'))
        return s;
    // Every form needs its ')' at the very end; a form that doesn't match, or whose argument count
    // is wrong, falls through and stays text.
    if (s.endsWith(')')) {
        if (s.startsWith(QLatin1String("@ByteArray(")))
            return s.midRef(11, s.size() - 12).toLatin1();
        if (s.startsWith(QLatin1String("@String(")))
            return s.mid(8, s.size() - 9);
        // @Variant uses the stream format of Qt 4.0 and @DateTime that of Qt 5.6, as toText writes
        // them.
        if (s.startsWith(QLatin1String("@Variant(")))
            return streamed(s, 9, QDataStream::Qt_4_0);
        if (s.startsWith(QLatin1String("@DateTime(")))
            return streamed(s, 10, QDataStream::Qt_5_6);
        if (s.startsWith(QLatin1String("@Rect("))) {
            const QStringList args = arguments(s, 5);
            if (args.size() == 4)
                return QRect(args[0].toInt(), args[1].toInt(), args[2].toInt(), args[3].toInt());
        } else if (s.startsWith(QLatin1String("@Size("))) {
            const QStringList args = arguments(s, 5);
            if (args.size() == 2)
                return QSize(args[0].toInt(), args[1].toInt());
        } else if (s.startsWith(QLatin1String("@Point("))) {
            const QStringList args = arguments(s, 6);
            if (args.size() == 2)
                return QPoint(args[0].toInt(), args[1].toInt());
        } else if (s == QLatin1String("@Invalid()")) {
            return QVariant();
        }
    }
    // "@@" is how text beginning with '@' is written, so one '@' is dropped; any other text
    // starting with '@' stays as it is.
    if (s.startsWith(QLatin1String("@@")))
        return s.mid(1);
    return s;
}

QVariant fromList(const QStringList& list)
{
    QStringList texts = list;
    for (QString& text : texts) {
        if (!text.startsWith('@'))
            continue;
        // Items starting "@@" lose one '@'. Once an item starts with a single '@', the whole list
        // is decoded again from the original items as a QVariantList: "@Size(1 2)" and "x" give a
        // QSize and a string; otherwise it stays a QStringList.
        if (text.size() >= 2 && text.at(1) == '@') {
            text.remove(0, 1);
        } else {
            QVariantList values;
            for (const QString& each : list)
                values.append(fromText(each));
            return values;
        }
    }
    return texts;
}

QString toText(const QVariant& v)
{
    switch (v.userType()) {
    case QMetaType::UnknownType:
        return QStringLiteral("@Invalid()");
    case QMetaType::QByteArray: {
        const QByteArray a = v.toByteArray();
        // Each byte becomes one character, which escaped later writes as ASCII or as a "\x"
        // escape.
        return QLatin1String("@ByteArray(") + QLatin1String(a.constData(), a.size()) + QLatin1Char(')');
    }
    case QMetaType::QString:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Bool:
    case QMetaType::Double: {
        QString result = v.toString();
        // Text holding a NUL goes in "@String(...)"; text starting with '@' gets a second one so
        // that fromText doesn't take it for a type: "@home" is written "@@home".
        if (result.contains(QChar::Null))
            return QLatin1String("@String(") + result + QLatin1Char(')');
        if (result.startsWith('@'))
            result.prepend('@');
        return result;
    }
    case QMetaType::QRect: {
        const QRect r = v.toRect();
        return QString::asprintf("@Rect(%d %d %d %d)", r.x(), r.y(), r.width(), r.height());
    }
    case QMetaType::QSize: {
        const QSize s = v.toSize();
        return QString::asprintf("@Size(%d %d)", s.width(), s.height());
    }
    case QMetaType::QPoint: {
        const QPoint p = v.toPoint();
        return QString::asprintf("@Point(%d %d)", p.x(), p.y());
    }
    default: {
        // Any other type is streamed whole: QDateTime in Qt 5.6's format inside "@DateTime(...)",
        // everything else in Qt 4.0's inside "@Variant(...)", matching fromText.
        const bool dateTime = v.userType() == QMetaType::QDateTime;
        QByteArray a;
        {
            QDataStream s(&a, QIODevice::WriteOnly);
            s.setVersion(dateTime ? QDataStream::Qt_5_6 : QDataStream::Qt_4_0);
            s << v;
        }
        return QLatin1String(dateTime ? "@DateTime(" : "@Variant(") + QLatin1String(a.constData(), a.size()) +
               QLatin1Char(')');
    }
    }
}

QByteArray hexEscape(uint c)
{
    // Lowercase hex of no fixed width: 0x1F gives "\x1f".
    return "\\x" + QByteArray::number(c, 16);
}

// text in Qt's escapes, in UTF-8 (or, without utf8, with the characters
// beyond ASCII as "\x" escapes), and whether Qt puts it in double quotes.
QByteArray escaped(const QString& text, bool utf8, bool* needsQuotes)
{
    QByteArray result;
    bool quote = false;
    // The reader takes any number of digits after "\x" or "\0", so a hex digit right after such an
    // escape would join it; it is escaped as well, and so on along a run: U+0001 followed by AB is
    // written "\x1\x41\x42".
    bool escapeNextIfHexDigit = false;
    // A "@ByteArray" or "@Variant" text holds one byte per character, so it is never written as
    // UTF-8: its bytes from 0x7F up become "\x" escapes.
    const bool binary =
        text.startsWith(QLatin1String("@ByteArray(")) || text.startsWith(QLatin1String("@Variant("));
    const bool useUtf8 = utf8 && !binary;
    for (int i = 0; i < text.size(); ++i) {
        const uint c = text.at(i).unicode();
        // A ';', ',' or '=' anywhere calls for double quotes: unquoted, a ';' would end the line
        // and a ',' would split the value into a list.
        if (c == ';' || c == ',' || c == '=')
            quote = true;
        if (escapeNextIfHexDigit && c < 0x80 && hexDigit(char(c)) >= 0) {
            result += hexEscape(c);
            continue;
        }
        escapeNextIfHexDigit = false;
        switch (c) {
        case '\0':
            result += "\\0";
            escapeNextIfHexDigit = true;
            break;
        case '\a':
            result += "\\a";
            break;
        case '\b':
            result += "\\b";
            break;
        case '\f':
            result += "\\f";
            break;
        case '\n':
            result += "\\n";
            break;
        case '\r':
            result += "\\r";
            break;
        case '\t':
            result += "\\t";
            break;
        case '\v':
            result += "\\v";
            break;
        case '"':
        case '\\':
            result += '\\';
            result += char(c);
            break;
        default:
            // A byte order mark would be dropped where the reader decodes a
            // stretch of text that begins with it: it is written as an escape.
            if (c <= 0x1F || (c >= 0x7F && !useUtf8) || c == 0xFEFF) {
                result += hexEscape(c);
                escapeNextIfHexDigit = true;
            } else if (useUtf8 && c >= 0x80) {
                // A character beyond the basic plane is written whole.
                const bool pair =
                    text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate();
                result += text.mid(i, pair ? 2 : 1).toUtf8();
                i += pair ? 1 : 0;
            } else {
                result += char(c);
            }
        }
    }
    *needsQuotes = quote || result.startsWith(' ') || result.endsWith(' ');
    return result;
}

QByteArray writtenText(const QString& text)
{
    bool quote = false;
    const QByteArray bytes = escaped(text, true, &quote);
    return quote ? '"' + bytes + '"' : bytes;
}

} // namespace

QVariant read(const QByteArray& bytes)
{
    const Unescaped value = unescaped(bytes);
    return value.isList ? fromList(value.list) : fromText(value.text);
}

QByteArray written(const QVariant& value)
{
    // A QStringList, or a QVariantList of other than one item, is written as items separated by ",
    // ", an empty one as "@Invalid()": a and b;c give a, "b;c".
    const bool isList = value.userType() == QMetaType::QStringList ||
                        (value.userType() == QMetaType::QVariantList && value.toList().size() != 1);
    if (!isList)
        return writtenText(toText(value));
    const QVariantList items = value.toList();
    if (items.isEmpty())
        return "@Invalid()";
    QByteArray result = writtenText(toText(items.first()));
    for (int i = 1; i < items.size(); ++i)
        result += ", " + writtenText(toText(items.at(i)));
    return result;
}

bool sameWhenWritten(const QVariant& a, const QVariant& b)
{
    // E.g. the int 5 and the string "5" are both written 5.
    return written(a) == written(b);
}

bool isWrittenForm(const QByteArray& bytes, const QString& text)
{
    QByteArray core = bytes;
    // Quotes around the whole are dropped whether or not the writer would have added them.
    if (core.size() >= 2 && core.startsWith('"') && core.endsWith('"'))
        core = core.mid(1, core.size() - 2);
    // toText adds what the writer adds to text: a second '@' before a leading '@', "@String(...)"
    // around a NUL.
    const QString asWritten = toText(text);
    bool quote = false;
    // Both the UTF-8 form and the one with "\x" escapes beyond ASCII are accepted; whether quotes
    // would be needed plays no part here.
    return escaped(asWritten, true, &quote) == core || escaped(asWritten, false, &quote) == core;
}

} // namespace IniValue
