// The scanner strip on an engine: every third spectrum taken, scans only while a
// channel is on, spots announced and aged by a retune, clicks tuning RX A.
#include "ui/scanner/SpectumScanner.h"
#include "ui/scanner/SpectrumPlot.h"
#include "ui/scanner/SpectrumSegment.h"

#include "AttachedEngine.h"

#include <QSignalSpy>
#include <qwt_plot_marker.h>
#include <qwt_scale_div.h>
#include <qwt_scale_draw.h>
#include <vector>

namespace {
constexpr int Bins = 8192;

// Flat noise with a strong group at each offset (Hz from the centre).
std::vector<double> spectrum(const std::vector<int>& offsets, double rate)
{
    // The -120 floor lies below the -80 threshold set in SetUp, and the -50 groups lie above it,
    // so only the placed groups can become spots.
    std::vector<double> bins(Bins, -120);
    for (int offset : offsets) {
        // Maps an offset in [-rate/2, rate/2) onto the bins and rounds down to a multiple of four,
        // so the strong level fills exactly one group of four bins; offset 100000 at rate 2048000
        // gives 1124000 × 8192 / 2048000 = 4496, already a multiple of four.
        const int bin = int((offset + rate / 2) * Bins / rate) / 4 * 4;
        for (int i = 0; i < 4; ++i)
            bins[bin + i] = -50;
    }
    return bins;
}
} // namespace

class SpectumScannerTest : public AttachedEngine
{
protected:
    void SetUp() override
    {
        attach();
        // Binds the scanner to the engine as channel 0, which is why the tests below treat RX A's
        // retunes and clicks as the ones that count.
        scanner.setController(&engine, 0);
        // The scanner reads the fixture's `now`, so a test ages spots by advancing it rather than
        // by waiting.
        scanner.setClock([this] { return now; });
        scanner.setPowerThreshold(-80);
    }

    // Three feeds are needed because the scanner takes only every third spectrum.
    void feedThrice(const std::vector<int>& offsets)
    {
        const std::vector<double> bins = spectrum(offsets, Rate);
        for (int i = 0; i < 3; ++i)
            scanner.newSpectrum(bins.data(), Bins, Rate);
    }

    QDateTime now = QDateTime(QDate(2024, 5, 1), QTime(12, 0, 0));
    SpectumScanner scanner;
};

TEST_F(SpectumScannerTest, OnlyEveryThirdSpectrumIsTaken)
{
    const std::vector<double> bins = spectrum({100000}, Rate);
    scanner.newSpectrum(bins.data(), Bins, Rate);
    scanner.newSpectrum(bins.data(), Bins, Rate);
    EXPECT_EQ(scanner.getTracker().getGroupCount(), 0);
    scanner.newSpectrum(bins.data(), Bins, Rate);
    // Once a spectrum is taken, the tracker and the plot each hold one group per four bins, 8192 /
    // 4 = 2048.
    EXPECT_EQ(scanner.getTracker().getGroupCount(), Bins / 4);
    EXPECT_EQ(scanner.getPlot()->getCount(), Bins / 4);
    EXPECT_EQ(scanner.getTracker().getCentre(), Centre);
}

TEST_F(SpectumScannerTest, NothingIsScannedWhileBothChannelsAreOff)
{
    QSignalSpy born(&scanner, &SpectumScanner::SIG_newSpot);
    feedThrice({100000});
    // With neither channel on, a scan announces nothing even though a -50 group is present.
    scanner.SLOT_scanFrequencies();
    EXPECT_EQ(born.count(), 0);
    EXPECT_TRUE(scanner.getTracker().getSpots().empty());
}

TEST_F(SpectumScannerTest, SpotsAreAnnouncedAndRetuneAgesThem)
{
    // Turning on channel 1 alone is enough for the scan to run.
    engine.channelOn[1] = true;
    QSignalSpy born(&scanner, &SpectumScanner::SIG_newSpot);
    QSignalSpy dead(&scanner, &SpectumScanner::SIG_deadSpot);
    feedThrice({100000, -300000});
    scanner.SLOT_scanFrequencies();
    ASSERT_EQ(born.count(), 2);
    for (const QList<QVariant>& args : born) {
        // Argument 1 is the spot's frequency and argument 2 its power; a group spans four bins,
        // 1000 Hz at 2048000 per second, so 1100 Hz allows for where in the group the spot lands.
        const qint64 f = args.at(1).toLongLong();
        const bool near =
            std::llabs(f - (Centre + 100000)) < 1100 || std::llabs(f - (Centre - 300000)) < 1100;
        EXPECT_TRUE(near) << f;
        EXPECT_FLOAT_EQ(args.at(2).toFloat(), -50.0f);
    }

    // A retune of RX A ages every spot: those not seen again die at the next scan.
    scanner.SLOT_ChannelizerIsRetuned(Centre, 1000, 0);
    // Only the +100000 group is seen again, so the -300000 spot is the one expected to die.
    feedThrice({100000});
    now = now.addSecs(1);
    scanner.SLOT_scanFrequencies();
    ASSERT_EQ(dead.count(), 1);
    EXPECT_NEAR(double(dead.at(0).at(1).toLongLong()), double(Centre - 300000), 1100);
    EXPECT_EQ(born.count(), 2);
    // Marker 0 shows RX A at the centre plus the 1000 Hz retune offset, in MHz.
    EXPECT_DOUBLE_EQ(scanner.getPlot()->getMarker(0)->xValue(), 145.001);

    // A retune of another channel changes nothing.
    scanner.SLOT_ChannelizerIsRetuned(Centre, 5000, 1);
    // An empty spectrum here would kill the surviving spot if this retune aged it.
    feedThrice({});
    now = now.addSecs(5);
    scanner.SLOT_scanFrequencies();
    EXPECT_EQ(dead.count(), 1);
}

