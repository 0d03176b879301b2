// ThreadSanitizer build only: Qt 5's mutexes and semaphores lock with futexes
// inside libQt5Core, which ThreadSanitizer does not see, so every block handed
// over under such a lock looked like a race. These wrappers stand in front of
// the library's exported lock calls made from our code and tell
// ThreadSanitizer about each acquire and release.
//
// Queued calls are the same case: the event queue's lock is taken inside
// libQt5Core only. A post orders what came before it for the thread that
// delivers it, and for no other; so each delivered event acquires only points
// that the posts it may have come from released:
// - a queued call of a signal, its sender's point, which every emission of
//   the sender's signals releases before it posts (a signal's queued receivers
//   are not known outside the library before it posts);
// - any event, its thread's points: the thread object's, which a post whose
//   receiver our code names (an event, an invocation, a deferred delete)
//   releases before the call, and its event queue's wake-up: every post wakes
//   the receiving thread's event dispatcher, glib's here, with
//   g_main_context_wakeup of that thread's main context once the event is
//   queued, which releases that context (posts made inside the library).
// A queued call's arguments are copied inside the library, after the call
// entered it and just before the event is posted; the receiver may run the
// slot before the sender returns. A type registered from our code is copied by
// its constructor from our code, whose writes ThreadSanitizer sees: so each
// such constructor is registered behind a stand-in that, while a queued call
// is being posted, releases that post's point again once the copy is made.
//
// A thread's end too: QThread::wait() of a thread that has already finished
// only reads a flag under such a lock, and Qt's last steps in the thread
// (waking its waiters) come after our last code. The thread releases when it
// exits (a thread-local destructor, run after all of Qt's code in the thread)
// and a successful wait() waits for that release, bounded, and acquires.
#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QMetaMethod>
#include <QThread>
#include <QVariant>
#include <private/qobject_p.h>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <map>
#include <mutex>
#include <set>
#include <utility>

#include <dlfcn.h>

extern "C" {
void __tsan_acquire(void* addr);
void __tsan_release(void* addr);
}

