// How a playback of a raw-RF recording starts and ends while the channels'
// chains are behind (a slow machine): a channel switched off, or a stop, ends
// the playback instead of leaving the engine waiting for a queue nothing
// drains, and live reception starts again; a channel that stays on keeps
// playing; blocks left from live reception do not hold up a playback. The
// board file keeps the receiver's own centre, never the recording's. Whatever
// ends it, no frame of the recording is left in the display windows.
#include "engine/Channelizer.h"
#include "engine/Controller.h"
#include "engine/MultiSDR.h"
#include "engine/SampleFifo.h"
#include "engine/VisuFifo.h"
#include "engine/board/BoardSettings.h"
#include "engine/record/SDRFileReader.h"

#include "AttachedEngine.h"
#include "QueuedSpy.h"
#include "RawRfTestFiles.h"
#include "WaitFor.h"

#include <QObject>
#include <gtest/gtest.h>

#include <QMutexLocker>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

namespace {

// RX A's display tap, slowed: once asked, the block it is handed is held on the
// mixing thread until the engine is ending the playback, then written to the
// display window as usual.
struct SlowTap
{
    static inline std::atomic<Controller*> engine{nullptr};
    static inline std::atomic<bool> holdNext{false};
    static inline std::atomic<bool> holding{false};
    static inline std::atomic<bool> written{false};

    static int write(const Complex* samples, int count, float rate, int stage, SampleContext* ctx)
    {
        if (holdNext.exchange(false)) {
            holding = true;
            const auto bound = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitBoundMs);
            while (engine.load()->engineState() != 5 && std::chrono::steady_clock::now() < bound)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            const int result = generate_fullband_display_fft(samples, count, rate, stage, ctx);
            written = true;
            return result;
        }
        return generate_fullband_display_fft(samples, count, rate, stage, ctx);
    }
};

// What the user does to the engine during a playback, by name.
struct UserAction
{
    const char* what;
    std::function<void(Controller&)> act;
};

class PlaybackEnds : public AttachedEngine
{
protected:
    static constexpr qint64 RecordedCentre = 144500000;
    static constexpr int RecordedRate = 250000;

    void SetUp() override
    {
        receiver.setRxSampleRate(RecordedRate);
        // 40 ms blocks, 4 s: far more than the test plays.
        QByteArray recording;
        for (int b = 0; b < 100; ++b)
            recording += rampBlock(rawHeader(10000, float(RecordedRate), double(RecordedCentre)));
        writeFile(dir.file("long.orvex"), recording);
    }

    // Starts the engine with a mixing thread that takes nothing: whatever is
    // queued into a channel stays there.
    void startWithChainsBehind()
    {
        start();
        engine.multiSdr->requestStop();
        ASSERT_TRUE(engine.multiSdr->wait(kWaitBoundMs));
        // Read on the engine thread as it announces the end; disconnected with the test's scope.
        QObject::connect(
            &engine, &Controller::MSG_FileReaderStops, &scope, [this] { stateAtEnd = engine.engineState(); },
            Qt::DirectConnection);
    }

    // Plays the recording from an idle engine and empty channels: the playback
    // switches RX A on and centres the engine on the recording.
    void play()
    {
        ASSERT_TRUE(engine.rfReader->wait(kWaitBoundMs)) << "the last playback still plays";
        engine.main_channelizer->flush(0);
        engine.beacon_channelizer->flush(0);
        stateAtEnd = -1;
        ASSERT_TRUE(engine.playRFFile(dir.file("long.orvex")));
        ASSERT_TRUE(waitFor([&] {
            return engine.engineState() == 4 && engine.channelOn[0] &&
                   engine.getRxCenterFreq() == RecordedCentre;
        }));
    }

    qint64 storedCentre()
    {
        return BoardSettings::open(&receiver)->value(BoardSettings::KeyCenter).toLongLong();
    }

    QObject scope;
    std::atomic<int> stateAtEnd{-1};
};

// RX A alone, its queue full behind the player: switching it off, or the
// stop, ends the playback (state 5, then idle) and the player; "Marche" then
// receives live from the receiver.
TEST_F(PlaybackEnds, RxAHeldBehindThenSwitchedOffOrStoppedEndsThePlaybackAndLiveReturns)
{
    const UserAction cases[] = {
        {"RX A switched off", [](Controller& e) { e.turnChannelOff(0); }},
        {"stop", [](Controller& e) { e.stopRFPlayback(); }},
    };
    startWithChainsBehind();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QueuedSpy stops(&engine, &Controller::MSG_FileReaderStops);
        QueuedSpy levels(&engine, &Controller::MSG_UpdatePowerLevelMain);
        const int prepares = receiver.prepares.load();
        play();
        // RX A's queue holds more than the 4 blocks the engine waits for, and the
        // engine has stopped taking blocks: the player's queue is full.
        ASSERT_TRUE(waitFor([&] {
            return engine.main_channelizer->inputQueueSize() > 4 &&
                   engine.rfReader->fifo()->size() > SDRFileReader::MaxQueuedBeforeWait;
        }));

        c.act(engine);
        ASSERT_TRUE(waitFor([&] { return stops.count() == 1 && engine.engineState() == 0; }))
            << "state " << engine.engineState();
        EXPECT_EQ(stateAtEnd.load(), 5);
        EXPECT_TRUE(engine.rfReader->wait(kWaitBoundMs)) << "the player still plays";
        EXPECT_FALSE(engine.channelOn[0]);

        engine.turnChannelOn(0);
        ASSERT_TRUE(waitFor([&] { return engine.engineState() == 1; })) << "state " << engine.engineState();
        EXPECT_EQ(receiver.prepares.load(), prepares + 1);
        EXPECT_TRUE(waitFor([&] { return levels.count() > 2; })) << "no live levels";
        EXPECT_EQ(engine.getRxCenterFreq(), Centre);

        engine.turnChannelOff(0);
        ASSERT_TRUE(waitFor([&] { return engine.engineState() == 0; }));
    }
}

