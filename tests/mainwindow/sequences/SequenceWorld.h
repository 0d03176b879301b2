#pragma once

// One run of an action sequence: a fresh folder, receiver, engine and window,
// and what the test knows of them. The steps act through the window's own
// controls where it has them (SequenceActions.cpp); the promises are read from
// the engine, the panels and the board file (SequencePromises.cpp), and from
// the recordings and the notices shown (SequenceRecordings.cpp) after each step.

#include "SequenceReceiver.h"
#include "SequenceServer.h"
#include "SequenceSteps.h"

#include "tests/mainwindow/EmptyBookmarks.h"

#include "HeldPlayback.h"
#include "ModalResponder.h"
#include "QueuedSpy.h"
#include "SqliteFile.h"
#include "TempWorkDir.h"

#include "engine/Controller.h"
#include "lists/dbRadioSegment.h"
#include "mainwindow/FrontPanel.h"

#include <QList>
#include <QPointer>
#include <QSemaphore>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

class CFreqCtrl;
class CPlotter;
class Mesurement;
class ModulationSelector;
class QDialog;
class QPushButton;
class ReceiverHardware;
class RemoteSpectrumView;
class ScriptEngine;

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
    // The recorders, whose runs end with the band they began in.
    enum Recorder { RawRf, Mp3, Measure, RecorderCount };
    struct Run
    {
        bool active = false;
        bool ofPlayback = false; // began while a recording played
        int playbacks = 0;       // playbacks started when it began
        QStringList filesBefore; // the recorder's files when it began
        qint64 frequency = 0;    // RX A's frequency when it began: the MP3 recording's name and title
        bool counterShared = false; // an MP3 recording ran meanwhile: the elapsed-time display is theirs too
        double signalBefore = 0;    // seconds of signal the channels had been given when it began
        QString shownBefore;        // its elapsed-time display when it began, the last run's
        int shown = -1;             // the seconds it showed last, -1 before its first
    };
    // A notice the step may show, and whether it must.
    struct Notice
    {
        QString says; // a text the notice holds
        bool required = false;
        QString promise; // broken when a required notice is not shown
    };

    // The steps, by what they act on (SequenceActions.cpp).
    void tune(const Step& step);
    bool setUp(const Step& step, QString* failure);
    bool switchChannel(const Step& step, QString* failure);
    void storeMemory(int channel);
    bool playOrRecord(const Step& step, QString* failure);
    bool fromServer(const Step& step, QString* failure);
    bool spectrumCentre(qint64 centre, QString* failure);
    void calibrate(const Step& step);
    // The script of the user button that moves RX A by kilohertz; it runs on
    // while the step runs when whileStepRuns.
    void runScript(int kilohertz, bool whileStepRuns);
    // The scripts set going have ended.
    void finishScript();
    // A script ran ahead of the step: the live centre it moved.
    void followScriptAlone();
    bool startPlayback(bool programs, QString* failure);
    // The recording plays to its end, and "Lire RF" is pressed as it ends.
    bool playAgainAsItEnds(QString* failure);
    // "Lire RF" is pressed and the file dialog it opens chooses file: false
    // when no file dialog opened.
    bool pressPlayAndChoose(const QString& file);
    bool playbackEnded(int endsBefore, QString* failure);
    // The engine took every block the player was let read, and the channels worked them.
    bool playbackTook(QString* failure);
    // The receiver delivers fetches blocks (a second of them for SecondOfBlocks),
    // and the channels work them.
    bool liveTook(int fetches, QString* failure);
    // "Marche" started reception: a remote server's stream (the request after
    // streamsBefore) brings its first fetch.
    bool receptionStarted(int streamsBefore, QString* failure);
    // A server's report of its centre and rate is coming: where the channels must stay.
    void expectReport(qint64 centre, int rate);
    // A channel switched on (no playback) after the session ended asks for it
    // again (the server had been asked sessionsBefore times): refused, it is
    // told once until a session has run; offered, chat comes again.
    void checkSessionAskedAgain(int sessionsBefore);
    // The engine thread has served a call queued to it: every block it held is routed.
    bool engineServedACall();
    // The channels that are on have worked every block queued to them.
    bool channelsWorkedTheirQueues();
    // A playback started or ended: the runs it ended have stopped.
    void noteStart();
    void noteEnd();
    // The runs that began or ended in the step; an ended run's files are judged.
    void noteRecorders();
    // A run that began live ends when a playback takes the channels, and one
    // of a playback when it ends: no file holds both.
    bool runShouldHaveEnded(const Run& run) const;
    // Waits, bounded, for the runs a transition ended.
    void letEndedRunsStop();
    // The reports queued for the window reach it, the notices shown are read
    // and closed, and each panel that is on repaints once.
    void settle();
    // The dialog a step opens is answered by the step's own answer.
    void answerDialogs(std::function<void(QDialog*)> answer) { dialogAnswer = std::move(answer); }

    // The world's parts.
    Band bandInForce();
    ReceiverHardware* hardware() const;
    bool isRemote() const { return remote != nullptr; }
    int liveRate();
    bool anyOn() const { return engine->channelOn[0] || engine->channelOn[1]; }
    bool isRecording(Recorder recorder);
    QPushButton* onOff(int channel);
    CFreqCtrl* entry(int channel);
    CPlotter* display(int channel);
    ModulationSelector* selector(int channel);
    Mesurement* measurement();
    RemoteSpectrumView* spectrumView();
    // The program's files of a kind in "record" ("*.orvex", ...), by name.
    static QStringList recordings(const QString& pattern);
    // The frequencies the personal database holds.
    QList<qint64> storedMemories();

    // The promises (SequencePromises.cpp).
    void checkBoardFile(std::map<QString, QString>& found);
    void checkChannels(std::map<QString, QString>& found, const Band& band);
    void checkEntryLimits(std::map<QString, QString>& found, const Band& band);
    void checkControls(std::map<QString, QString>& found);
    void checkRuns(std::map<QString, QString>& found);
    void checkRemoteSpectrum(std::map<QString, QString>& found);
    // The recordings and notices (SequenceRecordings.cpp).
    void judgeEndedRun(Recorder recorder, const Run& run);
    // A run's elapsed time as it records: never back, never past the signal given since it began.
    void judgeRunningTime(Recorder recorder, Run& run);
    // The elapsed-time display of the recorder (the raw-RF and MP3 recorders share one).
    static QString elapsedShown(Recorder recorder);
    void judgeNotices();
    void checkMixedFiles(std::map<QString, QString>& found);

    const Recording recording;
    EmptyBookmarks bookmarks;
    TempWorkDir dir;
    SqliteFile memories{dir.file(QStringLiteral("db/mylist.sqlite")), QStringLiteral("MY")};
    // One of them is the receiver: the server's goes after the engine.
    std::unique_ptr<SequenceReceiver> local;
    std::unique_ptr<SequenceServer> remote;
    std::unique_ptr<Controller> engine = std::make_unique<Controller>(QStringLiteral("no such sound device"));
    dbRadioSegment bands[3];
    std::unique_ptr<FrontPanel> window;
    ModalResponder answers;
    std::function<void(QDialog*)> dialogAnswer;
    QueuedSpy playbackStops{engine.get(), &Controller::MSG_FileReaderStops};
    QueuedSpy startsFailed{engine.get(), &Controller::MSG_ReceiverStartFailed};
    QueuedSpy linksLost{engine.get(), &Controller::MSG_VantorLinkLost};
    QueuedSpy noSessions{engine.get(), &Controller::MSG_VantorSessionUnavailable};
    QueuedSpy streamsEnded{engine.get(), &Controller::MSG_ReceiverStreamEnded};
    QueuedSpy chats{engine.get(), &Controller::MSG_VantorTxtMsg};
    QSemaphore blockPermits;
    SteppedPlaybackClock* clock = nullptr; // the player's
    // An object of the engine thread, which serves queued calls while it waits for blocks.
    std::unique_ptr<QObject> inEngineThread;
    int repaints[2] = {0, 0};

    // What the test knows.
    bool isClosed = false;
    bool playing = false;
    int playbacks = 0;             // started so far
    std::vector<Band> playedBands;     // the band of each block of the recording playing
    std::vector<double> playedSeconds; // and the seconds each lasts
    double signalSeconds = 0;          // of signal the channels were given, live and played
    int blocksRead = 0;            // of the recording playing
    int pausesBefore = 0;          // the player's clock's, when it started
    int liveOffsets[2] = {0, 0};   // those a playback hands back
    bool handedBack = false;       // the last step ended a playback
    qint64 liveCentre = 0;         // the live receiver's as the engine must hold it
    std::set<qint64> liveCentres;
    // Where a server's move or report must leave the channels (live reception).
    std::optional<std::pair<int, int>> movedOffsets;
    Run runs[RecorderCount];
    // The raw-RF recordings the program made, oldest first.
    QStringList programRecordings;
    // The promises the step just played broke by what it did.
    std::map<QString, QString> stepBroke;
    // The notices the step may show, and how many were read before it.
    std::vector<Notice> notices;
    size_t noticesRead = 0;
    QStringList readInDialogs; // notices of a dialog the step read before closing it
    QString measurementProblem; // the measurement plug-in's as last read
    // Whether the open calibration dialog's real frequency was typed live.
    std::optional<bool> typedLive;
    // The board file as last read: a change is a write.
    QString boardBefore;
    // The receiver refuses its next start.
    bool startRefused = false;
    // The session ended, and no channel switched on has brought it back yet.
    bool sessionLost = false;
    // The server refuses its session.
    bool sessionsRefused = false;
    // The server offers no session was told, and no session has run since.
    bool noSessionTold = false;
    // The wide-band source's centre the spectrum stream reported last.
    std::optional<qint64> spectrumReported;
    // Where that source is: its listing's centre, then the last its stream reported.
    qint64 sourceCentre = RemoteTestServer::ListedCentreHz;
    // The scripts set going, and the move of one that runs while the next step runs.
    QList<QPointer<ScriptEngine>> scripts;
    std::optional<int> scriptWithNextStep;
};

} // namespace sequences
