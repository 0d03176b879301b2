/*
 * Fetches a receiver server's description, sources, streams, bookmarks and bands through the HTTP
 * client and turns the JSON replies into objects. requestJson gets and parses a reply, and
 * ListReply holds it and bounds its array. readRecords and the request methods then turn each
 * object element into a record, source or stream. connect reads the "server" reply and opens or
 * renames the session when the server lists anything. It requests sources before streams, because
 * a stream is kept only when its source is already registered.
 */
#include "SrvServer.h"

#include "RemoteStream.h"
#include "SrvBookmark.h"
#include "SrvHttpClient.h"
#include "SrvJson.h"
#include "SrvRegistry.h"
#include "SrvSource.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The parsed reply of a request, or null when there is none or it is not JSON.
json_t* requestJson(SrvHttpClient* client, const char* path)
{
    // The reply buffer is released with std::free once jansson has parsed it, whether or not the
    // parse succeeded.
    char* reply = client->request(path);
    if (reply == nullptr)
        return nullptr;
    json_t* json = json_loads(reply, 0, nullptr);
    std::free(reply);
    return json;
}

// The reply to a list request ("sources", "streams", "bookmarks", "bands"):
// an object whose member of the same name is the array of listed objects. Its
// first kMaxListEntries elements are taken; the rest is refused (logged).
class ListReply
{
public:
    // Takes over the reference json holds (null when no JSON reply came).
    ListReply(json_t* json, const char* path) : m_json(json)
    {
        // json_object_get gives null for a null or non-object reply, so m_array stays null and
        // size() is 0.
        json_t* array = json_object_get(m_json, path);
        m_array = json_is_array(array) ? array : nullptr;
        const size_t listed = m_array != nullptr ? json_array_size(m_array) : 0;
        if (listed > kMaxListEntries)
            std::fprintf(stderr, "SrvServer error: a list of %zu %s, more than %zu: the rest is refused\n",
                         listed, path, kMaxListEntries);
    }
    ~ListReply() { json_decref(m_json); }
    ListReply(const ListReply&) = delete;
    ListReply& operator=(const ListReply&) = delete;

    // A JSON reply came.
    bool received() const { return m_json != nullptr; }
    bool hasArray() const { return m_array != nullptr; }
    // The number of array elements taken, objects or not; 0 without an array.
    size_t size() const { return m_array != nullptr ? std::min(json_array_size(m_array), kMaxListEntries) : 0; }
    // Calls take(index, object) for each element that is an object.
    template <class Take> void forEachObject(Take take) const
    {
        // Elements past kMaxListEntries are never visited. i stays the array index, so the slot a
        // caller fills matches the element's position.
        for (size_t i = 0; i < size(); ++i) {
            json_t* element = json_array_get(m_array, i);
            if (json_is_object(element))
                take(i, element);
        }
    }

private:
    json_t* m_json;
    json_t* m_array = nullptr;
};

// Reads a list reply into new records; see readBookmarks. A record whose
// frequencies are out of range is left out (a null entry, logged once a list).
template <class Record> Record** readRecords(json_t* json, const char* path, int* count)
{
    if (count != nullptr)
        *count = 0;
    // The extra reference balances the decref in ListReply's destructor, so the caller's json
    // stays alive.
    ListReply reply(json_incref(json), path);
    if (!reply.hasArray())
        return nullptr;
    const size_t size = reply.size();
    // The array is zero-filled, so skipped elements stay null. It has at least one slot, so an
    // empty list still returns a non-null array.
    auto** records = static_cast<Record**>(std::calloc(size > 0 ? size : 1, sizeof(Record*)));
    if (records == nullptr)
        return nullptr;
    size_t leftOut = 0;
    reply.forEachObject([&](size_t i, json_t* element) {
        auto* record = new Record(element);
        if (record->inRange) {
            records[i] = record;
        } else {
            delete record;
            ++leftOut;
        }
    });
    if (leftOut > 0)
        std::fprintf(stderr,
                     "SrvServer error: %zu %s whose frequencies are missing or out of range left out\n",
                     leftOut, path);
    // The count includes null slots. Example: an array of a bookmark, the string "x" and an
    // out-of-range bookmark gives count 3 with entries 1 and 2 null, and logs one line for the
    // left-out record.
    if (count != nullptr)
        *count = int(size);
    return records;
}

template <class Record> Record** requestRecords(SrvHttpClient* client, const char* path, int* count)
{
    if (count != nullptr)
        *count = 0;
    // Without the server key no request is made, and the caller sees null with a count of 0.
    if (!client->hasServerKey())
        return nullptr;
    json_t* json = requestJson(client, path);
    Record** records = readRecords<Record>(json, path, count);
    // readRecords took its own reference, so this drops the one json_loads gave. When the request
    // failed, json is null and json_decref does nothing.
    json_decref(json);
    return records;
}

// A position member, or 0 ("unknown") when it is outside [-limit, limit].
double jsonGetDegrees(json_t* object, const char* key, double limit)
{
    double degrees = jsonGetDouble(object, key);
    // Example: a latitude of 95 reads as 0. NaN also reads as 0, since every comparison with it is
    // false.
    return degrees >= -limit && degrees <= limit ? degrees : 0.0;
}

} // namespace

SrvServerReply readServerReply(json_t* object, const SrvServerReply& fallback)
{
    // Starting from fallback keeps uid and name when the reply lacks them, because jsonGetString
    // leaves the target alone. The numbers still read as 0 when they are missing.
    SrvServerReply reply = fallback;
    jsonGetString(object, "UID", reply.uid);
    jsonGetString(object, "name", reply.name);
    cutText(reply.name, kMaxNameLength);
    reply.latitude = jsonGetDegrees(object, "latitude", 90);
    reply.longitude = jsonGetDegrees(object, "longitude", 180);
    reply.asl = jsonGetDouble(object, "asl");
    // Read in 64 bits: two counts near the int limit must add without overflow.
    reply.sources = jsonGetInt(object, "sources");
    reply.streams = jsonGetInt(object, "streams");
    return reply;
}

