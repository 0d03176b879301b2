// The remote receiver back-end against the fake server: what it reports, the
// requests tuning and gains make, gathering samples, the radio context, and
// bounded starts, fetches and stops.
#include "RemoteTestServer.h"

#include "tests/fixtures/fakeserver/FrameBuilder.h"

#include "DebugCapture.h"
#include "ProgramLog.h"
#include "QueuedSpy.h"
#include "TempWorkDir.h"
#include "WaitFor.h"
#include "core/AntennaSystem.h"
#include "engine/board/BoardSettings.h"
#include "hardware/RemoteReceiverHardware.h"
#include "map/geo/GeoTools.h"
#include "platform/Pace.h"
#include "srvlib/RemoteStream.h"
#include "srvlib/SrvRegistry.h"
#include "srvlib/SrvServer.h"
#include "srvlib/SrvSource.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSettings>
#include <QSignalSpy>
#include <QThread>
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <thread>

using namespace fakeserver;

namespace {

std::complex<float>* newBlock(int count, float value = 0.25f)
{
    auto* block = static_cast<std::complex<float>*>(std::malloc(sizeof(std::complex<float>) * size_t(count)));
    for (int i = 0; i < count; ++i)
        block[i] = {value, -value};
    return block;
}

std::string contextFrame(int samples, int64_t marker, int64_t centre, float longitude, float latitude,
                         float azimuth)
{
    FrameFields fields;
    fields.payload = floatPairs(std::vector<std::complex<float>>(size_t(samples), {0.5f, -0.5f}));
    fields.hasTrailer = true;
    fields.trailer.marker = marker;
    fields.trailer.centerHz = centre;
    fields.trailer.rate = 48000;
    fields.trailer.longitude = longitude;
    fields.trailer.latitude = latitude;
    fields.trailer.azimuth = azimuth;
    return buildFrame(fields);
}

// A stream of frames held open after them, with a keep-alive frame so that a
// receiver sees data as long as the transfer lasts.
StreamScript heldStream(const std::string& frames)
{
    StreamScript script;
    script.pieces = {frames};
    script.holdOpen = true;
    script.keepAlive = iqFrame(std::vector<std::complex<float>>(1024, {0.1f, 0.1f}));
    script.keepAliveMs = 20;
    return script;
}

constexpr float kNanF = std::numeric_limits<float>::quiet_NaN();

class RemoteReceiverTest : public ::testing::Test
{
protected:
    TempWorkDir work; // settings the antenna orientation reads
    RemoteTestServer server;
    SrvServer* srv = server.connect();
    std::unique_ptr<RemoteReceiverHardware> receiver =
        std::make_unique<RemoteReceiverHardware>(server.stream(server.streamUids[0]));

    void scriptHeldStream(const std::string& frames)
    {
        server.peer.setStream(server.rawPath(), heldStream(frames));
    }
};

} // namespace

TEST_F(RemoteReceiverTest, ReportsTheStreamAndItsSourceAsAReceiver)
{
    EXPECT_EQ(receiver->getType(), ReceiverHardware::Orvex_Remote);
    EXPECT_STREQ(receiver->getHardwareName(), "Canal 2m");
    EXPECT_EQ(receiver->server(), srv);
    EXPECT_EQ(receiver->key(), server.streamUids[0]);
    EXPECT_EQ(receiver->getBoardCount(), 1);
    EXPECT_EQ(receiver->doCalibrate(), 1);
    EXPECT_EQ(receiver->getSampleRateCount(), 1);
    EXPECT_EQ(receiver->getPreferredSampleRate(), 48000);
    EXPECT_EQ(receiver->setRxSampleRate(96000), 0);
    EXPECT_EQ(receiver->getActualRxSampleRate(), 48000);
    EXPECT_EQ(receiver->getActualRxHWFilter(), 48000);
    EXPECT_EQ(receiver->setRxHWFilterBW(12000), 12000);
    EXPECT_EQ(receiver->getActualRxHWFilter(), 12000);
    EXPECT_EQ(receiver->getMin_HWRx_CenterFreq(), 144000000);
    EXPECT_EQ(receiver->getMax_HWRx_CenterFreq(), 146000000);
    EXPECT_EQ(receiver->getRxCenterFreq(), 145800000);
    EXPECT_EQ(receiver->getRxGainStageCount(), 2);
    EXPECT_EQ(receiver->getRxGainStageName(1), "IF");
    EXPECT_EQ(receiver->getRxGainStageUnitName(0), "dB");
    EXPECT_FLOAT_EQ(receiver->getRxGainValue(0), 10.5f);
    EXPECT_FLOAT_EQ(receiver->getMinGainValue(1), -5.0f);
    EXPECT_FLOAT_EQ(receiver->getMaxGainValue(0), 20.0f);
    EXPECT_EQ(receiver->getRxGainStageType(0), 0);
    EXPECT_EQ(receiver->getGainDiscreteValuesCount(0), 0);
    float i = 7, q = 8, c = 9;
    receiver->getIQCorrectionFactors(&i, &q, &c);
    EXPECT_EQ(std::vector<float>({i, q, c}), std::vector<float>({7, 8, 9}));
    EXPECT_EQ(receiver->getDisplayWidget(), nullptr);
}

