// The engine thread: its states, reception from the receiver and playback of a
// raw-RF recording.
#include "engine/Channelizer.h"
#include "engine/Controller.h"
#include "engine/FetchBackoff.h"
#include "engine/MultiSDR.h"
#include "engine/ReceiverHardware.h"
#include "engine/SampleBlockMemory.h"
#include "engine/SampleContext.h"
#include "engine/SampleFifo.h"
#include "engine/SharedSamples.h"
#include "engine/ThreadPause.h"
#include "engine/VisuFifo.h"
#include "engine/audio/AudioOutput.h"
#include "engine/record/Mp3FileWriter.h"
#include "engine/record/RfFormat.h"
#include "engine/record/SDRFileReader.h"
#include "engine/record/SDRFileWriter.h"

#include "core/AntennaSystem.h"
#include "core/GlobalRFData.h"
#include "core/QLogger.h"

#include <QCoreApplication>
#include <QDebug>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {
constexpr int kIdleSleepMs = 20;
constexpr int kPlaybackPollMs = 2;
constexpr int kMinBlocksPerFetch = 32;
constexpr int kMaxBlocksPerFetch = 512;
// About one block per this many samples per second: the fetches come at a roughly
// constant rate whatever the receiver's rate.
constexpr int kRatePerBlock = 16384;
constexpr int kFewestBlocksPerFetch = 3;
// Time without a refused block after which the memory an overload left is returned.
constexpr qint64 kQuietAfterOverloadMs = 2000;
// How long the end of a playback waits for the mixing thread to finish the block it holds.
constexpr int kChainSettleMs = 200;

} // namespace

int Controller::fullbandFftLengthFor(int rate)
{
    if (rate <= 256000)
        return 32768;
    if (rate <= 1000000)
        return 8192;
    if (rate < 2000000)
        return 32768;
    return 65536;
}

int Controller::blocksPerFetchFor(int rate)
{
    return std::min(kMaxBlocksPerFetch, rate / kRatePerBlock + kFewestBlocksPerFetch);
}

void Controller::sizeFetchesFor(int rate)
{
    FULLBAND_FFT_LENGTH = fullbandFftLengthFor(rate);
    blocks_per_fetch = blocksPerFetchFor(rate);
}

int Controller::reducedBlocksPerFetch(int blocks)
{
    // Never below 32, and never more than it was (a slow receiver may start below 32).
    return std::min(blocks, std::max(kMinBlocksPerFetch, int(blocks * 0.8)));
}

void Controller::setOwnState(int newState)
{
    int current = state.load();
    while (current != StopState && !state.compare_exchange_weak(current, newState)) {
    }
}

void Controller::run()
{
    readLocalCentre();
    receptionRate = hardware ? hardware->getActualRxSampleRate() : 0;

    audioOutput->start(QThread::InheritPriority);
    multiSdr->start(QThread::InheritPriority);
    setPriority(QThread::HighestPriority);

    main_channelizer->setStageCallback(1, generate_fullband_display_fft);
    main_channelizer->setStageCallback(2, nullptr);
    beacon_channelizer->setStageCallback(1, nullptr);
    beacon_channelizer->setStageCallback(2, generate_smallband_display_fft);

    lastState = Idle;
    setOwnState(Idle);
    blocks_per_fetch = kMinBlocksPerFetch;

    int inHand = -1;
    for (;;) {
        const int current = state.load();
        if (current != inHand) {
            inHand = current;
            lastState = current;
        }
        switch (current) {
        case Idle:
            idlePass();
            break;
        case Receiving:
            receive();
            break;
        case Stopping:
            stopReception();
            break;
        case PlaybackStart:
            enterRecordingBand();
            setOwnState(Playing);
            emit MSG_FileReaderStarts();
            break;
        case Playing:
            playback();
            break;
        case PlaybackEnd:
            endPlayback();
            break;
        default:
            break;
        }
        if (lastState.load() == StopState)
            break;
    }
}

