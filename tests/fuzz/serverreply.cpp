// Fuzz target of the "server" reply reader.
#include "ServerReplyChecks.h"

#include "srvlib/PeerBounds.h"
#include "srvlib/SrvServer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    forEachReplyObject(data, size, "server", [](json_t* object) {
        // Starting from a default-built reply, whatever the reader returns must have a bounded
        // name, coordinates within ±90 and ±180, and a finite height.
        const SrvServerReply reply = readServerReply(object, SrvServerReply());
        requireText(reply.name, kMaxNameLength);
        require(std::fabs(reply.latitude) <= 90.0 && std::fabs(reply.longitude) <= 180.0);
        requireFinite(reply.asl);
    });
    return 0;
}
