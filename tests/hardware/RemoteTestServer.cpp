/*
 * Stands in for a remote server in the hardware tests. The constructor fills the fake peer with
 * canned JSON replies for the server, sessions, sources and streams, with two sources (a wide band
 * one and a channelizer fed by it) and one wide stream plus the requested number of channel
 * streams. `connect` logs in through an HTTP client that holds the peer's public key, and `stream`
 * looks up a stream by the peer's address. Helpers script live or trickling IQ streams, and
 * `PersonalDatabase` points the connection name used by `dbRemoteSDR` at a SQLite file whose saved
 * servers can be read back.
 */
#include "RemoteTestServer.h"

#include "tests/fixtures/fakeserver/FrameBuilder.h"

#include "hardware/dbRemoteSDR.h"
#include "srvlib/SrvHttpClient.h"
#include "srvlib/SrvRegistry.h"
#include "srvlib/SrvServer.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlQuery>
#include <QVariant>
#include <gtest/gtest.h>

std::string uniqueUid(const std::string& stem)
{
    // The counter is shared by every call in the process, so uids differ across tests:
    // `uniqueUid("T")` gives "TH1", then "TH2".
    static int counter = 0;
    return stem + "H" + std::to_string(++counter);
}

namespace {

std::string sourceJson(const std::string& uid, const std::string& name, const std::string& ctype,
                       const std::string& input, const std::pair<std::string, std::string>& stages)
{
    // The centre is listed in MHz as a double through `std::to_string`, so 145800000 Hz would read
    // "145.800000". The two stages span 0..20 dB and -5..5 dB.
    return "{\"UID\":\"" + uid + "\",\"name\":\"" + name + "\",\"Ctype\":\"" + ctype + "\",\"input\":\"" +
           input + "\",\"center\":\"" + std::to_string(RemoteTestServer::ListedCentreHz / 1e6) +
           "\",\"fmin\":\"144.0\",\"fmax\":\"146.0\",\"locked\":\"0\",\"sr\":"
           "\"2048000\","
           "\"rates\":[{\"id\":\"0\",\"value\":\"2048000\"}],"
           "\"stages\":[{\"id\":\"0\",\"name\":\"" +
           stages.first +
           "\",\"unit_name\":\"dB\",\"min\":\"0\",\"max\":\"20\","
           "\"value\":\"10.5\"},{\"id\":\"1\",\"name\":\"" +
           stages.second +
           "\",\"unit_name\":\"dB\",\"min\":\"-5\",\"max\":"
           "\"5\","
           "\"value\":\"0\"}]}";
}

} // namespace

RemoteTestServer::RemoteTestServer(int channelStreams, int streamRate,
                                   const std::pair<std::string, std::string>& stageNames)
    : m_rate(streamRate)
{
    // The channel streams all hang off the channelizer. The server reply below counts them plus
    // the wide stream, so 3 channel streams give "streams":"4".
    for (int i = 0; i < channelStreams; ++i)
        streamUids.push_back(uniqueUid("T"));
    std::string streams = streamJson(wideStreamUid, wideUid, 145800000);
    for (const std::string& uid : streamUids)
        streams += "," + streamJson(uid, channelizerUid, 145800000);
    // "sources":"2" matches the two sources listed in the `sources` reply.
    peer.setJsonReply("server",
                      "{\"UID\":\"S1\",\"name\":\"Site\",\"latitude\":\"48.1\",\"longitude\":\"-1.6\","
                      "\"asl\":\"50\",\"sources\":\"2\",\"streams\":\"" +
                          std::to_string(channelStreams + 1) + "\"}");
    // Both alias and create answer with the same session.
    peer.setJsonReply("sessions/alias/*", "{\"UID\":\"sess1\",\"alias\":\"ALICE\"}");
    peer.setJsonReply("sessions/create/*", "{\"UID\":\"sess1\",\"alias\":\"ALICE\"}");
    peer.setJsonReply("sessions/close", "{}");
    peer.setJsonReply(
        "sources", "{\"sources\":[" + sourceJson(wideUid, "Wide band", "SignalSource", "", stageNames) + "," +
                       sourceJson(channelizerUid, "Canal 2m", "Channelizer", wideUid, stageNames) + "]}");
    peer.setJsonReply("streams", "{\"streams\":[" + streams + "]}");
}

