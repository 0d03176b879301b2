#include "engine/record/RecordedDuration.h"

#include <climits>
#include <cmath>

void RecordedDuration::add(qint64 count, double rate)
{
    if (!(rate > 0.0) || !std::isfinite(rate) || count <= 0)
        return;
    if (rate != m_stretchRate) {
        if (m_stretchRate > 0.0)
            m_earlierSeconds += double(m_stretchSamples) / m_stretchRate;
        m_stretchSamples = 0;
        m_stretchRate = rate;
    }
    // Within a stretch the samples are summed, not their seconds: a whole number
    // of seconds in many blocks reads whole.
    m_stretchSamples += count;
}

int RecordedDuration::seconds() const
{
    double total = m_earlierSeconds;
    if (m_stretchRate > 0.0)
        total += double(m_stretchSamples) / m_stretchRate;
    return total < double(INT_MAX) ? int(total) : INT_MAX;
}
