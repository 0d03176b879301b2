// The steps of a sequence, each through the window's own control where it has one.
#include "SequenceWorld.h"

#include "RawRfHeaderReader.h"
#include "WaitFor.h"

#include "decoders/measure/Mesurement.h"
#include "decoders/measure/MesurementFileWriter.h"
#include "engine/Channelizer.h"
#include "engine/SampleFifo.h"
#include "engine/plugins/PluginManager.h"
#include "engine/record/SDRFileReader.h"
#include "lists/dbBeacon.h"
#include "lists/memories/MemoryManagementWindow.h"
#include "lists/memories/MemoryTableModel.h"
#include "lists/memories/MemoryTableWidget.h"
#include "scripting/ScriptCore.h"
#include "scripting/ScriptEngine.h"
#include "tests/engine/RawRfTestFiles.h"
#include "tests/ui/PlotterClick.h"
#include "ui/panels/MainReceiver.h"
#include "ui/panels/SubReceiver.h"
#include "ui/plotter/CPlotter.h"
#include "ui/remoteui/RemoteSpectrumView.h"
#include "ui/scanner/SpottedList.h"
#include "ui/widgets/CFreqCtrl.h"
#include "ui/widgets/MesuresPlugin.h"
#include "ui/widgets/ModulationSelector.h"
#include "ui/widgets/zxPushButton.h"

#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>

#include <algorithm>
#include <cstdlib>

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

// The steps a script may run with: another control's tuning and set-up, and
// live blocks. The others read what the engine holds to know what they do:
// the script runs ahead of them.
bool mayOverlapAScript(Kind kind)
{
    return isTuning(kind) || kind == Kind::Mode || kind == Kind::Width || kind == Kind::Lock ||
           kind == Kind::Live;
}

// The band of each block of a raw-RF recording, and the seconds it lasts.
void readBlocks(const QString& path, std::vector<Band>* bands, std::vector<double>* seconds)
{
    bands->clear();
    seconds->clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QByteArray bytes = file.readAll();
    for (qint64 at = 0; at + RfFormat::HeaderSize <= bytes.size();) {
        const RfBlockHeader header = RawRfHeaderReader::read(bytes.constData() + at);
        at += RfFormat::HeaderSize + qint64(header.sample_count) * RfFormat::BytesPerSample;
        if (header.sample_count <= 0 || at > bytes.size())
            break;
        bands->push_back({qint64(header.hw_center), int(header.rx_samplerate)});
        seconds->push_back(header.sample_count / double(header.rx_samplerate));
    }
}

// The test's recording for the sequence, its blocks' bands and lengths.
QByteArray testRecording(Recording recording, qint64 liveCentre, std::vector<Band>* bands,
                         std::vector<double>* seconds)
{
    bands->clear();
    seconds->clear();
    QByteArray bytes;
    for (int b = 0; b < RecordedBlocks; ++b) {
        const Band band = recordedBand(recording, b, liveCentre);
        bands->push_back(band);
        // A block lasts 1/16 s, more than the player's lead and than a display
        // interval: the player takes it alone, one block a step.
        seconds->push_back(1.0 / 16);
        bytes += rampBlock(rawHeader(band.rate / 16, float(band.rate), double(band.centre)));
    }
    return bytes;
}

const char* const TransferButtons[] = {"A --> B", "B --> A", "A <--> B"};

} // namespace

