// The GPS reader on a pseudo-terminal behind "dosdevices/com1": settings,
// reports, the shared position and time, its logs, a vanished device, the
// local clock.
#include "map/gps/GPSD.h"

#include "core/GlobalRFData.h"
#include "core/ProgramSettings.h"

#include "NmeaSentences.h"
#include "ProgramLog.h"
#include "PtyPort.h"
#include "TempWorkDir.h"
#include "ThreadGate.h"
#include "WaitFor.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSettings>
#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <unistd.h>
#include <atomic>
#include <memory>
#include <utility>
#include <vector>

namespace {

using Time = std::array<int, 7>;

// The reader's reports, delivered on the test thread (the reader object's).
class GpsProbe : public QObject
{
public:
    explicit GpsProbe(GPSD& gps)
    {
        connect(&gps, &GPSD::hasGpsFix, this,
                [this](float latitude, float longitude) { fixes.emplace_back(latitude, longitude); });
        connect(&gps, &GPSD::hasGpsTime, this, [this](int y, int mo, int d, int h, int mi, int s, int ms) {
            times.push_back({y, mo, d, h, mi, s, ms});
        });
    }
    // Serves events until the reader reported this time of day.
    bool waitForTime(int hour, int minute, int second)
    {
        return waitFor([&] {
            for (const Time& t : times)
                if (t[3] == hour && t[4] == minute && t[5] == second)
                    return true;
            return false;
        });
    }

    std::vector<std::pair<float, float>> fixes;
    std::vector<Time> times;
};

QString fileText(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()) : QString();
}

QString gpsLog()
{
    return fileText(QStringLiteral("logs/gps.log"));
}

void writeGpsSettings(const std::vector<std::pair<QString, QVariant>>& values)
{
    auto settings = ProgramSettings::open();
    settings->beginGroup(QStringLiteral("GPS"));
    for (const auto& value : values)
        settings->setValue(value.first, value.second);
}

// A reader on COM1, opened on a pseudo-terminal, its thread running.
class GpsReaderOnPort : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ProgramLog::capture();
        ASSERT_TRUE(pty.ok());
        QDir().mkpath(QStringLiteral("record"));
        writeGpsSettings({{"enable_gps", "1"}, {"gps_port", 1}, {"bauds", 4800}, {"log_NMEA", true}});
        gps = std::make_unique<GPSD>();
        ASSERT_TRUE(gps->isPortOpen());
        gps->setClock([this] { return now.load(); });
        probe = std::make_unique<GpsProbe>(*gps);
        gps->start(QThread::LowestPriority);
    }
    // Lines of the GPS log that hold a fix ("h:m:s, latitude,longitude,altitude").
    static int fixLines() { return gpsLog().count(QRegularExpression("\\{GPSD\\} \\d+:\\d+:\\d+, ")); }
    // GGA sentences at 12:00:00 plus the given seconds, HDOP 0.9 (4.5 m).
    static std::string fixAt(int second, const std::string& latitude)
    {
        const QString time = QTime(12, 0).addSecs(second).toString(QStringLiteral("hhmmss"));
        return ggaSentence(time.toStdString(), latitude, "01131.000,E", "545.4");
    }
    bool waitForSecond(int second)
    {
        const QTime time = QTime(12, 0).addSecs(second);
        return reported(time.hour(), time.minute(), time.second());
    }
    // Once the reader has read the sentence of this time of day, the reports'
    // interval passes on its clock: the newest fix and time it holds, this
    // time among them, reach the probe (and the next ones are due at once).
    bool reported(int hour, int minute, int second)
    {
        GlobalRFData* data = GlobalRFData::instance();
        if (!waitFor([&] { return data->hour == hour && data->minute == minute && data->second == second; }))
            return false;
        now += GPSD::ReportIntervalMs;
        return probe->waitForTime(hour, minute, second);
    }

    // The clock the reader's reports and log lines are paced by.
    std::atomic<qint64> now{0};
    TempWorkDir dir;
    PtyPort pty{0};
    std::unique_ptr<GPSD> gps;
    std::unique_ptr<GpsProbe> probe;
};

} // namespace

