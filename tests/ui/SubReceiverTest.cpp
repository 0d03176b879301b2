// The RX B panel on an engine: attachment, the small-band window to the
// display, retune reports, clicks, the pass band, steps, the lock and the
// on/off button.
#include "ui/panels/SubReceiver.h"
#include "engine/Channelizer.h"
#include "engine/VisuFifo.h"
#include "ui/plotter/CPlotter.h"
#include "ui/widgets/CFreqCtrl.h"

#include "AttachedEngine.h"
#include "PlotterClick.h"
#include "WaitFor.h"
#include "WidgetLookup.h"

#include <QComboBox>
#include <QMutexLocker>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <cmath>
#include <cstdlib>
#include <tuple>
#include <vector>

class SubReceiverTest : public AttachedEngine
{
protected:
    void SetUp() override
    {
        attach();
        panel.setController(&engine);
    }
    SubReceiver panel{false};
};

// Attached, the panel shows RX B as the engine holds it: the entry, and the
// display centred on it over the channel's small band, where a click tunes
// RX B. (At 96 kS/s the display's first frames would not centre it.)
class SubReceiverAttachment : public AttachedEngine, public ::testing::WithParamInterface<int>
{
};

TEST_P(SubReceiverAttachment, ShowsTheChannelAsTheEngineHoldsIt)
{
    receiver.setRxSampleRate(GetParam());
    attach();
    engine.setRxOffset(30000, 1);
    const qint64 channel = Centre + 30000;
    SubReceiver panel(false);
    panel.resize(800, 500);
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    panel.setController(&engine);

    EXPECT_EQ(panel.getFreqCtrl()->displayText().toStdString(), "145.030 00");
    CPlotter* plotter = panel.getPlotter();
    EXPECT_EQ(plotter->getCenterFreq(), channel);
    EXPECT_EQ(plotter->getDemodFreq(), channel);
    EXPECT_EQ(plotter->getSampleRate(), engine.channelizer(1)->decimatedRate());

    const std::vector<double> flat(4096, -140.0);
    plotter->setNewSpectrum(flat.data(), int(flat.size()));
    const qint64 clicked = clickPlotterAt(plotter, channel - 3000);
    ASSERT_NE(clicked, -1);
    EXPECT_EQ(engine.getRxCenterFreq() + engine.getRxOffset(1), clicked);
}

INSTANTIATE_TEST_SUITE_P(Rates, SubReceiverAttachment, ::testing::Values(2048000, 96000),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::to_string(info.param) + "PerSecond";
                         });

// A frame at another rate than the one shown (the pass band changed the
// channel's small band) rescales the display and centres it on the channel as
// the engine holds it, though the frame was worked before the channel moved;
// the entry shows the channel and asks for nothing.
TEST_F(SubReceiverTest, AFrameAtAnotherRateCentresTheDisplayOnTheChannel)
{
    constexpr int Moved = 12000;
    ASSERT_EQ(engine.setRxOffset(Moved, 1), 1);
    QSignalSpy asked(panel.getFreqCtrl(), &CFreqCtrl::newFrequency);
    const int rate = 2 * int(panel.getPlotter()->getSampleRate());
    VisuFifo& window = *engine.smallband_visu_fifo;
    {
        QMutexLocker locker(window.mutex.get());
        window.allocate(1 << 16);
        for (int i = 0; i < window.capacity; ++i)
            window.buffer[i] = std::polar(0.5f, float(2 * M_PI * 3000.0 * i / rate));
        window.rate = rate;
        window.centre = Centre;
        window.offset = 0;
        window.blockCount = 1;
    }
    panel.SLOT_repaintSpectrum();
    CPlotter* plotter = panel.getPlotter();
    EXPECT_EQ(plotter->getSampleRate(), rate);
    EXPECT_EQ(plotter->getSpan(), rate);
    EXPECT_EQ(plotter->getCenterFreq(), Centre + Moved);
    EXPECT_EQ(panel.getFreqCtrl()->getFrequency(), Centre + Moved);
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_EQ(engine.getRxOffset(1), Moved);
}

TEST_F(SubReceiverTest, ChannelOneRetuneRecentresAndReportsSixteenKilohertz)
{
    QSignalSpy coverage(&panel, &SubReceiver::SIGNAL_RXcoverageUpdated);
    QSignalSpy asked(panel.getFreqCtrl(), &CFreqCtrl::newFrequency);
    panel.SLOT_ChannelizerIsRetuned(144000000, 800000, 1);
    EXPECT_EQ(panel.getPlotter()->getCenterFreq(), 144800000);
    EXPECT_EQ(panel.getPlotter()->getDemodFreq(), 144800000);
    ASSERT_EQ(coverage.count(), 1);
    EXPECT_EQ(coverage.at(0).at(0).toInt(), 1);
    EXPECT_EQ(coverage.at(0).at(1).toDouble(), 144792000.0);
    EXPECT_EQ(coverage.at(0).at(2).toDouble(), 144808000.0);
    EXPECT_EQ(asked.count(), 0) << "shown, not asked again";
}

