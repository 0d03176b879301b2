/*
 * Runs the start-up's first phase in a fresh temporary working folder and checks what it logs,
 * what it writes to conf/vantor-sdr.conf and the global state it leaves: the installed
 * translation, the application proxy, and the GeoTools station position and DEM path. The helpers
 * write and read the settings file by relative path, so each test creates its TempWorkDir before
 * calling writeSettings or runPhase. ModalResponder records the modal boxes the phase shows and,
 * when told, answers them. Tests that expect the file to stay unchanged take a byte snapshot with
 * settingsText before the run and compare it afterwards.
 */
#include "app/startup/FirstPhase.h"
#include "DebugCapture.h"
#include "ModalResponder.h"
#include "ProgramLog.h"
#include "TempWorkDir.h"
#include "map/geo/GeoTools.h"

#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QNetworkProxy>
#include <QSettings>
#include <QTranslator>
#include <gtest/gtest.h>
#include <utility>
#include <vector>

namespace {

using LogLine = ProgramLog::Line; // level name, message

// What the start-up logged (it registers the log file itself).
std::vector<LogLine> readLog()
{
    return ProgramLog::lines();
}

// Matches the message exactly, at any level.
bool logHas(const QString& message)
{
    for (const LogLine& line : readLog())
        if (line.second == message)
            return true;
    return false;
}

// Whether wanted appears in lines in this order, other lines between them allowed.
::testing::AssertionResult inOrder(const std::vector<LogLine>& lines, const std::vector<LogLine>& wanted)
{
    // next counts the wanted lines matched so far, and a null wanted message matches any message
    // at that level; with a log of Trace A, Error B, Trace C and wanted {Error, null}, {Trace, C},
    // next reaches 2 and the check passes.
    size_t next = 0;
    for (const LogLine& line : lines)
        if (next < wanted.size() && line.first == wanted[next].first &&
            (wanted[next].second.isNull() || line.second == wanted[next].second))
            ++next;
    if (next == wanted.size())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "missing from the log, in order: [" << wanted[next].first.toStdString() << "] "
           << wanted[next].second.toStdString();
}

void writeSettings(const QByteArray& text)
{
    // Creates conf under the current folder, the temporary one, then replaces the whole file.
    QDir().mkpath("conf");
    QFile file("conf/vantor-sdr.conf");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
}

QByteArray settingsText()
{
    QFile file("conf/vantor-sdr.conf");
    // A missing file reads as an empty array, so a snapshot taken before the phase can still be
    // compared.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// fr_FR by default, the locale that needs no translation file.
void runPhase(const QString& locale = "fr_FR")
{
    StartupFrame frame;
    runFirstPhase(frame, locale);
}

} // namespace

TEST(FirstPhase, FirstRunLogsEachStepAndWritesTheDefaultsBack)
{
    TempWorkDir dir;
    DebugCapture debug;
    ModalResponder responder;
    runPhase();

    std::vector<LogLine> log = readLog();
    // Guards the four-line slice below.
    ASSERT_GE(log.size(), 4u);
    // The log must open with exactly these four lines: a rule of 78 dashes, the build date,
    // Starting and the locale.
    const std::vector<LogLine> opening = {{"Trace", QString(78, '-')},
                                          {"Trace", "Build date : 20170103"},
                                          {"Trace", "Starting"},
                                          {"Trace", "Detected locale is fr_FR"}};
    EXPECT_EQ(std::vector<LogLine>(log.begin(), log.begin() + 4), opening);
    // The later steps only need to appear in this order; the null message accepts any error text.
    EXPECT_TRUE(inOrder(log, {{"Trace", "Loading settings from " + dir.file("conf/vantor-sdr.conf")},
                              {"Trace", "DB: adding path to settings file"},
                              {"Error", "DB: could not open database "},
                              {"Error", QString()}, // the driver's own words
                              {"Trace", "No proxy"},
                              {"Trace", "Loading terrain def"},
                              {"Trace", "No valid station loction found. Using default"}}));
    EXPECT_FALSE(logHas("ClientApp_eng translation installed."));
    EXPECT_TRUE(responder.seen().empty()) << "French needs no translation file";
    EXPECT_TRUE(debug.contains("Could not connect to database!"));
    EXPECT_TRUE(debug.contains(" cound not open personal freq db"));

    // The file is read back as INI: the missing database path is written with native separators,
    // the DEM group with its defaults, and the Network group not at all.
    QSettings onDisk(dir.file("conf/vantor-sdr.conf"), QSettings::IniFormat);
    EXPECT_EQ(onDisk.value("Database/path").toString(),
              QDir::toNativeSeparators(dir.file("db/Orvex.sqlite")));
    EXPECT_EQ(onDisk.value("DEM/path").toString(), "./SRTM3/Eurasia/");
    EXPECT_TRUE(onDisk.contains("DEM/lat") && onDisk.contains("DEM/lon"));
    EXPECT_FALSE(onDisk.childGroups().contains("Network")) << "the Network group is only read";

    // The station position in memory matches the lat and lon written back, compared as floats so
    // that the round trip through text cannot fail on the last digits.
    Position station = GeoTools::instance().getStationPosition();
    EXPECT_FLOAT_EQ(static_cast<float>(station.latitude()), onDisk.value("DEM/lat").toFloat());
    EXPECT_FLOAT_EQ(static_cast<float>(station.longitude()), onDisk.value("DEM/lon").toFloat());
    EXPECT_EQ(GeoTools::instance().getDemPath(), "./SRTM3/Eurasia/");
}

TEST(FirstPhase, TranslationIsLoadedUnlessTheLocaleIsFrench)
{
    struct Case
    {
        const char* locale;
        bool fileThere;
        bool installed;
        bool boxShown;
    };
    // Only fr_FR counts as French: fr_CA looks for the English file and, without it, shows one
    // error box, while en_US with the file present installs it.
    const Case cases[] = {
        {"fr_FR", true, false, false},
        {"fr_CA", false, false, true},
        {"en_US", true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale);
        TempWorkDir dir;
        if (c.fileThere)
            ASSERT_TRUE(QFile::copy(TARNX_TRANSLATION_FILE, "ClientApp_eng.qm"));
        ModalResponder responder;
        // Answers the error box, if it shows, with its only button.
        responder.press(QMessageBox::Yes);
        {
            StartupFrame frame;
            runFirstPhase(frame, c.locale);
            // This is checked while the frame is still in scope: a French source text comes out in
            // English only when the English file was installed.
            EXPECT_EQ(QObject::tr("Chargement terrain") == "Loading terrain", c.installed);
        }
        EXPECT_EQ(logHas("ClientApp_eng translation installed."), c.installed);
        ASSERT_EQ(responder.seen().size(), c.boxShown ? 1u : 0u);
        if (c.boxShown) {
            const ModalResponder::Seen& box = responder.seen()[0];
            EXPECT_EQ(box.kind, "message");
            EXPECT_EQ(box.title, "Tarnx");
            EXPECT_EQ(box.text, "ERROR: Could not load the translation file for english.");
            EXPECT_EQ(box.buttons, QMessageBox::StandardButtons(QMessageBox::Yes));
            EXPECT_EQ(box.buttonCount, 1);
            EXPECT_FALSE(box.otherWindows.contains("QSplashScreen"))
                << "the box comes before the splash screen";
        }
        // The start-up goes on either way.
        EXPECT_TRUE(logHas("Loading terrain def"));
    }
}

namespace {

// The texts of Qt's own buttons as they show, without their shortcut marks:
// a question's Yes and Cancel, then a file dialog's buttons.
QStringList qtButtonTexts()
{
    // Removing '&' drops Qt's shortcut marks, so "&Yes" compares as "Yes".
    QStringList texts;
    QMessageBox box;
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::Cancel);
    for (QMessageBox::StandardButton which : {QMessageBox::Yes, QMessageBox::Cancel})
        texts << box.button(which)->text().remove('&');
    QFileDialog files;
    // A non-native file dialog is built from Qt widgets, so its QDialogButtonBox can be found; in
    // open mode it holds Open and Cancel.
    files.setOption(QFileDialog::DontUseNativeDialog);
    files.setAcceptMode(QFileDialog::AcceptOpen);
    const auto* buttons = files.findChild<QDialogButtonBox*>();
    if (buttons != nullptr)
        for (QAbstractButton* button : buttons->buttons())
            texts << button->text().remove('&');
    return texts;
}

} // namespace

