/*
 * Tests how a map tile source hands out finished tiles and caches them in memory, in tile files
 * and in an expiry table, and how it keeps the disk cache within a byte bound. Every source built
 * by the fixture reads the fixture's now as its clock, so a test moves time by reassigning now.
 * Destroying a source and building another over the same work folder acts as a restart. Tiles are
 * compared by their centre pixel, and requestCount shows whether a tile was fetched again or came
 * from a cache.
 */
#include "FakeTileSource.h"
#include "ProgramLog.h"
#include "TempWorkDir.h"
#include "WaitFor.h"
#include "map/tiles/TileBytes.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <memory>

namespace {

// The source's name is also its cache folder under MapCache, so tileFile and expirationsFile only
// find the source's files while the two agree.
constexpr const char* Name = "Test Tiles";

class TileCacheTest : public ::testing::Test
{
protected:
    // A caching source on the test's clock, living in the test thread.
    std::unique_ptr<FakeTileSource>
    makeSource(const QColor& color, MapTileSource::CacheMode mode = MapTileSource::CacheMemoryAndDisk)
    {
        auto source = std::make_unique<FakeTileSource>(color, FakeTileSource::Deliver, mode, Name);
        // The lambda captures this and reads now at each call, so the source must not outlive the
        // fixture.
        source->setClock([this] { return now; });
        return source;
    }
    QString tileFile(quint32 x, quint32 y, quint8 z) const
    {
        // Files are laid out as zoom, then column, then row: tileFile(530, 360, 10) gives
        // MapCache/Test Tiles/10/530/360.png.
        return work.file(QString("MapCache/%1/%2/%3/%4.png").arg(Name).arg(z).arg(x).arg(y));
    }
    QString expirationsFile() const
    {
        // The expiry table sits in the 0/0 tile folder, beside the tile files of zoom 0.
        return work.file(QString("MapCache/%1/0/0/cacheExpirations.db").arg(Name));
    }

    TempWorkDir work;
    // A fixed UTC instant keeps the expiry arithmetic independent of the machine's clock and time
    // zone.
    QDateTime now = QDateTime(QDate(2024, 5, 1), QTime(12, 0), Qt::UTC);
};

QColor colorOf(const QImage& tile)
{
    // Pixel 128,128 is the centre of a 256-pixel tile. A null tile gives an invalid QColor, which
    // equals no real colour.
    return tile.isNull() ? QColor() : tile.pixelColor(128, 128);
}

} // namespace

TEST_F(TileCacheTest, AFinishedTileIsAnnouncedOnceAndCollectedOnce)
{
    ProgramLog::captureUnfiled();
    auto source = makeSource(Qt::red, MapTileSource::CacheOff);
    QSignalSpy announced(source.get(), &MapTileSource::tileRetrieved);
    // The tile is announced once and then taken by the collection. A second getFinishedTile finds
    // nothing and logs that.
    EXPECT_EQ(colorOf(collectTile(*source, 1, 2, 3)), QColor(Qt::red));
    EXPECT_EQ(announced.count(), 1);
    EXPECT_EQ(source->getFinishedTile(1, 2, 3), nullptr);
    EXPECT_TRUE(
        ProgramLog::text().contains("MapTileSource::getFinishedTile() called, but the tile is not present"));
}

TEST_F(TileCacheTest, ANullTileIsNotAnnounced)
{
    auto source = makeSource(Qt::red, MapTileSource::CacheOff);
    QSignalSpy announced(source.get(), &MapTileSource::tileRetrieved);
    // A delivery with no image leaves nothing to announce.
    source->deliver(1, 2, 3, nullptr, QDateTime());
    EXPECT_EQ(announced.count(), 0);
}

// 101 tiles are announced but at most 100 wait. The first request (column 0) is dropped and the
// last (column 100) is kept.
TEST_F(TileCacheTest, AtMostAHundredTilesWaitToBeCollected)
{
    auto source = makeSource(Qt::red, MapTileSource::CacheOff);
    QSignalSpy announced(source.get(), &MapTileSource::tileRetrieved);
    for (quint32 x = 0; x < 101; ++x)
        source->requestTile(x, 0, 10);
    ASSERT_TRUE(waitFor([&] { return announced.count() == 101; }));
    // The caller owns what getFinishedTile returns, hence the unique_ptr.
    std::unique_ptr<QImage> oldest(source->getFinishedTile(0, 0, 10));
    std::unique_ptr<QImage> newest(source->getFinishedTile(100, 0, 10));
    EXPECT_EQ(oldest, nullptr);
    EXPECT_NE(newest, nullptr);
}

