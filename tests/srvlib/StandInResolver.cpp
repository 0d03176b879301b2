#include "StandInResolver.h"

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <dlfcn.h>
#include <mutex>
#include <netdb.h>

namespace {

std::mutex lock;
std::condition_variable changed;
bool answering = true;
int waiting = 0;
unsigned releases = 0;

using LookUp = int (*)(const char*, const char*, const addrinfo*, addrinfo**);

int systemLookUp(const char* node, const char* service, const addrinfo* hints, addrinfo** result)
{
    static const auto next = reinterpret_cast<LookUp>(dlsym(RTLD_NEXT, "getaddrinfo"));
    return next != nullptr ? next(node, service, hints, result) : EAI_SYSTEM;
}

} // namespace

extern "C" int getaddrinfo(const char* node, const char* service, const addrinfo* hints, addrinfo** result)
{
    if (node == nullptr || std::strcmp(node, StandInResolver::kHost) != 0)
        return systemLookUp(node, service, hints, result);
    std::unique_lock<std::mutex> guard(lock);
    if (answering) {
        guard.unlock();
        return systemLookUp("127.0.0.1", service, hints, result);
    }
    ++waiting;
    // Remembering the release count makes a lookup end only on a release issued after it began,
    // not on an earlier one.
    const unsigned release = releases;
    changed.wait_for(guard, std::chrono::milliseconds(StandInResolver::kSilentMs),
                     [release] { return releases != release; });
    --waiting;
    changed.notify_all();
    return EAI_AGAIN;
}

namespace StandInResolver {

void setAnswering(bool answer)
{
    std::lock_guard<std::mutex> guard(lock);
    answering = answer;
}

bool releaseWaiting(int timeoutMs)
{
    std::unique_lock<std::mutex> guard(lock);
    ++releases;
    changed.notify_all();
    return changed.wait_for(guard, std::chrono::milliseconds(timeoutMs), [] { return waiting == 0; });
}

Silence::~Silence()
{
    setAnswering(true);
    releaseWaiting(kSilentMs);
}

} // namespace StandInResolver
