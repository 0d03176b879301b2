/*
 * Carries start-up from receiver discovery to the end of the event loop. runSecondPhase scans
 * local and remote receivers, lets the user pick one, then prepares it: a sound input for sound
 * cards, a board file and optional frequency converter for local receivers, and a plug-in panel.
 * It then builds the Controller and the main window with the band plan and runs the loop. The
 * StartupFrame's splash and message box from the first phase are reused here, and the Bookmarks
 * and PluginManager singletons are filled along the way. The band-plan rows belong to a local
 * QObject, and the engine outlives the window.
 */
#include "SecondPhase.h"

#include "FirstPhase.h"
#include "core/OutsideText.h"
#include "core/QLogger.h"
#include "core/ThreadStop.h"
#include "engine/Controller.h"
#include "engine/FrequencyConverter.h"
#include "engine/ReceiverHardware.h"
#include "engine/audio/AudioDeviceSelector.h"
#include "engine/board/BoardSettings.h"
#include "engine/plugins/ContainerPlugin.h"
#include "engine/plugins/PluginManager.h"
#include "hardware/HardwareSelectionWindow.h"
#include "hardware/RadioHardwareProvider.h"
#include "hardware/RemoteReceiverHardware.h"
#include "lists/BookmarkEntry.h"
#include "lists/Bookmarks.h"
#include "lists/DB.h"
#include "lists/dbRadioSegment.h"
#include "srvlib/SrvBookmark.h"
#include "srvlib/SrvServer.h"
#include "mainwindow/FrontPanel.h"
#include "mainwindow/ReceiverRange.h"

#include <QApplication>
#include <QDebug>
#include <QSettings>
#include <QSplashScreen>

#include <cstdlib>
#include <memory>

namespace {

void trace(const QString& text)
{
    QLogger::logTrace(LogModule, text);
}

void splashMessage(StartupFrame& frame, const char* text)
{
    // When the frame holds no splash, the message is simply dropped.
    if (frame.splash)
        frame.splash->showMessage(QObject::tr(text), Qt::AlignLeft | Qt::AlignTop, Qt::white);
}

// Releases every receiver the provider found, then the provider.
void releaseAll(RadioHardwareProvider* provider)
{
    // Each receiver is deleted before the list is cleared, so the provider is deleted with no
    // pointers left in its list.
    for (ReceiverHardware* receiver : *provider->receivers())
        delete receiver;
    provider->receivers()->clear();
    delete provider;
}

QList<dbRadioSegment*> remoteSegments(ReceiverHardware* receiver, const ReceiverRange& range, QObject* owner)
{
    QList<dbRadioSegment*> selected;
    // Only a remote receiver with a server yields bands; any other receiver, or a remote one
    // without a server, gives an empty list.
    auto* remote = dynamic_cast<RemoteReceiverHardware*>(receiver);
    SrvServer* server = remote != nullptr ? remote->server() : nullptr;
    if (server == nullptr)
        return selected;
    int count = 0;
    // The array comes back with its length in count and is released with free() at the end; each
    // band is deleted in the loop, whether kept or not.
    SrvBand** bands = server->requestBands(&count);
    if (bands == nullptr)
        return selected;
    for (int i = 0; i < count; ++i) {
        const SrvBand* band = bands[i];
        // A list item that was no object left no record.
        if (band != nullptr &&
            SecondPhase::segmentInRange(band->startFrequency, band->stopFrequency, range.low, range.high)) {
            // The row copies the band's fields, so the band can be deleted right after.
            auto* segment = new dbRadioSegment(owner);
            segment->ID = band->ID;
            segment->FSTART = quint64(band->startFrequency);
            segment->FSTOP = quint64(band->stopFrequency);
            segment->NAME = QString::fromStdString(band->name);
            selected.append(segment);
        }
        delete band;
    }
    free(bands);
    return selected;
}

QList<dbRadioSegment*> databaseSegments(const ReceiverRange& range, QObject* owner)
{
    QList<dbRadioSegment*> selected;
    QList<dbRadioSegment*> all;
    {
        // The DB object is scoped to this block, so it is destroyed before the rows are filtered.
        DB db;
        all = db.select_all_radio_segments();
    }
    for (dbRadioSegment* segment : all) {
        // Events are served for every row so the interface keeps answering while a long table is
        // filtered.
        QCoreApplication::processEvents();
        // Every row, kept or not, is parented to owner, so each one is freed with owner; only
        // in-range rows are returned.
        segment->setParent(owner);
        if (SecondPhase::segmentInRange(qint64(segment->FSTART), qint64(segment->FSTOP), range.low, range.high))
            selected.append(segment);
    }
    return selected;
}

void addBandEdges(const QList<dbRadioSegment*>& segments)
{
    QList<BookmarkEntry> edges;
    // Each segment gives two orange bookmarks: "[name..." at its start and "...name]" at its stop.
    for (const dbRadioSegment* segment : segments) {
        BookmarkEntry start;
        start.frequency = qint64(segment->FSTART);
        start.name = "[" + segment->NAME + "...";
        start.labelColor = QColor("orange");
        edges.append(start);
        BookmarkEntry stop;
        stop.frequency = qint64(segment->FSTOP);
        stop.name = "..." + segment->NAME + "]";
        stop.labelColor = QColor("orange");
        edges.append(stop);
    }
    Bookmarks::instance()->addBookmarks(edges);
}

} // namespace

