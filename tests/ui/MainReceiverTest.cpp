// The RX A panel on an engine: attachment, the full-band display path from the
// engine's window to the plotter, the scanner and the latest-spectrum store,
// tuning by click, the click offset of each mode, the on/off button and retune
// reports.
#include "ui/panels/MainReceiver.h"
#include "core/GlobalRFData.h"
#include "engine/Channelizer.h"
#include "engine/SampleContext.h"
#include "engine/VisuFifo.h"
#include "engine/demod/CWDemodulator.h"
#include "lists/Bookmarks.h"
#include "ui/plotter/CPlotter.h"
#include "ui/scanner/SpectrumPlot.h"
#include "ui/scanner/SpectumScanner.h"

#include "AttachedEngine.h"
#include "PlotterClick.h"
#include "WaitFor.h"

#include <QApplication>
#include <QMutexLocker>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <qwt_scale_div.h>
#include <utility>
#include <vector>

namespace {
// Fills the full-band window with a tone toneHz from the centre, as one new block.
void fillTone(VisuFifo& window, int rate, qint64 centre, double toneHz, int blocks)
{
    QMutexLocker locker(window.mutex.get());
    if (window.capacity < 2 * 32768)
        window.allocate(2 * 32768);
    for (int i = 0; i < window.capacity; ++i)
        window.buffer[i] = std::polar(0.5f, float(2 * M_PI * toneHz * i / rate));
    window.rate = rate;
    window.centre = centre;
    window.offset = 0;
    window.blockCount = blocks;
    window.readPosition = 0;
}
} // namespace

class MainReceiverTest : public AttachedEngine
{
protected:
    void SetUp() override
    {
        attach();
        FULLBAND_FFT_LENGTH = 32768;
        panel.resize(800, 500);
        panel.setController(&engine);
    }
    MainReceiver panel;
};

TEST_F(MainReceiverTest, AttachmentShowsHalfOfAFastReceiversBand)
{
    CPlotter* plotter = panel.getPlotter();
    EXPECT_EQ(plotter->getSampleRate(), Rate);
    EXPECT_EQ(plotter->getSpan(), Rate / 2);
    EXPECT_EQ(plotter->getCenterFreq(), Centre);
    EXPECT_EQ(plotter->getDemodFreq(), Centre);
}

TEST_F(MainReceiverTest, ToneInTheWindowPeaksAtItsBinAndFrequency)
{
    for (int frame = 1; frame <= 3; ++frame) {
        fillTone(*engine.fullband_visu_fifo, Rate, Centre, 100000, frame);
        panel.SLOT_repaintSpectrum();
    }
    int length = 0, rate = 0;
    double* values = nullptr;
    GlobalRFData::instance()->getSpectrum(&length, &values, &rate);
    ASSERT_EQ(length, 32768);
    EXPECT_EQ(rate, Rate);
    const int peak = int(std::max_element(values, values + length) - values);
    EXPECT_EQ(peak, 16384 + 1600);
    const double frequency = Centre - Rate / 2.0 + double(peak) * Rate / length;
    EXPECT_DOUBLE_EQ(frequency, Centre + 100000.0);
    EXPECT_NEAR(values[peak], 20 * std::log10(0.3635819), 0.1);
    free(values);
    // The scanner took the third spectrum.
    EXPECT_EQ(panel.getScanner()->getTracker().getGroupCount(), 32768 / 4);
}

TEST_F(MainReceiverTest, AWindowAtAnotherRateRescalesTheDisplay)
{
    fillTone(*engine.fullband_visu_fifo, 1200000, Centre + 5000, 0, 1);
    panel.SLOT_repaintSpectrum();
    CPlotter* plotter = panel.getPlotter();
    EXPECT_EQ(plotter->getSampleRate(), 1200000);
    EXPECT_EQ(plotter->getSpan(), 400000);
    EXPECT_EQ(plotter->getCenterFreq(), Centre + 5000);
}

