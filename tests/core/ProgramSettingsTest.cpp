#include "core/ProgramSettings.h"
#include "TempWorkDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <gtest/gtest.h>

#include <functional>
#include <iterator>

namespace {

void writeFile(const QString& path, const QByteArray& text)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
}

} // namespace

TEST(ProgramSettings, MissingKeyGetsItsDefaultWrittenBackAndKeptKeysStay)
{
    TempWorkDir dir;
    writeFile(dir.file("conf/vantor-sdr.conf"), "[GPS]\nport=3\n\n[Antenna]\nother=x\n");
    {
        auto settings = ProgramSettings::open();
        settings->beginGroup("Antenna");
        bool wrote = false;
        EXPECT_EQ(ProgramSettings::valueOrWriteDefault(*settings, "beamwidth", 10.0, &wrote).toFloat(),
                  10.0f);
        EXPECT_TRUE(wrote);
        settings->endGroup();
    }
    QSettings onDisk(dir.file("conf/vantor-sdr.conf"), QSettings::IniFormat);
    EXPECT_EQ(onDisk.value("Antenna/beamwidth").toDouble(), 10.0);
    EXPECT_EQ(onDisk.value("Antenna/other").toString(), "x");
    EXPECT_EQ(onDisk.value("GPS/port").toInt(), 3);
}

TEST(ProgramSettings, StoredValueWinsAndNothingIsWritten)
{
    TempWorkDir dir;
    const QByteArray text = "[Antenna]\nbeamwidth=25.5\n";
    writeFile(dir.file("conf/vantor-sdr.conf"), text);
    {
        auto settings = ProgramSettings::open();
        settings->beginGroup("Antenna");
        bool wrote = true;
        EXPECT_EQ(ProgramSettings::valueOrWriteDefault(*settings, "beamwidth", 10.0, &wrote).toFloat(),
                  25.5f);
        EXPECT_FALSE(wrote);
        settings->endGroup();
    }
    QFile file(dir.file("conf/vantor-sdr.conf"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), text);
}

TEST(ProgramSettings, FirstDefaultCreatesTheFileAndItsFolder)
{
    TempWorkDir dir;
    {
        auto settings = ProgramSettings::open();
        EXPECT_EQ(settings->fileName(), dir.file("conf/vantor-sdr.conf"));
        settings->beginGroup("Database");
        ProgramSettings::valueOrWriteDefault(*settings, "path", "/somewhere/Orvex.sqlite");
        settings->endGroup();
    }
    QSettings onDisk(dir.file("conf/vantor-sdr.conf"), QSettings::IniFormat);
    EXPECT_EQ(onDisk.value("Database/path").toString(), "/somewhere/Orvex.sqlite");
}