TEST_F(RemoteReceiverTest, WithoutARegisteredStreamItIsAnInvalidReceiver)
{
    RemoteReceiverHardware orphan(srv->client(), QStringLiteral("no-such-stream"));
    EXPECT_STREQ(orphan.getHardwareName(), "INVALID");
    EXPECT_EQ(orphan.getBoardCount(), 0);
    EXPECT_EQ(orphan.getSampleRateCount(), 0);
    EXPECT_EQ(orphan.getRxGainStageName(0), "?");
    EXPECT_EQ(orphan.setRxCenterFreq(145000000), 0);
    EXPECT_EQ(orphan.getRxCenterFreq(), 0);
    EXPECT_EQ(orphan.prepareRXEngine(), 0);
}

TEST_F(RemoteReceiverTest, TuningAndGainsBecomeServerRequests)
{
    server.peer.clearLog();
    const std::string tunePath = "streams/" + server.streamUids[0] + "/tune/145.900";
    server.peer.setJsonReply(tunePath,
                             server.streamJson(server.streamUids[0], server.channelizerUid, 145900000));
    EXPECT_EQ(receiver->setRxCenterFreq(145900000), 1);
    EXPECT_EQ(receiver->getRxCenterFreq(), 145900000);

    // Outside the stream's range the request is clamped; a reply that is not
    // JSON is a refusal.
    server.peer.setReply("streams/" + server.streamUids[0] + "/tune/146.000", Reply{200, "busy"});
    EXPECT_EQ(receiver->setRxCenterFreq(150000000), 0);
    EXPECT_EQ(receiver->getRxCenterFreq(), 145900000);

    server.peer.setJsonReply("sources/" + server.channelizerUid + "/gain/*",
                             "{\"UID\":\"" + server.channelizerUid + "\"}");
    EXPECT_EQ(receiver->setRxGain(12.5f, 0), 1);
    EXPECT_EQ(receiver->setRxGain(99.0f, 1), 1);

    std::vector<std::string> expected{tunePath, "streams/" + server.streamUids[0] + "/tune/146.000",
                                      "sources/" + server.channelizerUid + "/gain/0/12.5",
                                      "sources/" + server.channelizerUid + "/gain/1/5.0"};
    EXPECT_EQ(server.peer.paths(), expected);
}

