// The program as a user runs it, measured: the release executable on a private
// X server with the synthetic receiver at 2.048 MS/s, RX A and RX B switched
// on, RX A's spectrum and waterfall shown and RX B's display fed behind its
// tab, for 60 s. Prints the CPU the program used as a share of one core and
// its resident memory at 10 s and at 60 s (targets: under 14 % of one core, no
// growth between the two beyond the heap's own noise of a megabyte).
//
// Run from a release build (with the tests, for the synthetic receiver):
// build/release/bench/bench_program

#include "DrivenProgram.h"
#include "ProcessStats.h"
#include "WaitFor.h"
#include "X11Session.h"

#include <QGuiApplication>
#include <QTemporaryDir>

#include <cstdio>

namespace {

constexpr int ShowTimeoutMs = 60000;
constexpr int FirstMarkS = 10;
constexpr int LastMarkS = 60;
constexpr double TargetCpuPercent = 14.0;
constexpr double GrowthNoiseMiB = 1.0;

void serveEventsFor(int ms)
{
    waitFor([] { return false; }, ms);
}

bool fail(const char* what)
{
    std::fprintf(stderr, "bench_program: %s\n", what);
    return false;
}

// Both receivers on at 2.048 MS/s, RX A's tab shown again.
bool receiveOnBothChannels(DrivenProgram& program)
{
    const qulonglong dialog = program.waitForSelection(ShowTimeoutMs);
    if (dialog == 0)
        return fail("the receiver selection never showed");
    program.chooseFirstReceiver(dialog, true);
    if (program.waitForMainWindow(ShowTimeoutMs) == 0)
        return fail("the main window never showed its controls");

    const QString failed = program.turnBothReceiversOn(
        "Controller::run() local_context[0].rx_samplerate=2048000", ShowTimeoutMs);
    if (!failed.isEmpty())
        return fail(qPrintable(failed));
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);

    X11Session x;
    QTemporaryDir folder;
    DrivenProgram program(x, folder.path());
    if (!x.running() || !folder.isValid())
        return fail("no X server or no temporary folder"), 1;
    if (!program.install(TARNX_EXECUTABLE, TARNX_SYNTHETIC_DRIVER))
        return fail("the program could not be copied"), 1;
    // Only the figures go to this program's output.
    if (!program.start(program.file("program-output.txt")))
        return fail("the program did not start"), 1;
    if (!receiveOnBothChannels(program))
        return 1;

    const long pid = long(program.process().processId());
    const ProcessStats::Usage start = ProcessStats::usageOf(pid);
    serveEventsFor(FirstMarkS * 1000);
    const ProcessStats::Usage first = ProcessStats::usageOf(pid);
    serveEventsFor((LastMarkS - FirstMarkS) * 1000);
    const ProcessStats::Usage last = ProcessStats::usageOf(pid);
    if (program.process().state() != QProcess::Running || last.cpuSeconds < 0)
        return fail("the program ended while measured"), 1;

    std::printf("program: synthetic receiver at 2048000 S/s, RX A and RX B on, RX A's display shown\n");
    std::printf("CPU  0-%2d s: %5.1f %% of one core\n", FirstMarkS,
                100.0 * (first.cpuSeconds - start.cpuSeconds) / FirstMarkS);
    const double cpuPercent = 100.0 * (last.cpuSeconds - first.cpuSeconds) / (LastMarkS - FirstMarkS);
    std::printf("CPU %2d-%2d s: %5.1f %% of one core (target: under %.0f %%)  %s\n", FirstMarkS, LastMarkS,
                cpuPercent, TargetCpuPercent, cpuPercent < TargetCpuPercent ? "met" : "NOT MET");
    std::printf("resident memory at %2d s: %7.1f MiB\n", FirstMarkS, first.residentKiB / 1024.0);
    const double growthMiB = (last.residentKiB - first.residentKiB) / 1024.0;
    std::printf("resident memory at %2d s: %7.1f MiB (growth %+.1f MiB; target: none, within %.0f MiB)  %s\n",
                LastMarkS, last.residentKiB / 1024.0, growthMiB, GrowthNoiseMiB,
                growthMiB <= GrowthNoiseMiB ? "met" : "NOT MET");

    x.requestClose(program.mainWindow());
    if (!program.exitsWithin(ShowTimeoutMs))
        return fail("the program did not end after its window closed"), 1;
    return 0;
}
