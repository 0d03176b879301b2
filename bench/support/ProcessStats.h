#pragma once

#include <map>
#include <string>

// What the benchmarks read from /proc about their own process (CPU time per thread,
// by thread name as the threads name themselves, and resident memory) and about a
// program they run.
namespace ProcessStats {

// What a process has used so far; -1 each when it could not be read (it has ended).
struct Usage
{
    double cpuSeconds = -1; // user and system time
    long residentKiB = -1;
};
Usage usageOf(long pid);

// CPU seconds of every live thread, summed by thread name.
std::map<std::string, double> threadCpuSeconds();
// Times every live thread went to sleep (voluntary context switches), by thread name.
std::map<std::string, double> threadSleeps();
// What each name gained from before to after (threads that ended in between are
// missing from after and count nothing).
std::map<std::string, double> gainedSince(const std::map<std::string, double>& before,
                                          const std::map<std::string, double>& after);
// CPU seconds of the whole process (all threads, also those that ended).
double processCpuSeconds();
// Resident set size and its peak, MB.
double residentMb();
double peakResidentMb();

} // namespace ProcessStats
