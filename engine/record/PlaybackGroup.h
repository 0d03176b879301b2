#pragma once

#include "engine/record/RfFormat.h"

#include <QtGlobal>

// The band a recording's block was received in.
struct RfBand
{
    double centre = 0;
    float rate = 0;

    static RfBand of(const RfBlockHeader& header) { return {header.hw_center, header.rx_samplerate}; }
    bool operator==(const RfBand& other) const { return centre == other.centre && rate == other.rate; }
};

// Joins a recording's consecutive blocks of one band (the same centre and
// rate) until they last a display interval, so that a recording made of tiny
// blocks reaches the channels, the meters and the window an interval at a
// time instead of block by block, played at its own pace all the same. A
// group is also closed at a bound in samples, so that a recording at a high
// rate never makes a group larger than a block of its own may be.
class PlaybackGroup
{
public:
    static constexpr int IntervalMs = 50;
    static constexpr int MaxSamples = 1 << 18;

    PlaybackGroup() = default;
    ~PlaybackGroup();
    PlaybackGroup(const PlaybackGroup&) = delete;
    PlaybackGroup& operator=(const PlaybackGroup&) = delete;

    // A block of this header joins the group held (none held, or one of the
    // same band that it does not take past its interval); otherwise the group
    // held is to be taken first. A block that lasts an interval alone is a
    // group of its own.
    bool takes(const RfBlockHeader& header) const;
    // Adds a block that takes() accepts: its count complex samples (malloc'd,
    // taken over). False when no memory was left (the block is freed).
    bool add(const RfBlockHeader& header, float* samples);
    // The group lasts its interval (or holds its bound): to be taken now.
    bool isWhole() const;
    bool isEmpty() const { return m_count == 0; }
    // Hands the group over: its samples (malloc'd, the caller's), with the
    // header of its first block counting them all in *header; null when empty.
    float* take(RfBlockHeader* header);

private:
    int wholeCount() const;

    RfBlockHeader m_header;
    float* m_samples = nullptr;
    int m_count = 0;
    int m_capacity = 0;
};
