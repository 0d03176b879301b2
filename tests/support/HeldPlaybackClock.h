#pragma once

// Header-only: the support library links only core, and this is included by
// test programs that link engine.

#include "engine/record/PlaybackClock.h"
#include "engine/record/SDRFileReader.h"

#include <QSemaphore>

#include <memory>

// A raw-RF player's clock that holds the player after each block it queued
// until the test lets the next one through (or the playback stops): the
// playback stays under way, on its first blocks, for as long as the test needs.
class HeldPlaybackClock : public PlaybackClock
{
public:
    // Hands the player a held clock (the player owns it) and returns it.
    static HeldPlaybackClock* holding(SDRFileReader& player)
    {
        auto clock = std::make_unique<HeldPlaybackClock>();
        HeldPlaybackClock* kept = clock.get();
        player.setClock(std::move(clock));
        return kept;
    }

    void allowBlocks(int count) { m_permits.release(count); }

    qint64 nowUs() override { return 0; }
    bool pauseUs(qint64, StopSignal& stop) override
    {
        // The stop ends the hold: the player's own stop bounds the wait.
        while (!stop.isSet()) {
            if (m_permits.tryAcquire(1, 10))
                return false;
        }
        return true;
    }

private:
    QSemaphore m_permits;
};
