// The receiver's clock and the sound card's never agree exactly. The synthetic
// receiver paced a little fast shows in seconds what a real receiver left on shows
// in days: its surplus must not pile up between it and the loudspeaker, and the
// sound must go on. At the receiver's own pace nothing is dropped.

#include "engine/Channelizer.h"
#include "engine/StandingDelay.h"
#include "engine/audio/AudioOutput.h"

#include "ProcessorWait.h"
#include "SoundCapture.h"
#include "SyntheticEngineSoundTest.h"
#include "ToneAnalysis.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <utility>
#include <vector>

namespace {

constexpr double kRate = 48000;
constexpr double kReceiverRate = SyntheticScene::PreferredSampleRate;
// 5 % fast: without a bound the delay grows by 50 ms each second.
const QString kFastPace = QStringLiteral("1.05");
// Audio played at the fast pace: the surplus alone would exceed the bounds below
// after about 13 s, and grow for the rest of the run.
constexpr int kFastRunMs = 25000;
// What the queues may hold beyond their bounds between two of the mixer's turns
// (a receiver fetch, about 74 ms at this rate, and a pass of the mixer).
constexpr double kInputSlackSeconds = 0.25;
constexpr int kAudioSlackBlocks = 2;
// The longest a queue may stay beyond its bound and slack while the sound keeps pace:
// a queue that keeps growing stays beyond for the rest of the run (about 12 s), while
// the delay a stall of the machine left is worked off in about as long as it lasted.
constexpr qint64 kLongestBeyondMs = 6000;
// The sound keeps pace while the output played at least this share of real time
// over the last second; below it the machine is not keeping up (the mixer starved of
// time, or the sound system itself stalled), which no bound on a queue can help.
constexpr double kPaceShare = 0.8;

struct PaceCase
{
    const char* name;
    bool bothChannels;
};

void PrintTo(const PaceCase& c, std::ostream* os)
{
    *os << c.name;
}

const PaceCase kPaceCases[] = {{"RxAAlone", false}, {"BothChannels", true}};

// How long the queues between the receiver and the sound stayed beyond their bounds
// while the sound kept pace, read from the test thread through the queues' and the
// output's own counters.
class QueueWatch
{
public:
    explicit QueueWatch(Controller* engine) : m_engine(engine) { m_clock.start(); }

    void look()
    {
        // The bound stands on half a second plus what one fetch brings.
        const double bound = StandingDelay::kBoundSeconds +
                             double(m_engine->main_channelizer->latestBlockLength()) / kReceiverRate;
        const double audioSlack = double(kAudioSlackBlocks * MultiSDR::AudioBlock) / kRate;
        bool beyond = double(m_engine->audioQueue->samples()) / kRate > bound + audioSlack;
        for (int channel = 0; channel < Controller::ChannelCount; ++channel) {
            const double waiting =
                double(m_engine->channelizer(channel)->queuedInputSamples()) / kReceiverRate;
            m_longestInputDelay = std::max(m_longestInputDelay, waiting);
            beyond = beyond || waiting > bound + kInputSlackSeconds;
        }
        m_deepestAudio = std::max(m_deepestAudio, m_engine->audioQueue->size());
        const qint64 now = m_clock.elapsed();
        const bool paced = keepingPace(now);
        // A stretch beyond the bounds is timed from the last moment the sound kept no pace.
        if (!beyond)
            m_beyondSince = -1;
        else if (m_beyondSince < 0 || !paced)
            m_beyondSince = now;
        if (m_beyondSince >= 0)
            m_longestBeyondMs = std::max(m_longestBeyondMs, now - m_beyondSince);
    }

    qint64 longestBeyondMs() const { return m_longestBeyondMs; }
    double longestInputDelay() const { return m_longestInputDelay; }
    int deepestAudio() const { return m_deepestAudio; }

private:
    bool keepingPace(qint64 now)
    {
        m_played.emplace_back(now, m_engine->audioOutput->blocksPlayed());
        while (now - m_played.front().first > 1000)
            m_played.pop_front();
        if (m_played.size() < 2 || now - m_played.front().first < 900)
            return false; // not a second seen yet
        const double seconds = double(now - m_played.front().first) / 1000;
        const double blocks = double(m_played.back().second - m_played.front().second);
        return blocks * MultiSDR::AudioBlock >= kPaceShare * seconds * kRate;
    }

    Controller* m_engine;
    QElapsedTimer m_clock;
    std::deque<std::pair<qint64, qint64>> m_played; // (ms, blocks played) over the last second
    qint64 m_beyondSince = -1;
    qint64 m_longestBeyondMs = 0;
    double m_longestInputDelay = 0;
    int m_deepestAudio = 0;
};

class ReceiverPace : public SyntheticEngineSoundTest, public ::testing::WithParamInterface<PaceCase>
{
protected:
    // The receiver at pace, the AM carrier in RX A (and in RX B), settled.
    void listenAtPace(const QString& pace)
    {
        h.receiver.setParam(QLatin1String(SyntheticScene::RealtimeParam), pace);
        h.listen(0, &h.demods[0].am, int(SyntheticScene::AmOffsetHz));
        if (GetParam().bothChannels)
            h.listen(1, &h.demods[1].am, int(SyntheticScene::AmOffsetHz));
        ASSERT_TRUE(playOn(output(), engineBlocksFor(1200)));
    }

    const AudioOutput& output() const { return *h.engine->audioOutput; }
    qint64 dropped() const { return h.engine->multiSdr->blocksDroppedForDelay(); }
};

TEST_P(ReceiverPace, AFastReceiverKeepsTheDelayBoundedAndTheSoundGoingOn)
{
    listenAtPace(kFastPace);
    if (HasFatalFailure())
        return;
    QueueWatch watch(h.engine.get());
    const LongestThreadWait processorWait;
    // Counted in audio the output took, played or, while the sound system stalls, discarded.
    const auto taken = [&] { return output().blocksPlayed() + output().blocksDiscarded(); };
    const qint64 target = taken() + engineBlocksFor(kFastRunMs);
    ASSERT_TRUE(waitFor(
        [&] {
            watch.look();
            return taken() >= target;
        },
        4 * kFastRunMs))
        << "the output stopped taking audio";
    EXPECT_LE(watch.longestBeyondMs(), kLongestBeyondMs)
        << "longest input delay " << watch.longestInputDelay() << " s, deepest audio queue "
        << watch.deepestAudio() << " blocks";
    // A mixer starved of processor time leaves the surplus waiting before the channels,
    // where with both on nothing bounds it: none may have reached the bound.
    if (!processorWait.starved())
        EXPECT_GT(dropped(), 0) << "the receiver's surplus reached the bound and was dropped";

    std::vector<float> heard;
    listenUnbrokenUnlessStarved(output(), long(kRate), &heard);
    if (HasFatalFailure() || IsSkipped())
        return;
    EXPECT_GT(tone::typicalToneAmplitude(heard, kRate, SyntheticScene::ToneHz), 0.05);
}

// At the receiver's own pace nothing waits long enough to be dropped.
TEST_P(ReceiverPace, AtTheReceiversOwnPaceNothingIsDropped)
{
    listenAtPace(QStringLiteral("1"));
    if (HasFatalFailure())
        return;
    expectNothingDroppedAtPace(*h.engine, 6000);
}

INSTANTIATE_TEST_SUITE_P(Channels, ReceiverPace, ::testing::ValuesIn(kPaceCases),
                         [](const ::testing::TestParamInfo<PaceCase>& info) { return info.param.name; });

} // namespace