TEST_F(SubReceiverTest, StepsAndLock)
{
    QComboBox* steps = panel.getStepBox();
    ASSERT_EQ(steps->count(), 13);
    steps->setCurrentIndex(steps->findText("8.33 KHz"));
    EXPECT_EQ(engine.getStepSize(1), 8330);

    panel.SLOT_stepUp();
    EXPECT_EQ(engine.getRxOffset(1), 8330);

    panel.SLOT_lockChannelizer();
    EXPECT_TRUE(engine.isChannelLocked(1));
    EXPECT_EQ(panel.getLockButton()->text(), "UNLOCK");
    panel.SLOT_stepUp();
    panel.SLOT_stepDown();
    EXPECT_EQ(engine.getRxOffset(1), 8330);

    panel.SLOT_lockChannelizer();
    EXPECT_FALSE(engine.isChannelLocked(1));
    EXPECT_EQ(panel.getLockButton()->text(), "LOCK");
}

// From the start, ">" moves RX B by the step its box shows.
TEST_F(SubReceiverTest, TheStepUsedIsTheStepShown)
{
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    QComboBox* steps = panel.getStepBox();
    ASSERT_EQ(steps->currentText(), "1 KHz");
    QPushButton* up = buttonWithText(panel, ">");
    ASSERT_NE(up, nullptr);
    const int before = engine.getRxOffset(1);
    QTest::mouseClick(up, Qt::LeftButton);
    EXPECT_EQ(engine.getRxOffset(1) - before, 1000);
}

// Locked, RX B's display asks for nothing and moves for no gesture, from the
// lock button; unlocked again, each gesture moves it.
TEST_F(SubReceiverTest, ALockedChannelsDisplayMovesForNoGesture)
{
    panel.resize(800, 500);
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    engine.setRxOffset(20000, 1);
    QCoreApplication::processEvents(); // the report centres the display on RX B
    CPlotter* plotter = panel.getPlotter();
    const std::vector<double> flat(4096, -140.0);
    plotter->setNewSpectrum(flat.data(), int(flat.size()));
    const auto display = [plotter] {
        return std::make_tuple(plotter->getCenterFreq(), plotter->getFftCenterOffset(),
                               plotter->getDemodFreq(), plotter->getLowCut(), plotter->getHighCut());
    };
    const std::vector<PlotterGesture> gestures = tuningGestures(plotter, plotter->width() / 4);

    QTest::mouseClick(panel.getLockButton(), Qt::LeftButton);
    ASSERT_TRUE(engine.isChannelLocked(1));
    for (const PlotterGesture& gesture : gestures) {
        const auto shown = display();
        QSignalSpy tunes(plotter, &CPlotter::newDemodFreq);
        QSignalSpy centres(plotter, &CPlotter::newCenterFreq);
        QSignalSpy edges(plotter, &CPlotter::delayedNewFilterFreq);
        gesture.run();
        QCoreApplication::processEvents();
        EXPECT_EQ(display(), shown) << gesture.name;
        EXPECT_EQ(tunes.count() + centres.count() + edges.count(), 0) << gesture.name;
        EXPECT_EQ(engine.getRxOffset(1), 20000) << gesture.name;
        EXPECT_EQ(panel.getFreqCtrl()->getFrequency(), Centre + 20000) << gesture.name;
    }

    QTest::mouseClick(panel.getLockButton(), Qt::LeftButton);
    ASSERT_FALSE(engine.isChannelLocked(1));
    for (const PlotterGesture& gesture : gestures) {
        const auto shown = display();
        gesture.run();
        EXPECT_NE(display(), shown) << gesture.name;
        QCoreApplication::processEvents();
    }
}

// The pass band shaded on RX B's display follows the edges the engine
// applies: here the width box stepped up from the keyboard.
TEST_F(SubReceiverTest, ThePassBandShownFollowsTheEdgesInForce)
{
    QCoreApplication::processEvents(); // the mode restored at attachment
    QSpinBox* width = childWithToolTip<QSpinBox>(panel, "Largeur de bande demodulee");
    ASSERT_NE(width, nullptr);
    Channelizer* channel = engine.channelizer(1);
    const float highBefore = channel->highCut();
    QTest::keyClick(width, Qt::Key_Up);
    ASSERT_GT(channel->highCut(), highBefore) << "the engine widened RX B";
    QCoreApplication::processEvents();
    EXPECT_EQ(panel.getPlotter()->getLowCut(), int(channel->lowCut()));
    EXPECT_EQ(panel.getPlotter()->getHighCut(), int(channel->highCut()));
}

