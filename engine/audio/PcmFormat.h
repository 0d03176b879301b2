#pragma once

#include <QAudioFormat>

// The one sample format the program plays and records: interleaved stereo, signed
// 16-bit little-endian PCM, at the given rate.
QAudioFormat stereoPcm16Format(int sampleRate);