TEST_F(TileCacheTest, InvalidationEmptiesTheTilesWaitingToBeCollected)
{
    auto source = makeSource(Qt::red, MapTileSource::CacheOff);
    source->deliver(1, 2, 3, new QImage(8, 8, QImage::Format_RGB32), QDateTime());
    // Emitting the signal directly is enough to empty the finished tiles.
    emit source->allTilesInvalidated();
    EXPECT_EQ(source->getFinishedTile(1, 2, 3), nullptr);
}

TEST(TileCacheIds, CacheIdsConvertBothWays)
{
    EXPECT_EQ(MapTileSource::xyz2cacheID(530, 360, 10), "530,360,10");
    const struct
    {
        const char* id;
        bool converts;
        // These coordinates are checked only when converts is true, so the values given for
        // "1,-2,3" are never compared.
        quint32 x, y, z;
    } cases[] = {
        {"530,360,10", true, 530, 360, 10},
        {"4294967295,0,18", true, 4294967295u, 0, 18},
        {"1,2", false, 0, 0, 0},
        {"1,2,3,4", false, 0, 0, 0},
        {"a,2,3", false, 0, 0, 0},
        {"1,-2,3", false, 1, 0, 0},
        {"", false, 0, 0, 0},
    };
    for (const auto& c : cases) {
        quint32 x = 0, y = 0, z = 0;
        EXPECT_EQ(MapTileSource::cacheID2xyz(c.id, &x, &y, &z), c.converts) << c.id;
        if (c.converts) {
            EXPECT_EQ(x, c.x) << c.id;
            EXPECT_EQ(y, c.y) << c.id;
            EXPECT_EQ(z, c.z) << c.id;
        }
    }
}

TEST_F(TileCacheTest, TilesComeFromMemoryThenFromDiskAfterARestart)
{
    auto source = makeSource(Qt::red);
    EXPECT_EQ(colorOf(collectTile(*source, 530, 360, 10)), QColor(Qt::red));
    EXPECT_TRUE(QFile::exists(tileFile(530, 360, 10)));
    source->setColor(Qt::blue);
    // Blue is not fetched: the tile still in memory answers, and requestCount stays at 1.
    EXPECT_EQ(colorOf(collectTile(*source, 530, 360, 10)), QColor(Qt::red));
    EXPECT_EQ(source->requestCount(), 1);

    source = makeSource(Qt::green);
    // The new source starts with requestCount 0, so red with no request means the tile file
    // answered.
    EXPECT_EQ(colorOf(collectTile(*source, 530, 360, 10)), QColor(Qt::red));
    EXPECT_EQ(source->requestCount(), 0);
}

TEST_F(TileCacheTest, AnExpiredTileIsDroppedFromBothCachesAndFetchedAgain)
{
    auto source = makeSource(Qt::red);
    source->setExpiry(now.addSecs(60));
    EXPECT_EQ(colorOf(collectTile(*source, 5, 6, 7)), QColor(Qt::red));
    source->setColor(Qt::blue);
    // Clearing the expiry makes the next fetch carry none.
    source->setExpiry(QDateTime());

    now = now.addSecs(59);
    // At 59 seconds the tile is still fresh.
    EXPECT_EQ(colorOf(collectTile(*source, 5, 6, 7)), QColor(Qt::red));
    EXPECT_EQ(source->requestCount(), 1);

    now = now.addSecs(1);
    // At exactly 60 seconds it counts as expired, so the expiry instant itself is already too
    // late.
    EXPECT_EQ(colorOf(collectTile(*source, 5, 6, 7)), QColor(Qt::blue));
    EXPECT_EQ(source->requestCount(), 2);
    // The fresh tile replaced the expired file.
    EXPECT_EQ(colorOf(QImage(tileFile(5, 6, 7))), QColor(Qt::blue));
}

