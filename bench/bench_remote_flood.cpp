// The program as a user meets a remote server that floods it: the executable on a
// private X server, the tests' fake server typed into the receiver selection
// dialog's "Remote Beamhost" form and its receiver chosen, "Marche" on RX A, then
// one row, each in a program and a server of its own:
//
//   markup band name  the server's band list holds a band named <img src="PIPE">,
//                     PIPE a named pipe; the band's tip is shown from the band box.
//                     Prints whether anything opened the pipe (target: never) and
//                     where a picture of the tip was saved (its text cannot be
//                     read from outside: it is for the eye).
//   alternating rate  30 s of I/Q frames whose rate alternates 250000 / 2048000 S/s
//                     at every frame, each frame sent when due at its own rate.
//   one-bin spectrum  30 s of spectrum lines of one bin, back to back (the user
//                     starts the stream with ">" in the "Remote Spectrum" tab).
//
// The last two print whether the window asks for a window manager's pings
// (_NET_WM_PING in its WM_PROTOCOLS), the longest time it took to answer one (one
// every 100 ms) and how many it answered (target: every one within 1 s), its resident memory before and after
// the row (target: within 100 MiB of where it started) and the growth of its log (target: under 100 KB).
//
// Run from a release build with the tests: build/release/bench/bench_remote_flood
// [band|rate|spectrum] (one row only when named).

#include "tests/fixtures/fakeserver/FrameBuilder.h"
#include "tests/fixtures/fakeserver/SessionMessages.h"
#include "tests/hardware/RemoteTestServer.h"

#include "DrivenProgram.h"
#include "PipeWatch.h"
#include "ProcessStats.h"
#include "WaitFor.h"
#include "X11Session.h"

#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <map>
#include <thread>

using namespace fakeserver;

namespace {

constexpr int ShowTimeoutMs = 60000;
// Right of the band box's middle: a click on its left end (x < 100) opens nothing.
constexpr int BandBoxX = 150;
constexpr int TipTimeoutMs = 10000;
// Tabs under the receiver panels (a notch of the wheel past the last one does nothing).
constexpr int TabCount = 8;
// ">" at the left end of the remote spectrum's bar, under the top bar.
const QPoint StartSpectrum(43, 68);
constexpr int ListedRate = 2048000;
constexpr int OtherRate = 250000;
constexpr int FrameSamples = 4096;
constexpr int FloodMs = 30000;
// The fake server keeps at most this much the program has not read: past it, the
// pushes wait, as a server's socket makes it wait.
constexpr size_t UnsentBound = 256 * 1024;
constexpr int PingEveryMs = 100;
// How long pings still unanswered when a row ends are waited for.
constexpr int AnswerGraceMs = 10000;
constexpr qint64 AnswerTargetMs = 1000;
constexpr double MemoryTargetMiB = 100;
constexpr qint64 LogTargetBytes = 100 * 1000;

bool fail(const QString& what)
{
    std::fprintf(stderr, "bench_remote_flood: %s\n", qPrintable(what));
    return false;
}

const char* verdict(bool met)
{
    return met ? "met" : "NOT MET";
}

void serveEventsFor(int ms)
{
    waitFor([] { return false; }, ms);
}

// Pings a window as a window manager does, every PingEveryMs, from a thread and a
// connection to the X server of its own, and times each answer: the program's
// window thread sends the ping back to the root window. A ping carries its number
// in place of the timestamp, which comes back as it went.
class WindowPinger
{
public:
    WindowPinger(const QString& display, qulonglong window) : m_window(Window(window))
    {
        m_x = XOpenDisplay(display.toLatin1().constData());
        if (m_x == nullptr)
            return;
        m_protocols = XInternAtom(m_x, "WM_PROTOCOLS", False);
        m_ping = XInternAtom(m_x, "_NET_WM_PING", False);
        // Qt sends its answer to the clients that select either this or the
        // redirection a window manager selects (which would keep the program's
        // windows from mapping).
        XSelectInput(m_x, DefaultRootWindow(m_x), StructureNotifyMask);
        m_thread = std::thread([this] { run(); });
    }
    ~WindowPinger()
    {
        finish();
        if (m_x != nullptr)
            XCloseDisplay(m_x);
    }
    WindowPinger(const WindowPinger&) = delete;
    WindowPinger& operator=(const WindowPinger&) = delete;

