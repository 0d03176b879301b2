#include "SettingsAsWritten.h"

#include "IniText.h"
#include "IniValue.h"

#include <QFile>
#include <QSettings>
#include <QStringList>

namespace ProgramSettings {

std::optional<QString> textAsWritten(QSettings& settings, const QString& key)
{
    const QString fullKey = settings.group().isEmpty() ? key : settings.group() + '/' + key;
    QFile file(settings.fileName());
    const IniText text(file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray());
    const QVariant held = settings.value(key);
    if (!IniValue::sameWhenWritten(held, text.values().value(fullKey)))
        return held.userType() == QMetaType::QStringList ? held.toStringList().join(QStringLiteral(", "))
                                                         : held.toString();
    return text.asWritten(fullKey);
}

} // namespace ProgramSettings
