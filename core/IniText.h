#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QVariant>
#include <QVector>

#include <optional>

// A settings file as its bytes stand: INI text that the program reads and
// writes in Qt's INI format and that users also write by hand in an editor.
// It is seen two ways. Qt's reader takes the typed keys: its lines may run
// over several lines of the file (a double quote left open, a '\' at a line's
// end) and end at a ';' outside quotes. The user's view takes the text keys
// written by hand: one key per line of the file, its value to the line's end.
// Group and key names are UTF-8, with Qt's "%XX" and "%UXXXX" escapes and '\'
// for '/'; "[General]" is the root group, whose keys have no group in their name.
class IniText
{
public:
    // One line as Qt's reader takes it.
    struct Line
    {
        enum Kind { Header, Key, Other };
        Kind kind = Other;
        int begin = 0;      // its first byte, after the blanks it starts with
        int end = 0;        // one past its last byte
        QString group;      // the group it is in; for a header, the one it opens
        QString key;        // Key: "group/name", or the name alone in the root group
        int valueBegin = 0; // Key: after its '=' and the blanks that follow it
        QVariant value;     // Key: as Qt's reader reads it
    };

    explicit IniText(const QByteArray& text);

    const QByteArray& text() const { return m_text; }
    const QVector<Line>& lines() const { return m_lines; }

    // Every key with its value as Qt's reader gives it (the last line of a key
    // written more than once).
    QVariantMap values() const;

    // The index of the last line when it runs open to the end of the text (in
    // a double quote, or after a '\'): what is added after it becomes part of
    // its value. -1 when the text ends closed.
    int openLine() const { return m_openLine; }

    // The value of key as the user wrote it, on the last line of the file that
    // has the key in its group: the line's own text, where Qt's reader would
    // read it otherwise (split at its commas, without its double quotes, cut
    // at a ';'); what Qt reads where the line is in the form Qt writes (a
    // value the program wrote). Nothing when no line has the key.
    std::optional<QString> asWritten(const QString& key) const;
    // The value of key as the user typed it on that line, for a value that is
    // code (a script, or a script's path): its own text, '\' and all, so that
    // an escape such as "\n" reaches the script as written; only one whole
    // double-quoted string, Qt's own written form, reads as Qt reads it
    // (unquoted, its escapes taken). Nothing when no line has the key.
    std::optional<QString> asTyped(const QString& key) const;
    // Each key's value as it stands on the last line of the file that has it
    // in its group (the user's view), and the group that a line of the file
    // beginning at byte at is in, in that view.
    const QHash<QString, QByteArray>& userValues() const { return m_userValues; }
    QString userGroupAt(int at) const;
    // Where that last line of key begins; -1 when no line has it.
    int userLineOf(const QString& key) const { return m_userLines.value(key, -1); }

    // Where the line of the file holding byte at begins, and where it ends
    // (before its line end); a line ends at "\n", "\r\n" or "\r".
    int lineBegin(int at) const;
    int lineEnd(int at) const;
    // Its number, from 1.
    int lineNumber(int at) const;
    // The text's own line end (its first one), "\n" when it has none.
    QByteArray lineEnding() const;

    // A group or key name from its bytes in the file, and back.
    static QString name(const QByteArray& bytes);
    static QByteArray writtenName(const QString& name);
    // The header line that opens group ("[General]" for the root group).
    static QByteArray writtenHeader(const QString& group);

private:
    void readLines();
    void readUserLines();

    QByteArray m_text;
    int m_start = 0; // after a UTF-8 byte order mark
    QVector<Line> m_lines;
    int m_openLine = -1;
    QHash<QString, QByteArray> m_userValues;
    QHash<QString, int> m_userLines;
    QVector<QPair<int, QString>> m_userHeaders; // where each header line begins, and its group
};
