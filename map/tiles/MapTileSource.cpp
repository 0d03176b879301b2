/*
 * Serves map tiles by queue and cache. A request queued by requestTile reaches startTileRequest in
 * the source's thread, which tries the memory cache, then the disk cache, and otherwise calls the
 * concrete fetchTile. Every tile found or delivered through storeReceivedTile passes through
 * publishTile into the lock-guarded finished-tile cache, and getFinishedTile takes it out for the
 * requester. Only in CacheMemoryAndDisk mode is a delivered tile copied into memory and written to
 * disk. Each cached tile's expiry sits in a table that is read from disk at first use and written
 * back by the destructor, while a TileDiskBudget made on first disk access counts and bounds the
 * files.
 */
#include "MapTileSource.h"

#include "core/AppPaths.h"
#include "core/QLogger.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QThread>
#include <QtDebug>

#include <algorithm>

const QString MapTileSource::CacheFolderName = QStringLiteral("MapCache");
const QString MapTileSource::ExpirationsFileName = QStringLiteral("cacheExpirations.db");

namespace {
// Tiles waiting to be collected, and tiles kept in memory.
constexpr int TempCacheTiles = 100;
constexpr int MemoryCacheTiles = 100;
// A tile without a recorded expiry is good for this long.
constexpr qint64 DefaultLifetimeDays = 300;
// Disk reads: piece size and most pieces per file.
constexpr qint64 DiskReadPiece = 20480;
// With 20480-byte pieces the limit only matters for a read that makes no progress, such as
// file.read returning no bytes on an error, which would otherwise loop forever.
constexpr int MaxDiskReads = 100000;
// A larger expiry table is no table of ours.
constexpr qint64 MaxExpirationsFileBytes = 64LL * 1024 * 1024;

void logWarning(const QString& text)
{
    QLogger::logWarning(UnfiledLogModule, text);
}

// The cache ID of a tile's file ".../<z>/<x>/<y>.<extension>".
QString cacheIdOfFile(const QString& path)
{
    // Example: ".../MapCache/osm/12/2048/1360.png" gives z from "12", x from "2048" and y from the
    // base name "1360", so the ID is "2048,1360,12"; fewer than three parts give an empty ID.
    const QStringList parts = path.split('/');
    if (parts.size() < 3)
        return QString();
    return MapTileSource::xyz2cacheID(parts.at(parts.size() - 2).toUInt(),
                                      QFileInfo(path).completeBaseName().toUInt(),
                                      quint8(parts.at(parts.size() - 3).toUInt()));
}
} // namespace

// Real UTC time unless setClock replaces it.
MapTileSource::MapTileSource() : m_clock([] { return QDateTime::currentDateTimeUtc(); })
{
    // Each insert costs 1, so the bound is a tile count; QCache deletes the least recently used
    // picture beyond it, so an uncollected finished tile can disappear.
    m_tempCache.setMaxCost(TempCacheTiles);
    m_memoryCache.setMaxCost(MemoryCacheTiles);
    // Queued even within one thread: a request always runs later, in the source's thread.
    connect(this, &MapTileSource::tileRequested, this, &MapTileSource::startTileRequest,
            Qt::QueuedConnection);
    // Finished tiles are dropped so no stale one is collected later; clearTempCache takes the
    // lock, so it may run in whichever thread the connection picks.
    connect(this, &MapTileSource::allTilesInvalidated, this, &MapTileSource::clearTempCache);
}

MapTileSource::~MapTileSource()
{
    QMutexLocker locker(&m_tempCacheLock);
    // Does nothing when the table was never loaded.
    saveCacheExpirationsToDisk();
}

void MapTileSource::requestTile(quint32 x, quint32 y, quint8 z)
{
    // The queued connection defers the work to startTileRequest in the source's thread.
    emit tileRequested(x, y, z);
}

