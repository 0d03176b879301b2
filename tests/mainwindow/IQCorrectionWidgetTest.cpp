// The calibration dialog: loading without applying, live factors, "RAZ",
// "Annuler", the frequency error and what "OK" keeps and retunes, also across
// a playback.
#include "WindowFixture.h"

#include "DebugCapture.h"
#include "HeldPlayback.h"
#include "ModalResponder.h"
#include "ProgramLog.h"
#include "UnwritableConf.h"
#include "WaitFor.h"
#include "WidgetLookup.h"
#include "engine/record/SDRFileReader.h"
#include "mainwindow/FrontPanel.h"
#include "mainwindow/IQCorrectionWidget.h"
#include "ui/panels/SubReceiver.h"
#include "ui/plotter/CPlotter.h"
#include "ui/widgets/CFreqCtrl.h"

#include <QMessageBox>
#include <QPushButton>
#include <QSemaphore>
#include <QSlider>
#include <QTest>

namespace {

class IQDialog : public WindowFixture
{
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        attachEngine();
    }

    IQCorrectionWidget dialog{engine.get()};
};

} // namespace

TEST_F(IQDialog, LoadingShowsTheFactorsAndAppliesNothing)
{
    receiver.iq[0] = 0.9995f;
    receiver.iq[1] = 1.1f;
    receiver.iq[2] = -0.05f;
    dialog.setTargetBoard(&receiver, 10000);
    EXPECT_EQ(dialog.gainISlider()->value(), 999);
    EXPECT_EQ(dialog.gainQSlider()->value(), 1100);
    EXPECT_EQ(dialog.crossGainSlider()->value(), -50);
    EXPECT_EQ(receiver.iqCalls, 0);
    EXPECT_EQ(dialog.frequencyEntry()->getFrequency(), Centre + 10000);
}

TEST_F(IQDialog, SlidersApplyLiveAndResetEndsUncorrected)
{
    receiver.iq[0] = 0.9f;
    receiver.iq[1] = 1.1f;
    receiver.iq[2] = 0.1f;
    dialog.setTargetBoard(&receiver, 0);
    dialog.gainISlider()->setValue(950);
    EXPECT_EQ(receiver.iqCalls, 1);
    EXPECT_FLOAT_EQ(receiver.iq[0], 0.95f);
    receiver.iqCalls = 0;
    dialog.SLOT_setNoCorrection();
    EXPECT_EQ(receiver.iqCalls, 3);
    EXPECT_FLOAT_EQ(receiver.iq[0], 1.0f);
    EXPECT_FLOAT_EQ(receiver.iq[1], 1.0f);
    EXPECT_FLOAT_EQ(receiver.iq[2], 0.0f);
}

TEST_F(IQDialog, CancelRestoresTheFactorsOfTheOpening)
{
    receiver.iq[0] = 0.9f;
    dialog.setTargetBoard(&receiver, 0);
    dialog.gainISlider()->setValue(800);
    dialog.gainISlider()->setValue(1200);
    dialog.crossGainSlider()->setValue(300);
    dialog.SLOT_cancelChanges();
    EXPECT_FLOAT_EQ(receiver.iq[0], 0.9f);
    EXPECT_FLOAT_EQ(receiver.iq[2], 0.0f);
}

TEST_F(IQDialog, OkKeepsTheMeasuredErrorAndRecentresRxA)
{
    engine->setRxOffset(10000, 0);
    dialog.setTargetBoard(&receiver, 10000);
    dialog.frequencyEntry()->setFrequency(145010290);
    EXPECT_NEAR(dialog.ppmValue(), 2.0, 1e-4);
    dialog.gainQSlider()->setValue(1010);
    receiver.centresSet.clear();
    dialog.SLOT_applyChanges();
    EXPECT_NEAR(receiver.ppm, 2.0, 1e-4);
    ASSERT_FALSE(receiver.centresSet.isEmpty());
    EXPECT_EQ(receiver.centresSet.first(), Centre);
    EXPECT_EQ(engine->getRxOffset(0), 10000);
    std::unique_ptr<QSettings> file = board();
    EXPECT_NEAR(file->value(BoardSettings::KeyPpmError).toDouble(), 2.0, 1e-4);
    EXPECT_NEAR(file->value(BoardSettings::KeyGainQ).toDouble(), 1.01, 1e-6);
    EXPECT_EQ(file->value(BoardSettings::KeyGainI).toDouble(), 1.0);
    EXPECT_EQ(file->value(BoardSettings::KeyGainC).toDouble(), 0.0);
}