// A remote receiver's board file is its server's own: named after the source,
// the server's host and port, so that no server sets the start-up gains of
// another one's receiver or of a local receiver of the same name. A file kept
// under the source's name alone (before the name said the server) is taken
// over once, by a copy, and stays as it was for whoever else it belongs to.
TEST_F(RemoteReceiverTest, ItsBoardFileIsItsServersOwn)
{
    const QString former = work.file("conf/tnrx_Canal 2m.conf");
    const QString own = work.file(QStringLiteral("conf/tnrx_Canal 2m@127.0.0.1_%1.conf").arg(server.peer.port()));
    const auto writeGain = [](const QString& file, int gain) {
        QSettings settings(file, QSettings::IniFormat);
        settings.setValue("Preferences/GainRF_1", gain);
    };
    const auto fileBytes = [](const QString& file) {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    struct Case
    {
        const char* what;
        int formerGain; // 0: no such file
        int ownGain;
        int read;       // 0: no value
    };
    const Case cases[] = {
        {"no file yet", 0, 0, 0},
        {"a file under the source's name alone", 7, 0, 7},
        {"its own file and a former one", 7, 3, 3},
        {"its own file alone", 0, 3, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QDir(work.file("conf")).removeRecursively();
        QDir().mkpath(work.file("conf"));
        if (c.formerGain != 0)
            writeGain(former, c.formerGain);
        if (c.ownGain != 0)
            writeGain(own, c.ownGain);
        const QByteArray formerBytes = fileBytes(former);
        {
            auto board = BoardSettings::open(receiver.get());
            EXPECT_EQ(board->value("GainRF_1").toInt(), c.read);
            board->setValue("GainRF_1", 12);
        }
        EXPECT_EQ(QSettings(own, QSettings::IniFormat).value("Preferences/GainRF_1").toInt(), 12);
        EXPECT_EQ(QFile::exists(former), c.formerGain != 0);
        EXPECT_EQ(fileBytes(former), formerBytes);
    }

    // Another server offering a receiver of the same name has a file of its own.
    RemoteTestServer other;
    other.connect();
    RemoteReceiverHardware namesake(other.stream(other.streamUids[0]));
    ASSERT_STREQ(namesake.getHardwareName(), "Canal 2m");
    BoardSettings::open(&namesake)->setValue("GainRF_1", 5);
    EXPECT_EQ(BoardSettings::open(receiver.get())->value("GainRF_1").toInt(), 12);
    QStringList expected{QStringLiteral("tnrx_Canal 2m@127.0.0.1_%1.conf").arg(server.peer.port()),
                         QStringLiteral("tnrx_Canal 2m@127.0.0.1_%1.conf").arg(other.peer.port())};
    expected.sort();
    EXPECT_EQ(QDir(work.file("conf")).entryList({"tnrx_*.conf"}, QDir::Files, QDir::Name), expected);
}

TEST_F(RemoteReceiverTest, FetchGathersWholeBlocksAndGrowsTheBuffer)
{
    struct Case
    {
        int blockSize;
        int blocksQueued;
        int expected;
    };
    for (const Case& c : {Case{1024, 4, 4096}, Case{3000, 2, 6000}, Case{5000, 1, 5000}}) {
        for (int i = 0; i < c.blocksQueued; ++i)
            receiver->streamCallBack(newBlock(c.blockSize, float(i + 1)), c.blockSize);
        int count = -1;
        auto* samples = static_cast<std::complex<float>*>(receiver->getRXSamples(4, &count));
        ASSERT_NE(samples, nullptr) << c.blockSize;
        EXPECT_EQ(count, c.expected) << c.blockSize;
        // Blocks keep their order and are never split.
        EXPECT_EQ(samples[0].real(), 1.0f);
        EXPECT_EQ(samples[count - 1].real(), float(c.blocksQueued));
        std::free(samples);
        EXPECT_EQ(receiver->queuedBlocks(), 0);
    }
}

TEST_F(RemoteReceiverTest, FetchOnAStreamThatNeverStartedGivesNothingAtOnce)
{
    int count = -1;
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(receiver->getRXSamples(4, &count), nullptr);
    EXPECT_EQ(count, 0);
    // Not after waiting for data: a wait would have taken the whole fetch bound.
    EXPECT_LT(timer.elapsed(), RemoteReceiverHardware::FetchTimeoutMs);
    EXPECT_EQ(receiver->getRXSamples(0, &count), nullptr);
}

TEST_F(RemoteReceiverTest, AFullQueueDropsTheNewBlock)
{
    for (int i = 0; i < 205; ++i)
        receiver->streamCallBack(newBlock(16), 16);
    EXPECT_EQ(receiver->queuedBlocks(), 201);
}

// A frame shorter than one sample pair comes as an empty block: dropped, and
// not told as a refusal, which a full queue's still is.
TEST_F(RemoteReceiverTest, AnEmptyBlockIsDroppedWithoutARefusal)
{
    DebugCapture debug;
    receiver->streamCallBack(newBlock(1), 0);
    EXPECT_EQ(receiver->queuedBlocks(), 0);
    EXPECT_TRUE(debug.lines().filter("qs < 0").isEmpty());
    for (int i = 0; i < 202; ++i)
        receiver->streamCallBack(newBlock(16), 16);
    EXPECT_EQ(debug.lines().filter("qs < 0").size(), 1);
}

// A server flooding a receiver whose queue is full: its refusals are told at
// most once a minute.
TEST_F(RemoteReceiverTest, AFullQueueTellsItsRefusalsAtMostOnceAMinute)
{
    const int flood = 20000;
    for (int i = 0; i < 201; ++i)
        receiver->streamCallBack(newBlock(16), 16);
    DebugCapture debug;
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < flood; ++i)
        receiver->streamCallBack(newBlock(16), 16);
    const qint64 lines = debug.lines().filter("qs < 0").size();
    EXPECT_GE(lines, 1);
    EXPECT_LE(lines, 1 + timer.elapsed() / PeerLogEveryMs)
        << flood << " refused in " << timer.elapsed() << " ms";
}

TEST_F(RemoteReceiverTest, RadioContextIsPassedOnOnlyWhenItChanges)
{
    qRegisterMetaType<qlonglong>("qlonglong");
    QSignalSpy retuned(receiver.get(), &RemoteReceiverHardware::RemoteWasRetuned);
    GeoTools& geo = GeoTools::instance();
    AntennaSystem* antenna = AntennaSystem::instance();
    RemoteStream* stream = server.stream(server.streamUids[0]);

    remote_rf_context context{};
    context.marker = 1;
    context.rx_center = 3000000000LL; // above 2^31: kept whole
    context.rate = 48000.7f;
    context.longitude = -1.5f;
    context.latitude = 48.25f;
    context.azimuth = 120.0f;
    receiver->rfContextCallBack(&context);
    ASSERT_EQ(retuned.count(), 1);
    EXPECT_EQ(retuned.at(0).at(0).toLongLong(), 3000000000LL);
    EXPECT_EQ(retuned.at(0).at(1).toInt(), 48000);
    EXPECT_EQ(stream->center(), 3000000000LL);
    EXPECT_NEAR(geo.getStationPosition().latitude(), 48.25, 1e-6);
    EXPECT_NEAR(geo.getStationPosition().longitude(), -1.5, 1e-6);
    const float azimuth = antenna->getAzimuth();

    // Same marker: nothing, even with other values.
    context.rx_center = 1000;
    context.latitude = 10.0f;
    receiver->rfContextCallBack(&context);
    EXPECT_EQ(retuned.count(), 1);
    EXPECT_NEAR(geo.getStationPosition().latitude(), 48.25, 1e-6);

    // New marker, a move below 0.01 degree and an azimuth exactly 1 degree
    // off: nothing passed on, but the copy is replaced.
    context.marker = 2;
    context.rx_center = 3000000000LL;
    context.latitude = 48.255f;
    context.azimuth = azimuth + 1.0f;
    receiver->rfContextCallBack(&context);
    EXPECT_EQ(retuned.count(), 1);
    EXPECT_NEAR(geo.getStationPosition().latitude(), 48.25, 1e-6);
    EXPECT_FLOAT_EQ(antenna->getAzimuth(), azimuth);

    // A real move of all three.
    context.marker = 3;
    context.rx_center = 145850000;
    context.rate = std::numeric_limits<float>::quiet_NaN(); // rate unknown
    context.latitude = 48.5f;
    context.azimuth = azimuth + 30.0f;
    receiver->rfContextCallBack(&context);
    ASSERT_EQ(retuned.count(), 2);
    EXPECT_EQ(retuned.at(1).at(0).toLongLong(), 145850000);
    EXPECT_EQ(retuned.at(1).at(1).toInt(), 0);
    EXPECT_EQ(stream->center(), 145850000);
    EXPECT_NEAR(geo.getStationPosition().latitude(), 48.5, 1e-6);
    EXPECT_NEAR(antenna->getAzimuth(), azimuth + 30.0f, 0.3f);

    // Azimuths and positions as any server may send them: an azimuth turned
    // into [0, 360), one that is not a number and a position off the globe
    // left out, before the antenna and the station see them.
    const struct
    {
        float azimuth;
        float latitude;
        float shownAzimuth;
        double shownLatitude;
    } sent[] = {
        {-725.0f, 91.0f, 355.0f, 48.5},  {1085.0f, -90.5f, 5.0f, 48.5},
        {kNanF, 47.0f, 5.0f, 47.0},      {-std::numeric_limits<float>::infinity(), kNanF, 5.0f, 47.0},
        {-10.0f, 46.0f, 350.0f, 46.0},
    };
    for (const auto& s : sent) {
        SCOPED_TRACE(testing::Message() << s.azimuth << " " << s.latitude);
        ++context.marker;
        context.azimuth = s.azimuth;
        context.latitude = s.latitude;
        receiver->rfContextCallBack(&context);
        EXPECT_NEAR(antenna->getAzimuth(), s.shownAzimuth, 0.3f);
        EXPECT_NEAR(geo.getStationPosition().latitude(), s.shownLatitude, 1e-6);
    }
}

// A server whose trailers change at its own pace, a thousand of them at once:
// the centre alternating on every frame, the station walking and the antenna
// turning. The engine, the station and the antenna follow at most once per
// interval, and end on the newest; the log tells of the moves in one line.
TEST_F(RemoteReceiverTest, ABurstOfContextsIsFollowedNewestFirstAtMostOncePerInterval)
{
    ProgramLog::capture();
    DebugCapture debug; // the blocks the full queue refuses
    constexpr int kBurst = 1000;
    constexpr int64_t kNewestCentre = 145900000;
    std::string frames;
    for (int i = 1; i <= kBurst; ++i)
        frames += contextFrame(16, i, i == kBurst ? kNewestCentre : 145810000 + 10000 * (i % 2),
                               float(-1.0 + 0.02 * i), float(40.0 + 0.02 * i), float((7 * i) % 360));
    const Position newest(-1.0 + 0.02 * kBurst, 40.0 + 0.02 * kBurst, 0.0);
    scriptHeldStream(frames);
    qRegisterMetaType<qlonglong>("qlonglong");
    QueuedSpy retuned(receiver.get(), &RemoteReceiverHardware::RemoteWasRetuned); // on the stream thread
    QueuedSpy moved(&GeoTools::instance(), &GeoTools::SIG_StationLocationChanged);
    QueuedSpy turned(AntennaSystem::instance(), &AntennaSystem::SIG_AntennaOrientationChanged);
    RemoteStream* stream = server.stream(server.streamUids[0]);

    QElapsedTimer clock;
    clock.start();
    ASSERT_EQ(receiver->prepareRXEngine(), 1);
    ASSERT_TRUE(waitFor([&] {
        int count = 0;
        std::free(receiver->getRXSamples(1, &count));
        const Position station = GeoTools::instance().getStationPosition();
        return stream->center() == kNewestCentre &&
               std::fabs(station.latitude() - newest.latitude()) < 1e-4 &&
               std::fabs(station.longitude() - newest.longitude()) < 1e-4;
    }));
    // Every context was applied within this time: at most one per interval.
    const qint64 allowed = 2 + clock.elapsed() / RadioContextTracker::FollowIntervalMs;
    ASSERT_TRUE(
        waitFor([&] { return !retuned.isEmpty() && retuned.last().at(0).toLongLong() == kNewestCentre; }));
    receiver->finalizeRXEngine();
    QCoreApplication::processEvents();
    EXPECT_LE(retuned.count(), allowed);
    EXPECT_LE(moved.count(), allowed);
    EXPECT_LE(turned.count(), allowed);
    EXPECT_LE(ProgramLog::messages().filter("GeoTools::setStationLocation").size(), 1);
}

TEST_F(RemoteReceiverTest, StreamsFromTheServerUntilFinalized)
{
    scriptHeldStream(contextFrame(1024, 7, 145810000, 2.35f, 48.85f, 45.0f) +
                     contextFrame(1024, 7, 145810000, 2.35f, 48.85f, 45.0f));
    qRegisterMetaType<qlonglong>("qlonglong");
    QueuedSpy retuned(receiver.get(), &RemoteReceiverHardware::RemoteWasRetuned); // on the stream thread

    ASSERT_EQ(receiver->prepareRXEngine(), 1);
    // A fetch returns what came within its own time limit: on a loaded
    // machine that may be less than asked, so fetch until it has all come.
    int total = 0;
    bool firstSampleRight = false;
    ASSERT_TRUE(waitFor([&] {
        int count = 0;
        auto* samples = static_cast<std::complex<float>*>(receiver->getRXSamples(8, &count));
        if (samples != nullptr && count > 0) {
            if (total == 0)
                firstSampleRight = samples[0] == std::complex<float>(0.5f, -0.5f);
            total += count;
        }
        std::free(samples);
        return total >= 8 * 1024;
    }));
    EXPECT_TRUE(firstSampleRight);
    ASSERT_TRUE(waitFor([&] { return retuned.count() > 0; }));
    QCoreApplication::processEvents();
    ASSERT_EQ(retuned.count(), 1);
    EXPECT_EQ(retuned.at(0).at(0).toLongLong(), 145810000);
    EXPECT_EQ(receiver->getRxCenterFreq(), 145810000);

    receiver->finalizeRXEngine();
    EXPECT_EQ(server.peer.countPath("streams/" + server.streamUids[0] + "/stop"), 1);
    EXPECT_EQ(server.stream(server.streamUids[0])->currentState(), RemoteStream::Finished);

    // A new start works on the same receiver.
    ASSERT_EQ(receiver->prepareRXEngine(), 1);
    int count = 0;
    void* samples = receiver->getRXSamples(2, &count);
    EXPECT_NE(samples, nullptr);
    std::free(samples);
}

// The panels set the filter bandwidth on the GUI thread while the engine
// thread starts reception, fetches and reads it back: every read sees a whole
// value (ThreadSanitizer watches this test).
TEST_F(RemoteReceiverTest, FilterBandwidthCrossesToTheEngineThreadWhole)
{
    scriptHeldStream(contextFrame(1024, 1, 145800000, 0, 0, 0));
    const int widths[] = {12000, 24000};
    std::atomic<bool> engineDone{false};
    std::atomic<int> started{-1}, fetched{0}, unsound{0};
    std::unique_ptr<QThread> engine(QThread::create([&] {
        started = receiver->prepareRXEngine();
        for (int i = 0; i < 4; ++i) {
            int count = 0;
            std::free(receiver->getRXSamples(1, &count));
            fetched += count;
            const int width = receiver->getActualRxHWFilter();
            if (width != 48000 && width != widths[0] && width != widths[1])
                ++unsound;
        }
        receiver->finalizeRXEngine();
        engineDone = true;
    }));
    engine->start();
    for (int i = 0; !engineDone.load(); ++i) {
        EXPECT_EQ(receiver->setRxHWFilterBW(widths[i % 2]), widths[i % 2]);
        QThread::msleep(1);
    }
    ASSERT_TRUE(engine->wait(kWaitBoundMs));
    EXPECT_EQ(started.load(), 1);
    EXPECT_GT(fetched.load(), 0);
    EXPECT_EQ(unsound.load(), 0);
    receiver->setRxHWFilterBW(widths[0]);
    EXPECT_EQ(receiver->getActualRxHWFilter(), widths[0]);
}

TEST_F(RemoteReceiverTest, AnUnreachableServerFailsTheStartWithinTheBound)
{
    auto unreachable = std::make_unique<RemoteTestServer>();
    unreachable->connect();
    RemoteReceiverHardware remote(unreachable->stream(unreachable->streamUids[0]));
    unreachable.reset(); // the port closes

    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(remote.prepareRXEngine(), 0);
    EXPECT_LT(timer.elapsed(), RemoteReceiverHardware::StartTimeoutMs);
    int count = -1;
    EXPECT_EQ(remote.getRXSamples(4, &count), nullptr);
    EXPECT_EQ(count, 0);
}

TEST_F(RemoteReceiverTest, AStreamWithoutARateIsRefusedWithoutATransfer)
{
    struct Case
    {
        const char* what;
        std::string rateMember; // in place of the stream's ,"sr":"48000"
    };
    const Case cases[] = {{"rate 0", ",\"sr\":\"0\""}, {"no rate", ""}};
    for (const Case& c : cases) {
        RemoteTestServer rateless;
        const std::string uid = rateless.streamUids[0];
        std::string json = rateless.streamJson(uid, rateless.channelizerUid, 145800000);
        const std::string rate = ",\"sr\":\"48000\"";
        json.replace(json.find(rate), rate.size(), c.rateMember);
        rateless.peer.setJsonReply("streams", "{\"streams\":[" + json + "]}");
        rateless.connect();
        RemoteStream* stream = rateless.stream(uid);
        ASSERT_NE(stream, nullptr) << c.what;
        // The server would deliver: only the missing rate can refuse the start.
        rateless.peer.setStream(rateless.rawPath(), heldStream(contextFrame(1024, 1, 145800000, 0, 0, 0)));

        RemoteReceiverHardware remote(stream);
        EXPECT_EQ(remote.prepareRXEngine(), 0) << c.what;
        EXPECT_EQ(rateless.peer.countPath(rateless.rawPath()), 0) << c.what;
        EXPECT_EQ(stream->currentState(), RemoteStream::Reset) << c.what; // never started
    }
}

// A server that lists thousands of gain stages: its receiver is still
// listed, without stages, so start-up asks no gain of it.
TEST_F(RemoteReceiverTest, AReceiverWithTooManyGainStagesIsListedWithoutThem)
{
    RemoteTestServer crowded;
    std::string stages;
    for (int i = 0; i < 3000; ++i)
        stages += (i > 0 ? "," : "") + std::string("{\"id\":\"") + std::to_string(i) +
                  "\",\"name\":\"G\",\"unit_name\":\"dB\",\"min\":\"0\",\"max\":\"9\",\"value\":\"1\"}";
    crowded.peer.setJsonReply("sources", "{\"sources\":[{\"UID\":\"" + crowded.channelizerUid +
                                             "\",\"name\":\"Canal\",\"Ctype\":\"Channelizer\",\"center\":"
                                             "\"145.8\",\"fmin\":\"144\",\"fmax\":\"146\",\"sr\":\"48000\","
                                             "\"stages\":[" +
                                             stages + "]}]}");
    crowded.connect();
    RemoteStream* stream = crowded.stream(crowded.streamUids[0]);
    ASSERT_NE(stream, nullptr);
    RemoteReceiverHardware remote(stream);
    ASSERT_NE(remote.source(), nullptr);
    EXPECT_STREQ(remote.getHardwareName(), "Canal");
    EXPECT_EQ(remote.getRxGainStageCount(), 0);
    crowded.peer.clearLog();
    EXPECT_EQ(remote.setRxGain(5.0f, 0), 0);
    EXPECT_TRUE(crowded.peer.paths().empty());
}

// A hostile stream: a frame of samples that are not numbers, and a trailer
// moving the centre to where no receiver can be. The engine gets finite
// samples and keeps the centre it had.
TEST_F(RemoteReceiverTest, AStreamsUnsoundValuesNeverReachTheEngine)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    FrameFields hostile;
    hostile.payload =
        floatPairs(std::vector<std::complex<float>>(1024, {nan, std::numeric_limits<float>::infinity()}));
    hostile.hasTrailer = true;
    hostile.trailer.marker = 2;
    hostile.trailer.centerHz = int64_t(1) << 62;
    hostile.trailer.rate = 48000;
    scriptHeldStream(contextFrame(1024, 1, 145810000, 0, 0, 0) + buildFrame(hostile) +
                     contextFrame(1024, 1, 145810000, 0, 0, 0));
    qRegisterMetaType<qlonglong>("qlonglong");
    QueuedSpy retuned(receiver.get(), &RemoteReceiverHardware::RemoteWasRetuned); // on the stream thread

    ASSERT_EQ(receiver->prepareRXEngine(), 1);
    int total = 0;
    bool finite = true;
    ASSERT_TRUE(waitFor([&] {
        int count = 0;
        auto* samples = static_cast<std::complex<float>*>(receiver->getRXSamples(4, &count));
        for (int i = 0; i < count; ++i)
            finite = finite && std::isfinite(samples[i].real()) && std::isfinite(samples[i].imag());
        total += count;
        std::free(samples);
        return total >= 3 * 1024;
    }));
    EXPECT_TRUE(finite);
    // The first context reaches this thread through the mailbox and then the
    // spy's queue, which one turn of events may not both serve; any later
    // delivery comes within an interval of the mailbox.
    ASSERT_TRUE(waitFor([&] { return retuned.count() > 0; }));
    serveEventsPast(int(2 * RadioContextTracker::FollowIntervalMs));
    ASSERT_EQ(retuned.count(), 1);
    EXPECT_EQ(retuned.at(0).at(0).toLongLong(), 145810000);
    EXPECT_EQ(receiver->getRxCenterFreq(), 145810000);
    receiver->finalizeRXEngine();
}

