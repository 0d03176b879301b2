// The program as a new user hears it from a remote server: the executable given, on a
// private X server and a PulseAudio server of the benchmark's own (one null sink, the
// default), the fake remote server saved as the user's server and streaming a carrier
// at its centre, modulated by a 1 kHz tone, at the rate given. The user chooses the
// server's first receiver and switches RX A and RX B on ("Marche" on each); the sink's
// monitor is recorded from "Marche" on.
//
//   listen     (default) for the seconds given: prints the breaks (the sink's silence
//              of 5 ms or more once the sound has started), how many reached 100 ms,
//              the longest and the sound lost, and the program's log lines that told
//              of a device that took no audio or of audio discarded.
//   unplugged  the default sink is removed before "Marche" and another made the
//              default: the time from "Marche" to the tone heard on the new default.
//   restart    the sound server ends and starts again while the tone plays: the time
//              from its return to the tone heard again.
//   restarts   the same twelve times in a row, each once the tone plays again.
//   held       the sound server stops answering (SIGSTOP) before "Marche", is killed
//              8 s after it and started again: the time from its return to the tone.
//   late       no sound server at "Marche"; one starts 5 s after: the time from its
//              start to the tone.
// Each trial also says whether the program was still running at the end. The sound
// server is PulseAudio, or PipeWire's PulseAudio layer with TARNX_SOUND_SERVER=pipewire.
//
// Usage: bench_program_sound [rate=8000] [listen|unplugged|restart|restarts|held|late] [seconds=70]
// The program is the build's own, or the executable TARNX_PROGRAM names (another
// build's, to compare). Run from a build with the tests (the fake server and the
// program driver).

#include "tests/fixtures/fakeserver/FrameBuilder.h"
#include "tests/fixtures/fakeserver/SessionMessages.h"
#include "tests/hardware/RemoteTestServer.h"

#include "hardware/dbRemoteSDR.h"

#include "AmSignal.h"
#include "DrivenProgram.h"
#include "PrivateSoundServer.h"
#include "SoundCapture.h"
#include "ToneAnalysis.h"
#include "WaitFor.h"
#include "X11Session.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

constexpr int kShowTimeoutMs = 60000;
constexpr int kAudioRate = 48000;
constexpr float kSoundLevel = 0.01f;
constexpr float kQuietLevel = 0.001f;
constexpr long kBreakMs = 5;
constexpr long kLongBreakMs = 100;
// The tone heard again: this long without a break.
constexpr long kHeardMs = 400;
const char* const kOtherSink = "tarnx_other";

int fail(const char* what)
{
    std::fprintf(stderr, "bench_program_sound: %s\n", what);
    return 1;
}

// The carrier at the stream's centre, held open for as long as the program listens:
// one frame sent again and again on the clock, of whole periods of the tone and of
// whole milliseconds (at least 40, the fake server's pace at its finest), so that the
// tone goes on seamlessly.
fakeserver::StreamScript toneStream(int rate)
{
    fakeserver::StreamScript script;
    script.holdOpen = true;
    script.keepAliveMs = std::max(40, 1024 * 1000 / rate);
    std::vector<std::complex<float>> samples(static_cast<size_t>(qint64(rate) * script.keepAliveMs / 1000));
    for (size_t n = 0; n < samples.size(); ++n)
        samples[n] = amsignal::sample(long(n), rate, 0, 0.5);
    script.keepAlive = fakeserver::iqFrame(samples);
    return script;
}

// The server, saved in the program's personal database as a user saves it.
bool saveServer(const QString& folder, const RemoteTestServer& server)
{
    PersonalDatabase database(folder + QStringLiteral("/db/mylist.sqlite"));
    dbRemoteSDR row;
    return row.create(server.peer.host(), server.peer.port(),
                      QString::fromStdString(server.peer.publicKeyText()), QStringLiteral("ALICE"));
}

