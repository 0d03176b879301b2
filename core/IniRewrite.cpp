#include "IniRewrite.h"

#include "IniValue.h"
#include "OutsideText.h"

#include <QHash>
#include <QSet>
#include <QStringList>
#include <QVector>

#include <algorithm>

namespace IniRewrite {

namespace {

using Line = IniText::Line;

struct Edit
{
    int at;
    int length;
    QByteArray bytes;
};

// The group of a key, as the start of its keys ("Antenna/"), and its name in it.
QString groupOf(const QString& key)
{
    const int slash = key.indexOf('/');
    return slash < 0 ? QString() : key.left(slash + 1);
}

QString nameInGroup(const QString& key)
{
    return key.mid(key.indexOf('/') + 1);
}

QString quoted(const QString& key)
{
    return '"' + OutsideText::loggableOutsideText(key) + '"';
}

// Whether a line of Qt's reader runs past the line of the file it begins on.
bool runsOver(const IniText& text, const Line& line)
{
    return text.lineEnd(line.begin) < line.end;
}

QString runsOverReason(const IniText& text, const Line& line)
{
    return QStringLiteral(
               "the value of %1 runs from line %2 to line %3 (a double quote left open, or a '\\' at "
               "a line's end), so its lines are left as they are")
        .arg(quoted(line.key))
        .arg(text.lineNumber(line.begin))
        .arg(text.lineNumber(line.end));
}

// The bytes of a line of the file with its line end (or, for a last line
// without one, the line end before it).
Edit removal(const IniText& text, int at)
{
    const QByteArray& bytes = text.text();
    int begin = text.lineBegin(at);
    int end = text.lineEnd(at);
    if (end < bytes.size()) {
        end += bytes.mid(end, 2) == "\r\n" ? 2 : 1;
    } else if (begin > 0) {
        begin -= begin >= 2 && bytes.mid(begin - 2, 2) == "\r\n" ? 2 : 1;
    }
    return {begin, end - begin, QByteArray()};
}

bool endsWithBlankLine(const QByteArray& bytes)
{
    QByteArray rest = bytes;
    if (rest.endsWith("\r\n"))
        rest.chop(2);
    else if (rest.endsWith('\n') || rest.endsWith('\r'))
        rest.chop(1);
    const int lastEnd = std::max(rest.lastIndexOf('\n'), rest.lastIndexOf('\r'));
    return rest.mid(lastEnd + 1).trimmed().isEmpty();
}

// The keys whose value a write of values changes in text, or removes.
QSet<QString> changedKeys(const QVariantMap& was, const QVariantMap& values)
{
    QSet<QString> changed;
    for (auto it = values.constBegin(); it != values.constEnd(); ++it)
        if (!was.contains(it.key()) || !IniValue::sameWhenWritten(was.value(it.key()), it.value()))
            changed << it.key();
    for (auto it = was.constBegin(); it != was.constEnd(); ++it)
        if (!values.contains(it.key()))
            changed << it.key();
    return changed;
}

// The keys that Qt's reader reads otherwise in result than values asks.
QStringList misreadByQt(const IniText& result, const QVariantMap& values)
{
    const QVariantMap read = result.values();
    QStringList keys;
    for (auto it = values.constBegin(); it != values.constEnd(); ++it)
        if (!read.contains(it.key()) || !IniValue::sameWhenWritten(read.value(it.key()), it.value()))
            keys << quoted(it.key());
    for (auto it = read.constBegin(); it != read.constEnd(); ++it)
        if (!values.contains(it.key()))
            keys << quoted(it.key());
    return keys;
}

// The keys that the user, who reads each line of the file in the group it
// stands in, reads otherwise in result than in text, besides the changed
// ones; and the changed ones that the user read in text, or that are new,
// and that the user does not read in result as written.
QStringList misreadByUser(const IniText& text, const IniText& result, const QVariantMap& values,
                          const QSet<QString>& changed)
{
    const QHash<QString, QByteArray>& before = text.userValues();
    const QHash<QString, QByteArray>& after = result.userValues();
    QStringList keys;
    for (auto it = after.constBegin(); it != after.constEnd(); ++it)
        if (!changed.contains(it.key()) && before.value(it.key(), "\n") != it.value())
            keys << quoted(it.key());
    for (auto it = before.constBegin(); it != before.constEnd(); ++it)
        if (!changed.contains(it.key()) && !after.contains(it.key()))
            keys << quoted(it.key());
    const QVariantMap was = text.values();
    for (const QString& key : changed) {
        const auto value = values.constFind(key);
        if (value == values.constEnd() || (was.contains(key) && !before.contains(key)))
            continue;
        const QVariant asText = IniValue::read(IniValue::written(*value));
        if (asText.userType() == QMetaType::QString && result.asWritten(key) != asText.toString())
            keys << quoted(key);
    }
    return keys;
}

// Where the new keys of the groups go, and the new groups.
class Additions
{
public:
    Additions(const IniText& text, const QVector<bool>& removed, QVector<Edit>* edits)
        : m_text(text), m_eol(text.lineEnding()), m_edits(edits)
    {
        const QVector<Line>& lines = text.lines();
        const int open = text.openLine();
        m_open = open >= 0 && !removed[open] ? open : -1;
        // A group's new keys go after its last line, where the user also
        // reads the group: a header inside a double quote that Qt's reader
        // has taken in is a header to the user all the same.
        for (int i = 0; i < lines.size(); ++i) {
            const Line& line = lines[i];
            if ((line.kind == Line::Header || line.kind == Line::Key) && !removed[i] && i != m_open &&
                text.userGroupAt(text.lineEnd(line.end)) == line.group)
                m_after.insert(line.group, text.lineEnd(line.end));
        }
    }

