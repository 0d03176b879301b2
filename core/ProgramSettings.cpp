#include "ProgramSettings.h"

#include "AppPaths.h"
#include "IniText.h"
#include "LogModule.h"
#include "QLogger.h"
#include "SettingsAsWritten.h"

#include <QEvent>
#include <QFile>
#include <QMutex>
#include <QSaveFile>
#include <QSettings>
#include <QTemporaryDir>

namespace ProgramSettings {

namespace {

QByteArray fileText(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// text as Qt writes it back when nothing in it changed.
QByteArray rewrittenByQt(const QByteArray& text)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("rewritten.conf"));
    QFile file(path);
    if (!dir.isValid() || !file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
        return {};
    file.close();
    {
        QSettings copy(path, QSettings::IniFormat);
        copy.setIniCodec("UTF-8");
        // Qt writes only a file with changes: a key written and removed again.
        const QString probe = QStringLiteral("rewrite-probe");
        copy.setValue(probe, 0);
        copy.sync();
        copy.remove(probe);
        copy.sync();
        if (copy.status() != QSettings::NoError)
            return {};
    }
    return fileText(path);
}

// Qt writes the whole file in its own form: the lines it did not change are
// put back as they stood. One write at a time, so that each sees the last.
void syncKeepingLines(QSettings& settings)
{
    static QMutex writing;
    const QMutexLocker locked(&writing);
    const QString path = settings.fileName();
    const QByteArray before = fileText(path);
    settings.sync();
    if (before.isEmpty() || settings.status() == QSettings::AccessError)
        return;
    const QByteArray written = fileText(path);
    if (written == before)
        return;
    const QByteArray qtBefore = rewrittenByQt(before);
    if (qtBefore.isEmpty())
        return;
    const QByteArray kept = IniText::keepUnchangedLines(before, qtBefore, written);
    if (kept == written)
        return;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(kept) != kept.size() || !file.commit())
        QLogger::logError(
            LogModule, QStringLiteral("ProgramSettings the lines as written could not be kept in ") + path);
}

// The program settings object: UTF-8, and every write keeps the lines it did
// not change, also the writes of the event loop and of the destructor.
class ProgramSettingsFile : public QSettings
{
public:
    ProgramSettingsFile() : QSettings(AppPaths::programSettingsFile(), QSettings::IniFormat)
    {
        setIniCodec("UTF-8");
    }
    ~ProgramSettingsFile() override { syncKeepingLines(*this); }

protected:
    bool event(QEvent* event) override
    {
        if (event->type() != QEvent::UpdateRequest)
            return QSettings::event(event);
        syncKeepingLines(*this);
        return true;
    }
};

} // namespace

std::unique_ptr<QSettings> open()
{
    return std::make_unique<ProgramSettingsFile>();
}

QString textAsWritten(QSettings& settings, const QString& key)
{
    const QVariant read = settings.value(key);
    const QString fullKey = settings.group().isEmpty() ? key : settings.group() + '/' + key;
    const std::optional<QString> line = IniText::lineValue(fileText(settings.fileName()), fullKey);
    if (line && IniText::readerWouldChange(*line))
        return *line;
    return read.type() == QVariant::StringList ? read.toStringList().join(',') : read.toString();
}

QVariant valueOrWriteDefault(QSettings& settings, const QString& key, const QVariant& defaultValue,
                             bool* wroteDefault)
{
    QVariant stored = settings.value(key);
    if (stored.type() == QVariant::String || stored.type() == QVariant::StringList)
        stored = textAsWritten(settings, key);
    bool missing = stored.isNull();
    if (missing)
        settings.setValue(key, defaultValue);
    if (wroteDefault)
        *wroteDefault = missing;
    return missing ? defaultValue : stored;
}

bool flush(QSettings& settings, const QString& writer)
{
    if (dynamic_cast<ProgramSettingsFile*>(&settings) != nullptr)
        syncKeepingLines(settings);
    else
        settings.sync();
    // A format error only says that the file read was not clean INI: what was
    // set is written all the same.
    if (settings.status() != QSettings::AccessError)
        return true;
    QLogger::logError(LogModule, writer + QStringLiteral(" the settings could not be written to ") +
                                     settings.fileName());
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
