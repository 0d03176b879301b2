#pragma once

#include "platform/Pace.h"
#include "srvlib/RemoteRfContext.h"

#include <functional>

// A server's radio contexts (its centre, station position and antenna
// azimuth, from the frame trailers) reach the program at most once per
// interval, newest first, whatever the server's pace: a burst of contexts
// gives one retune and one station move per interval. The first context after
// a quiet interval is applied at once; those that come within the interval
// after it are held, each replacing the one held before, and the newest is
// applied once the interval is over, at the next frame.
//
// Used on the stream thread that reads the frames (one thread at a time).
class RadioContextPacer
{
public:
    static constexpr int64_t IntervalMs = 200;

    using Apply = std::function<void(const remote_rf_context&)>;
    explicit RadioContextPacer(Apply apply, SteadyClockMs clock = steadyClockMs);

    // A trailer brought a new context.
    void offer(const remote_rf_context& context);
    // A frame came: applies the held context once it is due.
    void poll();

private:
    Apply m_apply;
    SteadyClockMs m_clock;
    Pace m_pace{IntervalMs};
    remote_rf_context m_held{};
};
