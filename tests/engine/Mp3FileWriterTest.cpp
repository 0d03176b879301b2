/*
 * Tests the MP3 recorder end to end. Blocks of a stereo tone go into the writer's sample FIFO, its
 * thread encodes them into a file under ./record, and the tests check the file's name, tags, size
 * and decoded sound with mpg123. Further tests check that a recording never overwrites an earlier
 * file, that stopping before any block leaves no file, and that a file error ends the recording
 * with a reason and still lets a new one start. Each test stops the writer and then waits for its
 * thread before looking at what was written.
 */
#include "engine/record/Mp3FileWriter.h"

#include "engine/SampleFifo.h"

#include "QueuedSpy.h"
#include "RecordingTestSupport.h"
#include "StereoTone.h"
#include "TempWorkDir.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

// Stereo frames per enqueued block: 47 of them make 96256 frames, about 2.005 s at 48000 Hz.
constexpr int BlockFrames = 2048;

// mpg123's description of the stream, such as "MPEG 1.0 L III cbr128 48000 stereo".
QString describe(const QString& path)
{
    QProcess info;
    // -t decodes without playing and -n 1 stops after one frame, while -v prints the stream's
    // description on standard error.
    info.start("mpg123", {"-v", "-t", "-n", "1", path});
    info.waitForFinished(20000);
    QRegExp line("MPEG [0-9.]+ L [^\\n]*");
    QString text = QString::fromLocal8Bit(info.readAllStandardError());
    // When no description line matches, the whole error text is returned so that a failing
    // comparison shows what mpg123 said.
    return line.indexIn(text) >= 0 ? line.cap(0).trimmed() : text;
}

TEST(Mp3FileWriter, StereoToneDecodesWithItsLengthPitchAndSides)
{
    if (QStandardPaths::findExecutable("mpg123").isEmpty())
        GTEST_SKIP() << "mpg123 is not installed (scripts/setup-debian.sh installs it)";
    TempWorkDir dir;
    QDir().mkdir("record");
    Mp3FileWriter writer;
    EXPECT_EQ(writer.objectName(), "AudioFileWriter");
    ASSERT_TRUE(writer.startRecording(7100000));
    // A second start while recording returns false and keeps the first frequency.
    EXPECT_FALSE(writer.startRecording(14000000)); // running: the frequency stays
    EXPECT_EQ(writer.frequency(), 7100000);

    constexpr int blocks = 47; // 96256 frames, just over 2 s
    for (int b = 0; b < blocks; ++b)
        ASSERT_GT(writer.fifo()->enqueue(stereoToneBlock(BlockFrames, long(b) * BlockFrames, 440.0, 1000.0),
                                         BlockFrames, 0, nullptr),
                  0);
    // Waiting for the FIFO to empty means the writer's thread has taken every block before the
    // counter is checked.
    ASSERT_TRUE(waitFor([&] { return writer.fifo()->size() == 0; }));
    CounterPlugin* counter = counterPlugin();
    // 96256 frames / 48000 Hz gives 2.005 s, shown as whole seconds.
    ASSERT_TRUE(waitFor([&] { return counter->displayed() == "00:00:02"; }));
    EXPECT_EQ(counter->legend(), "Duree totale (s):");
    writer.stopRecording();
    ASSERT_TRUE(writer.wait(kWaitBoundMs));
    EXPECT_FALSE(writer.isRecording());
    EXPECT_TRUE(waitFor([&] { return counter->isHidden(); }));

    QStringList files = recordings("*.mp3");
    ASSERT_EQ(files.size(), 1);
    // The name holds the frequency in MHz with three decimals, then an eight-digit date and a
    // six-digit time.
    EXPECT_TRUE(QRegExp("RX_7\\.100_\\d{8}_\\d{6}\\.mp3").exactMatch(files[0])) << files[0].toStdString();
    EXPECT_EQ(writer.fileName(), "./record/" + files[0]);

    QFile file("record/" + files[0]);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QByteArray bytes = file.readAll();
    // ID3v1 at the end: title, artist and album.
    QByteArray tag = bytes.right(128);
    ASSERT_TRUE(tag.startsWith("TAG"));
    // In ID3v1, title, artist and album are 30-byte fields at offsets 3, 33 and 63. Building from
    // constData stops at the first zero byte, and left(30) keeps the read inside its field.
    EXPECT_EQ(QByteArray(tag.constData() + 3).left(30).trimmed(), "7.100");
    EXPECT_EQ(QByteArray(tag.constData() + 33).left(30).trimmed(), "Q9ZZQ");
    EXPECT_EQ(QByteArray(tag.constData() + 63).left(30).trimmed(), "Orvex");
    // LAME's tag frame in the first audio frame: without it the decoder cannot
    // remove the encoder's delay and padding.
    EXPECT_TRUE(bytes.left(4096).contains("Info") || bytes.left(4096).contains("Xing"));
    EXPECT_TRUE(bytes.left(4096).contains("LAME"));
    // 128 kbit/s constant: about 16000 bytes a second.
    EXPECT_NEAR(bytes.size(), 16000 * 96256 / 48000, 3000);

    EXPECT_EQ(describe(file.fileName()).toStdString(), "MPEG 1.0 L III cbr128 48000 stereo");
    QVector<float> pcm = decodeMp3(file.fileName());
    // Gapless thanks to the tag frame: the frames that went in come out.
    EXPECT_NEAR(pcm.size() / 2, blocks * BlockFrames, 100);

    // The PCM is interleaved, so the offsets are doubled: this skips the first 0.1 s and keeps 1.6
    // s, away from the edges of the stream.
    QVector<float> middle = pcm.mid(2 * 4800, 2 * 76800);
    EXPECT_NEAR(zeroCrossingHz(middle, 0), 440.0, 2.0);
    EXPECT_NEAR(zeroCrossingHz(middle, 1), 1000.0, 2.0);
    // Each side's own tone must carry at least 1000 times (30 dB) the power of the other side's
    // tone.
    EXPECT_GT(tonePower(middle, 0, 440.0), 1000 * tonePower(middle, 0, 1000.0));
    EXPECT_GT(tonePower(middle, 1, 1000.0), 1000 * tonePower(middle, 1, 440.0));
}

