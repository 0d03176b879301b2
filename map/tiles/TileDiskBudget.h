#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <map>

// A tile source's disk cache kept within a bound in bytes. Every file under
// the cache's folder counts (those of earlier runs too: the folder is read at
// the first call), except the one named to keep (the expiry table). When a
// stored file takes the folder beyond the bound, the least recently used files
// are removed until it is within the bound again. A file is used when it is
// stored or read; a use renews its modification time, so the order holds
// across runs. Not locked: the source's thread only.
class TileDiskBudget
{
public:
    // folder: an absolute path without "." or "..", as the cache names its files.
    TileDiskBudget(const QString& folder, const QString& keptFileName, qint64 boundBytes);

    // A file was written at path (absolute, under the folder): it counts with
    // its size as the most recently used. Returns the files removed for it.
    QStringList stored(const QString& path);
    // The file at path was read: it becomes the most recently used.
    void used(const QString& path);
    // The file at path was removed.
    void forget(const QString& path);

    // Bytes of the files counted.
    qint64 bytes();

private:
    struct File
    {
        qint64 bytes = 0;
        quint64 use = 0; // larger is more recent
    };

    void readFolderOnce();
    void count(const QString& path, qint64 bytes);
    void removeOldestBeyondBound(const QString& spared, QStringList& removed);

    QString m_folder;
    QString m_keptFileName;
    qint64 m_boundBytes;
    bool m_folderRead = false;
    qint64 m_bytes = 0;
    quint64 m_lastUse = 0;
    QHash<QString, File> m_files;
    std::map<quint64, QString> m_byUse; // oldest first
};
