// The map panel on a real engine attached to the test receiver, with a small
// beacon database, offline tiles (the network layer's server refuses) and
// generated terrain.
#include "DemUIFixture.h"
#include "SrtmTestTiles.h"
#include "WaitFor.h"
#include "core/AntennaSystem.h"
#include "engine/FrequencyConverter.h"
#include "lists/dbUserFreq.h"
#include "map/geo/GeoTools.h"
#include "map/graphics/MapGraphicsView.h"
#include "map/terrain/SRTMReader.h"
#include "map/terrain/TerrainGrid.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QTextBrowser>
#include <QTimer>
#include <qwt_plot.h>
#include <qwt_plot_curve.h>
#include <qwt_scale_div.h>

#include <cmath>

TEST_F(DemUITest, TheReceiverWindowFollowsEitherChannelAndTheSwitchesFilter)
{
    panel->setController(&engine);
    panel->SLOT_VantorSpot("IN", 45.0, 6.0, 100.5, 0);
    panel->SLOT_VantorSpot("OUT", 45.0, 6.0, 145.0, 0);
    panel->SLOT_VantorSpot("HF", 45.0, 6.0, 7.1, 0);
    ASSERT_EQ(objects.size(), 3);
    // Receiver range 24..1766 MHz: the HF spot is outside it.
    EXPECT_TRUE(visible("IN"));
    EXPECT_TRUE(visible("OUT"));
    EXPECT_FALSE(visible("HF"));

    // "Par frequence" before any retune: the receiver's window at attachment, around 145 MHz.
    QList<QCheckBox*> boxes = panel->findChildren<QCheckBox*>();
    ASSERT_EQ(boxes.size(), 2);
    QCheckBox* byFrequency = boxes[0];
    ASSERT_EQ(byFrequency->text(), "Par frequence");
    byFrequency->click();
    ASSERT_TRUE(waitFor([&] { return !visible("IN"); }));
    EXPECT_TRUE(visible("OUT"));

    // A retune reported by channel 1 moves the window too.
    emit engine.MSG_ChannelizerIsRetuned(100000000, 0, 1);
    ASSERT_TRUE(waitFor([&] { return visible("IN"); }));
    EXPECT_FALSE(visible("OUT"));
    // The same centre from channel 0 keeps it.
    emit engine.MSG_ChannelizerIsRetuned(100000000, 0, 0);
    serveEventsPast(50);
    EXPECT_TRUE(visible("IN"));

    // Band selection applies only without the frequency switch.
    byFrequency->click();
    ASSERT_TRUE(waitFor([&] { return visible("OUT"); }));
    panel->SLOT_BandSelected(144000000, 146000000);
    EXPECT_FALSE(visible("IN"));
    EXPECT_TRUE(visible("OUT"));
    panel->SLOT_BandSelected(-1, -1);
    EXPECT_TRUE(visible("IN"));
}

// The map draws the memories RX A can reach, up to half the rate beyond the
// receiver's highest centre.
TEST_F(DemUITest, MemoriesRxACanReachAreDrawn)
{
    SqliteFile memories(dir.file("db/mylist.sqlite"), "MY");
    memories.exec(dbUserFreq::createTableStatement());
    const qint64 reach = receiver.maxCentre + Rate / 2;
    const struct
    {
        const char* name;
        qint64 frequency;
        bool drawn;
    } rows[] = {{"INSIDE", Centre, true}, {"REACHED", reach, true}, {"BEYOND", reach + 1, false}};
    for (const auto& row : rows)
        memories.exec("insert into FREQS (FREQ, CALLSIGN, LAT, LON, COLOR) values (?, ?, 45.5, 5.5, 'red')",
                      {row.frequency, row.name});
    panel->setController(&engine);
    ASSERT_TRUE(waitFor([&] { return object("INSIDE") != nullptr; }));
    serveEventsPast(100); // the filters applied after the objects came
    for (const auto& row : rows) {
        EXPECT_EQ(object(row.name) != nullptr, row.drawn) << row.name;
        if (row.drawn && object(row.name) != nullptr)
            EXPECT_TRUE(visible(row.name)) << row.name;
    }
}

