// The receiver selection dialog driven offscreen: its texts, the rate box,
// the choice and the sessions it closes, the remote-server form with its
// settings group and saved-server row, and quitting.
#include "ModalResponder.h"
#include "RemoteTestServer.h"
#include "StubReceiver.h"

#include "ProgramLog.h"
#include "TempWorkDir.h"
#include "UnwritableConf.h"
#include "core/AppPaths.h"
#include "core/ProgramSettings.h"
#include "hardware/HardwareSelectionWindow.h"
#include "hardware/HardwareTableWidget.h"
#include "hardware/RadioHardwareProvider.h"
#include "hardware/RemoteReceiverHardware.h"
#include "hardware/RemoteServerReceivers.h"
#include "hardware/dbRemoteSDR.h"
#include "srvlib/SrvServer.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// The dialog with the end of the process replaced by a mark.
class TestSelectionWindow : public HardwareSelectionWindow
{
public:
    using HardwareSelectionWindow::HardwareSelectionWindow;
    // Set by the override below in place of ending the process; the quit test expects it true, the
    // closing test false.
    bool ended = false;

protected:
    // Marks the end instead of ending, so the test process outlives the quit button and the test
    // can read ended afterwards.
    void endProgram() override { ended = true; }
};

// Members are built in declaration order: work before db and the stub receivers, and dialog last,
// handed list already holding board and other; destruction runs in reverse, so the dialog goes
// before the list it points at.
class SelectionDialogTest : public ::testing::Test
{
protected:
    // board and other are fixture members and must not be deleted; only remote receivers are,
    // which listServer appends to list (two servers of 2 and 1 streams give list.size() 5 in the
    // choice test).
    void TearDown() override
    {
        for (ReceiverHardware* receiver : list)
            if (dynamic_cast<RemoteReceiverHardware*>(receiver) != nullptr)
                delete receiver;
    }
    // A prefix match is needed because the use button carries the chosen receiver after its label,
    // as in "Utiliser  Board"; the first match in findChildren order wins, and null means no such
    // button.
    QPushButton* button(const QString& text)
    {
        for (QPushButton* b : dialog.findChildren<QPushButton*>())
            if (b->text() == text || b->text().startsWith(text))
                return b;
        return nullptr;
    }
    // ASSERT_NE in a void helper returns from the helper only, so a missing button stops the click
    // but not the calling test.
    void click(const QString& text)
    {
        QPushButton* b = button(text);
        ASSERT_NE(b, nullptr) << text.toStdString();
        QTest::mouseClick(b, Qt::LeftButton);
    }
    // Clicks the centre of the row's first cell as a user would, so the dialog's own row-change
    // handling runs; each test calls show() first so the table has real geometry.
    void chooseRow(int row)
    {
        HardwareTableWidget* table = dialog.table();
        const QRect cell = table->visualRect(table->model()->index(row, 0));
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell.center());
    }
    // findChild returns one match; the tests treat the dialog's combo box as the rate box.
    QComboBox* rateBox() { return dialog.findChild<QComboBox*>(); }
    // Item texts in box order: for board's 1024000, 2048000 and 3200000 this gives "1.0 MHz", "2.0
    // MHz" and "3.2 MHz".
    QStringList rateItems()
    {
        QStringList items;
        for (int i = 0; i < rateBox()->count(); ++i)
            items << rateBox()->itemText(i);
        return items;
    }
    // Reads every key of group "Remote" through a fresh settings object, as strings; an absent
    // group gives an empty map, which the cancel test relies on.
    QMap<QString, QString> remoteGroup()
    {
        QMap<QString, QString> values;
        auto settings = ProgramSettings::open();
        settings->beginGroup("Remote");
        for (const QString& key : settings->childKeys())
            values[key] = settings->value(key).toString();
        return values;
    }
    // The window must be exposed before mouse clicks on the table land; the ASSERT ends only this
    // helper on failure.
    void show()
    {
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    }
    // Answers the typed-in server form's address, port and key with the test
    // server's; the caller answers what follows.
    static ModalResponder& typeServer(ModalResponder& responder, RemoteTestServer& server)
    {
        return responder.text(server.peer.host())
            .number(server.peer.port())
            .text(QString::fromStdString(server.peer.publicKeyText()));
    }
    // Lists the channelizer streams of a connected test server.
    void listServer(RemoteTestServer& server)
    {
        // connect() registers the server's streams first; newChannelizerReceivers then takes list
        // and yields the channelizer receivers, two for RemoteTestServer(2), one for the default,
        // each added to the table as a row.
        server.connect();
        for (RemoteReceiverHardware* receiver : RemoteServerReceivers::newChannelizerReceivers(list))
            dialog.table()->addHardware(receiver);
    }

    TempWorkDir work;
    PersonalDatabase db;
    // Board's three rates fill the rate box with three items; the tests expect 2048000, the
    // second, as the preferred one.
    StubReceiver board{"Board", 2, {1024000, 2048000, 3200000}, 1, 24000000, 1766000000};
    // Other's two rates; with no pick the tests expect 250000 to be applied.
    StubReceiver other{"Other", 1, {250000, 1000000}, 0};
    // Holds the stubs by address; the dialog reads it through a pointer, and listServer appends
    // remote receivers to it.
    QVector<ReceiverHardware*> list{&board, &other};
    TestSelectionWindow dialog{&list};
};

} // namespace

