#pragma once

#include "SequenceSteps.h"

#include "ControllerTestReceiver.h"

#include "engine/ReceiverHardware.h"

#include <QThread>

#include <atomic>

namespace sequences {

// The receiver of the sequences, a local board or a remote server's stream,
// gated: its blocks come only when the test lets them through. It keeps the
// frequency error the calibration writes. A remote one takes no rate from the
// program (its stream comes at the server's rate), and its stream can end.
class SequenceReceiver : public ControllerTestReceiver
{
public:
    explicit SequenceReceiver(Receiver kind)
        : ControllerTestReceiver(LiveRate, LiveCentre), remote(kind == Receiver::Remote)
    {
        if (remote)
            setType(ReceiverHardware::Orvex_Remote);
        gated = true;
    }

    bool isRemote() const { return remote; }
    // The server's stream comes at this rate from now on.
    void serverRate(int rate) { ControllerTestReceiver::setRxSampleRate(rate); }
    // The server ends the stream: no block comes until the next start asks for a new one.
    void endStream() { ended = true; }

    int setRxSampleRate(int rate) override
    {
        return remote ? 0 : ControllerTestReceiver::setRxSampleRate(rate);
    }
    int prepareRXEngine() override
    {
        ended = false;
        return ControllerTestReceiver::prepareRXEngine();
    }
    void* getRXSamples(int blocks, int* count) override
    {
        if (!ended)
            return ControllerTestReceiver::getRXSamples(blocks, count);
        *count = 0;
        QThread::msleep(2);
        return nullptr;
    }
    bool hasStreamEnded() override { return ended.load(); }
    void setppmError(double value) override { ppm = value; }
    double getppmError() override { return ppm.load(); }

private:
    const bool remote;
    std::atomic<bool> ended{false};
    std::atomic<double> ppm{0.0};
};

} // namespace sequences
