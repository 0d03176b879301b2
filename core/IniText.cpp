/*
 * Parses a settings file's bytes twice, at construction. readLines follows Qt's INI reader through
 * readLine, which can carry one logical line over several lines of the file, and records each
 * header and key with its byte range, group and value as IniValue::read decodes it. readUserLines
 * then reads each line of the file on its own, keeping for each key the trimmed bytes and start of
 * its last line, and where each header begins. Both passes begin after a UTF-8 byte order mark and
 * turn header and key bytes into names with name(), whose inverse, writtenName() and
 * writtenHeader(), gives the bytes to write.
 */
#include "IniText.h"

#include "IniValue.h"

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool isLineEnd(char c)
{
    return c == '\n' || c == '\r';
}

// The characters that can end or change a line for Qt's reader.
bool isSpecial(char c)
{
    return isLineEnd(c) || c == '"' || c == ';' || c == '=' || c == '\\';
}

// A logical line found by readLine: begin and equals are offsets into the whole text, length
// counts from begin, and open marks a line cut off by the text's end while inside a quote or after
// a final '\'.
struct ReaderLine
{
    int begin = 0;
    int length = 0;
    int equals = -1; // the first '=' outside double quotes
    bool open = false;
};

// The next line as Qt's INI reader takes it, from pos, which it moves past the
// line: blanks and whole ';' comment lines before it are skipped; a line end
// inside double quotes, or after a '\', continues it; a ';' outside quotes
// ends it. False at the end of the text.
bool readLine(const QByteArray& data, int& pos, ReaderLine* line)
{
    const int size = data.size();
    bool inQuotes = false;
    bool escapeAtEnd = false;
    line->equals = -1;
    int start = pos;
    // Leading blanks, line ends included, are skipped, so empty lines before this one vanish.
    while (start < size && isBlank(data.at(start)))
        ++start;
    int i = start;
    while (i < size) {
        char c = data.at(i);
        // Runs of ordinary bytes are passed over in one go; only the special bytes change state.
        while (!isSpecial(c)) {
            if (++i == size)
                break;
            c = data.at(i);
        }
        if (i == size)
            break;
        ++i;
        if (c == '=') {
            if (!inQuotes && line->equals == -1)
                line->equals = i - 1;
        } else if (isLineEnd(c)) {
            // A line end at the very start is dropped from the line by moving start past it.
            if (i == start + 1) {
                ++start;
            } else if (!inQuotes) {
                // Outside quotes the line stops before its line end, which the next call skips as
                // a blank; inside quotes the line end stays in the line.
                --i;
                break;
            }
        } else if (c == '\\') {
            // A '\' takes the next byte with it whatever it is, so an escaped quote, ';', '=' or
            // line end never acts; a "\r\n" or "\n\r" pair after it is taken whole.
            if (i < size) {
                const char escaped = data.at(i++);
                if (i < size) {
                    const char next = data.at(i);
                    if ((escaped == '\n' && next == '\r') || (escaped == '\r' && next == '\n'))
                        ++i;
                }
            } else {
                escapeAtEnd = true;
            }
        } else if (c == '"') {
            inQuotes = !inQuotes;
        } else { // ';'
            // A ';' first on the line makes the whole line a comment, skipped with the blanks
            // after it. E.g. in "a=1;x\nb=2" the first call stops before ';' and returns "a=1";
            // the next skips ";x\n" and returns "b=2".
            if (i == start + 1) {
                while (i < size && !isLineEnd(data.at(i)))
                    ++i;
                while (i < size && isBlank(data.at(i)))
                    ++i;
                start = i;
            } else if (!inQuotes) {
                --i;
                break;
            }
        }
    }
    pos = i;
    line->begin = start;
    line->length = i - start;
    line->open = i == size && (inQuotes || escapeAtEnd);
    // The length is zero only when nothing but blanks and comment lines remain, so false ends the
    // caller's loop.
    return line->length > 0;
}

// Whether bytes are one double-quoted string from the first byte to the last,
// with no double quote inside it but an escaped one.
bool isOneQuotedString(const QByteArray& bytes)
{
    const int last = bytes.size() - 1;
    if (last < 1 || bytes.at(0) != '"' || bytes.at(last) != '"')
        return false;
    int i = 1;
    while (i < last) {
        if (bytes.at(i) == '\\')
            i += 2;
        else if (bytes.at(i) == '"')
            return false;
        else
            ++i;
    }
    // An escape skips the byte after the '\', so an escaped quote doesn't end the string; this
    // check fails when an escape swallowed the closing quote, as in "a\".
    return i == last;
}

