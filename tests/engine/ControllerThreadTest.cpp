// The engine thread on a test receiver: reception starting and stopping with
// the channel flags, a receiver that cannot start, the contexts the blocks
// carry, overload, and the stop handshake.
#include "engine/Channelizer.h"
#include "engine/Controller.h"
#include "engine/FetchBackoff.h"
#include "engine/MultiSDR.h"
#include "engine/SampleContext.h"
#include "engine/SampleFifo.h"
#include "engine/VisuFifo.h"
#include "engine/audio/AudioOutput.h"
#include "engine/board/BoardSettings.h"
#include "engine/demod/AMDemodulator.h"
#include "engine/demod/USBdemodulator.h"
#include "engine/record/RfBlockReader.h"
#include "engine/record/SDRFileReader.h"
#include "engine/record/SDRFileWriter.h"

#include "AttachedEngine.h"
#include "RawRfTestFiles.h"
#include "RecordingTestSupport.h"
#include "ProgramLog.h"
#include "QueuedSpy.h"
#include "ThreadGate.h"
#include "WaitFor.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMutexLocker>
#include <QPointer>
#include <QSettings>
#include <QThread>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

class ControllerThread : public AttachedEngine
{
protected:
    void SetUp() override
    {
        receiver.setRxSampleRate(250000);
        receiver.maxCentre = 3000000000LL;
    }

    AMDemodulator am;
    USBdemodulator usb;
};

TEST_F(ControllerThread, ReceptionFollowsTheChannelFlags)
{
    start();
    QueuedSpy writerStops(&engine, &Controller::MSG_FileWriterStops);
    QueuedSpy levels(&engine, &Controller::MSG_UpdatePowerLevelMain);
    engine.turnChannelOn(0);
    ASSERT_TRUE(waitFor([&] { return engine.engineState() == 1; }));
    EXPECT_EQ(receiver.prepares.load(), 1);
    EXPECT_EQ(engine.blocksPerFetch(), 18);
    EXPECT_EQ(FULLBAND_FFT_LENGTH.load(), 32768);
    ASSERT_TRUE(waitFor([&] { return levels.count() > 2; }));

    engine.turnChannelOff(0);
    ASSERT_TRUE(waitFor([&] { return engine.engineState() == 0; }));
    EXPECT_EQ(receiver.finalizes.load(), 1);
    EXPECT_EQ(writerStops.count(), 0);

    // And again.
    engine.turnChannelOn(1);
    ASSERT_TRUE(waitFor([&] { return engine.engineState() == 1; }));
    EXPECT_EQ(receiver.prepares.load(), 2);
}

// The panels' level meters and the squelch follow the receiver fetch by fetch: each
// channel that is on reports its level once for every fetch that brought samples, and
// never for one that brought none.
TEST_F(ControllerThread, EveryFetchWithSamplesReportsTheLevelsOfTheChannelsOn)
{
    receiver.gated = true;
    start();
    QueuedSpy levelsA(&engine, &Controller::MSG_UpdatePowerLevelMain);
    QueuedSpy levelsB(&engine, &Controller::MSG_UpdatePowerLevelSub);
    engine.turnChannelOn(0);
    engine.turnChannelOn(1);
    ASSERT_TRUE(waitFor([&] { return engine.engineState() == 1; }));
    constexpr int kFetches = 7;
    receiver.allowFetches(kFetches);
    ASSERT_TRUE(waitFor([&] { return receiver.fetchesHandled.load() == kFetches; }));
    // Empty fetches meanwhile: the gate has no more permits.
    const int asked = receiver.fetches.load();
    ASSERT_TRUE(waitFor([&] { return receiver.fetches.load() >= asked + 3; }));
    ASSERT_TRUE(waitFor([&] { return levelsA.count() >= kFetches && levelsB.count() >= kFetches; }));
    EXPECT_EQ(levelsA.count(), kFetches);
    EXPECT_EQ(levelsB.count(), kFetches);
}