void Controller::idlePass()
{
    if (hardware == nullptr) {
        QThread::msleep(kIdleSleepMs);
        return;
    }
    // A playback that runs takes the channels; the receiver is not prepared for it.
    if (rfReader->isPlaying()) {
        enterRecordingBand();
        setOwnState(Playing);
        if (!channelOn[0] && !channelOn[1])
            turnChannelOn(0);
        emit MSG_FileReaderStarts();
        return;
    }
    if (channelOn[0] || channelOn[1]) {
        const int rate = hardware->getActualRxSampleRate();
        unlockForReception();
        sizeFetchesFor(rate);
        QLogger::logDebug(LogModule,
                          QStringLiteral("Controller::run() local_context[0].rx_samplerate=%1").arg(rate));
        QLogger::logDebug(LogModule,
                          QStringLiteral("Controller::run() blocks_per_fetch=%1").arg(blocks_per_fetch));
        QLogger::logDebug(
            LogModule,
            QStringLiteral("Controller::run() FULLBAND_FFT_LENGTH=%1").arg(FULLBAND_FFT_LENGTH.load()));
        // A playback at another rate may have re-rated the channels.
        setSampleRate(rate);
        if (hardware->prepareRXEngine() == 0) {
            QLogger::logDebug(LogModule, QStringLiteral("Controller::run() b->prepareRXEngine() failed"));
            setOwnState(Idle);
            turnChannelOff(1);
            turnChannelOff(0);
            emit MSG_ReceiverStartFailed();
            return;
        }
        receptionRate = rate;
        setOwnState(Receiving);
        readLocalCentre();
        if (hardware->getType() == ReceiverHardware::Orvex_Remote)
            QLogger::logDebug(
                LogModule, QStringLiteral("Controller::run() getType() == ReceiverHardware::Orvex_Remote"));
        return;
    }
    QThread::msleep(kIdleSleepMs);
}

void Controller::enterRecordingBand()
{
    if (centreFromRecording.load())
        return;
    liveCentre = hwCenter.load();
    for (int channel = 0; channel < ChannelCount; ++channel)
        liveOffsetHz[channel] = getRxOffset(channel);
    centreFromRecording = true;
    // A mode's recording started live outside the playback (the raw-RF and MP3
    // recordings of live reception ended with it): its file must not go on
    // with the recording's blocks.
    endModeRecordings();
}

void Controller::followRecordingBand(qint64 centre, int rate)
{
    const bool rerated = rate > 0 && rate != rxSampleRate.load();
    if (rerated)
        rerateChannels(rate, false);
    bool broughtWithin = false;
    for (int channel = 0; channel < ChannelCount; ++channel)
        broughtWithin = bringWithin(channel, rxSampleRate.load() / 2) || broughtWithin;
    // The centre last: whoever sees the recording's centre sees its band whole.
    const bool moved = hwCenter.exchange(centre) != centre;
    // Another band (a centre or a rate) is announced with each channel, which
    // the panels measure the band they tune in from.
    if (broughtWithin || moved || rerated)
        playedBand.post(true);
}

void Controller::returnToLiveBand()
{
    // What the channels hold of the recording, and the displays' windows of it,
    // would show and play the recording's band as if it were the live one.
    main_channelizer->flush(0);
    beacon_channelizer->flush(0);
    // A block the mixing thread took before the flush writes its frame yet, whether
    // its channel is still on or was just switched off: its step is waited for
    // (bounded: a mixing thread that stopped takes nothing).
    main_channelizer->waitForStepsBegun(kChainSettleMs);
    beacon_channelizer->waitForStepsBegun(kChainSettleMs);
    for (VisuFifo* window : {fullband_visu_fifo, smallband_visu_fifo})
        window->forget();
    const int rate = hardware->getActualRxSampleRate();
    // The live centre as the playback kept it (a remote server's reports moved it).
    hwCenter = liveCentre.load();
    if (rate > 0 && rate != rxSampleRate.load())
        rerateChannels(rate);
    const TuningBand live{0, rxSampleRate.load() / 2};
    for (int channel = 0; channel < ChannelCount; ++channel)
        setChannelOffset(channel, float(live.nearest(liveOffsetHz[channel].load())));
    centreFromRecording = false;
    for (int channel = 0; channel < ChannelCount; ++channel)
        announceChannel(channel);
}

