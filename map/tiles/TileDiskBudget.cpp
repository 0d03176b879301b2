/*
 * Keeps a least-recently-used account of a tile cache folder. m_files maps each counted path to
 * its size and use number, m_byUse orders the same paths by use number, and m_bytes sums the
 * sizes. The first call of stored, used or bytes scans the folder and counts its tiles, oldest
 * modified first. After that, stored counts the new file and removes the oldest others until the
 * total fits the bound. used moves a file to the newest place and renews its modification time,
 * and forget drops a file from all three.
 */
#include "TileDiskBudget.h"

#include "core/QLogger.h"

#include <QDateTime>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <vector>

namespace {
// A prune's log line names at most this many of the files it removed.
constexpr int NamedInPruneLine = 10;
} // namespace

TileDiskBudget::TileDiskBudget(const QString& folder, const QString& tileExtension, qint64 boundBytes)
    : m_folder(folder),
      m_tileName(QStringLiteral("^[0-9]{1,10}/[0-9]{1,10}/[0-9]{1,10}\\.%1$")
                     .arg(QRegularExpression::escape(tileExtension))),
      m_boundBytes(boundBytes)
{
}

QStringList TileDiskBudget::stored(const QString& path)
{
    readFolderOnce();
    QStringList removed;
    if (!isOwnTile(path))
        return removed;
    // count forgets the path first, so storing a counted path again replaces its size instead of
    // adding it twice.
    count(path, QFileInfo(path).size());
    // The new file is spared, even when it alone exceeds the bound.
    removeOldestBeyondBound(path, removed);
    return removed;
}

void TileDiskBudget::used(const QString& path)
{
    readFolderOnce();
    const auto found = m_files.find(path);
    if (found == m_files.end())
        return;
    m_byUse.erase(found->use);
    // A use number above all others puts the path at the end of m_byUse.
    found->use = ++m_lastUse;
    m_byUse.emplace(found->use, path);
    QFile file(path);
    if (file.open(QIODevice::ReadOnly))
        file.setFileTime(QDateTime::currentDateTimeUtc(), QFileDevice::FileModificationTime);
}

// Does not scan first: before the scan nothing is counted, and the scan will not find a removed
// file.
void TileDiskBudget::forget(const QString& path)
{
    const auto found = m_files.find(path);
    if (found == m_files.end())
        return;
    m_bytes -= found->bytes;
    m_byUse.erase(found->use);
    m_files.erase(found);
}

qint64 TileDiskBudget::bytes()
{
    readFolderOnce();
    return m_bytes;
}

bool TileDiskBudget::isOwnTile(const QString& path)
{
    if (!path.startsWith(m_folder + QLatin1Char('/')))
        return false;
    // Example: folder "/c/MapCache/osm" and path "/c/MapCache/osm/12/2048/1360.png" give
    // "12/2048/1360.png".
    const QString below = path.mid(m_folder.size() + 1);
    if (!m_tileName.match(below).hasMatch())
        return false;
    if (m_canonicalFolder.isEmpty())
        m_canonicalFolder = QFileInfo(m_folder).canonicalFilePath();
    const QFileInfo file(path);
    // A link anywhere below the folder makes the file's real place another.
    return !m_canonicalFolder.isEmpty() && !file.isSymLink() && file.isFile() &&
           file.canonicalFilePath() == m_canonicalFolder + QLatin1Char('/') + below;
}

void TileDiskBudget::readFolderOnce()
{
    if (m_folderRead)
        return;
    m_folderRead = true;
    struct Found
    {
        QString path;
        qint64 bytes;
        qint64 modifiedMs;
    };
    std::vector<Found> found;
    // Links to folders are not entered.
    QDirIterator files(m_folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        files.next();
        const QString path = files.filePath();
        if (isOwnTile(path)) {
            const QFileInfo info = files.fileInfo();
            found.push_back({path, info.size(), info.lastModified().toMSecsSinceEpoch()});
        }
    }
    std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
        // Ties in modification time are broken by path, so the scan's order does not depend on the
        // iterator.
        return a.modifiedMs != b.modifiedMs ? a.modifiedMs < b.modifiedMs : a.path < b.path;
    });
    for (const Found& file : found)
        count(file.path, file.bytes);
}

void TileDiskBudget::count(const QString& path, qint64 bytes)
{
    forget(path);
    const File file{bytes, ++m_lastUse};
    m_files.insert(path, file);
    m_byUse.emplace(file.use, path);
    m_bytes += bytes;
}

void TileDiskBudget::removeOldestBeyondBound(const QString& spared, QStringList& removed)
{
    const qint64 before = m_bytes;
    auto oldest = m_byUse.begin();
    // Example: bound 1000 and 1200 bytes after storing a 300-byte file; removing the oldest
    // 250-byte tile leaves 950 and ends the loop. The loop also ends with the total still above
    // the bound when only the spared file or files that cannot be removed remain.
    while (m_bytes > m_boundBytes && oldest != m_byUse.end()) {
        const QString path = oldest->second;
        // Advanced before forget erases the entry, which would invalidate an iterator to it.
        ++oldest;
        if (path == spared)
            continue;
        // Replaced by something else since it was counted (a link, a folder): no longer ours.
        if (!isOwnTile(path)) {
            forget(path);
            continue;
        }
        // A file that cannot be removed stays counted: the next store tries again.
        if (QFile::remove(path) || !QFile::exists(path)) {
            forget(path);
            removed.append(path);
        }
    }
    if (!removed.isEmpty())
        logPrune(removed, before - m_bytes);
}

void TileDiskBudget::logPrune(const QStringList& removed, qint64 bytesRemoved) const
{
    QStringList named;
    // Example: 13 removed files name the first 10, relative to the folder, and the line ends with
    // " and 3 more".
    for (int i = 0; i < removed.size() && i < NamedInPruneLine; ++i)
        named.append(removed.at(i).mid(m_folder.size() + 1));
    QString line = QStringLiteral("TileDiskBudget: %1 beyond its bound of %2 bytes: %3 tiles removed (%4 bytes): %5")
                       .arg(m_folder)
                       .arg(m_boundBytes)
                       .arg(removed.size())
                       .arg(bytesRemoved)
                       .arg(named.join(QStringLiteral(", ")));
    if (removed.size() > NamedInPruneLine)
        line += QStringLiteral(" and %1 more").arg(removed.size() - NamedInPruneLine);
    QLogger::logInfo(UnfiledLogModule, line);
}
