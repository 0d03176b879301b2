// One opening of a sound device on the server's default sink: the silence it writes
// ahead of the audio that comes after it ran dry, and only then.
#include "engine/audio/PcmFormat.h"
#include "engine/audio/SoundDevice.h"

#include "WaitFor.h"

#include <QAudioDeviceInfo>
#include <QThread>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

constexpr int kRate = 48000;
constexpr int kBufferMs = 100;
constexpr int kLeadMs = 60;
// Two chunks and the lead fit the buffer together. A chunk short of the buffer waits in
// the server until more comes (the server starts a stream once its buffer is nearly
// full), and the lead and the next chunk still fit beside it: the device writes them in
// one go, so a machine that stalls its thread cannot let it run dry between them, which
// would rightly put a second lead ahead of the rest.
constexpr int kChunkMs = 20;

// ms of a 1 kHz tone on both channels.
QByteArray tone(int ms)
{
    std::vector<qint16> frames;
    for (int i = 0; i < kRate / 1000 * ms; ++i) {
        const auto sample = qint16(16000 * std::sin(2 * M_PI * 1000 * i / kRate));
        frames.push_back(sample);
        frames.push_back(sample);
    }
    return QByteArray(reinterpret_cast<const char*>(frames.data()), int(frames.size() * sizeof(qint16)));
}

class SoundDeviceOnTheSink : public ::testing::Test
{
protected:
    void SetUp() override
    {
        device.start();
        ASSERT_TRUE(waitFor([&] { return device.state() != SoundDevice::State::Opening; }));
        ASSERT_EQ(device.state(), SoundDevice::State::Open);
    }
    void TearDown() override
    {
        device.close();
        EXPECT_TRUE(device.wait(kWaitBoundMs));
    }

    // Hands the device a chunk and waits until it has written it all.
    void playChunk()
    {
        device.play(chunk.constData(), chunk.size());
        ASSERT_TRUE(waitFor([&] { return device.pendingBytes() == 0; }));
    }
    qint64 writtenMs() const { return device.processedUs() / 1000; }

    const QByteArray chunk = tone(kChunkMs);
    SoundDevice device{QAudioDeviceInfo::defaultOutputDevice(), stereoPcm16Format(kRate), kBufferMs, kLeadMs};
};

} // namespace

// Left without audio for longer than its buffer holds, the device has played all it
// had: the audio that comes next starts the lead behind, and the output is told.
TEST_F(SoundDeviceOnTheSink, AfterItRanDryTheLeadGoesAheadOfTheNextAudio)
{
    ASSERT_GE(device.bufferMs(), kLeadMs + 2 * kChunkMs) << "the server granted a smaller buffer";
    playChunk();
    ASSERT_EQ(writtenMs(), kChunkMs);
    // Longer than the buffer the server granted, whatever this machine's pace.
    QThread::msleep(ulong(device.bufferMs() + 200));
    playChunk();
    EXPECT_TRUE(device.takeRanDry());
    EXPECT_EQ(writtenMs(), kChunkMs + kLeadMs + kChunkMs);
    EXPECT_FALSE(device.takeRanDry()) << "told once";
}
