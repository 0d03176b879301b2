/*
 * Reads CPU time, sleep counts and resident memory from /proc, for this process and its threads,
 * or for another process by pid. The per-thread readers walk /proc/self/task, read one value per
 * task through a callback, and sum it under the thread's comm name, so threads that share a name
 * merge into one entry. gainedSince subtracts two such snapshots taken before and after a run. A
 * missing file or field reads as 0 here, except in usageOf, which leaves -1.
 */
#include "ProcessStats.h"

#include <dirent.h>

#include <ctime>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace {

// A thread's time on the CPU in nanoseconds (first field of schedstat).
double taskCpuSeconds(const std::string& task)
{
    std::ifstream in("/proc/self/task/" + task + "/schedstat");
    unsigned long long ns = 0;
    in >> ns;
    // The value read is nanoseconds, so 1500000000 becomes 1.5 seconds; a thread that has ended
    // gives an empty stream and so 0.
    return double(ns) * 1e-9;
}

std::string taskName(const std::string& task)
{
    std::ifstream in("/proc/self/task/" + task + "/comm");
    std::string name;
    std::getline(in, name);
    return name;
}

// A numeric field of a status file of /proc ("VmRSS", "voluntary_ctxt_switches").
double statusField(const std::string& file, const char* field)
{
    std::ifstream in(file);
    std::string line;
    const std::string key = std::string(field) + ":";
    while (std::getline(in, line)) {
        // The key includes the colon, so "VmRSS:" matches only that field at the start of a line
        // and not a longer name that begins with the same letters.
        if (line.compare(0, key.size(), key) == 0) {
            std::istringstream value(line.substr(key.size()));
            double kb = 0;
            value >> kb;
            return kb;
        }
    }
    // An absent field is indistinguishable from a value of 0.
    return 0;
}

// A value of every live thread, summed by thread name.
template <typename Read> std::map<std::string, double> byThreadName(Read&& read)
{
    std::map<std::string, double> byName;
    DIR* tasks = opendir("/proc/self/task");
    if (tasks == nullptr)
        return byName;
    // A thread that ends during the walk reads an empty name and a value of 0, so it adds 0 under
    // "".
    while (dirent* entry = readdir(tasks)) {
        const std::string task = entry->d_name;
        if (task == "." || task == "..")
            continue;
        byName[taskName(task)] += read(task);
    }
    closedir(tasks);
    return byName;
}

} // namespace

namespace ProcessStats {

Usage usageOf(long pid)
{
    Usage usage;
    const std::string folder = "/proc/" + std::to_string(pid);
    std::ifstream stat(folder + "/stat");
    std::string line;
    // The command name sits in parentheses and may itself hold ')' or spaces, so parsing starts
    // after the last ')'; the +2 skips that ')' and the space after it, so the stream begins at
    // field 3.
    if (std::getline(stat, line) && line.rfind(')') != std::string::npos) {
        // Fields after the command name (which may hold spaces): state is field 3,
        // utime and stime are fields 14 and 15.
        std::istringstream fields(line.substr(line.rfind(')') + 2));
        std::string skipped;
        // Eleven reads drop fields 3 to 13, leaving utime as the next field.
        for (int field = 3; field < 14; ++field)
            fields >> skipped;
        unsigned long long user = 0;
        unsigned long long system = 0;
        if (fields >> user >> system)
            usage.cpuSeconds = double(user + system) / double(sysconf(_SC_CLK_TCK));
    }
    // Memory is read only after a successful stat parse, so a process whose stat is gone keeps -1
    // in both fields.
    if (usage.cpuSeconds >= 0)
        usage.residentKiB = long(statusField(folder + "/status", "VmRSS"));
    return usage;
}

std::map<std::string, double> threadCpuSeconds()
{
    return byThreadName(taskCpuSeconds);
}

std::map<std::string, double> threadSleeps()
{
    return byThreadName([](const std::string& task) {
        return statusField("/proc/self/task/" + task + "/status", "voluntary_ctxt_switches");
    });
}

std::map<std::string, double> gainedSince(const std::map<std::string, double>& before,
                                          const std::map<std::string, double>& after)
{
    std::map<std::string, double> gained;
    for (const auto& [name, seconds] : after) {
        const auto earlier = before.find(name);
        // A name absent from before counts from 0; for example, 2.5 after and 1.0 before gives
        // 1.5. Names found only in before are dropped.
        gained[name] = seconds - (earlier == before.end() ? 0.0 : earlier->second);
    }
    return gained;
}

double processCpuSeconds()
{
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

double residentMb()
{
    return statusField("/proc/self/status", "VmRSS") / 1024.0;
}

double peakResidentMb()
{
    return statusField("/proc/self/status", "VmHWM") / 1024.0;
}

} // namespace ProcessStats
