#include "engine/record/SDRFileReader.h"

#include "engine/SampleContext.h"
#include "engine/SampleFifo.h"
#include "engine/record/PlaybackGroup.h"
#include "engine/record/PlaybackPacer.h"
#include "srvlib/RadioContextTracker.h"

#include "DebugCapture.h"
#include "ProgramLog.h"
#include "RawRfTestFiles.h"
#include "RecordingTestSupport.h"
#include "TempWorkDir.h"
#include "WaitFor.h"

#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <numeric>
#include <utility>
#include <vector>

namespace {

struct Taken
{
    int count;
    SampleContext context;
    std::vector<float> samples;
};

// Plays like the engine: takes blocks while the playback runs, for at most timeoutMs.
std::vector<Taken> consume(SDRFileReader& player, int timeoutMs = kWaitBoundMs)
{
    std::vector<Taken> taken;
    QElapsedTimer clock;
    clock.start();
    while ((player.isPlaybackRunning() || player.fifo()->size() > 0) && clock.elapsed() < timeoutMs) {
        int count = 0;
        SampleContext* context = nullptr;
        auto* samples = static_cast<float*>(player.fifo()->dequeue(&count, 0, &context, true));
        if (samples == nullptr)
            continue;
        taken.push_back({count, *context, std::vector<float>(samples, samples + 2 * count)});
        std::free(samples);
        std::free(context);
    }
    return taken;
}

int samplesOf(const std::vector<Taken>& taken)
{
    int samples = 0;
    for (const Taken& block : taken)
        samples += block.count;
    return samples;
}

// Blocks that each last a display interval: the player never joins two of them.
QByteArray wholeBlocks(int blocks)
{
    constexpr int Rate = 2000;
    QByteArray bytes;
    for (int b = 0; b < blocks; ++b)
        bytes += rampBlock(rawHeader(Rate * PlaybackGroup::IntervalMs / 1000, float(Rate)));
    return bytes;
}

// The player's clock, moved only by the pauses the player asks for, which it records.
class RecordingClock : public PlaybackClock
{
public:
    qint64 nowUs() override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_now;
    }
    bool pauseUs(qint64 us, StopSignal& stop) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_pauses.push_back(us);
        m_now += us;
        return stop.isSet();
    }
    std::vector<qint64> pauses()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_pauses;
    }

private:
    std::mutex m_mutex;
    qint64 m_now = 0;
    std::vector<qint64> m_pauses;
};

// Hands the player a recording clock and returns it (the player owns it).
RecordingClock* recordPauses(SDRFileReader& player)
{
    auto clock = std::make_unique<RecordingClock>();
    RecordingClock* kept = clock.get();
    player.setClock(std::move(clock));
    return kept;
}

TEST(SDRFileReader, PlaysTheRecordingAtItsPaceWithItsContexts)
{
    TempWorkDir dir;
    QByteArray bytes;
    RfBlockHeader h = rawHeader(4800); // 100 ms each at 48 kS/s
    h.hw_center = 145500000.9;
    h.gps_year = 17;
    for (int b = 0; b < 4; ++b)
        bytes += rampBlock(h);
    writeFile("rec.orvex", bytes);

    SDRFileReader player;
    RecordingClock* clock = recordPauses(player);
    bool finished = false;
    QObject::connect(&player, &SDRFileReader::SIG_reading_finished, [&] { finished = true; });
    ASSERT_TRUE(player.startPlaying("rec.orvex"));
    EXPECT_TRUE(player.isPlaying());
    std::vector<Taken> taken = consume(player);
    ASSERT_TRUE(player.wait(kWaitBoundMs));

    ASSERT_EQ(taken.size(), 4u);
    EXPECT_TRUE(finished);
    EXPECT_FALSE(player.isPlaybackRunning());
    EXPECT_TRUE(player.errorText().isEmpty());
    // The next block is due 100 ms after each one, the first one less the lead.
    EXPECT_EQ(clock->pauses(), (std::vector<qint64>{90000, 100000, 100000, 100000}));

    const Taken& first = taken.front();
    EXPECT_EQ(first.count, 4800);
    EXPECT_EQ(first.context.hw_center, 145500000);
    EXPECT_EQ(first.context.rx_samplerate, 48000.0f);
    EXPECT_EQ(first.context.rx_offset, -12500.0f);
    EXPECT_EQ(first.context.gps_year, 17);
    EXPECT_EQ(first.context.live, 0);
    EXPECT_NEAR(first.samples[2 * 1000], 1000 / 32767.0, 1e-7);
    EXPECT_NEAR(first.samples[2 * 1000 + 1], -1000 / 32767.0, 1e-7);
}

