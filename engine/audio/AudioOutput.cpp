#include "engine/audio/AudioOutput.h"

#include "core/QLogger.h"
#include "core/ThreadStop.h"
#include "engine/SampleFifo.h"
#include "engine/audio/Equalizer.h"
#include "engine/audio/PcmFormat.h"
#include "engine/audio/SoundDevice.h"
#include "engine/audio/SoundServerLoop.h"
#include "engine/audio/SoundSystem.h"
#include "engine/audio/SoundSystemStamp.h"

#include <QCoreApplication>
#include <QDebug>
#include <algorithm>
#include <complex>
#include <cstdlib>

namespace {
// The longest wait for an audio block: requestStop ends it at once, so it only bounds how
// long the thread's own events wait while no audio comes.
constexpr int kQueueWaitMs = 100;
// How often the thread serves its own events.
constexpr qint64 kEventsEveryMs = 1000;
// The slices in which the thread waits for the device to take a block.
constexpr int kDeviceWaitMs = 10;
// A device that has not opened, or whose thread has not turned, within this long is held
// in the sound system: it is left, and another is opened once it has opened, failed or
// been parked (an opening the server does not answer is one the next would wait behind).
constexpr qint64 kOpenBoundMs = 5000;
constexpr qint64 kAnswerBoundMs = 5000;
// The time between two openings while none can play, doubled after each that could
// not, up to the longest; and between two looks at which device the system plays on.
constexpr qint64 kRetryMs = 500;
constexpr qint64 kLongestRetryMs = 4000;
constexpr qint64 kDeviceLookMs = 500;
// A device opened as the thread starts is ended when no block has come for this long.
constexpr qint64 kWarmIdleMs = 10000;
// A device asked to end is waited for this long before its thread is left running; at
// the thread's end, all of them together this long.
constexpr qint64 kRetireBoundMs = 2000;
constexpr qint64 kFinalRetireBoundMs = 1000;
// Device threads held in the sound system before the output opens no more, and threads
// parked for good (each an opening the server failed) before it opens no more for the
// run: a server that lets each opening's request time out costs a thread every 30 s.
constexpr int kMostHeldDevices = 4;
constexpr int kMostParkedDevices = 32;
} // namespace

AudioOutput::AudioOutput(const QString& deviceName, SampleFifo* audioQueue, QObject* parent)
    : QThread(parent), m_audioQueue(audioQueue), m_format(stereoPcm16Format(kSampleRate)),
      m_requestedName(deviceName)
{
    // The equalizer lives in the thread that builds the audio output (the GUI
    // thread), so that its queued gain changes are delivered there.
    Equalizer::instance();
    // The sound system starts on its own thread; the devices are looked at once it answers.
    SoundSystem::ready();
}

AudioOutput::~AudioOutput()
{
    stop();
}

void AudioOutput::requestStop()
{
    m_stopRequested = true;
    m_audioQueue->wakeConsumer();
}

bool AudioOutput::stop(unsigned long boundMs)
{
    return endThreadWithin(
        this, boundMs,
        QStringLiteral("AudioOutput::stop() the audio output thread did not end within %1 ms").arg(boundMs),
        [this] { requestStop(); });
}

QString AudioOutput::deviceName() const
{
    QMutexLocker lock(&m_choiceMutex);
    if (!m_chosen)
        chooseDevice();
    return m_deviceName;
}

void AudioOutput::chooseDevice() const
{
    if (!SoundSystem::ready(SoundSystem::kFirstAnswerBoundMs))
        return;
    const bool firstLook = !m_chosen;
    m_chosen = true;
    ++m_firstLooks;
    // Without a name the system's default output is taken when it can play the
    // format: Qt lists the sound server's default after a row of ALSA plug-in
    // devices, so "the first in the list" would bypass the server's own routing.
    QList<QAudioDeviceInfo> devices = QAudioDeviceInfo::availableDevices(QAudio::AudioOutput);
    if (m_requestedName.isEmpty()) {
        const QAudioDeviceInfo preferred = QAudioDeviceInfo::defaultOutputDevice();
        if (!preferred.isNull())
            devices.prepend(preferred);
    }
    for (const QAudioDeviceInfo& device : devices) {
        if (firstLook)
            QLogger::logTrace(LogModule,
                              QStringLiteral("AudioOutput() Testing device name:") + device.deviceName());
        const bool nameMatches = m_requestedName.isEmpty() || device.deviceName().contains(m_requestedName);
        if (nameMatches && device.isFormatSupported(m_format)) {
            m_choiceFound = true;
            m_deviceName = device.deviceName();
            QLogger::logTrace(LogModule, QStringLiteral("AudioOutput() using name:") + m_deviceName);
            return;
        }
    }
}