// The dialog lists what discovery found. Until a row is current its one
// button only closes: nothing is chosen, no receiver is touched and the
// program goes on.
TEST_F(SelectionDialogTest, ClosingBeforeAnyRowIsCurrentChoosesNothingAndTouchesNoReceiver)
{
    // Rows follow list order, read from column 0.
    QAbstractItemModel* rows = dialog.table()->model();
    QStringList listed;
    for (int row = 0; row < rows->rowCount(); ++row)
        listed << rows->index(row, 0).data().toString();
    EXPECT_EQ(listed, (QStringList{"Board", "Other"}));

    QPushButton* close = button("Fermer");
    ASSERT_NE(close, nullptr);
    // A programmatic click works without show(), so this test never exposes the window.
    close->click();
    // With no current row there is nothing to select, and no rate is set on either stub.
    EXPECT_EQ(dialog.getSelected(), nullptr);
    EXPECT_TRUE(board.ratesSet.empty());
    EXPECT_TRUE(other.ratesSet.empty());
    // Closing is not quitting: endProgram never ran.
    EXPECT_FALSE(dialog.ended);
}

TEST_F(SelectionDialogTest, ChoosingAReceiverOffersItsRatesWithoutApplyingOne)
{
    show();
    chooseRow(0);
    EXPECT_EQ(rateItems(), (QStringList{"1.0 MHz", "2.0 MHz", "3.2 MHz"}));
    // Index 1 is 2048000, the preferred rate, shown as current but not applied: ratesSet stays
    // empty.
    EXPECT_EQ(rateBox()->currentIndex(), 1);
    EXPECT_EQ(rateBox()->itemData(2).toUInt(), 3200000u);
    EXPECT_TRUE(board.ratesSet.empty());
    // Two spaces separate the label from the name.
    EXPECT_EQ(button("Utiliser")->text(), "Utiliser  Board");

    // Leaving without a pick applies the preferred rate, on every call.
    EXPECT_EQ(dialog.getSelected(), &board);
    // Each call without a pick applies the preferred rate again, so two calls leave 2048000 twice.
    EXPECT_EQ(dialog.getSelected(), &board);
    EXPECT_EQ(board.ratesSet, (std::vector<int>{2048000, 2048000}));
}

TEST_F(SelectionDialogTest, APickedRateIsAppliedAtOnceAndOnlyThen)
{
    show();
    chooseRow(0);
    // Changing the index applies 3200000 at once; the getSelected that follows adds nothing, so
    // ratesSet keeps a single entry.
    rateBox()->setCurrentIndex(2);
    EXPECT_EQ(board.ratesSet, (std::vector<int>{3200000}));
    EXPECT_EQ(dialog.getSelected(), &board);
    EXPECT_EQ(board.ratesSet, (std::vector<int>{3200000}));

    // Another receiver starts without a pick again.
    chooseRow(1);
    // Rates below 1 MHz are shown in KHz with one decimal: 250000 gives "250.0 KHz".
    EXPECT_EQ(rateItems(), (QStringList{"250.0 KHz", "1.0 MHz"}));
    EXPECT_EQ(dialog.getSelected(), &other);
    // No pick was made for other, so leaving applies its preferred 250000.
    EXPECT_EQ(other.ratesSet, (std::vector<int>{250000}));
    EXPECT_EQ(button("Utiliser")->text(), "Utiliser  Other");
}

