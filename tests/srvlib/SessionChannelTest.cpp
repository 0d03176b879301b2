// The session channel against the fake server: messages reaching the
// handler, the end of the session stream, and messages and spots sent.
#include "SrvTestSupport.h"

#include "tests/fixtures/fakeserver/FrameBuilder.h"
#include "tests/fixtures/fakeserver/SessionMessages.h"

#include "srvlib/SrvHttpClient.h"
#include "srvlib/SrvServer.h"
#include "srvlib/VantorCBHandler.h"
#include "srvlib/WireText.h"

#include <gtest/gtest.h>
#include <mutex>

using namespace fakeserver;

namespace {

// The path the fake server scripts the session stream on; the stream requests the client makes are
// logged, counted and matched against it.
const char* const kSessionPath = "sessions/datas";

// Records every handler call as a line of text.
class RecordingHandler : public VantorCBHandler
{
public:
    void linkClosed() override { add("closed"); }
    void linkLost() override { add("lost"); }
    void sessionUnavailable() override { add("unavailable"); }
    // The '|' joins sender and text so that each test can compare a whole call as one string.
    void txtMsg(const char* from, const char* msg) override { add(std::string("txt ") + from + "|" + msg); }
    void spot(const char* name, double latitude, double longitude, double frequencyMHz, int lifeTime) override
    {
        // Fixed decimals make the doubles comparable as text: a latitude of 48.5 is recorded as
        // "48.50" and a frequency of 145.5 as "145.5000".
        add(std::string("spot ") + name + " " + formatFixed(latitude, 2) + " " + formatFixed(longitude, 2) +
            " " + formatFixed(frequencyMHz, 4) + " " + std::to_string(lifeTime));
    }
    void updateIndicator(const char* name, const char* unit, double value) override
    {
        // The value is scaled by 100 and truncated, so 1.5 is recorded as "150" and the test
        // avoids comparing floating-point text.
        add(std::string("ind ") + name + "|" + unit + "|" + std::to_string(int(value * 100)));
    }

    // Returns a copy taken under the lock, because handler calls arrive on the stream's thread
    // while the test is reading.
    std::vector<std::string> calls()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_calls;
    }
    bool waitForCalls(size_t count)
    {
        return waitFor([&] { return calls().size() >= count; });
    }

private:
    // Every override funnels into this method, so each call is recorded under the same lock in the
    // order it arrives.
    void add(const std::string& call)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_calls.push_back(call);
    }
    std::mutex m_lock;
    std::vector<std::string> m_calls;
};

// Each test gets its own fake server and a client pointed at it, with the server key and session
// UID set. An alias reply is scripted before the SrvServer opens the session as ALICE, so a stream
// can start as soon as a handler is set.
class SessionChannelTest : public ::testing::Test
{
protected:
    FakeServer server;
    // The client is declared after server, so server is already constructed when its host and port
    // are read here.
    SrvHttpClient client{server.host(), server.port()};
    std::unique_ptr<SrvServer> srv;
    RecordingHandler handler;

    void SetUp() override
    {
        ASSERT_TRUE(client.setServerKey(server.publicKeyText()));
        client.setSessionUID("{1b4e28ba-2fa1-11d2-883f-0016d3cca427}");
        // The UID "sess1" in this reply is the one the stream request is later expected to carry.
        server.setJsonReply("sessions/alias/*", "{\"UID\":\"sess1\",\"alias\":\"ALICE\"}");
        srv = std::make_unique<SrvServer>(&client);
        ASSERT_TRUE(srv->openSession("ALICE"));
    }
    // Members are destroyed in reverse order, so handler would go before srv; resetting srv here
    // first means the stream is stopped while handler still exists.
    void TearDown() override { srv.reset(); }
};

} // namespace

