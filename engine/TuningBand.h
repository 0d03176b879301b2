#pragma once

#include <QtGlobal>

#include <algorithm>
#include <cmath>

// The band a channel can listen in: half the sample rate on each side of the
// centre (both as they are in force: the live receiver's, or the recording's
// while one plays). An oscillator beyond half the rate would play an alias, so
// every tuning request is measured against it.
struct TuningBand
{
    qint64 centre = 0;
    int halfRate = 0;

    // The offset from the centre, and the passband low..high around it, lie
    // within the band (its edges included). Not a number is never inside.
    bool holds(double offset, int low = 0, int high = 0) const
    {
        const auto inside = [this](double f) { return std::fabs(f) <= halfRate; };
        return std::isfinite(offset) && inside(offset) && inside(offset + low) && inside(offset + high);
    }
    // Strictly inside: a request for an absolute frequency on the band's edge
    // moves the receiver instead.
    bool holdsStrictly(double offset) const { return std::fabs(offset) < halfRate; }
    // The offset inside the band nearest to offset.
    qint64 nearest(qint64 offset) const { return std::clamp<qint64>(offset, -halfRate, halfRate); }
};
