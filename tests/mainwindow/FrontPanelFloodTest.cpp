// Each kind of traffic a peer drives into the window, flooded at tens of
// thousands a second for a few seconds: every session message type, spectrum
// lines, radio contexts, I/Q frames, a recording's blocks and GPS sentences;
// and a server's band list full of markup, each band's tip shown in turn.
// Meanwhile and afterwards the window answers (a call posted to its thread is
// served within a bound), no object of the window's thread is served a queued
// call per item of a kind that comes through a paced door (what a peer sends
// at its pace reaches the window at ours, so a kind that keeps up only on a
// fast machine fails on any), the heap stays within a bound of where it was,
// and the log and the program's output grow by a bounded amount. Each kind
// prints its figures.
#include "tests/hardware/RemoteSessionEngine.h"

#include "tests/engine/RawRfTestFiles.h"
#include "tests/fixtures/fakeserver/FrameBuilder.h"
#include "tests/fixtures/fakeserver/SessionMessages.h"
#include "tests/map/NmeaSentences.h"

#include "EmptyBookmarks.h"
#include "HeapInUse.h"
#include "LocalServers.h"
#include "ModalResponder.h"
#include "PipeWatch.h"
#include "ProcessorWait.h"
#include "ProgramLog.h"
#include "PtyPort.h"
#include "WaitFor.h"
#include "WidgetLookup.h"
#include "core/ProgramSettings.h"
#include "lists/dbRadioSegment.h"
#include "mainwindow/FrontPanel.h"
#include "map/gps/GPSD.h"
#include "platform/Pace.h"
#include "srvlib/SrvBookmark.h"
#include "srvlib/SrvServer.h"
#include "ui/remoteui/RemoteSpectrumView.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QHelpEvent>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryFile>
#include <QTimer>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <iostream>
#include <map>
#include <thread>
#include <unistd.h>

using namespace fakeserver;

namespace {

constexpr int FloodMs = 3000;
constexpr int BatchEveryMs = 10;
// The fake server keeps at most this much of a flood the client has not read:
// past it, the pushes wait, as a server's socket makes it wait.
constexpr size_t UnsentBound = 256 * 1024;
constexpr int GpsPort = 1; // COM2

// Generous bounds: a window that falls behind its queue, or a queue that
// grows with the flood, exceeds them by far within the flood's seconds.
constexpr qint64 AnswerBoundMs = 2000;
constexpr qint64 HeapGrowthBound = qint64(64) << 20;
constexpr qint64 WrittenBound = qint64(64) << 10;
// A paced door serves its receiver one queued call per interval (40 ms and
// more); a call per item of a flood is thousands a second.
constexpr qint64 QueuedCallsPerSecondBound = 100;

enum class Source { Session, Spectrum, Iq, Gps, Playback, BandList };

struct FloodKind
{
    const char* name;
    Source source;
    // The bytes of the i-th item, for the streams and the GPS; for a playback
    // the i-th block of the recording; for a band list the i-th band's name.
    std::function<std::string(int)> item;
    int perBatch; // items every BatchEveryMs
    // Its items reach the window through a door paced per interval: checked
    // by the queued calls the window's thread serves (every kind prints them).
    bool paced = false;
};

void PrintTo(const FloodKind& kind, std::ostream* os)
{
    *os << kind.name;
}

std::string megahertz(double mhz)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", mhz);
    return text;
}

std::string trailerFrame(int i)
{
    FrameFields fields;
    fields.payload = floatPairs(std::vector<std::complex<float>>(16, {0.1f, -0.1f}));
    fields.hasTrailer = true;
    fields.trailer.marker = i + 1;
    fields.trailer.centerHz = 145800000 + 10000 * (i % 2);
    fields.trailer.rate = 48000;
    fields.trailer.longitude = float(-1.0 + 0.001 * (i % 1000));
    fields.trailer.latitude = float(45.0 + 0.001 * (i % 1000));
    fields.trailer.azimuth = float((7 * i) % 360);
    return buildFrame(fields);
}

