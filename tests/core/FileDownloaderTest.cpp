/*
 * Checks FileDownloader against a LoopbackHttpServer that answers a fixed reply for each path.
 * Each request is a single GET whose body is kept in memory; its success flag, data, text and
 * error are read after the request ends. downloaded is emitted at every end, success or not, and
 * failed follows it only for a 404. The helper download() starts a request, waits for the first
 * signal, then collects the downloader's state.
 */
#include "core/FileDownloader.h"

#include "LoopbackHttpServer.h"
#include "WaitFor.h"

#include <QCoreApplication>
#include <QNetworkProxy>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Reply = LoopbackHttpServer::Reply;

// What a downloader said about its last request, in the order it said it.
struct Outcome
{
    // The names of the signals, in the order they were emitted.
    std::vector<std::string> emitted;
    bool succeeded = false;
    QByteArray data;
    QString text;
    QString error;
};

Outcome download(FileDownloader& downloader, const QUrl& url = QUrl())
{
    Outcome outcome;
    // The connections are tied to this local object, so they end with the call, and a later
    // download() does not record into a destroyed Outcome.
    QObject context;
    QObject::connect(&downloader, &FileDownloader::downloaded, &context,
                     [&] { outcome.emitted.push_back("downloaded"); });
    QObject::connect(&downloader, &FileDownloader::failed, &context,
                     [&] { outcome.emitted.push_back("failed"); });
    downloader.startDownload(url);
    waitFor([&] { return !outcome.emitted.empty(); });
    // The reply's error report was queued before it finished: what it brings
    // is delivered by the next pass over the queued events.
    QCoreApplication::processEvents();
    outcome.succeeded = downloader.succeeded();
    outcome.data = downloader.downloadedData();
    outcome.text = downloader.downloadedText();
    outcome.error = downloader.errorText();
    return outcome;
}

} // namespace

TEST(FileDownloader, OneGetIntoMemory)
{
    LoopbackHttpServer server;
    // The body holds a NUL: the data keep all six bytes, while the text stops at "12".
    server.setReply("/text", Reply{200, QByteArray("12\0xyz", 6)});
    server.setReply("/missing", Reply{404, "no such file"});
    server.setReply("/broken", Reply{500, "oops"});
    server.setReply("/denied", Reply{403, "no"});
    server.setReply("/gone", Reply{410, "gone"});
    // A 301 with a Location header, which the downloader follows to /text.
    server.setReply("/moved", Reply{301, "", "text/plain", "Location: /text\r\n"});
    server.setReply("/empty", Reply{200, ""});
    // This reply is not finished within the 300 ms bound set below, so the timeout ends the
    // request with empty data.
    server.setReply("/silent", Reply{200, "late", "text/plain", "", 0, true});
    // 100 bytes against the 50-byte cap set below: the data are dropped, and the error names the
    // cap.
    server.setReply("/large", Reply{200, QByteArray(100, 'x')});
    struct Case
    {
        const char* path;
        bool succeeded;
        QByteArray data;
        QString text;
        std::vector<std::string> emitted;
        const char* error;
    };
    const std::vector<std::string> ended = {"downloaded"};
    // Failing statuses still keep their body as data and text; /silent and /large keep nothing.
    const Case cases[] = {
        {"/text", true, QByteArray("12\0xyz", 6), "12", ended, ""},
        {"/moved", true, QByteArray("12\0xyz", 6), "12", ended, ""},
        {"/empty", true, "", "", ended, ""},
        {"/missing",
         false,
         "no such file",
         "no such file",
         {"downloaded", "failed"},
         "server replied: Not Found"},
        {"/broken", false, "oops", "oops", ended, "server replied"},
        // Only a resource that is not found is told by failed().
        {"/denied", false, "no", "no", ended, "server replied"},
        {"/gone", false, "gone", "gone", ended, "server replied"},
        {"/silent", false, "", "", ended, "not finished within 300 ms"},
        {"/large", false, "", "", ended, "larger than 50 bytes"},
    };
    for (const Case& c : cases) {
        FileDownloader downloader(server.url(c.path));
        // The silent reply waits for the bound; the others must never meet it,
        // however slow the machine (a sanitizer build on a loaded one).
        downloader.setTimeout(QByteArray(c.path) == "/silent" ? 300 : kWaitBoundMs);
        // The cap applies to every case, but only /large exceeds it.
        downloader.setMaxBytes(50);
        const Outcome outcome = download(downloader);
        EXPECT_EQ(outcome.succeeded, c.succeeded) << c.path;
        EXPECT_EQ(outcome.data, c.data) << c.path;
        EXPECT_EQ(outcome.text, c.text) << c.path;
        EXPECT_EQ(outcome.emitted, c.emitted) << c.path;
        EXPECT_TRUE(outcome.error.contains(c.error)) << c.path << ": " << outcome.error.toStdString();
    }
}

TEST(FileDownloader, ARefusedConnectionIsAFailure)
{
    QUrl url;
    {
        // The server is destroyed at the end of this block, so its port refuses the connection.
        LoopbackHttpServer gone;
        url = gone.url("/x");
    }
    FileDownloader downloader(url);
    const Outcome outcome = download(downloader);
    EXPECT_FALSE(outcome.succeeded);
    EXPECT_FALSE(outcome.error.isEmpty());
    // A refused connection emits only downloaded, like every failure other than a 404.
    EXPECT_EQ(outcome.emitted, std::vector<std::string>{"downloaded"});
}

TEST(FileDownloader, EachDownloadReplacesTheLastBody)
{
    LoopbackHttpServer server;
    server.setReply("/a", Reply{200, "first"});
    server.setReply("/b", Reply{404, ""});
    FileDownloader downloader(server.url("/a"));
    EXPECT_EQ(download(downloader).text, "first");
    const Outcome second = download(downloader, server.url("/b"));
    EXPECT_FALSE(second.succeeded);
    // The empty 404 body replaces "first" rather than leaving it in place.
    EXPECT_EQ(second.data, "");
    // Without a URL the last one is fetched again.
    EXPECT_FALSE(download(downloader).succeeded);
    // Both the second and the third download reached /b.
    EXPECT_EQ(server.count("/b"), 2);
}

TEST(FileDownloader, TheApplicationProxyCarriesTheRequest)
{
    LoopbackHttpServer proxy;
    // The proxy is given a reply for the absolute URL, the form a request takes when it is sent to
    // an HTTP proxy.
    proxy.setReply("http://version.invalid/*", Reply{200, "through the proxy"});
    QNetworkProxy::setApplicationProxy(
        QNetworkProxy(QNetworkProxy::HttpProxy, "127.0.0.1", quint16(proxy.port())));
    // The .invalid domain never resolves, so a success shows that the request went through the
    // proxy.
    FileDownloader downloader(QUrl("http://version.invalid/client/file.txt"));
    const Outcome outcome = download(downloader);
    // Restored before the checks, so a failing ASSERT cannot leave the proxy set for later tests.
    QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::DefaultProxy));
    EXPECT_TRUE(outcome.succeeded) << outcome.error.toStdString();
    EXPECT_EQ(outcome.text, "through the proxy");
    ASSERT_EQ(proxy.requests().size(), 1u);
    EXPECT_EQ(proxy.requests()[0].target, "http://version.invalid/client/file.txt");
}
