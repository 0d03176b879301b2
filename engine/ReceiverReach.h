#pragma once

#include <QtGlobal>

class Controller;

// The frequencies RX A can be tuned to: half the rate in force beyond the
// receiver's centre range (its converter's input range when one is attached).
// RX A's entry takes them, and a memory stored at one of them is listed,
// tagged and drawn like any other.
struct ReceiverReach
{
    qint64 low = 0;
    qint64 high = 0;

    // Empty (0, 0) without an engine or a receiver.
    static ReceiverReach of(Controller* engine);
};
