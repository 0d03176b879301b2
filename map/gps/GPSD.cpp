/*
 * Reads NMEA from a serial GPS on its own thread and spreads position, altitude and UTC time into
 * the shared GlobalRFData, into the GPS log, and to fixes and times. The constructor reads the GPS
 * settings and opens the port; without a port, a local timer fills the time from the system clock
 * instead. run waits on the port in steps of IdleWaitMs until interruption is requested, feeds
 * each byte to the parser, and calls report whenever feed returns true. report compares each fix
 * with the Reported values that run keeps, so only changes are posted and logged. The destructor
 * stops the thread before closing the port.
 */
#include "GPSD.h"

#include "GpsLogPace.h"
#include "NmeaParser.h"
#include "core/ComPort.h"
#include "core/GlobalRFData.h"
#include "core/ProgramSettings.h"
#include "core/QLogger.h"
#include "core/ThreadStop.h"
#include "map/geo/GeoTools.h"

#include <QDateTime>
#include <QDebug>
#include <QFile>
#include <QSettings>
#include <QTimer>

#include <cmath>

namespace {

// The reader's own log, "./logs/gps.log".
const QString GpsLogModule = QStringLiteral("GPSD");

// A change of position (degrees) or altitude (metres) worth reporting.
constexpr double MinPositionChange = 0.000001;
constexpr double MinAltitudeChange = 5;

} // namespace

GPSD::GPSD(QObject* parent) : QThread(parent)
{
    QLogger::QLoggerManager::instance()->addLogFile(QStringLiteral("./logs/gps.log"), GpsLogModule,
                                                    QLogger::TraceLevel);
    QLogger::logInfo(GpsLogModule, QStringLiteral("Starting"));

    // Until a fix arrives, the shared position is the station as GeoTools holds it.
    const Position station = GeoTools::instance().getStationPosition();
    GlobalRFData::instance()->latitude = float(station.latitude());
    GlobalRFData::instance()->longitude = float(station.longitude());

    // Stamped with the local start time (day, month, year, then hours, minutes, seconds), so each
    // run writes its own file.
    nmeaLogPath = QStringLiteral("./record/NMEA_") +
                  QDateTime::currentDateTime().toString(QStringLiteral("ddMMyyyy_hhmmss")) +
                  QStringLiteral(".zxmsr");
    readSettingsAndOpenPort();
    // With no port, the time comes from a local timer made here, in the constructor's thread.
    if (port < 0)
        startLocalTimer();
}

GPSD::~GPSD()
{
    // The thread ends before the port it reads is closed.
    stop();
    if (port >= 0)
        comport_close(port);
}

void GPSD::readSettingsAndOpenPort()
{
    auto settings = ProgramSettings::open();
    settings->beginGroup(QStringLiteral("GPS"));
    int bauds = DefaultBauds;
    // A key the user wrote stays theirs: only a missing one gets its default.
    const auto writeWhenMissing = [&settings](const QString& key, const QVariant& value) {
        ProgramSettings::valueOrWriteDefault(*settings, key, value);
    };
    // No enable_gps key marks a first start: the GPS is written as disabled with default keys, and
    // no port is opened.
    if (!settings->contains(QStringLiteral("enable_gps"))) {
        settings->setValue(QStringLiteral("enable_gps"), QStringLiteral("0"));
        writeWhenMissing(QStringLiteral("gps_port"), 1);
        writeWhenMissing(QStringLiteral("bauds"), DefaultBauds);
        writeWhenMissing(QStringLiteral("log_NMEA"), false);
    } else if (settings->value(QStringLiteral("enable_gps")).toInt() == 1) {
        if (!settings->contains(QStringLiteral("gps_port"))) {
            // Written for the next start; no port this time.
            settings->setValue(QStringLiteral("gps_port"), 1);
            writeWhenMissing(QStringLiteral("bauds"), DefaultBauds);
            writeWhenMissing(QStringLiteral("log_NMEA"), false);
        } else {
            const int number = settings->value(QStringLiteral("gps_port")).toInt();
            logNmea = settings->value(QStringLiteral("log_NMEA")).toBool();
            QLogger::logTrace(LogModule,
                              QStringLiteral("GPSD::GPSD() settings.value('gps_port') %1").arg(number));
            // The setting counts from 1 (COM1) and port counts from 0: gps_port 3 gives 2, while a
            // stored 0 or a non-number gives -1 and no port is opened.
            port = number - 1;
            bool isNumber = false;
            bauds = settings->value(QStringLiteral("bauds")).toInt(&isNumber);
            // A bauds entry that is not a number, or is 0, falls back to DefaultBauds.
            if (!isNumber || bauds == 0)
                bauds = DefaultBauds;
        }
    }
    if (port < 0)
        return;
    std::string reason;
    if (comport_open(port, bauds, &reason) != 0) {
        QLogger::logError(LogModule, QStringLiteral("GPSD::GPSD() open gps_port error COM%1: %2")
                                         .arg(port + 1)
                                         .arg(QString::fromStdString(reason)));
        // Set back to -1, so the constructor starts the local timer and the destructor closes
        // nothing.
        port = -1;
        return;
    }
    portOpen = true;
    QLogger::logError(LogModule, QStringLiteral("GPSD::GPSD() open ok "));
}

