/*
 * Computes the coefficients of one second-order section. Each setter stores its parameter and
 * recomputes all five coefficients. initialise also clears the delay state, and restartIfNotFinite
 * clears it only once z1 or z2 has become NaN or infinite. computeCoefficients prewarps centre
 * through a tangent and turns the gain in dB into a linear factor, then picks its formulas by
 * type. Each branch scales by n, one over the pole polynomial's first term, so the output keeps
 * weight 1 and b1, b2 are the feedback terms that process subtracts.
 */
#include "engine/audio/BiquadSection.h"

#include <cmath>

void BiquadSection::setType(int newType)
{
    type = newType;
    computeCoefficients();
}

void BiquadSection::setQ(double newQ)
{
    q = newQ;
    computeCoefficients();
}

void BiquadSection::setCentre(double newCentre)
{
    centre = newCentre;
    computeCoefficients();
}

void BiquadSection::setGain(double newGainDb)
{
    gainDb = newGainDb;
    computeCoefficients();
}

void BiquadSection::setAll(int newType, double newCentre, double newQ, double newGainDb)
{
    type = newType;
    centre = newCentre;
    q = newQ;
    gainDb = newGainDb;
    computeCoefficients();
}

void BiquadSection::initialise(int newType, double newCentre, double newQ, double newGainDb)
{
    setAll(newType, newCentre, newQ, newGainDb);
    z1 = 0.0;
    z2 = 0.0;
}

void BiquadSection::restartIfNotFinite()
{
    if (!std::isfinite(z1) || !std::isfinite(z2)) {
        z1 = 0.0;
        z2 = 0.0;
    }
}

void BiquadSection::computeCoefficients()
{
    // K prewarps the centre, e.g. centre 0.125 gives K = tan(pi/8) ≈ 0.414.
    const double K = std::tan(M_PI * centre);
    const double K2 = K * K;
    // Only the gain's magnitude enters V, e.g. 6 dB gives V ≈ 1.995; its sign chooses between the
    // boost and cut formulas below.
    const double V = std::pow(10.0, std::fabs(gainDb) / 20.0);
    const double Q = q;
    const double sqrt2 = std::sqrt(2.0);
    const double sqrt2V = std::sqrt(2.0 * V);
    double n = 0.0;

    switch (type) {
    case LowPass:
        n = 1.0 / (1.0 + K / Q + K2);
        a0 = K2 * n;
        a1 = 2.0 * a0;
        a2 = a0;
        b1 = 2.0 * (K2 - 1.0) * n;
        b2 = (1.0 - K / Q + K2) * n;
        break;
    case HighPass:
        n = 1.0 / (1.0 + K / Q + K2);
        a0 = n;
        a1 = -2.0 * a0;
        a2 = a0;
        b1 = 2.0 * (K2 - 1.0) * n;
        b2 = (1.0 - K / Q + K2) * n;
        break;
    case BandPass:
        n = 1.0 / (1.0 + K / Q + K2);
        a0 = K / Q * n;
        a1 = 0.0;
        a2 = -a0;
        b1 = 2.0 * (K2 - 1.0) * n;
        b2 = (1.0 - K / Q + K2) * n;
        break;
    // a0 = a2 and a1 place both zeros on the unit circle at the centre, so that frequency is
    // removed.
    case Notch:
        n = 1.0 / (1.0 + K / Q + K2);
        a0 = (1.0 + K2) * n;
        a1 = 2.0 * (K2 - 1.0) * n;
        a2 = a0;
        b1 = a1;
        b2 = (1.0 - K / Q + K2) * n;
        break;
    case Peak:
        // Boost and cut swap the V-scaled K/Q term between numerator and denominator, so the gain
        // at the centre is V or 1/V; -3 dB gives about 0.708.
        if (gainDb >= 0.0) {
            n = 1.0 / (1.0 + K / Q + K2);
            a0 = (1.0 + V * K / Q + K2) * n;
            a1 = 2.0 * (K2 - 1.0) * n;
            a2 = (1.0 - V * K / Q + K2) * n;
            b1 = a1;
            b2 = (1.0 - K / Q + K2) * n;
        } else {
            n = 1.0 / (1.0 + V * K / Q + K2);
            a0 = (1.0 + K / Q + K2) * n;
            a1 = 2.0 * (K2 - 1.0) * n;
            a2 = (1.0 - K / Q + K2) * n;
            b1 = a1;
            b2 = (1.0 - V * K / Q + K2) * n;
        }
        break;
    // Shelves ignore q and use a fixed sqrt2 term; the cut branch swaps numerator and denominator
    // so that it inverts the matching boost.
    case LowShelf:
        if (gainDb >= 0.0) {
            n = 1.0 / (1.0 + sqrt2 * K + K2);
            a0 = (1.0 + sqrt2V * K + V * K2) * n;
            a1 = 2.0 * (V * K2 - 1.0) * n;
            a2 = (1.0 - sqrt2V * K + V * K2) * n;
            b1 = 2.0 * (K2 - 1.0) * n;
            b2 = (1.0 - sqrt2 * K + K2) * n;
        } else {
            n = 1.0 / (1.0 + sqrt2V * K + V * K2);
            a0 = (1.0 + sqrt2 * K + K2) * n;
            a1 = 2.0 * (K2 - 1.0) * n;
            a2 = (1.0 - sqrt2 * K + K2) * n;
            b1 = 2.0 * (V * K2 - 1.0) * n;
            b2 = (1.0 - sqrt2V * K + V * K2) * n;
        }
        break;
    case HighShelf:
        if (gainDb >= 0.0) {
            n = 1.0 / (1.0 + sqrt2 * K + K2);
            a0 = (V + sqrt2V * K + K2) * n;
            a1 = 2.0 * (K2 - V) * n;
            a2 = (V - sqrt2V * K + K2) * n;
            b1 = 2.0 * (K2 - 1.0) * n;
            b2 = (1.0 - sqrt2 * K + K2) * n;
        } else {
            n = 1.0 / (V + sqrt2V * K + K2);
            a0 = (1.0 + sqrt2 * K + K2) * n;
            a1 = 2.0 * (K2 - 1.0) * n;
            a2 = (1.0 - sqrt2 * K + K2) * n;
            b1 = 2.0 * (K2 - V) * n;
            b2 = (V - sqrt2V * K + K2) * n;
        }
        break;
    default:
        break;
    }
}
