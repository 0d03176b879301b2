#pragma once

#include "tests/fixtures/fakeserver/FakeServer.h"
#include "tests/srvlib/SrvTestSupport.h" // elapsedMs, kStopBoundMs

#include <QSqlDatabase>
#include <QString>

#include <string>
#include <utility>
#include <vector>

class RemoteStream;
class SrvServer;

// A name no other test of this process uses: sources and streams live in
// process-wide registries (keyed by server and UID).
std::string uniqueUid(const std::string& stem);

// A fake remote receiver server scripted to offer a wide-band source, a
// channelizer cut from it with two gain stages (named as given, written into
// the JSON as they stand), one stream of the channelizer per entry of
// channelStreams and one stream of the wide-band source.
class RemoteTestServer
{
public:
    // The centre the server lists for both sources.
    static constexpr long long ListedCentreHz = 145800000;

    explicit RemoteTestServer(int channelStreams = 1, int streamRate = 48000,
                              const std::pair<std::string, std::string>& stageNames = {"LNA", "IF"});

    fakeserver::FakeServer peer;
    std::string wideUid = uniqueUid("wide");
    std::string channelizerUid = uniqueUid("chan");
    std::string wideStreamUid = uniqueUid("wideT");
    std::vector<std::string> streamUids;

    std::string rawPath(size_t stream = 0) const { return "streams/" + streamUids.at(stream) + "/raw"; }
    // A server object with the key, connected as alias; kept for the life of
    // the process like every server whose streams are registered.
    SrvServer* connect(const char* alias = "ALICE");
    // The registered stream of that UID of this server, or null.
    RemoteStream* stream(const std::string& uid) const;
    // The JSON of a channelizer stream centred at centreHz, at rate (the
    // server's stream rate when 0).
    std::string streamJson(const std::string& uid, const std::string& source, long long centreHz,
                           int rate = 0) const;

private:
    int m_rate;
};

// A live I/Q stream, held open: a block of 1024 samples every 20 ms, about the
// test streams' rate.
fakeserver::StreamScript liveIqStream();
// A stream held open that drips one sample every intervalMs, whatever rate
// the server lists.
fakeserver::StreamScript tricklingIqStream(int intervalMs);

// A personal database file in the current folder registered as "MY" for the
// life of the object.
class PersonalDatabase
{
public:
    explicit PersonalDatabase(const QString& file = QStringLiteral("db/mylist.sqlite"));
    ~PersonalDatabase();
    PersonalDatabase(const PersonalDatabase&) = delete;
    PersonalDatabase& operator=(const PersonalDatabase&) = delete;

    // Rows of remote_sdr as "ip|port|key|alias", in id order.
    std::vector<std::string> savedServers() const;
};
