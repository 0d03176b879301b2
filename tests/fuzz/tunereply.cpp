// Fuzz target of the tune-reply acceptance: a reply it accepts describes the
// stream again within every range a listing holds, with a rate a running
// stream can have.
#include "ServerReplyChecks.h"

#include "srvlib/PeerBounds.h"
#include "srvlib/RemoteStream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    json_t* reply = json_loadb(reinterpret_cast<const char*>(data), size, 0, nullptr);
    if (reply == nullptr)
        return 0;
    static json_t* const listed = json_loads(
        "{\"UID\":\"T\",\"name\":\"Canal\",\"center\":\"145.8\",\"fmin\":\"144\",\"fmax\":\"146\",\"sr\":\"48000\"}",
        0, nullptr);
    RemoteStream stream(nullptr, listed);
    if (isAcceptableTuneReply(reply)) {
        stream.parse(reply);
        require(isServerFrequency(stream.center()));
        require(isServerFrequency(stream.fmin()) && isServerFrequency(stream.fmax()));
        require(stream.fmin() <= stream.fmax());
        require(isServerRate(stream.sampleRate()));
        require(stream.hasSoundRanges());
        requireText(stream.name(), kMaxNameLength);
    }
    json_decref(reply);
    return 0;
}
