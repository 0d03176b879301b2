// The memories dialog driven offscreen: the memories of the receiver's range,
// cell edits written to the database, selection tuning the dialog's channel,
// and "+" and "-".
#include "AttachedEngine.h"
#include "ModalResponder.h"
#include "SqliteFile.h"
#include "WaitFor.h"
#include "WidgetLookup.h"

#include "engine/Controller.h"
#include "engine/FrequencyConverter.h"
#include "lists/dbUserFreq.h"
#include "lists/memories/MemoryManagementWindow.h"
#include "lists/memories/MemoryTableModel.h"
#include "lists/memories/MemoryTableWidget.h"

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>
#include <functional>
#include <memory>

namespace {

// Each test gets a new FREQS table in a SQLite file and a receiver whose centre can range over
// 100–200 MHz, attached at 150 MHz. Dialogs open on that engine and are read or driven through
// their table and buttons.
class MemoryManagementWindowTest : public AttachedEngine
{
protected:
    void SetUp() override
    {
        db = std::make_unique<SqliteFile>(dir.file("db/mylist.sqlite"), "MY");
        // The table must exist before any row is added or any dialog opens.
        db->exec(dbUserFreq::createTableStatement());
        // Together with the 1.024 MHz half rate of these tests, these limits let RX A reach
        // 98.976–201.024 MHz.
        receiver.minCentre = 100000000;
        receiver.maxCentre = 200000000;
        attach(150000000);
    }

    // Every row gets callsign "M", colour red and comment "c", so later checks can tell which
    // fields an edit changed.
    int addRow(qint64 freq, const QString& locator = QString(), const QVariant& lat = QVariant(),
               const QVariant& lon = QVariant())
    {
        db->exec(
            "insert into FREQS (FREQ, CALLSIGN, LOCATOR, LAT, LON, COLOR, COMMENT) values (?, 'M', ?, ?, ?, "
            "'red', 'c')",
            {freq, locator, lat, lon});
        // Takes the largest ID as the row just inserted.
        return db->column("select max(ID) from FREQS").first().toInt();
    }
    QString storedFreq(int id)
    {
        // value(0) returns an empty string once the row is gone.
        return db->column(QString("select FREQ from FREQS where ID=%1").arg(id)).value(0);
    }

    std::unique_ptr<MemoryManagementWindow> open(int channel)
    {
        auto dialog = std::make_unique<MemoryManagementWindow>(&engine, channel);
        dialog->show();
        // Waits until the window is on screen, so that cell rectangles and clicks have real
        // geometry.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
        return dialog;
    }
    // Reads the display text. Column 0 is the ID, 1 the MHz, 2 the label, 3 the position or
    // locator, and 4 the comment.
    static QString cell(MemoryManagementWindow& dialog, int row, int column)
    {
        MemoryTableModel* model = dialog.memoryTable()->memoryModel();
        return model->data(model->index(row, column)).toString();
    }
    static QPushButton* button(MemoryManagementWindow& dialog, const QString& text)
    {
        return buttonWithText(dialog, text);
    }
    static void selectRow(MemoryManagementWindow& dialog, int row)
    {
        MemoryTableWidget* table = dialog.memoryTable();
        // Making a cell current selects its row, as a user's click does.
        table->setCurrentIndex(table->model()->index(row, 1));
    }
    // The frequency a channel hears is the hardware centre plus that channel's offset.
    qint64 tunedFrequency(int channel) { return engine.getRxCenterFreq() + engine.getRxOffset(channel); }
    QString storedRow(int id)
    {
        // Joins FREQ, CALLSIGN and COMMENT so that one comparison checks all three.
        return db->column(QString("select FREQ || '/' || CALLSIGN || '/' || COMMENT from FREQS where ID=%1").arg(id))
            .value(0);
    }