// With RX A off no frame comes after a change of rate (a playback's end, the
// rate box): the displays take the new band's width from the engine's report,
// so that a click is measured on the band the engine holds.
TEST_F(MainReceiverTest, ARateChangeWithoutFramesShowsTheNewBandAndAClickStaysInIt)
{
    constexpr int Narrow = 250000;
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    CPlotter* plotter = panel.getPlotter();
    const std::vector<double> flat(4096, -100.0);
    plotter->setNewSpectrum(flat.data(), int(flat.size()));

    engine.changeSampleRate(Narrow);
    QCoreApplication::processEvents(); // the engine's reports
    EXPECT_EQ(plotter->getSampleRate(), Narrow);
    EXPECT_EQ(plotter->getSpan(), Narrow / 3) << "as a frame at that rate shows it";
    SpectrumPlot* strip = panel.getScanner()->getPlot();
    EXPECT_DOUBLE_EQ(strip->axisScaleDiv(QwtPlot::xBottom).lowerBound(), (Centre - Narrow / 2) / 1e6);
    EXPECT_DOUBLE_EQ(strip->axisScaleDiv(QwtPlot::xBottom).upperBound(), (Centre + Narrow / 2) / 1e6);

    // The display's right edge: inside the band, so the receiver stays where it is.
    const qint64 clicked = clickPlotterAt(plotter, Centre + plotter->getSpan() / 2 - 2000);
    ASSERT_NE(clicked, -1);
    EXPECT_EQ(engine.getRxCenterFreq(), Centre);
    EXPECT_EQ(engine.getRxCenterFreq() + engine.getRxOffset(0), clicked);
    EXPECT_LE(std::abs(engine.getRxOffset(0)), Narrow / 2);

    // Near the upper edge the strip shows: there in the band too.
    const int x = int(strip->transform(QwtPlot::xBottom, double(Centre + Narrow / 2 - 5000) / 1e6));
    QTest::mouseClick(strip->canvas(), Qt::LeftButton, {}, QPoint(x, strip->canvas()->height() / 2));
    QCoreApplication::processEvents(); // the click reaches the scanner queued
    EXPECT_EQ(engine.getRxCenterFreq(), Centre);
    EXPECT_NEAR(engine.getRxOffset(0), Narrow / 2 - 5000, 2000);
}

// RX A on, its window holding the old band's samples and no block since the
// change (a receiver between two fetches): a frame of them must not show the old
// band again, where a click would be measured on its width.
TEST_F(MainReceiverTest, ARateChangeIsNotUndoneByAFrameOfTheOldBandsSamples)
{
    constexpr int Narrow = 250000;
    CPlotter* plotter = panel.getPlotter();
    fillTone(*engine.fullband_visu_fifo, Rate, Centre, 100000, 1);
    panel.SLOT_repaintSpectrum();
    ASSERT_EQ(plotter->getSampleRate(), Rate);

    engine.changeSampleRate(Narrow);
    QCoreApplication::processEvents(); // the engine's reports
    ASSERT_EQ(plotter->getSampleRate(), Narrow);
    // The frames that follow, with no block at the new rate yet.
    for (int frame = 0; frame < 3; ++frame)
        panel.SLOT_repaintSpectrum();
    EXPECT_EQ(plotter->getSampleRate(), Narrow);
    EXPECT_EQ(plotter->getSpan(), Narrow / 3);

    // The first block at the new rate is shown at it.
    fillTone(*engine.fullband_visu_fifo, Narrow, Centre, 10000, 1);
    panel.SLOT_repaintSpectrum();
    EXPECT_EQ(plotter->getSampleRate(), Narrow);
}

TEST_F(MainReceiverTest, ClickTunesChannelZeroThroughTheEngine)
{
    QSignalSpy retunes(&engine, &Controller::MSG_ChannelizerIsRetuned);
    emit panel.getPlotter()->newDemodFreq(Centre, 50000);
    EXPECT_EQ(engine.getRxOffset(0), 50000);
    ASSERT_GE(retunes.count(), 1);
    EXPECT_EQ(retunes.last().at(2).toInt(), 0);
}

