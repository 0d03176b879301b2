#include "engine/StandingDelay.h"

#include <algorithm>
#include <cmath>

bool StandingDelay::exceeded(double heldSeconds, double fetchSeconds, qint64 nowMs)
{
    // A fetch size that is not a number counts as none.
    const double fetch = fetchSeconds > 0 ? fetchSeconds : 0.0;
    if (!(heldSeconds > kBoundSeconds + fetch)) {
        m_aboveSinceMs = -1;
        return false;
    }
    if (m_aboveSinceMs < 0)
        m_aboveSinceMs = nowMs;
    const qint64 windowMs = std::max(kWindowMs, qint64(std::ceil(2000 * std::min(fetch, 3600.0))));
    return nowMs - m_aboveSinceMs >= windowMs;
}
