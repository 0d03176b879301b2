/*
 * Runs a private PulseAudio daemon, or a PipeWire stack through a bash script, inside a temporary
 * directory. It reaches the server only through pactl, pacmd or that script. Their environment
 * points the runtime folder, the state folder and the server socket into that directory, and the
 * constructor exports the socket address so that later clients use it. start and stop poll pactl
 * info until the server answers or goes away. kill sends SIGKILL and, for PulseAudio, waits until
 * the process has been reaped. The sink helpers parse pactl's tab-separated short listings, and
 * reset uses them to bring back the single default null sink.
 */
#include "PrivateSoundServer.h"

#include "SoundCapture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QThread>

#include <functional>

#include <cerrno>
#include <csignal>
#include <sys/types.h>

namespace {

// How long the server may take to start, answer or end before it counts as broken.
constexpr int kServerBoundMs = SoundCapture::kProcessBoundMs;

// The call waits up to the bound; on timeout the tool is killed and given 1 s to end, and the call
// returns false. It succeeds only on a normal exit with code 0, and standard output is read only
// once the tool has finished.
bool runTool(const QString& program, const QStringList& arguments, QString* output = nullptr,
             const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment())
{
    QProcess tool;
    tool.setProcessEnvironment(environment);
    tool.start(program, arguments);
    if (!tool.waitForFinished(kServerBoundMs)) {
        tool.kill();
        tool.waitForFinished(1000);
        return false;
    }
    if (output != nullptr)
        *output = QString::fromUtf8(tool.readAllStandardOutput());
    return tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
}

// done is checked before any sleep, so a condition that is already true returns at once. Otherwise
// it is polled every 20 ms until the bound is passed.
bool waitUntil(const std::function<bool()>& done)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > kServerBoundMs)
            return false;
        QThread::msleep(20);
    }
    return true;
}

} // namespace

PrivateSoundServer::Kind PrivateSoundServer::kindFromEnvironment()
{
    // The value is compared byte for byte, so any other value, or an unset variable, falls through
    // to looking for a pulseaudio executable.
    const QByteArray asked = qgetenv("TARNX_SOUND_SERVER");
    if (asked == name(Kind::PipeWire))
        return Kind::PipeWire;
    if (asked == name(Kind::PulseAudio))
        return Kind::PulseAudio;
    return QStandardPaths::findExecutable(QStringLiteral("pulseaudio")).isEmpty() ? Kind::PipeWire
                                                                                   : Kind::PulseAudio;
}

const char* PrivateSoundServer::name(Kind kind)
{
    return kind == Kind::PipeWire ? "pipewire" : "pulseaudio";
}

PrivateSoundServer::PrivateSoundServer(Kind kind)
    : m_kind(kind),
      m_socket(m_dir.filePath(kind == Kind::PipeWire ? QStringLiteral("pulse/native") : QStringLiteral("native")))
{
    // Because this changes the process environment, the systemEnvironment() that runTool uses by
    // default also carries the address.
    qputenv("PULSE_SERVER", ("unix:" + m_socket).toUtf8());
}

PrivateSoundServer::~PrivateSoundServer()
{
    stop();
}

bool PrivateSoundServer::running() const
{
    return pactl({QStringLiteral("info")});
}

bool PrivateSoundServer::start()
{
    // This makes start idempotent: a server that already answers pactl info is kept as it is.
    if (running())
        return true;
    // Ends by itself once this program is gone, should it die.
    if (m_kind == Kind::PipeWire)
        return pipewire({QStringLiteral("start"), m_dir.path(), QString::number(QCoreApplication::applicationPid())});
    // Its command-line socket serves pacmd (killStream).
    const QStringList arguments{
        QStringLiteral("-n"), QStringLiteral("--daemonize=yes"),
        // Ends by itself once no client is left for a while, should the test program die.
        QStringLiteral("--exit-idle-time=30"), QStringLiteral("--system=no"),
        QStringLiteral("--load=module-null-sink sink_name=") + kFirstSink,
        QStringLiteral("--load=module-native-protocol-unix auth-anonymous=1 socket=") + m_socket,
        QStringLiteral("--load=module-cli-protocol-unix")};
    if (!runTool(QStringLiteral("pulseaudio"), arguments, nullptr, serverEnvironment()))
        return false;
    // With --daemonize=yes, pulseaudio returns once it has forked, so readiness is polled
    // separately.
    return waitUntil([this] { return running(); });
}

bool PrivateSoundServer::stop()
{
    // PipeWire is always handed to the script, whether or not it runs, and the script's exit
    // status is the result.
    if (m_kind == Kind::PipeWire)
        return pipewire({QStringLiteral("stop"), m_dir.path()});
    if (!running())
        return true;
    pactl({QStringLiteral("exit")});
    // The result of exit is ignored. Success means the server no longer answers and its socket
    // file is gone, so a later start can bind the same address.
    if (waitUntil([this] { return !running() && !QFile::exists(m_socket); }))
        return true;
    // A server that does not end when asked is ended.
    return kill();
}

bool PrivateSoundServer::kill()
{
    // The pid is read before the signal, and the wait below follows that process.
    const pid_t pid = pulseAudioPid();
    // For PulseAudio, signal() fails when no positive pid was read, so the pid used in the wait is
    // always positive.
    if (!signal(SIGKILL))
        return false;
    if (m_kind == Kind::PipeWire)
        return stop(); // reaps what is left and the sockets
    // PulseAudio refuses to start while its pid file names a process that exists, and
    // a killed daemon exists until its parent, the system's init, has reaped it: at
    // once under systemd, seconds later under a container's init.
    return waitUntil([this, pid] { return !running() && (::kill(pid, 0) != 0 && errno == ESRCH); });
}

