/*
 * Joins consecutive playback blocks of one band into a group of about IntervalMs of samples,
 * handed on as one block. The group owns its interleaved I/Q float buffer, takes ownership of
 * every block passed to add, and gives the buffer up in take().
 */
#include "engine/record/PlaybackGroup.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

PlaybackGroup::~PlaybackGroup()
{
    std::free(m_samples);
}

int PlaybackGroup::wholeCount() const
{
    // For example, a rate of 48000 with a 20 ms interval gives 960 samples. The result is held
    // between 1 and MaxSamples.
    const double samples = std::ceil(double(m_header.rx_samplerate) * IntervalMs / 1000.0);
    return int(std::max(1.0, std::min<double>(MaxSamples, samples)));
}

bool PlaybackGroup::takes(const RfBlockHeader& header) const
{
    // An empty group accepts any block. Otherwise the band must match, and the sum is formed in
    // qint64 so that a large block cannot overflow.
    return m_count == 0 || (RfBand::of(header) == RfBand::of(m_header) &&
                            qint64(m_count) + header.sample_count <= wholeCount());
}

bool PlaybackGroup::isWhole() const
{
    return m_count > 0 && m_count >= wholeCount();
}

bool PlaybackGroup::add(const RfBlockHeader& header, float* samples)
{
    const int count = header.sample_count;
    if (m_count == 0) {
        // The first block is the group as it stands: no copy.
        std::free(m_samples);
        m_header = header;
        m_samples = samples;
        m_count = count;
        m_capacity = count;
        return true;
    }
    if (m_count + count > m_capacity) {
        // Capacity 100 with 100 held, adding 50 toward a whole count of 160, grows to max(150,
        // min(200, 160)) = 160.
        const int capacity = std::max(m_count + count, std::min(2 * m_capacity, wholeCount()));
        auto* grown = static_cast<float*>(std::realloc(m_samples, size_t(capacity) * 2 * sizeof(float)));
        // On failure the new block is freed and the group keeps what it held.
        if (grown == nullptr) {
            std::free(samples);
            return false;
        }
        m_samples = grown;
        m_capacity = capacity;
    }
    std::memcpy(m_samples + size_t(m_count) * 2, samples, size_t(count) * 2 * sizeof(float));
    std::free(samples);
    m_count += count;
    return true;
}

float* PlaybackGroup::take(RfBlockHeader* header)
{
    if (m_count == 0)
        return nullptr;
    float* samples = m_samples;
    *header = m_header;
    // The caller now owns the buffer, and the header carries the group's total sample count.
    header->sample_count = m_count;
    m_samples = nullptr;
    m_count = 0;
    m_capacity = 0;
    return samples;
}