    // Shown and active, so that focus moves between its widgets as the user's does.
    std::unique_ptr<MemoryManagementWindow> openActive(int channel)
    {
        auto dialog = open(channel);
        // Makes the dialog active and waits for it, so that focus and key events go where a user's
        // would.
        QApplication::setActiveWindow(dialog.get());
        EXPECT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
        return dialog;
    }
    static QPoint cellCentre(MemoryManagementWindow& dialog, int row, int column)
    {
        MemoryTableWidget* table = dialog.memoryTable();
        // visualRect is in viewport coordinates, which is where the mouse events are sent.
        return table->visualRect(table->model()->index(row, column)).center();
    }
    // Double-clicks the cell, as the user does to tune to its row; returns the
    // editor that opens on it.
    static QLineEdit* doubleClick(MemoryManagementWindow& dialog, int row, int column)
    {
        // As the window system sends it: a click, then the double-click.
        QWidget* viewport = dialog.memoryTable()->viewport();
        QTest::mouseClick(viewport, Qt::LeftButton, {}, cellCentre(dialog, row, column));
        QTest::mouseDClick(viewport, Qt::LeftButton, {}, cellCentre(dialog, row, column));
        // The first visible line edit in the viewport is taken as the editor that the double-click
        // opened.
        for (QLineEdit* line : dialog.memoryTable()->viewport()->findChildren<QLineEdit*>())
            if (line->isVisible())
                return line;
        return nullptr;
    }
    // Waits until the editor is closed: what it commits (Enter commits in a
    // queued call) has reached the model by then.
    static bool closed(QLineEdit* editor)
    {
        // The QPointer turns null if the editor is deleted, so the wait ends whether the editor is
        // hidden or destroyed.
        QPointer<QLineEdit> watched(editor);
        return waitFor([&] { return watched.isNull() || !watched->isVisible(); });
    }

    std::unique_ptr<SqliteFile> db;
};

} // namespace

// RX A reaches half the rate (1.024 MHz here) beyond the receiver's centre
// range, or its converter's input range: the list holds the memories it reaches.
TEST_F(MemoryManagementWindowTest, ListsTheMemoriesRxACanReach)
{
    // The lower reach is 100 − 1.024 = 98.976 MHz and the upper is 200 + 1.024 = 201.024 MHz. Each
    // end is tried with a value 1 Hz outside it. 146000001 is listed and shows as "146.000".
    for (qint64 f : {98975999LL, 98976000LL, 144000000LL, 146000000LL, 146000001LL, 201024000LL, 201024001LL})
        addRow(f);
    auto listed = [&] {
        auto dialog = open(0);
        QStringList freqs;
        for (int r = 0; r < dialog->memoryTable()->memoryModel()->rowCount(); ++r)
            freqs << cell(*dialog, r, 1);
        return freqs;
    };
    EXPECT_EQ(listed(), (QStringList{"98.976", "144.000", "146.000", "146.000", "201.024"}));

    FrequencyConverter converter;
    // With a converter, the reach becomes its input range widened by 1.024 MHz: 143.976–146.524
    // MHz. That keeps 144, 146 and 146.000001 MHz and drops the rest.
    converter.In_Min = 145000000;
    converter.In_Max = 145500000;
    receiver.frequencyConverter.store(&converter);
    EXPECT_EQ(listed(), (QStringList{"144.000", "146.000", "146.000"}));
    // Resets the converter so that the receiver is not left pointing at this local converter after
    // the test.
    receiver.frequencyConverter.store(nullptr);
}

// A memory stored with "+" where RX A listens beyond the highest centre is
// listed again, tunes RX A when selected, and can be deleted.
TEST_F(MemoryManagementWindowTest, AMemoryStoredBeyondTheHighestCentreCanBeSelectedAndDeleted)
{
    // 200.9 MHz is beyond the highest centre of 200 MHz, but inside the 201.024 MHz reach.
    constexpr qint64 Beyond = 200900000;
    {
        // The inner scope closes the first dialog before a new one lists the stored row.
        auto dialog = open(0);
        dialog->setCurrentFrequency(Beyond);
        QTest::mouseClick(button(*dialog, "+"), Qt::LeftButton);
    }
    engine.setHwCenterFreq(150000000, true);
    auto dialog = open(0);
    ASSERT_EQ(dialog->memoryTable()->memoryModel()->rowCount(), 1);
    EXPECT_EQ(cell(*dialog, 0, 1), "200.900");
    selectRow(*dialog, 0);
    EXPECT_EQ(tunedFrequency(0), Beyond);

    // Answers Yes to the delete confirmation that "-" asks.
    ModalResponder responder;
    responder.press(QMessageBox::Yes);
    QTest::mouseClick(button(*dialog, "-"), Qt::LeftButton);
    EXPECT_EQ(dialog->memoryTable()->memoryModel()->rowCount(), 0);
    EXPECT_EQ(db->column("select count(*) from FREQS"), QStringList{"0"});
}

