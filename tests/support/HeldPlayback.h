#pragma once

// Header-only: the support library links only core, and this is included by
// test programs that link engine.

#include "AttachedEngine.h"
#include "tests/engine/RawRfTestFiles.h"

#include "engine/record/PlaybackClock.h"
#include "engine/record/SDRFileReader.h"

#include <QSemaphore>

#include <atomic>
#include <memory>

// A raw-RF player's clock whose pause after a block lasts until the playback
// stops: the player queues its first block and holds.
class HeldPlaybackClock : public PlaybackClock
{
public:
    qint64 nowUs() override { return 0; }
    bool pauseUs(qint64, StopSignal& stop) override
    {
        while (!stop.waitForMs(100)) {
        }
        return true;
    }
};

// A raw-RF player's clock on which no time passes: once the player is its lead
// ahead, each pause it asks for lasts until the test lets it read one more block
// (release) or the playback stops. pauses() counts the pauses begun: the player
// has queued the block before each of them.
class SteppedPlaybackClock : public PlaybackClock
{
public:
    explicit SteppedPlaybackClock(QSemaphore& permits) : permits(permits) {}
    qint64 nowUs() override { return 0; }
    int pauses() const { return pausesBegun.load(); }
    bool pauseUs(qint64, StopSignal& stop) override
    {
        ++pausesBegun;
        while (!permits.tryAcquire(1, 5)) {
            if (stop.isSet())
                return true;
        }
        return false;
    }

private:
    QSemaphore& permits;
    std::atomic<int> pausesBegun{0};
};

// An engine, started, whose player holds a recording made 1 MHz below the
// receiver at half its rate (a band of +-512 kHz): once play() starts it, the
// first block brings the recording's centre and rate, and the playback stays
// under way until the test ends.
class HeldPlayback : public AttachedEngine
{
protected:
    static constexpr qint64 Recorded = Centre - 1000000;
    static constexpr int RecordedRate = Rate / 2;

    void SetUp() override
    {
        writeRecording(dir.file("elsewhere.orvex"), 3, 65536, float(RecordedRate), double(Recorded));
        engine.rfReader->setClock(std::make_unique<HeldPlaybackClock>());
        start();
    }
    bool play() { return engine.playRFFile(dir.file("elsewhere.orvex")); }
};