bool World::act(const Step& step, QString* failure)
{
    handedBack = false;
    movedOffsets.reset();
    stepBroke.clear();
    notices.clear();
    // A script the step before set going runs while this step runs, or ahead
    // of a step that reads what the engine holds to know what it does.
    std::optional<int> scriptMoves;
    scriptMoves.swap(scriptWithNextStep);
    if (scriptMoves && !mayOverlapAScript(step.kind)) {
        runScript(*scriptMoves, false);
        followScriptAlone();
        scriptMoves.reset();
    }
    const bool live = !playing;
    const qint64 receiverCentre = hardware()->getRxCenterFreq();
    const std::set<qint64> centresBefore = liveCentres;
    const double ppm = hardware()->getppmError();
    if (scriptMoves)
        runScript(*scriptMoves, true);

    if (step.kind == Kind::Close) {
        window.reset();
        engine->shutdown();
        isClosed = true;
        return true;
    }
    bool done = true;
    if (isTuning(step.kind))
        tune(step);
    else if (step.kind <= Kind::MemoryStore)
        done = setUp(step, failure);
    else if (step.kind <= Kind::MeasureRecord)
        done = playOrRecord(step, failure);
    else if (step.kind <= Kind::StreamRate)
        done = fromServer(step, failure);
    else
        calibrate(step);
    finishScript();
    if (!done)
        return false;

    // The live receiver moves only by a live tuning step (a script's among
    // them), or by its server (which the server's steps say themselves); a
    // calibration's "OK" tunes back to a centre it had.
    const qint64 centreNow = hardware()->getRxCenterFreq();
    if (centreNow != receiverCentre && step.kind != Kind::RemoteCentre) {
        const bool calibrated = step.kind == Kind::CalibrateOk && centresBefore.count(centreNow) > 0;
        if (!live || !(isTuning(step.kind) || calibrated || scriptMoves))
            stepBroke[QStringLiteral(
                "the live centre moves only on a live tuning step or a server's report")] =
                QStringLiteral("moved from %1 to %2").arg(receiverCentre).arg(centreNow);
        liveCentre = centreNow;
        liveCentres.insert(centreNow);
    }
    if (hardware()->getppmError() != ppm && !(step.kind == Kind::CalibrateOk && typedLive.value_or(false)))
        stepBroke[QStringLiteral("the frequency error is measured on live reception")] =
            QStringLiteral("%1 ppm applied, typed %2")
                .arg(hardware()->getppmError())
                .arg(typedLive.has_value() ? (*typedLive ? "live" : "during a playback") : "never");
    noteRecorders();
    settle();
    judgeNotices();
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
        if (step.channel == 1)
            scriptWithNextStep = step.value;
        else
            runScript(step.value, false);
        break;
    default:
        break;
    }
}

void World::runScript(int kilohertz, bool whileStepRuns)
{
    // The user action button whose script it is; the script tunes from its own
    // thread, and the window learns of it from the engine's reports.
    QPushButton* button =
        buttonIn(window->userButtonArea(), kilohertz > 0 ? QStringLiteral("1") : QStringLiteral("2"));
    ScriptCore* core = ScriptCore::instance();
    const QList<ScriptEngine*> before =
        core->findChildren<ScriptEngine*>(QString(), Qt::FindDirectChildrenOnly);
    click(button);
    for (ScriptEngine* started : core->findChildren<ScriptEngine*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (!before.contains(started))
            scripts << started;
    }
    if (!whileStepRuns)
        finishScript();
}

void World::finishScript()
{
    // Finished scripts are deleted only once the window serves its events.
    for (const QPointer<ScriptEngine>& script : scripts)
        if (ScriptEngine* running = script.data())
            waitWithoutServing([running] { return running->isFinished(); });
    scripts.clear();
}

void World::followScriptAlone()
{
    // A script is a live tuning step when it runs live.
    const qint64 centre = hardware()->getRxCenterFreq();
    if (centre == liveCentre)
        return;
    if (playing)
        stepBroke[QStringLiteral("the live centre moves only on a live tuning step or a server's report")] =
            QStringLiteral("a script during a playback moved it from %1 to %2").arg(liveCentre).arg(centre);
    liveCentre = centre;
    liveCentres.insert(centre);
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
    case Kind::Off:
        return switchChannel(step, failure);
    case Kind::Rate:
        engine->changeSampleRate(step.value);
        break;
    case Kind::RefuseStart:
        startRefused = true;
        if (remote)
            remote->refuseNextStream();
        else
            local->refuseNextStart();
        break;
    case Kind::MemoryStore:
        storeMemory(channel);
        break;
    default:
        break;
    }
    return true;
}

