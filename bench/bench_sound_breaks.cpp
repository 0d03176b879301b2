// The sound as a listener hears it in the first minute after "Marche", for each receiver
// of the sound tests' rate table (tests/sound/ReceiverRatesSoundTest.cpp): receivers
// behind the driver interface from 8 kS/s to 2.048 MS/s, a remote server's stream at
// 8 kS/s and a raw-RF recording played at 8 kS/s, with RX A alone and with both
// channels, each on an AM carrier whose 1 kHz tone the channels hear. The engine plays
// into a null sink of a PulseAudio server of the benchmark's own, left idle before each
// "Marche" as a desktop's sink is, and recorded from its monitor from "Marche" on.
//
// Prints per receiver: the time to the first sound; the breaks (the sink's silence of
// 5 ms or more once the sound has started), how many reached 100 ms, the longest and
// the sound they lost in all; the blocks the bound on the sound's delay dropped (a jump,
// not a silence); how often the device ran out of audio (each time followed by a lead of
// silence); how often the sound device was opened; and the lines that told of a stopped
// device or of audio discarded.
//
// Usage: bench_sound_breaks [seconds=60] [names...]
// Names select the receivers whose name holds one of them (all when none).

#include "tests/engine/RawRfTestFiles.h"
#include "tests/fixtures/fakeserver/FrameBuilder.h"
#include "tests/fixtures/fakeserver/SessionMessages.h"
#include "tests/hardware/RemoteTestServer.h"
#include "tests/sound/ReceiverRateTable.h"

#include "engine/Controller.h"
#include "engine/MultiSDR.h"
#include "engine/audio/AudioOutput.h"
#include "engine/demod/AMDemodulator.h"
#include "hardware/RemoteReceiverHardware.h"

#include "AmSignal.h"
#include "ControllerTestReceiver.h"
#include "PrivateSoundServer.h"
#include "ProgramLog.h"
#include "SoundCapture.h"
#include "TempWorkDir.h"
#include "ToneAnalysis.h"
#include "WaitFor.h"

#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include <unistd.h>

