#pragma once

#include <QtGlobal>

// How large the sound device's buffer is, decided without a device. The audio output
// asks it how large the buffer is to be and tells it of underruns.
//
// The device opens with a buffer that holds one audio block and a lead: the margin
// of silence the blocks start ahead of the device after it opens (written by the audio
// output) and after it truly runs dry (written by the device itself, SoundDevice). A
// receiver hands over its samples a fetch at a time (384 ms of them at 8 kS/s),
// and at its own pace the next fetch comes just as the last one has played: started
// level with the blocks, the device runs dry for as long as a fetch is late, and the
// longer the fetch, the later it may come. So the lead is a margin for the output
// thread's late wake-ups and a quarter of what one fetch brings, and the first buffer
// holds it: a receiver at its own pace needs no growing steps. The buffer grows by a
// step after each underrun up to a ceiling, taken at the device's next opening (one
// late block is never a reason to open the device again); an underrun after a pause in
// the audio longer than the ceiling is the pause's, not the buffer's.
class PlaybackBuffering
{
public:
    static constexpr int kMarginMs = 30;
    static constexpr int kGrowthMs = 10;
    static constexpr int kMaxBufferMs = 250;
    static constexpr int kMaxLeadMs = 150;

    // Audio blocks of blockMs; each receiver fetch brings fetchMs of audio at once (0
    // when not known).
    explicit PlaybackBuffering(int blockMs, int fetchMs = 0);

    int bufferMs() const { return m_bufferMs; }
    int leadMs() const { return m_leadMs; }
    // The device ran dry; gapMs after the block before came. True when the buffer grew
    // (for the next opening).
    bool underrun(qint64 gapMs);
    // The device was opened.
    void opened() { m_leadDue = true; }
    // Milliseconds of silence to play before the next block: the lead once after the
    // device opened, else 0.
    int takeLeadMs();

private:
    int m_leadMs;
    int m_bufferMs;
    bool m_leadDue = false;
};