bool World::switchChannel(const Step& step, QString* failure)
{
    const int channel = step.channel;
    const bool on = step.kind == Kind::On;
    if (engine->channelOn[channel] == on)
        return true;
    const int endsBefore = playbackStops.count();
    const bool starts = on && !playing && !anyOn();
    const int failuresBefore = startsFailed.count();
    const int streamsBefore = remote ? remote->streamsAsked() : 0;
    const int sessionsBefore = remote ? remote->sessionsAsked() : 0;
    const bool refused = starts && startRefused;
    if (refused) {
        startRefused = false;
        notices.push_back({QString::fromLocal8Bit(hardware()->getHardwareName()), true,
                           QStringLiteral("a receiver that does not start is told once")});
    }
    click(onOff(channel));
    if (on && !playing)
        checkSessionAskedAgain(sessionsBefore);
    if (!on && playing && !anyOn())
        return playbackEnded(endsBefore, failure);
    if (refused) {
        const bool followed = waitFor(
            [&] { return startsFailed.count() > failuresBefore && engine->engineState() == 0 && !anyOn(); });
        if (remote)
            remote->serveStreams();
        if (!followed)
            *failure = QStringLiteral("the receiver's refusal did not switch the channels off");
        return followed;
    }
    if (starts)
        return receptionStarted(streamsBefore, failure);
    // Reception ends (or goes on) on the engine's thread.
    const int expected = playing ? 4 : (anyOn() ? 1 : 0);
    if (!waitFor([&] { return engine->engineState() == expected; })) {
        *failure = QStringLiteral("the engine did not reach state %1").arg(expected);
        return false;
    }
    return true;
}

bool World::receptionStarted(int streamsBefore, QString* failure)
{
    if (remote) {
        // The engine asks the server for the stream, which sends its first fetch.
        if (!waitFor([&] { return remote->streamsAsked() > streamsBefore && remote->streamOpen(); })) {
            *failure = QStringLiteral("the server was not asked for the stream");
            return false;
        }
        remote->sendBlocks(engine->blocksPerFetch());
        signalSeconds += double(engine->blocksPerFetch()) * SequenceServer::BlockSamples / liveRate();
        if (!waitFor([&] { return engine->engineState() == 1 && remote->everyBlockFetched(); }) ||
            !engineServedACall() || !channelsWorkedTheirQueues()) {
            *failure = QStringLiteral("reception did not start (state %1)").arg(engine->engineState());
            return false;
        }
    } else if (!waitFor([&] { return engine->engineState() == 1; })) {
        *failure = QStringLiteral("reception did not start (state %1)").arg(engine->engineState());
        return false;
    }
    return true;
}

void World::checkSessionAskedAgain(int sessionsBefore)
{
    if (!remote || !sessionLost)
        return;
    if (sessionsRefused) {
        const int toldBefore = noSessions.count();
        const bool tells = !noSessionTold;
        if (tells)
            notices.push_back({QStringLiteral("n'offre pas de session"), true,
                               QStringLiteral("a server without a session is told once until one has run")});
        noSessionTold = true;
        const bool asked = waitFor(
            [&] { return remote->sessionsAsked() > sessionsBefore && !remote->sessionRunning(); }, kWaitBoundMs / 4);
        if (!asked)
            stepBroke[QStringLiteral("a channel switched on asks for the session again")] =
                QStringLiteral("the refused session was not asked for again");
        else if (tells && !waitFor([&] { return noSessions.count() > toldBefore; }, kWaitBoundMs / 4))
            stepBroke[QStringLiteral("a server without a session is told once until one has run")] =
                QStringLiteral("the engine did not tell that the server offers no session");
        return;
    }
    sessionLost = false;
    noSessionTold = false;
    // The server's messages reach the window again.
    const int chatsBefore = chats.count();
    bool back = waitFor([&] { return remote->sessionOpen(); }, kWaitBoundMs / 4);
    if (back) {
        remote->sendChat("BOB", "bonjour");
        back = waitFor([&] { return chats.count() > chatsBefore; }, kWaitBoundMs / 4);
    }
    if (!back)
        stepBroke[QStringLiteral("after the link returns, the session runs")] =
            remote->sessionOpen()
                ? QStringLiteral("a chat message sent on the session never reached the window")
                : QStringLiteral("a channel switched on, the session stream did not start again");
}