// Records the default sink's monitor until the tone plays without a break for a while;
// the milliseconds it took, or -1.
qint64 toneHeard(PrivateSoundServer& sound, int boundMs)
{
    QElapsedTimer clock;
    clock.start();
    SoundCapture monitor(sound.defaultSink() + QStringLiteral(".monitor"));
    if (!monitor.start())
        return -1;
    std::vector<float> heard;
    const bool met = waitFor(
        [&] {
            const std::vector<float> more = monitor.takeNew().left;
            heard.insert(heard.end(), more.begin(), more.end());
            return tone::longestUnbroken(heard, kQuietLevel, kAudioRate / 1000).size() >=
                   kHeardMs * kAudioRate / 1000;
        },
        boundMs);
    return met ? clock.elapsed() : -1;
}

// The tone heard again after the server came back (at its return, the clock starts):
// prints the time it took, or that it never came within the bound.
bool reportReturn(PrivateSoundServer& sound, DrivenProgram& program, const char* what)
{
    const qint64 heardMs = toneHeard(sound, kShowTimeoutMs);
    const bool alive = program.process().state() == QProcess::Running;
    std::printf("%s: the tone heard again %.1f s after the server's return%s; the program %s\n", what,
                double(heardMs) / 1000, heardMs < 0 ? " (never)" : "", alive ? "runs" : "has ended");
    std::fflush(stdout);
    return heardMs >= 0 && alive;
}

