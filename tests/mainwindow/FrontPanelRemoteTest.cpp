// The window on a remote receiver of the fake server: the spot it shares goes
// into the server's path percent-encoded and bounded, and the user learns
// when its name was cut or the server refused it; a lost link is told once;
// the server's bookmarks join the bookmark store for the window's life; its
// indicator values reach their dials, and show none once the session ended;
// a server that ends or refuses the session is still listened to, and told once;
// a stream that the server ends switches RX A off and is told once, and
// "Marche" brings the stream back with the session; a stream that does not
// start is named with its server; the wide-band source's centre moves the
// remote spectrum only.
#include "tests/hardware/RemoteSessionEngine.h"

#include "tests/fixtures/fakeserver/FrameBuilder.h"
#include "tests/fixtures/fakeserver/SessionMessages.h"

#include "DialNeedle.h"
#include "EmptyBookmarks.h"
#include "LocalServers.h"
#include "ModalResponder.h"
#include "ProgramLog.h"
#include "WaitFor.h"
#include "WidgetLookup.h"
#include "core/ProgramSettings.h"
#include "lists/Bookmarks.h"
#include "lists/dbBeacon.h"
#include "mainwindow/FrontPanel.h"
#include "mainwindow/SpotName.h"
#include "srvlib/SrvServer.h"
#include "ui/panels/MainReceiver.h"
#include "ui/panels/SubReceiver.h"
#include "ui/plotter/CPlotter.h"
#include "ui/remoteui/RemoteChatUI.h"
#include "ui/remoteui/RemoteSpectrumView.h"
#include "ui/widgets/CFreqCtrl.h"
#include "ui/widgets/IndicatorPanel.h"
#include "ui/widgets/IndicatorWidget.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QTextBrowser>
#include <QtTest/QTest>
#include <gtest/gtest.h>
#include <memory>

using namespace fakeserver;

namespace {

class FrontPanelRemote : public RemoteSessionEngine
{
protected:
    void SetUp() override
    {
        // The version check and the map tiles go nowhere.
        keepServersLocal(*ProgramSettings::open());
        server.peer.setJsonReply("sessions/msg/*", "{}");
        server.peer.setJsonReply("sessions/spot/*", "{}");
        attachEngine();
    }

    // The spot paths the server was asked for, without the frequency.
    std::vector<std::string> spotNames() const
    {
        const std::string prefix = "sessions/spot/";
        std::vector<std::string> names;
        for (const std::string& path : server.peer.paths())
            if (path.compare(0, prefix.size(), prefix) == 0)
                names.push_back(path.substr(prefix.size(), path.rfind('/') - prefix.size()));
        return names;
    }

    // RX A is off as the user sees it: the button takes a click again once the
    // window has heard that the channel is off.
    bool offShown(const QPushButton& marche) const
    {
        return engine.engineState() == 0 && marche.isEnabled() && marche.text() == "Marche";
    }

    EmptyBookmarks bookmarks;
};

} // namespace

TEST_F(FrontPanelRemote, SharedSpotNamesArePercentEncodedAndBounded)
{
    FrontPanel window;
    window.setController(&engine);
    const struct
    {
        QString typed;
        std::string sent;
        const char* notice; // what the user is told afterwards, if anything
    } cases[] = {
        {QString::fromUtf8("F4XYZ/p \xC3\xA9"), "F4XYZ%2Fp%20%C3%A9", nullptr},
        {QString(), "no_name", nullptr},
        {QString(200, 'a') + "/", std::string(SpotName::MaxBytes, 'a'), "raccourci a 64 octets"},
    };
    std::vector<std::string> expected;
    for (const auto& c : cases) {
        ModalResponder answer;
        answer.text(c.typed).press(QMessageBox::Ok);
        window.SLOT_SpotThis();
        expected.push_back(c.sent);
        ASSERT_TRUE(waitFor([&] { return spotNames().size() == expected.size(); })) << c.sent;
        if (c.notice != nullptr) {
            ASSERT_TRUE(waitFor([&] { return answer.seen().size() == 2; })) << c.sent;
            EXPECT_EQ(answer.seen()[1].title, "Tarnx");
            EXPECT_TRUE(answer.seen()[1].text.contains(c.notice)) << answer.seen()[1].text.toStdString();
        } else {
            serveEventsPast(50);
            EXPECT_EQ(answer.seen().size(), 1u) << c.sent;
        }
    }
    EXPECT_EQ(spotNames(), expected);

    // A cancelled name sends nothing.
    ModalResponder cancel;
    cancel.cancel();
    window.SLOT_SpotThis();
    EXPECT_EQ(spotNames().size(), expected.size());
}

