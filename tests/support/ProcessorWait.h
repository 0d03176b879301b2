#pragma once

// Header-only, like the other helpers that only some test programs use.

#include <QElapsedTimer>
#include <QtGlobal>

#include <algorithm>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <string>
#include <sys/syscall.h>
#include <unistd.h>

// How long one thread of this process has waited, ready to run, for a
// processor (the kernel's run-queue delay, in /proc's schedstat): on a machine
// busy with other work, the part of a thread's time that the machine, not the
// program, took. Asked from any thread. Where the kernel does not keep it,
// the wait reads as zero and the time is counted whole.
class ProcessorWait
{
public:
    // The calling thread's.
    ProcessorWait() : m_path("/proc/self/task/" + std::to_string(::syscall(SYS_gettid)) + "/schedstat") {}

    qint64 ms() const { return msAt(m_path); }

    // The wait of the thread whose schedstat file is at path. Read into the stack with
    // the system's calls: a reading takes no heap lock, which under a sanitizer another
    // thread, itself waiting for a processor, may hold for most of a second.
    static qint64 msAt(const std::string& path)
    {
        const int file = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (file < 0)
            return 0;
        char text[128];
        const ssize_t length = ::read(file, text, sizeof text - 1);
        ::close(file);
        if (length <= 0)
            return 0;
        text[length] = '\0';
        char* afterRunning = nullptr;
        std::strtoull(text, &afterRunning, 10);
        char* afterWaiting = nullptr;
        const unsigned long long waitingNs = std::strtoull(afterRunning, &afterWaiting, 10);
        if (afterRunning == text || afterWaiting == afterRunning)
            return 0;
        return qint64(waitingNs / 1000000);
    }

private:
    std::string m_path;
};

// Over the time since it was made: the largest share of it that one thread of this
// process waited for a processor. A thread of a program the machine keeps up with waits
// a few hundredths of its time, under a sanitizer too; one that waited a quarter of it
// was starved of processor time (a machine that could not keep up with the tests' sound
// left them waiting four fifths), and a program that works in real time then falls
// behind whatever it does.
class LongestThreadWait
{
public:
    static constexpr double kStarvedShare = 0.25;

    // Whether a share read once (to be told beside the verdict) was starved.
    static bool starved(double share) { return share >= kStarvedShare; }

    LongestThreadWait() : m_before(waits()) { m_clock.start(); }

    double share() const
    {
        const qint64 elapsed = std::max<qint64>(m_clock.elapsed(), 1);
        qint64 longest = 0;
        for (const auto& [thread, ms] : waits()) {
            const auto before = m_before.find(thread);
            longest = std::max(longest, ms - (before != m_before.end() ? before->second : 0));
        }
        return double(longest) / double(elapsed);
    }
    bool starved() const { return starved(share()); }

private:
    // Each thread's wait so far, by thread id.
    static std::map<std::string, qint64> waits()
    {
        std::map<std::string, qint64> all;
        std::error_code error;
        for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", error))
            all[task.path().filename().string()] = ProcessorWait::msAt(task.path().string() + "/schedstat");
        return all;
    }

    std::map<std::string, qint64> m_before;
    QElapsedTimer m_clock;
};
