// The program as a user runs it: the real executable on a private X server,
// the synthetic receiver chosen in the selection dialog, RX A switched on in
// AM and tuned with the frequency entry onto the AM carrier, whose 1 kHz tone
// must come out of the sound card (the test null sink), an MP3 recording, one
// step up by the step shown, RX A switched to USB and the "timeDomain" tab
// opened, and the window closed: exit code 0 (a leak or a use of freed memory
// would make the sanitized program's code another), the board file written,
// nothing left running. A user button whose script alerts in a loop, or starts
// a program that does not exist in a loop, leaves the program closable. A
// recording played with the play button ends when RX A is switched off, live
// reception comes back, and a close in the middle of a playback keeps the
// receiver's own centre for the next start. The close ends the program at once
// whatever name lookups are pending.
#include "DrivenProgram.h"
#include "SoundCapture.h"
#include "TempWorkDir.h"
#include "ToneAnalysis.h"
#include "WaitFor.h"
#include "X11Session.h"
#include "tests/engine/RawRfTestFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <gtest/gtest.h>

#include <iostream>

namespace {

// Generous bounds: the sanitized program on a loaded machine.
constexpr int ShowTimeoutMs = 90000;
constexpr int ActionTimeoutMs = 60000;

class ProgramEndToEnd : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(x.running()) << "no X server";
        ASSERT_TRUE(program.install(TARNX_EXECUTABLE, fixturesDir() + "/EXTSDR_Synthetic.dll"));
    }

    // A failure explains itself: the program's log, and a picture of the
    // screen as it was (kept beside the test program; the folder goes).
    void TearDown() override
    {
        if (!HasFailure())
            return;
        std::cout << "---- the program's log ----\n"
                  << program.log().toStdString() << "---- end of the program's log ----" << std::endl;
        const QString picture = QCoreApplication::applicationDirPath() + "/ProgramEndToEnd." +
                                ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".png";
        if (x.running() && x.screenshotOfScreen().save(picture))
            std::cout << "the screen at the failure: " << picture.toStdString() << std::endl;
    }

    // Starts the program and chooses the first receiver: its main window, or 0
    // (with the step that never came reported) when it did not show.
    qulonglong openMainWindow()
    {
        if (!program.start()) {
            ADD_FAILURE() << "the program did not start";
            return 0;
        }
        const qulonglong dialog = program.waitForSelection(ShowTimeoutMs);
        if (dialog == 0) {
            ADD_FAILURE() << "the receiver selection never showed";
            return 0;
        }
        program.chooseFirstReceiver(dialog);
        const qulonglong window = program.waitForMainWindow(ShowTimeoutMs);
        if (window == 0)
            ADD_FAILURE() << "the main window never showed its controls";
        return window;
    }

    QString boardFile() const
    {
        const QStringList boards = QDir(work.file("conf")).entryList({"tnrx_*.conf"}, QDir::Files);
        return boards.isEmpty() ? QString() : work.file("conf/" + boards.first());
    }

    TempWorkDir work;
    X11Session x;
    DrivenProgram program{x, work.path()};
};

// Listens to the sink until the last half second holds a clear tone at hz.
bool waitForTone(SoundCapture& sound, double hz, int timeoutMs)
{
    std::vector<float> heard;
    return waitFor(
        [&] {
            const std::vector<float> fresh = sound.takeNew().left;
            heard.insert(heard.end(), fresh.begin(), fresh.end());
            const long window = 24000;
            if (long(heard.size()) < window)
                return false;
            heard.erase(heard.begin(), heard.end() - window);
            const double tone = tone::toneAmplitude(heard, 48000, hz);
            const double elsewhere = tone::toneAmplitude(heard, 48000, hz * 1.37);
            return tone > 0.01 && tone > 10 * elsewhere;
        },
        timeoutMs);
}

} // namespace