namespace {

using soundrates::Receiver;
using soundrates::Source;

constexpr int kCarrierHz = 2000;
constexpr double kDepth = 0.5;
constexpr int kServerBlock = 1024;
constexpr int kRecordedBlock = 4096;
// How long a sink left idle takes to render ahead by its whole latency again.
constexpr int kIdleMs = 3000;
constexpr float kSoundLevel = 0.01f;
constexpr float kQuietLevel = 0.001f;
constexpr long kBreakMs = 5;
constexpr long kLongBreakMs = 100;

std::complex<float> carrier(long n, int rate)
{
    return amsignal::sample(n, rate, kCarrierHz, kDepth);
}

fakeserver::StreamScript serverStream(int rate, double seconds)
{
    return fakeserver::pacedIqStream(rate, long(seconds * rate), kServerBlock,
                                     [rate](long n) { return carrier(n, rate); });
}

int logLines(const QString& text)
{
    return ProgramLog::text().count(text);
}

// The output's lines that told of audio it discarded (a device that stopped taking it,
// or none that could play).
int toldDiscards()
{
    int told = 0;
    for (const QString& message : ProgramLog::messages())
        told += message.startsWith(QLatin1String("AudioOutput::run()")) &&
                message.contains(QLatin1String("discarded"));
    return told;
}

bool selected(const Receiver& receiver, const QStringList& names)
{
    if (names.isEmpty())
        return true;
    for (const QString& name : names)
        if (QString::fromLatin1(receiver.name).contains(name))
            return true;
    return false;
}

// Where the figures go: the standard output the program was given (what the libraries
// print goes elsewhere).
FILE* figures = stdout;

// One receiver from "Marche" on for seconds; false when it could not be set up.
bool measure(const Receiver& r, int seconds)
{
    TempWorkDir dir;
    ProgramLog::capture();
    std::unique_ptr<RemoteTestServer> server;
    std::unique_ptr<ReceiverHardware> receiver;
    const double sourceSeconds = seconds + 30;
    if (r.source == Source::Server) {
        server = std::make_unique<RemoteTestServer>(1, r.rate);
        server->connect();
        // The session carries the server's keep-alive messages, without which the
        // program takes the server for gone after a minute.
        fakeserver::StreamScript session;
        session.holdOpen = true;
        session.keepAlive = fakeserver::sessionFrame(fakeserver::aliveMessage());
        session.keepAliveMs = 10000;
        server->peer.setStream("sessions/datas", session);
        server->peer.setStream(server->rawPath(), serverStream(r.rate, sourceSeconds));
        receiver = std::make_unique<RemoteReceiverHardware>(server->stream(server->streamUids[0]));
    } else {
        auto driver = std::make_unique<ControllerTestReceiver>(r.rate);
        driver->toneOffsetHz = kCarrierHz;
        driver->amDepth = kDepth;
        receiver = std::move(driver);
    }
    AMDemodulator am[2];
    auto engine = std::make_unique<Controller>(QString());
    engine->setReceiverHardware(receiver.get());
    engine->startEngine();
    const int channels = r.bothChannels ? 2 : 1;
    for (int channel = 0; channel < channels; ++channel) {
        engine->installDemodulator(&am[channel], channel);
        if (engine->setRxOffset(kCarrierHz, channel) != 1)
            return false;
    }
    const QString file = dir.file(QStringLiteral("tone.orvex"));
    if (r.source == Source::Recording)
        writeFile(file, recordingOf(r.rate, kRecordedBlock, sourceSeconds, 145e6,
                                    [&](long n) { return carrier(n, r.rate); }));
    // The sink idles; "Marche", and the listener records from then on.
    serveEventsPast(kIdleMs);
    QElapsedTimer sinceMarche;
    sinceMarche.start();
    if (r.source == Source::Recording) {
        if (!engine->playRFFile(file) || !waitFor([&] { return engine->engineState() == 4; }))
            return false;
        if (r.bothChannels)
            engine->turnChannelOn(1);
    } else {
        for (int channel = 0; channel < channels; ++channel)
            engine->turnChannelOn(channel);
    }
    const qint64 recordedFromMs = sinceMarche.elapsed();
    SoundCapture monitor(QString::fromLatin1(PrivateSoundServer::kFirstSink) + QStringLiteral(".monitor"));
    if (!monitor.start())
        return false;
    std::vector<float> samples = monitor.leftUntil(
        [&] { return sinceMarche.elapsed() >= qint64(seconds) * 1000; }, seconds * 1000 + 5000);
    const qint64 dropped = engine->multiSdr->blocksDroppedForDelay();
    const qint64 runsDry = engine->audioOutput->runsDry();
    engine->shutdown();
    engine.reset();
    const int rate = 48000;
    samples.resize(std::min(samples.size(), size_t((seconds * 1000 - recordedFromMs) * rate / 1000)));
    const tone::DropOuts heard =
        tone::dropOuts(samples, kSoundLevel, kQuietLevel, kBreakMs * rate / 1000, kLongBreakMs * rate / 1000);
    const auto ms = [rate](long samplesCount) { return 1000.0 * double(samplesCount) / rate; };
    const double firstSoundMs = heard.firstSound < 0 ? -1 : ms(heard.firstSound) + double(recordedFromMs);
    std::fprintf(figures, "%-16s %8.0f %7ld %7ld %9.0f %9.0f %6lld %6lld %8d %6d\n", r.name, firstSoundMs,
                 heard.count, heard.atLeast, ms(heard.longest), ms(heard.total),
                 static_cast<long long>(dropped), static_cast<long long>(runsDry),
                 logLines(QStringLiteral("periodSize:")), toldDiscards());
    std::fflush(figures);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Before Qt's sound system is first used: it plays into this server.
    PrivateSoundServer sound;
    QApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 60;
    QStringList names;
    for (int i = 2; i < argc; ++i)
        names << QString::fromLocal8Bit(argv[i]);
    if (!sound.start()) {
        std::fprintf(stderr, "bench_sound_breaks: PulseAudio did not start\n");
        return 1;
    }
    // The libraries' own printing (the server client's) goes to the standard error.
    figures = fdopen(dup(STDOUT_FILENO), "w");
    dup2(STDERR_FILENO, STDOUT_FILENO);
    std::fprintf(figures, "the first %d s after \"Marche\", heard on the null sink's monitor\n", seconds);
    std::fprintf(figures, "%-16s %8s %7s %7s %9s %9s %6s %6s %8s %6s\n", "receiver", "first ms", "breaks",
                 ">=100ms", "longest", "lost ms", "drops", "dry", "openings", "told");
    int failures = 0;
    for (const Receiver& r : soundrates::kReceivers) {
        if (!selected(r, names))
            continue;
        if (!measure(r, seconds)) {
            std::fprintf(figures, "%-16s could not be set up\n", r.name);
            ++failures;
        }
    }
    return failures == 0 ? 0 : 1;
}
