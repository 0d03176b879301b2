// The engine's tuning, filter, demodulator, lock, gain and rate controls.
//
// Every tuning request is measured against one band, bandInForce(): the
// centre and rate in force, the live receiver's or, while a recording plays,
// the recording's. Every change and every refusal is announced, so that the
// panels show only what the engine holds.
#include "engine/Channelizer.h"
#include "engine/Controller.h"
#include "engine/MultiSDR.h"
#include "engine/ReceiverHardware.h"
#include "engine/VisuFifo.h"
#include "engine/record/RfFormat.h"

#include "core/QLogger.h"

#include <QDebug>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

float clampEdge(float value, float lowest, float highest)
{
    if (value > highest)
        value = highest;
    if (value < lowest)
        value = lowest;
    return value;
}
} // namespace

bool Controller::anyChannelLocked() const
{
    return channelLocked[0].load() || channelLocked[1].load();
}

TuningBand Controller::bandInForce()
{
    // While a recording plays, its centre and rate (set block by block) are in force.
    if (centreFromRecording.load())
        return {hwCenter.load(), rxSampleRate.load() / 2};
    readLocalCentre();
    return {hwCenter.load(), hardware->getActualRxSampleRate() / 2};
}

void Controller::setChannelOffset(int channel, float offsetHz)
{
    ncoHz[channel] = -offsetHz;
    channelizer(channel)->setOffset(-offsetHz);
}

void Controller::announceChannel(int channel)
{
    emit MSG_ChannelizerIsRetuned(hwCenter.load(), float(getRxOffset(channel)), channel);
}

int Controller::refuseTuning(int channel)
{
    // A panel may already show what was asked: it is shown the channel as it stays.
    announceChannel(channel);
    return 0;
}

int Controller::getRxOffset(int channel) const
{
    if (!validChannel(channel))
        return 0;
    return int(-ncoHz[channel].load());
}

int Controller::setRxOffset(int offset, int channel)
{
    if (!validChannel(channel) || hardware == nullptr)
        return 0;
    if (channelLocked[channel])
        return refuseTuning(channel);
    const TuningBand band = bandInForce();
    if (band.holds(offset)) {
        setChannelOffset(channel, float(offset));
        emit MSG_ChannelizerIsRetuned(band.centre, float(offset), channel);
        return 1;
    }
    // Outside the band the receiver moves, unless RX B would pull it away from a running RX A.
    if (channel == 1 && channelOn[0])
        return refuseTuning(channel);
    return retuneHardware(band.centre + offset, true) ? 1 : refuseTuning(channel);
}

int Controller::setAbsoluteRxFreq(qint64 frequency, int channel)
{
    if (!validChannel(channel) || hardware == nullptr)
        return 0;
    if (channelLocked[channel])
        return refuseTuning(channel);
    const TuningBand band = bandInForce();
    const qint64 offset = frequency - band.centre;
    if (band.holdsStrictly(double(offset))) {
        QLogger::logDebug(
            LogModule,
            QStringLiteral("Controller::setAbsoluteRxFreq %1 %2 in window").arg(frequency).arg(channel));
        return setRxOffset(int(offset), channel);
    }
    return retuneHardware(frequency, true) ? 1 : refuseTuning(channel);
}

int Controller::tuneChannel(qint64 frequency, int delta, int channel)
{
    if (!validChannel(channel) || hardware == nullptr)
        return 0;
    if (channelLocked[channel])
        return refuseTuning(channel);
    const TuningBand band = bandInForce();
    const qint64 clicked = frequency + delta;
    const qint64 offset = clicked - band.centre;
    Channelizer* channelChain = channelizer(channel);
    const int low = int(channelChain->lowCut());
    const int high = int(channelChain->highCut());
    if (band.holds(double(offset), low, high)) {
        setChannelOffset(channel, float(offset));
        emit MSG_ChannelizerIsRetuned(band.centre, float(offset), channel);
        return 1;
    }
    // RX B never moves the receiver. For RX A it comes to the clicked signal,
    // not to the display's centre the click was measured from.
    if (channel == 1 || !bringReceiverTo(clicked, low, high, band.halfRate))
        return refuseTuning(channel);
    return 1;
}

