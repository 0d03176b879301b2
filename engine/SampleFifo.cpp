/*
 * A doubly linked, priority-ordered list of malloc'd blocks shared between threads. A one-permit
 * semaphore serves as the list lock, and a second semaphore counts items so that a waiting
 * consumer can sleep up to a timeout. enqueue allocates an element and takes the lock, and insert
 * links it in, then releases the lock and one item permit. append instead grows the tail's block
 * when it is still small. pop and take unlink under the lock through unlinkLocked, and dequeue
 * hands data and context to the caller and frees the element itself.
 */
#include "engine/SampleFifo.h"

#include "engine/SampleContext.h"

#include <QDebug>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Scope guard for the one-permit semaphore used as the list lock.
class ListLock
{
public:
    explicit ListLock(QSemaphore& lock) : m_lock(lock) { m_lock.acquire(); }
    ~ListLock() { release(); }
    void release()
    {
        // The flag lets a caller release early without the destructor releasing the permit a
        // second time.
        if (m_held) {
            m_held = false;
            m_lock.release();
        }
    }

private:
    QSemaphore& m_lock;
    bool m_held = true;
};

} // namespace

SampleFifo::SampleFifo(QObject* parent) : QObject(parent) {}

SampleFifo::~SampleFifo()
{
    flush();
}

bool SampleFifo::isEmpty()
{
    ListLock lock(m_listLock);
    // Unlike size, this reads the count under the lock.
    return m_header.count.load() == 0;
}

SampleFifoElement* SampleFifo::newElement(int priority, SampleContext* context)
{
    auto* element = static_cast<SampleFifoElement*>(malloc(sizeof(SampleFifoElement)));
    if (element == nullptr)
        return nullptr;
    element->count = 0;
    element->priority = priority;
    element->context = context;
    element->data = nullptr;
    element->next = nullptr;
    element->prev = nullptr;
    return element;
}

int SampleFifo::enqueue(void* data, int count, int priority, SampleContext* context)
{
    if (!accepting)
        return -1;
    SampleFifoElement* element = newElement(priority, context);
    // No element could be allocated: the result is 0, and data and context stay the caller's.
    if (element == nullptr)
        return 0;
    element->data = data;
    element->count = count;

    // Taken here and released inside insert on every path, including refusal.
    m_listLock.acquire();
    const int result = insert(element);
    // Only the element is freed; the data and the context remain with the caller.
    if (result < 0) {
        free(element);
        return -1;
    }
    emit fifoHasData();
    return result;
}

int SampleFifo::insert(SampleFifoElement* element)
{
    const int count = m_header.count.load();
    // The test is strictly greater, so with MaxWaiting 200 a push onto 200 elements still succeeds
    // and up to 201 can wait.
    if (count > MaxWaiting) {
        if (m_refusalLines.arrive(m_clock()))
            qDebug().nospace() << "Warning... element not pushed ,queue too long " << count
                               << sinceTheLineBefore(m_refusalLines).c_str();
        m_listLock.release();
        return -1;
    }

    if (m_header.head == nullptr) {
        element->next = element->prev = nullptr;
        m_header.head = m_header.tail = element;
    } else {
        // Walk back from the tail past every lower priority: equal priorities keep
        // their arrival order, a higher one overtakes the lower ones.
        SampleFifoElement* at = m_header.tail;
        // Tail priorities 5, 3, 0 and a new 3: the walk passes 0, stops at the 3 and links the new
        // element after it, giving 5, 3, 3, 0.
        while (at != nullptr && at->priority < element->priority)
            at = at->prev;
        if (at == nullptr) {
            element->prev = nullptr;
            element->next = m_header.head;
            m_header.head->prev = element;
            m_header.head = element;
        } else {
            element->prev = at;
            element->next = at->next;
            if (at->next != nullptr)
                at->next->prev = element;
            else
                m_header.tail = element;
            at->next = element;
        }
    }
    const int newCount = count + 1;
    m_header.count.store(newCount);
    m_header.samples.store(m_header.samples.load() + element->count);
    m_listLock.release();
    // One item permit per linked element, released after the list lock so that a woken consumer
    // can take the lock at once.
    m_items.release();
    return newCount;
}