namespace {

// A function of a library loaded with the program, looked up once: with
// RTLD_NEXT, the one a wrapper below stands in front of. The lookup is kept in
// a relaxed atomic, which orders nothing: the guard of a function-local static
// would order every later caller after the thread that called first, and so
// hide that thread's races.
template <class F> F lookUp(void* handle, const char* symbol, std::atomic<F>& kept)
{
    F function = kept.load(std::memory_order_relaxed);
    if (function == nullptr) {
        function = reinterpret_cast<F>(dlsym(handle, symbol));
        kept.store(function, std::memory_order_relaxed);
    }
    return function;
}

#define TSAN_LOOK_UP(name, handle, type, symbol)                                                             \
    static std::atomic<type> name##Kept{nullptr};                                                            \
    const auto name = lookUp<type>(handle, symbol, name##Kept)

// The handoff point of a thread object: one byte into it (its own address
// marks the thread's end, below). Freed with it.
void* threadPoint(const QObject* thread)
{
    return const_cast<char*>(reinterpret_cast<const char*>(thread)) + 1;
}

// The handoff point of a sender of signals: a byte of a table that is never
// freed, chosen by the sender's address. A queued call may be delivered after
// its sender was deleted on another thread (the event keeps its address only),
// and an acquire on memory being freed meanwhile crashed inside
// ThreadSanitizer. Two senders that share a byte order each other's posts,
// which may hide a race, never report one.
void* senderPoint(const QObject* sender)
{
    static char points[1 << 20];
    return &points[(reinterpret_cast<quintptr>(sender) >> 3) % sizeof(points)];
}

// The main context of the calling thread's glib event dispatcher. Qt makes it
// the thread's default, except in the main thread, whose dispatcher runs
// glib's global default context.
void* currentMainContext()
{
    TSAN_LOOK_UP(threadDefault, RTLD_DEFAULT, void* (*)(), "g_main_context_get_thread_default");
    TSAN_LOOK_UP(globalDefault, RTLD_DEFAULT, void* (*)(), "g_main_context_default");
    void* context = threadDefault();
    return context != nullptr ? context : globalDefault();
}

bool acquireQueuedHandoff(void** data)
{
    const auto* event = static_cast<const QEvent*>(data[1]);
    if (event->type() == QEvent::MetaCall) {
        if (const QObject* sender = static_cast<const QAbstractMetaCallEvent*>(event)->sender())
            __tsan_acquire(senderPoint(sender));
    }
    __tsan_acquire(threadPoint(QThread::currentThread()));
    // A thread without an event dispatcher takes no posts (it delivers the
    // events sent to it directly only).
    if (QAbstractEventDispatcher::instance() != nullptr)
        __tsan_acquire(currentMainContext());
    return false; // the event is delivered as usual
}

[[maybe_unused]] const bool handoffRegistered =
    QInternal::registerCallback(QInternal::EventNotifyCallback, acquireQueuedHandoff);

// The point of the post this thread is making, if any.
thread_local void* postingPoint = nullptr;

// Releases a post's point (none: no post) before its call and keeps it as this
// thread's posting point until the call returns (posts nest: a direct slot may post).
class Posting
{
public:
    explicit Posting(void* point) : previous(postingPoint)
    {
        if (point != nullptr)
            __tsan_release(point);
        postingPoint = point;
    }
    ~Posting() { postingPoint = previous; }
    Posting(const Posting&) = delete;
    Posting& operator=(const Posting&) = delete;

private:
    void* previous;
};

// A post to receiver, when it is one (not a direct call): its thread's point.
void* postTo(const QObject* receiver, Qt::ConnectionType type)
{
    const QThread* thread = receiver != nullptr ? receiver->thread() : nullptr;
    return thread != nullptr && type != Qt::DirectConnection ? threadPoint(thread) : nullptr;
}

// Stand-ins for the copy constructors of registered types: stand-in N calls the
// constructor kept in slot N. A function pointer carries no data, hence a fixed
// set of them, one per type registered from our code.
using Constructor = QMetaType::Constructor;
constexpr std::size_t kConstructorSlots = 1024;
std::array<std::atomic<Constructor>, kConstructorSlots> constructors{};

template <std::size_t N> void* copyAndRelease(void* where, const void* copy)
{
    void* made = constructors[N].load(std::memory_order_acquire)(where, copy);
    if (postingPoint != nullptr)
        __tsan_release(postingPoint);
    return made;
}

template <std::size_t... N>
constexpr std::array<Constructor, sizeof...(N)> makeStandIns(std::index_sequence<N...>)
{
    return {&copyAndRelease<N>...};
}
const std::array<Constructor, kConstructorSlots> standIns =
    makeStandIns(std::make_index_sequence<kConstructorSlots>());

// The stand-in for constructor, the same one each time it is registered again.
Constructor standInFor(Constructor constructor)
{
    static std::mutex lock;
    static std::map<Constructor, Constructor> given;
    static std::size_t used = 0;
    std::lock_guard<std::mutex> guard(lock);
    const auto known = given.find(constructor);
    if (known != given.end())
        return known->second;
    if (used == kConstructorSlots) {
        std::fprintf(stderr,
                     "TsanQtLocks: more than %zu registered types; the copies of the others are not "
                     "ordered before their queued delivery\n",
                     kConstructorSlots);
        return given[constructor] = constructor;
    }
    constructors[used].store(constructor, std::memory_order_release);
    return given[constructor] = standIns[used++];
}

std::mutex exitLock;
std::condition_variable exitSeen;
std::set<const QThread*> running;

struct ExitRelease
{
    QThread* thread = nullptr;
    ~ExitRelease()
    {
        if (thread == nullptr)
            return;
        std::lock_guard<std::mutex> guard(exitLock);
        __tsan_release(thread);
        running.erase(thread);
        exitSeen.notify_all();
    }
};
thread_local ExitRelease exitRelease;

void awaitExit(QThread* thread)
{
    std::unique_lock<std::mutex> guard(exitLock);
    exitSeen.wait_for(guard, std::chrono::seconds(10), [thread] { return running.count(thread) == 0; });
    __tsan_acquire(thread);
}

} // namespace

#define TSAN_QT_REAL(type, symbol) TSAN_LOOK_UP(real, RTLD_NEXT, type, symbol)

// Each wrapper takes the place of a member function, and a pointer to member
// keeps "virtual" in the lowest bit of the address it holds: like every member
// function, a wrapper must start at an even address. GCC aligns functions only
// from -O2 on; below, a wrapper at an odd address is called as a virtual one.
#define TSAN_QT_MEMBER __attribute__((aligned(2)))

extern "C" {

// QSemaphore::acquire(int), tryAcquire(int), tryAcquire(int, int), release(int)
TSAN_QT_MEMBER void _ZN10QSemaphore7acquireEi(void* self, int n)
{
    TSAN_QT_REAL(void (*)(void*, int), "_ZN10QSemaphore7acquireEi");
    real(self, n);
    __tsan_acquire(self);
}

TSAN_QT_MEMBER bool _ZN10QSemaphore10tryAcquireEi(void* self, int n)
{
    TSAN_QT_REAL(bool (*)(void*, int), "_ZN10QSemaphore10tryAcquireEi");
    const bool taken = real(self, n);
    if (taken)
        __tsan_acquire(self);
    return taken;
}

TSAN_QT_MEMBER bool _ZN10QSemaphore10tryAcquireEii(void* self, int n, int timeout)
{
    TSAN_QT_REAL(bool (*)(void*, int, int), "_ZN10QSemaphore10tryAcquireEii");
    const bool taken = real(self, n, timeout);
    if (taken)
        __tsan_acquire(self);
    return taken;
}

TSAN_QT_MEMBER void _ZN10QSemaphore7releaseEi(void* self, int n)
{
    TSAN_QT_REAL(void (*)(void*, int), "_ZN10QSemaphore7releaseEi");
    __tsan_release(self);
    real(self, n);
}

// QMutex::lock(), tryLock(int), unlock()
TSAN_QT_MEMBER void _ZN6QMutex4lockEv(void* self)
{
    TSAN_QT_REAL(void (*)(void*), "_ZN6QMutex4lockEv");
    real(self);
    __tsan_acquire(self);
}

TSAN_QT_MEMBER bool _ZN6QMutex7tryLockEi(void* self, int timeout)
{
    TSAN_QT_REAL(bool (*)(void*, int), "_ZN6QMutex7tryLockEi");
    const bool taken = real(self, timeout);
    if (taken)
        __tsan_acquire(self);
    return taken;
}

TSAN_QT_MEMBER void _ZN6QMutex6unlockEv(void* self)
{
    TSAN_QT_REAL(void (*)(void*), "_ZN6QMutex6unlockEv");
    __tsan_release(self);
    real(self);
}

// QBasicMutex::lockInternal(), lockInternal(int), unlockInternal(): the
// contended paths of the inline lock() and unlock().
TSAN_QT_MEMBER void _ZN11QBasicMutex12lockInternalEv(void* self)
{
    TSAN_QT_REAL(void (*)(void*), "_ZN11QBasicMutex12lockInternalEv");
    real(self);
    __tsan_acquire(self);
}

TSAN_QT_MEMBER bool _ZN11QBasicMutex12lockInternalEi(void* self, int timeout)
{
    TSAN_QT_REAL(bool (*)(void*, int), "_ZN11QBasicMutex12lockInternalEi");
    const bool taken = real(self, timeout);
    if (taken)
        __tsan_acquire(self);
    return taken;
}

TSAN_QT_MEMBER void _ZN11QBasicMutex14unlockInternalEv(void* self)
{
    TSAN_QT_REAL(void (*)(void*), "_ZN11QBasicMutex14unlockInternalEv");
    __tsan_release(self);
    real(self);
}

// QThread::start(Priority), wait(QDeadlineTimer), wait(unsigned long)
TSAN_QT_MEMBER void _ZN7QThread5startENS_8PriorityE(QThread* self, QThread::Priority priority)
{
    TSAN_QT_REAL(void (*)(QThread*, QThread::Priority), "_ZN7QThread5startENS_8PriorityE");
    if (!self->property("tsanExitAnnotated").toBool()) {
        self->setProperty("tsanExitAnnotated", true);
        QObject::connect(
            self, &QThread::started, self, [self] { exitRelease.thread = self; }, Qt::DirectConnection);
    }
    if (!self->isRunning()) {
        std::lock_guard<std::mutex> guard(exitLock);
        running.insert(self);
    }
    real(self, priority);
}

TSAN_QT_MEMBER bool _ZN7QThread4waitE14QDeadlineTimer(QThread* self, QDeadlineTimer deadline)
{
    TSAN_QT_REAL(bool (*)(QThread*, QDeadlineTimer), "_ZN7QThread4waitE14QDeadlineTimer");
    const bool ended = real(self, deadline);
    if (ended)
        awaitExit(self);
    return ended;
}

TSAN_QT_MEMBER bool _ZN7QThread4waitEm(QThread* self, unsigned long timeMs)
{
    TSAN_QT_REAL(bool (*)(QThread*, unsigned long), "_ZN7QThread4waitEm");
    const bool ended = real(self, timeMs);
    if (ended)
        awaitExit(self);
    return ended;
}

// QMetaType::registerNormalizedType(name, destructor, constructor, size, flags,
// metaObject): the form qRegisterMetaType calls.
TSAN_QT_MEMBER int
_ZN9QMetaType22registerNormalizedTypeERK10QByteArrayPFvPvEPFS3_S3_PKvEi6QFlagsINS_8TypeFlagEEPK11QMetaObject(
    const QByteArray& name, QMetaType::Destructor destructor, QMetaType::Constructor constructor, int size,
    QMetaType::TypeFlags flags, const QMetaObject* metaObject)
{
    TSAN_QT_REAL(
        int (*)(const QByteArray&, QMetaType::Destructor, QMetaType::Constructor, int, QMetaType::TypeFlags,
                const QMetaObject*),
        "_ZN9QMetaType22registerNormalizedTypeERK10QByteArrayPFvPvEPFS3_S3_PKvEi6QFlagsINS_8TypeFlagEEPK11"
        "QMetaObject");
    return real(name, destructor, standInFor(constructor), size, flags, metaObject);
}

// QMetaObject::activate (the three forms moc code calls): an emission, which
// may post to its queued receivers.
TSAN_QT_MEMBER void _ZN11QMetaObject8activateEP7QObjectPKS_iPPv(QObject* sender, const QMetaObject* meta,
                                                                int index, void** argv)
{
    TSAN_QT_REAL(void (*)(QObject*, const QMetaObject*, int, void**),
                 "_ZN11QMetaObject8activateEP7QObjectPKS_iPPv");
    const Posting posting(senderPoint(sender));
    real(sender, meta, index, argv);
}

TSAN_QT_MEMBER void _ZN11QMetaObject8activateEP7QObjectiPPv(QObject* sender, int index, void** argv)
{
    TSAN_QT_REAL(void (*)(QObject*, int, void**), "_ZN11QMetaObject8activateEP7QObjectiPPv");
    const Posting posting(senderPoint(sender));
    real(sender, index, argv);
}

TSAN_QT_MEMBER void _ZN11QMetaObject8activateEP7QObjectiiPPv(QObject* sender, int offset, int index,
                                                             void** argv)
{
    TSAN_QT_REAL(void (*)(QObject*, int, int, void**), "_ZN11QMetaObject8activateEP7QObjectiiPPv");
    const Posting posting(senderPoint(sender));
    real(sender, offset, index, argv);
}

// QMetaMethod::invoke, QMetaObject::invokeMethod, invokeMethodImpl,
// QCoreApplication::postEvent, QObject::deleteLater: posts to a receiver named
// in the call. An invocation may call its receiver directly instead (asked to,
// or automatically in the receiver's own thread): nothing is handed over then.
using GArg = QGenericArgument;

TSAN_QT_MEMBER bool
_ZNK11QMetaMethod6invokeEP7QObjectN2Qt14ConnectionTypeE22QGenericReturnArgument16QGenericArgumentS5_S5_S5_S5_S5_S5_S5_S5_S5_(
    const QMetaMethod* self, QObject* object, Qt::ConnectionType type, QGenericReturnArgument ret, GArg a0,
    GArg a1, GArg a2, GArg a3, GArg a4, GArg a5, GArg a6, GArg a7, GArg a8, GArg a9)
{
    TSAN_QT_REAL(
        bool (*)(const QMetaMethod*, QObject*, Qt::ConnectionType, QGenericReturnArgument, GArg, GArg, GArg,
                 GArg, GArg, GArg, GArg, GArg, GArg, GArg),
        "_ZNK11QMetaMethod6invokeEP7QObjectN2Qt14ConnectionTypeE22QGenericReturnArgument16QGenericArgumentS5_"
        "S5_S5_S5_S5_S5_S5_S5_S5_");
    const Posting posting(postTo(object, type));
    return real(self, object, type, ret, a0, a1, a2, a3, a4, a5, a6, a7, a8, a9);
}

TSAN_QT_MEMBER bool
_ZN11QMetaObject12invokeMethodEP7QObjectPKcN2Qt14ConnectionTypeE22QGenericReturnArgument16QGenericArgumentS7_S7_S7_S7_S7_S7_S7_S7_S7_(
    QObject* object, const char* member, Qt::ConnectionType type, QGenericReturnArgument ret, GArg a0,
    GArg a1, GArg a2, GArg a3, GArg a4, GArg a5, GArg a6, GArg a7, GArg a8, GArg a9)
{
    TSAN_QT_REAL(bool (*)(QObject*, const char*, Qt::ConnectionType, QGenericReturnArgument, GArg, GArg, GArg,
                          GArg, GArg, GArg, GArg, GArg, GArg, GArg),
                 "_ZN11QMetaObject12invokeMethodEP7QObjectPKcN2Qt14ConnectionTypeE22QGenericReturnArgument16"
                 "QGenericArgumentS7_S7_S7_S7_S7_S7_S7_S7_S7_");
    const Posting posting(postTo(object, type));
    return real(object, member, type, ret, a0, a1, a2, a3, a4, a5, a6, a7, a8, a9);
}

TSAN_QT_MEMBER bool
_ZN11QMetaObject16invokeMethodImplEP7QObjectPN9QtPrivate15QSlotObjectBaseEN2Qt14ConnectionTypeEPv(
    QObject* object, void* slot, Qt::ConnectionType type, void* ret)
{
    TSAN_QT_REAL(
        bool (*)(QObject*, void*, Qt::ConnectionType, void*),
        "_ZN11QMetaObject16invokeMethodImplEP7QObjectPN9QtPrivate15QSlotObjectBaseEN2Qt14ConnectionTypeEPv");
    const Posting posting(postTo(object, type));
    return real(object, slot, type, ret);
}

TSAN_QT_MEMBER void _ZN16QCoreApplication9postEventEP7QObjectP6QEventi(QObject* receiver, QEvent* event,
                                                                       int priority)
{
    TSAN_QT_REAL(void (*)(QObject*, QEvent*, int), "_ZN16QCoreApplication9postEventEP7QObjectP6QEventi");
    const Posting posting(postTo(receiver, Qt::QueuedConnection));
    real(receiver, event, priority);
}

// QObject::deleteLater posts its deferred delete inside the library: an object
// deleted by its own thread's event loop was last used by the thread that asked.
TSAN_QT_MEMBER void _ZN7QObject11deleteLaterEv(QObject* self)
{
    TSAN_QT_REAL(void (*)(QObject*), "_ZN7QObject11deleteLaterEv");
    const Posting posting(postTo(self, Qt::QueuedConnection));
    real(self);
}

// glib's g_main_context_wakeup(context), called by every post (from inside the
// library too) to wake the receiving thread's dispatcher once the event is queued.
void g_main_context_wakeup(void* context)
{
    TSAN_LOOK_UP(real, RTLD_NEXT, void (*)(void*), "g_main_context_wakeup");
    TSAN_LOOK_UP(globalDefault, RTLD_DEFAULT, void* (*)(), "g_main_context_default");
    __tsan_release(context != nullptr ? context : globalDefault());
    real(context);
}

} // extern "C"