TEST_F(FrontPanelRemote, ASpotTheServerRefusesIsReportedToTheUser)
{
    FrontPanel window;
    window.setController(&engine);
    server.peer.setReply("sessions/spot/*", Reply{500, ""});
    ModalResponder answer;
    answer.text("F4XYZ").press(QMessageBox::Ok);
    window.SLOT_SpotThis();
    ASSERT_TRUE(waitFor([&] { return answer.seen().size() == 2; }));
    EXPECT_EQ(spotNames(), std::vector<std::string>{"F4XYZ"});
    EXPECT_TRUE(answer.seen()[1].text.contains("n'a pas accepte")) << answer.seen()[1].text.toStdString();
    EXPECT_EQ(answer.unexpected(), 0);
}

// Reports of a lost link that come while the box telling it is open (they are
// queued) neither nest an event loop nor stack boxes: the window goes on
// serving its events with one box open.
TEST_F(FrontPanelRemote, ALostLinkIsToldByOneBoxThatRunsNoLoopOfItsOwn)
{
    FrontPanel window;
    window.setController(&engine);
    ModalResponder answers; // only so that a box that runs its own loop ends it
    const auto linkBoxes = [] {
        int shown = 0;
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(widget);
            shown += box != nullptr && box->isVisible() && box->text().contains("Beamhost") ? 1 : 0;
        }
        return shown;
    };
    emit engine.MSG_VantorLinkLost();
    emit engine.MSG_VantorLinkLost();
    int shownMeanwhile = -1;
    QMetaObject::invokeMethod(
        &window, [&] { shownMeanwhile = linkBoxes(); }, Qt::QueuedConnection);
    ASSERT_TRUE(waitFor([&] { return shownMeanwhile >= 0; }));
    EXPECT_EQ(shownMeanwhile, 1);
}

// Ends of the stream that come while its notice is open (a script that
// switches RX A on in a loop against a server whose stream ends at once)
// stack no boxes: they go to the log, and once the user has closed the box
// the next end is told again.
TEST_F(FrontPanelRemote, AStreamThatEndsAgainAndAgainIsToldByOneBoxAtATime)
{
    ProgramLog::capture();
    FrontPanel window;
    window.setController(&engine);
    const auto noticesShown = [] {
        std::vector<QMessageBox*> shown;
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(widget);
            if (box != nullptr && box->isVisible() && box->text().contains("Le flux du recepteur s'est arrete"))
                shown.push_back(box);
        }
        return shown;
    };
    emit engine.MSG_ReceiverStreamEnded();
    emit engine.MSG_ReceiverStreamEnded();
    emit engine.MSG_ReceiverStreamEnded();
    ASSERT_TRUE(waitFor([&] { return !noticesShown().empty(); }));
    serveEventsPast(50);
    ASSERT_EQ(noticesShown().size(), 1u);
    EXPECT_EQ(ProgramLog::messages().filter("the receiver's stream ended again").size(), 2);

    const QPointer<QMessageBox> notice = noticesShown()[0];
    QTest::mouseClick(notice->button(QMessageBox::Ok), Qt::LeftButton);
    // The box deletes itself once closed, as the program's event loop does it.
    ASSERT_TRUE(waitFor([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return notice.isNull();
    }));
    emit engine.MSG_ReceiverStreamEnded();
    EXPECT_TRUE(waitFor([&] { return noticesShown().size() == 1; }));
}

