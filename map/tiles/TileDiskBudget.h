#pragma once

#include <QHash>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <map>

// A tile source's disk cache kept within a bound in bytes. Only the cache's
// own tiles count and are ever removed: files named as the cache names them,
// "<z>/<x>/<y>.<extension>" under its folder (those of earlier runs too: the
// folder is read at the first call), that are plain files there, not reached
// through a symbolic link. Anything else in the folder (the expiry table, a
// note, offline tiles placed by hand under other names, a link to another
// folder) is left alone and not counted. When a stored tile takes the cache
// beyond the bound, the least recently used tiles are removed until it is
// within the bound again, each such prune logged in one line. A tile is used
// when it is stored or read; a use renews its modification time, so the order
// holds across runs. Not locked: the source's thread only.
class TileDiskBudget
{
public:
    // folder: an absolute path without "." or "..", as the cache names its
    // files; tileExtension: the extension of its tiles' files, without the dot.
    TileDiskBudget(const QString& folder, const QString& tileExtension, qint64 boundBytes);

    // A tile was written at path (absolute, under the folder): it counts with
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

    // path is one of the cache's own tiles (see the class comment), there now.
    bool isOwnTile(const QString& path);
    void readFolderOnce();
    void count(const QString& path, qint64 bytes);
    void removeOldestBeyondBound(const QString& spared, QStringList& removed);
    void logPrune(const QStringList& removed, qint64 bytesRemoved) const;

    QString m_folder;
    QRegularExpression m_tileName; // below the folder
    QString m_canonicalFolder;     // once the folder exists
    qint64 m_boundBytes;
    bool m_folderRead = false;
    qint64 m_bytes = 0;
    quint64 m_lastUse = 0;
    QHash<QString, File> m_files;
    std::map<quint64, QString> m_byUse; // oldest first
};