TEST_F(ControllerThread, ReceptionStartClearsTheLocks)
{
    start();
    engine.setChannelLock(true, 0);
    engine.setChannelLock(true, 1);
    engine.turnChannelOn(0);
    ASSERT_TRUE(waitFor([&] { return engine.engineState() == 1; }));
    EXPECT_FALSE(engine.isChannelLocked(0));
    EXPECT_FALSE(engine.isChannelLocked(1));
}

TEST_F(ControllerThread, ReceiverThatCannotStartTurnsBothChannelsOff)
{
    receiver.prepareResult = 0;
    attach();
    QueuedSpy onOff(&engine, &Controller::MSG_ChannelTurnedOnOff);
    // Both on before the thread's first look, as a restored session would be.
    engine.channelOn[0] = true;
    engine.channelOn[1] = true;
    engine.startEngine();
    ASSERT_TRUE(waitFor([&] { return onOff.count() >= 2; }));
    EXPECT_FALSE(engine.channelOn[0]);
    EXPECT_FALSE(engine.channelOn[1]);
    EXPECT_EQ(onOff[0][0].toInt(), 1);
    EXPECT_EQ(onOff[1][0].toInt(), 0);
    EXPECT_FALSE(onOff[1][1].toBool());
    EXPECT_EQ(engine.engineState(), 0);
    // The flags were saved as the channels went off.
    EXPECT_TRUE(BoardSettings::open(&receiver)->contains("Channel_1_NCO"));
}

TEST_F(ControllerThread, BlocksCarryTheWholeCentreToTheDisplays)
{
    start(2400000000LL);
    engine.installDemodulator(&am, 0);
    engine.installDemodulator(&usb, 1);
    engine.setRxOffset(20000, 1);
    engine.turnChannelOn(0);
    engine.turnChannelOn(1);
    auto written = [](VisuFifo* window) {
        QMutexLocker locker(window->mutex.get());
        return window->blockCount > 0;
    };
    ASSERT_TRUE(
        waitFor([&] { return written(engine.fullband_visu_fifo) && written(engine.smallband_visu_fifo); }));
    QMutexLocker full(engine.fullband_visu_fifo->mutex.get());
    EXPECT_EQ(engine.fullband_visu_fifo->centre, 2400000000LL);
    EXPECT_EQ(engine.fullband_visu_fifo->rate, 250000);
    EXPECT_EQ(engine.fullband_visu_fifo->offset, 0);
    QMutexLocker small(engine.smallband_visu_fifo->mutex.get());
    EXPECT_EQ(engine.smallband_visu_fifo->centre, 2400000000LL);
    EXPECT_EQ(engine.smallband_visu_fifo->offset, 20000);
}

TEST_F(ControllerThread, StoppingReceptionStopsTheRecorders)
{
    ASSERT_TRUE(QDir(dir.path()).mkpath("record"));
    start();
    QueuedSpy writerStops(&engine, &Controller::MSG_FileWriterStops);
    engine.turnChannelOn(0);
    ASSERT_TRUE(waitFor([&] { return engine.engineState() == 1; }));
    engine.startRFRecording(0);
    engine.startMp3Recording();
    EXPECT_TRUE(engine.isRFRecording());
    ASSERT_TRUE(waitFor([&] { return receiver.blocksDelivered.load() > 100; }));

    engine.turnChannelOff(0);
    ASSERT_TRUE(waitFor(
        [&] { return writerStops.count() == 1 && !engine.isRFRecording() && !engine.isMp3Recording(); }));
    EXPECT_EQ(engine.engineState(), 0);
    EXPECT_EQ(QDir(dir.file("record")).entryList({"*.orvex"}).size(), 1);
}