// The server ends the I/Q stream while RX A receives: the panel shows RX A
// off, the user is told once, and "Marche" receives again from a new stream.
TEST_F(FrontPanelRemote, AnEndedStreamSwitchesRxAOffSaysSoOnceAndMarcheReceivesAgain)
{
    server.peer.setStream(server.rawPath(), liveIqStream());
    FrontPanel window;
    window.setController(&engine);
    QPushButton* marche = window.receiverA()->getOnOffButton();
    QTest::mouseClick(marche, Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return engine.engineState() == 1 && marche->text() == "Arret"; }));

    ModalResponder answer;
    answer.press(QMessageBox::Ok);
    server.peer.endStream(server.rawPath());
    ASSERT_TRUE(waitFor([&] { return answer.seen().size() == 1 && marche->text() == "Marche"; }));
    EXPECT_EQ(answer.seen()[0].title, "Tarnx");
    EXPECT_TRUE(answer.seen()[0].text.contains("Le flux du recepteur s'est arrete"))
        << answer.seen()[0].text.toStdString();
    EXPECT_FALSE(engine.channelOn[0]);

    const int requests = server.peer.countPath(server.rawPath());
    QTest::mouseClick(marche, Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] {
        return server.peer.countPath(server.rawPath()) == requests + 1 && engine.engineState() == 1 &&
               marche->text() == "Arret";
    }));
    EXPECT_EQ(answer.seen().size(), 1u);
    EXPECT_EQ(answer.unexpected(), 0);
}

// A stream the server refuses, or keeps silent past the start's bound, at
// "Marche": the user is told once, in a box naming the receiver and its
// server, as for a board of this computer, and RX A shows off. Also right
// after the notice that the stream ended, which asks for "Marche".
TEST_F(FrontPanelRemote, AStreamThatDoesNotStartIsNamedOnceWithItsServer)
{
    StreamScript refused;
    refused.status = 403;
    StreamScript silent;
    silent.holdOpen = true;
    const struct
    {
        const char* what;
        StreamScript stream;
        bool afterAnEnd; // the stream ran, and the server ended it, first
    } cases[] = {{"refused", refused, false}, {"silent", silent, false}, {"refused after an end", refused, true}};
    FrontPanel window;
    window.setController(&engine);
    QPushButton* marche = window.receiverA()->getOnOffButton();
    const QString name = QStringLiteral("Canal 2m@127.0.0.1_%1").arg(server.peer.port());
    for (const auto& c : cases) {
        ModalResponder answer;
        answer.press(QMessageBox::Ok).press(QMessageBox::Ok);
        if (c.afterAnEnd) {
            server.peer.setStream(server.rawPath(), liveIqStream());
            QTest::mouseClick(marche, Qt::LeftButton);
            ASSERT_TRUE(waitFor([&] { return engine.engineState() == 1 && marche->text() == "Arret"; }));
            server.peer.endStream(server.rawPath());
            ASSERT_TRUE(waitFor([&] { return answer.seen().size() == 1 && marche->text() == "Marche"; }));
        }
        const size_t toldBefore = answer.seen().size();
        server.peer.setStream(server.rawPath(), c.stream);
        const int tried = server.peer.countPath(server.rawPath());
        QTest::mouseClick(marche, Qt::LeftButton);
        ASSERT_TRUE(waitFor([&] {
            return server.peer.countPath(server.rawPath()) > tried && answer.seen().size() == toldBefore + 1 &&
                   !engine.channelOn[0].load() && marche->text() == "Marche";
        })) << c.what;
        const ModalResponder::Seen& told = answer.seen().back();
        EXPECT_EQ(told.title, "Tarnx") << c.what;
        EXPECT_TRUE(told.text.contains("n'a pas pu etre demarre") && told.text.contains(name))
            << c.what << ": " << told.text.toStdString();
        serveEventsPast(100);
        EXPECT_EQ(answer.seen().size(), toldBefore + 1) << c.what << ": told once";
        EXPECT_EQ(answer.unexpected(), 0) << c.what;
        EXPECT_EQ(engine.engineState(), 0) << c.what;
    }
}

TEST_F(FrontPanelRemote, TheServersBookmarksJoinTheStoreAndAListItemThatIsNoBookmarkIsSkipped)
{
    server.peer.setJsonReply("bookmarks",
                             "{\"bookmarks\":[7,{\"name\":\"GB3VHF\",\"ID\":\"3\",\"frequency\":\"144.430\","
                             "\"longitude\":\"0.5\",\"latitude\":\"51.2\"},\"GB3VHG\"]}");
    FrontPanel window;
    window.setController(&engine);
    QStringList remote;
    for (const BookmarkEntry& mark : Bookmarks::instance()->bookmarksInRange(144430000, 144430000, -1))
        if (mark.labelColor == QColor("lime"))
            remote << QStringLiteral("%1 %2 %3").arg(mark.name).arg(mark.distance).arg(mark.beacon->latitude);
    EXPECT_EQ(remote, QStringList{"GB3VHF -1 51.2"});
}

