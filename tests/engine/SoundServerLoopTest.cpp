// The sound library's main loop as the program's threads use it through Qt's
// PulseAudio back-end, on a real main loop of the library: the thread Qt's failed
// write left holding the lock gives back every hold; a main loop Qt's engine frees
// while a thread of the program waits in it or holds it is freed once that thread
// has left (the library aborts on a main loop freed with a thread inside); a lock
// taken on a main loop already freed takes nothing; only a connection that
// reaches a server, and its end, count as the server's changes.
#include "engine/audio/SoundServerLoop.h"

#include "WaitFor.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <chrono>
#include <cstring>
#include <future>
#include <memory>
#include <thread>

#include <dlfcn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

struct pa_threaded_mainloop;
struct pa_context;
struct pa_mainloop_api;
struct pa_proplist;

// The program's definitions.
extern "C" {
pa_threaded_mainloop* pa_threaded_mainloop_new();
void pa_threaded_mainloop_free(pa_threaded_mainloop* loop);
void pa_threaded_mainloop_lock(pa_threaded_mainloop* loop);
void pa_threaded_mainloop_unlock(pa_threaded_mainloop* loop);
pa_context* pa_context_new_with_proplist(pa_mainloop_api* api, const char* name, const pa_proplist* properties);
int pa_context_connect(pa_context* context, const char* server, int flags, const void* spawn);
void pa_context_disconnect(pa_context* context);
void pa_context_unref(pa_context* context);
}

namespace {

// The sound library, which the test program loads with Qt's multimedia library
// (there are no development headers to build against), for the calls the program
// leaves to it.
class SoundLibrary
{
public:
    SoundLibrary()
    {
        library = dlopen("libpulse.so.0", RTLD_LAZY);
        if (library == nullptr)
            return;
        start = reinterpret_cast<Start>(dlsym(library, "pa_threaded_mainloop_start"));
        stop = reinterpret_cast<Call>(dlsym(library, "pa_threaded_mainloop_stop"));
        wait = reinterpret_cast<Call>(dlsym(library, "pa_threaded_mainloop_wait"));
        signal = reinterpret_cast<Signal>(dlsym(library, "pa_threaded_mainloop_signal"));
        api = reinterpret_cast<Api>(dlsym(library, "pa_threaded_mainloop_get_api"));
    }
    ~SoundLibrary()
    {
        if (library != nullptr)
            dlclose(library);
    }
    bool loaded() const { return start && stop && wait && signal && api; }
    // A running main loop, made through the program's definition.
    pa_threaded_mainloop* running()
    {
        pa_threaded_mainloop* loop = pa_threaded_mainloop_new();
        if (loop != nullptr && start(loop) < 0) {
            pa_threaded_mainloop_free(loop);
            return nullptr;
        }
        return loop;
    }
    // Ends a main loop as Qt's engine does.
    void release(pa_threaded_mainloop* loop)
    {
        stop(loop);
        pa_threaded_mainloop_free(loop);
    }

    using Start = int (*)(pa_threaded_mainloop*);
    using Call = void (*)(pa_threaded_mainloop*);
    using Signal = void (*)(pa_threaded_mainloop*, int);
    using Api = pa_mainloop_api* (*)(pa_threaded_mainloop*);
    Start start = nullptr;
    Call stop = nullptr;
    Call wait = nullptr;
    Signal signal = nullptr;
    Api api = nullptr;

private:
    void* library = nullptr;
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

TEST(SoundServerLoop, TheThreadLeftHoldingTheLockGivesBackEveryHold)
{
    SoundLibrary library;
    ASSERT_TRUE(library.loaded()) << "no sound library";
    pa_threaded_mainloop* loop = library.running();
    ASSERT_NE(loop, nullptr);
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
                pa_threaded_mainloop_lock(loop);
            for (int i = 0; i < c.givenBack; ++i)
                pa_threaded_mainloop_unlock(loop);
            given = SoundServerLoop::releaseHeldByThisThread();
        });
        holder.join();
        EXPECT_EQ(given, c.expected);
        ASSERT_TRUE(anotherThreadTakesIt(loop)) << "the lock is still held";
    }
    library.release(loop);
}

