#pragma once

#include <QtGlobal>

// Whether the delay a queue holds has stood above its bound long enough to drop from
// it. The receiver's clock and the sound card's never agree exactly, and over hours
// the difference piles up in a queue; but what one receiver fetch brings at once is
// not a surplus, nor is a delay that only passes through. So the bound is on the
// standing delay: the least the queue held over the last second (and over at least
// two fetches, so that the trough between two fetches is seen) must exceed half a
// second of sound plus one fetch. A receiver at its own pace, whatever its rate and
// fetch size, then loses nothing. Fed and read on one thread.
class StandingDelay
{
public:
    static constexpr double kBoundSeconds = 0.5;
    static constexpr qint64 kWindowMs = 1000;

    // The queue holds heldSeconds at nowMs (a steady clock's milliseconds), one fetch
    // bringing fetchSeconds at once: true while a block is to be dropped.
    bool exceeded(double heldSeconds, double fetchSeconds, qint64 nowMs);
    // The queue no longer fills from the receiver: what was seen no longer counts.
    void reset() { m_aboveSinceMs = -1; }

private:
    qint64 m_aboveSinceMs = -1; // since when every look found the queue above the bound
};
