#include "engine/audio/PlaybackBuffering.h"

#include <gtest/gtest.h>

TEST(PlaybackBuffering, TheBufferHoldsABlockAndAMarginWithinTheCeiling)
{
    struct Case
    {
        int blockMs;
        int bufferMs;
    };
    for (const Case& c :
         {Case{5, 5 + PlaybackBuffering::kMarginMs}, Case{43, 43 + PlaybackBuffering::kMarginMs},
          Case{0, 1 + PlaybackBuffering::kMarginMs}, Case{-20, 1 + PlaybackBuffering::kMarginMs},
          Case{500, PlaybackBuffering::kMaxBufferMs}})
        EXPECT_EQ(PlaybackBuffering(c.blockMs).bufferMs(), c.bufferMs) << c.blockMs;
}

TEST(PlaybackBuffering, UnderrunsWhileAudioComesGrowTheBufferUpToTheCeiling)
{
    PlaybackBuffering buffering(5);
    int expected = 5 + PlaybackBuffering::kMarginMs;
    while (expected + PlaybackBuffering::kGrowthMs <= PlaybackBuffering::kMaxBufferMs) {
        ASSERT_TRUE(buffering.underrun(40));
        expected += PlaybackBuffering::kGrowthMs;
        ASSERT_EQ(buffering.bufferMs(), expected);
    }
    // The last step stops at the ceiling, and the buffer grows no further.
    EXPECT_EQ(buffering.underrun(40), expected != PlaybackBuffering::kMaxBufferMs);
    EXPECT_EQ(buffering.bufferMs(), PlaybackBuffering::kMaxBufferMs);
    EXPECT_FALSE(buffering.underrun(40));
    EXPECT_EQ(buffering.bufferMs(), PlaybackBuffering::kMaxBufferMs);
}

TEST(PlaybackBuffering, AnUnderrunAfterAPauseInTheAudioLeavesTheBuffer)
{
    for (const qint64 gapMs : {qint64(PlaybackBuffering::kMaxBufferMs + 1), qint64(2000), qint64(1) << 40}) {
        PlaybackBuffering buffering(5);
        EXPECT_FALSE(buffering.underrun(gapMs)) << gapMs;
        EXPECT_EQ(buffering.bufferMs(), 5 + PlaybackBuffering::kMarginMs) << gapMs;
    }
}

// The output writes the lead once the device opens; the one after the device ran dry
// the device writes itself, ahead of the audio that came next: a second one here would
// double the silence.
TEST(PlaybackBuffering, TheBlocksStartAMarginAheadOnceTheDeviceOpens)
{
    PlaybackBuffering buffering(43);
    EXPECT_EQ(buffering.takeLeadMs(), 0) << "nothing opened yet";
    buffering.opened();
    EXPECT_EQ(buffering.takeLeadMs(), PlaybackBuffering::kMarginMs);
    EXPECT_EQ(buffering.takeLeadMs(), 0) << "while the blocks keep coming";
    // Dry while audio comes (the buffer grows) and after a pause (it does not).
    for (const qint64 gapMs : {qint64(40), qint64(2000)}) {
        buffering.underrun(gapMs);
        EXPECT_EQ(buffering.takeLeadMs(), 0) << gapMs;
    }
}

// A receiver hands over its samples a fetch at a time: the longer the fetch, the later
// the next one may come, and the lead the blocks start with, which the first buffer
// holds beside a block, is a margin and a quarter of the fetch (bounded), so that a
// receiver at its own pace needs no growing steps.
TEST(PlaybackBuffering, TheFirstBufferHoldsABlockAndALeadSizedFromTheFetch)
{
    struct Case
    {
        int fetchMs;
        int leadMs;
    };
    const int margin = PlaybackBuffering::kMarginMs;
    const int longestLead = PlaybackBuffering::kMaxLeadMs;
    for (const Case& c : {Case{0, margin}, Case{-50, margin}, Case{64, margin + 16}, Case{75, margin + 18},
                          Case{384, margin + 96}, Case{100000, longestLead}}) {
        PlaybackBuffering buffering(43, c.fetchMs);
        EXPECT_EQ(buffering.leadMs(), c.leadMs) << c.fetchMs;
        EXPECT_EQ(buffering.bufferMs(), 43 + c.leadMs) << c.fetchMs;
        EXPECT_LE(buffering.bufferMs(), PlaybackBuffering::kMaxBufferMs) << c.fetchMs;
        buffering.opened();
        EXPECT_EQ(buffering.takeLeadMs(), c.leadMs) << c.fetchMs;
    }
    // A block too long for the ceiling keeps the lead within it.
    EXPECT_EQ(PlaybackBuffering(500, 384).bufferMs(), PlaybackBuffering::kMaxBufferMs);
}
