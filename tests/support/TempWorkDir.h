#pragma once

#include <QString>
#include <QTemporaryDir>

// A fresh temporary folder that is, for the life of this object, both the
// process's current directory (logs/, record/, dosdevices/, driver libraries)
// and the application folder (conf/, db/). Restores both when destroyed.
// It is made in parent when one is given, in the system's temporary folder
// otherwise.
class TempWorkDir
{
public:
    explicit TempWorkDir(const QString& parent = QString());
    ~TempWorkDir();
    TempWorkDir(const TempWorkDir&) = delete;
    TempWorkDir& operator=(const TempWorkDir&) = delete;

    QString path() const;
    // path() + "/" + relative
    QString file(const QString& relative) const;

private:
    QTemporaryDir m_dir;
    QString m_previousCwd;
};

// A folder held in memory where the system has one (the system's temporary
// folder otherwise): files and folders there are made, synced and removed
// without waiting on the disk, so a test that makes many of them keeps its
// pace on a disk busy with other work.
QString memoryBackedFolder();

// Folder of the built test fixtures (driver libraries, fake servers).
QString fixturesDir();
// Folder of small data files stored with the tests.
QString testDataDir();
