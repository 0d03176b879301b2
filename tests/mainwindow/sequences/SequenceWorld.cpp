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
#include "tests/engine/RawRfTestFiles.h"
#include "ui/panels/MainReceiver.h"
#include "ui/panels/SubReceiver.h"
#include "ui/plotter/CPlotter.h"
#include "ui/widgets/CFreqCtrl.h"
#include "ui/widgets/ModulationSelector.h"

#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QSettings>
#include <QTimer>

#include <iterator>

namespace sequences {

namespace {

struct BandPlanRow
{
    const char* name;
    quint64 start;
    quint64 stop;
};
// Two bands in the receiver's range, one below it.
const BandPlanRow BandPlan[] = {
    {"2m", 144000000, 146000000},
    {"70cm", 430000000, 440000000},
    {"20m", 14000000, 14350000},
};

// The scripts of the user action buttons "1" and "2": RX A up 100 kHz, down 600 kHz.
const char* const Scripts[] = {"orvex.setRxFrequency(orvex.getRxFrequency() + 0.1);\n",
                               "orvex.setRxFrequency(orvex.getRxFrequency() - 0.6);\n"};

} // namespace

World::World(Receiver receiverKind, Recording recording) : recording(recording), receiver(receiverKind)
{
    QDir().mkpath(dir.file("record"));
    {
        std::unique_ptr<QSettings> settings = ProgramSettings::open();
        keepServersLocal(*settings);
        for (int n = 0; n < 2; ++n) {
            const QString script = dir.file(QStringLiteral("script%1.js").arg(n + 1));
            writeFile(script, Scripts[n]);
            settings->setValue(QStringLiteral("Interface/ACTION_%1").arg(n + 1), script);
        }
    }
    if (receiverKind == Receiver::Local)
        BoardSettings::open(&receiver)->setValue(BoardSettings::KeyCenter, LiveCentre);
    for (size_t b = 0; b < std::size(BandPlan); ++b) {
        bands[b].NAME = QLatin1String(BandPlan[b].name);
        bands[b].FSTART = BandPlan[b].start;
        bands[b].FSTOP = BandPlan[b].stop;
    }
    auto stepped = std::make_unique<SteppedPlaybackClock>(blockPermits);
    clock = stepped.get();
    engine->rfReader->setClock(std::move(stepped));
    engine->setReceiverHardware(&receiver);
    // The measurement plug-in, as the start-up hands it the engine.
    PluginManager::instance()->setController(engine.get());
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
    liveCentre = receiver.getRxCenterFreq();
    liveCentres.insert(liveCentre);
    settle();
}

World::~World()
{
    blockPermits.release(1000);
    window.reset();
    engine->shutdown();
    inEngineThread.reset(); // its thread has ended
    // The measurement plug-in outlives the window: it learns that the mode it
    // showed is gone with its selector.
    QCoreApplication::sendPostedEvents();
}

Band World::bandInForce()
{
    if (playing)
        return recordedBand(recording, blocksRead - 1, playedFrom);
    return {liveCentre, liveRate()};
}

void World::settle()
{
    QCoreApplication::sendPostedEvents();
    // A recording's band is announced at most once per interval: what the
    // step changed is announced once that interval is over.
    serveEventsPast(int(Controller::PlayedBandAnnouncementMs));
    // The notices the step opened are read and closed, as a user does.
    waitFor([] { return QApplication::activeModalWidget() == nullptr; });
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
    const int before = receiver.fetchesDelivered.load();
    receiver.allowFetches(fetches);
    if (!waitWithoutServing([&] {
            return receiver.fetchesDelivered.load() >= before + fetches || engine->engineState() != 1;
        }) ||
        !engineServedACall() || !channelsWorkedTheirQueues()) {
        *failure = QStringLiteral("the channels did not take the receiver's blocks");
        return false;
    }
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

bool World::takesBlocks(Recorder recorder)
{
    switch (recorder) {
    case RawRf:
        return engine->engineState() == 1;
    case Mp3:
        return anyOn();
    case Measure:
        return engine->channelOn[0] && engine->currentDemodulator(0) == measurement();
    default:
        return false;
    }
}

void World::noteRecorders()
{
    for (int r = 0; r < RecorderCount; ++r) {
        const bool recording = isRecording(Recorder(r));
        if (recording && !runs[r].active)
            runs[r] = {true, false, playing ? playbacks : 0};
        else if (!recording)
            runs[r] = {};
    }
}

void World::noteBlocks(bool live)
{
    for (int r = 0; r < RecorderCount; ++r) {
        if (!runs[r].active || !isRecording(Recorder(r)) || !takesBlocks(Recorder(r)))
            continue;
        if (live)
            runs[r].tookLive = true;
        else
            runs[r].ofPlayback = playbacks;
    }
}

bool World::runShouldHaveEnded(const Run& run) const
{
    const bool ofAnotherBand = run.ofPlayback != 0 && !(playing && playbacks == run.ofPlayback);
    return run.active && (ofAnotherBand || (run.tookLive && playing));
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

} // namespace sequences
