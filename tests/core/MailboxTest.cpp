// The door from a thread that gets things at a peer's pace to the thread that
// acts on them: the first posting at once, those within the interval after a
// delivery held (a newer one replacing an older), the newest delivered once the
// interval is over with the count of postings it stands for (a mailbox of
// lists keeping the newest of what came, a few at a time); a flood from another thread costs
// the receiving thread one call in its queue and one delivery per interval;
// nothing is delivered once the mailbox is closed.
#include "WaitFor.h"
#include "core/Mailbox.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <utility>
#include <thread>
#include <vector>

namespace {

struct Delivery
{
    int value;
    qint64 postings;
};

TEST(Mailbox, PostingsOnItsOwnThreadAreDeliveredAtMostOncePerIntervalNewestFirst)
{
    constexpr qint64 I = 200;
    struct Step
    {
        qint64 atMs;
        int posted;    // the value posted at this step; 0: the interval's timer fires
        int delivered; // the value delivered at this step; 0: none
        qint64 postings = 0;
    };
    const Step steps[] = {
        {1000, 1, 1, 1},      // the first, at once
        {1000 + 50, 2, 0},    // within the interval: held
        {1000 + 100, 3, 0},   // ... replacing the one held
        {1000 + I - 1, 0, 0}, // the timer a little early: still held
        {1000 + I, 0, 3, 2},  // over: the newest held, never the older
        {1000 + I + 10, 0, 0},
        {1000 + I + 50, 4, 0},
        {1000 + 2 * I - 10, 5, 0},
        {1000 + 2 * I, 6, 0}, // posted while one is held: it joins it
        {1000 + 2 * I, 0, 6, 3},
        {9000, 7, 7, 1}, // after a quiet while, at once
        {9000, 0, 0},
    };
    QObject owner;
    qint64 now = 0;
    std::vector<Delivery> delivered;
    Mailbox<int> box(
        I, [&](int value, qint64 postings) { delivered.push_back({value, postings}); }, &owner, "due");
    box.setClock([&] { return now; });
    auto* due = owner.findChild<QTimer*>("due");
    ASSERT_NE(due, nullptr);
    for (const Step& step : steps) {
        SCOPED_TRACE(testing::Message() << "at " << step.atMs << " ms");
        now = step.atMs;
        const size_t before = delivered.size();
        if (step.posted != 0) {
            box.post(step.posted);
        } else if (due->isActive()) {
            due->start(0);
            serveEventsPast(1);
        }
        if (step.delivered == 0) {
            EXPECT_EQ(delivered.size(), before);
        } else {
            ASSERT_EQ(delivered.size(), before + 1);
            EXPECT_EQ(delivered.back().value, step.delivered);
            EXPECT_EQ(delivered.back().postings, step.postings);
        }
    }
    EXPECT_EQ(box.merged(), 3);
}

// A thread posting as fast as it can: the receiving thread, serving its
// events, gets one delivery per interval at most, the newest last, and every
// posting is counted in one delivery.
TEST(Mailbox, AFloodFromAnotherThreadIsDeliveredNewestFirstAtMostOncePerInterval)
{
    constexpr qint64 I = 50;
    constexpr int Postings = 200000;
    std::vector<Delivery> delivered;
    Mailbox<int> box(I, [&](int value, qint64 postings) { delivered.push_back({value, postings}); });
    std::atomic<bool> done{false};
    QElapsedTimer clock;
    clock.start();
    std::thread poster([&] {
        for (int i = 1; i <= Postings; ++i)
            box.post(i);
        done = true;
    });
    const bool allCame = waitFor([&] { return done.load() && !delivered.empty() && delivered.back().value == Postings; });
    const qint64 elapsed = clock.elapsed();
    poster.join();
    ASSERT_TRUE(allCame);
    EXPECT_LE(qint64(delivered.size()), 2 + elapsed / I);
    qint64 counted = 0;
    for (size_t i = 0; i < delivered.size(); ++i) {
        counted += delivered[i].postings;
        if (i > 0)
            EXPECT_GT(delivered[i].value, delivered[i - 1].value);
    }
    EXPECT_EQ(counted, Postings);
    EXPECT_EQ(box.merged(), Postings - qint64(delivered.size()));
}

// A mailbox of lists (things each worth showing, a chat's lines): what comes
// joins what is held, of which the newest are kept (those left out counted),
// and each delivery carries the oldest few, in order, the others waiting for
// the next interval.
TEST(Mailbox, AListMailboxDeliversTheNewestOfWhatCameAFewAtATimeInOrder)
{
    constexpr qint64 I = 200;
    qint64 now = 1000;
    std::vector<std::pair<QList<int>, qint64>> delivered;
    Mailbox<QList<int>> box(I, [&](QList<int> items, qint64 postings) { delivered.emplace_back(items, postings); });
    box.deliverAsLists(5, 2);
    box.setClock([&] { return now; });
    box.post({1});
    for (int i = 2; i <= 6; ++i)
        box.post({i});
    box.post({7, 8});
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_EQ(box.leftOut(), 2); // 2 and 3
    const auto deliveredAfterAnInterval = [&](size_t count) {
        now += I;
        return waitFor([&] { return delivered.size() == count; });
    };
    ASSERT_TRUE(deliveredAfterAnInterval(2));
    ASSERT_TRUE(deliveredAfterAnInterval(3));
    box.post({9});
    ASSERT_TRUE(deliveredAfterAnInterval(4));
    serveEventsPast(int(2 * I));
    const std::vector<std::pair<QList<int>, qint64>> expected = {
        {{1}, 1}, {{4, 5}, 6}, {{6, 7}, 0}, {{8, 9}, 1}};
    EXPECT_EQ(delivered, expected);
}

// A delivery that lasts an interval or longer (a loaded machine, a slow
// window): what it leaves in the box, or what came meanwhile, is due at once
// and delivered after it, and the box goes on delivering what comes later.
TEST(Mailbox, WhatADeliveryLeavesIsDeliveredHoweverLongTheDeliveryLasts)
{
    constexpr qint64 I = 100;
    for (const qint64 lasts : {I, I + 1, 3 * I}) {
        SCOPED_TRACE(testing::Message() << "a delivery of " << lasts << " ms");
        qint64 now = 1000;

        // A mailbox of lists, one item per delivery: three wait after the first.
        QList<int> listed;
        Mailbox<QList<int>> lists(I, [&](QList<int> items, qint64) {
            listed += items;
            now += lasts;
        });
        lists.deliverAsLists(10, 1);
        lists.setClock([&] { return now; });
        lists.post({1, 2, 3, 4});
        EXPECT_TRUE(waitFor([&] { return listed.size() == 4; })) << listed.size() << " of 4 delivered";
        now += 10 * I;
        lists.post({5});
        EXPECT_TRUE(waitFor([&] { return listed.size() == 5; })) << "a later posting is not delivered";
        EXPECT_EQ(listed, (QList<int>{1, 2, 3, 4, 5}));

        // The newest only: another thread posts during the delivery.
        std::vector<int> newest;
        Mailbox<int> box(I, [&](int value, qint64) {
            newest.push_back(value);
            now += lasts;
            if (value == 1)
                std::thread([&] { box.post(2); }).join();
        });
        box.setClock([&] { return now; });
        box.post(1);
        EXPECT_TRUE(waitFor([&] { return newest.size() == 2; }));
        now += 10 * I;
        box.post(3);
        EXPECT_TRUE(waitFor([&] { return newest.size() == 3; })) << "a later posting is not delivered";
        EXPECT_EQ(newest, (std::vector<int>{1, 2, 3}));
    }
}

// Closed (its owner going while it still serves events): what was held is
// never delivered, and later postings are dropped, from any thread.
TEST(Mailbox, NothingIsDeliveredOnceItIsClosed)
{
    constexpr qint64 I = 100;
    int deliveries = 0;
    Mailbox<int> box(I, [&](int, qint64) { ++deliveries; });
    box.post(1);
    box.post(2);
    ASSERT_EQ(deliveries, 1);
    box.close();
    std::thread([&] { box.post(3); }).join();
    box.post(4);
    serveEventsPast(3 * I);
    EXPECT_EQ(deliveries, 1);
}

// Destroyed while another thread still posts into it (its owner ends that
// thread first in the program; here the postings stop after the end): no
// delivery reaches it, no posting touches it.
TEST(Mailbox, AMailboxDestroyedWithAWakeUpQueuedLeavesNothingBehind)
{
    int deliveries = 0;
    auto box = std::make_unique<Mailbox<int>>(100, [&](int, qint64) { ++deliveries; });
    std::thread([&] { box->post(1); }).join();
    box.reset();
    serveEventsPast(10);
    EXPECT_EQ(deliveries, 0);
}

} // namespace