namespace SecondPhase {

bool segmentInRange(qint64 start, qint64 stop, qint64 low, qint64 high)
{
    // The test is an overlap check with ends included. For example, segment 7000000–7200000
    // against range 7100000–30000000 is kept, because 7000000 <= 30000000 and 7200000 >= 7100000.
    // A segment whose stop equals low is also kept.
    return start <= high && stop >= low;
}

void chooseSoundInput(ReceiverHardware* receiver)
{
    AudioDeviceSelector dialog(false);
    QString current;
    // An empty name means none is stored, and then the dialog opens with no preselection.
    receiver->getParam("audioInputName", current);
    qDebug() << "board->getParam(audioInputName) returns " << current;
    if (!current.isEmpty())
        dialog.selectDevice(current);
    dialog.exec();
    qDebug() << "Audio selection is " << dialog.selectedDevice;
    receiver->setParam("audioInputName", dialog.selectedDevice);
}

void loadBoardFile(StartupFrame& frame, ReceiverHardware* receiver)
{
    const QString name = BoardSettings::receiverName(receiver);
    std::unique_ptr<QSettings> board = BoardSettings::open(receiver);
    // The receiver's hardware centre-frequency limits are passed along with the board file.
    const BoardSettings::StartupValues values = BoardSettings::readStartupValues(
        *board, receiver->getMin_HWRx_CenterFreq(), receiver->getMax_HWRx_CenterFreq());
    // Without a converter section, the error is logged with the name made loggable; the I/Q and
    // ppm values below are still applied.
    if (values.converterMissing) {
        QLogger::logError(LogModule,
                          "no section in config for this board :" + OutsideText::loggableOutsideText(name));
    } else {
        trace("Converter installed with In_Min :" + QString::number(values.inMin));
        trace("Converter installed with In_Max :" + QString::number(values.inMax));
        if (values.lo > 0) {
            frame.messageBox.setWindowTitle("Tarnx");
            // The LO is shown in MHz with one decimal; for example, 106000000 Hz becomes "106.0".
            frame.messageBox.setText(QObject::tr("Activer OL de ") + QString::number(values.lo / 1e6, 'f', 1) +
                                     QObject::tr(" MHz et transposer frequence ?"));
            frame.messageBox.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
            frame.messageBox.setDefaultButton(QMessageBox::Yes);
            // Only Yes attaches a converter; any other answer leaves the receiver without one.
            if (frame.messageBox.exec() == QMessageBox::Yes) {
                // Lives as long as the process: the receiver keeps pointing at it.
                static std::vector<std::unique_ptr<FrequencyConverter>> converters;
                converters.push_back(std::make_unique<FrequencyConverter>());
                FrequencyConverter* converter = converters.back().get();
                converter->set(values.lo, values.inMin, values.inMax);
                // The converter becomes the receiver's current one and is also appended to its
                // list of converters.
                receiver->frequencyConverter = converter;
                receiver->converters.append(converter);
                trace("Converter installed with LO :" + QString::number(values.lo));
            }
        }
    }
    // The I/Q factors and ppm error are applied whether or not a converter section was found.
    receiver->setIQCorrectionFactors(float(values.gainI), float(values.gainQ), float(values.gainC));
    receiver->setppmError(double(float(values.ppmError)));
}

QList<dbRadioSegment*> loadBandPlan(ReceiverHardware* receiver, QObject* owner)
{
    const ReceiverRange range = ReceiverRange::of(receiver);
    // The call only makes sure the bookmark store exists before any segment is loaded.
    Bookmarks::instance();
    QList<dbRadioSegment*> segments;
    // Remote receivers take their bands from their server; every other type takes them from the
    // local database.
    if (receiver->getType() == ReceiverHardware::Orvex_Remote) {
        trace("Loading band plan definition from remote server");
        segments = remoteSegments(receiver, range, owner);
    } else {
        trace("Loading band plan definition from database");
        segments = databaseSegments(range, owner);
    }
    addBandEdges(segments);
    return segments;
}

int runMainWindow(QWidget& window, QSplashScreen* splash)
{
    // The window is shown first, because finish() waits for the window to appear before closing
    // the splash.
    window.show();
    if (splash != nullptr)
        splash->finish(&window);
    // A close that came while finish() served events hid the window before
    // any loop ran: a loop now would wait, without a window, for a close
    // that already came.
    if (!window.isVisible())
        return 0;
    return QApplication::exec();
}

} // namespace SecondPhase