// The rate box, empty when the dialog shows, shows each receiver's rates whole.
TEST_F(SelectionDialogTest, TheRateBoxShowsItsLongestRateWhole)
{
    show();
    // Row 1's shorter list first, then board's three rates, so the box must grow to the longer
    // items.
    for (int row : {1, 0}) {
        SCOPED_TRACE(row);
        chooseRow(row);
        // Flushes pending layout requests so the box has its new size before it is measured.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QComboBox* box = rateBox();
        // Builds the style option the way a combo box paints, to ask the style for the edit
        // field's rectangle, narrower than the box by its frame and arrow.
        QStyleOptionComboBox option;
        option.initFrom(box);
        option.editable = box->isEditable();
        option.rect = box->rect();
        const QRect field =
            box->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, box);
        for (const QString& rate : rateItems())
            EXPECT_GE(field.width(), box->fontMetrics().horizontalAdvance(rate)) << rate.toStdString();
    }
}

TEST_F(SelectionDialogTest, UseButtonClosesTheDialog)
{
    show();
    chooseRow(1);
    click("Utiliser");
    // The use button hides the dialog; the selection stays other afterwards.
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.getSelected(), &other);
}

// The group "Remote" is also written by hand: each prefill is the text as
// the user wrote it (the port a number, as Qt reads it), and answers that
// change nothing leave every line of the file as it stood.
TEST_F(SelectionDialogTest, PrefillsWrittenByHandAreOfferedAsWritten)
{
    // Written as raw bytes with a comment line, an inline "; essai" and an alias with commas and
    // quotes; the same bytes are compared after the form to show nothing was rewritten.
    const QByteArray file = "# le serveur de la maison\n"
                            "[Remote]\n"
                            "remote_ip=radio.example\n"
                            "remote_port=8080 ; essai\n"
                            "remote_public_key=AbCd+ef/12==\n"
                            "user_alias=Dupont, \"JJ\", Jean\n";
    {
        // QFile does not create missing folders, so conf is made under the work folder first.
        QDir().mkpath(work.file("conf"));
        QFile conf(AppPaths::programSettingsFile());
        ASSERT_TRUE(conf.open(QIODevice::WriteOnly));
        conf.write(file);
    }
    show();
    ModalResponder responder;
    // Each answer equals its prefill and the name prompt is cancelled, so nothing should change.
    responder.text("radio.example").number(8080).text("AbCd+ef/12==").cancel();
    click("Remote Beamhost");

    // Four prompts: address, port, key, name.
    ASSERT_EQ(responder.seen().size(), 4u);
    EXPECT_EQ(responder.seen()[0].prefill, "radio.example");
    EXPECT_EQ(responder.seen()[1].prefill, "8080");
    EXPECT_EQ(responder.seen()[2].prefill, "AbCd+ef/12==");
    EXPECT_EQ(responder.seen()[3].text, "Votre nom:");
    EXPECT_EQ(responder.seen()[3].prefill, "Dupont, \"JJ\", Jean");
    QFile conf(AppPaths::programSettingsFile());
    ASSERT_TRUE(conf.open(QIODevice::ReadOnly));
    // Byte-for-byte: the comment line and "; essai" must survive.
    EXPECT_EQ(conf.readAll().toStdString(), file.toStdString());
}

TEST_F(SelectionDialogTest, CancelledPromptsStoreOnlyWhatWasAnswered)
{
    show();
    {
        ModalResponder responder;
        // Cancelling the first prompt stores nothing at all.
        responder.cancel();
        click("Remote Beamhost");
        EXPECT_TRUE(remoteGroup().isEmpty());
        ASSERT_EQ(responder.seen().size(), 1u);
        EXPECT_EQ(responder.seen()[0].title, "Connection Beamhost");
        EXPECT_EQ(responder.seen()[0].text, "Adresse reseau:");
    }
    {
        ModalResponder responder;
        responder.text("radio.example").cancel();
        click("Remote Beamhost");
        // Only the answered address is stored.
        EXPECT_EQ(remoteGroup(), (QMap<QString, QString>{{"remote_ip", "radio.example"}}));
        ASSERT_EQ(responder.seen().size(), 2u);
        EXPECT_EQ(responder.seen()[1].text, "Port TCP:");
        // With no port stored the port prompt is prefilled with "1".
        EXPECT_EQ(responder.seen()[1].prefill, "1");
    }
    {
        // Address prefilled; the key prompt cancelled means no key; the name
        // prompt cancelled ends the form.
        ModalResponder responder;
        // The key prompt cancelled leaves no key; the name prompt cancelled ends the form.
        responder.text("radio.example").number(7373).cancel().cancel();
        click("Remote Beamhost");
        EXPECT_EQ(remoteGroup(),
                  (QMap<QString, QString>{{"remote_ip", "radio.example"}, {"remote_port", "7373"}}));
        ASSERT_EQ(responder.seen().size(), 4u);
        EXPECT_EQ(responder.seen()[0].prefill, "radio.example");
        EXPECT_EQ(responder.seen()[2].text, "Certificat:");
        EXPECT_EQ(responder.seen()[3].text, "Votre nom:");
        EXPECT_EQ(responder.unexpected(), 0);
    }
    // No server was reached, so only the two stubs are listed.
    EXPECT_EQ(dialog.table()->model()->rowCount(), 2);
}