QAudioDeviceInfo AudioOutput::lookUpDevice() const
{
    // Never waits here for a sound system that has not answered yet.
    if (!SoundSystem::ready())
        return {};
    {
        QMutexLocker lock(&m_choiceMutex);
        // Until a look has found a device (none may play before the sound server
        // starts), each look is a first one, made once the sound system has changed.
        if (!m_choiceFound) {
            const SoundSystemStamp stamp = SoundSystemStamp::now();
            if (m_fruitlessLook && !stamp.mayDifferFrom(*m_fruitlessLook))
                return {};
            chooseDevice();
            if (!m_choiceFound) {
                m_fruitlessLook = stamp;
                return {};
            }
        }
    }
    if (!m_requestedName.isEmpty()) {
        for (const QAudioDeviceInfo& device : QAudioDeviceInfo::availableDevices(QAudio::AudioOutput))
            if (device.deviceName().contains(m_requestedName) && device.isFormatSupported(m_format))
                return device;
    }
    // The system's default, when no device was asked for or the one asked for has gone.
    const QAudioDeviceInfo preferred = QAudioDeviceInfo::defaultOutputDevice();
    if (!preferred.isNull() && preferred.isFormatSupported(m_format))
        return preferred;
    for (const QAudioDeviceInfo& device : QAudioDeviceInfo::availableDevices(QAudio::AudioOutput))
        if (device.isFormatSupported(m_format))
            return device;
    return {};
}

SoundDevice* AudioOutput::openDevice(const QAudioDeviceInfo& info, const PlaybackBuffering& buffering)
{
    auto* device = new SoundDevice(info, m_format, buffering.bufferMs(), buffering.leadMs());
    device->start(QThread::HighestPriority);
    // Told once while none can play, not at each try.
    if (!m_noDeviceTold)
        QLogger::logDebug(LogModule,
                          QStringLiteral("AudioOutput::run() opening the sound output on ") + info.deviceName());
    return device;
}

void AudioOutput::useDevice(SoundDevice* device)
{
    if (m_device != nullptr)
        retire(m_device);
    m_device = device;
    m_deviceSinceMs = now();
    m_deviceAnnounced = false;
    m_deviceBufferMs = m_buffering->bufferMs();
    m_leadMs = m_buffering->leadMs();
    m_buffering->opened();
    m_stall.restart(now(), m_buffering->bufferMs());
    QMutexLocker lock(&m_choiceMutex);
    m_deviceName = device->name();
}

void AudioOutput::retire(SoundDevice* device)
{
    device->close();
    m_retired.push_back({device, now(), false});
}

void AudioOutput::reapRetired(bool finalPass)
{
    for (auto it = m_retired.begin(); it != m_retired.end();) {
        if (it->device->isFinished()) {
            delete it->device;
            it = m_retired.erase(it);
            continue;
        }
        if (it->device->parked()) {
            // Its thread and object are left to it; it holds nothing.
            ++m_parkedDevices;
            QLogger::logError(LogModule,
                              QStringLiteral("AudioOutput::run() the sound server failed a stream as it "
                                             "opened, its thread is parked for good"));
            it = m_retired.erase(it);
            continue;
        }
        if (!it->held && now() - it->sinceMs > kRetireBoundMs) {
            // Held in the sound system: no device is opened while too many are.
            it->held = true;
            QLogger::logError(LogModule,
                              QStringLiteral("AudioOutput::run() a sound device does not close, its "
                                             "thread is held in the sound system"));
        }
        if (finalPass) {
            // Its thread and object are left to it.
            QLogger::logError(LogModule,
                              QStringLiteral("AudioOutput::run() a sound device's thread is left"));
            it = m_retired.erase(it);
            continue;
        }
        ++it;
    }
}

int AudioOutput::heldDevices() const
{
    return int(std::count_if(m_retired.begin(), m_retired.end(), [](const Retired& r) { return r.held; }));
}

bool AudioOutput::openingAwaited() const
{
    return std::any_of(m_retired.begin(), m_retired.end(),
                       [](const Retired& r) { return r.device->state() == SoundDevice::State::Opening; });
}

bool AudioOutput::soundSystemAnswers() const
{
    return heldDevices() < kMostHeldDevices && !openingAwaited();
}

void AudioOutput::scheduleOpening(bool afterFailure)
{
    m_nextOpeningMs = now() + (afterFailure ? m_retryMs : kRetryMs);
    if (afterFailure)
        m_retryMs = std::min(2 * m_retryMs, kLongestRetryMs);
}

void AudioOutput::followServerChanges()
{
    // Qt's engine began a connection to a server or gave one up: the next opening
    // comes a little after (never while the engine is at it), at the first pace again.
    // Followed at every turn, so that a change long before the first block delays
    // nothing.
    const unsigned changes = SoundServerLoop::changes();
    if (changes == m_loopChanges)
        return;
    m_loopChanges = changes;
    m_retryMs = kRetryMs;
    m_nextOpeningMs = now() + kRetryMs;
}

