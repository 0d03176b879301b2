// The window on a real engine: what attaching does, the operator's actions
// that reach the engine, and the orderly end.
#include "WindowFixture.h"

#include "DebugCapture.h"
#include "ModalResponder.h"
#include "RegisteredPlugin.h"
#include "SqliteFile.h"
#include "WaitFor.h"
#include "WidgetLookup.h"
#include "WindowManagerClose.h"
#include "engine/FrequencyConverter.h"
#include "engine/MultiSDR.h"
#include "engine/audio/AudioOutput.h"
#include "engine/plugins/NewsPlugin.h"
#include "engine/plugins/OrvexPlugin.h"
#include "engine/record/SDRFileWriter.h"
#include "lists/Bookmarks.h"
#include "lists/dbBeacon.h"
#include "lists/dbRadioSegment.h"
#include "lists/dbUserFreq.h"
#include "mainwindow/FrontPanel.h"
#include "mainwindow/IQCorrectionWidget.h"
#include "mainwindow/TimeDomain.h"
#include "map/geo/GeoTools.h"
#include "map/graphics/MapGraphicsScene.h"
#include "mappanel/BeaconMapObject.h"
#include "mappanel/DemUI.h"
#include "scripting/ScriptCore.h"
#include "scripting/ScriptEngine.h"
#include "ui/panels/MainReceiver.h"
#include "ui/panels/SubReceiver.h"
#include "ui/plotter/CPlotter.h"
#include "ui/remoteui/RemoteChatUI.h"
#include "ui/scanner/SpectrumPlot.h"
#include "ui/scanner/SpectumScanner.h"
#include "ui/scanner/SpottedList.h"
#include "ui/scanner/SpottedTableWidget.h"
#include "ui/widgets/CFreqCtrl.h"
#include "ui/widgets/CMeter.h"
#include "ui/widgets/LayoutPanels.h"
#include "ui/widgets/zxPushButton.h"
#include "ui/widgets/zxSlider.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTextBrowser>
#include <QTimer>
#include <QWindow>
#include <QtTest/QTest>
#include <cmath>
#include <functional>
#include <qwt_plot_marker.h>

namespace {

class FrontPanelEngine : public WindowFixture
{
protected:
    // The window attached to the engine; destroyed before the engine.
    FrontPanel& attached()
    {
        attachEngine();
        // What the engine restored from the board file is not the window's doing.
        receiver.gainsSet.clear();
        window = std::make_unique<FrontPanel>();
        window->setController(engine.get());
        return *window;
    }

    std::unique_ptr<FrontPanel> window;
};

// Stands where the broadcast-schedule plug-in registers, and records the stations asked for.
class ScheduleProbe : public OrvexPlugin
{
    Q_OBJECT
public:
    ScheduleProbe() { name = "WHATSON"; }
    QList<int> shown;

public slots:
    void showStation(int key) { shown.append(key); }
};

QList<zxSlider*> gainSliders(FrontPanel& window)
{
    return window.gainStrip()->findChildren<zxSlider*>();
}

QPushButton* buttonCaptioned(const FrontPanel& window, const QString& caption)
{
    for (QPushButton* button : window.findChildren<QPushButton*>())
        if (button->text() == caption)
            return button;
    return nullptr;
}

// A band of the plan (a QObject, so filled in place).
void setBand(dbRadioSegment& band, const QString& name, quint64 start, quint64 stop)
{
    band.NAME = name;
    band.FSTART = start;
    band.FSTOP = stop;
}

} // namespace

TEST_F(FrontPanelEngine, GainSlidersShowTheStagesAndWriteOnlyWhenMoved)
{
    FrontPanel& w = attached();
    const QList<zxSlider*> sliders = gainSliders(w);
    ASSERT_EQ(sliders.size(), 2);
    EXPECT_EQ(sliders[0]->value(), receiver.gains[0]);
    EXPECT_EQ(sliders[1]->value(), receiver.gains[1]);
    EXPECT_TRUE(receiver.gainsSet.isEmpty());
    // A quiet set to the middle of the range must not swallow the first move.
    sliders[0]->setValue(25);
    sliders[1]->setValue(12);
    EXPECT_EQ(receiver.gainsSet, (QVector<std::pair<float, int>>{{25.0f, 0}, {12.0f, 1}}));
}

TEST_F(FrontPanelEngine, ASecondEngineOrOneWithoutReceiverIsIgnored)
{
    Controller bare(QStringLiteral("no such sound device"));
    FrontPanel unattached;
    DebugCapture debug;
    unattached.setController(&bare);
    EXPECT_EQ(unattached.engine(), nullptr);
    EXPECT_TRUE(debug.contains("FrontPanel::setController rx NULL ???"));

    FrontPanel& w = attached();
    Controller other(QStringLiteral("no such sound device"));
    other.setReceiverHardware(&receiver);
    w.setController(&other);
    EXPECT_EQ(w.engine(), engine.get());
    EXPECT_EQ(gainSliders(w).size(), 2);
}

// Started again after a close with RX A off the centre, the window shows RX A
// where the engine restored it, before any retune: the display's line (from
// which its pass band is shaded), the entry and the scanner's marker.
TEST_F(FrontPanelEngine, AttachmentShowsRxAWhereTheEngineRestoredIt)
{
    constexpr int Offset = 200000;
    board()->setValue(BoardSettings::channelKey(0, BoardSettings::ChannelNco), double(Offset));
    FrontPanel& w = attached();
    ASSERT_EQ(engine->getRxOffset(0), Offset);
    const qint64 rxA = Centre + Offset;
    EXPECT_EQ(w.receiverA()->getPlotter()->getDemodFreq(), rxA);
    EXPECT_EQ(w.frequencyEntry()->getFrequency(), rxA);
    EXPECT_DOUBLE_EQ(w.receiverA()->getScanner()->getPlot()->getMarker(0)->xValue(), double(rxA) / 1e6);
}

TEST_F(FrontPanelEngine, StoredSquelchLevelsReachTheEngineOnlyWhenTheyDiffer)
{
    board()->setValue(BoardSettings::channelKey(0, BoardSettings::ChannelSquelch), -60.0);
    board()->setValue(BoardSettings::channelKey(1, BoardSettings::ChannelSquelch), -110.0);
    engine->setSquelchLevel(-5, 1);
    FrontPanel& w = attached();
    EXPECT_EQ(w.squelchSliderA()->value(), -60);
    EXPECT_FLOAT_EQ(engine->multiSdr->getSquelchLevel(0), -60.0f);
    // -110 is where the slider stands: nothing is sent.
    EXPECT_FLOAT_EQ(engine->multiSdr->getSquelchLevel(1), -5.0f);
}