TEST_F(SpectumScannerTest, AutomaticThresholdIsAnnouncedUntilFixed)
{
    engine.channelOn[0] = true;
    scanner.setAutoThreshold();
    QSignalSpy levels(&scanner, &SpectumScanner::SIG_newAutoSpotLevel);
    feedThrice({});
    scanner.SLOT_scanFrequencies();
    ASSERT_EQ(levels.count(), 1);
    // Mean and peak -120: 0.4 x (-120 + 7) + 0.6 x (-200).
    EXPECT_NEAR(levels.at(0).at(0).toDouble(), -165.2, 1e-9);
    // Setting a fixed threshold stops further automatic level announcements.
    scanner.setPowerThreshold(-90);
    scanner.SLOT_scanFrequencies();
    EXPECT_EQ(levels.count(), 1);
}

TEST_F(SpectumScannerTest, ClickOnThePlotSetsTheOffsetOfRxA)
{
    QSignalSpy retunes(&engine, &Controller::MSG_ChannelizerIsRetuned);
    feedThrice({});
    // x is in MHz, so 145.2 lies 200000 Hz above the 145 MHz centre, the offset expected on RX A.
    scanner.getPlot()->SLOT_selected(QPointF(145.2, -80));
    QCoreApplication::processEvents(); // the click reaches the scanner queued
    EXPECT_NEAR(engine.getRxOffset(0), 200000, 1);
    ASSERT_GE(retunes.count(), 1);
    // Argument 2 of the report is the channel index, 0 for RX A.
    EXPECT_EQ(retunes.last().at(2).toInt(), 0);
}

TEST_F(SpectumScannerTest, VisibleSegmentsAreShownInMegahertz)
{
    // Segment bounds arrive in Hz and are stored in MHz, so 144990000 becomes 144.99.
    scanner.SLOT_updateVisibleSegments(1, 144990000, 145010000);
    scanner.SLOT_updateVisibleSegments(0, 144000000, 146000000);
    EXPECT_DOUBLE_EQ(scanner.getSegment(1)->interval().minValue(), 144.99);
    EXPECT_DOUBLE_EQ(scanner.getSegment(1)->interval().maxValue(), 145.01);
    EXPECT_DOUBLE_EQ(scanner.getSegment(0)->interval().minValue(), 144.0);
    EXPECT_DOUBLE_EQ(scanner.getSegment(0)->interval().maxValue(), 146.0);
}

TEST_F(SpectumScannerTest, TheAxisReadsTheReceiversMegahertzBeforeTheFirstSpectrum)
{
    const struct
    {
        const char* when;
        qint64 retunedTo; // 0: no retune
        double low, high; // MHz
    } cases[] = {
        {"once attached", 0, 143.976, 146.024},
        {"after a retune", Centre + 10000000, 153.976, 156.024},
    };
    SpectrumPlot* plot = scanner.getPlot();
    for (const auto& c : cases) {
        // Only the second case retunes; moving 10 MHz up shifts both expected bounds by exactly
        // 10.
        if (c.retunedTo != 0)
            scanner.SLOT_ChannelizerIsRetuned(c.retunedTo, 0, 0);
        const QwtScaleDiv axis = plot->axisScaleDiv(QwtPlot::xBottom);
        EXPECT_NEAR(axis.lowerBound(), c.low, 1e-9) << c.when;
        EXPECT_NEAR(axis.upperBound(), c.high, 1e-9) << c.when;
        // Every label is a frequency of the band, written in MHz.
        const QList<double> ticks = axis.ticks(QwtScaleDiv::MajorTick);
        ASSERT_GE(ticks.size(), 2) << c.when;
        for (double tick : ticks) {
            // Parsing each label as a number and checking it against the band's bounds shows the
            // labels are written in MHz, not Hz.
            const double shown = plot->axisScaleDraw(QwtPlot::xBottom)->label(tick).text().toDouble();
            EXPECT_GE(shown, c.low) << c.when;
            EXPECT_LE(shown, c.high) << c.when;
        }
    }
    // The plot already holds 2048 points even though this test fed no spectrum.
    EXPECT_EQ(plot->getCount(), 2048) << "no spectrum came";
}