void AudioOutput::openWarmDevice()
{
    const QAudioDeviceInfo info = lookUpDevice();
    if (!info.isNull())
        m_warm = openDevice(info, PlaybackBuffering(0));
}

void AudioOutput::tendDevices()
{
    reapRetired(false);
    // Once the device played on is open, or when it cannot be, or no channel plays,
    // the warm one makes way (a sink nobody plays on may suspend).
    if (m_warm != nullptr &&
        ((m_device != nullptr && m_device->state() == SoundDevice::State::Open) ||
         (m_warm->state() != SoundDevice::State::Opening && m_warm->state() != SoundDevice::State::Open) ||
         noChannel || now() - m_lastBlockMs > kWarmIdleMs)) {
        retire(m_warm);
        m_warm = nullptr;
    }
    if (m_replacement != nullptr) {
        const SoundDevice::State state = m_replacement->state();
        if (state == SoundDevice::State::Open) {
            useDevice(m_replacement);
            m_replacement = nullptr;
        } else if (state != SoundDevice::State::Opening || now() - m_replacementSinceMs > kOpenBoundMs) {
            retire(m_replacement);
            m_replacement = nullptr;
        }
    }
    if (m_device == nullptr)
        return;
    const SoundDevice::State state = m_device->state();
    if (state == SoundDevice::State::Open && !m_deviceAnnounced) {
        m_deviceAnnounced = true;
        m_deviceBufferMs = m_device->bufferMs();
        QLogger::logTrace(LogModule,
                          QStringLiteral("AudioOutput() periodSize:%1").arg(m_device->periodSize()));
        qDebug() << " periodSize=" << m_device->periodSize();
    }
    QString gone;
    if (state == SoundDevice::State::Ended)
        gone = QStringLiteral("the sound server ended the stream");
    else if (state == SoundDevice::State::Failed)
        gone = QStringLiteral("the device could not be opened");
    else if ((state == SoundDevice::State::Opening && now() - m_deviceSinceMs > kOpenBoundMs) ||
             m_device->msSinceAlive() > kAnswerBoundMs)
        gone = QStringLiteral("the sound system does not answer");
    if (!gone.isEmpty()) {
        if (!m_noDeviceTold)
            QLogger::logDebug(LogModule,
                              QStringLiteral("AudioOutput::run() %1 on %2, the device is looked up again")
                                  .arg(gone, m_device->name()));
        retire(m_device);
        m_device = nullptr;
        // A stream the server ended is replaced after a short pause (once Qt's engine has
        // given up the connection, when that failed with it); a device that failed, at
        // the pace in force.
        scheduleOpening(state != SoundDevice::State::Ended);
        endStall();
        return;
    }
    // The system's default followed while it plays: a device that went, or another made
    // the default, is replaced once the new one has opened.
    if (m_replacement == nullptr && now() >= m_nextDefaultLookMs) {
        m_nextDefaultLookMs = now() + kDeviceLookMs;
        const QAudioDeviceInfo wanted = lookUpDevice();
        if (!wanted.isNull() && wanted.deviceName() != m_device->name()) {
            m_replacement = openDevice(wanted, *m_buffering);
            m_replacementSinceMs = now();
        }
    }
}

bool AudioOutput::prepareDevice(int count)
{
    // Sized at an opening from the blocks and the fetch in force; a device already open
    // keeps its buffer.
    const int fetchMs = m_fetchMs.load();
    if (count != m_blockLength || (m_device == nullptr && fetchMs != m_bufferingFetchMs)) {
        m_blockLength = count;
        m_bufferingFetchMs = fetchMs;
        m_buffering = std::make_unique<PlaybackBuffering>(int(qint64(count) * 1000 / kSampleRate), fetchMs);
    }
    if (m_device != nullptr)
        return true;
    if (now() < m_nextOpeningMs || !soundSystemAnswers() || m_parkedDevices >= kMostParkedDevices)
        return false;
    const QAudioDeviceInfo info = lookUpDevice();
    if (info.isNull()) {
        // Looked for again at a pace while none can play.
        scheduleOpening(true);
        return false;
    }
    useDevice(openDevice(info, *m_buffering));
    return true;
}

void AudioOutput::observeDevice(bool waiting)
{
    if (m_device == nullptr)
        return;
    m_stall.observe(now(), m_device->processedUs(), waiting);
    tellEndedStretch();
    if (m_device->processedUs() > 0)
        tellPlaying();
}

void AudioOutput::endStall()
{
    if (!m_stall.stopped())
        return;
    m_stall.restart(now(), 0);
    tellEndedStretch();
}