// "Arret" while the engine is still inside a fetch, and the recordings armed
// right after it: the engine's later end of that reception leaves them armed
// for the next one, which they record, and whose end ends them.
TEST(ControllerRecordingArms, ARecordingArmedAfterArretIsNotEndedByTheEnginesLateEndOfReception)
{
    class HeldReceiver : public ControllerTestReceiver
    {
    public:
        HeldReceiver() : ControllerTestReceiver(250000) {}
        void* getRXSamples(int blocks, int* count) override
        {
            if (hold.exchange(false)) {
                gate.pass();
                *count = 0;
                return nullptr;
            }
            return ControllerTestReceiver::getRXSamples(blocks, count);
        }
        std::atomic<bool> hold{false};
        ThreadGate gate;
    };
    TempWorkDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath("record"));
    HeldReceiver receiver;
    Controller engine(QStringLiteral("no such sound device"));
    engine.setReceiverHardware(&receiver);
    engine.startEngine();
    QueuedSpy writerStops(&engine, &Controller::MSG_FileWriterStops);
    engine.turnChannelOn(0);
    ASSERT_TRUE(waitFor([&] { return engine.engineState() == 1 && receiver.blocksDelivered.load() > 0; }));
    receiver.hold = true;
    ASSERT_TRUE(waitFor([&] { return receiver.gate.held() == 1; }));

    engine.turnChannelOff(0);
    engine.startRFRecording(0);
    engine.startMp3Recording();
    receiver.gate.open();
    ASSERT_TRUE(waitFor([&] { return engine.engineState() == 0; }));
    serveEventsPast(100);
    EXPECT_TRUE(engine.isRFRecording()) << "the raw-RF recording armed after Arret was ended";
    EXPECT_TRUE(engine.isMp3Recording()) << "the MP3 recording armed after Arret was ended";
    EXPECT_EQ(writerStops.count(), 0);

    // The next reception is recorded.
    const auto recorded = [&] {
        const QStringList files = QDir(dir.file("record")).entryList({"*.orvex"});
        return files.size() == 1 && QFileInfo(dir.file("record/" + files[0])).size() > 0;
    };
    engine.turnChannelOn(0);
    ASSERT_TRUE(waitFor(recorded)) << "nothing recorded";
    engine.turnChannelOff(0);
    EXPECT_TRUE(waitFor([&] {
        return writerStops.count() == 1 && !engine.isRFRecording() && !engine.isMp3Recording();
    }));
    ASSERT_TRUE(engine.rfWriter->wait(kWaitBoundMs));
    engine.shutdown();
}

// Both channels switched off while a recording plays: the block in hand is
// freed (the sanitizer's leak check sees it), the player stops long before the
// end of its file, and the engine ends the playback (state 5) and goes idle.
TEST_F(ControllerThread, BothChannelsOffDuringPlaybackEndItAndStopThePlayer)
{
    QByteArray recording;
    for (int b = 0; b < 30; ++b)
        recording += rampBlock(rawHeader(100000, 250000.0f, double(Centre))); // 0.4 s each
    writeFile(dir.file("long.orvex"), recording);
    start();
    // Read on the engine thread as it announces the end; disconnected with the test's scope.
    std::atomic<int> stateAtEnd{-1};
    QObject scope;
    QObject::connect(
        &engine, &Controller::MSG_FileReaderStops, &scope, [&] { stateAtEnd = engine.engineState(); },
        Qt::DirectConnection);
    QueuedSpy stops(&engine, &Controller::MSG_FileReaderStops);
    ASSERT_TRUE(engine.playRFFile(dir.file("long.orvex")));
    // The playback turns RX A on; RX B joins it.
    ASSERT_TRUE(waitFor([&] { return engine.engineState() == 4 && engine.channelOn[0]; }));
    engine.turnChannelOn(1);

    engine.turnChannelOff(0);
    engine.turnChannelOff(1);
    ASSERT_TRUE(waitFor([&] { return stops.count() == 1 && engine.engineState() == 0; }));
    EXPECT_EQ(stateAtEnd.load(), 5);
    EXPECT_TRUE(engine.rfReader->wait(kWaitBoundMs)) << "the player still plays";
    EXPECT_FALSE(engine.isRFPlaying());
    EXPECT_EQ(receiver.prepares.load(), 0) << "playback never prepares the receiver";
}