SampleContext* Controller::makeContext(int channel, bool live, qint64 centre, float rate)
{
    auto* ctx = static_cast<SampleContext*>(std::calloc(1, sizeof(SampleContext)));
    if (ctx == nullptr)
        return nullptr;
    GlobalRFData* rf = GlobalRFData::instance();
    Channelizer* channelChain = channelizer(channel);
    ctx->hw_center = centre;
    ctx->rx_samplerate = rate;
    ctx->rx_offset = float(getRxOffset(channel));
    ctx->ddc_outrate = float(channelChain->decimatedRate());
    ctx->channel_rate = float(channelChain->outputRate());
    ctx->rx_gain = rxGain.load();
    ctx->longitude = rf->longitude.load();
    ctx->latitude = rf->latitude.load();
    ctx->height = rf->altitude.load();
    ctx->antenna_bearing = AntennaSystem::instance()->getAzimuth();
    ctx->gps_day = uint8_t(rf->day.load());
    ctx->gps_month = uint8_t(rf->month.load());
    ctx->gps_year = uint8_t(rf->year.load() & 0xff);
    ctx->gps_hour = uint8_t(rf->hour.load());
    ctx->gps_minutes = uint8_t(rf->minute.load());
    ctx->gps_seconds = uint8_t(rf->second.load());
    ctx->hardware = hardware;
    ctx->live = live ? 1 : 0;
    ctx->fullband_visu_fifo = channel == 0 ? fullband_visu_fifo : nullptr;
    ctx->smallband_visu_fifo = channel == 1 ? smallband_visu_fifo : nullptr;
    return ctx;
}

void Controller::recordBlock(const void* block, int count, qint64 centre, float rate)
{
    SampleFifo* queue = rfWriter->fifo();
    if (!rfWriter->isWriting() || queue == nullptr)
        return;
    const size_t bytes = size_t(count) * 2 * sizeof(float);
    void* copy = std::malloc(bytes);
    SampleContext* ctx = makeContext(0, true, centre, rate);
    if (copy == nullptr || ctx == nullptr) {
        QLogger::logDebug(LogModule, QStringLiteral("Controller::run() no memory for the recorder's copy"));
        std::free(copy);
        std::free(ctx);
        return;
    }
    std::memcpy(copy, block, bytes);
    if (queue->enqueue(copy, count, 0, ctx) <= 0) {
        std::free(copy);
        std::free(ctx);
        rfWriter->countRefusedBlock(count, rate);
    }
}

void Controller::reduceFetchSize(const char* what)
{
    memoryToReturn = true;
    sinceRefusal.start();
    QLogger::logDebug(LogModule,
                      QStringLiteral("%1%2").arg(QLatin1String(what)).arg(blocks_per_fetch.load()));
    blocks_per_fetch = reducedBlocksPerFetch(blocks_per_fetch.load());
    QLogger::logDebug(LogModule,
                      QStringLiteral("reducing blocks_per_fetch to =%1").arg(blocks_per_fetch.load()));
}

bool Controller::routeBlock(void* block, int count, bool live, qint64 centre, float rate)
{
    const bool onA = channelOn[0];
    const bool onB = channelOn[1];
    if (!onA && !onB) {
        std::free(block);
        return false;
    }
    if (onA && onB) {
        // Both channels read the one block; RX A is skipped when RX B refused it.
        SharedSamples* forA = SharedSamples::adopt(block, count);
        if (forA == nullptr) {
            std::free(block);
            QLogger::logDebug(LogModule, QStringLiteral("Controller::run() no memory for the block"));
            return true;
        }
        SharedSamples* forB = forA->share(0, count);
        SampleContext* ctxB = forB ? makeContext(1, live, centre, rate) : nullptr;
        bool refusedB = false;
        if (forB == nullptr || ctxB == nullptr) {
            QLogger::logDebug(LogModule, QStringLiteral("Controller::run() no memory for RX B's share"));
            SharedSamples::release(forB);
        } else {
            refusedB = beacon_channelizer->EnqueueShared(forB, ctxB) <= 0;
        }
        if (refusedB) {
            SharedSamples::release(forA);
            reduceFetchSize("RXA RXB->EnqueueData, blocks_per_fetch=");
            return true;
        }
        if (main_channelizer->EnqueueShared(forA, makeContext(0, live, centre, rate)) <= 0)
            reduceFetchSize("RXA RXB->EnqueueData, blocks_per_fetch=");
        return true;
    }
    if (onA) {
        if (main_channelizer->EnqueueData(block, makeContext(0, live, centre, rate), count) <= 0)
            reduceFetchSize("main_channelizer->EnqueueData QS, blocks_per_fetch=");
        return true;
    }
    if (beacon_channelizer->EnqueueData(block, makeContext(1, live, centre, rate), count) <= 0)
        reduceFetchSize("beacon_channelizer->EnqueueData QS, blocks_per_fetch=");
    return true;
}

