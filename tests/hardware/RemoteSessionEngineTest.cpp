// The engine attached to a remote receiver: session messages become engine
// signals, a lost link switches both channels off, and the engine follows the
// remote centre, measured from its own, and the rate the server changes.
#include "RemoteSessionEngine.h"
#include "RemoteTestServer.h"

#include "tests/fixtures/fakeserver/FrameBuilder.h"
#include "tests/fixtures/fakeserver/SessionMessages.h"

#include "ProgramLog.h"
#include "TempWorkDir.h"
#include "WaitFor.h"
#include "engine/Channelizer.h"
#include "engine/Controller.h"
#include "engine/SampleContext.h"
#include "hardware/RemoteReceiverHardware.h"
#include "srvlib/SrvRegistry.h"
#include "srvlib/SrvServer.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

using namespace fakeserver;

namespace {

class RemoteSessionEngineTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Every engine signal, as a line, received on this (the GUI) thread.
        QObject::connect(&engine, &Controller::MSG_VantorTxtMsg, &context,
                         [this](QString from, QString msg) { events << "txt " + from + "|" + msg; });
        QObject::connect(
            &engine, &Controller::MSG_VantorSpot, &context,
            [this](QString name, double lat, double lon, double mhz, int life) {
                events
                    << QStringLiteral("spot %1 %2 %3 %4 %5").arg(name).arg(lat).arg(lon).arg(mhz).arg(life);
            });
        QObject::connect(&engine, &Controller::MSG_RefreshBookmarks, &context,
                         [this] { events << "refresh"; });
        QObject::connect(&engine, &Controller::MSG_VantorUpdateIndicator, &context,
                         [this](QString name, double value) {
                             events << QStringLiteral("ind %1 %2").arg(name).arg(value);
                         });
        QObject::connect(&engine, &Controller::MSG_ChannelTurnedOnOff, &context,
                         [this](int channel, bool on) {
                             events << QStringLiteral("channel %1 %2").arg(channel).arg(on ? "on" : "off");
                         });
        QObject::connect(&engine, &Controller::MSG_VantorLinkLost, &context, [this] { events << "lost"; });
        QObject::connect(&engine, &Controller::MSG_VantorSessionUnavailable, &context,
                         [this] { events << "no session"; });
        QObject::connect(
            &engine, &Controller::MSG_ChannelizerIsRetuned, &context,
            [this](qlonglong centre, float offset, int channel) {
                events << QStringLiteral("retuned %1 %2 %3").arg(centre).arg(offset).arg(channel);
            });
    }
    void TearDown() override { engine.shutdown(); }

    // Attaches the engine with the session stream held open, RX A 10 kHz above
    // the receiver's centre and RX B 3 kHz below it; the centre.
    qint64 attachTuned()
    {
        server.peer.setStream("sessions/datas", runningSession());
        engine.setReceiverHardware(&receiver);
        EXPECT_EQ(engine.setRxOffset(10000, 0), 1);
        EXPECT_EQ(engine.setRxOffset(-3000, 1), 1);
        return engine.getRxCenterFreq();
    }

    TempWorkDir work;
    RemoteTestServer server;
    SrvServer* srv = server.connect();
    RemoteReceiverHardware receiver{server.stream(server.streamUids[0])};
    Controller engine{QStringLiteral("no such sound device")};
    QObject context;
    QStringList events;
};

} // namespace

TEST_F(RemoteSessionEngineTest, SessionMessagesBecomeSignalsAndALostLinkSwitchesTheChannelsOff)
{
    ASSERT_NE(srv->session(), nullptr);
    StreamScript script;
    script.pieces = {sessionFrame(textMessage("BOB", QString::fromUtf8("73 de F4XYZ, été").toStdString())),
                     sessionFrame(spotMessage("F4XYZ", "48.5", "-1.25", "145.5", "15")),
                     sessionFrame(indicatorMessage("SWR", "ratio", "1.5"))};
    // Then the connection breaks: a frame that is none.
    FrameFields broken;
    broken.type = FrameFields::Session;
    broken.magic = FrameFields::kMagic + 1;
    script.pieces.push_back(buildFrame(broken));
    script.paceMs = 5;
    server.peer.setStream("sessions/datas", script);
    engine.channelOn[0] = true;
    engine.channelOn[1] = true;

    engine.setReceiverHardware(&receiver);
    ASSERT_TRUE(waitFor([&] { return events.contains("lost"); })) << events.join("; ").toStdString();
    // Attaching announces both channels at the receiver's centre.
    const QStringList expected{"retuned 145800000 0 0",
                               "retuned 145800000 0 1",
                               QString::fromUtf8("txt BOB|73 de F4XYZ, été"),
                               "spot F4XYZ 48.5 -1.25 145.5 15",
                               "refresh",
                               "ind SWR 1.5",
                               "channel 0 off",
                               "channel 1 off",
                               "lost"};
    EXPECT_EQ(events, expected);
    EXPECT_FALSE(engine.channelOn[0]);
    EXPECT_FALSE(engine.channelOn[1]);
}

