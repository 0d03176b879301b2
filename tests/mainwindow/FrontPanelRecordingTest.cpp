// The window's record, MP3 and play buttons on an engine that receives: a
// recording or a playback that ends on its own turns its button off and the
// user is told why; "Lire RF" while receiving ends reception and plays, also
// the recording being made, which plays whole; a memory stored during a
// playback is found again or refused with a word; RX A switched off during a
// playback ends it and receives live again; a close during a playback leaves
// the live centre for the next start.
#include "InterfaceLanguage.h"
#include "ModalResponder.h"
#include "ReceivingWindow.h"
#include "SqliteFile.h"
#include "WaitFor.h"
#include "WidgetLookup.h"
#include "engine/Channelizer.h"
#include "engine/Controller.h"
#include "engine/MultiSDR.h"
#include "engine/SampleFifo.h"
#include "engine/board/BoardSettings.h"
#include "engine/record/Mp3FileWriter.h"
#include "engine/record/RfBlockReader.h"
#include "engine/record/SDRFileReader.h"
#include "engine/record/SDRFileWriter.h"
#include "lists/Bookmarks.h"
#include "lists/dbUserFreq.h"
#include "lists/memories/MemoryManagementWindow.h"
#include "lists/memories/MemoryTableModel.h"
#include "lists/memories/MemoryTableWidget.h"
#include "mainwindow/FrontPanel.h"
#include "tests/engine/RawRfTestFiles.h"
#include "ui/panels/MainReceiver.h"
#include "ui/panels/SubReceiver.h"
#include "ui/widgets/zxPushButton.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

namespace {

class FrontPanelRecording : public ReceivingWindow
{
protected:
    // The next dialog, the play button's file dialog, chooses path.
    static void chooseFile(ModalResponder& answer, const QString& path)
    {
        answer.act([path](QDialog* dialog) {
            auto* files = qobject_cast<QFileDialog*>(dialog);
            ASSERT_NE(files, nullptr);
            files->selectFile(path);
            QMetaObject::invokeMethod(files, "accept");
        });
    }

    // A recording made elsewhere (4 s around 144.5 MHz) played with the play
    // button and its file dialog: the playback switches RX A on.
    void playRecordingMadeElsewhere()
    {
        QByteArray recording;
        for (int b = 0; b < 100; ++b)
            recording += rampBlock(rawHeader(10000, 250000.0f, double(RecordedCentre)));
        const QString path = dir.file("elsewhere.orvex");
        writeFile(path, recording);
        ModalResponder answer;
        chooseFile(answer, path);
        QTest::mouseClick(window->playControl(), Qt::LeftButton);
        ASSERT_TRUE(waitFor([&] {
            return window->playControl()->getState() && engine->engineState() == 4 &&
                   rxAButton()->text() == "Arret" && engine->getRxCenterFreq() == RecordedCentre;
        }));
        EXPECT_EQ(answer.unexpected(), 0);
    }

    static constexpr qint64 RecordedCentre = 144500000;
};

} // namespace

TEST_F(FrontPanelRecording, ARecordingWithoutItsFolderTurnsItsButtonOffAndSaysWhy)
{
    receive();
    const struct
    {
        const char* what;
        std::function<void()> press;
        std::function<bool()> recording;
        zxPushButton* button;
    } recorders[] = {
        {"raw RF", [&] { window->SLOT_startStopRecordToFile(); }, [&] { return engine->isRFRecording(); },
         window->recordControl()},
        {"MP3", [&] { window->SLOT_startStopSaveMP3(); }, [&] { return engine->isMp3Recording(); },
         window->mp3Control()},
    };
    for (const auto& r : recorders) {
        ModalResponder answer;
        answer.press(QMessageBox::Ok);
        r.press();
        ASSERT_TRUE(waitFor([&] { return answer.seen().size() == 1; })) << r.what;
        EXPECT_EQ(answer.seen()[0].title, "Tarnx");
        EXPECT_TRUE(answer.seen()[0].text.contains("\"record\"")) << answer.seen()[0].text.toStdString();
        ASSERT_TRUE(waitFor([&] { return !r.button->getState(); })) << r.what;
        EXPECT_FALSE(r.recording()) << r.what;
        EXPECT_EQ(answer.unexpected(), 0) << r.what;
    }
}

