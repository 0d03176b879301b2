// A sound device has run dry only when the sound system says its stream ran out, or
// when nothing came for it for longer than its buffer holds after it was left with
// nothing waiting. A server that takes the queue early (a sink rendering ahead) leaves
// it empty, and no underflow: that device has not run dry, and no silence goes ahead
// of the next block.
#include "engine/audio/DeviceUnderrun.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr int kBufferMs = 100;

struct Write
{
    qint64 atMs;
    bool drained; // nothing waits after it
};

struct DryCase
{
    const char* what;
    std::vector<Write> writes;
    qint64 nextAtMs; // when audio waits again
    bool underflow;  // the sound system reported the stream ran out since the last write
    bool ranDry;
};

TEST(DeviceUnderrun, OnlyAnUnderflowOrAWaitPastTheBufferIsARunDry)
{
    const DryCase cases[] = {
        {"nothing played yet", {}, 5000, false, false},
        {"nothing played yet, whatever the system says", {}, 5000, true, false},
        // The server took everything: the room is whole, nothing waits, yet the next
        // block comes within what the buffer held.
        {"the queue taken early, the next block on time", {{0, true}, {43, true}, {86, true}}, 129, false, false},
        {"the next block at the buffer's end", {{0, true}}, kBufferMs, false, false},
        {"the next block past the buffer", {{0, true}}, kBufferMs + 1, false, true},
        {"an underflow, the next block on time", {{0, true}}, 20, true, true},
        // The device took nothing meanwhile (a stall, or a sink taking its audio in
        // bites): audio waited for it all along, it was never left without.
        {"audio waiting past the buffer", {{0, false}}, 5000, false, false},
        {"drained again after a stall", {{0, false}, {5000, true}}, 5000 + kBufferMs / 2, false, false},
        {"drained again after a stall, then late", {{0, false}, {5000, true}}, 5000 + kBufferMs + 1, false, true},
    };
    for (const DryCase& c : cases) {
        DeviceUnderrun underrun(kBufferMs);
        for (const Write& write : c.writes)
            underrun.wrote(write.atMs, write.drained);
        EXPECT_EQ(underrun.ranDry(c.nextAtMs, c.underflow), c.ranDry) << c.what;
    }
}

} // namespace
