/*
 * Counts refused blocks and their duration in two atomics, so the feeding thread can add while the
 * recorder's thread reports; report() takes both and zeroes them with exchange().
 */
#include "engine/record/RefusedBlocks.h"

#include "core/LogModule.h"
#include "core/QLogger.h"
#include "engine/record/RecordingFiles.h"

#include <cmath>

void RefusedBlocks::add(qint64 count, double rate)
{
    ++m_blocks;
    // Rounded per block to whole microseconds: 1000 samples at 48000 S/s add 20833.
    if (rate > 0)
        m_microseconds += std::llround(double(count) * 1e6 / rate);
}

void RefusedBlocks::clear()
{
    m_blocks = 0;
    m_microseconds = 0;
}

QString RefusedBlocks::report(const QString& recorder, const QString& file)
{
    const qint64 blocks = m_blocks.exchange(0);
    const double seconds = double(m_microseconds.exchange(0)) / 1e6;
    // With nothing refused there is no log line and the message is empty.
    if (blocks <= 0)
        return {};
    QLogger::logWarning(LogModule,
                        QStringLiteral("%1::run() %2 blocks (about %3 s) could not be queued and are "
                                       "missing from the recording %4")
                            .arg(recorder)
                            .arg(blocks)
                            .arg(seconds, 0, 'f', 1)
                            .arg(file));
    return RecordingFiles::missingBlocksText(blocks, seconds);
}