// However long its blocks, a recording takes its own duration (less the lead)
// on the player's clock.
TEST(SDRFileReader, PlaysForTheRecordingsDurationWhateverItsBlockLength)
{
    TempWorkDir dir;
    const struct
    {
        int blocks;
        int count;
        float rate;
        qint64 durationUs;
    } cases[] = {
        {4, 4800, 48000.0f, 400000},    // 100 ms blocks
        {30, 720, 48000.0f, 450000},    // 15 ms blocks
        {40, 8192, 2048000.0f, 160000}, // 4 ms blocks, shorter than the lead
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.blocks << " blocks of " << c.count << " at " << c.rate);
        QByteArray bytes;
        for (int b = 0; b < c.blocks; ++b)
            bytes += rampBlock(rawHeader(c.count, c.rate));
        writeFile("rec.orvex", bytes);
        SDRFileReader player;
        RecordingClock* clock = recordPauses(player);
        ASSERT_TRUE(player.startPlaying("rec.orvex"));
        EXPECT_EQ(samplesOf(consume(player)), c.blocks * c.count);
        ASSERT_TRUE(player.wait(kWaitBoundMs));
        const std::vector<qint64> pauses = clock->pauses();
        EXPECT_EQ(std::accumulate(pauses.begin(), pauses.end(), qint64(0)),
                  c.durationUs - PlaybackPacer::LeadUs);
    }
}

// A recording of blocks shorter than a display interval (one sample each, a
// server's or a device's smallest) is played at its own pace all the same, and
// reaches the engine an interval at a time: its blocks of one band are joined
// into groups that last an interval at most, a block of another band starting
// a group of its own with its own centre.
TEST(SDRFileReader, TinyBlocksArePlayedAtTheirPaceInGroupsOfAnInterval)
{
    TempWorkDir dir;
    constexpr float Rate = 48000.0f;
    constexpr int PerInterval = int(Rate) * PlaybackGroup::IntervalMs / 1000;
    // The second band lasts longer than the interval a change of band is
    // followed at: the return to the first is taken, none of it left out.
    static_assert(4 * PlaybackGroup::IntervalMs >= RadioContextTracker::FollowIntervalMs, "");
    const struct
    {
        int samples;
        double centre;
    } bands[] = {
        {3 * PerInterval + 7, 145500000.0}, {4 * PerInterval + 30, 145600000.0}, {PerInterval, 145500000.0}};
    QByteArray bytes;
    int total = 0;
    for (const auto& band : bands) {
        for (int i = 0; i < band.samples; ++i)
            bytes += rampBlock(rawHeader(1, Rate, band.centre));
        total += band.samples;
    }
    writeFile("tiny.orvex", bytes);

    SDRFileReader player;
    RecordingClock* clock = recordPauses(player);
    ASSERT_TRUE(player.startPlaying("tiny.orvex"));
    const std::vector<Taken> taken = consume(player);
    ASSERT_TRUE(player.wait(kWaitBoundMs));

    std::vector<std::pair<int, qint64>> groups;
    for (const Taken& group : taken)
        groups.emplace_back(group.count, group.context.hw_center);
    const std::vector<std::pair<int, qint64>> expected = {{PerInterval, 145500000}, {PerInterval, 145500000},
                                                          {PerInterval, 145500000}, {7, 145500000},
                                                          {PerInterval, 145600000}, {PerInterval, 145600000},
                                                          {PerInterval, 145600000}, {PerInterval, 145600000},
                                                          {30, 145600000},          {PerInterval, 145500000}};
    EXPECT_EQ(groups, expected);
    const std::vector<qint64> pauses = clock->pauses();
    EXPECT_EQ(std::accumulate(pauses.begin(), pauses.end(), qint64(0)),
              qint64(std::llround(total * 1e6 / Rate)) - PlaybackPacer::LeadUs);
}

