/*
 * Widens the receiver's centre range by half its actual sample rate on each side: 24 to 1766 MHz
 * at 2.4 MHz gives 22.8 to 1767.2 MHz.
 */
#include "engine/ReceiverReach.h"

#include "engine/Controller.h"
#include "engine/ReceiverHardware.h"

#include <algorithm>

ReceiverReach ReceiverReach::of(Controller* engine)
{
    ReceiverHardware* hardware = engine != nullptr ? engine->getReceiverHardware() : nullptr;
    if (hardware == nullptr)
        return {};
    const auto [low, high] = hardware->radioCentreRange();
    const qint64 halfRate = std::max(hardware->getActualRxSampleRate(), 0) / 2;
    return {low - halfRate, high + halfRate};
}