void AudioOutput::tellEndedStretch()
{
    const qint64 stretchMs = m_stall.takeEndedStretchMs();
    if (stretchMs >= 0) {
        const QString line = QStringLiteral("AudioOutput::run() the sound output took no audio for %1 s, "
                                            "%2 s of audio were discarded")
                                 .arg(double(stretchMs) / 1000, 0, 'f', 1)
                                 .arg(double(m_discardedInStall) * m_blockLength / kSampleRate, 0, 'f', 1);
        qDebug().noquote() << line;
        QLogger::logWarning(LogModule, line);
        m_discardedInStall = 0;
    }
}

void AudioOutput::waitOnDevice()
{
    m_device->waitForChange(kDeviceWaitMs);
    observeDevice(m_device->pendingBytes() > 0);
}

void AudioOutput::play(const std::vector<int16_t>& frames, qint64 gapMs)
{
    const auto* data = reinterpret_cast<const char*>(frames.data());
    const qint64 size = qint64(frames.size() * sizeof(int16_t));
    if (m_stall.stopped()) {
        // Only the newest block waits for a device that takes nothing: what it plays
        // once it takes audio again is current.
        m_device->dropPending();
        m_device->play(data, size);
        ++m_discardedInStall;
        discard();
        return;
    }
    // The device, had it run dry, wrote the lead itself, ahead of the block before this
    // one (it has taken that block whole by now).
    if (m_device->takeRanDry()) {
        ++m_runsDry;
        m_buffering->underrun(m_previousGapMs);
    }
    m_previousGapMs = gapMs;
    if (const int leadMs = m_buffering->takeLeadMs()) {
        const QByteArray silence(int(m_format.bytesForDuration(qint64(leadMs) * 1000)), 0);
        m_device->play(silence.constData(), silence.size());
    }
    m_device->play(data, size);
    ++m_blocksPlayed;
}

void AudioOutput::discard()
{
    ++m_blocksDiscarded;
}

void AudioOutput::tellNoDevice(const QString& why)
{
    if (m_noDeviceTold)
        return;
    m_noDeviceTold = true;
    const QString line = QStringLiteral("AudioOutput::run() %1, audio is discarded").arg(why);
    qDebug().noquote() << line;
    QLogger::logWarning(LogModule, line);
}

void AudioOutput::tellPlaying()
{
    m_retryMs = kRetryMs;
    if (!m_noDeviceTold)
        return;
    m_noDeviceTold = false;
    QLogger::logWarning(LogModule, QStringLiteral("AudioOutput::run() the sound output plays again"));
}

void AudioOutput::run()
{
    Equalizer* equalizer = Equalizer::instance();
    setPriority(QThread::HighestPriority);
    m_clock.start();
    m_noDeviceTold = false;
    m_retryMs = kRetryMs;
    m_loopChanges = SoundServerLoop::changes();

    std::vector<int16_t> frames;
    bool warmed = false;
    while (!m_stopRequested) {
        // The devices run on threads of their own and nothing of the program's is queued
        // to this one: what Qt may post to it is served once a second, not at each block.
        if (now() >= m_nextEventsMs) {
            m_nextEventsMs = now() + kEventsEveryMs;
            QCoreApplication::processEvents();
        }
        // As soon as the sound system answers, unless audio came first.
        if (!warmed && m_device == nullptr && SoundSystem::ready()) {
            warmed = true;
            openWarmDevice();
        }
        followServerChanges();
        tendDevices();
        // One block at a time: the next is taken once the device has taken this one.
        if (m_device != nullptr && !m_stall.stopped() && m_device->pendingBytes() > 0) {
            waitOnDevice();
            continue;
        }
        observeDevice(false);
        int count = 0;
        auto* block = static_cast<Complex*>(m_audioQueue->dequeue(&count, 0, nullptr, true, kQueueWaitMs));
        if (!block || count <= 0) {
            std::free(block);
            continue;
        }
        const qint64 gap = now() - m_lastBlockMs;
        m_lastBlockMs = now();
        if (noChannel) {
            std::free(block);
            discard();
            continue;
        }
        // Audio nothing can play costs no mixing.
        if (!prepareDevice(count)) {
            std::free(block);
            tellNoDevice(soundSystemAnswers() ? QStringLiteral("no sound output device can play")
                                              : QStringLiteral("the sound system does not answer"));
            discard();
            continue;
        }
        equalizer->process(block, count);
        frames.resize(2 * static_cast<size_t>(count));
        m_mixdown.process(block, count, frames.data());
        std::free(block);
        play(frames, gap);
    }
    endStall();
    for (SoundDevice* device : {m_device, m_replacement, m_warm})
        if (device != nullptr)
            retire(device);
    m_device = nullptr;
    m_replacement = nullptr;
    m_warm = nullptr;
    const qint64 endMs = now() + kFinalRetireBoundMs;
    while (!m_retired.empty() && now() < endMs) {
        reapRetired(false);
        QThread::msleep(5);
    }
    reapRetired(true);
}
