// The server model against the fake server: connection sequences, JSON reading
// rules, registration, gain and tuning requests, bookmarks and bands.
#include "SrvTestSupport.h"

#include "srvlib/MachineIdentity.h"
#include "srvlib/PeerBounds.h"
#include "srvlib/RemoteStream.h"
#include "srvlib/SrvBookmark.h"
#include "srvlib/SrvHttpClient.h"
#include "srvlib/SrvRegistry.h"
#include "srvlib/SrvServer.h"
#include "srvlib/SrvSource.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <gtest/gtest.h>
#include <limits>
#include <memory>
#include <thread>

using fakeserver::FakeServer;

namespace {

// machineText gives the adapter address text that the expected session paths end with. The alias
// request puts it after the alias; the create request puts it before.
std::string machineText()
{
    unsigned char address[8];
    getAdapterAddress(address);
    return adapterAddressText(address);
}

// sourceJson gives a source listing whose numbers are all strings in MHz. "145,800" uses a comma
// and is expected as 145800000 Hz, and "10,5" as a gain of 10.5. The rates are listed out of id
// order, and id 5 has value 9, which is below 1 kS/s. The tests expect rates() as {2048000,
// 1024000, 0}: in id order, with the 9 read as 0. LNA spans 0 to 20 dB and IF spans -5 to 5 dB.
std::string sourceJson(const std::string& uid, const std::string& ctype, const std::string& input = "")
{
    return "{\"UID\":\"" + uid + "\",\"name\":\"Src " + uid + "\",\"Ctype\":\"" + ctype + "\",\"input\":\"" +
           input +
           "\",\"center\":\"145,800\",\"fmin\":\"144.0\",\"fmax\":\"146.0\",\"locked\":\"0\",\"sr\":"
           "\"2048000\","
           "\"rates\":[{\"id\":\"1\",\"value\":\"1024000\"},{\"id\":\"0\",\"value\":\"2048000\"},{\"id\":"
           "\"5\","
           "\"value\":\"9\"}],"
           "\"stages\":[{\"id\":\"0\",\"name\":\"LNA\",\"unit_name\":\"dB\",\"min\":\"0\",\"max\":\"20\","
           "\"value\":"
           "\"10,5\"},{\"id\":\"1\",\"name\":\"IF\",\"unit_name\":\"dB\",\"min\":\"-5\",\"max\":\"5\","
           "\"value\":\"0\"}]}";
}

// streamJson gives a stream listing with centre 145.8005 MHz (expected as 145800500 Hz), limits of
// 144 to 146 MHz and 48000 samples per second. A temp of "1" marks a user's temporary stream,
// which registration leaves out.
std::string streamJson(const std::string& uid, const std::string& source, const std::string& temp = "0")
{
    return "{\"UID\":\"" + uid + "\",\"name\":\"Stream " + uid + "\",\"source\":\"" + source +
           "\",\"max_users\":\"4\",\"subscribers\":\"1\",\"user_temp_stream\":\"" + temp +
           "\",\"center\":\"145.8005\",\"fmin\":\"144\",\"fmax\":\"146\",\"sr\":\"48000\"}";
}

// A source whose member "stages" (or "rates") lists count entries.
std::string sourceWithTable(const std::string& uid, const char* member, size_t count)
{
    // Each entry carries both id/value and name/min/max, so the same text serves as a rates table
    // or a stages table. Entry 3, for example, is id "3" with value "3000".
    std::string table;
    for (size_t i = 0; i < count; ++i) {
        const std::string id = std::to_string(i);
        table += (i > 0 ? "," : "") + std::string("{\"id\":\"") + id + "\",\"value\":\"" + id +
                 "000\",\"name\":\"S" + id + "\",\"min\":\"0\",\"max\":\"10\"}";
    }
    std::string json = sourceJson(uid, "Channelizer");
    const std::string key = std::string("\"") + member + "\":[";
    // This assumes the member is present; sourceJson always lists both "rates" and "stages". The
    // replace covers everything up to the first ']' after the '[', which is the end of that table.
    const size_t start = json.find(key) + key.size();
    json.replace(start, json.find(']', start) - start, table);
    return json;
}

// The number of records a list request made (0 for none), each deleted.
template <class Record> size_t takeRecords(Record** records, int count)
{
    // A null array means the request failed or its member was missing. Slots that hold null are
    // records left out; deleting them is a no-op. The return value counts slots, not records kept.
    if (records == nullptr)
        return 0;
    for (int i = 0; i < count; ++i)
        delete records[i];
    std::free(records);
    return size_t(count);
}

// EXPECT_NE rather than ASSERT_NE, because an ASSERT cannot be used in a function that returns a
// value. A null result still reaches the caller, and the failure is recorded.
json_t* parse(const std::string& text)
{
    json_t* json = json_loads(text.c_str(), 0, nullptr);
    EXPECT_NE(json, nullptr) << text;
    return json;
}

// Each test gets a new fake server and a client pointed at it. The client has no server key until
// withKey, and the tests check that without a key only the stream list is asked.
class ServerModelTest : public ::testing::Test
{
protected:
    FakeServer server;
    // The client is declared after server so that the server exists when its host and port are
    // read here.
    SrvHttpClient client{server.host(), server.port()};

    // The ASSERT ends only this helper on failure. The test goes on but is already marked failed.
    void withKey() { ASSERT_TRUE(client.setServerKey(server.publicKeyText())); }
    // The set-up of the stream tests: the key, and a stream of a server object
    // under a name of its own, described by streamJson (centre 145.8005 MHz,
    // 144 to 146 MHz, 48000 samples per second).
    RemoteStream& keyedStream()
    {
        withKey();
        // Each call makes a new UID, so streams from earlier tests in the shared registry cannot
        // collide with this one.
        streamUid = uniqueName("Tune");
        json_t* json = parse(streamJson(streamUid, "any"));
        // The stream's server is created before the stream that points to it. The member order
        // below makes the stream go first at teardown.
        streamServer = std::make_unique<SrvServer>(&client);
        ownedStream = std::make_unique<RemoteStream>(streamServer.get(), json);
        json_decref(json);
        return *ownedStream;
    }
    // The trailing * matches any frequency, so one reply serves every tune the test makes.
    std::string tunePaths() const { return "streams/" + streamUid + "/tune/*"; }
    // The "sources" and "streams" counts in this reply are strings. connect reads them to decide
    // whether the source and stream lists are asked at all. The latitude "48,1" checks comma
    // decimals here too.
    void scriptServer(const std::string& sources, const std::string& streams)
    {
        server.setJsonReply("server",
                            "{\"UID\":\"S1\",\"name\":\"Site\",\"latitude\":\"48,1\",\"longitude\":\"-1.6\","
                            "\"asl\":\"50\",\"sources\":\"" +
                                sources + "\",\"streams\":\"" + streams + "\"}");
    }

    // Set by keyedStream; tunePaths and the expected request paths are built from it.
    std::string streamUid;
    std::unique_ptr<SrvServer> streamServer;
    std::unique_ptr<RemoteStream> ownedStream; // after its server: it goes first
};

} // namespace

TEST_F(ServerModelTest, WithoutKeyOnlyStreamsAreAskedAndNothingIsRegistered)
{
    // The stream names a source that no listing gave, so it is expected not to be registered.
    std::string stream = uniqueName("plainT");
    server.setJsonReply("streams", "{\"streams\":[" + streamJson(stream, uniqueName("unknownSrc")) + "]}");
    SrvServer srv(&client);
    EXPECT_TRUE(srv.connect("ALICE"));
    // Exactly one request: without a key, neither "server" nor any session request is made.
    EXPECT_EQ(server.paths(), std::vector<std::string>{"streams"});
    EXPECT_EQ(server.requests()[0].method, "GET");
    EXPECT_EQ(findStream(client.name(), stream), nullptr);

    // An empty stream list makes connect fail even without a key.
    server.setJsonReply("streams", "{\"streams\":[]}");
    EXPECT_FALSE(srv.connect("ALICE"));
}

