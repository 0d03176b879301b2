#include "SettingsAsWritten.h"

#include "IniText.h"
#include "IniValue.h"

#include <QFile>
#include <QSettings>
#include <QStringList>

namespace ProgramSettings {

namespace {

// The settings file as it stands, and the full name of key in the settings'
// current group.
struct FileAndKey
{
    IniText text;
    QString fullKey;
};

FileAndKey fileAndKey(QSettings& settings, const QString& key)
{
    QFile file(settings.fileName());
    return {IniText(file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray()),
            settings.group().isEmpty() ? key : settings.group() + '/' + key};
}

// The value the settings hold for key where it is not the file's (set and not
// written yet); nothing where the file holds it.
std::optional<QString> heldOnly(QSettings& settings, const QString& key, const FileAndKey& file)
{
    const QVariant held = settings.value(key);
    if (IniValue::sameWhenWritten(held, file.text.values().value(file.fullKey)))
        return std::nullopt;
    return held.userType() == QMetaType::QStringList ? held.toStringList().join(QStringLiteral(", "))
                                                     : held.toString();
}

} // namespace

std::optional<QString> textAsWritten(QSettings& settings, const QString& key)
{
    const FileAndKey file = fileAndKey(settings, key);
    if (const std::optional<QString> held = heldOnly(settings, key, file))
        return held;
    return file.text.asWritten(file.fullKey);
}

std::optional<QString> actionAsWritten(QSettings& settings, const QString& key)
{
    const FileAndKey file = fileAndKey(settings, key);
    if (const std::optional<QString> held = heldOnly(settings, key, file))
        return held;
    return file.text.asTyped(file.fullKey);
}

} // namespace ProgramSettings
