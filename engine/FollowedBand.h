#pragma once

#include "platform/Pace.h"

#include <cstdint>
#include <optional>
#include <string>

// The band the channels are planned for (a rate, or a recording's centre and
// rate) following the band a peer sends its blocks in (a server's frames, a
// recording's blocks) at our pace. A change is taken at most once per interval,
// with the block that brings it once the interval is over, the newest; a block
// of another band within the interval is dropped and counted. A peer that
// changes its band at every block thus never has the channels, the displays
// and the window re-planned per block. The first change is taken at once.
// Plain C++ (a fuzz target drives it); one thread at a time.
template <class Band> class FollowedBand
{
public:
    enum class Step { InForce, Changed, Dropped };

    explicit FollowedBand(int64_t intervalMs) : m_changes(intervalMs) {}

    // The channels were planned for band by someone else (a start, the user):
    // the blocks in it are in force, without a change counted.
    void plan(const Band& band) { m_planned = band; }
    // A block in band came at nowMs: in the band planned, the band it brings
    // planned now, or dropped.
    Step take(const Band& band, int64_t nowMs)
    {
        m_dropLineDue = false;
        if (band == m_planned)
            return Step::InForce;
        if (m_changes.arrive(nowMs)) {
            m_planned = band;
            return Step::Changed;
        }
        m_dropLineDue = m_dropLines.arrive(nowMs);
        return Step::Dropped;
    }
    const Band& planned() const { return m_planned; }
    // After a drop: when a line telling the drops is due (at most one per
    // PeerLogEveryMs), the end of that line, its count (sinceTheLineBefore).
    std::optional<std::string> dueDropLineEnd() const
    {
        if (!m_dropLineDue)
            return std::nullopt;
        return sinceTheLineBefore(m_dropLines);
    }

private:
    Band m_planned{};
    Pace m_changes;
    Pace m_dropLines{PeerLogEveryMs};
    bool m_dropLineDue = false;
};