TEST_F(RemoteReceiverTest, AServerThatAnswersWithoutDataFailsTheStart)
{
    server.peer.setReply(server.rawPath(), Reply{404, "no"});
    EXPECT_EQ(receiver->prepareRXEngine(), 0);
}

TEST_F(RemoteReceiverTest, FetchEndsWhenTheStreamEndsOrFallsSilent)
{
    // The server sends six blocks and closes the transfer.
    StreamScript ending;
    for (int i = 0; i < 6; ++i)
        ending.pieces.push_back(iqFrame(std::vector<std::complex<float>>(1024, {0.2f, 0.2f})));
    server.peer.setStream(server.rawPath(), ending);
    ASSERT_EQ(receiver->prepareRXEngine(), 1);
    int count = 0;
    QElapsedTimer timer;
    timer.start();
    void* samples = receiver->getRXSamples(16, &count);
    EXPECT_EQ(count, 6 * 1024);
    std::free(samples);
    EXPECT_EQ(receiver->getRXSamples(16, &count), nullptr);
    EXPECT_EQ(count, 0);
    // The end of the stream ends both fetches: waiting out their bounds would take twice the bound.
    EXPECT_LT(timer.elapsed(), 2 * RemoteReceiverHardware::FetchTimeoutMs);
    receiver->finalizeRXEngine();

    // Held open but silent after one frame: a fetch gives up after its bound.
    StreamScript silent;
    silent.pieces = {iqFrame(std::vector<std::complex<float>>(1024, {0.2f, 0.2f}))};
    silent.holdOpen = true;
    server.peer.setStream(server.rawPath(), silent);
    ASSERT_EQ(receiver->prepareRXEngine(), 1);
    timer.restart();
    samples = receiver->getRXSamples(16, &count);
    EXPECT_EQ(count, 1024);
    std::free(samples);
    EXPECT_LT(timer.elapsed(), RemoteReceiverHardware::FetchTimeoutMs + kWaitBoundMs); // it gave up
}