    // Whether the window lists _NET_WM_PING in its WM_PROTOCOLS (a window manager
    // pings only such a window); asked on a connection of its own.
    static bool advertised(const QString& display, qulonglong window)
    {
        Display* x = XOpenDisplay(display.toLatin1().constData());
        if (x == nullptr)
            return false;
        Atom* protocols = nullptr;
        int count = 0;
        bool listed = false;
        if (XGetWMProtocols(x, Window(window), &protocols, &count) != 0) {
            const Atom ping = XInternAtom(x, "_NET_WM_PING", False);
            listed = std::find(protocols, protocols + count, ping) != protocols + count;
            XFree(protocols);
        }
        XCloseDisplay(x);
        return listed;
    }

    // Stops pinging, and waits up to AnswerGraceMs for the answers outstanding.
    void finish()
    {
        m_pinging = false;
        if (m_thread.joinable())
            m_thread.join();
    }
    // After finish: pings sent and answered, and the longest wait for an answer
    // (a ping never answered counts for as long as it was waited for).
    int sent() const { return m_sent; }
    int answered() const { return m_answered; }
    qint64 longestMs() const { return m_longestMs; }

private:
    void run()
    {
        QElapsedTimer clock;
        clock.start();
        std::map<long, qint64> waiting; // sent at, by number
        qint64 nextPing = 0;
        qint64 graceEnd = -1;
        while (true) {
            if (m_pinging && clock.elapsed() >= nextPing) {
                send(++m_sent);
                waiting[m_sent] = clock.elapsed();
                nextPing += PingEveryMs;
            }
            if (!m_pinging && graceEnd < 0)
                graceEnd = clock.elapsed() + AnswerGraceMs;
            if (graceEnd >= 0 && (waiting.empty() || clock.elapsed() >= graceEnd))
                break;
            pollfd connection{ConnectionNumber(m_x), POLLIN, 0};
            if (XPending(m_x) == 0)
                poll(&connection, 1, 5);
            while (XPending(m_x) > 0) {
                XEvent event;
                XNextEvent(m_x, &event);
                const XClientMessageEvent& message = event.xclient;
                if (event.type != ClientMessage || message.message_type != m_protocols ||
                    Atom(message.data.l[0]) != m_ping)
                    continue;
                const auto ping = waiting.find(message.data.l[1]);
                if (ping == waiting.end())
                    continue;
                m_longestMs = std::max(m_longestMs, clock.elapsed() - ping->second);
                ++m_answered;
                waiting.erase(ping);
            }
        }
        for (const auto& [number, sentAt] : waiting)
            m_longestMs = std::max(m_longestMs, clock.elapsed() - sentAt);
    }

    void send(long number)
    {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = m_window;
        event.xclient.message_type = m_protocols;
        event.xclient.format = 32;
        event.xclient.data.l[0] = long(m_ping);
        event.xclient.data.l[1] = number;
        event.xclient.data.l[2] = long(m_window);
        XSendEvent(m_x, m_window, False, NoEventMask, &event);
        XFlush(m_x);
    }

