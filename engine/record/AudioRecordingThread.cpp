#include "engine/record/AudioRecordingThread.h"

#include "core/QLogger.h"
#include "engine/SampleFifo.h"
#include "engine/record/RecordingFiles.h"
#include "engine/plugins/PluginManager.h"

#include <QMutexLocker>

AudioRecordingThread::AudioRecordingThread(const QString& name, QObject* parent)
    : QThread(parent), m_fifo(new SampleFifo(this))
{
    setObjectName(name);
    // The counter plug-in is a widget: the manager must exist before the
    // recorder thread calls it, so it is built here, in the GUI thread.
    PluginManager::instance();
}

void AudioRecordingThread::stopAndWait()
{
    m_stop.request();
    wait();
}

bool AudioRecordingThread::startRecording(qint64 frequencyHz)
{
    if (m_running.load() || isRunning())
        return false;
    m_frequency.store(frequencyHz);
    // Set here rather than in the thread, so that a stop asked right after
    // the start is not lost and the mixing thread queues blocks at once.
    m_stop.clear();
    m_fifo->flush();
    m_refusedBlocks = 0;
    m_refusedFrames = 0;
    m_running.store(true);
    start(QThread::InheritPriority);
    return true;
}

void AudioRecordingThread::stopRecording()
{
    m_stop.request();
}

QString AudioRecordingThread::fileName() const
{
    QMutexLocker locker(&m_nameLock);
    return m_fileName;
}

void AudioRecordingThread::setFileName(const QString& name)
{
    QMutexLocker locker(&m_nameLock);
    m_fileName = name;
}

void AudioRecordingThread::countRefusedBlock(int frames)
{
    ++m_refusedBlocks;
    m_refusedFrames += frames;
}

void AudioRecordingThread::reportRefusedBlocks(int rate)
{
    const qint64 blocks = m_refusedBlocks.exchange(0);
    const qint64 frames = m_refusedFrames.exchange(0);
    if (blocks <= 0)
        return;
    const double seconds = rate > 0 ? double(frames) / rate : 0.0;
    QLogger::logWarning(LogModule, QStringLiteral("%1::run() %2 blocks (about %3 s) could not be queued and "
                                                  "are missing from the recording %4")
                                       .arg(objectName())
                                       .arg(blocks)
                                       .arg(seconds, 0, 'f', 1)
                                       .arg(fileName()));
    emit blocksMissing(RecordingFiles::missingBlocksText(blocks, seconds));
}
