#include "engine/audio/PlaybackStall.h"

void PlaybackStall::restart(qint64 nowMs, int bufferMs)
{
    // A stretch under way ends with the device it was on.
    if (stopped())
        m_endedStretchMs = nowMs - m_stoppedSinceMs;
    m_stoppedSinceMs = -1;
    m_bufferMs = bufferMs;
    m_processedUs = 0;
    m_progressMs = nowMs;
}

void PlaybackStall::observe(qint64 nowMs, qint64 processedUs, bool waiting)
{
    if (m_progressMs < 0)
        m_progressMs = nowMs;
    if (processedUs > m_processedUs) {
        m_processedUs = processedUs;
        m_progressMs = nowMs;
        if (stopped()) {
            m_endedStretchMs = nowMs - m_stoppedSinceMs;
            m_stoppedSinceMs = -1;
        }
        return;
    }
    // A device with nothing to take cannot be blamed for taking nothing.
    if (!waiting) {
        if (!stopped())
            m_progressMs = nowMs;
        return;
    }
    if (!stopped() && nowMs - m_progressMs > allowanceMs())
        m_stoppedSinceMs = m_progressMs;
}

qint64 PlaybackStall::takeEndedStretchMs()
{
    const qint64 length = m_endedStretchMs;
    m_endedStretchMs = -1;
    return length;
}