TEST_F(TileCacheTest, AnExpiredFileIsDeletedWhenLookedUpFromDisk)
{
    auto source = makeSource(Qt::red);
    source->setExpiry(now.addSecs(60));
    collectTile(*source, 5, 6, 7);
    source = makeSource(Qt::blue);
    // With the fake never answering, only the disk could supply the tile. After 120 seconds it is
    // expired, so collection returns a null tile and the lookup deletes the file.
    source->setAnswer(FakeTileSource::Never);
    now = now.addSecs(120);
    EXPECT_TRUE(collectTile(*source, 5, 6, 7, 200).isNull());
    EXPECT_FALSE(QFile::exists(tileFile(5, 6, 7)));
}

TEST_F(TileCacheTest, ATileWithoutExpiryKeepsThreeHundredDays)
{
    auto source = makeSource(Qt::red);
    collectTile(*source, 5, 6, 7);
    source->setColor(Qt::blue);
    now = now.addDays(299);
    // Without an expiry a tile lasts 300 days: 299 days still gives red, and day 300 fetches blue.
    EXPECT_EQ(colorOf(collectTile(*source, 5, 6, 7)), QColor(Qt::red));
    now = now.addDays(1);
    EXPECT_EQ(colorOf(collectTile(*source, 5, 6, 7)), QColor(Qt::blue));
}

TEST_F(TileCacheTest, StoringAgainChangesNeitherTheFileNorTheMemoryNorTheExpiry)
{
    auto source = makeSource(Qt::green);
    QImage red(256, 256, QImage::Format_RGB32);
    red.fill(Qt::red);
    QImage blue = red;
    blue.fill(Qt::blue);
    source->deliver(5, 6, 7, new QImage(red), now.addSecs(60));
    source->deliver(5, 6, 7, new QImage(blue), now.addSecs(3600));
    // The delivered tile is taken and freed so the later collect goes through the caches.
    delete source->getFinishedTile(5, 6, 7);

    // The second delivery changed neither the file nor the memory copy.
    EXPECT_EQ(colorOf(QImage(tileFile(5, 6, 7))), QColor(Qt::red));
    EXPECT_EQ(colorOf(collectTile(*source, 5, 6, 7)), QColor(Qt::red));
    // Still the first expiry: a minute later the tile is fetched again.
    now = now.addSecs(61);
    // At 61 seconds the first delivery's 60-second expiry has passed, so green is fetched.
    EXPECT_EQ(colorOf(collectTile(*source, 5, 6, 7)), QColor(Qt::green));
}