    void add(const QString& group, const QByteArray& keys)
    {
        const auto after = m_after.constFind(group);
        if (after != m_after.constEnd()) {
            // The new lines end as the text's lines do.
            if (*after == m_text.text().size())
                m_atEnd += m_eol + keys;
            else
                m_edits->append({*after, 0, m_eol + keys.chopped(m_eol.size())});
        } else {
            m_newGroups += IniText::writtenHeader(group) + m_eol + keys;
        }
    }

    // The new groups go at the end of the text, after a blank line; or, when
    // the text ends in a line left open, which would take in whatever follows
    // it, before that line, and the group they interrupt opens again after
    // them. That must be the same group for Qt and for the user, who may read
    // the lines before the open one in another group (a header that an
    // earlier open quote took in): they go before the last line where both
    // read the same group, or before a header.
    void finish()
    {
        const QByteArray& bytes = m_text.text();
        if (!m_newGroups.isEmpty() && m_open >= 0) {
            const QVector<Line>& lines = m_text.lines();
            int before = m_open;
            while (before > 0 && lines[before].kind != Line::Header &&
                   lines[before].group != m_text.userGroupAt(m_text.lineBegin(lines[before].begin)))
                --before;
            const Line& line = lines[before];
            const QByteArray reopen =
                line.kind == Line::Header ? QByteArray() : IniText::writtenHeader(line.group) + m_eol;
            m_edits->append({m_text.lineBegin(line.begin), 0, m_newGroups + reopen});
        } else if (!m_newGroups.isEmpty()) {
            const QByteArray before = bytes + m_atEnd;
            if (!before.isEmpty() && !before.endsWith('\n') && !before.endsWith('\r'))
                m_atEnd += m_eol;
            if (!before.isEmpty() && !endsWithBlankLine(bytes + m_atEnd))
                m_atEnd += m_eol;
            m_atEnd += m_newGroups;
        }
        if (!m_atEnd.isEmpty())
            m_edits->append({int(bytes.size()), 0, m_atEnd});
    }

private:
    const IniText& m_text;
    const QByteArray m_eol;
    QVector<Edit>* m_edits;
    int m_open = -1;
    QHash<QString, int> m_after; // where a group's new keys go
    QByteArray m_atEnd;          // after the text's last byte, in this order
    QByteArray m_newGroups;
};

// Each key's last line: the one Qt's reader reads it from.
QHash<QString, int> lastLines(const QVector<Line>& lines)
{
    QHash<QString, int> last;
    for (int i = 0; i < lines.size(); ++i)
        if (lines[i].kind == Line::Key)
            last.insert(lines[i].key, i);
    return last;
}

// The edits of the lines of the keys values changes or removes (*removed marks
// the lines that go); false, with *why, when a line cannot be edited.
bool editKeyLines(const IniText& text, const QVariantMap& values, const QHash<QString, int>& lastLine,
                  QVector<Edit>* edits, QVector<bool>* removed, QString* why)
{
    const QVector<Line>& lines = text.lines();
    for (int i = 0; i < lines.size(); ++i) {
        const Line& line = lines[i];
        if (line.kind != Line::Key)
            continue;
        const auto wanted = values.constFind(line.key);
        const bool remove = wanted == values.constEnd();
        const bool change =
            !remove && lastLine.value(line.key) == i && !IniValue::sameWhenWritten(*wanted, line.value);
        if (!remove && !change)
            continue;
        if (runsOver(text, line)) {
            *why = runsOverReason(text, line);
            return false;
        }
        if (remove) {
            (*removed)[i] = true;
            edits->append(removal(text, line.begin));
        } else {
            const int end = text.lineEnd(line.begin);
            edits->append(
                {line.begin, end - line.begin,
                 text.text().mid(line.begin, line.valueBegin - line.begin) + IniValue::written(*wanted)});
        }
    }
    return true;
}

// Why a write whose result misreads the keys wrong is refused.
QString refusal(const IniText& text, const QVariantMap& values, const QSet<QString>& changed,
                const QHash<QString, int>& lastLine, QStringList wrong)
{
    // The likely cause: a key to write that the user reads on a line that Qt's
    // reader does not read it from.
    QStringList hidden;
    for (const QString& key : changed) {
        const int userLine = text.userLineOf(key);
        const auto qtLine = lastLine.constFind(key);
        const bool sameLine =
            qtLine != lastLine.constEnd() && text.lineBegin(text.lines()[*qtLine].begin) == userLine;
        if (values.contains(key) && userLine >= 0 && !sameLine)
            hidden << quoted(key);
    }
    if (!hidden.isEmpty()) {
        hidden.sort();
        return QStringLiteral(
                   "%1 stands on a line that Qt's reader takes into an earlier value (a double quote "
                   "left open, or a '\\' at a line's end): no line written for it would read alike for "
                   "the user and for Qt")
            .arg(hidden.join(QStringLiteral(", ")));
    }
    wrong.removeDuplicates();
    return QStringLiteral("written where they stand, these keys would not read as written: ") +
           wrong.join(QStringLiteral(", "));
}

} // namespace

std::optional<QByteArray> rewritten(const IniText& text, const QVariantMap& values, QString* why)
{
    const QHash<QString, int> lastLine = lastLines(text.lines());
    QVector<Edit> edits;
    QVector<bool> removed(text.lines().size(), false);
    if (!editKeyLines(text, values, lastLine, &edits, &removed, why))
        return std::nullopt;

    // The new keys' lines by group, the groups in the order of their keys.
    QStringList groups;
    QHash<QString, QByteArray> newLines;
    for (auto it = values.constBegin(); it != values.constEnd(); ++it) {
        if (lastLine.contains(it.key()))
            continue;
        const QString group = groupOf(it.key());
        if (!newLines.contains(group))
            groups << group;
        newLines[group] += IniText::writtenName(nameInGroup(it.key())) + '=' + IniValue::written(it.value()) +
                           text.lineEnding();
    }
    Additions additions(text, removed, &edits);
    for (const QString& group : groups)
        additions.add(group, newLines.value(group));
    additions.finish();

    std::stable_sort(edits.begin(), edits.end(), [](const Edit& a, const Edit& b) { return a.at > b.at; });
    QByteArray result = text.text();
    for (const Edit& edit : edits)
        result.replace(edit.at, edit.length, edit.bytes);

    const IniText written(result);
    const QSet<QString> changed = changedKeys(text.values(), values);
    const QStringList wrong = misreadByQt(written, values) + misreadByUser(text, written, values, changed);
    if (wrong.isEmpty())
        return result;
    *why = refusal(text, values, changed, lastLine, wrong);
    return std::nullopt;
}

} // namespace IniRewrite
