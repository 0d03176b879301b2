/*
 * Checks AntennaSystem against a configuration file in a temporary working directory: the beam
 * width it reads, writes back when missing or leaves untouched when written by hand, and how
 * setAzimuth turns a raw azimuth into the reported one. The raw value is folded, clamped and kept
 * still for small moves. A north offset, set by SLOT_setNorth or from a measured azimuth, is then
 * added to it. Each accepted change is announced by SIG_AntennaOrientationChanged, with the
 * azimuth first and 0 second.
 */
#include "core/AntennaSystem.h"
#include "ProgramLog.h"
#include "TempWorkDir.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QSignalSpy>
#include <gtest/gtest.h>

TEST(AntennaSystem, MissingBeamwidthIsTenAndWrittenBack)
{
    TempWorkDir dir;
    // Starts capturing the program log, so the constructor's messages can be compared word for
    // word.
    ProgramLog::capture();
    AntennaSystem antenna;
    EXPECT_EQ(antenna.getBeamwidth(), 10.0f);
    QSettings onDisk(dir.file("conf/vantor-sdr.conf"), QSettings::IniFormat);
    // The default is on disk after construction, not only in memory.
    EXPECT_EQ(onDisk.value("Antenna/beamwidth").toString(), "10");
    EXPECT_EQ(ProgramLog::messages(),
              (QStringList{"AntennaSystem::AntennaSystem() ", "Antenna size not set, using default 10",
                           "AntennaSystem::AntennaSystem() done "}));
}

TEST(AntennaSystem, StoredBeamwidthIsUsed)
{
    TempWorkDir dir;
    ProgramLog::capture();
    {
        // The settings object is destroyed at the end of this block, which writes the value to
        // disk before AntennaSystem reads the file.
        QSettings settings(dir.file("conf/vantor-sdr.conf"), QSettings::IniFormat);
        settings.setValue("Antenna/beamwidth", 25.5);
    }
    AntennaSystem antenna;
    EXPECT_EQ(antenna.getBeamwidth(), 25.5f);
    EXPECT_TRUE(ProgramLog::messages().contains("Loading antenna aperture 25.5"));
}

// The beam width as a user writes it, with a comment after the number.
TEST(AntennaSystem, BeamwidthWrittenByHandIsItsNumber)
{
    const struct
    {
        QByteArray line;
        float width;
    } cases[] = {
        {"beamwidth=20 ; degrés", 20.0f}, {"beamwidth = 12.5;à -3 dB", 12.5f}, {"beamwidth=25.5", 25.5f}};
    // Each line has a comment after ";" (or none): only the number before it is the beam width.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        TempWorkDir dir;
        QDir().mkpath(dir.file("conf"));
        const QByteArray text = "# à la main\n[Antenna]\n" + c.line + "\n";
        QFile conf(dir.file("conf/vantor-sdr.conf"));
        ASSERT_TRUE(conf.open(QIODevice::WriteOnly));
        conf.write(text);
        conf.close();
        {
            // The antenna lives only in this block, so anything it writes when destroyed is on
            // disk before the file is read back.
            AntennaSystem antenna;
            EXPECT_EQ(antenna.getBeamwidth(), c.width);
        }
        ASSERT_TRUE(conf.open(QIODevice::ReadOnly));
        // The file is still byte for byte what was written: the comment lines and accented text
        // are neither rewritten nor re-encoded.
        EXPECT_EQ(conf.readAll(), text);
    }
}

TEST(AntennaSystem, SetAzimuthFoldsAndClampsOnce)
{
    TempWorkDir dir;
    struct Case
    {
        float given;
        float stored;
    };
    // -10 gains one turn to 350, but -400 also gains only one turn, to -40. 400 is held at 360
    // rather than wrapped to 40, and 360 stays as it is.
    const Case cases[] = {{-10, 350}, {-400, -40}, {400, 360}, {360, 360}, {123.5f, 123.5f}};
    for (const Case& c : cases) {
        AntennaSystem antenna;
        QSignalSpy changes(&antenna, &AntennaSystem::SIG_AntennaOrientationChanged);
        antenna.setAzimuth(c.given);
        EXPECT_EQ(antenna.getAzimuth(), c.stored) << c.given;
        ASSERT_EQ(changes.count(), 1) << c.given;
        EXPECT_EQ(changes.at(0).at(0).toFloat(), c.stored);
        EXPECT_EQ(changes.at(0).at(1).toFloat(), 0.0f);
        EXPECT_TRUE(antenna.isChanged());
    }
}

TEST(AntennaSystem, ChangesBelowAQuarterDegreeAreIgnored)
{
    TempWorkDir dir;
    AntennaSystem antenna;
    antenna.setAzimuth(10);
    QSignalSpy changes(&antenna, &AntennaSystem::SIG_AntennaOrientationChanged);
    // A move of 0.2 from 10 is under a quarter degree, so nothing is stored or signalled. 10.25 is
    // exactly a quarter away and counts.
    antenna.setAzimuth(10.2f);
    EXPECT_EQ(antenna.getAzimuth(), 10.0f);
    EXPECT_EQ(changes.count(), 0);
    antenna.setAzimuth(10.25f);
    EXPECT_EQ(antenna.getAzimuth(), 10.25f);
    EXPECT_EQ(changes.count(), 1);
}

TEST(AntennaSystem, NorthOffsetIsAddedWithoutWrapping)
{
    TempWorkDir dir;
    AntennaSystem antenna;
    QSignalSpy changes(&antenna, &AntennaSystem::SIG_AntennaOrientationChanged);

    antenna.setAzimuth(30);
    // The offset becomes -30, so the raw 30 reads 0, and later raw values are shifted by it.
    antenna.SLOT_setNorth();
    EXPECT_EQ(antenna.getAzimuth(), 0.0f);
    EXPECT_EQ(changes.last().at(0).toFloat(), 0.0f);
    antenna.setAzimuth(40);
    EXPECT_EQ(antenna.getAzimuth(), 10.0f);
    EXPECT_EQ(changes.last().at(0).toFloat(), 10.0f);

    antenna.SLOT_setAzimuthFromMeasurement(60); // offset 20 over the raw 40
    antenna.setAzimuth(350);
    // Offset 20 plus raw 350 gives 370: the sum is not folded back below 360.
    EXPECT_EQ(antenna.getAzimuth(), 370.0f);
}

TEST(AntennaSystem, MeasuredAzimuthSetsTheOffset)
{
    TempWorkDir dir;
    AntennaSystem antenna;
    antenna.setAzimuth(30);
    QSignalSpy changes(&antenna, &AntennaSystem::SIG_AntennaOrientationChanged);
    // With raw 30, the measurement 90 gives an offset of 60.
    antenna.SLOT_setAzimuthFromMeasurement(90);
    EXPECT_EQ(antenna.getAzimuth(), 90.0f);
    ASSERT_EQ(changes.count(), 1);
    EXPECT_EQ(changes.at(0).at(0).toFloat(), 90.0f);
    // The dead band still applies to the raw azimuth, not the reported one.
    antenna.setAzimuth(30.1f);
    EXPECT_EQ(changes.count(), 1);
}
