#pragma once

// Header-only, like the other helpers that only some test programs use.

#include <QtGlobal>

#include <fstream>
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

    qint64 ms() const
    {
        std::ifstream stat(m_path);
        unsigned long long runningNs = 0;
        unsigned long long waitingNs = 0;
        if (!(stat >> runningNs >> waitingNs))
            return 0;
        return qint64(waitingNs / 1000000);
    }

private:
    std::string m_path;
};