TEST_F(FrontPanelEngine, FrequencyEntryMovesTheOffsetInsideTheWindowAndRetunesOutside)
{
    FrontPanel& w = attached();
    const struct
    {
        qint64 typed;
        qint64 centreAfter;
        int offsetAfter;
    } cases[] = {
        {Centre + Rate / 2, Centre, Rate / 2},
        {Centre - Rate / 2, Centre, -Rate / 2},
        {Centre + 20000, Centre, 20000},
        {Centre + Rate / 2 + 1, Centre + Rate / 2 + 1, 0},
    };
    for (const auto& c : cases) {
        engine->setHwCenterFreq(Centre, false);
        engine->setRxOffset(0, 0);
        w.SLOT_userTunesFreqWidget(c.typed);
        EXPECT_EQ(engine->getRxCenterFreq(), c.centreAfter) << c.typed;
        EXPECT_EQ(engine->getRxOffset(0), c.offsetAfter) << c.typed;
    }
}

TEST_F(FrontPanelEngine, KeysStepSelectModesAndTabs)
{
    FrontPanel& w = attached();
    engine->setRxOffset(0, 0);
    // The step the box shows from the start.
    const int step = w.stepBox()->currentData().toInt();
    QTest::keyClick(&w, Qt::Key_Plus);
    QTest::keyClick(&w, Qt::Key_Right);
    EXPECT_EQ(engine->getRxOffset(0), 2 * step);
    QTest::keyClick(&w, Qt::Key_Left);
    EXPECT_EQ(engine->getRxOffset(0), step);

    const struct
    {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        const char* mode;
    } modes[] = {{Qt::Key_A, Qt::ShiftModifier, "AM"}, {Qt::Key_U, Qt::NoModifier, "USB"},
                 {Qt::Key_C, Qt::NoModifier, "CW"},    {Qt::Key_L, Qt::NoModifier, "LSB"},
                 {Qt::Key_F, Qt::NoModifier, "NBFM"},  {Qt::Key_A, Qt::NoModifier, "AM"}};
    for (const auto& m : modes) {
        QTest::keyClick(&w, m.key, m.modifiers);
        Demodulator* demod = engine->currentDemodulator(0);
        ASSERT_NE(demod, nullptr) << m.mode;
        EXPECT_EQ(demod->getName(), m.mode);
    }
    QTest::keyClick(&w, Qt::Key_F2);
    EXPECT_EQ(w.tabWidget()->currentIndex(), 1);
    QTest::keyClick(&w, Qt::Key_F1);
    EXPECT_EQ(w.tabWidget()->currentIndex(), 0);
}

// The key map acts wherever the focus is, from the start: in the band box
// where the window puts it (a letter there selects a mode, never the band of
// its first letter), on a push button just clicked (Left and Right step
// rather than move the focus), on the tab bar, in RX A's display. Only what
// the user types into a number box stays the box's.
TEST_F(FrontPanelEngine, TheKeyMapActsWhereverTheFocusIs)
{
    dbRadioSegment aviation;
    setBand(aviation, "Aviation", 118000000, 137000000);
    dbRadioSegment marine;
    setBand(marine, "Marine", 156000000, 162000000);
    FrontPanel& w = attached();
    w.setBandPlan({&aviation, &marine});
    engine->setRxOffset(0, 0);
    w.show();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    QWidget* startFocus = QApplication::focusWidget();
    ASSERT_NE(startFocus, nullptr);
    ASSERT_TRUE(w.isAncestorOf(startFocus));
    const int step = w.stepBox()->currentData().toInt();
    QWindow* window = w.windowHandle();
    const auto mode = [&] { return engine->currentDemodulator(0)->getName(); };

    const struct
    {
        const char* what;
        std::function<void()> focus;
    } places[] = {
        {"where the window puts it", [] {}},
        {"a push button clicked", [&] { QTest::mouseClick(buttonWithText(w, "A --> B"), Qt::LeftButton); }},
        {"the tab bar", [&] { w.tabWidget()->tabBar()->setFocus(); }},
        {"RX A's display", [&] { w.receiverA()->getPlotter()->setFocus(); }},
    };
    for (const auto& place : places) {
        SCOPED_TRACE(place.what);
        place.focus();
        QWidget* focused = QApplication::focusWidget();
        ASSERT_NE(focused, nullptr);
        const int offset = engine->getRxOffset(0);

        const struct
        {
            Qt::Key key;
            std::function<bool()> acted;
        } keys[] = {
            {Qt::Key_A, [&] { return mode() == "AM"; }},
            {Qt::Key_U, [&] { return mode() == "USB"; }},
            {Qt::Key_M, [&] { return mode() == "USB"; }}, // no key of the map
            {Qt::Key_C, [&] { return mode() == "CW"; }},
            {Qt::Key_Right, [&] { return engine->getRxOffset(0) == offset + step; }},
            {Qt::Key_Plus, [&] { return engine->getRxOffset(0) == offset + 2 * step; }},
            {Qt::Key_Left, [&] { return engine->getRxOffset(0) == offset + step; }},
            {Qt::Key_Minus, [&] { return engine->getRxOffset(0) == offset; }},
            {Qt::Key_L, [&] { return mode() == "LSB"; }},
            {Qt::Key_F, [&] { return mode() == "NBFM"; }},
        };
        for (const auto& k : keys) {
            QTest::keyClick(window, k.key);
            EXPECT_TRUE(k.acted()) << QKeySequence(k.key).toString().toStdString();
            EXPECT_EQ(QApplication::focusWidget(), focused) << QKeySequence(k.key).toString().toStdString();
        }
        EXPECT_EQ(w.bandBox()->currentIndex(), 0);
        EXPECT_EQ(engine->getRxCenterFreq(), Centre);
    }

    // The tabs, by F2 and F1.
    QTest::keyClick(window, Qt::Key_F2);
    EXPECT_EQ(w.tabWidget()->currentIndex(), 1);
    QTest::keyClick(window, Qt::Key_F1);
    EXPECT_EQ(w.tabWidget()->currentIndex(), 0);

    // What is typed into a number box (RX A's bandwidth) is the box's.
    QSpinBox* width = childWithToolTip<QSpinBox>(*w.receiverA(), "Largeur de bande demodulee");
    ASSERT_NE(width, nullptr);
    width->setFocus();
    const int offset = engine->getRxOffset(0);
    for (Qt::Key key : {Qt::Key_A, Qt::Key_Right, Qt::Key_Left, Qt::Key_Plus})
        QTest::keyClick(window, key);
    EXPECT_EQ(mode(), "NBFM");
    EXPECT_EQ(engine->getRxOffset(0), offset);
}

