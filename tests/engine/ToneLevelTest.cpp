// The sound tests judge a tone's level by tone::typicalToneAmplitude over what a
// sink played: a busy machine's gaps (silence) and jumps in phase (blocks dropped
// to bound the delay) must not move it, and another tone must not leak into it.
#include "ToneAnalysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

constexpr double kRate = 48000;
constexpr double kToneHz = 1000;

// A second of the tone at amplitude 0.5, with every period-th stretch either
// silent for gap samples or restarted at another phase.
std::vector<float> secondOfTone(double hz, long period, long gap, bool phaseJumps)
{
    std::vector<float> samples;
    double phase = 0;
    for (long i = 0; i < long(kRate); ++i) {
        if (period > 0 && i % period == 0 && i > 0) {
            if (phaseJumps)
                phase += 2.1; // about 120 degrees
            else
                samples.insert(samples.end(), size_t(gap), 0.0f);
        }
        samples.push_back(0.5f * float(std::sin(2 * M_PI * hz * double(i) / kRate + phase)));
    }
    return samples;
}

} // namespace

TEST(ToneLevel, GapsAndPhaseJumpsLeaveTheLevelAndAnotherToneLeaksNothing)
{
    struct Case
    {
        const char* what;
        std::vector<float> samples;
        double hz;
        double expected;
    };
    const Case cases[] = {
        {"a clean tone", secondOfTone(kToneHz, 0, 0, false), kToneHz, 0.5},
        {"a tone 3 Hz off", secondOfTone(kToneHz + 3, 0, 0, false), kToneHz, 0.5},
        {"a gap of 10 ms every 50 ms", secondOfTone(kToneHz, 2400, 480, false), kToneHz, 0.5},
        {"a phase jump every 50 ms", secondOfTone(kToneHz, 2400, 0, true), kToneHz, 0.5},
        {"a tone 500 Hz away", secondOfTone(kToneHz + 500, 0, 0, false), kToneHz, 0.0},
        {"silence", std::vector<float>(size_t(kRate), 0.0f), kToneHz, 0.0},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(tone::typicalToneAmplitude(c.samples, kRate, c.hz), c.expected, 0.005) << c.what;
}