TEST_F(MemoryManagementWindowTest, CellsShowIdMegahertzLabelPositionOrLocatorAndComment)
{
    // Given an empty locator with LAT and LON, the cell shows the position as "lat,lon" with six
    // decimals.
    const int placed = addRow(145500000, "", 48.5, -1.25);
    const int located = addRow(145600000, "S"); // not a locator: no position
    auto dialog = open(0);
    EXPECT_EQ(cell(*dialog, 0, 0), QString::number(placed));
    EXPECT_EQ(cell(*dialog, 0, 1), "145.500");
    EXPECT_EQ(cell(*dialog, 0, 2), "M");
    EXPECT_EQ(cell(*dialog, 0, 4), "c");
    EXPECT_EQ(cell(*dialog, 1, 0), QString::number(located));
    EXPECT_EQ(cell(*dialog, 0, 3), "48.500000,-1.250000");
    EXPECT_EQ(cell(*dialog, 1, 3), "S");
    MemoryTableModel* model = dialog->memoryTable()->memoryModel();
    // The header text is the French source text.
    EXPECT_EQ(model->headerData(1, Qt::Horizontal).toString(), "Frequence");
    EXPECT_FALSE(model->headerData(0, Qt::Vertical).isValid());
    // Edit data is invalid, so every editor opens with no text.
    EXPECT_FALSE(model->data(model->index(0, 1), Qt::EditRole).isValid()); // editors open empty
    EXPECT_FALSE(model->flags(model->index(0, 0)) & Qt::ItemIsEditable);
    EXPECT_TRUE(model->flags(model->index(0, 3)) & Qt::ItemIsEditable);
}

TEST_F(MemoryManagementWindowTest, EditsAreWrittenToTheDatabaseWithMegahertzRoundedToTheHertz)
{
    const int id = addRow(145500000);
    auto dialog = open(0);
    MemoryTableModel* model = dialog->memoryTable()->memoryModel();
    struct Case
    {
        const char* typed;
        const char* stored; // FREQ afterwards
    };
    // Megahertz are rounded to the hertz: "1.001" stores 1001000. "0.0000004" MHz is 0.4 Hz, which
    // rounds to 0, and it leaves 129003000 in place, as do text, negative values and values too
    // large. setData still returns true in every case.
    const Case cases[] = {{"145.5", "145500000"},     {"1.001", "1001000"}, {"129.003", "129003000"},
                          {"0.0000004", "129003000"}, {"abc", "129003000"}, {"-3", "129003000"},
                          {"1e300", "129003000"}};
    for (const Case& c : cases) {
        EXPECT_TRUE(model->setData(model->index(0, 1), QString(c.typed), Qt::EditRole)) << c.typed;
        EXPECT_EQ(storedFreq(id), c.stored) << c.typed;
    }
    EXPECT_TRUE(model->setData(model->index(0, 2), "F4ABC", Qt::EditRole));
    EXPECT_TRUE(model->setData(model->index(0, 4), "relais", Qt::EditRole));
    // The position column accepts the edit but writes nothing, so LAT stays null.
    EXPECT_TRUE(model->setData(model->index(0, 3), "1,2", Qt::EditRole)); // shown only
    // The ID column cannot be edited, and only EditRole is accepted.
    EXPECT_FALSE(model->setData(model->index(0, 0), "99", Qt::EditRole));
    EXPECT_FALSE(model->setData(model->index(0, 2), "X", Qt::ToolTipRole));
    EXPECT_EQ(
        db->column(QString("select CALLSIGN || '/' || COMMENT || '/' || ifnull(LAT,'') from FREQS where "
                           "ID=%1")
                       .arg(id)),
        QStringList{"F4ABC/relais/"});
}

TEST_F(MemoryManagementWindowTest, SelectingAMemoryTunesTheDialogsChannelWithinTheLimitsOnly)
{
    addRow(145500000);
    addRow(150100000);
    // The dialog is opened on channel 1, so selection must tune channel 1 rather than RX A.
    auto dialog = open(1);
    selectRow(*dialog, 1);
    EXPECT_EQ(tunedFrequency(1), 150100000);
    ASSERT_NE(dialog->selectedMemory(), nullptr);
    EXPECT_EQ(dialog->selectedMemory()->FREQ, 150100000u);

    // Edited beyond the range: it stays listed but is neither tuned nor selected.
    MemoryTableModel* model = dialog->memoryTable()->memoryModel();
    // 250 MHz is beyond the 201.024 MHz reach.
    model->setData(model->index(0, 1), "250.0", Qt::EditRole);
    selectRow(*dialog, 0);
    EXPECT_EQ(tunedFrequency(1), 150100000);
    EXPECT_EQ(dialog->selectedMemory()->FREQ, 150100000u);
}

