#pragma once

#include "engine/audio/DeviceUnderrun.h"

#include <QAudioDeviceInfo>
#include <QAudioFormat>
#include <QByteArray>
#include <QMutex>
#include <QString>
#include <QThread>
#include <QWaitCondition>

#include <atomic>

// One opening of a sound output device, on a thread of its own that alone calls Qt's
// audio output. The audio output hands it bytes to play and reads what it reports,
// and never waits on it beyond a bound: a call into the sound system that does not
// come back holds only this thread, which the audio output then leaves. Qt's
// PulseAudio back-end has such calls: its opening waits until the stream is ready and
// never looks for a stream the server failed, so it would wait for ever; the thread
// is then parked for good, holding nothing (SoundServerLoop.h). Its write, on a
// stream the server has ended, fails and returns with the sound server's lock still
// held; so the device writes no more than Qt says it has room for, and takes a
// stream whose room reads below 0 (Qt's answer once the server has ended it, for
// ever) as ended. Should the stream end between the two calls all the same, the
// thread gives the lock back and closes the output.
// The audio that comes after the device truly ran dry (DeviceUnderrun) starts a lead
// of silence ahead of it, written by this thread as it writes that audio, so that no
// block handed over meanwhile slips in without it.
class SoundDevice : public QThread
{
    Q_OBJECT
public:
    enum class State {
        Opening, // the thread opens the device
        Open,    // it plays what it is handed
        Failed,  // it could not be opened
        Ended    // the sound server ended its stream, or Qt stopped it
    };

    // leadMs: the silence written ahead of the audio that comes after the device ran dry.
    SoundDevice(const QAudioDeviceInfo& device, const QAudioFormat& format, int bufferMs, int leadMs);
    // Only once the thread has finished.
    ~SoundDevice() override;

    QString name() const { return m_name; }
    // A thread parked for good in its opening reads as a device that failed to open.
    State state() const { return m_parked.load() ? State::Failed : m_state.load(); }
    // Adds bytes to what the device is to play.
    void play(const char* data, qint64 size);
    // Forgets what the device has not taken yet.
    void dropPending();
    qint64 pendingBytes() const;
    // What the device has taken since it opened (Qt's processed time).
    qint64 processedUs() const { return m_processedUs.load(); }
    // The buffer the sound server granted, and the device's period, once open.
    int bufferMs() const { return m_bufferMs.load(); }
    int periodSize() const { return m_periodSize.load(); }
    // The device ran out of audio since the last call (and the lead went ahead of the
    // audio that came next).
    bool takeRanDry() { return m_ranDry.exchange(false); }
    // How long ago the thread last turned its loop (or started opening): a thread
    // held in the sound system stops turning it.
    qint64 msSinceAlive() const;
    // Its opening waited for a stream the server failed: the thread is parked for good
    // and holds nothing (it is never deleted).
    bool parked() const { return m_parked.load(); }
    // Waits at most ms for the device to take bytes or to change state.
    void waitForChange(int ms);
    // Asks the thread to stop the device and end.
    void close();

protected:
    void run() override;

private:
    enum class Fed {
        Playing,
        Ended,   // the stream has ended
        LockKept // a write failed, and Qt kept the server's lock (see above)
    };
    void setState(State state);
    // Writes to sink what the device has room for, then waits a while for more.
    Fed feed(class QAudioOutput& output, QIODevice* sink);
    void waitForWork(int ms);
    void markAlive();

    const QAudioDeviceInfo m_device;
    const QAudioFormat m_format;
    const QString m_name;
    const int m_requestedBufferMs;
    const int m_leadBytes;
    std::atomic<State> m_state{State::Opening};
    std::atomic<bool> m_closeRequested{false};
    std::atomic<qint64> m_processedUs{0};
    std::atomic<int> m_bufferMs{0};
    std::atomic<int> m_periodSize{0};
    std::atomic<bool> m_ranDry{false};
    std::atomic<qint64> m_aliveMs;
    std::atomic<bool> m_parked{false};
    mutable QMutex m_mutex;
    QWaitCondition m_work;    // bytes to play, or the close
    QWaitCondition m_changed; // bytes taken, or a new state
    QByteArray m_pending;     // under m_mutex
    DeviceUnderrun m_underrun{0}; // under m_mutex
    quint64 m_dropCount = 0;  // under m_mutex: the drops, so that a write in flight removes nothing new
};
