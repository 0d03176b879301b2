#include "map/geo/GeoTools.h"
#include "ProgramLog.h"
#include "SrtmTestTiles.h"
#include "TempWorkDir.h"
#include "map/terrain/SRTMReader.h"
#include "map/terrain/TerrainGrid.h"

#include <QDir>
#include <QSignalSpy>
#include <gtest/gtest.h>

// The station service is one per process: the first of these tests sees it
// fresh when the tests run one per process (as CTest runs them) or in this order.

TEST(GeoTools, StartsAtZeroWithTheDefaultFolderAndNoGrid)
{
    GeoTools& tools = GeoTools::instance();
    EXPECT_EQ(&tools, &GeoTools::instance());
    EXPECT_EQ(tools.getStationPosition(), Position(0.0, 0.0, 0.0));
    EXPECT_EQ(tools.getDemPath(), "./DEM");
    EXPECT_EQ(tools.terrainGrid(), nullptr);
    EXPECT_EQ(tools.parent(), nullptr);
}

TEST(GeoTools, FirstLocationBuildsTheGridOnceAroundIt)
{
    TempWorkDir work;
    ASSERT_TRUE(QDir().mkpath("DEM"));
    ASSERT_TRUE(SrtmTestTiles::write(work.file("DEM/N45E004.hgt")));
    ASSERT_TRUE(SrtmTestTiles::write(work.file("DEM/N50E010.hgt")));
    GeoTools& tools = GeoTools::instance();
    tools.setDemPath(work.file("DEM"));

    tools.setStationLocation(4.2, 45.3);
    TerrainGrid* grid = tools.terrainGrid();
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->columns(), 1333);
    EXPECT_EQ(grid->demPath(), work.file("DEM"));
    // Making the grid read nothing: its first user loads the tiles.
    EXPECT_FALSE(grid->lockReader()->hasTile("N45E004.hgt"));
    grid->loadTiles();
    EXPECT_TRUE(grid->lockReader()->hasTile("N45E004.hgt"));

    QSignalSpy moved(&tools, &GeoTools::SIG_StationLocationChanged);
    tools.setStationLocation(10.5, 50.5);
    EXPECT_EQ(moved.count(), 1);
    EXPECT_EQ(tools.terrainGrid(), grid);
    grid->loadTiles();
    EXPECT_FALSE(grid->lockReader()->hasTile("N50E010.hgt"));
    EXPECT_EQ(grid->centre(), Position(10.5, 50.5, 0.0));
}

namespace {

// The station service's clock for the life of the object, set by the test; the
// steady clock again after.
class StationClock
{
public:
    qint64 nowMs;

    // Far beyond any time the service logged at before.
    StationClock() : nowMs(nextStart += 1000000000000LL)
    {
        GeoTools::instance().setClock([this] { return nowMs; });
    }
    ~StationClock() { GeoTools::instance().setClock(steadyClockMs); }
    StationClock(const StationClock&) = delete;
    StationClock& operator=(const StationClock&) = delete;

private:
    static inline qint64 nextStart = 0;
};

} // namespace

TEST(GeoTools, LocationIsStoredLoggedAndAnnouncedLatitudeFirst)
{
    TempWorkDir work;
    ProgramLog::capture();
    StationClock clock;
    GeoTools& tools = GeoTools::instance();
    tools.setDemPath(work.file("DEM"));
    QSignalSpy moved(&tools, &GeoTools::SIG_StationLocationChanged);

    tools.setStationLocation(2.5, 48.8);
    EXPECT_EQ(tools.getStationPosition(), Position(2.5, 48.8, 0.0));
    ASSERT_EQ(moved.count(), 1);
    EXPECT_EQ(moved.at(0).at(0).toDouble(), 48.8);
    EXPECT_EQ(moved.at(0).at(1).toDouble(), 2.5);

    // The same place again is announced again.
    tools.setStationLocation(2.5, 48.8);
    EXPECT_EQ(moved.count(), 2);

    clock.nowMs += GeoTools::MoveLogEveryMs;
    tools.setStationLocation(-0.123456789, 51.987654321);
    const QString log = ProgramLog::text();
    // (A move an earlier test made since its line counts in the first line.)
    EXPECT_TRUE(log.contains("[Trace] {kv3lab} GeoTools::setStationLocation(2.5,48.8)")) << log.toStdString();
    EXPECT_TRUE(
        log.contains("GeoTools::setStationLocation(-0.123457,51.9877), 2 moves since the line before\n"))
        << log.toStdString();
}

// A station that moves on every fix or report is announced at every move, and
// logged at the first and then at most once a minute, each line with the moves
// since the line before.
TEST(GeoTools, AStationThatKeepsMovingIsLoggedAtMostOnceAMinute)
{
    TempWorkDir work;
    ProgramLog::capture();
    StationClock clock;
    GeoTools& tools = GeoTools::instance();
    QSignalSpy moved(&tools, &GeoTools::SIG_StationLocationChanged);
    const QString prefix = QStringLiteral("GeoTools::setStationLocation(");
    auto linesAfter = [&](int before) { return ProgramLog::messages().filter(prefix).mid(before); };
    auto text = [](const QStringList& lines) { return lines.join('\n').toStdString(); };

    // The first move is logged (with the moves an earlier test made since its line).
    int before = ProgramLog::messages().filter(prefix).size();
    tools.setStationLocation(1.0, 45.0);
    ++clock.nowMs;
    ASSERT_EQ(linesAfter(before).size(), 1);
    EXPECT_TRUE(linesAfter(before).at(0).startsWith(prefix + "1,45)")) << text(linesAfter(before));

    struct Step
    {
        qint64 afterMs; // since the step before
        int moves;      // one every millisecond, at longitudes 1, 2, ...
        const char* line;
    };
    const Step steps[] = {
        {0, 999, nullptr},
        {GeoTools::MoveLogEveryMs - 1001, 1, nullptr}, // a minute after the line, less a millisecond
        {0, 5, "1,45), 1001 moves since the line before"},
        {3 * GeoTools::MoveLogEveryMs, 1, "1,45), 5 moves since the line before"},
    };
    int announced = 1;
    for (const Step& step : steps) {
        clock.nowMs += step.afterMs;
        before = ProgramLog::messages().filter(prefix).size();
        for (int i = 1; i <= step.moves; ++i, ++clock.nowMs)
            tools.setStationLocation(i, 45.0);
        announced += step.moves;
        ASSERT_EQ(moved.count(), announced);
        EXPECT_EQ(text(linesAfter(before)), step.line != nullptr ? text({prefix + step.line}) : "")
            << step.moves << " moves";
    }
}
