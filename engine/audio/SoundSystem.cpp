#include "engine/audio/SoundSystem.h"

#include <QAudioDeviceInfo>
#include <QSemaphore>
#include <QThread>

#include <atomic>

namespace {

// Runs for the life of the process, serving Qt's sound engine (its reconnection timer,
// its queued calls) with an event loop of its own.
class SoundSystemThread : public QThread
{
public:
    SoundSystemThread() { setObjectName(QStringLiteral("SoundSystem")); }

    bool waitReady(int boundMs)
    {
        if (m_ready)
            return true;
        if (boundMs > 0 && m_readyGate.tryAcquire(1, boundMs))
            m_readyGate.release(); // for the next waiter
        return m_ready;
    }

protected:
    void run() override
    {
        // The first use: Qt loads its sound plug-ins and connects to the server here.
        QAudioDeviceInfo::availableDevices(QAudio::AudioOutput);
        m_ready = true;
        m_readyGate.release();
        exec();
    }

private:
    std::atomic<bool> m_ready{false};
    QSemaphore m_readyGate;
};

SoundSystemThread* soundSystemThread()
{
    // Never destroyed: Qt's sound engine lives on this thread until the process ends.
    static SoundSystemThread* const thread = [] {
        auto* started = new SoundSystemThread;
        started->start();
        return started;
    }();
    return thread;
}

} // namespace

bool SoundSystem::ready(int boundMs)
{
    return soundSystemThread()->waitReady(boundMs);
}
