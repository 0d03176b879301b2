/*
 * Tests endThreadWithin and the engine's count of threads left in it, using a WorkerThread that
 * polls its asks counter every millisecond and, when given a ThreadGate, blocks there after being
 * asked. The first test runs two cases: a thread that ends when asked, and one held at its gate
 * past the bound. It checks the return value, that the ask ran exactly once, whether the thread
 * still runs, and the single Error line logged on timeout. The second test registers threads with
 * countLeftInEngine and checks that anyLeftInEngine stays true until every registered thread's run
 * has finished.
 */
#include "core/ThreadStop.h"

#include "ProgramLog.h"
#include "TempWorkDir.h"
#include "ThreadGate.h"
#include "WaitFor.h"

#include <QThread>
#include <gtest/gtest.h>

#include <atomic>

namespace {

// Runs until it is asked to end; then, when held, waits at the gate first.
class WorkerThread : public QThread
{
public:
    explicit WorkerThread(ThreadGate* hold) : m_hold(hold) {}
    // The ask passed to endThreadWithin only increments this; run() leaves its loop as soon as it
    // is non-zero.
    std::atomic<int> asks{0};

protected:
    void run() override
    {
        while (asks.load() == 0)
            QThread::msleep(1);
        // With a gate the run goes on after the ask, so the thread stays alive however the stop
        // asks it to end.
        if (m_hold != nullptr)
            m_hold->pass();
    }

private:
    ThreadGate* m_hold;
};

} // namespace

TEST(ThreadStop, AThreadIsAskedOnceAndAThreadThatDoesNotEndIsReported)
{
    struct Case
    {
        const char* what;
        bool held;
        unsigned long boundMs;
        bool ended;
    };
    // The held case gets a 50 ms bound so the timeout is reached quickly; the other gets
    // kWaitBoundMs so a slow machine still sees the thread end in time.
    const Case cases[] = {
        {"a thread that ends when asked", false, kWaitBoundMs, true},
        {"a thread held where the ask does not reach", true, 50, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempWorkDir dir;
        ProgramLog::capture();
        ThreadGate gate;
        WorkerThread thread(c.held ? &gate : nullptr);
        thread.start();
        const QString line = QStringLiteral("Worker::stop() the worker did not end");
        EXPECT_EQ(endThreadWithin(&thread, c.boundMs, line, [&] { ++thread.asks; }), c.ended);
        // Both cases expect one ask, so endThreadWithin must not repeat the ask while it waits.
        EXPECT_EQ(thread.asks.load(), 1);
        EXPECT_EQ(thread.isRunning(), !c.ended);
        const std::vector<ProgramLog::Line> logged = ProgramLog::lines();
        if (c.ended) {
            EXPECT_TRUE(logged.empty());
        } else {
            ASSERT_EQ(logged.size(), 1u);
            EXPECT_EQ(logged[0].first, "Error");
            EXPECT_EQ(logged[0].second, line);
        }
        // The held thread is released and joined before the WorkerThread is destroyed at the end
        // of the iteration.
        gate.open();
        ASSERT_TRUE(thread.wait(kWaitBoundMs));
    }
}

// A thread left running inside calls to the engine keeps it in use until its
// run ends, however many threads were left and whether it had ended already.
TEST(ThreadStop, AThreadLeftInTheEngineKeepsItInUseUntilItEnds)
{
    // The count is shared state, so the test first checks that nothing is left from earlier tests.
    ASSERT_FALSE(anyLeftInEngine());

    WorkerThread ended(nullptr);
    ended.start();
    ++ended.asks;
    ASSERT_TRUE(ended.wait(kWaitBoundMs));
    // A thread whose run already finished must not make the engine count as in use.
    countLeftInEngine(&ended);
    EXPECT_FALSE(anyLeftInEngine()) << "a thread that had ended";

    ThreadGate firstGate;
    ThreadGate secondGate;
    WorkerThread first(&firstGate);
    WorkerThread second(&secondGate);
    for (WorkerThread* thread : {&first, &second}) {
        thread->start();
        ++thread->asks;
    }
    // Both threads must sit at their gates before being registered, so two live threads are
    // counted.
    ASSERT_TRUE(waitFor([&] { return firstGate.held() == 1 && secondGate.held() == 1; }));
    countLeftInEngine(&first);
    countLeftInEngine(&second);
    EXPECT_TRUE(anyLeftInEngine());

    firstGate.open();
    ASSERT_TRUE(first.wait(kWaitBoundMs));
    EXPECT_TRUE(anyLeftInEngine()) << "one of two still runs";
    secondGate.open();
    ASSERT_TRUE(second.wait(kWaitBoundMs));
    EXPECT_FALSE(anyLeftInEngine());
}
