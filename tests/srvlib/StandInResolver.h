#pragma once

// A stand-in for the name lookup of this test program (it defines
// getaddrinfo, which libcurl's lookup thread calls): the name kHost resolves to
// 127.0.0.1 while the stand-in answers; while it is silent, a lookup of kHost
// waits as one does for a name server that never answers (until released, or
// kSilentMs), then fails. Every other name is looked up as usual.
namespace StandInResolver {

constexpr const char* kHost = "receiver.lookup.test";
// Far beyond a request's time limit: only a request that waits for the lookup lasts as long.
constexpr int kSilentMs = 30000;

void setAnswering(bool answering);
// Ends the waits of silent lookups and waits up to timeoutMs until none is
// left; true when none is.
bool releaseWaiting(int timeoutMs);

// The stand-in is silent for the life of the object; then it answers again
// and the lookups left waiting end.
class Silence
{
public:
    Silence() { setAnswering(false); }
    ~Silence();
    Silence(const Silence&) = delete;
    Silence& operator=(const Silence&) = delete;
};

} // namespace StandInResolver