// A raw-RF writer that cannot keep up, held in its clock before its first
// block: its queue takes MaxWaiting + 1 blocks and refuses the others, which
// the file cannot show (its blocks carry no sequence number). The refused
// blocks are counted; when the recording ends the log and one report say how
// many, and about how long they lasted. The next recording starts its own count.
TEST_F(ControllerThread, BlocksTheRecordersQueueRefusesAreCountedAndReportedOnce)
{
    ASSERT_TRUE(QDir(dir.path()).mkpath("record"));
    ProgramLog::capture();
    HeldRecorderClock writerStart;
    receiver.gated = true;
    start();
    QueuedSpy missing(engine.rfWriter, &SDRFileWriter::blocksMissing);
    engine.turnChannelOn(0);
    ASSERT_TRUE(waitFor([&] { return engine.engineState() == 1; }));
    // 250000 S/s: every fetch is one block of 18 x 1024 samples.
    const int blockSamples = Controller::blocksPerFetchFor(250000) * ControllerTestReceiver::BlockLength;
    ASSERT_EQ(blockSamples, 18432);

    const struct
    {
        const char* what;
        int fetches;
        int refused;
        const char* told; // in the report, when there is one
        const char* logged;
    } recordings[] = {
        {"a writer held", SampleFifo::MaxWaiting + 1 + 3, 3, "3 blocs d'echantillons (environ 0.2 s)",
         "SDRFileWriter::run() 3 blocks (about 0.2 s) could not be queued and are missing from the recording "
         "./record/RX_145.000_14072025_130559.orvex"},
        {"a writer that keeps up", 5, 0, nullptr, nullptr},
    };
    int fetched = 0;
    int reports = 0;
    for (const auto& r : recordings) {
        engine.startRFRecording(0);
        for (int fetch = 0; fetch < r.fetches; ++fetch) {
            receiver.allowFetches(1);
            ++fetched;
            ASSERT_TRUE(waitFor([&] { return receiver.fetchesHandled.load() == fetched; })) << r.what;
        }
        writerStart.open();
        ASSERT_TRUE(waitFor([&] { return engine.rfWriter->fifo()->size() == 0; })) << r.what;
        engine.stopRFRecording();
        ASSERT_TRUE(engine.rfWriter->wait(kWaitBoundMs)) << r.what;
        // The file holds every block that was queued.
        EXPECT_EQ(QFileInfo(engine.rfWriter->fileName()).size(),
                  qint64(r.fetches - r.refused) * (54 + 4 * blockSamples))
            << r.what;
        // The writer has ended: its report, if any, waits in this thread's queue.
        QCoreApplication::sendPostedEvents(&missing);
        const QStringList logged = ProgramLog::messages().filter("could not be queued");
        if (r.told == nullptr) {
            EXPECT_TRUE(missing.isEmpty()) << r.what;
            EXPECT_EQ(logged.size(), reports) << r.what;
            continue;
        }
        ++reports;
        ASSERT_EQ(missing.count(), 1) << r.what;
        EXPECT_TRUE(missing[0][0].toString().contains(r.told)) << missing[0][0].toString().toStdString();
        ASSERT_EQ(logged.size(), reports) << r.what;
        EXPECT_EQ(logged.last(), r.logged) << r.what;
        missing.clear();
    }
}

