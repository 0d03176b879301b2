// The audio mixing thread: level smoothing, squelch, stereo placement, modes,
// captures, a channel without a demodulator beside a working one, the pace the
// sound output sets for a single channel, and what it hands the MP3 recorder.
#include "engine/MultiSDR.h"
#include "engine/Channelizer.h"
#include "engine/Controller.h"
#include "engine/SampleFifo.h"
#include "engine/VisuFifo.h"
#include "engine/audio/AudioOutput.h"
#include "engine/board/BoardSettings.h"
#include "engine/demod/AMDemodulator.h"
#include "engine/demod/USBdemodulator.h"
#include "engine/record/Mp3FileWriter.h"

#include "AttachedEngine.h"
#include "ProgramLog.h"
#include "StereoTone.h"
#include "WaitFor.h"

#include <QDir>
#include <QMutexLocker>
#include <QSet>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <vector>

namespace {

TEST(MultiSDRLevels, FallsSlowerThanItRises)
{
    EXPECT_FLOAT_EQ(MultiSDR::smoothedLevel(-40, -60), -49);
    EXPECT_FLOAT_EQ(MultiSDR::smoothedLevel(-40, -20), -24);
    EXPECT_FLOAT_EQ(MultiSDR::smoothedLevel(-40, -40), -40);

    MultiSDR mixer;
    mixer.setRFLevel(-50.0f, 1);
    EXPECT_FLOAT_EQ(mixer.getRFLevel(1), -22.5f); // from 0, falling weight 0.45
    EXPECT_FLOAT_EQ(mixer.getRFLevel(0), 0.0f);
}

TEST(MultiSDRLevels, SquelchClosesOnlyBelowANegativeThreshold)
{
    struct Case
    {
        float threshold;
        float level;
        bool squelched;
    };
    for (const Case& c : {Case{-60, -75, true}, Case{-60, -50, false}, Case{0, -120, false},
                          Case{5, -120, false}, Case{-60, -60, false}})
        EXPECT_EQ(MultiSDR::isSquelched(c.threshold, c.level), c.squelched) << c.threshold << " " << c.level;

    MultiSDR mixer;
    mixer.setSquelchLevel(-60.0f);
    mixer.setSquelchLevel(-30.0f, 1);
    EXPECT_FLOAT_EQ(mixer.getSquelchLevel(0), -60.0f);
    EXPECT_FLOAT_EQ(mixer.getSquelchLevel(1), -30.0f);
}

TEST(MultiSDRStereo, RxBAloneSoundsOnTheRightBothShareABlock)
{
    std::vector<Complex> b{{0.5f, 0.0f}, {-0.25f, 0.0f}};
    MultiSDR::moveToRight(b.data(), 2);
    EXPECT_EQ(b[0], Complex(0.0f, 0.5f));
    EXPECT_EQ(b[1], Complex(0.0f, -0.25f));

    std::vector<Complex> a{{0.1f, 0.0f}, {0.2f, 0.0f}};
    const std::vector<Complex> right{{0.7f, 0.0f}, {0.8f, 0.0f}};
    MultiSDR::mergeRight(a.data(), right.data(), 2);
    EXPECT_EQ(a[0], Complex(0.1f, 0.7f));
    EXPECT_EQ(a[1], Complex(0.2f, 0.8f));
}

// The names that tell the modes apart in the diagnostics.
TEST(MultiSDRModes, EachModeHasItsOwnNameAndAnyOtherValueIsUnknown)
{
    const QString unknown = MultiSDR::modeName(7);
    QSet<QString> names;
    for (int mode : {MultiSDR::ModeOff, MultiSDR::ModeRxA, MultiSDR::ModeRxB, MultiSDR::ModeRxAB}) {
        EXPECT_NE(MultiSDR::modeName(mode), unknown) << mode;
        names.insert(MultiSDR::modeName(mode));
    }
    EXPECT_EQ(names.size(), 4);
    EXPECT_EQ(MultiSDR::modeName(-1), unknown);
}

TEST(MultiSDRCapture, OneCaptureAtATime)
{
    MultiSDR mixer;
    EXPECT_EQ(mixer.captureSamples(1000), 1);
    EXPECT_EQ(mixer.captureSamples(1000), 0);
}

// A demodulator that hands on, for each channel block, blocksPerChannelBlock
// audio blocks: a 1 kHz tone riding on `level` in the real parts, 0 in the
// imaginary parts. The sign of level marks the blocks, since the AGC only scales them.
class MarkedAudio : public Demodulator
{
public:
    std::atomic<float> level{0.25f};
    std::atomic<int> blocksPerChannelBlock{1};

