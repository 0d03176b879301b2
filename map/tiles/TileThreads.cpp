#include "TileThreads.h"

#include "MapTileSource.h"

#include <QCoreApplication>
#include <QThread>
#include <QtDebug>

#include <atomic>
#include <memory>

namespace TileThreads {

QThread* host(MapTileSource* source, const QString& name)
{
    QThread* thread = new QThread();
    thread->setObjectName(name);
    thread->start(QThread::InheritPriority);
    source->moveToThread(thread);
    // Direct: quitting is thread-safe, and must not wait for the thread that
    // owns the QThread object to serve its events.
    QObject::connect(source, &QObject::destroyed, thread, &QThread::quit, Qt::DirectConnection);
    return thread;
}

bool join(QThread* thread, int timeoutMs)
{
    if (thread == nullptr)
        return true;
    if (!thread->wait(timeoutMs)) {
        qWarning() << "Thread" << thread->objectName() << "did not end within" << timeoutMs << "ms";
        releaseWhenFinished(thread);
        return false;
    }
    delete thread;
    return true;
}

void releaseWhenFinished(QThread* thread)
{
    if (thread == nullptr)
        return;
    // Deleted by the application's thread, which serves events as long as the
    // program runs: the thread that made this one may serve none by then, and
    // a deleteLater would wait for its event loop. Once only: the thread may
    // finish between the connection and the check.
    auto deleted = std::make_shared<std::atomic_bool>(false);
    auto deleteOnce = [thread, deleted] {
        if (!deleted->exchange(true))
            delete thread;
    };
    QObject* app = QCoreApplication::instance();
    QObject::connect(thread, &QThread::finished, app, deleteOnce, Qt::QueuedConnection);
    if (thread->isFinished())
        QMetaObject::invokeMethod(app, deleteOnce, Qt::QueuedConnection);
}

} // namespace TileThreads
