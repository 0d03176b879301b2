/*
 * Holds the description of one I/Q stream listed by a server and drives the thread that receives
 * it. The description is filled by parse from the listing or from a tune reply, under m_lock, and
 * the centre is also an atomic that the stream's own reports set alone. tuneRequest clamps, asks
 * the server and applies the reply only when isAcceptableTuneReply passes. Receiving goes through
 * StreamThread: start sets the current and wanted states, beginTransfer and endTransfer run on the
 * stream thread at the transfer's start and end, and stop and markFinished move the wanted state
 * from the caller's side.
 */
#include "RemoteStream.h"

#include "SrvHttpClient.h"
#include "SrvJson.h"
#include "SrvRegistry.h"
#include "SrvServer.h"
#include "SrvSource.h"
#include "WireText.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Without a server there is no client: tuning fails, stop sends no request and key has no host
// part.
RemoteStream::RemoteStream(SrvServer* server, json_t* object)
    : m_server(server), m_client(server != nullptr ? server->client() : nullptr)
{
    parse(object);
}

RemoteStream::~RemoteStream()
{
    // Joins before the members are destroyed, since the thread's begin and end calls use them.
    join();
}

bool RemoteStream::parse(json_t* object)
{
    // A tune reply describes the stream again: a member it lacks keeps the
    // value the stream had (0 after construction), so a running stream keeps
    // its rate.
    std::lock_guard<std::mutex> guard(m_lock);
    jsonGetString(object, "UID", m_uid);
    jsonGetString(object, "name", m_name);
    // Keeps at most kMaxNameLength characters, e.g. a 70-character name keeps its first 64, never
    // splitting a UTF-8 character.
    cutText(m_name, kMaxNameLength);
    jsonGetString(object, "source", m_source);
    jsonUpdateInt(object, "max_users", m_maxUsers);
    jsonUpdateInt(object, "subscribers", m_subscribers);
    // The flag passes through an int, so an absent member keeps it; any value but 1 reads false,
    // e.g. 2 gives false.
    int userTemp = m_userTemp ? 1 : 0;
    jsonUpdateInt(object, "user_temp_stream", userTemp);
    m_userTemp = userTemp == 1;
    // The centre is read into a local, so the atomic is stored only when the call reports success.
    int64_t center = 0;
    if (jsonUpdateFrequency(object, "center", center))
        m_center.store(center);
    jsonUpdateFrequency(object, "fmax", m_fmax);
    jsonUpdateFrequency(object, "fmin", m_fmin);
    jsonUpdateInt(object, "sr", m_sr);
    return true;
}

std::string RemoteStream::key(bool withHost) const
{
    // With a host the key reads uid@name, so equal identifiers on different servers stay apart.
    if (withHost && m_client != nullptr)
        return uid() + "@" + m_client->name();
    return uid();
}

std::string RemoteStream::serverName() const
{
    return m_client != nullptr ? m_client->name() : std::string();
}

std::string RemoteStream::uid() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_uid;
}

std::string RemoteStream::name() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_name;
}

std::string RemoteStream::source() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_source;
}

int64_t RemoteStream::fmin() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_fmin;
}

int64_t RemoteStream::fmax() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_fmax;
}

int RemoteStream::sampleRate() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_sr;
}

void RemoteStream::setSampleRate(int rate)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_sr = rate;
}

int RemoteStream::maxUsers() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_maxUsers;
}

int RemoteStream::subscribers() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_subscribers;
}

bool RemoteStream::isUserTemporary() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_userTemp;
}

bool RemoteStream::hasSoundRanges() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    // The centre is read atomically inside the lock, so it is checked together with the limits and
    // rate.
    return isServerBand(m_center.load(), m_fmin, m_fmax, m_sr);
}

bool isAcceptableTuneReply(json_t* reply)
{
    int64_t center = 0, fmin = 0, fmax = 0;
    // An absent rate leaves kMinServerRate, which passes; a rate given as 0 fails isServerRate and
    // the whole reply is refused.
    int rate = int(kMinServerRate); // a reply without a rate keeps the stream's
    jsonUpdateInt(reply, "sr", rate);
    return jsonReadFrequency(reply, "center", &center) && jsonReadFrequency(reply, "fmin", &fmin) &&
           jsonReadFrequency(reply, "fmax", &fmax) && fmin <= fmax && isServerRate(rate);
}

