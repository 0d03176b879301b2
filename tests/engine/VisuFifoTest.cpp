/*
 * Checks the sample windows that generate_fullband_display_fft and generate_smallband_display_fft
 * fill through the SampleContext pointers. It covers how big each window grows for a rate and
 * display length, that it keeps the newest samples oldest-first after many blocks, when a retune
 * or a new rate starts it over, and which calls leave it untouched. On the read side,
 * samplesInOrder refuses ranges it does not hold, and VisuFifoSnapshot holds the window's mutex
 * for exactly its lifetime. A last test bounds how often rebuilds are logged.
 */
#include "engine/VisuFifo.h"

#include "engine/SampleContext.h"

#include "ProgramLog.h"
#include "TempWorkDir.h"

#include <QStringList>
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

struct WindowFixture : testing::Test
{
    WindowFixture()
    {
        // Zeroing leaves both window pointers null, so a test feeds only the window it assigns.
        // The centre and offset set below show up in a fresh window, the offset truncated to 1234.
        std::memset(&ctx, 0, sizeof ctx);
        ctx.hw_center = 2400000000LL;
        ctx.rx_offset = 1234.7f;
    }
    // FULLBAND_FFT_LENGTH is global and CapacityFollowsRateAndDisplayLength changes it, so each
    // fixture puts it back to 32768 for the tests that follow.
    ~WindowFixture() override { FULLBAND_FFT_LENGTH = 32768; }

    // count samples numbered first, first + 1, ... in their real parts
    static std::vector<Complex> ramp(int first, int count)
    {
        std::vector<Complex> x(count);
        for (int i = 0; i < count; ++i)
            x[i] = Complex(float(first + i), 0.0f);
        return x;
    }
    // Real parts of the whole window, oldest first.
    static std::vector<float> inOrder(const VisuFifo& window)
    {
        std::vector<Complex> samples(window.capacity);
        // Index 0 is the oldest sample, and a read of the whole capacity must succeed once a block
        // has been written.
        EXPECT_TRUE(window.samplesInOrder(0, window.capacity, samples.data()));
        std::vector<float> real;
        for (const Complex& x : samples)
            real.push_back(x.real());
        return real;
    }
    // Real parts of the window's last n samples must be last - n + 1 .. last.
    static void expectNewestInOrder(const VisuFifo& window, int last, int n)
    {
        const std::vector<float> real = inOrder(window);
        for (int i = 0; i < n; ++i)
            ASSERT_EQ(real[window.capacity - n + i], float(last - n + 1 + i)) << i;
    }

    SampleContext ctx;
    VisuFifo window;
};

using FullbandWindow = WindowFixture;
using SmallbandWindow = WindowFixture;

} // namespace

TEST_F(FullbandWindow, CapacityFollowsRateAndDisplayLength)
{
    struct Case
    {
        float rate;
        int fftLength;
        int capacity;
    };
    // The expected capacities pin the sizing. 250000 S/s with a 32768 display gives 65536, while
    // 2048000 S/s with 65536 and 10000000 S/s with 1024 both give 131088, that is 2^17 + 16.
    for (const Case c :
         {Case{2048000, 65536, 131088}, Case{250000, 32768, 65536}, Case{10000000, 1024, 131088}}) {
        // A fresh window for each case, so each capacity comes from that case's rate and length
        // alone.
        VisuFifo fresh;
        ctx.fullband_visu_fifo = &fresh;
        FULLBAND_FFT_LENGTH = c.fftLength;
        auto block = ramp(0, 1000);
        EXPECT_EQ(generate_fullband_display_fft(block.data(), 1000, c.rate, 1, &ctx), 1);
        EXPECT_EQ(fresh.capacity, c.capacity) << c.rate;
        EXPECT_EQ(fresh.rate, int(c.rate));
        EXPECT_EQ(fresh.centre, 2400000000LL);
        EXPECT_EQ(fresh.offset, 1234);
    }
}

TEST_F(FullbandWindow, HoldsTheNewestSamplesInOrderAfterManyBlocks)
{
    ctx.fullband_visu_fifo = &window;
    int next = 0;
    // 50 blocks of 7000 give 350000 samples, over five times the 65536 capacity at 250000 S/s. The
    // window must have wrapped and still read back 284464..349999 in order.
    for (int b = 0; b < 50; ++b) {
        auto block = ramp(next, 7000);
        next += 7000;
        window.readPosition = 99; // the panel's reading position goes back to 0 with each block
        generate_fullband_display_fft(block.data(), 7000, 250000, 1, &ctx);
    }
    ASSERT_EQ(window.capacity, 65536);
    // blockCount keeps counting past the wrap; it is not capped at what the window holds.
    EXPECT_EQ(window.blockCount, 50);
    EXPECT_EQ(window.readPosition, 0);
    expectNewestInOrder(window, next - 1, window.capacity);
}