void Controller::reportPowerLevels()
{
    if (channelOn[0]) {
        const float level = main_channelizer->powerLevel();
        emit MSG_UpdatePowerLevelMain(level);
        multiSdr->setRFLevel(level, 0);
    }
    if (channelOn[1]) {
        const float level = beacon_channelizer->powerLevel();
        emit MSG_UpdatePowerLevelSub(level);
        multiSdr->setRFLevel(level, 1);
    }
}

void Controller::receive()
{
    main_channelizer->flush(0);
    beacon_channelizer->flush(0);
    FetchBackoff backoff;
    bool streamEnded = false;
    while (state.load() == Receiving) {
        int count = 0;
        void* block = hardware->getRXSamples(blocks_per_fetch.load(), &count);
        if (block == nullptr || count <= 0) {
            std::free(block);
            // A receiver that brings nothing must not keep reception from ending:
            // the next switch-on then starts the receiver again.
            if (!channelOn[0] && !channelOn[1]) {
                setOwnState(Stopping);
                break;
            }
            if (hardware->hasStreamEnded()) {
                streamEnded = true;
                setOwnState(Stopping);
                break;
            }
            serveEventsAndSleep(backoff.nextPauseMs());
            continue;
        }
        backoff.reset();
        const qint64 centre = hwCenter.load();
        if (!takeFetchedRate(hardware->fetchedSampleRate())) {
            std::free(block);
            continue;
        }
        const float rate = float(receptionRate.load());
        recordBlock(block, count, centre, rate);
        if (!routeBlock(block, count, true, centre, rate)) {
            setOwnState(Stopping);
            break;
        }
        reportPowerLevels();
        returnMemoryAfterOverload();
    }
    hardware->finalizeRXEngine();
    if (streamEnded)
        channelsOffForEndedStream();
}

bool Controller::takeFetchedRate(int rate)
{
    if (rate < RfFormat::MinSampleRate || rate > RfFormat::MaxSampleRate)
        return true;
    // The channels are planned for the rate of reception, whoever set it last.
    fetchedRates.plan(receptionRate.load());
    switch (fetchedRates.take(rate, steadyClockMs())) {
    case FollowedBand<int>::Step::InForce:
        return true;
    case FollowedBand<int>::Step::Dropped:
        if (const auto lineEnd = fetchedRates.dueDropLineEnd())
            QLogger::logWarning(LogModule, QStringLiteral("Controller::run() blocks sent at another rate "
                                                          "than the channels' dropped%1")
                                               .arg(QString::fromStdString(*lineEnd)));
        return false;
    case FollowedBand<int>::Step::Changed:
        break;
    }
    // The channels, the fetches and the displays take the rate with the first
    // block sent at it, as "Marche" does: neither the blocks before it nor those
    // after are worked at another rate than their own.
    receptionRate = rate;
    sizeFetchesFor(rate);
    setSampleRate(rate);
    return true;
}

void Controller::channelsOffForEndedStream()
{
    QLogger::logError(LogModule, QStringLiteral("Controller::run() the receiver's stream ended"));
    turnChannelOff(0);
    turnChannelOff(1);
    emit MSG_ReceiverStreamEnded();
}

void Controller::returnMemoryAfterOverload()
{
    // An overload is over once the channels refused nothing for a while and worked
    // their queues down: the blocks the queues held are free then.
    if (!memoryToReturn || sinceRefusal.elapsed() < kQuietAfterOverloadMs ||
        main_channelizer->inputQueueSize() > 1 || beacon_channelizer->inputQueueSize() > 1)
        return;
    memoryToReturn = false;
    SampleBlockMemory::returnFreedMemory();
}

void Controller::stopReception()
{
    setOwnState(Idle);
    endRecordingsOfReception();
}

void Controller::endRecordingsOfReception()
{
    bool rfEnded = false;
    {
        std::lock_guard<std::mutex> arms(recordingArms);
        if (mp3ArmedAt < timesBothOff)
            mp3Writer->stopRecording();
        if (rfArmedAt < timesBothOff && rfWriter->isWriting()) {
            rfWriter->stopWriting();
            rfEnded = true;
        }
    }
    if (rfEnded)
        emit MSG_FileWriterStops();
}

void Controller::endRecordings()
{
    mp3Writer->stopRecording();
    if (rfWriter->isWriting()) {
        rfWriter->stopWriting();
        emit MSG_FileWriterStops();
    }
}

