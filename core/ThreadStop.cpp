/*
 * Bounded waits for worker threads, and a process-wide count of threads left running inside the
 * engine. The count rises in countLeftInEngine and falls once per thread when that thread
 * finishes.
 */
#include "core/ThreadStop.h"

#include "core/LogModule.h"
#include "core/QLogger.h"

#include <QThread>

#include <atomic>
#include <memory>

namespace {

std::atomic<int> s_leftInEngine{0};

} // namespace

bool endThreadWithin(QThread* thread, unsigned long boundMs, const QString& notEnded,
                     const std::function<void()>& askToEnd)
{
    askToEnd();
    if (thread->wait(boundMs))
        return true;
    QLogger::logError(LogModule, notEnded);
    return false;
}

void countLeftInEngine(QThread* thread)
{
    ++s_leftInEngine;
    // Counted out once as its run ends, which may have happened already.
    auto inEngine = std::make_shared<std::atomic<bool>>(true);
    // exchange lets only the first caller decrement, whether finished fires, the isFinished check
    // runs, or both.
    const auto countOut = [inEngine] {
        if (inEngine->exchange(false))
            --s_leftInEngine;
    };
    QObject::connect(thread, &QThread::finished, countOut);
    if (thread->isFinished())
        countOut();
}

bool anyLeftInEngine()
{
    return s_leftInEngine.load() > 0;
}
