#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Settings files are INI text that users also write by hand in an editor.
// Qt's INI reader takes a ',' as a list separator, drops double quotes and
// cuts a value at a ';', and Qt's writer puts every value back in its own
// form; these functions work on the lines themselves so that what a user
// wrote can be read and kept as it stands. The text is UTF-8.
namespace IniText {

// The value of key (a full key: "Group/key", or a key of the root group) as
// its line stands, after the '=' without the surrounding spaces; the last one
// when the key is there more than once. Nothing when there is no such line.
std::optional<QString> lineValue(const QByteArray& text, const QString& fullKey);

// Whether Qt's reader would read raw otherwise than as written: it holds a ','
// or a ';' outside quotes, or double quotes other than one pair around the
// whole value (Qt's own quoting). A backslash escapes the next character.
bool readerWouldChange(const QString& raw);

// What written (the file as Qt wrote it) becomes when the lines of before (the
// file as it stood) are kept: qtBefore is before as Qt writes it when nothing
// changed. A key whose value Qt left as it was keeps its line, comments and
// blank lines stay where they were, a changed key takes Qt's line, a removed
// key loses its line, and a new key is added at the end of its group (a new
// group at the end of the text). When a line of before cannot be matched to a
// key of Qt's (a key written twice, a name Qt spells otherwise), written is
// returned as it is.
QByteArray keepUnchangedLines(const QByteArray& before, const QByteArray& qtBefore,
                              const QByteArray& written);

} // namespace IniText