// Near the band's edge a click whose passband would cross it retunes the
// receiver: RX A must end on the clicked signal, not on the display's centre.
TEST_F(MainReceiverTest, AClickWhosePassbandCrossesTheBandsEdgeEndsOnTheClickedFrequency)
{
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    panel.SLOT_setModulatorByName("NBFM", -12500, 12500); // a wide passband widens the edge's zone
    const int highCut = int(engine.channelizer(0)->highCut());
    ASSERT_EQ(highCut, 12500);
    CPlotter* plotter = panel.getPlotter();
    const std::vector<double> flat(4096, -100.0);
    plotter->setNewSpectrum(flat.data(), int(flat.size()));
    // RX A listening near the edge: the display pans to it.
    panel.SLOT_ChannelizerIsRetuned(Centre, 1000000, 0);

    // A signal half a passband inside the edge.
    const qint64 edge = Centre + Rate / 2;
    const qint64 clicked = clickPlotterAt(plotter, edge - highCut / 2);
    ASSERT_LT(clicked, edge);
    ASSERT_GT(clicked + highCut, edge) << "the click is in the edge's zone";

    EXPECT_EQ(engine.getRxCenterFreq() + engine.getRxOffset(0), clicked);
    QCoreApplication::processEvents(); // the engine's retune reports
    EXPECT_EQ(plotter->getDemodFreq(), clicked);
}

TEST_F(MainReceiverTest, OnOffButtonSwitchesTheChannelAndTheTimer)
{
    QPushButton* button = panel.getOnOffButton();
    panel.SLOT_userSetOnOff();
    EXPECT_FALSE(button->isEnabled()) << "until the engine's signal comes back";
    EXPECT_TRUE(engine.channelOn[0].load());
    EXPECT_NE(engine.currentDemodulator(0), nullptr);
    QCoreApplication::processEvents();
    EXPECT_TRUE(button->isEnabled());
    EXPECT_TRUE(panel.isRepainting());
    EXPECT_EQ(button->text(), "Arret");

    panel.SLOT_userSetOnOff();
    QCoreApplication::processEvents();
    EXPECT_FALSE(engine.channelOn[0].load());
    EXPECT_FALSE(panel.isRepainting());
    EXPECT_EQ(button->text(), "Marche");
}

TEST_F(MainReceiverTest, RetuneReportsMoveTheLineThePanOrTheCentre)
{
    CPlotter* plotter = panel.getPlotter();
    struct Case
    {
        const char* what;
        qint64 centre;
        float offset;
        qint64 displayCentre;
        qint64 demod;
    };
    // The window shows 1.024 MHz around the centre of a 2.048 MS/s band.
    const Case cases[] = {
        {"visible: only the line", Centre, 300000, Centre, Centre + 300000},
        {"in the band: the window pans", Centre, 800000, Centre, Centre + 800000},
        {"a new centre: recentred", Centre + 5000000, 0, Centre + 5000000, Centre + 5000000},
    };
    for (const Case& c : cases) {
        QSignalSpy coverage(&panel, &MainReceiver::SIGNAL_RXcoverageUpdated);
        panel.SLOT_ChannelizerIsRetuned(c.centre, c.offset, 0);
        EXPECT_EQ(plotter->getCenterFreq(), c.displayCentre) << c.what;
        EXPECT_EQ(plotter->getDemodFreq(), c.demod) << c.what;
        ASSERT_EQ(coverage.count(), 1) << c.what;
        const double low = coverage.at(0).at(1).toDouble();
        const double high = coverage.at(0).at(2).toDouble();
        EXPECT_LE(low, double(c.demod)) << c.what;
        EXPECT_GE(high, double(c.demod)) << c.what;
        EXPECT_DOUBLE_EQ(high - low, double(plotter->getSpan())) << c.what;
    }
}