// A server that lowers its rate while it streams: the blocks it sent before
// its report (the frame carrying the report among them) keep the old rate,
// those after it take the new one, and no fetch mixes the two, so that the
// engine works each at its own rate.
TEST_F(RemoteReceiverTest, AFetchTakesTheSamplesOfOneRateAndTellsIt)
{
    const auto frame = [](float value, bool reportsLowerRate) {
        FrameFields fields;
        fields.payload = floatPairs(std::vector<std::complex<float>>(1024, {value, 0.0f}));
        fields.hasTrailer = reportsLowerRate;
        fields.trailer.marker = 1;
        fields.trailer.centerHz = 145800000;
        fields.trailer.rate = 8000;
        return buildFrame(fields);
    };
    std::string frames;
    for (int i = 0; i < 6; ++i)
        frames += frame(0.5f, false);
    frames += frame(0.5f, true);
    for (int i = 0; i < 6; ++i)
        frames += frame(0.25f, false);
    StreamScript script;
    script.pieces = {frames};
    script.holdOpen = true;
    server.peer.setStream(server.rawPath(), script);

    ASSERT_EQ(receiver->prepareRXEngine(), 1);
    std::vector<std::pair<int, float>> fetched; // the rate and the value of each fetch
    int total = 0;
    ASSERT_TRUE(waitFor([&] {
        int count = 0;
        auto* samples = static_cast<std::complex<float>*>(receiver->getRXSamples(4, &count));
        if (samples != nullptr && count > 0) {
            const float value = samples[0].real();
            for (int i = 0; i < count; ++i)
                EXPECT_EQ(samples[i].real(), value) << "a fetch of two rates";
            fetched.emplace_back(receiver->fetchedSampleRate(), value);
            total += count;
        }
        std::free(samples);
        return total >= 13 * 1024;
    }));
    receiver->finalizeRXEngine();
    ASSERT_FALSE(fetched.empty());
    bool lowered = false;
    for (const auto& fetch : fetched) {
        lowered = lowered || fetch.first == 8000;
        EXPECT_EQ(fetch.first, lowered ? 8000 : 48000);
        EXPECT_EQ(fetch.second, lowered ? 0.25f : 0.5f);
    }
    EXPECT_TRUE(lowered);
}

