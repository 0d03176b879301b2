#pragma once

#include <QtGlobal>

// Whether the sound device has stopped taking audio, judged by what it has taken (its
// processed time) against the clock, without a device. A device may take its data in
// bites: a sound server renders ahead by its latency (PulseAudio's sinks by up to two
// seconds: an idle null sink took a new stream's first data only 2.0 s after it opened),
// and a sink waking from suspend or a Bluetooth sink does the same. Such a device has
// not stopped; only one that has taken nothing, while audio waited for it, for longer
// than its buffer and the server's latency account for has. Every such stretch is told
// once, when it ends, with its length. Fed and read on one thread.
class PlaybackStall
{
public:
    // The longest a sound server renders ahead (2 s), and a busy machine's late wake-up
    // of it.
    static constexpr qint64 kServerLatencyMs = 3000;

    explicit PlaybackStall(int bufferMs = 0) : m_bufferMs(bufferMs) {}

    // A device (another one, or opened again) starts at nowMs with its buffer; what it
    // takes is counted from 0. A stretch under way ends there.
    void restart(qint64 nowMs, int bufferMs);
    // At nowMs the device has taken processedUs of audio since it opened; waiting: audio
    // waits for it.
    void observe(qint64 nowMs, qint64 processedUs, bool waiting);
    // The device has stopped taking audio: what comes for it is discarded.
    bool stopped() const { return m_stoppedSinceMs >= 0; }
    // The longest the device may take nothing while audio waits for it.
    qint64 allowanceMs() const { return m_bufferMs + kServerLatencyMs; }
    // The length of a stretch in which the device took nothing that has ended since the
    // last call (it then takes audio again), once; -1 when none has.
    qint64 takeEndedStretchMs();
    // The length of the stretch under way, or -1.
    qint64 currentStretchMs(qint64 nowMs) const { return stopped() ? nowMs - m_stoppedSinceMs : -1; }

private:
    int m_bufferMs;
    qint64 m_processedUs = 0;
    qint64 m_progressMs = -1; // the last time it took audio, or had none to take
    qint64 m_stoppedSinceMs = -1;
    qint64 m_endedStretchMs = -1;
};