    QString getName() override { return QStringLiteral("MARKED"); }
    float demodulate(Complex*, int, SampleContext*) override { return 0.0f; }
    int performDemodulation(Complex*, int, int, int outputRate, int blockSize, SampleFifo* outQueue,
                            SampleContext*) override
    {
        int queued = 0;
        for (int b = 0; b < blocksPerChannelBlock; ++b) {
            auto* audio = static_cast<Complex*>(std::malloc(sizeof(Complex) * blockSize));
            for (int i = 0; i < blockSize; ++i, ++frame)
                audio[i] = Complex(
                    level * (1.0f + 0.5f * float(std::sin(2 * M_PI * 1000.0 * double(frame) / outputRate))),
                    0.0f);
            if (outQueue->enqueue(audio, blockSize, 0, nullptr) > 0)
                ++queued;
            else
                std::free(audio);
        }
        return queued;
    }

private:
    long frame = 0; // the mixing thread's
};

// Takes every stereo block waiting for the sound output (stopped, so that the test
// sees what the mixer hands it) and shows each to look with its last sample, the
// first one sure to come from the block's own audio: the AGC delays it by less
// than a block.
void takeAudio(SampleFifo* audio, const std::function<void(const Complex* block, Complex last)>& look)
{
    int count = 0;
    while (auto* block = static_cast<Complex*>(audio->dequeue(&count, 0, nullptr, false))) {
        look(block, block[count - 1]);
        std::free(block);
    }
}

class MultiSDRRunning : public AttachedEngine
{
protected:
    void SetUp() override
    {
        receiver.setRxSampleRate(250000);
        start();
    }
    // Blocks of RX A the mixing thread has taken from its channel: the
    // channel's display window counts them.
    int rxABlocksTaken()
    {
        QMutexLocker locker(engine.fullband_visu_fifo->mutex.get());
        return engine.fullband_visu_fifo->blockCount;
    }