QImage* MapTileSource::getFinishedTile(quint32 x, quint32 y, quint8 z)
{
    QMutexLocker locker(&m_tempCacheLock);
    // take removes the entry and hands over ownership, so a second call for the same tile returns
    // null, as does one after eviction or invalidation.
    QImage* tile = m_tempCache.take(xyz2cacheID(x, y, z));
    if (tile == nullptr)
        logWarning("MapTileSource::getFinishedTile() called, but the tile is not present");
    return tile;
}

void MapTileSource::setClock(std::function<QDateTime()> nowUtc)
{
    m_clock = std::move(nowUtc);
}

QString MapTileSource::xyz2cacheID(quint32 x, quint32 y, quint8 z)
{
    // Example: x 3, y 5, z 7 gives "3,5,7".
    return QString::number(x) + "," + QString::number(y) + "," + QString::number(z);
}

// On a non-number part, the outputs parsed before it are already written when false is returned;
// only a wrong part count is logged. z comes back as quint32 and callers narrow it to quint8.
bool MapTileSource::cacheID2xyz(const QString& id, quint32* x, quint32* y, quint32* z)
{
    const QStringList parts = id.split(',');
    if (parts.size() != 3) {
        logWarning("MapTileSource::cacheID2xyz Bad cacheID, cannot convert");
        return false;
    }
    quint32* outputs[] = {x, y, z};
    for (int i = 0; i < 3; ++i) {
        bool isNumber = false;
        *outputs[i] = parts[i].toUInt(&isNumber);
        if (!isNumber)
            return false;
    }
    return true;
}

void MapTileSource::storeReceivedTile(quint32 x, quint32 y, quint8 z, QImage* tile, const QDateTime& expiry)
{
    // In CacheOff mode the tile is only published. A null tile is dropped without any signal,
    // because publishTile returns early.
    if (m_cacheMode == CacheMemoryAndDisk) {
        const QString id = xyz2cacheID(x, y, z);
        toMemoryCache(id, tile, expiry);
        toDiskCache(id, tile, expiry);
    }
    publishTile(x, y, z, tile);
}

void MapTileSource::startTileRequest(quint32 x, quint32 y, quint8 z)
{
    if (m_cacheMode == CacheMemoryAndDisk) {
        const QString id = xyz2cacheID(x, y, z);
        // A disk hit is not copied into memory, so the next request for it reads the file again.
        QImage* cached = fromMemoryCache(id);
        if (cached == nullptr)
            cached = fromDiskCache(id);
        if (cached != nullptr) {
            publishTile(x, y, z, cached);
            return;
        }
    }
    // Reached on a cache miss, or always in CacheOff mode.
    fetchTile(x, y, z);
}

void MapTileSource::clearTempCache()
{
    QMutexLocker locker(&m_tempCacheLock);
    m_tempCache.clear();
}

void MapTileSource::publishTile(quint32 x, quint32 y, quint8 z, QImage* tile)
{
    if (tile == nullptr)
        return;
    {
        QMutexLocker locker(&m_tempCacheLock);
        // Inserting an ID already waiting replaces it, and QCache deletes the older picture.
        m_tempCache.insert(xyz2cacheID(x, y, z), tile, 1);
    }
    // Emitted after the lock is released, so a directly connected listener that calls
    // getFinishedTile does not block on the non-recursive mutex.
    emit tileRetrieved(x, y, z);
}

bool MapTileSource::hasExpired(const QString& id)
{
    // An ID with no recorded expiry gets now plus 300 days, so it never counts as expired.
    return currentUtc() >= tileExpiration(id);
}

QImage* MapTileSource::fromMemoryCache(const QString& id)
{
    if (!m_memoryCache.contains(id))
        return nullptr;
    if (hasExpired(id)) {
        // QCache deletes the removed picture.
        m_memoryCache.remove(id);
        return nullptr;
    }
    // A tile shown from memory is in use on disk too.
    quint32 x = 0, y = 0, z = 0;
    // Keeps the file's place in the budget's least-recently-used order, so a tile shown from
    // memory is not pruned from disk.
    if (cacheID2xyz(id, &x, &y, &z))
        diskBudget().used(diskCacheFilePath(x, y, quint8(z)));
    // A copy: the cached picture is never shared with a requester.
    return new QImage(*m_memoryCache.object(id));
}

