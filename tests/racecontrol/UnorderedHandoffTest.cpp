// Run only under ThreadSanitizer, where the race below must be reported: the
// test passes when the report is in its output (tests/racecontrol/CMakeLists.txt).
// It keeps tests/support/TsanQtLocks.cpp honest: that shim makes Qt's event
// queue visible to ThreadSanitizer, and a shim that ordered more than a post
// orders (every delivery after every post, say) would silence real races in
// every other program without any of them failing.
//
// A worker writes a plain value and makes a queued call to an object of a
// second thread; once that call is delivered the main thread posts an event
// to one of its own objects and reads the value there. The queued call orders
// the write for the second thread only, the posted event orders nothing of the
// worker's: the write and the read race.
#include "WaitFor.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QObject>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

// Written by the worker, read by the main thread; nothing orders the two.
int unorderedValue = 0;

// Relaxed on purpose, like every flag here: they must not order the threads.
std::atomic<bool> callDelivered{false};

class Sender : public QObject
{
    Q_OBJECT
signals:
    void ready();
};

class CallReceiver : public QObject
{
    Q_OBJECT
public slots:
    void take() { callDelivered.store(true, std::memory_order_relaxed); }
};

class EventReader : public QObject
{
public:
    int seen = -1;

    bool event(QEvent* event) override
    {
        if (event->type() != QEvent::User)
            return QObject::event(event);
        seen = unorderedValue;
        return true;
    }
};

// Spins until done() holds or the wait bound passed, without ordering anything.
template <class Done> bool spinUntil(Done done)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < kWaitBoundMs)
        std::this_thread::yield();
    return done();
}

TEST(UnorderedHandoff, ReadAfterAnotherThreadsQueuedCallRaces)
{
    QThread second;
    CallReceiver receiver;
    receiver.moveToThread(&second);
    second.start();
    Sender sender;
    QObject::connect(&sender, &Sender::ready, &receiver, &CallReceiver::take, Qt::QueuedConnection);

    std::thread worker([&sender] {
        unorderedValue = 42;
        emit sender.ready();
    });
    ASSERT_TRUE(spinUntil([] { return callDelivered.load(std::memory_order_relaxed); }));

    EventReader reader;
    QCoreApplication::postEvent(&reader, new QEvent(QEvent::User));
    QCoreApplication::sendPostedEvents(&reader);
    EXPECT_EQ(reader.seen, 42);

    worker.join();
    second.quit();
    second.wait();
}

} // namespace

#include "UnorderedHandoffTest.moc"
