#pragma once

#include <QString>

#include <optional>

class QSettings;

namespace ProgramSettings {

// The text of key in the settings' current group as the user wrote it in the
// program settings file, for the keys users write by hand as text: the line's
// own text where Qt's reader would read it otherwise (split at its commas,
// without its double quotes, cut at a ';'), and what Qt reads where the line
// is in the form Qt writes (a value the program wrote); one key per line of
// the file, the last one when it is there twice. A value set through the
// settings and not written yet reads as set. Nothing when the key is missing.
std::optional<QString> textAsWritten(QSettings& settings, const QString& key);

// The text of a user action (a script, or a script's path) under key, as the
// user typed it on its line (IniText::asTyped): escapes reach the script as
// written; one whole double-quoted string reads as Qt reads it. A value set
// through the settings and not written yet reads as set. Nothing when the key
// is missing.
std::optional<QString> actionAsWritten(QSettings& settings, const QString& key);

} // namespace ProgramSettings
