#pragma once

#include "core/Mailbox.h"
#include "engine/ReceiverHardware.h"
#include "platform/Pace.h"
#include "srvlib/RadioContextTracker.h"
#include "srvlib/RemoteRfContext.h"

#include <QObject>

#include <atomic>
#include <complex>
#include <memory>
#include <mutex>
#include <string>

class RemoteStream;
class SampleFifo;
class SrvHttpClient;
class SrvServer;
class SrvSource;
class VantorCBHandler;

// One I/Q stream of a remote receiver server served as a receiver. Samples
// arrive on the stream's own thread and wait in a queue until the engine
// thread fetches them; tuning is a tune request to the server and the gain
// stages are those of the stream's source. The radio context that comes with
// the samples (the server's centre, station position and antenna azimuth) is
// passed on to the engine, the station location and the antenna orientation,
// newest first and at most a few times a second, whatever the server's pace.
//
// Every wait on the stream is bounded: a server that cannot be reached makes
// prepareRXEngine fail, and getRXSamples gives up once the stream has ended or
// nothing came for a while. The destructor stops the stream thread and waits
// until it has left the transfer, so it never calls a freed receiver.
class RemoteReceiverHardware : public QObject, public ReceiverHardware
{
    Q_OBJECT
public:
    // A block of a fetch, in complex samples.
    static constexpr int BlockSamples = 1024;
    // Blocks a fetch waits for after a start.
    static constexpr int StartWatermark = 5;
    // How long a start waits for the first data (the stream's connection
    // attempt itself gives up after 5 s).
    static constexpr int StartTimeoutMs = 8000;
    // A fetch gathers for the time its samples take at the stream's listed
    // rate, with this margin (a live server's frames come a little late at
    // times), and never longer than FetchTimeoutMs: a server that trickles
    // its samples slower than it lists them cannot keep the engine thread.
    static constexpr double FetchMargin = 1.5;
    static constexpr int FetchMarginMs = 20;
    static constexpr int FetchTimeoutMs = 1000;
    // How long a stop waits for the stream thread to leave its transfer (it
    // sees the stop at least about once a second).
    static constexpr int StopTimeoutMs = 5000;

    // Wraps a registered stream; the stream, its source, server and client
    // belong to the server model and stay.
    explicit RemoteReceiverHardware(RemoteStream* stream, QObject* parent = nullptr);
    // The registered stream of that UID among the streams of client's server.
    RemoteReceiverHardware(SrvHttpClient* client, const QString& key, QObject* parent = nullptr);
    ~RemoteReceiverHardware() override;

    SrvHttpClient* client() const { return m_client; }
    RemoteStream* stream() const { return m_stream; }
    // The stream's source, or null when it is not registered.
    SrvSource* source() const { return m_source; }
    SrvServer* server() const { return m_server; }
    // The stream's UID.
    const std::string& key() const { return m_key; }

    int getBoardCount() override;
    int doCalibrate() override;
    const char* getHardwareName() override;
    // The source's name, "@", the server's host, "_" and its port.
    QString boardName() override;
    int prepareRXEngine() override;
    int finalizeRXEngine() override;
    int setRxSampleRate(int rate) override;
    int setRxHWFilterBW(int hertz) override;
    int getActualRxSampleRate() override;
    int setRxCenterFreq(qint64 frequency) override;
    qint64 getRxCenterFreq() override;
    qint64 getMin_HWRx_CenterFreq() override;
    qint64 getMax_HWRx_CenterFreq() override;
    int setRxGain(float gain, int stage) override;
    float getRxGainValue(int stage) override;
    int getRxGainStageCount() override;
    QString getRxGainStageName(int stage) override;
    QString getRxGainStageUnitName(int stage) override;
    int getRxGainStageType(int stage) override;
    float getMinGainValue(int stage) override;
    float getMaxGainValue(int stage) override;
    int getGainDiscreteValuesCount(int stage) override;
    float getGainDiscreteValue(int stage, int index) override;
    int setAutoGainMode() override;
    int getActualRxHWFilter() override;
    void* getRXSamples(int blocks, int* count) override;
    // The stream started by prepareRXEngine has ended on its own (the server
    // ended or dropped it, or fell silent) and every block it brought was fetched.
    bool hasStreamEnded() override;
    // The rate the server sent the last fetch's samples at: a fetch takes the
    // samples of one rate only, those queued before a report of a new rate
    // keeping the old one.
    int fetchedSampleRate() override;
    void dc_remove() override;
    void setIQCorrectionFactors(float gainI, float gainQ, float gainC) override;
    void getIQCorrectionFactors(float* gainI, float* gainQ, float* gainC) override;
    void setppmError(double ppm) override;
    double getppmError() override;

