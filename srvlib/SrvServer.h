#pragma once

#include "StreamThread.h"
#include "platform/Pace.h"

#include <atomic>
#include <cstdint>
#include <jansson.h>
#include <map>
#include <memory>
#include <string>

class SrvHttpClient;
class SrvSession;
class SrvSource;
class RemoteStream;
class VantorCBHandler;
struct SrvBookmark;
struct SrvBand;

// The "server" reply: the server's identity, position and counts. A position
// outside [-90, 90] or [-180, 180] degrees reads as 0 ("unknown"); the name
// is cut to kMaxNameLength characters.
struct SrvServerReply
{
    std::string uid;
    std::string name;
    double latitude = 0.0, longitude = 0.0, asl = 0.0;
    int64_t sources = 0, streams = 0;
};
// Reads a "server" reply; members it lacks keep the values of fallback.
SrvServerReply readServerReply(json_t* object, const SrvServerReply& fallback);

// Read a "bookmarks" or "bands" reply (null for none): a malloc'd array of
// new records, at most kMaxListEntries (the caller frees the array and deletes
// the records), an entry that is no object or whose frequencies are missing
// or out of range (the record's inRange) being null; null, with the count 0,
// when the reply holds no such list.
SrvBookmark** readBookmarks(json_t* reply, int* count);
SrvBand** readBands(json_t* reply, int* count);

// What the client knows of one remote receiver server: its identity and
// position, the sources and streams it registered, its bookmarks and band
// plan, and its session channel (the session stream and the messages and
// spots sent to other users). Requests go through the client and run on the
// caller's thread; the session stream has a thread of its own.
class SrvServer
{
public:
    explicit SrvServer(SrvHttpClient* client);
    SrvServer(const char* host, int port);
    // Clears the handler, stops and joins the session stream, then frees its
    // own maps (not the registered objects). The client stays.
    ~SrvServer();
    SrvServer(const SrvServer&) = delete;
    SrvServer& operator=(const SrvServer&) = delete;

    bool connect(const char* alias);
    // -1 without the key or on failure, else the number of entries taken of
    // the reply's array: of a list, the first kMaxListEntries are taken and
    // the rest is refused (logged).
    int requestSources();
    int requestStreams();
    // The lists as readBookmarks and readBands give them; null, with the
    // count 0, on failure or without the key.
    SrvBookmark** requestBookmarks(int* count);
    SrvBand** requestBands(int* count);
    // Renames the session, or creates one when there is none and the key is known.
    bool openSession(const char* alias);

    SrvHttpClient* client() const { return m_client; }
    SrvSession* session() const { return m_session; }
    const std::string& label() const { return m_label; }
    const std::string& serverName() const { return m_serverName; }
    double latitude() const { return m_latitude; }
    double longitude() const { return m_longitude; }
    double asl() const { return m_asl; }
    const std::map<std::string, SrvSource*>& ownSources() const { return m_sources; }
    const std::map<std::string, RemoteStream*>& ownStreams() const { return m_streams; }
    // The own stream with the smallest UID, or null when there is none.
    RemoteStream* firstStream() const;
    // The first own stream (in UID order) with that name, or null.
    RemoteStream* streamByName(const std::string& name) const;

    // Session channel.
    void setHandler(VantorCBHandler* handler);
    void startSessionStream();
    // Starts the session stream again when it has ended (the server ended it,
    // or the link was lost) while a handler is set and a session is held.
    void resumeSessionStream();
    bool isSessionStreamRunning() const { return m_sessionRunning.load(); }
    void markClosing();
    // Stops the session stream and waits for its thread (bounded: the
    // transfer sees the stop at least about once a second).
    void stopSessionStream();
    // One complete frame of the session stream; always 1, so the stream goes on.
    // Texts reach the handler cut: chat sender and text and spot names to
    // kMaxMessageLength characters, indicator names and units to kMaxNameLength.
    // A message that is no JSON or of no known kind is passed over, printed at
    // most once a minute per kind with the count since the line before.
    // One thread at a time (the session stream's).
    int dispatchMessage(int32_t type, const char* payload, size_t length);
    // False when the request was refused (too long) or got no reply.
    bool sendMessage(const char* recipient, const char* message);
    bool sendSpot(const char* name, int64_t frequencyHz);

private:
    void sessionStreamEnded();
    static int sessionFrame(int32_t type, const char* payload, size_t length, void* self);

    SrvHttpClient* m_client;
    std::unique_ptr<SrvHttpClient> m_ownClient;
    std::string m_label;
    std::string m_host;
    int m_port;
    std::string m_serverName;
    SrvSession* m_session = nullptr;
    double m_latitude = 0.0, m_longitude = 0.0, m_asl = 0.0;
    std::map<std::string, SrvSource*> m_sources;
    std::map<std::string, RemoteStream*> m_streams;

    // The session stream's thread only (dispatchMessage).
    Pace m_invalidMessageLines{PeerLogEveryMs};
    Pace m_unknownMessageLines{PeerLogEveryMs};

    std::atomic<VantorCBHandler*> m_handler{nullptr};
    std::atomic<bool> m_sessionRunning{false};
    // The running session stream has brought a message (it was not refused).
    std::atomic<bool> m_sessionBroughtMessages{false};
    // sessionUnavailable was called, and no session stream has run since.
    std::atomic<bool> m_unavailableTold{false};
    std::atomic<bool> m_closeRequested{false};
    StreamThread m_sessionThread{"srvstream_thread"}; // last: stopped before the members it uses go
};
