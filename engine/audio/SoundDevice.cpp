#include "engine/audio/SoundDevice.h"
#include "engine/audio/SoundServerLoop.h"

#include "core/QLogger.h"

#include <QAudioOutput>
#include <QCoreApplication>

#include <algorithm>
#include <chrono>

namespace {

qint64 steadyMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

bool playing(QAudio::State state)
{
    return state == QAudio::ActiveState || state == QAudio::IdleState;
}

// The longest the thread sleeps with nothing to play: a close or new bytes wake it.
constexpr int kIdleWaitMs = 20;

} // namespace

SoundDevice::SoundDevice(const QAudioDeviceInfo& device, const QAudioFormat& format, int bufferMs, int leadMs)
    : m_device(device), m_format(format), m_name(device.deviceName()), m_requestedBufferMs(bufferMs),
      m_leadBytes(format.bytesForDuration(qint64(std::max(0, leadMs)) * 1000)), m_aliveMs(steadyMs())
{
    setObjectName(QStringLiteral("SoundDevice"));
}

SoundDevice::~SoundDevice() = default;

void SoundDevice::play(const char* data, qint64 size)
{
    {
        QMutexLocker lock(&m_mutex);
        m_pending.append(data, int(size));
    }
    m_work.wakeAll();
}

void SoundDevice::dropPending()
{
    QMutexLocker lock(&m_mutex);
    m_pending.clear();
    ++m_dropCount;
}

qint64 SoundDevice::pendingBytes() const
{
    QMutexLocker lock(&m_mutex);
    return m_pending.size();
}

qint64 SoundDevice::msSinceAlive() const
{
    return steadyMs() - m_aliveMs.load();
}

void SoundDevice::markAlive()
{
    m_aliveMs = steadyMs();
}

void SoundDevice::waitForChange(int ms)
{
    QMutexLocker lock(&m_mutex);
    m_changed.wait(&m_mutex, ulong(std::max(0, ms)));
}

void SoundDevice::close()
{
    {
        QMutexLocker lock(&m_mutex);
        m_closeRequested = true;
    }
    m_work.wakeAll();
}

void SoundDevice::setState(State state)
{
    QMutexLocker lock(&m_mutex);
    m_state = state;
    m_changed.wakeAll();
}

void SoundDevice::waitForWork(int ms)
{
    QMutexLocker lock(&m_mutex);
    if (!m_closeRequested)
        m_work.wait(&m_mutex, ulong(std::max(1, ms)));
}

SoundDevice::Fed SoundDevice::feed(QAudioOutput& output, QIODevice* sink)
{
    // Below 0 once the server has ended the stream: Qt's write would then fail, and
    // leave the server's lock held.
    const int room = output.bytesFree();
    if (room < 0 || !playing(output.state()))
        return Fed::Ended;
    // Qt's underflow, until the next write: the server found the stream empty when its
    // sink wanted more.
    const bool underflow = output.state() == QAudio::IdleState && output.error() == QAudio::UnderrunError;
    QByteArray chunk;
    quint64 drops = 0;
    {
        QMutexLocker lock(&m_mutex);
        if (!m_pending.isEmpty() && room >= m_format.bytesPerFrame() && m_underrun.ranDry(steadyMs(), underflow)) {
            m_pending.prepend(QByteArray(m_leadBytes, '\0'));
            m_ranDry = true;
        }
        const int frames = std::min(room, m_pending.size()) / m_format.bytesPerFrame();
        chunk = m_pending.left(frames * m_format.bytesPerFrame());
        drops = m_dropCount;
    }
    if (!chunk.isEmpty()) {
        const qint64 written = sink->write(chunk.constData(), chunk.size());
        // The stream ended between the two calls: the write failed.
        if (written < chunk.size() && output.error() == QAudio::IOError)
            return Fed::LockKept;
        if (written < 0)
            return Fed::Ended;
        QMutexLocker lock(&m_mutex);
        if (m_dropCount == drops)
            m_pending.remove(0, int(written));
        m_underrun.wrote(steadyMs(), m_pending.isEmpty());
        m_processedUs = output.processedUSecs();
        m_changed.wakeAll();
    }
    const qint64 waiting = pendingBytes();
    if (waiting == 0) {
        waitForWork(kIdleWaitMs);
    } else if (!chunk.isEmpty()) {
        waitForWork(1);
    } else {
        // Until the device has room for what waits, at most a third of its buffer, so
        // that a late wake-up still finds audio in it.
        const qint64 bytesPerMs = std::max<qint64>(1, m_format.bytesForDuration(1000));
        waitForWork(
            int(std::clamp<qint64>((waiting - room) / bytesPerMs, 1, std::max(1, m_bufferMs.load() / 3))));
    }
    return Fed::Playing;
}

void SoundDevice::run()
{
    SoundServerLoop::reportParkingTo(&m_parked);
    QAudioOutput output(m_device, m_format);
    output.setBufferSize(m_format.bytesForDuration(qint64(m_requestedBufferMs) * 1000));
    // This call may never come back (see above).
    QIODevice* sink = output.start();
    markAlive();
    if (sink == nullptr || !playing(output.state())) {
        output.stop();
        setState(State::Failed);
        return;
    }
    m_bufferMs = int(m_format.durationForBytes(output.bufferSize()) / 1000);
    {
        QMutexLocker lock(&m_mutex);
        m_underrun.setBufferMs(m_bufferMs);
    }
    m_periodSize = output.periodSize();
    setState(State::Open);
    while (!m_closeRequested) {
        QCoreApplication::processEvents();
        markAlive();
        const Fed fed = feed(output, sink);
        if (fed == Fed::Playing)
            continue;
        setState(State::Ended);
        if (fed == Fed::LockKept) {
            // Qt left the sound server's lock held by this thread: given back, so that
            // Qt's back-end can let go of the ended stream's connection and connect
            // again, before the output is closed like any other.
            const int given = SoundServerLoop::releaseHeldByThisThread();
            QLogger::logError(LogModule,
                              QStringLiteral("SoundDevice::run() Qt's sound system failed a write "
                                             "and kept the sound server's lock on %1, given back %2 times")
                                  .arg(m_name)
                                  .arg(given));
        }
        break;
    }
    output.stop();
}