// A key held with Ctrl, Alt or Meta is the focused control's, and Shift with
// an arrow or a function key too: in the read-only views (the scan's
// selection, the spot table, the chat, the news) the user copies, selects all
// and moves by words, and RX A keeps its mode, its offset and its tab.
TEST_F(FrontPanelEngine, KeysWithCtrlAltOrMetaAreTheReadOnlyViewsOwn)
{
    FrontPanel& w = attached();
    w.show();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    QWindow* window = w.windowHandle();
    engine->setRxOffset(0, 0);
    w.receiverA()->SLOT_setModulatorByName("USB", 0, 0);
    const auto mode = [&] { return engine->currentDemodulator(0)->getName(); };
    ASSERT_EQ(mode(), "USB");

    // What each view shows.
    auto* scan = qobject_cast<SpottedList*>(tabPage(w, "Scan"));
    ASSERT_NE(scan, nullptr);
    scan->SLOT_userWantTuneOnSpot(145020000);
    QLineEdit* selection = nullptr;
    for (QLineEdit* line : scan->findChildren<QLineEdit*>())
        selection = line->isReadOnly() ? line : selection;
    ASSERT_NE(selection, nullptr);
    ASSERT_FALSE(selection->text().isEmpty());
    scan->SLOT_newSpot(1, 145500000, -40.0f, 0.0f);
    QTableView* spots = scan->getTable();
    ASSERT_TRUE(waitFor([&] { return spots->model()->rowCount() > 0; }));
    spots->setCurrentIndex(spots->model()->index(0, 0));
    const QString spotCell = spots->model()->index(0, 0).data().toString();
    ASSERT_FALSE(spotCell.isEmpty());
    auto* chat = qobject_cast<RemoteChatUI*>(tabPage(w, "Chat"));
    ASSERT_NE(chat, nullptr);
    chat->SLOT_VantorTxtMsg("F4ABC", "Bonjour a tous");
    auto* chatView = chat->findChild<QTextBrowser*>();
    ASSERT_NE(chatView, nullptr);
    ASSERT_TRUE(waitFor([&] { return chatView->toPlainText().contains("Bonjour a tous"); }));
    NewsPlugin* news = w.findChild<NewsPlugin*>();
    ASSERT_NE(news, nullptr);
    ASSERT_TRUE(QMetaObject::invokeMethod(news, "addNews", Q_ARG(QString, "http://www.vantor-sdr.example")));
    auto* newsView = news->findChild<QTextBrowser*>();
    ASSERT_NE(newsView, nullptr);

    const struct
    {
        const char* what;
        QWidget* page; // the tab that shows the view; null when always shown
        QWidget* view;
        QString copied; // after Ctrl+A and Ctrl+C
    } views[] = {
        {"the scan's selection", scan, selection, selection->text()},
        {"the spot table", scan, spots, spotCell},
        {"the chat", chat, chatView, chatView->toPlainText()},
        {"the news", nullptr, newsView, newsView->toPlainText()},
    };
    for (const auto& v : views) {
        SCOPED_TRACE(v.what);
        if (v.page != nullptr)
            w.tabWidget()->setCurrentWidget(v.page);
        const int tab = w.tabWidget()->currentIndex();
        v.view->setFocus();
        ASSERT_TRUE(waitFor([&] { return QApplication::focusWidget() == v.view; }));
        if (v.view == spots)
            spots->setCurrentIndex(spots->model()->index(0, 0));

        QApplication::clipboard()->clear();
        QTest::keyClick(window, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(window, Qt::Key_C, Qt::ControlModifier);
        EXPECT_EQ(QApplication::clipboard()->text().toStdString(), v.copied.toStdString());

        // None of these is the key map's.
        const struct
        {
            Qt::Key key;
            Qt::KeyboardModifiers modifiers;
        } held[] = {
            {Qt::Key_Right, Qt::ControlModifier}, {Qt::Key_Left, Qt::ControlModifier},
            {Qt::Key_Plus, Qt::ControlModifier},  {Qt::Key_Minus, Qt::ControlModifier},
            {Qt::Key_U, Qt::AltModifier},         {Qt::Key_F, Qt::MetaModifier},
            {Qt::Key_L, Qt::ControlModifier},     {Qt::Key_Right, Qt::ShiftModifier},
            {Qt::Key_Left, Qt::AltModifier},      {Qt::Key_F2, Qt::ShiftModifier},
            {Qt::Key_F1, Qt::ControlModifier},    {Qt::Key_Right, Qt::ControlModifier | Qt::ShiftModifier},
        };
        for (const auto& k : held) {
            QTest::keyClick(window, k.key, k.modifiers);
            const std::string pressed = QKeySequence(int(k.key) | int(k.modifiers)).toString().toStdString();
            EXPECT_EQ(mode(), "USB") << pressed;
            EXPECT_EQ(engine->getRxOffset(0), 0) << pressed;
            EXPECT_EQ(w.tabWidget()->currentIndex(), tab) << pressed;
        }
    }

    // Words: Ctrl+Right moves the selection's cursor to the end of the word.
    w.tabWidget()->setCurrentWidget(scan);
    selection->setText("145.020000 MHz");
    selection->setFocus();
    ASSERT_TRUE(waitFor([&] { return QApplication::focusWidget() == selection; }));
    selection->setCursorPosition(0);
    QTest::keyClick(window, Qt::Key_Right, Qt::ControlModifier);
    EXPECT_GT(selection->cursorPosition(), 1);
    QTest::keyClick(window, Qt::Key_End, Qt::NoModifier);
    QTest::keyClick(window, Qt::Key_Left, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(selection->selectedText(), "MHz");
    EXPECT_EQ(engine->getRxOffset(0), 0);

    // The plain keys are the map's there too.
    QTest::keyClick(window, Qt::Key_A);
    EXPECT_EQ(mode(), "AM");
    QTest::keyClick(window, Qt::Key_Right);
    EXPECT_EQ(engine->getRxOffset(0), w.stepBox()->currentData().toInt());
}

TEST_F(FrontPanelEngine, StepChoiceAndLockReachChannelZero)
{
    FrontPanel& w = attached();
    w.stepBox()->setCurrentIndex(w.stepBox()->count() - 1);
    EXPECT_EQ(engine->getStepSize(0), 10000000);

    w.lockControl()->click();
    EXPECT_TRUE(engine->isChannelLocked(0));
    EXPECT_EQ(w.lockControl()->text(), "UNLOCK");
    EXPECT_TRUE(w.frequencyEntry()->isLocked());
    EXPECT_TRUE(w.receiverA()->isTuningLocked());
    const int offset = engine->getRxOffset(0);
    w.SLOT_stepUp();
    EXPECT_EQ(engine->getRxOffset(0), offset);

    w.lockControl()->click();
    EXPECT_FALSE(engine->isChannelLocked(0));
    EXPECT_EQ(w.lockControl()->text(), "LOCK");
}

// A step picked while the receiver is locked is refused by the engine: its
// box goes back to the step in use.
TEST_F(FrontPanelEngine, AStepPickedWhileLockedShowsTheStepInUse)
{
    FrontPanel& w = attached();
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    const struct
    {
        const char* what;
        int channel;
        QComboBox* box;
        QPushButton* lock;
    } receivers[] = {{"RX A", 0, w.stepBox(), w.lockControl()},
                     {"RX B", 1, w.receiverB()->getStepBox(), w.receiverB()->getLockButton()}};
    for (const auto& r : receivers) {
        w.tabWidget()->setCurrentIndex(r.channel);
        ASSERT_EQ(r.box->currentText().toStdString(), "1 KHz") << r.what;
        QTest::mouseClick(r.lock, Qt::LeftButton);
        ASSERT_TRUE(engine->isChannelLocked(r.channel)) << r.what;
        QTest::keyClick(r.box, Qt::Key_Down);
        QCoreApplication::processEvents();
        EXPECT_EQ(engine->getStepSize(r.channel), 1000) << r.what;
        EXPECT_EQ(r.box->currentText().toStdString(), "1 KHz") << r.what;
        QTest::mouseClick(r.lock, Qt::LeftButton);
        ASSERT_FALSE(engine->isChannelLocked(r.channel)) << r.what;
    }
}

// A script's step and squelch are shown as the engine holds them: the step
// box, "Squelch A" and the meter's squelch mark; the close stores the squelch shown.
TEST_F(FrontPanelEngine, AScriptsStepAndSquelchAreShown)
{
    FrontPanel& w = attached();
    CMeter* meter = nullptr;
    for (CMeter* m : w.findChildren<CMeter*>())
        if (!w.receiverB()->isAncestorOf(m))
            meter = m;
    ASSERT_NE(meter, nullptr);
    ScriptCore::instance()->runScriptSource(
        QStringLiteral("orvex.setStepSize(2500); orvex.setSquelchLevel(-50);"));
    ASSERT_TRUE(waitFor([&] { return ScriptCore::instance()->findChild<ScriptEngine*>() == nullptr; }));
    ASSERT_EQ(engine->getStepSize(0), 2500);
    waitFor([&] { return w.squelchSliderA()->value() == -50; });
    EXPECT_EQ(w.stepBox()->currentText().toStdString(), "2.5 KHz");
    EXPECT_EQ(w.squelchSliderA()->value(), -50);
    // A level of -80 dB is below the squelch of -50 dB: shown in red.
    for (int i = 0; i < 20; ++i)
        meter->setLevel(-80);
    ASSERT_EQ(meter->getLevel(), -80);
    EXPECT_EQ(meter->textColor().name().toStdString(), "#ff2222");

    const double shown = w.squelchSliderA()->value();
    window.reset();
    EXPECT_DOUBLE_EQ(board()->value(BoardSettings::channelKey(0, BoardSettings::ChannelSquelch)).toDouble(),
                     shown);
}

// Each step choice moves RX A by what it reads, in and beyond the band.
TEST_F(FrontPanelEngine, EachStepChoiceMovesRxAByWhatItReads)
{
    FrontPanel& w = attached();
    QComboBox* steps = w.stepBox();
    ASSERT_GT(steps->count(), 1);
    auto tuned = [&] { return engine->getRxCenterFreq() + engine->getRxOffset(0); };
    // The last choice first, so that picking the first one is a change too.
    for (int i = steps->count() - 1; i >= 0; --i) {
        const QStringList words = steps->itemText(i).split(' ');
        ASSERT_EQ(words.size(), 2) << steps->itemText(i).toStdString();
        const qint64 hertz = qRound64(words[0].toDouble() * (words[1] == "MHz" ? 1e6 : 1e3));
        steps->setCurrentIndex(i);
        const qint64 before = tuned();
        w.SLOT_stepUp();
        EXPECT_EQ(tuned() - before, hertz) << steps->itemText(i).toStdString();
        w.SLOT_stepDown();
        EXPECT_EQ(tuned(), before) << steps->itemText(i).toStdString();
    }
}

// Started as a new user starts it, ">" moves each receiver by the step its box shows.
TEST_F(FrontPanelEngine, FromTheStartTheStepButtonsMoveEachReceiverByTheStepShown)
{
    FrontPanel& w = attached();
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    const struct
    {
        const char* what;
        int channel;
        QComboBox* box;
    } receivers[] = {{"RX A", 0, w.stepBox()}, {"RX B", 1, w.receiverB()->getStepBox()}};
    for (const auto& r : receivers) {
        w.tabWidget()->setCurrentIndex(r.channel);
        ASSERT_EQ(r.box->currentText(), "1 KHz") << r.what;
        // The ">" beside the box.
        QPushButton* up = buttonWithText(*r.box->parentWidget(), ">");
        ASSERT_NE(up, nullptr) << r.what;
        const int before = engine->getRxOffset(r.channel);
        QTest::mouseClick(up, Qt::LeftButton);
        EXPECT_EQ(engine->getRxOffset(r.channel) - before, 1000) << r.what;
    }
}

// RX B locked from its lock button: a click in its display moves neither the
// display, nor the entry, nor the channel.
TEST_F(FrontPanelEngine, ALockedRxBStaysPutWhenItsDisplayIsClicked)
{
    FrontPanel& w = attached();
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    QTest::keyClick(&w, Qt::Key_F2);
    SubReceiver* rxB = w.receiverB();
    engine->setRxOffset(20000, 1);
    QCoreApplication::processEvents(); // the engine's report
    CPlotter* display = rxB->getPlotter();
    const std::vector<double> flat(4096, -140.0);
    display->setNewSpectrum(flat.data(), int(flat.size()));
    ASSERT_EQ(display->getDemodFreq(), Centre + 20000);

    QTest::mouseClick(rxB->getLockButton(), Qt::LeftButton);
    ASSERT_TRUE(engine->isChannelLocked(1));
    QTest::mouseClick(display, Qt::LeftButton, {},
                      QPoint(display->width() / 4, display->spectrumHeight() / 2));
    QCoreApplication::processEvents();
    EXPECT_EQ(display->getDemodFreq(), Centre + 20000);
    EXPECT_EQ(display->getCenterFreq(), Centre + 20000);
    EXPECT_EQ(rxB->getFreqCtrl()->getFrequency(), Centre + 20000);
    EXPECT_EQ(engine->getRxOffset(1), 20000);
}

// At the bottom of the receiver's range RX A listens up to half the rate below
// the lowest centre: the entry shows where, a digit stepped down from there goes
// down, and a typed frequency stops at the lowest one a channel reaches.
TEST_F(FrontPanelEngine, RxAsEntryShowsTheChannelBelowTheLowestCentreAndTakesWhatCanBeTuned)
{
    FrontPanel& w = attached();
    w.show();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    const qint64 lowest = receiver.getMin_HWRx_CenterFreq();
    engine->setHwCenterFreq(lowest, true);
    engine->setRxOffset(-500000, 0);
    QCoreApplication::processEvents(); // the engine's reports
    CFreqCtrl* entry = w.frequencyEntry();
    EXPECT_EQ(entry->displayText().toStdString(), "23.500 00");
    const auto tuned = [&] { return engine->getRxCenterFreq() + engine->getRxOffset(0); };

    // The pointer on the 100 kHz digit (moved off first: a move to where it
    // already is makes no event), then a click on its lower half.
    constexpr int Digit100kHz = 5;
    const QRect digit = entry->digitRect(Digit100kHz);
    QTest::mouseMove(entry, QPoint(1, 1));
    QTest::mouseMove(entry, digit.center());
    QTest::mouseClick(entry, Qt::LeftButton, {}, QPoint(digit.center().x(), digit.bottom() - 2));
    QCoreApplication::processEvents(); // the entry's request is queued
    EXPECT_EQ(tuned(), lowest - 600000);
    EXPECT_EQ(entry->displayText().toStdString(), "23.400 00");

    // "0" over the 10 MHz digit asks for 3.4 MHz.
    constexpr int Digit10MHz = 7;
    QTest::mouseMove(entry, entry->digitRect(Digit10MHz).center());
    QTest::keyClick(entry, Qt::Key_0);
    QCoreApplication::processEvents();
    EXPECT_EQ(tuned(), lowest - Rate / 2);
    EXPECT_EQ(entry->getFrequency(), lowest - Rate / 2);
}

TEST_F(FrontPanelEngine, BalanceEndsShowTheirReceiverTab)
{
    FrontPanel& w = attached();
    const std::pair<int, int> cases[] = {{-10, 0}, {3, 0}, {10, 1}, {0, 1}};
    for (const auto& [balance, tab] : cases) {
        w.SLOT_balancePrimSecChanged(balance);
        EXPECT_EQ(w.tabWidget()->currentIndex(), tab) << balance;
    }
}

TEST_F(FrontPanelEngine, AccessoryFrequencyStepMovesTheShownReceiver)
{
    FrontPanel& w = attached();
    engine->setRxOffset(0, 0);
    engine->setRxOffset(0, 1);
    w.tabWidget()->setCurrentIndex(2); // "Scan": RX B
    w.SLOT_accessoryCommand("FRQ", 1000, 0);
    EXPECT_EQ(engine->getRxOffset(1), 1000);
    w.tabWidget()->setCurrentIndex(0);
    w.SLOT_accessoryCommand("FRQ", -500, 0);
    w.SLOT_accessoryCommand("frq", 7000, 0);
    EXPECT_EQ(engine->getRxOffset(0), -500);
}

TEST_F(FrontPanelEngine, BandChoiceCentresTheReceiverOnTheSegment)
{
    dbRadioSegment twoMetres;
    setBand(twoMetres, "2m", 144000000, 146000000);
    FrontPanel& w = attached();
    QSignalSpy selected(&w, &FrontPanel::SIG_UserSelectsBand);
    w.setBandPlan({&twoMetres});
    ASSERT_EQ(w.bandBox()->count(), 2);
    EXPECT_EQ(w.bandBox()->itemText(0), "General");
    w.bandBox()->setCurrentIndex(1);
    EXPECT_EQ(engine->getRxCenterFreq(), 145000000);
    ASSERT_FALSE(selected.isEmpty());
    EXPECT_EQ(selected.last(), (QList<QVariant>{qlonglong(144000000), qlonglong(146000000)}));
    w.bandBox()->setCurrentIndex(0);
    EXPECT_EQ(selected.last(), (QList<QVariant>{qlonglong(-1), qlonglong(-1)}));
    w.setBandPlan({});
    EXPECT_EQ(w.bandBox()->count(), 1);
}

// A server's band plan may name a band with a thousand characters: the box
// shows it cut, whole in its tool tip, and the window grows by little more
// than for a short name (it grew by the whole name, wider than the screen).
TEST_F(FrontPanelEngine, ALongBandNameIsShownCutAndTheWindowKeepsItsWidth)
{
    dbRadioSegment shortBand;
    setBand(shortBand, "2m", 144000000, 146000000);
    dbRadioSegment longBand;
    setBand(longBand, QString(1000, QLatin1Char('W')), shortBand.FSTART, shortBand.FSTOP);
    FrontPanel& w = attached();
    w.setBandPlan({&shortBand});
    const int usualWidth = w.minimumSizeHint().width();

    w.setBandPlan({&longBand});
    const QString shown = w.bandBox()->itemText(1);
    EXPECT_LT(shown.size(), 100);
    EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
    EXPECT_TRUE(longBand.NAME.startsWith(shown.chopped(1))) << shown.toStdString();
    EXPECT_EQ(w.bandBox()->itemData(1, Qt::ToolTipRole).toString(), longBand.NAME);
    w.bandBox()->setCurrentIndex(1);
    EXPECT_EQ(engine->getRxCenterFreq(), 145000000);
    const int screenWidth = w.screen()->availableGeometry().width();
    EXPECT_LE(w.minimumSizeHint().width() - usualWidth, screenWidth / 4);
}

TEST_F(FrontPanelEngine, PlayButtonStaysOffWhenTheFileDialogIsCancelled)
{
    FrontPanel& w = attached();
    ModalResponder cancel; // rejects the file dialog
    w.SLOT_startStopReadFromFile();
    EXPECT_FALSE(w.playControl()->getState());
    EXPECT_FALSE(engine->isRFPlaying());
}

TEST_F(FrontPanelEngine, MemoriesAreReloadedOnceTheirDialogCloses)
{
    SqliteFile db(dir.file("db/mylist.sqlite"), "MY");
    db.exec(dbUserFreq::createTableStatement());
    const auto add = [&](qint64 freq, const char* colour) {
        db.exec("insert into FREQS (FREQ, CALLSIGN, COLOR) values (?, 'mem', ?)", {freq, colour});
    };
    add(145500000, "red");
    add(2000000000, "red");   // beyond RX A's reach
    add(1766500000, "green"); // beyond the highest centre, within RX A's reach
    FrontPanel& w = attached();
    add(146000000, "blue"); // stored while the window runs, e.g. by the dialog
    QSignalSpy refreshed(&w, &FrontPanel::SIG_RefreshBookmarks);
    {
        ModalResponder close; // rejects the memories dialog
        w.SLOT_manageMemories();
    }
    QMap<qint64, QColor> memories;
    for (const BookmarkEntry& mark : Bookmarks::instance()->bookmarksInRange(0, LLONG_MAX, -1)) {
        ASSERT_TRUE(mark.memory);
        ASSERT_FALSE(memories.contains(mark.frequency)) << "listed twice: " << mark.frequency;
        memories.insert(mark.frequency, mark.labelColor);
    }
    EXPECT_EQ(memories,
              (QMap<qint64, QColor>{
                  {145500000, QColor("red")}, {146000000, QColor("blue")}, {1766500000, QColor("green")}}));
    EXPECT_EQ(refreshed.count(), 1);
}

// Memories added and deleted in either memories dialog, RX A's "M" or RX B's
// "*", are shown once it closes: the memory markers of both displays (the
// bookmark store they draw, redrawn) and of the map.
TEST_F(FrontPanelEngine, EitherMemoriesDialogShowsItsChangesOnTheDisplaysAndTheMap)
{
    SqliteFile db(dir.file("db/mylist.sqlite"), "MY");
    db.exec(dbUserFreq::createTableStatement());
    const auto store = [&](const QString& name, qint64 freq) {
        db.exec("insert into FREQS (FREQ, CALLSIGN, LAT, LON, COLOR) values (?, ?, 45.5, 5.5, 'red')",
                {freq, name});
    };
    const auto forget = [&](const QString& name) { db.exec("delete from FREQS where CALLSIGN = ?", {name}); };
    store("OLD", 145500000);
    FrontPanel& w = attached();
    QList<MapGraphicsObject*> onMap;
    auto* scene = w.findChild<DemUI*>()->findChild<MapGraphicsScene*>();
    // Disconnected with the test's scope, before the window goes.
    QObject scope;
    QObject::connect(scene, &MapGraphicsScene::objectAdded, &scope,
                     [&](MapGraphicsObject* o) { onMap.append(o); });
    QObject::connect(scene, &MapGraphicsScene::objectRemoved, &scope,
                     [&](MapGraphicsObject* o) { onMap.removeAll(o); });
    const auto mapped = [&] {
        QStringList names;
        for (MapGraphicsObject* o : onMap)
            if (auto* beacon = dynamic_cast<BeaconMapObject*>(o))
                names << beacon->row()->CALLSIGN;
        names.sort();
        return names;
    };
    const auto marked = [] {
        QStringList names;
        for (const BookmarkEntry& mark : Bookmarks::instance()->bookmarksInRange(0, LLONG_MAX, -1))
            if (mark.memory)
                names << mark.name;
        names.sort();
        return names;
    };
    ASSERT_TRUE(waitFor([&] { return mapped() == QStringList{"OLD"}; })) << "the map's first drawing";
    ASSERT_EQ(marked(), QStringList{"OLD"});

    const struct
    {
        const char* what;
        std::function<QPushButton*()> button;
        const char* added;
        const char* deleted;
    } dialogs[] = {{"RX A's M", [&] { return buttonWithText(w, "M"); }, "NEW_A", "OLD"},
                   {"RX B's *", [&] { return buttonWithText(*w.receiverB(), "*"); }, "NEW_B", "NEW_A"}};
    for (const auto& d : dialogs) {
        SCOPED_TRACE(d.what);
        QPushButton* button = d.button();
        ASSERT_NE(button, nullptr);
        QSignalSpy redrawn(&w, &FrontPanel::SIG_RefreshBookmarks);
        // What the user does in the dialog, which the test then closes.
        store(d.added, 146000000);
        forget(d.deleted);
        ModalResponder close;
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_EQ(close.seen().size(), 1u);

        EXPECT_EQ(marked().join(' ').toStdString(), d.added);
        EXPECT_EQ(redrawn.count(), 1);
        EXPECT_TRUE(waitFor([&] { return mapped() == QStringList{d.added}; }))
            << mapped().join(' ').toStdString();
    }
}

TEST_F(FrontPanelEngine, EndingTheProgramClosesTheWindowForItsOrderlyEnd)
{
    FrontPanel& w = attached();
    w.show();
    w.endProgram();
    EXPECT_FALSE(w.isVisible());
    // The engine stops when the window goes, not before.
    EXPECT_TRUE(engine->isRunning());
}

TEST_F(FrontPanelEngine, ScheduleRequestsReachTheSchedulePlugInWhenThereIsOne)
{
    FrontPanel& w = attached();
    // Without the plug-in, nothing happens.
    w.SLOT_WHATSONRequest(7);
    auto* probe = new ScheduleProbe;
    RegisteredPlugin registered(probe);
    w.SLOT_WHATSONRequest(42);
    EXPECT_EQ(probe->shown, QList<int>{42});
}

// A receiver switched on alone takes all of the sound, whatever the balance
// was; the other one's start afterwards changes nothing, and the "Balance A/B"
// slider stays where it was.
// At every switch of a receiver, the sound is the one receiver's that is on,
// or both receivers' as the "Balance A/B" slider shares them: switched on
// beside RX A with the slider untouched, RX B is heard, and it stays heard
// once RX A is off.
TEST_F(FrontPanelEngine, TheSoundIsTheReceiverOnOrBothAsTheBalanceShows)
{
    FrontPanel& w = attached();
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    const AudioMixdown& mix = engine->audioOutput->mixdown();
    QPushButton* const onOff[] = {w.receiverA()->getOnOffButton(), w.receiverB()->getOnOffButton()};
    const auto press = [&](int channel) {
        w.tabWidget()->setCurrentIndex(channel);
        QTest::mouseClick(onOff[channel], Qt::LeftButton);
        // The panel's button comes back with the engine's report.
        ASSERT_TRUE(waitFor([&] { return onOff[channel]->isEnabled(); }));
    };
    const struct
    {
        const char* what;
        std::function<void()> step;
        float weightA;
        float weightB;
    } steps[] = {
        {"RX A on", [&] { press(0); }, 1.0f, 0.0f},
        {"RX B on beside it", [&] { press(1); }, 0.5f, 0.5f},
        {"RX A off", [&] { press(0); }, 0.0f, 1.0f},
        {"RX A on again", [&] { press(0); }, 0.5f, 0.5f},
        {"the slider towards RX B", [&] { w.balanceSlider()->setValue(4); }, 0.3f, 0.7f},
        {"RX B off", [&] { press(1); }, 1.0f, 0.0f},
        {"RX B on again", [&] { press(1); }, 0.3f, 0.7f},
    };
    for (const auto& s : steps) {
        s.step();
        EXPECT_FLOAT_EQ(mix.weightA(), s.weightA) << s.what;
        EXPECT_FLOAT_EQ(mix.weightB(), s.weightB) << s.what;
    }
    EXPECT_EQ(w.balanceSlider()->value(), 4) << "the slider stays where the user put it";
}

// The sound plays at the volume the slider shows, from the start and after a move.
TEST_F(FrontPanelEngine, TheSoundPlaysAtTheVolumeShown)
{
    FrontPanel& w = attached();
    const AudioMixdown& mix = engine->audioOutput->mixdown();
    const auto volumeAt = [](double percent) { return float(0.5 * std::log10(percent + 1.0)); };
    EXPECT_FLOAT_EQ(mix.volume(), volumeAt(w.volumeSlider()->value()));
    w.volumeSlider()->setValue(70);
    EXPECT_FLOAT_EQ(mix.volume(), volumeAt(70));
}

// "A --> B" and "B --> A" copy one receiver's offset to the other, "A <--> B"
// swaps them.
TEST_F(FrontPanelEngine, ReceiverButtonsCopyOrSwapTheOffsets)
{
    FrontPanel& w = attached();
    constexpr int OffsetA = 10000;
    constexpr int OffsetB = -30000;
    const struct
    {
        const char* caption;
        int offsetA;
        int offsetB;
    } cases[] = {
        {"A --> B", OffsetA, OffsetA}, {"B --> A", OffsetB, OffsetB}, {"A <--> B", OffsetB, OffsetA}};
    for (const auto& c : cases) {
        engine->setRxOffset(OffsetA, 0);
        engine->setRxOffset(OffsetB, 1);
        QPushButton* button = buttonCaptioned(w, c.caption);
        ASSERT_NE(button, nullptr) << c.caption;
        button->click();
        EXPECT_EQ(engine->getRxOffset(0), c.offsetA) << c.caption;
        EXPECT_EQ(engine->getRxOffset(1), c.offsetB) << c.caption;
    }
}

// "Mute Audio" mutes and unmutes the sound output and shows which; "2s" and
// "4s" ask it to replay that much of what it played (here it has no device,
// so the replay stays asked for).
TEST_F(FrontPanelEngine, MuteAndReplayButtonsActOnTheSoundOutput)
{
    FrontPanel& w = attached();
    const AudioMixdown& mix = engine->audioOutput->mixdown();
    for (bool muted : {true, false}) {
        w.muteControl()->click();
        EXPECT_EQ(mix.isMuted(), muted);
        EXPECT_EQ(w.muteControl()->getState(), muted);
    }
    const std::pair<const char*, int> replays[] = {{"2s", 2}, {"4s", 4}};
    for (const auto& [caption, seconds] : replays) {
        QPushButton* button = buttonCaptioned(w, caption);
        ASSERT_NE(button, nullptr) << caption;
        button->click();
        EXPECT_EQ(mix.pendingRewind(), seconds * AudioMixdown::kSampleRate) << caption;
    }
}

TEST_F(FrontPanelEngine, CalibratingTwiceLeavesOneDialog)
{
    FrontPanel& w = attached();
    w.calibrateControl()->click();
    QPointer<IQCorrectionWidget> first = w.iqDialog();
    ASSERT_NE(first, nullptr);
    w.SLOT_doIQCorrection();
    EXPECT_TRUE(first.isNull());
    EXPECT_EQ(w.findChildren<IQCorrectionWidget*>().size(), 1);
    delete w.iqDialog();
    // The window must not delete a dialog twice.
    w.SLOT_doIQCorrection();
    EXPECT_EQ(w.findChildren<IQCorrectionWidget*>().size(), 1);
}

TEST_F(FrontPanelEngine, ClosingStopsTheEngineThenSwitchesBothChannelsOff)
{
    FrontPanel& w = attached();
    ASSERT_TRUE(waitFor([&] { return engine->isRunning(); }));
    engine->turnChannelOn(0);
    engine->setRxOffset(12000, 0);
    QVector<std::pair<int, bool>> announced;
    bool engineStoppedFirst = true;
    QObject::connect(engine.get(), &Controller::MSG_ChannelTurnedOnOff, [&](int channel, bool on) {
        announced.append({channel, on});
        engineStoppedFirst = engineStoppedFirst && !engine->isRunning();
    });
    window.reset();
    EXPECT_EQ(announced, (QVector<std::pair<int, bool>>{{0, false}, {1, false}}));
    EXPECT_TRUE(engineStoppedFirst);
    EXPECT_FALSE(engine->channelOn[0]);
    EXPECT_EQ(board()->value(BoardSettings::channelKey(0, BoardSettings::ChannelNco)).toInt(), 12000);
}

class FrontPanelClose : public FrontPanelEngine, public ::testing::WithParamInterface<bool>
{
};

// RX A's panel goes with the window, its demodulators with it: the close
// leaves the engine and the time-domain view none of them, also when RX A's
// mode changed while the view followed it, and when RX A is locked.
TEST_P(FrontPanelClose, LeavesNothingHoldingThePanelsDemodulators)
{
    const bool locked = GetParam();
    FrontPanel& w = attached();
    w.tabWidget()->setCurrentWidget(w.timeDomainView());
    for (Qt::Key mode : {Qt::Key_A, Qt::Key_U}) {
        QTest::keyClick(&w, mode);
        QCoreApplication::processEvents(); // the installation reaches the view
    }
    ASSERT_EQ(engine->currentDemodulator(0)->getName(), "USB");
    if (locked)
        w.lockControl()->click();
    ASSERT_EQ(engine->isChannelLocked(0), locked);

    window.reset();
    EXPECT_EQ(engine->currentDemodulator(0), nullptr);
    EXPECT_EQ(engine->currentDemodulator(1), nullptr);
    engine->saveSettings(); // reads the name of each installed demodulator
}

INSTANTIATE_TEST_SUITE_P(RxA, FrontPanelClose, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "locked" : "unlocked");
                         });