TEST_F(FullbandWindow, RetuneBeyondTenHertzStartsAfresh)
{
    ctx.fullband_visu_fifo = &window;
    auto first = ramp(1, 1000);
    generate_fullband_display_fft(first.data(), 1000, 250000, 1, &ctx);
    // A 5 Hz retune keeps the window, so both blocks, 1..2000, are the newest 2000 samples.
    ctx.hw_center += 5;
    auto second = ramp(1001, 1000);
    generate_fullband_display_fft(second.data(), 1000, 250000, 1, &ctx);
    EXPECT_EQ(window.blockCount, 2);
    expectNewestInOrder(window, 2000, 2000);

    // A further 11 Hz moves the centre more than 10 Hz, so the window restarts at the new centre
    // with blockCount 0.
    ctx.hw_center += 11;
    auto third = ramp(5001, 1000);
    generate_fullband_display_fft(third.data(), 1000, 250000, 1, &ctx);
    EXPECT_EQ(window.blockCount, 0);
    EXPECT_EQ(window.centre, ctx.hw_center);
    const std::vector<float> afresh = inOrder(window);
    // After a restart the block is laid at the oldest end, 5001..6000 at indexes 0..999, with
    // zeros after it.
    EXPECT_EQ(afresh[0], 5001.0f);
    EXPECT_EQ(afresh[999], 6000.0f);
    EXPECT_EQ(afresh[window.capacity - 1], 0.0f);

    // The next block pushes the oldest out, as after any other block.
    auto fourth = ramp(6001, 1000);
    generate_fullband_display_fft(fourth.data(), 1000, 250000, 1, &ctx);
    const std::vector<float> after = inOrder(window);
    // The fourth block shifts everything by 1000, so the restarted block falls out entirely: index
    // 0 and the place just before 6001..7000 are zero.
    EXPECT_EQ(after[0], 0.0f);
    EXPECT_EQ(after[window.capacity - 1001], 0.0f);
    expectNewestInOrder(window, 7000, 1000);
}

TEST_F(FullbandWindow, BlockLongerThanTheWindowGrowsIt)
{
    ctx.fullband_visu_fifo = &window;
    auto block = ramp(1, 100000);
    // 100000 samples exceed the 65536 window that 250000 S/s would get, so the window grows to
    // 200000, twice the block, and its oldest place stays zero.
    generate_fullband_display_fft(block.data(), 100000, 250000, 1, &ctx);
    ASSERT_EQ(window.capacity, 200000);
    EXPECT_EQ(inOrder(window)[0], 0.0f);
    expectNewestInOrder(window, 100000, 100000);
}

TEST_F(SmallbandWindow, HoldsTheNewestBlockAtItsEndInTimeOrder)
{
    ctx.smallband_visu_fifo = &window;
    int next = 1;
    // 260 blocks of 2048 are 532480 samples, just past the 524304 that 48000 S/s gets, so the
    // oldest blocks have been pushed out.
    for (int b = 0; b < 260; ++b) { // more than the window holds
        auto block = ramp(next, 2048);
        next += 2048;
        generate_smallband_display_fft(block.data(), 2048, 48000, 2, &ctx);
    }
    ASSERT_EQ(window.capacity, 524304);
    EXPECT_EQ(window.blockCount, 260);
    expectNewestInOrder(window, next - 1, window.capacity);
}

TEST_F(SmallbandWindow, NewRateStartsANewWindow)
{
    ctx.smallband_visu_fifo = &window;
    auto block = ramp(1, 1000);
    generate_smallband_display_fft(block.data(), 1000, 48000, 2, &ctx);
    // Two blocks at one rate accumulate. The third, at 16000 S/s, rebuilds the window at 2^17 + 16
    // with only its own block and zeros before it.
    generate_smallband_display_fft(block.data(), 1000, 48000, 2, &ctx);
    EXPECT_EQ(window.blockCount, 2);
    generate_smallband_display_fft(block.data(), 1000, 16000, 2, &ctx);
    EXPECT_EQ(window.blockCount, 1);
    EXPECT_EQ(window.rate, 16000);
    EXPECT_EQ(window.capacity, (1 << 17) + 16);
    expectNewestInOrder(window, 1000, 1000);
    EXPECT_EQ(inOrder(window)[window.capacity - 1001], 0.0f);
}

TEST_F(SmallbandWindow, FirstBlockLargerThanTheWindowSizesIt)
{
    ctx.smallband_visu_fifo = &window;
    auto block = ramp(1, 5000);
    generate_smallband_display_fft(block.data(), 5000, 100, 2, &ctx); // 2^10 + 16 would not hold it
    EXPECT_EQ(window.capacity, 32768);
    expectNewestInOrder(window, 5000, 5000);
}

