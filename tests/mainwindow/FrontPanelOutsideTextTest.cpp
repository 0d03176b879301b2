// The window on a remote receiver whose server sends names and lines with
// markup: wherever such a text shows (a caption, a tool tip, a message box, a
// text view) it shows as written, and no markup makes a widget read a local
// file (a named pipe would hold the window for good).
#include "tests/hardware/RemoteSessionEngine.h"

#include "tests/fixtures/fakeserver/FrameBuilder.h"
#include "tests/fixtures/fakeserver/SessionMessages.h"

#include "LocalServers.h"
#include "PipeWatch.h"
#include "core/ProgramSettings.h"
#include "lists/dbRadioSegment.h"
#include "mainwindow/FrontPanel.h"
#include "map/graphics/MapGraphicsObject.h"
#include "map/graphics/MapGraphicsScene.h"
#include "map/graphics/MapGraphicsView.h"
#include "map/graphics/PrivateQGraphicsView.h"
#include "mappanel/BeaconMapObject.h"
#include "mappanel/DemUI.h"
#include "scripting/ScriptCore.h"
#include "ui/remoteui/RemoteChatUI.h"
#include "ui/widgets/LayoutPanels.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QMessageBox>
#include <QTabWidget>
#include <QTextBrowser>
#include <QTextDocument>
#include <QToolTip>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include <functional>

namespace {

const std::string DrawingName = "<h1>big</h1>";
const char* const PipeName = "peer.fifo";
const std::string PipeImageName = std::string("<img src='") + PipeName + "'>";

// What a label shows of its text, read as the label reads it.
QString shownBy(const QLabel& label)
{
    const bool rich = label.textFormat() == Qt::RichText ||
                      (label.textFormat() == Qt::AutoText && Qt::mightBeRichText(label.text()));
    if (!rich)
        return label.text();
    QTextDocument document;
    document.setHtml(label.text());
    return document.toPlainText();
}

// The tool tip on the screen; null when none shows.
QLabel* visibleToolTip()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->inherits("QTipLabel") && w->isVisible())
            return static_cast<QLabel*>(w);
    return nullptr;
}

// What the tool tip shows once the pointer rests at pos over widget, as a
// user's pointer does; empty when no tip came.
QString toolTipWherePointerRests(QWidget* widget, const QPoint& pos)
{
    // Moved there, as a pointer comes from elsewhere.
    QTest::mouseMove(widget, pos + QPoint(2, 2));
    QTest::mouseMove(widget, pos);
    QLabel* tip = nullptr;
    waitFor([&] { return (tip = visibleToolTip()) != nullptr; });
    if (tip == nullptr)
        return QString();
    tip->grab(); // drawn, as the user sees it
    const QString shown = shownBy(*tip);
    // Gone before the next tip is looked for.
    QToolTip::hideText();
    waitFor([] { return visibleToolTip() == nullptr; });
    return shown;
}

// What the message box on the screen shows, once one shows.
QString shownMessageBox()
{
    QMessageBox* box = nullptr;
    waitFor([&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* b = qobject_cast<QMessageBox*>(w); b != nullptr && b->isVisible())
                box = b;
        return box != nullptr;
    });
    if (box == nullptr)
        return QString();
    box->grab();
    auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    const QString shown = label != nullptr ? shownBy(*label) : QString();
    box->close();
    return shown;
}

class FrontPanelOutsideText : public RemoteSessionEngine
{
public:
    FrontPanelOutsideText() : RemoteSessionEngine({DrawingName, PipeImageName}) {}

    void SetUp() override
    {
        // The version check and the map tiles go nowhere.
        keepServersLocal(*ProgramSettings::open());
        attachEngine();
        QObject::connect(window.findChild<DemUI*>()->findChild<MapGraphicsScene*>(),
                         &MapGraphicsScene::objectAdded,
                         [this](MapGraphicsObject* object) { mapObjects.append(object); });
    }

