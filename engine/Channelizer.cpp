/*
 * Moves receiver blocks through one channel: EnqueueData and EnqueueShared queue sample handles
 * with their contexts, cutting blocks longer than pieceLength into shared views, each with its own
 * context. Each transfert, which getData runs before it pulls one output block, takes one input
 * block without holding the lock. It then applies the block's rate to the chain under the lock and
 * puts either the pass-through mix or the chain's output into the output queue. Every path that
 * refuses or drops a block releases its handle and frees its context. The stepsBegun and
 * stepsEnded counters let waitForStepsBegun wait for steps in progress.
 */
#include "engine/Channelizer.h"

#include "engine/SampleContext.h"
#include "engine/record/RfFormat.h"

#include <QDebug>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace {
constexpr int kOutputMergeLimit = 1024; // output elements grow until they hold this many samples

// Pieces each need a context that can be freed on its own, so this gives a malloc'd byte copy. A
// null context gives null, and so does a failed allocation, which EnqueuePieces checks.
SampleContext* copyContext(const SampleContext* ctx)
{
    if (ctx == nullptr)
        return nullptr;
    auto* copy = static_cast<SampleContext*>(malloc(sizeof(SampleContext)));
    if (copy != nullptr)
        std::memcpy(copy, ctx, sizeof(SampleContext));
    return copy;
}
} // namespace

Channelizer::Channelizer(int inputRate, int outputRate) : chain(inputRate, outputRate) {}

Channelizer::~Channelizer()
{
    DropInput();
}

void Channelizer::setOffset(float ncoHz)
{
    // Not locked: the chain takes the new frequency at its next block.
    chain.SetOffset(ncoHz);
}

void Channelizer::setFilter(float low, float high)
{
    std::lock_guard<std::mutex> guard(lock);
    chain.SetFilter(low, high);
    UpdatePieceLength();
}

void Channelizer::setInputRate(int rate)
{
    std::lock_guard<std::mutex> guard(lock);
    chain.SetInputRate(rate);
    UpdatePieceLength();
}

void Channelizer::takeBlockRate(float rate)
{
    // The negated range test also refuses NaN, as every comparison with NaN is false. An unchanged
    // integer rate, such as 2048000 while the chain is already at 2048000, leaves pieceLength
    // alone.
    if (!(rate >= float(RfFormat::MinSampleRate) && rate <= float(RfFormat::MaxSampleRate)) ||
        int(rate) == chain.InputRate())
        return;
    chain.SetInputRate(int(rate));
    UpdatePieceLength();
}

void Channelizer::setOffsetAndFilter(float ncoHz, float low, float high)
{
    // The offset goes in without the lock, and setFilter then takes the lock for the filter.
    chain.SetOffset(ncoHz);
    setFilter(low, high);
}

void Channelizer::setLowCut(float low)
{
    std::lock_guard<std::mutex> guard(lock);
    chain.SetFilter(low, chain.HighCut());
    UpdatePieceLength();
}

void Channelizer::setHighCut(float high)
{
    std::lock_guard<std::mutex> guard(lock);
    chain.SetFilter(chain.LowCut(), high);
    UpdatePieceLength();
}

int Channelizer::cicDecimate(const Complex* in, int count, Complex* out, int factor)
{
    // Locked: the oscillator is the pass-through path's, run by getData.
    std::lock_guard<std::mutex> guard(lock);
    return chain.CicDecimate(in, count, out, factor);
}

void Channelizer::setStageCallback(int stage, ChannelStageCallback callback)
{
    std::lock_guard<std::mutex> guard(lock);
    chain.SetStageCallback(stage, callback);
}

int Channelizer::inputRate() const
{
    std::lock_guard<std::mutex> guard(lock);
    return chain.InputRate();
}

float Channelizer::lowCut() const
{
    std::lock_guard<std::mutex> guard(lock);
    return chain.LowCut();
}

float Channelizer::highCut() const
{
    std::lock_guard<std::mutex> guard(lock);
    return chain.HighCut();
}

