// Which fixes the GPS log takes over a simulated day of fixes, one a second:
// a receiver standing still, whose fix wanders within its precision, fills
// the log with a line a minute; a moving one with a line for each move beyond
// its precision.
#include "map/gps/GpsLogPace.h"

#include "map/gps/NmeaParser.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

constexpr qint64 kSecond = 1000;
constexpr int kDay = 24 * 3600;
const Position kStart(11.5, 48.1);

// The fix at second s of the day.
using Walk = std::function<Position(int s)>;

// Wanders within metres of the start, a new place each second.
Walk wanderWithin(double metres)
{
    return [metres](int s) {
        const double distance = metres * std::fabs(std::sin(s * 0.7)), bearing = s * 1.3;
        return kStart.flatOffsetToPosition(
            QPointF(distance * std::sin(bearing), distance * std::cos(bearing)));
    };
}

// Goes north at a steady speed.
Walk goNorth(double metresPerSecond)
{
    return [metresPerSecond](int s) { return kStart.flatOffsetToPosition(QPointF(0, metresPerSecond * s)); };
}

} // namespace

TEST(GpsLogPace, TheLogTakesAStandingReceiverAMinuteAndAMovingOneAtEachMoveBeyondItsPrecision)
{
    struct Case
    {
        const char* name;
        quint32 hdop; // hundredths, or NmeaFix::NoHdop
        Walk walk;
        int fewestLines;
        int mostLines;
    };
    const Case cases[] = {
        {"standing, HDOP 0.9 (4.5 m), wandering 4 m", 90, wanderWithin(4), kDay / 60, kDay / 60 + 1},
        {"standing, no HDOP told (5 m), wandering 4.5 m", NmeaFix::NoHdop, wanderWithin(4.5), kDay / 60,
         kDay / 60 + 1},
        {"standing, HDOP 0 (taken as 0.5: 2.5 m), wandering 2 m", 0, wanderWithin(2), kDay / 60,
         kDay / 60 + 1},
        // 1.4 m/s against 5 m on either fix: a line every eighth second.
        {"walking, HDOP 1", 100, goNorth(1.4), kDay / 8, kDay / 8 + kDay / 60},
        {"driving, HDOP 1", 100, goNorth(20), kDay, kDay},
    };
    for (const Case& c : cases) {
        GpsLogPace pace;
        const double precision = GpsLogPace::precisionMetres(c.hdop);
        int lines = 0;
        for (int s = 0; s < kDay; ++s)
            lines += pace.take(c.walk(s), precision, s * kSecond) ? 1 : 0;
        EXPECT_GE(lines, c.fewestLines) << c.name;
        EXPECT_LE(lines, c.mostLines) << c.name;
    }
}

// A receiver (or whatever sits on the port) reporting ten fixes a second
// while the station drives: the log takes a line a second, not ten.
TEST(GpsLogPace, AMovingReceiverIsLoggedAtMostOnceASecondHoweverOftenItReports)
{
    GpsLogPace pace;
    const double precision = GpsLogPace::precisionMetres(100);
    int lines = 0;
    for (int tenth = 0; tenth < 600; ++tenth) {
        const Position fix = kStart.flatOffsetToPosition(QPointF(0, 2.0 * tenth)); // 20 m/s
        lines += pace.take(fix, precision, tenth * kSecond / 10) ? 1 : 0;
    }
    EXPECT_EQ(lines, 60);
}
