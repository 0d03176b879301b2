// Fuzz target of the stream reader: a "streams" list or a tune reply.
#include "ServerReplyChecks.h"

#include "srvlib/PeerBounds.h"
#include "srvlib/RemoteStream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    forEachReplyObject(data, size, "streams", [](json_t* object) {
        // Each object first builds a stream and is then parsed into that same stream again, so
        // construction and a later parse of one reply both run.
        RemoteStream stream(nullptr, object);
        stream.parse(object);
        requireText(stream.name(), kMaxNameLength);
        // Frequencies and rate are checked only for a stream with sound ranges; the name is
        // checked for every object.
        if (stream.hasSoundRanges()) {
            require(isServerFrequency(stream.center()) && isServerFrequency(stream.fmin()) &&
                    isServerFrequency(stream.fmax()));
            require(stream.sampleRate() == 0 || isServerRate(stream.sampleRate()));
        }
    });
    return 0;
}
