/*
 * Measures pitch, level, tone strength and gaps in float sample vectors. peakFrequency uses an FFT
 * through FFTW. toneAmplitude and typicalToneAmplitude share one weighted Goertzel filter.
 * longestUnbroken runs an UnbrokenWatch once, while the watch itself keeps its position so that a
 * growing recording is scanned only once. slice clamps ranges for typicalToneAmplitude and for
 * callers.
 */
#include "ToneAnalysis.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <fftw3.h>

namespace tone {

double peakFrequency(const std::vector<float>& samples, double rate, double minHz, double maxHz)
{
    if (samples.size() < 16)
        return 0.0;
    // n is the largest power of two not above the sample count, capped at 2^20: with 3000 samples
    // n is 2048, and the rest is ignored.
    int n = 1;
    while (n * 2 <= static_cast<int>(samples.size()) && n < (1 << 20))
        n *= 2;
    std::vector<float> in(n);
    for (int i = 0; i < n; ++i)
        in[i] = samples[i] * static_cast<float>(0.5 - 0.5 * std::cos(2.0 * M_PI * i / (n - 1)));
    std::vector<std::complex<float>> out(n / 2 + 1);
    fftwf_plan plan =
        fftwf_plan_dft_r2c_1d(n, in.data(), reinterpret_cast<fftwf_complex*>(out.data()), FFTW_ESTIMATE);
    fftwf_execute(plan);
    fftwf_destroy_plan(plan);

    // At 48000 Hz with n = 2048, a bin is about 23.44 Hz, so 1000 Hz falls in bin 42. The bounds
    // keep best at least 1 and at most n/2-1, so bins best-1 and best+1 exist.
    const double binHz = rate / n;
    const int first = std::max(1, static_cast<int>(minHz / binHz));
    const int last = std::min(n / 2 - 1, static_cast<int>(maxHz / binHz));
    int best = first;
    for (int k = first; k <= last; ++k)
        if (std::abs(out[k]) > std::abs(out[best]))
            best = k;
    // The 1e-20 keeps the log finite for an empty bin. With equal neighbours a and c, the shift is
    // 0.
    const double a = std::log(std::abs(out[best - 1]) + 1e-20);
    const double b = std::log(std::abs(out[best]) + 1e-20);
    const double c = std::log(std::abs(out[best + 1]) + 1e-20);
    const double denominator = a - 2.0 * b + c;
    const double shift = denominator != 0.0 ? 0.5 * (a - c) / denominator : 0.0;
    return (best + shift) * binHz;
}

double zeroCrossingFrequency(const std::vector<float>& samples, double rate)
{
    double firstCrossing = -1.0;
    double lastCrossing = -1.0;
    int crossings = 0;
    for (size_t i = 1; i < samples.size(); ++i) {
        if (samples[i - 1] < 0.0f && samples[i] >= 0.0f) {
            // Linear interpolation: -0.2 followed by 0.6 crosses zero a quarter of the way, at
            // i-1+0.25.
            const double fraction = samples[i - 1] / static_cast<double>(samples[i - 1] - samples[i]);
            const double at = static_cast<double>(i - 1) + fraction;
            if (firstCrossing < 0.0)
                firstCrossing = at;
            lastCrossing = at;
            ++crossings;
        }
    }
    if (crossings < 2)
        return 0.0;
    // The span between the first and last crossing holds crossings-1 periods: 11 crossings spread
    // over 1000 samples at 48000 Hz give 10*48000/1000 = 480 Hz.
    return (crossings - 1) * rate / (lastCrossing - firstCrossing);
}

double rms(const std::vector<float>& samples)
{
    if (samples.empty())
        return 0.0;
    double sum = 0.0;
    for (float s : samples)
        sum += static_cast<double>(s) * s;
    return std::sqrt(sum / samples.size());
}

namespace {

// The amplitude at hz of the samples, each weighted by weight(i, n) (a window):
// a Goertzel filter whose sum is scaled by the weights' sum.
template <typename Weight>
double weightedToneAmplitude(const std::vector<float>& samples, double rate, double hz, Weight&& weight)
{
    const double coefficient = 2.0 * std::cos(2.0 * M_PI * hz / rate);
    const size_t n = samples.size();
    double s1 = 0.0;
    double s2 = 0.0;
    double weights = 0.0;
    for (size_t i = 0; i < n; ++i) {
        const double w = weight(i, n);
        weights += w;
        const double s0 = w * samples[i] + coefficient * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    const double power = s1 * s1 + s2 * s2 - coefficient * s1 * s2;
    // Scaling by 2/weights turns the sum into peak amplitude: with unit weights, a unit sine at hz
    // sums to about n/2, which gives 1.
    return weights > 0 ? 2.0 * std::sqrt(std::max(0.0, power)) / weights : 0.0;
}

} // namespace

double toneAmplitude(const std::vector<float>& samples, double rate, double hz)
{
    return weightedToneAmplitude(samples, rate, hz, [](size_t, size_t) { return 1.0; });
}

namespace {

bool hasDropOut(const std::vector<float>& samples, long maxQuiet)
{
    long quiet = 0;
    for (float x : samples) {
        // Counts consecutive samples at or below kDropOutLevel and resets at each louder one.
        quiet = std::fabs(x) <= kDropOutLevel ? quiet + 1 : 0;
        if (quiet > maxQuiet)
            return true;
    }
    return false;
}

// The amplitude at hz of a Hann-windowed stretch: a tone far from hz leaks
// nothing into it, and one a few hertz off loses nothing.
double windowedToneAmplitude(const std::vector<float>& samples, double rate, double hz)
{
    return weightedToneAmplitude(samples, rate, hz, [](size_t i, size_t n) {
        return 0.5 - 0.5 * std::cos(2.0 * M_PI * double(i) / double(n));
    });
}

} // namespace

double typicalToneAmplitude(const std::vector<float>& samples, double rate, double hz, long chunkSize)
{
    std::vector<double> amplitudes;
    // Only whole chunks count, so a trailing remainder is skipped; with chunkSize 0 or less no
    // chunk is taken, and the result is 0. rate/1000 allows 48 quiet samples at 48000 Hz.
    for (long at = 0; chunkSize > 0 && at + chunkSize <= long(samples.size()); at += chunkSize) {
        const std::vector<float> chunk = slice(samples, at, at + chunkSize);
        if (!hasDropOut(chunk, long(rate / 1000)))
            amplitudes.push_back(windowedToneAmplitude(chunk, rate, hz));
    }
    if (amplitudes.empty())
        return 0.0;
    // With an even count this takes the upper middle value: of 4 amplitudes, the third smallest.
    auto middle = amplitudes.begin() + amplitudes.size() / 2;
    std::nth_element(amplitudes.begin(), middle, amplitudes.end());
    return *middle;
}

std::vector<float> activeSection(const std::vector<float>& samples, float threshold, double trim)
{
    const auto loud = [threshold](float s) { return std::fabs(s) > threshold; };
    const auto first = std::find_if(samples.begin(), samples.end(), loud);
    if (first == samples.end())
        return {};
    // base() of the reverse iterator points one past the last loud sample. A length of 1000 with
    // trim 0.1 cuts 100 at each end.
    const auto last = std::find_if(samples.rbegin(), samples.rend(), loud).base();
    const long length = last - first;
    const long cut = static_cast<long>(length * std::clamp(trim, 0.0, 0.5));
    return std::vector<float>(first + cut, last - cut);
}

Span UnbrokenWatch::update(const std::vector<float>& samples)
{
    // m_seen persists, so each call resumes after the samples already seen; the vector must keep
    // its earlier samples in place.
    for (; m_seen < long(samples.size()); ++m_seen) {
        if (std::fabs(samples[size_t(m_seen)]) <= m_quietLevel)
            continue;
        // m_seen - end counts the quiet samples since the last loud one: with end 10 and the next
        // loud sample at 15 that is 5, which starts a new stretch when maxQuiet is 4.
        if (m_current.begin < 0 || m_seen - m_current.end > m_maxQuiet)
            m_current.begin = m_seen;
        m_current.end = m_seen + 1;
        if (m_current.size() > m_longest.size())
            m_longest = m_current;
    }
    return m_longest;
}

Span longestUnbroken(const std::vector<float>& samples, float quietLevel, long maxQuiet)
{
    return UnbrokenWatch(quietLevel, maxQuiet).update(samples);
}

DropOuts dropOuts(const std::vector<float>& samples, float soundLevel, float quietLevel, long shortest,
                  long longDrop)
{
    DropOuts drops;
    const long size = static_cast<long>(samples.size());
    long i = 0;
    while (i < size && std::fabs(samples[i]) < soundLevel)
        ++i;
    if (i == size)
        return drops;
    drops.firstSound = i;
    long quiet = 0;
    // i is the loud sample that ends the run, or size at the end, so i - quiet is where the run
    // began. Runs shorter than shortest are dropped.
    const auto endQuiet = [&] {
        if (quiet >= shortest) {
            ++drops.count;
            drops.atLeast += quiet >= longDrop ? 1 : 0;
            if (quiet > drops.longest) {
                drops.longest = quiet;
                drops.longestAt = i - quiet;
            }
            drops.total += quiet;
        }
        quiet = 0;
    };
    for (; i < size; ++i) {
        if (std::fabs(samples[i]) <= quietLevel)
            ++quiet;
        else
            endQuiet();
    }
    // A quiet run that lasts to the end is counted too.
    endQuiet();
    return drops;
}

std::vector<float> slice(const std::vector<float>& samples, long begin, long end)
{
    const long size = static_cast<long>(samples.size());
    // begin is clamped first so end never falls before it: slice of 10 samples from 8 to 3 is
    // empty.
    begin = std::clamp(begin, 0L, size);
    end = std::clamp(end, begin, size);
    return std::vector<float>(samples.begin() + begin, samples.begin() + end);
}

} // namespace tone