// The server ends the session stream while RX A receives (sessions turned
// off, a session that timed out): reception goes on, the user is told that
// the server offers no session, naming it, and the dial the session fed shows
// no value. "Arret" and "Marche" ask for the session again with the stream:
// chat and values come again.
TEST_F(FrontPanelRemote, TheSessionComesBackWithTheStreamAtMarche)
{
    {
        std::unique_ptr<QSettings> settings = ProgramSettings::open();
        settings->setValue("Indicators/count", 1);
        settings->setValue("Indicators/I0_Name", "SWR");
    }
    server.peer.setStream(server.rawPath(), liveIqStream());
    FrontPanel window;
    window.setController(&engine);
    IndicatorWidget* swr = window.indicatorPanel()->dialNamed("SWR");
    ASSERT_NE(swr, nullptr);
    auto* chat = window.findChild<RemoteChatUI*>();
    ASSERT_NE(chat, nullptr);
    QTextBrowser* chatView = chat->findChild<QTextBrowser*>();
    ASSERT_NE(chatView, nullptr);
    const auto chatShows = [&](const QString& text) { return chatView->toPlainText().contains(text); };
    QPushButton* marche = window.receiverA()->getOnOffButton();
    const auto receives = [&] { return engine.engineState() == 1 && marche->text() == "Arret"; };

    QTest::mouseClick(marche, Qt::LeftButton);
    ASSERT_TRUE(waitFor(receives));
    server.peer.pushToStream("sessions/datas", sessionFrame(indicatorMessage("SWR", "ratio", "2.5")));
    ASSERT_TRUE(waitFor([&] { return swr->value() == 2.5 && needleShown(*swr); }));

    ModalResponder answer;
    answer.press(QMessageBox::Ok);
    server.peer.endStream("sessions/datas");
    ASSERT_TRUE(waitFor([&] { return answer.seen().size() == 1; }));
    EXPECT_TRUE(answer.seen()[0].text.contains("Le serveur Site n'offre pas de session"))
        << answer.seen()[0].text.toStdString();
    EXPECT_TRUE(waitFor([&] { return !needleShown(*swr); })) << "the last value stays shown as if live";
    serveEventsPast(int(2 * Controller::SessionDeliveryMs));
    EXPECT_TRUE(receives()) << "reception ended with the session";

    QTest::mouseClick(marche, Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return offShown(*marche); }));
    const int sessionsOpened = server.peer.countPath("sessions/datas");
    QTest::mouseClick(marche, Qt::LeftButton);
    ASSERT_TRUE(waitFor(receives));
    ASSERT_TRUE(waitFor([&] {
        return server.peer.countPath("sessions/datas") == sessionsOpened + 1 &&
               server.peer.openStreamCount("sessions/datas") == 1;
    })) << "no session stream since the server ended the last one";
    server.peer.pushToStream("sessions/datas", sessionFrame(textMessage("BOB", "back again")) +
                                                   sessionFrame(indicatorMessage("SWR", "ratio", "1.5")));
    EXPECT_TRUE(waitFor([&] { return chatShows("back again"); })) << chatView->toPlainText().toStdString();
    EXPECT_TRUE(waitFor([&] { return swr->value() == 1.5 && needleShown(*swr); }));
    EXPECT_TRUE(receives());
    EXPECT_EQ(answer.seen().size(), 1u);
    EXPECT_EQ(answer.unexpected(), 0);
}

namespace {

// The server serves its I/Q stream and answers 403 to the session stream,
// from the start: the receiver is attached (and the session refused) before
// the window is, as at the program's start.
class FrontPanelRemoteWithoutSession : public FrontPanelRemote
{
protected:
    void SetUp() override
    {
        keepServersLocal(*ProgramSettings::open());
        server.peer.setStream("sessions/datas", StreamScript{403, {"Forbidden"}});
        server.peer.setStream(server.rawPath(), liveIqStream());
        engine.setReceiverHardware(&receiver);
        ASSERT_TRUE(waitFor([&] { return engine.sessionUnavailableTold() == 1; }));
    }
};

} // namespace

