// The receiver panels on an engine that plays a raw-RF recording whose centre
// differs from the receiver's and changes half-way: the engine announces each
// new centre once per channel, the displays follow it, the frequency entry of
// RX B does not drag the channels away meanwhile, and at the end everything
// comes back to the receiver's own centre. A recording at the receiver's
// centre at another rate opens its whole band to RX B.
#include "tests/engine/RawRfTestFiles.h"
#include "engine/Channelizer.h"
#include "engine/VisuFifo.h"
#include "engine/record/SDRFileReader.h"
#include "ui/panels/MainReceiver.h"
#include "ui/panels/SubReceiver.h"
#include "ui/plotter/CPlotter.h"
#include "ui/scanner/SpectumScanner.h"
#include "ui/widgets/CFreqCtrl.h"

#include "AttachedEngine.h"
#include "HeldPlayback.h"
#include "QueuedSpy.h"
#include "WaitFor.h"
#include "WidgetLookup.h"

#include <QComboBox>
#include <QMutexLocker>
#include <QSemaphore>
#include <QTest>
#include <QThread>

#include <functional>
#include <memory>

#include <atomic>
#include <vector>

namespace {

// What the displays showed once an announcement had reached them.
struct Seen
{
    qint64 centre;
    int channel;
    qint64 rxA, scanner, rxB; // the display centres
};

class PlaybackDisplaysTest : public AttachedEngine
{
protected:
    static constexpr qint64 First = Centre - 500000;
    static constexpr qint64 Second = Centre + 300000;

    void SetUp() override
    {
        start();
        rxA.setController(&engine);
        rxB.setController(&engine);
        // Connected after the panels, so each call runs once they have taken
        // the same announcement, and before any later one.
        QObject::connect(
            &engine, &Controller::MSG_ChannelizerIsRetuned, &probe,
            [this](qint64 centre, float, int channel) {
                seen.push_back({centre, channel, rxA.getPlotter()->getCenterFreq(),
                                rxA.getScanner()->getTracker().getCentre(),
                                rxB.getPlotter()->getCenterFreq()});
            },
            Qt::QueuedConnection);
    }
    // The first announcement of centre on channel, or null.
    const Seen* firstAt(qint64 centre, int channel) const
    {
        for (const Seen& s : seen)
            if (s.centre == centre && s.channel == channel)
                return &s;
        return nullptr;
    }
    int countAt(qint64 centre, int channel) const
    {
        int n = 0;
        for (const Seen& s : seen)
            n += s.centre == centre && s.channel == channel ? 1 : 0;
        return n;
    }

    MainReceiver rxA;
    SubReceiver rxB{false};
    QObject probe;
    std::vector<Seen> seen;
};

} // namespace

