/*
 * Records measurement blocks on its own thread. startRecording() clears the queue and refused
 * count, sets the flags and starts run(). run() takes blocks from the input queue, turns each
 * context into a block header, and writes header and samples. A new file is opened whenever the
 * current one passes the size limit. Files go under ./record, named from the centre frequency of
 * the block that opens them, the run's start stamp and an index. A stop request, the sample limit
 * or a write failure ends the run. A failure is logged and emitted; the end closes the file, drops
 * queued blocks and reports what was refused.
 */
#include "decoders/measure/MesurementFileWriter.h"

#include "core/QLogger.h"
#include "engine/SampleContext.h"
#include "engine/SampleFifo.h"
#include "engine/plugins/PluginManager.h"
#include "engine/record/RecordedDuration.h"
#include "engine/record/RecordingFiles.h"
#include "engine/record/RfFormat.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QVariantList>

#include <cstdlib>

namespace {

constexpr int kBytesPerSample = 8; // float I, float Q

// Shows the elapsed time on the measurement plug-in, in the GUI thread.
void reportElapsed(int seconds)
{
    PluginManager::instance()->invokePluginMethod("mesure", "setValue", {QVariant(seconds)},
                                                  Qt::AutoConnection);
}

} // namespace

MesurementFileWriter::MesurementFileWriter() : m_inputFifo(new SampleFifo(this))
{
    QLogger::logTrace(LogModule, "MesurementFileWriter::MesurementFileWriter() done ");
}

MesurementFileWriter::~MesurementFileWriter()
{
    requestStop();
    wait(); // a run ends within one block after the request
}

QString MesurementFileWriter::fileNameFor(double hwCenter, const QString& stamp, int index)
{
    // Example: hwCenter 145500000, index 2 gives ./record/RX_145.500_<stamp>_2.zxmsr; index 1 has
    // no suffix.
    QString name = "./record/RX_" + QString::number(hwCenter / 1e6, 'f', 3) + "_" + stamp;
    if (index > 1)
        name += "_" + QString::number(index);
    return name + ".zxmsr";
}

double MesurementFileWriter::sampleRateOf(float headerOutRate)
{
    // The header carries twice the channel rate, so 96000 gives 48000 samples per second.
    return headerOutRate / 2.0;
}

FILE* MesurementFileWriter::createFile(double hwCenter, const QString& stamp, int* index)
{
    // Created only where no file is yet, so a run started in the same second
    // as an earlier one at the same centre never replaces its recording.
    return RecordingFiles::createNew([&](int i) { return fileNameFor(hwCenter, stamp, i); }, index,
                                     &m_fileName, "wb");
}

void MesurementFileWriter::fail(const QString& reason)
{
    QLogger::logError(LogModule, "MesurementFileWriter::run() " + reason);
    emit recordingFailed(reason);
}

int MesurementFileWriter::writeBlockHeader(const RfBlockHeader* header, FILE* file)
{
    if (header == nullptr || file == nullptr)
        return 0;
    uint8_t encoded[RfFormat::HeaderSize];
    RfFormat::encodeHeader(*header, encoded);
    // Returns the byte count written; writeBlock takes anything short of HeaderSize as a failure.
    return int(std::fwrite(encoded, 1, sizeof encoded, file));
}

void MesurementFileWriter::floatToShorts(const float in[2], int16_t out[2])
{
    out[0] = RfFormat::floatToInt16(in[0]);
    out[1] = RfFormat::floatToInt16(in[1]);
}

bool MesurementFileWriter::writeBlock(FILE* file, const RfBlockHeader& header, const void* samples,
                                      QString* reason)
{
    // Each sample is a float pair of 8 bytes, written as the queue holds them; a block of 0
    // samples writes its header only.
    const size_t sampleBytes = static_cast<size_t>(header.sample_count) * kBytesPerSample;
    if (writeBlockHeader(&header, file) != RfFormat::HeaderSize ||
        (sampleBytes > 0 && std::fwrite(samples, 1, sampleBytes, file) != sampleBytes)) {
        *reason = tr("Erreur d'écriture dans le fichier %1").arg(m_fileName);
        return false;
    }
    return true;
}

