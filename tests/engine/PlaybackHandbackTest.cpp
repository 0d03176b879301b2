// How a playback of a recording made elsewhere (another centre, another rate)
// hands the channels back to live reception, by each of its ends: at the live
// rate (whatever a panel read meanwhile) and at the live offsets of before
// (announced), with the board file keeping live offsets only; at its start an
// offset beyond the recording's band comes to the band's nearest edge; a remote
// server's centre report during it moves the live receiver only; recordings
// started during it end with it, and those of live reception before it.
#include "engine/Channelizer.h"
#include "engine/Controller.h"
#include "engine/board/BoardSettings.h"
#include "engine/demod/Demodulator.h"
#include "engine/record/SDRFileReader.h"

#include "HeldPlayback.h"
#include "QueuedSpy.h"
#include "WaitFor.h"

#include <QDir>
#include <QElapsedTimer>
#include <QMutex>
#include <QMutexLocker>
#include <QScopeGuard>
#include <QSemaphore>
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <vector>

namespace {

// How a playback ends.
struct PlaybackEnd
{
    const char* what;
    std::function<void(Controller&, QSemaphore&)> end;
};

const PlaybackEnd Ends[] = {
    {"the end of the file", [](Controller&, QSemaphore& blocks) { blocks.release(1000); }},
    {"RX A switched off", [](Controller& e, QSemaphore&) { e.turnChannelOff(0); }},
    {"the stop", [](Controller& e, QSemaphore&) { e.stopRFPlayback(); }},
};

// A mode that records its channel, as the measurement mode does.
class RecordingMode : public Demodulator
{
public:
    QString getName() override { return QStringLiteral("REC"); }
    float demodulate(Complex*, int, SampleContext*) override { return 0; }
    void endRecording() override { recording = false; }

    std::atomic<bool> recording{false};
};

// A recording a user starts, and whether it runs.
struct Recorder
{
    const char* what;
    std::function<void(Controller&)> start;
    std::function<bool(Controller&)> runs;
};

// The raw-RF and MP3 recorders, and the recording mode's own (on RX A).
std::vector<Recorder> recordersOf(RecordingMode& mode)
{
    return {
        {"MP3", [](Controller& e) { e.startMp3Recording(); }, [](Controller& e) { return e.isMp3Recording(); }},
        {"raw RF", [](Controller& e) { e.startRFRecording(0); }, [](Controller& e) { return e.isRFRecording(); }},
        {"the mode's own",
         [&mode](Controller& e) {
             e.installDemodulator(&mode, 0);
             mode.recording = true;
         },
         [&mode](Controller&) { return mode.recording.load(); }},
    };
}

class PlaybackHandback : public AttachedEngine
{
protected:
    static constexpr qint64 Recorded = 7100000;

    // Starts the engine on a receiver at liveRate and writes a recording at
    // recordedRate (centred at recordedCentre); the player reads one block,
    // then one more per permit.
    void startAt(int liveRate, int recordedRate, qint64 recordedCentre = Recorded)
    {
        receiver.setRxSampleRate(liveRate);
        record(recordedRate, recordedCentre);
        engine.rfReader->setClock(std::make_unique<SteppedPlaybackClock>(blocks));
        start();
    }
    // The recording the next playback plays (written while none plays).
    void record(int recordedRate, qint64 recordedCentre)
    {
        recordedAt = recordedRate;
        recordedAround = recordedCentre;
        // Blocks that outlast a display interval: the player takes them one per permit.
        writeRecording(dir.file("elsewhere.orvex"), 20, recordedRate / 16, float(recordedRate),
                       double(recordedCentre));
    }
    // Plays it from an idle engine until its band is in force.
    void play()
    {
        ASSERT_TRUE(waitFor([&] { return engine.engineState() == 0 && !engine.isRFPlaying(); }));
        // Permits an earlier playback left unused would let the whole file through at once.
        blocks.tryAcquire(blocks.available());
        ASSERT_TRUE(engine.playRFFile(dir.file("elsewhere.orvex")));
        ASSERT_TRUE(waitFor([&] {
            return engine.engineState() == 4 && engine.getRxCenterFreq() == recordedAround &&
                   engine.channelizer(0)->inputRate() == recordedAt;
        }));
    }
    void end(const PlaybackEnd& how)
    {
        QueuedSpy stops(&engine, &Controller::MSG_FileReaderStops);
        how.end(engine, blocks);
        ASSERT_TRUE(waitFor([&] { return stops.count() == 1 && engine.engineState() == 0; }));
    }
    double storedOffset(int channel)
    {
        return BoardSettings::open(&receiver)
            ->value(BoardSettings::channelKey(channel, BoardSettings::ChannelNco))
            .toDouble();
    }