TEST_F(FrontPanelRecording, ADamagedRecordingStopsThePlaybackTurnsItsButtonOffAndSaysWhy)
{
    // One whole block, then a header cut short.
    const QString path = dir.file("damaged.orvex");
    writeFile(path, rampBlock(rawHeader(4800)) + headerBytes(rawHeader(4800)).left(20));
    ModalResponder answer;
    chooseFile(answer, path);
    answer.press(QMessageBox::Ok);
    window->SLOT_startStopReadFromFile();
    ASSERT_TRUE(waitFor([&] { return answer.seen().size() == 2; }));
    EXPECT_EQ(answer.seen()[1].title, "Tarnx");
    EXPECT_TRUE(answer.seen()[1].text.contains("damaged.orvex")) << answer.seen()[1].text.toStdString();
    EXPECT_TRUE(answer.seen()[1].text.contains("La lecture s'est arretee"));
    ASSERT_TRUE(waitFor([&] { return !window->playControl()->getState() && !engine->isRFPlaying(); }));
    EXPECT_EQ(answer.unexpected(), 0);
}

// The notice of a damaged recording is worded in the interface's language
// from its first line to the reason (the log keeps the field at fault).
class DamagedRecordingNotice : public EnglishWhenAsked, public FrontPanelRecording
{
};

TEST_P(DamagedRecordingNotice, IsWordedWhollyInTheInterfacesLanguage)
{
    const QString path = dir.file("damaged.orvex");
    writeFile(path, rampBlock(rawHeader(4800)) + headerBytes(rawHeader(4800)).left(20));
    const QString notice =
        GetParam() ? "Playback stopped: the recording is damaged or unreadable.\nThe file " + path +
                         " is cut short: the end of the recording is missing."
                   : "La lecture s'est arretee : l'enregistrement est endommage ou illisible.\nLe fichier " +
                         path + " est tronque : la fin de l'enregistrement manque.";
    ModalResponder answer;
    answer.press(QMessageBox::Ok);
    ASSERT_TRUE(engine->playRFFile(path));
    ASSERT_TRUE(waitFor([&] { return answer.seen().size() == 1; }));
    EXPECT_EQ(answer.seen()[0].text.toStdString(), notice.toStdString());
    EXPECT_EQ(answer.unexpected(), 0);
}

INSTANTIATE_TEST_SUITE_P(FrenchAndEnglish, DamagedRecordingNotice, ::testing::Bool(), languageName);

// Blocks the engine or the mixing thread could not queue to a recorder are
// missing from its file: once the recording ends the user is told how many.
TEST_F(FrontPanelRecording, ARecordingThatMissesBlocksSaysHowManyOnceItEnds)
{
    ASSERT_TRUE(QDir().mkpath("record"));
    const struct
    {
        const char* what;
        std::function<void(FrontPanel&)> button;
        std::function<bool(Controller&)> records;
        std::function<void(Controller&)> refuse;
        const char* told;
    } recordings[] = {
        {"raw RF", [](FrontPanel& w) { w.SLOT_startStopRecordToFile(); },
         [](Controller& e) { return e.isRFRecording(); },
         [](Controller& e) { e.rfWriter->countRefusedBlock(18432, 250000.0f); },
         "3 blocs d'echantillons (environ 0.2 s)"},
        {"MP3", [](FrontPanel& w) { w.SLOT_startStopSaveMP3(); }, [](Controller& e) { return e.isMp3Recording(); },
         [](Controller& e) { e.mp3Writer->countRefusedBlock(MultiSDR::AudioBlock); },
         "3 blocs d'echantillons (environ 0.1 s)"},
    };
    for (const auto& r : recordings) {
        SCOPED_TRACE(r.what);
        ModalResponder answer;
        answer.press(QMessageBox::Ok);
        r.button(*window);
        ASSERT_TRUE(r.records(*engine));
        for (int refused = 0; refused < 3; ++refused)
            r.refuse(*engine);
        r.button(*window);
        ASSERT_TRUE(waitFor([&] { return answer.seen().size() == 1 && !r.records(*engine); }));
        EXPECT_EQ(answer.seen()[0].title, "Tarnx");
        EXPECT_TRUE(answer.seen()[0].text.contains(r.told)) << answer.seen()[0].text.toStdString();
        EXPECT_EQ(answer.unexpected(), 0);
    }
}

