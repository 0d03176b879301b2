// A recording is judged by its own level: during a playback each channel's level is
// reported after every played block as after a fetch, so the squelch set on the live
// signal opens on a recorded carrier however quiet the live band was, and stays
// closed on a recording of a quiet place however strong the live signal was; the
// level meters follow the recording.
#include "tests/engine/RawRfTestFiles.h"

#include "engine/Controller.h"
#include "engine/audio/AudioOutput.h"

#include "AmSignal.h"
#include "QueuedSpy.h"
#include "SyntheticEngineSoundTest.h"
#include "ToneAnalysis.h"

#include <gtest/gtest.h>

#include <random>

namespace {

constexpr double kRate = 48000;
constexpr float kSquelchDbfs = -30;
// Where the synthetic scene has only its noise floor (about -37 dBFS in an AM
// channel, below the squelch) and where its AM carrier is (about -10, above it).
constexpr int kQuietOffsetHz = 100000;
constexpr int kCarrierOffsetHz = int(SyntheticScene::AmOffsetHz);
constexpr int kRecordedRate = SyntheticScene::PreferredSampleRate;
// Long enough to be heard to the end of the test on a busy machine.
constexpr double kRecordedSeconds = 15;

// A recording of the quiet band's carrier: an AM station at kQuietOffsetHz.
QByteArray carrierRecording()
{
    return recordingOf(kRecordedRate, 10000, kRecordedSeconds, SyntheticScene::DefaultCenterHz, [](long n) {
        return amsignal::sample(n, kRecordedRate, kQuietOffsetHz, SyntheticScene::AmDepth);
    });
}

// A recording of a quiet place: the scene's noise floor alone.
QByteArray noiseRecording()
{
    std::mt19937 random(58u);
    std::normal_distribution<float> gauss(0.0f, float(SyntheticScene::NoiseRms / std::sqrt(2.0)));
    return recordingOf(kRecordedRate, 10000, kRecordedSeconds, SyntheticScene::DefaultCenterHz,
                       [&](long) { return std::complex<float>(gauss(random), gauss(random)); });
}

struct SquelchCase
{
    const char* name;
    int channel;
    int offsetHz;      // where the channel listens, live and in the recording
    bool recordedOpen; // the recording holds a carrier there (else noise alone)
};

void PrintTo(const SquelchCase& c, std::ostream* os)
{
    *os << c.name;
}

const SquelchCase kCases[] = {
    {"RxACarrierAfterAQuietBand", 0, kQuietOffsetHz, true},
    {"RxANoiseAfterAStrongCarrier", 0, kCarrierOffsetHz, false},
    {"RxBCarrierAfterAQuietBand", 1, kQuietOffsetHz, true},
    {"RxBNoiseAfterAStrongCarrier", 1, kCarrierOffsetHz, false},
};

class PlaybackSquelch : public SyntheticEngineSoundTest, public ::testing::WithParamInterface<SquelchCase>
{
protected:
    const AudioOutput& output() const { return *h.engine->audioOutput; }

    // What the sink plays over a second and a half, once a second has let the
    // levels and the AGC settle.
    std::vector<float> listenSettled()
    {
        EXPECT_TRUE(playOn(output(), engineBlocksFor(1000)));
        return listenWhile(output(), engineBlocksFor(1500));
    }
};

TEST_P(PlaybackSquelch, TheRecordingsOwnLevelOpensOrClosesTheSquelch)
{
    const SquelchCase& c = GetParam();
    Controller& engine = *h.engine;
    // RX B is heard alone on its side of the balance; RX A is on with it (a playback
    // starts with RX A), squelched alike.
    if (c.channel == 1)
        engine.audioOutput->setBalance(10);
    for (int channel = 0; channel <= c.channel; ++channel) {
        engine.setSquelchLevel(kSquelchDbfs, channel);
        h.listen(channel, &h.demods[channel].am, c.offsetHz);
    }
    ASSERT_TRUE(waitFor([&] { return engine.engineState() == 1; }));
    const std::vector<float> live = listenSettled();
    if (c.recordedOpen)
        ASSERT_LT(tone::rms(live), 1e-3) << "the quiet band opened the squelch live";
    else
        ASSERT_GT(tone::typicalToneAmplitude(live, kRate, SyntheticScene::ToneHz), 0.05)
            << "the live carrier is not heard";
    for (int channel = c.channel; channel >= 0; --channel)
        h.turnOff(channel);
    ASSERT_TRUE(waitFor([&] { return engine.engineState() == 0; }));

    const QString file = h.dir.file(QStringLiteral("played.orvex"));
    writeFile(file, c.recordedOpen ? carrierRecording() : noiseRecording());
    QueuedSpy levelsA(&engine, &Controller::MSG_UpdatePowerLevelMain);
    QueuedSpy levelsB(&engine, &Controller::MSG_UpdatePowerLevelSub);
    const QueuedSpy& levels = c.channel == 0 ? levelsA : levelsB;
    ASSERT_TRUE(engine.playRFFile(file));
    ASSERT_TRUE(waitFor([&] { return engine.engineState() == 4 && engine.channelOn[0]; }));
    if (c.channel == 1)
        engine.turnChannelOn(1);
    const std::vector<float> played = listenSettled();
    ASSERT_TRUE(engine.isRFPlaying()) << "the recording ended before it was heard";
    if (c.recordedOpen)
        EXPECT_GT(tone::typicalToneAmplitude(played, kRate, SyntheticScene::ToneHz), 0.05)
            << "the recorded carrier stayed squelched";
    else
        EXPECT_LT(tone::rms(played), 1e-3) << "the recorded noise was heard";
    ASSERT_TRUE(waitFor([&] { return !levels.isEmpty(); })) << "no level during the playback";
    const float meter = levels.last().at(0).toFloat();
    if (c.recordedOpen)
        EXPECT_GT(meter, kSquelchDbfs);
    else
        EXPECT_LT(meter, kSquelchDbfs);
}

INSTANTIATE_TEST_SUITE_P(Channels, PlaybackSquelch, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<SquelchCase>& info) { return info.param.name; });

} // namespace