void Channelizer::UpdatePieceLength()
{
    const int limit = chain.MaxInputLength();
    // With no refusal learned, the chain's own limit is used; while it is -1, EnqueueShared never
    // cuts. Once learned, a limit of 0 or less gives 32768.
    pieceLength = pieceLengthLearned && limit <= 0 ? kPieceLength : limit;
}

int Channelizer::EnqueueData(void* samples, SampleContext* ctx, int count)
{
    // If the handle cannot be made, both buffers are freed here, so the caller frees nothing in
    // any case.
    SharedSamples* handle = SharedSamples::adopt(samples, count);
    if (handle == nullptr) {
        qDebug() << "Channelizer::EnqueueData() could not malloc";
        free(samples);
        free(ctx);
        return -1;
    }
    return EnqueueShared(handle, ctx);
}

int Channelizer::EnqueueShared(SharedSamples* samples, SampleContext* ctx)
{
    const int count = samples->count();
    // This is recorded before any cutting, so it is the whole block's length.
    latestBlock = count;
    const int piece = pieceLength.load();
    if (piece > 0 && count > piece)
        return EnqueuePieces(samples, ctx, piece);

    // A result of 0 or less means the queue did not take the element. A result of -1 also flushes:
    // the input queue is emptied if it holds any block.
    const int result = inputQueue.enqueue(samples, count, 0, ctx);
    if (result <= 0) {
        SharedSamples::release(samples);
        free(ctx);
    }
    if (result < 0) {
        qDebug() << "Channelizer::EnqueueData qs < 0";
        flush(0);
    }
    return result;
}

int Channelizer::EnqueuePieces(SharedSamples* samples, SampleContext* ctx, int piece)
{
    const int count = samples->count();
    int result = 0;
    // For example, 70000 samples with a piece of 32768 make pieces of 32768, 32768 and 4464; only
    // the last carries the caller's context.
    for (int pos = 0; pos < count; pos += piece) {
        const int length = std::min(piece, count - pos);
        const bool last = pos + length == count;
        SharedSamples* view = samples->share(pos, length);
        // Every piece but the last travels with a copy of the context.
        SampleContext* pieceCtx = last ? ctx : copyContext(ctx);
        // The check `pieceCtx != ctx` keeps ctx from being freed twice. Pieces already queued stay
        // in the queue.
        if (view == nullptr || (ctx != nullptr && pieceCtx == nullptr)) {
            qDebug() << "Channelizer::EnqueueData() could not malloc";
            SharedSamples::release(view);
            if (pieceCtx != ctx)
                free(pieceCtx);
            SharedSamples::release(samples);
            free(ctx);
            return -1;
        }
        // Only the last enqueue's result is returned; an earlier refused piece is dropped and the
        // loop goes on.
        result = inputQueue.enqueue(view, length, 0, pieceCtx);
        if (result <= 0) {
            SharedSamples::release(view);
            free(pieceCtx);
        }
    }
    SharedSamples::release(samples);
    if (result < 0) {
        qDebug() << "Channelizer::EnqueueData after split qs < 0";
        // A keep of 1 leaves the input queue alone when it holds a single block.
        flush(1);
    }
    return result;
}

Complex* Channelizer::getData(int* count, SampleContext** ctx, int inputWaitMs)
{
    transfert(inputWaitMs);
    *count = 0;
    *ctx = nullptr;
    // Only the step just run fills the output queue: waiting on it would only sleep.
    return static_cast<Complex*>(outputQueue.dequeue(count, 0, ctx, false));
}

