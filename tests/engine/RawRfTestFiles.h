#pragma once

// Builds raw-RF recordings byte by byte for the reader and player tests.

#include "engine/record/RfFormat.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <complex>

inline RfBlockHeader rawHeader(int count, float rate = 48000.0f, double centre = 145500000.0)
{
    RfBlockHeader h;
    h.hw_center = centre;
    h.rx_samplerate = rate;
    h.ddc_outrate = rate / 4;
    h.rx_offset = -12500.0f;
    h.sample_count = count;
    return h;
}

inline QByteArray headerBytes(const RfBlockHeader& h)
{
    QByteArray bytes(RfFormat::HeaderSize, '\0');
    RfFormat::encodeHeader(h, reinterpret_cast<uint8_t*>(bytes.data()));
    return bytes;
}

// A header and samples whose I part is the sample's index (Q its negation).
inline QByteArray rampBlock(const RfBlockHeader& h)
{
    QByteArray bytes = headerBytes(h);
    for (int i = 0; i < h.sample_count; ++i) {
        float iq[2] = {float(i % 32767) / 32767.0f, -float(i % 32767) / 32767.0f};
        uint8_t pair[RfFormat::BytesPerSample];
        RfFormat::floatToInt16Pair(iq, pair);
        bytes.append(reinterpret_cast<const char*>(pair), sizeof pair);
    }
    return bytes;
}

// A recording of whole blocks of blockSamples samples at rate around centre, at least
// seconds long, its sample n being signal(n) (a std::complex<float>).
template <class Signal>
inline QByteArray recordingOf(int rate, int blockSamples, double seconds, double centre, Signal signal)
{
    QByteArray bytes;
    const long total = long(seconds * rate);
    for (long n = 0; n < total;) {
        bytes += headerBytes(rawHeader(blockSamples, float(rate), centre));
        for (int i = 0; i < blockSamples; ++i, ++n) {
            const std::complex<float> sample = signal(n);
            float iq[2] = {sample.real(), sample.imag()};
            uint8_t pair[RfFormat::BytesPerSample];
            RfFormat::floatToInt16Pair(iq, pair);
            bytes.append(reinterpret_cast<const char*>(pair), sizeof pair);
        }
    }
    return bytes;
}

inline QByteArray trailerBytes(int fileNumber, int fileSamples, int totalSamples)
{
    RfTrailerBlock t;
    t.file_number = fileNumber;
    t.next_file_number = fileNumber + 1;
    t.file_samples = fileSamples;
    t.total_samples = totalSamples;
    QByteArray bytes(RfFormat::TrailerSize, '\0');
    RfFormat::encodeTrailer(t, reinterpret_cast<uint8_t*>(bytes.data()));
    return bytes;
}

inline void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
}

// A recording of blockCount ramp blocks of count samples each, made at rate around centre.
inline void writeRecording(const QString& path, int blockCount, int count, float rate, double centre)
{
    QByteArray recording;
    for (int b = 0; b < blockCount; ++b)
        recording += rampBlock(rawHeader(count, rate, centre));
    writeFile(path, recording);
}