TEST_F(TileCacheTest, AnUnreadableCacheFileIsReplacedByTheNextDownload)
{
    auto source = makeSource(Qt::red);
    collectTile(*source, 5, 6, 7);
    // The first source is gone before the file is damaged, so nothing it writes at destruction can
    // overwrite the damage.
    source.reset();
    {
        QFile damaged(tileFile(5, 6, 7));
        ASSERT_TRUE(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
        damaged.write("half a tile");
    }
    source = makeSource(Qt::blue);
    // The unreadable file is treated as missing, and the download rewrites it.
    EXPECT_EQ(colorOf(collectTile(*source, 5, 6, 7)), QColor(Qt::blue));
    EXPECT_EQ(colorOf(QImage(tileFile(5, 6, 7))), QColor(Qt::blue));
}

// Bytes of the files under a folder.
qint64 folderBytes(const QString& folder)
{
    qint64 bytes = 0;
    // QDirIterator does not follow symbolic links here.
    QDirIterator files(folder, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        files.next();
        bytes += files.fileInfo().size();
    }
    return bytes;
}

// A map that follows a moving station stores a screen of new tiles at each
// move: the disk cache stays within its bound, the least recently used tiles
// (stored, or shown from memory or from disk) leaving first, also those an
// earlier run left.
TEST_F(TileCacheTest, TheDiskCacheStaysWithinItsBoundLeastRecentlyUsedFirst)
{
    const QString cache = work.file(QString("MapCache/%1").arg(Name));
    // One tile is fetched only to learn a tile file's size. The cache is then removed so the
    // bounded runs start empty.
    auto source = makeSource(Qt::red);
    collectTile(*source, 0, 0, 10);
    const qint64 tileBytes = QFileInfo(tileFile(0, 0, 10)).size();
    ASSERT_GT(tileBytes, 0);
    source.reset();
    ASSERT_TRUE(QDir(cache).removeRecursively());
    const auto bounded = [&](const QColor& color) {
        auto made = makeSource(color);
        // The bound holds exactly three tiles.
        made->setDiskCacheBound(3 * tileBytes);
        return made;
    };
    const auto cached = [&](std::initializer_list<quint32> columns) {
        QList<quint32> found;
        for (quint32 x = 1; x <= 6; ++x)
            if (QFile::exists(tileFile(x, 0, 10)))
                found.append(x);
        // Columns are compared in ascending order, so each expected list must be written
        // ascending.
        return found == QList<quint32>(columns);
    };

    source = bounded(Qt::red);
    for (quint32 x = 1; x <= 3; ++x)
        collectTile(*source, x, 0, 10);
    // Reusing column 1 makes 2 the least recently used tile, so storing 4 removes 2 and leaves {1,
    // 3, 4}.
    collectTile(*source, 1, 0, 10); // shown from memory
    collectTile(*source, 4, 0, 10);
    EXPECT_TRUE(cached({1, 3, 4}));
    // The expiry table does not count against the bound.
    EXPECT_LE(folderBytes(cache) - QFileInfo(expirationsFile()).size(), 3 * tileBytes);

    // A later run counts the files it finds, in the order they were used.
    source.reset();
    source = bounded(Qt::red);
    // In use order, 3 now moves ahead of 1 and 4, so storing 5 removes 1.
    collectTile(*source, 3, 0, 10); // shown from disk
    collectTile(*source, 5, 0, 10);
    EXPECT_TRUE(cached({3, 4, 5}));

    source.reset();
    // File times are real file-system times, a day back on the wall clock, not the fixture's
    // clock.
    const QDateTime earlier = QDateTime::currentDateTimeUtc().addDays(-1);
    // Column 5 is made the oldest file, then 3, then 4, so a run that orders found files by
    // modification time removes 5 when 6 is stored.
    const std::pair<quint32, int> ages[] = {{5, 0}, {3, 60}, {4, 120}};
    for (const auto& age : ages) {
        QFile file(tileFile(age.first, 0, 10));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        ASSERT_TRUE(file.setFileTime(earlier.addSecs(age.second), QFileDevice::FileModificationTime));
    }
    source = bounded(Qt::blue);
    collectTile(*source, 6, 0, 10);
    EXPECT_TRUE(cached({3, 4, 6}));

    // The expiry of a tile that left goes with it.
    source.reset();
    QFile file(expirationsFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    TileBytes::ExpiryTable table;
    // The table must parse before its keys are checked.
    ASSERT_TRUE(TileBytes::readExpiryTable(file.readAll(), table));
    EXPECT_FALSE(table.contains("1,0,10"));
    EXPECT_TRUE(table.contains("6,0,10"));
}

// The bound counts and removes the cache's own tiles only: a note, offline
// tiles placed by hand under other names, a link named as a tile and a tile
// folder that links elsewhere (with a tile the cache wrote through it) stay
// as they are, and are not counted against the bound; each prune is logged in
// one line naming what it removed.
TEST_F(TileCacheTest, TheBoundCountsAndRemovesOnlyTheCachesOwnTiles)
{
    ProgramLog::captureUnfiled();
    const QString cache = work.file(QString("MapCache/%1").arg(Name));
    auto source = makeSource(Qt::red);
    collectTile(*source, 0, 0, 10);
    const qint64 tileBytes = QFileInfo(tileFile(0, 0, 10)).size();
    ASSERT_GT(tileBytes, 0);
    source.reset();
    ASSERT_TRUE(QDir(cache).removeRecursively());

    const QString outside = work.file("Offline");
    ASSERT_TRUE(QDir().mkpath(outside + "/5"));
    ASSERT_TRUE(QDir().mkpath(cache + "/10/8"));
    const auto writeOld = [&](const QString& path) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
        // Each foreign file is four tiles long and 30 days old. Counted, it would exceed the bound
        // alone and be the first to go.
        file.write(QByteArray(int(4 * tileBytes), 'n'));
        ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTimeUtc().addDays(-30), QFileDevice::FileModificationTime));
    };
    const QStringList others = {cache + "/README.txt", cache + "/10/8/offline-0.png", outside + "/target.png"};
    for (const QString& path : others)
        writeOld(path);
    // The link is named as tile 0 of column 8 at zoom 10.
    ASSERT_TRUE(QFile::link(outside + "/target.png", cache + "/10/8/0.png"));
    ASSERT_TRUE(QFile::link(outside, cache + "/11"));

    source = makeSource(Qt::red);
    source->setDiskCacheBound(3 * tileBytes);
    // The tile goes through the linked folder 11 into Offline/5/0.png.
    collectTile(*source, 5, 0, 11); // written into the linked folder
    ASSERT_TRUE(QFile::exists(outside + "/5/0.png"));
    for (quint32 x = 1; x <= 4; ++x)
        collectTile(*source, x, 0, 10);
    source.reset();

    for (const QString& path : others)
        EXPECT_TRUE(QFile::exists(path)) << path.toStdString();
    EXPECT_TRUE(QFileInfo(cache + "/10/8/0.png").isSymLink());
    EXPECT_TRUE(QFileInfo(cache + "/11").isSymLink());
    EXPECT_TRUE(QFile::exists(outside + "/5/0.png")) << "a tile beyond the folder was removed";
    EXPECT_FALSE(QFile::exists(tileFile(1, 0, 10)));
    for (quint32 x = 2; x <= 4; ++x)
        EXPECT_TRUE(QFile::exists(tileFile(x, 0, 10))) << x;
    const QStringList prunes = ProgramLog::messages().filter("TileDiskBudget:");
    ASSERT_EQ(prunes.size(), 1) << prunes.join('\n').toStdString();
    // The log names the removed file relative to the cache folder, as zoom/column/row.
    EXPECT_TRUE(prunes[0].contains("1 tiles removed") && prunes[0].endsWith(": 10/1/0.png"))
        << prunes[0].toStdString();
}

