// Fuzz target of the source reader: the first object of a "sources" list (or
// the reply itself) is read as listed, each later one as a gain reply to it.
// Whatever the objects, a source the listing keeps has its tables and texts
// bounded and its centre, limits and rate in range, and keeps them so through
// every reply, as its name (UID) and input.
#include "ServerReplyChecks.h"

#include "srvlib/PeerBounds.h"
#include "srvlib/SrvSource.h"

#include <memory>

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
    require(isServerFrequency(source.center()) && isServerFrequency(source.fmin()) &&
            isServerFrequency(source.fmax()));
    require(source.sampleRate() == 0 || isServerRate(source.sampleRate()));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::unique_ptr<SrvSource> source;
    std::string uid, input;
    forEachReplyObject(data, size, "sources", [&](json_t* object) {
        if (source == nullptr) {
            auto listed = std::make_unique<SrvSource>(nullptr, object);
            if (!listed->hasSoundRanges())
                return; // left out of the listing
            source = std::move(listed);
            uid = source->uid();
            input = source->input();
        } else if (source->isAcceptableGainReply(object)) {
            source->parse(object);
        }
        check(*source);
        require(source->uid() == uid && source->input() == input);
        require(source->inputSource() == nullptr); // nothing is registered here
    });
    return 0;
}
