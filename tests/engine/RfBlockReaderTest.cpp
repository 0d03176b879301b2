/*
 * Checks RfBlockReader against raw-RF recordings built in memory by the RawRfTestFiles helpers.
 * readAll calls next() until it returns anything but Block, keeping each block's sample count and
 * then the status, message and damage kind the reader ends with. The tables feed it whole, cut,
 * spoilt and out-of-range files. Each file is opened with fmemopen over a QByteArray's own buffer,
 * so that array must outlive the FILE and stay unchanged until fclose.
 */
#include "engine/record/RfBlockReader.h"

#include "RawRfTestFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// What one pass of readAll saw: the counts of the blocks handed out, then how and why the reading
// stopped.
struct ReadOutcome
{
    std::vector<int> blockCounts; // sample counts of the blocks read
    RfBlockReader::Status end;
    QString message;
    RfFormat::Damage damage = RfFormat::Damage::None;
};

// Takes the bytes by value because fmemopen needs a writable pointer, and this copy lives until
// the fclose at the end of the function.
ReadOutcome readAll(QByteArray bytes)
{
    ReadOutcome outcome;
    // No copy is made: the reader reads straight from bytes.
    FILE* file = fmemopen(bytes.data(), size_t(bytes.size()), "rb");
    // For the "empty file" case the reader then gets an empty temporary file instead, so next()
    // meets end of file at once.
    if (bytes.isEmpty())
        file = std::tmpfile(); // fmemopen refuses a size of 0
    RfBlockReader reader(file);
    for (;;) {
        RfBlockHeader h;
        float* samples = nullptr;
        // On Block the reader hands back a header and an allocated sample buffer; any other status
        // ends this loop.
        RfBlockReader::Status status = reader.next(&h, &samples);
        if (status != RfBlockReader::Block) {
            // Once reading has stopped there must be no buffer left to free.
            EXPECT_EQ(samples, nullptr);
            outcome.end = status;
            // Message and damage are read only after the final status, when they describe that
            // ending.
            outcome.message = reader.message();
            outcome.damage = reader.damage();
            break;
        }
        // Only the count is kept here; sample values are checked in the first test.
        outcome.blockCounts.push_back(h.sample_count);
        // Each block's buffer is the caller's to free.
        std::free(samples);
    }
    std::fclose(file);
    return outcome;
}

// One 5-sample ramp block must come back with its header fields and samples, and then end of file.
TEST(RfBlockReader, ReadsBlocksWithTheirSamples)
{
    RfBlockHeader h = rawHeader(5);
    QByteArray bytes = rampBlock(h);
    FILE* file = fmemopen(bytes.data(), size_t(bytes.size()), "rb");
    RfBlockReader reader(file);
    RfBlockHeader back;
    float* samples = nullptr;
    ASSERT_EQ(reader.next(&back, &samples), RfBlockReader::Block);
    EXPECT_EQ(back.hw_center, h.hw_center);
    EXPECT_EQ(back.rx_offset, h.rx_offset);
    for (int i = 0; i < 5; ++i) {
        EXPECT_NEAR(samples[2 * i], i / 32767.0, 1e-7);
        EXPECT_NEAR(samples[2 * i + 1], -i / 32767.0, 1e-7);
    }
    std::free(samples);
    EXPECT_EQ(reader.next(&back, &samples), RfBlockReader::EndOfFile);
    std::fclose(file);
}

