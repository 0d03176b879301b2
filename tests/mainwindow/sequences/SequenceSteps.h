#pragma once

// The steps of the window's action sequences: what the user, a server, the
// player or another thread does, each drawn from a seed with the receiver and
// the recording the sequence meets.

#include <QString>
#include <QtGlobal>

#include <random>
#include <vector>

namespace sequences {

// In groups, in this order: a world tells the groups apart by it.
enum class Kind {
    // The user tunes: each of these is a live tuning step while no recording plays.
    Entry,      // typed into the channel's frequency entry
    Click,      // a click in the channel's display
    Step,       // the channel's step button, up (value > 0) or down
    Memory,     // a memory chosen in the channel's memories dialog
    Spot,       // a spot picked in the spot list, then its "->RXB" button
    Band,       // a band picked in the band box
    MiddleDrag, // the channel's display scale dragged with the middle button
    Transfer,   // "A --> B", "B --> A" or "A <--> B"
    Script,     // a user action button whose script tunes RX A from its own thread
                // (channel 1: while the next step runs)
    // The user sets the channels up.
    Mode,        // a mode button of the channel's selector ("MES" on RX A: the measurement mode)
    Width,       // the channel's width box
    Lock,        // the channel's lock button
    On,          // the channel's "Marche"
    Off,         // the channel's "Arret"
    Rate,        // the local receiver's sample rate
    RefuseStart, // the receiver refuses its next start (a remote server, the stream it asks for)
    MemoryStore, // "+" in the channel's memories dialog ("M" for RX A, "*" for RX B)
    // Recordings and playback, through the window's buttons.
    PlayButton,    // "Lire RF": a recording chosen in the file dialog (channel 1: the
                   // newest the program recorded), or the playback stopped
    Feed,          // the player reads its next block
    EndOfFile,     // the player reads to the end of the recording (channel 1: "Lire RF" as it ends)
    RecordButton,  // "Enregisre RF"
    Mp3Button,     // "Enregistre audio"
    MeasureRecord, // the measurement plug-in's "Enregistrer"
    // Live reception and a remote server.
    Live,           // the receiver delivers blocks: value fetches, or a second of them (SecondOfBlocks)
    RemoteCentre,   // the server moves the receiver's centre (channel 1: the centre is read before the report)
    SpectrumCentre, // ">" in "Remote Spectrum", the wide-band source's centre value Hz from the live one
    SessionEnds,    // the server ends the session (channel 1: its connection breaks, a lost link)
    SessionRefusal, // the server refuses its session from now on (value 1), or offers it again (0)
    StreamEnded,    // the server ends the receiver's stream
    StreamRate,     // the server's stream comes at another rate
    // The calibration dialog.
    CalibrateOpen,   // "Calibrer RX"
    CalibrateType,   // the real frequency typed, value Hz from RX A's
    CalibrateOk,     // its "OK"
    CalibrateCancel, // its "Annuler"
    Close,           // the window closes (a sequence's last step)
};

// A Live step's value for about a second of blocks, rather than a number of fetches.
constexpr int SecondOfBlocks = 0;

// Modes by index: the four of both channels, then RX A's measurement mode.
extern const char* const Modes[5];
constexpr int MeasurementMode = 4;

struct Step
{
    Kind kind;
    int channel = 0;
    int value = 0; // Hz from the centre in force, a width, a rate, a move, a mode, a band...

    QString text() const;
};

// The receiver a sequence runs on: a local board, or a remote server's stream.
enum class Receiver { Local, Remote };

// The recording the test makes for the sequence to play, each block lasting
// more than the player's lead, so that every block the test lets it read is
// one more block played (the program's own recordings are of live fetches,
// longer still).
enum class Recording {
    Elsewhere,    // far below the receiver's range, wider than live
    AtLiveCentre, // at the live centre when it starts, at another rate
    Narrower,     // near the live centre, narrower than live
    CentreMoves,  // elsewhere; its centre moves after a few blocks
    RateChanges,  // elsewhere; its rate changes after a few blocks
};

struct Band
{
    qint64 centre = 0;
    int rate = 0;
    bool operator==(const Band& other) const { return centre == other.centre && rate == other.rate; }
};

constexpr qint64 LiveCentre = 145000000;
constexpr int LiveRate = 250000;
constexpr int OtherLiveRate = 500000; // the local receiver's other rate
constexpr int ServerRate = 192000;    // the remote stream's other rate
constexpr qint64 Elsewhere = 7100000; // below the receiver's range (24 MHz and up)
// More blocks than any sequence feeds: the player reaches the end of the
// test's recording only when told.
constexpr int RecordedBlocks = 24;
// The block from which a recording's centre or rate has changed.
constexpr int ChangeAt = 2;

// The band of a block of the recording, which started at the live centre liveCentre.
Band recordedBand(Recording recording, int block, qint64 liveCentre);
// A rate of a recording, never one of live reception: a block's rate says which it is.
bool isRecordedRate(int rate);

struct Sequence
{
    Receiver receiver = Receiver::Local;
    Recording recording = Recording::Elsewhere;
    std::vector<Step> steps;
};

// The setting and the steps, numbered.
QString describe(const Sequence& sequence);

// The steps a seed makes, those the receiver has: playbacks, their ends and the
// live changes around them come often; the close, when drawn, ends the sequence.
Sequence generate(std::mt19937& random, int length);

} // namespace sequences