int toldLines(const QString& log)
{
    int told = 0;
    for (const QString& line : log.split('\n'))
        told += line.contains(QLatin1String("AudioOutput::run()")) &&
                (line.contains(QLatin1String("discarded")) ||
                 line.contains(QLatin1String("accepts no more data")));
    return told;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return fail(
            "usage: bench_program_sound <tarnx executable> [rate] [listen|unplugged|restart] [seconds]");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The program and the sound tools of this process play into it.
    PrivateSoundServer sound;
    QApplication app(argc, argv);
    const QString executable = qEnvironmentVariableIsSet("TARNX_PROGRAM")
                                   ? qEnvironmentVariable("TARNX_PROGRAM")
                                   : QStringLiteral(TARNX_EXECUTABLE);
    const int rate = argc > 1 ? std::max(1000, std::atoi(argv[1])) : 8000;
    const QString trial = argc > 2 ? QString::fromLatin1(argv[2]) : QStringLiteral("listen");
    const int seconds = argc > 3 ? std::max(1, std::atoi(argv[3])) : 70;
    if (!sound.start())
        return fail("the sound server did not start");

    // The program lists a server's channel streams as its receivers.
    RemoteTestServer server(1, rate);
    // The session carries the server's keep-alive messages, without which the program
    // takes the server for gone after a minute.
    fakeserver::StreamScript session;
    session.holdOpen = true;
    session.keepAlive = fakeserver::sessionFrame(fakeserver::aliveMessage());
    session.keepAliveMs = 10000;
    server.peer.setStream("sessions/datas", session);
    server.peer.setStream(server.rawPath(), toneStream(rate));

    X11Session x;
    QTemporaryDir folder;
    DrivenProgram program(x, folder.path());
    if (!x.running() || !folder.isValid())
        return fail("no X server or no temporary folder");
    if (!program.install(executable, QString()) || !saveServer(folder.path(), server))
        return fail("the program could not be installed");
    if (!program.start(program.file("program-output.txt")))
        return fail("the program did not start");
    const qulonglong dialog = program.waitForSelection(kShowTimeoutMs);
    if (dialog == 0)
        return fail("the receiver selection never showed");
    program.chooseFirstReceiver(dialog);
    if (program.waitForMainWindow(kShowTimeoutMs) == 0)
        return fail("the main window never showed its controls");

    if (trial == QLatin1String("unplugged") &&
        !(sound.loadNullSink(kOtherSink) && sound.setDefaultSink(kOtherSink) &&
          sound.unloadSink(PrivateSoundServer::kFirstSink)))
        return fail("the sink could not be replaced");
    if (trial == QLatin1String("held") && !sound.freeze(true))
        return fail("the sound server could not be held");
    if (trial == QLatin1String("late") && !sound.stop())
        return fail("the sound server did not stop");
    QElapsedTimer sinceMarche;
    sinceMarche.start();
    const QString failed = program.turnBothReceiversOn(
        QStringLiteral("Controller::run() local_context[0].rx_samplerate=%1").arg(rate), kShowTimeoutMs);
    if (!failed.isEmpty())
        return fail(qPrintable(failed));

    if (trial == QLatin1String("unplugged")) {
        const qint64 heardMs = toneHeard(sound, kShowTimeoutMs);
        std::printf(
            "%d S/s, default sink removed before \"Marche\": the tone heard %s %.1f s after \"Marche\"\n",
            rate, heardMs < 0 ? "never, waited" : "", double(sinceMarche.elapsed()) / 1000);
    } else if (trial == QLatin1String("restart")) {
        if (toneHeard(sound, kShowTimeoutMs) < 0)
            return fail("the tone was never heard");
        waitFor([] { return false; }, 3000);
        if (!sound.stop() || !sound.start())
            return fail("the sound server did not start again");
        const qint64 heardMs = toneHeard(sound, kShowTimeoutMs);
        std::printf(
            "%d S/s, sound server restarted while playing: the tone heard again %.1f s after its return%s\n",
            rate, double(heardMs) / 1000, heardMs < 0 ? " (never)" : "");
    } else if (trial == QLatin1String("restarts")) {
        constexpr int kRestarts = 12;
        if (toneHeard(sound, kShowTimeoutMs) < 0)
            return fail("the tone was never heard");
        for (int restart = 1; restart <= kRestarts; ++restart) {
            if (!sound.stop() || !sound.start())
                return fail("the sound server did not start again");
            const QByteArray what =
                QStringLiteral("%1 S/s, restart %2 of %3").arg(rate).arg(restart).arg(kRestarts).toLatin1();
            if (!reportReturn(sound, program, what.constData()))
                break;
        }
    } else if (trial == QLatin1String("held") || trial == QLatin1String("late")) {
        const bool held = trial == QLatin1String("held");
        waitFor([&] { return sinceMarche.elapsed() >= (held ? 8000 : 5000); }, 10000);
        if (!(held ? sound.kill() && sound.start() : sound.start()))
            return fail("the sound server did not start again");
        const QByteArray what =
            QString::fromLatin1(held ? "%1 S/s, server held at \"Marche\" then killed and started %2 s after"
                                     : "%1 S/s, no server at \"Marche\", one started %2 s after")
                .arg(rate)
                .arg(double(sinceMarche.elapsed()) / 1000, 0, 'f', 1)
                .toLatin1();
        reportReturn(sound, program, what.constData());
    } else {
        SoundCapture monitor(QString::fromLatin1(PrivateSoundServer::kFirstSink) +
                             QStringLiteral(".monitor"));
        const qint64 recordedFromMs = sinceMarche.elapsed();
        if (!monitor.start())
            return fail("the monitor could not be recorded");
        const std::vector<float> samples = monitor.leftUntil(
            [&] { return sinceMarche.elapsed() >= qint64(seconds) * 1000; }, seconds * 1000 + 10000);
        const tone::DropOuts heard =
            tone::dropOuts(samples, kSoundLevel, kQuietLevel, kBreakMs * kAudioRate / 1000,
                           kLongBreakMs * kAudioRate / 1000);
        const auto ms = [](long count) { return 1000.0 * double(count) / kAudioRate; };
        std::printf("%d S/s, RX A and RX B, %d s from \"Marche\": first sound %.0f ms; %ld breaks, %ld of "
                    "100 ms or more, ",
                    rate, seconds,
                    heard.firstSound < 0 ? -1.0 : ms(heard.firstSound) + double(recordedFromMs), heard.count,
                    heard.atLeast);
        if (heard.count > 0)
            std::printf("the longest %.0f ms at %.1f s, ", ms(heard.longest),
                        (ms(heard.longestAt) + double(recordedFromMs)) / 1000);
        std::printf("%.0f ms lost; %d log lines of a stalled device or audio discarded\n", ms(heard.total),
                    toldLines(program.log()));
    }
    x.requestClose(program.mainWindow());
    if (!program.exitsWithin(kShowTimeoutMs))
        return fail("the program did not end after its window closed");
    return 0;
}
