#pragma once

#include "core/Mailbox.h"
#include "engine/FollowedBand.h"
#include "engine/TuningBand.h"
#include "engine/demod/Demodulator.h"
#include "srvlib/RadioContextTracker.h"
#include "srvlib/VantorCBHandler.h"

#include <QElapsedTimer>
#include <QList>
#include <QMetaType>
#include <QSemaphore>
#include <QString>
#include <QThread>

#include <atomic>
#include <mutex>
#include <functional>

class AudioOutput;
class CAgc;
class Channelizer;
class Mp3FileWriter;
class MultiSDR;
class ReceiverHardware;
class SampleFifo;
class SDRFileReader;
class SDRFileWriter;
class VisuFifo;
struct SampleContext;

Q_DECLARE_METATYPE(Demodulator*)

// The receive engine. Its thread pulls blocks from the receiver, gives each a
// SampleContext, copies it to the raw-RF recorder while one records and queues
// it into the active channels' channelizers (RX A = channel 0, RX B = channel 1);
// during playback the blocks come from the raw-RF player instead. The audio
// mixing thread (MultiSDR) turns the channels' output into sound.
//
// The controls run on their caller's thread (GUI, scripts, session) and report
// back through the "MSG_" signals, emitted on that thread: listeners on other
// threads connect queued. A channel's frequency is hwCenter plus its offset;
// the channelizer mixes with minus the offset.
//
// Lock order: demodLock before a channelizer's lock and before a demodulator's
// time-domain lock; demodLock and the mixing thread's lock are never held
// together; no control holds a lock while it emits. A channelizer's lock is held
// while a block is processed, never while the mixing thread waits for input, so
// that a stalled receiver holds up no control.
class Controller : public QThread, public VantorCBHandler
{
    Q_OBJECT
public:
    static constexpr int ChannelCount = 2;
    static constexpr int DefaultStepHz = 5000;
    static constexpr int InitialSampleRate = 512000;
    static constexpr int ChannelOutputRate = 5000;
    static constexpr int StopState = 99;

    // audioDevice picks the sound output (empty: the system's default); a name
    // no device has leaves the audio output discarding what it is given.
    explicit Controller(const QString& audioDevice = QString());
    // Stops every thread the engine runs (shutdown), then releases what it owns. A
    // thread that did not stop is left running with what it uses (logged); its owner
    // destroys the engine only when shutdown says that the engine's own threads ended.
    ~Controller() override;

    // Attaches the receiver and restores its board-file state; once, before startEngine.
    void setReceiverHardware(ReceiverHardware* hw);
    ReceiverHardware* getReceiverHardware() const { return hardware; }
    // Starts the engine thread unless it runs.
    void startEngine();
    // The orderly stop, in this order: the engine thread (state 99, repeated
    // every 20 ms until the thread has seen it), the mixing thread, the audio
    // output, the recorders and the player, then the session and the
    // announcements still held for the window. Every wait is bounded. Idempotent.
    // False (logged) while the engine thread or the mixing thread still runs,
    // held in a driver or a call that does not return: they use the engine, which
    // must then be kept rather than destroyed.
    bool shutdown();

    // Tuning: 1 when done, 0 when refused (locked channel, no receiver, a
    // request the band in force or a lock does not allow). A refusal reports
    // the channel as it stays (MSG_ChannelizerIsRetuned), as a change does.
    int setRxOffset(int offset, int channel);
    int setAbsoluteRxFreq(qint64 frequency, int channel);
    int tuneChannel(qint64 frequency, int delta, int channel);
    void stepUp(int channel);
    void stepDown(int channel);
    // Refused on a locked channel; a change or a refusal reports the step in
    // force (MSG_StepSizeSet).
    void setStepSize(int stepHz, int channel);
    int getStepSize(int channel) const;
    int getRxOffset(int channel) const;
    // The centre the channels' offsets are measured from; -1 without a receiver.
    // Live: a local receiver's own, a remote receiver's as the engine's retunes
    // and the server's reports moved it. While a recording plays: the
    // recording's. Reading it changes nothing.
    qint64 getRxCenterFreq() const;
    // retuneHardware; a refusal asked to notify reports both channels as they stay.
    bool setHwCenterFreq(qint64 frequency, bool notify);
    // Retunes the receiver and puts both channels at the residual (asked minus
    // obtained centre, 0 when beyond half the rate). Refused (false) while a
    // channel is locked, while a recording plays, without a receiver, or when
    // the receiver refuses the frequency and stays where it was.
    bool retuneHardware(qint64 frequency, bool notify);
    // Detaches the receiver's converter and retunes to the middle of its range.
    void disableFrequencyConverter();

