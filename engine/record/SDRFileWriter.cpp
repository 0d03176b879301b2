/*
 * Records the fifo's blocks to numbered raw-RF files from a worker thread. startWriting, called
 * from the caller's thread, resets the stop, the fifo and the refused-block count, sets m_writing
 * and starts run(). run() takes blocks from the fifo, builds each header from its context and
 * opens a file on the first block and again after each trailer. It writes every block as 16-bit
 * samples, keeps per-file and total counts, and when a file passes the size limit it closes that
 * file with a trailer. On a stop, the sample limit or a write failure it closes the file, clears
 * m_writing, empties the fifo and emits its signals. The flags are atomics, the file name sits
 * behind m_nameLock, and m_file and m_conversion are touched only by the thread.
 */
#include "engine/record/SDRFileWriter.h"

#include "core/QLogger.h"
#include "engine/SampleContext.h"
#include "engine/SampleFifo.h"
#include "engine/plugins/PluginManager.h"
#include "engine/record/CounterDisplay.h"
#include "engine/record/RecordedDuration.h"
#include "engine/record/RecordingFiles.h"

#include <QDebug>
#include <QMutexLocker>

#include <climits>
#include <cstdlib>

namespace {

// The wait when the fifo is empty; a stop cuts it short.
constexpr int IdleSleepMs = 100;

int32_t saturatedInt32(qint64 value)
{
    // Clamps the value to the int32 range; for example, 3,000,000,000 samples are stored as
    // 2,147,483,647.
    return int32_t(qBound<qint64>(INT32_MIN, value, INT32_MAX));
}

} // namespace

SDRFileWriter::SDRFileWriter(QObject* parent) : QThread(parent), m_fifo(new SampleFifo(this))
{
    // The counter plug-in is a widget: the manager must exist before a
    // recorder thread calls it, so it is built here, in the GUI thread.
    PluginManager::instance();
    QLogger::logTrace(LogModule, "SDRFileWriter::SDRFileWriter() done ");
}

SDRFileWriter::~SDRFileWriter()
{
    m_stop.request();
    wait();
}

bool SDRFileWriter::startWriting(int maxSamples)
{
    // The thread can still be running after it cleared m_writing, while it emits its end signals,
    // so both are checked.
    if (m_writing.load() || isRunning())
        return false;
    qDebug() << "SDRFileWriter::startWriting";
    m_maxSamples.store(maxSamples);
    // Every start clears the flag, so setNotifyOnEnd has to be called after startWriting.
    m_notifyOnEnd.store(false);
    // Cleared and set here rather than in the thread, so that a stop asked
    // right after the start is not lost and the engine queues blocks at once.
    m_stop.clear();
    m_fifo->flush();
    m_refused.clear();
    m_writing.store(true);
    start(QThread::InheritPriority);
    return true;
}

void SDRFileWriter::stopWriting()
{
    // Does nothing when no recording runs or a stop was already asked for.
    if (m_writing.load() && !m_stop.isSet()) {
        qDebug() << "SDRFileWriter::stopWriting";
        m_stop.request();
    }
}

void SDRFileWriter::countRefusedBlock(int count, float rate)
{
    m_refused.add(count, rate);
}

QString SDRFileWriter::fileName() const
{
    QMutexLocker locker(&m_nameLock);
    return m_fileName;
}

void SDRFileWriter::setFileName(const QString& name)
{
    QMutexLocker locker(&m_nameLock);
    m_fileName = name;
}

bool SDRFileWriter::writeBlock(const RfBlockHeader& header, const float* samples, int count,
                               qint64* bytesWritten)
{
    uint8_t bytes[RfFormat::HeaderSize];
    // A block is the 54-byte header followed by 4 bytes per sample; for example, 1024 samples take
    // 4096 + 54 = 4150 bytes.
    RfFormat::encodeHeader(header, bytes);
    size_t headerBytes = std::fwrite(bytes, 1, sizeof bytes, m_file);

    const size_t sampleBytes = size_t(count) * RfFormat::BytesPerSample;
    // Resized only when the block size changes, so blocks of equal size reuse the buffer.
    if (m_conversion.size() != sampleBytes)
        m_conversion.resize(sampleBytes);
    for (int i = 0; i < count; ++i)
        RfFormat::floatToInt16Pair(&samples[2 * i], &m_conversion[size_t(i) * RfFormat::BytesPerSample]);
    // A block with no samples skips the second write; 0 then equals sampleBytes, so a header-only
    // block still counts as complete.
    size_t written = sampleBytes == 0 ? 0 : std::fwrite(m_conversion.data(), 1, sampleBytes, m_file);

    *bytesWritten = qint64(headerBytes + written);
    return headerBytes == sizeof bytes && written == sampleBytes;
}

void SDRFileWriter::reportRefusedBlocks()
{
    const QString missing = m_refused.report(QStringLiteral("SDRFileWriter"), fileName());
    // Emitted only when the report text is not empty.
    if (!missing.isEmpty())
        emit blocksMissing(missing);
}