// The group that a header's text (between its brackets, trimmed) opens, as
// the start of its keys: "Antenna/", or "" for the root group.
QString groupOf(const QByteArray& header)
{
    // Any case of "general" names the root group; "%general" is how writtenHeader writes a group
    // really called general, kept in the case it has after the '%'.
    if (header.compare("general", Qt::CaseInsensitive) == 0)
        return QString();
    if (header.compare("%general", Qt::CaseInsensitive) == 0)
        return QString::fromLatin1(header.mid(1)) + '/';
    return IniText::name(header) + '/';
}

// The text between a header line's '[' and its first ']' (or its end).
QByteArray headerText(const QByteArray& line)
{
    const int close = line.indexOf(']');
    // Without a ']', everything after '[' counts; "[ Antenna ] x" gives "Antenna".
    return (close < 0 ? line.mid(1) : line.mid(1, close - 1)).trimmed();
}

} // namespace

IniText::IniText(const QByteArray& text) : m_text(text)
{
    // The mark stays in m_text so that offsets are those of the file; m_start only makes the line
    // readers begin after it.
    if (m_text.startsWith("\xEF\xBB\xBF"))
        m_start = 3;
    readLines();
    readUserLines();
}

void IniText::readLines()
{
    QString group;
    int pos = m_start;
    ReaderLine read;
    while (readLine(m_text, pos, &read)) {
        Line line;
        line.begin = read.begin;
        line.end = read.begin + read.length;
        // A line is a header when its first byte is '[', even with an '=' in it; a line with
        // neither stays Other, so every logical line gets an entry.
        if (m_text.at(read.begin) == '[') {
            line.kind = Line::Header;
            group = groupOf(headerText(m_text.mid(read.begin, read.length)));
        } else if (read.equals >= 0) {
            line.kind = Line::Key;
            // The name loses the spaces and tabs before '=', and valueBegin skips those after it;
            // the value itself is decoded from right after '=', whose leading blanks
            // IniValue::read drops.
            int nameEnd = read.equals;
            while (nameEnd > read.begin && (m_text.at(nameEnd - 1) == ' ' || m_text.at(nameEnd - 1) == '\t'))
                --nameEnd;
            line.valueBegin = read.equals + 1;
            while (line.valueBegin < line.end &&
                   (m_text.at(line.valueBegin) == ' ' || m_text.at(line.valueBegin) == '\t'))
                ++line.valueBegin;
            // Qt reads the keys before the first header from the text's first
            // byte: a key on the first line has the byte order mark in its name.
            const bool firstLine = m_start > 0 && m_lines.isEmpty() && lineBegin(read.begin) == m_start;
            const int nameBegin = firstLine ? 0 : read.begin;
            line.key = group + name(m_text.mid(nameBegin, nameEnd - nameBegin));
            line.value = IniValue::read(m_text.mid(read.equals + 1, line.end - read.equals - 1));
        }
        line.group = group;
        // Only a line ending at the text's end can be open, so at most the last line sets this.
        if (read.open)
            m_openLine = m_lines.size();
        m_lines.append(line);
    }
}

void IniText::readUserLines()
{
    QString group;
    int pos = m_start;
    // Each line of the file stands alone here: quotes and '\' don't join lines, and a ';' after
    // the value stays in it.
    while (pos < m_text.size()) {
        const int end = lineEnd(pos);
        const QByteArray line = m_text.mid(pos, end - pos).trimmed();
        if (line.startsWith('[')) {
            group = groupOf(headerText(line));
            // Headers are recorded in file order, which userGroupAt relies on.
            m_userHeaders.append({pos, group});
        } else if (!line.startsWith(';') && !line.startsWith('#')) {
            const int equals = line.indexOf('=');
            if (equals >= 0) {
                const QString key = group + name(line.left(equals).trimmed());
                // insert replaces an earlier entry, so a key written twice keeps its last line's
                // value and position; the value keeps any surrounding quotes.
                m_userValues.insert(key, line.mid(equals + 1).trimmed());
                m_userLines.insert(key, pos);
            }
        }
        // A "\r\n" is stepped over as one line end; a lone '\r' or '\n' counts alone.
        pos = end + 1;
        if (end + 1 < m_text.size() && m_text.at(end) == '\r' && m_text.at(end + 1) == '\n')
            ++pos;
    }
}

QVariantMap IniText::values() const
{
    QVariantMap values;
    // Lines come in file order, so a key's later line overwrites an earlier one.
    for (const Line& line : m_lines)
        if (line.kind == Line::Key)
            values.insert(line.key, line.value);
    return values;
}

std::optional<QString> IniText::asWritten(const QString& key) const
{
    const auto found = m_userValues.constFind(key);
    if (found == m_userValues.constEnd())
        return std::nullopt;
    // For the bytes a, b Qt reads a list, so the bytes come back as text; for "a, b" in double
    // quotes it reads the string a, b, which is how its writer writes that string, so the string
    // is returned.
    const QVariant read = IniValue::read(*found);
    if (read.userType() == QMetaType::QString && IniValue::isWrittenForm(*found, read.toString()))
        return read.toString();
    return QString::fromUtf8(*found);
}