TEST_F(PlaybackDisplaysTest, TheDisplaysFollowTheRecordingsCentreAndComeBackToTheReceiver)
{
    QByteArray recording;
    for (int block = 0; block < 80; ++block)
        recording += rampBlock(rawHeader(8192, float(Rate), double(block < 20 ? First : Second)));
    writeFile("moved.orvex", recording);
    // The player reads on only as the test lets it: each centre is in force
    // until its announcement has reached the panels (a centre that gives way
    // within the engine's announcement interval may go unannounced).
    QSemaphore permits;
    engine.rfReader->setClock(std::make_unique<SteppedPlaybackClock>(permits));

    // What the panels tune against while the recording plays: read as the
    // engine announces the second centre.
    std::atomic<qint64> centreWhilePlaying{0};
    QObject::connect(
        &engine, &Controller::MSG_ChannelizerIsRetuned, &probe,
        [&](qint64 centre, float, int channel) {
            if (engine.playsRecording() && centre == Second && channel == 1)
                centreWhilePlaying = engine.getRxCenterFreq();
        },
        Qt::DirectConnection);
    QueuedSpy stops(&engine, &Controller::MSG_FileReaderStops);
    ASSERT_TRUE(engine.playRFFile("moved.orvex"));
    ASSERT_TRUE(waitFor([&] { return firstAt(First, 1) != nullptr; }));
    ASSERT_TRUE(waitFor([&] {
        if (engine.getRxCenterFreq() == Second)
            return true;
        permits.release(1);
        return false;
    }));
    ASSERT_TRUE(waitFor([&] { return firstAt(Second, 1) != nullptr; }));
    permits.release(1000);
    ASSERT_TRUE(waitFor([&] { return stops.count() == 1; }));
    serveEventsPast(2 * int(Controller::PlayedBandAnnouncementMs));

    for (qint64 centre : {First, Second}) {
        // The engine announces a centre once, on both channels (RX B's entry
        // may re-assert its own channel).
        EXPECT_EQ(countAt(centre, 0), 1) << centre;
        const Seen* s = firstAt(centre, 1);
        ASSERT_NE(s, nullptr) << centre;
        EXPECT_EQ(s->rxA, centre);
        EXPECT_EQ(s->scanner, centre);
        EXPECT_EQ(s->rxB, centre) << "RX B stays at offset 0 from the recording's centre";
    }

    EXPECT_EQ(centreWhilePlaying.load(), Second);

    // Back to the receiver, which never moved: displays, RX B and the board file.
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back().centre, Centre);
    EXPECT_EQ(rxA.getPlotter()->getCenterFreq(), Centre);
    EXPECT_EQ(rxA.getScanner()->getTracker().getCentre(), Centre);
    EXPECT_EQ(engine.getRxOffset(1), 0);
    EXPECT_EQ(rxB.getPlotter()->getCenterFreq(), Centre);
    EXPECT_EQ(engine.getRxCenterFreq(), Centre);
    EXPECT_EQ(receiver.getRxCenterFreq(), Centre);
    EXPECT_EQ(BoardSettings::readCenter(*BoardSettings::open(&receiver)), Centre);
}

namespace {

// The receiver live at 250 kS/s; a recording made at its centre at 2.048 MS/s,
// whose player reads one more block per permit; RX B's panel shown.
class RxBInAWiderRecording : public AttachedEngine
{
protected:
    static constexpr int LiveRate = 250000;

    void SetUp() override
    {
        receiver.setRxSampleRate(LiveRate);
        // Blocks that outlast a display interval: the player takes them one per permit.
        writeRecording(dir.file("here.orvex"), 40, Rate / 16, float(Rate), double(Centre));
        auto stepped = std::make_unique<SteppedPlaybackClock>(blocks);
        clock = stepped.get();
        engine.rfReader->setClock(std::move(stepped));
        start();
    }
    // Before the player's permits go.
    void TearDown() override { engine.shutdown(); }

    // A new RX B panel, shown and attached: its display at the live small band's rate.
    void showRxB()
    {
        rxB = std::make_unique<SubReceiver>(false);
        rxB->resize(900, 400);
        rxB->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(rxB.get()));
        rxB->setController(&engine);
    }
    // A digit typed over a digit of RX B's entry, the pointer on it as a user's is.
    void typeOverDigit(int digit, Qt::Key key)
    {
        CFreqCtrl* entry = rxB->getFreqCtrl();
        QTest::mouseMove(entry, QPoint(1, 1));
        QTest::mouseMove(entry, entry->digitRect(digit).center());
        QTest::keyClick(entry, key);
    }
    qint64 rxBShown() const { return rxB->getFreqCtrl()->getFrequency(); }

    // Plays the recording with RX B's panel shown, RX B on at the recording's centre
    // and no block past the first let through yet.
    void playWithRxBAtTheCentre()
    {
        // Permits a playback before left unused would let blocks through early.
        blocks.tryAcquire(blocks.available());
        showRxB();
        ASSERT_TRUE(engine.playRFFile(dir.file("here.orvex")));
        ASSERT_TRUE(waitFor([&] { return engine.engineState() == 4 && engine.channelizer(1)->inputRate() == Rate; }));
        // The engine's announcement of the recording's band, at most one an interval, reaches the panel.
        serveEventsPast(int(Controller::PlayedBandAnnouncementMs));
        QTest::mouseClick(rxB->getOnOffButton(), Qt::LeftButton);
        ASSERT_TRUE(waitFor([&] { return engine.channelOn[1].load() && rxB->isRepainting(); }));
        ASSERT_EQ(engine.setRxOffset(0, 1), 1);
        ASSERT_TRUE(waitFor([&] { return rxBShown() == Centre; }));
    }
    bool smallBandAtTheRecordingsRate() const
    {
        QMutexLocker locker(engine.smallband_visu_fifo->mutex.get());
        return engine.smallband_visu_fifo->rate == engine.channelizer(1)->decimatedRate();
    }

