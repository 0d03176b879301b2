#include "SoundServerLoop.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

#include <dlfcn.h>

struct pa_threaded_mainloop;
struct pa_stream;
struct pa_context;
struct pa_mainloop_api;
struct pa_proplist;

namespace {

// The sound library's stream states a stream never leaves (there are no development
// headers to build against; the values are the library's).
constexpr int kStreamFailed = 3;
constexpr int kStreamTerminated = 4;

// The sound library's own call of that name: the next definition after the
// program's, or the library's as it is loaded. Looked up on first use, when Qt's
// back-end, which needs the library, makes its first call.
template<typename Call> Call libraryCall(const char* name)
{
    void* call = dlsym(RTLD_NEXT, name);
    if (call == nullptr) {
        if (void* library = dlopen("libpulse.so.0", RTLD_LAZY | RTLD_NOLOAD)) {
            call = dlsym(library, name);
            dlclose(library);
        }
    }
    if (call == nullptr) {
        std::fprintf(stderr, "SoundServerLoop: the sound library's %s is not found\n", name);
        std::abort();
    }
    return reinterpret_cast<Call>(call);
}

using LoopCall = void (*)(pa_threaded_mainloop*);

void libraryLock(pa_threaded_mainloop* loop)
{
    static const auto call = libraryCall<LoopCall>("pa_threaded_mainloop_lock");
    call(loop);
}

void libraryUnlock(pa_threaded_mainloop* loop)
{
    static const auto call = libraryCall<LoopCall>("pa_threaded_mainloop_unlock");
    call(loop);
}

void libraryFree(pa_threaded_mainloop* loop)
{
    static const auto call = libraryCall<LoopCall>("pa_threaded_mainloop_free");
    call(loop);
}

pa_threaded_mainloop* libraryNew()
{
    static const auto call = libraryCall<pa_threaded_mainloop* (*)()>("pa_threaded_mainloop_new");
    return call();
}

void libraryWait(pa_threaded_mainloop* loop)
{
    static const auto call = libraryCall<LoopCall>("pa_threaded_mainloop_wait");
    call(loop);
}

int libraryConnect(pa_context* context, const char* server, int flags, const void* spawn)
{
    static const auto call =
        libraryCall<int (*)(pa_context*, const char*, int, const void*)>("pa_context_connect");
    return call(context, server, flags, spawn);
}

pa_mainloop_api* libraryApi(pa_threaded_mainloop* loop)
{
    static const auto call = libraryCall<pa_mainloop_api* (*)(pa_threaded_mainloop*)>("pa_threaded_mainloop_get_api");
    return call(loop);
}

int libraryInThread(pa_threaded_mainloop* loop)
{
    static const auto call = libraryCall<int (*)(pa_threaded_mainloop*)>("pa_threaded_mainloop_in_thread");
    return call(loop);
}

using ContextCall = void (*)(pa_context*);

void libraryDisconnect(pa_context* context)
{
    static const auto call = libraryCall<ContextCall>("pa_context_disconnect");
    call(context);
}

void libraryUnref(pa_context* context)
{
    static const auto call = libraryCall<ContextCall>("pa_context_unref");
    call(context);
}

int libraryStreamState(const pa_stream* stream)
{
    static const auto call = libraryCall<int (*)(const pa_stream*)>("pa_stream_get_state");
    return call(stream);
}

// The main loops made through the program's definition: those in use, and the most
// recently freed (so that a late lock on one is known as such), under loopsMutex.
struct Loop
{
    pa_threaded_mainloop* loop;
    int threadsInside; // threads of the program holding its lock, or taking it
    bool freed;        // its owner has freed it
    bool freeLeft;     // the library's free is left to the last thread inside
    // Its connection to the server, and what its owner asked for it outside the lock,
    // done as the loop is freed.
    pa_context* context = nullptr;
    bool disconnectOwed = false;
    int unrefsOwed = 0;
    bool connectionBegan = false; // its connect reached a server (was not refused at once)
};
constexpr size_t kFreedLoopsKept = 64;

std::mutex& loopsMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::vector<Loop>& loops()
{
    static std::vector<Loop> known;
    return known;
}

Loop* findLoop(pa_threaded_mainloop* loop)
{
    for (Loop& known : loops())
        if (known.loop == loop)
            return &known;
    return nullptr;
}

void forgetOldFreedLoops()
{
    std::vector<Loop>& known = loops();
    size_t freed = size_t(std::count_if(known.begin(), known.end(),
                                        [](const Loop& l) { return l.freed && !l.freeLeft; }));
    for (auto it = known.begin(); it != known.end() && freed > kFreedLoopsKept;) {
        if (it->freed && !it->freeLeft) {
            it = known.erase(it);
            --freed;
        } else {
            ++it;
        }
    }
}

// The calling thread's holds, by main loop (Qt has one at a time, a new one after it
// reconnects to a restarted server).
struct Hold
{
    pa_threaded_mainloop* loop;
    int count;
};
thread_local std::vector<Hold> holds;
std::atomic<unsigned> loopChanges{0};
thread_local std::atomic<bool>* parkedFlag = nullptr;
// A connection failed at once: the thread's next wait returns at once, as it would
// have for the failure told later.
thread_local bool wakeOwed = false;

Hold* findHold(pa_threaded_mainloop* loop)
{
    for (Hold& hold : holds)
        if (hold.loop == loop)
            return &hold;
    return nullptr;
}

// The calling thread enters a main loop (false when its owner has freed it).
bool enter(pa_threaded_mainloop* loop)
{
    std::lock_guard<std::mutex> guard(loopsMutex());
    Loop* known = findLoop(loop);
    if (known == nullptr)
        return true;
    if (known->freed)
        return false;
    ++known->threadsInside;
    return true;
}

// Frees a main loop, with what its owner asked of its connection meanwhile.
void freeWithConnection(const Loop& loop)
{
    if (loop.disconnectOwed)
        libraryDisconnect(loop.context);
    for (int i = 0; i < loop.unrefsOwed; ++i)
        libraryUnref(loop.context);
    libraryFree(loop.loop);
}

// Takes what the loop owes its connection (it is done by whoever frees the loop).
Loop owing(Loop& known)
{
    Loop owed = known;
    known.context = nullptr;
    known.disconnectOwed = false;
    known.unrefsOwed = 0;
    return owed;
}

// The calling thread has left a main loop: the last one out frees it when its owner has.
void leave(pa_threaded_mainloop* loop)
{
    Loop owed{};
    {
        std::lock_guard<std::mutex> guard(loopsMutex());
        Loop* known = findLoop(loop);
        if (known == nullptr)
            return;
        --known->threadsInside;
        if (!known->freeLeft || known->threadsInside > 0)
            return;
        known->freeLeft = false;
        owed = owing(*known);
        forgetOldFreedLoops();
    }
    freeWithConnection(owed);
}

// The live main loop whose connection context is, when the calling thread is neither
// that loop's own thread nor holding its lock: Qt's engine ends a connection that way,
// while the program's threads may be inside, under the lock, reading it.
Loop* loopOwingTo(pa_context* context)
{
    for (Loop& known : loops())
        if (known.context == context && !known.freed && !libraryInThread(known.loop) &&
            findHold(known.loop) == nullptr)
            return &known;
    return nullptr;
}

// Gives back the calling thread's holds on every main loop.
int releaseAll()
{
    int given = 0;
    while (!holds.empty()) {
        const Hold hold = holds.back();
        holds.pop_back();
        for (int i = 0; i < hold.count; ++i, ++given)
            libraryUnlock(hold.loop);
        leave(hold.loop);
    }
    return given;
}

[[noreturn]] void parkForGood()
{
    releaseAll();
    if (parkedFlag != nullptr)
        parkedFlag->store(true);
    for (;;)
        std::this_thread::sleep_for(std::chrono::hours(1));
}

} // namespace

