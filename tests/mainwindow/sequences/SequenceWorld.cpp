#include "SequenceWorld.h"

#include "LocalServers.h"
#include "WaitFor.h"

#include "core/ProgramSettings.h"
#include "decoders/measure/Mesurement.h"
#include "decoders/measure/MesurementFileWriter.h"
#include "engine/Channelizer.h"
#include "engine/SampleFifo.h"
#include "engine/board/BoardSettings.h"
#include "engine/plugins/PluginManager.h"
#include "engine/record/SDRFileReader.h"
#include "engine/record/Mp3FileWriter.h"
#include "engine/record/SDRFileWriter.h"
#include "lists/dbUserFreq.h"
#include "tests/engine/RawRfTestFiles.h"
#include "ui/panels/MainReceiver.h"
#include "ui/panels/SubReceiver.h"
#include "ui/plotter/CPlotter.h"
#include "ui/remoteui/RemoteSpectrumView.h"
#include "ui/widgets/CFreqCtrl.h"
#include "ui/widgets/ModulationSelector.h"

#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QTimer>

#include <algorithm>
#include <iterator>

namespace sequences {

namespace {

struct BandPlanRow
{
    const char* name;
    quint64 start;
    quint64 stop;
};
// Two bands in the local receiver's range, one below it.
const BandPlanRow BandPlan[] = {
    {"2m", 144000000, 146000000},
    {"70cm", 430000000, 440000000},
    {"20m", 14000000, 14350000},
};

// The scripts of the user action buttons "1" and "2": RX A up 100 kHz, down 600 kHz.
const char* const Scripts[] = {"orvex.setRxFrequency(orvex.getRxFrequency() + 0.1);\n",
                               "orvex.setRxFrequency(orvex.getRxFrequency() - 0.6);\n"};

// A notice still shown that no one has answered yet.
bool noticeUnread()
{
    for (QWidget* window : QApplication::topLevelWidgets())
        if (qobject_cast<QMessageBox*>(window) != nullptr && window->isVisible())
            return true;
    return false;
}

} // namespace

World::World(Receiver receiverKind, Recording recording) : recording(recording)
{
    QDir().mkpath(dir.file("record"));
    memories.exec(dbUserFreq::createTableStatement());
    {
        std::unique_ptr<QSettings> settings = ProgramSettings::open();
        keepServersLocal(*settings);
        for (int n = 0; n < 2; ++n) {
            const QString script = dir.file(QStringLiteral("script%1.js").arg(n + 1));
            writeFile(script, Scripts[n]);
            settings->setValue(QStringLiteral("Interface/ACTION_%1").arg(n + 1), script);
        }
    }
    if (receiverKind == Receiver::Local) {
        local = std::make_unique<SequenceReceiver>();
        BoardSettings::open(local.get())->setValue(BoardSettings::KeyCenter, LiveCentre);
    } else {
        remote = std::make_unique<SequenceServer>();
    }
    for (size_t b = 0; b < std::size(BandPlan); ++b) {
        bands[b].NAME = QLatin1String(BandPlan[b].name);
        bands[b].FSTART = BandPlan[b].start;
        bands[b].FSTOP = BandPlan[b].stop;
    }
    auto stepped = std::make_unique<SteppedPlaybackClock>(blockPermits);
    clock = stepped.get();
    engine->rfReader->setClock(std::move(stepped));
    engine->setReceiverHardware(hardware());
    // The measurement plug-in, as the start-up hands it the engine.
    PluginManager::instance()->setController(engine.get());
    answers.otherwise([this](QDialog* dialog) {
        if (dialogAnswer)
            dialogAnswer(dialog);
    });
    window = std::make_unique<FrontPanel>();
    window->resize(700, 500);
    window->setBandPlan({&bands[0], &bands[1], &bands[2]});
    window->setController(engine.get());
    window->show();
    inEngineThread = std::make_unique<QObject>();
    inEngineThread->moveToThread(engine.get());
    // Each panel's repaint, counted once it has run (RX A's timer queues it).
    const QWidget* panels[2] = {window->receiverA(), window->receiverB()};
    for (int c = 0; c < 2; ++c) {
        QTimer* timer = panels[c]->findChild<QTimer*>(QString(), Qt::FindDirectChildrenOnly);
        QObject::connect(
            timer, &QTimer::timeout, window.get(), [this, c] { ++repaints[c]; }, Qt::QueuedConnection);
    }
    liveCentre = hardware()->getRxCenterFreq();
    liveCentres.insert(liveCentre);
    settle();
}

World::~World()
{
    finishScript();
    blockPermits.release(1000);
    window.reset();
    engine->shutdown();
    inEngineThread.reset(); // its thread has ended
    // The measurement plug-in outlives the window: it learns that the mode it
    // showed is gone with its selector.
    QCoreApplication::sendPostedEvents();
}

ReceiverHardware* World::hardware() const
{
    return remote ? static_cast<ReceiverHardware*>(&remote->receiver()) : local.get();
}

int World::liveRate()
{
    return hardware()->getActualRxSampleRate();
}

Band World::bandInForce()
{
    if (playing)
        return playedBands.at(size_t(blocksRead - 1));
    return {liveCentre, liveRate()};
}

void World::settle()
{
    // A recorder that stopped recording (with reception, a playback, a stop)
    // ends its thread, whose end the window's buttons hear of.
    waitWithoutServing(
        [&] {
            const QThread* ending[RecorderCount] = {engine->rfWriter, engine->mp3Writer,
                                                    measurement() != nullptr ? measurement()->getWriter() : nullptr};
            for (int r = 0; r < RecorderCount; ++r)
                if (ending[r] != nullptr && ending[r]->isRunning() && !isRecording(Recorder(r)))
                    return false;
            return true;
        },
        kWaitBoundMs / 4);
    QCoreApplication::sendPostedEvents();
    // A recording's band is announced at most once per interval: what the
    // step changed is announced once that interval is over.
    serveEventsPast(int(Controller::PlayedBandAnnouncementMs));
    // The notices the step showed are read and closed, as a user does, and
    // go, so that the next one can be shown.
    waitFor([] { return QApplication::activeModalWidget() == nullptr && !noticeUnread(); });
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const int before[2] = {repaints[0], repaints[1]};
    const bool on[2] = {window->receiverA()->isRepainting(), window->receiverB()->isRepainting()};
    waitFor([&] { return (!on[0] || repaints[0] > before[0]) && (!on[1] || repaints[1] > before[1]); });
    // What the repaints asked of the engine, reported back.
    QCoreApplication::sendPostedEvents();
}

bool World::engineServedACall()
{
    // Shared: a call served after the wait gave up must not write into a gone frame.
    auto served = std::make_shared<std::atomic<bool>>(false);
    QMetaObject::invokeMethod(
        inEngineThread.get(), [served] { *served = true; }, Qt::QueuedConnection);
    const int state = engine->engineState();
    return waitWithoutServing([&] { return served->load() || engine->engineState() != state; });
}

bool World::channelsWorkedTheirQueues()
{
    // The mixing thread works RX A's block, then RX B's, and waits on RX A's
    // queue (RX B's when RX B alone is on): waiting there with both queues
    // empty, it has worked every block.
    return waitWithoutServing([&] {
        const bool on[2] = {engine->channelOn[0], engine->channelOn[1]};
        const Channelizer* waitedOn = engine->channelizer(on[0] ? 0 : 1);
        return (!on[0] || engine->channelizer(0)->inputQueueSize() == 0) &&
               (!on[1] || engine->channelizer(1)->inputQueueSize() == 0) &&
               (!(on[0] || on[1]) || waitedOn->waitingForInput());
    });
}

bool World::liveTook(int fetches, QString* failure)
{
    // Fetches of the size in force, of 1024-sample blocks.
    const int blocks = engine->blocksPerFetch();
    if (fetches == SecondOfBlocks)
        fetches = 1 + liveRate() / (blocks * SequenceServer::BlockSamples);
    bool delivered = false;
    // The signal's length at the lower of the rates the receiver and the engine know of (a
    // server's rate report may lie between the blocks and the engine).
    const double rate = std::min(liveRate(), engine->getSampleRate());
    if (remote) {
        // A fetch at a time: the receiver's queue holds a few fetches only.
        delivered = true;
        for (int f = 0; f < fetches && delivered; ++f) {
            remote->sendBlocks(blocks);
            delivered =
                waitWithoutServing([&] { return remote->everyBlockFetched() || engine->engineState() != 1; });
            signalSeconds += double(blocks) * SequenceServer::BlockSamples / rate;
        }
    } else {
        const int before = local->fetchesDelivered.load();
        const qint64 blocksBefore = local->blocksDelivered.load();
        local->allowFetches(fetches);
        delivered = waitWithoutServing([&] {
            return local->fetchesDelivered.load() >= before + fetches || engine->engineState() != 1;
        });
        signalSeconds += double(local->blocksDelivered.load() - blocksBefore) * SequenceReceiver::BlockLength / rate;
    }
    if (!delivered || !engineServedACall() || !channelsWorkedTheirQueues()) {
        *failure = QStringLiteral("the channels did not take the receiver's blocks");
        return false;
    }
    // The raw-RF recorder has taken them too, and its file is in the folder
    // (on its own thread: bounded, as a run that ended meanwhile makes none).
    waitWithoutServing(
        [&] {
            return !engine->isRFRecording() ||
                   (engine->rfWriter->fifo()->size() == 0 && !engine->rfWriter->fileName().isEmpty());
        },
        kWaitBoundMs / 4);
    return true;
}

bool World::playbackTook(QString* failure)
{
    // The player queued the last block it was let read (or came to its end),
    // the engine took it and the channels worked it.
    const bool taken =
        waitWithoutServing([&] {
            return clock->pauses() - pausesBefore >= blocksRead || !engine->rfReader->isPlaybackRunning();
        }) &&
        waitWithoutServing(
            [&] { return engine->rfReader->fifo()->size() == 0 || engine->engineState() != 4; }) &&
        engineServedACall() && channelsWorkedTheirQueues();
    if (!taken)
        *failure = QStringLiteral("the channels did not take the recording's blocks");
    return taken;
}

bool World::isRecording(Recorder recorder)
{
    switch (recorder) {
    case RawRf:
        return engine->isRFRecording();
    case Mp3:
        return engine->isMp3Recording();
    case Measure:
        return measurement() != nullptr && measurement()->getWriter()->isRecording();
    default:
        return false;
    }
}

QStringList World::recordings(const QString& pattern)
{
    return QDir(QStringLiteral("record")).entryList({pattern}, QDir::Files, QDir::Name);
}

QList<qint64> World::storedMemories()
{
    QList<qint64> frequencies;
    for (const QString& frequency : memories.column(QStringLiteral("select FREQ from FREQS order by ID")))
        frequencies << frequency.toLongLong();
    return frequencies;
}

bool World::runShouldHaveEnded(const Run& run) const
{
    if (!run.active)
        return false;
    if (run.ofPlayback)
        return !(playing && playbacks == run.playbacks);
    return playbacks > run.playbacks;
}

void World::letEndedRunsStop()
{
    // A recorder ends on its own thread: a few milliseconds, given a bound far
    // beyond them (not the usual one: on a fault each shrinking run waits it out).
    waitFor(
        [&] {
            for (int r = 0; r < RecorderCount; ++r)
                if (runShouldHaveEnded(runs[r]) && isRecording(Recorder(r)))
                    return false;
            return true;
        },
        kWaitBoundMs / 4);
}

void World::noteStart()
{
    playing = true;
    ++playbacks;
    letEndedRunsStop();
}

void World::noteEnd()
{
    playing = false;
    handedBack = true;
    letEndedRunsStop();
}

QPushButton* World::onOff(int channel)
{
    return channel == 0 ? window->receiverA()->getOnOffButton() : window->receiverB()->getOnOffButton();
}

CFreqCtrl* World::entry(int channel)
{
    return channel == 0 ? window->frequencyEntry() : window->receiverB()->getFreqCtrl();
}

CPlotter* World::display(int channel)
{
    return channel == 0 ? window->receiverA()->getPlotter() : window->receiverB()->getPlotter();
}

ModulationSelector* World::selector(int channel)
{
    QWidget* panel = channel == 0 ? static_cast<QWidget*>(window->receiverA()) : window->receiverB();
    return panel->findChild<ModulationSelector*>();
}

Mesurement* World::measurement()
{
    ModulationSelector* modes = selector(0);
    for (int i = 0; i < modes->modeCount(); ++i)
        if (modes->demodulatorAt(i)->getName() == Mesurement::Name)
            return static_cast<Mesurement*>(modes->demodulatorAt(i));
    return nullptr;
}

RemoteSpectrumView* World::spectrumView()
{
    return window->findChild<RemoteSpectrumView*>();
}

} // namespace sequences