std::string RemoteTestServer::streamJson(const std::string& uid, const std::string& source, long long centreHz,
                                         int rate) const
{
    // A rate of zero or less falls back to the constructor's `m_rate`.
    return "{\"UID\":\"" + uid + "\",\"name\":\"Stream " + uid + "\",\"source\":\"" + source +
           "\",\"max_users\":\"4\",\"subscribers\":\"1\",\"user_temp_stream\":\"0\",\"center\":\"" +
           std::to_string(centreHz / 1e6) + "\",\"fmin\":\"144\",\"fmax\":\"146\",\"sr\":\"" +
           std::to_string(rate > 0 ? rate : m_rate) + "\"}";
}

RemoteStream* RemoteTestServer::stream(const std::string& uid) const
{
    // Streams are found by "host:port" together with the uid.
    return findStream(std::string(peer.host()) + ":" + std::to_string(peer.port()), uid);
}

SrvServer* RemoteTestServer::connect(const char* alias)
{
    auto* client = new SrvHttpClient(peer.host(), peer.port());
    // `EXPECT` rather than `ASSERT` records a failure and still returns the server, since an
    // `ASSERT` cannot return a value from a non-void function.
    EXPECT_TRUE(client->setServerKey(peer.publicKeyText()));
    auto* server = new SrvServer(client);
    EXPECT_TRUE(server->connect(alias));
    return server;
}

fakeserver::StreamScript liveIqStream()
{
    fakeserver::StreamScript script;
    script.holdOpen = true;
    // Nothing is sent up front: data flows only as a 1024-sample keep-alive frame every 20 ms.
    script.keepAlive = fakeserver::iqFrame(std::vector<std::complex<float>>(1024, {0.1f, -0.1f}));
    script.keepAliveMs = 20;
    return script;
}

fakeserver::StreamScript tricklingIqStream(int intervalMs)
{
    fakeserver::StreamScript script;
    // One one-sample frame goes out at once, then again every `intervalMs`.
    const std::string drop = fakeserver::iqFrame(std::vector<std::complex<float>>(1, {0.1f, -0.1f}));
    script.pieces = {drop};
    script.holdOpen = true;
    script.keepAlive = drop;
    script.keepAliveMs = intervalMs;
    return script;
}

PersonalDatabase::PersonalDatabase(const QString& file)
{
    // The parent directory is created first so SQLite can create the file.
    QDir().mkpath(QFileInfo(file).path());
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), dbRemoteSDR::connectionName);
    db.setDatabaseName(file);
    EXPECT_TRUE(db.open());
}

PersonalDatabase::~PersonalDatabase()
{
    // Passing false avoids reopening the connection, and it is closed before `removeDatabase`
    // drops it.
    QSqlDatabase::database(dbRemoteSDR::connectionName, false).close();
    QSqlDatabase::removeDatabase(dbRemoteSDR::connectionName);
}

std::vector<std::string> PersonalDatabase::savedServers() const
{
    std::vector<std::string> rows;
    QSqlQuery query(QSqlDatabase::database(dbRemoteSDR::connectionName));
    // A failed query returns an empty list, the same as no saved servers.
    if (!query.exec(QStringLiteral("select remote_ip, remote_port, public_key, user_alias from remote_sdr "
                                   "order by remote_id")))
        return rows;
    // Each row becomes "ip|port|key|alias", in `remote_id` order.
    while (query.next())
        rows.push_back(QStringLiteral("%1|%2|%3|%4")
                           .arg(query.value(0).toString(), query.value(1).toString(),
                                query.value(2).toString(), query.value(3).toString())
                           .toStdString());
    return rows;
}