TEST(SoundServerLoop, AMainLoopFreedWithAThreadInsideIsFreedOnceItLeaves)
{
    SoundLibrary library;
    ASSERT_TRUE(library.loaded()) << "no sound library";
    for (const bool waiting : {true, false}) {
        SCOPED_TRACE(waiting ? "a thread waiting in it (Qt's opening)" : "a thread holding its lock");
        pa_threaded_mainloop* loop = library.running();
        ASSERT_NE(loop, nullptr);
        std::promise<void> inside;
        std::promise<void> leave;
        std::thread user([&] {
            pa_threaded_mainloop_lock(loop);
            inside.set_value();
            if (waiting)
                library.wait(loop);
            else
                leave.get_future().wait();
            pa_threaded_mainloop_unlock(loop);
        });
        inside.get_future().wait();
        if (waiting) {
            // Taken once the user waits (its wait gives the lock back).
            pa_threaded_mainloop_lock(loop);
            pa_threaded_mainloop_unlock(loop);
            library.release(loop);
            // Still there for the thread inside: it wakes and leaves.
            library.signal(loop, 0);
        } else {
            pa_threaded_mainloop_free(loop);
            leave.set_value();
        }
        user.join();
    }
}

TEST(SoundServerLoop, ALockOnAMainLoopAlreadyFreedTakesNothing)
{
    SoundLibrary library;
    ASSERT_TRUE(library.loaded()) << "no sound library";
    pa_threaded_mainloop* freed = library.running();
    pa_threaded_mainloop* next = library.running();
    ASSERT_NE(freed, nullptr);
    ASSERT_NE(next, nullptr);
    library.release(freed);
    std::thread late([&] {
        // As Qt's back-end does after reading the engine's main loop just before its
        // free, and its main loop when it gives the lock back.
        pa_threaded_mainloop_lock(freed);
        pa_threaded_mainloop_unlock(next);
    });
    late.join();
    EXPECT_TRUE(anotherThreadTakesIt(next)) << "the next main loop's lock is held";
    library.release(next);
}

// Qt's engine tries a connection every three seconds while no server is there,
// each on a main loop of its own: only a connection that reaches a server, and
// the end of its main loop, are changes the output looks again after; and only
// such a connection, until its main loop ends, has a server reached.
TEST(SoundServerLoop, OnlyAConnectionThatReachesAServerIsAChange)
{
    SoundLibrary library;
    ASSERT_TRUE(library.loaded()) << "no sound library";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A socket that takes connections, where a server's would be.
    const std::string listening = dir.filePath("native").toStdString();
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(listening.size(), sizeof(address.sun_path));
    std::strcpy(address.sun_path, listening.c_str());
    const int server = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(server, 0);
    ASSERT_EQ(bind(server, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ASSERT_EQ(listen(server, 4), 0);
    const struct
    {
        const char* what;
        std::string server;
        unsigned changes; // the connect, and the main loop's free
        bool reached;     // between the two
    } cases[] = {
        {"no server there", "unix:" + dir.filePath("none").toStdString(), 0, false},
        {"a server there", "unix:" + listening, 2, true},
    };
    constexpr int kNoAutospawn = 1;
    for (const auto& c : cases) {
        const unsigned before = SoundServerLoop::changes();
        // As Qt's engine connects (its main loop not yet running) and gives up.
        pa_threaded_mainloop* loop = pa_threaded_mainloop_new();
        ASSERT_NE(loop, nullptr) << c.what;
        pa_context* context = pa_context_new_with_proplist(library.api(loop), "test", nullptr);
        ASSERT_NE(context, nullptr) << c.what;
        pa_context_connect(context, c.server.c_str(), kNoAutospawn, nullptr);
        EXPECT_EQ(SoundServerLoop::serverReached(), c.reached) << c.what;
        pa_context_disconnect(context);
        pa_context_unref(context);
        pa_threaded_mainloop_free(loop);
        EXPECT_EQ(SoundServerLoop::changes() - before, c.changes) << c.what;
        EXPECT_FALSE(SoundServerLoop::serverReached()) << c.what;
    }
    close(server);
}

} // namespace