void World::storeMemory(int channel)
{
    const QList<qint64> stored = storedMemories();
    // What "+" stores: the channel's frequency, as the panel shows it.
    const qint64 current = bandInForce().centre + engine->getRxOffset(channel);
    bool opened = false;
    answerDialogs([&](QDialog* dialog) {
        auto* memoriesDialog = qobject_cast<MemoryManagementWindow*>(dialog);
        if (memoriesDialog == nullptr)
            return;
        opened = true;
        const auto listed = [memoriesDialog] {
            QList<qint64> frequencies;
            const MemoryTableModel* model = memoriesDialog->memoryTable()->memoryModel();
            for (int row = 0; row < model->rowCount(); ++row)
                frequencies << qint64(model->memoryAt(row)->FREQ);
            return frequencies;
        };
        const auto unlisted = [&](const QList<qint64>& frequencies) {
            QStringList missing;
            const QList<qint64> shown = listed();
            for (qint64 frequency : frequencies)
                if (!shown.contains(frequency))
                    missing << QString::number(frequency);
            return missing;
        };
        const QStringList missing = unlisted(stored);
        if (!missing.isEmpty())
            stepBroke[QStringLiteral("every memory stored is listed again")] =
                QStringLiteral("%1 not listed as the dialog opens").arg(missing.join(", "));
        click(buttonIn(memoriesDialog, QStringLiteral("+")));
        // A notice of the dialog's goes with it: read before it closes.
        for (QMessageBox* notice : memoriesDialog->findChildren<QMessageBox*>())
            if (notice->isVisible()) {
                readInDialogs << notice->text();
                notice->close();
            }
        const QStringList addedMissing = unlisted(storedMemories());
        if (!addedMissing.isEmpty())
            stepBroke[QStringLiteral("every memory stored is listed again")] =
                QStringLiteral("%1 not listed once stored").arg(addedMissing.join(", "));
        dialog->close();
    });
    click(channel == 0 ? buttonIn(window.get(), QStringLiteral("M")) : buttonIn(window->receiverB(), "*"));
    answerDialogs(nullptr);
    const QList<qint64> now = storedMemories();
    if (!opened)
        stepBroke[QStringLiteral("every memory stored is listed again")] = QStringLiteral("no dialog opened");
    else if (now.size() == stored.size())
        // Not stored: the user is told so.
        notices.push_back({MemoryTableModel::megahertz(current), true,
                           QStringLiteral("a memory that is not stored is told")});
    else if (!now.contains(current))
        stepBroke[QStringLiteral("\"+\" stores the channel's frequency")] =
            QStringLiteral("stored %1, the channel at %2").arg(now.last()).arg(current);
}

