// A server's radio contexts reach the program at most once per interval,
// newest first: the first at once, those within the interval after it held
// (a newer one replacing an older), the newest applied at the first frame once
// the interval is over.
#include "hardware/RadioContextPacer.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(RadioContextPacer, ContextsPassAtMostOncePerIntervalNewestFirst)
{
    constexpr qint64 I = RadioContextPacer::IntervalMs;
    struct Step
    {
        qint64 atMs;
        int offered; // the marker of a context that came; 0: a frame without one
        int applied; // the marker applied at this step; 0: none
    };
    const Step steps[] = {
        {1000, 1, 1},         // the first, at once
        {1000 + 50, 2, 0},    // within the interval: held
        {1000 + 100, 3, 0},   // ... replacing the one held
        {1000 + 150, 0, 0},   // a frame before the interval is over
        {1000 + I - 1, 0, 0}, // still within it
        {1000 + I, 0, 3},     // over: the newest held, never the older
        {1000 + I + 10, 0, 0},
        {1000 + I + 50, 4, 0},
        {1000 + 2 * I - 10, 5, 0},
        {1000 + 2 * I, 6, 6}, // the interval after the last one is over: at once, the held ones never
        {1000 + 2 * I + 5, 0, 0},
        {9000, 7, 7}, // after a quiet while, at once
        {9000, 0, 0},
    };
    qint64 now = 0;
    std::vector<int> applied;
    RadioContextPacer pacer([&](const remote_rf_context& context) { applied.push_back(int(context.marker)); },
                            [&] { return now; });
    for (const Step& step : steps) {
        SCOPED_TRACE(testing::Message() << "at " << step.atMs << " ms");
        now = step.atMs;
        const size_t before = applied.size();
        if (step.offered != 0) {
            remote_rf_context context{};
            context.marker = step.offered;
            pacer.offer(context);
        } else {
            pacer.poll();
        }
        if (step.applied == 0) {
            EXPECT_EQ(applied.size(), before);
        } else {
            ASSERT_EQ(applied.size(), before + 1);
            EXPECT_EQ(applied.back(), step.applied);
        }
    }
}

} // namespace
