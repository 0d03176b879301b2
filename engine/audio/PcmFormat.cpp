/*
 * Sets every field, since a default QAudioFormat is invalid: two channels of signed 16-bit
 * little-endian PCM.
 */
#include "engine/audio/PcmFormat.h"

QAudioFormat stereoPcm16Format(int sampleRate)
{
    QAudioFormat format;
    format.setSampleRate(sampleRate);
    format.setChannelCount(2);
    format.setSampleSize(16);
    format.setCodec(QStringLiteral("audio/pcm"));
    format.setByteOrder(QAudioFormat::LittleEndian);
    format.setSampleType(QAudioFormat::SignedInt);
    return format;
}
