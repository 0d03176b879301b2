#pragma once

#include <ctime>
#include <sys/types.h>

// What the output devices Qt lists depend on, read without listing them: the
// connections Qt's engine made to a sound server (SoundServerLoop) and the sound cards
// the kernel offers (/dev/snd). Qt's listing reloads ALSA's configuration and its
// modules, tens of milliseconds each time: while no device can play, a look whose stamp
// is the last fruitless look's would find nothing again, and is not made.
class SoundSystemStamp
{
public:
    static SoundSystemStamp now();

    // Whether a listing now may find what one made at earlier did not. Always while
    // Qt's engine holds a connection to a server: its sinks come and go unstamped.
    bool mayDifferFrom(const SoundSystemStamp& earlier) const;

private:
    unsigned m_serverChanges = 0;
    bool m_serverReached = false;
    // The sound cards' folder as it stood (an absent one has node 0).
    ino_t m_cardsNode = 0;
    timespec m_cardsChanged{};
};
