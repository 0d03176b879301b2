#pragma once

// A carrier whose amplitude follows a 1 kHz tone, as receivers hear an AM station:
// shared by the test receiver and the recordings the tests write, so that a channel
// on it hears the same tone live and played back.

#include <cmath>
#include <complex>

namespace amsignal {

constexpr double kToneHz = 1000;

// Sample n of a carrier of amplitude at offsetHz from the centre, sampled at rate,
// modulated at depth (0: a plain carrier, which an AM channel hears as silence).
inline std::complex<float> sample(long n, int rate, double offsetHz, double depth, double amplitude = 0.1)
{
    const double t = double(n) / rate;
    const double envelope = amplitude * (1.0 + depth * std::cos(2 * M_PI * kToneHz * t));
    return std::polar(float(envelope), float(2 * M_PI * std::fmod(offsetHz * t, 1.0)));
}

} // namespace amsignal