TEST_F(WindowFixture, BlocksWithoutAWindowOrSamplesAreIgnored)
{
    auto block = ramp(1, 100);
    // With both window pointers null from the fixture, or with no context at all, blocks are
    // accepted and dropped.
    EXPECT_EQ(generate_fullband_display_fft(block.data(), 100, 250000, 1, &ctx), 1);
    EXPECT_EQ(generate_smallband_display_fft(block.data(), 100, 48000, 2, &ctx), 1);
    EXPECT_EQ(generate_fullband_display_fft(block.data(), 100, 250000, 1, nullptr), 1);
    ctx.fullband_visu_fifo = &window;
    ctx.smallband_visu_fifo = &window;
    // Even with windows set, an empty block and a rate of 4 S/s leave them unallocated and
    // uncounted.
    EXPECT_EQ(generate_smallband_display_fft(block.data(), 0, 48000, 2, &ctx), 1);
    EXPECT_EQ(generate_fullband_display_fft(block.data(), 100, 4, 1, &ctx), 1); // no window size below 16 S/s
    EXPECT_EQ(window.buffer, nullptr);
    EXPECT_EQ(window.blockCount, 0);
}

TEST(VisuFifoRead, RangesOutsideWhatIsHeldAreRefused)
{
    VisuFifo window;
    Complex out[4];
    EXPECT_FALSE(window.samplesInOrder(0, 1, out)) << "no buffer yet";
    window.allocate(8);
    // With 8 allocated, 4 samples from index 4 reach exactly the end. Starting at 5 would run one
    // past it, and a negative start is refused outright.
    EXPECT_TRUE(window.samplesInOrder(4, 4, out));
    EXPECT_FALSE(window.samplesInOrder(5, 4, out));
    EXPECT_FALSE(window.samplesInOrder(-1, 2, out));
}

TEST(VisuFifoSnapshot, HoldsTheLockUntilItGoesOrIsReleased)
{
    VisuFifo window;
    window.mutex->lock();
    // With the writer holding the mutex the snapshot exists but is not locked, so a reader must
    // check locked() before using it.
    EXPECT_FALSE(VisuFifoSnapshot(window, 1).locked()) << "the writer holds the window";
    window.mutex->unlock();
    {
        VisuFifoSnapshot snapshot(window, 1);
        ASSERT_TRUE(snapshot.locked());
        // Writes through the snapshot reach the window itself, as readPosition 7 shows after the
        // snapshot goes.
        snapshot->readPosition = 7;
        EXPECT_FALSE(window.mutex->tryLock());
    }
    ASSERT_TRUE(window.mutex->tryLock()) << "unlocked when the snapshot went";
    window.mutex->unlock();
    EXPECT_EQ(window.readPosition, 7);

    VisuFifoSnapshot early(window, 1);
    early.release();
    EXPECT_FALSE(early.locked());
    ASSERT_TRUE(window.mutex->tryLock()) << "released before it goes, and only once";
    window.mutex->unlock();
}

// A window rebuilt at every block (a server that changes its rate at every
// frame: the whole-band window is forgotten, the sub-band one sees another
// rate) tells its new size in the log at most once a minute, not per rebuild.
TEST_F(WindowFixture, ARebuildAtEveryBlockIsLoggedAtMostOnceAMinute)
{
    // The log is captured under a temporary work directory. The 100 blocks run back to back, so
    // each window's new size may be logged once.
    TempWorkDir dir;
    ProgramLog::capture();
    VisuFifo subband;
    ctx.fullband_visu_fifo = &window;
    ctx.smallband_visu_fifo = &subband;
    auto block = ramp(0, 1000);
    for (int b = 0; b < 100; ++b) {
        const float rate = b % 2 == 0 ? 192000.0f : 96000.0f;
        // forget() makes the whole-band window rebuild on every block, while the sub-band one
        // alternates between 12000 and 6000 S/s.
        window.forget();
        generate_fullband_display_fft(block.data(), 1000, rate, 1, &ctx);
        generate_smallband_display_fft(block.data(), 1000, rate / 16, 2, &ctx);
        ASSERT_EQ(window.rate, int(rate));
        ASSERT_EQ(subband.rate, int(rate / 16));
    }
    const QStringList messages = ProgramLog::messages();
    EXPECT_EQ(messages.filter("fullband").size(), 1) << messages.join('\n').toStdString();
    EXPECT_EQ(messages.filter("smallband").size(), 1) << messages.join('\n').toStdString();
    // None of these rebuilds may be logged as a reset.
    EXPECT_EQ(messages.filter("RESET").size(), 0) << messages.join('\n').toStdString();
}