// Such a server is listened to: at each "Marche" the I/Q stream opens and
// RX A stays on, the session is asked for again, and the user is told once,
// naming the server, that chat, spots and indicators are unavailable.
TEST_F(FrontPanelRemoteWithoutSession, IsListenedToAndItsRefusalIsToldOnce)
{
    ModalResponder answer;
    answer.press(QMessageBox::Ok);
    FrontPanel window;
    window.setController(&engine);
    QPushButton* marche = window.receiverA()->getOnOffButton();
    const std::string session = "sessions/datas";
    for (int start = 1; start <= 2; ++start) {
        SCOPED_TRACE(testing::Message() << "\"Marche\" " << start);
        const int streams = server.peer.countPath(server.rawPath());
        const int sessions = server.peer.countPath(session);
        QTest::mouseClick(marche, Qt::LeftButton);
        ASSERT_TRUE(waitFor([&] {
            return server.peer.countPath(server.rawPath()) == streams + 1 &&
                   server.peer.openStreamCount(server.rawPath()) == 1 && engine.engineState() == 1 &&
                   server.peer.countPath(session) == sessions + 1 && !srv->isSessionStreamRunning();
        })) << "state " << engine.engineState();
        serveEventsPast(int(3 * Controller::SessionDeliveryMs));
        EXPECT_EQ(marche->text(), "Arret");
        EXPECT_TRUE(engine.channelOn[0]);
        EXPECT_EQ(server.peer.openStreamCount(server.rawPath()), 1);
        EXPECT_EQ(engine.engineState(), 1);
        QTest::mouseClick(marche, Qt::LeftButton);
        ASSERT_TRUE(waitFor([&] { return offShown(*marche); }));
    }
    ASSERT_EQ(answer.seen().size(), 1u);
    EXPECT_EQ(answer.seen()[0].text.toStdString(),
              "Le serveur Site n'offre pas de session : chat, spots et indicateurs indisponibles");
    EXPECT_EQ(answer.unexpected(), 0);
}

// An indicator value that the server sends on the session reaches the dial of
// that name.
TEST_F(FrontPanelRemote, AnIndicatorValueFromTheServerReachesItsDial)
{
    {
        std::unique_ptr<QSettings> settings = ProgramSettings::open();
        settings->setValue("Indicators/count", 2);
        settings->setValue("Indicators/I0_Name", "Temp");
        settings->setValue("Indicators/I1_Name", "SWR");
    }
    FrontPanel window;
    window.setController(&engine);
    IndicatorWidget* swr = window.indicatorPanel()->dialNamed("SWR");
    IndicatorWidget* temp = window.indicatorPanel()->dialNamed("Temp");
    ASSERT_TRUE(swr != nullptr && temp != nullptr);
    const double tempBefore = temp->value();

    server.peer.pushToStream("sessions/datas", sessionFrame(indicatorMessage("SWR", "ratio", "2.5")));
    EXPECT_TRUE(waitFor([&] { return swr->value() == 2.5; })) << swr->value();
    EXPECT_EQ(temp->value(), tempBefore);
}

