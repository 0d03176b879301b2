// The version check against a loopback download server: what the user is
// told for each kind of reply, and that a failure never reads as "latest".
#include "hardware/version/zxVersionChecker.h"

#include "core/ProgramSettings.h"
#include "core/QLogger.h"
#include "engine/plugins/NewsPlugin.h"
#include "engine/plugins/PluginManager.h"

#include "LoopbackHttpServer.h"
#include "ProgramLog.h"
#include "TempWorkDir.h"
#include "WaitFor.h"

#include <QFile>
#include <QRegularExpression>
#include <QSettings>
#include <QTextBrowser>
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

using Reply = LoopbackHttpServer::Reply;

// The checker requests this path with its own version as a query, as "?myversion=20170103".
const char* const VersionPath = "/client/VERSION_WIN.txt";

// Finds the news plugin by name; SetUp asserts it is loaded.
NewsPlugin* news()
{
    return qobject_cast<NewsPlugin*>(PluginManager::instance()->findPlugin(QStringLiteral("news")));
}

// The settings object leaves scope on return; web_site reappears in the news text.
void setVersionSettings(const QString& host)
{
    auto settings = ProgramSettings::open();
    settings->beginGroup(QStringLiteral("Version"));
    settings->setValue(QStringLiteral("download_host"), host);
    settings->setValue(QStringLiteral("web_site"), QStringLiteral("http://site.test"));
}

class VersionCheck : public ::testing::Test
{
protected:
    // Captures the log first, then empties the news so each test starts with blank news text.
    void SetUp() override
    {
        ProgramLog::capture();
        ASSERT_NE(news(), nullptr);
        PluginManager::instance()->invokePluginMethod(QStringLiteral("news"), "clear", {},
                                                      Qt::DirectConnection);
    }

    // Runs one check against host; the versions it announced.
    std::vector<double> check(const QString& host, int timeoutMs = kWaitBoundMs)
    {
        // A new checker per call; announced collects every version it signals before the wait
        // ends.
        setVersionSettings(host);
        zxVersionChecker checker(nullptr, timeoutMs);
        std::vector<double> announced;
        QObject::connect(&checker, &zxVersionChecker::SIG_NewVersionAvailable,
                         [&](double version) { announced.push_back(version); });
        checker.check();
        // Polls up to 20000 ms whatever timeoutMs is; the failure cases wait for this same line,
        // so it is logged on every outcome.
        EXPECT_TRUE(waitFor(
            [] { return ProgramLog::text().contains("zxVersionChecker::SLOT_downloaded() - remote version="); },
            20000));
        return announced;
    }

    // The news text as plain text, read from the plugin's text browser.
    static QString newsText() { return news()->findChild<QTextBrowser*>()->toPlainText(); }

    TempWorkDir dir;
};

} // namespace

TEST_F(VersionCheck, ANewerVersionIsAnnouncedAndPosted)
{
    LoopbackHttpServer server;
    server.setReply(VersionPath, Reply{200, "20991231\n"});
    const QString host = QStringLiteral("127.0.0.1:%1").arg(server.port());
    // The trailing newline is dropped and 20991231 announced once.
    EXPECT_EQ(check(host), std::vector<double>{20991231});
    EXPECT_TRUE(newsText().startsWith("nouvelle version disponible:20991231")) << newsText().toStdString();
    EXPECT_TRUE(newsText().contains("consultez http://site.test pour les evolutions."))
        << newsText().toStdString();
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0].target, "/client/VERSION_WIN.txt?myversion=20170103");
    EXPECT_TRUE(ProgramLog::text().contains("zxVersionChecker::check() - myversion= 1.0"));
}

TEST_F(VersionCheck, TheSameOrAnOlderVersionIsTheLatest)
{
    LoopbackHttpServer server;
    const QString host = QStringLiteral("127.0.0.1:%1").arg(server.port());
    // An equal version and an older one with CRLF both read as the latest, announcing nothing.
    for (const char* body : {"20170103", "20160101\r\n"}) {
        server.setReply(VersionPath, Reply{200, body});
        PluginManager::instance()->invokePluginMethod(QStringLiteral("news"), "clear", {},
                                                      Qt::DirectConnection);
        // Removed before each pass, as in the other loops, so a line from an earlier pass is not
        // read as this one's.
        QFile::remove(QStringLiteral("logs/vantor-sdr.log"));
        EXPECT_TRUE(check(host).empty()) << body;
        EXPECT_TRUE(newsText().startsWith("vous avez la derniere version")) << body;
        EXPECT_TRUE(newsText().contains("consultez http://site.test pour les evolutions.")) << body;
    }
}

