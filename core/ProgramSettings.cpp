#include "ProgramSettings.h"

#include "AppPaths.h"
#include "IniRewrite.h"
#include "IniText.h"
#include "LogModule.h"
#include "QLogger.h"

#include <QFile>
#include <QFileDevice>
#include <QSettings>

#include <optional>

namespace ProgramSettings {

namespace {

// The file's bytes; empty when there is no file, nothing when it cannot be read.
std::optional<QByteArray> fileText(const QString& path)
{
    QFile file(path);
    if (!file.exists())
        return QByteArray();
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

bool readFile(QIODevice& device, QSettings::SettingsMap& map)
{
    // A line Qt's reader cannot take is kept and skipped, not an error.
    map = IniText(device.readAll()).values();
    return true;
}

// QSettings hands its write a save file on the settings file, under its lock
// against other writers of the file: the file is replaced once the new text
// is in, or not at all. The new text is the file as it stands with the
// settings' values written in.
bool writeFile(QIODevice& device, const QSettings::SettingsMap& map)
{
    const auto* file = qobject_cast<QFileDevice*>(&device);
    const QString path = file != nullptr ? file->fileName() : QString();
    const std::optional<QByteArray> before = fileText(path);
    QString why = QStringLiteral("it cannot be read");
    const std::optional<QByteArray> after =
        before ? IniRewrite::rewritten(IniText(*before), map, &why) : std::nullopt;
    if (!after) {
        QLogger::logError(LogModule,
                          QStringLiteral("ProgramSettings nothing is written to ") + path + ": " + why);
        return false;
    }
    return device.write(*after) == after->size();
}

QSettings::Format programFormat()
{
    static const QSettings::Format format =
        QSettings::registerFormat(QStringLiteral("conf"), readFile, writeFile);
    return format;
}

void logFailure(const QSettings& settings, const QString& writer)
{
    QLogger::logError(LogModule, writer + QStringLiteral(" the settings could not be written to ") +
                                     settings.fileName());
}

// The program settings object. What it writes keeps every line it does not
// change (writeFile); a last write that fails, and that no flush() has told
// of, is logged when it goes.
class ProgramSettingsFile : public QSettings
{
public:
    ProgramSettingsFile() : QSettings(AppPaths::programSettingsFile(), programFormat()) {}
    ~ProgramSettingsFile() override
    {
        if (failureTold)
            return;
        sync();
        if (status() == QSettings::AccessError)
            logFailure(*this, QStringLiteral("ProgramSettings"));
    }

    bool failureTold = false;
};

} // namespace

std::unique_ptr<QSettings> open()
{
    return std::make_unique<ProgramSettingsFile>();
}

QVariant valueOrWriteDefault(QSettings& settings, const QString& key, const QVariant& defaultValue,
                             bool* wroteDefault)
{
    const QVariant stored = settings.value(key);
    const bool missing = stored.isNull();
    if (missing)
        settings.setValue(key, defaultValue);
    if (wroteDefault)
        *wroteDefault = missing;
    return missing ? defaultValue : stored;
}

bool flush(QSettings& settings, const QString& writer)
{
    settings.sync();
    if (settings.status() != QSettings::AccessError)
        return true;
    logFailure(settings, writer);
    if (auto* programSettings = dynamic_cast<ProgramSettingsFile*>(&settings))
        programSettings->failureTold = true;
    return false;
}

QUrl serverAddress(const QString& group, const QString& key, const QString& defaultAddress, QString* refused)
{
    std::unique_ptr<QSettings> settings = open();
    settings->beginGroup(group);
    QString text = valueOrWriteDefault(*settings, key, defaultAddress).toString().trimmed();
    settings->endGroup();
    while (text.endsWith('/'))
        text.chop(1);
    const QUrl address(text, QUrl::StrictMode);
    const bool isHttp = address.scheme() == "http" || address.scheme() == "https";
    if (!address.isValid() || !isHttp || address.host().isEmpty()) {
        if (refused)
            *refused = text;
        return QUrl(defaultAddress);
    }
    return address;
}

} // namespace ProgramSettings