bool MesurementFileWriter::startRecording(QThread::Priority priority)
{
    // A second start while a run goes is refused. The flags are set before start() so that run()
    // finds them already set.
    if (isRunning())
        return false;
    // Blocks copied just before the previous run ended belong to that run.
    m_inputFifo->flush();
    m_refused.clear();
    m_stopRequested = false;
    m_recording = true;
    start(priority);
    return true;
}

void MesurementFileWriter::run()
{
    // Taken once per run, so every file of a run shares the stamp and differs only by index.
    const QString stamp = m_clock().toString("ddMMyyyy_hhmmss");
    QLogger::logTrace(LogModule, "MesurementFileWriter::run() ");
    m_recording = true;

    int fileIndex = 1;
    qint64 fileBytes = 0;
    qint64 totalSamples = 0;
    RecordedDuration duration;
    FILE* file = nullptr;
    QDir().mkpath("./record");

    while (!m_stopRequested) {
        int count = 0;
        SampleContext* context = nullptr;
        void* samples = m_inputFifo->dequeue(&count, 0, &context, true);
        if (!samples)
            continue; // the dequeue waited up to 10 ms

        // Without a context, the header keeps its default fields apart from type and count. The
        // context, allocated by the demodulator, is freed here.
        RfBlockHeader header;
        if (context)
            header = RfFormat::headerFromContext(*context, count);
        header.block_type = RfFormat::MeasurementBlock;
        header.sample_count = count;
        std::free(context);

        // Opened at the first block after a start or a rollover, so the name uses that block's
        // centre.
        if (!file) {
            file = createFile(header.hw_center, stamp, &fileIndex);
            fileBytes = 0;
            if (!file) {
                qDebug() << "MesurementFileWriter::run() error fopen";
                qDebug() << " File : " << m_fileName;
                std::free(samples);
                fail(tr("Impossible de créer le fichier %1").arg(m_fileName));
                break;
            }
        }

        QString reason;
        const bool written = writeBlock(file, header, samples, &reason);
        std::free(samples);
        if (!written) {
            fail(reason);
            break;
        }
        // Example: a block of 1000 samples adds HeaderSize plus 8000 bytes.
        fileBytes += RfFormat::HeaderSize + static_cast<qint64>(count) * kBytesPerSample;
        totalSamples += count;

        // Checked after the write, so a file may pass the limit by up to one block before the next
        // one opens.
        if (fileBytes > m_fileSizeLimit) {
            const bool closed = std::fclose(file) == 0;
            file = nullptr;
            if (!closed) {
                fail(tr("Erreur d'écriture dans le fichier %1").arg(m_fileName));
                break;
            }
            ++fileIndex;
            fileBytes = 0;
        }

        duration.add(count, sampleRateOf(header.ddc_outrate));
        reportElapsed(duration.seconds());
        // Read once per block; 0 or less means no limit, and the block that passes the limit is
        // still written.
        const qint64 limit = m_sampleLimit;
        if (limit > 0 && totalSamples > limit)
            m_stopRequested = true;
    }

    // What stayed in the stream's buffer is written by the close.
    if (file && std::fclose(file) != 0)
        fail(tr("Erreur d'écriture dans le fichier %1").arg(m_fileName));
    // Blocks queued after the stop belong to no file and are dropped.
    m_inputFifo->flush();
    m_recording = false;
    const QString missing = m_refused.report(QStringLiteral("MesurementFileWriter"), m_fileName);
    if (!missing.isEmpty())
        emit blocksMissing(missing);
    // Emitted only when the flag was set, and the flag is cleared, so one request gives at most
    // one signal.
    if (m_emitWhenDone.exchange(false))
        emit newFileWritten(m_fileName);
}
