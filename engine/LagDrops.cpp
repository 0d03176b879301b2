#include "engine/LagDrops.h"

#include "core/QLogger.h"

void LagDrops::count(double seconds, qint64 nowMs)
{
    ++m_total;
    ++m_unreported;
    m_unreportedSeconds += seconds;
    if (m_reportedOnce && nowMs - m_lastReportMs < kReportEveryMs)
        return;
    QLogger::logInfo(LogModule, QStringLiteral("MultiSDR::run() the sound fell behind the receiver, blocks "
                                               "dropped: %1 (about %2 s)")
                                    .arg(m_unreported)
                                    .arg(m_unreportedSeconds, 0, 'f', 2));
    m_reportedOnce = true;
    m_lastReportMs = nowMs;
    m_unreported = 0;
    m_unreportedSeconds = 0;
}
