// Tuning while a raw-RF recording plays: every request is measured from the
// recording's centre and rate, never from the live receiver's; a request
// beyond the recording's band is refused (a recording cannot be retuned) and
// the live receiver never moves; the rate in force is the recording's.
#include "engine/Channelizer.h"
#include "engine/Controller.h"

#include "HeldPlayback.h"
#include "QueuedSpy.h"
#include "WaitFor.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

class PlaybackTuning : public HeldPlayback
{
protected:
    void SetUp() override
    {
        HeldPlayback::SetUp();
        ASSERT_TRUE(play());
        // The first block brings the recording's centre and rate; the player then holds.
        ASSERT_TRUE(waitFor([&] {
            return engine.getRxCenterFreq() == Recorded && engine.channelizer(0)->inputRate() == RecordedRate;
        }));
    }
};

TEST_F(PlaybackTuning, RequestsAreMeasuredFromTheRecordingAndNeverRetuneTheReceiver)
{
    QueuedSpy rates(&engine, &Controller::MSG_SamplingRateChanged);
    const int retunesBefore = receiver.retunes.load();
    constexpr int Inside = 300000;
    constexpr int Beyond = 600000; // within the receiver's band, not the recording's
    const struct
    {
        const char* what;
        std::function<int()> request;
        int accepted;
        int offsetAfter;
    } cases[] = {
        {"a click inside the recording's band", [&] { return engine.tuneChannel(Recorded, Inside, 0); }, 1,
         Inside},
        {"a click beyond it", [&] { return engine.tuneChannel(Recorded, Beyond, 0); }, 0, 0},
        {"an offset beyond it", [&] { return engine.setRxOffset(Beyond, 0); }, 0, 0},
        {"a frequency beyond it", [&] { return engine.setAbsoluteRxFreq(Recorded + Beyond, 0); }, 0, 0},
        {"a step beyond it",
         [&] {
             engine.setStepSize(Beyond, 0);
             engine.stepUp(0);
             return int(engine.getRxOffset(0) != 0);
         },
         0, 0},
        {"a centre for the receiver",
         [&] {
             engine.setHwCenterFreq(Centre + 5000000, true);
             return int(receiver.retunes.load() != retunesBefore);
         },
         0, 0},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(engine.setRxOffset(0, 0), 1);
        EXPECT_EQ(c.request(), c.accepted) << c.what;
        EXPECT_EQ(engine.getRxOffset(0), c.offsetAfter) << c.what;
        EXPECT_EQ(engine.getRxCenterFreq(), Recorded) << c.what;
        EXPECT_EQ(receiver.getRxCenterFreq(), Centre) << c.what;
        EXPECT_EQ(receiver.retunes.load(), retunesBefore) << c.what;
    }

    // The rate in force is the recording's, and the live one is never announced.
    EXPECT_EQ(engine.getSampleRate(), RecordedRate);
    serveEventsPast(20);
    for (const QVariantList& rate : rates.calls())
        EXPECT_EQ(rate.at(0).toInt(), RecordedRate);
    EXPECT_EQ(engine.channelizer(0)->inputRate(), RecordedRate);
}

} // namespace
