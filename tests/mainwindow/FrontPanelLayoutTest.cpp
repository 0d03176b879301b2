// The window as the constructor builds it, before any engine: the settings it
// writes back, its tabs, user action buttons and sliders.
#include "WindowFixture.h"

#include "DebugCapture.h"
#include "core/ProgramSettings.h"
#include "mainwindow/FrontPanel.h"
#include "ui/widgets/zxSlider.h"

#include <QDir>
#include <QFile>
#include <QGridLayout>
#include <QPushButton>
#include <QTabWidget>

namespace {

// The fixture adds nothing to WindowFixture; it only names this group of tests.
class FrontPanelLayout : public WindowFixture
{
};

} // namespace

TEST_F(FrontPanelLayout, FreshSettingsGetEmptyActionsAndADisabledAccessoryLink)
{
    FrontPanel window;
    // Settings are opened only after the window is built, so what is read back is what the
    // constructor wrote: a key for each ACTION_n from 1 to UserButtonCount, and an empty TEXT_n
    // for each.
    std::unique_ptr<QSettings> settings = ProgramSettings::open();
    for (int n = 1; n <= FrontPanel::UserButtonCount; ++n) {
        EXPECT_TRUE(settings->contains("Interface/ACTION_" + QString::number(n)));
        EXPECT_EQ(settings->value("Interface/TEXT_" + QString::number(n)).toString(), QString());
    }
    // The accessory switch reads back as the string "0", and with no action set the window makes
    // no user button area at all.
    EXPECT_EQ(settings->value("Accessories/enable_accessories").toString(), "0");
    EXPECT_EQ(window.userButtonArea(), nullptr);
}

TEST_F(FrontPanelLayout, TabsFollowTheIndicatorCount)
{
    {
        // The inner scope destroys this window before the indicator settings change, so the second
        // window is built from the new values.
        FrontPanel window;
        EXPECT_EQ(tabTitles(window), (QStringList{"RX A", "RX B", "Scan", "Carte", "timeDomain", "Chat"}));
    }
    setting("Indicators", "count", 1);
    setting("Indicators", "I0_Name", "swr");
    FrontPanel window;
    // One indicator adds the "Indicateurs" tab between "Carte" and "timeDomain".
    EXPECT_EQ(tabTitles(window),
              (QStringList{"RX A", "RX B", "Scan", "Carte", "Indicateurs", "timeDomain", "Chat"}));
}

TEST_F(FrontPanelLayout, UserButtonsSitThreeToARowInTheirOwnCells)
{
    const struct
    {
        int n;
        QString text;
        QString caption;
        int row;
        int column;
    } cases[] = {{2, "", "2", 0, 1}, {4, "Scan", "Scan", 1, 0}};
    for (const auto& c : cases) {
        setting("Interface", "ACTION_" + QString::number(c.n), "orvex.print(1)");
        setting("Interface", "TEXT_" + QString::number(c.n), c.text);
    }
    // A caption without an action makes no button and stays as written.
    setting("Interface", "TEXT_5", "orphan");

    FrontPanel window;
    ASSERT_NE(window.userButtonArea(), nullptr);
    auto* grid = qobject_cast<QGridLayout*>(window.userButtonArea()->layout());
    ASSERT_NE(grid, nullptr);
    // Only the two numbers with an action make a button; TEXT_5 alone adds none.
    EXPECT_EQ(window.userButtonArea()->findChildren<QPushButton*>().size(), 2);
    for (const auto& c : cases) {
        QLayoutItem* item = grid->itemAtPosition(c.row, c.column);
        ASSERT_NE(item, nullptr) << c.n;
        auto* button = qobject_cast<QPushButton*>(item->widget());
        ASSERT_NE(button, nullptr) << c.n;
        EXPECT_EQ(button->text(), c.caption);
    }
    EXPECT_EQ(ProgramSettings::open()->value("Interface/TEXT_5").toString(), "orphan");
}