// A frame of 192 samples whose trailer alternates the stream's rate.
std::string frameAlternatingTheRate(int i)
{
    FrameFields fields;
    fields.payload = floatPairs(std::vector<std::complex<float>>(192, {0.1f, -0.1f}));
    fields.hasTrailer = true;
    fields.trailer.marker = i + 1;
    fields.trailer.centerHz = 145800000;
    fields.trailer.rate = i % 2 == 0 ? 192000 : 96000;
    return buildFrame(fields);
}

std::string frameOfType(int32_t type, const std::string& payload)
{
    FrameFields fields;
    fields.type = type;
    fields.payload = payload;
    return buildFrame(fields);
}

// A fix a little further along at each second of the day.
std::string movingFix(int i, bool rightChecksum)
{
    char body[96];
    std::snprintf(body, sizeof body, "GPRMC,%02d%02d%02d,A,45%02d.%03d,N,00530.000,E,022.4,084.4,230394,003.1,W",
                  (i / 3600) % 24, (i / 60) % 60, i % 60, (i / 1000) % 60, i % 1000);
    std::string sentence = nmeaSentence(body);
    if (!rightChecksum)
        sentence[sentence.size() - 3] = sentence[sentence.size() - 3] == '0' ? '1' : '0';
    return sentence;
}

// A band name full of markup: an image naming the watched pipe (in the test's
// folder), a heading and a link. The 2000 of them fill most of the longest
// reply the server client takes.
std::string markupBandName(int i)
{
    return "<img src='band.fifo'><h1>" + std::to_string(i) + "</h1><a href='x'>2 m</a>";
}

// The server's band list of count names, as its reply holds it.
std::string bandListReply(int count, const std::function<std::string(int)>& name)
{
    std::string bands;
    for (int i = 0; i < count; ++i)
        bands += std::string(i == 0 ? "" : ",") + "{\"name\":\"" + name(i) + "\",\"ID\":\"" +
                 std::to_string(i + 1) + "\",\"start_frequency\":\"144\",\"stop_frequency\":\"146\"}";
    return "{\"bands\":[" + bands + "]}";
}

// The window's band box opened, then its tool tips asked for item after item,
// as a user's click and a pointer going down the list do; the items whose tip
// was asked.
class BandTipWalk
{
public:
    explicit BandTipWalk(QComboBox& box) : m_box(box)
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] { next(); });
        m_timer.start(BatchEveryMs);
    }
    ~BandTipWalk() { m_box.hidePopup(); }
    int asked() const { return m_asked; }

private:
    void next()
    {
        QAbstractItemView* list = m_box.view();
        const int count = m_box.count();
        if (!list->isVisible()) {
            m_box.showPopup();
            return;
        }
        if (count < 2)
            return;
        const QModelIndex item = list->model()->index(1 + m_asked % (count - 1), m_box.modelColumn());
        list->scrollTo(item);
        const QPoint at = list->visualRect(item).center();
        QHelpEvent rest(QEvent::ToolTip, at, list->viewport()->mapToGlobal(at));
        QCoreApplication::sendEvent(list->viewport(), &rest);
        ++m_asked;
    }

    QComboBox& m_box;
    QTimer m_timer;
    int m_asked = 0;
};

// Posts a call to the window's thread, one at a time, and keeps the longest
// wait for it to be served, less the time the window's thread waited for a
// processor meanwhile (a machine busy with other work delays every thread; a
// window behind its queue works through it); samples the heap's peak meanwhile.
class WindowProbe
{
public:
    static constexpr int EveryMs = 20;