    void showWindow()
    {
        window.setController(&engine);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    void pushSession(const std::string& message)
    {
        server.peer.pushToStream("sessions/datas", fakeserver::sessionFrame(message));
    }

    FrontPanel window;
    QList<MapGraphicsObject*> mapObjects; // the map's objects, in the order they came
};

// A place of the window where a peer's text shows.
struct Place
{
    const char* name;
    // Has the peer send text to this place and the window show it, as a user
    // comes to see it; returns what the place then shows.
    std::function<QString(FrontPanelOutsideText&, FrontPanel&, const QString& text)> show;
};

void PrintTo(const Place& place, std::ostream* os)
{
    *os << place.name;
}

class FrontPanelOutsideTextPlaces : public FrontPanelOutsideText, public ::testing::WithParamInterface<Place>
{
};

QString bandBoxTip(FrontPanelOutsideText&, FrontPanel& window, const QString& name)
{
    // The band plan a server sends, as the start-up hands it to the window.
    dbRadioSegment band;
    band.NAME = name;
    band.FSTART = 144000000;
    band.FSTOP = 146000000;
    window.setBandPlan({&band});
    QComboBox* box = window.bandBox();
    box->showPopup();
    QAbstractItemView* list = box->view();
    if (!waitFor([&] { return list->isVisible(); }))
        return QString();
    const QRect item = list->visualRect(list->model()->index(1, box->modelColumn()));
    const QString shown = toolTipWherePointerRests(list->viewport(), item.center());
    box->hidePopup();
    window.setBandPlan({});
    return shown;
}

QString spotOnTheMapTip(FrontPanelOutsideText& test, FrontPanel& window, const QString& name)
{
    test.pushSession(fakeserver::spotMessage(name.toStdString(), "45.0", "6.0", "145.500", "15"));
    QTabWidget* tabs = window.tabWidget();
    for (int i = 0; i < tabs->count(); ++i)
        if (tabs->tabText(i) == "Carte")
            tabs->setCurrentIndex(i);
    BeaconMapObject* spot = nullptr;
    waitFor([&] {
        for (MapGraphicsObject* object : test.mapObjects)
            if (auto* b = dynamic_cast<BeaconMapObject*>(object); b != nullptr && b->row()->CALLSIGN == name)
                spot = b;
        return spot != nullptr && spot->isVisible();
    });
    if (spot == nullptr)
        return QString();
    // The map centred on the spot, the pointer rests on it.
    auto* view = window.findChild<DemUI*>()->findChild<MapGraphicsView*>();
    view->centerOn(spot);
    auto* inner = view->findChild<PrivateQGraphicsView*>();
    serveEventsPast(50);
    return toolTipWherePointerRests(inner->viewport(), inner->viewport()->rect().center());
}

QString chatLine(FrontPanelOutsideText& test, FrontPanel& window, const QString& text)
{
    test.pushSession(fakeserver::textMessage(text.toStdString(), text.toStdString()));
    auto* view = window.findChild<RemoteChatUI*>()->findChild<QTextBrowser*>();
    const QString expected = text + " > " + text;
    QString shown;
    waitFor([&] {
        shown = view->document()->toPlainText();
        return shown.contains(expected);
    });
    view->grab();
    return shown.contains(expected) ? text : shown;
}

QString scriptAlert(FrontPanelOutsideText&, FrontPanel&, const QString& text)
{
    // What a script read from elsewhere, in the box its alert opens.
    QMetaObject::invokeMethod(ScriptCore::instance(), "do_alert", Qt::QueuedConnection, Q_ARG(QString, text));
    return shownMessageBox();
}

QString newVersionNotice(FrontPanelOutsideText&, FrontPanel& window, const QString& address)
{
    // The address the notice names, as the settings file holds it.
    ProgramSettings::open()->setValue("Version/web_site", address);
    window.SLOT_NewVersionAvailable(99.0);
    const QString shown = shownMessageBox();
    const QString before = QStringLiteral("Nouvelle version disponible\nRendez-vous sur ");
    return shown.startsWith(before) ? shown.mid(before.size()) : shown;
}

const Place places[] = {
    {"band_box_tip", bandBoxTip},
    {"spot_on_the_map_tip", spotOnTheMapTip},
    {"chat_line", chatLine},
    {"script_alert", scriptAlert},
    {"new_version_notice", newVersionNotice},
};

} // namespace

TEST_F(FrontPanelOutsideText, GainStagesNamedWithMarkupShowAsTypedAndOpenNoFile)
{
    PipeWatch pipe(PipeName);
    ASSERT_TRUE(pipe.made());
    showWindow();
    window.gainStrip()->grab();

    for (const std::string& name : {DrawingName, PipeImageName}) {
        const QString typed = QString::fromStdString(name);
        int shown = 0;
        for (QLabel* label : window.findChildren<QLabel*>()) {
            if (!label->text().contains(typed))
                continue;
            EXPECT_EQ(label->textFormat(), Qt::PlainText) << name;
            shown += label->text() == typed ? 1 : 0;
        }
        EXPECT_EQ(shown, 1) << name;
    }
    EXPECT_FALSE(pipe.opened());
}

TEST_P(FrontPanelOutsideTextPlaces, TextWithMarkupShowsAsWrittenAndOpensNoFile)
{
    PipeWatch pipe(work.file(PipeName).toStdString());
    ASSERT_TRUE(pipe.made());
    showWindow();
    const QString texts[] = {
        QString::fromStdString("<img src='" + pipe.path() + "'>2 m"),
        QStringLiteral("<b>2 m</b> plain"),
        QStringLiteral("2 m & 70 cm"),
    };
    for (const QString& text : texts) {
        EXPECT_EQ(GetParam().show(*this, window, text).toStdString(), text.toStdString());
        EXPECT_FALSE(pipe.opened()) << text.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Places, FrontPanelOutsideTextPlaces, ::testing::ValuesIn(places),
                         [](const ::testing::TestParamInfo<Place>& info) {
                             return std::string(info.param.name);
                         });
