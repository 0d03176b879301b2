/*
 * Keeps ring windows of recent samples for the full-band and sub-band displays. The two generate
 * functions write under the window's mutex: they allocate or rebuild the ring on first use, on a
 * larger block, a retune or a rate change, then store centre, offset and rate. Readers take a
 * VisuFifoSnapshot, which tries the same mutex with a timeout, and copy samples out oldest first
 * with samplesInOrder. head is both the oldest sample and the next write position.
 */
#include "engine/VisuFifo.h"

#include "core/QLogger.h"
#include "engine/SampleContext.h"

#include <QMutexLocker>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {
constexpr qint64 kRetuneTolerance = 10; // Hz of centre change that keep the whole-band window
constexpr int kLargestPow = 26;         // 2^26 samples (512 MB) bound the sub-band window
} // namespace

VisuFifo::VisuFifo() : mutex(new QMutex) {}

VisuFifo::~VisuFifo()
{
    release();
}

void VisuFifo::allocate(int n)
{
    release();
    buffer = static_cast<Complex*>(calloc(size_t(n), sizeof(Complex)));
    // A failed calloc leaves capacity 0, so the ring reports no room.
    capacity = buffer ? n : 0;
}

void VisuFifo::release()
{
    free(buffer);
    buffer = nullptr;
    capacity = 0;
    head = 0;
}

void VisuFifo::forget()
{
    QMutexLocker locker(mutex.get());
    release();
    // Unlike release, this also clears the counters, and does so under the lock.
    blockCount = 0;
    readPosition = 0;
}

void VisuFifo::push(const Complex* samples, int count)
{
    // A block at least as large as the ring keeps only its last capacity samples: with capacity
    // 100 and 250 samples, samples 150 to 249 fill it and head returns to 0.
    if (count >= capacity) {
        std::memcpy(buffer, samples + (count - capacity), size_t(capacity) * sizeof(Complex));
        head = 0;
        return;
    }
    // Wrap-around: with capacity 100, head 90 and 30 samples, 10 go to the end and 20 to the
    // start, and head becomes 20.
    const int toEnd = std::min(count, capacity - head);
    std::memcpy(buffer + head, samples, size_t(toEnd) * sizeof(Complex));
    std::memcpy(buffer, samples + toEnd, size_t(count - toEnd) * sizeof(Complex));
    head = (head + count) % capacity;
}

bool VisuFifo::samplesInOrder(int first, int count, Complex* out) const
{
    // Written as a subtraction, so first plus count cannot overflow; the range must lie within one
    // ring length counted from the oldest sample.
    if (buffer == nullptr || first < 0 || count < 0 || count > capacity - first)
        return false;
    const int start = (head + first) % capacity;
    const int toEnd = std::min(count, capacity - start);
    std::memcpy(out, buffer + start, size_t(toEnd) * sizeof(Complex));
    std::memcpy(out + toEnd, buffer, size_t(count - toEnd) * sizeof(Complex));
    return true;
}

// held is true only when the lock came within timeoutMs; a reader must check it before touching
// the window.
VisuFifoSnapshot::VisuFifoSnapshot(VisuFifo& window, int timeoutMs)
    : window(window), held(window.mutex->tryLock(timeoutMs))
{
}

void VisuFifoSnapshot::release()
{
    if (held)
        window.mutex->unlock();
    // Release is idempotent, so an early release and a later one unlock only once.
    held = false;
}

