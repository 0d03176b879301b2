#pragma once

// The receivers the sound is heard from, at each rate: a receiver behind the
// driver interface from 8 kS/s to 2.048 MS/s, a remote server's stream through
// the remote back-end and a raw-RF recording of blocks of 4096 samples, each
// with RX A alone and with both channels.
namespace soundrates {

enum class Source { Driver, Server, Recording };

struct Receiver
{
    const char* name;
    int rate;
    bool bothChannels;
    Source source;
};

inline constexpr Receiver kReceivers[] = {
    {"Driver8kRxA", 8000, false, Source::Driver},       {"Driver8kBoth", 8000, true, Source::Driver},
    {"Driver16kRxA", 16000, false, Source::Driver},     {"Driver16kBoth", 16000, true, Source::Driver},
    {"Driver48kRxA", 48000, false, Source::Driver},     {"Driver48kBoth", 48000, true, Source::Driver},
    {"Driver192kRxA", 192000, false, Source::Driver},   {"Driver192kBoth", 192000, true, Source::Driver},
    {"Driver250kRxA", 250000, false, Source::Driver},   {"Driver250kBoth", 250000, true, Source::Driver},
    {"Driver1024kRxA", 1024000, false, Source::Driver}, {"Driver1024kBoth", 1024000, true, Source::Driver},
    {"Driver2048kRxA", 2048000, false, Source::Driver}, {"Driver2048kBoth", 2048000, true, Source::Driver},
    {"Server8kRxA", 8000, false, Source::Server},       {"Server8kBoth", 8000, true, Source::Server},
    {"Recording8kRxA", 8000, false, Source::Recording}, {"Recording8kBoth", 8000, true, Source::Recording},
};

} // namespace soundrates
