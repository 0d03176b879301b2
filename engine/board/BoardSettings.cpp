#include "engine/board/BoardSettings.h"

#include "core/AppPaths.h"
#include "core/ProgramSettings.h"
#include "engine/ReceiverHardware.h"

#include <QFile>
#include <QSettings>

namespace BoardSettings {

namespace {

bool allowedInFileName(QChar c)
{
    static const QString reserved = QStringLiteral("/\\:*?\"<>|");
    return c.unicode() >= 0x20 && c.unicode() != 0x7f && !reserved.contains(c);
}

// A receiver whose board file once carried its own name alone (a remote
// receiver, before the name said its server) keeps its settings: the former
// file is copied once to the new name (atomically: a copy is renamed into
// place) and stays as it was, since a local receiver or another server of the
// same name may still be the one it belongs to.
void takeOverFormerFile(const QString& boardName, const QString& formerName)
{
    if (boardName == formerName)
        return;
    const QString target = filePath(boardName);
    const QString former = filePath(formerName);
    if (!QFile::exists(target) && QFile::exists(former))
        QFile::copy(former, target);
}

} // namespace

QString receiverName(ReceiverHardware* hardware)
{
    if (hardware == nullptr)
        return {};
    return QString::fromLocal8Bit(hardware->getHardwareName());
}

QString fileName(const QString& receiverName)
{
    QString safe;
    safe.reserve(receiverName.size());
    for (QChar c : receiverName)
        safe.append(allowedInFileName(c) ? c : QChar('_'));
    // With the separators gone ".." cannot climb any more, but it stays out of
    // the name all the same so that no path built from it looks like it could.
    while (safe.contains(QStringLiteral("..")))
        safe.replace(QStringLiteral(".."), QStringLiteral("__"));
    return QStringLiteral("tnrx_") + safe + QStringLiteral(".conf");
}

QString filePath(const QString& receiverName)
{
    return AppPaths::applicationDir() + QStringLiteral("/conf/") + fileName(receiverName);
}

std::unique_ptr<QSettings> open(const QString& receiverName)
{
    auto settings = std::make_unique<QSettings>(filePath(receiverName), QSettings::IniFormat);
    settings->setIniCodec("UTF-8");
    settings->beginGroup(Group);
    return settings;
}

std::unique_ptr<QSettings> open(ReceiverHardware* hardware)
{
    if (hardware == nullptr)
        return open(QString());
    const QString name = hardware->boardName();
    takeOverFormerFile(name, receiverName(hardware));
    return open(name);
}

QString channelKey(int channel, const char* suffix)
{
    return QStringLiteral("Channel_") + QString::number(channel) + QLatin1String(suffix);
}

QString gainKey(int stage, int stageCount)
{
    if (stageCount == 1)
        return QStringLiteral("GainRF");
    return QStringLiteral("GainRF_") + QString::number(stage);
}

StartupValues readStartupValues(QSettings& settings, qint64 hwMin, qint64 hwMax)
{
    StartupValues values;
    values.converterMissing = !settings.contains(KeyLO);
    using ProgramSettings::valueOrWriteDefault;
    if (values.converterMissing) {
        settings.setValue(KeyLO, 0);
        // A converter range the user wrote stays theirs: only a missing key gets its default.
        valueOrWriteDefault(settings, KeyInMin, hwMin);
        valueOrWriteDefault(settings, KeyInMax, hwMax);
    }
    values.lo = settings.value(KeyLO).toLongLong();
    values.inMin = settings.value(KeyInMin).toLongLong();
    values.inMax = settings.value(KeyInMax).toLongLong();

    values.gainI = valueOrWriteDefault(settings, KeyGainI, 1.0).toDouble();
    values.gainQ = valueOrWriteDefault(settings, KeyGainQ, 1.0).toDouble();
    values.gainC = valueOrWriteDefault(settings, KeyGainC, 0.0).toDouble();
    values.ppmError = valueOrWriteDefault(settings, KeyPpmError, 0.0).toDouble();
    return values;
}

qint64 readCenter(QSettings& settings)
{
    return settings.value(KeyCenter).toLongLong();
}

} // namespace BoardSettings
