/*
 * Keeps one process-wide equalizer with a peak section per band for each stereo channel, left in
 * the real parts and right in the imaginary parts. Slider changes and process share the sections
 * under m_lock, so a gain never changes partway through a block. Turning the equalizer off leaves
 * blocks untouched while the filter state is kept.
 */
#include "engine/audio/Equalizer.h"

#include <QCoreApplication>
#include <QThread>
#include <memory>
#include <mutex>

namespace {
struct Band
{
    double frequency;
    double q;
    int startGainDb;
};
constexpr Band kBands[Equalizer::kBandCount] = {{300, 1, -3}, {1500, 3, 6}, {3500, 6, 1}, {6000, 3, 1}};
} // namespace

Equalizer* Equalizer::instance()
{
    // call_once builds it exactly once even when several threads ask at the same time, then gives
    // it the application's thread affinity, so queued slot calls run there and not on whichever
    // thread asked first.
    static std::unique_ptr<Equalizer> equalizer;
    static std::once_flag once;
    std::call_once(once, [] {
        equalizer.reset(new Equalizer);
        QCoreApplication* app = QCoreApplication::instance();
        if (app && equalizer->thread() != app->thread())
            equalizer->moveToThread(app->thread());
    });
    return equalizer.get();
}

Equalizer::Equalizer()
{
    for (int band = 0; band < kBandCount; ++band) {
        const Band& b = kBands[band];
        m_leftSections[band].initialise(BiquadSection::Peak, b.frequency / kSampleRate, b.q, b.startGainDb);
        m_rightSections[band].initialise(BiquadSection::Peak, b.frequency / kSampleRate, b.q, b.startGainDb);
    }
}

int Equalizer::bandIndex(int band)
{
    // Wraps any int, negatives included: -1 maps to the last band and kBandCount to band 0.
    return ((band % kBandCount) + kBandCount) % kBandCount;
}

int Equalizer::getBandFrequency(int band) const
{
    return static_cast<int>(kBands[bandIndex(band)].frequency);
}

int Equalizer::getBandStartGain(int band) const
{
    return kBands[bandIndex(band)].startGainDb;
}

double Equalizer::bandGain(int band) const
{
    m_lock.acquire();
    // Both channels always receive the same gain, so the left section stands for the band.
    const double gain = m_leftSections[bandIndex(band)].gainDb;
    m_lock.release();
    return gain;
}

void Equalizer::SLOT_SliderChanged(int channel, int value)
{
    const int band = bandIndex(channel);
    m_lock.acquire();
    m_leftSections[band].setGain(value);
    m_rightSections[band].setGain(value);
    m_lock.release();
}

void Equalizer::SLOT_turnOnOffEqualizer()
{
    const bool on = !m_enabled.load();
    m_enabled = on;
    emit enabledChanged(on);
}

void Equalizer::process(Complex* block, int count)
{
    // An off equalizer skips the lock and leaves the sections' state as it was.
    if (!block || count <= 0 || !m_enabled.load())
        return;
    m_lock.acquire();
    // For each sample the bands run in series, so their responses multiply.
    for (int i = 0; i < count; ++i) {
        double left = block[i].real();
        double right = block[i].imag();
        for (int band = 0; band < kBandCount; ++band) {
            left = m_leftSections[band].process(left);
            right = m_rightSections[band].process(right);
        }
        block[i] = Complex(static_cast<float>(left), static_cast<float>(right));
    }
    // A non-finite sample would otherwise silence every later block.
    for (int band = 0; band < kBandCount; ++band) {
        m_leftSections[band].restartIfNotFinite();
        m_rightSections[band].restartIfNotFinite();
    }
    m_lock.release();
}