TEST_F(SelectionDialogTest, AReachableServerIsListedAndStoredOnRequest)
{
    // Two channelizer streams, so a success adds rows 2 and 3, four in all.
    RemoteTestServer server(2);
    const QString key = QString::fromStdString(server.peer.publicKeyText());
    show();
    // Held by pointer so it can be destroyed before the second responder answers the second pass.
    auto responder = std::make_unique<ModalResponder>();
    responder->text(server.peer.host())
        .number(server.peer.port())
        .text(key)
        .text("ALICE")
        .press(QMessageBox::Yes);
    click("Remote Beamhost");

    EXPECT_EQ(dialog.table()->model()->rowCount(), 4);
    EXPECT_EQ(dialog.table()->model()->index(2, 1).data().toString(), "Distant");
    EXPECT_EQ(dialog.table()->model()->index(3, 0).data().toString(), "Canal 2m");
    ASSERT_EQ(responder->seen().size(), 5u);
    // Copied out because seen() belongs to the responder that reset destroys.
    const ModalResponder::Seen question = responder->seen()[4];
    responder.reset();
    EXPECT_EQ(question.title, "Tarnx");
    EXPECT_EQ(question.text, QString::fromUtf8("Ajouter à votre liste de serveurs distants ?"));
    // The question defaults to No; only the scripted Yes stores the server.
    EXPECT_EQ(question.defaultButton, QMessageBox::No);
    // The saved row has the form "ip|port|key|alias", with the address stored as 127.0.0.1.
    EXPECT_EQ(db.savedServers(), (std::vector<std::string>{"127.0.0.1|" + std::to_string(server.peer.port()) +
                                                           "|" + key.toStdString() + "|ALICE"}));
    QMap<QString, QString> group = remoteGroup();
    EXPECT_EQ(group.value("remote_public_key"), key);
    EXPECT_EQ(group.value("user_alias"), "ALICE");
    EXPECT_EQ(group.value("remote_port"), QString::number(server.peer.port()));

    // The same server again offers nothing new.
    ModalResponder again;
    // Same answers as the first pass, so this time the fifth box is the access error, not the
    // question.
    again.text(server.peer.host()).number(server.peer.port()).text(key).text("ALICE").press(QMessageBox::Yes);
    click("Remote Beamhost");
    ASSERT_EQ(again.seen().size(), 5u);
    EXPECT_EQ(again.seen()[4].text, QString::fromUtf8("Acces reseau impossible ou refusé"));
    EXPECT_EQ(dialog.table()->model()->rowCount(), 4);
    // Still one saved row: nothing was added twice.
    EXPECT_EQ(db.savedServers().size(), 1u);
}

TEST_F(SelectionDialogTest, AServerThatCannotBeStoredIsReportedAndStaysListed)
{
    {
        // The table is there, but refuses every new row.
        dbRemoteSDR table;
        QSqlQuery refuse(QSqlDatabase::database(dbRemoteSDR::connectionName));
        // The trigger aborts every insert, so saving the server fails.
        ASSERT_TRUE(refuse.exec("CREATE TRIGGER refuse BEFORE INSERT ON remote_sdr "
                                "BEGIN SELECT RAISE(ABORT, 'disk full'); END"));
    }
    RemoteTestServer server;
    show();
    ModalResponder responder;
    // One Yes answers the add question, the second closes the error box, its single button.
    typeServer(responder, server)
        .text("ALICE")
        .press(QMessageBox::Yes)
        .press(QMessageBox::Yes);
    click("Remote Beamhost");

    ASSERT_EQ(responder.seen().size(), 6u);
    EXPECT_EQ(responder.seen()[4].text, QString::fromUtf8("Ajouter à votre liste de serveurs distants ?"));
    EXPECT_EQ(responder.seen()[5].title, "Tarnx");
    EXPECT_EQ(responder.seen()[5].text, "Erreur d'enregistrement");
    EXPECT_EQ(responder.seen()[5].buttons, QMessageBox::Yes);
    EXPECT_EQ(responder.seen()[5].buttonCount, 1);
    EXPECT_EQ(responder.unexpected(), 0);
    EXPECT_TRUE(db.savedServers().empty());
    // Its receivers can be chosen for this run all the same.
    EXPECT_EQ(dialog.table()->model()->rowCount(), 3);
    EXPECT_EQ(dialog.table()->model()->index(2, 0).data().toString(), "Canal 2m");
}

