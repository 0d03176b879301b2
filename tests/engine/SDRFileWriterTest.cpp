/*
 * Tests for SDRFileWriter, which takes sample blocks from its SampleFifo on a thread of its own
 * and writes them into .orvex recordings under ./record. queueBlock feeds blocks whose samples are
 * known from their index, and finish lets the writer drain the queue before stopping it.
 * readRecording parses a file back through RfBlockReader so headers and samples can be compared
 * with what was queued. The tests cover file naming, splitting past a size limit with a trailer,
 * never overwriting an earlier file, the sample limit, the elapsed-time counter, and how a
 * recording ends on a missing folder, a file error or a stop.
 */
#include "engine/record/SDRFileWriter.h"

#include "engine/SampleContext.h"
#include "engine/SampleFifo.h"
#include "engine/record/RfBlockReader.h"

#include "QueuedSpy.h"
#include "RecordingTestSupport.h"
#include "TempWorkDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>

namespace {

SampleContext* newContext(qint64 centre, float rate)
{
    // calloc leaves every field not set below at zero.
    auto* c = static_cast<SampleContext*>(std::calloc(1, sizeof(SampleContext)));
    c->hw_center = centre;
    c->rx_samplerate = rate;
    c->rx_offset = 2500.0f;
    c->gps_year = 225; // 2017
    c->live = 1;
    return c;
}

// Queues a block whose sample i is (base + i, -(base + i)) / 32767.
void queueBlock(SDRFileWriter& writer, int count, qint64 centre = 145500000, float rate = 48000.0f,
                int base = 0)
{
    auto* samples = static_cast<float*>(std::malloc(sizeof(float) * 2 * count));
    for (int i = 0; i < count; ++i) {
        // The modulo keeps each value below 32767, so it fits the ±1 range; with the bases used
        // here (at most 1535) it never wraps.
        samples[2 * i] = float((base + i) % 30000) / 32767.0f;
        samples[2 * i + 1] = -samples[2 * i];
    }
    ASSERT_GT(writer.fifo()->enqueue(samples, count, 0, newContext(centre, rate)), 0);
}

// Waits until the writer took every queued block, then stops it.
void finish(SDRFileWriter& writer)
{
    // The writer may stop by itself (sample limit, error), so an empty queue is not the only way
    // out of the wait.
    ASSERT_TRUE(waitFor([&] { return writer.fifo()->size() == 0 || !writer.isWriting(); }));
    writer.stopWriting();
    ASSERT_TRUE(writer.wait(kWaitBoundMs));
}

struct FileContent
{
    std::vector<RfBlockHeader> headers;
    std::vector<float> samples;
    // Why reading stopped: RfBlockReader::EndOfFile after the last block, EndOfPart when a trailer
    // follows.
    RfBlockReader::Status end;
};

FileContent readRecording(const QString& path)
{
    FileContent content;
    FILE* file = std::fopen(QFile::encodeName(path).constData(), "rb");
    EXPECT_NE(file, nullptr) << path.toStdString();
    if (file == nullptr)
        return content;
    RfBlockReader reader(file);
    for (;;) {
        RfBlockHeader h;
        float* samples = nullptr;
        // The reader hands back a buffer of 2 * sample_count interleaved floats, which this loop
        // frees after copying.
        content.end = reader.next(&h, &samples);
        if (content.end != RfBlockReader::Block)
            break;
        content.headers.push_back(h);
        content.samples.insert(content.samples.end(), samples, samples + 2 * h.sample_count);
        std::free(samples);
    }
    std::fclose(file);
    return content;
}

TEST(SDRFileWriter, RecordingReadsBackBlockByBlock)
{
    TempWorkDir dir;
    QDir().mkdir("record");
    SDRFileWriter writer;
    ASSERT_TRUE(writer.startWriting(0));
    EXPECT_TRUE(writer.isWriting());
    // A second start while a recording runs is refused.
    EXPECT_FALSE(writer.startWriting(0));
    for (int b = 0; b < 3; ++b)
        queueBlock(writer, 512, 145500000, 48000.0f, 512 * b);
    finish(writer);
    EXPECT_FALSE(writer.isWriting());

    QStringList files = recordings("*.orvex");
    ASSERT_EQ(files.size(), 1);
    // The centre 145500000 Hz appears as 145.500, followed by an 8-digit and a 6-digit stamp.
    EXPECT_TRUE(QRegExp("RX_145\\.500_\\d{8}_\\d{6}\\.orvex").exactMatch(files[0])) << files[0].toStdString();
    EXPECT_EQ(writer.fileName(), "./record/" + files[0]);
    // Each block takes 54 header bytes plus 4 bytes per sample: 54 + 4 * 512 = 2102 bytes, 6306
    // for three.
    EXPECT_EQ(QFileInfo("record/" + files[0]).size(), 3 * (54 + 4 * 512));

    FileContent content = readRecording("record/" + files[0]);
    EXPECT_EQ(content.end, RfBlockReader::EndOfFile);
    ASSERT_EQ(content.headers.size(), 3u);
    EXPECT_EQ(content.headers[0].hw_center, 145500000.0);
    EXPECT_EQ(content.headers[0].rx_offset, 2500.0f);
    EXPECT_EQ(content.headers[0].gps_year, 17);
    ASSERT_EQ(content.samples.size(), 2u * 1536);
    for (int i = 0; i < 1536; ++i) {
        // Blocks continue each other's ramp (bases 0, 512, 1024), so sample i carries i/32767
        // within one step of 1/32767.
        ASSERT_NEAR(content.samples[2 * i], i / 32767.0, 1.0 / 32767) << i;
        ASSERT_NEAR(content.samples[2 * i + 1], -i / 32767.0, 1.0 / 32767) << i;
    }
}

TEST(SDRFileWriter, FilePastTheSizeLimitGetsATrailerAndTheNextNumber)
{
    TempWorkDir dir;
    QDir().mkdir("record");
    SDRFileWriter writer;
    // After two blocks the file holds 4204 bytes, under 5000; the third brings it to 6306, so that
    // file is closed and the fourth block opens the next.
    writer.setFileSizeLimit(5000); // three blocks of 2102 bytes pass it
    ASSERT_TRUE(writer.startWriting(0));
    for (int b = 0; b < 3; ++b)
        queueBlock(writer, 512);
    // Retuned before the block that opens the second file.
    for (int b = 0; b < 2; ++b)
        queueBlock(writer, 512, 7100000);
    finish(writer);

    QStringList first = recordings("RX_145.500_*.orvex");
    QStringList second = recordings("RX_7.100_*_2.orvex");
    ASSERT_EQ(first.size(), 1);
    ASSERT_EQ(second.size(), 1);
    // Both files share the recording's time stamp.
    EXPECT_EQ(first[0].mid(11, 15), second[0].mid(9, 15));

    QFile file("record/" + first[0]);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QByteArray bytes = file.readAll();
    // Three blocks followed by a 20-byte trailer of five 32-bit values.
    ASSERT_EQ(bytes.size(), 3 * 2102 + 20);
    int32_t trailer[5];
    std::memcpy(trailer, bytes.constData() + 3 * 2102, sizeof trailer);
    EXPECT_EQ(trailer[0], 10);
    EXPECT_EQ(trailer[1], 1);
    EXPECT_EQ(trailer[2], 2);
    EXPECT_EQ(trailer[3], 1536);
    EXPECT_EQ(trailer[4], 1536);
    // The trailer makes the reader report a part that continues in another file.
    EXPECT_EQ(readRecording("record/" + first[0]).end, RfBlockReader::EndOfPart);

    FileContent rest = readRecording("record/" + second[0]);
    EXPECT_EQ(rest.headers.size(), 2u);
    EXPECT_EQ(rest.end, RfBlockReader::EndOfFile); // the last file has no trailer
}

// A recording never replaces a file: a name an earlier recording took (one
// started in the same second, for instance) gets the next free suffix before
// its extension, and the continuations of a recording carry the suffix its
// first file took.
TEST(SDRFileWriter, ARecordingNeverReplacesAFileWhoseNameItWouldTake)
{
    const std::string x = std::string("RX_145.500_") + SameSecondClock::Stamp;
    const struct
    {
        const char* what;
        std::set<std::string> earlier;             // files of earlier recordings
        std::vector<int> recordings;               // blocks of each recording, one after the other
        std::map<std::string, size_t> madeBlocks; // every file the recordings made, with its blocks
    } cases[] = {
        {"two recordings in one second", {}, {2, 1}, {{x + ".orvex", 2}, {x + "-2.orvex", 1}}},
        {"the name and its first suffix taken", {x + ".orvex", x + "-2.orvex"}, {2}, {{x + "-3.orvex", 2}}},
        {"a continuation's name taken", {x + "_2.orvex"}, {5}, {{x + ".orvex", 3}, {x + "_2-2.orvex", 2}}},
        {"a suffixed recording continues", {x + ".orvex"}, {5}, {{x + "-2.orvex", 3}, {x + "-2_2.orvex", 2}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SameSecondRecordFolder folder(c.earlier);
        SDRFileWriter writer;
        // With this limit a 5-block recording puts 3 blocks in its first file and 2 in its
        // continuation, as the last two cases expect.
        writer.setFileSizeLimit(5000); // three blocks of 2102 bytes pass it
        QMap<QString, QByteArray> before = recordFolder();
        for (int blocks : c.recordings) {
            ASSERT_TRUE(writer.startWriting(0));
            for (int b = 0; b < blocks; ++b)
                queueBlock(writer, 512);
            finish(writer);
            // Compared against the folder as the previous recording left it, so each recording is
            // checked for keeping what was already there.
            before = expectKept(before);
        }
        std::map<std::string, size_t> made;
        for (const QString& name : recordings("*.orvex")) {
            // Only files this case produced are counted; pre-existing names are left out of the
            // comparison.
            if (c.earlier.count(name.toStdString()) == 0)
                made[name.toStdString()] = readRecording("record/" + name).headers.size();
        }
        EXPECT_EQ(made, c.madeBlocks);
    }
}

TEST(SDRFileWriter, SampleLimitStopsAfterTheBlockThatCrossesIt)
{
    TempWorkDir dir;
    QDir().mkdir("record");
    SDRFileWriter writer;
    // 1000 samples: the first 512-sample block stays under it and the second reaches 1024, so
    // writing stops after two blocks.
    ASSERT_TRUE(writer.startWriting(1000));
    for (int b = 0; b < 4; ++b)
        queueBlock(writer, 512);
    ASSERT_TRUE(waitFor([&] { return !writer.isWriting(); }));
    ASSERT_TRUE(writer.wait(kWaitBoundMs));
    QStringList files = recordings("*.orvex");
    ASSERT_EQ(files.size(), 1);
    // Two complete blocks, not a block cut at 1000 samples.
    EXPECT_EQ(readRecording("record/" + files[0]).samples.size(), 2u * 1024);
    EXPECT_EQ(writer.fifo()->size(), 0); // the rest was dropped
}

// The counter shows the time recorded, each stretch of blocks counted at its
// own rate: a rate that changes during the recording (a server's new rate)
// moves it on from where it was, never back or ahead.
TEST(SDRFileWriter, ElapsedTimeGoesToTheCounter)
{
    struct Stretch
    {
        int blocks;
        // A block holds as many samples as the rate, so each lasts one second.
        float rate; // each block one second long
    };
    const struct
    {
        const char* what;
        std::vector<Stretch> stretches;
        const char* shown;
    } cases[] = {
        {"one rate", {{2, 48000.0f}}, "00:00:02"},
        {"a wider rate", {{1, 48000.0f}, {1, 96000.0f}}, "00:00:02"},
        {"a narrower rate", {{2, 96000.0f}, {1, 48000.0f}}, "00:00:03"},
    };
    CounterPlugin* counter = counterPlugin();
    ASSERT_NE(counter, nullptr);
    for (const auto& c : cases) {
        TempWorkDir dir;
        QDir().mkdir("record");
        SDRFileWriter writer;
        ASSERT_TRUE(writer.startWriting(0));
        for (const Stretch& stretch : c.stretches)
            for (int b = 0; b < stretch.blocks; ++b)
                queueBlock(writer, int(stretch.rate), 145500000, stretch.rate);
        // The counter shows from the recording's first block on.
        ASSERT_TRUE(waitFor([&] {
            // The counter is checked only once the queue is empty and it is visible, since it may
            // lag the writer's thread.
            return writer.fifo()->size() == 0 && !counter->isHidden() && counter->displayed() == c.shown;
        })) << c.what << ": " << counter->displayed().toStdString();
        EXPECT_EQ(counter->legend(), "Duree totale (s) :");
        finish(writer);
        // Stopping the recording hides the counter.
        EXPECT_TRUE(waitFor([&] { return counter->isHidden(); }));
        // Each value shown in turn reached the GUI thread: the last one is the recording's.
        EXPECT_EQ(counter->displayed(), c.shown) << c.what;
    }
}

TEST(SDRFileWriter, WithoutTheRecordFolderTheRecordingEndsAndTheNextStartsClean)
{
    TempWorkDir dir;
    SDRFileWriter writer;
    ASSERT_TRUE(writer.startWriting(0));
    for (int b = 0; b < 3; ++b)
        queueBlock(writer, 512);
    // With no record folder the writer stops on its own, so the test waits for that instead of
    // calling finish.
    ASSERT_TRUE(waitFor([&] { return !writer.isWriting(); }));
    ASSERT_TRUE(writer.wait(kWaitBoundMs));
    // The writer does not create the missing folder.
    EXPECT_FALSE(QDir("record").exists());
    EXPECT_TRUE(counterPlugin()->isHidden());

    QDir().mkdir("record");
    // The same writer starts again once the folder exists and records only the new block.
    ASSERT_TRUE(writer.startWriting(0));
    queueBlock(writer, 100);
    finish(writer);
    QStringList files = recordings("*.orvex");
    ASSERT_EQ(files.size(), 1);
    EXPECT_EQ(readRecording("record/" + files[0]).samples.size(), 2u * 100);
}

TEST(SDRFileWriter, ARecordingThatEndsOnAFileErrorSaysWhy)
{
    for (const FileErrorCase& c : fileErrorCases("./record/RX_145.500_")) {
        TempWorkDir dir;
        if (c.folder)
            QDir().mkdir("record");
        SDRFileWriter writer;
        QueuedSpy failed(&writer, &SDRFileWriter::recordingFailed);
        // The changed file size limit lasts until restore below.
        FileSizeLimit limit(c.fileSizeLimit);
        ASSERT_TRUE(writer.startWriting(0));
        // Enough blocks for the file's buffer to reach the disk more than once.
        for (int b = 0; b < 10; ++b)
            queueBlock(writer, 512);
        const bool ended = waitFor([&] { return !writer.isWriting(); });
        // Restored before any ASSERT can return from the test, so later cases and tests run under
        // the normal limit.
        limit.restore();
        ASSERT_TRUE(ended) << c.what;
        ASSERT_TRUE(writer.wait(kWaitBoundMs));
        // Exactly one failure is reported per recording, whose text must name the cause the case
        // expects.
        ASSERT_TRUE(waitFor([&] { return failed.count() == 1; })) << c.what;
        EXPECT_TRUE(failed.at(0).at(0).toString().contains(c.told))
            << failed.at(0).at(0).toString().toStdString();
        EXPECT_TRUE(counterPlugin()->isHidden()) << c.what;
    }
}

TEST(SDRFileWriter, AStoppedRecordingReportsNoFailure)
{
    TempWorkDir dir;
    QDir().mkdir("record");
    SDRFileWriter writer;
    QueuedSpy failed(&writer, &SDRFileWriter::recordingFailed);
    ASSERT_TRUE(writer.startWriting(0));
    queueBlock(writer, 512);
    finish(writer);
    // Lets queued signals be delivered before concluding that none was sent.
    serveEventsPast(50);
    EXPECT_TRUE(failed.isEmpty());
}

TEST(SDRFileWriter, StopBeforeTheFirstBlockLeavesNoFile)
{
    TempWorkDir dir;
    QDir().mkdir("record");
    SDRFileWriter writer;
    bool announced = false;
    QString announcedName = "none";
    QObject::connect(&writer, &SDRFileWriter::newFileWritten, [&](QString name) {
        announced = true;
        announcedName = name;
    });
    ASSERT_TRUE(writer.startWriting(0));
    // Asks the writer to announce when it ends; with no block written the announcement carries an
    // empty name and no file is left.
    writer.setNotifyOnEnd(true);
    writer.stopWriting();
    ASSERT_TRUE(writer.wait(kWaitBoundMs));
    EXPECT_FALSE(writer.isWriting());
    EXPECT_TRUE(recordings("*").isEmpty());
    EXPECT_TRUE(announced);
    EXPECT_TRUE(announcedName.isEmpty());
}

} // namespace