TEST_F(SessionChannelTest, MessagesReachTheHandlerInOrder)
{
    FrameFields seven;
    seven.type = 7;
    seven.payload = textMessage("X", "dropped");
    FrameFields trailed;
    trailed.type = FrameFields::Session;
    trailed.payload = textMessage("Beamhost", "after trailer");
    trailed.hasTrailer = true;
    // Only four of these eight frames reach the handler: the alive frame, the type-7 frame, the
    // bad JSON and the Weather message produce no call. The frame with a trailer is still
    // delivered.
    std::string frames = sessionFrame(textMessage("BOB", "abc")) + sessionFrame(aliveMessage()) +
                         sessionFrame(spotMessage("F4XYZ", "48,5", "-1.25", "145,500", "15")) +
                         buildFrame(seven) + sessionFrame("{not json") +
                         sessionFrame("{\"Ctype\":\"Weather\"}") + buildFrame(trailed) +
                         sessionFrame(indicatorMessage("SWR", "ratio", "1,5"));
    StreamScript script;
    // Pieces of 37 bytes, paced 2 ms apart, make frames straddle reads, so the client must
    // reassemble them.
    script.pieces = splitEvery(frames, 37);
    script.paceMs = 2;
    // Keeping the stream open lets the later push arrive and keeps the stream running for the
    // check at 115.
    script.holdOpen = true;
    server.setStream(kSessionPath, script);

    // The bad JSON and the unknown Ctype are printed to stdout, not passed to the handler, so
    // stdout is compared exactly.
    testing::internal::CaptureStdout();
    srv->setHandler(&handler);
    EXPECT_TRUE(handler.waitForCalls(4));
    std::string out = testing::internal::GetCapturedStdout();
    std::vector<std::string> expected{"txt BOB|abc", "spot F4XYZ 48.50 -1.25 145.5000 15",
                                      "txt Beamhost|after trailer", "ind SWR|ratio|150"};
    EXPECT_EQ(handler.calls(), expected);
    EXPECT_EQ(out, "json not valid : {not json\nCType=Weather\n");

    // The last logged request is the stream's open, sent with a token and the UID from the alias
    // reply.
    LoggedRequest open = server.requests().back();
    EXPECT_EQ(open.path, kSessionPath);
    EXPECT_TRUE(open.tokenOpened);
    EXPECT_EQ(open.uuid, "sess1");
    EXPECT_TRUE(srv->isSessionStreamRunning());

    // Messages pushed later arrive as well.
    server.pushToStream(kSessionPath, sessionFrame(textMessage("EVE", std::string("hi\0there", 8))));
    // The pushed text has a NUL after "hi"; the handler receives a C string, so only "hi" is
    // recorded.
    EXPECT_TRUE(handler.waitForCalls(5));
    EXPECT_EQ(handler.calls().back(), "txt EVE|hi");
}

namespace {

// Characters of a UTF-8 text.
size_t characters(const std::string& text)
{
    // Counts every byte that is not a UTF-8 continuation byte (10xxxxxx), so "\xC3\xA9" counts as
    // one character.
    size_t count = 0;
    for (unsigned char c : text)
        count += (c & 0xC0) != 0x80;
    return count;
}

} // namespace

// A server's texts reach the handler cut to what the window keeps: a chat
// sender and text and a spot name to 1000 characters, an indicator's name
// and unit to 64, never inside a character; shorter texts as sent.
TEST_F(SessionChannelTest, LongTextsReachTheHandlerCut)
{
    // 300000 characters make 600000 bytes, far over any cut.
    std::string wide; // two bytes a character
    for (int i = 0; i < 300000; ++i)
        wide += "\xC3\xA9";
    const std::string plain(5000, 'x');
    // The last frame sits exactly at the bounds: 1000 'f' and 2000 bytes of wide text (1000
    // characters), so it must arrive uncut.
    std::string frames = sessionFrame(textMessage(wide, plain)) +
                         sessionFrame(spotMessage(wide, "48", "-1", "145", "15")) +
                         sessionFrame(indicatorMessage(plain, wide, "1")) +
                         sessionFrame(textMessage(std::string(1000, 'f'), wide.substr(0, 2000)));
    StreamScript script;
    script.pieces = {frames};
    script.holdOpen = true;
    server.setStream(kSessionPath, script);
    srv->setHandler(&handler);
    ASSERT_TRUE(handler.waitForCalls(4));
    const std::vector<std::string> calls = handler.calls();
    // 1000 two-byte characters make 2000 bytes. The indicator's unit, cut to 64 characters, is 128
    // bytes.
    const std::string cutWide = wide.substr(0, 2000), cutPlain = plain.substr(0, 1000);
    EXPECT_EQ(calls[0], "txt " + cutWide + "|" + cutPlain);
    EXPECT_EQ(calls[1], "spot " + cutWide + " 48.00 -1.00 145.0000 15");
    EXPECT_EQ(calls[2], "ind " + plain.substr(0, 64) + "|" + wide.substr(0, 128) + "|100");
    EXPECT_EQ(calls[3], "txt " + std::string(1000, 'f') + "|" + cutWide);
    EXPECT_EQ(characters(cutWide), 1000u);
}