bool GPSD::stop()
{
    return endThreadWithin(
        this, StopBoundMs,
        QStringLiteral("GPSD::stop() the reader thread did not end within %1 ms").arg(StopBoundMs),
        [this] { requestInterruption(); });
}

void GPSD::run()
{
    qDebug() << "GPSD::run() start ";
    GlobalRFData* data = GlobalRFData::instance();
    // Zeroed so that no stale time or altitude is read before the first sentence arrives.
    data->year = 0;
    data->month = 0;
    data->day = 0;
    data->hour = 0;
    data->minute = 0;
    data->second = 0;
    data->altitude = 0;
    QLogger::logTrace(LogModule, QStringLiteral("GPSD::run() "));
    if (port < 0) {
        QLogger::logError(LogModule, QStringLiteral("GPSD::run() comm_port ? "));
        // The clock ticks in the object's own thread, not in this ending one.
        QMetaObject::invokeMethod(this, &GPSD::startLocalTimer, Qt::QueuedConnection);
        return;
    }

    NmeaParser parser;
    Reported last;
    // A device that garbles every sentence is told about once a minute.
    Pace checksumLines(PeerLogEveryMs);
    const auto tellChecksums = [&checksumLines] {
        QLogger::logWarning(GpsLogModule,
                            QStringLiteral("GPSD::run() %1 sentence(s) with a bad checksum dropped")
                                .arg(checksumLines.lastPassCount()));
    };
    char buffer[ReadSize];
    while (!isInterruptionRequested()) {
        if (checksumLines.takeDue(clock()))
            tellChecksums();
        // A wait bounded by IdleWaitMs lets an interruption request be seen within that time; a
        // negative result ends the thread on its own.
        const int ready = comport_wait(port, IdleWaitMs);
        if (ready < 0) {
            QLogger::logError(LogModule, QStringLiteral("GPSD::run() the GPS device is gone, reading stops"));
            return;
        }
        if (ready == 0)
            continue;
        // At most ReadSize bytes, the size of buffer.
        const int count = comport_read(port, buffer, ReadSize);
        if (count <= 0) {
            // Ready yet nothing to read: a device in trouble; do not spin on it.
            msleep(IdleWaitMs);
            continue;
        }
        // Raw bytes are logged before parsing, bad sentences included.
        if (logNmea)
            appendToNmeaLog(buffer, count);
        // Counting before and after the chunk gives only this chunk's bad sentences: 5 before and
        // 8 after reports 3.
        const quint32 rejectedBefore = parser.rejectedSentences();
        for (int i = 0; i < count; ++i)
            if (parser.feed(buffer[i]))
                report(parser, last);
        if (const quint32 rejected = parser.rejectedSentences() - rejectedBefore)
            if (checksumLines.arrive(clock(), rejected))
                tellChecksums();
    }
}

void GPSD::setClock(SteadyClockMs steadyClock)
{
    // The same clock reaches fixes, times, and the pacing of the log lines in run and report.
    fixes.setClock(steadyClock);
    times.setClock(steadyClock);
    clock = std::move(steadyClock);
}

