/*
 * Counts every dropped block and sums its seconds, and writes one log line only when m_reports
 * lets an arrival through.
 */
#include "engine/LagDrops.h"

#include "core/QLogger.h"

void LagDrops::count(double seconds, qint64 nowMs)
{
    ++m_total;
    m_unreportedSeconds += seconds;
    if (!m_reports.arrive(nowMs))
        return;
    QLogger::logInfo(LogModule, QStringLiteral("MultiSDR::run() the sound fell behind the receiver, blocks "
                                               "dropped: %1 (about %2 s)")
                                    .arg(m_reports.lastPassCount())
                                    .arg(m_unreportedSeconds, 0, 'f', 2));
    // The sum is cleared only after a line is written, so seconds held back by the pace carry into
    // the next line.
    m_unreportedSeconds = 0;
}
