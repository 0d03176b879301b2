// The window on a real engine, tuned as a user tunes: RX A's entry and display
// beyond the band's edge, requests the engine refuses (the controls then show
// what the engine holds), and the locks the engine clears when reception starts.
#include "WindowFixture.h"

#include "HeldPlayback.h"
#include "WaitFor.h"
#include "engine/Channelizer.h"
#include "engine/record/SDRFileReader.h"
#include "lists/dbRadioSegment.h"
#include "mainwindow/FrontPanel.h"
#include "tests/ui/PlotterClick.h"
#include "ui/panels/MainReceiver.h"
#include "ui/panels/SubReceiver.h"
#include "ui/plotter/CPlotter.h"
#include "ui/widgets/CFreqCtrl.h"

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QSemaphore>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <QWheelEvent>

#include <cstdlib>
#include <functional>
#include <vector>

namespace {

constexpr int MegahertzDigit = 6; // of the entry

class FrontPanelTuning : public WindowFixture
{
protected:
    // The window attached, shown and active, RX A's display drawing.
    FrontPanel& shown()
    {
        attachEngine();
        window = std::make_unique<FrontPanel>();
        window->setController(engine.get());
        window->resize(1200, 800);
        window->show();
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
        drawDisplayA();
        return *window;
    }

    // A spectrum for RX A's display, as it gets one every frame while RX A is
    // on: the display takes pointer events once it draws, and draws its line
    // where the last report put it.
    void drawDisplayA()
    {
        const std::vector<double> flat(4096, -100.0);
        displayA()->setNewSpectrum(flat.data(), int(flat.size()));
    }

    CPlotter* displayA() const { return window->receiverA()->getPlotter(); }
    // RX A's frequency as the engine holds it.
    qint64 rxA() const { return engine->getRxCenterFreq() + engine->getRxOffset(0); }
    bool rxAShown() const
    {
        return window->frequencyEntry()->getFrequency() == rxA() && displayA()->getDemodFreq() == rxA();
    }

    // RX A at offset from the centre, shown.
    void putRxA(int offset)
    {
        engine->setHwCenterFreq(Centre, true);
        ASSERT_EQ(engine->setRxOffset(offset, 0), 1);
        ASSERT_TRUE(waitFor([&] { return rxAShown(); }));
        drawDisplayA();
    }

    // A digit key typed over a digit of RX A's entry, the pointer on it as a user's is.
    void typeOverDigit(int digit, Qt::Key key)
    {
        CFreqCtrl* entry = window->frequencyEntry();
        QTest::mouseMove(entry, QPoint(1, 1));
        QTest::mouseMove(entry, entry->digitRect(digit).center());
        QTest::keyClick(entry, key);
    }