bool Controller::bringReceiverTo(qint64 frequency, int low, int high, int halfRate)
{
    // Beyond the receiver's range: the nearest centre it takes, provided the
    // frequency is then in its band with the whole passband.
    const auto [lowest, highest] = hardware->radioCentreRange();
    const qint64 centre = lowest < highest ? std::clamp(frequency, lowest, highest) : frequency;
    if (!TuningBand{centre, halfRate}.holds(double(frequency - centre), low, high) ||
        !retuneHardware(centre, true))
        return false;
    if (centre != frequency) {
        // RX A onto the frequency, from where the receiver landed.
        const TuningBand landed = bandInForce();
        const qint64 offset = landed.nearest(frequency - landed.centre);
        setChannelOffset(0, float(offset));
        emit MSG_ChannelizerIsRetuned(landed.centre, float(offset), 0);
    }
    return true;
}

void Controller::stepUp(int channel)
{
    if (validChannel(channel) && !channelLocked[channel])
        setRxOffset(getRxOffset(channel) + stepHz[channel], channel);
}

void Controller::stepDown(int channel)
{
    if (validChannel(channel) && !channelLocked[channel])
        setRxOffset(getRxOffset(channel) - stepHz[channel], channel);
}

void Controller::setStepSize(int step, int channel)
{
    if (!validChannel(channel))
        return;
    if (!channelLocked[channel])
        stepHz[channel] = step;
    emit MSG_StepSizeSet(stepHz[channel].load(), channel);
}

int Controller::getStepSize(int channel) const
{
    return validChannel(channel) ? stepHz[channel].load() : 0;
}

qint64 Controller::getRxCenterFreq() const
{
    if (hardware == nullptr)
        return -1;
    return centreFromRecording.load() || !isLocal() ? hwCenter.load() : hardware->getRxCenterFreq();
}

bool Controller::isLocal() const
{
    return hardware->getType() != ReceiverHardware::Orvex_Remote;
}

void Controller::readLocalCentre()
{
    // A remote receiver's centre read here would measure a move whose report
    // is still on its way as none: the channels would move with the server.
    if (hardware != nullptr && isLocal())
        hwCenter = hardware->getRxCenterFreq();
}

bool Controller::setHwCenterFreq(qint64 frequency, bool notify)
{
    if (retuneHardware(frequency, notify))
        return true;
    // A display that moved its centre ahead of the request is shown the channels as they stay.
    if (notify && hardware != nullptr) {
        for (int channel = 0; channel < ChannelCount; ++channel)
            announceChannel(channel);
    }
    return false;
}

bool Controller::retuneHardware(qint64 frequency, bool notify)
{
    // A lock holds its channel on its frequency, and a retune would move it. A
    // recording cannot be retuned, and the live receiver is not its business.
    if (hardware == nullptr || anyChannelLocked() || centreFromRecording.load())
        return false;
    const qint64 before = hardware->getRxCenterFreq();
    const int accepted = hardware->setRxCenterFreq(frequency);
    const qint64 obtained = hardware->getRxCenterFreq();
    if (accepted == 0 && obtained == before && frequency != before) {
        // The receiver refused the frequency: the channels stay where they are.
        QLogger::logDebug(
            LogModule,
            QStringLiteral("Controller::retuneHardware %1 refused by the receiver").arg(frequency));
        return false;
    }
    hwCenter = obtained;
    // A remote server may answer a retune with another rate.
    followReceiverRate();
    const TuningBand landed = bandInForce();
    qint64 residual = frequency - landed.centre;
    if (!landed.holds(double(residual)))
        residual = 0;
    for (int channel = 0; channel < ChannelCount; ++channel)
        setChannelOffset(channel, float(residual));
    if (notify) {
        for (int channel = 0; channel < ChannelCount; ++channel)
            emit MSG_ChannelizerIsRetuned(landed.centre, float(residual), channel);
    }
    return true;
}

