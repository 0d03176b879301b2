/*
 * Plays one recording from a worker thread. startPlaying records the file name, clears the stop
 * and error, numbers the playback and starts the thread. run() then calls playFile, drainQueue,
 * clears m_running and signals the end. playFile reads blocks through RfBlockReader, drops blocks
 * whose band FollowedBand rejects, collects the rest in a PlaybackGroup, and queues each finished
 * group with a calloc'd context into the fifo, with PlaybackPacer and m_clock setting the pace.
 * m_lock guards the file name, the error text and the link between the playback number and m_stop;
 * every wait watches m_stop.
 */
#include "engine/record/SDRFileReader.h"

#include "core/OutsideText.h"
#include "core/QLogger.h"
#include "engine/FollowedBand.h"
#include "engine/SampleContext.h"
#include "engine/SampleFifo.h"
#include "engine/record/PlaybackGroup.h"
#include "engine/record/PlaybackPacer.h"
#include "engine/record/RecordingFiles.h"
#include "engine/record/RfBlockReader.h"
#include "engine/record/RfFormat.h"
#include "srvlib/RadioContextTracker.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QMutexLocker>

#include <cstdlib>

// The fifo is a child of this object, so it is destroyed with the reader.
SDRFileReader::SDRFileReader(QObject* parent) : QThread(parent), m_fifo(new SampleFifo(this)) {}

SDRFileReader::~SDRFileReader()
{
    // The stop comes before wait() because every wait in playFile and drainQueue watches m_stop;
    // without it the destructor could block until the whole file had played and drained.
    m_stop.request();
    wait();
}

bool SDRFileReader::startPlaying(const QString& fileName)
{
    // QThread::start does nothing on a running thread, so the caller is told the file was not
    // taken.
    if (isRunning())
        return false;
    // Clears blocks still queued, so none play ahead of the new file.
    m_fifo->flush();
    {
        QMutexLocker locker(&m_lock);
        m_fileName = fileName;
        m_error.clear();
        m_stop.clear();
        // The counter changes under the same lock that stopPlaying(playback) compares against.
        // Example: playback 3 ends as the user starts 4; a stopPlaying(3) that comes after this
        // point sees 4 and does nothing.
        m_number.fetch_add(1);
        // Set before the thread starts, so isPlaybackRunning() is already true when startPlaying
        // returns.
        m_running.store(true);
    }
    start(QThread::InheritPriority);
    return true;
}

void SDRFileReader::stopPlaying(quint64 playback)
{
    QMutexLocker locker(&m_lock);
    if (playback == m_number.load())
        m_stop.request();
}

QString SDRFileReader::errorText() const
{
    QMutexLocker locker(&m_lock);
    return m_error;
}

void SDRFileReader::setClock(std::unique_ptr<PlaybackClock> clock)
{
    // playFile reads m_clock without the lock, so a swap is refused while the thread runs; a null
    // clock keeps the current one.
    if (!isRunning() && clock != nullptr)
        m_clock = std::move(clock);
}

void SDRFileReader::report(const QString& text)
{
    // The debug stream gets the raw text; only the persistent log gets the filtered form.
    qWarning() << "SDRFileReader::run()" << text;
    // The text names the file the user chose: any name a file can have.
    QLogger::logWarning(LogModule, "SDRFileReader::run() " + OutsideText::loggableOutsideText(text));
}

QString SDRFileReader::damageText(RfFormat::Damage damage, const QString& fileName)
{
    switch (damage) {
    case RfFormat::Damage::None:
        break;
    case RfFormat::Damage::CannotOpen:
        return tr("Le fichier %1 ne peut pas etre ouvert.").arg(fileName);
    case RfFormat::Damage::CutShort:
        return tr("Le fichier %1 est tronque : la fin de l'enregistrement manque.").arg(fileName);
    case RfFormat::Damage::MeasurementFile:
        return tr("Le fichier %1 est un enregistrement de mesures, pas un enregistrement RF brut.")
            .arg(fileName);
    case RfFormat::Damage::Corrupt:
        return tr("Le fichier %1 contient un bloc aux valeurs impossibles (type, taille, frequence "
                  "d'echantillonnage ou frequence centrale).")
            .arg(fileName);
    case RfFormat::Damage::Unreadable:
        return tr("Le fichier %1 ne peut pas etre lu.").arg(fileName);
    case RfFormat::Damage::OutOfMemory:
        return tr("Memoire insuffisante pour lire le fichier %1.").arg(fileName);
    }
    // Damage::None breaks out of the switch and gives an empty text.
    return {};
}

void SDRFileReader::fail(RfFormat::Damage damage, const QString& message)
{
    QString text;
    QString name;
    {
        QMutexLocker locker(&m_lock);
        // The log text is prefixed with the file name. Copies are taken under the lock, so
        // report() and the signal run outside it.
        m_error = m_fileName + ": " + message;
        text = m_error;
        name = m_fileName;
    }
    report(text);
    // The log keeps the reader's detailed message, while the user gets the fixed wording chosen by
    // the kind of damage.
    emit SIG_playbackFailed(damageText(damage, name));
}