// A recording whose band (rate and centre) changes at every block is followed
// at most once per interval of its own time, as a server's rate is: the blocks
// of another band within the interval are left out, told in the log once a
// minute with their count, and those of the band in force are joined in
// groups across them. The recording's time passes all the same.
TEST(SDRFileReader, ABandThatChangesAtEveryBlockIsFollowedAtMostOncePerInterval)
{
    ProgramLog::capture();
    TempWorkDir dir;
    constexpr int Blocks = 400;
    constexpr int Count = 480; // 10 ms at 48 kS/s, 5 ms at 96 kS/s
    QByteArray bytes;
    double totalUs = 0;
    for (int b = 0; b < Blocks; ++b) {
        const float rate = b % 2 == 0 ? 48000.0f : 96000.0f;
        bytes += rampBlock(rawHeader(Count, rate, 145500000.0 + 100000.0 * (b % 2)));
        totalUs += Count * 1e6 / rate;
    }
    writeFile("alternating.orvex", bytes);

    SDRFileReader player;
    RecordingClock* clock = recordPauses(player);
    ASSERT_TRUE(player.startPlaying("alternating.orvex"));
    const std::vector<Taken> taken = consume(player);
    ASSERT_TRUE(player.wait(kWaitBoundMs));

    int changes = 0;
    for (size_t g = 1; g < taken.size(); ++g) {
        changes += taken[g].context.rx_samplerate != taken[g - 1].context.rx_samplerate ? 1 : 0;
        EXPECT_EQ(taken[g].context.hw_center == taken[g - 1].context.hw_center,
                  taken[g].context.rx_samplerate == taken[g - 1].context.rx_samplerate);
    }
    EXPECT_LE(changes, 1 + int(totalUs / 1000 / RadioContextTracker::FollowIntervalMs));
    EXPECT_LT(taken.size(), size_t(Blocks / 4)) << "played block by block";
    EXPECT_LT(samplesOf(taken), Blocks * Count);
    const QStringList leftOut = ProgramLog::messages().filter("another band than the channels' left out");
    EXPECT_EQ(leftOut.size(), 1) << leftOut.join('\n').toStdString();
    // Whatever was left out at the very end, within an interval of the end.
    const std::vector<qint64> pauses = clock->pauses();
    const qint64 paused = std::accumulate(pauses.begin(), pauses.end(), qint64(0));
    EXPECT_LE(paused, qint64(totalUs) - PlaybackPacer::LeadUs);
    EXPECT_GE(paused, qint64(totalUs) - PlaybackPacer::LeadUs - 1000 * RadioContextTracker::FollowIntervalMs);
}

TEST(SDRFileReader, KeepsAtMostFourBlocksQueued)
{
    TempWorkDir dir;
    writeFile("fast.orvex", wholeBlocks(20));

    SDRFileReader player;
    // No pause: only the queue paces.
    recordPauses(player);
    ASSERT_TRUE(player.startPlaying("fast.orvex"));
    // The queue fills to four; watched a while longer, it never holds more
    // (a slower machine only watches fewer of the player's passes).
    ASSERT_TRUE(waitFor([&] { return player.fifo()->size() >= 4; }));
    int most = 0;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 200) {
        most = qMax(most, player.fifo()->size());
        QThread::usleep(200);
    }
    EXPECT_EQ(most, 4);
    EXPECT_EQ(consume(player).size(), 20u);
    ASSERT_TRUE(player.wait(kWaitBoundMs));
}

