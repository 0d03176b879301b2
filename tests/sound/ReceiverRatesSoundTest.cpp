// Every receiver users meet, at its own pace, is heard whole: from a narrow server
// stream's 8 kS/s to 2.048 MS/s, in the blocks of 1024 samples the drivers and the
// remote back-end give (three to a fetch below 16384 S/s, so that one fetch brings
// about nine audio blocks at 8 kS/s), with one channel and with both, live from a
// driver or a server and playing a recording of long blocks, the bound on the
// sound's delay behind the receiver drops nothing and the tone plays without a break;
// at 8 and 192 kS/s with both channels, no break of a tenth of a second over stretches
// of several seconds.
#include "tests/engine/RawRfTestFiles.h"
#include "tests/fixtures/fakeserver/FrameBuilder.h"
#include "tests/hardware/RemoteTestServer.h"
#include "tests/sound/ReceiverRateTable.h"

#include "engine/Controller.h"
#include "engine/MultiSDR.h"
#include "engine/audio/AudioOutput.h"
#include "engine/demod/AMDemodulator.h"
#include "hardware/RemoteReceiverHardware.h"

#include "AmSignal.h"
#include "ControllerTestReceiver.h"
#include "MonitoredSoundTest.h"
#include "SoundCapture.h"
#include "TempWorkDir.h"
#include "ToneAnalysis.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <ostream>
#include <vector>

// Each row named in the test's output (found with the row's type).
namespace soundrates {
void PrintTo(const Receiver& c, std::ostream* os)
{
    *os << c.name;
}
} // namespace soundrates

namespace {

constexpr double kRate = 48000;
// Inside the narrowest band (8 kS/s: +-4 kHz) with both its sidebands.
constexpr int kCarrierHz = 2000;
constexpr double kDepth = 0.5;
constexpr int kStretchMs = 4000;
using soundrates::Source;
using RateCase = soundrates::Receiver;

// Longer than any run of the test: the stream or the playback never ends during it.
constexpr double kSourceSeconds = 150;
constexpr int kRecordedBlock = 4096;
constexpr int kServerBlock = 1024;

std::complex<float> carrier(long n, int rate)
{
    return amsignal::sample(n, rate, kCarrierHz, kDepth);
}

// The carrier as a server streams it: a frame of 1024 samples when it is due.
fakeserver::StreamScript serverStream(int rate)
{
    return fakeserver::pacedIqStream(rate, long(kSourceSeconds * rate), kServerBlock,
                                     [rate](long n) { return carrier(n, rate); });
}

class ReceiverRates : public MonitoredSoundTest, public ::testing::WithParamInterface<RateCase>
{
protected:
    void SetUp() override
    {
        MonitoredSoundTest::SetUp();
        if (HasFatalFailure())
            return;
        const RateCase& c = GetParam();
        if (c.source == Source::Server) {
            server = std::make_unique<RemoteTestServer>(1, c.rate);
            server->connect();
            fakeserver::StreamScript session;
            session.holdOpen = true;
            server->peer.setStream("sessions/datas", session);
            server->peer.setStream(server->rawPath(), serverStream(c.rate));
            receiver = std::make_unique<RemoteReceiverHardware>(server->stream(server->streamUids[0]));
        } else {
            auto driver = std::make_unique<ControllerTestReceiver>(c.rate);
            driver->toneOffsetHz = kCarrierHz;
            driver->amDepth = kDepth;
            receiver = std::move(driver);
        }
        engine = std::make_unique<Controller>(QString());
        ASSERT_EQ(engine->audioOutput->deviceName(), QString(SoundCapture::kDefaultSink));
        engine->setReceiverHardware(receiver.get());
        engine->startEngine();
    }
    void TearDown() override
    {
        // The engine's threads stop before the receiver and the server go.
        if (engine)
            engine->shutdown();
        engine.reset();
        receiver.reset();
        server.reset();
    }

    // The channels on the carrier, live or playing the recording.
    void listen()
    {
        const RateCase& c = GetParam();
        const int channels = c.bothChannels ? 2 : 1;
        for (int channel = 0; channel < channels; ++channel) {
            engine->installDemodulator(&am[channel], channel);
            ASSERT_EQ(engine->setRxOffset(kCarrierHz, channel), 1);
        }
        if (c.source != Source::Recording) {
            for (int channel = 0; channel < channels; ++channel)
                engine->turnChannelOn(channel);
            ASSERT_TRUE(waitFor([&] { return engine->engineState() == 1; }));
            return;
        }
        const QString file = dir.file(QStringLiteral("long-blocks.orvex"));
        writeFile(file, recordingOf(c.rate, kRecordedBlock, kSourceSeconds, 145e6,
                                    [&](long n) { return carrier(n, c.rate); }));
        ASSERT_TRUE(engine->playRFFile(file));
        ASSERT_TRUE(waitFor([&] { return engine->engineState() == 4 && engine->channelOn[0]; }));
        if (c.bothChannels)
            engine->turnChannelOn(1);
    }