TEST_F(ProgramEndToEnd, QuittingFromTheSelectionEndsWithCodeZeroAndWritesNoBoardFile)
{
    ASSERT_TRUE(program.start());
    const qulonglong dialog = program.waitForSelection(ShowTimeoutMs);
    ASSERT_NE(dialog, 0u) << "the receiver selection never showed";
    program.quitFromSelection(dialog);
    ASSERT_TRUE(program.exitsWithin(ActionTimeoutMs));
    EXPECT_EQ(program.process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.process().exitCode(), 0);
    EXPECT_TRUE(boardFile().isEmpty());
}

// A name server that stops answering (here a resolver that holds every lookup
// of a name under ".unanswered.test", preloaded into the program): the
// program ends right after its window closes, whatever lookups are still
// pending (the version check's, started with the window).
TEST_F(ProgramEndToEnd, TheCloseEndsTheProgramWhateverNameLookupsArePending)
{
    {
        QSettings settings(program.file("conf/vantor-sdr.conf"), QSettings::IniFormat);
        settings.setValue("Version/download_host", "version.unanswered.test");
    }
    const QString lookupPending = work.file("lookup-pending");
    program.preload(fixturesDir() + "/libUnansweredResolver.so");
    program.setEnvironment("UNANSWERED_RESOLVER_MARK", lookupPending);
    const qulonglong window = openMainWindow();
    ASSERT_NE(window, 0u);
    ASSERT_TRUE(waitFor([&] { return QFile::exists(lookupPending); }, ShowTimeoutMs))
        << "the version check's lookup never began";

    ASSERT_TRUE(x.requestClose(window));
    ASSERT_TRUE(program.exitsWithin(ActionTimeoutMs)) << "the program waited for the name lookup";
    EXPECT_EQ(program.process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.process().exitCode(), 0);
}

TEST_F(ProgramEndToEnd, ListensRecordsAndClosesAsAUserWould)
{
    SoundCapture sound;
    ASSERT_TRUE(sound.start()) << "no PulseAudio null sink (source scripts/pulse-null-sink.sh)";
    const qulonglong window = openMainWindow();
    ASSERT_NE(window, 0u);

    // RX A on; the engine starts receiving. Every control is found on the
    // window as it is at the time: its layout may settle while it runs.
    x.click(window, program.picture().receiverOnOff());
    ASSERT_TRUE(program.waitForLog("Controller::run() local_context[0].rx_samplerate=", ActionTimeoutMs))
        << "reception never started";
    // AM, from the key map, whichever control holds the focus.
    x.key("a");
    ASSERT_TRUE(program.waitForPicture(
        [](const MainWindowPicture& shown) { return shown.modeLit(MainWindowPicture::AM); }, ActionTimeoutMs))
        << "AM never lit";
    // Tuned onto the AM carrier, 20 kHz above the centre (the receiver starts
    // in the middle of its range, 895 MHz): the pointer on the entry, the
    // cursor to its first digit, the frequency typed in tens of hertz.
    x.movePointer(window, program.picture().frequencyEntry());
    x.key("Home");
    x.type("0089502000");
    EXPECT_TRUE(waitForTone(sound, 1000.0, ActionTimeoutMs))
        << "the 1 kHz tone of the AM carrier was not heard";
    // scripts/screenshot.sh asks for the picture of the receiving window shown in the README.
    const QString picture = qEnvironmentVariable("TARNX_SCREENSHOT");
    if (!picture.isEmpty())
        x.screenshot(window).save(picture);

    x.click(window, program.picture().mp3Button());
    EXPECT_TRUE(waitFor(
        [&] {
            const QFileInfoList mp3 = QDir(work.file("record")).entryInfoList({"*.mp3"}, QDir::Files);
            return !mp3.isEmpty() && mp3.first().size() > 8000;
        },
        ActionTimeoutMs))
        << "no MP3 recording grew";

    // One step up, as the keyboard's "+" does: by the "1 KHz" the step box shows.
    x.key("plus");

    // Another mode, and the time-domain view, which follows RX A's demodulator:
    // the close must leave no view holding a demodulator that went with its panel.
    x.key("u");
    ASSERT_TRUE(program.waitForPicture(
        [](const MainWindowPicture& shown) { return shown.modeLit(MainWindowPicture::USB); },
        ActionTimeoutMs))
        << "USB never lit";
    // The wheel over the tab bar steps from "RX A" past "RX B", "Scan" and "Carte".
    x.wheelDown(window, program.picture().firstTab(), 4);
    ASSERT_TRUE(program.waitForPicture([](const MainWindowPicture& shown) { return shown.timeDomainShown(); },
                                       ActionTimeoutMs))
        << "the timeDomain tab never showed";

    ASSERT_TRUE(x.requestClose(window));
    ASSERT_TRUE(program.exitsWithin(ActionTimeoutMs)) << "the program did not end after its window closed";
    sound.stop();
    EXPECT_EQ(program.process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.process().exitCode(), 0);

    const QStringList mp3 = QDir(work.file("record")).entryList({"*.mp3"}, QDir::Files);
    ASSERT_EQ(mp3.size(), 1);
    EXPECT_TRUE(mp3.first().startsWith("RX_895.020_")) << mp3.first().toStdString();
    const QString board = boardFile();
    ASSERT_FALSE(board.isEmpty()) << "no board file";
    QSettings file(board, QSettings::IniFormat);
    EXPECT_EQ(file.value("Preferences/Channel_0_NCO").toInt(), 21000) << "20 kHz typed, then one 1 kHz step";
    EXPECT_EQ(file.value("Preferences/Channel_0_Mod").toString(), "USB");
}