// Every kind of damaged or unusual file ends the reading at the last whole
// block, with a status saying how it ended, a message naming the field at
// fault (for the log) and the kind of damage the user is told.
TEST(RfBlockReader, DamagedFilesEndAtTheLastWholeBlock)
{
    // A whole 10-sample block; the cut cases add a prefix of a second copy of it, so exactly one
    // block reads whole first.
    const QByteArray one = rampBlock(rawHeader(10));
    // A header with one field spoilt, then 40 zero bytes. These cases expect 0 blocks, so the
    // header alone must stop the reading.
    auto spoilt = [](void (*spoil)(RfBlockHeader&)) {
        RfBlockHeader h = rawHeader(10);
        spoil(h);
        return headerBytes(h) + QByteArray(40, '\0');
    };
    const struct
    {
        const char* what;
        QByteArray bytes;
        int blocks;
        RfBlockReader::Status end;
        const char* mentions;
        // The message must name the field at fault, for example "block_type" when only 2 bytes of
        // the second header remain.
        RfFormat::Damage damage; // what the user is told
    } cases[] = {
        {"empty file", QByteArray(), 0, RfBlockReader::EndOfFile, "end of file", RfFormat::Damage::None},
        {"two whole blocks", one + one, 2, RfBlockReader::EndOfFile, "end of file", RfFormat::Damage::None},
        {"block type cut", one + one.left(2), 1, RfBlockReader::Error, "block_type",
         RfFormat::Damage::CutShort},
        {"header cut in the position", one + one.left(30), 1, RfBlockReader::Error, "longitude",
         RfFormat::Damage::CutShort},
        {"header cut in the count", one + one.left(52), 1, RfBlockReader::Error, "sample_count",
         RfFormat::Damage::CutShort},
        {"samples cut", one + one.left(one.size() - 1), 1, RfBlockReader::Error, "truncated",
         RfFormat::Damage::CutShort},
        {"trailer", one + trailerBytes(1, 10, 10), 1, RfBlockReader::EndOfPart, "part 2",
         RfFormat::Damage::None},
        {"trailer cut", one + trailerBytes(1, 10, 10).left(12), 1, RfBlockReader::Error, "trailer",
         RfFormat::Damage::CutShort},
        {"no samples", one + headerBytes(rawHeader(0)) + one, 1, RfBlockReader::EmptyBlock, "without samples",
         RfFormat::Damage::None},
        {"count beyond the file", one + headerBytes(rawHeader(1 << 20)), 1, RfBlockReader::Error, "truncated",
         RfFormat::Damage::CutShort},
        {"negative count", spoilt([](RfBlockHeader& h) { h.sample_count = -5; }), 0, RfBlockReader::Error,
         "sample_count", RfFormat::Damage::Corrupt},
        {"measurement block", spoilt([](RfBlockHeader& h) { h.block_type = 2; }), 0, RfBlockReader::Error,
         "block_type", RfFormat::Damage::MeasurementFile},
        {"rate 0", spoilt([](RfBlockHeader& h) { h.rx_samplerate = 0; }), 0, RfBlockReader::Error,
         "rx_samplerate", RfFormat::Damage::Corrupt},
        {"centre NaN", spoilt([](RfBlockHeader& h) { h.hw_center = std::nan(""); }), 0, RfBlockReader::Error,
         "hw_center", RfFormat::Damage::Corrupt},
        // A rate is refused outside 1 kS/s to 1 GS/s: a tiny one would pause the
        // player for days, a huge one is not a recording of this program.
        {"tiny rate after a good block", one + rampBlock(rawHeader(1, 1e-4f)), 1, RfBlockReader::Error,
         "rx_samplerate", RfFormat::Damage::Corrupt},
        {"rate 1e-30", spoilt([](RfBlockHeader& h) { h.rx_samplerate = 1e-30f; }), 0, RfBlockReader::Error,
         "rx_samplerate", RfFormat::Damage::Corrupt},
        {"rate just below 1 kS/s", spoilt([](RfBlockHeader& h) { h.rx_samplerate = 999.9f; }), 0,
         RfBlockReader::Error, "rx_samplerate", RfFormat::Damage::Corrupt},
        {"rate above 1 GS/s", spoilt([](RfBlockHeader& h) { h.rx_samplerate = 2e9f; }), 0,
         RfBlockReader::Error, "rx_samplerate", RfFormat::Damage::Corrupt},
        {"rate infinite", spoilt([](RfBlockHeader& h) { h.rx_samplerate = HUGE_VALF; }), 0,
         RfBlockReader::Error, "rx_samplerate", RfFormat::Damage::Corrupt},
        {"negative rate", spoilt([](RfBlockHeader& h) { h.rx_samplerate = -48000; }), 0, RfBlockReader::Error,
         "rx_samplerate", RfFormat::Damage::Corrupt},
        {"rate 1 kS/s", rampBlock(rawHeader(10, 1000.0f)), 1, RfBlockReader::EndOfFile, "end of file",
         RfFormat::Damage::None},
        {"rate 1 GS/s", rampBlock(rawHeader(10, 1e9f)), 1, RfBlockReader::EndOfFile, "end of file",
         RfFormat::Damage::None},
    };
    // Every case gets a fresh reader over its own bytes, so no state carries from one case to the
    // next.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ReadOutcome outcome = readAll(c.bytes);
        EXPECT_EQ(int(outcome.blockCounts.size()), c.blocks);
        EXPECT_EQ(outcome.end, c.end);
        // A substring check: the message may hold more than the field's name.
        EXPECT_TRUE(outcome.message.contains(c.mentions)) << outcome.message.toStdString();
        EXPECT_EQ(outcome.damage, c.damage);
    }
}