void SDRFileReader::playFile()
{
    QString name;
    {
        QMutexLocker locker(&m_lock);
        name = m_fileName;
    }
    // Every path after a successful open reaches the fclose at the end, because the loop is left
    // only by break or continue.
    FILE* file = RecordingFiles::open(name, "rb");
    if (file == nullptr) {
        fail(RfFormat::Damage::CannotOpen, QStringLiteral("cannot open the file"));
        return;
    }
    RfBlockReader reader(file);
    PlaybackPacer pacer;
    PlaybackGroup group;
    // The band the channels are planned for: the first block's, then a change
    // at most once per interval of the recording's time.
    FollowedBand<RfBand> bands{RadioContextTracker::FollowIntervalMs};
    bool bandPlanned = false;
    // Pauses are measured from this instant, so the recording's time lines up with the clock from
    // the first block on.
    pacer.start(m_clock->nowUs());
    // Queues the group held, then waits for its time; true when the playback
    // is to end (a stop, or no memory left).
    const auto queueGroup = [&] {
        RfBlockHeader header;
        // A null result means the group was empty: nothing is queued, and the playback goes on.
        float* samples = group.take(&header);
        if (samples == nullptr)
            return false;
        // calloc zero-fills the context, so every field that contextFromHeader leaves alone reads
        // as 0.
        auto* context = static_cast<SampleContext*>(std::calloc(1, sizeof(SampleContext)));
        if (context == nullptr) {
            qDebug() << "SDRFileReader::run() error malloc";
            std::free(samples);
            fail(RfFormat::Damage::OutOfMemory, QStringLiteral("out of memory"));
            return true;
        }
        RfFormat::contextFromHeader(header, context);
        // A result of 0 or less means the fifo did not take the buffers, so they are freed here;
        // otherwise the consumer frees them.
        if (m_fifo->enqueue(samples, header.sample_count, 0, context) <= 0) {
            std::free(samples);
            std::free(context);
        }
        const qint64 pause = pacer.pauseAfter(header.sample_count, header.rx_samplerate, m_clock->nowUs());
        // There is no wait when the pacer is already behind (pause 0 or less); a wait cut short by
        // the stop ends the playback.
        return pause > 0 && m_clock->pauseUs(pause, m_stop);
    };
    bool ended = false;
    for (;;) {
        // Polls every 2 ms while more than MaxQueuedBeforeWait blocks are queued; a stop ends the
        // poll at once.
        while (m_fifo->size() > MaxQueuedBeforeWait && !m_stop.waitForMs(2)) {
        }
        if (m_stop.isSet())
            break;

        RfBlockHeader header;
        float* samples = nullptr;
        RfBlockReader::Status status = reader.next(&header, &samples);
        // Only an Error status reaches the user. The file's normal end, and any other status that
        // is not Block, is only traced at debug level before the loop ends.
        if (status == RfBlockReader::Error)
            fail(reader.damage(), reader.message());
        if (status != RfBlockReader::Block) {
            qDebug() << "SDRFileReader::run()" << reader.message();
            break;
        }
        for (const QString& warning : reader.takeMetadataWarnings())
            report(name + ": " + warning);

        // A band that changes at every block is followed at our pace, on the
        // recording's own clock.
        const RfBand band = RfBand::of(header);
        if (!bandPlanned) {
            bands.plan(band);
            bandPlanned = true;
        }
        // The recording's time is passed in milliseconds. For a dropped block, leaveOut is still
        // given its sample count and rate, so the pacer's recording time includes the samples that
        // were not played.
        if (bands.take(band, pacer.recordingUs() / 1000) == FollowedBand<RfBand>::Step::Dropped) {
            pacer.leaveOut(header.sample_count, header.rx_samplerate);
            std::free(samples);
            // A value is returned only when a log line is due, so a run of dropped blocks does not
            // write a line per block.
            if (const auto lineEnd = bands.dueDropLineEnd())
                QLogger::logWarning(LogModule, "SDRFileReader::run() blocks of another band than the "
                                               "channels' left out" +
                                                   QString::fromStdString(*lineEnd));
            continue;
        }

        // Blocks shorter than an interval go on together.
        if (!group.takes(header) && queueGroup()) {
            ended = true;
            break;
        }
        if (!group.add(header, samples)) {
            fail(RfFormat::Damage::OutOfMemory, QStringLiteral("out of memory"));
            ended = true;
            break;
        }
        if (group.isWhole() && queueGroup()) {
            ended = true;
            break;
        }
    }
    // The end of the file, or a block it cannot play: what came before plays.
    if (!ended && !m_stop.isSet())
        queueGroup();
    std::fclose(file);
}

void SDRFileReader::drainQueue()
{
    // The consumer takes the last blocks while the playback still counts as
    // running, at its own pace; a stop, or a consumer that no longer takes
    // any, ends the wait.
    QElapsedTimer sinceTaken;
    sinceTaken.start();
    // The timer restarts each time the queue shrinks. For example, a consumer that takes one block
    // every 500 ms keeps the wait going, while 2000 ms with no change ends it.
    int left = m_fifo->size();
    if (left > 0)
        qDebug() << "SDRFileReader::run() waiting for end of queue";
    while (left > 0 && sinceTaken.elapsed() < DrainTimeoutMs && !m_stop.waitForMs(10)) {
        const int now = m_fifo->size();
        if (now < left)
            sinceTaken.restart();
        left = now;
    }
    // Anything the consumer left behind is dropped, so the next playback starts with an empty
    // queue.
    m_fifo->flush();
}

void SDRFileReader::run()
{
    playFile();
    qDebug() << "SDRFileReader::run() end of read loop";
    drainQueue();
    // Cleared only after the drain, so the playback still counts as running while the consumer
    // takes its last blocks.
    m_running.store(false);
    emit SIG_reading_finished();
}
