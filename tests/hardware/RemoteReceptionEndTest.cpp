// The engine receiving from a remote receiver of the fake server when the
// server stops delivering: its I/Q stream ends, falls silent, or the whole
// server restarts, or its session falls silent. Reception ends, both channels
// go off (announced), the user is told, and "Marche" afterwards asks the
// server for a new stream and brings levels again.
#include "RemoteSessionEngine.h"

#include "QueuedSpy.h"
#include "WaitFor.h"
#include "engine/Controller.h"
#include "tests/engine/RawRfTestFiles.h"

#include <QFile>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

using namespace fakeserver;

namespace {

// A server that sends a few blocks, then nothing, on a transfer it keeps open.
StreamScript streamFallingSilent()
{
    StreamScript script = liveIqStream();
    script.pieces = std::vector<std::string>(10, script.keepAlive);
    script.paceMs = script.keepAliveMs;
    script.keepAlive.clear();
    return script;
}

class RemoteReceptionEnd : public RemoteSessionEngine
{
protected:
    // The silence bounds a test makes short are those of the transfers that start afterwards.
    void start(const StreamScript& rawStream)
    {
        server.peer.setStream(server.rawPath(), rawStream);
        attachEngine();
        engine.startEngine();
    }

    // RX A on: a stream request, and levels.
    void receive()
    {
        const int requests = server.peer.countPath(server.rawPath());
        engine.turnChannelOn(0);
        ASSERT_TRUE(waitFor([&] {
            return server.peer.countPath(server.rawPath()) == requests + 1 && engine.engineState() == 1;
        })) << "state " << engine.engineState();
        levels.clear();
        ASSERT_TRUE(waitFor([&] { return levels.count() > 0; })) << "no levels";
    }

    // Switches RX B on too, once its announcement has come.
    void receiveOnBoth()
    {
        engine.turnChannelOn(1);
        ASSERT_TRUE(waitFor([&] { return !onOff.isEmpty() && onOff.last() == QVariantList{1, true}; }));
    }

    // Both channels off and announced, the engine idle. (The session thread and
    // the engine may both switch them off: each switch is announced.)
    void expectReceptionEnded()
    {
        const QVariantList offA{0, false}, offB{1, false};
        EXPECT_TRUE(waitFor([&] {
            return onOff.calls().contains(offA) && onOff.calls().contains(offB) && engine.engineState() == 0;
        })) << "state " << engine.engineState();
        EXPECT_FALSE(engine.channelOn[0]);
        EXPECT_FALSE(engine.channelOn[1]);
        for (const QVariantList& call : onOff.calls())
            EXPECT_FALSE(call[1].toBool()) << "channel " << call[0].toInt() << " on";
    }

    QueuedSpy levels{&engine, &Controller::MSG_UpdatePowerLevelMain};
    QueuedSpy onOff{&engine, &Controller::MSG_ChannelTurnedOnOff};
    QueuedSpy streamEnded{&engine, &Controller::MSG_ReceiverStreamEnded};
    QueuedSpy linkLost{&engine, &Controller::MSG_VantorLinkLost};
    QueuedSpy noSession{&engine, &Controller::MSG_VantorSessionUnavailable};
};

// The I/Q stream ends (the server ended or dropped it, or it fell silent) while
// the session goes on: the engine ends reception itself and says so once.
TEST_F(RemoteReceptionEnd, AnEndedIqStreamSwitchesTheChannelsOffWithAMessageAndMarcheStartsANewOne)
{
    const struct
    {
        const char* what;
        StreamScript stream;
        std::function<void(RemoteTestServer&)> end;
    } cases[] = {
        {"ended by the server", liveIqStream(), [](RemoteTestServer& s) { s.peer.endStream(s.rawPath()); }},
        {"fallen silent", streamFallingSilent(), [](RemoteTestServer&) {}},
    };
    ShortStreamSilence bounds(kSessionSilenceBoundMs, 1000);
    start(liveIqStream());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        server.peer.setStream(server.rawPath(), c.stream);
        receive();
        receiveOnBoth();
        onOff.clear();
        streamEnded.clear();

        c.end(server);
        expectReceptionEnded();
        EXPECT_EQ(onOff.count(), 2);
        EXPECT_TRUE(waitFor([&] { return streamEnded.count() == 1; }));
        EXPECT_EQ(linkLost.count(), 0);

        // The server delivers again.
        server.peer.setStream(server.rawPath(), liveIqStream());
        receive();
        EXPECT_EQ(streamEnded.count(), 1);
        engine.turnChannelOff(0);
        ASSERT_TRUE(waitFor([&] { return engine.engineState() == 0; }));
    }
}

// A restart ends both transfers: the ended I/Q stream ends reception (its
// own notice), the ended session is told as a server without a session, not
// as a lost link; "Marche", once the server is back, asks for a new stream.
TEST_F(RemoteReceptionEnd, AServerRestartEndsReceptionAndMarcheStartsANewStream)
{
    start(liveIqStream());
    receive();
    receiveOnBoth();
    onOff.clear();

    server.peer.endStream("sessions/datas");
    server.peer.endStream(server.rawPath());
    expectReceptionEnded();
    EXPECT_TRUE(waitFor([&] { return streamEnded.count() == 1 && noSession.count() == 1; }));
    EXPECT_EQ(linkLost.count(), 0);

    receive();
}

// A server that lists 48 kS/s but drips one sample every 0.9 s: "Arret", a
// playback asked meanwhile and the end of the engine each take effect between
// two fetches, which last what their samples would at the listed rate.
TEST_F(RemoteReceptionEnd, ArretAPlaybackAndTheCloseActWhileTheServerTrickles)
{
    QFile recording(work.file("elsewhere.orvex"));
    ASSERT_TRUE(recording.open(QIODevice::WriteOnly));
    for (int b = 0; b < 100; ++b)
        recording.write(rampBlock(rawHeader(4800, 48000.0f, 145500000.0)));
    recording.close();
    start(tricklingIqStream(900));
    QueuedSpy readerStarts(&engine, &Controller::MSG_FileReaderStarts);
    const auto receiveTheTrickle = [&] {
        const int requests = server.peer.countPath(server.rawPath());
        engine.turnChannelOn(0);
        ASSERT_TRUE(waitFor([&] {
            return server.peer.countPath(server.rawPath()) == requests + 1 && engine.engineState() == 1;
        })) << "state " << engine.engineState();
    };

    receiveTheTrickle();
    engine.turnChannelOff(0);
    EXPECT_TRUE(waitFor([&] { return engine.engineState() == 0; })) << "Arret waited for the fetch";

    receiveTheTrickle();
    ASSERT_TRUE(engine.playRFFile(recording.fileName()));
    EXPECT_TRUE(waitFor([&] { return readerStarts.count() == 1; })) << "the playback waited for the fetch";
    engine.stopRFPlayback();
    ASSERT_TRUE(waitFor([&] { return engine.engineState() == 0; }));

    receiveTheTrickle();
    EXPECT_TRUE(engine.shutdown()) << "the engine thread stayed in its fetch";
}

// A running session that falls silent is a lost link: the channels go off
// and the user is told.
TEST_F(RemoteReceptionEnd, ASilentSessionIsALostLink)
{
    ShortStreamSilence bounds(1000, kIQSilenceBoundMs);
    start(liveIqStream());
    receive();
    receiveOnBoth();
    onOff.clear();

    EXPECT_TRUE(waitFor([&] { return linkLost.count() == 1; }));
    expectReceptionEnded();
    EXPECT_EQ(streamEnded.count(), 0);
}

} // namespace