namespace {

// A notice of the program, and how the window comes to show it.
struct Notice
{
    const char* what;
    std::function<void(FrontPanel&, Controller&)> tell;
};

void PrintTo(const Notice& n, std::ostream* os)
{
    *os << n.what;
}

class FrontPanelNotice : public FrontPanelEngine, public ::testing::WithParamInterface<Notice>
{
};

std::vector<QMessageBox*> shownBoxes()
{
    std::vector<QMessageBox*> shown;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(widget); box != nullptr && box->isVisible())
            shown.push_back(box);
    return shown;
}

} // namespace

// The user clicks the window's close button while a notice is open (a script
// may bring one back again and again): the window closes, and the notice with it.
TEST_P(FrontPanelNotice, NeverKeepsTheUserFromClosingTheWindow)
{
    FrontPanel& w = attached();
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    // The user, once the notice shows. A box that runs a loop of its own would
    // hold the test inside it: after the bound every box is closed.
    bool closeAsked = false;
    bool gaveUp = false;
    QTimer user;
    QObject::connect(&user, &QTimer::timeout, [&] {
        if (!closeAsked && !shownBoxes().empty()) {
            closeAsked = true;
            requestWindowClose<QWindowSystemInterface::SynchronousDelivery>(w);
        }
    });
    user.start(10);
    QTimer bound;
    bound.setSingleShot(true);
    QObject::connect(&bound, &QTimer::timeout, [&] {
        gaveUp = true;
        for (QMessageBox* box : shownBoxes())
            box->close();
    });
    bound.start(kWaitBoundMs);

    GetParam().tell(w, *engine);
    EXPECT_TRUE(waitFor([&] { return closeAsked && !w.isVisible(); })) << "the window did not close";
    EXPECT_FALSE(gaveUp);
    EXPECT_TRUE(closeAsked);
    EXPECT_TRUE(shownBoxes().empty()) << "a notice stayed open without its window";
}