// A receiver that tells the rate each fetch was sent at (a remote server that
// changes its rate while it streams, no more than once per interval): every
// fetch is worked, and recorded, at its own rate, and the channels, the fetch
// size and the full-band display take a new rate with its first fetch,
// announced once, as "Marche" does.
TEST_F(ControllerThread, EachFetchIsWorkedAtTheRateItWasSentAt)
{
    ASSERT_TRUE(QDir(dir.path()).mkpath("record"));
    receiver.gated = true;
    receiver.sentRate = 250000; // the rate "Marche" read
    start();
    QueuedSpy rates(&engine, &Controller::MSG_SamplingRateChanged);
    engine.turnChannelOn(0);
    ASSERT_TRUE(waitFor([&] { return engine.engineState() == 1; }));
    engine.startRFRecording(0);
    const int sent[] = {250000, 8000, 8000, 2048000, 2048000};
    int fetched = 0;
    for (int rate : sent) {
        SCOPED_TRACE(rate);
        if (rate != receiver.sentRate.load())
            QThread::msleep(Controller::RateFollowMs);
        receiver.sentRate = rate;
        receiver.allowFetches(1);
        ++fetched;
        ASSERT_TRUE(waitFor([&] { return receiver.fetchesHandled.load() == fetched; }));
        EXPECT_EQ(engine.channelizer(0)->inputRate(), rate);
        EXPECT_EQ(engine.blocksPerFetch(), Controller::blocksPerFetchFor(rate));
        EXPECT_EQ(FULLBAND_FFT_LENGTH.load(), Controller::fullbandFftLengthFor(rate));
    }
    ASSERT_TRUE(waitFor([&] { return engine.rfWriter->fifo()->size() == 0; }));
    engine.stopRFRecording();
    ASSERT_TRUE(engine.rfWriter->wait(kWaitBoundMs));

    std::vector<int> recorded;
    FILE* file = std::fopen(engine.rfWriter->fileName().toLocal8Bit().constData(), "rb");
    ASSERT_NE(file, nullptr);
    RfBlockReader reader(file);
    RfBlockHeader header;
    float* samples = nullptr;
    while (reader.next(&header, &samples) == RfBlockReader::Block) {
        recorded.push_back(int(header.rx_samplerate));
        std::free(samples);
    }
    std::fclose(file);
    EXPECT_EQ(recorded, std::vector<int>(std::begin(sent), std::end(sent)));
    serveEventsPast(20);
    QList<int> announced;
    for (const QVariantList& call : rates.calls())
        announced << call.at(0).toInt();
    EXPECT_EQ(announced, (QList<int>{8000, 2048000}));
}

// A receiver whose rate changes at every fetch (a server that alternates its
// rate at every frame): the channels, the fetches and the displays follow it
// at most once per interval, announced as often; the fetches at another rate
// in between are dropped, never recorded, and told in the log once a minute
// with their count.
TEST_F(ControllerThread, ARateThatChangesAtEveryFetchIsFollowedAtMostOncePerInterval)
{
    ProgramLog::capture();
    ASSERT_TRUE(QDir(dir.path()).mkpath("record"));
    receiver.gated = true;
    receiver.ratesInTurn = {192000, 96000};
    std::atomic<int> announced{0};
    QObject::connect(
        &engine, &Controller::MSG_SamplingRateChanged, &engine, [&] { ++announced; }, Qt::DirectConnection);
    start();
    engine.turnChannelOn(0);
    ASSERT_TRUE(waitFor([&] { return engine.engineState() == 1; }));
    engine.startRFRecording(0);

    constexpr int Fetches = 200;
    QElapsedTimer clock;
    clock.start();
    receiver.allowFetches(Fetches);
    ASSERT_TRUE(waitFor([&] { return receiver.fetchesHandled.load() == Fetches; }));
    const qint64 elapsedMs = clock.elapsed();
    const int intervals = int(2 + elapsedMs / Controller::RateFollowMs);
    EXPECT_LE(announced.load(), intervals) << "in " << elapsedMs << " ms";
    ASSERT_TRUE(waitFor([&] { return engine.rfWriter->fifo()->size() == 0; }));
    engine.stopRFRecording();
    ASSERT_TRUE(engine.rfWriter->wait(kWaitBoundMs));
    QObject::disconnect(&engine, &Controller::MSG_SamplingRateChanged, &engine, nullptr);

    // What was recorded is what the channels worked: runs of one rate.
    std::vector<int> runs;
    int recorded = 0;
    FILE* file = std::fopen(engine.rfWriter->fileName().toLocal8Bit().constData(), "rb");
    ASSERT_NE(file, nullptr);
    RfBlockReader reader(file);
    RfBlockHeader header;
    float* samples = nullptr;
    while (reader.next(&header, &samples) == RfBlockReader::Block) {
        ++recorded;
        if (runs.empty() || runs.back() != int(header.rx_samplerate))
            runs.push_back(int(header.rx_samplerate));
        std::free(samples);
    }
    std::fclose(file);
    EXPECT_LE(int(runs.size()), intervals);
    EXPECT_LT(recorded, Fetches);
    const QStringList dropped = ProgramLog::messages().filter("another rate than the channels' dropped");
    EXPECT_EQ(dropped.size(), 1) << dropped.join('\n').toStdString();
}