// How a session stream ends, told to the handler: a session refused, never
// brought up or ended by the server means the server offers none, told once
// until a session has run again; a session that ran and then broke or fell
// silent is a lost link.
TEST_F(SessionChannelTest, ARefusedOrEndedSessionIsToldOnceAndOnlyABrokenOneIsALostLink)
{
    const std::string alive = sessionFrame(aliveMessage());
    FrameFields broken;
    broken.type = FrameFields::Session;
    // An off-by-one magic value makes the frame unreadable, which ends the stream as broken.
    broken.magic = FrameFields::kMagic + 1;
    broken.payload = aliveMessage();
    // Scripts that send their pieces and then close, leaving holdOpen unset, unlike
    // silentAfterAMessage.
    const auto closedAfter = [](std::vector<std::string> pieces) {
        StreamScript script;
        script.pieces = std::move(pieces);
        return script;
    };
    StreamScript silentAfterAMessage = closedAfter({alive});
    silentAfterAMessage.holdOpen = true;
    // The steps run in order against one handler, and each step's expectation depends on the steps
    // before it. The first 403 is told as "unavailable" and the second is not. A run that
    // delivered a message re-arms it, so after "a message, then ended" the refusal that follows is
    // silent, while after a break the next refusal is told again.
    const struct
    {
        const char* what;
        StreamScript stream;
        std::vector<std::string> told; // the calls it adds
    } steps[] = {
        {"refused with 403", StreamScript{403, {"Forbidden"}}, {"unavailable"}},
        {"refused again", StreamScript{403, {"Forbidden"}}, {}},
        {"opened and ended without a message", closedAfter({}), {}},
        {"a message, then ended by the server", closedAfter({alive}), {"unavailable"}},
        {"refused after it ended", StreamScript{403, {"Forbidden"}}, {}},
        {"a message, then a broken frame", closedAfter({alive, buildFrame(broken)}), {"lost"}},
        {"refused after it broke", StreamScript{403, {"Forbidden"}}, {"unavailable"}},
        {"a message, then silent", silentAfterAMessage, {"lost"}},
        {"refused after it fell silent", StreamScript{403, {"Forbidden"}}, {"unavailable"}},
    };
    ShortStreamSilence bounds(1000, kIQSilenceBoundMs);
    std::vector<std::string> told;
    // Counts the streams started so far; the wait requires the server to have seen exactly that
    // many requests.
    int opened = 0;
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        server.setStream(kSessionPath, step.stream);
        // Error output from refused and broken streams is captured only to keep it out of the log,
        // and then discarded at 217.
        testing::internal::CaptureStderr();
        // The handler starts the first stream, a resumption each later one.
        if (opened++ == 0)
            srv->setHandler(&handler);
        else
            srv->resumeSessionStream();
        told.insert(told.end(), step.told.begin(), step.told.end());
        // The stream's thread tells the handler just after the stream is seen
        // ended: a slow machine may run the check in between.
        EXPECT_TRUE(waitFor([&] {
            return server.countPath(kSessionPath) == opened && !srv->isSessionStreamRunning() &&
                   server.openStreamCount(kSessionPath) == 0 && handler.calls().size() >= told.size();
        }));
        testing::internal::GetCapturedStderr();
        // Exact equality also fails on any extra call, such as a second "unavailable".
        EXPECT_EQ(handler.calls(), told);
    }
}

TEST_F(SessionChannelTest, CloseRequestIsReportedAsClosedWithinABound)
{
    StreamScript idle;
    idle.holdOpen = true;
    server.setStream(kSessionPath, idle);
    srv->setHandler(&handler);
    ASSERT_TRUE(server.waitForOpenStream(kSessionPath, kWaitBoundMs));
    // With an idle stream open, marking the session as closing must produce exactly one "closed".
    srv->markClosing();
    EXPECT_TRUE(handler.waitForCalls(1));
    EXPECT_EQ(handler.calls(), std::vector<std::string>{"closed"});
}

