#pragma once

// One run of an action sequence: a fresh folder, receiver, engine and window,
// and what the test knows of them. The steps act through the window's own
// controls where it has them (SequenceActions.cpp); the promises are read from
// the engine, the panels and the files after each step (SequencePromises.cpp).

#include "SequenceReceiver.h"
#include "SequenceSteps.h"

#include "tests/mainwindow/EmptyBookmarks.h"

#include "HeldPlayback.h"
#include "ModalResponder.h"
#include "QueuedSpy.h"
#include "TempWorkDir.h"

#include "engine/Controller.h"
#include "lists/dbRadioSegment.h"
#include "mainwindow/FrontPanel.h"

#include <QSemaphore>
#include <QString>

#include <map>
#include <memory>
#include <optional>
#include <set>

class CFreqCtrl;
class CPlotter;
class Mesurement;
class ModulationSelector;
class QPushButton;

namespace sequences {

class World
{
public:
    World(Receiver receiverKind, Recording recording);
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // Plays the step; false (with why) when the engine did not get where the step takes it.
    bool act(const Step& step, QString* failure);
    // The promises that do not hold now, by name, each with what was seen.
    std::map<QString, QString> broken();
    bool closed() const { return isClosed; }

private:
    // The recorders whose runs must not mix live and replayed blocks.
    enum Recorder { RawRf, Mp3, Measure, RecorderCount };
    struct Run
    {
        bool active = false;
        bool tookLive = false;
        int ofPlayback = 0; // the playback it started in or took blocks of (by number), 0 for none
    };

    // The steps, by what they act on (SequenceActions.cpp).
    void tune(const Step& step);
    bool setUp(const Step& step, QString* failure);
    bool playOrRecord(const Step& step, QString* failure);
    bool fromServer(const Step& step, QString* failure);
    void calibrate(const Step& step);
    void runScript(int kilohertz);
    // A remote server's centre report, queued to the engine, and where it must leave the channels.
    void reportCentre(qint64 centre, int rate);
    bool startPlayback(QString* failure);
    bool playbackEnded(int endsBefore, QString* failure);
    // The engine took every block the player was let read, and the channels worked them.
    bool playbackTook(QString* failure);
    // The receiver delivers fetches blocks, and the channels work them.
    bool liveTook(int fetches, QString* failure);
    // The engine thread has served a call queued to it: every block it held is routed.
    bool engineServedACall();
    // The channels that are on have worked every block queued to them.
    bool channelsWorkedTheirQueues();
    // A playback started or ended: the runs it ended have stopped.
    void noteStart();
    void noteEnd();
    // Blocks reached the channels: the runs of the recorders that take them took them.
    void noteBlocks(bool live);
    // The runs that began or ended in the step.
    void noteRecorders();
    // A run that took live blocks ends when a playback takes the channels, and
    // one of a playback when it ends: no file mixes live and replayed blocks.
    bool runShouldHaveEnded(const Run& run) const;
    // Waits, bounded, for the runs a transition ended.
    void letEndedRunsStop();
    // The reports queued for the window reach it, the notices are closed, and
    // each panel that is on repaints once.
    void settle();

    // The world's parts.
    Band bandInForce();
    int liveRate() { return receiver.getActualRxSampleRate(); }
    bool anyOn() const { return engine->channelOn[0] || engine->channelOn[1]; }
    bool isRecording(Recorder recorder);
    bool takesBlocks(Recorder recorder);
    QPushButton* onOff(int channel);
    CFreqCtrl* entry(int channel);
    CPlotter* display(int channel);
    ModulationSelector* selector(int channel);
    Mesurement* measurement();

    // The promises (SequencePromises.cpp).
    void checkBoardFile(std::map<QString, QString>& found);
    void checkChannels(std::map<QString, QString>& found, const Band& band);
    void checkEntryLimits(std::map<QString, QString>& found, const Band& band);
    void checkControls(std::map<QString, QString>& found);
    void checkFiles(std::map<QString, QString>& found);

    const Recording recording;
    EmptyBookmarks bookmarks;
    TempWorkDir dir;
    SequenceReceiver receiver;
    std::unique_ptr<Controller> engine = std::make_unique<Controller>(QStringLiteral("no such sound device"));
    dbRadioSegment bands[3];
    std::unique_ptr<FrontPanel> window;
    ModalResponder answers;
    QueuedSpy playbackStops{engine.get(), &Controller::MSG_FileReaderStops};
    QSemaphore blockPermits;
    SteppedPlaybackClock* clock = nullptr; // the player's
    // An object of the engine thread, which serves queued calls while it waits for blocks.
    std::unique_ptr<QObject> inEngineThread;
    int repaints[2] = {0, 0};

    // What the test knows.
    bool isClosed = false;
    bool playing = false;
    int playbacks = 0;           // started so far
    int blocksRead = 0;          // of the recording playing
    int pausesBefore = 0;        // the player's clock's, when it started
    qint64 playedFrom = 0;       // the live centre when it started
    int liveOffsets[2] = {0, 0}; // those a playback hands back
    bool handedBack = false;     // the last step ended a playback
    qint64 liveCentre = 0;       // the live receiver's as the engine must hold it
    std::set<qint64> liveCentres;
    // Where a server's move or report must leave the channels (live reception).
    std::optional<std::pair<int, int>> movedOffsets;
    Run runs[RecorderCount];
    // The promises the step just played broke by what it did.
    std::map<QString, QString> stepBroke;
    // Whether the open calibration dialog's real frequency was typed live.
    std::optional<bool> typedLive;
    // The board file as last read: a change is a write.
    QString boardBefore;
};

} // namespace sequences