    QSemaphore blocks;
    SteppedPlaybackClock* clock = nullptr; // the player's
    std::unique_ptr<SubReceiver> rxB;
};

} // namespace

// Played at the live centre, the recording changes only the rate: RX B's entry
// takes the recording's whole band, and RX B stays where it was tuned in it
// while the recording's frames, at another small-band rate than the live one,
// reach its display.
TEST_F(RxBInAWiderRecording, RxBReachesTheWholeRecordingAndItsFramesLeaveItThere)
{
    // Beyond the live band (+-125 kHz), within the recording's (+-1.024 MHz).
    const struct
    {
        const char* what;
        std::function<void()> tune;
        int offset; // RX B's then
    } ways[] = {
        {"typed into RX B's entry", [&] { typeOverDigit(5, Qt::Key_6); }, 600000}, // 145.000 -> 145.600 MHz
        {"two of RX B's steps of 500 kHz",
         [&] {
             rxB->getStepBox()->setCurrentIndex(rxB->getStepBox()->findData(500000));
             QTest::mouseClick(buttonWithText(*rxB, ">"), Qt::LeftButton);
             QTest::mouseClick(buttonWithText(*rxB, ">"), Qt::LeftButton);
         },
         1000000},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.what);
        playWithRxBAtTheCentre();
        const double liveFrames = rxB->getPlotter()->getSampleRate();

        way.tune();
        const int expected = way.offset;
        EXPECT_TRUE(waitFor([&] { return engine.getRxOffset(1) == expected && rxBShown() == Centre + expected; }))
            << "RX B at " << engine.getRxOffset(1) << ", shown at " << rxBShown();

        // The recording's blocks through RX B to its display.
        blocks.release(10);
        ASSERT_TRUE(waitFor([&] { return smallBandAtTheRecordingsRate(); }));
        ASSERT_NE(liveFrames, engine.channelizer(1)->decimatedRate());
        EXPECT_TRUE(waitFor([&] {
            return rxB->getPlotter()->getSampleRate() == engine.channelizer(1)->decimatedRate();
        }));
        EXPECT_EQ(engine.getRxOffset(1), expected);
        EXPECT_EQ(rxBShown(), Centre + expected);

        engine.stopRFPlayback();
        ASSERT_TRUE(waitFor([&] { return engine.engineState() == 0 && !engine.rfReader->isRunning(); }));
    }
}

// Frames of the recording worked while RX B was at the centre, drawn only after
// RX B was moved: the display takes their rate, and RX B, its display and its
// entry stay where the engine holds RX B.
TEST_F(RxBInAWiderRecording, AFrameWorkedBeforeRxBMovedLeavesItWhereItWent)
{
    playWithRxBAtTheCentre();
    const double liveFrames = rxB->getPlotter()->getSampleRate();

    // The panel is not served while blocks go through RX B at offset 0: the
    // player hands over a block before each pause, the first before any permit.
    const int permits = 4;
    blocks.release(permits);
    ASSERT_TRUE(waitWithoutServing([&] {
        return clock->pauses() == 1 + permits && engine.rfReader->fifo()->size() == 0 &&
               engine.channelizer(1)->inputQueueSize() == 0 && smallBandAtTheRecordingsRate();
    }));
    ASSERT_EQ(rxB->getPlotter()->getSampleRate(), liveFrames) << "no frame of the recording drawn yet";

    constexpr int Moved = 1000000;
    ASSERT_EQ(engine.setRxOffset(Moved, 1), 1);
    ASSERT_TRUE(waitFor([&] { return rxB->getPlotter()->getSampleRate() == engine.channelizer(1)->decimatedRate(); }));
    serveEventsPast(100);
    EXPECT_EQ(engine.getRxOffset(1), Moved);
    EXPECT_EQ(rxBShown(), Centre + Moved);
    EXPECT_EQ(rxB->getPlotter()->getCenterFreq(), Centre + Moved);
}
