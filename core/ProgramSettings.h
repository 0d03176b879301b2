#pragma once

#include <QString>
#include <QUrl>
#include <QVariant>
#include <memory>

class QSettings;

// The program settings file "vantor-sdr.conf" (INI) in the application folder's
// "conf/". There is no settings service in memory: each user opens its own
// object when it needs a setting, works in its own group and lets it go, which
// writes back what changed.
namespace ProgramSettings {

// A settings object on the program settings file, without parent. Users also
// edit the file by hand: it is read as Qt's INI reader reads it (group and key
// names in UTF-8), and each of its writes replaces the file once, keeping every
// line it does not change as it stands (IniRewrite), or writes nothing and
// logs why. A write that fails at its end, unless flush() told of it, is
// logged with the file's name.
std::unique_ptr<QSettings> open();

// The value of key in the settings' current group. When the key is missing,
// defaultValue is written under it and returned, and *wroteDefault (when given)
// tells so.
QVariant valueOrWriteDefault(QSettings& settings, const QString& key, const QVariant& defaultValue,
                             bool* wroteDefault = nullptr);

// Writes the settings' changes to their file now and tells whether the file
// took them. A file that could not be written (a folder that cannot be written
// or created, a full disk) keeps its old contents; that is logged as an error
// line beginning with writer and naming the file, and false is returned.
bool flush(QSettings& settings, const QString& writer);

// The address of an HTTP(S) server under group/key (the default written when
// missing), without a trailing slash. A value that is no such address gives
// defaultAddress, and *refused (when given) holds the refused text, else is
// left empty.
QUrl serverAddress(const QString& group, const QString& key, const QString& defaultAddress,
                   QString* refused = nullptr);

} // namespace ProgramSettings
