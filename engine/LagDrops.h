#pragma once

#include "platform/Pace.h"

#include <QtGlobal>

#include <atomic>

// The blocks the mixing thread drops so that the sound never falls further behind
// the receiver than a bound: the receiver's clock and the sound card's never agree
// exactly, and over hours the difference would otherwise pile up in a queue. Counted
// for any thread to read; written to the log at the first drop and then at most once
// a minute, each line with what was dropped since the line before.
class LagDrops
{
public:
    static constexpr qint64 kReportEveryMs = 60000;

    // A block holding seconds of sound was dropped at nowMs (a steady clock's
    // milliseconds); on the mixing thread.
    void count(double seconds, qint64 nowMs);
    // Blocks dropped since the start (any thread).
    qint64 total() const { return m_total.load(); }

private:
    std::atomic<qint64> m_total{0};
    Pace m_reports{kReportEveryMs};
    double m_unreportedSeconds = 0;
};