// Descriptive fields out of their range do not stop a recording whose samples
// are sound: its blocks carry them as 0 ("unknown"), and each field is named
// once however many blocks repeat it.
TEST(RfBlockReader, OutOfRangeMetadataPlaysAsUnknownAndIsNamedOnce)
{
    // field is the start of the warning expected; read turns the field back into a double so one
    // check serves both the float and integer fields.
    struct Case
    {
        const char* field;
        void (*spoil)(RfBlockHeader&);
        double (*read)(const RfBlockHeader&);
    };
    const Case cases[] = {
        {"latitude", [](RfBlockHeader& h) { h.latitude = 123; }, [](const RfBlockHeader& h) { return double(h.latitude); }},
        {"longitude", [](RfBlockHeader& h) { h.longitude = -999; },
         [](const RfBlockHeader& h) { return double(h.longitude); }},
        {"longitude", [](RfBlockHeader& h) { h.longitude = std::nanf(""); },
         [](const RfBlockHeader& h) { return double(h.longitude); }},
        {"antenna_bearing", [](RfBlockHeader& h) { h.antenna_bearing = 1e9f; },
         [](const RfBlockHeader& h) { return double(h.antenna_bearing); }},
        {"height", [](RfBlockHeader& h) { h.height = HUGE_VALF; },
         [](const RfBlockHeader& h) { return double(h.height); }},
        {"rx_offset", [](RfBlockHeader& h) { h.rx_offset = 3e38f; },
         [](const RfBlockHeader& h) { return double(h.rx_offset); }},
        {"rx_offset", [](RfBlockHeader& h) { h.rx_offset = 24001; }, // beyond half the 48 kS/s rate
         [](const RfBlockHeader& h) { return double(h.rx_offset); }},
        {"ddc_outrate", [](RfBlockHeader& h) { h.ddc_outrate = -12000; },
         [](const RfBlockHeader& h) { return double(h.ddc_outrate); }},
        {"rx_gain", [](RfBlockHeader& h) { h.rx_gain = std::nanf(""); },
         [](const RfBlockHeader& h) { return double(h.rx_gain); }},
        {"gps_month", [](RfBlockHeader& h) { h.gps_month = 13; },
         [](const RfBlockHeader& h) { return double(h.gps_month); }},
        {"gps_day", [](RfBlockHeader& h) { h.gps_day = 32; }, [](const RfBlockHeader& h) { return double(h.gps_day); }},
        {"gps_hour", [](RfBlockHeader& h) { h.gps_hour = 99; },
         [](const RfBlockHeader& h) { return double(h.gps_hour); }},
        {"gps_minutes", [](RfBlockHeader& h) { h.gps_minutes = 60; },
         [](const RfBlockHeader& h) { return double(h.gps_minutes); }},
        {"gps_seconds", [](RfBlockHeader& h) { h.gps_seconds = 61; },
         [](const RfBlockHeader& h) { return double(h.gps_seconds); }},
    };
    // Fields that appear twice (longitude, rx_offset) run with separate readers, so each run must
    // warn once.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        RfBlockHeader spoilt = rawHeader(4);
        c.spoil(spoilt);
        // Two identical spoilt blocks, so the count of warnings shows the field is named once and
        // not once per block.
        QByteArray bytes = rampBlock(spoilt) + rampBlock(spoilt);
        FILE* file = fmemopen(bytes.data(), size_t(bytes.size()), "rb");
        RfBlockReader reader(file);
        QStringList warnings;
        for (int block = 0; block < 2; ++block) {
            RfBlockHeader h;
            float* samples = nullptr;
            // Bad metadata must not stop the reading: both blocks still come back as Block.
            ASSERT_EQ(reader.next(&h, &samples), RfBlockReader::Block);
            std::free(samples);
            // The spoilt field is handed out as 0.
            EXPECT_EQ(c.read(h), 0.0);
            EXPECT_EQ(h.rx_samplerate, 48000.0f) << "the fields playback needs stay";
            EXPECT_EQ(h.hw_center, 145500000.0);
            // Warnings are taken after each block; summed over both blocks there must be exactly
            // one.
            warnings += reader.takeMetadataWarnings();
        }
        ASSERT_EQ(warnings.size(), 1) << warnings.join('|').toStdString();
        EXPECT_TRUE(warnings[0].startsWith(c.field)) << warnings[0].toStdString();
        std::fclose(file);
    }

    // Values at the edges of their ranges, and "no date", are facts.
    RfBlockHeader edges = rawHeader(4);
    // The edges of each range: latitude -90, longitude 180, rx_offset 24000 (exactly half of
    // 48000, where 24001 was refused) and gps_seconds 60 (where 61 was refused).
    edges.latitude = -90;
    edges.longitude = 180;
    edges.rx_offset = 24000;
    edges.gps_seconds = 60;
    QByteArray bytes = rampBlock(edges);
    FILE* file = fmemopen(bytes.data(), size_t(bytes.size()), "rb");
    RfBlockReader reader(file);
    RfBlockHeader h;
    float* samples = nullptr;
    ASSERT_EQ(reader.next(&h, &samples), RfBlockReader::Block);
    std::free(samples);
    // None of these edge values may produce a warning or be zeroed.
    EXPECT_TRUE(reader.takeMetadataWarnings().isEmpty());
    EXPECT_EQ(h.latitude, -90.0f);
    EXPECT_EQ(h.rx_offset, 24000.0f);
    std::fclose(file);
}

// Calls the static readHeader directly, without a reader object.
TEST(RfBlockReader, HeaderIsReadFieldByFieldNamingTheOneCutShort)
{
    QByteArray bytes = headerBytes(rawHeader(3)).left(21); // into rx_samplerate
    FILE* file = fmemopen(bytes.data(), size_t(bytes.size()), "rb");
    RfBlockHeader h;
    QString field;
    // A header cut short gives -1 and writes the name of the field that was cut into the optional
    // third argument.
    EXPECT_EQ(RfBlockReader::readHeader(&h, file, &field), -1);
    EXPECT_EQ(field, "rx_samplerate");
    // A null header or a null file gives 0, which the caller can tell apart from -1 for a cut
    // header.
    EXPECT_EQ(RfBlockReader::readHeader(nullptr, file), 0);
    EXPECT_EQ(RfBlockReader::readHeader(&h, nullptr), 0);
    std::fclose(file);
}

} // namespace
