#pragma once

// Header-only, like the other helpers that only some test programs use.

#include "ProcessorWait.h"
#include "WaitFor.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <algorithm>
#include <functional>

// The window's thread as a test drives the program from it: the test serves its
// events and makes its calls through this probe, which times each serving of the
// event loop and each call. The longest of them, less the time the thread waited for a
// processor meanwhile (a machine busy with other work), is the longest the program held
// the window's thread (a slot, a timer or a call that waited), whatever the test itself
// did between them. Made and used on the window's thread.
class WindowThread
{
public:
    // Serves events until done() holds (asked once a turn, its answer kept) or boundMs
    // passed; returns done().
    bool serve(const std::function<bool()>& done, int boundMs = kWaitBoundMs)
    {
        QElapsedTimer clock;
        clock.start();
        bool met = done();
        while (!met && clock.elapsed() < boundMs) {
            timed([] { QCoreApplication::processEvents(QEventLoop::AllEvents, 5); });
            QThread::msleep(5);
            met = done();
        }
        return met;
    }
    // A call into the program, as the window makes one.
    void call(const std::function<void()>& action) { timed(action); }
    // The test's own work (a sound tool it waits for), not counted.
    bool run(const std::function<bool()>& work) { return work(); }
    qint64 longestMs() const { return m_longestMs; }

private:
    // The wait is read outside the timed span: a reading is the probe's work, not the
    // program's.
    void timed(const std::function<void()>& action)
    {
        const qint64 waitBefore = m_processorWait.ms();
        QElapsedTimer clock;
        clock.start();
        action();
        const qint64 elapsed = clock.elapsed();
        const qint64 waited = std::max<qint64>(0, m_processorWait.ms() - waitBefore);
        m_longestMs = std::max(m_longestMs, elapsed - waited);
    }

    const ProcessorWait m_processorWait;
    qint64 m_longestMs = 0;
};