extern "C" {

pa_threaded_mainloop* pa_threaded_mainloop_new()
{
    pa_threaded_mainloop* loop = libraryNew();
    if (loop != nullptr) {
        std::lock_guard<std::mutex> guard(loopsMutex());
        // A freed loop's address made anew names the new one.
        std::vector<Loop>& known = loops();
        known.erase(std::remove_if(known.begin(), known.end(), [loop](const Loop& l) { return l.loop == loop; }),
                    known.end());
        known.push_back({loop, 0, false, false});
    }
    return loop;
}

void pa_threaded_mainloop_free(pa_threaded_mainloop* loop)
{
    Loop owed{loop, 0, true, false};
    {
        std::lock_guard<std::mutex> guard(loopsMutex());
        if (Loop* known = findLoop(loop)) {
            if (known->connectionBegan)
                ++loopChanges;
            known->freed = true;
            if (known->threadsInside > 0) {
                known->freeLeft = true;
                return;
            }
            owed = owing(*known);
        } else {
            loops().push_back({loop, 0, true, false});
        }
        forgetOldFreedLoops();
    }
    freeWithConnection(owed);
}

pa_context* pa_context_new_with_proplist(pa_mainloop_api* api, const char* name, const pa_proplist* properties)
{
    static const auto call = libraryCall<pa_context* (*)(pa_mainloop_api*, const char*, const pa_proplist*)>(
        "pa_context_new_with_proplist");
    pa_context* context = call(api, name, properties);
    if (context != nullptr) {
        std::lock_guard<std::mutex> guard(loopsMutex());
        for (Loop& known : loops())
            if (!known.freed && known.context == nullptr && libraryApi(known.loop) == api)
                known.context = context;
    }
    return context;
}

void pa_context_disconnect(pa_context* context)
{
    {
        std::lock_guard<std::mutex> guard(loopsMutex());
        if (Loop* known = loopOwingTo(context)) {
            known->disconnectOwed = true;
            return;
        }
    }
    libraryDisconnect(context);
}

void pa_context_unref(pa_context* context)
{
    {
        std::lock_guard<std::mutex> guard(loopsMutex());
        if (Loop* known = loopOwingTo(context)) {
            ++known->unrefsOwed;
            return;
        }
    }
    libraryUnref(context);
}

void pa_threaded_mainloop_lock(pa_threaded_mainloop* loop)
{
    if (Hold* hold = findHold(loop)) {
        libraryLock(loop);
        ++hold->count;
        return;
    }
    // Read from Qt's engine just before it freed that loop: nothing to take.
    if (!enter(loop))
        return;
    libraryLock(loop);
    holds.push_back({loop, 1});
}

void pa_threaded_mainloop_wait(pa_threaded_mainloop* loop)
{
    if (wakeOwed) {
        wakeOwed = false;
        return;
    }
    libraryWait(loop);
}

int pa_context_connect(pa_context* context, const char* server, int flags, const void* spawn)
{
    const int result = libraryConnect(context, server, flags, spawn);
    if (result >= 0) {
        std::lock_guard<std::mutex> guard(loopsMutex());
        for (Loop& known : loops())
            if (known.context == context && !known.freed)
                known.connectionBegan = true;
        ++loopChanges;
    }
    // Qt's engine, connecting under the lock, gives up for good on a connection
    // refused at once, and tries again later on one that fails once it waits: the
    // context has failed either way, and the waiting thread is told.
    if (result < 0 && !holds.empty()) {
        wakeOwed = true;
        return 0;
    }
    return result;
}

void pa_threaded_mainloop_unlock(pa_threaded_mainloop* loop)
{
    Hold* hold = findHold(loop);
    // Never taken by this thread: a lock that took nothing, its unlock naming the
    // loop Qt's engine has made since.
    if (hold == nullptr)
        return;
    libraryUnlock(loop);
    if (--hold->count > 0)
        return;
    holds.erase(holds.begin() + (hold - holds.data()));
    leave(loop);
}

int pa_stream_get_state(const pa_stream* stream)
{
    const int state = libraryStreamState(stream);
    // Only Qt's opening asks a stream's state while it holds the lock, to wait until
    // the stream is ready: a failed or ended one never is.
    if ((state == kStreamFailed || state == kStreamTerminated) && !holds.empty())
        parkForGood();
    return state;
}
}

int SoundServerLoop::releaseHeldByThisThread()
{
    return releaseAll();
}

void SoundServerLoop::reportParkingTo(std::atomic<bool>* parked)
{
    parkedFlag = parked;
}

unsigned SoundServerLoop::changes()
{
    return loopChanges.load();
}

bool SoundServerLoop::serverReached()
{
    std::lock_guard<std::mutex> guard(loopsMutex());
    const std::vector<Loop>& known = loops();
    return std::any_of(known.begin(), known.end(), [](const Loop& l) { return l.connectionBegan && !l.freed; });
}
