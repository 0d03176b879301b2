#include "IniText.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QVector>

#include <algorithm>

namespace IniText {

namespace {

// Keys outside any [group] belong to the root group, which Qt writes as [General].
const QString RootSection = QStringLiteral("General");

// A name as Qt's reader takes it: "%XX" and "%UXXXX" escapes decoded, '\' as the
// group separator '/'.
QString plainName(const QString& written)
{
    QString name;
    for (int i = 0; i < written.size(); ++i) {
        const QChar c = written.at(i);
        if (c == '\\') {
            name += '/';
            continue;
        }
        if (c == '%') {
            bool ok = false;
            if (written.mid(i + 1, 1) == "U") {
                const ushort code = written.mid(i + 2, 4).toUShort(&ok, 16);
                if (ok && written.size() >= i + 6) {
                    name += QChar(code);
                    i += 5;
                    continue;
                }
            } else {
                const ushort code = written.mid(i + 1, 2).toUShort(&ok, 16);
                if (ok && written.size() >= i + 3) {
                    name += QChar(code);
                    i += 2;
                    continue;
                }
            }
        }
        name += c;
    }
    return name;
}

struct Line
{
    enum Kind { Other, Header, Key };
    QByteArray bytes; // as it stands, without its line end
    Kind kind = Other;
    QString section; // for headers and keys
    QString fullKey; // for keys: section + '/' + key
    QString value;   // for keys: after the '=', trimmed
};

struct Lines
{
    QVector<Line> lines;
    bool endsWithNewline = false;
    bool crlf = false;
};

Lines parse(const QByteArray& text)
{
    Lines parsed;
    parsed.crlf = text.contains("\r\n");
    parsed.endsWithNewline = text.endsWith('\n');
    QList<QByteArray> raw = text.split('\n');
    if (parsed.endsWithNewline)
        raw.removeLast();
    QString section = RootSection;
    for (int i = 0; i < raw.size(); ++i) {
        Line line;
        line.bytes = raw.at(i);
        if (line.bytes.endsWith('\r'))
            line.bytes.chop(1);
        QByteArray seen = line.bytes;
        if (i == 0 && seen.startsWith("\xEF\xBB\xBF"))
            seen.remove(0, 3);
        const QString trimmed = QString::fromUtf8(seen).trimmed();
        if (trimmed.startsWith('[')) {
            const int end = trimmed.indexOf(']');
            section = plainName(trimmed.mid(1, end < 0 ? -1 : end - 1).trimmed());
            line.kind = Line::Header;
            line.section = section;
        } else if (!trimmed.startsWith(';') && trimmed.contains('=')) {
            const int equals = trimmed.indexOf('=');
            line.kind = Line::Key;
            line.section = section;
            line.fullKey = section + '/' + plainName(trimmed.left(equals).trimmed());
            line.value = trimmed.mid(equals + 1).trimmed();
        }
        parsed.lines.append(line);
    }
    return parsed;
}

// Each key's line, or false when a key is there twice.
bool keyLines(const Lines& parsed, QHash<QString, QByteArray>* byKey)
{
    for (const Line& line : parsed.lines) {
        if (line.kind != Line::Key)
            continue;
        if (byKey->contains(line.fullKey))
            return false;
        byKey->insert(line.fullKey, line.bytes);
    }
    return true;
}

// Where a new key of section goes: after the section's last key, else after
// its last header; -1 when the section is not there.
int insertionPoint(const QVector<Line>& lines, const QString& section)
{
    int afterHeader = -1;
    int afterKey = -1;
    for (int i = 0; i < lines.size(); ++i) {
        if (lines[i].section != section)
            continue;
        if (lines[i].kind == Line::Key)
            afterKey = i + 1;
        else if (lines[i].kind == Line::Header)
            afterHeader = i + 1;
    }
    return afterKey >= 0 ? afterKey : afterHeader;
}

} // namespace

std::optional<QString> lineValue(const QByteArray& text, const QString& fullKey)
{
    const QString wanted = fullKey.contains('/') ? fullKey : RootSection + '/' + fullKey;
    std::optional<QString> found;
    for (const Line& line : parse(text).lines)
        if (line.kind == Line::Key && line.fullKey == wanted)
            found = line.value;
    return found;
}

bool readerWouldChange(const QString& raw)
{
    bool quoted = false;
    int quotes = 0;
    int lastQuote = -1;
    for (int i = 0; i < raw.size(); ++i) {
        const QChar c = raw.at(i);
        if (c == '\\') {
            ++i;
        } else if (c == '"') {
            quoted = !quoted;
            ++quotes;
            lastQuote = i;
        } else if (!quoted && (c == ',' || c == ';')) {
            return true;
        }
    }
    if (quotes == 0)
        return false;
    const bool wholeValueQuoted = quotes == 2 && raw.startsWith('"') && lastQuote == raw.size() - 1;
    return !wholeValueQuoted;
}

QByteArray keepUnchangedLines(const QByteArray& before, const QByteArray& qtBefore, const QByteArray& written)
{
    const Lines kept = parse(before);
    const Lines qtKept = parse(qtBefore);
    const Lines qtWritten = parse(written);
    QHash<QString, QByteArray> keptLines;
    QHash<QString, QByteArray> qtKeptLines;
    QHash<QString, QByteArray> writtenLines;
    if (!keyLines(kept, &keptLines) || !keyLines(qtKept, &qtKeptLines) || !keyLines(qtWritten, &writtenLines))
        return written;
    const QList<QString> keptKeys = keptLines.keys();
    const QList<QString> qtKeptKeys = qtKeptLines.keys();
    if (QSet<QString>(keptKeys.begin(), keptKeys.end()) !=
        QSet<QString>(qtKeptKeys.begin(), qtKeptKeys.end()))
        return written;

    QVector<Line> result;
    for (const Line& line : kept.lines) {
        if (line.kind != Line::Key) {
            result.append(line);
            continue;
        }
        const auto now = writtenLines.constFind(line.fullKey);
        if (now == writtenLines.constEnd())
            continue; // removed
        Line out = line;
        if (*now != qtKeptLines.value(line.fullKey))
            out.bytes = *now; // changed by the program
        result.append(out);
    }

    bool appended = false;
    for (const Line& line : qtWritten.lines) {
        if (line.kind != Line::Key || qtKeptLines.contains(line.fullKey))
            continue;
        int at = insertionPoint(result, line.section);
        if (at < 0) {
            const auto header =
                std::find_if(qtWritten.lines.begin(), qtWritten.lines.end(), [&](const Line& l) {
                    return l.kind == Line::Header && l.section == line.section;
                });
            if (header == qtWritten.lines.end())
                return written;
            if (!result.isEmpty() && !result.last().bytes.trimmed().isEmpty())
                result.append(Line());
            result.append(*header);
            at = result.size();
        }
        if (at == result.size())
            appended = true;
        result.insert(at, line);
    }

    const QByteArray eol = kept.crlf ? "\r\n" : "\n";
    QByteArray text;
    for (int i = 0; i < result.size(); ++i) {
        if (i > 0)
            text += eol;
        text += result[i].bytes;
    }
    if (!result.isEmpty() && (kept.endsWithNewline || appended))
        text += eol;
    return text;
}

} // namespace IniText
