#include "SequenceServer.h"

#include "WaitFor.h"
#include "tests/fixtures/fakeserver/FrameBuilder.h"
#include "tests/fixtures/fakeserver/SessionMessages.h"

#include "core/AntennaSystem.h"
#include "map/geo/GeoTools.h"
#include "srvlib/RemoteStream.h"
#include "srvlib/SrvServer.h"

#include <QByteArray>

#include <cmath>
#include <complex>
#include <vector>

namespace sequences {

namespace {

using namespace fakeserver;

// A frame that carries no sample (16-bit pairs, a payload shorter than one),
// and with a trailer when one is given: what keeps a transfer alive, or brings
// a radio context alone.
std::string emptyIqFrame(const FrameTrailer* trailer = nullptr)
{
    FrameFields fields;
    fields.hasFormat = true;
    fields.sampleFormat = 4;
    fields.min = 0.0f;
    fields.max = 1.0f;
    fields.payload = std::string(2, '\0');
    if (trailer != nullptr) {
        fields.hasTrailer = true;
        fields.trailer = *trailer;
    }
    return buildFrame(fields);
}

const std::string& samplesFrame()
{
    static const std::string frame =
        iqFrame(std::vector<std::complex<float>>(SequenceServer::BlockSamples, {0.1f, -0.1f}));
    return frame;
}

// A transfer held open, kept alive every second by a frame that brings nothing.
StreamScript heldOpen(const std::string& keepAlive)
{
    StreamScript script;
    script.holdOpen = true;
    script.keepAlive = keepAlive;
    script.keepAliveMs = 1000;
    return script;
}

// A trailer at the station's own place and the antenna's own bearing: only
// the centre and the rate are news.
FrameTrailer trailerAt(qint64 marker, qint64 centre, int rate)
{
    const Position station = GeoTools::instance().getStationPosition();
    FrameTrailer trailer;
    trailer.marker = marker;
    trailer.centerHz = centre;
    trailer.rate = uint32_t(rate);
    trailer.longitude = float(station.longitude());
    trailer.latitude = float(station.latitude());
    trailer.azimuth = AntennaSystem::instance()->getAzimuth();
    return trailer;
}

} // namespace

SequenceServer::SequenceServer()
    : raw(server.rawPath()), spectrum("sources/" + server.wideUid + "/spectrum")
{
    const std::string uid = server.streamUids[0];
    server.peer.setJsonReply("streams", "{\"streams\":[" +
                                            server.streamJson(server.wideStreamUid, server.wideUid, LiveCentre) +
                                            "," + server.streamJson(uid, server.channelizerUid, LiveCentre) +
                                            "]}");
    server.peer.setResponder("streams/" + uid + "/tune/*",
                             [this](const std::string& path) { return Reply{200, tuneReply(path)}; });
    holdStreamsOpen();
    refuseSessions(false);
    server.peer.setStream(spectrum, heldOpen(spectrumFrame(std::string(64, '\x10'), -130.0f, -70.0f)));
    connection = server.connect("ALICE");
    remote = std::make_unique<CountedRemoteReceiver>(server.stream(uid));
}

SequenceServer::~SequenceServer()
{
    // The receiver first: it leaves its transfers while the server still answers.
    remote.reset();
}

std::string SequenceServer::tuneReply(const std::string& path) const
{
    // The stream at the frequency asked (MHz with three decimals), at the server's rate.
    const double mhz = QByteArray::fromStdString(path.substr(path.rfind('/') + 1)).toDouble();
    return server.streamJson(server.streamUids[0], server.channelizerUid, std::llround(mhz * 1e6),
                             serverRate.load());
}

void SequenceServer::holdStreamsOpen()
{
    server.peer.setStream(raw, heldOpen(emptyIqFrame()));
}

int SequenceServer::streamsAsked() const
{
    return server.peer.countPath(raw);
}

bool SequenceServer::streamOpen() const
{
    return server.peer.openStreamCount(raw) > 0;
}

void SequenceServer::sendBlocks(int blocks)
{
    std::string frames;
    for (int b = 0; b < blocks; ++b)
        frames += samplesFrame();
    server.peer.pushToStream(raw, frames);
    samplesSent += qint64(blocks) * BlockSamples;
}

bool SequenceServer::reportContext(qint64 centre, int rate)
{
    serverRate = rate;
    const FrameTrailer trailer = trailerAt(++marker, centre, rate);
    server.peer.pushToStream(raw, emptyIqFrame(&trailer));
    RemoteStream* stream = remote->stream();
    // Taken on the stream thread, where nothing the window's thread holds
    // queued has run yet; or, held by the receiver's pace, once it is due.
    const auto taken = [&] { return stream->center() == centre && stream->sampleRate() == rate; };
    return waitWithoutServing(taken, HeldContextMs) || waitFor(taken);
}

void SequenceServer::refuseNextStream()
{
    StreamScript refused;
    refused.status = 403;
    server.peer.setStream(raw, refused);
}

void SequenceServer::serveStreams()
{
    holdStreamsOpen();
}

void SequenceServer::endStream()
{
    server.peer.endStream(raw);
}

int SequenceServer::sessionsAsked() const
{
    return server.peer.countPath(session);
}

bool SequenceServer::sessionOpen() const
{
    return server.peer.openStreamCount(session) > 0;
}

bool SequenceServer::sessionRunning() const
{
    return connection->isSessionStreamRunning();
}

void SequenceServer::endSession()
{
    server.peer.endStream(session);
}

void SequenceServer::breakSession()
{
    FrameFields broken;
    broken.type = FrameFields::Session;
    broken.magic = FrameFields::kMagic + 1;
    server.peer.pushToStream(session, buildFrame(broken));
}

void SequenceServer::refuseSessions(bool refused)
{
    if (refused) {
        StreamScript refusal;
        refusal.status = 403;
        server.peer.setStream(session, refusal);
        return;
    }
    // A session that runs: its first keep-alive at once.
    StreamScript running = heldOpen(sessionFrame(aliveMessage()));
    running.pieces = {running.keepAlive};
    server.peer.setStream(session, running);
}

void SequenceServer::sendChat(const std::string& from, const std::string& text)
{
    server.peer.pushToStream(session, sessionFrame(textMessage(from, text)));
}

bool SequenceServer::spectrumOpen() const
{
    return server.peer.openStreamCount(spectrum) > 0;
}

bool SequenceServer::reportSpectrumCentre(qint64 centre, const std::function<bool()>& shown)
{
    FrameFields line;
    line.type = FrameFields::Spectrum;
    line.hasFormat = true;
    line.min = -130.0f;
    line.max = -70.0f;
    line.payload = std::string(64, '\x10');
    line.hasTrailer = true;
    line.trailer = trailerAt(++marker, centre, 0);
    server.peer.pushToStream(spectrum, buildFrame(line));
    return waitFor(shown);
}

} // namespace sequences