INSTANTIATE_TEST_SUITE_P(
    Notices, FrontPanelNotice,
    ::testing::Values(
        Notice{"the_stream_ended", [](FrontPanel&, Controller& e) { emit e.MSG_ReceiverStreamEnded(); }},
        Notice{"the_receiver_did_not_start",
               [](FrontPanel&, Controller& e) { emit e.MSG_ReceiverStartFailed(); }},
        Notice{
            "a_recording_failed",
            [](FrontPanel&, Controller& e) { emit e.rfWriter->recordingFailed("record/RX_145.000.orvex"); }},
        Notice{"the_server_link_was_lost", [](FrontPanel& w, Controller&) { w.SLOT_VantorConnectionLost(); }},
        // Told from the version check's reply, as the window's events are served.
        Notice{"a_new_version",
               [](FrontPanel& w, Controller&) {
                   QMetaObject::invokeMethod(&w, "SLOT_NewVersionAvailable", Qt::QueuedConnection,
                                             Q_ARG(double, 20990101));
               }}),
    [](const ::testing::TestParamInfo<Notice>& info) { return std::string(info.param.what); });

TEST_F(FrontPanelEngine, ClosingOnARemoteReceiverWritesNoBoardFile)
{
    receiver.setType(ReceiverHardware::Orvex_Remote);
    attached();
    QFile::remove(BoardSettings::filePath("windowtest"));
    QVector<int> announced;
    QObject::connect(engine.get(), &Controller::MSG_ChannelTurnedOnOff,
                     [&](int channel, bool on) { announced.append(on ? -1 : channel); });
    window.reset();
    EXPECT_EQ(announced, (QVector<int>{0, 1}));
    EXPECT_FALSE(QFile::exists(BoardSettings::filePath("windowtest")));
}