void Controller::disableFrequencyConverter()
{
    if (hardware == nullptr)
        return;
    hardware->frequencyConverter = nullptr;
    const qint64 low = hardware->getMin_HWRx_CenterFreq();
    const qint64 high = hardware->getMax_HWRx_CenterFreq();
    retuneHardware(low + (high - low) / 2, true);
}

bool Controller::isChannelLocked(int channel) const
{
    return validChannel(channel) && channelLocked[channel].load();
}

void Controller::setChannelLock(bool locked, int channel)
{
    if (validChannel(channel))
        channelLocked[channel] = locked;
}

void Controller::unlockForReception()
{
    bool wereLocked = false;
    for (int channel = 0; channel < ChannelCount; ++channel)
        wereLocked = channelLocked[channel].exchange(false) || wereLocked;
    // The panels show each channel's lock as it is when the channel is reported.
    if (wereLocked) {
        for (int channel = 0; channel < ChannelCount; ++channel)
            announceChannel(channel);
    }
}

void Controller::setBBLowHighCut(float low, float high, int channel, bool updateUI)
{
    if (!validChannel(channel))
        return;
    if (!channelLocked[channel]) {
        applyBBLowHighCut(low, high, channel, updateUI);
        return;
    }
    // Refused: a panel that already shows the new width is shown the edges the channel keeps.
    const Channelizer* channelChain = channelizer(channel);
    announceEdges(channel, channelChain->lowCut(), channelChain->highCut(), updateUI);
}

void Controller::announceEdges(int channel, float low, float high, bool updateUI)
{
    emit MSG_newBBLowHighCutSet(int(low), int(high), channel);
    if (updateUI)
        emit MSG_UpdateReceiverUI(channel, qulonglong(hwCenter.load()), float(getRxOffset(channel)), int(low),
                                  int(high));
}

void Controller::applyBBLowHighCut(float low, float high, int channel, bool updateUI)
{
    if (!validChannel(channel))
        return;
    demodLock->acquire();
    if (Demodulator* demod = demodulator[channel]) {
        if (demod->mirrored) {
            high = clampEdge(high, float(demod->minHigh), float(demod->maxHigh));
            low = -high;
        } else {
            low = clampEdge(low, float(demod->minLow), float(demod->maxLow));
            high = clampEdge(high, float(demod->minHigh), float(demod->maxHigh));
        }
        demod->setFilterEdges(&low, &high);
    }
    // Without a demodulator the edges go to the channel as they are.
    Channelizer* channelChain = channelizer(channel);
    channelChain->setFilter(low, high);
    // A band the channel refused leaves its previous edges in force.
    low = channelChain->lowCut();
    high = channelChain->highCut();
    demodLock->release();
    announceEdges(channel, low, high, updateUI);
}

void Controller::installDemodulator(Demodulator* demod, int channel)
{
    if (!validChannel(channel) || channelLocked[channel])
        return;
    float low = 0;
    float high = 0;
    demodLock->acquire();
    takeOff(channel);
    demodulator[channel] = demod;
    if (demod != nullptr) {
        demod->install();
        high = float(demod->defaultHigh);
        low = demod->mirrored ? -high : float(demod->defaultLow);
    }
    demodLock->release();

    if (demod != nullptr && !channelLocked[channel])
        applyBBLowHighCut(low, high, channel, false);
    emit MSG_newDemodulatorInstalled(demod, channel);
}

void Controller::releaseDemodulator(Demodulator* demod)
{
    if (demod == nullptr)
        return;
    bool released[ChannelCount] = {};
    demodLock->acquire();
    for (int channel = 0; channel < ChannelCount; ++channel) {
        if (demodulator[channel] == demod) {
            takeOff(channel);
            released[channel] = true;
        }
    }
    demodLock->release();
    // The mixing thread takes up installations queued: it lets go of this one now.
    if (multiSdr != nullptr)
        multiSdr->forgetDemodulator(demod);
    for (int channel = 0; channel < ChannelCount; ++channel) {
        if (released[channel])
            emit MSG_newDemodulatorInstalled(nullptr, channel);
    }
}

