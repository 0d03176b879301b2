/*
 * Passes arrivals at most once per interval: arrive and takeDue each test intervalOver, then pass
 * moves the held count into lastPassCount and restarts the interval at nowMs; sinceTheLineBefore
 * turns that count into a log-line suffix.
 */
#include "platform/Pace.h"

#include <chrono>

int64_t steadyClockMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

bool Pace::arrive(int64_t nowMs, int64_t count)
{
    m_held += count;
    if (!intervalOver(nowMs))
        return false;
    pass(nowMs);
    return true;
}

bool Pace::takeDue(int64_t nowMs)
{
    if (m_held == 0 || !intervalOver(nowMs))
        return false;
    pass(nowMs);
    return true;
}

int64_t Pace::dueInMs(int64_t nowMs) const
{
    // Interval 60000, last pass at 1000, now 31000: due in 30000.
    return intervalOver(nowMs) ? 0 : m_lastPassMs + m_intervalMs - nowMs;
}

void Pace::pass(int64_t nowMs)
{
    m_lastPassCount = m_held;
    m_held = 0;
    m_lastPassMs = nowMs;
    m_passed = true;
}

std::string sinceTheLineBefore(const Pace& lines)
{
    const int64_t count = lines.lastPassCount();
    return count > 1 ? ", " + std::to_string(count) + " since the line before" : std::string();
}