TEST_F(ServerModelTest, KeyedConnectRenamesThePresetSessionThenListsSourcesAndStreams)
{
    withKey();
    client.setSessionUID("{1b4e28ba-2fa1-11d2-883f-0016d3cca427}");
    std::string wide = uniqueName("W"), chan = uniqueName("C"), stream = uniqueName("T");
    scriptServer("2", "1");
    // The alias reply gives the session UID "sess42", which every later request is expected to
    // carry.
    server.setJsonReply("sessions/alias/*", "{\"UID\":\"sess42\",\"alias\":\"ALICE\"}");
    // The third entry is a bare string, not an object. It is expected to be skipped while the two
    // real sources register.
    server.setJsonReply("sources", "{\"sources\":[" + sourceJson(wide, "SignalSource") + "," +
                                       sourceJson(chan, "Channelizer", wide) + ",\"junk\"]}");
    server.setJsonReply("streams", "{\"streams\":[" + streamJson(stream, chan) + "]}");

    SrvServer srv(&client);
    testing::internal::CaptureStdout();
    ASSERT_TRUE(srv.connect("ALICE"));
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("new stream UID=[" + stream + "]"), std::string::npos);

    std::vector<std::string> expected{"server", "sessions/alias/ALICE/" + machineText(), "sources",
                                      "streams"};
    EXPECT_EQ(server.paths(), expected);
    // The alias request (index 1) still carries the UID preset on the client; the streams request
    // (index 3) carries the UID that the alias reply gave.
    EXPECT_EQ(server.requests()[1].uuid, "{1b4e28ba-2fa1-11d2-883f-0016d3cca427}");
    EXPECT_EQ(server.requests()[3].uuid, "sess42");

    EXPECT_EQ(srv.label(), "S1");
    EXPECT_EQ(srv.serverName(), "Site");
    EXPECT_DOUBLE_EQ(srv.latitude(), 48.1);
    EXPECT_DOUBLE_EQ(srv.longitude(), -1.6);
    EXPECT_DOUBLE_EQ(srv.asl(), 50.0);
    ASSERT_NE(srv.session(), nullptr);
    EXPECT_STREQ(srv.session()->alias(), "ALICE");

    SrvSource* c = findSource(client.name(), chan);
    ASSERT_NE(c, nullptr);
    // The tests expect kind 1 for a "Channelizer" and kind 2 for a "SignalSource". The
    // channelizer's input names the wide source, so inputSource() points at that same object.
    EXPECT_EQ(c->kind(), 1);
    EXPECT_EQ(findSource(client.name(), wide)->kind(), 2);
    EXPECT_EQ(c->inputSource(), findSource(client.name(), wide));
    EXPECT_EQ(c->center(), 145800000);
    EXPECT_EQ(c->sampleRate(), 2048000);
    EXPECT_EQ(c->rates(), (std::vector<int>{2048000, 1024000, 0}));
    EXPECT_EQ(c->getGainStageCount(), 2);
    EXPECT_DOUBLE_EQ(c->getGainValue(0), 10.5);
    EXPECT_EQ(c->getGainStageName(3), "IF");
    // key(true) appends "@" and the client's name to the UID, as the registry is keyed per client.
    EXPECT_EQ(c->key(true), chan + "@" + client.name());

    RemoteStream* t = findStream(client.name(), stream);
    ASSERT_NE(t, nullptr);
    // "145.8005" MHz gives 145800500 Hz; the half-kilohertz shows the conversion keeps every
    // hertz.
    EXPECT_EQ(t->center(), 145800500);
    EXPECT_EQ(t->fmin(), 144000000);
    EXPECT_EQ(t->sampleRate(), 48000);
    EXPECT_EQ(t->source(), chan);
    EXPECT_EQ(srv.ownStreams().size(), 1u);
    EXPECT_EQ(srv.ownSources().size(), 2u);
}

TEST_F(ServerModelTest, ConnectStopsAfterServerWhenItOffersNothing)
{
    withKey();
    client.setSessionUID("{u}");
    scriptServer("0", "0");
    SrvServer srv(&client);
    // With both counts at 0, connect succeeds after the single "server" request: no session
    // request is made, and no list is asked.
    EXPECT_TRUE(srv.connect("ALICE"));
    EXPECT_EQ(server.paths(), std::vector<std::string>{"server"});
}

// The counts of the "server" reply decide whether anything more is asked:
// huge ones are added without overflow, negative ones are a failure.
TEST_F(ServerModelTest, ServerCountsAreAddedSafelyAndNegativeOnesRefused)
{
    withKey();
    // Each case gives a sources count, a streams count, whether connect succeeds and how many
    // requests are made.
    const struct
    {
        const char* sources;
        const char* streams;
        bool connected;
        // The cases work as follows. 2147483647 + 1 would overflow an int, yet it connects with
        // three requests. 2147483647 + -2147483647 sums to 0 but is refused, so a negative count
        // fails whatever the total.
        size_t requests;
    } cases[] = {
        {"0", "0", true, 1},
        {"2147483647", "1", true, 3},
        {"99999999999", "99999999999", true, 3},
        {"2147483647", "-2147483647", false, 1},
        {"-1", "1", false, 1},
        {"3", "-5", false, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.sources) + " + " + c.streams);
        // The request log is cleared so that paths() counts this case's requests only.
        server.clearLog();
        scriptServer(c.sources, c.streams);
        SrvServer srv(&client);
        // stderr is captured only to keep the failure lines of the refused cases out of the test
        // output.
        testing::internal::CaptureStderr();
        EXPECT_EQ(srv.connect(nullptr), c.connected);
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(server.paths().size(), c.requests);
    }
}

TEST_F(ServerModelTest, ServerPositionOutOfRangeIsUnknown)
{
    withKey();
    // Latitude 123 lies beyond 90, and longitude "nan" is no number. Both are expected to read as
    // 0, the value for a position not known.
    server.setJsonReply("server", "{\"UID\":\"S1\",\"latitude\":\"123\",\"longitude\":\"nan\",\"sources\":\"0\","
                                  "\"streams\":\"0\"}");
    SrvServer srv(&client);
    EXPECT_TRUE(srv.connect(nullptr));
    EXPECT_EQ(srv.latitude(), 0.0);
    EXPECT_EQ(srv.longitude(), 0.0);
}

// An API request follows no redirect: one request, and a failure.
TEST_F(ServerModelTest, ApiRedirectIsNotFollowed)
{
    // The 302 reply points at another API path. Exactly one request and a result of -1 show the
    // client did not follow it.
    server.setReply("streams", fakeserver::Reply{302, "", 0, "Location: /api/streams\r\n"});
    SrvServer srv(&client);
    EXPECT_EQ(srv.requestStreams(), -1);
    EXPECT_EQ(server.countPath("streams"), 1);
}

TEST_F(ServerModelTest, ConnectFailsWithoutAliasForAnUnnamedSession)
{
    withKey();
    // Unlike the previous test, a session UID is preset here. With no alias to give it, connect
    // stops after "server" and fails.
    client.setSessionUID("{u}");
    scriptServer("1", "1");
    SrvServer srv(&client);
    EXPECT_FALSE(srv.connect(nullptr));
    EXPECT_EQ(server.paths(), std::vector<std::string>{"server"});

    // A body that is not JSON fails the connect even with an alias given.
    server.setReply("server", fakeserver::Reply{200, "not json"});
    EXPECT_FALSE(srv.connect("ALICE"));
}

TEST_F(ServerModelTest, ConnectWithoutRecordCreatesASessionWhenGivenAnAlias)
{
    withKey();
    scriptServer("1", "1");
    // No session UID is preset, so with an alias connect creates a session. Its UID "s5" comes
    // from this reply.
    server.setJsonReply("sessions/create/*", "{\"UID\":\"s5\",\"alias\":\"ALICE\"}");
    server.setJsonReply("sources", "{\"sources\":[]}");
    server.setJsonReply("streams", "{\"streams\":[]}");
    SrvServer srv(&client);
    EXPECT_TRUE(srv.connect("ALICE"));
    std::vector<std::string> expected{"server", "sessions/create/" + machineText() + "/ALICE", "sources",
                                      "streams"};
    EXPECT_EQ(server.paths(), expected);
    ASSERT_NE(srv.session(), nullptr);
    EXPECT_STREQ(srv.session()->uid(), "s5");
}