TEST_F(MainReceiverTest, ALockedDisplayStaysLockedThroughEveryRetuneItFollows)
{
    CPlotter* plotter = panel.getPlotter();
    panel.setTuningLocked(true);
    const struct
    {
        const char* what;
        std::function<void()> report;
    } reports[] = {
        {"the line moves", [&] { panel.SLOT_ChannelizerIsRetuned(Centre, 300000, 0); }},
        {"the window pans", [&] { panel.SLOT_ChannelizerIsRetuned(Centre, 800000, 0); }},
        {"a remote receiver's new centre", [&] { panel.SLOT_ChannelizerIsRetuned(Centre + 5000000, 0, 0); }},
        {"a recording at another rate",
         [&] {
             fillTone(*engine.fullband_visu_fifo, 1200000, Centre + 5000, 0, 1);
             panel.SLOT_repaintSpectrum();
         }},
        {"a step", [&] { panel.SLOT_stepFrequency(1000); }},
    };
    for (const auto& r : reports) {
        r.report();
        EXPECT_TRUE(plotter->isTuningLocked()) << r.what;
        EXPECT_TRUE(panel.isTuningLocked()) << r.what;
    }
    panel.setTuningLocked(false);
    EXPECT_FALSE(plotter->isTuningLocked());
}

TEST_F(MainReceiverTest, CwPutsAClickedSignalInTheMiddleOfItsPassBand)
{
    CWDemodulator cw;
    panel.SLOT_newModulatorInstalled(&cw, 0);
    panel.SLOT_setNewFilterFreqValue(300, 900);
    CPlotter* plotter = panel.getPlotter();
    EXPECT_EQ(plotter->getClickOffset(), 600);
    EXPECT_EQ(plotter->getLowCut(), 300);
    EXPECT_EQ(plotter->getHighCut(), 900);
}

TEST_F(MainReceiverTest, ClickOffsetIsTheMiddleOfTheCwPassBandInForceAndZeroInOtherModes)
{
    CPlotter* plotter = panel.getPlotter();
    QSpinBox* widthBox = nullptr;
    for (QSpinBox* box : panel.findChildren<QSpinBox*>())
        if (box->toolTip() == "Largeur de bande demodulee")
            widthBox = box;
    ASSERT_NE(widthBox, nullptr);
    // CW keeps its low edge at 100 Hz.
    const struct
    {
        const char* what;
        std::function<void()> change;
        qint64 expected;
    } cases[] = {
        {"CW, then AM", [&] { panel.SLOT_setModulatorByName("AM", 0, 0); }, 0},
        {"CW, then FMN", [&] { panel.SLOT_setModulatorByName("NBFM", 0, 0); }, 0},
        {"CW, then MSR", [&] { panel.SLOT_setModulatorByName("MES", 0, 0); }, 0},
        {"CW, then USB", [&] { panel.SLOT_setModulatorByName("USB", 0, 0); }, 0},
        {"a script's edges", [&] { panel.SLOT_setModulatorByName("CW", 100, 300); }, 200},
        {"the bandwidth box", [&] { widthBox->setValue(150); }, 175},
        {"an edge drag", [&] { emit plotter->newFilterFreq(100, 600); }, 350},
        {"Ctrl and a wheel notch",
         [&] {
             QWheelEvent notch(QPointF(300, 100), QPointF(300, 100), QPoint(), QPoint(0, 120), Qt::NoButton,
                               Qt::ControlModifier, Qt::NoScrollPhase, false);
             QApplication::sendEvent(plotter, &notch);
         },
         455},
    };
    for (const auto& c : cases) {
        panel.SLOT_setModulatorByName("CW", 100, 800);
        ASSERT_TRUE(waitFor([&] { return plotter->getClickOffset() == 450; })) << c.what;
        c.change();
        waitFor([&] { return plotter->getClickOffset() == c.expected; });
        EXPECT_EQ(plotter->getClickOffset(), c.expected) << c.what;
    }
}