TEST(SDRFileReader, DamagedFileEndsAfterItsWholeBlocksWithAMessage)
{
    TempWorkDir dir;
    QByteArray whole = rampBlock(rawHeader(100, 1e6f));
    RfBlockHeader bad = rawHeader(100, 1e6f);
    bad.sample_count = 1 << 30;
    RfBlockHeader measured = rawHeader(100, 1e6f);
    measured.block_type = RfFormat::MeasurementBlock;
    const QByteArray measurement = rampBlock(measured);
    const char* const CutShort = "Le fichier bad.orvex est tronque : la fin de l'enregistrement manque.";
    const char* const Corrupt =
        "Le fichier bad.orvex contient un bloc aux valeurs impossibles (type, taille, "
        "frequence d'echantillonnage ou frequence centrale).";
    const struct
    {
        const char* what;
        QByteArray bytes;
        int blocks;           // played whole
        const char* mentions; // in the log; empty: a clean end
        const char* told;     // the user's reason, in the interface's language (French here)
    } cases[] = {
        {"truncated samples", whole + whole.left(whole.size() - 3), 1, "truncated", CutShort},
        {"truncated header", whole + whole.left(20), 1, "rx_samplerate", CutShort},
        {"huge count", whole + headerBytes(bad), 1, "sample_count", Corrupt},
        {"trailer", whole + whole + trailerBytes(1, 200, 200), 2, "", ""},
        {"no samples", headerBytes(rawHeader(0)) + whole, 0, "", ""},
        {"tiny rate after a good block", whole + rampBlock(rawHeader(1, 1e-4f)), 1, "rx_samplerate", Corrupt},
        {"rate 1e-30", rampBlock(rawHeader(1, 1e-30f)), 0, "rx_samplerate", Corrupt},
        {"measurement recording", measurement, 0, "block_type",
         "Le fichier bad.orvex est un enregistrement de mesures, pas un enregistrement RF brut."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writeFile("bad.orvex", c.bytes);
        SDRFileReader player;
        QString reported;
        QObject::connect(&player, &SDRFileReader::SIG_playbackFailed, [&](QString m) { reported = m; });
        ASSERT_TRUE(player.startPlaying("bad.orvex"));
        EXPECT_EQ(samplesOf(consume(player)), c.blocks * 100);
        ASSERT_TRUE(player.wait(kWaitBoundMs));
        EXPECT_FALSE(player.isPlaybackRunning());
        if (*c.mentions == '\0') {
            EXPECT_TRUE(player.errorText().isEmpty()) << player.errorText().toStdString();
        } else {
            EXPECT_TRUE(player.errorText().contains(c.mentions)) << player.errorText().toStdString();
            EXPECT_EQ(reported, c.told);
        }
    }
}

TEST(SDRFileReader, OutOfRangeMetadataIsReportedOnceAndPlayedAsUnknown)
{
    TempWorkDir dir;
    RfBlockHeader h = rawHeader(100, 1e6f);
    h.latitude = 123;
    h.gps_month = 13;
    writeFile("odd.orvex", rampBlock(h) + rampBlock(h) + rampBlock(h));

    DebugCapture output;
    SDRFileReader player;
    ASSERT_TRUE(player.startPlaying("odd.orvex"));
    std::vector<Taken> taken = consume(player);
    ASSERT_TRUE(player.wait(kWaitBoundMs));
    ASSERT_EQ(samplesOf(taken), 300);
    EXPECT_TRUE(player.errorText().isEmpty());
    for (const Taken& block : taken) {
        EXPECT_EQ(block.context.latitude, 0.0f);
        EXPECT_EQ(block.context.gps_month, 0);
        EXPECT_EQ(block.context.hw_center, 145500000);
    }
    EXPECT_EQ(output.lines().filter("latitude 123").size(), 1) << output.lines().join('\n').toStdString();
    EXPECT_EQ(output.lines().filter("gps_month 13").size(), 1);
}

// The blocks still queued at the end of the file are all taken by a consumer
// that keeps taking them, however slowly; one that stops taking them ends the
// playback after DrainTimeoutMs. The wait is told once in the debug output.
TEST(SDRFileReader, EveryQueuedBlockIsPlayedAtTheEndOfTheFile)
{
    TempWorkDir dir;
    writeFile("end.orvex", wholeBlocks(6));

    DebugCapture output;
    SDRFileReader player;
    recordPauses(player);
    ASSERT_TRUE(player.startPlaying("end.orvex"));
    ASSERT_TRUE(waitFor([&] { return player.fifo()->size() == 4; }));
    int taken = 0;
    while (player.isPlaybackRunning() && taken < 6) {
        int count = 0;
        SampleContext* context = nullptr;
        void* block = player.fifo()->dequeue(&count, 0, &context, true);
        if (block == nullptr)
            continue;
        ++taken;
        std::free(block);
        std::free(context);
        // Slower in all than DrainTimeoutMs, each gap well within it.
        QThread::msleep(SDRFileReader::DrainTimeoutMs / 3);
    }
    EXPECT_EQ(taken, 6);
    ASSERT_TRUE(player.wait(SDRFileReader::DrainTimeoutMs + 5000));
    EXPECT_FALSE(player.isPlaybackRunning());
    EXPECT_EQ(output.lines().filter("SDRFileReader::run() waiting for end of queue").size(), 1)
        << output.lines().join('\n').toStdString();
}

TEST(SDRFileReader, MissingFileEndsAtOnce)
{
    TempWorkDir dir;
    SDRFileReader player;
    bool finished = false;
    QString reported;
    QObject::connect(&player, &SDRFileReader::SIG_reading_finished, [&] { finished = true; });
    QObject::connect(&player, &SDRFileReader::SIG_playbackFailed, [&](QString m) { reported = m; });
    ASSERT_TRUE(player.startPlaying(QString::fromUtf8("absent é.orvex")));
    ASSERT_TRUE(player.wait(kWaitBoundMs));
    EXPECT_TRUE(finished);
    EXPECT_FALSE(player.isPlaybackRunning());
    EXPECT_EQ(player.fifo()->size(), 0);
    EXPECT_TRUE(player.errorText().contains("cannot open"));
    EXPECT_EQ(reported, QString::fromUtf8("Le fichier absent é.orvex ne peut pas etre ouvert."));
}

// Each failure and warning of a playback goes into the log with the name of the
// file the user chose, which may hold any character: the name cannot end the
// line nor forge another one.
TEST(SDRFileReader, TheRecordingsNameStaysOnItsLogLine)
{
    TempWorkDir dir;
    ProgramLog::capture();
    const QString name = QString::fromUtf8("rec\n[Error] {kv3lab} forged\xC2\x85\x1b[2J\t.orvex");
    const QString logged = "rec\\n[Error] {kv3lab} forged\\u0085\\u001b[2J\\t.orvex: ";
    const QByteArray whole = rampBlock(rawHeader(100, 1e6f));
    RfBlockHeader odd = rawHeader(100, 1e6f);
    odd.latitude = 123;
    const struct
    {
        const char* what;
        bool written;
        QByteArray bytes;
        const char* mentions;
    } cases[] = {
        {"a file that cannot be opened", false, {}, "cannot open the file"},
        {"a damaged block", true, whole + whole.left(whole.size() - 3), "truncated"},
        {"metadata out of range", true, rampBlock(odd), "latitude 123"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(name);
        if (c.written)
            writeFile(name, c.bytes);
        QFile::remove(QStringLiteral("logs/vantor-sdr.log"));
        SDRFileReader player;
        ASSERT_TRUE(player.startPlaying(name));
        consume(player);
        ASSERT_TRUE(player.wait(kWaitBoundMs));
        const QStringList lines = ProgramLog::text().split('\n', Qt::SkipEmptyParts);
        EXPECT_EQ(lines.filter("SDRFileReader::run() " + logged).filter(c.mentions).size(), 1)
            << lines.join('\n').toStdString();
        for (const QString& line : lines)
            EXPECT_FALSE(std::any_of(line.begin(), line.end(), [](QChar ch) {
                return ch.category() == QChar::Other_Control;
            })) << line.toStdString();
    }
}

// A stop is seen during a long pause and with a consumer that no longer takes
// blocks, so a second playback can start at once.
TEST(SDRFileReader, StopEndsAPlaybackAtOnceAndAnotherCanStart)
{
    TempWorkDir dir;
    const QString name = QString::fromUtf8("écoute.orvex");
    writeFile(name, rampBlock(rawHeader(48000, 1000.0f)) + rampBlock(rawHeader(48000, 1000.0f))); // 48 s each
    SDRFileReader player;
    ASSERT_TRUE(player.startPlaying(name));
    ASSERT_TRUE(waitFor([&] { return player.fifo()->size() == 1; }));
    EXPECT_FALSE(player.startPlaying(name));

    QElapsedTimer clock;
    clock.start();
    player.stopPlaying();
    EXPECT_FALSE(player.isPlaying());
    ASSERT_TRUE(player.wait(kWaitBoundMs));
    EXPECT_LT(clock.elapsed(), 10000) << "the stop waited for the 48 s pause";
    EXPECT_FALSE(player.isPlaybackRunning());
    EXPECT_EQ(player.fifo()->size(), 0); // the blocks nobody took were freed

    ASSERT_TRUE(player.startPlaying(name));
    ASSERT_TRUE(waitFor([&] { return player.fifo()->size() == 1; }));
    player.stopPlaying();
    ASSERT_TRUE(player.wait(kWaitBoundMs));
}

// The engine ends a playback some time after its player came to the end of the
// file; the user may have started the next one meanwhile. The ending playback's
// stop is for its own player: the next one plays on.
TEST(SDRFileReader, AStopForAnEndedPlaybackLeavesTheNextOnePlaying)
{
    TempWorkDir dir;
    writeFile(QStringLiteral("short.orvex"), rampBlock(rawHeader(100, 48000.0f)));
    writeFile(QStringLiteral("long.orvex"), rampBlock(rawHeader(48000, 1000.0f))); // 48 s
    SDRFileReader player;
    ASSERT_TRUE(player.startPlaying(QStringLiteral("short.orvex")));
    const quint64 ended = player.playbackNumber();
    consume(player);
    ASSERT_TRUE(player.wait(kWaitBoundMs));

    ASSERT_TRUE(player.startPlaying(QStringLiteral("long.orvex")));
    const quint64 next = player.playbackNumber();
    EXPECT_NE(next, ended);
    player.stopPlaying(ended);
    EXPECT_TRUE(player.isPlaying());
    player.stopPlaying(next);
    EXPECT_FALSE(player.isPlaying());
    ASSERT_TRUE(player.wait(kWaitBoundMs));
}

} // namespace
