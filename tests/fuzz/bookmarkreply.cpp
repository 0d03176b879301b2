// Fuzz target of the bookmark and band list readers (the first byte picks one).
#include "ServerReplyChecks.h"

#include "srvlib/PeerBounds.h"
#include "srvlib/SrvBookmark.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    if (data[0] & 1) {
        forEachReplyObject(data + 1, size - 1, "bands", [](json_t* object) {
            SrvBand band(object);
            requireText(band.name, kMaxMessageLength);
        });
    } else {
        forEachReplyObject(data + 1, size - 1, "bookmarks", [](json_t* object) {
            SrvBookmark mark(object);
            requireText(mark.name, kMaxMessageLength);
            requireFinite(mark.latitude);
            requireFinite(mark.longitude);
        });
    }
    return 0;
}