// A station that keeps moving (a server walking its position) is followed by
// the view at most once per interval, to its newest place: each recentre
// loads a screen of tiles.
TEST_F(DemUITest, AStationThatKeepsMovingIsFollowedAtMostOncePerIntervalToItsNewestPlace)
{
    qint64 now = 0;
    panel->setClock([&now] { return now; });
    auto* view = panel->findChild<MapGraphicsView*>();
    auto* follow = panel->findChild<QTimer*>("stationFollow");
    ASSERT_NE(view, nullptr);
    ASSERT_NE(follow, nullptr);
    const auto centredOn = [view](double longitude, double latitude) {
        const QPointF centre = view->center();
        return std::abs(centre.x() - longitude) < 0.01 && std::abs(centre.y() - latitude) < 0.01;
    };
    // The station's moves reach the panel through queued calls.
    const auto moveStation = [this](double longitude, double latitude) {
        GeoTools::instance().setStationLocation(longitude, latitude);
        QCoreApplication::sendPostedEvents(panel.get(), QEvent::MetaCall);
    };

    moveStation(5.0, 45.0);
    EXPECT_TRUE(centredOn(5.0, 45.0)) << "the first move is followed at once";

    // A degree a step, twenty steps within the interval: the view stays.
    for (int step = 1; step <= 20; ++step)
        moveStation(5.0 + step, 45.0);
    EXPECT_TRUE(centredOn(5.0, 45.0));
    ASSERT_TRUE(follow->isActive());

    // Once the interval is over the view goes to the newest place, and waits
    // for the next move.
    now += DemUI::FollowStationEveryMs;
    follow->start(0);
    ASSERT_TRUE(waitFor([&] { return centredOn(25.0, 45.0); }));
    EXPECT_FALSE(follow->isActive());
    moveStation(26.0, 45.0);
    EXPECT_TRUE(centredOn(25.0, 45.0));
    EXPECT_TRUE(follow->isActive());
}

TEST_F(DemUITest, DatabaseBeaconsOnePerCallsignAndNoAircraftBandFarAway)
{
    GeoTools::instance().setStationLocation(6.0, 45.0);
    addBeacon("F1AAA", 432000000, 45.1, 6.1);
    addBeacon("F1AAA", 144400000, 45.1, 6.1);
    addBeacon("FAR2M", 145000000, 47.0, 6.0);  // about 222 km
    addBeacon("FARAIR", 120000000, 47.0, 6.0);
    addBeacon("NEARAIR", 120000000, 45.2, 6.0);
    addBeacon("LOW", 1000000, 45.2, 6.0); // below the receiver's range
    panel->setController(&engine);
    ASSERT_TRUE(waitFor([&] { return objects.size() == 3; }));
    serveEventsPast(100);
    ASSERT_EQ(objects.size(), 3);
    EXPECT_EQ(object("F1AAA")->row()->FREQ, 144400000u);
    EXPECT_NE(object("FAR2M"), nullptr);
    EXPECT_NE(object("NEARAIR"), nullptr);
}

TEST_F(DemUITest, ASpotMovesItsObjectAndChangesItsFrequencyToTheNearestHertz)
{
    panel->setController(&engine);
    panel->SLOT_VantorSpot("F4XYZ", 45.0, 6.0, 144.3, 0);
    panel->SLOT_VantorSpot("OTHER", 45.0, 6.0, 432.1, 0);
    panel->SLOT_VantorSpot("F4XYZ", 46.5, 7.25, 1.001, 0);
    ASSERT_EQ(objects.size(), 2);
    BeaconMapObject* spot = object("F4XYZ");
    EXPECT_EQ(spot->pos(), QPointF(7.25, 46.5));
    EXPECT_EQ(spot->row()->FREQ, 1001000u);
    // Now below the receiver's range.
    EXPECT_FALSE(spot->isVisible());
}

// A server that spots without end leaves the newest 500 spots on the map; a
// selection of a spot that leaves meanwhile is still described.
TEST_F(DemUITest, AFloodOfSpotsKeepsTheNewestOnTheMap)
{
    panel->setController(&engine);
    panel->SLOT_VantorSpot("S0", 45.0, 6.0, 144.0, 0);
    emit onMap<BeaconMapObject>().first()->SIG_isSelected();
    for (int i = 1; i < 600; ++i)
        panel->SLOT_VantorSpot(QStringLiteral("S%1").arg(i), 45.0, 6.0, 144.0 + i * 0.001, 0);
    const QList<BeaconMapObject*> shown = onMap<BeaconMapObject>();
    ASSERT_EQ(shown.size(), 500);
    EXPECT_EQ(shown.first()->row()->CALLSIGN, "S100");
    EXPECT_EQ(shown.last()->row()->CALLSIGN, "S599");
    auto* pane = panel->findChild<QTextBrowser*>();
    ASSERT_TRUE(waitFor([&] { return !pane->toPlainText().isEmpty(); }));
    EXPECT_TRUE(pane->toPlainText().contains("S0")) << pane->toPlainText().toStdString();
}

TEST_F(DemUITest, AnInjectedLinkInABeaconNameDoesNotTuneButTheFrequencyLinkDoes)
{
    panel->setController(&engine);
    panel->SLOT_VantorSpot("<a href='50000000'>x</a>", 45.0, 6.0, 145.5, 0);
    ASSERT_EQ(objects.size(), 1);
    emit objects[0]->SIG_isSelected();
    auto* pane = panel->findChild<QTextBrowser*>();
    ASSERT_TRUE(waitFor([&] { return !pane->toPlainText().isEmpty(); }));
    EXPECT_TRUE(pane->toPlainText().contains("<a href='50000000'>x</a>"));
    const QString html = pane->toHtml();
    EXPECT_FALSE(html.contains("href=\"50000000\""));
    EXPECT_TRUE(html.contains("href=\"145500000\""));

    const qint64 before = engine.getRxCenterFreq();
    for (const char* bad : {"50000000x", "javascript:tune(50000000)", "0"})
        emit pane->anchorClicked(QUrl(bad));
    serveEventsPast(100);
    EXPECT_EQ(engine.getRxCenterFreq(), before);
    emit pane->anchorClicked(QUrl("433000000"));
    ASSERT_TRUE(waitFor([&] { return receiver.getRxCenterFreq() != before; }));
    EXPECT_NEAR(double(receiver.getRxCenterFreq()), 433000000.0, Rate / 2);
}

