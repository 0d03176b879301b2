#include "TileDiskBudget.h"

#include <QDateTime>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <vector>

TileDiskBudget::TileDiskBudget(const QString& folder, const QString& keptFileName, qint64 boundBytes)
    : m_folder(folder), m_keptFileName(keptFileName), m_boundBytes(boundBytes)
{
}

QStringList TileDiskBudget::stored(const QString& path)
{
    readFolderOnce();
    count(path, QFileInfo(path).size());
    QStringList removed;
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
    found->use = ++m_lastUse;
    m_byUse.emplace(found->use, path);
    QFile file(path);
    if (file.open(QIODevice::ReadOnly))
        file.setFileTime(QDateTime::currentDateTimeUtc(), QFileDevice::FileModificationTime);
}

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
    QDirIterator files(m_folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        files.next();
        const QFileInfo info = files.fileInfo();
        // Named as the cache names its files: the folder, then the path under it.
        if (info.fileName() != m_keptFileName)
            found.push_back({files.filePath(), info.size(), info.lastModified().toMSecsSinceEpoch()});
    }
    std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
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
    auto oldest = m_byUse.begin();
    while (m_bytes > m_boundBytes && oldest != m_byUse.end()) {
        const QString path = oldest->second;
        ++oldest;
        if (path == spared)
            continue;
        // A file that cannot be removed stays counted: the next store tries again.
        if (QFile::remove(path) || !QFile::exists(path)) {
            forget(path);
            removed.append(path);
        }
    }
}