    bool isChannelLocked(int channel) const;
    void setChannelLock(bool locked, int channel);
    // Reception starts with both channels unlocked; when that clears a lock,
    // both channels are reported (the panels show the locks with each report).
    void unlockForReception();

    // Refused on a locked channel, which then reports the edges it keeps.
    void setBBLowHighCut(float low, float high, int channel, bool updateUI);
    // Clamps the edges to the channel's demodulator (unclamped without one) and
    // applies them to the demodulator and the channelizer.
    void applyBBLowHighCut(float low, float high, int channel, bool updateUI);
    // The engine keeps the pointer only; the caller owns the demodulator. The
    // demodulator taken off the channel stops copying for the time-domain view.
    void installDemodulator(Demodulator* demodulator, int channel);
    // Its owner is about to free demodulator: takes it off every channel that
    // has it, whatever the locks (a lock holds a frequency, it does not keep a
    // demodulator alive), and announces each channel left without one. The mixing
    // thread has let go of it when this returns: its owner may free it at once.
    void releaseDemodulator(Demodulator* demodulator);
    // The installed demodulator, read under demodLock.
    Demodulator* currentDemodulator(int channel);

    void setRxGain(float gain, int stage);
    float getRxGain() const { return rxGain.load(); }
    // The rate in force: the receiver's, or the recording's while one plays.
    // Reading it changes nothing: the channels follow the band in force at each
    // change of it (setSampleRate, a playback's start and end).
    int getSampleRate();
    // Re-rates both channels and reports them; an oscillator the narrower band
    // no longer holds comes to its nearest edge.
    void setSampleRate(int rate);
    // Asks the receiver for rate; while a recording plays, the channels keep its rate.
    void changeSampleRate(int rate);
    // A recording's band is in force (from the playback's start to its end).
    bool playsRecording() const { return centreFromRecording.load(); }

    // A recording armed while reception runs ends with it; one armed after
    // both channels went off ("Arret") is for the next reception, even when
    // the engine leaves the one before later (startMp3Recording alike).
    void startRFRecording(int maxSamples);
    void stopRFRecording();
    bool isRFRecording() const;
    // Asks for a recording with a file dialog, then plays it.
    void playRFFile();
    // Plays the given recording (false while a playback runs), after ending
    // live reception when a channel receives and the recordings (their files
    // closed, so that a recording just made plays whole).
    bool playRFFile(const QString& fileName);
    void stopRFPlayback();
    bool isRFPlaying() const;
    void startMp3Recording();
    void stopMp3Recording();
    bool isMp3Recording() const;

    // Writes the engine's part of the receiver's board file.
    void saveSettings();

    // The one way to switch channels; callers never set channelOn themselves.
    // On: installs fallback when the channel has no demodulator yet (the panels
    // pass their selector's; the scripts and playback pass none), sets the flag
    // and emits MSG_ChannelTurnedOnOff (channel, true); outside a playback, a
    // remote receiver's session that ended starts again.
    void turnChannelOn(int channel, Demodulator* fallback = nullptr);
    // Off: clears the flag, writes the board file, emits (channel, false).
    void turnChannelOff(int channel);
    // Both channels off as the program closes, RX A first, whatever their state:
    // for a local receiver the board file is written first and again as each
    // channel goes off; for a remote receiver it is not written at all.
    void turnChannelsOffAtClose();

    Channelizer* channelizer(int channel) const;
    // The state last acted on by the thread (99 once it has stopped).
    int engineState() const { return lastState.load(); }
    // The channels get the receiver's live blocks (not a recording's).
    bool receivingLive() const { return lastState.load() == Receiving; }
    int blocksPerFetch() const { return blocks_per_fetch.load(); }

    // Owned parts, public for the panels and the mixing thread.
    MultiSDR* multiSdr = nullptr;
    Channelizer* main_channelizer = nullptr;
    Channelizer* beacon_channelizer = nullptr;
    // Set and cleared through turnChannelOn and turnChannelOff; read by the
    // engine and mixing threads.
    std::atomic<bool> channelOn[ChannelCount];
    VisuFifo* fullband_visu_fifo = nullptr;
    VisuFifo* smallband_visu_fifo = nullptr;
    SampleFifo* audioQueue = nullptr;
    CAgc* agc[ChannelCount] = {nullptr, nullptr};
    AudioOutput* audioOutput = nullptr;
    Mp3FileWriter* mp3Writer = nullptr;
    SDRFileWriter* rfWriter = nullptr;
    SDRFileReader* rfReader = nullptr;
    // Guards the demodulator slots and filter changes.
    QSemaphore* demodLock = nullptr;

