// The I/Q and spectrum streaming threads against the fake server: frames
// arriving in paced pieces, the thread states, and bounded stops.
#include "SrvTestSupport.h"

#include "tests/fixtures/fakeserver/FrameBuilder.h"
#include "tests/fixtures/fakeserver/SessionMessages.h"

#include "srvlib/CurlGlobal.h"
#include "srvlib/RemoteStream.h"
#include "srvlib/SrvHttpClient.h"
#include "srvlib/SrvServer.h"
#include "srvlib/SrvSource.h"
#include "srvlib/SrvSpectrumReader.h"
#include "srvlib/StreamFrameParser.h"
#include "srvlib/StreamTransfer.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <future>
#include <gtest/gtest.h>
#include <mutex>

using namespace fakeserver;

namespace {

// A stop must be seen within about a second even when nothing arrives.

struct SampleCounter
{
    // Guards counts and centres, which the stream thread appends to while the test thread reads
    // them.
    std::mutex lock;
    std::vector<int> counts;
    std::vector<int64_t> centres;

    // Frees each sample buffer it is handed and records that frame's sample count, one entry per
    // call.
    static int onIQ(int count, std::complex<float>* samples, remote_rf_context*, void* user)
    {
        std::free(samples);
        auto* self = static_cast<SampleCounter*>(user);
        std::lock_guard<std::mutex> guard(self->lock);
        self->counts.push_back(count);
        return 1;
    }
    // Reuses onIQ through a cast; onIQ only frees the pointer and records the count, so the
    // element type makes no difference.
    static int onSpectrum(int count, float* values, remote_rf_context*, void* user)
    {
        return onIQ(count, reinterpret_cast<std::complex<float>*>(values), nullptr, user);
    }
    // The first test expects two entries here for three frames whose trailer markers are 1, 1 and
    // 2.
    static int onContext(remote_rf_context* context, void* user)
    {
        auto* self = static_cast<SampleCounter*>(user);
        std::lock_guard<std::mutex> guard(self->lock);
        self->centres.push_back(context->rx_center);
        return 1;
    }
    // Reads the count under the lock so waitFor can poll it from the test thread while the stream
    // thread appends.
    size_t frames()
    {
        std::lock_guard<std::mutex> guard(lock);
        return counts.size();
    }
};

// Builds one frame of `samples` complex values, each 0.5+0.5i, with a trailer; paddedFrame(10, 1,
// 145800000) yields a frame whose I/Q callback gets count 10.
std::string paddedFrame(int samples, int64_t marker, int64_t centre)
{
    FrameFields fields;
    fields.payload = floatPairs(std::vector<std::complex<float>>(size_t(samples), {0.5f, 0.5f}));
    fields.hasTrailer = true;
    fields.trailer.marker = marker;
    fields.trailer.centerHz = centre;
    return buildFrame(fields);
}

// Each test gets its own FakeServer and a fresh UID, so paths such as streams/IQ3/raw never
// collide with another test's.
class StreamThreadsTest : public ::testing::Test
{
protected:
    FakeServer server;
    // Members are built in declaration order: client needs server's host and port, and srvServer
    // needs client.
    SrvHttpClient client{server.host(), server.port()};
    SrvServer srvServer{&client};
    std::string uid = uniqueName("IQ");
    std::string rawPath = "streams/" + uid + "/raw";

    // The test's own JSON reference is dropped once the stream has been built from it.
    std::unique_ptr<RemoteStream> makeStream()
    {
        json_t* json = json_pack("{s:s, s:s}", "UID", uid.c_str(), "source", "C");
        auto stream = std::make_unique<RemoteStream>(&srvServer, json);
        json_decref(json);
        return stream;
    }
    // Polls for the Finished state, by default up to kStopBoundMs.
    bool finished(RemoteStream& stream, int ms = kStopBoundMs)
    {
        return waitFor([&] { return stream.currentState() == RemoteStream::Finished; }, ms);
    }
};

} // namespace

