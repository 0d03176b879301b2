#include "KernelCases.h"

#include "engine/dsp/CFastFIR.h"
#include "engine/dsp/CFractResampler.h"
#include "engine/dsp/DecimateBy2.h"
#include "engine/dsp/PhasorOscillator.h"

#include <random>

namespace {
// The x86-64-v3 and v4 clones may fuse multiply-adds and sum across vector lanes in
// another order than the default clone, so their floats may differ in the last bits; the
// classes around the kernels also call libm and FFTW, which pick processor-specific
// versions of their own. 1e-5 of the peak is about 80 float steps there: well above
// those roundings (the largest seen, the oscillator's, whose phasor runs on from run to
// run, is under 1e-6), well below what a fault gives (a wrong tap, a lost or swapped
// sample moves the outputs by a sizeable part of the signal).
constexpr double kRounding = 1e-5;
// Where every operation is exact whatever its order or fusing.
constexpr double kExact = 0.0;

// Whole runs of the kernels' loops, their tails, blocks shorter than a run or a vector;
// the odd lengths leave a sample waiting in the decimators.
const std::vector<int> kBlocks = {1000, 37, 5, 64, 1, 2051};

// I and Q of count samples drawn from distribution with a fixed seed.
template <class Distribution> std::vector<Complex> draw(int count, unsigned seed, Distribution distribution)
{
    std::mt19937 random(seed);
    std::vector<Complex> out(count);
    for (Complex& sample : out) {
        const float i = float(distribution(random));
        sample = Complex(i, float(distribution(random)));
    }
    return out;
}

std::vector<Complex> noise(int count, unsigned seed)
{
    return draw(count, seed, std::uniform_real_distribution<float>(-1.0f, 1.0f));
}

// Sums and products of a few of these with 3 and 1/8 stay exact in float.
std::vector<Complex> wholeNumbers(int count, unsigned seed)
{
    return draw(count, seed, std::uniform_int_distribution<int>(-1000, 1000));
}

void append(std::vector<float>& out, const Complex* samples, int count)
{
    const float* values = reinterpret_cast<const float*>(samples);
    out.insert(out.end(), values, values + 2 * count);
}

std::vector<float> mixed()
{
    PhasorOscillator oscillator;
    oscillator.SetFrequency(1234.5, 48000.0);
    std::vector<float> out;
    unsigned seed = 1;
    for (int count : kBlocks) {
        std::vector<Complex> x = noise(count, seed++);
        oscillator.Mix(x.data(), count);
        append(out, x.data(), count);
    }
    return out;
}

std::vector<float> mixedSplit()
{
    PhasorOscillator oscillator;
    oscillator.SetFrequency(-7020.25, 48000.0);
    std::vector<float> out;
    unsigned seed = 1;
    for (int pairs : kBlocks) {
        const std::vector<Complex> x = noise(2 * pairs, seed++);
        std::vector<Complex> even(pairs);
        std::vector<Complex> odd(pairs);
        oscillator.MixSplit(x.data(), even.data(), odd.data(), pairs);
        append(out, even.data(), pairs);
        append(out, odd.data(), pairs);
    }
    return out;
}

std::vector<float> resampled()
{
    CFractResampler resampler;
    resampler.SetMaxInputSize(4096);
    std::vector<float> out;
    unsigned seed = 1;
    for (float ratio : {1.37f, 0.71f})
        for (int count : kBlocks) {
            const std::vector<Complex> x = noise(count, seed++);
            std::vector<Complex> y(size_t(count / ratio) + 1);
            const int produced = resampler.Resample(count, ratio, x.data(), y.data());
            append(out, y.data(), produced);
        }
    return out;
}

std::vector<float> decimated(CDownConvert::CDec2&& stage, std::vector<Complex> (*input)(int, unsigned))
{
    std::vector<float> out;
    unsigned seed = 1;
    for (int count : kBlocks) {
        std::vector<Complex> x = input(count, seed++);
        const int produced = stage.DecBy2(count, x.data(), x.data());
        append(out, x.data(), produced);
    }
    return out;
}

std::vector<float> filtered()
{
    CFastFIR filter;
    filter.SetBand(-3000.0f, 5000.0f, 1000.0f, 48000.0f);
    std::vector<float> out;
    unsigned seed = 1;
    for (int count : {3000, 37, 5000}) {
        const std::vector<Complex> x = noise(count, seed++);
        std::vector<Complex> y(count + CFastFIR::kFrame - 1);
        const int produced = filter.Filter(count, x.data(), y.data());
        append(out, y.data(), produced);
    }
    return out;
}
} // namespace

const std::vector<KernelCase>& kernelCases()
{
    static const std::vector<KernelCase> cases = [] {
        using Comb = CDownConvert::CCicN3DecimateBy2;
        std::vector<KernelCase> list = {
            {"mixRuns", kRounding, mixed},
            {"mixRunsSplit", kRounding, mixedSplit},
            {"resampleBlock", kRounding, resampled},
            // splitPairs only moves floats: on whole numbers the comb after it is exact too.
            {"splitPairs+combKernel-whole-numbers", kExact, [] { return decimated(Comb(), wholeNumbers); }},
            {"combKernel", kRounding, [] { return decimated(Comb(), noise); }},
            {"halfBandKernel-11taps", kRounding,
             [] { return decimated(CDownConvert::CHalfBand11TapDecimateBy2(), noise); }},
        };
        // Each filter length is a kernel of its own, with clones of its own.
        for (int taps = 15; taps <= 51; taps += 4)
            list.push_back({"halfBandKernel-" + std::to_string(taps) + "taps", kRounding,
                            [taps] { return decimated(CDownConvert::CHalfBandDecimateBy2(taps), noise); }});
        list.push_back({"multiplySpectra", kRounding, filtered});
        return list;
    }();
    return cases;
}
