#pragma once

#include <QString>

class QSettings;

namespace ProgramSettings {

// The text of key in the settings' current group as the user wrote it in the
// program settings file (UTF-8): where Qt's reader would split it at its
// commas, drop its double quotes or cut it at a ';', the line's own text;
// otherwise what Qt reads. Empty when the key is missing.
QString textAsWritten(QSettings& settings, const QString& key);

} // namespace ProgramSettings