TEST_F(ServerModelTest, RegistrationSkipsUnknownSourcesTemporaryStreamsAndKnownUids)
{
    withKey();
    // The registry is shared by all tests, so counts are measured against what it held before.
    const size_t sourcesBefore = sourceCount();
    const size_t streamsBefore = streamCount();
    std::string src = uniqueName("RS");
    server.setJsonReply("sources", "{\"sources\":[" + sourceJson(src, "Channelizer") + "]}");
    SrvServer first(&client);
    // requestSources returns how many entries were listed. Further down the same UID gives 1 again
    // while registering nothing.
    EXPECT_EQ(first.requestSources(), 1);
    EXPECT_EQ(sourceCount(), sourcesBefore + 1);

    // The same server listing the same UID again: kept out of both maps.
    SrvServer again(&client);
    EXPECT_EQ(again.requestSources(), 1);
    EXPECT_TRUE(again.ownSources().empty());
    EXPECT_EQ(sourceCount(), sourcesBefore + 1);
    // The first server to list a UID keeps it; the second server's copy enters neither its own map
    // nor the registry.
    EXPECT_EQ(findSource(client.name(), src)->server(), &first);

    std::string unknown = uniqueName("U"), temp = uniqueName("Tmp"), kept = uniqueName("K");
    server.setJsonReply("streams", "{\"streams\":[" + streamJson(unknown, uniqueName("nosrc")) + "," +
                                       streamJson(temp, src, "1") + "," + streamJson(kept, src) + "]}");
    // Three are listed and only one is registered: the stream of a source not known and the
    // temporary stream are left out.
    EXPECT_EQ(first.requestStreams(), 3);
    EXPECT_EQ(findStream(client.name(), unknown), nullptr);
    EXPECT_EQ(findStream(client.name(), temp), nullptr);
    ASSERT_NE(findStream(client.name(), kept), nullptr);
    EXPECT_EQ(first.requestStreams(), 3); // the same UIDs again enter nothing
    EXPECT_EQ(first.ownStreams().size(), 1u);
    EXPECT_EQ(streamCount(), streamsBefore + 1);

    // listStreams returns a new vector that the caller deletes. The check is that it comes sorted
    // by UID.
    std::vector<RemoteStream*>* all = listStreams();
    EXPECT_TRUE(std::is_sorted(all->begin(), all->end(),
                               [](RemoteStream* a, RemoteStream* b) { return a->uid() < b->uid(); }));
    delete all;
}

// A server that lists the UIDs of another server's sources and streams (here
// connected first, with names and limits of its own) reaches none of them: each
// server's stream is wrapped with its own source, whose gain requests and input
// stay on that server.
TEST_F(ServerModelTest, AServerNamesOnlyItsOwnSourcesAndStreams)
{
    withKey();
    const std::string wide = uniqueName("OW"), chan = uniqueName("OC"), stream = uniqueName("OT");
    // This second fake server lists the same UIDs under its own client. Its channelizer is renamed
    // "Pirate" so that any sharing of objects would show up as a wrong name.
    FakeServer hostile;
    SrvHttpClient hostileClient(hostile.host(), hostile.port());
    ASSERT_TRUE(hostileClient.setServerKey(hostile.publicKeyText()));
    std::string pirate = sourceJson(chan, "Channelizer", wide);
    // The replace covers the 4 characters of "Src " plus the UID, so the name becomes "Pirate".
    pirate.replace(pirate.find("Src " + chan), 4 + chan.size(), "Pirate");
    hostile.setJsonReply("sources",
                         "{\"sources\":[" + sourceJson(wide, "SignalSource") + "," + pirate + "]}");
    hostile.setJsonReply("streams", "{\"streams\":[" + streamJson(stream, chan) + "]}");
    hostile.setJsonReply("sources/*", pirate);
    SrvServer taker(&hostileClient);
    ASSERT_EQ(taker.requestSources(), 2);
    ASSERT_EQ(taker.requestStreams(), 1);

    server.setJsonReply("sources", "{\"sources\":[" + sourceJson(wide, "SignalSource") + "," +
                                       sourceJson(chan, "Channelizer", wide) + "]}");
    server.setJsonReply("streams", "{\"streams\":[" + streamJson(stream, chan) + "]}");
    server.setJsonReply("sources/*", sourceJson(chan, "Channelizer", wide));
    SrvServer own(&client);
    ASSERT_EQ(own.requestSources(), 2);
    ASSERT_EQ(own.requestStreams(), 1);
    EXPECT_EQ(own.ownSources().size(), 2u);
    EXPECT_EQ(own.ownStreams().size(), 1u);

    RemoteStream* t = findStream(client.name(), stream);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->server(), &own);
    SrvSource* c = findSource(client.name(), chan);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->server(), &own);
    EXPECT_EQ(c->name(), "Src " + chan);
    ASSERT_NE(c->inputSource(), nullptr);
    EXPECT_EQ(c->inputSource()->server(), &own);
    // The stream passes the gain to its own source. The request is expected once on this server
    // and never on the other, whose reply is scripted for every source path.
    EXPECT_TRUE(t->setGain(5.0f, 0));
    EXPECT_EQ(server.countPath("sources/" + chan + "/gain/0/5.0"), 1);
    EXPECT_EQ(hostile.countPath("sources/" + chan + "/gain/0/5.0"), 0);
    // The hostile server keeps its own, under its own name.
    EXPECT_EQ(findSource(hostileClient.name(), chan)->name(), "Pirate");
}

TEST_F(ServerModelTest, OwnStreamsAreFoundFirstByUidAndByName)
{
    withKey();
    const std::string src = uniqueName("FS");
    server.setJsonReply("sources", "{\"sources\":[" + sourceJson(src, "Channelizer") + "]}");
    SrvServer srv(&client);
    // Before any stream is listed, firstStream has nothing to return.
    EXPECT_EQ(srv.firstStream(), nullptr);
    ASSERT_EQ(srv.requestSources(), 1);
    // Listed out of UID order; a stream of another server's source stays out.
    const std::string later = uniqueName("Zs"), earlier = uniqueName("As");
    const std::string stranger = streamJson(uniqueName("Bs"), uniqueName("nosrc"));
    server.setJsonReply("streams", "{\"streams\":[" + streamJson(later, src) + "," +
                                       streamJson(earlier, src) + "," + stranger + "]}");
    ASSERT_EQ(srv.requestStreams(), 3);
    // The streams were listed later-first; firstStream is expected to return the stream with the
    // lower UID, not the first one listed.
    EXPECT_EQ(srv.firstStream(), findStream(client.name(), earlier));
    EXPECT_EQ(srv.streamByName("Stream " + later), findStream(client.name(), later));
    EXPECT_EQ(srv.streamByName("Stream " + earlier), findStream(client.name(), earlier));
    // A name that only begins a stream's name finds nothing: only an exact match is expected to
    // count.
    EXPECT_EQ(srv.streamByName("Stream"), nullptr);
    // Its source, whatever it holds, is always available.
    EXPECT_TRUE(findSource(client.name(), src)->isAvailable());
}

TEST_F(ServerModelTest, ListRequestsReportFailureAndMissingMembers)
{
    SrvServer srv(&client);
    // The 7 shows that a failed request resets the count to 0 rather than leaving it as it was.
    int count = 7;
    EXPECT_EQ(srv.requestSources(), -1); // no key, no request
    EXPECT_EQ(srv.requestBookmarks(&count), nullptr);
    EXPECT_EQ(count, 0);
    // No request at all was made, since without a key the source and bookmark lists are not asked.
    EXPECT_TRUE(server.requests().empty());
    // Streams are asked without a key. The fake server has no reply scripted for them, and the
    // failure is -1.
    EXPECT_EQ(srv.requestStreams(), -1); // 404

    withKey();
    server.setJsonReply("sources", "{\"other\":[]}");
    server.setJsonReply("streams", "{\"streams\":{}}");
    server.setJsonReply("bands", "{\"bands\":\"none\"}");
    // A missing member, or one that is not an array, gives 0 rather than the -1 of a failed
    // request.
    EXPECT_EQ(srv.requestSources(), 0);
    EXPECT_EQ(srv.requestStreams(), 0);
    count = 7;
    EXPECT_EQ(srv.requestBands(&count), nullptr);
    EXPECT_EQ(count, 0);
}