SrvServer::SrvServer(SrvHttpClient* client)
    : m_client(client), m_label(client->name()), m_host(client->host()), m_port(client->port())
{
}

SrvServer::SrvServer(const char* host, int port) : SrvServer(new SrvHttpClient(host, port))
{
    // The delegated constructor has already copied label, host and port from the new client;
    // m_ownClient now owns it, so it is deleted with this server.
    m_ownClient.reset(m_client);
}

SrvServer::~SrvServer()
{
    m_handler.store(nullptr); // no callback reaches a dying receiver
    stopSessionStream();
}

bool SrvServer::connect(const char* alias)
{
    // Without the key only the lists are tried. requestSources returns -1 at once, so success
    // rests on the streams reply listing at least one entry.
    if (!m_client->hasServerKey()) {
        requestSources();
        return requestStreams() > 0;
    }
    json_t* json = requestJson(m_client, "server");
    if (json == nullptr)
        return false;
    SrvServerReply known;
    // The current label and name are the fallback, so a reply lacking UID or name keeps them.
    known.uid = m_label;
    known.name = m_serverName;
    const SrvServerReply reply = readServerReply(json, known);
    json_decref(json);
    m_label = reply.uid;
    m_serverName = reply.name;
    m_latitude = reply.latitude;
    m_longitude = reply.longitude;
    m_asl = reply.asl;
    const int64_t sources = reply.sources;
    const int64_t streams = reply.streams;
    if (sources < 0 || streams < 0) {
        std::fprintf(stderr, "SrvServer::connect() error: the server counts %lld sources and %lld streams\n",
                     static_cast<long long>(sources), static_cast<long long>(streams));
        return false;
    }
    if (sources + streams == 0)
        return true;

    m_session = m_client->session();
    // A held session without an alias is renamed; when there is none and an alias is given, one is
    // created. Either failure fails connect, and a session that already has an alias is kept as it
    // is.
    if (m_session != nullptr && m_session->alias()[0] == '\0') {
        if (!m_client->aliasSession(alias))
            return false;
        m_session = m_client->session();
    } else if (m_session == nullptr && alias != nullptr) {
        if (!m_client->createSession(alias))
            return false;
        m_session = m_client->session();
    }
    // Sources go first, because requestStreams keeps only streams whose source is already
    // registered for this client.
    requestSources();
    requestStreams();
    return true;
}

bool SrvServer::openSession(const char* alias)
{
    // The client's result for renaming or creating is not checked: the outcome comes from the
    // session read back afterwards.
    if (m_client->session() != nullptr)
        m_client->aliasSession(alias);
    else if (m_client->hasServerKey())
        m_client->createSession(alias);
    m_session = m_client->session();
    return m_session != nullptr && m_session->isValid();
}

int SrvServer::requestSources()
{
    if (!m_client->hasServerKey())
        return -1;
    ListReply reply(requestJson(m_client, "sources"), "sources");
    if (!reply.received())
        return -1;
    reply.forEachObject([this](size_t, json_t* element) {
        auto* source = new SrvSource(this, element);
        if (!source->hasSoundRanges()) {
            std::fprintf(
                stderr,
                "SrvServer error: a source whose centre, limits or rate are out of range is left out\n");
            delete source;
        } else if (registerSource(source))
            m_sources[source->uid()] = source;
        else
            delete source; // a UID this server already listed
    });
    // The count covers every element taken from the array, objects or not and kept or not: three
    // elements with one refused return 3.
    return int(reply.size());
}

int SrvServer::requestStreams()
{
    ListReply reply(requestJson(m_client, "streams"), "streams");
    if (!reply.received())
        return -1;
    reply.forEachObject([this](size_t, json_t* element) {
        std::string sourceUid;
        jsonGetString(element, "source", sourceUid);
        // The source is looked up by this client's name and the stream's "source" UID, so a stream
        // whose source this server did not register is dropped without a log line.
        if (!hasSource(m_client->name(), sourceUid))
            return;
        // The stream is kept only if its ranges are sound, it is not user-temporary and its
        // server-and-UID key is new. Otherwise it is deleted.
        auto* stream = new RemoteStream(this, element);
        if (!stream->hasSoundRanges()) {
            std::fprintf(
                stderr,
                "SrvServer error: a stream whose centre, limits or rate are out of range is left out\n");
            delete stream;
        } else if (!stream->isUserTemporary() && registerStream(stream))
            m_streams[stream->uid()] = stream;
        else
            delete stream;
    });
    return int(reply.size());
}

RemoteStream* SrvServer::firstStream() const
{
    // m_streams is ordered by UID, so begin() holds the smallest.
    return m_streams.empty() ? nullptr : m_streams.begin()->second;
}

RemoteStream* SrvServer::streamByName(const std::string& name) const
{
    for (const auto& entry : m_streams)
        if (entry.second->name() == name)
            return entry.second;
    return nullptr;
}

SrvBookmark** readBookmarks(json_t* reply, int* count)
{
    return readRecords<SrvBookmark>(reply, "bookmarks", count);
}

SrvBand** readBands(json_t* reply, int* count)
{
    return readRecords<SrvBand>(reply, "bands", count);
}

SrvBookmark** SrvServer::requestBookmarks(int* count)
{
    return requestRecords<SrvBookmark>(m_client, "bookmarks", count);
}

SrvBand** SrvServer::requestBands(int* count)
{
    return requestRecords<SrvBand>(m_client, "bands", count);
}
