// The chat panel and the spectrum view attached to a real engine whose
// receiver is a stream of the fake server: session traffic reaches them
// through the engine's signals, spot links tune RX A through the engine, the
// wide-band source's centre reports move the view only (never the engine's
// centre), and a playback's centre is not taken for the server's.
#include "tests/hardware/RemoteSessionEngine.h"
#include "tests/hardware/SealedServer.h"
#include "HeldPlayback.h"
#include "WidgetLookup.h"

#include "tests/fixtures/fakeserver/FrameBuilder.h"
#include "tests/fixtures/fakeserver/SessionMessages.h"

#include "TempWorkDir.h"
#include "engine/Controller.h"
#include "engine/record/SDRFileReader.h"
#include "hardware/RemoteReceiverHardware.h"
#include "srvlib/Base64Variant.h"
#include "srvlib/SrvRegistry.h"
#include "ui/plotter/CPlotter.h"
#include "ui/remoteui/RemoteChatUI.h"
#include "ui/remoteui/RemoteSpectrumView.h"

#include <QComboBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTextBlock>
#include <QTextBrowser>
#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

using namespace fakeserver;

namespace {

class RemotePanelsEngineTest : public RemoteSessionEngine
{
protected:
    void SetUp() override
    {
        server.peer.setJsonReply("sessions/msg/*", "{}");
        attachEngine();
    }

    qint64 tuned(int channel) { return engine.getRxCenterFreq() + engine.getRxOffset(channel); }

};

} // namespace

TEST_F(RemotePanelsEngineTest, ChatPanelAnnouncesShowsSessionTrafficEscapedAndTunesRxAFromSpots)
{
    RemoteChatUI panel;
    auto* view = panel.findChild<QTextBrowser*>();
    server.peer.clearLog();
    panel.setController(&engine);
    const std::string announcement = "User <a href='@ALICE'>ALICE</a> logged in";
    EXPECT_EQ(
        server.peer.paths(),
        std::vector<std::string>{"sessions/msg/*/" +
                                 encodeBase64Variant(announcement.c_str(), unsigned(announcement.size()))});

    server.peer.pushToStream("sessions/datas",
                             sessionFrame(textMessage("BOB", "<b>73</b> & <a href='#1'>x</a>")));
    server.peer.pushToStream("sessions/datas",
                             sessionFrame(spotMessage("F4XYZ", "48.5", "-1.25", "145.81", "15")));
    ASSERT_TRUE(waitFor([&] { return linkTargets(*view).size() == 2; })) << view->toHtml().toStdString();
    EXPECT_EQ(view->toPlainText().toStdString(),
              "BOB > <b>73</b> & <a href='#1'>x</a>\nNew Frequency spotted : F4XYZ at : 145.810");
    EXPECT_EQ(linkTargets(*view), (QStringList{"@BOB", "#145.810"}));
    EXPECT_EQ(panel.recipient(), "BOB");

    const qint64 rxB = tuned(1);
    emit view->anchorClicked(QUrl(linkTargets(*view).last()));
    ASSERT_TRUE(waitFor([&] { return tuned(0) == 145810000; }));
    EXPECT_EQ(engine.getRxCenterFreq(), 145800000); // within the stream's band: only the offset moved
    EXPECT_EQ(tuned(1), rxB);
}