void Controller::endModeRecordings()
{
    demodLock->acquire();
    for (Demodulator* demod : demodulator) {
        if (demod != nullptr)
            demod->endRecording();
    }
    demodLock->release();
}

int Controller::blocksWaitingInChannelsOn() const
{
    // A channel that is off takes nothing from its queue: its blocks wait there
    // until it is switched on again, and must hold up no one meanwhile.
    return (channelOn[0] ? main_channelizer->inputQueueSize() : 0) +
           (channelOn[1] ? beacon_channelizer->inputQueueSize() : 0);
}

bool Controller::playbackGoesOn() const
{
    return state.load() == Playing && !rfReader->stopRequested() && rfReader->isPlaybackRunning();
}

void Controller::waitWhileRxAIsBehind(int limit)
{
    while (channelOn[0] && main_channelizer->inputQueueSize() > limit && playbackGoesOn())
        serveEventsAndSleep(kPlaybackPollMs);
}

void Controller::playback()
{
    // As at the start of reception: blocks a channel still holds from before
    // (live blocks its chain had not caught up with) are not the recording's.
    main_channelizer->flush(0);
    beacon_channelizer->flush(0);
    enterRecordingBand();
    playbackPlayed = rfReader->playbackNumber();
    // No channel takes the recording any more: the player stops with the playback.
    const auto endWithThePlayer = [this] {
        rfReader->stopPlaying(playbackPlayed);
        setOwnState(PlaybackEnd);
    };
    while (state.load() == Playing) {
        // The user may start the next recording as soon as this one's player
        // has ended: this playback ends, and the next one starts from Idle.
        if (rfReader->playbackNumber() != playbackPlayed || rfReader->stopRequested() ||
            !rfReader->isPlaybackRunning()) {
            letChannelsTakeTheirBlocks();
            setOwnState(PlaybackEnd);
            return;
        }
        if (!channelOn[0] && !channelOn[1]) {
            endWithThePlayer();
            return;
        }
        if (blocksWaitingInChannelsOn() > 5) {
            serveEventsAndSleep(kPlaybackPollMs);
            continue;
        }
        int count = 0;
        SampleContext* recorded = nullptr;
        void* block = rfReader->fifo()->dequeue(&count, 0, &recorded, true);
        if (block == nullptr || count <= 0) {
            std::free(block);
            std::free(recorded);
            serveEventsAndSleep(kPlaybackPollMs);
            continue;
        }
        qint64 centre = hwCenter.load();
        float rate = float(rxSampleRate.load());
        if (recorded != nullptr) {
            centre = recorded->hw_center;
            rate = recorded->rx_samplerate;
            std::free(recorded);
        }
        // The channels work in the recording's band while it plays.
        followRecordingBand(centre, int(rate));
        if (channelOn[0] && !channelOn[1])
            waitWhileRxAIsBehind(4);
        if (!routeBlock(block, count, false, centre, rate)) {
            endWithThePlayer();
            return;
        }
        // The squelches and the meters judge the recording as they judge reception.
        reportPowerLevels();
    }
}

void Controller::letChannelsTakeTheirBlocks()
{
    // At the end of the file the channels that are on take the blocks already
    // handed to them before they are switched off, so the whole recording is
    // heard. A stop, or channels that take nothing for a while, end the wait.
    QElapsedTimer sinceTaken;
    sinceTaken.start();
    int left = blocksWaitingInChannelsOn();
    while (left > 0 && state.load() == Playing && !rfReader->stopRequested() &&
           sinceTaken.elapsed() < SDRFileReader::DrainTimeoutMs) {
        serveEventsAndSleep(kPlaybackPollMs);
        const int now = blocksWaitingInChannelsOn();
        if (now < left)
            sinceTaken.restart();
        left = now;
    }
}

void Controller::endPlayback()
{
    // The displays, and the board file written as the channels go off, come
    // back to live reception as the playback found it.
    if (hardware != nullptr)
        returnToLiveBand();
    // Recordings started during the playback are of it: they never run on
    // into live reception under its name.
    endRecordings();
    endModeRecordings();
    for (int channel = 0; channel < ChannelCount; ++channel) {
        if (channelOn[channel])
            turnChannelOff(channel);
    }
    if (rfReader->isPlaying()) {
        QThread::msleep(kPlaybackPollMs);
        rfReader->stopPlaying(playbackPlayed);
    }
    setOwnState(Idle);
    emit MSG_FileReaderStops();
}