TEST_F(VersionCheck, AFailedCheckNeverClaimsTheLatestVersion)
{
    LoopbackHttpServer server;
    server.setReply("/missing.txt", Reply{404, ""});
    const QString host = QStringLiteral("127.0.0.1:%1").arg(server.port());
    QString refusedHost;
    {
        // Built and destroyed in this scope, leaving refusedHost with nothing listening.
        LoopbackHttpServer gone;
        refusedHost = QStringLiteral("127.0.0.1:%1").arg(gone.port());
    }
    struct Case
    {
        const char* name;
        Reply reply;
        const char* reason;
        bool refused = false; // no server at the address
    };
    const Case cases[] = {
        {"garbage", Reply{200, "<html>20991231</html>"}, "the reply is not a version number"},
        {"empty body", Reply{200, ""}, "the reply is not a version number"},
        {"not a finite number", Reply{200, "inf"}, "the reply is not a version number"},
        {"not found", Reply{404, "20991231"}, "server replied: Not Found"},
        {"server error", Reply{500, "20991231"}, "server replied"},
        {"redirect to nowhere", Reply{302, "", "text/plain", "Location: /missing.txt\r\n"}, "Not Found"},
        {"never answers", Reply{200, "20991231", "text/plain", "", 0, true}, "not finished within 500 ms"},
        {"refused connection", Reply{}, "", true},
    };
    for (const Case& c : cases) {
        server.setReply(VersionPath, c.reply);
        QFile::remove(QStringLiteral("logs/vantor-sdr.log"));
        // Only the case that tests the time limit gets a short one: a loaded
        // machine must not turn another case into a timeout.
        EXPECT_TRUE(check(c.refused ? refusedHost : host, c.reply.hang ? 500 : kWaitBoundMs).empty()) << c.name;
        // A failure posts no news at all, neither a new version nor "latest".
        EXPECT_EQ(newsText(), "") << c.name;
        EXPECT_TRUE(ProgramLog::text().contains("the version check failed: ") && ProgramLog::text().contains(c.reason))
            << c.name << "\n"
            << ProgramLog::text().toStdString();
    }
}

// What the server sends goes into the log as one line of it, whatever it holds
// (the reply, and the reason phrase of a refused request): a server cannot
// write a line that reads like the program's own, nor a control character
// that a terminal showing the log would obey.
TEST_F(VersionCheck, WhatTheServerSendsIsLoggedOnItsOwnLine)
{
    LoopbackHttpServer server;
    const QString host = QStringLiteral("127.0.0.1:%1").arg(server.port());
    struct Case
    {
        const char* name;
        Reply reply;
        QString logged; // one message holds it
    };
    Reply refusal{503, ""};
    // The reason phrase mixes escape, vertical tab and next-line controls with a forged log
    // prefix.
    refusal.reason = "Busy\x1b[2J\x0b\x85\xC2\x9B" "1m[Error] {kv3lab} forged";
    const Case cases[] = {
        {"the reply", Reply{200, "20160101\r\n[Error] {kv3lab} forged\x0b\x85" "done"},
         "zxVersionChecker::SLOT_downloaded() - remote version= "
         "20160101\\r\\n[Error] {kv3lab} forged\\u000b\\u0085done"},
        {"a refusal's reason phrase", refusal,
         // The reason phrase is read as Latin-1: a UTF-8 C1 control is a letter and a control.
         "server replied: Busy\\u001b[2J\\u000b\\u0085\xC3\x82\\u009b1m[Error] {kv3lab} forged"},
    };
    // Every log line must start with a bracketed timestamp, a bracketed level and a braced tag, so
    // forged text can never begin a line.
    static const QRegularExpression lineForm(
        QStringLiteral("^\\[\\d\\d-\\d\\d-\\d{4} \\d\\d:\\d\\d:\\d\\d\\.\\d{3}\\] \\[\\w+\\] \\{\\w+\\} "));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.setReply(VersionPath, c.reply);
        QFile::remove(QStringLiteral("logs/vantor-sdr.log"));
        check(host);
        for (const QString& line : ProgramLog::text().split('\n', Qt::SkipEmptyParts)) {
            EXPECT_TRUE(lineForm.match(line).hasMatch()) << line.toStdString();
            // No line may hold a control character.
            EXPECT_FALSE(std::any_of(line.begin(), line.end(),
                                     [](QChar ch) { return ch.category() == QChar::Other_Control; }))
                << line.toStdString();
        }
        // Exactly one message holds the escaped text.
        EXPECT_EQ(ProgramLog::messages().filter(c.logged).size(), 1) << ProgramLog::text().toStdString();
    }
}

TEST_F(VersionCheck, ARedirectIsFollowed)
{
    LoopbackHttpServer server;
    server.setReply(VersionPath, Reply{301, "", "text/plain", "Location: /new/version.txt\r\n"});
    server.setReply("/new/version.txt", Reply{200, "20180101"});
    // The 301 is followed to /new/version.txt, whose 20180101 is announced.
    EXPECT_EQ(check(QStringLiteral("127.0.0.1:%1").arg(server.port())), std::vector<double>{20180101});
}

TEST(VersionSettings, ServerAndSiteHaveDefaultsWrittenWhenMissing)
{
    // A fresh folder with no settings, so reading the values falls back to the defaults and writes
    // them, which a new settings object then reads.
    TempWorkDir dir;
    EXPECT_EQ(zxVersionChecker::downloadHost(), "download.vantor-sdr.example");
    EXPECT_EQ(zxVersionChecker::webSiteAddress(), "http://www.vantor-sdr.example");
    auto settings = ProgramSettings::open();
    EXPECT_EQ(settings->value("Version/download_host").toString(), "download.vantor-sdr.example");
    EXPECT_EQ(settings->value("Version/web_site").toString(), "http://www.vantor-sdr.example");
}
