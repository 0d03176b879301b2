#pragma once

#include <QtGlobal>

#include <functional>

// Milliseconds of a steady clock (any origin): the time a Pace is kept in.
using SteadyClockMs = std::function<qint64()>;
qint64 steadyClockMs();

// What comes at someone else's pace (a server's reports, a device's fixes,
// what either makes the program log) let through at ours: at most once per
// interval. The first arrival passes at once; after a pass, arrivals are held
// until the interval is over. The holder keeps the newest of what is held and
// lets it through once it is due (takeDue), or only counts it (a log line then
// tells how many came since the line before). Not locked: one thread at a time.
class Pace
{
public:
    explicit Pace(qint64 intervalMs) : m_intervalMs(intervalMs) {}

    // Something came at nowMs: true when it passes now.
    bool arrive(qint64 nowMs);
    // True when something is held and the interval after the last pass is over
    // at nowMs: it passes now.
    bool takeDue(qint64 nowMs);
    bool isHolding() const { return m_held > 0; }
    // Milliseconds from nowMs until what is held is due (0 when it is).
    qint64 dueInMs(qint64 nowMs) const;
    // The arrivals the last pass stood for: itself and those held before it.
    qint64 lastPassCount() const { return m_lastPassCount; }

private:
    bool intervalOver(qint64 nowMs) const { return !m_passed || nowMs - m_lastPassMs >= m_intervalMs; }
    void pass(qint64 nowMs);

    qint64 m_intervalMs;
    qint64 m_lastPassMs = 0;
    bool m_passed = false;
    qint64 m_held = 0;
    qint64 m_lastPassCount = 0;
};
