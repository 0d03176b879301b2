// What a server makes the client print: a frame or a message passed over is
// printed at most once a minute per kind, however fast the server sends them.
#include "tests/fixtures/fakeserver/FrameBuilder.h"

#include "platform/Pace.h"
#include "srvlib/SrvServer.h"
#include "srvlib/StreamFrameParser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>

using namespace fakeserver;

namespace {

constexpr int kFlood = 20000;

struct Kind
{
    const char* name;
    // Sends one more of the kind.
    std::function<void()> send;
    // The first line, as the server's first such frame or message prints it.
    const char* firstLine;
};

} // namespace

TEST(PeerPrints, AFloodOfFramesOrMessagesPassedOverPrintsALineAMinuteWithItsCount)
{
    StreamFrameParser parser(StreamKind::IQ, StreamHandlers());
    FrameFields unexpected;
    unexpected.type = 3;
    unexpected.payload = "abcd";
    const std::string frame = buildFrame(unexpected);
    // Never asked anything: without a session, the handler starts no stream.
    SrvServer server("127.0.0.1", 9);
    const std::string notJson = "{not json";
    const std::string unknown = "{\"Ctype\":\"Weather\"}";
    const Kind kinds[] = {
        {"a frame the I/Q stream does not carry",
         [&] { ASSERT_TRUE(parser.feed(frame.data(), frame.size())); },
         "stream_data received un-expected data block of type : 3"},
        {"a session message that is no JSON",
         [&] { server.dispatchMessage(FrameFields::Session, notJson.data(), notJson.size()); },
         "json not valid : {not json"},
        {"a session message of no known kind",
         [&] { server.dispatchMessage(FrameFields::Session, unknown.data(), unknown.size()); },
         "CType=Weather"},
    };
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        const auto start = std::chrono::steady_clock::now();
        testing::internal::CaptureStdout();
        for (int i = 0; i < kFlood; ++i)
            kind.send();
        const std::string out = testing::internal::GetCapturedStdout();
        const auto elapsedMs =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
                .count();
        const auto lines = std::count(out.begin(), out.end(), '\n');
        EXPECT_EQ(out.substr(0, out.find('\n')), kind.firstLine);
        // A slow machine may see a minute go by within the flood.
        EXPECT_LE(lines, 1 + elapsedMs / PeerLogEveryMs) << kFlood << " sent in " << elapsedMs << " ms";
    }
}

// The line after a flood tells how many came since the line before it.
TEST(PeerPrints, TheLineAfterAHeldFloodTellsItsCount)
{
    Pace lines(PeerLogEveryMs);
    ASSERT_TRUE(lines.arrive(0));
    EXPECT_EQ(sinceTheLineBefore(lines), "");
    EXPECT_FALSE(lines.arrive(1000, 40));
    EXPECT_FALSE(lines.arrive(PeerLogEveryMs - 1));
    ASSERT_TRUE(lines.arrive(PeerLogEveryMs, 2));
    EXPECT_EQ(sinceTheLineBefore(lines), ", 43 since the line before");
    EXPECT_FALSE(lines.takeDue(PeerLogEveryMs * 2)) << "nothing held";
}