TEST_F(ServerModelTest, BookmarksAndBandsAreReadInHertz)
{
    withKey();
    server.setJsonReply("bookmarks",
                        "{\"bookmarks\":[{\"name\":\"GB3VHF\",\"ID\":\"3\",\"frequency\":\"144,430\","
                        "\"longitude\":\"0.5\",\"latitude\":\"51.2\"},7]}");
    server.setJsonReply("bands", "{\"bands\":[{\"name\":\"2m\",\"ID\":\"1\",\"start_frequency\":\"144\","
                                 "\"stop_frequency\":\"146.0\"}]}");
    SrvServer srv(&client);
    int count = 0;
    SrvBookmark** marks = srv.requestBookmarks(&count);
    ASSERT_NE(marks, nullptr);
    ASSERT_EQ(count, 2);
    ASSERT_NE(marks[0], nullptr);
    EXPECT_EQ(marks[0]->name, "GB3VHF");
    EXPECT_EQ(marks[0]->ID, 3);
    // "144,430" MHz, read with a comma, gives 144430000 Hz.
    EXPECT_EQ(marks[0]->frequency, 144430000);
    EXPECT_DOUBLE_EQ(marks[0]->latitude, 51.2);
    EXPECT_EQ(marks[1], nullptr);
    // The caller owns each record and the array, which is released with std::free.
    delete marks[0];
    std::free(marks);

    SrvBand** bands = srv.requestBands(&count);
    ASSERT_NE(bands, nullptr);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(bands[0]->startFrequency, 144000000);
    EXPECT_EQ(bands[0]->stopFrequency, 146000000);
    delete bands[0];
    std::free(bands);
}

// A bookmark or band whose frequencies are not ones a server may report (0 to
// 1 THz, the band's limits in order) is left out of its list: its limits would
// overflow where a band is chosen, and its frequency is where a receiver tunes.
TEST_F(ServerModelTest, BookmarksAndBandsOutOfRangeAreLeftOut)
{
    withKey();
    SrvServer srv(&client);
    struct Case
    {
        const char* name;
        std::string members; // of one bookmark, or one band
        bool kept;
    };
    // Frequencies are in MHz: 1000000 is exactly 1 THz and kept, while 1000000.001 is 1 kHz past
    // it. "1e300" cannot become 64-bit hertz at all.
    const Case bookmarks[] = {
        {"144.43 MHz", "\"frequency\":\"144,430\"", true},
        {"0 Hz", "\"frequency\":\"0\"", true},
        {"1 THz", "\"frequency\":\"1000000\"", true},
        {"no frequency", "\"name\":\"X\"", false},
        {"below 0", "\"frequency\":\"-0.001\"", false},
        {"beyond 1 THz", "\"frequency\":\"1000000.001\"", false},
        {"beyond 64 bits", "\"frequency\":\"1e300\"", false},
        {"no number", "\"frequency\":\"nan\"", false},
    };
    // In the overflow case, -9e12 MHz and 9e12 MHz are -9e18 and 9e18 Hz. Each fits in a signed
    // 64-bit value, but the span between them, 1.8e19 Hz, does not.
    const Case bands[] = {
        {"2 m", "\"start_frequency\":\"144\",\"stop_frequency\":\"146\"", true},
        {"one frequency", "\"start_frequency\":\"145\",\"stop_frequency\":\"145\"", true},
        {"out of order", "\"start_frequency\":\"146\",\"stop_frequency\":\"144\"", false},
        {"no stop", "\"start_frequency\":\"144\"", false},
        {"limits either side of 0 that overflow",
         "\"start_frequency\":\"-9000000000000\",\"stop_frequency\":\"9000000000000\"", false},
        {"stop beyond 1 THz", "\"start_frequency\":\"144\",\"stop_frequency\":\"1000001\"", false},
    };
    for (const Case& c : bookmarks) {
        server.setJsonReply("bookmarks", "{\"bookmarks\":[{" + c.members + "}]}");
        int count = 0;
        testing::internal::CaptureStderr();
        SrvBookmark** marks = srv.requestBookmarks(&count);
        const std::string log = testing::internal::GetCapturedStderr();
        ASSERT_NE(marks, nullptr) << c.name;
        ASSERT_EQ(count, 1) << c.name;
        // Each case lists one entry. The slot is always counted, and it is null when the entry is
        // left out.
        EXPECT_EQ(marks[0] != nullptr, c.kept) << c.name;
        if (marks[0] != nullptr)
            EXPECT_TRUE(isServerFrequency(marks[0]->frequency)) << c.name;
        // The "left out" line is expected exactly when the bookmark is refused. The band log is
        // captured but not checked.
        EXPECT_EQ(log.find("left out") != std::string::npos, !c.kept) << c.name << ": " << log;
        takeRecords(marks, count);
    }
    for (const Case& c : bands) {
        server.setJsonReply("bands", "{\"bands\":[{" + c.members + "}]}");
        int count = 0;
        testing::internal::CaptureStderr();
        SrvBand** list = srv.requestBands(&count);
        testing::internal::GetCapturedStderr();
        ASSERT_NE(list, nullptr) << c.name;
        ASSERT_EQ(count, 1) << c.name;
        EXPECT_EQ(list[0] != nullptr, c.kept) << c.name;
        if (list[0] != nullptr)
            EXPECT_LE(list[0]->startFrequency, list[0]->stopFrequency) << c.name;
        takeRecords(list, count);
    }
}

// A list a server sends makes records, requests and bookmarks: the first 2000
// entries are taken, the rest refused with one log line, whatever the list.
TEST_F(ServerModelTest, ListsAreBoundedAndTheRestRefused)
{
    withKey();
    enum List { Bookmarks, Bands, Sources, Streams };
    struct Case
    {
        List list;
        size_t listed;
        size_t kept;
    };
    // Each case names a list, how many entries it has and how many are expected kept. 2000 and
    // 2001 sit on either side of the cap. The larger counts show the cap holds however long the
    // list is.
    const Case cases[] = {
        {Bookmarks, 2000, 2000}, {Bookmarks, 2001, 2000}, {Bookmarks, 80000, 2000},
        {Bands, 2000, 2000},     {Bands, 2001, 2000},     {Bands, 80000, 2000},
        {Sources, 2000, 2000},   {Sources, 2001, 2000},   {Sources, 8000, 2000},
        {Streams, 2000, 2000},   {Streams, 2001, 2000},   {Streams, 6000, 2000},
    };
    const char* const names[] = {"bookmarks", "bands", "sources", "streams"};
    for (const Case& c : cases) {
        const char* name = names[c.list];
        SCOPED_TRACE(testing::Message() << name << " " << c.listed);
        // Bookmarks and bands of no content; sources and streams each of their own UID.
        const std::string stem = uniqueName("L"), source = uniqueName("LS");
        std::string entries;
        for (size_t i = 0; i < c.listed; ++i) {
            const std::string uid = "\"UID\":\"" + stem + "-" + std::to_string(i) + "\"";
            // Bookmarks and bands are empty objects, so any kept slot may be null. takeRecords
            // counts slots, and the cap is what is measured.
            entries += (i > 0 ? "," : "") + (c.list == Sources   ? "{" + uid + "}"
                                             : c.list == Streams ? "{" + uid + ",\"source\":\"" + source + "\"}"
                                                                 : std::string("{}"));
        }
        server.setJsonReply(name, std::string("{\"") + name + "\":[" + entries + "]}");
        if (c.list == Streams)
            server.setJsonReply("sources", "{\"sources\":[{\"UID\":\"" + source + "\"}]}");
        SrvServer srv(&client);
        size_t kept = 0;
        int count = 0;
        testing::internal::CaptureStderr();
        if (c.list == Bookmarks) {
            SrvBookmark** marks = srv.requestBookmarks(&count);
            kept = takeRecords(marks, count);
        } else if (c.list == Bands) {
            SrvBand** bands = srv.requestBands(&count);
            kept = takeRecords(bands, count);
        } else if (c.list == Sources) {
            // Here the return value is expected to equal the number kept, 2000, not the number
            // listed.
            EXPECT_EQ(size_t(srv.requestSources()), c.kept);
            kept = srv.ownSources().size();
        } else {
            ASSERT_EQ(srv.requestSources(), 1);
            EXPECT_EQ(size_t(srv.requestStreams()), c.kept);
            kept = srv.ownStreams().size();
        }
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(kept, c.kept);
        // The exact log text is looked for; it is expected only when more than 2000 were listed.
        const bool refused = log.find("more than 2000: the rest is refused") != std::string::npos;
        EXPECT_EQ(refused, c.listed > c.kept) << log;
    }
}

