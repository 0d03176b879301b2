/*
 * Gives the AM mode a low edge fixed at 0 with a mirrored band, and turns each sample into its
 * envelope minus a running DC estimate, with the audio in the real part.
 */
#include "engine/demod/AMDemodulator.h"

#include <cmath>

AMDemodulator::AMDemodulator()
{
    minLow = 0;
    maxLow = 0;
    minHigh = 1500;
    maxHigh = 7500;
    defaultLow = 0;
    defaultHigh = 4500;
    lowEdge = 0.0f;
    highEdge = 4500.0f;
    mirrored = true;
}

float AMDemodulator::demodulate(Complex* samples, int count, SampleContext*)
{
    for (int i = 0; i < count; ++i) {
        const float re = samples[i].real();
        const float im = samples[i].imag();
        const float magnitude = std::sqrt(re * re + im * im);
        // The output y minus the previous y equals magnitude - 0.02 × previous y: a steady
        // envelope of 1 settles y at 50 and the output at 0.
        const float y = static_cast<float>(0.98 * dcState + magnitude);
        if (!std::isfinite(y)) {
            // A value that is not a number would stay in the state for good.
            samples[i] = Complex(0.0f, 0.0f);
            dcState = 0.0f;
            continue;
        }
        samples[i] = Complex(y - dcState, 0.0f);
        dcState = y;
    }
    // The last filter value, or 0 when the block's final sample was reset.
    return dcState;
}
