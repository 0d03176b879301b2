/*
 * Holds the environment steps the first phase runs on the open settings. They test-open both
 * SQLite databases, apply an HTTP proxy from the "Network" group, and set the DEM path and station
 * position on the GeoTools singleton from the "DEM" group. Defaults are written back where keys
 * are missing. Each function opens and closes its own settings group, so they leave the QSettings
 * at its top level. Failures are only logged and never stop start-up.
 */
#include "StartupEnvironment.h"

#include "core/AppPaths.h"
#include "core/ProgramSettings.h"
#include "core/QLogger.h"
#include "map/geo/GeoTools.h"

#include <QDebug>
#include <QDir>
#include <QNetworkProxy>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlError>

namespace {

// Stands in the settings until the user names a real proxy host.
const QString PlaceholderProxyHost = QStringLiteral("proxy.example");
// The port used when the key is missing or holds no valid TCP port.
constexpr int DefaultProxyPort = 80;

const QString DefaultDemPath = QStringLiteral("./SRTM3/Eurasia/");
// The station position until the settings or a GPS fix give one (Paris).
constexpr double DefaultStationLatitude = 48.8566;
constexpr double DefaultStationLongitude = 2.3522;

void logTrace(const QString& text)
{
    QLogger::logTrace(LogModule, text);
}

QString defaultMainDatabasePath()
{
    // Builds the default path as the application directory, then "db", then the file name, with
    // native separators.
    return QDir::toNativeSeparators(AppPaths::applicationDir() + QDir::separator() + "db" +
                                    QDir::separator() + "Orvex.sqlite");
}

void testMainDatabase(QSettings& settings)
{
    // A connection added without a name becomes the default connection.
    QSqlDatabase database = QSqlDatabase::addDatabase("QSQLITE");
    settings.beginGroup("Database");
    bool wroteDefault = false;
    // A missing key gets the default written and sets wroteDefault; an existing path is read as it
    // is.
    QString path =
        ProgramSettings::valueOrWriteDefault(settings, "path", defaultMainDatabasePath(), &wroteDefault)
            .toString();
    if (wroteDefault)
        logTrace("DB: adding path to settings file");
    settings.endGroup();
    database.setDatabaseName(path);
    if (database.open()) {
        logTrace("DB: ok");
    } else {
        qDebug() << "Could not connect to database!";
        QLogger::logError(LogModule, "DB: could not open database ");
        QLogger::logError(LogModule, database.lastError().text());
    }
    // Only the test connection is closed; the connection itself stays registered.
    database.close();
}

void testPersonalDatabase()
{
    // The personal list uses its own named connection, and a failure to open it is only printed.
    QSqlDatabase database = QSqlDatabase::addDatabase("QSQLITE", "MY");
    database.setDatabaseName(AppPaths::applicationDir() + "/db/mylist.sqlite");
    if (!database.open())
        qDebug() << " cound not open personal freq db";
    database.close();
}

} // namespace

void testDatabases(QSettings& settings)
{
    testMainDatabase(settings);
    testPersonalDatabase();
}

void applyNetworkProxy(QSettings& settings)
{
    settings.beginGroup("Network");
    // Without use_proxy set to true, the application proxy is left untouched.
    if (settings.value("use_proxy", false).toBool()) {
        QString host = settings.value("proxy_address", PlaceholderProxyHost).toString();
        bool isNumber = false;
        // isNumber reports whether the value parsed. For example, "8080" gives 8080, "abc" fails
        // to parse, and 70000 is out of range; both of the last two fall back to 80.
        int port = settings.value("proxy_port", DefaultProxyPort).toInt(&isNumber);
        // A port that is no TCP port would otherwise wrap to an arbitrary one.
        if (!isNumber || port < 1 || port > 65535) {
            logTrace(QString("Invalid proxy port, using %1").arg(DefaultProxyPort));
            port = DefaultProxyPort;
        }
        // After the check, the port fits in quint16.
        QNetworkProxy proxy(QNetworkProxy::HttpProxy, host, static_cast<quint16>(port));
        QNetworkProxy::setApplicationProxy(proxy);
        logTrace("Using proxy host: " + proxy.hostName());
    } else {
        logTrace("No proxy");
    }
    settings.endGroup();
}

void loadStationAndTerrain(QSettings& settings)
{
    settings.beginGroup("DEM");
    GeoTools& geo = GeoTools::instance();
    // Presence of the key is checked before reading it, because it decides below whether defaults
    // are written.
    bool hasPath = settings.contains("path");
    geo.setDemPath(settings.value("path", DefaultDemPath).toString());
    // The position is kept in single precision, as the settings have always held it.
    float latitude = settings.value("lat", DefaultStationLatitude).toFloat();
    float longitude = settings.value("lon", DefaultStationLongitude).toFloat();
    // setStationLocation takes the longitude first.
    geo.setStationLocation(static_cast<double>(longitude), static_cast<double>(latitude));
    // Defaults are written only when no DEM path is stored; once one is, missing coordinates are
    // used from defaults without being saved.
    if (!hasPath) {
        settings.setValue("path", DefaultDemPath);
        // A position the user wrote stays theirs: only a missing key gets its default.
        bool wroteLongitude = false;
        bool wroteLatitude = false;
        ProgramSettings::valueOrWriteDefault(settings, "lon", DefaultStationLongitude, &wroteLongitude);
        ProgramSettings::valueOrWriteDefault(settings, "lat", DefaultStationLatitude, &wroteLatitude);
        if (wroteLongitude || wroteLatitude)
            logTrace("No valid station loction found. Using default");
    }
    settings.endGroup();
}