TEST(ServerModelJson, NumbersAreReadOnlyFromStrings)
{
    struct Case
    {
        const char* json;
        int64_t center;
        int sr;
    };
    // Each case is a stream's JSON with the centre in Hz and the rate expected from it. Bare JSON
    // numbers (145.8 and 48000) read as 0, as does a missing member. "2400,000001" MHz gives
    // 2400000001 Hz, down to the single hertz. "x" gives a rate of 0.
    const Case cases[] = {
        {"{\"center\":\"145,800\",\"sr\":\"48000\"}", 145800000, 48000},
        {"{\"center\":\"145.800\",\"sr\":\"48000\"}", 145800000, 48000},
        {"{\"center\":145.8,\"sr\":48000}", 0, 0},
        {"{}", 0, 0},
        {"{\"center\":\"2400,000001\",\"sr\":\"x\"}", 2400000001, 0},
    };
    // Comma and point decimals are both expected to give the same hertz while a CommaLocale object
    // is alive.
    CommaLocale comma;
    for (const Case& c : cases) {
        json_t* json = parse(c.json);
        // A stream built from JSON alone, with no server: only parsing is exercised.
        RemoteStream stream(nullptr, json);
        EXPECT_EQ(stream.center(), c.center) << c.json;
        EXPECT_EQ(stream.sampleRate(), c.sr) << c.json;
        json_decref(json);
    }
}

TEST(ServerModelJson, ReparsingKeepsTextsAndTableSizes)
{
    json_t* first = parse(sourceJson("P1", "Channelizer"));
    SrvSource source(nullptr, first);
    json_decref(first);
    json_t* update =
        parse("{\"Ctype\":\"Other\",\"rates\":[{\"id\":\"0\",\"value\":\"1\"},{\"id\":\"1\",\"value\":"
              "\"2\"},{\"id\":\"2\",\"value\":\"3\"},{\"id\":\"3\",\"value\":\"4\"}],\"stages\":[]}");
    // The update lacks UID and name and gives Ctype "Other", four rates and no stages.
    source.parse(update);
    json_decref(update);
    EXPECT_EQ(source.uid(), "P1");
    EXPECT_EQ(source.name(), "Src P1");
    // The kind stays 1 and the texts stay as first parsed, so a later parse does not clear what
    // the update lacks.
    EXPECT_EQ(source.kind(), 1);
    // The rates table keeps the size of the first parse, 3, so only the first three of the four
    // new values are taken.
    EXPECT_EQ(source.rates(), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(source.getGainStageCount(), 2);
    // Numbers behave unlike texts: a centre missing from the update reads as 0.
    EXPECT_EQ(source.center(), 0); // numbers missing from a reply read as 0
}

// A server sets how many gain stages and rates a receiver has: each stage
// costs a request and a slider at start-up, so a larger table than the
// program takes is refused with a log line and the source is listed without it.
TEST_F(ServerModelTest, GainStageAndRateTablesAreBounded)
{
    withKey();
    struct Case
    {
        const char* member;
        size_t listed;
        size_t kept;
    };
    // Each case names the table, how many entries it lists and how many are expected kept. Up to
    // 16 stages and 64 rates are taken. One more, or any larger table, gives an empty table, not a
    // shortened one.
    const Case cases[] = {
        {"stages", 16, 16}, {"stages", 17, 0}, {"stages", 3000, 0},
        {"rates", 64, 64},  {"rates", 65, 0},  {"rates", 2000, 0},
    };
    for (const Case& c : cases) {
        const std::string uid = uniqueName("B");
        server.setJsonReply("sources", "{\"sources\":[" + sourceWithTable(uid, c.member, c.listed) + "]}");
        SrvServer srv(&client);
        testing::internal::CaptureStderr();
        ASSERT_EQ(srv.requestSources(), 1);
        const std::string log = testing::internal::GetCapturedStderr();
        SrvSource* source = findSource(client.name(), uid);
        // The source is still registered with an empty table.
        ASSERT_NE(source, nullptr) << c.member << " " << c.listed; // still listed
        const size_t kept =
            std::string(c.member) == "stages" ? size_t(source->getGainStageCount()) : source->rates().size();
        EXPECT_EQ(kept, c.kept) << c.member << " " << c.listed;
        EXPECT_EQ(log.find("more than") != std::string::npos, c.kept == 0) << log;
        // A later reply cannot size the table again.
        json_t* again = parse(sourceWithTable(uid, c.member, c.listed));
        // A source re-parsed with the same oversized table keeps the count from the first parse:
        // 0, or the full size when it was within the cap.
        source->parse(again);
        json_decref(again);
        EXPECT_EQ(std::string(c.member) == "stages" ? size_t(source->getGainStageCount())
                                                    : source->rates().size(),
                  c.kept);
    }
}

// Names a server gives are kept to 64 characters, cut between characters.
TEST(ServerModelJson, NamesAreCutTo64Characters)
{
    // Each repeat is two characters in three bytes. Cut at 64 characters, the text ends after 32
    // repeats, 96 bytes. A cut at 64 bytes would instead fall inside the 22nd repeat, between the
    // bytes of one character.
    std::string longName;
    for (int i = 0; i < 40; ++i)
        longName += "\xC3\xA9x"; // 80 characters, 120 bytes
    std::string cut;
    for (int i = 0; i < 32; ++i)
        cut += "\xC3\xA9x";
    std::string text = sourceJson("N1", "Channelizer");
    // The same long text replaces the source name, the first stage's name and the first stage's
    // unit; stage 1 keeps its plain name "IF".
    text.replace(text.find("Src N1"), 6, longName);
    text.replace(text.find("\"LNA\""), 5, "\"" + longName + "\"");
    text.replace(text.find("\"dB\""), 4, "\"" + longName + "\"");
    json_t* json = parse(text);
    SrvSource source(nullptr, json);
    json_decref(json);
    EXPECT_EQ(source.name(), cut);
    EXPECT_EQ(source.getGainStageName(0), cut);
    EXPECT_EQ(source.getGainStageUnitName(0), cut);
    EXPECT_EQ(source.getGainStageName(1), "IF");

    std::string streamText = streamJson("N2", "N1");
    streamText.replace(streamText.find("Stream N2"), 9, longName);
    json = parse(streamText);
    RemoteStream stream(nullptr, json);
    json_decref(json);
    EXPECT_EQ(stream.name(), cut);
}

// A source or stream whose centre, limits or rate lie outside what a server
// may report (0 to 1 THz, 1 kS/s to 1 GS/s, or a rate not known) is left out
// with a log line; the others of the same list are registered.
TEST_F(ServerModelTest, SourcesAndStreamsOutOfRangeAreLeftOut)
{
    withKey();
    struct Case
    {
        const char* member;
        const char* value;
        bool listed;
    };
    // Centre and limits are in MHz and rates in samples per second. For example, "-0.000001" is -1
    // Hz and "1000000.000001" is 1 Hz past 1 THz. A rate of "0" is kept as a rate not known, while
    // "999" is below 1 kS/s.
    const Case cases[] = {
        {"center", "1000000", true},                       // 1 THz
        {"center", "0", true},          {"sr", "0", true}, // not known
        {"sr", "1000", true},           {"sr", "1000000000", true},
        {"center", "-0.000001", false}, {"center", "1000000.000001", false},
        {"fmin", "-145", false},        {"fmax", "9000000000", false},
        {"sr", "999", false},           {"sr", "1000000001", false},
        {"sr", "-48000", false},
    };
    for (const Case& c : cases) {
        const std::string what = std::string(c.member) + " " + c.value;
        const std::string src = uniqueName("R"), stream = uniqueName("RT");
        // Replaces the value of the first member of this name. Each tested member appears once at
        // the top level of sourceJson and streamJson.
        const auto withMember = [&](std::string json) {
            const std::string key = std::string("\"") + c.member + "\":\"";
            const size_t start = json.find(key) + key.size();
            return json.replace(start, json.find('"', start) - start, c.value);
        };
        // The source out of range: it is left out, and so is its stream.
        server.setJsonReply("sources", "{\"sources\":[" + withMember(sourceJson(src, "Channelizer")) + "]}");
        server.setJsonReply("streams", "{\"streams\":[" + streamJson(stream, src) + "]}");
        SrvServer srv(&client);
        testing::internal::CaptureStderr();
        // The list counts its one entry even when that entry is left out for its range.
        ASSERT_EQ(srv.requestSources(), 1);
        ASSERT_EQ(srv.requestStreams(), 1);
        std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(findSource(client.name(), src) != nullptr, c.listed) << what;
        EXPECT_EQ(log.find("out of range") == std::string::npos, c.listed) << what << log;

        // The stream out of range, of a sound source.
        const std::string soundSrc = uniqueName("RS"), other = uniqueName("RT");
        // The same server object is reused. A source that is within range is listed, so only the
        // stream's own value decides whether it registers.
        server.setJsonReply("sources", "{\"sources\":[" + sourceJson(soundSrc, "Channelizer") + "]}");
        server.setJsonReply("streams", "{\"streams\":[" + withMember(streamJson(other, soundSrc)) + "]}");
        testing::internal::CaptureStderr();
        ASSERT_EQ(srv.requestSources(), 1);
        ASSERT_EQ(srv.requestStreams(), 1);
        log = testing::internal::GetCapturedStderr();
        ASSERT_NE(findSource(client.name(), soundSrc), nullptr) << what;
        EXPECT_EQ(findStream(client.name(), other) != nullptr, c.listed) << what;
        EXPECT_EQ(log.find("out of range") == std::string::npos, c.listed) << what << log;
    }
}

TEST_F(ServerModelTest, GainIsClampedToTheStageAndSentWithOneDecimal)
{
    withKey();
    std::string uid = uniqueName("G");
    json_t* json = parse(sourceJson(uid, "Channelizer"));
    SrvServer srv(&client);
    SrvSource source(&srv, json);
    json_decref(json);
    server.setJsonReply("sources/" + uid + "/gain/*", sourceJson(uid, "Channelizer"));
    // A gain value must be sent with a point as its decimal mark, even while a CommaLocale object
    // is alive.
    CommaLocale comma;

    struct Case
    {
        float value;
        int stage;
        const char* tail;
    };
    // 25 is clamped to LNA's 20 and -1 to 0. 12.34 goes out as "12.3". Stage 3 is sent as 3 but
    // held to 5, the limit of IF, the last stage. -9 on IF becomes -5.
    const Case cases[] = {{25.0f, 0, "/gain/0/20.0"},
                          {-1.0f, 0, "/gain/0/0.0"},
                          {12.34f, 0, "/gain/0/12.3"},
                          {9.0f, 3, "/gain/3/5.0"},
                          {-9.0f, 1, "/gain/1/-5.0"}};
    for (const Case& c : cases) {
        EXPECT_TRUE(source.setGain(c.value, c.stage));
        EXPECT_EQ(server.requests().back().path, "sources/" + uid + c.tail);
    }
    // From here on, no refused gain may add a request.
    size_t sent = server.requests().size();
    // A negative stage index is refused before anything is sent.
    EXPECT_FALSE(source.setGain(1.0f, -1));
    // A gain that is not a number is not sent.
    for (float value : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                        -std::numeric_limits<float>::infinity()})
        EXPECT_FALSE(source.setGain(value, 0)) << value;
    EXPECT_EQ(server.requests().size(), sent);
    // A reply that is not JSON fails the call, though the request itself went out, as the count
    // shows.
    server.setReply("sources/" + uid + "/gain/*", fakeserver::Reply{200, "<html>"});
    EXPECT_FALSE(source.setGain(1.0f, 0));
    EXPECT_EQ(server.requests().size(), sent + 1);
}

