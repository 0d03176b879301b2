// Fuzz target of the radio-context consumer: contexts of any bytes, one after
// the other, measured against a station and an antenna anywhere. Whatever it
// passes on, and the rate it reads for the frames after it, is in range before
// the engine, the station location or the antenna orientation sees it. The
// rate read is applied as the engine follows the rate of the frames, a frame
// after each context at any time after the one before: the channels are
// planned for a rate in range, re-planned at most once per interval, and work
// only frames at the rate they are planned for.
#include "engine/FollowedBand.h"
#include "srvlib/PeerBounds.h"
#include "srvlib/RadioContextTracker.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

void require(bool promise)
{
    if (!promise)
        std::abort();
}

// One step of the input: a context, where the station and the antenna are,
// and when the frame after it comes.
struct Step
{
    remote_rf_context context;
    double stationLongitude, stationLatitude;
    float antennaAzimuth;
    uint16_t frameAfterMs;
};

constexpr int ListedRate = 48000; // the stream's rate at its start

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    RadioContextTracker tracker;
    FollowedBand<int> channelsRate(RadioContextTracker::FollowIntervalMs);
    channelsRate.plan(ListedRate);
    int framesRate = ListedRate;
    int64_t nowMs = 0;
    int64_t lastChangeMs = -RadioContextTracker::FollowIntervalMs;
    for (size_t at = 0; at + sizeof(Step) <= size; at += sizeof(Step)) {
        Step step;
        std::memcpy(&step, data + at, sizeof step);
        // The rate the frames after it are tagged with, before the tracker sees it.
        const int rate = RadioContextTracker::reportedRate(step.context);
        require(rate == 0 || isServerRate(rate));
        if (rate != 0)
            framesRate = rate;
        nowMs += step.frameAfterMs;
        // A frame at another rate re-plans the channels once the interval
        // after the last change is over, and is dropped within it.
        const int planned = channelsRate.planned();
        const bool due = nowMs - lastChangeMs >= RadioContextTracker::FollowIntervalMs;
        const FollowedBand<int>::Step taken = channelsRate.take(framesRate, nowMs);
        require(taken == (framesRate == planned ? FollowedBand<int>::Step::InForce
                          : due                 ? FollowedBand<int>::Step::Changed
                                                : FollowedBand<int>::Step::Dropped));
        if (taken == FollowedBand<int>::Step::Changed)
            lastChangeMs = nowMs;
        require(channelsRate.planned() == (taken == FollowedBand<int>::Step::Changed ? framesRate : planned));
        require(channelsRate.planned() == ListedRate || isServerRate(channelsRate.planned()));
        const RadioContextChanges changes = tracker.take(step.context, step.stationLongitude,
                                                         step.stationLatitude, step.antennaAzimuth);
        if (changes.retune)
            require(isServerFrequency(changes.centre) && (changes.rate == 0 || isServerRate(changes.rate)));
        if (changes.moveStation)
            require(std::isfinite(changes.longitude) && std::isfinite(changes.latitude) &&
                    std::fabs(changes.longitude) <= 180.0 && std::fabs(changes.latitude) <= 90.0);
        if (changes.turnAntenna)
            require(std::isfinite(changes.azimuth) && changes.azimuth >= 0.0f && changes.azimuth < 360.0f);
    }
    return 0;
}