std::optional<QString> IniText::asTyped(const QString& key) const
{
    const auto found = m_userValues.constFind(key);
    if (found == m_userValues.constEnd())
        return std::nullopt;
    // E.g. "x\ny" in double quotes gives x, a line feed and y; the same bytes without quotes come
    // back with their '\' and n.
    if (isOneQuotedString(*found))
        return IniValue::read(*found).toString();
    return QString::fromUtf8(*found);
}

QString IniText::userGroupAt(int at) const
{
    QString group;
    for (const auto& header : m_userHeaders) {
        // A header beginning at at itself, or after it, doesn't count; with none before at, the
        // result is the root group, empty.
        if (header.first >= at)
            break;
        group = header.second;
    }
    return group;
}

int IniText::lineBegin(int at) const
{
    // Stops at m_start, so the byte order mark is not part of the first line.
    while (at > m_start && !isLineEnd(m_text.at(at - 1)))
        --at;
    return at;
}

int IniText::lineEnd(int at) const
{
    while (at < m_text.size() && !isLineEnd(m_text.at(at)))
        ++at;
    return at;
}

int IniText::lineNumber(int at) const
{
    int number = 1;
    // Each '\n', and each '\r' not followed by '\n', before at starts a new line, so "\r\n" counts
    // once: in "a\r\nb", at 3 gives 2.
    for (int i = 0; i < at && i < m_text.size(); ++i)
        if (m_text.at(i) == '\n' ||
            (m_text.at(i) == '\r' && (i + 1 == m_text.size() || m_text.at(i + 1) != '\n')))
            ++number;
    return number;
}

QByteArray IniText::lineEnding() const
{
    const int end = lineEnd(m_start);
    if (end == m_text.size() || m_text.at(end) == '\n')
        return "\n";
    // A '\r' counts as "\r\n" when a '\n' follows it, otherwise as a lone "\r".
    return end + 1 < m_text.size() && m_text.at(end + 1) == '\n' ? "\r\n" : "\r";
}

QString IniText::name(const QByteArray& bytes)
{
    // A byte order mark is part of a name (QString::fromUtf8 would drop it).
    const QByteArray mark = "\xEF\xBB\xBF";
    const QString text =
        bytes.startsWith(mark) ? QChar(0xFEFF) + QString::fromUtf8(bytes.mid(3)) : QString::fromUtf8(bytes);
    QString result;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // A '\' in a written name stands for '/', the group separator.
        if (c == '\\') {
            result += '/';
            continue;
        }
        if (c == '%') {
            // '%' followed by 'U' takes four hex digits, otherwise two: "a%20b" gives "a b",
            // "%U00E9" gives é. When the digits run short or are not hex, the '%' stays and what
            // follows is read as usual.
            const bool wide = i + 1 < text.size() && text.at(i + 1) == 'U';
            const int first = i + (wide ? 2 : 1);
            const int digits = wide ? 4 : 2;
            bool ok = first + digits <= text.size();
            ushort code = 0;
            for (int k = first; ok && k < first + digits; ++k) {
                const int digit = IniValue::hexDigit(text.at(k).toLatin1());
                ok = digit >= 0;
                code = ushort(code * 16 + digit);
            }
            if (ok) {
                result += QChar(code);
                i = first + digits - 1;
                continue;
            }
        }
        result += c;
    }
    return result;
}

QByteArray IniText::writtenName(const QString& name)
{
    static const char HexDigits[] = "0123456789ABCDEF";
    QByteArray result;
    for (int i = 0; i < name.size(); ++i) {
        const ushort c = name.at(i).unicode();
        // The inverse of name(): '/' becomes '\', letters, digits, '_', '-' and '.' stay, and any
        // other ASCII character becomes "%XX" in uppercase hex, so a space is "%20" and '\' itself
        // "%5C".
        if (c == '/') {
            result += '\\';
        } else if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                   c == '-' || c == '.') {
            result += char(c);
        } else if (c < 0x80) {
            result += '%';
            result += HexDigits[c / 16];
            result += HexDigits[c % 16];
        } else {
            // Beyond ASCII a name stands as it reads, in UTF-8.
            const bool pair =
                name.at(i).isHighSurrogate() && i + 1 < name.size() && name.at(i + 1).isLowSurrogate();
            result += name.mid(i, pair ? 2 : 1).toUtf8();
            i += pair ? 1 : 0;
        }
    }
    return result;
}

QByteArray IniText::writtenHeader(const QString& group)
{
    if (group.isEmpty())
        return "[General]";
    // group ends with the '/' that groupOf adds; chopping it gives the bare name.
    const QString name = group.chopped(1);
    if (name.compare(QLatin1String("general"), Qt::CaseInsensitive) == 0)
        return "[%" + name.toUtf8() + "]";
    return "[" + writtenName(name) + "]";
}