    const Window m_window;
    Display* m_x = nullptr;
    Atom m_protocols = None;
    Atom m_ping = None;
    std::atomic<bool> m_pinging{true};
    int m_sent = 0;
    int m_answered = 0;
    qint64 m_longestMs = 0;
    std::thread m_thread;
};

// The place on the screen of a shown window of a type the program names on its
// windows (_NET_WM_WINDOW_TYPE_TOOLTIP, ...); null when none.
QRect shownWindowOfType(const QString& display, const char* type)
{
    QRect found;
    Display* x = XOpenDisplay(display.toLatin1().constData());
    if (x == nullptr)
        return found;
    const Atom typeProperty = XInternAtom(x, "_NET_WM_WINDOW_TYPE", False);
    const Atom wanted = XInternAtom(x, type, False);
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (XQueryTree(x, DefaultRootWindow(x), &root, &parent, &children, &count) != 0) {
        for (unsigned i = 0; i < count; ++i) {
            XWindowAttributes attributes;
            if (XGetWindowAttributes(x, children[i], &attributes) == 0 || attributes.map_state != IsViewable)
                continue;
            Atom actual = None;
            int format = 0;
            unsigned long items = 0;
            unsigned long left = 0;
            unsigned char* value = nullptr;
            if (XGetWindowProperty(x, children[i], typeProperty, 0, 16, False, XA_ATOM, &actual, &format,
                                   &items, &left, &value) == Success &&
                value != nullptr) {
                const Atom* types = reinterpret_cast<const Atom*>(value);
                if (std::find(types, types + items, wanted) != types + items)
                    found = QRect(attributes.x, attributes.y, attributes.width, attributes.height);
                XFree(value);
            }
        }
        XFree(children);
    }
    XCloseDisplay(x);
    return found;
}

QRect waitForWindowOfType(const QString& display, const char* type, int timeoutMs)
{
    QRect found;
    waitFor(
        [&] {
            found = shownWindowOfType(display, type);
            return !found.isNull();
        },
        timeoutMs);
    return found;
}

// The log's files, the rotated ones included.
qint64 logBytes(const DrivenProgram& program)
{
    qint64 bytes = 0;
    for (const QFileInfo& file : QDir(program.file("logs")).entryInfoList({"*.log"}, QDir::Files))
        bytes += file.size();
    return bytes;
}

// The server's band list of one band, its name written into the JSON with its quotes escaped.
std::string bandList(const std::string& name)
{
    std::string quoted;
    for (char c : name)
        quoted += c == '"' ? std::string("\\\"") : std::string(1, c);
    return "{\"bands\":[{\"name\":\"" + quoted +
           "\",\"ID\":\"1\",\"start_frequency\":\"144\",\"stop_frequency\":\"146\"}]}";
}

// The tests' fake server with one receiver at ListedRate, its session kept alive
// (without the server's keep-alive messages the program takes it for gone after a
// minute) and a live I/Q stream.
void scriptServer(RemoteTestServer& server)
{
    StreamScript session;
    session.holdOpen = true;
    session.keepAlive = sessionFrame(aliveMessage());
    session.keepAliveMs = 10000;
    server.peer.setStream("sessions/datas", session);
    server.peer.setJsonReply("bands", bandList("2 m"));
    server.peer.setStream(server.rawPath(), liveIqStream());
}

// The program up to "Marche" on RX A: the server typed into the selection dialog's
// form, its receiver chosen, RX A receiving.
bool turnRxAOn(X11Session& x, RemoteTestServer& server, DrivenProgram& program)
{
    if (!program.install(TARNX_EXECUTABLE, QString()))
        return fail("the program could not be copied");
    // Only the figures go to this program's output.
    if (!program.start(program.file("program-output.txt")))
        return fail("the program did not start");
    const qulonglong dialog = program.waitForSelection(ShowTimeoutMs);
    if (dialog == 0)
        return fail("the receiver selection never showed");
    const QStringList answers{server.peer.host(), QString::number(server.peer.port()),
                              QString::fromStdString(server.peer.publicKeyText()), "ALICE"};
    if (!program.addRemoteServer(dialog, answers, ShowTimeoutMs))
        return fail("the remote server's form never showed all its prompts");
    program.chooseFirstReceiver(dialog);
    if (program.waitForMainWindow(ShowTimeoutMs) == 0)
        return fail("the main window never showed its controls");
    x.click(program.mainWindow(), program.picture().receiverOnOff());
    if (!program.waitForLog(
            QStringLiteral("Controller::run() local_context[0].rx_samplerate=%1").arg(ListedRate),
            ShowTimeoutMs))
        return fail("RX A never started receiving");
    return true;
}

bool closeProgram(X11Session& x, DrivenProgram& program)
{
    x.requestClose(program.mainWindow());
    return program.exitsWithin(ShowTimeoutMs) || fail("the program did not end after its window closed");
}

// The band's tip, shown as a user shows it: the band box opened, the pointer
// resting on the band's line.
bool markupBandName(X11Session& x)
{
    QTemporaryDir folder;
    PipeWatch pipe(QDir(folder.path()).filePath("band.fifo").toStdString());
    if (!folder.isValid() || !pipe.made())
        return fail("no named pipe");
    const std::string name = "<img src=\"" + pipe.path() + "\">";
    RemoteTestServer server(1, ListedRate);
    scriptServer(server);
    server.peer.setJsonReply("bands", bandList(name));
    DrivenProgram program(x, folder.path());
    if (!turnRxAOn(x, server, program))
        return false;

    // The band box is the top bar's first control, made wide by the long name.
    const qulonglong window = program.mainWindow();
    x.click(window, QPoint(BandBoxX, program.picture().frequencyEntry().y()));
    const QRect list = waitForWindowOfType(x.display(), "_NET_WM_WINDOW_TYPE_COMBO", TipTimeoutMs);
    QRect tip;
    if (!list.isNull()) {
        // Its lines: "General", then the band.
        x.movePointer(window, QPoint(list.center().x(), list.top() + list.height() * 3 / 4) -
                                  x.geometry(window).topLeft());
        tip = waitForWindowOfType(x.display(), "_NET_WM_WINDOW_TYPE_TOOLTIP", TipTimeoutMs);
    }
    // Its text cannot be read from outside: its picture is kept for the eye.
    const QString tipPicture = QDir::temp().filePath("bench_remote_flood-tip.png");
    const bool tipShown = !tip.isNull() && x.screenshotOfScreen().copy(tip).save(tipPicture);
    x.key("Escape");
    serveEventsFor(1000);
    std::printf("markup band name %s\n", name.c_str());
    std::printf("  the pipe opened: %s (target: never)  %s\n", pipe.opened() ? "yes" : "no",
                verdict(!pipe.opened()));
    if (tipShown)
        std::printf("  its tip showed, %d x %d px: %s\n", tip.width(), tip.height(), qPrintable(tipPicture));
    else
        std::printf("  its tip never showed\n");
    return closeProgram(x, program);
}

// What a flood does to the window: pings answered, memory, log.
struct Figures
{
    bool pingsAsked = false;
    int pingsSent = 0;
    int pingsAnswered = 0;
    qint64 longestAnswerMs = 0;
    ProcessStats::Usage before;
    ProcessStats::Usage after;
    qint64 logGrowth = 0;
    int items = 0;
    qint64 floodMs = 0;
};

void printFigures(const char* row, const char* unit, const Figures& f)
{
    std::printf("%s: %d %s in %.1f s\n", row, f.items, unit, double(f.floodMs) / 1000);
    std::printf("  the window lists _NET_WM_PING in its WM_PROTOCOLS: %s\n", f.pingsAsked ? "yes" : "no");
    std::printf(
        "  pings answered %d of %d, the longest answer %lld ms (target: every one within %lld ms)  %s\n",
        f.pingsAnswered, f.pingsSent, static_cast<long long>(f.longestAnswerMs),
        static_cast<long long>(AnswerTargetMs),
        verdict(f.pingsSent > 0 && f.pingsAnswered == f.pingsSent && f.longestAnswerMs <= AnswerTargetMs));
    std::printf("  the program's CPU over the row: %.0f %% of one core\n",
                100.0 * (f.after.cpuSeconds - f.before.cpuSeconds) * 1000 / double(f.floodMs));
    const double growthMiB = double(f.after.residentKiB - f.before.residentKiB) / 1024;
    std::printf(
        "  resident memory %.1f MiB before, %.1f MiB after (%+.1f MiB; target: within %.0f MiB)  %s\n",
        double(f.before.residentKiB) / 1024, double(f.after.residentKiB) / 1024, growthMiB, MemoryTargetMiB,
        verdict(f.after.residentKiB >= 0 && growthMiB <= MemoryTargetMiB));
    std::printf("  log growth %lld B (target: under %lld B)  %s\n", static_cast<long long>(f.logGrowth),
                static_cast<long long>(LogTargetBytes), verdict(f.logGrowth < LogTargetBytes));
    std::fflush(stdout);
}

// Runs push (which floods for FloodMs and returns the items sent) on a thread of
// its own while the window is pinged.
Figures measureFlood(X11Session& x, DrivenProgram& program, const std::function<int()>& push)
{
    Figures f;
    const long pid = long(program.process().processId());
    const qint64 logBefore = logBytes(program);
    f.before = ProcessStats::usageOf(pid);
    f.pingsAsked = WindowPinger::advertised(x.display(), program.mainWindow());
    WindowPinger pinger(x.display(), program.mainWindow());
    QElapsedTimer clock;
    clock.start();
    std::atomic<bool> done{false};
    std::thread peer([&] {
        f.items = push();
        done = true;
    });
    waitFor([&] { return done.load(); }, FloodMs * 2);
    peer.join();
    f.floodMs = clock.elapsed();
    f.after = ProcessStats::usageOf(pid);
    pinger.finish();
    f.pingsSent = pinger.sent();
    f.pingsAnswered = pinger.answered();
    f.longestAnswerMs = pinger.longestMs();
    f.logGrowth = logBytes(program) - logBefore;
    return f;
}

// A frame of FrameSamples whose trailer gives the rate: ListedRate and OtherRate in turn.
std::string frameAlternatingTheRate(int i)
{
    FrameFields fields;
    fields.payload = floatPairs(std::vector<std::complex<float>>(FrameSamples, {0.1f, -0.1f}));
    fields.hasTrailer = true;
    fields.trailer.marker = i + 1;
    fields.trailer.centerHz = RemoteTestServer::ListedCentreHz;
    fields.trailer.rate = i % 2 == 0 ? OtherRate : ListedRate;
    return buildFrame(fields);
}

bool alternatingRate(X11Session& x)
{
    QTemporaryDir folder;
    RemoteTestServer server(1, ListedRate);
    scriptServer(server);
    // The frames come from the flood, on the transfer RX A's "Marche" opens.
    StreamScript held;
    held.holdOpen = true;
    server.peer.setStream(server.rawPath(), held);
    DrivenProgram program(x, folder.path());
    if (!folder.isValid() || !turnRxAOn(x, server, program))
        return false;

    const Figures f = measureFlood(x, program, [&] {
        QElapsedTimer clock;
        clock.start();
        double dueS = 0; // the next frame's time on the stream
        int i = 0;
        while (clock.elapsed() < FloodMs) {
            if (double(clock.nsecsElapsed()) * 1e-9 < dueS ||
                server.peer.unsentBytes(server.rawPath()) >= UnsentBound) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                continue;
            }
            server.peer.pushToStream(server.rawPath(), frameAlternatingTheRate(i));
            dueS += double(FrameSamples) / (i % 2 == 0 ? OtherRate : ListedRate);
            ++i;
        }
        return i;
    });
    printFigures("I/Q frames alternating 250000 / 2048000 S/s at every frame", "frames", f);
    return closeProgram(x, program);
}

