/*
 * Keeps the at-most-once-per-interval rule: arrive() and takeDue() both pass through pass(), which
 * stores the time and the count passed.
 */
#include "core/Pace.h"

#include <chrono>

qint64 steadyClockMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

bool Pace::arrive(qint64 nowMs)
{
    ++m_held;
    if (!intervalOver(nowMs))
        return false;
    pass(nowMs);
    return true;
}

bool Pace::takeDue(qint64 nowMs)
{
    if (m_held == 0 || !intervalOver(nowMs))
        return false;
    pass(nowMs);
    return true;
}

qint64 Pace::dueInMs(qint64 nowMs) const
{
    // Example: interval 100, last pass at 1000, now 1030 gives 70.
    return intervalOver(nowMs) ? 0 : m_lastPassMs + m_intervalMs - nowMs;
}

void Pace::pass(qint64 nowMs)
{
    m_lastPassCount = m_held;
    m_held = 0;
    m_lastPassMs = nowMs;
    m_passed = true;
}
