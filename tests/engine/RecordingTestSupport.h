#pragma once

// Helpers shared by the recorder and player tests.

#include "engine/plugins/CounterPlugin.h"
#include "engine/plugins/PluginManager.h"
#include "engine/record/RecordingFiles.h"

#include "TempWorkDir.h"
#include "ThreadGate.h"
#include "WaitFor.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QStringList>

#include <gtest/gtest.h>

#include <csignal>
#include <set>
#include <string>
#include <sys/resource.h>
#include <vector>

// The process-wide "counter" plug-in the recorders report to.
inline CounterPlugin* counterPlugin()
{
    return qobject_cast<CounterPlugin*>(PluginManager::instance()->findPlugin("counter"));
}

// Files in "./record" whose names match pattern, sorted by name.
inline QStringList recordings(const QString& pattern)
{
    return QDir("record").entryList({pattern}, QDir::Files, QDir::Name);
}

// The bytes of every file in "./record", by name.
inline QMap<QString, QByteArray> recordFolder()
{
    QMap<QString, QByteArray> files;
    for (const QString& name : recordings("*")) {
        QFile file("record/" + name);
        file.open(QIODevice::ReadOnly);
        files[name] = file.readAll();
    }
    return files;
}

// Fails for every file of `before` that "./record" no longer holds byte for
// byte; returns what the folder holds now.
inline QMap<QString, QByteArray> expectKept(const QMap<QString, QByteArray>& before)
{
    const QMap<QString, QByteArray> now = recordFolder();
    for (auto kept = before.cbegin(); kept != before.cend(); ++kept)
        EXPECT_EQ(now.value(kept.key()), kept.value()) << kept.key().toStdString() << " changed";
    return now;
}

// The recordings started while it lives take their time stamp from one fixed
// time, 14 July 2025 13:05:59: they all start in the same second.
class SameSecondClock
{
public:
    static constexpr const char* Stamp = "14072025_130559";
    static QDateTime time() { return QDateTime(QDate(2025, 7, 14), QTime(13, 5, 59, 500)); }
    SameSecondClock() { RecordingFiles::setClock(&SameSecondClock::time); }
    ~SameSecondClock() { RecordingFiles::setClock(nullptr); }
    SameSecondClock(const SameSecondClock&) = delete;
    SameSecondClock& operator=(const SameSecondClock&) = delete;
};

// The recordings started while it lives read the same clock as with
// SameSecondClock, but a recorder thread reading it is held there, before its
// first block, until open(): a recorder that cannot keep up, whose queue fills.
class HeldRecorderClock
{
public:
    HeldRecorderClock()
    {
        RecordingFiles::setClock([this] {
            m_gate.pass();
            return SameSecondClock::time();
        });
    }
    ~HeldRecorderClock()
    {
        m_gate.open();
        RecordingFiles::setClock(nullptr);
    }
    HeldRecorderClock(const HeldRecorderClock&) = delete;
    HeldRecorderClock& operator=(const HeldRecorderClock&) = delete;

    // Lets the held recorder go, and every later one through.
    void open() { m_gate.open(); }

private:
    ThreadGate m_gate;
};

// A fresh working folder with a "./record" folder that holds files of earlier
// recordings (each with a text of its own), in which the recordings started
// while it lives all start in the same second.
class SameSecondRecordFolder
{
public:
    explicit SameSecondRecordFolder(const std::set<std::string>& earlier)
    {
        QDir().mkdir("record");
        for (const std::string& name : earlier) {
            QFile file(QString::fromStdString("record/" + name));
            EXPECT_TRUE(file.open(QIODevice::WriteOnly)) << name;
            file.write(("an earlier recording: " + name).c_str());
        }
    }

private:
    TempWorkDir dir;
    SameSecondClock clock;
};

// Files this process writes may grow to at most `bytes` (0: no limit) while it
// lives, as on a full disk: a write beyond fails instead of raising SIGXFSZ.
// restore() (or the destructor) puts the previous limit back.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes) : previousHandler(std::signal(SIGXFSZ, SIG_IGN))
    {
        getrlimit(RLIMIT_FSIZE, &previous);
        if (bytes > 0) {
            rlimit small = previous;
            small.rlim_cur = bytes;
            setrlimit(RLIMIT_FSIZE, &small);
        }
    }
    ~FileSizeLimit() { restore(); }
    void restore()
    {
        if (restored)
            return;
        restored = true;
        setrlimit(RLIMIT_FSIZE, &previous);
        std::signal(SIGXFSZ, previousHandler);
    }

private:
    rlimit previous{};
    void (*previousHandler)(int);
    bool restored = false;
};

// The two ways a recording ends on a file error, each with the start of what the
// user is told; namePrefix is the start of the recorder's file name
// ("./record/RX_7.100_").
struct FileErrorCase
{
    const char* what;
    bool folder;          // "./record" exists
    rlim_t fileSizeLimit; // 0: none
    QString told;
};

inline std::vector<FileErrorCase> fileErrorCases(const QString& namePrefix)
{
    return {{"no record folder", false, 0, namePrefix},
            {"a full disk", true, 4096, "Erreur d'ecriture dans " + namePrefix}};
}