// Returns 1 on every path, including input it ignores.
int generate_fullband_display_fft(const Complex* samples, int count, float rate, int, SampleContext* ctx)
{
    // A rate under 16 has no power-of-two window size (log2 of rate / 8 below 1).
    if (ctx == nullptr || ctx->fullband_visu_fifo == nullptr || count <= 0 || !(rate >= 16))
        return 1;
    VisuFifo& window = *ctx->fullband_visu_fifo;
    QMutexLocker locker(window.mutex.get());

    const bool existed = window.buffer != nullptr;
    if (!existed) {
        // A 2.048 MHz rate: log2 of 256000 is about 17.97, so pow is 17 and the size is 131088,
        // unless twice the FFT length is larger. At 48 kHz, pow is 12 and the size is 4112.
        const int pow = std::min(17, int(std::floor(std::log2(rate / 8))));
        const int size = std::max((1 << pow) + 16, 2 * FULLBAND_FFT_LENGTH.load());
        window.allocate(size);
        if (window.rebuildLines.arrive(steadyClockMs()))
            QLogger::logDebug(LogModule,
                              QString("Controller::generate_fullband_display_fft pow_of_2=%1 shm->len =%2%3")
                                  .arg(pow)
                                  .arg(window.capacity)
                                  .arg(QString::fromStdString(sinceTheLineBefore(window.rebuildLines))));
        if (window.buffer == nullptr)
            return 1;
    }
    if (count > window.capacity) {
        // The block does not fit, so the ring is rebuilt at twice the block's size, which also
        // skips the retune check.
        window.allocate(2 * count);
        if (window.buffer == nullptr)
            return 1;
        window.push(samples, count);
        ++window.blockCount;
    } else if (existed && std::llabs(ctx->hw_center - window.centre) > kRetuneTolerance) {
        // A retune: the old samples belong to another band.
        std::memset(window.buffer, 0, size_t(window.capacity) * sizeof(Complex));
        window.blockCount = 0;
        window.head = 0;
        std::memcpy(window.buffer, samples, size_t(count) * sizeof(Complex));
    } else {
        window.push(samples, count);
        ++window.blockCount;
    }
    // The centre is stored on every block, so the 10 Hz tolerance applies between consecutive
    // blocks: a drift of 5 Hz per block never clears the window.
    window.centre = ctx->hw_center;
    window.offset = qint64(ctx->rx_offset);
    window.readPosition = 0;
    window.rate = int(rate);
    return 1;
}

int generate_smallband_display_fft(const Complex* samples, int count, float rate, int, SampleContext* ctx)
{
    if (count <= 0 || ctx == nullptr || ctx->smallband_visu_fifo == nullptr || !(rate >= 1))
        return 1;
    VisuFifo& window = *ctx->smallband_visu_fifo;
    QMutexLocker locker(window.mutex.get());

    // A different rate means different sample spacing, so the old window is dropped and resized
    // for the new rate.
    if (window.buffer != nullptr && window.rate != int(rate)) {
        window.release();
        window.readPosition = 0;
        window.blockCount = 0;
    }
    if (window.buffer == nullptr) {
        // The size is the power of two between 8 and 16 times the rate, plus 16, capped at 2^26:
        // at 48 kHz, log2 is 15.55 plus 4, giving 2^19 + 16.
        int size = (1 << std::min(kLargestPow, int(std::floor(std::log2(rate) + 4)))) + 16;
        // A block at least that large gets the power of two at or below eight times its count:
        // 100000 samples give 2^19.
        if (count >= size)
            size = 1 << std::min(kLargestPow, int(std::floor(std::log2(8.0 * count))));
        window.allocate(size);
        if (window.rebuildLines.arrive(steadyClockMs()))
            QLogger::logDebug(LogModule,
                              QString("smallband_visu_fifo shm->len=%1%2")
                                  .arg(window.capacity)
                                  .arg(QString::fromStdString(sinceTheLineBefore(window.rebuildLines))));
    }
    // Covers a failed allocation just above.
    if (window.buffer == nullptr)
        return 1;
    // Oldest first, the newest block at the end: the panel reads the newest samples.
    window.push(samples, count);
    ++window.blockCount;
    window.centre = ctx->hw_center;
    window.rate = int(rate);
    window.offset = qint64(ctx->rx_offset);
    window.readPosition = 0;
    return 1;
}