// A recording never replaces a file: a name an earlier recording took (one
// started in the same second, for instance) gets the next free suffix before
// its extension.
TEST(Mp3FileWriter, ARecordingNeverReplacesAFileWhoseNameItWouldTake)
{
    // Every recording in these cases starts within the same second, so all of them want this base
    // name.
    const std::string x = std::string("RX_7.100_") + SameSecondClock::Stamp;
    const struct
    {
        const char* what;
        std::set<std::string> earlier; // files of earlier recordings
        int recordings;                // one after the other
        std::set<std::string> made;
    } cases[] = {
        {"two recordings in one second", {}, 2, {x + ".mp3", x + "-2.mp3"}},
        {"the name and its first suffix taken", {x + ".mp3", x + "-2.mp3"}, 1, {x + "-3.mp3"}},
    };
    constexpr int blocks = 10;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SameSecondRecordFolder folder(c.earlier);
        Mp3FileWriter writer;
        QMap<QString, QByteArray> before = recordFolder();
        for (int r = 0; r < c.recordings; ++r) {
            ASSERT_TRUE(writer.startRecording(7100000));
            for (int b = 0; b < blocks; ++b)
                ASSERT_GT(writer.fifo()->enqueue(
                              stereoToneBlock(BlockFrames, long(b) * BlockFrames, 440.0, 1000.0), BlockFrames,
                              0, nullptr),
                          0);
            ASSERT_TRUE(waitFor([&] { return writer.fifo()->size() == 0; }));
            writer.stopRecording();
            ASSERT_TRUE(writer.wait(kWaitBoundMs));
            // before becomes the folder's contents after this recording, and the size check below
            // reads each new file's bytes from it.
            before = expectKept(before);
        }
        std::set<std::string> made;
        for (const QString& name : recordings("*.mp3")) {
            // Files that were there before the case are skipped, so only the new names are
            // compared with c.made.
            if (c.earlier.count(name.toStdString()) != 0)
                continue;
            made.insert(name.toStdString());
            // Every block is in it: 128 kbit/s, about 16000 bytes a second.
            EXPECT_NEAR(before.value(name).size(), 16000 * blocks * BlockFrames / 48000, 3000)
                << name.toStdString();
        }
        EXPECT_EQ(made, c.made);
    }
}

TEST(Mp3FileWriter, StopBeforeTheFirstBlockLeavesNoFile)
{
    TempWorkDir dir;
    QDir().mkdir("record");
    Mp3FileWriter writer;
    ASSERT_TRUE(writer.startRecording(7100000));
    writer.stopRecording();
    ASSERT_TRUE(writer.wait(kWaitBoundMs));
    EXPECT_FALSE(writer.isRecording());
    // The pattern is "*", so no file of any kind may appear.
    EXPECT_TRUE(recordings("*").isEmpty());
    EXPECT_TRUE(writer.fileName().isEmpty());
}

TEST(Mp3FileWriter, ARecordingThatEndsOnAFileErrorSaysWhy)
{
    for (const FileErrorCase& c : fileErrorCases("./record/RX_7.100_")) {
        TempWorkDir dir;
        if (c.folder)
            QDir().mkdir("record");
        Mp3FileWriter writer;
        QueuedSpy failed(&writer, &Mp3FileWriter::recordingFailed);
        // The limit is undone before the assertions, so that an early return cannot leave it in
        // force for later cases.
        FileSizeLimit limit(c.fileSizeLimit);
        ASSERT_TRUE(writer.startRecording(7100000));
        // About 27 kB of sound: the file's buffer reaches the disk more than once.
        for (int b = 0; b < 40; ++b)
            ASSERT_GT(
                writer.fifo()->enqueue(stereoToneBlock(BlockFrames, long(b) * BlockFrames, 440.0, 1000.0),
                                       BlockFrames, 0, nullptr),
                0);
        const bool ended = waitFor([&] { return !writer.isRecording(); });
        limit.restore();
        ASSERT_TRUE(ended) << c.what;
        ASSERT_TRUE(writer.wait(kWaitBoundMs));
        EXPECT_EQ(QDir("record").exists(), c.folder) << c.what;
        // Exactly one failure must be reported, and its first argument carries the reason.
        ASSERT_TRUE(waitFor([&] { return failed.count() == 1; })) << c.what;
        EXPECT_TRUE(failed.at(0).at(0).toString().contains(c.told))
            << failed.at(0).at(0).toString().toStdString();
        EXPECT_TRUE(counterPlugin()->isHidden()) << c.what;
        // A new recording can start.
        EXPECT_TRUE(writer.startRecording(7100000)) << c.what;
        writer.stopRecording();
        ASSERT_TRUE(writer.wait(kWaitBoundMs));
    }
}

} // namespace
