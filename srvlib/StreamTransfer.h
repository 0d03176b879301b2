#pragma once

#include "StreamFrameParser.h"

#include <string>

class SrvHttpClient;

// How a streaming thread learns that its owner wants it to end.
struct StreamStopCheck
{
    bool (*stopRequested)(void* user) = nullptr;
    void* user = nullptr;
    bool operator()() const { return stopRequested != nullptr && stopRequested(user); }
};

// Performs one long transfer of a framed stream on the calling thread: a POST
// of the sealed token of path to the base URL when the client holds the key
// (always for the session stream), else a GET of path below the base URL.
// Arriving pieces go to the parser. Returns when the server ends the transfer,
// the parser refuses data, the stop check answers true (seen at least about
// once a second, also while nothing arrives), the connection cannot be made
// within kStreamConnectTimeoutSeconds, or no byte came for the stream's
// silence bound (a failure). A body with a status other than 200 is not
// parsed. Failures other than a requested stop are printed on stderr, each
// stream in its own words (the parser's kind tells which): the I/Q stream
// also names the base URL and a refused status.
// True when the transfer ran with status 200 and ended without error.
bool runStreamTransfer(SrvHttpClient& client, const std::string& path, bool sealed, StreamFrameParser& parser,
                       StreamStopCheck stop, const char* threadName);

const long kStreamConnectTimeoutSeconds = 5;

// The longest silence of a live server on a long transfer: past it, the server
// or the network is taken for gone (a host that lost power, a NAT that dropped
// its mapping, this computer back from sleep) and the transfer ends. The
// session stream carries the server's keep-alive messages; a running I/Q
// stream is never quiet for long. The spectrum stream has no bound.
const int kSessionSilenceBoundMs = 60000;
const int kIQSilenceBoundMs = 15000;
// The bound of a stream kind for the transfers that start now; 0: none.
int streamSilenceBoundMs(StreamKind kind);
// Replaces the session and I/Q bounds for the transfers that start afterwards
// (tests make them short; the constants above until then).
void setStreamSilenceBoundsMs(int sessionMs, int iqMs);

// TCP keep-alive on the long transfers: the first probe after this long
// without traffic, then one at each interval.
const long kStreamKeepAliveIdleSeconds = 20;
const long kStreamKeepAliveIntervalSeconds = 10;

// Names the calling thread (cut to the 15 characters Linux allows).
void nameCurrentThread(const char* name);