    QSemaphore blocks;
    int recordedAt = 0;
    qint64 recordedAround = Recorded;
};

TEST_F(PlaybackHandback, LiveReceptionComesBackAtTheLiveRateWhateverAPanelReads)
{
    startAt(250000, Rate);
    for (const PlaybackEnd& how : Ends) {
        SCOPED_TRACE(how.what);
        QueuedSpy rates(&engine, &Controller::MSG_SamplingRateChanged);
        play();
        end(how);
        // The RX B panel reads the rate at each report of RX A.
        EXPECT_EQ(engine.getSampleRate(), 250000);
        engine.turnChannelOn(0);
        ASSERT_TRUE(waitFor([&] { return engine.engineState() == 1; }));
        for (int channel = 0; channel < 2; ++channel)
            EXPECT_EQ(engine.channelizer(channel)->inputRate(), 250000) << "channel " << channel;
        ASSERT_TRUE(waitFor([&] { return !rates.isEmpty() && rates.last().at(0).toInt() == 250000; }));
        engine.turnChannelOff(0);
    }
}

TEST_F(PlaybackHandback, AnOffsetTunedInTheRecordingGivesWayToTheLiveOffsetsOfBefore)
{
    startAt(250000, Rate);
    for (const PlaybackEnd& how : Ends) {
        SCOPED_TRACE(how.what);
        ASSERT_EQ(engine.setRxOffset(50000, 0), 1);
        ASSERT_EQ(engine.setRxOffset(-30000, 1), 1);
        play();
        // A signal 600 kHz from the recording's centre, and RX B beyond the live band.
        ASSERT_EQ(engine.tuneChannel(Recorded, 600000, 0), 1);
        ASSERT_EQ(engine.setRxOffset(-900000, 1), 1);
        QueuedSpy reports(&engine, &Controller::MSG_ChannelizerIsRetuned);
        end(how);

        EXPECT_EQ(engine.getRxOffset(0), 50000);
        EXPECT_EQ(engine.getRxOffset(1), -30000);
        EXPECT_EQ(storedOffset(0), 50000.0);
        EXPECT_EQ(storedOffset(1), -30000.0);
        // Announced: the panels show the channels back at home.
        const int expected[] = {50000, -30000};
        for (int channel = 0; channel < 2; ++channel) {
            const QVariantList* last = nullptr;
            for (const QVariantList& r : reports.calls())
                if (r.at(2).toInt() == channel)
                    last = &r;
            ASSERT_NE(last, nullptr) << "channel " << channel;
            EXPECT_EQ(last->at(0).toLongLong(), Centre);
            EXPECT_EQ(int(last->at(1).toFloat()), expected[channel]);
        }
    }
}

TEST_F(PlaybackHandback, AtTheStartAnOffsetBeyondTheRecordingsBandComesToItsNearestEdge)
{
    startAt(Rate, 250000);
    ASSERT_EQ(engine.setRxOffset(900000, 0), 1);
    ASSERT_EQ(engine.setRxOffset(-700000, 1), 1);
    play();
    EXPECT_EQ(engine.getRxOffset(0), 125000);
    EXPECT_EQ(engine.getRxOffset(1), -125000);
    end(Ends[2]);
    EXPECT_EQ(engine.getRxOffset(0), 900000);
    EXPECT_EQ(engine.getRxOffset(1), -700000);
}

TEST_F(PlaybackHandback, AChannelSwitchedOffOrACloseDuringAPlaybackStoresTheLiveOffsets)
{
    const std::function<void(Controller&)> acts[] = {
        [](Controller& e) { e.turnChannelOff(1); },
        [](Controller& e) {
            e.shutdown();
            e.turnChannelsOffAtClose();
        },
    };
    startAt(250000, Rate);
    ASSERT_EQ(engine.setRxOffset(50000, 0), 1);
    play();
    engine.turnChannelOn(1);
    ASSERT_EQ(engine.tuneChannel(Recorded, 600000, 0), 1);
    for (const auto& act : acts) {
        act(engine);
        EXPECT_EQ(storedOffset(0), 50000.0);
        EXPECT_EQ(BoardSettings::readCenter(*BoardSettings::open(&receiver)), Centre);
    }
}

TEST_F(PlaybackHandback, ARemoteCentreReportDuringAPlaybackMovesTheLiveReceiverOnly)
{
    startAt(1024000, Rate);
    ASSERT_EQ(engine.setRxOffset(50000, 0), 1);
    play();
    ASSERT_EQ(engine.setRxOffset(100000, 0), 1);
    // The server moved the live receiver by 200 kHz.
    constexpr qint64 Moved = Centre + 200000;
    receiver.setRxCenterFreq(Moved);
    engine.SLOT_RemoteWasRetuned(Moved, 1024000);

    EXPECT_EQ(engine.getRxCenterFreq(), Recorded);
    EXPECT_EQ(engine.getRxOffset(0), 100000);
    blocks.release(1); // the next block is tuned in the recording's band still
    ASSERT_TRUE(waitFor([&] { return engine.rfReader->fifo()->size() == 0; }));
    EXPECT_EQ(engine.getRxCenterFreq(), Recorded);

    // Back live, RX A keeps the frequency it had there.
    end(Ends[2]);
    EXPECT_EQ(engine.getRxCenterFreq(), Moved);
    EXPECT_EQ(engine.getRxOffset(0), 50000 - 200000);
}

TEST_F(PlaybackHandback, RecordingsStartedDuringAPlaybackEndWithIt)
{
    RecordingMode mode;
    const auto uninstall = qScopeGuard([&] { engine.installDemodulator(nullptr, 0); });
    const std::vector<Recorder> recorders = recordersOf(mode);
    startAt(250000, Rate);
    for (const auto& recorder : recorders) {
        SCOPED_TRACE(recorder.what);
        play();
        recorder.start(engine);
        ASSERT_TRUE(recorder.runs(engine));
        end(Ends[2]);
        EXPECT_TRUE(waitFor([&] { return !recorder.runs(engine); })) << "it runs on into live reception";
    }
}

// Whichever of the centre and the rate a recording changes, the band the
// channels are tuned in is another once it plays, and again once it ends: both
// channels are announced from the centre in force, after the new rate when the
// rate changed, so that a panel measures its limits on the band in force.
TEST_F(PlaybackHandback, ARecordingsBandIsAnnouncedWithBothChannelsAtItsStartAndItsEnd)
{
    constexpr int LiveRate = 250000;
    const struct
    {
        const char* what;
        qint64 centre;
        int rate;
    } recordings[] = {
        {"at the live centre, wider", Centre, Rate},
        {"at the live centre, narrower", Centre, 125000},
        {"elsewhere, wider", Recorded, Rate},
        {"elsewhere, at the live rate", Recorded, LiveRate},
    };
    // What the engine announced, in the order it did, whatever thread it was on.
    QMutex lock;
    QStringList told;
    QObject::connect(
        &engine, &Controller::MSG_SamplingRateChanged, &engine,
        [&](int rate) {
            QMutexLocker locked(&lock);
            told << QStringLiteral("rate %1").arg(rate);
        },
        Qt::DirectConnection);
    QObject::connect(
        &engine, &Controller::MSG_ChannelizerIsRetuned, &engine,
        [&](qlonglong centre, float, int channel) {
            QMutexLocker locked(&lock);
            told << QStringLiteral("channel %1 at %2").arg(channel).arg(centre);
        },
        Qt::DirectConnection);
    // Both channels announced at centre, after the rate when it changed.
    const auto bandAnnounced = [&](int rate, bool rateChanged, qint64 centre) {
        QMutexLocker locked(&lock);
        const int from = rateChanged ? told.lastIndexOf(QStringLiteral("rate %1").arg(rate)) : 0;
        return from >= 0 && told.indexOf(QStringLiteral("channel 0 at %1").arg(centre), from) >= 0 &&
               told.indexOf(QStringLiteral("channel 1 at %1").arg(centre), from) >= 0;
    };
    const auto toldSoFar = [&] {
        QMutexLocker locked(&lock);
        return told.join(", ").toStdString();
    };
    startAt(LiveRate, Rate);
    for (const auto& r : recordings) {
        SCOPED_TRACE(r.what);
        record(r.rate, r.centre);
        ASSERT_EQ(engine.setRxOffset(60000, 0), 1);
        ASSERT_EQ(engine.setRxOffset(-100000, 1), 1);
        {
            QMutexLocker locked(&lock);
            told.clear();
        }
        play();
        EXPECT_TRUE(waitFor([&] { return bandAnnounced(r.rate, r.rate != LiveRate, r.centre); }))
            << toldSoFar();
        {
            QMutexLocker locked(&lock);
            told.clear();
        }
        end(Ends[2]);
        EXPECT_TRUE(waitFor([&] { return bandAnnounced(LiveRate, r.rate != LiveRate, Centre); }))
            << toldSoFar();
    }
    QObject::disconnect(&engine, nullptr, &engine, nullptr);
}

// A recording whose centre and rate change at every block (one sample each,
// played as fast as the engine takes them): the band in force is announced at
// most once per interval, not two channels per block, the channels take the
// recording in groups, not block by block, and the playback's end hands back
// the live band, announced.
TEST_F(PlaybackHandback, ABandThatChangesAtEveryBlockIsAnnouncedAtMostOncePerInterval)
{
    constexpr int Blocks = 1000;
    QByteArray recording;
    for (int b = 0; b < Blocks; ++b)
        recording += rampBlock(rawHeader(1, b % 2 == 0 ? 1e6f : 2e6f, double(Recorded + 100000 * (b % 2))));
    writeFile(dir.file("alternating.orvex"), recording);
    start();
    std::atomic<int> channels{0};
    std::atomic<int> rates{0};
    std::atomic<int> played{0};
    QObject::connect(&engine, &Controller::MSG_ChannelizerIsRetuned, &engine, [&] { ++channels; },
                     Qt::DirectConnection);
    QObject::connect(&engine, &Controller::MSG_SamplingRateChanged, &engine, [&] { ++rates; },
                     Qt::DirectConnection);
    // RX A's level is told for each group the channels take.
    QObject::connect(
        &engine, &Controller::MSG_UpdatePowerLevelMain, &engine, [&] { ++played; }, Qt::DirectConnection);
    QueuedSpy stops(&engine, &Controller::MSG_FileReaderStops);
    QueuedSpy told(&engine, &Controller::MSG_ChannelizerIsRetuned);

    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(engine.playRFFile(dir.file("alternating.orvex")));
    ASSERT_TRUE(waitFor([&] { return stops.count() == 1 && engine.engineState() == 0; }, 10 * kWaitBoundMs));
    // Per interval: the rate and both channels; the start and the end add theirs.
    const int intervals = int(2 + clock.elapsed() / Controller::PlayedBandAnnouncementMs);
    EXPECT_LE(channels.load(), 2 * (intervals + 1)) << "in " << clock.elapsed() << " ms";
    EXPECT_LE(rates.load(), intervals + 1);
    EXPECT_LE(played.load(), intervals) << "in " << clock.elapsed() << " ms";
    serveEventsPast(2 * int(Controller::PlayedBandAnnouncementMs));
    ASSERT_GE(told.count(), 2);
    for (const QVariantList& last : {told.at(told.count() - 2), told.at(told.count() - 1)})
        EXPECT_EQ(last.at(0).toLongLong(), Centre);
    QObject::disconnect(&engine, nullptr, &engine, nullptr);
}

// A recording made of live reception, by the raw-RF or MP3 recorder or by a
// mode of its channel, or one armed while no channel receives, is over once a
// playback takes the channels: none runs on with the recording's blocks.
TEST_F(PlaybackHandback, RecordingsOfLiveReceptionAreOverWhenAPlaybackTakesTheChannels)
{
    RecordingMode mode;
    const auto uninstall = qScopeGuard([&] { engine.installDemodulator(nullptr, 0); });
    const std::vector<Recorder> recorders = recordersOf(mode);
    ASSERT_TRUE(QDir().mkpath("record"));
    startAt(250000, Rate);
    for (const bool receiving : {true, false}) {
        for (const auto& recorder : recorders) {
            SCOPED_TRACE(std::string(recorder.what) + (receiving ? ", receiving" : ", armed with no channel on"));
            if (receiving) {
                engine.turnChannelOn(0);
                ASSERT_TRUE(waitFor([&] { return engine.engineState() == 1; }));
            }
            recorder.start(engine);
            ASSERT_TRUE(recorder.runs(engine));
            if (receiving)
                engine.turnChannelOff(0);
            play();
            EXPECT_TRUE(waitFor([&] { return !recorder.runs(engine); })) << "it runs on into the playback";
            end(Ends[2]);
        }
    }
}

} // namespace