// The answers of the form go to the settings group "Remote"; when "conf/"
// refuses them, the log names the file and the user is told before going on.
TEST_F(SelectionDialogTest, ATypedInServerTheSettingsCannotKeepIsReported)
{
    // Captures the program log so the test can filter its messages.
    ProgramLog::capture();
    RemoteTestServer server;
    show();
    // Created after show(), so the refusal meets the form's answers.
    UnwritableConf conf;
    ModalResponder responder;
    // Yes closes the settings report; No declines the add question.
    typeServer(responder, server).text("ALICE").press(QMessageBox::Yes).press(QMessageBox::No);
    click("Remote Beamhost");

    ASSERT_EQ(responder.seen().size(), 6u);
    EXPECT_EQ(responder.seen()[4].title, "Tarnx");
    EXPECT_EQ(responder.seen()[4].text, "Les reglages du serveur distant n'ont pas pu etre enregistres dans " +
                                            AppPaths::programSettingsFile() + ".");
    EXPECT_EQ(responder.seen()[4].buttons, QMessageBox::Yes);
    EXPECT_EQ(responder.seen()[5].text, QString::fromUtf8("Ajouter à votre liste de serveurs distants ?"));
    EXPECT_EQ(responder.unexpected(), 0);
    // Exactly one log line mentions the unwritable file, and it names it.
    EXPECT_EQ(ProgramLog::messages().filter("could not be written"),
              QStringList{"RemoteServerForm::ask the settings could not be written to " +
                          AppPaths::programSettingsFile()});
    // Its receivers can be chosen for this run all the same.
    EXPECT_EQ(dialog.table()->model()->rowCount(), 3);
}

// The client of a typed-in server that adds nothing is kept like every other:
// a close would reach the session of a receiver already listed for it.
TEST_F(SelectionDialogTest, ATypedInServerThatAddsNothingClosesNoSession)
{
    struct Case
    {
        const char* what;
        bool nameGiven;
        const char* answer; // the text of the box that ends the form, if any
    };
    // Two ways a typed-in server can add nothing: already listed, or the name prompt cancelled.
    const Case cases[] = {
        {"the server is listed already", true, "Acces reseau impossible ou refusé"},
        {"the name prompt is cancelled", false, nullptr},
    };
    show();
    for (const Case& c : cases) {
        // A fresh server each pass, so its close count starts at zero and the receivers listed
        // just before belong to it.
        RemoteTestServer server;
        // Listed beforehand, so typing it in again adds nothing.
        listServer(server);
        ModalResponder responder;
        typeServer(responder, server);
        if (c.nameGiven)
            responder.text("ALICE").press(QMessageBox::Yes);
        else
            responder.cancel();
        // Taken per pass, since each pass's listServer adds its own row.
        const int rows = dialog.table()->model()->rowCount();
        click("Remote Beamhost");
        if (c.answer != nullptr) {
            ASSERT_EQ(responder.seen().size(), 5u) << c.what;
            EXPECT_EQ(responder.seen()[4].text, QString::fromUtf8(c.answer)) << c.what;
        }
        EXPECT_EQ(dialog.table()->model()->rowCount(), rows) << c.what;
        // No close request reached the server whose receiver stays listed.
        EXPECT_EQ(server.peer.countPath("sessions/close"), 0) << c.what;
    }
}

