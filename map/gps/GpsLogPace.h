#pragma once

#include "map/geo/Position.h"
#include "platform/Pace.h"

#include <QtGlobal>

// Which reported fixes the GPS log takes. A receiver standing still sees its
// fix wander within its own precision, a new position every second; logged
// whole, that is a line a second for as long as the program runs. A fix that
// lies farther from the fix logged last than both fixes' precisions reach (a
// moving station) is taken at once, at most once per MovingEveryMs (a
// receiver, or a device on the port, may report many a second); one that may
// be the same place at most once per StillEveryMs. Not locked: the reader
// thread only.
class GpsLogPace
{
public:
    static constexpr qint64 StillEveryMs = 60000;
    static constexpr qint64 MovingEveryMs = 1000;
    // Metres of horizontal error per unit of dilution of precision: a
    // receiver's range error, as receivers state their precision.
    static constexpr double MetresPerHdop = 5.0;
    // Dilutions taken for a receiver that tells none, and at the least (a
    // receiver that claims a better one would log its wander).
    static constexpr double UnknownHdop = 1.0;
    static constexpr double LeastHdop = 0.5;

    // The receiver's precision in metres for its HDOP in hundredths
    // (NmeaFix::NoHdop when it tells none).
    static double precisionMetres(quint32 hdopHundredths);

    // A fix of the given precision was reported at nowMs (a steady clock's
    // milliseconds): true when the log takes it.
    bool take(const Position& fix, double precisionM, qint64 nowMs);

private:
    Pace m_still{StillEveryMs};
    Pace m_moving{MovingEveryMs};
    Position m_logged;
    double m_loggedPrecisionM = 0;
    bool m_hasLogged = false;
};