int runSecondPhase(StartupFrame& frame)
{
    trace("Looking for local hardware");
    // The provider is deleted here only on the no-choice path; otherwise it is handed to the
    // window.
    auto* provider = new RadioHardwareProvider();
    splashMessage(frame, QT_TRANSLATE_NOOP("QObject", "Analyse des SDR locaux disponibles"));
    provider->scanDirectory(".");
    trace("Looking for remote hardware");
    splashMessage(frame, QT_TRANSLATE_NOOP("QObject", "Recherche des SDR distants"));
    provider->loadRemoteServers();

    ReceiverHardware* receiver = nullptr;
    {
        // The dialog lives in its own block, so it is gone before the chosen receiver is used.
        HardwareSelectionWindow selection(provider->receivers());
        // With no receiver found, the dialog is given the places that were searched.
        if (provider->receivers()->isEmpty())
            selection.tellNothingFound(provider->places());
        selection.exec();
        receiver = selection.getSelected();
    }
    // With no choice made, everything found is freed and the program ends with 0 without running
    // an event loop.
    if (receiver == nullptr) {
        releaseAll(provider);
        return 0;
    }
    if (receiver->getType() == ReceiverHardware::SoundCard)
        SecondPhase::chooseSoundInput(receiver);

    trace("Loading board def from conf file");
    provider->setSelected(receiver);
    provider->clearExceptSelected();
    // Only non-remote receivers read a board file.
    if (receiver->getType() != ReceiverHardware::Orvex_Remote)
        SecondPhase::loadBoardFile(frame, receiver);
    // A null panel means this receiver gets no plug-in panel.
    if (ContainerPlugin* panel = ContainerPlugin::create(receiver))
        PluginManager::instance()->registerPlugin(panel);

    trace("Creating controller object");
    // Released after the window, which stops its threads and releases the receiver.
    auto engine = std::make_unique<Controller>();
    engine->setReceiverHardware(receiver);
    trace("Loading plugin manager");
    // The plug-in manager gets the controller before the window is built.
    PluginManager::instance()->setController(engine.get());

    // The row owner is declared before the window's block, so the rows outlive the window that
    // shows them.
    QObject bandPlanRows;
    int code = 0;
    {
        FrontPanel window;
        window.setHardwareProvider(provider);
        const QList<dbRadioSegment*> bandPlan = SecondPhase::loadBandPlan(receiver, &bandPlanRows);
        trace("setting band plan definition");
        window.setBandPlan(bandPlan);
        window.setController(engine.get());
        trace("Ok, started");
        code = SecondPhase::runMainWindow(window, frame.splash.get());
    }
    // The quit released the scripts and the window's close stopped its threads:
    // one left inside a call to the engine (a script, the accessory link) keeps
    // it, never freed under it.
    if (anyLeftInEngine()) {
        QLogger::logError(LogModule,
                          QStringLiteral("A thread left running is still in the engine: the engine is kept"));
        (void)engine.release();
    } else if (!engine->shutdown()) {
        // Its own threads, held in the receiver's driver, use it too.
        QLogger::logError(LogModule, QStringLiteral("The engine's threads still run: the engine is kept"));
        (void)engine.release();
    }
    return code;
}
