#pragma once

#include <cstdint>
#include <functional>
#include <string>

// Milliseconds of a steady clock (any origin): the time a Pace is kept in.
using SteadyClockMs = std::function<int64_t()>;
int64_t steadyClockMs();

// What comes at someone else's pace (a server's reports, a device's fixes,
// what either makes the program log) let through at ours: at most once per
// interval. The first arrival passes at once; after a pass, arrivals are held
// until the interval is over. The holder keeps the newest of what is held and
// lets it through once it is due (takeDue), or only counts it (a log line then
// tells how many came since the line before). Not locked: one thread at a time.
// Plain C++, so that the server client's library paces its lines with it too.
class Pace
{
public:
    explicit Pace(int64_t intervalMs) : m_intervalMs(intervalMs) {}

    // Something came at nowMs (count of them at once): true when it passes now.
    bool arrive(int64_t nowMs, int64_t count = 1);
    // True when something is held and the interval after the last pass is over
    // at nowMs: it passes now.
    bool takeDue(int64_t nowMs);
    // Something came that waits for takeDue even when its interval is already
    // over (what a pass left for the next one): held, never passed here.
    void hold(int64_t count = 1) { m_held += count; }
    bool isHolding() const { return m_held > 0; }
    // Milliseconds from nowMs until what is held is due (0 when it is).
    int64_t dueInMs(int64_t nowMs) const;
    // The arrivals the last pass stood for: itself and those held before it.
    int64_t lastPassCount() const { return m_lastPassCount; }

private:
    bool intervalOver(int64_t nowMs) const { return !m_passed || nowMs - m_lastPassMs >= m_intervalMs; }
    void pass(int64_t nowMs);

    int64_t m_intervalMs;
    int64_t m_lastPassMs = 0;
    bool m_passed = false;
    int64_t m_held = 0;
    int64_t m_lastPassCount = 0;
};

// What a peer (a server, a device) makes the program log or print: at most one
// line per interval and kind, through a Pace of that kind, each line ending
// with the count it stands for (sinceTheLineBefore).
constexpr int64_t PeerLogEveryMs = 60000;
// ", N since the line before" when the last pass stood for more than itself
// (N arrivals), else nothing.
std::string sinceTheLineBefore(const Pace& lines);
