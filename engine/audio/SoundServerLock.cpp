#include "SoundServerLock.h"

#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>

#include <dlfcn.h>

struct pa_threaded_mainloop;

namespace {

using LockCall = void (*)(pa_threaded_mainloop*);

// The sound library's own call of that name: the next definition after the
// program's, or the library's as it is loaded. Looked up on first use, when Qt's
// back-end, which needs the library, makes its first call.
LockCall libraryCall(const char* name, std::atomic<LockCall>& kept)
{
    LockCall call = kept.load(std::memory_order_acquire);
    if (call != nullptr)
        return call;
    call = reinterpret_cast<LockCall>(dlsym(RTLD_NEXT, name));
    if (call == nullptr) {
        if (void* library = dlopen("libpulse.so.0", RTLD_LAZY | RTLD_NOLOAD)) {
            call = reinterpret_cast<LockCall>(dlsym(library, name));
            dlclose(library);
        }
    }
    if (call == nullptr) {
        std::fprintf(stderr, "SoundServerLock: the sound library's %s is not found\n", name);
        std::abort();
    }
    kept.store(call, std::memory_order_release);
    return call;
}

void libraryLock(pa_threaded_mainloop* loop)
{
    static std::atomic<LockCall> call{nullptr};
    libraryCall("pa_threaded_mainloop_lock", call)(loop);
}

void libraryUnlock(pa_threaded_mainloop* loop)
{
    static std::atomic<LockCall> call{nullptr};
    libraryCall("pa_threaded_mainloop_unlock", call)(loop);
}

// The locks the calling thread holds, by main loop (Qt has one at a time, a new
// one after it reconnects to a restarted server).
struct Hold
{
    pa_threaded_mainloop* loop = nullptr;
    int count = 0;
};
thread_local std::array<Hold, 4> holds;

void countHold(pa_threaded_mainloop* loop, int change)
{
    Hold* free = nullptr;
    for (Hold& hold : holds) {
        if (hold.count > 0 && hold.loop == loop) {
            hold.count += change;
            return;
        }
        if (hold.count == 0 && free == nullptr)
            free = &hold;
    }
    // A first hold; more main loops at once than kept are not counted.
    if (change > 0 && free != nullptr)
        *free = Hold{loop, change};
}

} // namespace

extern "C" {

void pa_threaded_mainloop_lock(pa_threaded_mainloop* loop)
{
    libraryLock(loop);
    countHold(loop, +1);
}

void pa_threaded_mainloop_unlock(pa_threaded_mainloop* loop)
{
    countHold(loop, -1);
    libraryUnlock(loop);
}
}

int SoundServerLock::releaseHeldByThisThread()
{
    int given = 0;
    for (Hold& hold : holds) {
        for (; hold.count > 0; --hold.count, ++given)
            libraryUnlock(hold.loop);
    }
    return given;
}