    // Made on the window's thread.
    WindowProbe() : m_thread([this] { run(); }) {}
    ~WindowProbe()
    {
        m_stop = true;
        m_thread.join();
    }
    qint64 longestMs() const { return m_longestMs.load(); }
    qint64 longestWaitForAProcessorMs() const { return m_longestWaitMs.load(); }
    qint64 heapPeak() const { return m_heapPeak.load(); }
    const QObject* context() const { return &m_context; }

private:
    void run()
    {
        while (!m_stop.load()) {
            m_served = false;
            // Timed where it is served, from when it was posted: this thread's
            // own delays do not count.
            QMetaObject::invokeMethod(
                &m_context,
                [this] {
                    m_servedAt = steadyClockMs();
                    m_waitAtService = m_windowWait.ms();
                    m_served = true;
                },
                Qt::QueuedConnection);
            const qint64 postedAt = steadyClockMs();
            const qint64 waitAtPost = m_windowWait.ms();
            while (!m_served.load() && !m_stop.load()) {
                sampleHeap();
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            if (m_served.load()) {
                const qint64 waitedForAProcessor = std::max<qint64>(0, m_waitAtService.load() - waitAtPost);
                const qint64 answer = std::max<qint64>(0, m_servedAt.load() - postedAt - waitedForAProcessor);
                m_longestMs = std::max(m_longestMs.load(), answer);
                m_longestWaitMs = std::max(m_longestWaitMs.load(), waitedForAProcessor);
            }
            sampleHeap();
            std::this_thread::sleep_for(std::chrono::milliseconds(EveryMs));
        }
    }
    void sampleHeap() { m_heapPeak = std::max(m_heapPeak.load(), qint64(heapInUseBytes())); }

    QObject m_context; // lives on the window's thread
    const ProcessorWait m_windowWait; // the window's thread's
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_served{false};
    std::atomic<qint64> m_servedAt{0};
    std::atomic<qint64> m_waitAtService{0};
    std::atomic<qint64> m_longestMs{0};
    std::atomic<qint64> m_longestWaitMs{0};
    std::atomic<qint64> m_heapPeak{0};
    std::thread m_thread;
};

// Counts the queued calls the window's thread serves, per receiving object,
// leaving out the probe's own.
class QueuedCalls : public QObject
{
public:
    explicit QueuedCalls(const QObject* probe) : m_probe(probe)
    {
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~QueuedCalls() override { QCoreApplication::instance()->removeEventFilter(this); }

    // The receiver served the most calls: its class and name, and the calls.
    std::pair<std::string, qint64> busiest() const
    {
        std::pair<std::string, qint64> most{"none", 0};
        for (const auto& [receiver, calls] : m_calls)
            if (calls.second > most.second)
                most = calls;
        return most;
    }

protected:
    // Application-wide: sees every event of an object of the window's thread.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::MetaCall && watched != m_probe) {
            auto& calls = m_calls[watched];
            if (calls.second++ == 0)
                calls.first = std::string(watched->metaObject()->className()) + " \"" +
                              watched->objectName().toStdString() + "\"";
        }
        return false;
    }

private:
    const QObject* m_probe;
    std::map<const QObject*, std::pair<std::string, qint64>> m_calls;
};

// The process's standard output and error written into a file for its life:
// what the program prints, counted.
class CountedOutput
{
public:
    CountedOutput()
    {
        m_file.open();
        std::fflush(stdout);
        std::fflush(stderr);
        m_out = dup(1);
        m_err = dup(2);
        dup2(m_file.handle(), 1);
        dup2(m_file.handle(), 2);
    }
    ~CountedOutput() { restore(); }
    // Restores the output; the bytes written meanwhile.
    qint64 restore()
    {
        if (m_out >= 0) {
            std::fflush(stdout);
            std::fflush(stderr);
            dup2(m_out, 1);
            dup2(m_err, 2);
            close(m_out);
            close(m_err);
            m_out = m_err = -1;
        }
        return QFileInfo(m_file.fileName()).size();
    }

private:
    QTemporaryFile m_file;
    int m_out = -1;
    int m_err = -1;
};

// The log's files, the rotated ones included.
qint64 logBytes()
{
    qint64 bytes = 0;
    for (const QFileInfo& file : QDir("logs").entryInfoList({"*.log"}, QDir::Files))
        bytes += file.size();
    return bytes;
}

