#pragma once

#include "SequenceSteps.h"

#include "ControllerTestReceiver.h"

#include <atomic>

namespace sequences {

// The local board of the sequences, gated: its blocks come only when the test
// lets them through. It keeps the frequency error the calibration writes, and
// can refuse its next start.
class SequenceReceiver : public ControllerTestReceiver
{
public:
    SequenceReceiver() : ControllerTestReceiver(LiveRate, LiveCentre) { gated = true; }

    void refuseNextStart() { refuseNext = true; }

    int prepareRXEngine() override
    {
        if (refuseNext.exchange(false))
            return 0;
        return ControllerTestReceiver::prepareRXEngine();
    }
    void setppmError(double value) override { ppm = value; }
    double getppmError() override { return ppm.load(); }

private:
    std::atomic<bool> refuseNext{false};
    std::atomic<double> ppm{0.0};
};

} // namespace sequences
