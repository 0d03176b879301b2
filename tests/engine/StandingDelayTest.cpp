// The bound on the sound's delay behind the receiver drops only what stands in a
// queue: what one fetch brings at once, or a delay that only passes through, is
// never dropped; a delay that stays above half a second plus a fetch for a second
// (and for two fetches, however long they are) is.
#include "engine/StandingDelay.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

struct Look
{
    qint64 atMs;
    double heldSeconds;
    bool drop; // expected
};

struct DelayCase
{
    const char* what;
    double fetchSeconds;
    std::vector<Look> looks;
};

// A queue at a receiver's own pace rises by a fetch and drains back between fetches.
std::vector<Look> atOwnPace(double standing, double fetch, qint64 periodMs, int fetches)
{
    std::vector<Look> looks;
    for (int f = 0; f < fetches; ++f) {
        looks.push_back({f * periodMs, standing + fetch, false});
        looks.push_back({f * periodMs + periodMs / 2, standing + fetch / 2, false});
        looks.push_back({f * periodMs + periodMs - 1, standing, false});
    }
    return looks;
}

TEST(StandingDelay, DropsOnlyWhatStandsAboveHalfASecondAndAFetchForASecond)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const DelayCase cases[] = {
        // 8 kS/s, three blocks of 1024 per fetch: 0.384 s at once on a standing 0.3 s.
        {"8 kS/s fetches at pace", 0.384, atOwnPace(0.3, 0.384, 384, 20)},
        {"2.048 MS/s fetches at pace", 0.064, atOwnPace(0.4, 0.064, 64, 60)},
        {"a stall's backlog that passes",
         0.064,
         {{0, 1.5, false}, {500, 1.0, false}, {900, 0.6, false}, {950, 0.5, false}, {1500, 1.0, false}}},
        {"a surplus that stands",
         0.1,
         {{0, 0.7, false}, {999, 0.61, false}, {1000, 0.61, true}, {1040, 0.65, true}, {1080, 0.6, false},
          {1100, 0.7, false}, {2100, 0.7, true}}},
        {"fetches longer than half a second: two fetches seen",
         1.5,
         {{0, 2.1, false}, {1000, 2.1, false}, {2999, 2.1, false}, {3000, 2.1, true}}},
        {"no fetch seen yet", 0, {{0, 0.51, false}, {1000, 0.51, true}}},
        {"a fetch size that is not a number counts as none", nan, {{0, 0.51, false}, {1000, 0.51, true}}},
        {"an endless fetch never drops", inf, {{0, 1e9, false}, {1000000, 1e9, false}}},
        {"a held time that is not a number never drops", 0.1, {{0, nan, false}, {2000, nan, false}}},
    };
    for (const DelayCase& c : cases) {
        SCOPED_TRACE(c.what);
        StandingDelay delay;
        for (const Look& look : c.looks)
            EXPECT_EQ(delay.exceeded(look.heldSeconds, c.fetchSeconds, look.atMs), look.drop)
                << "at " << look.atMs << " ms holding " << look.heldSeconds << " s";
    }
}

TEST(StandingDelay, AResetForgetsTheTimeAboveTheBound)
{
    StandingDelay delay;
    EXPECT_FALSE(delay.exceeded(2.0, 0.1, 0));
    delay.reset();
    EXPECT_FALSE(delay.exceeded(2.0, 0.1, 1000)) << "the second before the reset counted";
    EXPECT_TRUE(delay.exceeded(2.0, 0.1, 2000));
}

} // namespace
