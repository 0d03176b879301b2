/*
 * Runs the first, receiver-independent part of start-up in a fixed order. It opens the log file
 * first, so every later trace lands in it. It then installs translations chosen by the locale and
 * shows a splash for about a second. Next it opens the settings and hands them to the database
 * test, proxy and terrain steps of StartupEnvironment. The caller's StartupFrame receives the
 * translators, splash and settings, and must outlive this phase, because installed translators are
 * held by address and the second phase goes on using the splash and settings.
 */
#include "FirstPhase.h"

#include "StartupEnvironment.h"
#include "core/ProgramSettings.h"
#include "core/ProgramVersion.h"
#include "core/QLogger.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QSettings>
#include <QSplashScreen>
#include <QStyleFactory>
#include <QThread>

namespace {

void logTrace(const QString& text)
{
    QLogger::logTrace(LogModule, text);
}

void showSplashMessage(QSplashScreen& splash, const char* text)
{
    splash.showMessage(QObject::tr(text), Qt::AlignLeft | Qt::AlignTop, Qt::white);
}

void loadEnglishTranslation(StartupFrame& frame, const QString& localeName)
{
    // The texts passed to tr() are French, so only other locales need the English catalogue.
    if (localeName == "fr_FR")
        return;
    if (frame.translator.load("ClientApp_eng.qm")) {
        // Qt keeps only the translator's address, so frame.translator must stay alive while any
        // text is translated.
        QCoreApplication::installTranslator(&frame.translator);
        logTrace("ClientApp_eng translation installed.");
        return;
    }
    // A catalogue that fails to load only brings up this box; start-up goes on with the
    // untranslated texts.
    frame.messageBox.setWindowTitle("Tarnx");
    frame.messageBox.setText("ERROR: Could not load the translation file for english.");
    frame.messageBox.setStandardButtons(QMessageBox::Yes);
    frame.messageBox.exec();
}

// Qt's own translations (on Debian, those of qttranslations5-l10n).
QString qtTranslationsFolder()
{
    return QLibraryInfo::location(QLibraryInfo::TranslationsPath);
}

void showSplash(StartupFrame& frame)
{
    // The splash lives in the frame so the second phase can post messages on it and close it over
    // the main window.
    frame.splash = std::make_unique<QSplashScreen>(QPixmap(":/testlogo05.png"));
    frame.splash->show();
    // Serving events once paints the splash before the blocking steps that follow.
    QCoreApplication::processEvents();
    showSplashMessage(*frame.splash, QT_TRANSLATE_NOOP("QObject", "Chargement en cours..."));
    // Keeps the splash about one second in sight.
    for (int i = 0; i < 10; ++i) {
        // Ten rounds of 100 ms give roughly one second, with events served between sleeps so the
        // splash stays painted.
        QCoreApplication::processEvents();
        QThread::msleep(100);
    }
}

} // namespace

bool installQtTranslation(QTranslator& translator, const QString& localeName, const QString& folder)
{
    // Every other locale keeps Qt's texts in English, matching the English interface.
    if (localeName != "fr_FR")
        return false;
    // "qt_fr" gathers the French texts of Qt's modules (qtbase_fr.qm and the others).
    if (!translator.load(QStringLiteral("qt_fr"), folder)) {
        QLogger::logError(LogModule, "Qt's French translation (qt_fr.qm) could not be read in " + folder +
                                         ": Qt's own buttons and dialogs stay in English");
        return false;
    }
    QCoreApplication::installTranslator(&translator);
    logTrace("Qt's French translation installed.");
    return true;
}

StartupFrame::StartupFrame() = default;
StartupFrame::~StartupFrame() = default;

void setUpApplication(QApplication& app)
{
    app.setStyle(QStyleFactory::create("fusion"));
    // QSettings objects built without explicit names take these, so they are set before
    // runFirstPhase opens the settings.
    QCoreApplication::setOrganizationName("Vantor-SDR");
    QCoreApplication::setOrganizationDomain("vantor-sdr.example");
    QCoreApplication::setApplicationName("Tarnx");
    QCoreApplication::setApplicationVersion(ProgramVersion::Text);
}

void runFirstPhase(StartupFrame& frame, const QString& localeName)
{
    QLogger::QLoggerManager::instance()->addLogFile("./logs/vantor-sdr.log", QStringList{LogModule},
                                                    QLogger::TraceLevel);
    // A rule of 78 dashes marks where this run's lines begin in the log.
    logTrace(QString(78, '-'));
    logTrace("Build date : " + ProgramVersion::BuildNumber);
    logTrace("Starting");
    logTrace("Detected locale is " + localeName);

    loadEnglishTranslation(frame, localeName);
    installQtTranslation(frame.qtTranslator, localeName, qtTranslationsFolder());
    showSplash(frame);

    // Every later step dereferences frame.settings, so it is opened before any of them.
    frame.settings = ProgramSettings::open();
    logTrace("Loading settings from " + frame.settings->fileName());

    testDatabases(*frame.settings);
    applyNetworkProxy(*frame.settings);

    logTrace("Loading terrain def");
    // The splash names the terrain step while it runs; events are served after it so the message
    // is painted.
    showSplashMessage(*frame.splash, QT_TRANSLATE_NOOP("QObject", "Chargement terrain"));
    loadStationAndTerrain(*frame.settings);
    QCoreApplication::processEvents();
}