struct ReceiverKind
{
    const char* what;
    int type;
    bool remote;
};

void PrintTo(const ReceiverKind& kind, std::ostream* os)
{
    *os << kind.what;
}

class FrontPanelReceiverKind : public FrontPanelEngine, public ::testing::WithParamInterface<ReceiverKind>
{
};

// Only a remote receiver gets the "Remote Spectrum" tab, after the others; on
// it "Calibrer RX", which needs a local receiver, is disabled and says why.
TEST_P(FrontPanelReceiverKind, OnlyARemoteReceiverGetsItsSpectrumTabAndLosesCalibration)
{
    const ReceiverKind& kind = GetParam();
    receiver.setType(kind.type);
    FrontPanel& w = attached();
    QStringList titles;
    for (int i = 0; i < w.tabWidget()->count(); ++i)
        titles << w.tabWidget()->tabText(i);
    EXPECT_EQ(titles.count("Remote Spectrum"), kind.remote ? 1 : 0) << titles.join(", ").toStdString();
    EXPECT_EQ(titles.last() == "Remote Spectrum", kind.remote);
    EXPECT_EQ(w.calibrateControl()->isEnabled(), !kind.remote);
    EXPECT_EQ(w.calibrateControl()->toolTip() == "Calibration RX - uniquement recepteurs locaux",
              kind.remote);
}