// The server ends the session stream: a channel switched on afterwards (the
// user's "Marche", a script's start) starts it again, whether reception starts
// anew or had not even ended yet (here the engine thread does not run); a
// session that runs is left as it is.
TEST_F(RemoteSessionEngineTest, SwitchingAChannelOnStartsAnEndedSessionAgain)
{
    attachTuned();
    ASSERT_TRUE(server.peer.waitForOpenStream("sessions/datas", kWaitBoundMs));
    const int opened = server.peer.countPath("sessions/datas");
    engine.turnChannelOn(0);
    serveEventsPast(100);
    EXPECT_EQ(server.peer.countPath("sessions/datas"), opened) << "a running session started again";

    server.peer.endStream("sessions/datas");
    ASSERT_TRUE(waitFor([&] { return events.contains("no session"); }));
    engine.turnChannelOn(1);
    EXPECT_TRUE(waitFor([&] {
        return server.peer.countPath("sessions/datas") == opened + 1 &&
               server.peer.openStreamCount("sessions/datas") == 1;
    }));
    server.peer.pushToStream("sessions/datas", sessionFrame(textMessage("BOB", "back")));
    EXPECT_TRUE(waitFor([&] { return events.contains("txt BOB|back"); })) << events.join("; ").toStdString();
}

// A server that refuses the session (sessions off, full, or a proxy that lets
// only some requests through) or ends it is a server without a session, not a
// lost link: told once, the channels stay on, and each channel switched on
// asks for the session again, without telling its refusal again until a
// session has run.
TEST_F(RemoteSessionEngineTest, ASessionRefusedOrEndedLeavesTheChannelsOnAndIsToldOnceUntilOneRuns)
{
    const std::string session = "sessions/datas";
    server.peer.setStream(session, StreamScript{403, {"Forbidden"}});
    engine.setReceiverHardware(&receiver);
    ASSERT_TRUE(waitFor([&] { return events.contains("no session"); }));
    int asked = server.peer.countPath(session);
    for (int channel : {0, 1, 0}) {
        SCOPED_TRACE(testing::Message() << "channel " << channel << " on");
        engine.turnChannelOff(channel);
        engine.turnChannelOn(channel);
        ASSERT_TRUE(waitFor([&] {
            return server.peer.countPath(session) == asked + 1 && !srv->isSessionStreamRunning();
        })) << "the session was not asked for again";
        ++asked;
        serveEventsPast(int(2 * Controller::SessionDeliveryMs));
        EXPECT_TRUE(engine.channelOn[channel]);
    }
    EXPECT_EQ(events.filter("no session").size(), 1) << events.join("; ").toStdString();
    EXPECT_FALSE(events.contains("lost"));
    // Only the test's own switches off.
    EXPECT_EQ(events.filter(QRegularExpression("^channel \\d off$")).size(), 3);

    // Offered again, it runs; then the server ends it: told again.
    server.peer.setStream(session, runningSession());
    engine.turnChannelOn(1);
    ASSERT_TRUE(waitFor([&] { return server.peer.openStreamCount(session) == 1; }));
    server.peer.pushToStream(session, sessionFrame(textMessage("BOB", "here")));
    ASSERT_TRUE(waitFor([&] { return events.contains("txt BOB|here"); }));
    server.peer.endStream(session);
    EXPECT_TRUE(waitFor([&] { return events.filter("no session").size() == 2; })) << events.join("; ").toStdString();
    serveEventsPast(int(2 * Controller::SessionDeliveryMs));
    EXPECT_TRUE(engine.channelOn[0]);
    EXPECT_TRUE(engine.channelOn[1]);
    EXPECT_FALSE(events.contains("lost"));
}

