// Fuzz target of the session-message dispatcher (chat, spots, indicators,
// alive messages): every text reaches the handler cut, every number finite.
#include "ServerReplyChecks.h"

#include "srvlib/PeerBounds.h"
#include "srvlib/SrvServer.h"
#include "srvlib/VantorCBHandler.h"

namespace {

class CheckingHandler : public VantorCBHandler
{
public:
    void txtMsg(const char* from, const char* msg) override
    {
        requireText(from, kMaxMessageLength);
        requireText(msg, kMaxMessageLength);
    }
    void spot(const char* name, double latitude, double longitude, double frequencyMHz, int) override
    {
        requireText(name, kMaxMessageLength);
        requireFinite(latitude);
        requireFinite(longitude);
        requireFinite(frequencyMHz);
    }
    void updateIndicator(const char* name, const char* unit, double value) override
    {
        requireText(name, kMaxNameLength);
        requireText(unit, kMaxNameLength);
        requireFinite(value);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Made once: a server object that is never asked anything. Without a
    // session, setting the handler starts no session stream.
    static CheckingHandler handler;
    static SrvServer server("127.0.0.1", 9);
    server.setHandler(&handler);
    require(server.dispatchMessage(9, reinterpret_cast<const char*>(data), size) == 1);
    return 0;
}