INSTANTIATE_TEST_SUITE_P(Receivers, FrontPanelReceiverKind,
                         ::testing::Values(ReceiverKind{"local", ReceiverHardware::LocalDefault, false},
                                           ReceiverKind{"remote", ReceiverHardware::Orvex_Remote, true}),
                         [](const ::testing::TestParamInfo<ReceiverKind>& info) {
                             return std::string(info.param.what);
                         });

// The receiver's range the window works in: the receiver's own centre limits,
// or, with a converter in front of it, the radio frequencies the converter takes.
struct WindowRange
{
    const char* what;
    bool converter;
    qint64 low, high;
    QStringList beacons;  // bookmarks from the beacon database, by frequency
    QStringList memories; // bookmarks from the personal memories, by frequency
};

void PrintTo(const WindowRange& range, std::ostream* os)
{
    *os << range.what;
}

class FrontPanelRange : public FrontPanelEngine, public ::testing::WithParamInterface<WindowRange>
{
protected:
    // The window goes before the converter its receiver points at.
    void TearDown() override
    {
        window.reset();
        receiver.frequencyConverter = nullptr;
    }
    FrequencyConverter upConverter;
};

QStringList bookmarkNames(bool memory)
{
    QStringList names;
    for (const BookmarkEntry& mark : Bookmarks::instance()->bookmarksInRange(0, LLONG_MAX, -1))
        if (mark.memory == memory)
            names << mark.name;
    return names;
}

