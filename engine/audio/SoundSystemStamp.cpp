/*
 * Snapshots the sound server's connection count, whether a server is reached, and the sound cards
 * folder's node and change time; two snapshots are compared to decide whether a new device listing
 * could find anything new.
 */
#include "engine/audio/SoundSystemStamp.h"

#include "engine/audio/SoundServerLoop.h"

#include <sys/stat.h>

namespace {
// The kernel's sound card nodes: a card plugged in or out adds or removes one.
constexpr const char* kCardsFolder = "/dev/snd";
} // namespace

SoundSystemStamp SoundSystemStamp::now()
{
    SoundSystemStamp stamp;
    stamp.m_serverChanges = SoundServerLoop::changes();
    stamp.m_serverReached = SoundServerLoop::serverReached();
    struct stat cards
    {
    };
    // A failed stat leaves node 0 and a zero time, so a folder that appears or vanishes still
    // reads as a change.
    if (::stat(kCardsFolder, &cards) == 0) {
        stamp.m_cardsNode = cards.st_ino;
        stamp.m_cardsChanged = cards.st_mtim;
    }
    return stamp;
}

bool SoundSystemStamp::mayDifferFrom(const SoundSystemStamp& earlier) const
{
    // A reached server makes this true whatever earlier holds.
    return m_serverReached || m_serverChanges != earlier.m_serverChanges ||
           m_cardsNode != earlier.m_cardsNode || m_cardsChanged.tv_sec != earlier.m_cardsChanged.tv_sec ||
           m_cardsChanged.tv_nsec != earlier.m_cardsChanged.tv_nsec;
}