// Serves the window's events for ms as its event loop does.
void runEventLoop(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

class FrontPanelFlood : public RemoteSessionEngine, public ::testing::WithParamInterface<FloodKind>
{
protected:
    void SetUp() override
    {
        ProgramLog::capture();
        {
            std::unique_ptr<QSettings> settings = ProgramSettings::open();
            keepServersLocal(*settings);
            if (GetParam().source == Source::Gps) {
                settings->setValue("GPS/enable_gps", "1");
                settings->setValue("GPS/gps_port", GpsPort + 1);
                settings->setValue("GPS/bauds", 4800);
                settings->setValue("GPS/log_NMEA", false);
            }
        }
        server.peer.setJsonReply("sessions/msg/*", "{}");
        attachEngine();
    }

    // Where the flood goes in, once the window is ready for it.
    std::string openSource(FrontPanel& window)
    {
        const FloodKind& kind = GetParam();
        switch (kind.source) {
        case Source::Session:
            return "sessions/datas";
        case Source::Spectrum: {
            const std::string path = "sources/" + server.wideUid + "/spectrum";
            StreamScript held;
            held.holdOpen = true;
            server.peer.setStream(path, held);
            auto* view = window.findChild<RemoteSpectrumView*>();
            EXPECT_NE(view, nullptr);
            if (view != nullptr)
                buttonWithText(*view, ">")->click();
            EXPECT_TRUE(server.peer.waitForOpenStream(path, kWaitBoundMs));
            return path;
        }
        case Source::Iq: {
            StreamScript held = liveIqStream();
            held.pieces = {held.keepAlive};
            held.keepAlive.clear();
            server.peer.setStream(server.rawPath(), held);
            engine.turnChannelOn(0);
            EXPECT_TRUE(waitFor([&] { return engine.engineState() == 1; }));
            return server.rawPath();
        }
        case Source::Gps:
        case Source::Playback:
        case Source::BandList:
            break;
        }
        return std::string();
    }

    // Pushes batches for FloodMs on its own thread, as a peer does; the items pushed.
    void floodStream(const std::string& path, std::atomic<int>& pushed)
    {
        const FloodKind& kind = GetParam();
        QElapsedTimer clock;
        clock.start();
        int i = 0;
        while (clock.elapsed() < FloodMs) {
            if (server.peer.unsentBytes(path) < UnsentBound) {
                std::string batch;
                for (int k = 0; k < kind.perBatch; ++k)
                    batch += kind.item(i++);
                server.peer.pushToStream(path, batch);
                pushed = i;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(BatchEveryMs));
        }
    }

    void floodGps(PtyPort& port, std::atomic<int>& pushed)
    {
        const FloodKind& kind = GetParam();
        QElapsedTimer clock;
        clock.start();
        int i = 0;
        while (clock.elapsed() < FloodMs) {
            std::string batch;
            for (int k = 0; k < kind.perBatch; ++k)
                batch += kind.item(i++);
            port.sendText(batch);
            pushed = i;
            std::this_thread::sleep_for(std::chrono::milliseconds(BatchEveryMs));
        }
    }

    EmptyBookmarks bookmarks;
};

TEST_P(FrontPanelFlood, TheWindowAnswersAndMemoryAndLogStayBounded)
{
    const FloodKind& kind = GetParam();
    std::unique_ptr<PtyPort> gps;
    if (kind.source == Source::Gps) {
        gps = std::make_unique<PtyPort>(GpsPort);
        ASSERT_TRUE(gps->ok());
    }
    QString recording;
    if (kind.source == Source::Playback) {
        // More blocks than the flood's seconds play.
        recording = work.file("flood.orvex");
        QFile file(recording);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        for (int i = 0; i < 200000; ++i) {
            const std::string block = kind.item(i);
            file.write(block.data(), qint64(block.size()));
        }
    }
    std::unique_ptr<PipeWatch> pipe;
    QList<dbRadioSegment*> bandPlan;
    QObject bandPlanRows;
    if (kind.source == Source::BandList) {
        pipe = std::make_unique<PipeWatch>("band.fifo");
        ASSERT_TRUE(pipe->made());
        // As many bands as a list may bring, read by the server client.
        server.peer.setJsonReply("bands", bandListReply(2000, kind.item));
        int count = 0;
        SrvBand** bands = srv->requestBands(&count);
        ASSERT_NE(bands, nullptr);
        for (int i = 0; i < count; ++i) {
            if (bands[i] != nullptr) {
                auto* segment = new dbRadioSegment(&bandPlanRows);
                segment->ID = bands[i]->ID;
                segment->FSTART = quint64(bands[i]->startFrequency);
                segment->FSTOP = quint64(bands[i]->stopFrequency);
                segment->NAME = QString::fromStdString(bands[i]->name);
                bandPlan.append(segment);
            }
            delete bands[i];
        }
        free(bands);
        ASSERT_EQ(bandPlan.size(), 2000);
    }
    ModalResponder boxes; // a box the flood might raise would hold the test
    FrontPanel window;
    // As at start-up, the band plan comes before the window shows.
    if (!bandPlan.isEmpty())
        window.setBandPlan(bandPlan);
    window.setController(&engine);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const std::string path = openSource(window);
    if (gps != nullptr)
        ASSERT_TRUE(waitFor([&] { return window.gpsReader() != nullptr && window.gpsReader()->isRunning(); }));
    runEventLoop(500);

    const qint64 heapBefore = qint64(heapInUseBytes());
    const qint64 logBefore = logBytes();
    CountedOutput output;
    std::atomic<int> pushed{0};
    QElapsedTimer flooding;
    {
        WindowProbe probe;
        QueuedCalls calls(probe.context());
        flooding.start();
        std::thread peer;
        std::unique_ptr<BandTipWalk> walk;
        switch (kind.source) {
        case Source::Session:
        case Source::Spectrum:
        case Source::Iq:
            peer = std::thread([&] { floodStream(path, pushed); });
            break;
        case Source::Gps:
            peer = std::thread([&] { floodGps(*gps, pushed); });
            break;
        case Source::Playback:
            // The blocks played: each brings RX A's level.
            QObject::connect(&engine, &Controller::MSG_UpdatePowerLevelMain, &engine, [&] { ++pushed; },
                             Qt::DirectConnection);
            ASSERT_TRUE(engine.playRFFile(recording));
            break;
        case Source::BandList:
            walk = std::make_unique<BandTipWalk>(*window.bandBox());
            break;
        }
        runEventLoop(FloodMs);
        if (peer.joinable())
            peer.join();
        if (walk != nullptr) {
            pushed = walk->asked();
            walk.reset();
        }
        if (kind.source == Source::Playback) {
            engine.stopRFPlayback();
            ASSERT_TRUE(waitFor([&] { return engine.engineState() == 0; }));
        }
        const qint64 floodMs = flooding.elapsed();
        // What the window had queued is served meanwhile: its answers count too.
        runEventLoop(1000);
        const qint64 heapAfter = qint64(heapInUseBytes());
        const qint64 written = output.restore();
        const qint64 logged = logBytes() - logBefore;
        const qint64 servingMs = flooding.elapsed();
        const auto [busiest, busiestCalls] = calls.busiest();
        std::cout << "[flood] " << kind.name << ": " << pushed.load() << " items in " << floodMs << " ms ("
                  << (pushed.load() * 1000 / std::max<qint64>(1, floodMs)) << "/s); longest answer "
                  << probe.longestMs() << " ms, besides up to " << probe.longestWaitForAProcessorMs()
                  << " ms waiting for a processor; heap peak +" << (probe.heapPeak() - heapBefore) / 1024
                  << " KiB, after +" << (heapAfter - heapBefore) / 1024 << " KiB; log +" << logged
                  << " B; output +" << written << " B; queued calls " << busiestCalls * 1000 / servingMs
                  << "/s to " << busiest << std::endl;
        EXPECT_LE(probe.longestMs(), AnswerBoundMs);
        EXPECT_LE(probe.heapPeak() - heapBefore, HeapGrowthBound);
        EXPECT_LE(logged, WrittenBound);
        EXPECT_LE(written, WrittenBound);
        if (pipe != nullptr)
            EXPECT_FALSE(pipe->opened());
        if (kind.paced)
            EXPECT_LE(busiestCalls, QueuedCallsPerSecondBound * (1 + servingMs / 1000)) << busiest;
    }
    QObject::disconnect(&engine, &Controller::MSG_UpdatePowerLevelMain, &engine, nullptr);
    if (kind.source == Source::Iq) {
        engine.turnChannelOff(0);
        EXPECT_TRUE(waitFor([&] { return engine.engineState() == 0; }));
    }
}

const FloodKind kinds[] = {
    {"text_messages", Source::Session,
     [](int i) { return sessionFrame(textMessage("F4XYZ" + std::to_string(i % 50), "bonjour " + std::to_string(i))); },
     300},
    {"spots_new_names", Source::Session,
     [](int i) { return sessionFrame(spotMessage("N" + std::to_string(i), "48.5", "-1.25", megahertz(145.8 + 0.001 * (i % 200)), "15")); },
     300},
    {"spots_one_name", Source::Session,
     [](int i) { return sessionFrame(spotMessage("ALPHA", "48.5", "-1.25", megahertz(145.8 + 0.001 * (i % 200)), "15")); },
     300},
    {"alive_messages", Source::Session, [](int) { return sessionFrame(aliveMessage()); }, 300},
    {"indicator_values", Source::Session,
     [](int i) { return sessionFrame(indicatorMessage("SWR", "ratio", std::to_string(1.0 + (i % 100) / 50.0))); }, 300},
    {"messages_not_json", Source::Session, [](int i) { return sessionFrame("{\"Ctype\": " + std::to_string(i)); }, 300},
    {"messages_of_unknown_type", Source::Session,
     [](int i) { return sessionFrame("{\"Ctype\":\"Nouveau" + std::to_string(i % 100) + "\"}"); }, 300},
    {"session_frames_of_another_type", Source::Session, [](int) { return frameOfType(7, "{}"); }, 300},
    {"spectrum_lines", Source::Spectrum,
     [](int i) { return spectrumFrame(std::string(1024, char(i % 200)), -130.0f, -70.0f); }, 100, true},
    {"spectrum_lines_of_one_bin", Source::Spectrum,
     [](int i) { return spectrumFrame(std::string(1, char(i % 200)), -130.0f, -70.0f); }, 1000, true},
    {"iq_frames", Source::Iq,
     [](int) { return iqFrame(std::vector<std::complex<float>>(16, {0.1f, -0.1f})); }, 300},
    {"radio_contexts", Source::Iq, trailerFrame, 300},
    {"iq_frames_of_another_type", Source::Iq, [](int) { return frameOfType(3, std::string(64, 'x')); }, 300},
    {"iq_frames_alternating_rate", Source::Iq, frameAlternatingTheRate, 30},
    {"playback_one_sample_blocks", Source::Playback,
     [](int) { return rampBlock(rawHeader(1, 48000.0f, 145500000.0)).toStdString(); }, 0},
    {"playback_blocks_alternating_centre", Source::Playback,
     [](int i) { return rampBlock(rawHeader(1, 1e9f, 145500000.0 + 100000.0 * (i % 2))).toStdString(); }, 0},
    {"playback_blocks_alternating_rate", Source::Playback,
     [](int i) { return rampBlock(rawHeader(16, i % 2 == 0 ? 192000.0f : 96000.0f, 145500000.0)).toStdString(); }, 0},
    {"gps_fixes", Source::Gps, [](int i) { return movingFix(i, true); }, 300},
    {"gps_bad_checksums", Source::Gps, [](int i) { return movingFix(i, false); }, 300},
    {"band_list_of_markup", Source::BandList, markupBandName, 0},
};

INSTANTIATE_TEST_SUITE_P(Kinds, FrontPanelFlood, ::testing::ValuesIn(kinds),
                         [](const ::testing::TestParamInfo<FloodKind>& info) { return std::string(info.param.name); });

} // namespace
