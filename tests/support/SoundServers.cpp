#include "SoundServers.h"

#include <QByteArray>
#include <QList>
#include <QRegularExpression>
#include <QtGlobal>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

// The index of the sink CTest handed out ("id:2,slots:1") from the pool, 0 when none was.
int allocatedSink(const char* pool)
{
    const QByteArray allocation = qgetenv(pool);
    const QRegularExpressionMatch id = QRegularExpression(QStringLiteral("(?:^|,)id:(\\d+)"))
                                           .match(QString::fromLatin1(allocation));
    return id.hasMatch() ? id.captured(1).toInt() : 0;
}

// Waits until no other process holds the sink's server, then holds it until
// this process ends (the descriptor is left open on purpose). CTest never hands
// one sink to two programs; this keeps runs outside it (a test program started
// by hand beside CTest) from sharing one too.
void holdForTheRun(const QByteArray& server)
{
    QByteArray socket = server;
    if (socket.startsWith("unix:"))
        socket.remove(0, 5);
    const int fd = ::open((socket + ".lock").constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd >= 0)
        ::flock(fd, LOCK_EX);
}

} // namespace

void chooseSoundServer()
{
    if (!qEnvironmentVariableIsSet("TARNX_SHARED_SINK")) {
        if (qEnvironmentVariableIsSet("TARNX_QUIET_PULSE_SERVER"))
            qputenv("PULSE_SERVER", qgetenv("TARNX_QUIET_PULSE_SERVER"));
        return;
    }
    // The second run of a sound test, on PipeWire, takes its sink from the second pool.
    const bool pipewire = qgetenv("TARNX_SOUND_SERVER") == "pipewire" &&
                          qEnvironmentVariableIsSet("TARNX_PIPEWIRE_SINK_SERVERS");
    const QList<QByteArray> servers =
        qgetenv(pipewire ? "TARNX_PIPEWIRE_SINK_SERVERS" : "TARNX_SINK_SERVERS").split(' ');
    const int sink = allocatedSink(pipewire ? "CTEST_RESOURCE_GROUP_0_PIPEWIRE_SINKS" : "CTEST_RESOURCE_GROUP_0_SINKS");
    if (sink >= servers.size() || servers[sink].isEmpty())
        return;
    qputenv("PULSE_SERVER", servers[sink]);
    holdForTheRun(servers[sink]);
}