// A server whose writers never repeat: the recipient list keeps the newest
// writers after "*", the newest selected; a writer still listed changes
// nothing, one that left comes back as the newest.
TEST_F(RemotePanelsEngineTest, ChatRecipientsKeepTheNewestWriters)
{
    RemoteChatUI panel;
    panel.setController(&engine);
    auto* list = panel.findChild<QComboBox*>();
    auto* view = panel.findChild<QTextBrowser*>();
    ASSERT_TRUE(list != nullptr && view != nullptr);
    const int kept = RemoteChatUI::MaxRecipients;
    auto writer = [](int i) { return QStringLiteral("U%1").arg(i); };
    auto entries = [&] {
        QStringList texts;
        for (int i = 0; i < list->count(); ++i)
            texts << list->itemText(i);
        return texts;
    };
    auto newest = [&](int first, int last) {
        QStringList texts{"*"};
        for (int i = first; i <= last; ++i)
            texts << writer(i);
        return texts;
    };
    auto say = [&](const QString& from, const QString& text) {
        server.peer.pushToStream("sessions/datas",
                                 sessionFrame(textMessage(from.toStdString(), text.toStdString())));
        return waitFor([&] { return view->document()->lastBlock().text() == from + " > " + text; });
    };

    std::string flood;
    for (int i = 0; i < kept + 100; ++i)
        flood += sessionFrame(textMessage(writer(i).toStdString(), "73"));
    server.peer.pushToStream("sessions/datas", flood);
    ASSERT_TRUE(waitFor([&] { return view->document()->lastBlock().text() == writer(kept + 99) + " > 73"; }));
    EXPECT_EQ(entries(), newest(100, kept + 99));
    EXPECT_EQ(panel.recipient(), writer(kept + 99));
    EXPECT_EQ(list->currentText(), writer(kept + 99));

    const struct
    {
        int from;
        int firstKept; // the list is "*" and the writers from this one to the newest
        int newestWriter;
    } cases[] = {
        {100, 100, kept + 99}, // still listed: nothing changes
        {0, 101, kept + 99},   // had left: comes back as the newest
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(say(writer(c.from), "again")) << c.from;
        QStringList expected = newest(c.firstKept, c.newestWriter);
        if (c.from < c.firstKept)
            expected << writer(c.from);
        EXPECT_EQ(entries(), expected) << c.from;
        EXPECT_EQ(panel.recipient(), expected.last()) << c.from;
    }
}

// The wide-band source's centre is the view's own: its report moves the view,
// while the engine keeps the centre its receiver's stream reports, and both
// channels where they were.
TEST_F(RemotePanelsEngineTest, SpectrumViewShowsTheWideSourceAndItsCentreMovesTheViewOnly)
{
    RemoteSpectrumView view;
    view.setController(&engine);
    EXPECT_EQ(view.plotter()->getCenterFreq(), 145800000);
    EXPECT_EQ(view.plotter()->getSpan(), 2048000);

    ASSERT_EQ(engine.setRxOffset(10000, 0), 1);
    ASSERT_EQ(engine.setRxOffset(-3000, 1), 1);
    const std::string path = "sources/" + server.wideUid + "/spectrum";
    FrameFields moved;
    moved.type = FrameFields::Spectrum;
    moved.payload = std::string(64, '\x10');
    moved.hasTrailer = true;
    moved.trailer.marker = 3;
    moved.trailer.centerHz = 145900000;
    StreamScript script; // one line, a move of the centre, then nothing
    script.pieces = {spectrumFrame(std::string(64, '\x10'), -130.0f, -70.0f), buildFrame(moved)};
    script.holdOpen = true;
    server.peer.setStream(path, script);

    QSignalSpy retunes(&engine, &Controller::MSG_ChannelizerIsRetuned);
    QPushButton* start = buttonWithText(view, ">");
    QPushButton* stop = buttonWithText(view, "!");
    ASSERT_TRUE(start != nullptr && stop != nullptr);
    start->click();
    ASSERT_TRUE(server.peer.waitForOpenStream(path, kWaitBoundMs));
    ASSERT_TRUE(waitFor([&] { return view.plotter()->getCenterFreq() == 145900000; }));
    EXPECT_EQ(view.plotter()->getDemodFreq(), tuned(0)); // RX A's marker stays on RX A
    serveEventsPast(100);
    EXPECT_EQ(engine.getRxCenterFreq(), 145800000);
    EXPECT_EQ(engine.getRxOffset(0), 10000);
    EXPECT_EQ(engine.getRxOffset(1), -3000);
    EXPECT_EQ(retunes.count(), 0);

    // The stream idles now: stopping is bounded and frees the start button.
    EXPECT_LT(elapsedMs([&] { stop->click(); }), kStopBoundMs);
    EXPECT_TRUE(waitFor([&] { return start->isEnabled(); }, kStopBoundMs));
    EXPECT_TRUE(waitFor([&] { return server.peer.openStreamCount(path) == 0; }, kStopBoundMs));
}

