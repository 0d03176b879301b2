// A click in RX A's display while a recording plays whose centre and rate
// differ from the receiver's: the display shows the recording's band, and RX A
// goes to the clicked signal of the recording while the live receiver stays.
#include "engine/Channelizer.h"
#include "tests/engine/RawRfTestFiles.h"
#include "ui/panels/MainReceiver.h"
#include "ui/plotter/CPlotter.h"

#include "AttachedEngine.h"
#include "HeldPlaybackClock.h"
#include "PlotterClick.h"
#include "WaitFor.h"

#include <QTest>
#include <vector>

namespace {

class PlaybackClick : public AttachedEngine
{
protected:
    // Recorded 1 MHz below the receiver, at half its rate.
    static constexpr qint64 Recorded = Centre - 1000000;
    static constexpr int RecordedRate = Rate / 2;

    void SetUp() override
    {
        QByteArray recording;
        for (int b = 0; b < 3; ++b)
            recording += rampBlock(rawHeader(65536, float(RecordedRate), double(Recorded)));
        writeFile(dir.file("elsewhere.orvex"), recording);
        HeldPlaybackClock::holding(*engine.rfReader);
        start();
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
    ASSERT_TRUE(engine.playRFFile(dir.file("elsewhere.orvex")));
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