int SampleFifo::append(void* data, int count, SampleContext* context, int itemSize, int maxCount)
{
    if (!accepting)
        return -1;
    if (count < 0 || itemSize <= 0)
        return -1;

    ListLock lock(m_listLock);
    SampleFifoElement* tail = m_header.tail;
    // The second test keeps the summed count from overflowing an int. The tail may end above
    // maxCount: a tail of 900 with maxCount 1000 takes 500 more and holds 1400.
    if (tail != nullptr && tail->count < maxCount && tail->count <= INT_MAX - count) {
        const size_t oldBytes = size_t(tail->count) * size_t(itemSize);
        const size_t addBytes = size_t(count) * size_t(itemSize);
        // On a failed growth the tail keeps its block; the new block then gets an element of its own.
        void* grown = realloc(tail->data, oldBytes + addBytes);
        if (grown != nullptr) {
            if (addBytes > 0)
                memcpy(static_cast<char*>(grown) + oldBytes, data, addBytes);
            tail->data = grown;
            tail->count += count;
            // The element count is unchanged, so no item permit is released for a merge.
            m_header.samples.store(m_header.samples.load() + count);
            if (context != nullptr) {
                free(tail->context);
                tail->context = context;
            }
            const int elements = m_header.count.load();
            lock.release();
            emit fifoHasData();
            // The bytes are already copied, so an accepted merge takes ownership of the block just
            // as enqueue would.
            free(data);
            return elements;
        }
    }
    lock.release();
    // Reached with no tail, a full tail, a sum that would overflow, or a failed realloc.
    return enqueue(data, count, 0, context);
}

SampleFifoElement* SampleFifo::unlinkLocked(SampleFifoElement* element)
{
    if (element->prev != nullptr)
        element->prev->next = element->next;
    else
        m_header.head = element->next;
    if (element->next != nullptr)
        element->next->prev = element->prev;
    else
        m_header.tail = element->prev;
    element->next = element->prev = nullptr;
    m_header.count.store(m_header.count.load() - 1);
    m_header.samples.store(m_header.samples.load() - element->count);
    return element;
}

SampleFifoElement* SampleFifo::pop(bool wait, int waitMs)
{
    // Only a waiting pop takes item permits; a polling consumer may leave some
    // behind, which a later waiting pop then finds at once.
    if (wait && !m_items.tryAcquire(1, waitMs))
        return nullptr;
    ListLock lock(m_listLock);
    // Permits can outnumber elements, because take and a polling pop leave theirs behind, so a
    // waiting pop may find the list empty and return null.
    if (m_header.head == nullptr)
        return nullptr;
    return unlinkLocked(m_header.head);
}

SampleFifoElement* SampleFifo::take(int key, bool wait)
{
    // Without wait, an empty queue is seen through the lock-free count and the lock is never
    // taken; take consumes no item permit.
    if (!wait && m_header.count.load() == 0)
        return nullptr;
    ListLock lock(m_listLock);
    for (SampleFifoElement* at = m_header.head; at != nullptr; at = at->next) {
        if (at->priority == key)
            return unlinkLocked(at);
    }
    return nullptr;
}

void* SampleFifo::dequeue(int* count, int key, SampleContext** context, bool wait, int waitMs)
{
    if (count != nullptr)
        *count = 0;
    // Key 0 takes the head, the highest priority present, rather than searching for priority 0.
    SampleFifoElement* element = key == 0 ? pop(wait, waitMs) : take(key, wait);
    if (element == nullptr)
        return nullptr;
    if (count != nullptr)
        *count = element->count;
    if (context != nullptr)
        *context = element->context;
    else
        free(element->context); // a caller that does not take the context cannot free it later
    void* data = element->data;
    free(element);
    return data;
}

void SampleFifo::flush()
{
    // Pops without waiting, so any item permits stay behind; a later waiting pop then finds an
    // empty list.
    while (SampleFifoElement* element = pop(false)) {
        free(element->data);
        free(element->context);
        free(element);
    }
}

void SampleFifo::dump()
{
    printf("-------------\n");
    ListLock lock(m_listLock);
    int position = 0;
    for (SampleFifoElement* at = m_header.head; at != nullptr; at = at->next)
        printf("%d pri=%d \n", position++, at->priority);
    fflush(stdout);
}
