// The RX B panel on an engine: the small-band window to the display, retune
// reports, clicks, steps, the lock and the on/off button.
#include "ui/panels/SubReceiver.h"
#include "engine/Channelizer.h"
#include "engine/VisuFifo.h"
#include "ui/plotter/CPlotter.h"
#include "ui/widgets/CFreqCtrl.h"

#include "AttachedEngine.h"
#include "PlotterClick.h"
#include "WaitFor.h"

#include <QComboBox>
#include <QMutexLocker>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <cmath>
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

TEST_F(SubReceiverTest, FirstFrameCentresTheDisplayOnTheChannel)
{
    VisuFifo& window = *engine.smallband_visu_fifo;
    {
        QMutexLocker locker(window.mutex.get());
        window.allocate(1 << 16);
        for (int i = 0; i < window.capacity; ++i)
            window.buffer[i] = std::polar(0.5f, float(2 * M_PI * 3000.0 * i / 16000));
        window.rate = 16000;
        window.centre = Centre;
        window.offset = 12000;
        window.blockCount = 1;
    }
    panel.SLOT_repaintSpectrum();
    CPlotter* plotter = panel.getPlotter();
    EXPECT_EQ(plotter->getSampleRate(), 16000);
    EXPECT_EQ(plotter->getSpan(), 16000);
    EXPECT_EQ(plotter->getCenterFreq(), Centre + 12000);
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