TEST_F(SubReceiverTest, ClickTunesChannelOneThroughTheEngine)
{
    emit panel.getPlotter()->newDemodFreq(Centre, -30000);
    EXPECT_EQ(engine.getRxOffset(1), -30000);
}

// RX B never moves the receiver: a click whose passband would cross the
// band's edge is refused and leaves everything where it was, the line included.
TEST_F(SubReceiverTest, AClickWhosePassbandCrossesTheBandsEdgeIsRefused)
{
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    const qint64 edge = Centre + Rate / 2;
    const int offset = Rate / 2 - 4000;
    engine.setRxOffset(offset, 1);
    panel.SLOT_ChannelizerIsRetuned(Centre, float(offset), 1);
    CPlotter* plotter = panel.getPlotter();
    const std::vector<double> flat(4096, -140.0);
    plotter->setNewSpectrum(flat.data(), int(flat.size()));
    const int highCut = int(engine.channelizer(1)->highCut());
    ASSERT_GT(highCut, 0);

    QSignalSpy retunes(&engine, &Controller::MSG_ChannelizerIsRetuned);
    const qint64 clicked = clickPlotterAt(plotter, edge - highCut / 2);
    ASSERT_LT(clicked, edge);
    ASSERT_GT(clicked + highCut, edge) << "the click is in the edge's zone";

    EXPECT_EQ(engine.getRxCenterFreq(), Centre);
    EXPECT_EQ(engine.getRxOffset(1), offset);
    // The refusal reports RX B where it stays, and its display shows it there again.
    ASSERT_EQ(retunes.count(), 1);
    EXPECT_EQ(retunes[0], (QList<QVariant>{qlonglong(Centre), float(offset), 1}));
    serveEventsPast(20);
    EXPECT_EQ(plotter->getDemodFreq(), Centre + offset);
    EXPECT_EQ(panel.getFreqCtrl()->getFrequency(), Centre + offset);
}

// A middle drag of RX B's scale moves RX B by the drag, through the engine;
// one the engine refuses (RX B's pass band across the band's edge: RX B
// never moves the receiver) puts the axis back. Either way the axis, the line
// and the entry end on RX B's frequency.
TEST_F(SubReceiverTest, AMiddleDragOfTheScaleMovesRxBOrComesBack)
{
    panel.resize(800, 500);
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    CPlotter* plotter = panel.getPlotter();
    const std::vector<double> flat(4096, -140.0);
    const struct
    {
        const char* what;
        int offset;
        bool follows;
    } cases[] = {{"inside the band", 20000, true}, {"at the band's edge", Rate / 2 - 1000, false}};
    for (const auto& c : cases) {
        ASSERT_EQ(engine.setRxOffset(c.offset, 1), 1) << c.what;
        serveEventsPast(20); // the engine's report centres the display on RX B
        ASSERT_EQ(plotter->getCenterFreq(), Centre + c.offset) << c.what;
        plotter->setNewSpectrum(flat.data(), int(flat.size()));

        dragScaleWithMiddleButton(plotter, plotter->width() / 4, -100); // to a higher frequency
        serveEventsPast(20);                                            // the engine's reports

        const qint64 rxB = engine.getRxCenterFreq() + engine.getRxOffset(1);
        EXPECT_EQ(rxB > Centre + c.offset, c.follows) << c.what;
        EXPECT_EQ(engine.getRxCenterFreq(), Centre) << c.what;
        EXPECT_EQ(plotter->getCenterFreq(), rxB) << c.what;
        EXPECT_EQ(plotter->getDemodFreq(), rxB) << c.what;
        // The entry shows it to its 10 Hz.
        EXPECT_LT(std::llabs(panel.getFreqCtrl()->getFrequency() - rxB), 10) << c.what;
    }
}

TEST_F(SubReceiverTest, OnOffButtonSwitchesTheChannelAndTheTimer)
{
    panel.SLOT_userSetOnOff();
    EXPECT_TRUE(engine.channelOn[1].load());
    EXPECT_NE(engine.currentDemodulator(1), nullptr);
    QCoreApplication::processEvents();
    EXPECT_TRUE(panel.isRepainting());
    EXPECT_EQ(panel.getOnOffButton()->text(), "Arret");
    panel.SLOT_userSetOnOff();
    QCoreApplication::processEvents();
    EXPECT_FALSE(engine.channelOn[1].load());
    EXPECT_FALSE(panel.isRepainting());
}