TEST_F(StreamThreadsTest, SealedStreamDeliversPacedPiecesAndEndsOnStop)
{
    // With the server key set, requests are sealed, which is checked on the first logged request
    // below.
    ASSERT_TRUE(client.setServerKey(server.publicKeyText()));
    std::string frames =
        paddedFrame(10, 1, 145800000) + paddedFrame(20, 1, 145800000) + paddedFrame(30, 2, 3000000000LL);
    StreamScript script;
    // Cuts the three frames at uneven offsets, including a one-byte piece from 200 to 201, so
    // frames must be reassembled across pieces; the pieces arrive 15 ms apart.
    script.pieces = splitAt(frames, {3, 47, 49, 120, 200, 201});
    script.paceMs = 15;
    // The transfer stays open after the last piece, so only the stop can end this stream.
    script.holdOpen = true;
    server.setStream(rawPath, script);

    auto stream = makeStream();
    SampleCounter counter;
    EXPECT_EQ(stream->currentState(), RemoteStream::Reset);
    ASSERT_TRUE(stream->start(SampleCounter::onIQ, &counter, SampleCounter::onContext, &counter));
    // All three frames must arrive before their order and centres are checked.
    ASSERT_TRUE(waitFor([&] { return counter.frames() == 3; }));
    EXPECT_TRUE(stream->isReceiving());
    EXPECT_EQ(stream->wantedState(), RemoteStream::Receiving);
    EXPECT_EQ(counter.counts, (std::vector<int>{10, 20, 30}));
    EXPECT_EQ(counter.centres, (std::vector<int64_t>{145800000, 3000000000LL}));

    // After the stop, the server log must hold exactly the raw request followed by the stop
    // request.
    stream->stop();
    EXPECT_TRUE(finished(*stream));
    EXPECT_EQ(stream->wantedState(), RemoteStream::Reset);
    std::vector<std::string> expected{rawPath, "streams/" + uid + "/stop"};
    EXPECT_EQ(server.paths(), expected);
    EXPECT_TRUE(server.requests()[0].sealed);
    EXPECT_EQ(server.requests()[0].userAgentLine, "User-Agent:  Orvex 1.0");
}

// Without a server key, the stream request is a plain GET under /api/.
TEST_F(StreamThreadsTest, PlainStreamIsAGetBelowApi)
{
    StreamScript script;
    script.pieces = {paddedFrame(4, 0, 0)};
    server.setStream(rawPath, script);
    auto stream = makeStream();
    SampleCounter counter;
    ASSERT_TRUE(stream->start(SampleCounter::onIQ, &counter, nullptr, nullptr));
    // Without holdOpen, the server closes the transfer after its one piece, so the stream finishes
    // with no stop.
    EXPECT_TRUE(finished(*stream)); // the server ends the transfer
    EXPECT_EQ(counter.counts, std::vector<int>{4});
    EXPECT_EQ(server.requests()[0].method, "GET");
    EXPECT_EQ(server.requests()[0].target, "/api/" + rawPath);
}

TEST_F(StreamThreadsTest, BadMagicOrErrorStatusEndsTheThread)
{
    FrameFields bad;
    // A frame with a changed magic sits between two good ones; one frame delivered means the
    // thread ends at the bad frame rather than skipping to the third.
    bad.magic = 1809;
    bad.payload = floatPairs({{1.0f, 1.0f}});
    StreamScript badMagic;
    badMagic.pieces = {paddedFrame(2, 0, 0), buildFrame(bad), paddedFrame(2, 0, 0)};
    badMagic.holdOpen = true;
    StreamScript refused;
    // A 403 reply whose body is 200 'x' bytes must deliver no frames.
    refused.status = 403;
    refused.pieces = {std::string(200, 'x')};
    refused.holdOpen = true;

    for (const StreamScript& script : {badMagic, refused}) {
        server.setStream(rawPath, script);
        auto stream = makeStream();
        SampleCounter counter;
        // The thread's error lines are captured only to keep them out of the test output; their
        // text is not checked here.
        testing::internal::CaptureStderr();
        ASSERT_TRUE(stream->start(SampleCounter::onIQ, &counter, nullptr, nullptr));
        EXPECT_TRUE(finished(*stream));
        testing::internal::GetCapturedStderr();
        // The refused script is the only one whose status differs from 200, so this expects one
        // frame for the bad magic and none for the refusal.
        EXPECT_EQ(counter.frames(), script.status == 200 ? 1u : 0u);
    }
}