void Controller::takeOff(int channel)
{
    Demodulator* demod = demodulator[channel];
    if (demod == nullptr)
        return;
    demod->uninstall();
    // The view's queue goes with the installation: only the installed
    // demodulator of a channel ever copies into it.
    demod->setTDFifo(nullptr);
    demodulator[channel] = nullptr;
}

Demodulator* Controller::currentDemodulator(int channel)
{
    if (!validChannel(channel))
        return nullptr;
    demodLock->acquire();
    Demodulator* demod = demodulator[channel];
    demodLock->release();
    return demod;
}

void Controller::setRxGain(float gain, int stage)
{
    if (hardware == nullptr)
        return;
    hardware->setRxGain(gain, stage);
    rxGain = gain;
    emit MSG_newRxGainSet(gain);
}

int Controller::getSampleRate()
{
    if (hardware == nullptr)
        return -1;
    // The recording's rate, while one plays: the live one is not the channels' business then.
    if (centreFromRecording.load())
        return rxSampleRate.load();
    return hardware->getActualRxSampleRate();
}

void Controller::rerateChannels(int rate, bool announce)
{
    rxSampleRate = rate;
    main_channelizer->setInputRate(rate);
    beacon_channelizer->setInputRate(rate);
    // The full-band window holds the old band's samples: a frame of them would
    // show that band again after the new one (until the next block).
    if (fullband_visu_fifo != nullptr)
        fullband_visu_fifo->forget();
    if (!announce)
        return;
    announcedRate = rate;
    emit MSG_SamplingRateChanged(rate);
}

void Controller::announceBandInForce()
{
    const int rate = rxSampleRate.load();
    if (announcedRate.exchange(rate) != rate)
        emit MSG_SamplingRateChanged(rate);
    for (int channel = 0; channel < ChannelCount; ++channel)
        announceChannel(channel);
}

bool Controller::bringWithin(int channel, int halfRate)
{
    const int offset = getRxOffset(channel);
    const qint64 inside = TuningBand{0, halfRate}.nearest(offset);
    if (inside == offset)
        return false;
    setChannelOffset(channel, float(inside));
    return true;
}

void Controller::followReceiverRate()
{
    // Only a rate a receiver can have; a recording's rate stays in force while
    // it plays. During reception a receiver that tells the rate of each fetch
    // has the engine thread take it with the first block sent at it.
    const int rate = hardware->getActualRxSampleRate();
    if (centreFromRecording.load() || rate < RfFormat::MinSampleRate || rate > RfFormat::MaxSampleRate ||
        rate == rxSampleRate.load() || (receivingLive() && hardware->getType() == ReceiverHardware::Orvex_Remote))
        return;
    receptionRate = rate;
    rerateChannels(rate);
    // As at "Marche": a fetch sized for the old rate would last as much longer
    // as the rate fell (16 s from 2.048 MS/s to 8 kS/s).
    sizeFetchesFor(rate);
}

void Controller::setSampleRate(int rate)
{
    if (rate <= 0 || rate == rxSampleRate.load())
        return;
    rerateChannels(rate);
    // Beyond half the new rate an oscillator would play an alias. Both channels
    // are reported: the band they can be tuned in changed.
    for (int channel = 0; channel < ChannelCount; ++channel) {
        bringWithin(channel, rate / 2);
        announceChannel(channel);
    }
}

void Controller::changeSampleRate(int rate)
{
    if (hardware == nullptr || rate <= 0 || rate == hardware->getActualRxSampleRate())
        return;
    hardware->setRxSampleRate(rate);
    // While a recording plays its rate stays in force; the live one comes back with its end.
    if (centreFromRecording.load())
        return;
    const int actual = hardware->getActualRxSampleRate();
    receptionRate = actual;
    setSampleRate(actual);
}
