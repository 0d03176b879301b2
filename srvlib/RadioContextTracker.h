#pragma once

#include "RemoteRfContext.h"

#include <cstdint>

// What a server's radio context asks of the program. Every value is one the
// program can use: a centre and a rate a server may report (PeerBounds.h; a
// rate of 0 means "not known"), a position on the globe, an azimuth in
// [0, 360) degrees.
struct RadioContextChanges
{
    bool retune = false;
    int64_t centre = 0;
    int rate = 0;
    bool moveStation = false;
    double longitude = 0.0, latitude = 0.0;
    bool turnAntenna = false;
    float azimuth = 0.0f;
};

// Keeps the last radio context of a stream and tells what a new one changes,
// measured against where the station and the antenna are now. The first
// context sets all it holds; a later one with the same marker changes nothing;
// another retunes when its centre moved, moves the station when it lies more
// than 0.01 degree away and turns the antenna when it points more than 1 degree
// elsewhere. A context whose centre no receiver can have is ignored, a rate
// out of range reads as not known, and a position off the globe or an azimuth
// that is not a number is left out. Plain: it applies nothing itself.
class RadioContextTracker
{
public:
    // What a server reports at its own pace is followed at most once per
    // this, newest first: a burst of contexts gives one retune, one station
    // move and one turn of the antenna per interval.
    static constexpr int64_t FollowIntervalMs = 200;

    RadioContextChanges take(const remote_rf_context& context, double stationLongitude, double stationLatitude,
                             float antennaAzimuth);
    // The rate a context reports, as take() would read it: 0 when not known
    // (or the whole context is one take() ignores).
    static int reportedRate(const remote_rf_context& context);

private:
    bool m_hasLast = false;
    remote_rf_context m_last{};
};

// An azimuth taken modulo 360 into [0, 360); false, leaving *wrapped alone,
// for one that is not finite.
bool wrapAzimuth(float degrees, float* wrapped);