// The user opens the dialog, then tunes RX A onto the reference and types its
// real frequency: the error is measured where RX A listens then (the
// reference at the centre, 290 Hz up: 2 ppm).
TEST_F(IQDialog, TheErrorIsMeasuredWhereRxAListensWhenTheFrequencyIsTyped)
{
    engine->setRxOffset(10000, 0);
    dialog.setTargetBoard(&receiver, engine->getRxOffset(0));
    dialog.show();
    dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    engine->setRxOffset(0, 0);

    // From the top digit down, in tens of hertz.
    CFreqCtrl* entry = dialog.frequencyEntry();
    QTest::mouseMove(entry, QPoint(1, 1));
    QTest::mouseMove(entry, entry->digitRect(10).center());
    QTest::keyClicks(entry, "0014500029");
    ASSERT_EQ(entry->getFrequency(), 145000290);
    EXPECT_NEAR(dialog.ppmValue(), 2.0, 1e-4);
}

// "OK" puts RX A back where it listened, through the engine: RX B's display
// shows where the engine then has RX B.
TEST_F(IQDialog, OkRetunesThroughTheEngineAndEveryDisplayFollows)
{
    FrontPanel window;
    window.setController(engine.get());
    engine->setRxOffset(10000, 0);
    engine->setRxOffset(-30000, 1);
    window.calibrateControl()->click();
    IQCorrectionWidget* opened = window.iqDialog();
    ASSERT_NE(opened, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(opened));
    // RX A moves the receiver while the dialog is open.
    window.SLOT_userTunesFreqWidget(Centre + 5000000);
    QCoreApplication::processEvents();
    ASSERT_EQ(engine->getRxCenterFreq(), Centre + 5000000);

    QPushButton* ok = buttonWithText(*opened, "OK");
    ASSERT_NE(ok, nullptr);
    QTest::mouseClick(ok, Qt::LeftButton);
    QCoreApplication::processEvents(); // the engine's reports
    EXPECT_EQ(engine->getRxCenterFreq(), Centre);
    EXPECT_EQ(engine->getRxOffset(0), 10000);
    const qint64 rxB = engine->getRxCenterFreq() + engine->getRxOffset(1);
    EXPECT_EQ(window.receiverB()->getPlotter()->getDemodFreq(), rxB);
    EXPECT_EQ(window.receiverB()->getFreqCtrl()->getFrequency(), rxB);
}

// "OK" into a "conf/" that refuses the write: the board file keeps its old
// corrections, the log names it, and the user is told.
TEST_F(IQDialog, OkThatCannotWriteTheBoardFileSaysSo)
{
    ProgramLog::capture();
    board()->setValue(BoardSettings::KeyPpmError, -3.5);
    engine->setRxOffset(10000, 0);
    dialog.setTargetBoard(&receiver, 10000);
    dialog.frequencyEntry()->setFrequency(145010290);
    {
        UnwritableConf conf;
        ModalResponder responder;
        responder.press(QMessageBox::Ok);
        dialog.SLOT_applyChanges();
        ASSERT_TRUE(waitFor([&] { return responder.seen().size() == 1; }));
        EXPECT_EQ(responder.seen()[0].title, "Tarnx");
        EXPECT_EQ(responder.seen()[0].text, "Les reglages de calibration n'ont pas pu etre enregistres dans " +
                                                BoardSettings::filePath("windowtest") + ".");
        EXPECT_EQ(responder.unexpected(), 0);
    }
    EXPECT_NEAR(receiver.ppm, 2.0, 1e-4); // the receiver is corrected all the same
    EXPECT_EQ(board()->value(BoardSettings::KeyPpmError).toDouble(), -3.5);
    EXPECT_EQ(ProgramLog::messages().filter("could not be written"),
              QStringList{"IQCorrectionWidget::SLOT_applyChanges the settings could not be written to " +
                          BoardSettings::filePath("windowtest")});
}

TEST_F(IQDialog, OkWithoutAMeasurementKeepsTheReceiversError)
{
    receiver.ppm = -3.5;
    dialog.setTargetBoard(&receiver, 0);
    dialog.SLOT_applyChanges();
    EXPECT_DOUBLE_EQ(receiver.ppm, -3.5);
    EXPECT_DOUBLE_EQ(board()->value(BoardSettings::KeyPpmError).toDouble(), -3.5);
}

TEST_F(IQDialog, AReceiverCentredAtZeroGivesNoError)
{
    receiver.center = 0;
    receiver.ppm = 1.5;
    dialog.setTargetBoard(&receiver, 0);
    dialog.SLOT_userTunesFreqWidget(145000000);
    EXPECT_FLOAT_EQ(dialog.ppmValue(), 1.5f);
}

TEST_F(IQDialog, WithoutReceiverNothingIsAppliedOrKept)
{
    DebugCapture debug;
    dialog.setTargetBoard(nullptr, 0);
    EXPECT_TRUE(debug.contains("IQCorrectionWidget::setTargetBoard"));
    dialog.gainISlider()->setValue(500);
    dialog.SLOT_applyChanges();
    EXPECT_EQ(receiver.iqCalls, 0);
    EXPECT_FALSE(board()->contains(BoardSettings::KeyPpmError));
}