// Near the top of the receiver's range, a click whose passband crosses the
// band's edge asks for a centre the receiver does not take: it goes to the
// nearest centre it takes, RX A to the clicked signal from there. When even
// that band cannot hold the click, the click is refused and the line comes
// back to where RX A listens.
TEST_F(MainReceiverTest, AnEdgeClickBeyondTheReceiversRangeTakesItsNearestCentreOrComesBack)
{
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    panel.SLOT_setModulatorByName("NBFM", -12500, 12500);
    const int highCut = int(engine.channelizer(0)->highCut());
    ASSERT_EQ(highCut, 12500);
    CPlotter* plotter = panel.getPlotter();
    const std::vector<double> flat(4096, -100.0);
    plotter->setNewSpectrum(flat.data(), int(flat.size()));
    const qint64 topOfRange = receiver.maxCentre;
    const qint64 edge = Centre + Rate / 2;
    constexpr int Listening = 900000; // RX A near the edge, its passband clear of the click
    const struct
    {
        const char* what;
        qint64 highestCentre;
        bool accepted;
    } cases[] = {
        {"a higher centre keeps the click in its band", Centre + 100000, true},
        {"the receiver at its highest centre already", Centre, false},
    };
    for (const auto& c : cases) {
        receiver.maxCentre = topOfRange;
        engine.setHwCenterFreq(Centre, true);
        ASSERT_EQ(engine.setRxOffset(Listening, 0), 1);
        // The display pans to the line near the edge, and draws it there with the next spectrum.
        ASSERT_TRUE(waitFor([&] { return plotter->getDemodFreq() == Centre + Listening; })) << c.what;
        plotter->setNewSpectrum(flat.data(), int(flat.size()));
        receiver.maxCentre = c.highestCentre;

        const qint64 clicked = clickPlotterAt(plotter, edge - highCut / 2);
        ASSERT_GT(clicked + highCut, edge) << "the click is in the edge's zone";

        const qint64 rxA = c.accepted ? clicked : Centre + Listening;
        EXPECT_EQ(receiver.getRxCenterFreq(), c.accepted ? c.highestCentre : Centre) << c.what;
        EXPECT_EQ(engine.getRxCenterFreq() + engine.getRxOffset(0), rxA) << c.what;
        serveEventsPast(20); // the engine's reports
        EXPECT_EQ(plotter->getDemodFreq(), rxA) << c.what;
        EXPECT_EQ(plotter->getCenterFreq(), engine.getRxCenterFreq()) << c.what;
    }
}

// A middle-button drag of the frequency scale moves the centre the axis
// shows: the receiver is asked to go there, as for a band, and a refusal puts
// the axis back. Either way the axis ends on the receiver's centre, so that
// the next click lands on the signal under it.
TEST_F(MainReceiverTest, AMiddleDragOfTheScaleRetunesTheReceiverOrComesBack)
{
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    CPlotter* plotter = panel.getPlotter();
    const std::vector<double> flat(4096, -100.0);
    plotter->setNewSpectrum(flat.data(), int(flat.size()));
    const qint64 topOfRange = receiver.maxCentre;
    const struct
    {
        const char* what;
        std::function<void()> prepare;
        bool follows;
    } cases[] = {
        {"a centre the receiver takes", [] {}, true},
        {"RX B locked", [&] { engine.setChannelLock(true, 1); }, false},
        {"beyond the receiver's range", [&] { receiver.maxCentre = Centre; }, false},
    };
    for (const auto& c : cases) {
        engine.setChannelLock(false, 1);
        receiver.maxCentre = topOfRange;
        engine.setHwCenterFreq(Centre, true);
        serveEventsPast(20); // the engine's reports, before the drag
        ASSERT_EQ(plotter->getCenterFreq(), Centre) << c.what;
        c.prepare();

        dragScaleWithMiddleButton(plotter, plotter->width() / 4, -100); // to a higher centre
        serveEventsPast(20);                                            // the engine's reports

        EXPECT_EQ(engine.getRxCenterFreq() != Centre, c.follows) << c.what;
        EXPECT_EQ(receiver.getRxCenterFreq(), engine.getRxCenterFreq()) << c.what;
        EXPECT_EQ(plotter->getCenterFreq(), engine.getRxCenterFreq()) << c.what;
    }
    engine.setChannelLock(false, 1);
}

