// Qt's PulseAudio back-end leaves the sound server's lock taken when its write
// fails on a stream the server has ended (once more for each of its retries).
// The thread it was left with gives back every hold it has, and the lock is
// free again for the back-end's other users: its reconnection to a restarted
// server, the next opening.
#include "engine/audio/SoundServerLock.h"

#include "WaitFor.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <thread>

#include <dlfcn.h>

struct pa_threaded_mainloop;

extern "C" {
void pa_threaded_mainloop_lock(pa_threaded_mainloop* loop);
void pa_threaded_mainloop_unlock(pa_threaded_mainloop* loop);
}

namespace {

// A running main loop of the sound library, which the test program loads with
// Qt's multimedia library (there are no development headers to build against).
class MainLoop
{
public:
    MainLoop()
    {
        library = dlopen("libpulse.so.0", RTLD_LAZY);
        if (library == nullptr)
            return;
        make = reinterpret_cast<Make>(dlsym(library, "pa_threaded_mainloop_new"));
        start = reinterpret_cast<Start>(dlsym(library, "pa_threaded_mainloop_start"));
        stop = reinterpret_cast<Call>(dlsym(library, "pa_threaded_mainloop_stop"));
        release = reinterpret_cast<Call>(dlsym(library, "pa_threaded_mainloop_free"));
        if (make && start && stop && release) {
            loop = make();
            if (loop != nullptr && start(loop) < 0) {
                release(loop);
                loop = nullptr;
            }
        }
    }
    ~MainLoop()
    {
        if (loop != nullptr) {
            stop(loop);
            release(loop);
        }
        if (library != nullptr)
            dlclose(library);
    }
    pa_threaded_mainloop* loop = nullptr;

private:
    using Make = pa_threaded_mainloop* (*)();
    using Start = int (*)(pa_threaded_mainloop*);
    using Call = void (*)(pa_threaded_mainloop*);
    void* library = nullptr;
    Make make = nullptr;
    Start start = nullptr;
    Call stop = nullptr;
    Call release = nullptr;
};

// Another thread takes the lock and gives it back, within the bound.
bool anotherThreadTakesIt(pa_threaded_mainloop* loop)
{
    // Shared with the thread, which outlives the test when the lock stays held.
    auto taken = std::make_shared<std::promise<void>>();
    std::future<void> done = taken->get_future();
    std::thread([loop, taken] {
        pa_threaded_mainloop_lock(loop);
        pa_threaded_mainloop_unlock(loop);
        taken->set_value();
    }).detach();
    return done.wait_for(std::chrono::milliseconds(kWaitBoundMs)) == std::future_status::ready;
}

TEST(SoundServerLock, TheThreadLeftHoldingTheLockGivesBackEveryHold)
{
    MainLoop main;
    ASSERT_NE(main.loop, nullptr) << "no main loop of the sound library";
    const struct
    {
        const char* what;
        int taken;
        int givenBack;
        int expected;
    } cases[] = {
        {"nothing held", 0, 0, 0},
        {"a lock taken and given back", 1, 1, 0},
        {"a write that failed once", 1, 0, 1},
        {"a write that failed with each of Qt's retries", 11, 0, 11},
        {"a failed write inside a lock the thread had taken", 2, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        int given = -1;
        std::thread holder([&] {
            for (int i = 0; i < c.taken; ++i)
                pa_threaded_mainloop_lock(main.loop);
            for (int i = 0; i < c.givenBack; ++i)
                pa_threaded_mainloop_unlock(main.loop);
            given = SoundServerLock::releaseHeldByThisThread();
        });
        holder.join();
        EXPECT_EQ(given, c.expected);
        ASSERT_TRUE(anotherThreadTakesIt(main.loop)) << "the lock is still held";
    }
}

} // namespace
