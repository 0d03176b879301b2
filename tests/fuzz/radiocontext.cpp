// Fuzz target of the radio-context consumer: contexts of any bytes, one after
// the other, measured against a station and an antenna anywhere. Whatever it
// passes on, and the rate it reads for the frames after it, is in range before
// the engine, the station location or the antenna orientation sees it.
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

// One step of the input: a context and where the station and the antenna are.
struct Step
{
    remote_rf_context context;
    double stationLongitude, stationLatitude;
    float antennaAzimuth;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    RadioContextTracker tracker;
    for (size_t at = 0; at + sizeof(Step) <= size; at += sizeof(Step)) {
        Step step;
        std::memcpy(&step, data + at, sizeof step);
        // The rate the frames after it are tagged with, before the tracker sees it.
        const int rate = RadioContextTracker::reportedRate(step.context);
        require(rate == 0 || isServerRate(rate));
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
