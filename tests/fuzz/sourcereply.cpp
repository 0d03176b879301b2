// Fuzz target of the source reader: a "sources" list or a gain reply, each
// source read, then read again as a later reply would be.
#include "ServerReplyChecks.h"

#include "srvlib/PeerBounds.h"
#include "srvlib/SrvSource.h"

namespace {

void check(const SrvSource& source)
{
    require(size_t(source.getGainStageCount()) <= kMaxGainStages);
    require(source.rates().size() <= kMaxSampleRates);
    requireText(source.name(), kMaxNameLength);
    for (int n = 0; n < source.getGainStageCount(); ++n) {
        requireText(source.getGainStageName(n), kMaxNameLength);
        requireText(source.getGainStageUnitName(n), kMaxNameLength);
        const double min = source.getMinGainValue(n), max = source.getMaxGainValue(n);
        const double value = source.getGainValue(n);
        requireFinite(value);
        require(isGainRange(min, max) && min <= value && value <= max);
    }
    if (source.hasSoundRanges()) {
        require(isServerFrequency(source.center()) && isServerFrequency(source.fmin()) &&
                isServerFrequency(source.fmax()));
        require(source.sampleRate() == 0 || isServerRate(source.sampleRate()));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    forEachReplyObject(data, size, "sources", [](json_t* object) {
        SrvSource source(nullptr, object);
        check(source);
        source.parse(object);
        check(source);
        require(source.inputSource() == nullptr); // nothing is registered here
    });
    return 0;
}
