// The radio is heard whatever the sound server does. On the test program's own
// PulseAudio server, each fault a user meets while listening (the program's stream
// killed, its sink unloaded before "Marche" or while it plays, another sink made the
// default, the server restarted while a receiver plays and while a recording plays,
// the sink suspended and resumed) leaves the tone back on the default sink's monitor
// within a bound, the window's thread never held by the program for a second, the
// user told at most once that no device can play and once that it plays again, and
// a clean close.
#include "tests/engine/RawRfTestFiles.h"

#include "engine/audio/AudioOutput.h"
#include "engine/audio/PlaybackStall.h"

#include "AmSignal.h"
#include "ProgramLog.h"
#include "ServerEngineTest.h"

#include <functional>
#include <ostream>

namespace {

constexpr int kRate = 48000;
constexpr double kRecordingSeconds = 60;
const char* const kOtherSink = "tarnx_other";

struct FaultCase
{
    const char* name;
    bool playback; // a recording plays instead of the receiver
    // Before "Marche", and while the tone plays; false when the server refused.
    std::function<bool(PrivateSoundServer&)> beforeMarche;
    std::function<bool(WindowThread&, PrivateSoundServer&)> whilePlaying;
    // A server held up from before "Marche" until after it, its hold then ended: what
    // the channel does meanwhile.
    bool heldAtMarche = false;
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
    {"TheServerRestartedWhilePlaying", false, {}, restartTheServer},
    {"TheServerRestartedDuringAPlayback", true, {}, restartTheServer},
    // Not a fault a user names, but one a sound server can have: it stops answering.
    {"TheServerHeldUpAtMarche",
     false,
     [](PrivateSoundServer& server) { return server.freeze(true); },
     {},
     true},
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
    startEngine(kRate);
    if (HasFatalFailure())
        return;
    if (fault.beforeMarche)
        ASSERT_TRUE(fault.beforeMarche(server()));
    listen();
    if (HasFatalFailure())
        return;
    if (fault.heldAtMarche) {
        // Longer than an opening may take: the channel and its display go on meanwhile.
        const int shown = displayedBlocks();
        QElapsedTimer clock;
        clock.start();
        const bool going =
            window.serve([&] { return clock.elapsed() > 8000 && displayedBlocks() > shown + 20; });
        ASSERT_TRUE(server().freeze(false));
        EXPECT_TRUE(going) << "the channel stopped with its sound: " << displayedBlocks() - shown
                           << " blocks shown";
    }
    ASSERT_TRUE(toneHeardOnTheDefaultSink()) << "the tone was never heard";
    if (fault.whilePlaying) {
        ASSERT_TRUE(fault.whilePlaying(window, server()));
        EXPECT_TRUE(toneHeardOnTheDefaultSink())
            << "the tone did not come back on " << server().defaultSink().toStdString();
    }
    EXPECT_LT(window.longestMs(), 1000) << "the program held the window's thread";

    const int cannotPlay = logLines(QStringLiteral("audio is discarded"));
    EXPECT_LE(cannotPlay, 1) << ProgramLog::text().toStdString();
    EXPECT_EQ(logLines(QStringLiteral("the sound output plays again")), cannotPlay)
        << ProgramLog::text().toStdString();

    EXPECT_TRUE(engine->shutdown());
    EXPECT_TRUE(engine->audioOutput->isFinished());
    EXPECT_EQ(logLines(QStringLiteral("its thread is left")), 0);
}

INSTANTIATE_TEST_SUITE_P(Faults, SoundServerFaults, ::testing::ValuesIn(kFaults),
                         [](const ::testing::TestParamInfo<FaultCase>& info) { return info.param.name; });

} // namespace
