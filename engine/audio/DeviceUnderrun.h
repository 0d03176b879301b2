#pragma once

#include <QtGlobal>

// Whether the sound device truly ran out of audio, judged on the device's own thread
// each time audio waits to be written to it. A sound server takes a stream's queue
// when it pleases (a sink renders ahead, and empties the queue of audio it has yet to
// play), so an empty queue is not a device that ran dry. One ran dry when the sound
// system says so (its underflow: the sink wanted audio the stream did not have), or
// when nothing was written for longer than its buffer holds after the last write left
// nothing waiting: whatever that write left has been played by then. Only a device
// that has played can run dry. Fed and read on one thread.
class DeviceUnderrun
{
public:
    explicit DeviceUnderrun(int bufferMs) : m_bufferMs(bufferMs) {}

    // The buffer the device was granted.
    void setBufferMs(int bufferMs) { m_bufferMs = bufferMs; }
    // At nowMs audio was written to the device; drained: nothing waits after it.
    void wrote(qint64 nowMs, bool drained);
    // At nowMs audio waits for the device; underflow: the sound system reported that
    // the stream ran out since the last write. True when the device ran dry since.
    bool ranDry(qint64 nowMs, bool underflow) const;

private:
    int m_bufferMs;
    bool m_played = false;
    qint64 m_drainedAtMs = -1; // the last write, when it left nothing waiting
};
