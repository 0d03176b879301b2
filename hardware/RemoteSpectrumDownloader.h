#pragma once

#include "engine/SampleFifo.h"
#include "core/Mailbox.h"
#include "srvlib/RadioContextTracker.h"
#include "srvlib/RemoteRfContext.h"

#include <QThread>
#include <QVector>
#include <atomic>
#include <memory>

class SrvSource;
class SrvSpectrumReader;

// Streams the spectrum lines of one server source. The reader's own thread
// ("spectrum_thread") queues each line; this thread converts the lines to
// doubles and posts them to the thread that made this object (the window's),
// which signals the newest at most once per LineIntervalMs, however fast the
// server sends them. Centre changes the server reports with the lines are
// signalled newest first, at most a few times a second.
// A downloader runs once: its owner deletes a stopped one and makes a new one for the next start.
class RemoteSpectrumDownloader : public QThread
{
    Q_OBJECT

public:
    // A display's frame: the window draws at most one line per this.
    static constexpr int LineIntervalMs = 50;

    explicit RemoteSpectrumDownloader(SrvSource* source);
    // Stops and joins the thread (and with it the reader's).
    ~RemoteSpectrumDownloader() override;

    // True while run() is not running: before the first start and once it has
    // stopped the reader and joined its thread.
    bool isDone() const { return done.load(); }

    // Called on the reader's thread with each new radio context; passed on
    // (remoteCenterFreqChanged) on this object's thread, newest first, at the
    // pace a remote receiver follows its server's contexts.
    void contextArrived(const remote_rf_context* context);
    // Passes a changed centre on, one a server may report (PeerBounds.h).
    void remoteCenterFreqChanged(const remote_rf_context* f);
    // Called on the reader's thread with each line (count values, malloc'd);
    // false when the queue refused it and the line stays the caller's.
    bool queueLine(float* values, int count);

public slots:
    // Asks the loop to stop; it sees the flag within about 10 ms, then joins the
    // reader (bounded by the reader's own stop) and emits SIG_stopped.
    void stopRefresh() { stopRequested.store(true); }

signals:
    // The newest line of levels in dB (the values are the receiver's own
    // copy), on the thread that made this object, and the lines it stands
    // for: itself and those that came since the line signalled before it.
    void SIG_newSpectrum(const QVector<double>& f, qint64 lines);
    void SIG_stopped();
    void SIG_newFrequency(qlonglong f);

protected:
    void run() override;

private:
    SrvSource* source;
    // Declared before the reader: the reader's thread queues into it until joined.
    SampleFifo lines;
    std::unique_ptr<SrvSpectrumReader> reader;
    std::atomic<bool> stopRequested{false};
    std::atomic<bool> done{true};
    RadioContextTracker contextTracker; // remoteCenterFreqChanged's alone
    Mailbox<remote_rf_context> contexts{
        RadioContextTracker::FollowIntervalMs,
        [this](remote_rf_context context, qint64) { remoteCenterFreqChanged(&context); }};
    Mailbox<QVector<double>> newestLine{
        LineIntervalMs, [this](QVector<double> line, qint64 lines) { emit SIG_newSpectrum(line, lines); }};
};