// Qt's own buttons and dialogs speak the interface's language: French in
// fr_FR, English elsewhere.
TEST(FirstPhase, QtsOwnTextsFollowTheInterfacesLanguage)
{
    // The English file is copied in both cases, so only the locale decides the language of Qt's
    // texts.
    const struct
    {
        const char* locale;
        QStringList texts;
    } cases[] = {
        {"fr_FR", {"Oui", "Annuler", "Ouvrir", "Annuler"}},
        {"en_US", {"Yes", "Cancel", "Open", "Cancel"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale);
        TempWorkDir dir;
        ASSERT_TRUE(QFile::copy(TARNX_TRANSLATION_FILE, "ClientApp_eng.qm"));
        ModalResponder responder;
        StartupFrame frame;
        runFirstPhase(frame, c.locale);
        EXPECT_EQ(qtButtonTexts().join(", ").toStdString(), c.texts.join(", ").toStdString());
        EXPECT_TRUE(responder.seen().empty());
    }
}

// Without Qt's translation files Qt's texts stay English, the log says why,
// and nothing else changes.
TEST(FirstPhase, WithoutQtsTranslationQtsTextsStayEnglish)
{
    // runFirstPhase is not called here to register the log, so capture is started by hand before
    // logHas can see anything.
    ProgramLog::capture();
    TempWorkDir dir;
    QTranslator translator;
    // The folder does not exist, so Qt's French file cannot be read, the call returns false and
    // the reason is logged with that folder's path.
    EXPECT_FALSE(installQtTranslation(translator, "fr_FR", dir.file("no-translations")));
    EXPECT_TRUE(logHas("Qt's French translation (qt_fr.qm) could not be read in " +
                       dir.file("no-translations") + ": Qt's own buttons and dialogs stay in English"));
    // The first two texts are the message box's Yes and Cancel, still in English.
    EXPECT_EQ(qtButtonTexts().mid(0, 2), (QStringList{"Yes", "Cancel"}));
    EXPECT_FALSE(installQtTranslation(translator, "en_US", dir.file("no-translations")));
}

TEST(FirstPhase, NetworkGroupChoosesTheProxyAndIsNeverWritten)
{
    struct Case
    {
        QByteArray network;
        QNetworkProxy::ProxyType type;
        QString host;
        quint16 port;
        QString logLine;
    };
    // use_proxy=true alone gives host proxy.example on port 80, an out-of-range port falls back to
    // 80, and with use_proxy=false the address is ignored and no proxy is set.
    const Case cases[] = {
        {"use_proxy=true\n", QNetworkProxy::HttpProxy, "proxy.example", 80,
         "Using proxy host: proxy.example"},
        {"use_proxy=true\nproxy_address=cache.lan\nproxy_port=3128\n", QNetworkProxy::HttpProxy, "cache.lan",
         3128, "Using proxy host: cache.lan"},
        // Out of the TCP range: the default port rather than a wrapped one.
        {"use_proxy=true\nproxy_address=cache.lan\nproxy_port=65616\n", QNetworkProxy::HttpProxy, "cache.lan",
         80, "Using proxy host: cache.lan"},
        {"use_proxy=false\nproxy_address=cache.lan\n", QNetworkProxy::NoProxy, QString(), 0, "No proxy"},
    };
    // The application proxy is global: it is saved here, reset to no proxy before each case so
    // that an earlier case cannot satisfy the check, and restored at the end.
    const QNetworkProxy before = QNetworkProxy::applicationProxy();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.network.toStdString());
        TempWorkDir dir;
        QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::NoProxy));
        // The database path and the DEM path are both present, so the phase has nothing to add.
        writeSettings("[Database]\npath=" + dir.file("db.sqlite").toUtf8() + "\n\n[Network]\n" + c.network +
                      "\n[DEM]\npath=./dem/\n");
        const QByteArray written = settingsText();
        runPhase();
        QNetworkProxy proxy = QNetworkProxy::applicationProxy();
        EXPECT_EQ(proxy.type(), c.type);
        if (c.type == QNetworkProxy::HttpProxy) {
            EXPECT_EQ(proxy.hostName(), c.host);
            EXPECT_EQ(proxy.port(), c.port);
        }
        EXPECT_TRUE(logHas(c.logLine));
        EXPECT_EQ(settingsText(), written) << "nothing was missing, so nothing is written";
    }
    QNetworkProxy::setApplicationProxy(before);
}