TEST_F(ControllerThread, RefusedBlocksShrinkTheFetchAndLeakNothing)
{
    const int rate = 1000000;
    receiver.setRxSampleRate(rate);
    receiver.gated = true;
    start();
    engine.installDemodulator(&am, 0);
    engine.installDemodulator(&usb, 1);
    engine.turnChannelOn(0);
    engine.turnChannelOn(1);
    ASSERT_TRUE(waitFor([&] { return engine.engineState() == 1; }));
    // A mixing thread that no longer takes the channels' output: their input
    // queues fill up and refuse blocks.
    engine.multiSdr->requestStop();
    ASSERT_TRUE(engine.multiSdr->wait(kWaitBoundMs));
    // One fetch at a time, each handled before the next is given: every fetch
    // adds at least one block to each queue, so one of the first MaxWaiting + 2
    // is refused.
    const int fullFetch = Controller::blocksPerFetchFor(rate);
    ASSERT_EQ(engine.blocksPerFetch(), fullFetch);
    for (int fetch = 1; fetch <= SampleFifo::MaxWaiting + 2 && engine.blocksPerFetch() == fullFetch;
         ++fetch) {
        receiver.allowFetches(1);
        ASSERT_TRUE(waitFor([&] { return receiver.fetchesHandled.load() == fetch; })) << "fetch " << fetch;
    }
    EXPECT_EQ(engine.blocksPerFetch(), Controller::reducedBlocksPerFetch(fullFetch));
    // The orderly stop ends reception with full queues; what was queued is freed
    // (the leak checker of the test program sees the rest).
    engine.shutdown();
    EXPECT_EQ(engine.engineState(), Controller::StopState);
    EXPECT_FALSE(engine.isRunning());
    EXPECT_EQ(receiver.finalizes.load(), receiver.prepares.load());
}

// A driver that answers "no samples" at once: the engine thread pauses after each
// empty fetch, at least 1, 2, 4 and then 8 ms, instead of asking again at once on a
// whole core. Over any stretch of time the fetches are then at most one per 8 ms
// (and the four of the first pauses), however fast or slow the machine.
TEST_F(ControllerThread, EmptyFetchesAreRetriedAfterAPause)
{
    start();
    receiver.silent = true;
    engine.turnChannelOn(0);
    ASSERT_TRUE(waitFor([&] { return engine.engineState() == 1 && receiver.fetches.load() > 0; }));

    using Clock = std::chrono::steady_clock;
    const Clock::time_point from = Clock::now();
    const int before = receiver.fetches.load();
    ASSERT_TRUE(waitFor([&] { return receiver.fetches.load() >= before + 24; }));
    const int fetched = receiver.fetches.load() - before;
    const auto elapsedMs = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - from).count();
    EXPECT_LE(fetched, elapsedMs / FetchBackoff::CapMs + 5) << "in " << elapsedMs << " ms";

    // Samples again: they reach the channel.
    QueuedSpy levels(&engine, &Controller::MSG_UpdatePowerLevelMain);
    receiver.silent = false;
    EXPECT_TRUE(waitFor([&] { return levels.count() > 2; }));
}