namespace {

// A script behind a user button that asks for boxes in a loop, as a new user
// may write one.
struct BoxLoop
{
    const char* what;
    const char* script;
    const char* logged; // the log line of each request once its boxes go there
};

void PrintTo(const BoxLoop& c, std::ostream* os)
{
    *os << c.what;
}

class ProgramBoxLoop : public ProgramEndToEnd, public ::testing::WithParamInterface<BoxLoop>
{
};

} // namespace

// The user presses the button. The boxes are modal: while one is open the main
// window takes no close. Once ten boxes of the script are open, its later
// requests go to the log; the user closes the boxes, the newest again and
// again, none comes back, and closing the window ends the program as usual.
TEST_P(ProgramBoxLoop, AScriptThatAsksForBoxesInALoopLeavesTheProgramClosable)
{
    constexpr int BoxBound = 10;
    QFile script(work.file("boucle.js"));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write(GetParam().script);
    script.close();
    ASSERT_TRUE(QDir(work.path()).mkpath("conf"));
    {
        QSettings settings(work.file("conf/vantor-sdr.conf"), QSettings::IniFormat);
        settings.setValue("Interface/ACTION_1", script.fileName());
        // Its caption gives the button the key Alt+B.
        settings.setValue("Interface/TEXT_1", "&Boucle");
    }

    const qulonglong window = openMainWindow();
    ASSERT_NE(window, 0u);

    const QString boxName = "^Orvex$";
    x.key("alt+b");
    ASSERT_TRUE(waitFor([&] { return x.windows(boxName).size() >= BoxBound; }, ActionTimeoutMs))
        << "the script's boxes never showed";

    // The user closes the boxes, the one on top first: the others, blocked by
    // it, take no close; each turn closes one.
    int closed = 0;
    for (QList<qulonglong> open = x.windows(boxName); !open.isEmpty() && closed <= BoxBound;
         open = x.windows(boxName)) {
        for (qulonglong box : open)
            x.requestClose(box);
        ASSERT_TRUE(waitFor([&] { return x.windows(boxName).size() < open.size(); }, ActionTimeoutMs))
            << "the open boxes never became fewer";
        closed += open.size() - x.windows(boxName).size();
    }
    EXPECT_EQ(closed, BoxBound);

    // The loop goes on, into the log, and opens no box.
    const QString logged = GetParam().logged;
    const int loggedWhenClosed = program.log().count(logged);
    ASSERT_TRUE(
        waitFor([&] { return program.log().count(logged) >= loggedWhenClosed + 20; }, ActionTimeoutMs))
        << "the script's requests stopped reaching the log";
    EXPECT_TRUE(x.windows(boxName).isEmpty());
    EXPECT_EQ(
        program.log().count("boxes open, the later alerts and failed commands of script 1 go to the log"), 1);

    ASSERT_TRUE(x.requestClose(window));
    ASSERT_TRUE(program.exitsWithin(ActionTimeoutMs)) << "the program did not end after its window closed";
    EXPECT_EQ(program.process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.process().exitCode(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, ProgramBoxLoop,
    ::testing::Values(
        // It first starts a program that does not exist: that box is the script's too.
        BoxLoop{"alerts",
                "orvex.exec(\"/no/such/program\");\n"
                "var i = 0; while (true) { orvex.alert(\"alerte \" + i); i++; orvex.waitFor(5); }\n",
                "alert of script 1: alerte "},
        // A monitor that starts a helper every 200 ms, with a typo in its path.
        BoxLoop{"failed_commands", "while (true) { orvex.exec(\"/no/such/program\"); orvex.waitFor(200); }\n",
                "command of script 1 did not start: /no/such/program"}),
    [](const ::testing::TestParamInfo<BoxLoop>& info) { return std::string(info.param.what); });

// A recording made elsewhere (around 894.5 MHz; the synthetic receiver is at
// 895 MHz) played as a user plays it, with the play button and its file
// dialog: switching RX A off ends the playback, and "Marche" then receives
// live; a close in the middle of a playback leaves the receiver's own centre in
// the board file, where the next start tunes the receiver.
TEST_F(ProgramEndToEnd, RxAOffEndsAPlaybackAndACloseDuringOneKeepsTheLiveCentre)
{
    // A minute at 48000 samples per second: longer than the test plays it.
    const QString recording = work.file("record/elsewhere.orvex");
    QByteArray bytes;
    for (int b = 0; b < 600; ++b)
        bytes += rampBlock(rawHeader(4800, 48000.0f, 894500000.0));
    writeFile(recording, bytes);

    const qulonglong window = openMainWindow();
    ASSERT_NE(window, 0u);
    const auto playing = [](bool lit) {
        return [lit](const MainWindowPicture& shown) {
            return !shown.playButton().isNull() && shown.playLit() == lit;
        };
    };
    // Plays the recording until the frequency entry shows its centre.
    const auto play = [&] {
        const MainWindowPicture before = program.picture();
        x.click(window, before.playButton());
        const qulonglong dialog = x.waitForWindow("Fichier", ActionTimeoutMs);
        ASSERT_NE(dialog, 0u) << "the file dialog never showed";
        x.focus(dialog);
        x.type(recording);
        x.key("Return");
        ASSERT_TRUE(program.waitForPicture(
            [&](const MainWindowPicture& shown) {
                return playing(true)(shown) && shown.changedAround(shown.frequencyEntry(), before.image());
            },
            ActionTimeoutMs))
            << "the recording never played";
    };

    // The playback switches RX A on; RX A's button switches it off.
    play();
    x.click(window, program.picture().receiverOnOff());
    ASSERT_TRUE(program.waitForPicture(playing(false), ActionTimeoutMs)) << "the playback did not end";
    const QString liveStart = "Controller::run() local_context[0].rx_samplerate=";
    EXPECT_EQ(program.log().count(liveStart), 0);
    x.click(window, program.picture().receiverOnOff());
    ASSERT_TRUE(program.waitForLog(liveStart, ActionTimeoutMs)) << "live reception never started";
    x.click(window, program.picture().receiverOnOff());

    // Closed while a recording plays.
    play();
    ASSERT_TRUE(x.requestClose(window));
    ASSERT_TRUE(program.exitsWithin(ActionTimeoutMs)) << "the program did not end after its window closed";
    EXPECT_EQ(program.process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.process().exitCode(), 0);
    const QString board = boardFile();
    ASSERT_FALSE(board.isEmpty()) << "no board file";
    QSettings file(board, QSettings::IniFormat);
    EXPECT_EQ(file.value("Preferences/board_center_freq").toLongLong(), 895000000);
}
