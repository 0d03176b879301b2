#pragma once

#include <QtGlobal>

// How large the sound device's buffer is, decided without a device. The audio output
// asks it how large the buffer is to be and tells it of underruns.
//
// The buffer holds one audio block and a margin for the output thread's late wake-ups,
// grown by a step after each underrun up to a ceiling: a busy machine earns a longer
// buffer, a quiet one keeps a short one. An underrun after a pause in the audio longer
// than the ceiling is the pause's, not the buffer's.
//
// After the device opens and after it runs dry, the blocks start a margin of silence
// ahead of it. A receiver hands over its samples a fetch at a time (384 ms of them at
// 8 kS/s), and at its own pace the next fetch comes just as the last one has played:
// started level with the blocks, the device ran dry for the few milliseconds a fetch
// is late, every other fetch, and the sound broke there.
class PlaybackBuffering
{
public:
    static constexpr int kMarginMs = 30;
    static constexpr int kGrowthMs = 10;
    static constexpr int kMaxBufferMs = 150;

    explicit PlaybackBuffering(int blockMs);

    int bufferMs() const { return m_bufferMs; }
    // The device ran dry; gapMs after the block before came. True when the buffer grew
    // (the device is to be opened again with bufferMs()).
    bool underrun(qint64 gapMs);
    // The device was opened.
    void opened() { m_leadDue = true; }
    // Milliseconds of silence to play before the next block: the margin once after the
    // device opened or ran dry, else 0.
    int takeLeadMs();

private:
    int m_bufferMs;
    bool m_leadDue = false;
};
