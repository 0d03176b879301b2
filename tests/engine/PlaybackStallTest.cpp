// A sound device is judged stopped by what it has taken against the clock: one that
// takes its audio in bites (nothing for up to the server's latency, then what its
// buffer holds) has not stopped; one that takes nothing for longer than its buffer
// and the server's latency, while audio waits for it, has, and that stretch is told
// once, with its length, when it ends.
#include "engine/audio/PlaybackStall.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr int kBufferMs = 100;
constexpr qint64 kAllowanceMs = kBufferMs + PlaybackStall::kServerLatencyMs;

struct Look
{
    qint64 atMs;
    qint64 processedMs; // what the device has taken so far
    bool waiting;       // audio waits for it
    bool stopped;       // expected
    qint64 toldMs;      // the stretch told then (-1: none)
};

struct StallCase
{
    const char* what;
    std::vector<Look> looks;
};

// A device playing in real time, fed block after block: it takes a block's worth
// every block, ahead by its buffer.
std::vector<Look> playing(qint64 fromMs, qint64 toMs)
{
    std::vector<Look> looks;
    for (qint64 t = fromMs; t <= toMs; t += 43)
        looks.push_back({t, t + kBufferMs, true, false, -1});
    return looks;
}

// Each look in turn at a device opened at 0: what the stall says after it.
void judge(const StallCase& c)
{
    PlaybackStall stall(kBufferMs);
    stall.restart(0, kBufferMs);
    for (const Look& look : c.looks) {
        stall.observe(look.atMs, look.processedMs * 1000, look.waiting);
        ASSERT_EQ(stall.stopped(), look.stopped) << c.what << " at " << look.atMs;
        ASSERT_EQ(stall.takeEndedStretchMs(), look.toldMs) << c.what << " at " << look.atMs;
    }
}

std::vector<Look> joined(std::vector<Look> first, const std::vector<Look>& then)
{
    first.insert(first.end(), then.begin(), then.end());
    return first;
}

TEST(PlaybackStall, ADeviceTakingItsAudioInBitesHasNotStopped)
{
    const StallCase cases[] = {
        {"in real time", playing(0, 10000)},
        // A sink that renders two seconds ahead takes a new stream's first audio only
        // when it next wakes, then plays in real time.
        {"a two-second bite as it opens", joined({{0, kBufferMs, true, false, -1},
                                                  {1000, kBufferMs, true, false, -1},
                                                  {2000, kBufferMs, true, false, -1},
                                                  {kAllowanceMs, kBufferMs, true, false, -1}},
                                                 playing(kAllowanceMs + 1, 8000))},
        {"bites every second",
         {{0, 100, true, false, -1},
          {999, 100, true, false, -1},
          {1000, 1100, true, false, -1},
          {1999, 1100, true, false, -1},
          {2000, 2100, true, false, -1}}},
        // Nothing waits for it: a device with nothing to play takes nothing.
        {"no audio for it",
         {{0, 100, true, false, -1},
          {5000, 100, false, false, -1},
          {20000, 100, false, false, -1},
          {20001, 100, true, false, -1},
          {20000 + kAllowanceMs, 100, true, false, -1}}},
    };
    for (const StallCase& c : cases)
        judge(c);
}

TEST(PlaybackStall, ADeviceThatTakesNothingBeyondItsBufferAndTheServersLatencyHasStoppedAndIsToldOnce)
{
    const StallCase cases[] = {
        {"stops, then plays again",
         {{0, 100, true, false, -1},
          {kAllowanceMs, 100, true, false, -1},
          {kAllowanceMs + 1, 100, true, true, -1},
          {kAllowanceMs + 5000, 100, true, true, -1},
          // Nothing to play meanwhile does not end it.
          {kAllowanceMs + 6000, 100, false, true, -1},
          {kAllowanceMs + 7000, 143, true, false, kAllowanceMs + 7000},
          {kAllowanceMs + 7001, 143, true, false, -1}}},
        {"twice, each told once",
         {{0, 100, true, false, -1},
          {kAllowanceMs + 1, 100, true, true, -1},
          {kAllowanceMs + 10, 200, true, false, kAllowanceMs + 10},
          {2 * kAllowanceMs + 11, 200, true, true, -1},
          {2 * kAllowanceMs + 12, 200, true, true, -1},
          {3 * kAllowanceMs, 300, true, false, 3 * kAllowanceMs - (kAllowanceMs + 10)}}},
    };
    for (const StallCase& c : cases)
        judge(c);
}

// A device replaced (opened again, or another one) counts from nothing, and a stretch
// under way on the one it replaces ends there.
TEST(PlaybackStall, AnotherDeviceStartsAfreshAndEndsTheStretchOfTheOneBefore)
{
    PlaybackStall stall(kBufferMs);
    stall.restart(0, kBufferMs);
    stall.observe(0, 5000 * 1000, true);
    stall.observe(kAllowanceMs + 1, 5000 * 1000, true);
    ASSERT_TRUE(stall.stopped());
    stall.restart(kAllowanceMs + 500, 50);
    EXPECT_FALSE(stall.stopped());
    EXPECT_EQ(stall.takeEndedStretchMs(), kAllowanceMs + 500);
    EXPECT_EQ(stall.allowanceMs(), 50 + PlaybackStall::kServerLatencyMs);
    // Its first audio is progress although less than the one before had taken.
    stall.observe(kAllowanceMs + 600, 20 * 1000, true);
    stall.observe(kAllowanceMs + 600 + stall.allowanceMs(), 20 * 1000, true);
    EXPECT_FALSE(stall.stopped());
    EXPECT_EQ(stall.takeEndedStretchMs(), -1);
}

} // namespace