    TempWorkDir dir;
    AMDemodulator am[2];
    std::unique_ptr<RemoteTestServer> server;
    std::unique_ptr<ReceiverHardware> receiver;
    std::unique_ptr<Controller> engine;
};

TEST_P(ReceiverRates, AtItsOwnPaceNothingIsDroppedAndTheToneGoesOnUnbroken)
{
    listen();
    if (HasFatalFailure())
        return;
    const AudioOutput& output = *engine->audioOutput;
    // The chain and the AGC settle.
    ASSERT_TRUE(playOn(output, engineBlocksFor(1500)));
    // Blocks dropped from what a fetch brings leave the sound short of them: it
    // breaks before the next fetch comes.
    std::vector<float> heard;
    listenUnbrokenUnlessStarved(output, long(kRate), &heard);
    if (HasFatalFailure() || IsSkipped())
        return;
    EXPECT_GT(tone::typicalToneAmplitude(heard, kRate, amsignal::kToneHz), 0.05);
    expectNothingDroppedAtPace(*engine, kStretchMs);
}

// ThreadSanitizer makes the engine's work many times slower, and from a receiver
// faster than the build processes blocks are rightly dropped to bound the delay:
// under it only the receivers it keeps up with on two shared processors play in
// real time (their blocks take the same threads and queues as the faster ones').
// Every other build hears every receiver.
#if defined(__SANITIZE_THREAD__)
constexpr int kFastestHeldRate = 250000;
#else
constexpr int kFastestHeldRate = std::numeric_limits<int>::max();
#endif

std::vector<RateCase> receiversThisBuildHolds()
{
    std::vector<RateCase> held;
    for (const RateCase& c : soundrates::kReceivers)
        if (c.rate <= kFastestHeldRate)
            held.push_back(c);
    return held;
}

INSTANTIATE_TEST_SUITE_P(Receivers, ReceiverRates, ::testing::ValuesIn(receiversThisBuildHolds()),
                         [](const ::testing::TestParamInfo<RateCase>& info) { return info.param.name; });

// The narrowest and a wide receiver, both channels on.
class ReceiverBreaks : public ReceiverRates
{
};

// Blocks that come in time play without a break: silence goes ahead of a block only
// where the device truly ran dry (a machine that stalled the sound's threads), never
// because the sound server took the device's queue early. A stretch in which the
// device ran dry is tried again, with a second of sound before and after it counted, so
// that a run dry whose silence the sink plays late is seen; the test is skipped when
// every stretch had one.
TEST_P(ReceiverBreaks, BlocksThatComeInTimePlayWithoutABreak)
{
    constexpr int kBreakStretchMs = 6000;
    constexpr int kFewestAttempts = 5;
    constexpr qint64 kLongestTryingMs = 40000;
    constexpr float kSoundLevel = 0.01f;
    constexpr long kLongBreak = long(kRate) / 10;
    listen();
    if (HasFatalFailure())
        return;
    const AudioOutput& output = *engine->audioOutput;
    ASSERT_TRUE(playOn(output, engineBlocksFor(1500)));
    QElapsedTimer trying;
    trying.start();
    for (int attempt = 0; attempt < kFewestAttempts || trying.elapsed() < kLongestTryingMs; ++attempt) {
        const qint64 dryBefore = output.runsDry();
        ASSERT_TRUE(playOn(output, engineBlocksFor(1000)));
        MonitoredSoundTest::monitor().takeNew();
        ASSERT_TRUE(playOn(output, engineBlocksFor(kBreakStretchMs)));
        const StereoRecording heard = MonitoredSoundTest::monitor().takeNew();
        ASSERT_TRUE(playOn(output, engineBlocksFor(1000)));
        if (output.runsDry() != dryBefore)
            continue;
        // One channel: the output writes the same mix to both.
        const tone::DropOuts breaks =
            tone::dropOuts(heard.left, kSoundLevel, tone::kDropOutLevel, heard.rate / 200, kLongBreak);
        EXPECT_GE(breaks.firstSound, 0) << "nothing heard";
        EXPECT_EQ(breaks.atLeast, 0) << "the longest break: " << 1000 * breaks.longest / heard.rate << " ms, at "
                                     << 1000 * breaks.longestAt / heard.rate << " ms of the stretch";
        return;
    }
    GTEST_SKIP() << "the device ran dry in every stretch: this machine stalls the sound too often to tell";
}

std::vector<RateCase> breakRows()
{
    std::vector<RateCase> rows;
    for (const RateCase& c : soundrates::kReceivers)
        if (c.source == Source::Driver && c.bothChannels && (c.rate == 8000 || c.rate == 192000))
            rows.push_back(c);
    return rows;
}

INSTANTIATE_TEST_SUITE_P(Receivers, ReceiverBreaks, ::testing::ValuesIn(breakRows()),
                         [](const ::testing::TestParamInfo<RateCase>& info) { return info.param.name; });

} // namespace
