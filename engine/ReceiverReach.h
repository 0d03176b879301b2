#pragma once

#include <QtGlobal>

class Controller;

// The frequencies RX A can be tuned to live: half the receiver's rate beyond
// its centre range (its converter's input range when one is attached). RX A's
// entry takes them, and a memory stored at one of them is listed, tagged and
// drawn like any other. A recording played meanwhile changes none of it, so
// that what is listed during a playback is listed after it too.
struct ReceiverReach
{
    qint64 low = 0;
    qint64 high = 0;

    // Empty (0, 0) without an engine or a receiver.
    static ReceiverReach of(Controller* engine);
};