// A settings file as users write it: a '#' comment, actions with the quotes,
// commas and ';' of script source, an accented caption with a comma, and a
// comment after the accessory switch. The buttons are the ones written, the
// switch is read as its number, and a start and close keep every line.
TEST_F(FrontPanelLayout, AHandWrittenFileIsShownAndKeptLineForLine)
{
    // Buttons 4 and 5 have empty actions, so only three buttons are expected: the accented caption
    // and the number captions "2" and "3".
    const QByteArray actions = "ACTION_1=orvex.setDemodulator('USB', 300, 2700)\n"
                               "TEXT_1=Écoute 2,7 kHz\n"
                               "ACTION_2=orvex.alert(\"Bonjour\")\n"
                               "TEXT_2=\n"
                               "ACTION_3=orvex.waitFor(1); orvex.alert('fin')\n"
                               "TEXT_3=\n"
                               "ACTION_4=\nTEXT_4=\nACTION_5=\nTEXT_5=\n";
    // Empty entries for buttons 1 to 3 come first; the expected captions show that the later
    // [Interface] block is the one used.
    const QByteArray placeholders = "ACTION_1=\nTEXT_1=\nACTION_2=\nTEXT_2=\nACTION_3=\nTEXT_3=\n";
    const struct
    {
        const char* what;
        QByteArray file;
        bool crlf;
        bool linked;
    } cases[] = {
        {"a '#' line first",
         "# réglages à la main\n[Interface]\n" + actions +
             "\n[Accessories]\nenable_accessories=1 ; relié au rotor\n",
         false, true},
        {"CRLF",
         "# réglages à la main\n[Interface]\n" + actions +
             "\n[Accessories]\nenable_accessories=0 ; pas de rotor\n",
         true, false},
        {"a block pasted below the placeholders",
         "; mes boutons\n[Interface]\n" + placeholders + "\n[Interface]\n" + actions, false, false},
    };
    const QString path = ProgramSettings::open()->fileName();
    QFile conf(path);
    ASSERT_TRUE(conf.open(QIODevice::ReadOnly));
    // The file the fixture's run already wrote is appended after each hand-written part, so every
    // other key the window reads is still present.
    const QByteArray programWritten = conf.readAll();
    conf.close();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempWorkDir own; // a file of its own: Qt keeps what it read of a file for later objects
        QByteArray handWritten = c.file;
        if (c.crlf)
            handWritten.replace("\n", "\r\n");
        QDir().mkpath(own.file("conf"));
        QFile file(own.file("conf/vantor-sdr.conf"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(handWritten + (c.crlf ? "\r\n" : "\n") + programWritten);
        file.close();
        {
            FrontPanel window;
            ASSERT_NE(window.userButtonArea(), nullptr);
            QStringList captions;
            for (QPushButton* button : window.userButtonArea()->findChildren<QPushButton*>())
                captions << button->text();
            captions.sort();
            EXPECT_EQ(captions, (QStringList{"2", "3", "Écoute 2,7 kHz"}));
            // Only the first case links an accessory: its switch reads as 1 even with the "; relié
            // au rotor" comment after the value.
            EXPECT_EQ(window.accessoryLink() != nullptr, c.linked);
        }
        // The window's scope has ended, so anything it writes at close is already in the file; the
        // hand-written bytes must still open the file unchanged.
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray after = file.readAll();
        EXPECT_TRUE(after.startsWith(handWritten)) << after.toStdString();
    }
}

TEST_F(FrontPanelLayout, SlidersStartWhereTheEngineExpectsThem)
{
    FrontPanel window;
    const struct
    {
        zxSlider* slider;
        double value;
    } cases[] = {{window.balanceSlider(), 0},
                 {window.squelchSliderA(), -110},
                 {window.squelchSliderB(), -110},
                 {window.volumeSlider(), 30}};
    // The sliders are read right after construction with no engine attached, so these are the
    // constructor's own starting values, compared exactly.
    for (const auto& c : cases)
        EXPECT_EQ(c.slider->value(), c.value);
}

TEST_F(FrontPanelLayout, ClosingWithoutAnEngineReleasesNothing)
{
    DebugCapture debug;
    {
        // The window is built and destroyed inside the capture's lifetime, so its closing message
        // is caught; with no engine, no NCO key for channel 0 reaches the board.
        FrontPanel window;
    }
    EXPECT_TRUE(debug.contains("Application closing"));
    EXPECT_FALSE(board()->contains(BoardSettings::channelKey(0, BoardSettings::ChannelNco)));
}