// The beacons take the receiver's range, both ends included; the frequency
// entry and the memories (at attachment and when their dialog closes) take it
// widened by half the rate, as far as RX A reaches.
TEST_P(FrontPanelRange, EntryLimitsAndBookmarksFollowTheReceiversRange)
{
    const WindowRange& range = GetParam();
    SqliteFile beacons(dir.file("db/Orvex.sqlite"));
    beacons.exec(dbBeacon::createTableStatement());
    beacons.exec("insert into BEACONS (CALLSIGN, FREQ) values ('7M', 7000000), ('60M', 60000000),"
                 " ('144M5', 144500000)");
    SqliteFile memories(dir.file("db/mylist.sqlite"), "MY");
    memories.exec(dbUserFreq::createTableStatement());
    memories.exec("insert into FREQS (CALLSIGN, FREQ) values ('1M', 1000000), ('60M+1', 60000001),"
                  " ('146M', 146000000), ('1767M', 1767024000), ('1767M+1', 1767024001)");
    // A 125 MHz oscillator in front of the receiver brings 1..60 MHz into its band.
    upConverter.set(125000000, 1000000, 60000000);
    if (range.converter)
        receiver.frequencyConverter = &upConverter;

    FrontPanel& w = attached();
    CFreqCtrl* entry = w.frequencyEntry();
    entry->showFrequency(-100000000000LL);
    EXPECT_EQ(entry->getFrequency(), range.low - Rate / 2);
    entry->showFrequency(100000000000LL);
    EXPECT_EQ(entry->getFrequency(), range.high + Rate / 2);
    EXPECT_EQ(bookmarkNames(false), range.beacons);
    EXPECT_EQ(bookmarkNames(true), range.memories);

    ModalResponder close; // rejects the memories dialog
    w.SLOT_manageMemories();
    EXPECT_EQ(bookmarkNames(true), range.memories) << "reloaded";
}

INSTANTIATE_TEST_SUITE_P(
    Receivers, FrontPanelRange,
    ::testing::Values(
        WindowRange{"receiver", false, 24000000, 1766000000, {"60M", "144M5"}, {"60M+1", "146M", "1767M"}},
        WindowRange{"converter", true, 1000000, 60000000, {"7M", "60M"}, {"1M", "60M+1"}}),
    [](const ::testing::TestParamInfo<WindowRange>& info) { return std::string(info.param.what); });

TEST_F(FrontPanelEngine, BeaconsOfTheRangeBecomeBookmarksOnce)
{
    SqliteFile db(dir.file("db/Orvex.sqlite"));
    db.exec(dbBeacon::createTableStatement());
    for (const char* column :
         {"ASL", "POWER", "ANTENNA", "BEARING", "BEACON_TYPE", "BEACON_SUBTYPE", "comment"})
        db.exec(QString("ALTER TABLE BEACONS ADD COLUMN %1 TEXT").arg(column));
    const auto add = [&](const QString& call, qint64 freq, const QString& type) {
        db.exec("insert into BEACONS (CALLSIGN, FREQ, LAT, LON, BEACON_TYPE) values (?, ?, 45.5, 5.5, ?)",
                {call, freq, type});
    };
    // Ordered by callsign then frequency: B1 twice around an out-of-range row of its own.
    add("B1", 144000000, "AMATEUR");
    add("B1", 144000000, "AMATEUR");
    add("B1", 2000000000, "AMATEUR");
    add("B1", 144000000, "AMATEUR");
    add("B2", 144000001, "amateur");
    add("B3", 80000000, "PRO");
    GeoTools::instance().setStationLocation(5.0, 45.0);

    attached();
    const QList<BookmarkEntry> marks = Bookmarks::instance()->bookmarksInRange(0, LLONG_MAX, -1);
    QStringList names;
    for (const BookmarkEntry& mark : marks)
        names << mark.name;
    EXPECT_EQ(names, (QStringList{"B3", "B1", "B2"}));
    for (const BookmarkEntry& mark : marks) {
        EXPECT_EQ(mark.modulation, "CW");
        EXPECT_EQ(mark.bandwidth, 10);
        const bool shownDistance = mark.frequency >= 80000000 && mark.frequency <= 144000000;
        EXPECT_EQ(mark.distance > 0, shownDistance) << mark.name.toStdString();
        EXPECT_EQ(mark.labelColor == QColor("lime"), mark.name == "B1") << mark.name.toStdString();
    }
}

#include "FrontPanelEngineTest.moc"
