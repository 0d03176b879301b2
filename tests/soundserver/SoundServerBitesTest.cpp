// A device that takes its audio in bites is not a stopped device. A null sink that has
// been idle renders two seconds ahead, and takes a new stream's first audio only at
// its next wake-up. The output waits for it: it discards nothing, tells nothing and
// opens its device once, and a receiver handing over its samples a fetch at a time
// (384 ms of them at 8 kS/s) then plays on it without the device opened again. The
// device that keeps the server awake ends when no channel plays.
#include "engine/audio/AudioOutput.h"

#include "ServerEngineTest.h"

#include <ostream>

namespace {

struct BiteCase
{
    const char* name;
    int rate;
    bool bothChannels;
};

void PrintTo(const BiteCase& c, std::ostream* os)
{
    *os << c.name;
}

// How long the receiver plays once the tone is heard.
constexpr int kPlayOnMs = 10000;

class SoundServerBites : public ServerEngineTest, public ::testing::WithParamInterface<BiteCase>
{
};

TEST_P(SoundServerBites, AnIdleSinksFirstBiteDiscardsNothingAndTheDeviceOpensOnce)
{
    startEngine(GetParam().rate, GetParam().bothChannels);
    if (HasFatalFailure())
        return;
    turnOn();
    if (HasFatalFailure())
        return;
    qint64 firstSoundMs = -1;
    ASSERT_TRUE(toneHeardOnTheDefaultSink(&firstSoundMs));
    const AudioOutput& output = *engine->audioOutput;
    const qint64 played = output.blocksPlayed();
    const qint64 blocks = kPlayOnMs * AudioOutput::kSampleRate / 1000 / 2048;
    ASSERT_TRUE(window.serve([&] { return output.blocksPlayed() >= played + blocks; }));

    EXPECT_EQ(output.blocksDiscarded(), 0) << "the tone was first heard after " << firstSoundMs << " ms";
    EXPECT_EQ(logLines(QStringLiteral("AudioOutput() periodSize:")), 1) << "the device was opened again";
    for (const char* told : {"audio is discarded", "took no audio", "accepts no more data"})
        EXPECT_EQ(logLines(QLatin1String(told)), 0) << told;
}

// The device opened as the output starts keeps the server awake only while a channel
// may play: with none on, it ends, and the sink may suspend.
using SoundServerIdle = ServerEngineTest;

TEST_F(SoundServerIdle, TheDeviceOpenedAsTheOutputStartsEndsWhenNoChannelPlays)
{
    startEngine(8000);
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(serveUntilProgramStream(true)) << "no device opened as the output started";
    EXPECT_TRUE(serveUntilProgramStream(false)) << "its stream stays while no channel plays";
}

INSTANTIATE_TEST_SUITE_P(Receivers, SoundServerBites,
                         ::testing::Values(BiteCase{"Fetches8kRxA", 8000, false},
                                           BiteCase{"Fetches192kBoth", 192000, true}),
                         [](const ::testing::TestParamInfo<BiteCase>& info) { return info.param.name; });

} // namespace
