/*
 * Reads a receiver's centre-frequency range; a null receiver gives the default range.
 */
#include "ReceiverRange.h"

#include "engine/ReceiverHardware.h"

ReceiverRange ReceiverRange::of(ReceiverHardware* hardware)
{
    if (hardware == nullptr)
        return {};
    const auto [low, high] = hardware->radioCentreRange();
    return {low, high};
}
