#include "GpsLogPace.h"

#include "NmeaParser.h"

#include <algorithm>

double GpsLogPace::precisionMetres(quint32 hdopHundredths)
{
    const double hdop = hdopHundredths == NmeaFix::NoHdop ? UnknownHdop : hdopHundredths / 100.0;
    return std::max(hdop, LeastHdop) * MetresPerHdop;
}

bool GpsLogPace::take(const Position& fix, double precisionM, qint64 nowMs)
{
    const bool moved = !m_hasLogged || m_logged.flatDistanceEstimate(fix) > m_loggedPrecisionM + precisionM;
    // The wander's lines are the still pace's passes, a minute apart at
    // least; a move's are a second apart at least.
    const bool stillDue = m_still.arrive(nowMs);
    if (!(moved ? m_moving.arrive(nowMs) : stillDue))
        return false;
    m_logged = fix;
    m_loggedPrecisionM = precisionM;
    m_hasLogged = true;
    return true;
}