// A receiver behind a converter: the objects the map takes and shows follow the
// radio frequencies the converter brings in, not the receiver's own band.
class DemUIConverterTest : public DemUITest
{
protected:
    void TearDown() override
    {
        DemUITest::TearDown();
        receiver.frequencyConverter = nullptr;
    }
    FrequencyConverter upConverter;
};

TEST_F(DemUIConverterTest, TheFiltersTakeTheConvertersInputRange)
{
    upConverter.set(125000000, 1000000, 60000000); // 1..60 MHz, the receiver's band starts at 24 MHz
    receiver.frequencyConverter = &upConverter;
    addBeacon("DB7M", 7000000, 45.1, 6.1);
    addBeacon("DB145M", 145000000, 45.1, 6.1);
    panel->setController(&engine);
    ASSERT_TRUE(waitFor([&] { return !objects.isEmpty(); }));
    serveEventsPast(100);
    ASSERT_EQ(objects.size(), 1);
    EXPECT_NE(object("DB7M"), nullptr);

    const struct
    {
        const char* name;
        double megahertz;
        bool shown;
    } spots[] = {{"LOW", 1.0, true}, {"TOP", 60.0, true}, {"ABOVE", 60.000001, false}, {"VHF", 145.0, false}};
    for (const auto& spot : spots)
        panel->SLOT_VantorSpot(spot.name, 45.0, 6.0, spot.megahertz, 0);
    const auto expectConverterRange = [&](const char* when) {
        for (const auto& spot : spots)
            EXPECT_EQ(visible(spot.name), spot.shown) << spot.name << ", " << when;
        EXPECT_TRUE(visible("DB7M")) << when;
    };
    expectConverterRange("as spotted");
    // A band chosen and given up: the converter's range is back.
    panel->SLOT_BandSelected(144000000, 146000000);
    EXPECT_TRUE(visible("VHF"));
    EXPECT_FALSE(visible("DB7M"));
    panel->SLOT_BandSelected(-1, -1);
    expectConverterRange("after a band");
}

// The station's terrain grid is made once per process: this test makes it.
class DemUIProfileTest : public DemUITest
{
};

TEST_F(DemUIProfileTest, TheProfileRunsInTheAntennaDirectionWithItsAxesFromTheStationGrid)
{
    ASSERT_TRUE(QDir().mkpath(dir.file("DEM")));
    // A plane at 100 m with a 300 m ridge east of the station.
    ASSERT_TRUE(SrtmTestTiles::write(dir.file("DEM/N45E006.hgt"), [](int, int column) {
        return qint16(column >= 400 && column < 500 ? 300 : 100);
    }));
    GeoTools::instance().setDemPath(dir.file("DEM"));
    GeoTools::instance().setStationLocation(6.1, 45.5);
    AntennaSystem::instance()->setAzimuth(90);
    panel->updateTerrainProfile();
    auto* plot = panel->findChild<QwtPlot*>();
    auto* curve = dynamic_cast<QwtPlotCurve*>(plot->itemList(QwtPlotItem::Rtti_PlotCurve).value(0));
    ASSERT_NE(curve, nullptr);
    ASSERT_TRUE(waitFor([&] { return curve->dataSize() == 249; }));
    EXPECT_DOUBLE_EQ(curve->sample(0).x(), 0.2);
    EXPECT_DOUBLE_EQ(curve->sample(248).x(), 49.8);
    EXPECT_EQ(curve->sample(0).y(), 100.0);
    EXPECT_EQ(curve->sample(248).y(), 100.0);
    // Column 450 is about 0.275 degree east: about 21.5 km.
    EXPECT_EQ(curve->sample(106).y(), 300.0);
    EXPECT_DOUBLE_EQ(plot->axisScaleDiv(QwtPlot::xBottom).lowerBound(), 0.0);
    EXPECT_DOUBLE_EQ(plot->axisScaleDiv(QwtPlot::xBottom).upperBound(), 50.0);
    EXPECT_DOUBLE_EQ(plot->axisScaleDiv(QwtPlot::yLeft).lowerBound(), 90.0);
    EXPECT_DOUBLE_EQ(plot->axisScaleDiv(QwtPlot::yLeft).upperBound(), 350.0);
    // Read through the station's grid, whose tiles stay there.
    EXPECT_TRUE(GeoTools::instance().terrainGrid()->lockReader()->hasTile("N45E006.hgt"));
}
