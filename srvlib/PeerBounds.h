#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// What the client accepts from a server, whoever runs it: how many gain stages
// and rates a receiver may have, how many entries a list may bring, how long
// its texts may be kept, and which centres, rates and gains it may report. The
// ranges are the ones the program holds everywhere else (the tune reply, the
// raw-RF player).

// Larger tables are refused: each stage costs a request and a slider at start-up.
constexpr size_t kMaxGainStages = 16;
constexpr size_t kMaxSampleRates = 64;
// Entries taken of a list (sources, streams, bookmarks, bands); the rest is
// refused.
constexpr size_t kMaxListEntries = 2000;

// Characters kept of a source, stream, stage or indicator name, and of a chat
// or spot text.
constexpr size_t kMaxNameLength = 64;
constexpr size_t kMaxMessageLength = 1000;

// The highest centre a server may report (1 THz).
constexpr int64_t kMaxServerFrequencyHz = 1000000000000LL;
// The rates a server may report (1 kS/s to 1 GS/s).
constexpr int64_t kMinServerRate = 1000;
constexpr int64_t kMaxServerRate = 1000000000;

inline bool isServerFrequency(int64_t hz)
{
    return hz >= 0 && hz <= kMaxServerFrequencyHz;
}

inline bool isServerRate(int64_t rate)
{
    return rate >= kMinServerRate && rate <= kMaxServerRate;
}

// A listed source's or stream's centre, limits and rate, a rate of 0 meaning
// "not known": outside them it is not listed, and no later reply sets them.
inline bool isServerBand(int64_t center, int64_t fmin, int64_t fmax, int64_t rate)
{
    return isServerFrequency(center) && isServerFrequency(fmin) && isServerFrequency(fmax) &&
           (rate == 0 || isServerRate(rate));
}

// The gains a stage may span, in dB: far beyond any receiver's, and small
// enough that a slider's scale and a value sent back stay plain numbers.
constexpr double kMaxGainDb = 200.0;

// A stage's limits: finite, in order and within +-kMaxGainDb.
inline bool isGainRange(double min, double max)
{
    return min >= -kMaxGainDb && min <= max && max <= kMaxGainDb;
}

// Cuts a UTF-8 text to at most maxChars characters, never inside one.
void cutText(std::string& text, size_t maxChars);