TEST_F(MemoryManagementWindowTest, PlusStoresTheCurrentFrequencyAsTheLastRowOnlyOnceOneIsGiven)
{
    addRow(140000000);
    addRow(160000000);
    auto dialog = open(0);
    // "+" stores nothing until a current frequency has been given.
    QTest::mouseClick(button(*dialog, "+"), Qt::LeftButton); // no current frequency yet
    EXPECT_EQ(dialog->memoryTable()->memoryModel()->rowCount(), 2);
    EXPECT_EQ(db->column("select count(*) from FREQS"), QStringList{"2"});

    dialog->setCurrentFrequency(145525000);
    QTest::mouseClick(button(*dialog, "+"), Qt::LeftButton);
    ASSERT_EQ(dialog->memoryTable()->memoryModel()->rowCount(), 3);
    // The new row comes after the 160 MHz row. It takes its frequency as its label, "RX" as its
    // comment, no position and colour #FF0066.
    EXPECT_EQ(cell(*dialog, 2, 1), "145.525");
    EXPECT_EQ(cell(*dialog, 2, 2), "145.525");
    EXPECT_EQ(cell(*dialog, 2, 4), "RX");
    EXPECT_EQ(cell(*dialog, 2, 3), "");
    EXPECT_EQ(db->column("select FREQ || ' ' || COLOR from FREQS where FREQ=145525000"),
              QStringList{"145525000 #FF0066"});
}

TEST_F(MemoryManagementWindowTest, PlusThatCannotStoreListsNothingAndTellsTheUser)
{
    addRow(140000000);
    // The trigger makes every insert fail, so "+" cannot store.
    db->exec("create trigger refuse before insert on FREQS begin select raise(fail, 'refused'); end");
    auto dialog = open(0);
    dialog->setCurrentFrequency(145525000);
    ModalResponder responder;
    responder.press(QMessageBox::Ok);
    QTest::mouseClick(button(*dialog, "+"), Qt::LeftButton);
    // Waits until the message box has been seen and answered before checking its title and text,
    // which names the frequency.
    ASSERT_TRUE(waitFor([&] { return !responder.seen().empty(); }));
    EXPECT_EQ(responder.seen()[0].title, "Tarnx");
    EXPECT_TRUE(responder.seen()[0].text.contains("145.525"));
    EXPECT_EQ(dialog->memoryTable()->memoryModel()->rowCount(), 1);
    EXPECT_EQ(cell(*dialog, 0, 1), "140.000");
}

TEST_F(MemoryManagementWindowTest, MinusAsksThenDeletesTheSelectedMemory)
{
    const int id = addRow(145500000);
    auto dialog = open(0);
    ModalResponder responder;
    // With no row selected, "-" asks nothing.
    QTest::mouseClick(button(*dialog, "-"), Qt::LeftButton); // nothing selected: no question
    EXPECT_TRUE(responder.seen().empty());

    selectRow(*dialog, 0);
    responder.press(QMessageBox::No);
    QTest::mouseClick(button(*dialog, "-"), Qt::LeftButton);
    ASSERT_EQ(responder.seen().size(), 1u);
    // The confirmation defaults to No, so pressing No here deletes nothing.
    EXPECT_EQ(responder.seen()[0].defaultButton, QMessageBox::No);
    EXPECT_EQ(dialog->memoryTable()->memoryModel()->rowCount(), 1);

    responder.press(QMessageBox::Yes);
    QTest::mouseClick(button(*dialog, "-"), Qt::LeftButton);
    EXPECT_EQ(responder.seen().size(), 2u);
    EXPECT_EQ(responder.unexpected(), 0);
    EXPECT_EQ(dialog->memoryTable()->memoryModel()->rowCount(), 0);
    EXPECT_EQ(dialog->selectedMemory(), nullptr);
    EXPECT_TRUE(db->column(QString("select ID from FREQS where ID=%1").arg(id)).isEmpty());
}