bool RemoteStream::tuneRequest(int64_t hz)
{
    if (m_client == nullptr)
        return false;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // Clamped under the lock, e.g. limits 100 MHz to 108 MHz turn a request for 90 MHz into
        // 100 MHz; the path then gives it in MHz with three decimals.
        hz = std::min(std::max(hz, m_fmin), m_fmax);
    }
    std::string path = "streams/" + encodePathText(uid()) + "/tune/" + formatFixed(double(hz) / 1e6, 3);
    // The reply is the caller's to free with std::free, on every path below.
    char* reply = m_client->request(path.c_str());
    if (reply == nullptr)
        return false;
    json_t* json = json_loads(reply, 0, nullptr);
    if (json == nullptr || !isAcceptableTuneReply(json)) {
        // The tuning decisions read the centre, the limits and the rate: a reply
        // that would set any of them out of range changes none.
        std::fprintf(stderr, "RemoteStream::%s() error %s%s\n", "tuneRequest",
                     json != nullptr ? "(centre, limits or rate out of range) " : "",
                     printableText(reply, std::strlen(reply)).c_str());
        json_decref(json);
        std::free(reply);
        return false;
    }
    std::free(reply);
    // parse reads the parsed JSON only, so the reply text can be freed first.
    bool parsed = parse(json);
    json_decref(json);
    return parsed;
}

bool RemoteStream::setGain(float value, int n)
{
    // The gain goes to the source this stream names on the server with the same client name; false
    // when it is not found.
    SrvSource* streamSource = findSource(serverName(), source());
    return streamSource != nullptr && streamSource->setGain(value, n);
}

bool RemoteStream::start(SrvIQCallback iq, void* iqUser, SrvContextCallback context, void* contextUser)
{
    // A running transfer is stopped first, then the old thread is joined, so only one thread runs
    // per stream.
    if (m_thread.hasRun() && isReceiving())
        stop();
    m_thread.stopAndJoin();
    StreamHandlers handlers;
    handlers.iq = iq;
    handlers.iqUser = iqUser;
    handlers.context = context;
    handlers.contextUser = contextUser;
    // wanted is set to Starting before the thread starts, so beginTransfer's exchange succeeds
    // unless stop changed it in between.
    m_current.store(Reset);
    m_wanted.store(Starting);
    StreamThread::Transfer transfer{m_client, "streams/" + encodePathText(uid()) + "/raw",
                                    m_client != nullptr && m_client->hasServerKey(), StreamKind::IQ};
    if (!m_thread.start(transfer, handlers, [this] { return beginTransfer(); }, [this] { endTransfer(); })) {
        // A thread that could not be created leaves wanted back at Reset, with current already
        // Reset.
        m_wanted.store(Reset);
        return false;
    }
    return true;
}

void RemoteStream::stop()
{
    // The server's answer is freed unread; the stop is asked of the server whether or not a thread
    // runs.
    if (m_client != nullptr)
        std::free(m_client->request(("streams/" + encodePathText(uid()) + "/stop").c_str()));
    // Also a stop made while the thread is still starting is kept.
    if (m_thread.hasRun() && m_current.load() < Returned) {
        m_wanted.store(Returned);
        m_thread.requestStop();
    }
}

void RemoteStream::markFinished()
{
    // current becomes Finished and wanted Reset, the same pair endTransfer leaves.
    if (m_thread.hasRun())
        m_thread.requestStop();
    m_current.store(Finished);
    m_wanted.store(Reset);
}

bool RemoteStream::beginTransfer()
{
    m_current.store(Starting);
    int expected = Starting;
    // Starting to Receiving only when wanted is still Starting; a stop that set Returned first
    // makes this false, so the transfer does not begin.
    if (!m_wanted.compare_exchange_strong(expected, Receiving))
        return false; // stopped before it began
    std::fflush(stderr);
    std::fflush(stdout);
    m_current.store(Receiving);
    return true;
}

void RemoteStream::endTransfer()
{
    // Passes through Returned before Finished, so isEnding reads true on the way, and ends with
    // current Finished and wanted Reset.
    m_current.store(Returned);
    m_wanted.store(Returned);
    m_current.store(Finished);
    m_wanted.store(Reset);
    std::fflush(stderr);
    std::fflush(stdout);
}