// A server that sends its session messages faster than anyone reads them: the
// window's thread gets them in order, a batch of the newest at most once per
// interval, and the log tells, once, how many were left out.
TEST_F(RemoteSessionEngineTest, ABurstOfSessionMessagesReachesTheWindowAsTheNewestAtMostOncePerInterval)
{
    constexpr int Burst = 3000;
    ProgramLog::capture();
    std::string burst;
    for (int i = 1; i <= Burst; ++i)
        burst += sessionFrame(i % 3 == 0 ? spotMessage("S" + std::to_string(i), "48.5", "-1.25", "145.5", "15")
                                         : textMessage("BOB", std::to_string(i)));
    StreamScript script;
    script.pieces = {burst};
    script.holdOpen = true;
    server.peer.setStream("sessions/datas", script);
    QElapsedTimer clock;
    clock.start();
    engine.setReceiverHardware(&receiver);
    // The window's thread serves nothing while the burst comes, however fast the
    // machine reads it: more messages wait than are kept.
    ASSERT_TRUE(waitWithoutServing([&] { return engine.sessionMessagesLeftOut() > 0; }, 60000));
    const QString newest = QStringLiteral("spot S%1 ").arg(Burst);
    ASSERT_TRUE(waitFor([&] { return events.size() >= 2 && events.at(events.size() - 2).startsWith(newest); }))
        << events.size() << " events";
    const qint64 batches = 2 + clock.elapsed() / Controller::SessionDeliveryMs;
    const QStringList told = events.filter(QRegularExpression("^(txt|spot) "));
    EXPECT_LE(told.size(), batches * Controller::SessionBatch);
    // In the order they came.
    int previous = 0;
    for (const QString& event : told) {
        const int number = event.startsWith("txt") ? event.section('|', 1).toInt() : event.section(' ', 1, 1).mid(1).toInt();
        EXPECT_GT(number, previous) << event.toStdString();
        previous = number;
    }
    EXPECT_EQ(ProgramLog::messages().filter("session messages of the server left out").size(), 1);
}

TEST_F(RemoteSessionEngineTest, ARemoteCentreMoveKeepsTheChannelsOnTheirFrequencies)
{
    const qint64 centre = attachTuned();
    ASSERT_EQ(centre, 145800000);

    struct Case
    {
        qint64 newCentre;
        int rate;
        int offset0;
        int offset1;
    };
    const Case cases[] = {
        {centre - 5000, 48000, 15000, 2000},    // within half the rate: same frequencies
        {centre + 5000, 0, 15000, 2000},        // rate unknown: the offsets stay as they are,
        {centre + 95000, 0, 15000, 2000},       // however far the centre went
        {centre + 100000, 48000, 10000, -3000}, // a known rate again: same frequencies
        {centre + 25000, 48000, 0, 0},          // beyond half the rate: back to the centre
    };
    for (const Case& c : cases) {
        events.clear();
        engine.SLOT_RemoteWasRetuned(c.newCentre, c.rate);
        EXPECT_EQ(engine.getRxOffset(0), c.offset0) << c.rate;
        EXPECT_EQ(engine.getRxOffset(1), c.offset1) << c.rate;
        ASSERT_TRUE(waitFor([&] { return events.size() == 2; }));
        EXPECT_EQ(events[0], QStringLiteral("retuned %1 %2 0").arg(c.newCentre).arg(c.offset0));
        EXPECT_EQ(events[1], QStringLiteral("retuned %1 %2 1").arg(c.newCentre).arg(c.offset1));
    }

    // The receiver's own report reaches the engine through a queued connection.
    events.clear();
    remote_rf_context context{};
    context.marker = 1;
    context.rx_center = centre + 25000 + 1000;
    context.rate = 48000;
    receiver.rfContextCallBack(&context);
    ASSERT_TRUE(waitFor([&] { return events.size() == 2; }));
    EXPECT_EQ(engine.getRxOffset(0), -1000);
}