    // A rate a peer changes (a server's frames, a recording's blocks) is
    // followed at most once per this, at the pace of a server's radio context.
    static constexpr qint64 RateFollowMs = RadioContextTracker::FollowIntervalMs;
    // A recording's band is announced at most once per this: a recording whose
    // centre changes at every block must not send the window an announcement of
    // both channels per block.
    static constexpr qint64 PlayedBandAnnouncementMs = RateFollowMs;
    // What the server's session brings reaches the window in order, at most
    // SessionBatch messages every SessionDeliveryMs; a burst waits, up to the
    // newest SessionKept (as many lines as the chat shows): a server that
    // sends more for long (a thousand spots a second and up) has the older
    // ones left out, logged at most once a minute with their count.
    static constexpr qint64 SessionDeliveryMs = 100;
    static constexpr int SessionBatch = 100;
    static constexpr int SessionKept = 2000;

    // The receiver's sample rate as blocks_per_fetch (about one block per 16384 samples
    // per second, 3 to 512) and the display length follow it.
    static int fullbandFftLengthFor(int rate);
    static int blocksPerFetchFor(int rate);
    // Both, for the rate: at "Marche" and when a receiver's rate changes under it.
    void sizeFetchesFor(int rate);
    // A fetch size after a channel refused a block: 20 % less, at least 32
    // (a size already below 32 stays).
    static int reducedBlocksPerFetch(int blocks);

    // The remote server's session channel (ControllerSession.cpp): called on
    // the session thread, each turned into signals on the window's thread at
    // the pace of SessionDeliveryMs.
    void linkClosed() override;
    void linkLost() override;
    void txtMsg(const char* from, const char* msg) override;
    void spot(const char* name, double latitude, double longitude, double frequencyMHz,
              int lifeTimeMinutes) override;
    void updateIndicator(const char* name, const char* unit, double value) override;
    // The server offers no session (refused, or ended by the server): told
    // (MSG_VantorSessionUnavailable), the channels stay as they are.
    void sessionUnavailable() override;
    // How many times MSG_VantorSessionUnavailable was emitted: a window
    // attached after the first (the session is asked for as the receiver is
    // attached) tells it then. On the window's thread.
    int sessionUnavailableTold() const { return sessionUnavailableEmitted; }
    // The session's messages left out for waiting too long, since the start (any thread).
    qint64 sessionMessagesLeftOut() const { return sessionEvents.leftOut(); }

public slots:
    // Reports the level in force (MSG_SquelchLevelSet), whoever asked for it.
    void setSquelchLevel(float dbfs, int channel);
    void setSquelchLevel(float dbfs);
    // A remote receiver's centre moved to newF: the channels keep their
    // frequencies when they stay within the rate (a rate of 0, unknown, keeps
    // the offsets). While a recording plays, only the live centre and the live
    // offsets the playback's end returns to follow the move. A centre below 0 or beyond 1 THz is ignored.
    void SLOT_RemoteWasRetuned(qlonglong newF, int newSR);

signals:
    void MSG_newRxGainSet(float rx_gain);
    void MSG_newBBLowHighCutSet(int low, int high, int channel);
    void MSG_newDemodulatorInstalled(Demodulator* demod, int channel);
    void MSG_ChannelizerIsRetuned(qlonglong hwRXCenter, float newOffsetFrequency, int channel);
    void MSG_ChannelTurnedOnOff(int channel, bool on_off);
    void MSG_SamplingRateChanged(int newSamplingRate);
    void MSG_UpdateReceiverUI(int channel, qulonglong hwRXCenter, float OffsetFrequency, int lowCut,
                              int highCut);
    // A channel's tuning step and squelch level in force, after each request
    // (a script's among them).
    void MSG_StepSizeSet(int stepHz, int channel);
    void MSG_SquelchLevelSet(float dbfs, int channel);
    void MSG_FileWriterStarts();
    void MSG_FileWriterStops();
    void MSG_FileReaderStarts();
    void MSG_FileReaderStops();
    void MSG_UpdatePowerLevelMain(float level);
    void MSG_UpdatePowerLevelSub(float level);
    void MSG_RefreshBookmarks();
    void MSG_VantorLinkClosed();
    void MSG_VantorLinkLost();
    void MSG_VantorTxtMsg(QString from, QString msg);
    void MSG_VantorSpot(QString name, double latitude, double longitude, double freqMHZ, int lifeTime);
    void MSG_VantorUpdateIndicator(QString name, double value);
    // The server offers no session: no chat, spots nor indicator values come;
    // reception goes on. Once until a session has run again.
    void MSG_VantorSessionUnavailable();
    // The receiver's stream ended (a remote server ended or dropped it): reception
    // ended and both channels were switched off; emitted once for each such end.
    void MSG_ReceiverStreamEnded();
    // The receiver could not be prepared for reception: both channels were
    // switched off (signalled); emitted once for each such start.
    void MSG_ReceiverStartFailed();

protected:
    void run() override;

private:
    // Thread states.
    enum State { Idle = 0, Receiving = 1, Stopping = 2, PlaybackStart = 3, Playing = 4, PlaybackEnd = 5 };

