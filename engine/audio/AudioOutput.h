#pragma once

#include "engine/audio/AudioMixdown.h"
#include "engine/audio/PlaybackBuffering.h"
#include "engine/audio/PlaybackStall.h"
#include "engine/audio/SoundSystemStamp.h"

#include <QAudioDeviceInfo>
#include <QAudioFormat>
#include <QElapsedTimer>
#include <QMutex>
#include <QString>
#include <QThread>
#include <atomic>
#include <memory>
#include <optional>
#include <vector>

class SampleFifo;
class SoundDevice;

// The thread that plays the receiver's audio. It takes stereo blocks from the audio
// queue (channel 0 in the real parts, channel 1 in the imaginary parts), runs the
// equalizer, mixes them down (AudioMixdown) and hands 48000 Hz 16-bit stereo frames to
// the sound device, one block once the device has taken the one before.
//
// The sound server is a peer: the device and the server come and go. The device is
// looked up again before each opening (the system's default, followed while it plays,
// when no device was asked for or the one asked for has gone), opened at the first
// block with a buffer sized from the blocks and the receiver's fetch
// (PlaybackBuffering) while a device opened as the thread started keeps the server
// awake, and opened anew when the server has ended its stream; the blocks start a
// margin of silence ahead of the device after it opens and after it truly runs dry
// (DeviceUnderrun: never because the server took its queue early). Each opening runs
// on a thread of its own (SoundDevice), so that no call into the sound system holds
// this thread, or the window's, beyond a bound.
// A device that takes its audio in bites is not a stopped one: audio is discarded only
// while the device has taken nothing for longer than its buffer and the server's
// latency account for (PlaybackStall), and each such stretch is logged once with its
// length. Without a device that can play, the thread keeps draining its queue,
// discarding the audio, so that nothing upstream stalls; it logs that once, and once
// when the sound plays again, and looks for a device at a pace that backs off to a few
// seconds, and a little after Qt's sound system has connected to a server again (the
// devices are listed again only once the sound system has changed: SoundSystemStamp). An
// opening the server does not answer is waited for before the next, and an opening
// whose stream the server failed leaves its thread parked for good (SoundServerLoop.h).
class AudioOutput : public QThread
{
    Q_OBJECT
public:
    static constexpr int kSampleRate = AudioMixdown::kSampleRate;
    // The longest a stop waits for the thread.
    static constexpr unsigned long kStopBoundMs = 3000;

    // An empty deviceName takes the system's default output, otherwise the first device
    // whose name contains deviceName and that supports the format (none: no sound).
    AudioOutput(const QString& deviceName, SampleFifo* audioQueue, QObject* parent = nullptr);
    // Stops the thread (stop). Its owner destroys it only once the thread has ended:
    // Qt ends the process when a running thread's object is destroyed.
    ~AudioOutput() override;

    int getSampleRate() const { return kSampleRate; }
    void prepare() {}
    void setFrameLength(int) {}

    void mute() { m_mixdown.setMuted(true); }
    void unmute() { m_mixdown.setMuted(false); }
    // The mix as it stands (balance weights, volume, mute).
    const AudioMixdown& mixdown() const { return m_mixdown; }
    // Ends run at its next turn, waking it if it waits for audio.
    void requestStop();
    // requestStop, then waits for the thread at most boundMs; false (and logged) when it
    // still runs, held in the sound system or a call that does not return: the object
    // and its audio queue must then stay alive.
    bool stop(unsigned long boundMs = kStopBoundMs);

    // No channel is on: blocks are taken and discarded. Written by the mixing thread.
    std::atomic<bool> noChannel{false};
    // What one receiver fetch brings, in ms of audio, for the device's first buffer.
    // Written by the mixing thread.
    void setFetchMs(int ms) { m_fetchMs = ms; }

