#pragma once

#include "ProcessorWait.h"
#include "SoundCapture.h"
#include "ToneAnalysis.h"
#include "WaitFor.h"

#include "engine/Channelizer.h"
#include "engine/Controller.h"
#include "engine/MultiSDR.h"
#include "engine/audio/AudioOutput.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

// A suite that records the null sink's monitor once for all its cases:
// starting a recording costs up to two seconds while the idle sink wakes up.
// Derived fixtures that add to SetUp call this one first and return on its
// fatal failures.
class MonitoredSoundTest : public ::testing::Test
{
public:
    static SoundCapture& monitor() { return *s_monitor; }

protected:
    static void SetUpTestSuite()
    {
        if (!SoundCapture::serverAvailable())
            return;
        s_monitor = std::make_unique<SoundCapture>();
        s_started = s_monitor->start();
    }
    static void TearDownTestSuite() { s_monitor.reset(); }

    void SetUp() override
    {
        ASSERT_TRUE(s_monitor)
            << "no PulseAudio server: source scripts/pulse-null-sink.sh before the sound tests";
        ASSERT_TRUE(s_started) << "parec records nothing from " << SoundCapture::kDefaultSource;
    }

private:
    inline static std::unique_ptr<SoundCapture> s_monitor;
    inline static bool s_started = false;
};

// A bound for the waits below: reached only when the sound stops flowing.
constexpr int kSoundBoundMs = 30000;

// The mixing thread's audio blocks that hold ms of audio.
inline int engineBlocksFor(int ms)
{
    return int((qint64(ms) * AudioOutput::kSampleRate / 1000 + MultiSDR::AudioBlock - 1) /
               MultiSDR::AudioBlock);
}

// Serves events until the output has written blocks more blocks to the sink:
// the time a change takes to reach the listener, counted in audio played
// rather than in wall time, so that a slow machine only makes it take longer.
// look, when given, is called at each look at the output.
inline bool playOn(const AudioOutput& output, int blocks, const std::function<void()>& look = {})
{
    const qint64 target = output.blocksPlayed() + blocks;
    return waitFor(
        [&] {
            if (look)
                look();
            return output.blocksPlayed() >= target;
        },
        kSoundBoundMs);
}

// What the sink played while the output wrote blocks more blocks (one channel:
// the output writes the same mix to both).
inline std::vector<float> listenWhile(const AudioOutput& output, int blocks)
{
    MonitoredSoundTest::monitor().takeNew();
    EXPECT_TRUE(playOn(output, blocks)) << "the output stopped playing";
    return MonitoredSoundTest::monitor().takeNew().left;
}

// What a listen heard (one channel): the stretch without a drop-out that reached the
// asked length, empty when none did; the longest such stretch and all that was recorded.
struct UnbrokenSound
{
    std::vector<float> sound;
    long longest = 0;
    long recorded = 0;
};

// Records until the sink has played samples of sound without a drop-out, for at most
// boundMs. A sound is never at the quiet level for more than a millisecond; the silence
// a sink plays when it runs dry lasts longer.
inline UnbrokenSound hearUnbroken(long samples, int boundMs)
{
    const long rate = MonitoredSoundTest::monitor().takeNew().rate;
    std::vector<float> recorded;
    tone::UnbrokenWatch watch(tone::kDropOutLevel, rate / 1000);
    tone::Span unbroken;
    const bool heard = waitFor(
        [&] {
            const std::vector<float> more = MonitoredSoundTest::monitor().takeNew().left;
            recorded.insert(recorded.end(), more.begin(), more.end());
            unbroken = watch.update(recorded);
            return unbroken.size() >= samples;
        },
        boundMs);
    UnbrokenSound result;
    if (heard)
        result.sound = tone::slice(recorded, unbroken.begin, unbroken.end);
    result.longest = unbroken.size();
    result.recorded = long(recorded.size());
    return result;
}

// Records (one channel) until the sink has played samples of sound without a
// drop-out, and returns that stretch; empty, and a failure, when none came within
// kSoundBoundMs.
inline std::vector<float> listenUnbroken(long samples)
{
    const UnbrokenSound heard = hearUnbroken(samples, kSoundBoundMs);
    EXPECT_FALSE(heard.sound.empty())
        << "longest unbroken sound: " << heard.longest << " of " << heard.recorded << " samples";
    return heard.sound;
}

// The receiver's samples wait before a channel that is on beyond what one fetch brings:
// the channels have fallen behind the receiver (any thread, through the queues' counts).
inline bool channelsBehind(const Controller& engine)
{
    for (int channel = 0; channel < Controller::ChannelCount; ++channel) {
        const Channelizer* channelizer = engine.channelizer(channel);
        if (engine.channelOn[channel] && channelizer != nullptr &&
            channelizer->queuedInputSamples() > channelizer->latestBlockLength())
            return true;
    }
    return false;
}