    // Stream thread: queues a malloc'd block (taken over, freed when refused:
    // told at most once a minute, with the count).
    void streamCallBack(std::complex<float>* samples, int count);
    // Stream thread: a trailer brought a new radio context, passed on
    // (rfContextCallBack) on this object's thread, newest first.
    void contextArrived(const remote_rf_context* context);
    // Passes a changed centre or rate, station position or azimuth on.
    void rfContextCallBack(const remote_rf_context* context);

    // Blocks waiting to be fetched.
    int queuedBlocks() const;
    // How long a fetch of that many samples gathers at the rate they arrive at (see FetchMargin).
    int fetchBoundMs(size_t samples) const;

    // The engine that takes this receiver becomes its server's session
    // handler. Null, or the receiver's destruction, ends the session stream
    // again (bounded), after which no call reaches the former handler.
    Q_INVOKABLE void setSessionHandler(VantorCBHandler* handler);
    // The user asks for reception again ("Marche"): a session stream that
    // ended (the server ended it, the link was lost) starts again for the
    // handler. On the thread that owns the receiver, like every change of the
    // session stream.
    Q_INVOKABLE void resumeSession();

public slots:
    void remoteRetuned(qlonglong frequency, int samplerate);

signals:
    // The server's centre moved to newF at the rate newSR (emitted on the stream thread).
    void RemoteWasRetuned(qlonglong newF, int newSR);

private:
    void init();
    // True while the stream thread this receiver started may still call it.
    bool streamThreadActive() const;
    // Asks the stream to stop and waits (bounded) until its thread left the
    // transfer; false when it is still in it.
    bool stopStream(bool processEvents);
    // Waits up to ms for cond, with processEvents handling the calling thread's
    // events meanwhile.
    template <class Cond> static bool waitFor(Cond cond, int ms, bool processEvents);
    // Ends the session stream this receiver's handler serves, without a last call to it.
    void detachSessionHandler();
    // Stream thread: a rate a radio context reports; true when it changed the stream's.
    bool takeReportedRate(int rate);

    SrvHttpClient* m_client = nullptr;
    RemoteStream* m_stream = nullptr;
    SrvSource* m_source = nullptr;
    SrvServer* m_server = nullptr;
    std::unique_ptr<SampleFifo> m_queue;
    RadioContextTracker m_contextTracker; // rfContextCallBack's alone
    // The newest radio context, passed on on this object's thread.
    Mailbox<remote_rf_context> m_contexts{
        RadioContextTracker::FollowIntervalMs, [this](remote_rf_context context, qint64) { rfContextCallBack(&context); }};
    Pace m_refusedBlockLines{PeerLogEveryMs}; // stream thread only
    char m_name[255] = "INVALID";
    std::string m_key;
    // Set from the GUI thread, read on the engine thread.
    std::atomic<int> m_filterBandwidth{0};
    std::mutex m_tuneLock;
    // Blocks a fetch waits for; set by a start and lowered by fetches.
    std::atomic<int> m_watermark{0};
    std::atomic<bool> m_started{false};
    std::atomic<bool> m_dataArrived{false};
    // The rate the blocks arriving now are sent at: the listed one at a start,
    // then each rate a radio context reports (stream thread, and the start).
    std::atomic<int> m_arrivingRate{0};
    // Engine thread: the rate of the last fetch, and the first block of
    // another rate, kept for the next fetch.
    int m_fetchedRate = 0;
    std::complex<float>* m_nextBlock = nullptr;
    int m_nextCount = 0;
    int m_nextRate = 0;
    // Engine thread: frees the block kept for the next fetch.
    void dropNextBlock();
    bool m_handlerSet = false; // on the thread that owns the receiver
};