TEST_F(SelectionDialogTest, AStoredAliasIsOfferedButNotReplaced)
{
    {
        // In its own scope so this settings object is gone before the form reads the alias.
        auto settings = ProgramSettings::open();
        settings->setValue("Remote/user_alias", "BOB");
    }
    RemoteTestServer server;
    show();
    ModalResponder responder;
    // CAROL is typed over the prefilled BOB; No declines saving.
    typeServer(responder, server)
        .text("CAROL")
        .press(QMessageBox::No);
    click("Remote Beamhost");
    ASSERT_EQ(responder.seen().size(), 5u);
    EXPECT_EQ(responder.seen()[3].prefill, "BOB");
    EXPECT_EQ(remoteGroup().value("user_alias"), "BOB");
    bool carol = false;
    // rfind with position 0 is a starts-with test: some request must have gone out under the alias
    // CAROL.
    for (const std::string& path : server.peer.paths())
        carol = carol || path.rfind("sessions/alias/CAROL/", 0) == 0;
    EXPECT_TRUE(carol);
    EXPECT_TRUE(db.savedServers().empty());
    // One stream adds one row to the two stubs.
    EXPECT_EQ(dialog.table()->model()->rowCount(), 3);
}

// Told that discovery found nothing, the dialog says so in its window with
// where it looked, as plain text; once the user has listed a server's
// receivers with "Remote Beamhost", it says so no more.
TEST_F(SelectionDialogTest, NothingFoundIsSaidWithWhereItLookedUntilAServerIsListed)
{
    RemoteTestServer server(2);
    DiscoveryPlaces places;
    // Markup in the places checks that the label shows them literally.
    places.driverFolder = "/opt/<b>tarnx</b>";
    places.serversDatabase = "/opt/<b>tarnx</b>/db/mylist.sqlite";
    places.servers = QStringList{"192.0.2.7:8080", "radio.example:9000"};
    dialog.tellNothingFound(places);
    show();
    QLabel* told = dialog.nothingFoundText();
    ASSERT_NE(told, nullptr);
    EXPECT_TRUE(told->isVisible());
    EXPECT_EQ(told->textFormat(), Qt::PlainText);
    // The driver file pattern appears although places does not hold it.
    for (const char* place : {"EXTSDR_*.dll", "/opt/<b>tarnx</b>", "/opt/<b>tarnx</b>/db/mylist.sqlite",
                              "192.0.2.7:8080", "radio.example:9000"})
        EXPECT_TRUE(told->text().contains(place)) << told->text().toStdString();

    ModalResponder responder;
    typeServer(responder, server).text("ALICE").press(QMessageBox::No);
    click("Remote Beamhost");
    // Two stubs plus the server's two streams.
    ASSERT_EQ(dialog.table()->model()->rowCount(), 4);
    EXPECT_FALSE(told->isVisible());
}

TEST_F(SelectionDialogTest, AnUnreachableServerIsReported)
{
    // The temporary server is destroyed at the end of this statement, leaving its port with
    // nothing listening.
    const int port = std::make_unique<fakeserver::FakeServer>()->port();
    show();
    ModalResponder responder;
    // An empty key answers the key prompt.
    responder.text("127.0.0.1").number(port).text("").text("ALICE").press(QMessageBox::Yes);
    click("Remote Beamhost");
    ASSERT_EQ(responder.seen().size(), 5u);
    EXPECT_EQ(responder.seen()[4].title, "Tarnx");
    EXPECT_EQ(responder.seen()[4].text, QString::fromUtf8("Acces reseau impossible ou refusé"));
    EXPECT_EQ(dialog.table()->model()->rowCount(), 2);
    // A failed connection stores no key.
    EXPECT_FALSE(remoteGroup().contains("remote_public_key"));
}

TEST_F(SelectionDialogTest, TheChoiceClosesTheSessionsOfOtherServersOnly)
{
    RemoteTestServer first(2), second;
    listServer(first);
    listServer(second);
    // Two stubs, two receivers of first and one of second: 5.
    ASSERT_EQ(list.size(), 5);
    show();
    // Row 2 is first's first receiver.
    chooseRow(2);
    EXPECT_EQ(dialog.getSelected(), list[2]);
    EXPECT_EQ(first.peer.countPath("sessions/close"), 0);
    // Choosing closes the other server's session once and leaves the chosen server's open.
    EXPECT_EQ(second.peer.countPath("sessions/close"), 1);
}

TEST_F(SelectionDialogTest, QuitClosesEverySessionAndEndsTheProgram)
{
    RemoteTestServer first(2), second;
    listServer(first);
    listServer(second);
    show();
    click("Quitter le programme");
    EXPECT_TRUE(dialog.ended);
    EXPECT_FALSE(dialog.isVisible());
    // Quitting closes one session on each server and ends the program.
    EXPECT_EQ(first.peer.countPath("sessions/close"), 1);
    EXPECT_EQ(second.peer.countPath("sessions/close"), 1);
}