// "Lire RF" while a channel receives: reception ends first, as switching the
// channels off ends it, then the recording plays with RX A on, the button lit.
// RX A's button then ends the playback, and nothing comes back on by itself.
TEST_F(FrontPanelRecording, PlayingWhileReceivingEndsReceptionThenPlaysAndStaysOffAtItsEnd)
{
    QPushButton* rxBButton = window->receiverB()->getOnOffButton();
    const struct
    {
        const char* what;
        std::vector<QPushButton*> switchedOn;
    } cases[] = {{"RX A receiving", {rxAButton()}},
                 {"RX B receiving", {rxBButton}},
                 {"both receiving", {rxAButton(), rxBButton}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (QPushButton* button : c.switchedOn)
            QTest::mouseClick(button, Qt::LeftButton);
        ASSERT_TRUE(waitFor([&] { return engine->receivingLive(); }));
        const int receptionsEnded = receiver.finalizes.load();
        const int receptionsStarted = receiver.prepares.load();

        playRecordingMadeElsewhere();
        EXPECT_EQ(receiver.finalizes.load(), receptionsEnded + 1) << "reception ended";
        EXPECT_FALSE(engine->channelOn[1].load());
        EXPECT_EQ(rxBButton->text(), "Marche");

        QTest::mouseClick(rxAButton(), Qt::LeftButton);
        ASSERT_TRUE(waitFor([&] {
            return !window->playControl()->getState() && engine->engineState() == 0 &&
                   !engine->isRFPlaying() && rxAButton()->text() == "Marche";
        }));
        serveEventsPast(100);
        EXPECT_FALSE(engine->channelOn[0].load()) << "RX A came back on";
        EXPECT_EQ(engine->engineState(), 0);
        EXPECT_EQ(receiver.prepares.load(), receptionsStarted);
        EXPECT_EQ(rxAButton()->text(), "Marche");
    }
}

// "Lire RF" on the recording being made: the recording ends and its file is
// closed before the player opens it, so the recording just made plays whole,
// to its end, and the user is told of no damage.
TEST_F(FrontPanelRecording, ARecordingJustMadePlaysWhole)
{
    ASSERT_TRUE(QDir().mkpath("record"));
    receive();
    ASSERT_TRUE(waitFor([&] { return engine->receivingLive(); }));
    QTest::mouseClick(window->recordControl(), Qt::LeftButton);
    ASSERT_TRUE(engine->isRFRecording());
    // A few blocks are in the file (a fetch of the receiver is half a megabyte).
    QString recording;
    ASSERT_TRUE(waitFor([&] {
        recording = engine->rfWriter->fileName();
        return !recording.isEmpty() && QFileInfo(recording).size() > (3 << 19);
    }));

    ModalResponder answer;
    chooseFile(answer, recording);
    QTest::mouseClick(window->playControl(), Qt::LeftButton);
    // The recording's button is off from the press on, not once its thread's
    // end comes through the queue: checked before the window serves any event.
    waitWithoutServing([&] { return engine->engineState() == 4; });
    EXPECT_FALSE(window->recordControl()->getState());
    ASSERT_TRUE(waitFor([&] { return window->playControl()->getState() && engine->engineState() == 4; }));
    EXPECT_FALSE(engine->isRFRecording());
    EXPECT_FALSE(window->recordControl()->getState());
    // The file ends: the playback with it.
    ASSERT_TRUE(waitFor([&] {
        return !window->playControl()->getState() && engine->engineState() == 0 && !engine->isRFPlaying();
    }));
    serveEventsPast(100);
    EXPECT_EQ(answer.seen().size(), 1u) << (answer.seen().size() > 1 ? answer.seen()[1].text.toStdString() : "");
    EXPECT_EQ(engine->rfReader->errorText().toStdString(), "");
    EXPECT_EQ(answer.unexpected(), 0);

    FILE* file = std::fopen(QFile::encodeName(recording).constData(), "rb");
    ASSERT_NE(file, nullptr);
    RfBlockReader reader(file);
    RfBlockHeader header;
    float* samples = nullptr;
    int blocks = 0;
    RfBlockReader::Status status;
    while ((status = reader.next(&header, &samples)) == RfBlockReader::Block) {
        std::free(samples);
        ++blocks;
    }
    std::fclose(file);
    EXPECT_EQ(status, RfBlockReader::EndOfFile) << reader.message().toStdString();
    EXPECT_GE(blocks, 3);
}

// "+" in RX A's memories dialog while a recording plays: a frequency the live
// receiver reaches is stored, and listed, drawn and selectable once the
// playback has ended; one beyond its reach (a recording made elsewhere) could
// never be found again: it is refused with a word, and nothing is stored.
TEST_F(FrontPanelRecording, AMemoryStoredDuringAPlaybackIsFoundAgainOrRefusedWithAWord)
{
    SqliteFile db(dir.file("db/mylist.sqlite"), "MY");
    db.exec(dbUserFreq::createTableStatement());
    const struct
    {
        const char* what;
        qint64 centre;
        bool stored;
    } cases[] = {{"within the live reach", 144500000, true}, {"beyond the live reach", 7100000, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = dir.file(QStringLiteral("at%1.orvex").arg(c.centre));
        writeRecording(path, 100, 10000, 250000.0f, double(c.centre));
        ASSERT_TRUE(engine->playRFFile(path));
        ASSERT_TRUE(waitFor([&] { return engine->engineState() == 4 && engine->getRxCenterFreq() == c.centre; }));
        const qint64 frequency = c.centre + engine->getRxOffset(0);

        int rowsAdded = -1;
        QString told;
        {
            ModalResponder user;
            user.act([&](QDialog* dialog) {
                auto* memories = qobject_cast<MemoryManagementWindow*>(dialog);
                ASSERT_NE(memories, nullptr);
                const int before = memories->memoryTable()->memoryModel()->rowCount();
                QTest::mouseClick(buttonWithText(*dialog, "+"), Qt::LeftButton);
                rowsAdded = memories->memoryTable()->memoryModel()->rowCount() - before;
                for (QMessageBox* notice : dialog->findChildren<QMessageBox*>())
                    if (notice->isVisible())
                        told += notice->text();
            });
            QTest::mouseClick(buttonWithText(*window, "M"), Qt::LeftButton);
        }
        const bool inDatabase = db.column("select FREQ from FREQS").contains(QString::number(frequency));
        EXPECT_EQ(inDatabase, c.stored);
        EXPECT_EQ(rowsAdded, c.stored ? 1 : 0);
        if (c.stored)
            EXPECT_TRUE(told.isEmpty()) << told.toStdString();
        else
            EXPECT_TRUE(told.contains(QStringLiteral("%1 MHz est hors de portee du recepteur")
                                          .arg(QString::number(frequency / 1e6, 'f', 3))))
                << told.toStdString();

        engine->stopRFPlayback();
        ASSERT_TRUE(waitFor([&] { return engine->engineState() == 0 && !engine->isRFPlaying(); }));
        if (!c.stored)
            continue;
        // Live again: listed, selectable and drawn.
        bool listed = false;
        bool selectable = false;
        {
            ModalResponder user;
            user.act([&](QDialog* dialog) {
                auto* memories = qobject_cast<MemoryManagementWindow*>(dialog);
                ASSERT_NE(memories, nullptr);
                MemoryTableModel* model = memories->memoryTable()->memoryModel();
                for (int row = 0; row < model->rowCount(); ++row)
                    listed = listed || qint64(model->memoryAt(row)->FREQ) == frequency;
                selectable = MemoryTableWidget::withinLimits(quint64(frequency), memories->lowerLimit(),
                                                             memories->upperLimit());
            });
            QTest::mouseClick(buttonWithText(*window, "M"), Qt::LeftButton);
        }
        EXPECT_TRUE(listed);
        EXPECT_TRUE(selectable);
        bool drawn = false;
        for (const BookmarkEntry& mark : Bookmarks::instance()->bookmarksInRange(frequency, frequency, -1))
            drawn = drawn || mark.memory;
        EXPECT_TRUE(drawn);
    }
}

// RX A switched off with its button while a recording plays and its chain is
// behind (a slow machine: here the mixing thread takes nothing): the playback
// ends, and "Marche" receives live again, on the receiver's own centre.
TEST_F(FrontPanelRecording, SwitchingRxAOffEndsAPlaybackAndMarcheReceivesLive)
{
    engine->multiSdr->requestStop();
    ASSERT_TRUE(engine->multiSdr->wait(kWaitBoundMs));
    playRecordingMadeElsewhere();
    ASSERT_TRUE(waitFor([&] {
        return engine->main_channelizer->inputQueueSize() > 4 &&
               engine->rfReader->fifo()->size() > SDRFileReader::MaxQueuedBeforeWait;
    }));

    QTest::mouseClick(rxAButton(), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] {
        return !window->playControl()->getState() && engine->engineState() == 0 && !engine->isRFPlaying() &&
               rxAButton()->text() == "Marche";
    })) << "state " << engine->engineState();

    QTest::mouseClick(rxAButton(), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return engine->engineState() == 1 && rxAButton()->text() == "Arret"; }))
        << "state " << engine->engineState();
    EXPECT_EQ(receiver.prepares.load(), 1);
    EXPECT_EQ(engine->getRxCenterFreq(), Centre);
}

// Closing the window in the middle of a playback centred elsewhere: the board
// file keeps the receiver's own centre, where the next start tunes it.
TEST_F(FrontPanelRecording, ClosingDuringAPlaybackKeepsTheLiveCentreForTheNextStart)
{
    playRecordingMadeElsewhere();
    window.reset();
    EXPECT_EQ(BoardSettings::open(&receiver)->value(BoardSettings::KeyCenter).toLongLong(), Centre);

    Controller next(QStringLiteral("no such sound device"));
    next.setReceiverHardware(&receiver);
    EXPECT_EQ(receiver.getRxCenterFreq(), Centre);
}