bool oneBinSpectrum(X11Session& x)
{
    QTemporaryDir folder;
    RemoteTestServer server(1, ListedRate);
    scriptServer(server);
    const std::string path = "sources/" + server.wideUid + "/spectrum";
    StreamScript held;
    held.holdOpen = true;
    server.peer.setStream(path, held);
    DrivenProgram program(x, folder.path());
    if (!folder.isValid() || !turnRxAOn(x, server, program))
        return false;
    // The last tab, "Remote Spectrum", by turning the wheel over the tab bar; then its ">".
    x.wheelDown(program.mainWindow(), program.picture().firstTab(), TabCount);
    x.click(program.mainWindow(), StartSpectrum);
    if (!server.peer.waitForOpenStream(path, ShowTimeoutMs))
        return fail("the spectrum stream never opened");

    const Figures f = measureFlood(x, program, [&] {
        QElapsedTimer clock;
        clock.start();
        constexpr int LinesPerPush = 100;
        int i = 0;
        while (clock.elapsed() < FloodMs) {
            if (server.peer.unsentBytes(path) >= UnsentBound) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                continue;
            }
            std::string lines;
            for (int k = 0; k < LinesPerPush; ++k, ++i)
                lines += spectrumFrame(std::string(1, char(i % 200)), -130.0f, -70.0f);
            server.peer.pushToStream(path, lines);
        }
        return i;
    });
    printFigures("spectrum lines of one bin, back to back", "lines", f);
    return closeProgram(x, program);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // A window may go between listing it and asking about it: Xlib's default
    // handler would end this program for that.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    X11Session x;
    if (!x.running())
        return fail("no X server"), 1;
    const QString only = argc > 1 ? QString::fromLatin1(argv[1]) : QString();
    const std::pair<const char*, bool (*)(X11Session&)> rows[] = {
        {"band", markupBandName}, {"rate", alternatingRate}, {"spectrum", oneBinSpectrum}};
    bool ran = true;
    for (const auto& [name, row] : rows)
        if (only.isEmpty() || only == QLatin1String(name))
            ran = row(x) && ran;
    return ran ? 0 : 1;
}