QImage* MapTileSource::fromDiskCache(const QString& id)
{
    quint32 x = 0, y = 0, z = 0;
    if (!cacheID2xyz(id, &x, &y, &z))
        return nullptr;
    const QString path = diskCacheFilePath(x, y, quint8(z));
    QFile file(path);
    if (!file.exists())
        return nullptr;
    if (hasExpired(id)) {
        // When removal fails the budget keeps counting the file, and the next request tries again.
        if (!file.remove())
            logWarning("MapTileSource::fromDiskCache() : Failed to remove old cache file " + path);
        else
            diskBudget().forget(path);
        return nullptr;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        logWarning("MapTileSource::fromDiskCache() : Failed to open " + QFileInfo(file).baseName());
        return nullptr;
    }
    QByteArray bytes;
    // Reads at most one byte past MaxTileBytes, so a huge file is never read whole.
    const qint64 size = std::min<qint64>(file.size(), TileBytes::MaxTileBytes + 1);
    int reads = 0;
    while (bytes.size() < size) {
        if (reads == MaxDiskReads) {
            logWarning("MapTileSource::fromDiskCache() : Reading cache file" + file.fileName() +
                       "took too long. Aborting.");
            return nullptr;
        }
        // Example: a 50000-byte file is read as 20480, 20480 and 9040 bytes in three passes.
        bytes += file.read(std::min(DiskReadPiece, size - bytes.size()));
        ++reads;
    }
    file.close();
    const QImage image = TileBytes::decodeImage(bytes);
    if (image.isNull()) {
        // A damaged file would otherwise block the cache for this tile for
        // good (a cached file is never overwritten): the next download replaces it.
        logWarning("MapTileSource::fromDiskCache() : Removing unreadable cache file " + path);
        if (file.remove())
            diskBudget().forget(path);
        return nullptr;
    }
    diskBudget().used(path);
    return new QImage(image);
}

void MapTileSource::toMemoryCache(const QString& id, const QImage* tile, const QDateTime& expiry)
{
    if (tile == nullptr || m_memoryCache.contains(id))
        return;
    // An ID already in memory returns above and keeps its earlier expiry; the table is shared with
    // the disk entry of the same ID.
    setTileExpiration(id, expiry);
    m_memoryCache.insert(id, new QImage(*tile), 1);
}

void MapTileSource::toDiskCache(const QString& id, const QImage* tile, const QDateTime& expiry)
{
    quint32 x = 0, y = 0, z = 0;
    if (tile == nullptr || !cacheID2xyz(id, &x, &y, &z))
        return;
    const QString path = diskCacheFilePath(x, y, quint8(z));
    // An existing file is never overwritten; it is only replaced after fromDiskCache removes it as
    // expired or unreadable.
    if (QFile::exists(path))
        return;
    setTileExpiration(id, expiry);
    if (!tile->save(path, nullptr, 100)) {
        qWarning() << "Failed to put" << name() << x << y << z << "into disk cache";
        return;
    }
    // The tiles removed to make room take their expiries with them.
    for (const QString& removed : diskBudget().stored(path))
        m_cacheExpirations.remove(cacheIdOfFile(removed));
}

TileDiskBudget& MapTileSource::diskBudget()
{
    if (m_diskBudget == nullptr) {
        // The same base folder that getDiskCacheDirectory builds, without z and x. The bound is
        // read here, so setDiskCacheBound after the first disk use has no effect.
        const QString folder = AppPaths::applicationDir() + "/" + CacheFolderName + "/" + name();
        m_diskBudget = std::make_unique<TileDiskBudget>(QDir(folder).absolutePath(), tileFileExtension(),
                                                        m_diskCacheBoundBytes);
    }
    return *m_diskBudget;
}