    AMDemodulator am;
    USBdemodulator usb;
    MarkedAudio markedA;
    MarkedAudio markedB;
};

TEST_F(MultiSDRRunning, TheModeFollowsTheChannelSwitches)
{
    engine.installDemodulator(&am, 0);
    engine.installDemodulator(&usb, 1);
    const struct
    {
        int channel;
        bool on;
        int mode;
    } steps[] = {
        {0, true, MultiSDR::ModeRxA},
        {1, true, MultiSDR::ModeRxAB},
        {0, false, MultiSDR::ModeRxB},
        {1, false, MultiSDR::ModeOff},
    };
    for (const auto& step : steps) {
        if (step.on)
            engine.turnChannelOn(step.channel);
        else
            engine.turnChannelOff(step.channel);
        // With no channel on, the sound output discards what still comes.
        const bool discarding = step.mode == MultiSDR::ModeOff;
        EXPECT_TRUE(waitFor([&] {
            return engine.multiSdr->currentMode() == step.mode &&
                   engine.audioOutput->noChannel.load() == discarding;
        })) << MultiSDR::modeName(step.mode).toStdString();
    }
}

TEST_F(MultiSDRRunning, ChannelWithoutDemodulatorNeverSilencesTheOther)
{
    engine.installDemodulator(&usb, 1);
    engine.turnChannelOn(0); // no demodulator in RX A
    engine.turnChannelOn(1);
    ASSERT_TRUE(waitFor([&] { return engine.multiSdr->currentMode() == MultiSDR::ModeRxAB; }));
    const qint64 before = engine.audioOutput->blocksDiscarded();
    EXPECT_TRUE(waitFor([&] { return engine.audioOutput->blocksDiscarded() >= before + 10; }))
        << "RX B's audio reaches the output";
}

TEST_F(MultiSDRRunning, DemodulatorSignalReachesTheMixer)
{
    engine.turnChannelOn(0);
    ASSERT_TRUE(waitFor([&] { return engine.multiSdr->currentMode() == MultiSDR::ModeRxA; }));
    const qint64 before = engine.audioOutput->blocksDiscarded();
    const int taken = rxABlocksTaken();
    ASSERT_TRUE(waitFor([&] { return rxABlocksTaken() >= taken + 5; }));
    EXPECT_EQ(engine.audioOutput->blocksDiscarded(), before) << "no demodulator, no audio";
    // Installed while the mixer runs: it hears about it through the queued signal.
    engine.installDemodulator(&usb, 0);
    EXPECT_TRUE(waitFor([&] { return engine.audioOutput->blocksDiscarded() >= before + 10; }));
}

// With one channel on, the sound output sets the pace: once more than one audio block
// waits for it, the mixer waits for the output to take them. An output that takes none
// (its device takes nothing, or none can play) holds the channel only a short while:
// the channel goes on, its display window with it, the surplus standing in the audio
// queue; and once the output has taken all but one, the mixer goes on at once.
TEST_F(MultiSDRRunning, OneChannelWaitsForTheOutputOnlyWhileItTakesBlocks)
{
    engine.installDemodulator(&usb, 0);
    ASSERT_TRUE(engine.audioOutput->stop()) << "nothing takes the audio now";
    engine.turnChannelOn(0);
    SampleFifo* audio = engine.audioQueue;
    ASSERT_TRUE(waitFor([&] { return audio->size() > 1; }));
    const int taken = rxABlocksTaken();
    const int queued = audio->size();
    EXPECT_TRUE(waitFor([&] { return rxABlocksTaken() >= taken + 10; }))
        << "the channel stopped with its sound";
    EXPECT_GT(audio->size(), queued);

    while (audio->size() > 1) {
        int count = 0;
        std::free(audio->dequeue(&count, 0, nullptr, false));
        EXPECT_EQ(count, MultiSDR::AudioBlock);
    }
    const int drained = rxABlocksTaken();
    EXPECT_TRUE(waitFor([&] { return rxABlocksTaken() > drained; }));
}

TEST_F(MultiSDRRunning, ARefusedAudioBlockOfOneChannelIsLoggedAtDebugLevel)
{
    ProgramLog::capture();
    engine.installDemodulator(&usb, 0);
    engine.turnChannelOn(0);
    ASSERT_TRUE(waitFor([&] { return engine.multiSdr->currentMode() == MultiSDR::ModeRxA; }));
    engine.audioQueue->accepting = false;
    const QString line = QStringLiteral("MultiSDR::run() single rx mode overflow audio queue audio.size=");
    const auto logged = [&] {
        for (const ProgramLog::Line& l : ProgramLog::lines())
            if (l.second.startsWith(line))
                return true;
        return false;
    };
    ASSERT_TRUE(waitFor(logged));
    engine.audioQueue->accepting = true;
    for (const ProgramLog::Line& l : ProgramLog::lines()) {
        if (l.second.startsWith(line)) {
            EXPECT_EQ(l.first, "Debug");
            EXPECT_TRUE(l.second.endsWith(" audio_frame_length=2048")) << l.second.toStdString();
        }
    }
}

// RX B alone sounds on the right, and the recording, taken before the move,
// has it on the left.
TEST_F(MultiSDRRunning, RxBAloneSoundsOnTheRightAndIsRecordedOnTheLeft)
{
    if (QStandardPaths::findExecutable("mpg123").isEmpty())
        GTEST_SKIP() << "mpg123 is not installed (scripts/setup-debian.sh installs it)";
    ASSERT_TRUE(QDir(dir.path()).mkpath("record"));
    engine.installDemodulator(&markedB, 1);
    ASSERT_TRUE(engine.audioOutput->stop()) << "the test takes the audio";
    engine.turnChannelOn(1);
    ASSERT_TRUE(waitFor([&] { return engine.multiSdr->currentMode() == MultiSDR::ModeRxB; }));
    engine.startMp3Recording();
    int blocks = 0;
    int withLeft = 0;
    int withRight = 0;
    ASSERT_TRUE(waitFor([&] {
        takeAudio(engine.audioQueue, [&](const Complex* block, Complex) {
            ++blocks;
            bool left = false;
            bool right = false;
            for (int i = 0; i < MultiSDR::AudioBlock; ++i) {
                left = left || block[i].real() != 0.0f;
                right = right || block[i].imag() != 0.0f;
            }
            withLeft += left;
            withRight += right;
        });
        return blocks >= 30;
    }));
    EXPECT_EQ(withLeft, 0);
    EXPECT_GE(withRight, blocks - 1); // the AGC's delay line starts silent
    engine.stopMp3Recording();
    ASSERT_TRUE(waitFor([&] { return !engine.isMp3Recording(); }));

    const QStringList files = QDir(dir.file("record")).entryList({"*.mp3"});
    ASSERT_EQ(files.size(), 1);
    const QVector<float> pcm = decodeMp3(dir.file("record/" + files[0]));
    ASSERT_GT(pcm.size(), 2 * 48000 / 4);
    EXPECT_GT(tonePower(pcm, 0, 1000.0), 1000 * tonePower(pcm, 1, 1000.0));
}

// Switching channels drops the audio blocks demodulated for the mode before:
// with both on, RX A's work queue grows by one block for each channel block (its
// demodulator gives two blocks, RX B's one); none of them comes out once RX B is off.
TEST_F(MultiSDRRunning, AChangeOfModeDropsTheAudioWaitingFromTheModeBefore)
{
    markedA.blocksPerChannelBlock = 2;
    markedA.level = -0.25f;
    engine.installDemodulator(&markedA, 0);
    engine.installDemodulator(&markedB, 1);
    ASSERT_TRUE(engine.audioOutput->stop()) << "the test takes the audio";
    engine.turnChannelOn(0);
    engine.turnChannelOn(1);
    int both = 0;
    ASSERT_TRUE(waitFor([&] {
        takeAudio(engine.audioQueue, [&](const Complex*, Complex last) { both += last.imag() > 0.0f; });
        return both >= 10;
    }));

    markedA.level = 0.25f;
    engine.turnChannelOff(1);
    int alone = 0;
    int fromBefore = 0;
    ASSERT_TRUE(waitFor([&] {
        takeAudio(engine.audioQueue, [&](const Complex* block, Complex last) {
            for (int i = 0; i < MultiSDR::AudioBlock; ++i) {
                if (block[i].imag() != 0.0f)
                    return; // both channels' block
            }
            ++alone;
            fromBefore += last.real() < 0.0f;
        });
        return alone >= 20;
    }));
    EXPECT_EQ(fromBefore, 0);
}

// What reaches the MP3 recorder: one channel's squelched block never; with both
// channels on, a block as long as one side of it is open.
struct SquelchCase
{
    const char* name;
    bool onA, onB;
    bool squelchedA, squelchedB;
    bool recorded;
};

class MultiSDRRecording : public MultiSDRRunning, public ::testing::WithParamInterface<SquelchCase>
{
};

TEST_P(MultiSDRRecording, OnlyABlockWithAnOpenSideIsRecorded)
{
    const SquelchCase& c = GetParam();
    // Above any level of the test receiver, whose tone has an amplitude of 0.1.
    constexpr float closed = -1.0f;
    ASSERT_TRUE(QDir(dir.path()).mkpath("record"));
    engine.installDemodulator(&markedA, 0);
    engine.installDemodulator(&markedB, 1);
    engine.setSquelchLevel(c.squelchedA ? closed : 0.0f, 0);
    engine.setSquelchLevel(c.squelchedB ? closed : 0.0f, 1);
    if (c.onA)
        engine.turnChannelOn(0);
    if (c.onB)
        engine.turnChannelOn(1);
    ASSERT_TRUE(waitFor([&] {
        return engine.multiSdr->currentMode() == MultiSDR::modeFor(c.onA, c.onB) &&
               (!c.squelchedA || engine.multiSdr->getRFLevel(0) < closed) &&
               (!c.squelchedB || engine.multiSdr->getRFLevel(1) < closed);
    }));
    // The level starts above the squelch and falls to the receiver's: a block the
    // mixing thread judged open just before it fell may still be on its way to the
    // recorder, and a recording started then rightly takes it. The recording starts
    // once the blocks on their way then have reached the output (one in the mixing
    // thread, at most two in the audio queue).
    const qint64 judged = engine.audioOutput->blocksDiscarded();
    ASSERT_TRUE(waitFor([&] { return engine.audioOutput->blocksDiscarded() >= judged + 4; }));

    engine.startMp3Recording();
    const qint64 before = engine.audioOutput->blocksDiscarded();
    ASSERT_TRUE(waitFor([&] { return engine.audioOutput->blocksDiscarded() >= before + 20; }));
    // The receiver stops delivering; the recorder takes what it was given before
    // the recording stops.
    receiver.gated = true;
    ASSERT_TRUE(waitFor([&] { return engine.mp3Writer->fifo()->size() == 0; }));
    engine.stopMp3Recording();
    ASSERT_TRUE(waitFor([&] { return !engine.isMp3Recording(); }));
    // The file is made at the encoder's first bytes, a block or two into the recording.
    EXPECT_EQ(QDir(dir.file("record")).entryList({"*.mp3"}).size(), c.recorded ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(SquelchAndSides, MultiSDRRecording,
                         ::testing::Values(SquelchCase{"RxAOpen", true, false, false, false, true},
                                           SquelchCase{"RxASquelched", true, false, true, false, false},
                                           SquelchCase{"RxBSquelched", false, true, false, true, false},
                                           SquelchCase{"BothOnRxASquelched", true, true, true, false, true},
                                           SquelchCase{"BothSquelched", true, true, true, true, false}),
                         [](const ::testing::TestParamInfo<SquelchCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
