#include "map/tiles/TileThreads.h"
#include "FakeTileSource.h"
#include "WaitFor.h"

#include <QThread>
#include <atomic>
#include <gtest/gtest.h>
#include <memory>

namespace {

// A tile thread hosted and released by the calling thread; deletions of the
// QThread object are counted in freed, from whichever thread deletes it.
// With sourceGoneFirst the thread has ended before it is released.
QSharedPointer<FakeTileSource> hostAndRelease(bool sourceGoneFirst, const std::shared_ptr<std::atomic<int>>& freed)
{
    auto source = makeTileSource<FakeTileSource>(Qt::red);
    QThread* thread = TileThreads::host(source.data(), "test tile thread");
    QObject::connect(thread, &QObject::destroyed, [freed] { ++*freed; });
    if (sourceGoneFirst) {
        source.clear();
        thread->wait(kWaitBoundMs);
    }
    TileThreads::releaseWhenFinished(thread);
    return source;
}

} // namespace

// A released thread is freed once it ends, whoever made it: a tile source may
// be shown from a thread that has stopped serving events by then.
TEST(TileThreads, AReleasedThreadIsFreedOnceItEndsWhicheverThreadMadeIt)
{
    const struct
    {
        const char* name;
        bool fromEndedWorker;
        bool sourceGoneFirst;
    } cases[] = {
        {"this thread, source still there", false, false},
        {"this thread, thread already ended", false, true},
        {"ended worker, source still there", true, false},
        {"ended worker, thread already ended", true, true},
    };
    for (const auto& c : cases) {
        auto freed = std::make_shared<std::atomic<int>>(0);
        QSharedPointer<FakeTileSource> source;
        if (c.fromEndedWorker) {
            std::unique_ptr<QThread> worker(
                QThread::create([&] { source = hostAndRelease(c.sourceGoneFirst, freed); }));
            worker->start();
            ASSERT_TRUE(worker->wait(kWaitBoundMs)) << c.name;
        } else {
            source = hostAndRelease(c.sourceGoneFirst, freed);
        }
        // The tile thread ends with its source.
        source.clear();
        EXPECT_TRUE(waitFor([&] { return *freed >= 1; })) << c.name << ": never freed";
        EXPECT_EQ(*freed, 1) << c.name;
    }
}