void MapTileSource::loadCacheExpirationsFromDisk()
{
    if (m_cacheExpirationsLoaded)
        return;
    // Set before reading, so a failed read is not retried and the destructor still writes the
    // table back.
    m_cacheExpirationsLoaded = true;
    // The table sits in "<name>/0/0/", where its name does not match TileDiskBudget's tile
    // pattern, so it is never counted or pruned.
    m_cacheExpirationsFile = getDiskCacheDirectory(0, 0, 0).absolutePath() + "/" + ExpirationsFileName;
    QFile file(m_cacheExpirationsFile);
    if (!file.exists())
        return;
    if (!file.open(QIODevice::ReadOnly)) {
        logWarning("MapTileSource::loadCacheExpirationsFromDisk() Failed to open cache expiration file for "
                   "reading: " +
                   file.errorString());
        return;
    }
    if (file.size() > MaxExpirationsFileBytes ||
        !TileBytes::readExpiryTable(file.readAll(), m_cacheExpirations)) {
        // The tiles then count as fresh until their files are replaced.
        logWarning(
            "MapTileSource::loadCacheExpirationsFromDisk() Ignoring unreadable cache expiration file " +
            m_cacheExpirationsFile);
        // Everything then gets the 300-day default.
        m_cacheExpirations.clear();
    }
}

void MapTileSource::saveCacheExpirationsToDisk()
{
    if (!m_cacheExpirationsLoaded || m_cacheExpirationsFile.isEmpty())
        return;
    QFile file(m_cacheExpirationsFile);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        logWarning(
            "MapTileSource::saveCacheExpirationsToDisk() Failed to open cache expiration file for writing: " +
            file.errorString());
        return;
    }
    // The whole table is rewritten each time.
    file.write(TileBytes::writeExpiryTable(m_cacheExpirations));
}

QDateTime MapTileSource::tileExpiration(const QString& id)
{
    loadCacheExpirationsFromDisk();
    const auto found = m_cacheExpirations.constFind(id);
    if (found == m_cacheExpirations.constEnd())
        return currentUtc().addDays(DefaultLifetimeDays);
    return found.value();
}

void MapTileSource::setTileExpiration(const QString& id, const QDateTime& expiry)
{
    loadCacheExpirationsFromDisk();
    // A tile without a known expiry gets a fixed date 300 days from now recorded, rather than a
    // default that moves with the clock.
    m_cacheExpirations.insert(id, expiry.isNull() ? currentUtc().addDays(DefaultLifetimeDays) : expiry);
}

QDir MapTileSource::getDiskCacheDirectory(quint32 x, quint32 y, quint8 z) const
{
    // The folder depends on z and x only.
    Q_UNUSED(y);
    const QString path = AppPaths::applicationDir() + "/" + CacheFolderName + "/" + name() + "/" +
                         QString::number(z) + "/" + QString::number(x);
    QDir folder(path);
    // Creates the folder even for a lookup; on failure the folder is still returned and later file
    // operations in it fail.
    if (!folder.exists() && !folder.mkpath(".")) {
        qWarning() << "Failed to create cache directory" << folder.absolutePath();
        logWarning("MapTileSource::getDiskCacheDirectory  Failed to create cache directory " +
                   folder.absolutePath());
    }
    return folder;
}

QString MapTileSource::diskCacheFilePath(quint32 x, quint32 y, quint8 z) const
{
    // Example: name "osm", extension "png", tile (2048, 1360, 12) gives
    // ".../MapCache/osm/12/2048/1360.png".
    return getDiskCacheDirectory(x, y, z).absolutePath() + "/" + QString::number(y) + "." +
           tileFileExtension();
}

void deleteTileSource(MapTileSource* source)
{
    QThread* home = source->thread();
    // With no thread, the caller's own thread or a stopped thread, no event loop would run a
    // deleteLater, so the source is deleted at once.
    if (home == nullptr || home == QThread::currentThread() || !home->isRunning())
        delete source;
    else
        source->deleteLater();
}
