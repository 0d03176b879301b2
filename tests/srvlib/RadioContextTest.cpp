// What a server's radio context changes: each value passed on only when it is
// one the program can use, and a later context only for what moved.
#include "srvlib/PeerBounds.h"
#include "srvlib/RadioContextTracker.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// Both are float values that a server's context can carry in any float field. The cases use them
// to check that a value which is not finite is never passed on.
constexpr float kNan = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// contextOf builds a context for the tests from the six fields they vary. The tracker receives the
// marker, the centre in Hz, the rate, the station position in degrees and the antenna azimuth
// exactly as given here.
remote_rf_context contextOf(int64_t marker, int64_t centre, float rate, float longitude, float latitude,
                            float azimuth)
{
    // Value-initialisation zeroes every member not set below, so a case's outcome rests only on
    // the six given values.
    remote_rf_context context{};
    context.marker = marker;
    context.rx_center = centre;
    context.rate = rate;
    context.longitude = longitude;
    context.latitude = latitude;
    context.azimuth = azimuth;
    return context;
}

} // namespace

// A first context sets everything it holds in range, each value on its own.
TEST(RadioContext, AFirstContextPassesOnEachValueInRange)
{
    // Case holds the expected outcome of the first context a new tracker takes. It gives whether
    // to retune and to which centre, and the rate passed on (0 where the rate is not one the
    // program knows). It also gives whether the station moves, whether the antenna turns, and the
    // wrapped azimuth.
    struct Case
    {
        const char* what;
        remote_rf_context context;
        bool retune;
        int64_t centre;
        int rate;
        bool moveStation;
        bool turnAntenna;
        float azimuth;
    };
    // Worked wraps: -10 gives 350; 725 gives 725 - 720 = 5; -725 gives -5, then 355. An
    // out-of-range centre (negative, or 1 Hz past 1 THz) makes the whole context ignored, not just
    // the centre. A bad rate, position or azimuth only drops that value. 48000.7 is expected back
    // as 48000, so a fraction of a sample per second is dropped.
    const Case cases[] = {
        {"all sound", contextOf(1, 145800000, 48000.7f, -1.5f, 48.25f, 120.0f), true, 145800000, 48000, true,
         true, 120.0f},
        {"centre above 1 THz: ignored", contextOf(1, kMaxServerFrequencyHz + 1, 48000, -1.5f, 48.25f, 120.0f),
         false, 0, 0, false, false, 0.0f},
        {"negative centre: ignored", contextOf(1, -1, 48000, -1.5f, 48.25f, 120.0f), false, 0, 0, false, false,
         0.0f},
        {"centre 1 THz", contextOf(1, kMaxServerFrequencyHz, 48000, -1.5f, 48.25f, 0.0f), true,
         kMaxServerFrequencyHz, 48000, true, true, 0.0f},
        {"rate not a number", contextOf(1, 145800000, kNan, 0, 0, 0), true, 145800000, 0, true, true, 0.0f},
        {"rate 1: not known", contextOf(1, 145800000, 1.0f, 0, 0, 0), true, 145800000, 0, true, true, 0.0f},
        {"rate 999: not known", contextOf(1, 145800000, 999.0f, 0, 0, 0), true, 145800000, 0, true, true, 0.0f},
        {"rate 2 GS/s: not known", contextOf(1, 145800000, 2e9f, 0, 0, 0), true, 145800000, 0, true, true, 0.0f},
        {"rate 1 GS/s", contextOf(1, 145800000, 1e9f, 0, 0, 0), true, 145800000, 1000000000, true, true, 0.0f},
        {"longitude 181", contextOf(1, 145800000, 48000, 181.0f, 45.0f, 0), true, 145800000, 48000, false, true,
         0.0f},
        {"latitude -90.5", contextOf(1, 145800000, 48000, 0, -90.5f, 0), true, 145800000, 48000, false, true,
         0.0f},
        {"longitude not a number", contextOf(1, 145800000, 48000, kNan, 45.0f, 0), true, 145800000, 48000, false,
         true, 0.0f},
        {"latitude infinite", contextOf(1, 145800000, 48000, 2.0f, kInf, 0), true, 145800000, 48000, false, true,
         0.0f},
        {"poles and date line", contextOf(1, 145800000, 48000, -180.0f, 90.0f, 0), true, 145800000, 48000, true,
         true, 0.0f},
        {"azimuth -10", contextOf(1, 145800000, 48000, 0, 0, -10.0f), true, 145800000, 48000, true, true,
         350.0f},
        {"azimuth 725", contextOf(1, 145800000, 48000, 0, 0, 725.0f), true, 145800000, 48000, true, true, 5.0f},
        {"azimuth -725", contextOf(1, 145800000, 48000, 0, 0, -725.0f), true, 145800000, 48000, true, true,
         355.0f},
        {"azimuth 360", contextOf(1, 145800000, 48000, 0, 0, 360.0f), true, 145800000, 48000, true, true, 0.0f},
        {"azimuth just below 0", contextOf(1, 145800000, 48000, 0, 0, -1e-8f), true, 145800000, 48000, true, true,
         0.0f},
        {"azimuth not a number", contextOf(1, 145800000, 48000, 0, 0, kNan), true, 145800000, 48000, true, false,
         0.0f},
        {"azimuth infinite", contextOf(1, 145800000, 48000, 0, 0, -kInf), true, 145800000, 48000, true, false,
         0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh tracker for each case, so every context here is a first one.
        RadioContextTracker tracker;
        // The station is at longitude 10 and latitude 20, and the antenna at 0 degrees. "azimuth
        // 360" still expects a turn to 0 although the antenna is already there, so a first context
        // turns the antenna whatever its current azimuth.
        const RadioContextChanges changes = tracker.take(c.context, 10.0, 20.0, 0.0f);
        EXPECT_EQ(changes.retune, c.retune);
        EXPECT_EQ(changes.centre, c.centre);
        EXPECT_EQ(changes.rate, c.rate);
        EXPECT_EQ(changes.moveStation, c.moveStation);
        if (c.moveStation) {
            // Compared exactly as doubles: the tests expect the float position to be passed on
            // unrounded.
            EXPECT_EQ(changes.longitude, double(c.context.longitude));
            EXPECT_EQ(changes.latitude, double(c.context.latitude));
        }
        EXPECT_EQ(changes.turnAntenna, c.turnAntenna);
        // The azimuth is only checked when the antenna turns. It is compared within 1e-3 because
        // wrapping is float arithmetic; -1e-8 plus 360 rounds to 360.0f in float, yet 0 is
        // expected.
        if (c.turnAntenna)
            EXPECT_NEAR(changes.azimuth, c.azimuth, 1e-3f);
    }
}

// Azimuths of any size come into [0, 360).
TEST(RadioContext, AzimuthsOfAnySizeWrapIntoOneTurn)
{
    // The inputs are the extremes of float (about ±3.4e38), values below the normal range
    // (±1e-40), and ±359.99998. Adding or subtracting 360 to some of these would round to exactly
    // 360.
    for (float degrees : {1e30f, -1e30f, 3.4e38f, -3.4e38f, 359.99998f, -359.99998f, 1e-40f, -1e-40f}) {
        // It starts at -1 so that a call which returns true without writing a result fails the
        // check of 0 or more.
        float wrapped = -1.0f;
        ASSERT_TRUE(wrapAzimuth(degrees, &wrapped)) << degrees;
        EXPECT_GE(wrapped, 0.0f) << degrees;
        EXPECT_LT(wrapped, 360.0f) << degrees;
    }
}

// A later context passes on only what moved, measured against where the
// station and the antenna are now; one it ignores is not kept.
TEST(RadioContext, ALaterContextPassesOnWhatMoved)
{
    // Step pairs one context with where the station and antenna are when it arrives, and the three
    // changes expected from it.
    struct Step
    {
        const char* what;
        remote_rf_context context;
        double stationLongitude, stationLatitude;
        float antennaAzimuth;
        bool retune, moveStation, turnAntenna;
    };
    // Trace: step two repeats marker 1 and is ignored whatever it holds. Step three moves latitude
    // by 0.005 and the azimuth by 1 degree; neither passes. Step four has the same values, but the
    // station is now 0.5 degree and the antenna 21 degrees away, so both move. Step six is refused
    // for its centre of -5. Its marker 5 is not kept, so step seven with marker 5 is taken: 481
    // wraps to 121 against the antenna's 100. Step eight wraps to 121, where the antenna already
    // is.
    const Step steps[] = {
        {"first", contextOf(1, 145800000, 48000, -1.5f, 48.25f, 120.0f), 0, 0, 0, true, true, true},
        {"same marker, other values", contextOf(1, 1000, 48000, 10.0f, 10.0f, 10.0f), -1.5, 48.25, 120.0f, false,
         false, false},
        {"a move below 0.01 degree, 1 degree off", contextOf(2, 145800000, 48000, -1.5f, 48.255f, 121.0f), -1.5,
         48.25, 120.0f, false, false, false},
        {"the station and antenna elsewhere now", contextOf(3, 145800000, 48000, -1.5f, 48.25f, 121.0f), -1.0,
         48.25, 100.0f, false, true, true},
        {"the centre moved", contextOf(4, 145850000, 48000, -1.5f, 48.25f, 121.0f), -1.5, 48.25, 121.0f, true,
         false, false},
        {"a centre out of range", contextOf(5, -5, 48000, 3.0f, 3.0f, 3.0f), -1.5, 48.25, 121.0f, false, false,
         false},
        {"the same marker after it: taken", contextOf(5, 145850000, 48000, -1.5f, 48.25f, 481.0f), -1.5, 48.25,
         100.0f, false, false, true},
        {"an azimuth a turn further", contextOf(6, 145850000, 48000, -1.5f, 48.25f, 481.0f), -1.5, 48.25, 121.0f,
         false, false, false},
    };
    // One tracker for all steps, so each take is measured against what the earlier ones kept.
    RadioContextTracker tracker;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        const RadioContextChanges changes =
            tracker.take(s.context, s.stationLongitude, s.stationLatitude, s.antennaAzimuth);
        EXPECT_EQ(changes.retune, s.retune);
        EXPECT_EQ(changes.moveStation, s.moveStation);
        EXPECT_EQ(changes.turnAntenna, s.turnAntenna);
    }
}