TEST_F(StreamThreadsTest, StopAndDestructionOfAnIdleStreamAreBounded)
{
    StreamScript idle;
    idle.holdOpen = true; // sends nothing, and ignores the stop request
    server.setStream(rawPath, idle);
    // The stop request gets an empty JSON reply while the raw transfer stays open, so the stream
    // has to end the transfer on its own side.
    server.setJsonReply("streams/" + uid + "/stop", "{}");

    auto stream = makeStream();
    ASSERT_TRUE(stream->start(nullptr, nullptr, nullptr, nullptr));
    // Waiting for the open transfer makes the stop hit a running transfer rather than one still
    // starting.
    ASSERT_TRUE(server.waitForOpenStream(rawPath, kWaitBoundMs));
    // Stop and reaching Finished together must take less than kStopBoundMs.
    EXPECT_LT(elapsedMs([&] {
                  stream->stop();
                  EXPECT_TRUE(finished(*stream));
              }),
              kStopBoundMs);

    // Restarting joins the previous thread first; destruction stops and joins.
    auto openedTransfers = [&](int count) {
        // count raw requests have arrived and exactly one is open, meaning the previous transfer
        // closed before the new one opened.
        return waitFor(
            [&] { return server.countPath(rawPath) == count && server.openStreamCount(rawPath) == 1; });
    };
    ASSERT_TRUE(stream->start(nullptr, nullptr, nullptr, nullptr));
    ASSERT_TRUE(openedTransfers(2));
    // A start on a running stream first stops and joins the old thread, which gets two seconds
    // beyond the stop bound.
    EXPECT_LT(elapsedMs([&] { ASSERT_TRUE(stream->start(nullptr, nullptr, nullptr, nullptr)); }),
              kStopBoundMs + 2000);
    ASSERT_TRUE(openedTransfers(3));
    // Destruction stops and joins within the bound, after which the server must see no open
    // transfer.
    EXPECT_LT(elapsedMs([&] { stream.reset(); }), kStopBoundMs);
    EXPECT_TRUE(waitFor([&] { return server.openStreamCount(rawPath) == 0; }));
}

// A stop while data flows, or while the transfer idles, leaves no thread behind.
TEST_F(StreamThreadsTest, StopDuringAStreamLeavesNoThread)
{
    StreamScript flowing;
    flowing.pieces = {paddedFrame(8, 1, 145800000)};
    // A frame repeated every 5 ms keeps data flowing when the stop arrives.
    flowing.keepAlive = paddedFrame(8, 1, 145800000);
    flowing.keepAliveMs = 5;
    flowing.holdOpen = true;
    StreamScript idle;
    idle.holdOpen = true;
    for (const StreamScript& script : {flowing, idle}) {
        server.setStream(rawPath, script);
        auto stream = makeStream();
        SampleCounter counter;
        ASSERT_TRUE(stream->start(SampleCounter::onIQ, &counter, nullptr, nullptr));
        ASSERT_TRUE(server.waitForOpenStream(rawPath, kWaitBoundMs));
        // Counts threads through /proc/self/task, so exactly one thread named stream_thread must
        // exist during the transfer.
        EXPECT_EQ(threadsNamed("stream_thread"), 1);
        stream->stop();
        // Joining after the stop guarantees the state is already Finished when it is checked.
        stream->join();
        EXPECT_EQ(stream->currentState(), RemoteStream::Finished);
        EXPECT_TRUE(waitFor([&] { return threadsNamed("stream_thread") == 0; }));
        // The server has seen this transfer close, so the next case's open
        // transfer is that case's own.
        EXPECT_TRUE(waitFor([&] { return server.openStreamCount(rawPath) == 0; }));
    }
}