// Hears samples of sound unbroken into heard, as listenUnbroken, once the machine lets
// the program keep up: a listen of kSoundBoundMs without it fails, unless a thread of the
// program was starved of processor time during it; such a listen is heard again, and the
// test is skipped when every listen was one. The caller returns on a fatal failure or a
// skip.
inline void listenUnbrokenUnlessStarved(const AudioOutput& output, long samples, std::vector<float>* heard)
{
    constexpr int kFewestAttempts = 2;
    constexpr qint64 kLongestTryingMs = 40000;
    QElapsedTimer trying;
    trying.start();
    for (int attempt = 0; attempt < kFewestAttempts || trying.elapsed() < kLongestTryingMs; ++attempt) {
        const LongestThreadWait processorWait;
        const qint64 played = output.blocksPlayed();
        UnbrokenSound sound = hearUnbroken(samples, kSoundBoundMs);
        if (!sound.sound.empty()) {
            *heard = std::move(sound.sound);
            return;
        }
        ASSERT_GT(output.blocksPlayed(), played) << "the output stopped playing";
        // Read once: the verdict and the figure told are the same.
        const double waited = processorWait.share();
        ASSERT_TRUE(LongestThreadWait::starved(waited))
            << "longest unbroken sound: " << sound.longest << " of " << sound.recorded
            << " samples (a thread of the program waited for a processor " << int(100 * waited + 0.5)
            << " % of the time)";
    }
    GTEST_SKIP() << "the machine starved the program in every listen: it stalls too often to tell";
}

// Plays until the sound has gone on for two seconds with no block dropped by the bound
// on its delay and with the channels keeping up with the receiver: the delay an earlier
// stall of the machine left, which a slow build takes seconds to catch up with and the
// bound then takes as long as it is to drop, has been dealt with. False when no such
// stretch came within boundMs.
inline bool playUntilAtPace(const Controller& engine, int boundMs)
{
    const AudioOutput& output = *engine.audioOutput;
    const int quietBlocks = engineBlocksFor(2000);
    qint64 quietSince = output.blocksPlayed();
    qint64 dropped = engine.multiSdr->blocksDroppedForDelay();
    return waitFor(
        [&] {
            const qint64 droppedNow = engine.multiSdr->blocksDroppedForDelay();
            if (droppedNow != dropped || channelsBehind(engine)) {
                dropped = droppedNow;
                quietSince = output.blocksPlayed();
            }
            return output.blocksPlayed() - quietSince >= quietBlocks;
        },
        boundMs);
}

// At the receiver's own pace nothing waits long enough to be dropped by the bound on
// the sound's delay (the engine's count) over a stretch of stretchMs of audio. A stall
// of the machine may leave a delay that is then bounded, so each stretch starts once
// the sound is at pace (playUntilAtPace), and one with blocks dropped fails only when
// the machine kept up throughout it: it did not when the sink played a drop-out, or when
// the channels fell behind the receiver (a stall before the sound began starts it late
// rather than breaking it). Such a stretch is tried again; the test is skipped when
// every stretch was one; the caller returns on a fatal failure or a skip.
inline void expectNothingDroppedAtPace(const Controller& engine, int stretchMs)
{
    constexpr int kFewestAttempts = 6;
    constexpr qint64 kLongestTryingMs = 50000;
    constexpr int kLongestSettlingMs = 8000;
    const AudioOutput& output = *engine.audioOutput;
    const auto dropped = [&engine] { return engine.multiSdr->blocksDroppedForDelay(); };
    QElapsedTimer trying;
    trying.start();
    for (int attempt = 0; attempt < kFewestAttempts || trying.elapsed() < kLongestTryingMs; ++attempt) {
        // Judged whether or not the sound settled: blocks dropped without end are the fault.
        playUntilAtPace(engine, kLongestSettlingMs);
        bool fellBehind = false;
        const auto watch = [&] { fellBehind = fellBehind || channelsBehind(engine); };
        // The sound a second before and after the stretch counted: a stall shows in
        // the sink before its delay is bounded, and reaches the recording later.
        MonitoredSoundTest::monitor().takeNew();
        ASSERT_TRUE(playOn(output, engineBlocksFor(1000), watch));
        const qint64 before = dropped();
        ASSERT_TRUE(playOn(output, engineBlocksFor(stretchMs), watch));
        const qint64 during = dropped() - before;
        ASSERT_TRUE(playOn(output, engineBlocksFor(1000), watch));
        if (during == 0)
            return;
        if (fellBehind)
            continue;
        const StereoRecording heard = MonitoredSoundTest::monitor().takeNew();
        const long unbroken =
            tone::longestUnbroken(heard.left, tone::kDropOutLevel, heard.rate / 1000).size();
        ASSERT_LT(unbroken, long(heard.left.size()) - heard.rate / 100)
            << during << " blocks dropped in " << stretchMs << " ms the sink played without a drop-out";
    }
    GTEST_SKIP() << "the machine fell behind in every stretch: it stalls too often to tell";
}
