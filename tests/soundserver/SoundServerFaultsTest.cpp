// The radio is heard whatever the sound server does. On the test program's own sound
// server (PulseAudio, or PipeWire's PulseAudio layer), each fault a user meets while
// listening (the program's stream killed, its sink unloaded before "Marche" or while
// it plays, another sink made the default, the server restarted before "Marche",
// while a receiver plays and while a recording plays, restarted twenty times in a
// row, the sink suspended and resumed, no server when the engine starts) and each
// state of a server that stops answering (held up at "Marche" then let go on, or
// killed and started again; held past the sound library's request timeout; held up
// while playing, then killed and started again) leaves the process alive, the tone
// back on the default sink's monitor within a bound, the window's thread never held
// by the program for a second, the user told at most once per outage that no device
// can play and once that it plays again, and a clean close.
#include "tests/engine/RawRfTestFiles.h"

#include "engine/audio/AudioOutput.h"
#include "engine/audio/PlaybackStall.h"
#include "engine/audio/SoundServerLoop.h"

#include "AmSignal.h"
#include "ProgramLog.h"
#include "ServerEngineTest.h"

#include <algorithm>
#include <functional>
#include <ostream>

namespace {

constexpr int kRate = 48000;
constexpr double kRecordingSeconds = 60;
const char* const kOtherSink = "tarnx_other";

using ServerAction = std::function<bool(PrivateSoundServer&)>;
using ServerActionWhileServing = std::function<bool(WindowThread&, PrivateSoundServer&)>;

struct FaultCase
{
    const char* name;
    bool playback; // a recording plays instead of the receiver
    // Before "Marche", and while the tone plays; false when the server refused.
    ServerAction beforeMarche;
    ServerActionWhileServing whilePlaying;
    // A server that does not answer (held up, or not started) from before "Marche"
    // until this long after it (0: none), then ended by endOutage: the channel and its
    // display go on meanwhile.
    int outageMs = 0;
    ServerAction endOutage = {};
    // Before the engine starts (its output then finds no device).
    ServerAction beforeEngine = {};
    // The server restarted this many times in a row, each once the program plays on it
    // again.
    int restartsInARow = 0;
    // The times the sound goes and comes back.
    int outages() const { return std::max(1, restartsInARow) + (outageMs > 0 && whilePlaying ? 1 : 0); }
};

void PrintTo(const FaultCase& c, std::ostream* os)
{
    *os << c.name;
}

class SoundServerFaults : public ServerEngineTest, public ::testing::WithParamInterface<FaultCase>
{
protected:
    // "Marche", or the recording played (RX A on).
    void listen()
    {
        if (!GetParam().playback) {
            turnOn();
            return;
        }
        const QString file = dir.file(QStringLiteral("tone.orvex"));
        writeFile(file, recordingOf(kRate, 4096, kRecordingSeconds, 145e6,
                                    [](long n) { return amsignal::sample(n, kRate, kCarrierHz, 0.5); }));
        bool playing = false;
        window.call([&] { playing = engine->playRFFile(file); });
        ASSERT_TRUE(playing);
        ASSERT_TRUE(window.serve([this] { return engine->engineState() == 4 && engine->channelOn[0]; }));
    }
};

bool restartTheServer(WindowThread& window, PrivateSoundServer& server)
{
    return window.run([&] { return server.stop() && server.start(); });
}

bool holdUp(PrivateSoundServer& server)
{
    return server.freeze(true);
}

bool letGoOn(PrivateSoundServer& server)
{
    return server.freeze(false);
}

bool killAndStartAgain(PrivateSoundServer& server)
{
    return server.kill() && server.start();
}

// Serves the window for ms.
void serveFor(WindowThread& window, int ms)
{
    QElapsedTimer clock;
    clock.start();
    window.serve([&] { return clock.elapsed() > ms; }, ms + 1000);
}

// The sound library fails a request its server has not answered within 30 s.
constexpr int kPastTheRequestTimeoutMs = 35000;

const FaultCase kFaults[] = {
    {"TheProgramsStreamKilled",
     false,
     {},
     [](WindowThread&, PrivateSoundServer& server) {
         const QStringList streams = server.streams();
         return streams.size() == 1 && server.killStream(streams.first());
     }},
    {"TheDefaultSinkUnloadedBeforeMarche",
     false,
     [](PrivateSoundServer& server) {
         return server.loadNullSink(kOtherSink) && server.setDefaultSink(kOtherSink) &&
                server.unloadSink(PrivateSoundServer::kFirstSink);
     },
     {}},
    {"TheSinkUnloadedWhilePlaying",
     false,
     {},
     [](WindowThread&, PrivateSoundServer& server) {
         return server.loadNullSink(kOtherSink) && server.unloadSink(PrivateSoundServer::kFirstSink);
     }},
    {"ASecondSinkMadeDefaultWhilePlaying",
     false,
     {},
     [](WindowThread&, PrivateSoundServer& server) {
         return server.loadNullSink(kOtherSink) && server.setDefaultSink(kOtherSink);
     }},
    {"TheServerRestartedBeforeMarche",
     false,
     [](PrivateSoundServer& server) { return server.stop() && server.start(); },
     {}},
    {"TheServerRestartedWhilePlaying", false, {}, restartTheServer},
    {"TheServerRestartedDuringAPlayback", true, {}, restartTheServer},
    {"TheServerRestartedTwentyTimesWhilePlaying", false, {}, {}, 0, {}, {}, 20},
    // Not a fault a user names, but one a sound server can have: it stops answering.
    {"TheServerHeldUpAtMarche", false, holdUp, {}, 8000, letGoOn},
    {"TheServerHeldUpAtMarcheThenKilledAndStartedAgain", false, holdUp, {}, 8000, killAndStartAgain},
    {"TheServerHeldPastTheRequestTimeoutThenRestarted", false, holdUp, restartTheServer,
     kPastTheRequestTimeoutMs, letGoOn},
    {"TheServerHeldUpWhilePlayingThenKilledAndStartedAgain",
     false,
     {},
     [](WindowThread& window, PrivateSoundServer& server) {
         if (!holdUp(server))
             return false;
         serveFor(window, 6000);
         return window.run([&] { return killAndStartAgain(server); });
     }},
    {"NoServerWhenTheEngineStartsThenOneStarted",
     false,
     {},
     {},
     5000,
     [](PrivateSoundServer& server) { return server.reset(); },
     [](PrivateSoundServer& server) { return server.stop(); }},
    {"TheSinkSuspendedThenResumed",
     false,
     {},
     [](WindowThread& window, PrivateSoundServer& server) {
         if (!server.suspendSink(PrivateSoundServer::kFirstSink, true))
             return false;
         // Long enough for the output to take the sink as stopped.
         QElapsedTimer clock;
         clock.start();
         window.serve([&] { return clock.elapsed() > PlaybackStall::kServerLatencyMs + 1000; },
                      int(PlaybackStall::kServerLatencyMs) + 2000);
         return server.suspendSink(PrivateSoundServer::kFirstSink, false);
     }},
};

TEST_P(SoundServerFaults, TheToneComesBackWithoutHoldingTheWindow)
{
    const FaultCase& fault = GetParam();
    if (fault.beforeEngine)
        ASSERT_TRUE(fault.beforeEngine(server()));
    startEngine(kRate, false, !fault.beforeEngine);
    if (HasFatalFailure())
        return;
    if (fault.beforeMarche)
        ASSERT_TRUE(fault.beforeMarche(server()));
    listen();
    if (HasFatalFailure())
        return;
    if (fault.outageMs > 0) {
        // Longer than an opening may take: the channel and its display go on meanwhile.
        const int shown = displayedBlocks();
        QElapsedTimer clock;
        clock.start();
        const bool going = window.serve(
            [&] { return clock.elapsed() > fault.outageMs && displayedBlocks() > shown + 20; },
            fault.outageMs + kWaitBoundMs);
        ASSERT_TRUE(window.run([&] { return fault.endOutage(server()); }));
        EXPECT_TRUE(going) << "the channel stopped with its sound: " << displayedBlocks() - shown
                           << " blocks shown";
    }
    qint64 soundMs = -1;
    ASSERT_TRUE(toneHeardOnTheDefaultSink(&soundMs)) << "the tone was never heard";
    RecordProperty("firstSoundMs", int(soundMs));
    for (int restart = 0; restart < fault.restartsInARow; ++restart)
        ASSERT_TRUE(serveUntilProgramStream(true) && restartTheServer(window, server())) << "restart " << restart;
    if (fault.restartsInARow > 0)
        EXPECT_TRUE(toneHeardOnTheDefaultSink(&soundMs)) << "the tone did not come back after the last restart";
    if (fault.whilePlaying) {
        ASSERT_TRUE(fault.whilePlaying(window, server()));
        EXPECT_TRUE(toneHeardOnTheDefaultSink(&soundMs))
            << "the tone did not come back on " << server().defaultSink().toStdString();
        RecordProperty("soundBackMs", int(soundMs));
    }
    EXPECT_LT(window.longestMs(), 1000) << "the program held the window's thread";

    const int cannotPlay = logLines(QStringLiteral("audio is discarded"));
    EXPECT_LE(cannotPlay, fault.outages()) << ProgramLog::text().toStdString();
    EXPECT_EQ(logLines(QStringLiteral("the sound output plays again")), cannotPlay)
        << ProgramLog::text().toStdString();

    EXPECT_TRUE(engine->shutdown());
    EXPECT_TRUE(engine->audioOutput->isFinished());
    EXPECT_EQ(logLines(QStringLiteral("its thread is left")), 0);
}

INSTANTIATE_TEST_SUITE_P(Faults, SoundServerFaults, ::testing::ValuesIn(kFaults),
                         [](const ::testing::TestParamInfo<FaultCase>& info) { return info.param.name; });

// Between a server's going and coming, the output looks for a device at its pace, but
// lists the devices again only once the sound system has changed (each listing reloads
// ALSA's configuration); and a server that came back well before "Marche" is played
// on at "Marche", with nothing told.
using SoundServerAway = ServerEngineTest;

TEST_F(SoundServerAway, NoServerTheDevicesAreListedOnceUntilOneAnswers)
{
    ASSERT_TRUE(server().stop());
    startEngine(kRate, false, false);
    if (HasFatalFailure())
        return;
    turnOn();
    if (HasFatalFailure())
        return;
    const AudioOutput& output = *engine->audioOutput;
    ASSERT_TRUE(window.serve([&] { return output.firstLooks() >= 1; })) << "the devices were never listed";
    // Past the output's looks at its backing-off pace, and Qt's engine's tries to connect.
    serveFor(window, 10000);
    EXPECT_EQ(output.firstLooks(), 1);
    ASSERT_TRUE(window.run([&] { return server().reset(); }));
    EXPECT_TRUE(toneHeardOnTheDefaultSink()) << "the tone was never heard";
}

TEST_F(SoundServerAway, AServerBackBeforeMarcheIsPlayedOnWithNothingTold)
{
    startEngine(kRate);
    if (HasFatalFailure())
        return;
    const unsigned changes = SoundServerLoop::changes();
    ASSERT_TRUE(restartTheServer(window, server()));
    // Qt's engine has given the connection up and connected again, and the output has
    // followed both, a while ago (its pause after them is half a second).
    const AudioOutput& output = *engine->audioOutput;
    ASSERT_TRUE(window.serve([&] {
        const unsigned followed = output.serverChangesFollowed();
        return followed >= changes + 2 && followed == SoundServerLoop::changes();
    }));
    serveFor(window, 2000);
    turnOn();
    if (HasFatalFailure())
        return;
    EXPECT_TRUE(toneHeardOnTheDefaultSink()) << "the tone was never heard";
    EXPECT_EQ(logLines(QStringLiteral("audio is discarded")), 0) << ProgramLog::text().toStdString();
}

} // namespace
