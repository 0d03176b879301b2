/*
 * Tests of the settings layer that reads and writes conf/vantor-sdr.conf under a temporary working
 * directory. Each test writes a file by hand or with QSettings, opens a QSettings through
 * ProgramSettings::open, and reads or writes through valueOrWriteDefault, actionAsWritten,
 * textAsWritten, setValue or flush. It then compares the bytes left on disk, or Qt's own reading
 * of them, with what is expected. The cases require that defaults are written only for missing
 * keys, that hand-written lines, comments, byte order marks and line ends survive a write, and
 * that actions come back as typed. They also require that a write replaces the file by a single
 * rename, that failures are logged, and that writers on several threads keep each other's keys;
 * FileChanges counts renames against in-place writes with inotify.
 */
#include "core/ProgramSettings.h"
#include "ProgramLog.h"
#include "QtIniReading.h"
#include "TempWorkDir.h"
#include "UnwritableConf.h"
#include "core/SettingsAsWritten.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <unistd.h>

#include <functional>
#include <iterator>
#include <thread>
#include <vector>

namespace {

// Creates the parent folders first, so a test can place the file under a conf folder that does not
// exist yet. WriteOnly truncates any earlier content. A failed ASSERT_TRUE here returns from this
// helper only, not from the calling test.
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
        // The inner scope ends the settings object before the file is read back at the QSettings
        // below, so whatever is written when the object goes is on disk by then.
        auto settings = ProgramSettings::open();
        settings->beginGroup("Antenna");
        // Starting from false means the EXPECT_TRUE below passes only if the call really sets the
        // flag.
        bool wrote = false;
        EXPECT_EQ(ProgramSettings::valueOrWriteDefault(*settings, "beamwidth", 10.0, &wrote).toFloat(),
                  10.0f);
        EXPECT_TRUE(wrote);
        settings->endGroup();
    }
    // A plain QSettings, independent of ProgramSettings, checks that Qt itself reads the new key
    // and still finds the keys that were there before.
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
        // Starting from true means the EXPECT_FALSE below passes only if the call clears the flag,
        // not merely leaves it untouched.
        bool wrote = true;
        EXPECT_EQ(ProgramSettings::valueOrWriteDefault(*settings, "beamwidth", 10.0, &wrote).toFloat(),
                  25.5f);
        EXPECT_FALSE(wrote);
        settings->endGroup();
    }
    QFile file(dir.file("conf/vantor-sdr.conf"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Compares bytes, not meaning: a stored value must leave the file exactly as written.
    EXPECT_EQ(file.readAll(), text);
}

TEST(ProgramSettings, FirstDefaultCreatesTheFileAndItsFolder)
{
    TempWorkDir dir;
    {
        auto settings = ProgramSettings::open();
        // With no file present, open still points at conf/vantor-sdr.conf inside the working
        // directory, and the first default must create both the folder and the file.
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

// The text is taken by value, so the shared constant is left alone. Every "\n" becomes lineEnd;
// with "\r\n", "a\nb\n" becomes "a\r\nb\r\n".
QByteArray withLineEnd(QByteArray text, const QByteArray& lineEnd)
{
    return text.replace("\n", lineEnd);
}

// A file that cannot be opened yields an empty array, so a missing file shows up as a failed
// comparison in the caller rather than an error here.
QByteArray fileText(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// Caption TEXT_1 holds a comma and ACTION_3 a ';', characters that Qt's reading of an unquoted
// value does not keep (see the typed-key test below). These keys therefore go through the
// as-written readers, while DEM/path goes through valueOrWriteDefault. That path already exists,
// so wrote must be cleared.
TEST(ProgramSettings, HandWrittenValuesAreReadAsWritten)
{
    TempWorkDir dir;
    writeFile(dir.file("conf/vantor-sdr.conf"), HandWritten);
    // The actions and captions are read as written, the path as Qt reads it.
    enum Reading { Action, Text, Typed };
    const struct
    {
        const char* key;
        QString text;
        Reading reading;
    } cases[] = {
        {"Interface/ACTION_1", "orvex.setDemodulator('USB', 300, 2700)", Action},
        {"Interface/TEXT_1", "Écoute 2,7 kHz", Text},
        {"Interface/ACTION_2", "orvex.alert(\"Bonjour\")", Action},
        {"Interface/ACTION_3", "orvex.waitFor(1); orvex.alert('fin')", Action},
        {"Interface/ACTION_4", "/home/léa/scripts, été/balayage.js", Action},
        {"DEM/path", "./Données SRTM/", Typed},
    };
    auto settings = ProgramSettings::open();
    for (const auto& c : cases) {
        bool wrote = true;
        QString read;
        switch (c.reading) {
        case Action:
            // value_or("(missing)") makes an absent key fail with a readable value instead of
            // comparing as an empty string.
            read = ProgramSettings::actionAsWritten(*settings, c.key).value_or("(missing)");
            break;
        case Text:
            read = ProgramSettings::textAsWritten(*settings, c.key).value_or("(missing)");
            break;
        case Typed:
            // The "default" fallback would show in the failure message if the stored path were not
            // found.
            read = ProgramSettings::valueOrWriteDefault(*settings, c.key, "default", &wrote).toString();
            EXPECT_FALSE(wrote) << c.key;
            break;
        }
        // Comparing std::string lets gtest print both sides on failure.
        EXPECT_EQ(read.toStdString(), c.text.toStdString()) << c.key;
    }
}

// A user action is code: it reaches the script as the user typed it, escapes
// and all (a "\n" inside a script's string is the script's line break, not
// the file's), whatever commas, quotes or ';' it holds; only one whole
// double-quoted string, the form Qt writes, reads as Qt reads it.
TEST(ProgramSettings, ActionsReadAsTyped)
{
    // Worked contrast: the "Qt's form: its escapes" line is the file text "C:\\dir\\f.js" in
    // double quotes, and it reads as C:\dir\f.js. The unquoted "a path with backslashes" line
    // keeps its doubled backslashes exactly as typed. A trailing escaped quote, as in
    // "orvex.alert(1)\" in the file, closes no string, so that line is also kept as typed.
    const struct
    {
        const char* what;
        QByteArray line; // after "ACTION_1="
        QString action;
    } cases[] = {
        {"\\n in a string", "orvex.alert('Ligne 1\\nLigne 2')", "orvex.alert('Ligne 1\\nLigne 2')"},
        {"\\n and a ';'", "orvex.alert('a\\nb'); orvex.stepUp()", "orvex.alert('a\\nb'); orvex.stepUp()"},
        {"\\\\ in a string", "orvex.alert(\"C:\\\\temp\")", "orvex.alert(\"C:\\\\temp\")"},
        {"\\\" in a string", "orvex.alert(\"dit \\\"oui\\\"\")", "orvex.alert(\"dit \\\"oui\\\"\")"},
        {"\\t and \\u", "orvex.alert('a\\tb\\u00e9')", "orvex.alert('a\\tb\\u00e9')"},
        {"a ';' between two calls", "orvex.waitFor(1); orvex.alert('fin')",
         "orvex.waitFor(1); orvex.alert('fin')"},
        {"commas", "orvex.setDemodulator('USB', 300, 2700)", "orvex.setDemodulator('USB', 300, 2700)"},
        {"quotes of both kinds and commas", "orvex.alert(\"l'un, \" + 'l\"autre')",
         "orvex.alert(\"l'un, \" + 'l\"autre')"},
        {"text after a ';' is the action's", "orvex.stepUp() ; un pas", "orvex.stepUp() ; un pas"},
        {"a path with backslashes", "C:\\\\scripts\\\\balayage.js", "C:\\\\scripts\\\\balayage.js"},
        {"blanks around the value are not part of it", "  orvex.stepUp()  ", "orvex.stepUp()"},
        {"two quoted strings are no whole one", "\"un\" + \"deux\"", "\"un\" + \"deux\""},
        {"a quote left open", "orvex.alert(\"fin)", "orvex.alert(\"fin)"},
        {"Qt's form: one whole quoted string", "\"orvex.alert('Qt, \\\"cite\\\"')\"",
         "orvex.alert('Qt, \"cite\"')"},
        {"Qt's form: a path", "\"/home/léa/a, b.js\"", "/home/léa/a, b.js"},
        {"Qt's form: its escapes", "\"C:\\\\dir\\\\f.js\"", "C:\\dir\\f.js"},
        {"a quoted string whose last quote is escaped", "\"orvex.alert(1)\\\"", "\"orvex.alert(1)\\\""},
        {"empty", "", ""},
    };
    // Each case runs with LF and CRLF line ends and expects the same action, so a trailing "\r"
    // must never end up in the value.
    for (const QByteArray lineEnd : {"\n", "\r\n"}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (lineEnd.size() == 2 ? " (CRLF)" : ""));
            TempWorkDir dir;
            // The leading comment and a caption holding a comma surround the action, so the reader
            // must find ACTION_1 among lines Qt would read differently.
            writeFile(dir.file("conf/vantor-sdr.conf"), "; mes boutons" + lineEnd + "[Interface]" + lineEnd +
                                                            "ACTION_1=" + c.line + lineEnd +
                                                            "TEXT_1=Un, deux" + lineEnd);
            auto settings = ProgramSettings::open();
            settings->beginGroup("Interface");
            EXPECT_EQ(
                ProgramSettings::actionAsWritten(*settings, "ACTION_1").value_or("(missing)").toStdString(),
                c.action.toStdString());
            // An absent key gives no value at all, unlike the "empty" case where "ACTION_1=" reads
            // as an empty string.
            EXPECT_FALSE(ProgramSettings::actionAsWritten(*settings, "ACTION_2").has_value());
        }
    }
}

TEST(ProgramSettings, ValuesTheProgramWroteAreReadAsBefore)
{
    // Written by Qt, also without a codec as earlier versions wrote them.
    const QString values[] = {"a; b", "x, y", "say \"hi\"", "été", " padded ", "C:\\dir\\file.js",
                              "k=v",  "plain"};
    // The file is written by QSettings itself, once without and once with setIniCodec("UTF-8").
    // Both readers must give back the stored string whatever quoting or escaping Qt used in either
    // encoding.
    for (bool utf8 : {false, true}) {
        TempWorkDir dir;
        {
            QDir().mkpath(dir.file("conf"));
            QSettings writer(dir.file("conf/vantor-sdr.conf"), QSettings::IniFormat);
            if (utf8)
                writer.setIniCodec("UTF-8");
            for (int i = 0; i < int(std::size(values)); ++i)
                writer.setValue("Indicators/I" + QString::number(i) + "_Name", values[i]);
        }
        auto settings = ProgramSettings::open();
        for (int i = 0; i < int(std::size(values)); ++i) {
            const QString key = "Indicators/I" + QString::number(i) + "_Name";
            // The key exists, so the "" default is never used, and no wrote pointer is passed.
            EXPECT_EQ(ProgramSettings::valueOrWriteDefault(*settings, key, "").toString().toStdString(),
                      values[i].toStdString())
                << utf8 << " " << values[i].toStdString();
            EXPECT_EQ(ProgramSettings::textAsWritten(*settings, key).value_or("(missing)").toStdString(),
                      values[i].toStdString())
                << utf8 << " as written: " << values[i].toStdString();
        }
    }
}

// Each expected file is HandWritten with only the changed or added line touched. A new group is
// appended after a blank line. A new key in an existing group goes right after that group's last
// line ("balayage.js"), ahead of the blank line and [DEM]. A changed value is rewritten on its own
// line.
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
        // The expected text is converted with the same line end, so lines the program adds must
        // follow the file's own line end.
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

TEST(ProgramSettings, EveryShapeOfHandWrittenLineIsKeptThroughAWrite)
{
    // What the program writes: a default in its group, where it is missing.
    const struct
    {
        const char* what;
        QByteArray before;
        const char* key;
        // The value is a QVariant, so 10.0 is expected on disk as "10" and 48.5 as "48.5".
        QVariant value;
        QByteArray after;
    } cases[] = {
        {"a '#' comment", "# réglages de la station\n" + HandWritten, "Antenna/beamwidth", 10.0,
         "# réglages de la station\n" + HandWritten + "\n[Antenna]\nbeamwidth=10\n"},
        {"a block pasted below the placeholders",
         "[Interface]\nACTION_1=\nTEXT_1=\n\n[Interface]\nACTION_1=orvex.alert(\"Bonjour\")\nTEXT_1=Bonjour, "
         "vous\n",
         "Interface/ACTION_2", "",
         "[Interface]\nACTION_1=\nTEXT_1=\n\n[Interface]\nACTION_1=orvex.alert(\"Bonjour\")\nTEXT_1=Bonjour, "
         "vous\n"
         "ACTION_2=\n"},
        {"a double quote left open", "[Interface]\nACTION_2=orvex.alert(\"Bonjour)\nTEXT_2=Salut\n",
         "Antenna/beamwidth", 10.0,
         "[Interface]\n[Antenna]\nbeamwidth=10\n[Interface]\nACTION_2=orvex.alert(\"Bonjour)\nTEXT_2="
         "Salut\n"},
        {"an accented group",
         "[Indicators]\ncount=1\nI0_Name=Température\n\n[Température]\nmin=-10\nmax=40\n",
         "Température/points", 255.0,
         "[Indicators]\ncount=1\nI0_Name=Température\n\n[Température]\nmin=-10\nmax=40\npoints=255\n"},
        {"a byte order mark and CRLF",
         "\xEF\xBB\xBF; station\r\n[Interface]\r\nACTION_1=orvex.alert(\"a, b\")\r\n", "Antenna/beamwidth",
         10.0,
         "\xEF\xBB\xBF; station\r\n[Interface]\r\nACTION_1=orvex.alert(\"a, "
         "b\")\r\n\r\n[Antenna]\r\nbeamwidth=10\r\n"},
        {"a line Qt cannot read", "[DEM]\npath=./SRTM3/ ; tuiles\nceci n'est pas une clé\n", "DEM/lat", 48.5,
         "[DEM]\npath=./SRTM3/ ; tuiles\nlat=48.5\nceci n'est pas une clé\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempWorkDir dir;
        writeFile(dir.file("conf/vantor-sdr.conf"), c.before);
        {
            auto settings = ProgramSettings::open();
            bool wrote = false;
            ProgramSettings::valueOrWriteDefault(*settings, c.key, c.value, &wrote);
            // Every case names a key absent from its file, so the default must always be reported
            // as written.
            EXPECT_TRUE(wrote);
        }
        EXPECT_EQ(fileText(dir.file("conf/vantor-sdr.conf")).toStdString(), c.after.toStdString());
    }
}

TEST(ProgramSettings, AFlushKeepsTheLinesAsWrittenToo)
{
    TempWorkDir dir;
    writeFile(dir.file("conf/vantor-sdr.conf"), HandWritten);
    auto settings = ProgramSettings::open();
    settings->setValue("Remote/remote_ip", "127.0.0.1");
    // flush returns whether the write succeeded, and its second argument names the writer in the
    // failure log. Here the file keeps every hand-written line and gains the new group at its end.
    ASSERT_TRUE(ProgramSettings::flush(*settings, "test"));
    EXPECT_EQ(fileText(dir.file("conf/vantor-sdr.conf")).toStdString(),
              (HandWritten + "\n[Remote]\nremote_ip=127.0.0.1\n").toStdString());
}

// A hand-written typed key is read as Qt reads it. A value stops before ';', blanks are trimmed,
// and a double-quoted value keeps its comma. For example, "lat = 45.5;x" reads as "45.5". The file
// must stay byte for byte as written, since the key exists and nothing is written.
TEST(ProgramSettings, TypedKeysWrittenByHandReadAsQtReadsThem)
{
    // Numbers, flags and paths, with what users add around them.
    const struct
    {
        const char* key;
        QByteArray line;
        QString read;
    } cases[] = {
        {"Antenna/beamwidth", "beamwidth=20 ; degrés", "20"},
        {"Accessories/enable_accessories", "enable_accessories=1 ; relié au rotor", "1"},
        {"ADSB/log_adsb_messages", "log_adsb_messages=false ; pas de journal", "false"},
        {"Database/path", "path=/home/léa/base.sqlite ; ma base", "/home/léa/base.sqlite"},
        {"DEM/lat", "lat = 45.5;x", "45.5"},
        {"DEM/path", "path=\"./Données, SRTM/\"", "./Données, SRTM/"},
        {"Network/proxy_address", "proxy_address=proxy.example ; \"maison\"", "proxy.example"},
        {"Network/proxy_port", "proxy_port=8080;", "8080"},
        {"Indicators/count", "count= 2 ", "2"},
        {"Remote/remote_port", "remote_port=9000 ; essai", "9000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        TempWorkDir dir;
        // The group is the key's first section: "DEM/lat" gives "DEM", written as the header
        // "[DEM]".
        const QString group = QString(c.key).section('/', 0, 0);
        const QByteArray text = "# à la main\n[" + group.toUtf8() + "]\n" + c.line + "\n";
        writeFile(dir.file("conf/vantor-sdr.conf"), text);
        {
            auto settings = ProgramSettings::open();
            bool wrote = true;
            const QVariant read = ProgramSettings::valueOrWriteDefault(*settings, c.key, "default", &wrote);
            EXPECT_FALSE(wrote);
            EXPECT_EQ(read.toString().toStdString(), c.read.toStdString());
            // QtIniReading of the same text is the reference for what Qt would have returned, type
            // included.
            EXPECT_EQ(read, QtIniReading(text).value(c.key));
        }
        EXPECT_EQ(fileText(dir.file("conf/vantor-sdr.conf")), text);
    }
}

namespace {

// The settings file's replacements and writes in place while it lives: the
// events of its folder that concern the file's own name.
class FileChanges
{
public:
    // The folder is watched, not the file, so that a rename onto the file's name is seen as
    // IN_MOVED_TO. The name is kept as UTF-8 to match the event names. IN_NONBLOCK lets seen()
    // stop when the queue is empty. EXPECT rather than ASSERT is used because a constructor cannot
    // return early.
    explicit FileChanges(const QString& path) : m_name(QFileInfo(path).fileName().toUtf8())
    {
        m_fd = inotify_init1(IN_NONBLOCK);
        EXPECT_GE(m_fd, 0);
        EXPECT_GE(inotify_add_watch(m_fd, QFileInfo(path).path().toUtf8().constData(),
                                    IN_MOVED_TO | IN_MODIFY | IN_CREATE),
                  0);
    }
    // Closing the descriptor also removes its watch.
    ~FileChanges() { close(m_fd); }

    struct Seen
    {
        int replaced = 0; // another file renamed to its name
        int inPlace = 0;  // the file itself created or written
    };
    // What happened since the last call (the kernel has queued it by then).
    Seen seen()
    {
        // Reads until read returns nothing more, since the descriptor is non-blocking. Each record
        // is an inotify_event header followed by len bytes of nul-padded name. Only events with a
        // name, and that name equal to the file's, are counted. Writes to any other file in the
        // folder, such as a temporary file later renamed, are ignored.
        Seen seen;
        // The alignment makes the cast of the buffer's bytes to inotify_event well aligned; 4096
        // bytes hold several records per read.
        alignas(inotify_event) char buffer[4096];
        ssize_t length;
        while ((length = read(m_fd, buffer, sizeof buffer)) > 0) {
            for (char* p = buffer; p < buffer + length;) {
                const auto* event = reinterpret_cast<const inotify_event*>(p);
                if (event->len > 0 && m_name == event->name) {
                    // IN_MOVED_TO counts as a replacement; IN_CREATE and IN_MODIFY on the name
                    // count as in-place writes.
                    if (event->mask & IN_MOVED_TO)
                        ++seen.replaced;
                    else
                        ++seen.inPlace;
                }
                // Steps over the header and the name, whose length len already includes padding.
                p += sizeof(inotify_event) + event->len;
            }
        }
        return seen;
    }

private:
    QByteArray m_name;
    int m_fd = -1;
};

} // namespace

TEST(ProgramSettings, AWriteReplacesTheFileOnceAndNeverInPlace)
{
    // However the write comes: with the settings object's end, a flush, or
    // the event loop that Qt asks to write.
    const struct
    {
        const char* what;
        std::function<void(std::unique_ptr<QSettings>&)> write;
    } cases[] = {
        {"the object goes", [](std::unique_ptr<QSettings>& s) { s.reset(); }},
        {"a flush", [](std::unique_ptr<QSettings>& s) { EXPECT_TRUE(ProgramSettings::flush(*s, "test")); }},
        {"the event loop", [](std::unique_ptr<QSettings>&) { QCoreApplication::processEvents(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempWorkDir dir;
        const QString path = dir.file("conf/vantor-sdr.conf");
        writeFile(path, HandWritten);
        auto settings = ProgramSettings::open();
        // The watch starts after the hand-written file exists and is opened, so its creation is
        // not counted.
        FileChanges changes(path);
        ProgramSettings::valueOrWriteDefault(*settings, "Antenna/beamwidth", 10.0);
        c.write(settings);
        const FileChanges::Seen seen = changes.seen();
        // Exactly one rename and no create or modify of the name: the new content arrives whole,
        // once.
        EXPECT_EQ(seen.replaced, 1);
        EXPECT_EQ(seen.inPlace, 0);
        // The file replaced by the rename must also hold every hand-written line plus the new
        // group.
        EXPECT_EQ(fileText(path).toStdString(), (HandWritten + "\n[Antenna]\nbeamwidth=10\n").toStdString());
    }
}

// The test expects any write made while conf exists to fail. The file must then keep its earlier
// bytes, and exactly one "could not be written" message must name the writer and the path. Lines
// Qt cannot read must not change that outcome.
TEST(ProgramSettings, AWriteThatFailsLeavesTheFileAndIsLogged)
{
    // Lines Qt's reader cannot take say nothing of whether a write failed.
    const struct
    {
        const char* what;
        QByteArray text;
        bool flushed;
    } cases[] = {
        {"a clean file, flushed", HandWritten, true},
        {"a '#' comment, flushed", "# à la main\n" + HandWritten, true},
        {"a line without '=', flushed", HandWritten + "ceci n'est pas une clé\n", true},
        {"a clean file, written as the object goes", HandWritten, false},
        {"a '#' comment, written as the object goes", "# à la main\n" + HandWritten, false},
    };
    ProgramLog::capture();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempWorkDir dir;
        const QString path = dir.file("conf/vantor-sdr.conf");
        writeFile(path, c.text);
        auto settings = ProgramSettings::open();
        auto conf = std::make_unique<UnwritableConf>();
        settings->setValue("Remote/remote_ip", "10.0.0.1");
        if (c.flushed)
            EXPECT_FALSE(ProgramSettings::flush(*settings, "RemoteServerForm::ask"));
        // The settings object goes before conf, so the write it makes as it ends still meets the
        // failure. In flushed cases the expected log holds a single message, so that end-of-life
        // write must not log a second one.
        settings.reset();
        conf.reset();
        EXPECT_EQ(fileText(path), c.text);
        // A flush logs under the name passed to it; a write made as the object goes logs under
        // "ProgramSettings".
        const QString writer = c.flushed ? "RemoteServerForm::ask" : "ProgramSettings";
        EXPECT_EQ(ProgramLog::messages().filter("could not be written"),
                  QStringList{writer + " the settings could not be written to " + path});
    }
}

// Four threads each open a fresh object per key and write one default, 48 keys in all. They use
// groups "Fil 0" to "Fil 3" with keys "cle 0" to "cle 11". The long-lived object, opened before
// the threads, writes last; none of the threads' keys may be lost by its write.
TEST(ProgramSettings, WritersOnSeveralThreadsKeepEachOthersKeysAndTheLinesWrittenByHand)
{
    TempWorkDir dir;
    const QString path = dir.file("conf/vantor-sdr.conf");
    writeFile(path, HandWritten);
    constexpr int Writers = 4;
    constexpr int KeysEach = 12;
    // One object lives through all the others' writes, as the start-up's does.
    auto longLived = ProgramSettings::open();
    std::vector<std::thread> writers;
    for (int t = 0; t < Writers; ++t)
        writers.emplace_back([t] {
            for (int k = 0; k < KeysEach; ++k) {
                auto settings = ProgramSettings::open();
                ProgramSettings::valueOrWriteDefault(*settings, QString("Fil %1/cle %2").arg(t).arg(k), k);
            }
        });
    for (std::thread& writer : writers)
        writer.join();
    // The long-lived object changes a key only after every thread has joined, so its write comes
    // after all of theirs.
    longLived->setValue("Antenna/beamwidth", 12.5);
    // Ending the object makes its write happen here, before the file is read.
    longLived.reset();

    const QByteArray text = fileText(path);
    // All new groups must come after the untouched hand-written text.
    EXPECT_TRUE(text.startsWith(HandWritten)) << text.toStdString();
    // Reading with QtIniReading checks that every key from every thread is present with the value
    // k it was given.
    const QtIniReading qt(text);
    for (int t = 0; t < Writers; ++t)
        for (int k = 0; k < KeysEach; ++k)
            EXPECT_EQ(qt.value(QString("Fil %1/cle %2").arg(t).arg(k)).toString(), QString::number(k))
                << t << " " << k;
    EXPECT_EQ(qt.value("Antenna/beamwidth").toString(), "12.5");
}