int Channelizer::transfert(int inputWaitMs)
{
    // The destructor of StepEnd raises stepsEnded on every return path, so each begun step is
    // counted as ended.
    ++stepsBegun;
    struct StepEnd
    {
        std::atomic<quint64>& ended;
        ~StepEnd() { ++ended; }
    } stepEnd{stepsEnded};
    // The wait for input is outside the lock: a control never waits for a stalled
    // receiver, only for a block being processed.
    int count = 0;
    SampleContext* ctx = nullptr;
    inputWait = true;
    auto* samples = static_cast<SharedSamples*>(inputQueue.dequeue(&count, 0, &ctx, true, inputWaitMs));
    inputWait = false;
    // A timeout or an empty block runs no step, but its context is still freed.
    if (samples == nullptr || count <= 0) {
        SharedSamples::release(samples);
        free(ctx);
        return 0;
    }

    std::lock_guard<std::mutex> guard(lock);
    // A block is worked at the rate it came at (its context's): a rate change
    // reaches the chain with the first block of the new rate, and never the
    // blocks queued before it (an 8 kS/s chain would make seconds of sound of
    // a 2.048 MS/s block).
    if (ctx != nullptr)
        takeBlockRate(ctx->rx_samplerate);
    // The receiver block goes out as a fresh mixed copy, and the shared handle is released.
    if (chain.IsPassThrough()) {
        // The block may be another channel's too: the mixed copy goes on.
        auto* block = static_cast<Complex*>(malloc(size_t(count) * sizeof(Complex)));
        if (block != nullptr)
            chain.MixPassThrough(samples->samples(), block, count);
        SharedSamples::release(samples);
        if (block == nullptr || outputQueue.enqueue(block, count, 0, ctx) <= 0) {
            qDebug() << "Channelizer::transfert() queue size";
            free(block);
            free(ctx);
            return 0;
        }
        return 1;
    }

    // A negative result means the chain refused the block; 0 means it produced nothing yet.
    const int produced = chain.Process(samples->samples(), count, ctx);
    SharedSamples::release(samples);
    if (produced <= 0) {
        free(ctx);
        // Only the first refusal acts: pieceLength is recomputed and the queued blocks, which were
        // not cut, are dropped.
        if (produced < 0 && !pieceLengthLearned) {
            // The first half-band stage refused a long block: cut the following ones.
            pieceLengthLearned = true;
            UpdatePieceLength();
            flush(0);
        }
        return 0;
    }

    // The queue gets its own malloc'd copy of the chain's output, which it frees or hands on.
    auto* out = static_cast<Complex*>(malloc(size_t(produced) * sizeof(Complex)));
    if (out == nullptr) {
        std::printf(" buffer_for_postprocessing == NULL \n");
        free(ctx);
        return 0;
    }
    std::memcpy(out, chain.Output(), size_t(produced) * sizeof(Complex));
    // The output may be merged into the last element while that element holds fewer than 1024
    // samples; on refusal the copy and its context are freed here.
    if (outputQueue.append(out, produced, ctx, sizeof(Complex), kOutputMergeLimit) <= 0) {
        qDebug() << "Channelizer::transfert() queue size #2";
        free(out);
        free(ctx);
        return 0;
    }
    return 1;
}

bool Channelizer::waitForStepsBegun(int boundMs) const
{
    // Steps that begin after this snapshot are not waited for. The loop polls every millisecond
    // until the ended count catches up or the deadline passes.
    const quint64 begun = stepsBegun.load();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(boundMs);
    while (stepsEnded.load() < begun) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

void Channelizer::flush(int keep)
{
    if (inputQueue.size() > keep)
        DropInput();
    outputQueue.flush();
}

int Channelizer::dropOldestInput()
{
    int count = 0;
    SampleContext* ctx = nullptr;
    auto* samples = static_cast<SharedSamples*>(inputQueue.dequeue(&count, 0, &ctx, false));
    SharedSamples::release(samples);
    free(ctx);
    // The block's sample count is returned only when a block was actually taken.
    return samples != nullptr ? count : 0;
}

void Channelizer::DropInput()
{
    int count = 0;
    SampleContext* ctx = nullptr;
    // The dequeue does not wait, so the loop ends as soon as the queue is empty.
    while (void* samples = inputQueue.dequeue(&count, 0, &ctx, false)) {
        SharedSamples::release(static_cast<SharedSamples*>(samples));
        free(ctx);
    }
}
