/*
 * Checks whether a newer build is published. check() builds a request from the configured download
 * host, with this build's number as the query. A FileDownloader owned by this object fetches the
 * reply, with a fresh one for each check. SLOT_downloaded reads the reply as a number and compares
 * it with this build's. It emits SIG_NewVersionAvailable when the published number is greater, and
 * in every successful case posts a rich-text line to the "news" plugin. The download host and the
 * web site address are read from the "Version" settings group on each use.
 */
#include "zxVersionChecker.h"

#include "core/FileDownloader.h"
#include "core/OutsideText.h"
#include "core/ProgramSettings.h"
#include "core/ProgramVersion.h"
#include "core/QLogger.h"
#include "engine/plugins/PluginManager.h"

#include <QDebug>
#include <QSettings>
#include <QUrl>
#include <QUrlQuery>

#include <cmath>

namespace {

const QString DefaultDownloadHost = QStringLiteral("download.vantor-sdr.example");
const QString DefaultWebSite = QStringLiteral("http://www.vantor-sdr.example");

// Opens the settings for each call and reads the key from the "Version" group, writing the default
// back when the key is missing.
QString versionSetting(const QString& key, const QString& defaultValue)
{
    auto settings = ProgramSettings::open();
    settings->beginGroup(QStringLiteral("Version"));
    return ProgramSettings::valueOrWriteDefault(*settings, key, defaultValue).toString();
}

} // namespace

zxVersionChecker::zxVersionChecker(QObject* parent, int timeoutMs) : QObject(parent), m_timeoutMs(timeoutMs)
{
}

QString zxVersionChecker::downloadHost()
{
    return versionSetting(QStringLiteral("download_host"), DefaultDownloadHost);
}

QString zxVersionChecker::webSiteAddress()
{
    return versionSetting(QStringLiteral("web_site"), DefaultWebSite);
}

void zxVersionChecker::check()
{
    QLogger::logTrace(LogModule,
                      QStringLiteral("zxVersionChecker::check() - myversion= ") + ProgramVersion::Text);
    QUrl url(QStringLiteral("http://") + downloadHost() + QStringLiteral("/client/VERSION_WIN.txt"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("myversion"), ProgramVersion::BuildNumber);
    url.setQuery(query);
    // A second check replaces the first downloader. Deleting it drops its connection, so an
    // earlier reply never reaches SLOT_downloaded.
    delete downloader;
    downloader = new FileDownloader(url, this);
    downloader->setTimeout(m_timeoutMs);
    // The reply is bounded both in time (the constructor's timeout) and in size (MaxReplyBytes).
    downloader->setMaxBytes(MaxReplyBytes);
    connect(downloader, &FileDownloader::downloaded, this, &zxVersionChecker::SLOT_downloaded);
    downloader->startDownload();
}

void zxVersionChecker::SLOT_downloaded()
{
    // The text is read before the success test, so the trace shows whatever came back, filtered
    // for the log.
    const QString remote = downloader->downloadedText();
    QLogger::logTrace(LogModule, QStringLiteral("zxVersionChecker::SLOT_downloaded() - remote version= ") +
                                     OutsideText::loggableOutsideText(remote));
    if (!downloader->succeeded()) {
        QLogger::logError(LogModule,
                          QStringLiteral("zxVersionChecker::SLOT_downloaded() the version check failed: ") +
                              OutsideText::loggableOutsideText(downloader->errorText()));
        return;
    }
    bool isNumber = false;
    const double site = remote.toDouble(&isNumber);
    // isNumber catches text that is not a number at all; isfinite also refuses an infinite or NaN
    // value.
    if (!isNumber || !std::isfinite(site)) {
        QLogger::logError(
            LogModule,
            QStringLiteral("zxVersionChecker::SLOT_downloaded() the version check failed: the reply "
                           "is not a version number"));
        return;
    }
    // The comparison is numeric, not textual. "1.10" reads as 1.1, so it counts as older than
    // "1.2".
    const double mine = ProgramVersion::BuildNumber.toDouble();
    qDebug() << "my Version =" << mine << "Site:" << site;

    QString news;
    if (site > mine) {
        QLogger::logTrace(LogModule,
                          QStringLiteral("zxVersionChecker::SLOT_downloaded() new Version available"));
        emit SIG_NewVersionAvailable(site);
        // The reply is escaped because the news panel renders rich text.
        news = tr("nouvelle version disponible:") + OutsideText::escapedForRichText(remote) +
               QStringLiteral("\n");
    } else {
        news = tr("vous avez la derniere version\n");
    }
    // The news panel reads rich text: the reply and the address show as written.
    news +=
        tr("consultez %1 pour les evolutions.<br/>\n").arg(OutsideText::escapedForRichText(webSiteAddress()));
    // The news plugin is reached by name. AutoConnection queues the call when the plugin lives on
    // another thread.
    PluginManager::instance()->invokePluginMethod(QStringLiteral("news"), "addNews", {news},
                                                  Qt::AutoConnection);
}