// Redirects are followed a few times at most: a server that redirects a
// stream to itself ends the transfer instead of being asked again and again.
TEST_F(StreamThreadsTest, RedirectLoopEndsTheStream)
{
    const struct
    {
        const char* what;
        bool sealed;
        std::string location;
    } cases[] = {{"plain", false, "/api/" + rawPath}, {"sealed", true, "/"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The key stays on the fixture's client once set, so the sealed case must come after the
        // plain one.
        if (c.sealed)
            ASSERT_TRUE(client.setServerKey(server.publicKeyText()));
        // Clearing the log makes countPath count only this case's requests.
        server.clearLog();
        // Every request for the raw path gets this 302 reply.
        server.setReply(rawPath, Reply{302, "", 0, "Location: " + c.location + "\r\n"});
        auto stream = makeStream();
        testing::internal::CaptureStderr();
        ASSERT_TRUE(stream->start(nullptr, nullptr, nullptr, nullptr));
        EXPECT_TRUE(finished(*stream));
        std::string errors = testing::internal::GetCapturedStderr();
        EXPECT_NE(errors.find("code 302"), std::string::npos) << errors;
        // One first request plus kMaxStreamRedirects followed redirects; a limit of 3 would give 4
        // requests.
        EXPECT_EQ(server.countPath(rawPath), 1 + int(kMaxStreamRedirects));
    }
}

TEST_F(StreamThreadsTest, StopDuringStartIsKept)
{
    StreamScript idle;
    idle.holdOpen = true;
    server.setStream(rawPath, idle);
    auto stream = makeStream();
    ASSERT_TRUE(stream->start(nullptr, nullptr, nullptr, nullptr));
    // The stop comes straight after start, possibly before the transfer is open, and must still
    // lead to Finished.
    stream->stop();
    EXPECT_TRUE(finished(*stream));
}

TEST(StreamThreadsUnreachable, UnreachableServerEndsTheThreadAtOnce)
{
    int port;
    {
        // The server is destroyed at the end of this block, so the client aims at a port the test
        // no longer serves.
        FakeServer gone;
        port = gone.port();
    }
    SrvHttpClient client("127.0.0.1", port);
    SrvServer srv(&client);
    json_t* json = json_pack("{s:s}", "UID", "nowhere");
    RemoteStream stream(&srv, json);
    json_decref(json);
    testing::internal::CaptureStderr();
    ASSERT_TRUE(stream.start(nullptr, nullptr, nullptr, nullptr));
    EXPECT_TRUE(waitFor([&] { return stream.currentState() == RemoteStream::Finished; }));
    // The failure shows up as the "unable to request stream" line.
    EXPECT_NE(testing::internal::GetCapturedStderr().find("unable to request stream"), std::string::npos);
}

TEST_F(StreamThreadsTest, SpectrumReaderDeliversLinesAndStopsWhenIdle)
{
    ASSERT_TRUE(client.setServerKey(server.publicKeyText()));
    std::string sourceUid = uniqueName("Spectrum");
    json_t* json = json_pack("{s:s}", "UID", sourceUid.c_str());
    SrvSource source(&srvServer, json);
    json_decref(json);
    std::string path = "sources/" + sourceUid + "/spectrum";
    StreamScript script;
    // Two spectrum frames of 512 and 256 bins, cut into 100-byte pieces sent 5 ms apart.
    script.pieces = splitEvery(spectrumFrame(std::string(512, '\x80'), -120.0f, -20.0f) +
                                   spectrumFrame(std::string(256, '\x10'), -120.0f, -20.0f),
                               100);
    script.paceMs = 5;
    script.holdOpen = true;
    server.setStream(path, script);

    SampleCounter counter;
    auto reader = std::make_unique<SrvSpectrumReader>(&source);
    // onSpectrum adapts the spectrum callback to the same counter.
    reader->start(SampleCounter::onSpectrum, &counter, nullptr, nullptr);
    EXPECT_TRUE(reader->isRunning());
    ASSERT_TRUE(waitFor([&] { return counter.frames() == 2; }));
    EXPECT_EQ(counter.counts, (std::vector<int>{512, 256}));
    EXPECT_TRUE(server.requests()[0].sealed);
    EXPECT_EQ(server.requests()[0].path, path);

    // requestStop only asks; isRunning is polled until the thread has ended.
    reader->requestStop();
    EXPECT_TRUE(waitFor([&] { return !reader->isRunning(); }, kStopBoundMs));

    // Destruction while a new transfer idles is bounded too.
    reader->start(nullptr, nullptr, nullptr, nullptr);
    // A second request for the path shows the new transfer was opened before destruction is timed.
    ASSERT_TRUE(waitFor([&] { return server.countPath(path) == 2; }));
    EXPECT_LT(elapsedMs([&] { reader.reset(); }), kStopBoundMs);
}

TEST_F(StreamThreadsTest, EndingAndFinishedStatesOfTheStream)
{
    // The stream's thread waits in the I/Q callback until the test lets it go.
    struct HeldCallback
    {
        // entered tells the test that the thread is inside the callback; the wait on released is
        // bounded by kWaitBoundMs, so the thread cannot hang there for good.
        std::atomic<bool> entered{false};
        std::promise<void> release;
        std::shared_future<void> released = release.get_future().share();
        static int onIQ(int, std::complex<float>* samples, remote_rf_context*, void* user)
        {
            std::free(samples);
            auto* self = static_cast<HeldCallback*>(user);
            self->entered = true;
            self->released.wait_for(std::chrono::milliseconds(kWaitBoundMs));
            return 1;
        }
    };
    StreamScript oneFrame;
    oneFrame.pieces = {paddedFrame(4, 0, 0)};
    oneFrame.holdOpen = true;
    server.setStream(rawPath, oneFrame);
    server.setJsonReply("streams/" + uid + "/stop", "{}"); // the server leaves the transfer open

    // Marked finished before it ever ran: nothing else happens.
    auto stream = makeStream();
    EXPECT_FALSE(stream->isEnding());
    // Marking an unstarted stream finished sets the states and sends no request.
    stream->markFinished();
    EXPECT_EQ(stream->currentState(), RemoteStream::Finished);
    EXPECT_EQ(stream->wantedState(), RemoteStream::Reset);
    EXPECT_TRUE(server.requests().empty());

    // A stop makes the stream ending at once, before its thread has returned.
    HeldCallback held;
    ASSERT_TRUE(stream->start(HeldCallback::onIQ, &held, nullptr, nullptr));
    ASSERT_TRUE(waitFor([&] { return held.entered.load(); }));
    EXPECT_FALSE(stream->isEnding());
    // While the callback still holds the thread, the stop alone must make isEnding true.
    stream->stop();
    EXPECT_TRUE(stream->isEnding());
    held.release.set_value();
    // Once released, the thread returns, and a Finished stream no longer reports ending.
    EXPECT_TRUE(waitFor([&] { return threadsNamed("stream_thread") == 0; }, kStopBoundMs));
    EXPECT_EQ(stream->currentState(), RemoteStream::Finished);
    EXPECT_FALSE(stream->isEnding());

    // Marked finished while receiving: the thread ends as well, and the
    // stream starts again afterwards.
    ASSERT_TRUE(stream->start(nullptr, nullptr, nullptr, nullptr));
    ASSERT_TRUE(waitFor([&] { return stream->isReceiving(); }));
    // markFinished on a receiving stream also ends its thread and resets the wanted state.
    stream->markFinished();
    EXPECT_TRUE(waitFor([&] { return threadsNamed("stream_thread") == 0; }, kStopBoundMs));
    EXPECT_EQ(stream->currentState(), RemoteStream::Finished);
    EXPECT_EQ(stream->wantedState(), RemoteStream::Reset);
    // The stream must start again after markFinished.
    ASSERT_TRUE(stream->start(nullptr, nullptr, nullptr, nullptr));
    EXPECT_TRUE(waitFor([&] { return stream->isReceiving(); }));
}

TEST_F(StreamThreadsTest, ASpectrumReaderWhoseRunningFlagWasClearedIsStillStopped)
{
    std::string sourceUid = uniqueName("Cleared");
    json_t* json = json_pack("{s:s}", "UID", sourceUid.c_str());
    SrvSource source(&srvServer, json);
    json_decref(json);
    const std::string path = "sources/" + sourceUid + "/spectrum";
    StreamScript idle;
    idle.holdOpen = true;
    server.setStream(path, idle);

    auto reader = std::make_unique<SrvSpectrumReader>(&source);
    reader->start(nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(server.waitForOpenStream(path, kWaitBoundMs));
    // clearRunning clears only the flag while the transfer stays open, so the next start and
    // destruction must still stop and join it.
    reader->clearRunning();
    EXPECT_FALSE(reader->isRunning());
    // A new start and the destruction stop and join the transfer all the same.
    reader->start(nullptr, nullptr, nullptr, nullptr);
    EXPECT_TRUE(reader->isRunning());
    // Two requests with one open: the first transfer was closed before the second opened.
    ASSERT_TRUE(waitFor([&] { return server.countPath(path) == 2 && server.openStreamCount(path) == 1; }));
    // Cleared again so the destructor also sees a cleared flag.
    reader->clearRunning();
    reader.reset();
    // No spectrum_thread is left right after reset, so destruction joined the thread.
    EXPECT_EQ(threadsNamed("spectrum_thread"), 0);
    EXPECT_TRUE(waitFor([&] { return server.openStreamCount(path) == 0; }));
}

// What each streaming thread prints when its transfer fails: the I/Q thread
// names the base URL and the status, the other two only the path.
TEST(StreamTransferErrors, EachThreadPrintsItsOwnLines)
{
    FakeServer server; // answers 404 "not found" to these paths
    int gonePort;
    {
        // A port taken from a destroyed server gives the unreachable case.
        FakeServer gone;
        gonePort = gone.port();
    }
    const struct
    {
        StreamKind kind;
        const char* thread;
        std::string path;
    } streams[] = {{StreamKind::IQ, "stream_thread", "streams/E1/raw"},
                   {StreamKind::Spectrum, "spectrum_thread", "sources/E2/spectrum"},
                   {StreamKind::Session, "srvstream_thread", "sessions/datas"}};
    // Splits on '\n' and keeps only complete lines; text after the last newline is dropped.
    const auto splitLines = [](const std::string& text) {
        std::vector<std::string> lines;
        size_t start = 0;
        for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
            lines.push_back(text.substr(start, end - start));
        return lines;
    };
    for (const auto& s : streams) {
        // Each kind of stream runs once against the unreachable port and once against the 404
        // reply.
        for (bool reachable : {false, true}) {
            SCOPED_TRACE(std::string(s.thread) + (reachable ? " 404" : " unreachable"));
            SrvHttpClient client("127.0.0.1", reachable ? server.port() : gonePort);
            ASSERT_TRUE(client.setServerKey(server.publicKeyText()));
            // Parser without handlers and an empty stop check: only the printed error lines matter
            // here.
            StreamFrameParser parser(s.kind, StreamHandlers{});
            testing::internal::CaptureStderr();
            // The transfer reports failure in every case.
            EXPECT_FALSE(runStreamTransfer(client, s.path, true, parser, StreamStopCheck{}, s.thread));
            const std::vector<std::string> lines = splitLines(testing::internal::GetCapturedStderr());

            // Against the 404, the I/Q thread prints exactly these two lines and nothing else.
            if (reachable && s.kind == StreamKind::IQ) {
                EXPECT_EQ(lines,
                          (std::vector<std::string>{"error: server responded with code 404", "No error"}));
                continue;
            }
            // Unreachable, or an error page that the others refuse as frames.
            const std::string tag = "[" + std::string(s.thread) + "] : ";
            const std::string first =
                "error[" + std::string(s.thread) + "]: unable to request stream from " + s.path;
            // Otherwise the I/Q thread prints three lines and the other threads two.
            ASSERT_EQ(lines.size(), s.kind == StreamKind::IQ ? 3u : 2u);
            EXPECT_EQ(lines[0],
                      s.kind == StreamKind::IQ ? first + " @ " + client.baseUrl() + ":" : first + ":");
            // The second line starts with the thread tag and carries some text after it; the I/Q
            // third line repeats that text without the tag.
            ASSERT_EQ(lines[1].rfind(tag, 0), 0u) << lines[1];
            EXPECT_GT(lines[1].size(), tag.size());
            if (s.kind == StreamKind::IQ)
                EXPECT_EQ(lines[2], lines[1].substr(tag.size()));
        }
    }
}

// A server or a network gone silent (a host without power, a dropped NAT
// mapping): the session and I/Q transfers end once nothing came for their
// silence bound (made short here), and say why; a live server's data, however
// long it flows, never lets the bound run out.
TEST(StreamSilence, ATransferEndsAfterItsSilenceBoundButNeverWhileDataComes)
{
    constexpr int kBoundMs = 1000;
    constexpr int kPaceMs = 50;
    // 2 × 1000 / 50 = 40 frames, a frame every 50 ms for twice the bound.
    constexpr int kLivelyFrames = 2 * kBoundMs / kPaceMs;
    // Both silence bounds are 1000 ms inside this test; the defaults return when bounds is
    // destroyed.
    ShortStreamSilence bounds(kBoundMs, kBoundMs);
    FakeServer server;
    SrvHttpClient client(server.host(), server.port());
    ASSERT_TRUE(client.setServerKey(server.publicKeyText()));

    struct Delivered
    {
        std::atomic<int> frames{0};
        static int onIQ(int, std::complex<float>* samples, remote_rf_context*, void* user)
        {
            std::free(samples);
            ++static_cast<Delivered*>(user)->frames;
            return 1;
        }
        // Session frames are counted the same way as I/Q frames.
        static int onSession(int32_t, const char*, size_t, void* user)
        {
            ++static_cast<Delivered*>(user)->frames;
            return 1;
        }
        // Used as the stop check of the lively transfer: it ends once 40 frames have arrived.
        static bool enough(void* user)
        {
            return static_cast<Delivered*>(user)->frames.load() >= kLivelyFrames;
        }
    };
    const struct
    {
        StreamKind kind;
        const char* thread;
        std::string path;
        std::string frame;
    } streams[] = {
        {StreamKind::IQ, "stream_thread", "streams/S1/raw", iqFrame(std::vector<std::complex<float>>(64))},
        {StreamKind::Session, "srvstream_thread", "sessions/datas", sessionFrame(aliveMessage())},
    };
    for (const auto& s : streams) {
        SCOPED_TRACE(s.thread);
        Delivered delivered;
        StreamHandlers handlers;
        handlers.iq = Delivered::onIQ;
        handlers.iqUser = &delivered;
        handlers.session = Delivered::onSession;
        handlers.sessionUser = &delivered;

        // One frame, then nothing on a transfer held open.
        StreamScript silent;
        silent.pieces = {s.frame};
        silent.holdOpen = true;
        server.setStream(s.path, silent);
        StreamFrameParser silentParser(s.kind, handlers);
        // Stopped by the test should the bound never end it.
        using Clock = std::chrono::steady_clock;
        Clock::time_point giveUp = Clock::now() + std::chrono::milliseconds(kStopBoundMs);
        // Returns true once giveUp has passed, so a transfer that the silence bound fails to end
        // still returns after kStopBoundMs.
        const StreamStopCheck deadline{
            [](void* when) { return Clock::now() > *static_cast<Clock::time_point*>(when); }, &giveUp};
        testing::internal::CaptureStderr();
        const long long tookMs = elapsedMs([&] {
            EXPECT_FALSE(runStreamTransfer(client, s.path, true, silentParser, deadline, s.thread));
        });
        const std::string printed = testing::internal::GetCapturedStderr();
        // The single scripted frame arrives before the silence begins.
        EXPECT_EQ(delivered.frames.load(), 1);
        // The transfer lasted at least the 1000 ms bound and ended well before the test's own
        // deadline.
        EXPECT_GE(tookMs, kBoundMs);
        EXPECT_LT(tookMs, kStopBoundMs);
        const std::string why = "no data from the server for " + std::to_string(kBoundMs) + " ms";
        // The thread's tagged line gives the silence as the reason, for example "no data from the
        // server for 1000 ms".
        EXPECT_NE(printed.find("[" + std::string(s.thread) + "] : " + why), std::string::npos)
            << printed;
        // The server must see this transfer closed before the path's next script is used.
        EXPECT_TRUE(waitFor([&] { return server.openStreamCount(s.path) == 0; }));

        // A frame every 50 ms for twice the bound: the transfer goes on
        // until the test has had them all.
        delivered.frames = 0;
        StreamScript lively;
        lively.holdOpen = true;
        lively.keepAlive = s.frame;
        lively.keepAliveMs = kPaceMs;
        server.setStream(s.path, lively);
        StreamFrameParser livelyParser(s.kind, handlers);
        testing::internal::CaptureStderr();
        // Only the stop check ends this transfer, once 40 frames have come.
        runStreamTransfer(client, s.path, true, livelyParser, StreamStopCheck{&Delivered::enough, &delivered},
                          s.thread);
        // No output means the silence bound never ran out while frames kept arriving.
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        EXPECT_GE(delivered.frames.load(), kLivelyFrames);
    }
}
