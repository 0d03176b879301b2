/*
 * Implements the fixture declared in ServerEngineTest.h. One private PulseAudio server serves the
 * whole program: a global test environment starts it before the first test and releases it after
 * the last, and each test's SetUp asks it to reset first. startEngine builds the test receiver,
 * the Controller and the AM demodulators. turnOn and the listening helpers then run their checks
 * on the window's thread through window.serve, polling until a condition holds or the wait runs
 * out. TearDown shuts the engine down before it is destroyed.
 */
#include "ServerEngineTest.h"

#include "engine/VisuFifo.h"
#include "engine/audio/AudioOutput.h"

#include "AmSignal.h"
#include "ProgramLog.h"
#include "SoundCapture.h"
#include "ToneAnalysis.h"

#include <QElapsedTimer>
#include <QMutexLocker>

namespace {

// 0.4 s of the tone without a break.
constexpr double kHeardSeconds = 0.4;

// The one pointer the environment and every fixture share; it is empty before the environment's
// SetUp and after its TearDown.
std::unique_ptr<PrivateSoundServer>& theServer()
{
    static std::unique_ptr<PrivateSoundServer> server;
    return server;
}

// The server, started before any test (and so before Qt's sound system is first used,
// which then talks to it) and stopped after the last.
class ServerEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        theServer() = std::make_unique<PrivateSoundServer>();
        ASSERT_TRUE(theServer()->start()) << "PulseAudio did not start";
    }
    void TearDown() override { theServer().reset(); }
};

// Registering during static initialisation lets gtest run this SetUp before the first test; gtest
// owns the environment from then on.
const ::testing::Environment* const kServerEnvironment =
    ::testing::AddGlobalTestEnvironment(new ServerEnvironment);

} // namespace

PrivateSoundServer& ServerEngineTest::server()
{
    return *theServer();
}

void ServerEngineTest::SetUp()
{
    // theServer() is tested first, so a server that failed to start fails here instead of being
    // dereferenced in server().
    ASSERT_TRUE(theServer() && server().reset()) << "the test's PulseAudio server does not answer";
    ProgramLog::capture();
}

void ServerEngineTest::TearDown()
{
    if (engine)
        engine->shutdown();
    engine.reset();
}

void ServerEngineTest::startEngine(int rate, bool bothChannels, bool serverAnswers)
{
    channels = bothChannels ? 2 : 1;
    receiver = std::make_unique<ControllerTestReceiver>(rate);
    receiver->toneOffsetHz = kCarrierHz;
    receiver->amDepth = 0.5;
    engine = std::make_unique<Controller>(QString());
    // Without a server that answers, the device the engine chose is left unchecked.
    if (serverAnswers)
        ASSERT_EQ(engine->audioOutput->deviceName(), QString(PrivateSoundServer::kFirstSink));
    engine->setReceiverHardware(receiver.get());
    engine->startEngine();
    for (int channel = 0; channel < channels; ++channel) {
        engine->installDemodulator(&am[channel], channel);
        ASSERT_EQ(engine->setRxOffset(kCarrierHz, channel), 1);
    }
}

void ServerEngineTest::turnOn()
{
    window.call([this] {
        for (int channel = 0; channel < channels; ++channel)
            engine->turnChannelOn(channel);
    });
    ASSERT_TRUE(window.serve([this] { return engine->engineState() == 1; }));
}

bool ServerEngineTest::toneHeardOnTheDefaultSink(qint64* firstSoundMs)
{
    QElapsedTimer clock;
    clock.start();
    SoundCapture capture(server().defaultSink() + QStringLiteral(".monitor"));
    if (!capture.start())
        return false;
    // Only the rate is used from this first take; its samples are not kept.
    const int rate = capture.takeNew().rate;
    std::vector<float> recorded;
    tone::UnbrokenWatch watch(tone::kDropOutLevel, rate / 1000);
    qint64 soundMs = -1;
    const bool heard = window.serve([&] {
        const std::vector<float> more = capture.takeNew().left;
        recorded.insert(recorded.end(), more.begin(), more.end());
        if (soundMs < 0 && tone::activeSection(recorded, 0.01f, 0).size() > 0)
            soundMs = clock.elapsed();
        const tone::Span unbroken = watch.update(recorded);
        // At 48 kHz, 0.4 s is 19200 unbroken samples, and that span must also carry the tone above
        // 0.05.
        return unbroken.size() >= long(kHeardSeconds * rate) &&
               tone::typicalToneAmplitude(tone::slice(recorded, unbroken.begin, unbroken.end), rate,
                                          amsignal::kToneHz) > 0.05;
    });
    if (firstSoundMs != nullptr)
        *firstSoundMs = soundMs;
    return heard;
}

bool ServerEngineTest::serveUntilProgramStream(bool on)
{
    QElapsedTimer asked;
    // Starting at !on keeps the first poll from passing before the server has been asked.
    bool streams = !on;
    return window.serve([&] {
        // asked is invalid on the first poll, so the server is asked at once, then at most every
        // 200 ms.
        if (!asked.isValid() || asked.elapsed() >= 200) {
            asked.start();
            streams = !server().streams().isEmpty();
        }
        return streams == on;
    });
}

int ServerEngineTest::displayedBlocks() const
{
    // blockCount is read under the fifo's own mutex.
    QMutexLocker locker(engine->fullband_visu_fifo->mutex.get());
    return engine->fullband_visu_fifo->blockCount;
}

int ServerEngineTest::logLines(const QString& text)
{
    return ProgramLog::text().count(text);
}
