/*
 * Records a PulseAudio source by running parec with its standard output sent to a file in a
 * private temporary folder, then reads that file a piece at a time. start launches parec and
 * returns once bytes appear. takeNew reads the whole frames added since the offset m_taken and
 * turns them into floats. leftUntil repeats takeNew while waiting, and stop ends parec and returns
 * the rest. The static helpers check for a server with pactl and play frames with pacat, using the
 * same raw format arguments as the recording.
 */
#include "SoundCapture.h"
#include "WaitFor.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

namespace {
// Headerless signed 16-bit little-endian stereo at rate, with a 20 ms latency asked for so that
// played sound reaches the file soon.
QStringList formatArguments(int rate)
{
    return {"--raw", "--format=s16le", "--channels=2", QStringLiteral("--rate=%1").arg(rate),
            "--latency-msec=20"};
}
} // namespace

// m_dir is declared before m_file, so the temporary folder exists when its path is taken.
SoundCapture::SoundCapture(const QString& source, int rate)
    : m_source(source), m_rate(rate), m_file(m_dir.filePath("capture.raw"))
{
}

SoundCapture::~SoundCapture()
{
    // Terminate, kill after 2 s if that is ignored, then wait again so the child is reaped before
    // m_process goes away.
    if (m_process.state() != QProcess::NotRunning) {
        m_process.terminate();
        if (!m_process.waitForFinished(2000))
            m_process.kill();
        m_process.waitForFinished(2000);
    }
}

bool SoundCapture::serverAvailable()
{
    QProcess pactl;
    pactl.start("pactl", {"info"});
    // A pactl that hangs counts as no server; it is killed and reaped first.
    if (!pactl.waitForFinished(kProcessBoundMs)) {
        pactl.kill();
        pactl.waitForFinished(1000);
        return false;
    }
    return pactl.exitStatus() == QProcess::NormalExit && pactl.exitCode() == 0;
}

bool SoundCapture::playFrames(const std::vector<short>& interleaved, int rate, const QString& sink,
                              int timeoutMs)
{
    QProcess pacat;
    pacat.start("pacat", QStringList{"--playback", "-d", sink} + formatArguments(rate));
    if (!pacat.waitForStarted(kProcessBoundMs))
        return false;
    pacat.write(reinterpret_cast<const char*>(interleaved.data()),
                static_cast<qint64>(interleaved.size() * sizeof(short)));
    // Closing the input lets pacat exit once it has played the frames; otherwise the wait would
    // run until timeoutMs.
    pacat.closeWriteChannel();
    if (!pacat.waitForFinished(timeoutMs)) {
        pacat.kill();
        pacat.waitForFinished(1000);
        return false;
    }
    return pacat.exitCode() == 0;
}

bool SoundCapture::start()
{
    m_process.setStandardOutputFile(m_file, QIODevice::Truncate);
    m_process.start("parec", QStringList{"-d", m_source} + formatArguments(m_rate));
    if (!m_process.waitForStarted(kProcessBoundMs))
        return false;
    QElapsedTimer clock;
    clock.start();
    // Polls every 5 ms: a nonempty file means the source renders, and parec ending first means it
    // failed.
    while (clock.elapsed() < kProcessBoundMs) {
        if (QFileInfo(m_file).size() > 0)
            return true;
        if (m_process.state() == QProcess::NotRunning)
            return false;
        QThread::msleep(5);
    }
    return false;
}

std::vector<float> SoundCapture::leftUntil(const std::function<bool()>& done, int boundMs)
{
    std::vector<float> left;
    // Each check appends what arrived before asking done(), so the samples run up to the moment
    // done() held.
    waitFor(
        [&] {
            const std::vector<float> more = takeNew().left;
            left.insert(left.end(), more.begin(), more.end());
            return done();
        },
        boundMs);
    return left;
}

StereoRecording SoundCapture::stop()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.terminate();
        if (!m_process.waitForFinished(2000))
            m_process.kill();
        m_process.waitForFinished(2000);
    }
    return takeNew();
}

StereoRecording SoundCapture::takeNew()
{
    StereoRecording recording;
    recording.rate = m_rate;
    QFile file(m_file);
    if (!file.open(QIODevice::ReadOnly) || !file.seek(m_taken))
        return recording;
    // Only whole 4-byte frames are read: 1030 new bytes give 257 frames (1028 bytes), and m_taken
    // advances by that much, so the last 2 bytes wait for the next take.
    const qint64 frames = (file.size() - m_taken) / 4;
    const QByteArray bytes = file.read(frames * 4);
    m_taken += bytes.size();
    const auto* pcm = reinterpret_cast<const short*>(bytes.constData());
    const qint64 got = bytes.size() / 4;
    recording.left.resize(got);
    recording.right.resize(got);
    for (qint64 i = 0; i < got; ++i) {
        // Dividing by 32768 maps -32768..32767 onto -1 to just under 1.
        recording.left[i] = pcm[2 * i] / 32768.0f;
        recording.right[i] = pcm[2 * i + 1] / 32768.0f;
    }
    return recording;
}