// A tune reply whose rate no receiver has (a server answering "sr":"1") is
// refused like a listed stream with that rate: the engine stays on the centre
// and at the rate it had, the channels keep their frequencies, the panels are
// told the channel as it stays, and the refusal is logged. A sound reply after
// it is taken.
TEST_F(RemoteSessionEngineTest, ATuneReplyOutOfRangeIsRefusedAndChangesNothing)
{
    ProgramLog::capture();
    const qint64 centre = attachTuned();
    ASSERT_EQ(centre, 145800000);
    const std::string uid = server.streamUids[0];
    const qint64 asked = 145950000; // beyond half the rate: a retune

    const char* refusedRates[] = {"1", "999", "1000000001", "0"};
    for (const char* rate : refusedRates) {
        SCOPED_TRACE(rate);
        std::string reply = server.streamJson(uid, server.channelizerUid, asked);
        reply.replace(reply.find("\"sr\":\"48000\""), 12, std::string("\"sr\":\"") + rate + "\"");
        server.peer.setJsonReply("streams/" + uid + "/tune/*", reply);
        events.clear();
        testing::internal::CaptureStderr();
        EXPECT_EQ(engine.setAbsoluteRxFreq(asked, 0), 0);
        const std::string errors = testing::internal::GetCapturedStderr();
        EXPECT_NE(errors.find("RemoteStream::tuneRequest() error (centre, limits or rate out of range)"),
                  std::string::npos)
            << errors;
        EXPECT_EQ(engine.getRxCenterFreq(), centre);
        EXPECT_EQ(engine.getSampleRate(), 48000);
        EXPECT_EQ(receiver.getMin_HWRx_CenterFreq(), 144000000);
        EXPECT_EQ(receiver.getMax_HWRx_CenterFreq(), 146000000);
        EXPECT_EQ(engine.getRxOffset(0), 10000);
        EXPECT_EQ(engine.getRxOffset(1), -3000);
        ASSERT_TRUE(waitFor([&] { return !events.isEmpty(); }));
        EXPECT_EQ(events, QStringList{"retuned 145800000 10000 0"});
    }
    EXPECT_EQ(ProgramLog::messages().filter("Controller::retuneHardware 145950000 refused by the receiver").size(),
              4);

    server.peer.setJsonReply("streams/" + uid + "/tune/*", server.streamJson(uid, server.channelizerUid, asked));
    EXPECT_EQ(engine.setAbsoluteRxFreq(asked, 0), 1);
    EXPECT_EQ(engine.getRxCenterFreq(), asked);
    EXPECT_EQ(engine.getSampleRate(), 48000);
    EXPECT_EQ(engine.getRxOffset(0), 0);
}

// The stream thread stores a server's move as it comes; the engine follows it
// when the report, queued, reaches it. Whoever reads the centre or tunes in
// between (a script, the accessory link, a click, RX B's entry) measures from
// where the channels were tuned, and the move keeps both channels where they
// were asked to be.
TEST_F(RemoteSessionEngineTest, WhatsReadOrTunedBetweenAServersMoveAndItsReportKeepsTheChannels)
{
    StreamScript held;
    held.holdOpen = true;
    server.peer.setStream("sessions/datas", held);
    engine.setReceiverHardware(&receiver);
    // Connected after the engine: a report has reached the engine once it reaches this.
    int reportsServed = 0;
    QObject::connect(&receiver, &RemoteReceiverHardware::RemoteWasRetuned, &context,
                     [&] { ++reportsServed; }, Qt::QueuedConnection);
    const struct
    {
        const char* what;
        std::function<void(Controller&, qint64)> between; // given the centre before the move
        qint64 rxA, rxB;                                    // from the centre before the move
    } cases[] = {
        {"the centre read, as a script reads it", [](Controller& e, qint64) { e.getRxCenterFreq(); }, 10000,
         -3000},
        {"RX A to a frequency, as the accessory tunes it",
         [](Controller& e, qint64 c) { e.setAbsoluteRxFreq(c + 5000, 0); }, 5000, -3000},
        {"a click on RX A", [](Controller& e, qint64 c) { e.tuneChannel(c + 7000, 0, 0); }, 7000, -3000},
        {"RX B's entry", [](Controller& e, qint64 c) { e.setRxOffset(int(c - 8000 - e.getRxCenterFreq()), 1); },
         10000, -8000},
    };
    qint64 marker = 10;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const qint64 before = engine.getRxCenterFreq();
        ASSERT_EQ(engine.setRxOffset(10000, 0), 1);
        ASSERT_EQ(engine.setRxOffset(-3000, 1), 1);
        remote_rf_context frame{};
        frame.marker = ++marker;
        frame.rx_center = before + 1000;
        frame.rate = 48000;
        const int served = reportsServed;
        receiver.rfContextCallBack(&frame);
        c.between(engine, before);
        ASSERT_TRUE(waitFor([&] { return reportsServed > served; }));
        EXPECT_EQ(engine.getRxCenterFreq(), before + 1000);
        EXPECT_EQ(engine.getRxCenterFreq() + engine.getRxOffset(0), before + c.rxA);
        EXPECT_EQ(engine.getRxCenterFreq() + engine.getRxOffset(1), before + c.rxB);
    }
}

