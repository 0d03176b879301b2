#pragma once

#include "platform/Pace.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>

// The one door from a thread that gets things at someone else's pace (a
// server's streams, a recording played, a serial device) to the thread that
// acts on them, most often the window's. What is posted waits in a box that
// holds one delivery: a newer posting replaces the one waiting (or, for a
// mailbox of lists, joins a bounded list of them). The box is
// delivered on the thread that made the mailbox, at most once per interval:
// the first posting after a quiet interval at once (within the call when it
// is posted on that thread, else as soon as that thread serves its events),
// the later ones once the interval is over, the newest of them only. Each
// delivery is told how many postings it stands for. However fast the postings
// come, the receiving thread holds at most one call of the box in its queue
// and does at most one delivery per interval.
//
// post() may be called from any thread while the mailbox lives; the mailbox is
// made and destroyed on the thread it delivers on, and nothing is delivered
// once its destructor has begun.
template <class T>
class Mailbox
{
public:
    // The newest posting, and how many postings the delivery stands for
    // (itself and those it replaced).
    using Deliver = std::function<void(T newest, qint64 postings)>;

    // The timer that waits for the end of an interval is a child of owner,
    // under name, when they are given.
    Mailbox(qint64 intervalMs, Deliver deliver, QObject* owner = nullptr, const QString& name = QString())
        : m_pace(intervalMs), m_deliver(std::move(deliver)), m_timer(new QTimer(owner))
    {
        m_timer->setObjectName(name);
        m_timer->setSingleShot(true);
        m_timer->setTimerType(Qt::PreciseTimer);
        QObject::connect(m_timer, &QTimer::timeout, [this] { servePending(); });
    }

    // For a mailbox of lists, whose postings are each worth showing (a chat's
    // lines): a posting joins what is held, of which the newest `kept` items
    // stay (those left out are counted: leftOut()), and a delivery carries the
    // oldest `perDelivery` of them at most, the others waiting for the next
    // interval. Set before the first posting.
    void deliverAsLists(int kept, int perDelivery)
    {
        m_merge = [this, kept](T& held, T posted) {
            held.append(std::move(posted));
            if (held.size() > kept) {
                m_leftOut += held.size() - kept;
                held.erase(held.begin(), held.begin() + (held.size() - kept));
            }
        };
        m_take = [perDelivery](T& held, bool* more) {
            *more = held.size() > perDelivery;
            if (!*more)
                return std::move(held);
            T first(held.begin(), held.begin() + perDelivery);
            held.erase(held.begin(), held.begin() + perDelivery);
            return first;
        };
    }

    ~Mailbox()
    {
        close();
        // Its queued wake-ups go with it.
        delete m_timer;
    }

    Mailbox(const Mailbox&) = delete;
    Mailbox& operator=(const Mailbox&) = delete;

    // The clock the interval is kept on (tests set their own).
    void setClock(SteadyClockMs clock) { m_clock = std::move(clock); }

    void post(T value)
    {
        {
            std::lock_guard<std::mutex> guard(m_lock);
            if (!m_open)
                return;
            if (m_holding && m_merge)
                m_merge(m_newest, std::move(value));
            else
                m_newest = std::move(value);
            m_merged += m_holding ? 1 : 0;
            m_holding = true;
            ++m_postings;
            if (m_scheduled)
                return;
            m_scheduled = true;
            if (QThread::currentThread() != m_timer->thread()) {
                // One wake-up at a time in the receiving thread's queue.
                QMetaObject::invokeMethod(m_timer, [this] { serveNew(); }, Qt::QueuedConnection);
                return;
            }
        }
        serveNew();
    }

    // Nothing is delivered any more, and later postings are dropped (an owner
    // that is going while it still serves events). On the receiving thread.
    void close()
    {
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_open = false;
        }
        if (m_timer != nullptr)
            m_timer->stop();
    }

    // Postings replaced by (or merged into) another before their delivery, since the start.
    qint64 merged() const
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_merged;
    }
    // A mailbox of lists: the items left out, since the start.
    qint64 leftOut() const
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_leftOut;
    }

private:
    // A posting came to an empty box: delivered now or at the interval's end.
    void serveNew()
    {
        const qint64 now = m_clock();
        if (m_pace.arrive(now))
            deliverNow();
        else if (!m_timer->isActive())
            m_timer->start(int(m_pace.dueInMs(now)));
    }

    void servePending()
    {
        const qint64 now = m_clock();
        if (m_pace.takeDue(now))
            deliverNow();
        else if (m_pace.isHolding()) // the timer ran a little short of the clock
            m_timer->start(int(std::max<qint64>(1, m_pace.dueInMs(now))));
    }

    void deliverNow()
    {
        T newest;
        qint64 postings = 0;
        bool more = false; // what the delivery leaves for the next interval
        {
            std::lock_guard<std::mutex> guard(m_lock);
            if (!m_open || !m_holding)
                return;
            if (m_take) {
                newest = m_take(m_newest, &more);
            } else {
                newest = std::move(m_newest);
            }
            postings = m_postings;
            m_postings = 0;
            m_holding = more;
            m_scheduled = more;
        }
        m_deliver(std::move(newest), postings);
        if (more) {
            // What is left is due an interval after this delivery began, at
            // once when the delivery itself lasted that long: either way the
            // timer serves it, so that the thread serves its other events in
            // between.
            m_pace.hold();
            m_timer->start(int(std::max<qint64>(1, m_pace.dueInMs(m_clock()))));
        }
    }

    // The receiving thread's alone.
    Pace m_pace;
    SteadyClockMs m_clock = steadyClockMs;
    Deliver m_deliver;
    QPointer<QTimer> m_timer;

    mutable std::mutex m_lock; // the box, shared with the posting threads
    // How a posting joins the one held, and what of it one delivery carries
    // (lists only: deliverAsLists); by default the newest replaces and goes whole.
    std::function<void(T& held, T posted)> m_merge;
    std::function<T(T& held, bool* more)> m_take;
    bool m_open = true;
    bool m_scheduled = false; // a wake-up is queued, or the timer waits for the interval's end
    bool m_holding = false;   // a delivery waits in the box
    T m_newest{};
    qint64 m_postings = 0;
    qint64 m_merged = 0;
    qint64 m_leftOut = 0;
};