TEST_F(GpsReaderOnPort, ReportsTheFixAndTheTimeOfEachNewSecond)
{
    pty.sendText(MunichGga);
    ASSERT_TRUE(reported(12, 35, 19));
    ASSERT_EQ(probe->fixes.size(), 1u);
    EXPECT_FLOAT_EQ(probe->fixes[0].first, 48.1173f);
    EXPECT_FLOAT_EQ(probe->fixes[0].second, 11.516667f);
    // No sentence brought a date yet: the date parts say so with 0.
    EXPECT_EQ(probe->times.back(), (Time{0, 0, 0, 12, 35, 19, 0}));
    GlobalRFData* data = GlobalRFData::instance();
    EXPECT_FLOAT_EQ(data->latitude.load(), 48.1173f);
    EXPECT_FLOAT_EQ(data->longitude.load(), 11.516667f);
    EXPECT_FLOAT_EQ(data->altitude.load(), 545.4f);
    EXPECT_TRUE(gpsLog().contains("{GPSD} 12:35:19, 48.117298,11.516667,545.40")) << gpsLog().toStdString();

    pty.sendText(MunichRmc);
    ASSERT_TRUE(reported(12, 35, 20));
    EXPECT_EQ(probe->fixes.size(), 1u) << "the position did not move";
    EXPECT_EQ(probe->times.back(), (Time{1994, 3, 23, 12, 35, 20, 0}));
    EXPECT_EQ(std::vector<int>({data->year, data->month, data->day, data->hour, data->minute, data->second}),
              std::vector<int>({1994, 3, 23, 12, 35, 20}));

    // The raw bytes went to the NMEA log under ./record.
    const QStringList logs = QDir(QStringLiteral("record")).entryList({"NMEA_*.zxmsr"}, QDir::Files);
    ASSERT_EQ(logs.size(), 1);
    EXPECT_EQ(fileText("record/" + logs[0]).toStdString(), MunichGga + MunichRmc);
}

TEST_F(GpsReaderOnPort, ReportsAFixOnlyWhenThePositionOrTheAltitudeMoved)
{
    struct Step
    {
        const char* name;
        std::string latitude;
        std::string altitude;
        bool reported;
        float storedAltitude;
    };
    const Step steps[] = {
        {"first fix", "4807.038,N", "545.4", true, 545.4f},
        {"4 m higher", "4807.038,N", "549.4", false, 549.4f},
        {"6 m above the last report", "4807.038,N", "551.5", true, 551.5f},
        {"a thousandth of a minute north", "4807.039,N", "551.5", true, 551.5f},
        {"no altitude", "4807.039,N", "", false, 551.5f},
        {"on the equator", "0000.000,N", "1.5", true, 1.5f},
        // One millionth of a degree is the float just below 1e-6: no move.
        {"a millionth of a degree north", "0000.00006,N", "1.5", false, 1.5f},
        {"two millionths", "0000.00012,N", "1.5", true, 1.5f},
    };
    int second = 0;
    size_t reports = 0;
    for (const Step& step : steps) {
        ++second;
        pty.sendText(ggaSentence("1200" + QString::number(second).rightJustified(2, '0').toStdString(),
                                 step.latitude, "00000.000,E", step.altitude));
        ASSERT_TRUE(reported(12, 0, second)) << step.name;
        reports += step.reported ? 1 : 0;
        EXPECT_EQ(probe->fixes.size(), reports) << step.name;
        EXPECT_FLOAT_EQ(GlobalRFData::instance()->altitude.load(), step.storedAltitude) << step.name;
    }
}

TEST_F(GpsReaderOnPort, FieldsWithoutValuesNeverReachTheSharedStore)
{
    GlobalRFData* data = GlobalRFData::instance();
    // A position before any altitude: the altitude stays unknown.
    pty.sendText(MunichRmc);
    ASSERT_TRUE(reported(12, 35, 20));
    ASSERT_EQ(probe->fixes.size(), 1u);
    EXPECT_FLOAT_EQ(data->latitude.load(), 48.1173f);
    EXPECT_EQ(data->altitude.load(), 0.0f);

    // A valid fix without its position fields (and an altitude too close to report).
    pty.sendText(ggaSentence("123521", ",", ",", "3.0"));
    ASSERT_TRUE(reported(12, 35, 21));
    EXPECT_EQ(probe->fixes.size(), 1u);
    EXPECT_FLOAT_EQ(data->latitude.load(), 48.1173f);
    EXPECT_FLOAT_EQ(data->longitude.load(), 11.516667f);
    EXPECT_FLOAT_EQ(data->altitude.load(), 3.0f);
}

TEST_F(GpsReaderOnPort, BadBytesAreLoggedAndDropped)
{
    std::string noise;
    for (int i = 0; i < 256; ++i)
        noise += char(i == '$' ? 'x' : i);
    pty.sendText(noise);
    pty.sendText("$GPGGA," + std::string(10000, '9'));
    pty.sendText("$GPRMC,123520,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*61\r\n");
    pty.sendText(MunichGga);
    ASSERT_TRUE(reported(12, 35, 19));
    EXPECT_EQ(probe->times.size(), 1u) << "the sentence with a bad checksum was taken";
    // The reader logs what it dropped once it has fed the whole read, which may
    // be after it reported the good sentence of the same read.
    EXPECT_TRUE(waitFor([] { return gpsLog().contains("sentence(s) with a bad checksum dropped"); }))
        << gpsLog().toStdString();
}