TEST_F(TileCacheTest, ASourceWithoutCacheWritesNothing)
{
    auto source = makeSource(Qt::red, MapTileSource::CacheOff);
    collectTile(*source, 5, 6, 7);
    collectTile(*source, 5, 6, 7);
    // With the cache off, each collection is a new request.
    EXPECT_EQ(source->requestCount(), 2);
    source.reset();
    EXPECT_FALSE(QDir(work.file("MapCache")).exists());
}

TEST_F(TileCacheTest, ExpiryTableIsWrittenAtDestructionOnlyOnceUsed)
{
    // A source that was never used leaves no table.
    makeSource(Qt::red).reset();
    EXPECT_FALSE(QFile::exists(expirationsFile()));

    auto source = makeSource(Qt::red);
    source->setExpiry(now.addSecs(3600));
    collectTile(*source, 530, 360, 10);
    source.reset();
    QFile file(expirationsFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    TileBytes::ExpiryTable table;
    ASSERT_TRUE(TileBytes::readExpiryTable(file.readAll(), table));
    // The table is keyed by cache id.
    EXPECT_EQ(table.value("530,360,10"), now.addSecs(3600));

    // A later source honours the table it finds.
    source = makeSource(Qt::blue);
    // One second past the stored expiry, the new source fetches afresh.
    now = now.addSecs(3601);
    EXPECT_EQ(colorOf(collectTile(*source, 530, 360, 10)), QColor(Qt::blue));
}

TEST_F(TileCacheTest, ADamagedExpiryTableIsIgnored)
{
    // The folder does not exist before the first source runs, so it is made here.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(expirationsFile()).absolutePath()));
    {
        QFile file(expirationsFile());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("\xff\xff\xff\xff garbage");
    }
    auto source = makeSource(Qt::red);
    // The garbage table does not stop the source from fetching and returning the tile.
    EXPECT_EQ(colorOf(collectTile(*source, 1, 1, 1)), QColor(Qt::red));
}
