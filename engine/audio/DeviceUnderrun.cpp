/*
 * Stores the time of the last write that drained, so that ranDry can wait one buffer before
 * judging.
 */
#include "engine/audio/DeviceUnderrun.h"

void DeviceUnderrun::wrote(qint64 nowMs, bool drained)
{
    m_played = true;
    m_drainedAtMs = drained ? nowMs : -1;
}

bool DeviceUnderrun::ranDry(qint64 nowMs, bool underflow) const
{
    if (!m_played)
        return false;
    return underflow || (m_drainedAtMs >= 0 && nowMs - m_drainedAtMs > m_bufferMs);
}
