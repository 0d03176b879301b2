// Fuzz target of the bookmark and band list readers (the first byte picks
// one): at most kMaxListEntries records, each with bounded texts and with the
// frequencies a server may report, a band's limits in order.
#include "ServerReplyChecks.h"

#include "srvlib/PeerBounds.h"
#include "srvlib/SrvBookmark.h"
#include "srvlib/SrvServer.h"

#include <cstdlib>

namespace {

template <class Record, class Check> void checkList(Record** records, int count, Check check)
{
    require(count >= 0 && size_t(count) <= kMaxListEntries);
    require(records != nullptr || count == 0);
    for (int i = 0; i < count; ++i) {
        if (records[i] != nullptr)
            check(*records[i]);
        delete records[i];
    }
    std::free(records);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    json_t* reply = json_loadb(reinterpret_cast<const char*>(data + 1), size - 1, 0, nullptr);
    int count = -1;
    if (data[0] & 1) {
        checkList(readBands(reply, &count), count, [](const SrvBand& band) {
            requireText(band.name, kMaxMessageLength);
            require(isServerFrequency(band.startFrequency) && isServerFrequency(band.stopFrequency));
            require(band.startFrequency <= band.stopFrequency);
        });
    } else {
        checkList(readBookmarks(reply, &count), count, [](const SrvBookmark& mark) {
            requireText(mark.name, kMaxMessageLength);
            require(isServerFrequency(mark.frequency));
            requireFinite(mark.latitude);
            requireFinite(mark.longitude);
        });
    }
    json_decref(reply);
    return 0;
}