TEST(FirstPhase, DemGroupIsOnlyWrittenWhenItsPathIsMissing)
{
    struct Case
    {
        QByteArray dem;
        double latitude;
        double longitude;
    };
    const Case cases[] = {
        // Without lat and lon the default position is used and nothing is added.
        {"path=./dem/\n", 48.8566, 2.3522},
        {"path=./dem/\nlat=-33.8688\nlon=151.2093\n", -33.8688, 151.2093},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dem.toStdString());
        TempWorkDir dir;
        writeSettings("[Database]\npath=" + dir.file("db.sqlite").toUtf8() + "\n\n[DEM]\n" + c.dem);
        const QByteArray written = settingsText();
        runPhase();
        EXPECT_EQ(settingsText(), written);
        // Neither case logs the default-location line, even the one without lat or lon.
        EXPECT_FALSE(logHas("No valid station loction found. Using default"));
        EXPECT_EQ(GeoTools::instance().getDemPath(), "./dem/");
        Position station = GeoTools::instance().getStationPosition();
        EXPECT_FLOAT_EQ(static_cast<float>(station.latitude()), static_cast<float>(c.latitude));
        EXPECT_FLOAT_EQ(static_cast<float>(station.longitude()), static_cast<float>(c.longitude));
    }
}

TEST(FirstPhase, StoredDatabasePathIsOpened)
{
    TempWorkDir dir;
    // The phase must create the SQLite file at the stored path in this subfolder, not at its
    // default place.
    QDir().mkpath("elsewhere");
    writeSettings("[Database]\npath=" + dir.file("elsewhere/main.sqlite").toUtf8() + "\n");
    runPhase();
    EXPECT_TRUE(logHas("DB: ok"));
    EXPECT_FALSE(logHas("DB: adding path to settings file"));
    EXPECT_TRUE(QFile::exists("elsewhere/main.sqlite"));
    QSettings onDisk(dir.file("conf/vantor-sdr.conf"), QSettings::IniFormat);
    // The stored path is kept exactly as written.
    EXPECT_EQ(onDisk.value("Database/path").toString(), dir.file("elsewhere/main.sqlite"));
}