// In AM the engine keeps the pass band symmetric: whatever edges a gesture
// shades, RX A's display ends on the edges the engine applies.
TEST_F(MainReceiverTest, ThePassBandShownIsTheOneInForce)
{
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    CPlotter* plotter = panel.getPlotter();
    const Channelizer* channel = engine.channelizer(0);
    const auto showsTheEdgesInForce = [&] {
        return plotter->getLowCut() == int(channel->lowCut()) &&
               plotter->getHighCut() == int(channel->highCut());
    };
    const std::vector<double> flat(4096, -100.0);
    const auto inSpectrum = [plotter](int x) { return QPoint(x, plotter->spectrumHeight() / 2); };
    const struct
    {
        const char* what;
        std::function<void()> gesture;
    } cases[] = {
        {"a right-button drag of the high edge",
         [&] { plotterEvents::drag(plotter, inSpectrum(plotter->getHighCutX()), 30, Qt::RightButton); }},
        {"Shift and a wheel notch",
         [&] { plotterEvents::wheel(plotter, inSpectrum(plotter->width() / 4), 120, Qt::ShiftModifier); }},
    };
    for (const auto& c : cases) {
        panel.SLOT_setModulatorByName("AM", -4000, 4000);
        ASSERT_TRUE(waitFor([&] { return channel->highCut() == 4000.0f && showsTheEdgesInForce(); }))
            << c.what;
        plotter->setNewSpectrum(flat.data(), int(flat.size()));
        c.gesture();
        ASSERT_NE(plotter->getLowCut(), -plotter->getHighCut()) << c.what << ": the gesture shades one edge";
        // The edges reach the engine after the display's 100 ms, and its report comes back.
        waitFor([&] { return plotter->getLowCut() == -plotter->getHighCut(); });
        EXPECT_TRUE(showsTheEdgesInForce()) << c.what;
        EXPECT_EQ(plotter->getLowCut(), -plotter->getHighCut()) << c.what;
    }
}

// In CW every click, the middle one too, puts the clicked signal in the
// middle of the pass band, where it is heard.
TEST_F(MainReceiverTest, InCwEveryClickPutsTheClickedSignalWhereItIsHeard)
{
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    CPlotter* plotter = panel.getPlotter();
    panel.SLOT_setModulatorByName("CW", 100, 800);
    ASSERT_TRUE(waitFor([&] { return plotter->getClickOffset() == 450; }));
    const std::vector<double> flat(4096, -100.0);
    const std::pair<const char*, Qt::MouseButton> clicks[] = {{"left click", Qt::LeftButton},
                                                              {"middle click", Qt::MiddleButton}};
    for (const auto& [what, button] : clicks) {
        engine.setHwCenterFreq(Centre, true);
        serveEventsPast(20); // the engine's reports
        plotter->setNewSpectrum(flat.data(), int(flat.size()));
        const QPoint at(plotter->width() / 3, plotter->spectrumHeight() / 2);
        const qint64 clicked = roundToResolution(plotter->freqFromX(at.x()), 10);
        plotterEvents::click(plotter, at, button);
        const qint64 tuned = engine.getRxCenterFreq() + engine.getRxOffset(0);
        EXPECT_EQ(clicked - tuned, 450) << what << ": the signal 450 Hz up in the 100..800 Hz pass band";
    }
}

// In CW a click on a bookmark's tag, like a click beside it, puts the tagged
// signal in the middle of the pass band, where it is heard.
TEST_F(MainReceiverTest, InCwATagClickPutsTheTaggedSignalWhereItIsHeard)
{
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    CPlotter* plotter = panel.getPlotter();
    panel.SLOT_setModulatorByName("CW", 100, 800);
    ASSERT_TRUE(waitFor([&] { return plotter->getClickOffset() == 450; }));

    const qint64 beacon = Centre + 100000;
    BookmarkEntry entry;
    entry.frequency = beacon;
    entry.name = "BEACON";
    Bookmarks::instance()->addBookmark(entry);
    struct Forget
    {
        qint64 frequency;
        ~Forget() { Bookmarks::instance()->removeUnlinkedInRange(frequency, frequency); }
    } forget{beacon};
    const std::vector<double> flat(4096, -100.0);
    plotter->setNewSpectrum(flat.data(), int(flat.size()));
    plotter->refreshBookmarks(true, false);
    ASSERT_EQ(plotter->getTagAreas().size(), 1);

    plotterEvents::click(plotter, plotter->getTagAreas().at(0).rect.center());
    const qint64 tuned = engine.getRxCenterFreq() + engine.getRxOffset(0);
    EXPECT_EQ(beacon - tuned, 450) << "the beacon 450 Hz up in the 100..800 Hz pass band";
}
