#pragma once

#include <vector>

// Measurements on recorded or computed audio, so that tests check what a listener
// would hear: pitch, level and the strength of given tones.
namespace tone {

// The level of the silence a sink plays when it runs dry: a sound is at it for
// a sample around each zero crossing only, the silence far longer.
constexpr float kDropOutLevel = 0.001f;

// Frequency of the strongest component between minHz and maxHz: the peak of a
// Hann-windowed FFT refined by parabolic interpolation of the log magnitudes.
double peakFrequency(const std::vector<float>& samples, double rate, double minHz = 20.0,
                     double maxHz = 20000.0);
// Frequency of a clean tone from its rising zero crossings (interpolated).
double zeroCrossingFrequency(const std::vector<float>& samples, double rate);
double rms(const std::vector<float>& samples);
// Amplitude (peak) of the component at hz, by a Goertzel filter over the samples.
double toneAmplitude(const std::vector<float>& samples, double rate, double hz);
// The amplitude at hz that the sounding samples carry: the median of it over
// short chunks of chunkSize without a drop-out (more than a millisecond at
// kDropOutLevel), so that neither the gaps of a machine too busy to feed the
// sound card in time, however many, nor the jumps in phase where it dropped
// blocks to bound the delay, unless nearly every chunk holds one, lower it; 0
// when no whole chunk sounds throughout.
double typicalToneAmplitude(const std::vector<float>& samples, double rate, double hz, long chunkSize = 1024);
// The part between the first and the last sample whose magnitude exceeds threshold,
// with trim (a fraction 0..0.5) cut off at each end; empty when nothing exceeds it.
std::vector<float> activeSection(const std::vector<float>& samples, float threshold, double trim = 0.1);
// The longest stretch [begin, end) in which the sound never drops out: no more
// than maxQuiet samples in a row at or below quietLevel (the silence a sink
// plays when it runs dry), from its first loud sample to its last; {0, 0}
// when nothing is loud.
struct Span
{
    long begin = 0;
    long end = 0;
    long size() const { return end - begin; }
};
Span longestUnbroken(const std::vector<float>& samples, float quietLevel, long maxQuiet);
// longestUnbroken of a recording that grows, each sample looked at once: a test
// that listens while it feeds the sound keeps its pace however long it listens.
class UnbrokenWatch
{
public:
    UnbrokenWatch(float quietLevel, long maxQuiet) : m_quietLevel(quietLevel), m_maxQuiet(maxQuiet) {}
    // The longest unbroken stretch of samples, which holds the samples of the
    // earlier calls and more.
    Span update(const std::vector<float>& samples);

private:
    float m_quietLevel;
    long m_maxQuiet;
    long m_seen = 0;
    Span m_longest;
    Span m_current{-1, -1};
};
// The drop-outs a listener hears once a sound has started (its first sample above
// soundLevel): stretches of at least shortest samples at or below quietLevel.
struct DropOuts
{
    long firstSound = -1; // -1: no sound at all
    long count = 0;
    long longest = 0;
    long longestAt = -1; // where the longest began
    long total = 0;
    long atLeast = 0; // how many lasted long samples or more
};
DropOuts dropOuts(const std::vector<float>& samples, float soundLevel, float quietLevel, long shortest,
                  long longDrop);
// Samples [begin, end) of a vector, clamped to its size.
std::vector<float> slice(const std::vector<float>& samples, long begin, long end);

} // namespace tone