// A server may change its stream's rate: in the reply to a tune or in the
// radio context of its frames. The channels take the new rate at once, and it
// is announced, then both channels from the new band, without waiting for the
// next "Marche", with the fetch size and the full-band display length "Marche"
// would give it; a rate unknown or beyond what a server may report changes
// nothing.
TEST_F(RemoteSessionEngineTest, ARateTheServerChangesReachesTheChannels)
{
    StreamScript held;
    held.holdOpen = true;
    server.peer.setStream("sessions/datas", held);
    engine.setReceiverHardware(&receiver);
    QObject::connect(&engine, &Controller::MSG_SamplingRateChanged, &context,
                     [this](int rate) { events << QStringLiteral("rate %1").arg(rate); });
    // Connected after the engine: a report has reached the engine once it reaches this.
    int reportsServed = 0;
    QObject::connect(&receiver, &RemoteReceiverHardware::RemoteWasRetuned, &context,
                     [&] { ++reportsServed; }, Qt::QueuedConnection);
    const std::string uid = server.streamUids[0];
    // The server answers a tune to centreHz with the rate sr.
    const auto tuneTo = [&](long long centreHz, const std::string& sr) {
        std::string json = server.streamJson(uid, server.channelizerUid, centreHz);
        const std::string rate = "\"sr\":\"48000\"";
        json.replace(json.find(rate), rate.size(), "\"sr\":\"" + sr + "\"");
        server.peer.setJsonReply("streams/" + uid + "/tune/" + std::to_string(centreHz / 1000) .insert(3, "."),
                                 json);
        ASSERT_EQ(engine.setAbsoluteRxFreq(centreHz, 0), 1);
    };
    qint64 marker = 20;
    // The server's frames bring a context with centre and rate, whose report is then served.
    const auto framesSay = [&](qint64 centre, float rate) {
        remote_rf_context frame{};
        frame.marker = ++marker;
        frame.rx_center = centre;
        frame.rate = rate;
        const int served = reportsServed;
        receiver.rfContextCallBack(&frame);
        ASSERT_TRUE(waitFor([&] { return reportsServed > served; }));
    };
    const struct
    {
        const char* what;
        std::function<void()> change;
        int rate; // the channels' rate then
        bool announced;
    } cases[] = {
        {"a tune reply at 96 kS/s", [&] { tuneTo(145900000, "96000"); }, 96000, true},
        {"a tune reply at the same rate", [&] { tuneTo(145700000, "96000"); }, 96000, false},
        {"a frame's context at 24 kS/s, same centre", [&] { framesSay(145700000, 24000.0f); }, 24000, true},
        {"a frame's context at 192 kS/s, a new centre", [&] { framesSay(145750000, 192000.0f); }, 192000,
         true},
        {"a frame's context, rate unknown", [&] { framesSay(145760000, 0.0f); }, 192000, false},
        {"a frame's context at 500 S/s", [&] { framesSay(145770000, 500.0f); }, 192000, false},
        {"a frame's context at 2 GS/s", [&] { framesSay(145780000, 2e9f); }, 192000, false},
        {"a frame's context at 2.048 MS/s", [&] { framesSay(145780000, 2048000.0f); }, 2048000, true},
        {"a frame's context at 8 kS/s", [&] { framesSay(145790000, 8000.0f); }, 8000, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        events.clear();
        c.change();
        EXPECT_EQ(engine.channelizer(0)->inputRate(), c.rate);
        EXPECT_EQ(engine.channelizer(1)->inputRate(), c.rate);
        EXPECT_EQ(engine.getSampleRate(), c.rate);
        // The fetches and the full-band display are sized for it as at "Marche".
        EXPECT_EQ(engine.blocksPerFetch(), Controller::blocksPerFetchFor(c.rate));
        EXPECT_EQ(FULLBAND_FFT_LENGTH.load(), Controller::fullbandFftLengthFor(c.rate));
        const int rateTold = events.indexOf(QStringLiteral("rate %1").arg(c.rate));
        EXPECT_EQ(rateTold >= 0, c.announced) << events.join("; ").toStdString();
        EXPECT_EQ(events.filter("rate ").size(), c.announced ? 1 : 0) << events.join("; ").toStdString();
        if (c.announced) {
            const QString centre = QString::number(engine.getRxCenterFreq());
            EXPECT_GT(events.indexOf(QRegularExpression("retuned " + centre + " .* 0")), rateTold);
            EXPECT_GT(events.indexOf(QRegularExpression("retuned " + centre + " .* 1")), rateTold);
        }
    }
}

// A server that alternates its stream's rate at every frame (frames of 192
// samples, the trailer's rate 192 kS/s then 96 kS/s): the channels follow it
// at most once per radio-context interval, announced as often with both
// channels, and the frames at the other rate in between are dropped. The log
// grows by a bounded number of lines, not by lines per frame.
TEST_F(RemoteSessionEngineTest, ARateTheServerAlternatesAtEveryFrameIsFollowedAtItsPace)
{
    ProgramLog::capture();
    attachTuned();
    // The start's frames at the listed rate, then the test's.
    StreamScript held = liveIqStream();
    held.pieces = std::vector<std::string>(RemoteReceiverHardware::StartWatermark, held.keepAlive);
    held.keepAlive.clear();
    server.peer.setStream(server.rawPath(), held);
    engine.startEngine();
    std::atomic<int> rates{0};
    std::atomic<int> channels{0};
    QObject::connect(
        &engine, &Controller::MSG_SamplingRateChanged, &context, [&] { ++rates; }, Qt::DirectConnection);
    QObject::connect(
        &engine, &Controller::MSG_ChannelizerIsRetuned, &context, [&] { ++channels; }, Qt::DirectConnection);
    engine.turnChannelOn(0);
    ASSERT_TRUE(waitFor([&] { return engine.engineState() == 1; }));
    const int linesBefore = ProgramLog::messages().size();
    rates = 0;
    channels = 0;

    constexpr int Frames = 2000;
    constexpr int PerBatch = 10;
    std::atomic<int> pushed{0};
    QElapsedTimer clock;
    clock.start();
    std::thread peer([&] {
        for (int i = 0; i < Frames; i += PerBatch) {
            std::string batch;
            for (int k = i; k < i + PerBatch; ++k) {
                FrameFields frame;
                frame.payload = floatPairs(std::vector<std::complex<float>>(192, {0.1f, -0.1f}));
                frame.hasTrailer = true;
                frame.trailer.marker = k + 1;
                frame.trailer.centerHz = engine.getRxCenterFreq();
                frame.trailer.rate = k % 2 == 0 ? 192000 : 96000;
                batch += buildFrame(frame);
            }
            server.peer.pushToStream(server.rawPath(), batch);
            pushed = i + PerBatch;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    });
    const bool taken = waitFor(
        [&] {
            return pushed.load() == Frames && server.peer.unsentBytes(server.rawPath()) == 0 &&
                   receiver.queuedBlocks() == 0;
        },
        10 * kWaitBoundMs);
    peer.join();
    ASSERT_TRUE(taken);
    const qint64 elapsedMs = clock.elapsed();
    const int intervals = int(2 + elapsedMs / Controller::RateFollowMs);
    EXPECT_LE(rates.load(), intervals) << "in " << elapsedMs << " ms";
    // Each change of rate with both channels, and the server's report of it.
    EXPECT_LE(channels.load(), 4 * intervals) << "in " << elapsedMs << " ms";
    const QStringList lines = ProgramLog::messages().mid(linesBefore);
    EXPECT_LE(lines.size(), intervals) << lines.join('\n').toStdString();
    engine.turnChannelOff(0);
    EXPECT_TRUE(waitFor([&] { return engine.engineState() == 0; }));
}