// The editor opens empty: leaving it as it opened, however the user leaves it,
// keeps what the cell held; what the user types is stored.
TEST_F(MemoryManagementWindowTest, AnEditorLeftUnchangedWritesNothingAndATypedOneIsStored)
{
    // Each case opens the editor on row 0 and leaves it in a different way: Enter, Tab, a click on
    // row 1, or the "Fermer" button.
    const struct
    {
        const char* what;
        int column;
        std::function<void(MemoryManagementWindow&, QLineEdit*)> leave;
    } cases[] = {
        {"Enter", 2, [](MemoryManagementWindow&, QLineEdit* editor) { QTest::keyClick(editor, Qt::Key_Return); }},
        {"Tab", 2, [](MemoryManagementWindow&, QLineEdit* editor) { QTest::keyClick(editor, Qt::Key_Tab); }},
        {"a click on another row", 2,
         [](MemoryManagementWindow& dialog, QLineEdit*) {
             QTest::mouseClick(dialog.memoryTable()->viewport(), Qt::LeftButton, {}, cellCentre(dialog, 1, 1));
         }},
        {"Fermer", 4,
         [](MemoryManagementWindow& dialog, QLineEdit*) {
             QTest::mouseClick(button(dialog, "Fermer"), Qt::LeftButton);
         }},
    };
    const int id = addRow(145500000);
    addRow(150100000);
    for (const auto& c : cases) {
        // Each case gets a new, active dialog.
        auto dialog = openActive(0);
        QLineEdit* editor = doubleClick(*dialog, 0, c.column);
        ASSERT_NE(editor, nullptr) << c.what;
        EXPECT_EQ(editor->text(), "") << c.what;
        // Waits for focus, so that the key presses reach the editor.
        ASSERT_TRUE(waitFor([&] { return editor->hasFocus(); })) << c.what;
        c.leave(*dialog, editor);
        ASSERT_TRUE(closed(editor)) << c.what;
        EXPECT_EQ(storedRow(id), QString("145500000/M/c")) << c.what;
        // The cell shows its stored value again, not the editor's empty text.
        EXPECT_EQ(cell(*dialog, 0, c.column), QString(c.column == 2 ? "M" : "c")) << c.what;
    }

    auto dialog = openActive(0);
    // The label, then the comment, is typed and committed with Enter. Both are stored.
    for (int column : {2, 4}) {
        QLineEdit* editor = doubleClick(*dialog, 0, column);
        ASSERT_NE(editor, nullptr) << column;
        QTest::keyClicks(editor, column == 2 ? "F4ABC" : "relais");
        QTest::keyClick(editor, Qt::Key_Return);
        ASSERT_TRUE(closed(editor)) << column;
    }
    EXPECT_EQ(storedRow(id), QString("145500000/F4ABC/relais"));
    EXPECT_EQ(cell(*dialog, 0, 2), QString("F4ABC"));
}

// A read-only personal database: every edit and the delete are refused; the user
// is told, and the table shows the row as the database keeps it.
TEST_F(MemoryManagementWindowTest, ChangesTheDatabaseRefusesAreToldAndTheTableKeepsTheStoredRow)
{
    const int id = addRow(145500000);
    // From here on every write to the database is refused.
    db->makeReadOnly();
    auto dialog = openActive(0);
    const struct
    {
        const char* what;
        int column;
        const char* typed;
        const char* shown;
    } edits[] = {{"frequency", 1, "150.0", "145.500"}, {"label", 2, "F4ABC", "M"}, {"comment", 4, "relais", "c"}};
    for (const auto& c : edits) {
        ModalResponder responder;
        responder.press(QMessageBox::Ok);
        QLineEdit* editor = doubleClick(*dialog, 0, c.column);
        ASSERT_NE(editor, nullptr) << c.what;
        QTest::keyClicks(editor, c.typed);
        QTest::keyClick(editor, Qt::Key_Return);
        ASSERT_TRUE(closed(editor)) << c.what;
        // Waits for the error message and for it to close, so that the next edit does not meet an
        // open modal box.
        ASSERT_TRUE(waitFor([&] { return !responder.seen().empty() && QApplication::activeModalWidget() == nullptr; }))
            << c.what;
        EXPECT_EQ(responder.seen()[0].title, "Tarnx") << c.what;
        EXPECT_TRUE(responder.seen()[0].text.contains("145.500 MHz")) << c.what;
        EXPECT_EQ(cell(*dialog, 0, c.column), QString(c.shown)) << c.what;
    }
    EXPECT_EQ(storedRow(id), QString("145500000/M/c"));

    selectRow(*dialog, 0);
    ModalResponder responder;
    // The first answer confirms the delete. The second closes the error message that the refused
    // delete brings.
    responder.press(QMessageBox::Yes).press(QMessageBox::Ok);
    QTest::mouseClick(button(*dialog, "-"), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return responder.seen().size() == 2; }));
    EXPECT_TRUE(responder.seen()[1].text.contains("145.500 MHz"));
    EXPECT_EQ(responder.unexpected(), 0);
    // The refused delete keeps the row listed and still selected.
    EXPECT_EQ(dialog->memoryTable()->memoryModel()->rowCount(), 1);
    EXPECT_NE(dialog->selectedMemory(), nullptr);
    EXPECT_EQ(storedRow(id), QString("145500000/M/c"));
}