TEST(FirstPhase, PathsWrittenByHandWithAccentsAreUsedAndKept)
{
    const struct
    {
        const char* what;
        bool databaseGiven;
    } cases[] = {{"nothing to write back", true}, {"the database path written back", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempWorkDir dir;
        // A folder name with an accent and a space checks that paths survive the file's UTF-8
        // reading.
        QDir().mkpath("bases été");
        // Paths are read as Qt reads them: a comma inside double quotes, a
        // trailing comment cut.
        const QByteArray dem = "[DEM]\npath=\"./Données, SRTM/\" ; tuiles SRTM3\nlat=45.5\nlon=6.25\n";
        const QByteArray database =
            "# à la main\n[Database]\npath=" + dir.file("bases été/main.sqlite").toUtf8() + " ; ma base\n\n";
        // The database group is written only in the first case; the DEM group is written in both.
        const QByteArray written = (c.databaseGiven ? database : QByteArray()) + dem;
        writeSettings(written);
        runPhase();
        EXPECT_EQ(GeoTools::instance().getDemPath().toStdString(), "./Données, SRTM/");
        if (c.databaseGiven) {
            EXPECT_TRUE(logHas("DB: ok"));
            EXPECT_TRUE(QFile::exists(dir.file("bases été/main.sqlite")));
            // Byte for byte: the hand-written comments, quotes and accents stay.
            EXPECT_EQ(settingsText(), written);
        } else {
            EXPECT_TRUE(logHas("DB: adding path to settings file"));
            // The added database path goes after the hand-written DEM lines, which stay first and
            // unchanged.
            EXPECT_TRUE(QString::fromUtf8(settingsText()).startsWith(QString::fromUtf8(dem)))
                << settingsText().toStdString();
        }
    }
}