namespace {

// The window on an engine whose player holds a recording made at 7.1 MHz,
// below the receiver's range, while RX A listens live 10 kHz above the centre.
class IQDialogAndPlayback : public WindowFixture
{
protected:
    static constexpr qint64 Recorded = 7100000;

    void SetUp() override
    {
        WindowFixture::SetUp();
        writeRecording(dir.file("elsewhere.orvex"), 20, 16384, float(Rate), double(Recorded));
        engine->rfReader->setClock(std::make_unique<SteppedPlaybackClock>(blocks));
        receiver.ppm = -3.5;
        attachEngine();
        window = std::make_unique<FrontPanel>();
        window->setController(engine.get());
        ASSERT_EQ(engine->setRxOffset(10000, 0), 1);
    }
    // The window, then the engine's threads, go before the player's permits.
    void TearDown() override
    {
        window.reset();
        engine->shutdown();
    }

    void play()
    {
        ASSERT_TRUE(engine->playRFFile(dir.file("elsewhere.orvex")));
        ASSERT_TRUE(waitFor([&] { return engine->getRxCenterFreq() == Recorded; }));
    }
    void endThePlayback()
    {
        engine->stopRFPlayback();
        ASSERT_TRUE(waitFor([&] { return engine->engineState() == 0 && engine->getRxCenterFreq() == Centre; }));
    }
    IQCorrectionWidget* openTheDialog()
    {
        window->calibrateControl()->click();
        IQCorrectionWidget* opened = window->iqDialog();
        EXPECT_NE(opened, nullptr);
        if (opened != nullptr)
            EXPECT_TRUE(QTest::qWaitForWindowExposed(opened));
        return opened;
    }
    // The real frequency typed into the dialog, from the top digit down in tens
    // of hertz: the signal RX A listens to in the recording, 290 Hz up.
    static void typeTheRealFrequency(IQCorrectionWidget& dialog)
    {
        dialog.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
        CFreqCtrl* entry = dialog.frequencyEntry();
        QTest::mouseMove(entry, QPoint(1, 1));
        QTest::mouseMove(entry, entry->digitRect(10).center());
        QTest::keyClicks(entry, "0000711029");
    }

    QSemaphore blocks;
    std::unique_ptr<FrontPanel> window;
};

} // namespace

// The frequency error is the live receiver's: a real frequency typed while a
// recording plays is refused (the user is told), and "OK", during the playback
// or after it, neither gives the receiver an error measured on the recording
// nor tunes it to the recording's centre; live, RX A comes back where it was.
TEST_F(IQDialogAndPlayback, TheErrorIsMeasuredOnLiveReceptionOnly)
{
    const struct
    {
        const char* what;
        bool openedDuringThePlayback;
        bool okDuringThePlayback;
    } cases[] = {
        {"opened live, OK during the playback", false, true},
        {"opened live, OK after the playback", false, false},
        {"opened during the playback, OK after it", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        IQCorrectionWidget* dialog = nullptr;
        if (!c.openedDuringThePlayback)
            dialog = openTheDialog();
        play();
        if (c.openedDuringThePlayback)
            dialog = openTheDialog();
        ASSERT_NE(dialog, nullptr);
        {
            ModalResponder responder;
            responder.press(QMessageBox::Ok);
            typeTheRealFrequency(*dialog);
            ASSERT_TRUE(waitFor([&] { return responder.seen().size() == 1; }));
            EXPECT_EQ(responder.seen()[0].title, "Tarnx");
            EXPECT_TRUE(responder.seen()[0].text.contains("enregistrement est en cours de lecture"))
                << responder.seen()[0].text.toStdString();
            EXPECT_EQ(responder.unexpected(), 0);
        }
        EXPECT_FLOAT_EQ(dialog->ppmValue(), -3.5f);
        receiver.centresSet.clear();
        if (!c.okDuringThePlayback)
            endThePlayback();
        QTest::mouseClick(buttonWithText(*dialog, "OK"), Qt::LeftButton);
        if (c.okDuringThePlayback)
            endThePlayback();
        QCoreApplication::processEvents(); // the engine's reports

        EXPECT_DOUBLE_EQ(receiver.ppm, -3.5);
        EXPECT_DOUBLE_EQ(board()->value(BoardSettings::KeyPpmError).toDouble(), -3.5);
        EXPECT_FALSE(receiver.centresSet.contains(Recorded));
        EXPECT_EQ(receiver.getRxCenterFreq(), Centre);
        EXPECT_EQ(engine->getRxCenterFreq(), Centre);
        EXPECT_EQ(engine->getRxOffset(0), 10000);
    }
}
