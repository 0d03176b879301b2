/*
 * Keeps two process-wide maps, one of sources and one of streams, keyed by UID and server and
 * guarded by one mutex that every function holds for its whole call. Registration only adds: an
 * existing key is left as it is and the call returns false, so the caller still owns the refused
 * object. Lookups return the stored pointer or null. The list functions copy the pointers into a
 * new vector while the lock is held.
 */
#include "SrvRegistry.h"

#include "RemoteStream.h"
#include "SrvSource.h"
#include "WireText.h"

#include <cstdio>
#include <map>
#include <mutex>

namespace {

// UID first, so that a list comes in UID order.
using Key = std::pair<std::string, std::string>;

struct Registries
{
    std::mutex lock;
    std::map<Key, SrvSource*> sources;
    std::map<Key, RemoteStream*> streams;
};

// Never destroyed: the registered objects live as long as the process.
Registries& registries()
{
    // Allocated on first use, and initialised once even with several threads because it is a
    // function-local static. It is never deleted, so no destructor runs at exit while other
    // threads may still use it.
    static Registries* instance = new Registries();
    return *instance;
}

template <class T> std::vector<T*>* listOf(const std::map<Key, T*>& map)
{
    auto* list = new std::vector<T*>();
    list->reserve(map.size());
    for (const auto& entry : map)
        list->push_back(entry.second);
    return list;
}

} // namespace

bool registerSource(SrvSource* source)
{
    Registries& r = registries();
    std::lock_guard<std::mutex> lock(r.lock);
    return r.sources.emplace(Key(source->uid(), source->serverName()), source).second;
}

bool registerStream(RemoteStream* stream)
{
    Registries& r = registries();
    std::lock_guard<std::mutex> lock(r.lock);
    if (!r.streams.emplace(Key(stream->uid(), stream->serverName()), stream).second)
        return false;
    std::printf("new stream UID=[%s]\n", printableText(stream->uid()).c_str());
    return true;
}

SrvSource* findSource(const std::string& server, const std::string& uid)
{
    Registries& r = registries();
    std::lock_guard<std::mutex> lock(r.lock);
    // The arguments come as (server, uid) but the key is built UID first, the same way
    // registration builds it.
    auto it = r.sources.find(Key(uid, server));
    return it != r.sources.end() ? it->second : nullptr;
}

RemoteStream* findStream(const std::string& server, const std::string& uid)
{
    Registries& r = registries();
    std::lock_guard<std::mutex> lock(r.lock);
    auto it = r.streams.find(Key(uid, server));
    return it != r.streams.end() ? it->second : nullptr;
}

bool hasSource(const std::string& server, const std::string& uid)
{
    return findSource(server, uid) != nullptr;
}

std::vector<RemoteStream*>* listStreams()
{
    Registries& r = registries();
    std::lock_guard<std::mutex> lock(r.lock);
    return listOf(r.streams);
}

std::vector<SrvSource*>* listSources()
{
    Registries& r = registries();
    std::lock_guard<std::mutex> lock(r.lock);
    return listOf(r.sources);
}

size_t sourceCount()
{
    Registries& r = registries();
    std::lock_guard<std::mutex> lock(r.lock);
    return r.sources.size();
}

size_t streamCount()
{
    Registries& r = registries();
    std::lock_guard<std::mutex> lock(r.lock);
    return r.streams.size();
}