    static bool validChannel(int channel) { return channel == 0 || channel == 1; }
    bool anyChannelLocked() const;
    // The band every tuning request is measured against: the receiver's centre
    // and actual rate, or the recording's while one plays (hwCenter refreshed).
    TuningBand bandInForce();
    // hwCenter := a local receiver's centre, which only the engine moves. A
    // remote receiver's is the engine's own copy, moved by its retunes and the
    // server's reports only: a move is measured from it when its report comes,
    // whoever read or tuned in between.
    void readLocalCentre();
    // The receiver is not a remote server's (attached receivers only).
    bool isLocal() const;
    // Moves the channel's oscillator to the offset (Hz from the centre).
    void setChannelOffset(int channel, float offsetHz);
    // Reports the channel as the engine holds it (MSG_ChannelizerIsRetuned).
    void announceChannel(int channel);
    // Reports the refused channel as it stays; 0.
    int refuseTuning(int channel);
    // RX A's request beyond the band: the receiver retunes to frequency or, beyond
    // its range, to the nearest centre that keeps frequency and the passband
    // low..high in a band of halfRate, RX A then on frequency. False when refused.
    bool bringReceiverTo(qint64 frequency, int low, int high, int halfRate);
    void announceEdges(int channel, float low, float high, bool updateUI);
    // Uninstalls the channel's demodulator, if any, and empties its slot; under demodLock.
    void takeOff(int channel);
    // The channels' rate, announced unless asked not to; the offsets are left to the caller.
    void rerateChannels(int rate, bool announce = true);
    // The band in force as the engine holds it now: its rate when it is not the
    // one last announced, then both channels.
    void announceBandInForce();
    // The live receiver's rate changed under the channels (a remote server's
    // reply or report): the channels and the live blocks take it, announced;
    // the offsets are left to the caller. Nothing while a recording plays, nor
    // during a remote receiver's reception (takeFetchedRate then).
    void followReceiverRate();
    // Brings the channel's oscillator to the nearest edge of a band of
    // halfRate when it lies beyond it; true when it moved.
    bool bringWithin(int channel, int halfRate);
    // A playback takes the channels: the live centre and offsets are kept for
    // its end (and for the board file meanwhile), and the recordings the modes
    // make of their channels end. Once per playback.
    void enterRecordingBand();
    // The band of the block being played (its centre and rate) comes into
    // force, and a channel beyond the band comes to its nearest edge; a
    // change is announced (announceBandInForce) at most once per
    // PlayedBandAnnouncementMs, as the engine holds the band then.
    void followRecordingBand(qint64 centre, int rate);
    // The playback ended: both channels return to the live band with the live
    // offsets kept at its start (within the live rate), announced.
    void returnToLiveBand();
    // A channel's offset after a remote receiver's centre moved by moved, band
    // being the new one: the same frequency when the band holds the move (at
    // the band's nearest edge when beyond it), else 0.
    static int offsetAfterMove(int offset, qint64 moved, const TuningBand& band);
    void restoreFromBoardFile();
    bool stopEngineThread();
    // For a remote receiver: becomes its server's session handler and follows
    // its centre (ControllerSession.cpp).
    void attachRemoteSession();
    // Ends the session stream the engine handles, so that no call reaches it any more.
    void detachRemoteSession();
    // A remote receiver's session stream that ended starts again (a channel
    // switched on: the user wants the link back).
    void resumeRemoteSession();

