// The threaded tests run once more under ThreadSanitizer, which sees Qt's event
// queue only through the annotations of tests/support/TsanQtLocks.cpp. These
// cases hand a value to another thread the ways the engine's workers do, with
// nothing else to order the two threads: under that build a false report of a
// race fails the program; elsewhere they check the value arrives.
#include "WaitFor.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMetaObject>
#include <QObject>
#include <QVector>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

namespace {

class SpectrumSource : public QObject
{
    Q_OBJECT
signals:
    void spectrum(const QVector<double>& values);
};

class SpectrumSink : public QObject
{
    Q_OBJECT
public:
    std::atomic<bool> received{false};
    double first = 0;

public slots:
    void take(const QVector<double>& values)
    {
        first = values.value(0);
        received.store(true, std::memory_order_release);
    }
};

struct Handoff
{
    const char* name;
    std::function<void(SpectrumSource&, SpectrumSink&, const QVector<double>&)> send;
};

class QueuedArgumentHandoff : public testing::TestWithParam<Handoff>
{
};

// The sender waits for the slot without any release of its own: only the
// handoff of the queued call orders its copy of the argument before the read.
// The receiver delivers the posted call once it is posted, without its event
// dispatcher: the dispatcher's wake-up goes through a file descriptor, which
// would order the two threads by itself whenever it is read first.
TEST_P(QueuedArgumentHandoff, SlotReadsTheCopyMadeForIt)
{
    SpectrumSource source;
    SpectrumSink sink;
    QObject::connect(&source, &SpectrumSource::spectrum, &sink, &SpectrumSink::take, Qt::QueuedConnection);

    // Relaxed on purpose: this flag must not order the threads.
    std::atomic<bool> posted{false};
    std::thread sender([&] {
        GetParam().send(source, sink, QVector<double>{42.5, 1.0});
        posted.store(true, std::memory_order_relaxed);
        while (!sink.received.load(std::memory_order_acquire))
            std::this_thread::yield();
    });
    QElapsedTimer clock;
    clock.start();
    while (!posted.load(std::memory_order_relaxed) && clock.elapsed() < kWaitBoundMs)
        std::this_thread::yield();
    QCoreApplication::sendPostedEvents(&sink);
    EXPECT_TRUE(sink.received.load(std::memory_order_acquire));
    sender.join();
    EXPECT_EQ(sink.first, 42.5);
}

INSTANTIATE_TEST_SUITE_P(
    Calls, QueuedArgumentHandoff,
    testing::Values(Handoff{"signal", [](SpectrumSource& source, SpectrumSink&,
                                         const QVector<double>& values) { emit source.spectrum(values); }},
                    Handoff{"invokeMethod",
                            [](SpectrumSource&, SpectrumSink& sink, const QVector<double>& values) {
                                QMetaObject::invokeMethod(&sink, "take", Qt::QueuedConnection,
                                                          Q_ARG(QVector<double>, values));
                            }}),
    [](const testing::TestParamInfo<Handoff>& info) { return std::string(info.param.name); });

} // namespace

#include "QueuedHandoffTest.moc"
