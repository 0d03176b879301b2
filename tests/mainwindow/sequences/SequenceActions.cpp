// The steps of a sequence, each through the window's own control where it has one.
#include "SequenceWorld.h"

#include "WaitFor.h"

#include "decoders/measure/Mesurement.h"
#include "decoders/measure/MesurementFileWriter.h"
#include "engine/plugins/PluginManager.h"
#include "engine/record/SDRFileReader.h"
#include "scripting/ScriptCore.h"
#include "scripting/ScriptEngine.h"
#include "tests/engine/RawRfTestFiles.h"
#include "tests/ui/PlotterClick.h"
#include "ui/panels/MainReceiver.h"
#include "ui/panels/SubReceiver.h"
#include "ui/plotter/CPlotter.h"
#include "ui/scanner/SpottedList.h"
#include "ui/widgets/CFreqCtrl.h"
#include "ui/widgets/MesuresPlugin.h"
#include "ui/widgets/ModulationSelector.h"
#include "ui/widgets/zxPushButton.h"

#include <QComboBox>
#include <QFileDialog>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>

#include <algorithm>
#include <cstdlib>
#include <thread>

namespace sequences {

namespace {

// A push button of within showing text.
QPushButton* buttonIn(const QWidget* within, const QString& text)
{
    for (QPushButton* button : within->findChildren<QPushButton*>()) {
        if (button->text() == text)
            return button;
    }
    return nullptr;
}

void click(QAbstractButton* button)
{
    if (button != nullptr)
        QTest::mouseClick(button, Qt::LeftButton);
}

// A channel's offset after the live centre moved by moved (old minus new) in a
// band of halfRate: the same frequency at the band's nearest edge, or the
// centre when the band moved away whole.
int offsetAfterMove(int offset, qint64 moved, int halfRate)
{
    return std::llabs(moved) > halfRate ? 0 : int(std::clamp<qint64>(offset + moved, -halfRate, halfRate));
}

bool isTuning(Kind kind)
{
    switch (kind) {
    case Kind::Entry:
    case Kind::Click:
    case Kind::Step:
    case Kind::Memory:
    case Kind::Spot:
    case Kind::Band:
    case Kind::MiddleDrag:
    case Kind::Transfer:
    case Kind::Script:
        return true;
    default:
        return false;
    }
}

const char* const TransferButtons[] = {"A --> B", "B --> A", "A <--> B"};

} // namespace

bool World::act(const Step& step, QString* failure)
{
    handedBack = false;
    movedOffsets.reset();
    stepBroke.clear();
    const bool live = !playing;
    const qint64 receiverCentre = receiver.getRxCenterFreq();
    const std::set<qint64> centresBefore = liveCentres;
    const double ppm = receiver.getppmError();

    if (step.kind == Kind::Close) {
        window.reset();
        engine->shutdown();
        isClosed = true;
        return true;
    }
    bool done = true;
    if (isTuning(step.kind))
        tune(step);
    else if (step.kind <= Kind::Rate)
        done = setUp(step, failure);
    else if (step.kind <= Kind::MeasureRecord)
        done = playOrRecord(step, failure);
    else if (step.kind <= Kind::StreamRate)
        done = fromServer(step, failure);
    else
        calibrate(step);
    if (!done)
        return false;

    // The live receiver moves only by a live tuning step, or by its server
    // (which the server's steps say themselves); a calibration's "OK" tunes
    // back to a centre it had.
    const qint64 centreNow = receiver.getRxCenterFreq();
    if (centreNow != receiverCentre && step.kind != Kind::RemoteCentre) {
        const bool calibrated = step.kind == Kind::CalibrateOk && centresBefore.count(centreNow) > 0;
        if (!live || !(isTuning(step.kind) || calibrated))
            stepBroke[QStringLiteral(
                "the live centre moves only on a live tuning step or a server's report")] =
                QStringLiteral("moved from %1 to %2").arg(receiverCentre).arg(centreNow);
        liveCentre = centreNow;
        liveCentres.insert(centreNow);
    }
    if (receiver.getppmError() != ppm && !(step.kind == Kind::CalibrateOk && typedLive.value_or(false)))
        stepBroke[QStringLiteral("the frequency error is measured on live reception")] =
            QStringLiteral("%1 ppm applied, typed %2")
                .arg(receiver.getppmError())
                .arg(typedLive.has_value() ? (*typedLive ? "live" : "during a playback") : "never");
    noteRecorders();
    settle();
    return true;
}

void World::tune(const Step& step)
{
    const int channel = step.channel;
    const qint64 at = bandInForce().centre + step.value;
    switch (step.kind) {
    case Kind::Entry:
        entry(channel)->setFrequency(at);
        // RX A's entry queues its request: delivered now, the engine's reports
        // to it are queued before the step settles.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
        break;
    case Kind::Click:
        emit display(channel)->newDemodFreq(at, 0);
        break;
    case Kind::Step: {
        const QString arrow = step.value > 0 ? QStringLiteral(">") : QStringLiteral("<");
        // RX A's are beside the step box of the window's top bar.
        click(buttonIn(channel == 0 ? window->stepBox()->parentWidget() : window->receiverB(), arrow));
        break;
    }
    case Kind::Memory:
        // What the memories dialog asks for the memory chosen.
        if (channel == 0)
            engine->tuneChannel(at, 0, 0);
        else
            engine->setAbsoluteRxFreq(at, 1);
        break;
    case Kind::Spot: {
        auto* spots = qobject_cast<SpottedList*>(window->tabWidget()->widget(2));
        spots->SLOT_userWantTuneOnSpot(at);
        click(buttonIn(spots, QStringLiteral("->RXB")));
        break;
    }
    case Kind::Band:
        window->bandBox()->setCurrentIndex(step.value);
        break;
    case Kind::MiddleDrag:
        dragScaleWithMiddleButton(display(channel), display(channel)->width() / 4, step.value);
        break;
    case Kind::Transfer:
        click(buttonIn(window.get(), QLatin1String(TransferButtons[step.value])));
        break;
    case Kind::Script:
        runScript(step.value);
        break;
    default:
        break;
    }
}

void World::runScript(int kilohertz)
{
    // The user action button whose script it is; the script tunes from its own
    // thread, and the window learns of it from the engine's reports.
    QPushButton* button =
        buttonIn(window->userButtonArea(), kilohertz > 0 ? QStringLiteral("1") : QStringLiteral("2"));
    ScriptCore* core = ScriptCore::instance();
    const QList<ScriptEngine*> before =
        core->findChildren<ScriptEngine*>(QString(), Qt::FindDirectChildrenOnly);
    click(button);
    for (ScriptEngine* script : core->findChildren<ScriptEngine*>(QString(), Qt::FindDirectChildrenOnly)) {
        // Finished scripts are deleted only once the window serves its events.
        if (!before.contains(script))
            waitWithoutServing([script] { return script->isFinished(); });
    }
}

bool World::setUp(const Step& step, QString* failure)
{
    const int channel = step.channel;
    switch (step.kind) {
    case Kind::Mode: {
        ModulationSelector* modes = selector(channel);
        for (int i = 0; i < modes->modeCount(); ++i)
            if (modes->demodulatorAt(i)->getName() == QLatin1String(Modes[step.value]))
                click(modes->modeButton(i));
        break;
    }
    case Kind::Width:
        for (QSpinBox* box : selector(channel)->findChildren<QSpinBox*>())
            if (box->suffix() == QLatin1String(" Hz"))
                box->setValue(step.value);
        break;
    case Kind::Lock:
        click(channel == 0 ? window->lockControl() : window->receiverB()->getLockButton());
        break;
    case Kind::On:
    case Kind::Off: {
        const bool on = step.kind == Kind::On;
        if (engine->channelOn[channel] == on)
            break;
        const int endsBefore = playbackStops.count();
        click(onOff(channel));
        if (!on && playing && !anyOn())
            return playbackEnded(endsBefore, failure);
        // Reception starts (or ends) on the engine's thread.
        const int expected = playing ? 4 : (anyOn() ? 1 : 0);
        if (!waitFor([&] { return engine->engineState() == expected; })) {
            *failure = QStringLiteral("the engine did not reach state %1").arg(expected);
            return false;
        }
        break;
    }
    case Kind::Rate:
        engine->changeSampleRate(step.value);
        break;
    default:
        break;
    }
    return true;
}

bool World::playOrRecord(const Step& step, QString* failure)
{
    switch (step.kind) {
    case Kind::PlayButton: {
        if (!playing)
            return startPlayback(failure);
        const int endsBefore = playbackStops.count();
        click(window->playControl());
        return playbackEnded(endsBefore, failure);
    }
    case Kind::Feed:
        if (!playing)
            break;
        if (blocksRead < RecordedBlocks) {
            ++blocksRead;
            blockPermits.release(1);
        }
        if (!playbackTook(failure))
            return false;
        noteBlocks(false);
        break;
    case Kind::EndOfFile: {
        if (!playing)
            break;
        noteBlocks(false);
        const int endsBefore = playbackStops.count();
        blockPermits.release(RecordedBlocks + 1);
        return playbackEnded(endsBefore, failure);
    }
    case Kind::RecordButton:
    case Kind::Mp3Button:
    case Kind::MeasureRecord: {
        const Recorder recorder =
            step.kind == Kind::RecordButton ? RawRf : (step.kind == Kind::Mp3Button ? Mp3 : Measure);
        const bool stopping = isRecording(recorder);
        if (recorder == Measure) {
            auto* plugin =
                static_cast<MesuresPlugin*>(PluginManager::instance()->findPlugin(MesuresPlugin::Name));
            click(plugin->findChild<zxPushButton*>());
        } else {
            click(recorder == RawRf ? window->recordControl() : window->mp3Control());
        }
        // A recorder asked to stop ends on its own thread.
        if (stopping && !waitFor([&] { return !isRecording(recorder); })) {
            *failure = QStringLiteral("the recorder did not stop");
            return false;
        }
        break;
    }
    default:
        break;
    }
    return true;
}

bool World::startPlayback(QString* failure)
{
    // The recording is made now, where the dialog opens: some of its shapes start at the live centre.
    playedFrom = liveCentre;
    QByteArray bytes;
    for (int b = 0; b < RecordedBlocks; ++b) {
        const Band band = recordedBand(recording, b, playedFrom);
        // A block lasts 1/16 s, more than the player's lead and than a display
        // interval: the player takes it alone, one block a step.
        bytes += rampBlock(rawHeader(band.rate / 16, float(band.rate), double(band.centre)));
    }
    const QString file = dir.file(QStringLiteral("record/recording.orvex"));
    writeFile(file, bytes);
    for (int c = 0; c < 2; ++c)
        liveOffsets[c] = engine->getRxOffset(c);
    // No permit left from an earlier playback: the player reads one block, then waits for the test.
    blockPermits.tryAcquire(blockPermits.available());
    pausesBefore = clock->pauses();
    const size_t dialogs = answers.seen().size();
    answers.act([file](QDialog* dialog) {
        if (auto* files = qobject_cast<QFileDialog*>(dialog)) {
            files->selectFile(file);
            QMetaObject::invokeMethod(files, "accept");
        }
    });
    click(window->playControl());
    if (answers.seen().size() == dialogs || !engine->rfReader->isPlaybackRunning()) {
        *failure = QStringLiteral("\"Lire RF\" did not play the recording chosen");
        return false;
    }
    blocksRead = 1;
    noteStart();
    if (!waitFor([&] { return engine->engineState() == 4; })) {
        *failure = QStringLiteral("the playback did not start (state %1)").arg(engine->engineState());
        return false;
    }
    if (!playbackTook(failure))
        return false;
    noteBlocks(false);
    return true;
}

bool World::playbackEnded(int endsBefore, QString* failure)
{
    if (!waitFor([&] { return playbackStops.count() > endsBefore && engine->engineState() == 0; })) {
        *failure = QStringLiteral("the playback did not end (state %1)").arg(engine->engineState());
        return false;
    }
    noteEnd();
    return true;
}

bool World::fromServer(const Step& step, QString* failure)
{
    const bool receiving = engine->engineState() == 1;
    switch (step.kind) {
    case Kind::Live:
        if (!receiving)
            break;
        if (!liveTook(2, failure))
            return false;
        noteBlocks(true);
        break;
    case Kind::RemoteCentre:
        if (!receiver.isRemote())
            break;
        // The stream thread stores the server's centre, then reports it queued.
        receiver.setRxCenterFreq(receiver.getRxCenterFreq() + step.value);
        reportCentre(receiver.getRxCenterFreq(), liveRate());
        if (step.channel == 1)
            engine->getRxCenterFreq(); // a script, a click or the accessory reads it before the report
        break;
    case Kind::SourceCentre:
        // The remote spectrum's report, of a rate it does not know.
        if (receiver.isRemote())
            reportCentre(liveCentre + step.value, 0);
        break;
    case Kind::LinkLost: {
        if (!receiver.isRemote())
            break;
        const int endsBefore = playbackStops.count();
        // The session thread's call.
        std::thread session([this] { engine->linkLost(); });
        session.join();
        if (playing)
            return playbackEnded(endsBefore, failure);
        if (!waitFor([&] { return engine->engineState() == 0; })) {
            *failure = QStringLiteral("reception did not end with the link");
            return false;
        }
        break;
    }
    case Kind::StreamEnded:
        if (!receiver.isRemote() || !receiving)
            break;
        receiver.endStream();
        if (!waitFor([&] { return engine->engineState() == 0 && !anyOn(); })) {
            *failure = QStringLiteral("reception did not end with the stream");
            return false;
        }
        break;
    case Kind::StreamRate: {
        if (!receiver.isRemote() || !receiving || step.value == liveRate())
            break;
        // The stream's blocks come at the new rate, its trailers report the
        // centre and rate: the report is queued, the blocks are fetched at once.
        receiver.serverRate(step.value);
        reportCentre(receiver.getRxCenterFreq(), step.value);
        // The block fetched before the report reaches the engine is worked at
        // the old rate, and so is the display frame it makes; the stream goes
        // on, and the next block, after the report, is the new band's.
        if (!liveTook(1, failure))
            return false;
        QCoreApplication::sendPostedEvents();
        if (!liveTook(1, failure))
            return false;
        noteBlocks(true);
        break;
    }
    default:
        break;
    }
    return true;
}

void World::reportCentre(qint64 centre, int rate)
{
    QMetaObject::invokeMethod(engine.get(), "SLOT_RemoteWasRetuned", Qt::QueuedConnection,
                              Q_ARG(qlonglong, centre), Q_ARG(int, rate));
    // The channels keep their frequencies where the band holds them (the live
    // offsets a playback hands back, while one plays); a rate of 0 keeps the offsets.
    int now[2] = {engine->getRxOffset(0), engine->getRxOffset(1)};
    int* offsets = playing ? liveOffsets : now;
    for (int c = 0; c < 2 && rate > 0; ++c)
        offsets[c] = offsetAfterMove(offsets[c], liveCentre - centre, rate / 2);
    if (!playing)
        movedOffsets = std::make_pair(now[0], now[1]);
    liveCentre = centre;
    liveCentres.insert(centre);
}

void World::calibrate(const Step& step)
{
    QWidget* dialog = window->iqDialog();
    const bool open = dialog != nullptr && dialog->isVisible();
    switch (step.kind) {
    case Kind::CalibrateOpen:
        click(window->calibrateControl());
        typedLive.reset();
        break;
    case Kind::CalibrateType:
        if (!open)
            break;
        // The true frequency of the signal RX A listens to.
        window->iqDialog()->frequencyEntry()->setFrequency(bandInForce().centre + engine->getRxOffset(0) +
                                                           step.value);
        typedLive = !playing;
        break;
    case Kind::CalibrateOk:
    case Kind::CalibrateCancel:
        if (open)
            click(buttonIn(dialog, step.kind == Kind::CalibrateOk ? QStringLiteral("OK")
                                                                  : QStringLiteral("Annuler")));
        break;
    default:
        break;
    }
}

} // namespace sequences