    // Thread body parts (ControllerThread.cpp).
    // Writes a state asked by the thread itself, never over a stop request.
    void setOwnState(int newState);
    void idlePass();
    void receive();
    void stopReception();
    // Ends the raw-RF and MP3 recordings: at the end of the reception or of
    // the playback they record.
    void endRecordings();
    // Ends the recordings the installed modes make of their channels (the
    // measurement recorder): at the end of the playback they record.
    void endModeRecordings();
    // Before a playback: ends every recording, and waits (bounded) until the
    // raw-RF and MP3 recorders have closed their files.
    void endLiveRecordings();
    void playback();
    void letChannelsTakeTheirBlocks();
    void endPlayback();
    // A context for a block bound for the channel (or for the recorder: channel 0
    // with live blocks), or null when out of memory.
    SampleContext* makeContext(int channel, bool live, qint64 centre, float rate);
    // Queues the block (and its contexts) into the channels that are on; frees
    // what no channel takes. False when no channel is on (the block is freed).
    bool routeBlock(void* block, int count, bool live, qint64 centre, float rate);
    void recordBlock(const void* block, int count, qint64 centre, float rate);
    void reportPowerLevels();
    // The rate the receiver sent the fetched block at (0: not told) becomes the
    // rate of reception, of the channels, of the fetches and of the displays,
    // at most once per RateFollowMs: false when the block, sent at another
    // rate within that interval, is to be dropped (counted in the log).
    bool takeFetchedRate(int rate);
    // Reception ended with the receiver's stream: both channels go off, and the
    // user is told.
    void channelsOffForEndedStream();
    void reduceFetchSize(const char* what);
    // Once the channels have refused no block for a while after refusing some, and
    // have worked their queues down, gives the memory the queues held back to the system.
    void returnMemoryAfterOverload();
    // Blocks waiting in the input queues of the channels that are on.
    int blocksWaitingInChannelsOn() const;
    // The playback state holds, and the player plays on (no stop, not at its end).
    bool playbackGoesOn() const;
    // RX A alone on: waits, processing events, while RX A's input queue holds more
    // than limit blocks; leaves as soon as RX A goes off or the playback ends.
    void waitWhileRxAIsBehind(int limit);

    ReceiverHardware* hardware = nullptr;
    std::atomic<bool> channelLocked[ChannelCount];
    std::atomic<int> stepHz[ChannelCount];
    // Oscillator frequency of each channel (minus its offset), as last set.
    std::atomic<float> ncoHz[ChannelCount];
    std::atomic<qint64> hwCenter{0};
    // While a recording plays, hwCenter is the recording's centre, not the receiver's.
    std::atomic<bool> centreFromRecording{false};
    // While a recording plays: the live receiver's centre as last known (a
    // remote server's report moves it) and the channels' live offsets, to
    // which the playback's end returns.
    std::atomic<qint64> liveCentre{0};
    std::atomic<int> liveOffsetHz[ChannelCount] = {{0}, {0}};
    std::atomic<float> rxGain{10.0f};
    std::atomic<int> rxSampleRate{InitialSampleRate};
    // The rate last announced (MSG_SamplingRateChanged).
    std::atomic<int> announcedRate{InitialSampleRate};
    Mailbox<bool> playedBand{PlayedBandAnnouncementMs, [this](bool, qint64) { announceBandInForce(); }, this};
    // The session's text messages, spots, indicator values and its end, in
    // the order they came, reach the window's thread as signals, SessionBatch
    // at most once per SessionDeliveryMs; the newest SessionKept wait.
    struct SessionEvent
    {
        std::function<void()> emitIt; // its signal
        bool spot;
    };
    Mailbox<QList<SessionEvent>> sessionEvents{
        SessionDeliveryMs, [this](QList<SessionEvent> events, qint64) { deliverSessionEvents(events); }, this};
    void deliverSessionEvents(const QList<SessionEvent>& events);
    qint64 leftOutReported = 0;           // window thread
    int sessionUnavailableEmitted = 0;    // window thread
    Pace leftOutReports{PeerLogEveryMs};  // window thread
    Demodulator* demodulator[ChannelCount] = {nullptr, nullptr}; // under demodLock
    std::atomic<int> lastState{0};
    std::atomic<int> state{0};
    // The player's number of the playback in force (engine thread only): its
    // end stops that player, never one the user started as it ended.
    quint64 playbackPlayed = 0;
    std::atomic<int> blocks_per_fetch{32};
    // The receiver's rate when reception started: rx_samplerate of live contexts.
    std::atomic<int> receptionRate{0};
    // The recordings that reception's end ends: those armed before both
    // channels last went off. Under recordingArms: how many times both went
    // off, and that count when each recorder was armed.
    std::mutex recordingArms;
    quint64 timesBothOff = 0;
    quint64 rfArmedAt = 0;
    quint64 mp3ArmedAt = 0;
    // At reception's end: the raw-RF and MP3 recordings armed before both channels went off end.
    void endRecordingsOfReception();
    // The rate the receiver tells of its fetches, followed (engine thread only).
    FollowedBand<int> fetchedRates{RateFollowMs};
    bool memoryToReturn = false; // a channel refused blocks (engine thread only, as below)
    QElapsedTimer sinceRefusal;
    bool shutDown = false;
};