void SDRFileWriter::run()
{
    // One stamp serves every file of the recording, so the numbered continuations share the first
    // file's name.
    QString stamp = RecordingFiles::stamp();
    QLogger::logTrace(LogModule, "SDRFileWriter::run() ");

    int fileNumber = 1;
    qint64 total = 0; // the whole recording, all files
    RecordedDuration duration;
    qint64 fileSamples = 0;
    qint64 fileBytes = 0;
    bool counterShown = false;
    QString failure; // for the user, when the recording ends on an error

    while (!m_stop.isSet()) {
        int count = 0;
        SampleContext* context = nullptr;
        auto* samples = static_cast<float*>(m_fifo->dequeue(&count, 0, &context, false));
        // An empty fifo leads to an idle wait, and the stop is checked again after it.
        if (samples == nullptr) {
            m_stop.waitForMs(IdleSleepMs);
            continue;
        }
        // A missing context gives a default one. The context is freed at once, because the header
        // now holds everything that gets written.
        RfBlockHeader header = RfFormat::headerFromContext(context ? *context : SampleContext{}, count);
        std::free(context);

        // Opened lazily, so each file is named from the centre of its first block (hw_center,
        // truncated to an integer): ".orvex" for the first, "_2.orvex" and so on after it.
        if (m_file == nullptr) {
            QString name;
            int suffix = 1;
            m_file = RecordingFiles::createRecording(
                qint64(header.hw_center), stamp,
                fileNumber == 1 ? QStringLiteral(".orvex") : QStringLiteral("_%1.orvex").arg(fileNumber),
                "wb", &name, &suffix);
            if (m_file == nullptr) {
                QLogger::logError(LogModule, "SDRFileWriter::run() cannot create " + name);
                failure = RecordingFiles::cannotCreateText(name);
                std::free(samples);
                break;
            }
            // The continuations carry the suffix their recording's first file took.
            if (fileNumber == 1)
                stamp = RecordingFiles::withSuffix(stamp, suffix);
            setFileName(name);
            CounterDisplay::setLegend(tr("Duree totale (s) :"));
            counterShown = true;
            // The size limit and the trailer's file_samples count only this file.
            fileBytes = 0;
            fileSamples = 0;
        }

        qint64 written = 0;
        bool complete = writeBlock(header, samples, count, &written);
        // The samples are freed before the result is checked, so a failed write does not leak
        // them.
        std::free(samples);
        fileBytes += written;
        if (!complete) {
            QLogger::logError(LogModule, "SDRFileWriter::run() write error on " + fileName() +
                                             ": the recording ends here");
            failure = RecordingFiles::writeErrorText(fileName());
            break;
        }
        total += count;
        fileSamples += count;

        // Each block adds its samples at its own rate, so the shown duration stays right across
        // rate changes.
        duration.add(count, header.rx_samplerate);
        CounterDisplay::setValue(duration.seconds());

        const int maxSamples = m_maxSamples.load();
        // The limit is checked after the block is written, so the block that crosses it is kept:
        // with maxSamples 1000 and blocks of 512, the stop comes at 1024 samples.
        if (maxSamples > 0 && total > maxSamples)
            m_stop.request();

        // The file passes the limit by up to one block plus the 20-byte trailer.
        if (fileBytes > m_fileSizeLimit.load()) {
            RfTrailerBlock trailer;
            trailer.file_number = fileNumber;
            trailer.next_file_number = fileNumber + 1;
            trailer.file_samples = saturatedInt32(fileSamples);
            trailer.total_samples = saturatedInt32(total);
            uint8_t bytes[RfFormat::TrailerSize];
            RfFormat::encodeTrailer(trailer, bytes);
            bool trailerWritten = std::fwrite(bytes, 1, sizeof bytes, m_file) == sizeof bytes;
            // The file is closed even when the trailer write failed, and m_file is nulled, so the
            // next block opens the next numbered file.
            bool closed = std::fclose(m_file) == 0;
            m_file = nullptr;
            if (!trailerWritten || !closed) {
                QLogger::logError(LogModule, "SDRFileWriter::run() write error closing " + fileName() +
                                                 ": the recording ends here");
                failure = RecordingFiles::writeErrorText(fileName());
                break;
            }
            // The number advances only after a clean close.
            ++fileNumber;
        }
    }

    // A file still open here ends on a stop or a write failure and gets no trailer; only a size
    // rollover writes one.
    if (m_file != nullptr) {
        if (std::fclose(m_file) != 0) {
            QLogger::logError(LogModule, "SDRFileWriter::run() write error closing " + fileName());
            failure = RecordingFiles::writeErrorText(fileName());
        }
        m_file = nullptr;
    }
    // Blocks not written are dropped, also after a failure: the next recording
    // must not start with stale samples.
    m_writing.store(false);
    m_fifo->flush();
    // Assigning an empty vector releases the conversion buffer between recordings.
    m_conversion = {};
    if (counterShown)
        CounterDisplay::hide();
    if (!failure.isEmpty())
        emit recordingFailed(failure);
    reportRefusedBlocks();
    // The exchange makes the notification fire once per recording; it names the last file written.
    if (m_notifyOnEnd.exchange(false))
        emit newFileWritten(fileName());
}
