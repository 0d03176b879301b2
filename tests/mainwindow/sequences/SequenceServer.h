#pragma once

#include "SequenceSteps.h"

#include "tests/hardware/RemoteTestServer.h"

#include "hardware/RemoteReceiverHardware.h"

#include <atomic>
#include <functional>
#include <memory>
#include <string>

class Controller;

namespace sequences {

// The real remote receiver, counting the samples it hands the engine: the
// test knows when every block it let the server send has been fetched.
class CountedRemoteReceiver : public RemoteReceiverHardware
{
public:
    using RemoteReceiverHardware::RemoteReceiverHardware;
    void* getRXSamples(int blocks, int* count) override
    {
        void* samples = RemoteReceiverHardware::getRXSamples(blocks, count);
        if (samples != nullptr)
            samplesFetched += *count;
        return samples;
    }
    std::atomic<qint64> samplesFetched{0};
};

// The remote server of a sequence: the fake server offering one channelizer
// stream at the live centre and rate, answering tune requests with the stream
// at the frequency asked, holding the session, I/Q and spectrum transfers
// open (with keep-alive frames that carry nothing) and sending what the test
// lets it: blocks of samples, radio contexts in frame trailers, session
// messages, the spectrum source's centre. The receiver is the program's own
// (its stream thread, its pace of the radio contexts, its tune replies).
class SequenceServer
{
public:
    static constexpr int BlockSamples = RemoteReceiverHardware::BlockSamples;
    // How long a radio context is looked for on the stream thread alone before
    // the window's thread serves its events (where a paced one may be applied).
    static constexpr int HeldContextMs = 250;

    SequenceServer();
    ~SequenceServer();
    SequenceServer(const SequenceServer&) = delete;
    SequenceServer& operator=(const SequenceServer&) = delete;

    CountedRemoteReceiver& receiver() { return *remote; }
    const std::string& rawPath() const { return raw; }

    // I/Q requests the server was sent so far, and whether one is open.
    int streamsAsked() const;
    bool streamOpen() const;
    // Sends blocks of samples on the open I/Q transfer; true once the receiver
    // has handed the engine every sample sent so far.
    void sendBlocks(int blocks);
    bool everyBlockFetched() const { return remote->samplesFetched.load() >= samplesSent; }
    // A radio context in a frame of the open I/Q transfer: the server's
    // centre and rate. True once the receiver has taken it (the stream's
    // centre and rate are the context's): at once, or once the receiver's pace
    // lets it through (the keep-alive frames bring it then).
    bool reportContext(qint64 centre, int rate);
    // The next I/Q request is refused (403), those after it served again.
    void refuseNextStream();
    void serveStreams();
    void endStream();
    int rate() const { return serverRate.load(); }

    // The session transfer: requests so far, one open, the client's stream running.
    int sessionsAsked() const;
    bool sessionOpen() const;
    bool sessionRunning() const;
    // The server ends it; or the connection breaks (a frame that is none).
    void endSession();
    void breakSession();
    // The next session requests are refused (403), or served again.
    void refuseSessions(bool refused);
    void sendChat(const std::string& from, const std::string& text);

    // The spectrum of the wide-band source the stream is cut from.
    bool spectrumOpen() const;
    // A spectrum line whose trailer reports the source's centre; true once
    // shown() holds (serving the window's events meanwhile), at once or once
    // the spectrum's pace lets it through.
    bool reportSpectrumCentre(qint64 centre, const std::function<bool()>& shown);

private:
    std::string tuneReply(const std::string& path) const;
    void holdStreamsOpen();

    // The stream's rate as the server sends it; its tune replies read it.
    std::atomic<int> serverRate{LiveRate};
    RemoteTestServer server{1, LiveRate};
    std::string raw;
    std::string session{"sessions/datas"};
    std::string spectrum;
    SrvServer* connection = nullptr; // kept for the process, like every connected server
    std::unique_ptr<CountedRemoteReceiver> remote;
    qint64 samplesSent = 0;
    qint64 marker = 0;
};

} // namespace sequences