// A server that lists 48 kS/s but drips one sample at a time, 0.9 s apart: a
// fetch returns what came within its own duration at the listed rate, not
// once it holds what it asked for (five blocks would take over an hour). The
// fetch runs on a thread of its own, as on the engine's; should it not return,
// the end of the stream ends it.
TEST_F(RemoteReceiverTest, AFetchReturnsWithinItsDurationHoweverSlowlyTheServerTrickles)
{
    server.peer.setStream(server.rawPath(), tricklingIqStream(900));
    ASSERT_EQ(receiver->prepareRXEngine(), 1);
    std::atomic<bool> fetched{false};
    int count = 0;
    std::thread engineThread([&] {
        std::free(receiver->getRXSamples(5, &count));
        fetched = true;
    });
    const bool returned = waitFor([&] { return fetched.load(); });
    if (!returned)
        server.peer.endStream(server.rawPath());
    engineThread.join();
    EXPECT_TRUE(returned) << "the fetch waited for the samples it asked for";
    EXPECT_GE(count, 1);
    EXPECT_LT(count, 5 * RemoteReceiverHardware::BlockSamples);
    receiver->finalizeRXEngine();
}

TEST_F(RemoteReceiverTest, DestroyingAStreamingReceiverStopsItsThreadFirst)
{
    scriptHeldStream(contextFrame(1024, 1, 145800000, 0, 0, 0));
    ASSERT_EQ(receiver->prepareRXEngine(), 1);
    RemoteStream* stream = server.stream(server.streamUids[0]);
    EXPECT_TRUE(stream->isReceiving());
    QElapsedTimer timer;
    timer.start();
    receiver.reset();
    EXPECT_LT(timer.elapsed(), RemoteReceiverHardware::StopTimeoutMs);
    EXPECT_EQ(stream->currentState(), RemoteStream::Finished);
}
