// The defaults the program writes into its settings file and a board file:
// on a first run (no file) each writer writes what it always wrote, byte for
// byte; where the user wrote some keys of a group and not its leading key,
// only the missing keys get their defaults and the user's stay as written.
#include "ModalResponder.h"
#include "ProgramLog.h"
#include "TempWorkDir.h"
#include "app/startup/FirstPhase.h"
#include "engine/board/BoardSettings.h"
#include "hardware/accessory/AccessoryComm.h"
#include "map/geo/GeoTools.h"
#include "map/gps/GPSD.h"
#include "ui/widgets/IndicatorPanel.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <gtest/gtest.h>

#include <functional>

namespace {

const QString ProgramFile = QStringLiteral("conf/vantor-sdr.conf");
const QString BoardFile = QStringLiteral("conf/tnrx_Essai.conf");

QByteArray fileText(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& text)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
}

void startUp()
{
    ModalResponder boxes;
    StartupFrame frame;
    runFirstPhase(frame, "fr_FR");
}

void buildIndicatorPanel()
{
    IndicatorPanel panel;
}

void buildGpsReader()
{
    GPSD reader;
}

void loadAccessorySettings()
{
    AccessoryComm link;
    link.loadSettings();
}

BoardSettings::StartupValues boardValues;
void readBoardFile()
{
    std::unique_ptr<QSettings> board = BoardSettings::open(QStringLiteral("Essai"));
    boardValues = BoardSettings::readStartupValues(*board, 24000000, 1766000000);
}

struct Case
{
    const char* what;
    QString file;
    QByteArray before; // null: no file
    std::function<void()> writer;
    QByteArray after; // "@APP@" stands for the application folder
};

} // namespace

TEST(SettingsDefaults, WrittenOnlyWhereKeysAreMissingAndAsBeforeOnAFirstRun)
{
    const Case cases[] = {
        // A first run: the files as the program has always written them.
        {"start-up, first run", ProgramFile, QByteArray(), startUp,
         "[Database]\npath=@APP@/db/Orvex.sqlite\n\n[DEM]\nlat=48.8566\nlon=2.3522\npath=./SRTM3/Eurasia/\n"},
        {"indicator panel, first run", ProgramFile, QByteArray(), buildIndicatorPanel,
         "[Indicators]\nI0_Name=example\ncount=0\n"},
        {"GPS reader, first run", ProgramFile, QByteArray(), buildGpsReader,
         "[GPS]\nbauds=4800\nenable_gps=0\ngps_port=1\nlog_NMEA=false\n"},
        {"accessory link, first run", ProgramFile, QByteArray(), loadAccessorySettings,
         "[Accessories]\nbauds=38400\ncomm_port=1\nrotor_resolution=100\n"},
        {"board file, first run", BoardFile, QByteArray(), readBoardFile,
         "[Preferences]\nGain_C=0\nGain_I=1\nGain_Q=1\nIn_Max=1766000000\nIn_Min=24000000\nLO=0\nppmError=0\n"},

        // The leading key missing: the keys the user wrote stay.
        {"the station without a terrain folder", ProgramFile,
         "[Database]\npath=db.sqlite\n[DEM]\nlat=47.2\nlon=-1.55\n", startUp,
         "[Database]\npath=db.sqlite\n[DEM]\nlat=47.2\nlon=-1.55\npath=./SRTM3/Eurasia/\n"},
        {"a latitude alone", ProgramFile, "[Database]\npath=db.sqlite\n[DEM]\nlat=47.2\n", startUp,
         "[Database]\npath=db.sqlite\n[DEM]\nlat=47.2\nlon=2.3522\npath=./SRTM3/Eurasia/\n"},
        {"an indicator's name without a count", ProgramFile, "[Indicators]\nI0_Name=Température cuve\n",
         buildIndicatorPanel, "[Indicators]\nI0_Name=Température cuve\ncount=0\n"},
        {"an empty indicator name without a count", ProgramFile, "[Indicators]\nI0_Name=\n", buildIndicatorPanel,
         "[Indicators]\nI0_Name=\ncount=0\n"},
        {"the GPS rate without the switch", ProgramFile, "[GPS]\nbauds=9600\nlog_NMEA=true\n", buildGpsReader,
         "[GPS]\nbauds=9600\nlog_NMEA=true\nenable_gps=0\ngps_port=1\n"},
        {"the GPS switched on, its rate without a port", ProgramFile, "[GPS]\nenable_gps=1\nbauds=9600\n",
         buildGpsReader, "[GPS]\nenable_gps=1\nbauds=9600\ngps_port=1\nlog_NMEA=false\n"},
        {"the accessory's rates without a port", ProgramFile, "[Accessories]\nbauds=9600\nrotor_resolution=360\n",
         loadAccessorySettings, "[Accessories]\nbauds=9600\nrotor_resolution=360\ncomm_port=1\n"},
        {"the converter's range without its LO", BoardFile,
         "[Preferences]\nIn_Min=144000000\nIn_Max=146000000\n", readBoardFile,
         "[Preferences]\nGain_C=0\nGain_I=1\nGain_Q=1\nIn_Max=146000000\nIn_Min=144000000\nLO=0\nppmError=0\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProgramLog::capture();
        TempWorkDir dir;
        if (!c.before.isNull())
            writeFile(dir.file(c.file), c.before);
        c.writer();
        const QByteArray expected = QByteArray(c.after).replace("@APP@", dir.path().toUtf8());
        EXPECT_EQ(fileText(dir.file(c.file)).toStdString(), expected.toStdString());
    }
}

// The station the user wrote is where the program puts it, at this start and
// the next, and the converter's range the one it uses.
TEST(SettingsDefaults, TheUsersStationAndConverterRangeAreUsed)
{
    TempWorkDir dir;
    writeFile(dir.file(ProgramFile), "[DEM]\nlat=47.2\nlon=-1.55\n");
    for (int start = 1; start <= 2; ++start) {
        SCOPED_TRACE(start);
        GeoTools::instance().setStationLocation(0.0, 0.0);
        startUp();
        const Position station = GeoTools::instance().getStationPosition();
        EXPECT_FLOAT_EQ(float(station.latitude()), 47.2f);
        EXPECT_FLOAT_EQ(float(station.longitude()), -1.55f);
    }

    writeFile(dir.file(BoardFile), "[Preferences]\nIn_Min=144000000\nIn_Max=146000000\n");
    readBoardFile();
    EXPECT_TRUE(boardValues.converterMissing);
    EXPECT_EQ(boardValues.lo, 0);
    EXPECT_EQ(boardValues.inMin, 144000000);
    EXPECT_EQ(boardValues.inMax, 146000000);
}