TEST_F(SessionChannelTest, DestructionWhileIdleIsBoundedAndCallsNothing)
{
    StreamScript idle;
    idle.holdOpen = true;
    server.setStream(kSessionPath, idle);
    srv->setHandler(&handler);
    ASSERT_TRUE(server.waitForOpenStream(kSessionPath, kWaitBoundMs));
    // Destroying srv with a stream still open must finish within kStopBoundMs and report nothing
    // to the handler.
    EXPECT_LT(elapsedMs([&] { srv.reset(); }), kStopBoundMs);
    EXPECT_TRUE(handler.calls().empty());
}

TEST_F(SessionChannelTest, RestartJoinsTheRunningStream)
{
    StreamScript idle;
    idle.holdOpen = true;
    server.setStream(kSessionPath, idle);
    srv->setHandler(&handler);
    ASSERT_TRUE(server.waitForOpenStream(kSessionPath, kWaitBoundMs));
    // A second setHandler while the stream runs opens no new request. startSessionStream then ends
    // the first stream, reported as "closed", and opens a second, so the server counts two
    // requests with one still open.
    srv->setHandler(&handler); // running: no second stream
    EXPECT_LT(elapsedMs([&] { srv->startSessionStream(); }), kStopBoundMs);
    ASSERT_TRUE(waitFor([&] { return server.countPath(kSessionPath) == 2; }));
    EXPECT_TRUE(waitFor([&] { return server.openStreamCount(kSessionPath) == 1; }));
    EXPECT_EQ(handler.calls(), std::vector<std::string>{"closed"}); // the first stream, ended by the start
}

TEST_F(SessionChannelTest, MessagesAndSpotsAreSentWithEncodedTexts)
{
    server.setJsonReply("sessions/msg/*", "{}");
    server.setJsonReply("sessions/spot/*", "{}");
    // Under the comma locale, spot frequencies must still be written with a point.
    CommaLocale comma;
    EXPECT_TRUE(srv->sendMessage("*", "Hello"));
    EXPECT_EQ(server.requests().back().path, "sessions/msg/*/SGVsbG8_");
    // The '/' in the callsign is percent-encoded as %2F, and the text is sent in the variant
    // base64.
    EXPECT_TRUE(srv->sendMessage("F4ABC/P", "Zoé"));
    EXPECT_EQ(server.requests().back().path, "sessions/msg/F4ABC%2FP/" + toVariantBase64("Zoé"));

    // Hertz are written as MHz with three decimals: 145500000 gives "145.500" and 10368123456
    // gives "10368.123". The space in "my spot" becomes %20.
    EXPECT_TRUE(srv->sendSpot("X", 145500000));
    EXPECT_EQ(server.requests().back().path, "sessions/spot/X/145.500");
    EXPECT_TRUE(srv->sendSpot("my spot", 10368123456LL));
    EXPECT_EQ(server.requests().back().path, "sessions/spot/my%20spot/10368.123");
}

TEST_F(SessionChannelTest, OverlongMessageIsRefusedNotSentCut)
{
    server.setJsonReply("sessions/msg/*", "{}");
    size_t before = server.requests().size();
    testing::internal::CaptureStderr();
    // 600 characters are refused before any request is made, so the request count stays the same,
    // while 400 characters are sent whole.
    EXPECT_FALSE(srv->sendMessage("*", std::string(600, 'm').c_str()));
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(server.requests().size(), before);
    EXPECT_TRUE(srv->sendMessage("*", std::string(400, 'm').c_str()));
    // The path is percent-decoded first, because the encoded text may carry escaped characters.
    EXPECT_EQ(decodePercent(server.requests().back().path),
              "sessions/msg/*/" + toVariantBase64(std::string(400, 'm')));

    // A 500 reply makes the send report failure.
    server.setReply("sessions/msg/*", Reply{500, ""});
    EXPECT_FALSE(srv->sendMessage("*", "lost"));
}