bool World::playOrRecord(const Step& step, QString* failure)
{
    switch (step.kind) {
    case Kind::PlayButton: {
        if (!playing)
            return startPlayback(step.channel == 1, failure);
        const int endsBefore = playbackStops.count();
        click(window->playControl());
        return playbackEnded(endsBefore, failure);
    }
    case Kind::Feed: {
        if (!playing)
            break;
        // The last block read, the player reads on to the end of the recording.
        const bool lastRead = blocksRead >= int(playedBands.size());
        const int endsBefore = playbackStops.count();
        if (!lastRead)
            ++blocksRead;
        blockPermits.release(1);
        if (!playbackTook(failure))
            return false;
        if (!lastRead)
            signalSeconds += playedSeconds.at(size_t(blocksRead - 1));
        // A player that stops early (a damaged file) ends the playback too.
        if (lastRead || !engine->rfReader->isPlaybackRunning())
            return playbackEnded(endsBefore, failure);
        break;
    }
    case Kind::EndOfFile: {
        if (!playing)
            break;
        if (step.channel == 1)
            return playAgainAsItEnds(failure);
        const int endsBefore = playbackStops.count();
        blockPermits.release(int(playedBands.size()) + 1);
        for (size_t b = size_t(blocksRead); b < playedSeconds.size(); ++b)
            signalSeconds += playedSeconds[b];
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

bool World::startPlayback(bool programs, QString* failure)
{
    // The newest recording the program made, or one the test makes now, where
    // the dialog opens: some of its shapes start at the live centre.
    noteRecorders();
    const bool own = programs && !programRecordings.isEmpty();
    const QString file = dir.file(QStringLiteral("record/") +
                                  (own ? programRecordings.last() : QStringLiteral("recording.orvex")));
    if (!own)
        writeFile(file, testRecording(recording, liveCentre, &playedBands, &playedSeconds));
    for (int c = 0; c < 2; ++c)
        liveOffsets[c] = engine->getRxOffset(c);
    // No permit left from an earlier playback: the player reads one block, then waits for the test.
    blockPermits.tryAcquire(blockPermits.available());
    pausesBefore = clock->pauses();
    const int endsBefore = playbackStops.count();
    const bool chosen = pressPlayAndChoose(file);
    if (!chosen || !engine->rfReader->isPlaybackRunning()) {
        *failure = QStringLiteral("\"Lire RF\" did not play the recording chosen");
        return false;
    }
    blocksRead = 1;
    noteStart();
    // The program's recording is whole once its recorder has ended.
    if (own)
        readBlocks(file, &playedBands, &playedSeconds);
    if (playedBands.empty()) {
        *failure = QStringLiteral("the recording chosen holds no block");
        return false;
    }
    if (!waitFor([&] {
            return engine->engineState() == 4 ||
                   (playbackStops.count() > endsBefore && engine->engineState() == 0);
        })) {
        *failure = QStringLiteral("the playback did not start (state %1)").arg(engine->engineState());
        return false;
    }
    if (!playbackTook(failure))
        return false;
    signalSeconds += playedSeconds.front();
    // A player that stops at once (a file it cannot read) ends the playback.
    if (!engine->rfReader->isPlaybackRunning())
        return playbackEnded(endsBefore, failure);
    return true;
}

bool World::pressPlayAndChoose(const QString& file)
{
    bool chosen = false;
    answerDialogs([&](QDialog* dialog) {
        if (auto* files = qobject_cast<QFileDialog*>(dialog)) {
            files->selectFile(file);
            QMetaObject::invokeMethod(files, "accept");
            chosen = true;
        }
    });
    click(window->playControl());
    answerDialogs(nullptr);
    return chosen;
}

bool World::playAgainAsItEnds(QString* failure)
{
    const int endsBefore = playbackStops.count();
    const int blocks = int(playedBands.size());
    const QString file = dir.file(QStringLiteral("record/recording.orvex"));
    std::vector<Band> again;
    std::vector<double> againSeconds;
    writeFile(file, testRecording(recording, liveCentre, &again, &againSeconds));
    blockPermits.release(blocks + 1);
    for (size_t b = size_t(blocksRead); b < playedSeconds.size(); ++b)
        signalSeconds += playedSeconds[b];
    // The player has read the recording to its end; the engine may not have
    // handed back yet, nor the window heard of it.
    if (!waitWithoutServing([&] { return !engine->rfReader->isPlaybackRunning(); })) {
        *failure = QStringLiteral("the player did not come to the end of the recording");
        return false;
    }
    blockPermits.tryAcquire(blockPermits.available());
    pausesBefore = clock->pauses();
    const bool chosen = pressPlayAndChoose(file);
    // The first playback ends; the second, when the press started one, takes over.
    if (!waitFor([&] { return playbackStops.count() > endsBefore; })) {
        *failure = QStringLiteral("the playback did not end (state %1)").arg(engine->engineState());
        return false;
    }
    const bool playsAgain = chosen && engine->rfReader->isPlaybackRunning();
    if (!waitFor([&] { return engine->engineState() == (playsAgain ? 4 : 0); })) {
        *failure = QStringLiteral("the engine did not settle (state %1)").arg(engine->engineState());
        return false;
    }
    noteEnd();
    if (!playsAgain)
        return true;
    const int endsAfterFirst = playbackStops.count();
    // The live offsets the first playback handed back are those the second keeps.
    for (int c = 0; c < 2; ++c)
        liveOffsets[c] = std::clamp(liveOffsets[c], -liveRate() / 2, liveRate() / 2);
    handedBack = false;
    playedBands = again;
    playedSeconds = againSeconds;
    blocksRead = 1;
    noteStart();
    if (!playbackTook(failure))
        return false;
    signalSeconds += playedSeconds.front();
    if (!engine->rfReader->isPlaybackRunning())
        return playbackEnded(endsAfterFirst, failure);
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
        if (receiving && !liveTook(step.value, failure))
            return false;
        break;
    case Kind::RemoteCentre: {
        if (!remote || !receiving)
            break;
        // The stream thread stores the server's centre, then reports it queued.
        const qint64 centre = hardware()->getRxCenterFreq() + step.value;
        expectReport(centre, liveRate());
        if (!remote->reportContext(centre, liveRate())) {
            *failure = QStringLiteral("the receiver did not take the server's centre");
            return false;
        }
        if (step.channel == 1)
            engine->getRxCenterFreq(); // a script, a click or the accessory reads it before the report
        if (!waitFor([&] { return engine->getRxCenterFreq() == centre; })) {
            *failure = QStringLiteral("the engine did not follow the server's centre");
            return false;
        }
        break;
    }
    case Kind::SpectrumCentre:
        if (remote)
            return spectrumCentre(liveCentre + step.value, failure);
        break;
    case Kind::SessionRefusal:
        if (remote) {
            sessionsRefused = step.value == 1;
            remote->refuseSessions(sessionsRefused);
        }
        break;
    case Kind::SessionEnds: {
        if (!remote || !remote->sessionOpen())
            break;
        sessionLost = true;
        if (step.channel == 0) {
            // A server without a session now: reception goes on.
            const int toldBefore = noSessions.count();
            notices.push_back({QStringLiteral("n'offre pas de session"), true,
                               QStringLiteral("a server without a session is told once until one has run")});
            noSessionTold = true;
            remote->endSession();
            if (!waitFor([&] { return noSessions.count() > toldBefore && !remote->sessionRunning(); })) {
                *failure = QStringLiteral("the engine did not tell that the server offers no session");
                return false;
            }
            break;
        }
        const int endsBefore = playbackStops.count();
        const int lostBefore = linksLost.count();
        notices.push_back({QStringLiteral("La connection avec le serveur Beamhost est interrompue"), true,
                           QStringLiteral("a lost link is told once")});
        noSessionTold = false;
        remote->breakSession();
        // The session thread switches both channels off, then reports the link lost.
        if (!waitFor([&] { return linksLost.count() > lostBefore; })) {
            *failure = QStringLiteral("the engine did not hear of the lost session");
            return false;
        }
        if (playing)
            return playbackEnded(endsBefore, failure);
        if (!waitFor([&] { return engine->engineState() == 0; })) {
            *failure = QStringLiteral("reception did not end with the link");
            return false;
        }
        break;
    }
    case Kind::StreamEnded: {
        if (!remote || !receiving)
            break;
        const int endsBefore = streamsEnded.count();
        notices.push_back({QStringLiteral("Le flux du recepteur s'est arrete"), true,
                           QStringLiteral("an ended stream is told once")});
        remote->endStream();
        if (!waitFor([&] {
                return streamsEnded.count() > endsBefore && engine->engineState() == 0 && !anyOn();
            })) {
            *failure = QStringLiteral("reception did not end with the stream");
            return false;
        }
        break;
    }
    case Kind::StreamRate: {
        if (!remote || !receiving || step.value == liveRate())
            break;
        // The stream's blocks come at the new rate, its trailers report the
        // centre and rate: the report is queued, the blocks are fetched at once.
        const qint64 centre = hardware()->getRxCenterFreq();
        expectReport(centre, step.value);
        if (!remote->reportContext(centre, step.value)) {
            *failure = QStringLiteral("the receiver did not take the server's rate");
            return false;
        }
        // The block fetched before the report reaches the engine is worked at
        // the old rate, and so is the display frame it makes; the stream goes
        // on, and the next block, after the report, is the new band's.
        if (!liveTook(1, failure))
            return false;
        if (!waitFor([&] { return engine->channelizer(0)->inputRate() == step.value; })) {
            *failure = QStringLiteral("the engine did not follow the server's rate");
            return false;
        }
        if (!liveTook(1, failure))
            return false;
        break;
    }
    default:
        break;
    }
    return true;
}

bool World::spectrumCentre(qint64 centre, QString* failure)
{
    RemoteSpectrumView* view = spectrumView();
    if (view == nullptr)
        return true;
    if (!remote->spectrumOpen()) {
        window->tabWidget()->setCurrentWidget(view);
        click(buttonIn(view, QStringLiteral(">")));
        if (!waitFor([&] { return remote->spectrumOpen(); })) {
            *failure = QStringLiteral("\">\" did not open the spectrum stream");
            return false;
        }
        spectrumReported.reset();
    }
    // A centre the source reported last is no news.
    if (spectrumReported == centre)
        return true;
    if (!remote->reportSpectrumCentre(centre, [&] { return view->plotter()->getCenterFreq() == centre; })) {
        *failure = QStringLiteral("the view did not show the source's centre");
        return false;
    }
    spectrumReported = centre;
    sourceCentre = centre;
    return true;
}

void World::expectReport(qint64 centre, int rate)
{
    // The channels keep their frequencies where the band holds them.
    int now[2] = {engine->getRxOffset(0), engine->getRxOffset(1)};
    for (int c = 0; c < 2 && rate > 0; ++c)
        now[c] = offsetAfterMove(now[c], liveCentre - centre, rate / 2);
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
        if (playing)
            notices.push_back(
                {QStringLiteral("Un enregistrement est en cours de lecture"), false, QString()});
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