// A receiver that brings nothing any more (a stalled driver, a server gone):
// switching the channels off still ends reception, so that the next switch-on
// starts the receiver again and receives.
TEST_F(ControllerThread, ReceptionThatBringsNothingEndsOnceTheChannelsAreOff)
{
    start();
    receiver.silent = true;
    engine.turnChannelOn(0);
    ASSERT_TRUE(waitFor([&] { return engine.engineState() == 1 && receiver.fetches.load() > 0; }));

    engine.turnChannelOff(0);
    ASSERT_TRUE(waitFor([&] { return engine.engineState() == 0; })) << "state " << engine.engineState();
    EXPECT_EQ(receiver.finalizes.load(), 1);

    receiver.silent = false;
    QueuedSpy levels(&engine, &Controller::MSG_UpdatePowerLevelMain);
    engine.turnChannelOn(0);
    ASSERT_TRUE(waitFor([&] { return engine.engineState() == 1 && receiver.prepares.load() == 2; }));
    EXPECT_TRUE(waitFor([&] { return levels.count() > 2; }));
}

TEST_F(ControllerThread, StopHandshakeEndsAnIdleEngine)
{
    start();
    ASSERT_TRUE(waitFor([&] { return engine.isRunning(); }));
    // The handshake is bounded: a thread that never saw it would still run.
    engine.shutdown();
    EXPECT_EQ(engine.engineState(), Controller::StopState);
    EXPECT_FALSE(engine.isRunning());
    // Once stopped, the engine does not start again.
    engine.startEngine();
    EXPECT_FALSE(engine.isRunning());
}

// An audio output whose thread does not stop (here held in a call it serves) is
// waited for only so long as the engine ends: the engine's end returns, says so,
// and leaves the audio output running with its queue rather than destroy them
// under it.
TEST(ControllerEnd, AnAudioOutputThatDoesNotStopIsLeftWithItsQueue)
{
    TempWorkDir dir;
    ProgramLog::capture();
    auto engine = std::make_unique<Controller>(QStringLiteral("no such sound device"));
    AudioOutput* output = engine->audioOutput;
    SampleFifo* queue = engine->audioQueue;
    output->start();
    ThreadGate gate;
    std::unique_ptr<QObject> inOutputThread = holdInQueuedCall(output, gate);
    ASSERT_TRUE(waitFor([&] { return gate.held() == 1; }));

    QPointer<AudioOutput> left(output);
    engine.reset();
    EXPECT_EQ(gate.held(), 1) << "the engine's end waited until the call came back";
    EXPECT_TRUE(ProgramLog::text().contains("the audio output still runs, it is left"));
    ASSERT_TRUE(left) << "destroyed while its thread ran";
    gate.open();
    ASSERT_TRUE(waitFor([&] { return output->isFinished(); }));
    // What the engine left is the test's to free.
    inOutputThread.reset();
    delete output;
    delete queue;
}

// The engine thread held in the receiver's driver (a fetch that does not come
// back): the stop gives up after its bounds and says that the engine's threads
// still run, so that its owner keeps the engine and the receiver; once the fetch
// comes back, the thread ends and the engine may go.
TEST(ControllerEnd, AnEngineThreadHeldInTheDriverIsReported)
{
    class HeldReceiver : public ControllerTestReceiver
    {
    public:
        void* getRXSamples(int, int* count) override
        {
            *count = 0;
            gate.pass();
            return nullptr;
        }
        ThreadGate gate;
    };
    TempWorkDir dir;
    ProgramLog::capture();
    HeldReceiver receiver;
    Controller engine(QStringLiteral("no such sound device"));
    engine.setReceiverHardware(&receiver);
    engine.startEngine();
    engine.turnChannelOn(0);
    ASSERT_TRUE(waitFor([&] { return receiver.gate.held() == 1; }));

    EXPECT_FALSE(engine.shutdown());
    EXPECT_EQ(receiver.gate.held(), 1) << "the stop waited until the fetch came back";
    EXPECT_TRUE(ProgramLog::text().contains("Controller::shutdown() the engine thread does not stop"));
    receiver.gate.open();
    ASSERT_TRUE(waitFor([&] { return engine.isFinished(); }));
    EXPECT_TRUE(engine.shutdown());
}

} // namespace
