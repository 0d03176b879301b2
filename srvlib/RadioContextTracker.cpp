#include "RadioContextTracker.h"

#include "PeerBounds.h"

#include <climits>
#include <cmath>

namespace {

// The rate as a whole number of hertz when it is one a server may report, else
// 0 ("not known").
int knownRate(float rate)
{
    if (!(rate >= float(kMinServerRate) && rate <= float(kMaxServerRate)))
        return 0;
    return int(rate);
}

bool isOnTheGlobe(float longitude, float latitude)
{
    return std::fabs(longitude) <= 180.0f && std::fabs(latitude) <= 90.0f; // false for NaN
}

} // namespace

bool wrapAzimuth(float degrees, float* wrapped)
{
    if (!std::isfinite(degrees))
        return false;
    float turned = std::fmod(degrees, 360.0f);
    if (turned < 0.0f)
        turned += 360.0f;
    // A tiny negative remainder plus 360 rounds to 360 itself.
    *wrapped = turned < 360.0f ? turned : 0.0f;
    return true;
}

int RadioContextTracker::reportedRate(const remote_rf_context& context)
{
    return isServerFrequency(context.rx_center) ? knownRate(context.rate) : 0;
}

RadioContextChanges RadioContextTracker::take(const remote_rf_context& context, double stationLongitude,
                                              double stationLatitude, float antennaAzimuth)
{
    RadioContextChanges changes;
    if (!isServerFrequency(context.rx_center))
        return changes;
    const bool first = !m_hasLast;
    if (!first && context.marker == m_last.marker)
        return changes;

    changes.centre = context.rx_center;
    changes.rate = knownRate(context.rate);
    changes.retune = first || context.rx_center != m_last.rx_center;

    if (isOnTheGlobe(context.longitude, context.latitude)) {
        const double dLat = stationLatitude - double(context.latitude);
        const double dLon = stationLongitude - double(context.longitude);
        // A station whose own position is not a number is moved.
        changes.moveStation = first || !(std::sqrt(dLat * dLat + dLon * dLon) <= 0.01);
        changes.longitude = context.longitude;
        changes.latitude = context.latitude;
    }

    float azimuth = 0.0f;
    if (wrapAzimuth(context.azimuth, &azimuth)) {
        changes.turnAntenna = first || !(std::fabs(antennaAzimuth - azimuth) <= 1.0f);
        changes.azimuth = azimuth;
    }

    m_last = context;
    m_hasLast = true;
    return changes;
}