void GPSD::appendToNmeaLog(const char* bytes, int count) const
{
    // A missing "record" folder or a refused file only loses the log.
    QFile file(nmeaLogPath);
    if (file.open(QIODevice::Append | QIODevice::Text))
        file.write(bytes, count);
}

void GPSD::report(const NmeaParser& parser, Reported& last)
{
    const NmeaFix& fix = parser.fix();
    GlobalRFData* data = GlobalRFData::instance();
    int year = 0;
    quint8 month = 0, day = 0, hour = 0, minute = 0, second = 0;
    parser.splitDateTime(&year, &month, &day, &hour, &minute, &second, nullptr, nullptr);

    // Altitude arrives in hundredths: 12345 gives 123.45 m.
    if (fix.hasAltitude())
        data->altitude = float(fix.altitude) / 100;
    if (fix.hasPosition()) {
        qint32 microLatitude = 0, microLongitude = 0;
        parser.positionMicrodegrees(&microLatitude, &microLongitude, nullptr);
        // Microdegrees divided by a million: 45123456 gives 45.123456 degrees.
        const float latitude = float(microLatitude / 1000000.0);
        const float longitude = float(microLongitude / 1000000.0);
        // A sentence without altitude keeps the last reported one, so it cannot count as an
        // altitude change.
        const float altitude = fix.hasAltitude() ? float(fix.altitude) / 100 : last.altitude;
        // The shared values follow every fix; only a change, checked below, goes further.
        data->latitude = latitude;
        data->longitude = longitude;
        // The thresholds are 0.000001 degrees (about 0.1 m of latitude) per coordinate, or 5 m of
        // altitude.
        if (std::fabs(double(last.latitude) - double(latitude)) > MinPositionChange ||
            std::fabs(double(last.longitude) - double(longitude)) > MinPositionChange ||
            std::fabs(double(last.altitude) - double(altitude)) > MinAltitudeChange) {
            fixes.post({latitude, longitude});
            if (last.log.take(Position(longitude, latitude), GpsLogPace::precisionMetres(fix.hdop),
                              clock())) {
                const QString time =
                    fix.hasTime()
                        ? QStringLiteral("%1:%2:%3").arg(int(hour)).arg(int(minute)).arg(int(second))
                        : QStringLiteral("-");
                const QString height =
                    fix.hasAltitude() ? QString::number(double(altitude), 'f', 2) : QString();
                QLogger::logDebug(GpsLogModule, QStringLiteral("%1, %2,%3,%4")
                                                    .arg(time)
                                                    .arg(double(latitude), 0, 'f', 6)
                                                    .arg(double(longitude), 0, 'f', 6)
                                                    .arg(height));
            }
            // last moves only when a change is reported, so slow drift adds up until it passes a
            // threshold.
            last.latitude = latitude;
            last.longitude = longitude;
            last.altitude = altitude;
        }
    }
    // Several sentences within one second post the time only once.
    if (fix.hasTime() && second != last.second) {
        times.post({year, month, day, hour, minute, second});
        data->month = month;
        data->day = day;
        data->hour = hour;
        data->minute = minute;
        data->second = second;
        data->year = year;
        last.second = second;
    }
}

void GPSD::startLocalTimer()
{
    // The constructor and run's queued call can both get here; the second call starts nothing.
    if (localTimer)
        return;
    QLogger::logError(LogModule, QStringLiteral("GPSD:: start local timer"));
    localTimer = new QTimer(this);
    connect(localTimer, &QTimer::timeout, this, &GPSD::SLOT_timer);
    localTimer->start(LocalClockIntervalMs);
}

void GPSD::SLOT_timer()
{
    // UTC is read on each tick; hasGpsTime goes out only on a new second, with msec passed as
    // GlobalRFData holds it.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QDate date = now.date();
    const QTime time = now.time();
    GlobalRFData* data = GlobalRFData::instance();
    data->hour = time.hour();
    data->minute = time.minute();
    data->second = time.second();
    data->day = date.day();
    data->month = date.month();
    data->year = date.year();
    if (time.second() != lastLocalSecond) {
        lastLocalSecond = time.second();
        emit hasGpsTime(date.year(), date.month(), date.day(), time.hour(), time.minute(), time.second(),
                        data->msec);
    }
}