    // One wheel notch towards the user over an empty place of RX A's display.
    void wheelDownInDisplayA()
    {
        CPlotter* plotter = displayA();
        const QPoint empty(plotter->width() / 2, plotter->spectrumHeight() / 2);
        QMouseEvent hover(QEvent::MouseMove, empty, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(plotter, &hover);
        QWheelEvent notch(empty, plotter->mapToGlobal(empty), QPoint(), QPoint(0, -120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(plotter, &notch);
    }

    QSpinBox* widthBoxA() const
    {
        for (QSpinBox* box : window->receiverA()->findChildren<QSpinBox*>())
            if (box->toolTip() == "Largeur de bande demodulee")
                return box;
        return nullptr;
    }

    std::unique_ptr<FrontPanel> window;
};

} // namespace

// In USB, 1 kHz below the band's lower edge is beyond the band: typed in RX
// A's entry, or reached with a wheel notch in RX A's display, it brings the
// receiver there and RX A listens on it (its oscillator within half the rate).
TEST_F(FrontPanelTuning, BeyondTheLowerEdgeInUsbTheReceiverComesToTheFrequency)
{
    shown();
    ASSERT_EQ(engine->currentDemodulator(0)->getName(), "USB");
    const qint64 lowerEdge = Centre - Rate / 2;
    const struct
    {
        const char* what;
        int offsetBefore;
        std::function<void()> gesture;
        qint64 asked;
    } cases[] = {
        // 144.975 00 MHz becomes 143.975 00 MHz.
        {"typed in the entry", -25000, [&] { typeOverDigit(MegahertzDigit, Qt::Key_3); }, lowerEdge - 1000},
        {"a wheel notch in the display", -Rate / 2, [&] { wheelDownInDisplayA(); }, lowerEdge - 10},
    };
    for (const auto& c : cases) {
        putRxA(c.offsetBefore);
        const qint64 before = rxA();
        c.gesture();
        ASSERT_TRUE(waitFor([&] { return rxA() != before; })) << c.what;

        EXPECT_EQ(receiver.center.load(), c.asked) << c.what;
        EXPECT_EQ(rxA(), c.asked) << c.what;
        EXPECT_LE(std::abs(engine->getRxOffset(0)), Rate / 2) << c.what;
        EXPECT_TRUE(waitFor([&] { return rxAShown(); })) << c.what;
    }
}

// What the engine refuses is not shown: after each refusal the channel's
// controls and displays show what the engine holds, and nothing moved.
TEST_F(FrontPanelTuning, ARefusedRequestLeavesTheControlsShowingWhatTheEngineHolds)
{
    FrontPanel& w = shown();
    dbRadioSegment band;
    band.NAME = "2m";
    band.FSTART = 144000000;
    band.FSTOP = 146000000;
    w.setBandPlan({&band});
    QSignalSpy bandsShown(&w, &FrontPanel::SIG_UserSelectsBand);
    QSpinBox* widthBox = widthBoxA();
    ASSERT_NE(widthBox, nullptr);
    QPushButton* lockA = w.lockControl();
    QPushButton* lockB = w.receiverB()->getLockButton();
    const qint64 upperEdge = Centre + Rate / 2;

    const struct
    {
        const char* what;
        QPushButton* lock; // pressed before the gesture and after it
        int offsetA;
        std::function<void()> gesture;
        std::function<bool()> showsTheEngine;
    } cases[] = {
        {"RX A's entry beyond the band, RX B locked", lockB, -25000,
         [&] { typeOverDigit(MegahertzDigit, Qt::Key_3); }, [&] { return rxAShown(); }},
        {"a click in RX A's display across the band's edge, RX B locked", lockB, 1000000,
         [&] { ASSERT_NE(clickPlotterAt(displayA(), upperEdge - 1000), -1); }, [&] { return rxAShown(); }},
        {"a wheel notch in RX A's display across the band's edge, RX B locked", lockB, -Rate / 2,
         [&] { wheelDownInDisplayA(); }, [&] { return rxAShown(); }},
        {"a band, RX B locked", lockB, 0, [&] { QTest::keyClick(w.bandBox(), Qt::Key_Down); },
         [&] { return w.bandBox()->currentIndex() == 0 && bandsShown.isEmpty(); }},
        {"RX A's width, RX A locked", lockA, 0, [&] { QTest::keyClick(widthBox, Qt::Key_Up); },
         [&] {
             const Channelizer* chain = engine->channelizer(0);
             return widthBox->value() == int(chain->highCut()) - int(chain->lowCut());
         }},
    };
    for (const auto& c : cases) {
        putRxA(c.offsetA);
        c.lock->click();
        const qint64 before = rxA();
        const float highCut = engine->channelizer(0)->highCut();

        c.gesture();
        EXPECT_TRUE(waitFor(c.showsTheEngine)) << c.what;
        EXPECT_EQ(rxA(), before) << c.what;
        EXPECT_EQ(receiver.center.load(), Centre) << c.what;
        EXPECT_EQ(engine->channelizer(0)->highCut(), highCut) << c.what;

        c.lock->click();
    }
}

// Reception starts with both channels unlocked (the engine clears the locks):
// the lock buttons, the entries and RX A's display show it, and the next press
// locks again.
TEST_F(FrontPanelTuning, ReceptionStartShowsBothChannelsUnlocked)
{
    FrontPanel& w = shown();
    SubReceiver* rxB = w.receiverB();
    w.lockControl()->click();
    rxB->getLockButton()->click();
    ASSERT_EQ(w.lockControl()->text(), "UNLOCK");
    ASSERT_EQ(rxB->getLockButton()->text(), "UNLOCK");

    w.receiverA()->getOnOffButton()->click();
    ASSERT_TRUE(waitFor([&] { return engine->engineState() == 1; }));
    EXPECT_TRUE(
        waitFor([&] { return w.lockControl()->text() == "LOCK" && rxB->getLockButton()->text() == "LOCK"; }));
    EXPECT_FALSE(w.frequencyEntry()->isLocked());
    EXPECT_FALSE(w.receiverA()->isTuningLocked());
    EXPECT_FALSE(rxB->getFreqCtrl()->isLocked());

    w.lockControl()->click();
    EXPECT_TRUE(engine->isChannelLocked(0));
    EXPECT_EQ(w.lockControl()->text(), "UNLOCK");
}

// A recording made at 7.1 MHz, below the receiver's range (24 MHz and up):
// while it plays, RX A's entry shows RX A's frequency in it and takes what is
// typed within its band; live reception then brings the entry back.
TEST_F(FrontPanelTuning, DuringAPlaybackTheEntryShowsAndTakesTheRecordingsBand)
{
    constexpr qint64 Recorded = 7100000;
    QByteArray recording;
    // Far more than the player reads ahead of its pauses.
    for (int b = 0; b < 20; ++b)
        recording += rampBlock(rawHeader(16384, float(Rate), double(Recorded)));
    writeFile(dir.file("elsewhere.orvex"), recording);
    QSemaphore blocks;
    engine->rfReader->setClock(std::make_unique<SteppedPlaybackClock>(blocks));
    shown();
    ASSERT_TRUE(engine->playRFFile(dir.file("elsewhere.orvex")));
    ASSERT_TRUE(waitFor([&] { return engine->getRxCenterFreq() == Recorded && rxAShown(); }))
        << "the entry shows " << window->frequencyEntry()->getFrequency() << ", the display "
        << displayA()->getDemodFreq() << ", the engine " << rxA() << " (state " << engine->engineState() << ")";

    typeOverDigit(5, Qt::Key_3); // 7.100 -> 7.300 MHz
    EXPECT_TRUE(waitFor([&] { return engine->getRxOffset(0) == 200000 && rxAShown(); }))
        << "RX A at " << engine->getRxOffset(0) << " from the recording's centre";

    engine->stopRFPlayback();
    EXPECT_TRUE(waitFor([&] { return engine->getRxCenterFreq() == Centre && rxAShown(); }));
    typeOverDigit(MegahertzDigit, Qt::Key_6); // 145 -> 146 MHz, beyond the recording's band
    EXPECT_TRUE(waitFor([&] { return rxA() == 146000000; })) << "RX A at " << rxA();
}