namespace {

// A file as a user writes it in an editor: a comment, accents, and actions
// with the commas, double quotes and ';' of script source.
const QByteArray HandWritten = "; boutons de la station\n"
                               "[Interface]\n"
                               "ACTION_1=orvex.setDemodulator('USB', 300, 2700)\n"
                               "TEXT_1=Écoute 2,7 kHz\n"
                               "ACTION_2=orvex.alert(\"Bonjour\")\n"
                               "ACTION_3=orvex.waitFor(1); orvex.alert('fin')\n"
                               "ACTION_4=/home/léa/scripts, été/balayage.js\n"
                               "\n"
                               "[DEM]\n"
                               "path=./Données SRTM/\n";

QByteArray withLineEnd(QByteArray text, const QByteArray& lineEnd)
{
    return text.replace("\n", lineEnd);
}

QByteArray fileText(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

TEST(ProgramSettings, HandWrittenValuesAreReadAsWritten)
{
    TempWorkDir dir;
    writeFile(dir.file("conf/vantor-sdr.conf"), HandWritten);
    const struct
    {
        const char* key;
        QString text;
    } cases[] = {
        {"Interface/ACTION_1", "orvex.setDemodulator('USB', 300, 2700)"},
        {"Interface/TEXT_1", "Écoute 2,7 kHz"},
        {"Interface/ACTION_2", "orvex.alert(\"Bonjour\")"},
        {"Interface/ACTION_3", "orvex.waitFor(1); orvex.alert('fin')"},
        {"Interface/ACTION_4", "/home/léa/scripts, été/balayage.js"},
        {"DEM/path", "./Données SRTM/"},
    };
    auto settings = ProgramSettings::open();
    for (const auto& c : cases) {
        bool wrote = true;
        EXPECT_EQ(ProgramSettings::valueOrWriteDefault(*settings, c.key, "default", &wrote)
                      .toString()
                      .toStdString(),
                  c.text.toStdString())
            << c.key;
        EXPECT_FALSE(wrote) << c.key;
    }
}

TEST(ProgramSettings, ValuesTheProgramWroteAreReadAsBefore)
{
    // Written by Qt, also without a codec as earlier versions wrote them.
    const QString values[] = {"a; b", "x, y", "say \"hi\"", "été", " padded ", "C:\\dir\\file.js",
                              "k=v",  "plain"};
    for (bool utf8 : {false, true}) {
        TempWorkDir dir;
        {
            QDir().mkpath(dir.file("conf"));
            QSettings writer(dir.file("conf/vantor-sdr.conf"), QSettings::IniFormat);
            if (utf8)
                writer.setIniCodec("UTF-8");
            for (int i = 0; i < int(std::size(values)); ++i)
                writer.setValue("Interface/ACTION_" + QString::number(i), values[i]);
        }
        auto settings = ProgramSettings::open();
        for (int i = 0; i < int(std::size(values)); ++i)
            EXPECT_EQ(
                ProgramSettings::valueOrWriteDefault(*settings, "Interface/ACTION_" + QString::number(i), "")
                    .toString()
                    .toStdString(),
                values[i].toStdString())
                << utf8 << " " << values[i].toStdString();
    }
}

TEST(ProgramSettings, AWriteKeepsEveryLineItDidNotChange)
{
    const struct
    {
        const char* what;
        std::function<void(QSettings&)> write;
        QByteArray expected;
    } cases[] = {
        {"a default in a new group",
         [](QSettings& s) { ProgramSettings::valueOrWriteDefault(s, "Antenna/beamwidth", 10.0); },
         HandWritten + "\n[Antenna]\nbeamwidth=10\n"},
        {"a default in a group the user wrote",
         [](QSettings& s) { ProgramSettings::valueOrWriteDefault(s, "Interface/TEXT_2", QString("")); },
         QByteArray(HandWritten).replace("balayage.js\n", "balayage.js\nTEXT_2=\n")},
        {"a value the program changes", [](QSettings& s) { s.setValue("DEM/path", "./SRTM3/"); },
         QByteArray(HandWritten).replace("path=./Données SRTM/", "path=./SRTM3/")},
    };
    for (const auto& c : cases) {
        for (const QByteArray lineEnd : {"\n", "\r\n"}) {
            SCOPED_TRACE(std::string(c.what) + (lineEnd.size() == 2 ? " (CRLF)" : ""));
            TempWorkDir dir;
            writeFile(dir.file("conf/vantor-sdr.conf"), withLineEnd(HandWritten, lineEnd));
            {
                auto settings = ProgramSettings::open();
                c.write(*settings);
            }
            EXPECT_EQ(fileText(dir.file("conf/vantor-sdr.conf")).toStdString(),
                      withLineEnd(c.expected, lineEnd).toStdString());
        }
    }
}

TEST(ProgramSettings, AFlushKeepsTheLinesAsWrittenToo)
{
    TempWorkDir dir;
    writeFile(dir.file("conf/vantor-sdr.conf"), HandWritten);
    auto settings = ProgramSettings::open();
    settings->setValue("Remote/remote_ip", "127.0.0.1");
    ASSERT_TRUE(ProgramSettings::flush(*settings, "test"));
    EXPECT_EQ(fileText(dir.file("conf/vantor-sdr.conf")).toStdString(),
              (HandWritten + "\n[Remote]\nremote_ip=127.0.0.1\n").toStdString());
}