// A receiver standing still reports a fix that wanders within its precision,
// a new place every second: the log takes one a minute. A move beyond the
// precision goes in at once. Fixes that come faster than the reports' pace
// reach the window as the newest.
TEST_F(GpsReaderOnPort, TheLogTakesAStandingReceiversFixAMinuteAndAMoveAtOnce)
{
    const int fixes = 200;
    std::string wander;
    for (int second = 0; second < fixes; ++second)
        wander += fixAt(second, second % 2 == 0 ? "4807.0380,N" : "4807.0385,N"); // 0.9 m apart
    pty.sendText(wander);
    ASSERT_TRUE(waitForSecond(fixes - 1));
    // The newest (4807.0385), after at most the one served before the others came.
    EXPECT_TRUE(waitFor([&] { return !probe->fixes.empty() && probe->fixes.back().first == 48.117308f; }));
    EXPECT_LE(probe->fixes.size(), 2u);
    EXPECT_EQ(fixLines(), 1) << gpsLog().toStdString();

    now += GpsLogPace::StillEveryMs;
    pty.sendText(fixAt(fixes, "4807.0380,N"));
    ASSERT_TRUE(waitForSecond(fixes));
    EXPECT_EQ(fixLines(), 2);

    pty.sendText(fixAt(fixes + 1, "4807.0500,N")); // 22 m north
    ASSERT_TRUE(waitForSecond(fixes + 1));
    EXPECT_EQ(fixLines(), 3);
    EXPECT_TRUE(gpsLog().contains("12:3:21, 48.117500,11.516667,545.40")) << gpsLog().toStdString();
}

// A device that garbles sentence after sentence: the dropped sentences are
// counted and told about once a minute, whatever the reads they came in.
TEST_F(GpsReaderOnPort, BadChecksumsAreCountedAndToldOnceAMinute)
{
    const int garbled = 500;
    std::string bad = MunichRmc;
    bad.replace(bad.find("*60"), 3, "*61");
    for (int i = 0; i < garbled; ++i)
        pty.sendText(bad);
    pty.sendText(MunichGga);
    ASSERT_TRUE(reported(12, 35, 19));
    const QRegularExpression told("GPSD::run\\(\\) (\\d+) sentence\\(s\\) with a bad checksum dropped");
    const auto toldCounts = [&told] {
        std::vector<int> counts;
        for (auto match = told.globalMatch(gpsLog()); match.hasNext();)
            counts.push_back(match.next().captured(1).toInt());
        return counts;
    };
    EXPECT_EQ(toldCounts().size(), 1u) << gpsLog().toStdString();

    // A minute later the rest is told, without a further bad sentence.
    now += PeerLogEveryMs;
    ASSERT_TRUE(waitFor([&] { return toldCounts().size() == 2; })) << gpsLog().toStdString();
    const std::vector<int> counts = toldCounts();
    EXPECT_EQ(counts[0] + counts[1], garbled);
}

TEST_F(GpsReaderOnPort, AVanishedDeviceEndsTheReadingAndTheProgramGoesOn)
{
    pty.sendText(MunichGga);
    ASSERT_TRUE(reported(12, 35, 19));
    pty.hangUp();
    EXPECT_TRUE(waitFor([&] { return gps->isFinished(); }));
    EXPECT_TRUE(ProgramLog::text().contains("GPSD::run() the GPS device is gone, reading stops"));
    EXPECT_FLOAT_EQ(GlobalRFData::instance()->latitude.load(), 48.1173f) << "the last fix stays";
}

TEST_F(GpsReaderOnPort, StopEndsTheThreadOnAnIdlePort)
{
    gps->stop();
    EXPECT_TRUE(gps->isFinished());
}

// A reader thread held in a call that does not come back (here the clock it
// paces its log by) is waited for only so long, and said so; once the call
// comes back, the thread ends.
TEST_F(GpsReaderOnPort, AStopWaitsOnlySoLongForAThreadHeldInACall)
{
    // Set while the reader is stopped: the reader thread reads the clock.
    ASSERT_TRUE(gps->stop());
    ThreadGate gate;
    const QThread* reader = gps.get();
    gps->setClock([&gate, reader] {
        if (QThread::currentThread() == reader)
            gate.pass();
        return qint64(0);
    });
    gps->start(QThread::LowestPriority);
    ASSERT_TRUE(waitFor([&] { return gate.held() == 1; }));

    EXPECT_FALSE(gps->stop());
    EXPECT_EQ(gate.held(), 1) << "the stop waited until the call came back";
    EXPECT_TRUE(ProgramLog::text().contains("GPSD::stop() the reader thread did not end within"));
    gate.open();
    EXPECT_TRUE(waitFor([&] { return gps->isFinished(); }));
}

