#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <sys/types.h>

// A sound server of one test program's own, which the test may end, start again and
// reconfigure (sinks loaded, unloaded, made the default or suspended, a stream killed)
// without touching the servers other tests play into: a PulseAudio daemon, or PipeWire
// with its PulseAudio layer (scripts/private-pipewire.sh), the two servers a desktop
// plays on. It starts with one null sink, "tarnx_null", as its default. From
// construction on, the process's sound clients (Qt's sound system, pactl, parec) talk
// to it: make it before Qt's sound system is first used. Stopped when destroyed.
class PrivateSoundServer
{
public:
    static constexpr const char* kFirstSink = "tarnx_null";

    enum class Kind { PulseAudio, PipeWire };
    // The kind the test environment asks for (TARNX_SOUND_SERVER, "pulseaudio" or
    // "pipewire"); otherwise PulseAudio where it is installed, and PipeWire where not.
    static Kind kindFromEnvironment();
    static const char* name(Kind kind);

    explicit PrivateSoundServer(Kind kind = kindFromEnvironment());
    ~PrivateSoundServer();
    PrivateSoundServer(const PrivateSoundServer&) = delete;
    PrivateSoundServer& operator=(const PrivateSoundServer&) = delete;

    // Starts the server (again, at the same address) and waits until it answers.
    bool start();
    // Ends it and waits until it is gone.
    bool stop();
    // Kills it at once, as a server that crashes, and waits until it is gone.
    bool kill();
    // Stops it from answering (as a server held up), and lets it go on.
    bool freeze(bool frozen) const;
    bool running() const;
    Kind kind() const { return m_kind; }

    // pactl on this server; its standard output goes to output when given.
    bool pactl(const QStringList& arguments, QString* output = nullptr) const;
    bool loadNullSink(const QString& name) const;
    bool unloadSink(const QString& name) const;
    bool setDefaultSink(const QString& name) const;
    QString defaultSink() const;
    bool suspendSink(const QString& name, bool suspended) const;
    // The playback streams (sink inputs) by index.
    QStringList streams() const;
    // Ends a playback stream, as the server ends one.
    bool killStream(const QString& index) const;
    // Back to one null sink, the default, with nothing else loaded.
    bool reset();

private:
    QProcessEnvironment serverEnvironment() const;
    // Sends the server's processes a signal.
    bool signal(int number) const;
    // The PulseAudio daemon's process, from its pid file (0 for PipeWire or none).
    pid_t pulseAudioPid() const;
    // scripts/private-pipewire.sh <command> on this server's folder.
    bool pipewire(const QStringList& command) const;

    Kind m_kind;
    QTemporaryDir m_dir;
    QString m_socket;
};
