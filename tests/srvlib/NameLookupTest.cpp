// Requests to a server named by host name, whose name server stops answering:
// the requests the window makes return within their time limit.
#include "SrvTestSupport.h"
#include "StandInResolver.h"

#include "srvlib/HttpRequest.h"
#include "srvlib/RemoteStream.h"
#include "srvlib/SrvHttpClient.h"
#include "srvlib/SrvServer.h"
#include "srvlib/SrvSource.h"

#include <functional>
#include <gtest/gtest.h>
#include <jansson.h>

namespace {

// Far more than a loaded machine adds to a request's own limit, far less than
// a lookup that is waited for lasts.
constexpr long long kLateMs = 8000;

json_t* parse(const std::string& text)
{
    json_t* json = json_loads(text.c_str(), 0, nullptr);
    EXPECT_NE(json, nullptr) << text;
    return json;
}

} // namespace

// A gain step, a tune, a chat line and a spot shared: each reaches the server
// while its name is answered; once the name server is silent, each is refused
// at its time limit instead of waiting for the lookup.
TEST(NameLookup, RequestsOfTheWindowEndWithinTheirLimitWhenTheNameServerIsSilent)
{
    fakeserver::FakeServer peer;
    SrvHttpClient client(StandInResolver::kHost, peer.port());
    ASSERT_TRUE(client.setServerKey(peer.publicKeyText()));
    SrvServer server(&client);
    const std::string uid = uniqueName("Named");
    const std::string sourceText =
        "{\"UID\":\"" + uid +
        "\",\"stages\":[{\"id\":\"0\",\"name\":\"LNA\",\"min\":\"0\",\"max\":\"20\","
        "\"value\":\"10\"}]}";
    const std::string streamText =
        "{\"UID\":\"" + uid + "\",\"source\":\"" + uid +
        "\",\"center\":\"145.8\",\"fmin\":\"144\",\"fmax\":\"146\",\"sr\":\"48000\"}";
    json_t* description = parse(sourceText);
    SrvSource source(&server, description);
    json_decref(description);
    description = parse(streamText);
    RemoteStream stream(&server, description);
    json_decref(description);
    peer.setJsonReply("sources/" + uid + "/gain/*", sourceText);
    peer.setJsonReply("streams/" + uid + "/tune/*", streamText);
    peer.setJsonReply("sessions/msg/*", "{}");
    peer.setJsonReply("sessions/spot/*", "{}");

    const struct
    {
        const char* what;
        std::function<bool()> request;
    } cases[] = {
        {"gain step", [&] { return source.setGain(5.0f, 0); }},
        {"tune", [&] { return stream.tuneRequest(145810000); }},
        {"chat line", [&] { return server.sendMessage("*", "73"); }},
        {"spot shared", [&] { return server.sendSpot("F4XYZ", 145810000); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(c.request());
        StandInResolver::Silence silence;
        bool sent = true;
        const long long ms = elapsedMs([&] { sent = c.request(); });
        EXPECT_FALSE(sent);
        EXPECT_LT(ms, kHttpRequestTimeoutSeconds * 1000 + kLateMs);
    }
}