TEST(GpsReaderSettings, PortAndWrittenDefaultsFollowTheSettings)
{
    using Values = std::vector<std::pair<QString, QVariant>>;
    struct Case
    {
        const char* name;
        Values stored;
        bool opened;
        Values afterwards; // keys the reader leaves in the file
        const char* logLine;
    };
    const Values defaults = {{"enable_gps", "0"}, {"gps_port", 1}, {"bauds", 4800}, {"log_NMEA", false}};
    const QByteArray missingDevice =
        QByteArray("GPSD::GPSD() open gps_port error COM2: unable to open comport /nonexistent/tty: ")
            .append(std::strerror(ENOENT));
    const Case cases[] = {
        {"first run", {}, false, defaults, "GPSD:: start local timer"},
        {"enabled without a port",
         {{"enable_gps", "1"}},
         false,
         {{"enable_gps", "1"}, {"gps_port", 1}, {"bauds", 4800}, {"log_NMEA", false}},
         "GPSD:: start local timer"},
        {"disabled",
         {{"enable_gps", "0"}, {"gps_port", 1}},
         false,
         {{"enable_gps", "0"}, {"gps_port", 1}},
         "GPSD:: start local timer"},
        {"COM1",
         {{"enable_gps", "1"}, {"gps_port", 1}, {"bauds", "none"}},
         true,
         {{"enable_gps", "1"}, {"gps_port", 1}, {"bauds", "none"}},
         "GPSD::GPSD() open ok "},
        {"port 0",
         {{"enable_gps", "1"}, {"gps_port", 0}},
         false,
         {{"enable_gps", "1"}, {"gps_port", 0}},
         "GPSD:: start local timer"},
        {"COM17",
         {{"enable_gps", "1"}, {"gps_port", 17}},
         false,
         {{"enable_gps", "1"}, {"gps_port", 17}},
         "GPSD::GPSD() open gps_port error "},
        {"a rate the port refuses",
         {{"enable_gps", "1"}, {"gps_port", 1}, {"bauds", 1234}},
         false,
         {{"enable_gps", "1"}, {"gps_port", 1}, {"bauds", 1234}},
         "GPSD::GPSD() open gps_port error COM1: invalid baudrate"},
        // The device behind COM2 is missing: the log says which and why.
        {"COM2, its device missing",
         {{"enable_gps", "1"}, {"gps_port", 2}},
         false,
         {{"enable_gps", "1"}, {"gps_port", 2}},
         missingDevice.constData()},
    };
    for (const Case& c : cases) {
        TempWorkDir dir;
        ProgramLog::capture();
        PtyPort pty(0);
        ASSERT_TRUE(pty.ok());
        ASSERT_EQ(symlink("/nonexistent/tty", "dosdevices/com2"), 0);
        writeGpsSettings(c.stored);
        {
            GPSD gps;
            EXPECT_EQ(gps.isPortOpen(), c.opened) << c.name;
            if (c.opened)
                EXPECT_EQ(pty.baud(), 4800u) << c.name;
        }
        auto settings = ProgramSettings::open();
        settings->beginGroup(QStringLiteral("GPS"));
        EXPECT_EQ(settings->childKeys().size(), int(c.afterwards.size())) << c.name;
        for (const auto& value : c.afterwards)
            EXPECT_EQ(settings->value(value.first).toString(), value.second.toString()) << c.name;
        EXPECT_TRUE(ProgramLog::text().contains(c.logLine)) << c.name;
        EXPECT_TRUE(gpsLog().contains("{GPSD} Starting")) << c.name;
    }
}

TEST(GpsReaderLocalClock, ReportsTheComputersUtcTimeOncePerSecond)
{
    TempWorkDir dir;
    GPSD gps;
    ASSERT_FALSE(gps.isPortOpen());
    GpsProbe probe(gps);
    ASSERT_TRUE(waitFor([&] { return probe.times.size() >= 2; }));
    EXPECT_NE(probe.times[0][5], probe.times[1][5]) << "two reports within one second";
    for (const Time& t : probe.times) {
        const QDateTime reported(QDate(t[0], t[1], t[2]), QTime(t[3], t[4], t[5]), Qt::UTC);
        EXPECT_LE(std::abs(reported.secsTo(QDateTime::currentDateTimeUtc())), 5);
        EXPECT_EQ(t[6], 0);
    }
    EXPECT_EQ(GlobalRFData::instance()->year.load(), QDateTime::currentDateTimeUtc().date().year());

    // A thread started without a port ends at once and leaves the clock running.
    gps.start();
    EXPECT_TRUE(gps.wait(kWaitBoundMs));
    const size_t before = probe.times.size();
    EXPECT_TRUE(waitFor([&] { return probe.times.size() > before; }));
}