// A gain reply describes the source again: it is held to what a listing is
// (centre and limits 0 to 1 THz, a rate of 1 kS/s to 1 GS/s or 0, the same
// source cut from the same input); one that is not changes nothing.
TEST_F(ServerModelTest, GainRepliesAreHeldToWhatAListingIs)
{
    withKey();
    const std::string uid = uniqueName("GR"), input = uniqueName("GW");
    json_t* json = parse(sourceJson(uid, "Channelizer", input));
    SrvServer srv(&client);
    SrvSource source(&srv, json);
    json_decref(json);
    const auto replyWith = [&](const std::string& member, const std::string& value) {
        std::string reply = sourceJson(uid, "Channelizer", input);
        // The new gain of 12 marks a reply as taken: only a taken reply moves stage 0 from 10.5.
        reply.replace(reply.find("\"10,5\""), 6, "\"12\""); // the stage's new gain
        const size_t at = reply.find("\"" + member + "\":\"");
        // The offset skips the opening quote, the member, and the three characters between name
        // and value, which is the name's length plus 4.
        const size_t from = at + member.size() + 4, to = reply.find('"', from);
        return reply.replace(from, to - from, value);
    };
    struct Case
    {
        const char* name;
        std::string reply;
        bool taken;
    };
    // Each case names a reply, the reply's text and whether it should be taken. A rate of "0" is
    // taken, as a rate not known. A reply naming another UID or another input is refused like a
    // number out of range.
    const Case cases[] = {
        {"a lower rate", replyWith("sr", "1024000"), true},
        {"rate not known", replyWith("sr", "0"), true},
        {"centre beyond 1 THz", replyWith("center", "1000000.5"), false},
        {"centre below 0", replyWith("center", "-145.8"), false},
        {"lower limit below 0", replyWith("fmin", "-1"), false},
        {"upper limit beyond 1 THz", replyWith("fmax", "9e12"), false},
        {"rate beyond 1 GS/s", replyWith("sr", "2000000000"), false},
        {"rate below 1 kS/s", replyWith("sr", "999"), false},
        {"negative rate", replyWith("sr", "-48000"), false},
        {"another source", replyWith("UID", "other"), false},
        {"cut from another input", replyWith("input", "other"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The source is reset to the listing before each case, so a reply taken in one case does
        // not shape the next.
        json = parse(sourceJson(uid, "Channelizer", input));
        source.parse(json); // as listed
        json_decref(json);
        server.setJsonReply("sources/" + uid + "/gain/*", c.reply);
        testing::internal::CaptureStderr();
        EXPECT_EQ(source.setGain(12.0f, 0), c.taken);
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(log.find("changes nothing") == std::string::npos, c.taken) << log;
        // Whether a reply is taken or refused, the source keeps ranges that pass the same checks
        // as a listing.
        EXPECT_TRUE(source.hasSoundRanges());
        EXPECT_EQ(source.uid(), uid);
        EXPECT_EQ(source.input(), input);
        EXPECT_DOUBLE_EQ(source.getGainValue(0), c.taken ? 12.0 : 10.5);
        if (!c.taken) {
            EXPECT_EQ(source.center(), 145800000);
            EXPECT_EQ(source.sampleRate(), 2048000);
        }
    }
}

// A gain reply rewrites the stage table on the GUI thread while the engine,
// session and script threads read the stages for the board file: each read
// sees a whole stage (ThreadSanitizer watches this test).
TEST_F(ServerModelTest, GainRepliesWhileOtherThreadsReadTheStages)
{
    withKey();
    const std::string uid = uniqueName("GL");
    json_t* json = parse(sourceJson(uid, "Channelizer"));
    SrvServer srv(&client);
    SrvSource source(&srv, json);
    json_decref(json);
    // The reply renames stage 0 from "LNA" to "LNA2" and sets its gain to 12, so a reader can
    // catch the rewrite half done.
    std::string reply = sourceJson(uid, "Channelizer");
    reply.replace(reply.find("\"LNA\""), 5, "\"LNA2\"");
    reply.replace(reply.find("\"10,5\""), 6, "\"12\"");
    server.setJsonReply("sources/" + uid + "/gain/*", reply);

    std::atomic<bool> replying{true};
    std::atomic<int> reads{0}, unsound{0};
    const auto reader = [&] {
        // The reads == 0 condition makes each reader read at least once, even if every request
        // ended before the thread started.
        while (replying.load() || reads.load() == 0) {
            const std::string name = source.getGainStageName(0);
            const double value = source.getGainValue(0);
            // Each value may be old or new on its own, since the name and gain are read in
            // separate calls. A torn or empty value in any of them counts as unsound.
            const bool sound = (name == "LNA" || name == "LNA2") && (value == 10.5 || value == 12.0) &&
                               source.getGainStageCount() == 2 && source.getMaxGainValue(0) == 20.0 &&
                               source.getGainStageUnitName(1) == "dB" && source.name() == "Src " + uid;
            if (!sound)
                ++unsound;
            ++reads;
        }
    };
    std::thread engine(reader), script(reader);
    // Twenty requests with gains 0 to 19; every reply is the same, so the end state is the reply's
    // LNA2 at 12.
    for (int i = 0; i < 20; ++i)
        EXPECT_TRUE(source.setGain(float(i % 20), 0));
    // This is set only after the last reply is taken, so the readers overlap every rewrite.
    replying = false;
    engine.join();
    script.join();
    EXPECT_EQ(unsound.load(), 0);
    EXPECT_EQ(source.getGainStageName(0), "LNA2");
    EXPECT_DOUBLE_EQ(source.getGainValue(0), 12.0);
}

TEST(ServerModelGain, SourceWithoutStagesSendsNothing)
{
    // Without a "stages" member, the table is empty.
    json_t* json = parse("{\"UID\":\"nostage\"}");
    SrvSource source(nullptr, json);
    json_decref(json);
    EXPECT_EQ(source.getGainStageCount(), 0);
    // Reads past the end give an empty name or unit and a limit of 0.
    EXPECT_EQ(source.getGainStageName(0), "");
    EXPECT_EQ(source.getGainStageUnitName(1), "");
    EXPECT_DOUBLE_EQ(source.getMaxGainValue(0), 0.0);
    // With no stage to send to, no request is made.
    EXPECT_FALSE(source.setGain(3.0f, 0));
}

TEST_F(ServerModelTest, TuningClampsAndSendsMegahertzWithAPoint)
{
    RemoteStream& stream = keyedStream();
    const std::string& uid = streamUid;
    server.setJsonReply(tunePaths(), streamJson(uid, "any"));
    CommaLocale comma;

    struct Case
    {
        int64_t hz;
        const char* tail;
    };
    // Frequencies go out in MHz with three decimals and a point. 100 MHz lies below the 144 MHz
    // limit, so it is sent as 144.000. 999 MHz lies above the upper limit and is sent as 146.000.
    // 145812345 Hz is sent as 145.812, and 145800500 Hz as 145.800.
    const Case cases[] = {{100000000, "/tune/144.000"},
                          {145800500, "/tune/145.800"},
                          {145812345, "/tune/145.812"},
                          {999000000, "/tune/146.000"}};
    for (const Case& c : cases) {
        EXPECT_TRUE(stream.tuneRequest(c.hz));
        EXPECT_EQ(server.requests().back().path, "streams/" + uid + c.tail);
    }
    // The centre comes from the reply's 145.8005 MHz, not from any frequency asked.
    EXPECT_EQ(stream.center(), 145800500); // from the reply

    // A body that is not JSON fails the tune, and the log line quotes that body.
    server.setReply(tunePaths(), fakeserver::Reply{200, "refused"});
    testing::internal::CaptureStderr();
    EXPECT_FALSE(stream.tuneRequest(145000000));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("RemoteStream::tuneRequest() error refused"),
              std::string::npos);
}

// A gain stage's limits reach a slider's scale and its value comes back as the
// gain asked: a stage whose limits are out of order or beyond +-200 dB keeps
// what it had (nothing, in a first listing), and a value is held within the
// limits, so the gain sent back is always a plain number in range.
TEST_F(ServerModelTest, GainStagesOutOfRangeKeepWhatTheyHad)
{
    withKey();
    // withStage replaces stage 0's min, max and value, leaving IF as listed.
    const auto withStage = [](const std::string& uid, const char* min, const char* max, const char* value) {
        std::string json = sourceJson(uid, "Channelizer");
        const std::string stage = "\"min\":\"0\",\"max\":\"20\",\"value\":\"10,5\"";
        return json.replace(json.find(stage), stage.size(),
                            std::string("\"min\":\"") + min + "\",\"max\":\"" + max + "\",\"value\":\"" + value +
                                "\"");
    };
    struct Case
    {
        const char *min, *max, *value;
        bool taken;
        double keptValue; // when taken
    };
    // Limits out of order, or beyond ±200 dB, leave the stage at 0 to 0 in a first listing. Limits
    // within range take the value held between them: 25 becomes 20, and -1e300 becomes 0. -200 to
    // 200 sits exactly on the bound and is taken.
    const Case cases[] = {
        {"0", "20", "10.5", true, 10.5},     {"-200", "200", "-200", true, -200},
        {"0", "20", "25", true, 20},         {"0", "20", "-1e300", true, 0},
        {"20", "0", "10", false, 0},         {"-1e30", "1e30", "0", false, 0},
        {"0", "200.5", "0", false, 0},       {"-201", "0", "0", false, 0},
        {"-3.4e38", "3.4e38", "0", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.min << ".." << c.max << " at " << c.value);
        const std::string uid = uniqueName("GS");
        // As listed first.
        json_t* json = parse(withStage(uid, c.min, c.max, c.value));
        SrvServer srv(&client);
        testing::internal::CaptureStderr();
        SrvSource source(&srv, json);
        std::string log = testing::internal::GetCapturedStderr();
        json_decref(json);
        EXPECT_EQ(log.find("gain stages whose limits") == std::string::npos, c.taken) << log;
        ASSERT_EQ(source.getGainStageCount(), 2);
        // std::atof is enough here, since every min and max in the cases is written with a point.
        EXPECT_DOUBLE_EQ(source.getMinGainValue(0), c.taken ? std::atof(c.min) : 0.0);
        EXPECT_DOUBLE_EQ(source.getMaxGainValue(0), c.taken ? std::atof(c.max) : 0.0);
        EXPECT_DOUBLE_EQ(source.getGainValue(0), c.keptValue);
        // Only the stage whose limits are out of range loses them; IF is still read.
        EXPECT_DOUBLE_EQ(source.getMaxGainValue(1), 5.0); // the other stage is read

        // As a later reply: a sound stage stays as it was.
        json = parse(sourceJson(uid, "Channelizer"));
        source.parse(json);
        json_decref(json);
        server.setJsonReply("sources/" + uid + "/gain/*", withStage(uid, c.min, c.max, c.value));
        testing::internal::CaptureStderr();
        // 1e9 is clamped by the listed limits before sending, so "20.0" goes out whatever the
        // reply will carry.
        EXPECT_TRUE(source.setGain(1e9f, 0));
        log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(server.requests().back().path, "sources/" + uid + "/gain/0/20.0");
        EXPECT_DOUBLE_EQ(source.getMinGainValue(0), c.taken ? std::atof(c.min) : 0.0);
        // A refused reply keeps the listed 0 to 20 dB at 10.5, not the zeros of a first listing.
        EXPECT_DOUBLE_EQ(source.getMaxGainValue(0), c.taken ? std::atof(c.max) : 20.0);
        EXPECT_DOUBLE_EQ(source.getGainValue(0), c.taken ? c.keptValue : 10.5);
    }
}

// The window retunes a remote stream while the engine thread reads its rate and
// limits and the receivers' list its names: every read sees whole values
// (ThreadSanitizer watches this test), and the stream ends with the reply's.
TEST_F(ServerModelTest, RetuningWhileOtherThreadsReadTheStream)
{
    RemoteStream& stream = keyedStream();
    const std::string& uid = streamUid;
    // The reply moves the rate from 48000 to 96000 and subscribers from 1 to 2; all other members
    // match the listing.
    server.setJsonReply(tunePaths(),
                        "{\"UID\":\"" + uid + "\",\"name\":\"Stream " + uid +
                            "\",\"source\":\"any\",\"center\":\"145.5\",\"fmin\":\"144\","
                            "\"fmax\":\"146\",\"sr\":\"96000\",\"max_users\":\"4\",\"subscribers\":\"2\"}");

    std::atomic<bool> tuning{true};
    std::atomic<int> reads{0}, unsound{0};
    std::thread engine([&] {
        // The reads == 0 condition makes the thread read at least once, even if every tune ended
        // before it started.
        while (tuning.load() || reads.load() == 0) {
            const int rate = stream.sampleRate();
            // The rate may be either one and subscribers 1 or 2 while tuning goes on. A torn
            // value, or any change to the other members, counts as unsound.
            const bool sound = (rate == 48000 || rate == 96000) && stream.fmin() == 144000000 &&
                               stream.fmax() == 146000000 && stream.name() == "Stream " + uid &&
                               stream.source() == "any" && stream.key(false) == uid &&
                               stream.maxUsers() == 4 && stream.subscribers() >= 1 &&
                               !stream.isUserTemporary();
            if (!sound)
                ++unsound;
            ++reads;
        }
    });
    for (int i = 0; i < 20; ++i)
        EXPECT_TRUE(stream.tuneRequest(145500000 + i * 1000));
    tuning = false;
    engine.join();
    EXPECT_EQ(unsound.load(), 0);
    EXPECT_EQ(stream.center(), 145500000);
    EXPECT_EQ(stream.sampleRate(), 96000);
    EXPECT_EQ(stream.subscribers(), 2);
}

// A tune reply whose centre or limits are not sound frequencies is a failure:
// the stream keeps its centre and limits, and later tunes still reach the band.
TEST_F(ServerModelTest, TuneReplyWithUnsoundNumbersChangesNothing)
{
    RemoteStream& stream = keyedStream();
    // Each reply fails for a different reason. "1e400" is beyond double range; nan and infinite
    // limits are not numbers. Other replies have limits out of order or a negative centre. 1e7 MHz
    // is 10 THz, past 1 THz. One lacks fmax, and one gives the centre as a bare number, not a
    // string.
    const char* replies[] = {
        "{\"center\":\"1e400\",\"fmin\":\"nan\",\"fmax\":\"-inf\"}",
        "{\"center\":\"145.8\",\"fmin\":\"144\",\"fmax\":\"inf\"}",
        "{\"center\":\"145.8\",\"fmin\":\"146\",\"fmax\":\"144\"}",
        "{\"center\":\"-145.8\",\"fmin\":\"144\",\"fmax\":\"146\"}",
        "{\"center\":\"1e7\",\"fmin\":\"144\",\"fmax\":\"1e8\"}",
        "{\"center\":\"145.8\",\"fmin\":\"144\"}",
        "{\"center\":145.8,\"fmin\":\"144\",\"fmax\":\"146\"}",
    };
    for (const char* reply : replies) {
        SCOPED_TRACE(reply);
        server.setJsonReply(tunePaths(), reply);
        testing::internal::CaptureStderr();
        EXPECT_FALSE(stream.tuneRequest(145500000));
        EXPECT_NE(testing::internal::GetCapturedStderr().find("RemoteStream::tuneRequest() error"),
                  std::string::npos);
        // After each failure, the centre and limits still match streamJson's listing.
        EXPECT_EQ(stream.center(), 145800500);
        EXPECT_EQ(stream.fmin(), 144000000);
        EXPECT_EQ(stream.fmax(), 146000000);
    }
    server.setJsonReply(tunePaths(), streamJson(streamUid, "any"));
    EXPECT_TRUE(stream.tuneRequest(145500000));
    // After all the failures, 145.5 MHz is still sent as asked: the limits held at 144 to 146.
    EXPECT_EQ(server.requests().back().path, "streams/" + streamUid + "/tune/145.500");
}

// A tune reply describes the stream again; a member it lacks keeps the value
// the stream had, and a rate that is given must be one a server may report,
// as in a listing (1 kS/s to 1 GS/s): a running stream never takes rate 0,
// nor a rate the channels cannot be sized for.
TEST_F(ServerModelTest, TuneReplyLackingAMemberKeepsItsValue)
{
    RemoteStream& stream = keyedStream();
    const std::string limits = "\"fmin\":\"144\",\"fmax\":\"146\"";
    struct Case
    {
        std::string reply;
        bool accepted;
        int64_t center;
        int rate;
    };
    // Each case gives a reply, whether it is accepted, and the centre and rate expected
    // afterwards. A rate given as a bare number is treated as missing and keeps 48000. "0" is
    // refused here, though a listing takes it as a rate not known. Refused replies keep 145.7 MHz
    // and 96000, from the last reply taken. 1000 and 1000000000 sit on the bounds and are taken.
    const Case cases[] = {
        {"{\"center\":\"145.5\"," + limits + "}", true, 145500000, 48000},
        {"{\"center\":\"145.6\"," + limits + ",\"sr\":96000}", true, 145600000, 48000},
        {"{\"center\":\"145.7\"," + limits + ",\"sr\":\"96000\"}", true, 145700000, 96000},
        {"{\"center\":\"145.1\"," + limits + ",\"sr\":\"0\"}", false, 145700000, 96000},
        {"{\"center\":\"145.1\"," + limits + ",\"sr\":\"-48000\"}", false, 145700000, 96000},
        {"{\"center\":\"145.1\"," + limits + ",\"sr\":\"none\"}", false, 145700000, 96000},
        {"{\"center\":\"145.1\"," + limits + ",\"sr\":\"1\"}", false, 145700000, 96000},
        {"{\"center\":\"145.1\"," + limits + ",\"sr\":\"999\"}", false, 145700000, 96000},
        {"{\"center\":\"145.1\"," + limits + ",\"sr\":\"1000000001\"}", false, 145700000, 96000},
        {"{\"center\":\"145.1\"," + limits + ",\"sr\":\"99999999999\"}", false, 145700000, 96000},
        {"{\"center\":\"145.2\"," + limits + ",\"sr\":\"1000\"}", true, 145200000, 1000},
        {"{\"center\":\"145.3\"," + limits + ",\"sr\":\"1000000000\"}", true, 145300000, 1000000000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        server.setJsonReply(tunePaths(), c.reply);
        testing::internal::CaptureStderr();
        // 145.1 MHz is always asked; the centre checked afterwards is whatever the reply said.
        EXPECT_EQ(stream.tuneRequest(145100000), c.accepted);
        const std::string errors = testing::internal::GetCapturedStderr();
        EXPECT_EQ(errors.find("RemoteStream::tuneRequest() error") != std::string::npos, !c.accepted);
        EXPECT_EQ(stream.center(), c.center);
        EXPECT_EQ(stream.sampleRate(), c.rate);
        EXPECT_EQ(stream.fmin(), 144000000);
        EXPECT_EQ(stream.fmax(), 146000000);
        // No reply names the stream, its maximum users or its subscribers, so each keeps its
        // listed value.
        EXPECT_EQ(stream.name(), "Stream " + streamUid);
        EXPECT_EQ(stream.maxUsers(), 4);
        EXPECT_EQ(stream.subscribers(), 1);
    }
}