// A server spotting at its own pace: a spot of a name already shown redraws no
// display's bookmarks, a spot of a new name is drawn, and a burst of new names
// costs each display one redraw per interval.
TEST_F(FrontPanelRemote, SpotsRedrawTheBookmarksOncePerIntervalAndAKnownNameNever)
{
    FrontPanel window;
    window.setController(&engine);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    auto* remoteView = window.findChild<RemoteSpectrumView*>();
    ASSERT_NE(remoteView, nullptr);
    CPlotter* rxA = window.receiverA()->getPlotter();
    const std::vector<CPlotter*> displays = {rxA, window.receiverB()->getPlotter(), remoteView->plotter()};
    auto redraws = [&] {
        std::vector<int> counts;
        for (CPlotter* display : displays)
            counts.push_back(display->bookmarkRefreshCount());
        return counts;
    };
    auto spot = [](const std::string& name, const std::string& mhz) {
        return sessionFrame(spotMessage(name, "48.5", "-1.25", mhz, "15"));
    };
    // Settled: the last redraw's interval is over.
    auto spotted = [&](const std::string& name) {
        const bool seen = waitFor([&] { return remoteView->spots().contains(QString::fromStdString(name)); });
        serveEventsPast(2 * CPlotter::BookmarkRedrawMs);
        return seen;
    };
    auto tagged = [&](qint64 frequency) {
        for (const TagArea& tag : rxA->getTagAreas())
            if (tag.frequency == frequency)
                return true;
        return false;
    };

    server.peer.pushToStream("sessions/datas", spot("ALPHA", "145.810"));
    ASSERT_TRUE(spotted("ALPHA"));
    EXPECT_TRUE(tagged(145810000));

    // A thousand spots of the known name, whatever they say, then a new one.
    std::vector<int> before = redraws();
    std::string burst;
    for (int i = 0; i < 1000; ++i)
        burst += spot("ALPHA", std::to_string(145.780 + 0.001 * (i % 40)));
    server.peer.pushToStream("sessions/datas", burst + spot("BRAVO", "145.790"));
    ASSERT_TRUE(spotted("BRAVO"));
    EXPECT_TRUE(tagged(145790000));
    for (size_t i = 0; i < displays.size(); ++i)
        EXPECT_EQ(redraws()[i] - before[i], 1) << "display " << i;

    // A burst of new names.
    before = redraws();
    burst.clear();
    for (int i = 0; i < 300; ++i)
        burst += spot("N" + std::to_string(i), "145.8" + std::to_string(i % 10));
    QElapsedTimer clock;
    clock.start();
    server.peer.pushToStream("sessions/datas", burst);
    ASSERT_TRUE(spotted("N299"));
    const int allowed = int(2 + clock.elapsed() / CPlotter::BookmarkRedrawMs);
    for (size_t i = 0; i < displays.size(); ++i) {
        EXPECT_GE(redraws()[i] - before[i], 1) << "display " << i;
        EXPECT_LE(redraws()[i] - before[i], allowed) << "display " << i;
    }
}

TEST_F(FrontPanelRemote, TheServersBookmarksLeaveTheStoreWithTheWindow)
{
    server.peer.setJsonReply("bookmarks", "{\"bookmarks\":[{\"name\":\"GB3VHF\",\"ID\":\"3\",\"frequency\":"
                                          "\"144.430\",\"longitude\":\"0.5\",\"latitude\":\"51.2\"}]}");
    auto window = std::make_unique<FrontPanel>();
    window->setController(&engine);
    ASSERT_EQ(Bookmarks::instance()->bookmarksInRange(144430000, 144430000, -1).size(), 1);
    window.reset();
    EXPECT_TRUE(Bookmarks::instance()->bookmarksInRange(144430000, 144430000, -1).isEmpty());
}

// ">" in "Remote Spectrum" shows the wide-band source the receiver's stream is
// cut from, centred where that source is: the view's own centre. RX A stays
// on the stream's centre, in the engine (as a script reads it) and in its entry.
TEST_F(FrontPanelRemote, TheWideBandSourcesCentreMovesTheRemoteSpectrumOnly)
{
    constexpr qint64 SourceCentre = 145000000;
    FrameFields report;
    report.type = FrameFields::Spectrum;
    report.payload = std::string(64, '\x10');
    report.hasTrailer = true;
    report.trailer.marker = 7;
    report.trailer.centerHz = SourceCentre;
    StreamScript spectrum;
    spectrum.pieces = {spectrumFrame(std::string(64, '\x10'), -130.0f, -70.0f), buildFrame(report)};
    spectrum.holdOpen = true;
    server.peer.setStream("sources/" + server.wideUid + "/spectrum", spectrum);

    FrontPanel window;
    window.setController(&engine);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const qint64 streamCentre = engine.getRxCenterFreq();
    ASSERT_NE(streamCentre, SourceCentre);
    ASSERT_EQ(engine.setRxOffset(10000, 0), 1);
    auto* remoteView = window.findChild<RemoteSpectrumView*>();
    ASSERT_NE(remoteView, nullptr);
    window.tabWidget()->setCurrentWidget(remoteView);
    QPushButton* start = buttonWithText(*remoteView, ">");
    ASSERT_NE(start, nullptr);
    QTest::mouseClick(start, Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return remoteView->plotter()->getCenterFreq() == SourceCentre; }))
        << remoteView->plotter()->getCenterFreq();
    serveEventsPast(100);

    EXPECT_EQ(engine.getRxCenterFreq(), streamCentre);
    EXPECT_EQ(engine.getRxOffset(0), 10000);
    EXPECT_EQ(window.frequencyEntry()->getFrequency(), streamCentre + 10000);
    QTest::mouseClick(buttonWithText(*remoteView, "!"), Qt::LeftButton);
}
