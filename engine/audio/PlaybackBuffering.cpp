/*
 * Sizes the device buffer and its lead of silence from the block and fetch lengths.
 */
#include "engine/audio/PlaybackBuffering.h"

// E.g. a 384 ms fetch and 20 ms blocks: lead 30+96=126, buffer 20+126=146.
PlaybackBuffering::PlaybackBuffering(int blockMs, int fetchMs)
    : m_leadMs(kMarginMs + qBound(0, fetchMs / 4, kMaxLeadMs - kMarginMs)),
      m_bufferMs(qBound(1, blockMs, kMaxBufferMs - m_leadMs) + m_leadMs)
{
}

bool PlaybackBuffering::underrun(qint64 gapMs)
{
    if (gapMs > kMaxBufferMs)
        return false;
    const int grown = qMin(m_bufferMs + kGrowthMs, kMaxBufferMs);
    const bool grew = grown != m_bufferMs;
    m_bufferMs = grown;
    return grew;
}

int PlaybackBuffering::takeLeadMs()
{
    if (!m_leadDue)
        return 0;
    m_leadDue = false;
    return m_leadMs;
}
