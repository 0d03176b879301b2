// A click in RX A's display while a recording plays whose centre and rate
// differ from the receiver's: the display shows the recording's band, and RX A
// goes to the clicked signal of the recording while the live receiver stays.
#include "engine/Channelizer.h"
#include "ui/panels/MainReceiver.h"
#include "ui/plotter/CPlotter.h"

#include "HeldPlayback.h"
#include "PlotterClick.h"
#include "WaitFor.h"

#include <QTest>
#include <vector>

namespace {

class PlaybackClick : public HeldPlayback
{
protected:
    void SetUp() override
    {
        HeldPlayback::SetUp();
        panel.resize(800, 500);
        panel.setController(&engine);
        panel.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    }

    MainReceiver panel;
};

TEST_F(PlaybackClick, AClickTunesRxAInTheRecordingAndLeavesTheReceiver)
{
    CPlotter* plotter = panel.getPlotter();
    ASSERT_TRUE(play());
    // The player holds after its first block: the display shows the recording.
    ASSERT_TRUE(waitFor([&] {
        return plotter->getCenterFreq() == Recorded && plotter->getSampleRate() == RecordedRate &&
               engine.channelizer(0)->inputRate() == RecordedRate;
    }));
    const std::vector<double> flat(4096, -100.0);
    plotter->setNewSpectrum(flat.data(), int(flat.size()));
    const int retunesBefore = receiver.retunes.load();

    const qint64 clicked = clickPlotterAt(plotter, Recorded + 100000);
    ASSERT_NE(clicked, -1);

    EXPECT_EQ(engine.getRxCenterFreq(), Recorded);
    EXPECT_EQ(engine.getRxOffset(0), clicked - Recorded);
    EXPECT_EQ(receiver.getRxCenterFreq(), Centre);
    EXPECT_EQ(receiver.retunes.load(), retunesBefore);
    serveEventsPast(20); // the engine's report reaches the display
    EXPECT_EQ(plotter->getCenterFreq(), Recorded);
    EXPECT_EQ(plotter->getDemodFreq(), clicked);
}

} // namespace