// ">" and then RX A retuned: every report of RX A moves the view's marker to
// RX A, while the lines, the wide-band source's, stay drawn on that source's
// centre.
TEST_F(RemotePanelsEngineTest, AfterStartRetunesOfRxAMoveTheMarkerAndTheViewKeepsTheSourcesCentre)
{
    constexpr qint64 SourceCentre = 146000000;
    RemoteSpectrumView view;
    view.setController(&engine);
    const std::string path = "sources/" + server.wideUid + "/spectrum";
    FrameFields moved;
    moved.type = FrameFields::Spectrum;
    moved.payload = std::string(64, '\x10');
    moved.hasTrailer = true;
    moved.trailer.marker = 5;
    moved.trailer.centerHz = SourceCentre;
    StreamScript script;
    script.pieces = {spectrumFrame(std::string(64, '\x10'), -130.0f, -70.0f), buildFrame(moved)};
    script.holdOpen = true;
    server.peer.setStream(path, script);
    buttonWithText(view, ">")->click();
    ASSERT_TRUE(waitFor([&] { return view.plotter()->getCenterFreq() == SourceCentre; }));
    ASSERT_NE(engine.getRxCenterFreq(), SourceCentre);

    // Connected after the view: it has taken each report once this has.
    QObject probe;
    int reports = 0;
    QObject::connect(
        &engine, &Controller::MSG_ChannelizerIsRetuned, &probe,
        [&](qlonglong, float, int channel) { reports += channel == 0 ? 1 : 0; }, Qt::QueuedConnection);
    const std::pair<const char*, std::function<int()>> retunes[] = {
        {"an offset", [&] { return engine.setRxOffset(20000, 0); }},
        {"a frequency", [&] { return engine.setAbsoluteRxFreq(145790000, 0); }},
        {"the same frequency again", [&] { return engine.setAbsoluteRxFreq(145790000, 0); }},
    };
    for (const auto& [what, retune] : retunes) {
        const int before = reports;
        ASSERT_GT(retune(), 0) << what;
        ASSERT_TRUE(waitFor([&] { return reports > before; })) << what;
        EXPECT_EQ(view.plotter()->getCenterFreq(), SourceCentre) << what;
        EXPECT_EQ(view.plotter()->getDemodFreq(), tuned(0)) << what;
    }
    buttonWithText(view, "!")->click();
}

// While a recording plays the engine reports RX A in the recording's band; the
// view shows the server's live spectrum all the same, so its axis keeps the
// live centre, and the playback's end reports that centre again.
TEST_F(RemotePanelsEngineTest, TheSpectrumViewKeepsTheLiveCentreWhileARecordingPlays)
{
    constexpr qint64 Recorded = 7100000;
    writeRecording(work.file("elsewhere.orvex"), 8, 4096, 48000.0f, double(Recorded));
    QSemaphore blocks;
    engine.rfReader->setClock(std::make_unique<SteppedPlaybackClock>(blocks));
    RemoteSpectrumView view;
    view.setController(&engine);
    engine.startEngine();
    const auto stopEngine = qScopeGuard([&] { engine.shutdown(); }); // before the player's permits go
    // Connected after the view: it has taken each report once this has.
    QObject probe;
    std::vector<std::pair<qint64, qint64>> seen; // the report's centre, the view's then
    QObject::connect(
        &engine, &Controller::MSG_ChannelizerIsRetuned, &probe,
        [&](qlonglong centre, float, int channel) {
            if (channel == 0)
                seen.emplace_back(centre, view.plotter()->getCenterFreq());
        },
        Qt::QueuedConnection);

    ASSERT_TRUE(engine.playRFFile(work.file("elsewhere.orvex")));
    ASSERT_TRUE(waitFor([&] { return !seen.empty() && seen.back().first == Recorded; }));
    EXPECT_EQ(view.plotter()->getCenterFreq(), 145800000);
    EXPECT_EQ(view.plotter()->getDemodFreq(), 145800000);

    engine.stopRFPlayback();
    ASSERT_TRUE(waitFor([&] { return engine.engineState() == 0 && seen.back().first == 145800000; }));
    EXPECT_EQ(view.plotter()->getCenterFreq(), 145800000);
}