// The mixing thread holds a block of the recording in RX A's display tap as the
// playback ends: the end waits for it before it empties the display windows, so
// no frame of the recording shows at the next "Marche", whether RX A was switched
// off or is still on at a stop.
TEST_F(PlaybackEnds, EveryEndWaitsForTheBlockTheMixingThreadHoldsBeforeEmptyingTheDisplays)
{
    const UserAction cases[] = {
        {"RX A switched off", [](Controller& e) { e.turnChannelOff(0); }},
        {"stop", [](Controller& e) { e.stopRFPlayback(); }},
    };
    start();
    SlowTap::engine = &engine;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QueuedSpy stops(&engine, &Controller::MSG_FileReaderStops);
        SlowTap::holding = false;
        SlowTap::written = false;
        play();
        // The engine's thread has installed its taps by now.
        engine.main_channelizer->setStageCallback(1, &SlowTap::write);
        SlowTap::holdNext = true;
        ASSERT_TRUE(waitFor([] { return SlowTap::holding.load(); })) << "RX A's tap was handed no block";

        c.act(engine);
        ASSERT_TRUE(waitFor([&] { return stops.count() == 1 && engine.engineState() == 0; }));
        ASSERT_TRUE(waitFor([] { return SlowTap::written.load(); }));
        QMutexLocker locker(engine.fullband_visu_fifo->mutex.get());
        EXPECT_EQ(engine.fullband_visu_fifo->buffer, nullptr) << "a frame centred at "
                                                              << engine.fullband_visu_fifo->centre;
        EXPECT_EQ(engine.fullband_visu_fifo->blockCount, 0);
    }
}

// Both channels on; RX B's chain keeps up (the test takes its blocks), RX A's
// falls more than the engine's 5 blocks behind. Once RX A is switched off, its
// waiting blocks hold up nothing: RX B is fed on.
TEST_F(PlaybackEnds, RxBPlaysOnOnceAHeldRxAIsSwitchedOff)
{
    startWithChainsBehind();
    play();
    engine.turnChannelOn(1);
    ASSERT_TRUE(waitFor([&] {
        engine.beacon_channelizer->flush(0);
        return engine.main_channelizer->inputQueueSize() > 5;
    }));

    engine.turnChannelOff(0);
    engine.beacon_channelizer->flush(0);
    EXPECT_TRUE(waitFor([&] { return engine.beacon_channelizer->inputQueueSize() > 0; }))
        << "RX B is fed no more";
    EXPECT_EQ(engine.engineState(), 4);
    EXPECT_TRUE(engine.isRFPlaying());
}

// Live reception that RX A's chain had not caught up with leaves blocks in its
// queue: a playback started afterwards begins with the recording, not with them.
TEST_F(PlaybackEnds, APlaybackAfterReceptionStartsWithTheRecording)
{
    startWithChainsBehind();
    engine.turnChannelOn(0);
    ASSERT_TRUE(waitFor([&] { return engine.main_channelizer->inputQueueSize() > 5; }));
    engine.turnChannelOff(0);
    ASSERT_TRUE(waitFor([&] { return engine.engineState() == 0; }));

    ASSERT_TRUE(engine.playRFFile(dir.file("long.orvex")));
    EXPECT_TRUE(waitFor([&] { return engine.getRxCenterFreq() == RecordedCentre; }))
        << "the recording never reached RX A";
}

// The board file is written as a channel goes off and at the close; during a
// playback centred elsewhere it keeps the live receiver's centre, where the
// next start tunes the receiver.
TEST_F(PlaybackEnds, TheBoardFileKeepsTheReceiversCentreDuringAPlayback)
{
    const UserAction cases[] = {
        {"RX A switched off", [](Controller& e) { e.turnChannelOff(0); }},
        {"close",
         [](Controller& e) {
             e.shutdown();
             e.turnChannelsOffAtClose();
         }},
    };
    start();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        play();

        c.act(engine);
        EXPECT_EQ(storedCentre(), Centre);
        ASSERT_TRUE(waitFor([&] { return engine.engineState() == 0 || engine.engineState() == 99; }));
    }

    // The next start.
    Controller next(QStringLiteral("no such sound device"));
    next.setReceiverHardware(&receiver);
    EXPECT_EQ(receiver.getRxCenterFreq(), Centre);
    EXPECT_EQ(next.getRxCenterFreq(), Centre);
}

} // namespace