    // The device the output plays on, or would open now (empty name when none supports
    // the format); the first answer waits a while for the sound system.
    QString deviceName() const;
    const QAudioFormat& format() const { return m_format; }
    // Blocks handed to the device and blocks dropped (no channel, no device, a
    // device that stopped taking them); blocks taken is their sum.
    qint64 blocksPlayed() const { return m_blocksPlayed.load(); }
    qint64 blocksDiscarded() const { return m_blocksDiscarded.load(); }
    qint64 blocksTaken() const { return m_blocksPlayed.load() + m_blocksDiscarded.load(); }
    // How often the device played on ran out of audio (each time the blocks then start
    // a lead of silence ahead of it).
    qint64 runsDry() const { return m_runsDry.load(); }
    // How often the devices were listed for a device to play on until one was found
    // (each listing reloads ALSA's configuration).
    qint64 firstLooks() const { return m_firstLooks.load(); }
    // The changes of Qt's engine's connections (SoundServerLoop::changes) the thread
    // has followed: the pause before its next opening runs from when it did.
    unsigned serverChangesFollowed() const { return m_loopChanges.load(); }
    // The sound device's buffer as last opened (0 before).
    int deviceBufferMs() const { return m_deviceBufferMs.load(); }
    // The silence the blocks start ahead of the device as last opened, after it opens or
    // runs dry (0 before): that much more delay waits before it, that is no surplus.
    int leadMs() const { return m_leadMs.load(); }

public slots:
    void audioRewind(int nsec) { m_mixdown.requestRewind(nsec); }
    void setBalance(double value) { m_mixdown.setBalance(value); }
    void setVolumePrct(int prct) { m_mixdown.setVolumePercent(prct); }

protected:
    void run() override;

private:
    // The first look at the devices (when first asked for the device's name, or at the
    // first opening), under m_choiceMutex: logs each device tried.
    void chooseDevice() const;
    // The device to open now: the one asked for, or the system's default.
    QAudioDeviceInfo lookUpDevice() const;
    // Keeps a device: replaces one the server ended, that failed to open or does not
    // answer, follows the system's default, and ends the devices it left.
    void tendDevices();
    // Whether there is a device (open or opening) for the blocks of count samples,
    // opening one when none is.
    bool prepareDevice(int count);
    SoundDevice* openDevice(const QAudioDeviceInfo& info, const PlaybackBuffering& buffering);
    // A device opened as the thread starts (once the sound system answers), and never
    // played on: it keeps the sound server awake, so that the device opened at the
    // first block is not taken in one long bite (an idle sink renders seconds ahead,
    // and takes a new stream's first audio only when it next wakes).
    void openWarmDevice();
    // The device became the one played on.
    void useDevice(SoundDevice* device);
    // Asks a device to end; it is deleted once its thread has ended (at the thread's end,
    // one still held in the sound system is left to it).
    void retire(SoundDevice* device);
    void reapRetired(bool finalPass);
    int heldDevices() const;
    // A retired device still opens: the server has not answered it.
    bool openingAwaited() const;
    // No retired device is held in the sound system or awaits its opening's answer.
    bool soundSystemAnswers() const;
    // The next opening after a short pause, or after a failure at the pace in force,
    // which the failure doubles.
    void scheduleOpening(bool afterFailure);
    // Puts the next opening a little after Qt's engine connects to a server or gives
    // one up.
    void followServerChanges();
    // Waits a slice for the device to take what it holds, and judges whether it stopped.
    void waitOnDevice();
    void observeDevice(bool waiting);
    // A stretch in which the device took nothing ends with that device.
    void endStall();
    void tellEndedStretch();
    // Hands a block of frames to the device (or keeps it as the newest while the device
    // takes nothing).
    void play(const std::vector<int16_t>& frames, qint64 gapMs);
    void discard();
    void tellNoDevice(const QString& why);
    void tellPlaying();
    qint64 now() const { return m_clock.elapsed(); }

    std::atomic<bool> m_stopRequested{false};
    SampleFifo* m_audioQueue;
    const QAudioFormat m_format;
    const QString m_requestedName;
    AudioMixdown m_mixdown;
    std::atomic<int> m_fetchMs{0};

    // The device chosen or in use, read by any thread.
    mutable QMutex m_choiceMutex;
    mutable bool m_chosen = false;
    mutable bool m_choiceFound = false; // a device matched the name asked for
    mutable QString m_deviceName;
    mutable std::optional<SoundSystemStamp> m_fruitlessLook; // the last look that found none
    mutable std::atomic<qint64> m_firstLooks{0};

    // Used by run() only.
    QElapsedTimer m_clock;
    SoundDevice* m_device = nullptr;      // played on
    SoundDevice* m_replacement = nullptr; // opening to replace it
    SoundDevice* m_warm = nullptr;        // see openWarmDevice
    struct Retired
    {
        SoundDevice* device;
        qint64 sinceMs;
        bool held; // it has not ended within a bound
    };
    std::vector<Retired> m_retired;
    std::unique_ptr<PlaybackBuffering> m_buffering; // for the blocks' length and the fetch in force
    int m_blockLength = 0;
    int m_bufferingFetchMs = 0;
    PlaybackStall m_stall;
    qint64 m_deviceSinceMs = 0;      // when the device in use started opening
    qint64 m_replacementSinceMs = 0; // and its replacement
    bool m_deviceAnnounced = false;  // its opening logged
    qint64 m_nextOpeningMs = 0;
    qint64 m_retryMs = 0;
    qint64 m_lastBlockMs = 0;
    int m_parkedDevices = 0;
    qint64 m_nextDefaultLookMs = 0;
    qint64 m_nextEventsMs = 0;
    bool m_noDeviceTold = false;
    qint64 m_discardedInStall = 0;
    qint64 m_previousGapMs = 0; // between the block last handed to the device and the one before

    std::atomic<unsigned> m_loopChanges{0};
    std::atomic<qint64> m_blocksPlayed{0};
    std::atomic<qint64> m_blocksDiscarded{0};
    std::atomic<qint64> m_runsDry{0};
    std::atomic<int> m_deviceBufferMs{0};
    std::atomic<int> m_leadMs{0};
};