bool PrivateSoundServer::freeze(bool frozen) const
{
    return signal(frozen ? SIGSTOP : SIGCONT);
}

bool PrivateSoundServer::pipewire(const QStringList& command) const
{
    // Its three processes each get the bound to start or end; what went wrong goes to
    // the test's output.
    QProcess script;
    script.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    script.start(QStringLiteral("bash"), QStringList{QStringLiteral(TARNX_PRIVATE_PIPEWIRE)} + command);
    if (!script.waitForFinished(3 * kServerBoundMs)) {
        script.kill();
        script.waitForFinished(1000);
        return false;
    }
    return script.exitStatus() == QProcess::NormalExit && script.exitCode() == 0;
}

pid_t PrivateSoundServer::pulseAudioPid() const
{
    QFile pidFile(m_dir.filePath(QStringLiteral("runtime/pid")));
    // Returns 0 for PipeWire or a missing pid file; unparsable text also gives 0 through
    // toLongLong.
    if (m_kind != Kind::PulseAudio || !pidFile.open(QIODevice::ReadOnly))
        return 0;
    return pid_t(pidFile.readAll().trimmed().toLongLong());
}

bool PrivateSoundServer::signal(int number) const
{
    if (m_kind == Kind::PipeWire)
        return pipewire({QStringLiteral("signal"), QString::number(number), m_dir.path()});
    const pid_t pid = pulseAudioPid();
    // The pid > 0 test keeps kill() from getting 0, which would signal the whole process group.
    return pid > 0 && ::kill(pid, number) == 0;
}

bool PrivateSoundServer::pactl(const QStringList& arguments, QString* output) const
{
    return runTool(QStringLiteral("pactl"), arguments, output, serverEnvironment());
}

QProcessEnvironment PrivateSoundServer::serverEnvironment() const
{
    // A server's runtime and state folders are its own: one daemon per folder.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The pid file read by pulseAudioPid lives in this runtime folder.
    environment.insert(QStringLiteral("PULSE_RUNTIME_PATH"), m_dir.filePath(QStringLiteral("runtime")));
    environment.insert(QStringLiteral("PULSE_STATE_PATH"), m_dir.filePath(QStringLiteral("state")));
    environment.insert(QStringLiteral("PULSE_SERVER"), "unix:" + m_socket);
    return environment;
}

bool PrivateSoundServer::killStream(const QString& index) const
{
    if (m_kind == Kind::PipeWire)
        return pipewire({QStringLiteral("kill-stream"), m_dir.path(), index});
    // pactl has no such command; pacmd reaches the server through its runtime folder.
    return runTool(QStringLiteral("pacmd"), {QStringLiteral("kill-sink-input"), index}, nullptr,
                   serverEnvironment());
}

bool PrivateSoundServer::loadNullSink(const QString& name) const
{
    return pactl({QStringLiteral("load-module"), QStringLiteral("module-null-sink"),
                  QStringLiteral("sink_name=") + name});
}

bool PrivateSoundServer::unloadSink(const QString& name) const
{
    // Each line of the short module list is index, name and arguments, separated by tabs. For
    // example, "12\tmodule-null-sink\tsink_name=tarnx_null" unloads module 12 when name is
    // tarnx_null.
    QString modules;
    if (!pactl({QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("modules")}, &modules))
        return false;
    for (const QString& line : modules.split('\n')) {
        const QStringList fields = line.split('\t');
        if (fields.size() >= 3 && fields[1] == QLatin1String("module-null-sink") &&
            fields[2].split(' ').contains(QStringLiteral("sink_name=") + name))
            return pactl({QStringLiteral("unload-module"), fields[0]});
    }
    // Also false for a sink that did not come from module-null-sink.
    return false;
}

bool PrivateSoundServer::setDefaultSink(const QString& name) const
{
    return pactl({QStringLiteral("set-default-sink"), name});
}

QString PrivateSoundServer::defaultSink() const
{
    QString name;
    pactl({QStringLiteral("get-default-sink")}, &name);
    // Empty when pactl fails.
    return name.trimmed();
}

bool PrivateSoundServer::suspendSink(const QString& name, bool suspended) const
{
    return pactl(
        {QStringLiteral("suspend-sink"), name, suspended ? QStringLiteral("1") : QStringLiteral("0")});
}

QStringList PrivateSoundServer::streams() const
{
    QString list;
    pactl({QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("sink-inputs")}, &list);
    QStringList indices;
    // The index is the first tab-separated field; pactl's failure gives an empty list.
    for (const QString& line : list.split('\n', Qt::SkipEmptyParts))
        indices << line.section('\t', 0, 0);
    return indices;
}

bool PrivateSoundServer::reset()
{
    if (!start())
        return false;
    QString sinks;
    // The sink list is read once, before anything changes, so a first sink loaded just below is
    // not in it.
    pactl({QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("sinks")}, &sinks);
    if (!sinks.contains(QLatin1String(kFirstSink)) && !loadNullSink(kFirstSink))
        return false;
    // The first sink is made default and resumed before the others are unloaded, so the server is
    // never left without it as default. The first failing step ends the reset with false.
    if (!setDefaultSink(kFirstSink) || !suspendSink(kFirstSink, false))
        return false;
    for (const QString& line : sinks.split('\n', Qt::SkipEmptyParts)) {
        // The sink name is the second field of each line.
        const QString name = line.section('\t', 1, 1);
        if (name != QLatin1String(kFirstSink) && !unloadSink(name))
            return false;
    }
    return true;
}
