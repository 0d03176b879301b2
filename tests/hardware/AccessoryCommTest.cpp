// The accessory link on a pseudo-terminal behind "dosdevices/com1", attached
// to an engine on the engine tests' receiver: what the accessory's messages do,
// what the link sends back (also during a playback), its settings and a
// vanished device.
#include "hardware/accessory/AccessoryComm.h"

#include "core/AntennaSystem.h"
#include "core/ProgramSettings.h"
#include "core/QLogger.h"
#include "engine/Controller.h"
#include "engine/FrequencyConverter.h"
#include "engine/board/BoardSettings.h"
#include "ControllerTestReceiver.h"
#include "HeldPlayback.h"
#include "engine/record/SDRFileReader.h"
#include "platform/Pace.h"

#include "ProgramLog.h"
#include "PtyPort.h"
#include "TempWorkDir.h"
#include "ThreadGate.h"
#include "WaitFor.h"

#include <QElapsedTimer>
#include <QFile>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSettings>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace {

using Request = std::tuple<QString, int, int>;
using Values = std::vector<std::pair<QString, QVariant>>;

constexpr qint64 Centre = 145000000;

void writeAccessorySettings(const Values& values)
{
    auto settings = ProgramSettings::open();
    settings->beginGroup(QStringLiteral("Accessories"));
    for (const auto& value : values)
        settings->setValue(value.first, value.second);
}

std::string received(const PtyPort& pty, size_t count)
{
    const std::vector<unsigned char> bytes = pty.receive(count);
    return std::string(bytes.begin(), bytes.end());
}

// What the accessory is told, serving events, until it has been told expected
// (or the wait bound ran out).
std::string toldUntil(const PtyPort& pty, const std::string& expected)
{
    std::string text;
    waitFor([&] {
        text += pty.readNow();
        return text.find(expected) != std::string::npos;
    });
    return text;
}

// An engine on a receiver at 145 MHz (2.048 MS/s), its thread not started.
class EngineFixture : public ::testing::Test
{
protected:
    void attachEngine()
    {
        ProgramLog::capture();
        // A known centre in the board file, so attaching does not move the receiver.
        BoardSettings::open(QStringLiteral("EngineTestReceiver"))->setValue(BoardSettings::KeyCenter, Centre);
        receiver.maxCentre = 50000000000;
        engine.setReceiverHardware(&receiver);
        AntennaSystem::instance()->setAzimuth(0);
    }

    static bool azimuthIs(float degrees)
    {
        return waitFor([&] { return AntennaSystem::instance()->getAzimuth() == degrees; });
    }

    TempWorkDir dir;
    ControllerTestReceiver receiver{2048000, Centre};
    Controller engine{QStringLiteral("no such sound device")};
};

// The link on COM1 at 38400 bauds, 360 rotor steps per turn, its thread running.
class AccessoryLink : public EngineFixture
{
protected:
    void SetUp() override
    {
        attachEngine();
        ASSERT_TRUE(pty.ok());
        writeAccessorySettings({{"comm_port", 1}, {"bauds", 38400}, {"rotor_resolution", 360}});
        link = std::make_unique<AccessoryComm>();
        QObject::connect(link.get(), &AccessoryComm::request, &requestsProbe,
                         [this](QString s, int arg, int value) { requests.emplace_back(s, arg, value); });
        link->setController(&engine);
        link->loadSettings();
        ASSERT_TRUE(link->isRunning());
    }

    // Makes the accessory speak and waits until the link has taken it and
    // been through an idle pass.
    void speakAndSettle(float azimuth)
    {
        pty.sendText("<R" + std::to_string(int(azimuth)) + ">\r");
        ASSERT_TRUE(azimuthIs(azimuth));
    }

    PtyPort pty{0};
    QObject requestsProbe; // receives the link thread's requests in the test thread
    std::vector<Request> requests;
    std::unique_ptr<AccessoryComm> link;
};

} // namespace

TEST_F(AccessoryLink, ReceivedMessagesTurnTheAntennaTuneAndRequest)
{
    pty.sendText("<R180>\r");
    EXPECT_TRUE(azimuthIs(180));

    pty.sendText("<F145500000;>");
    EXPECT_TRUE(waitFor([&] { return engine.getRxOffset(0) == 500000; }));

    pty.sendText("<S-1000>\n<I3:75>\n<I4>\n");
    ASSERT_TRUE(waitFor([&] { return requests.size() == 3; }));
    EXPECT_EQ(requests, (std::vector<Request>{Request{"FRQ", -1000, 0}, Request{"INDICATOR", 3, 75},
                                              Request{"INDICATOR", 4, 0}}));

    // Two rotor messages back to back: the second is kept.
    pty.sendText("<R90><R270>\r");
    EXPECT_TRUE(azimuthIs(270));
}

TEST_F(AccessoryLink, AFrequencyFarFromTheCentreRetunesTheReceiver)
{
    // 2.5 GHz is further from 145 MHz than an int reaches.
    pty.sendText("<F2500000000;>");
    EXPECT_TRUE(waitFor([&] { return receiver.getRxCenterFreq() == 2500000000; }));
    EXPECT_EQ(receiver.getRxCenterFreq() + engine.getRxOffset(0), 2500000000);
}

TEST_F(AccessoryLink, RxAFrequencyIsSentInTensOfHertzOnceTheAccessorySpoke)
{
    speakAndSettle(45);
    engine.setAbsoluteRxFreq(145500000, 0);
    EXPECT_EQ(received(pty, 11), "<F14550000>");

    // Beyond what 32 bits hold in tens of hertz.
    link->SLOT_ChannelizerIsRetuned(47000000000, 1234.9f, 0);
    EXPECT_EQ(received(pty, 13), "<F4700000123>");
}

TEST_F(AccessoryLink, NothingIsSentForRetunesThatAreNotRxAs)
{
    struct Case
    {
        const char* name;
        bool spoken;
        int channel;
    };
    float azimuth = 10;
    for (const Case& c : {Case{"before the accessory spoke", false, 0}, Case{"RX B's retune", true, 1}}) {
        if (c.spoken)
            speakAndSettle(azimuth += 10);
        link->SLOT_ChannelizerIsRetuned(Centre, 100000, c.channel);
        // An idle pass that would have sent it.
        speakAndSettle(azimuth += 10);
        link->SLOT_ChannelizerIsRetuned(Centre, 200000, 0);
        EXPECT_EQ(received(pty, 11), "<F14520000>") << c.name;
    }
}

// Two frequencies in one read: the second is measured from where the first
// put the receiver, though the report of that retune still waits in the queue
// of the thread the link object lives in.
TEST_F(AccessoryLink, FrequenciesOfOneReadEachTuneFromTheCentreOfTheirMoment)
{
    // 146.1 MHz is beyond half the rate from 145 MHz: the receiver moves there;
    // 146.101 MHz is then 1 kHz beside its centre.
    pty.sendText("<F146100000;><F146101000;><R90>\r");
    // The rotor is applied after the read: both frequencies are, and no report was served.
    ASSERT_TRUE(waitWithoutServing([] { return AntennaSystem::instance()->getAzimuth() == 90.0f; }));
    EXPECT_EQ(receiver.getRxCenterFreq() + engine.getRxOffset(0), 146101000);

    const std::string told = toldUntil(pty, "<F14610100>");
    EXPECT_NE(told.find("<F14610100>"), std::string::npos) << told;
    EXPECT_EQ(told.find("<F147"), std::string::npos) << told;
}

TEST_F(AccessoryLink, AConverterMapsBothWays)
{
    // A down-converter: radio 10.3 to 10.5 GHz through a 10.224 GHz oscillator.
    FrequencyConverter converter;
    converter.set(10224000000, 10300000000, 10500000000);
    receiver.frequencyConverter = &converter;
    struct Case
    {
        const char* what;
        qint64 centre; // radio frequency the receiver is tuned to first
        const char* sent;
        int offset;
        const char* told;
    };
    const Case cases[] = {
        // The accessory speaks in receiver frequencies: 144.5 MHz is 10.3685 GHz at the radio.
        {"inside the converter's range", 10368000000, "<F144500000;>", 500000, "<F14450000>"},
        // 276.4 MHz is 10.5004 GHz, beside a centre at the top of the range: RX A
        // is there, beyond the range the converter takes as a centre.
        {"beyond the top of the converter's range", 10499600000, "<F276400000;>", 800000, "<F27640000>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(engine.setAbsoluteRxFreq(c.centre, 0), 1);
        pty.sendText(c.sent);
        EXPECT_TRUE(waitFor([&] { return engine.getRxOffset(0) == c.offset; }));
        EXPECT_EQ(receiver.getRxCenterFreq(), c.centre);
        // The retune it caused goes back the same way.
        const std::string told = toldUntil(pty, c.told);
        EXPECT_NE(told.find(c.told), std::string::npos) << told;
    }
    receiver.frequencyConverter = nullptr;
}

// While a recording plays, RX A listens in the recording's band: the accessory
// is told RX A's frequency there in its own scale, as the converter shifts it,
// also when the recording's centre lies outside the range of centres the live
// receiver takes through the converter.
TEST_F(AccessoryLink, DuringAPlaybackRxAsFrequencyIsToldInTheAccessorysScale)
{
    // A down-converter: radio 10.3 to 10.5 GHz through a 10.224 GHz oscillator.
    FrequencyConverter converter;
    converter.set(10224000000, 10300000000, 10500000000);
    receiver.frequencyConverter = &converter;
    const auto detach = qScopeGuard([&] { receiver.frequencyConverter = nullptr; });
    QSemaphore blocks;
    engine.rfReader->setClock(std::make_unique<SteppedPlaybackClock>(blocks));
    engine.startEngine();
    const auto stopEngine = qScopeGuard([&] { engine.shutdown(); }); // before the player's permits go
    speakAndSettle(30);
    const struct
    {
        const char* what;
        qint64 recorded;     // the recording's centre, a radio frequency
        const char* atStart; // RX A at the centre, as the playback starts
        const char* moved;   // RX A 500 kHz above it
    } cases[] = {
        {"made through the converter", 10368000000, "<F14400000>", "<F14450000>"},
        {"made just below the converter's range", 10299500000, "<F7550000>", "<F7600000>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writeRecording(dir.file("elsewhere.orvex"), 8, 16384, 2048000.0f, double(c.recorded));
        ASSERT_TRUE(engine.playRFFile(dir.file("elsewhere.orvex")));
        std::string told = toldUntil(pty, c.atStart);
        EXPECT_NE(told.find(c.atStart), std::string::npos) << told;
        ASSERT_EQ(engine.setRxOffset(500000, 0), 1);
        told = toldUntil(pty, c.moved);
        EXPECT_NE(told.find(c.moved), std::string::npos) << told;
        engine.stopRFPlayback();
        ASSERT_TRUE(waitFor([&] { return engine.engineState() == 0 && !engine.rfReader->isRunning(); }));
    }
}

TEST_F(AccessoryLink, AVanishedDeviceEndsTheLinkAndTheProgramGoesOn)
{
    speakAndSettle(60);
    pty.hangUp();
    EXPECT_TRUE(waitFor([&] { return link->isFinished(); }));
    EXPECT_TRUE(
        ProgramLog::text().contains("AccessoryComm::run() the accessory device on COM1 is gone, the link stops"));
    engine.setAbsoluteRxFreq(145600000, 0);
    EXPECT_EQ(receiver.getRxCenterFreq() + engine.getRxOffset(0), 145600000);
}

TEST_F(AccessoryLink, StopEndsTheThreadOnAnIdlePortAndStartThreadResumesTheLink)
{
    link->stop();
    EXPECT_TRUE(link->isFinished());

    link->startThread();
    link->startThread(); // a second call while it runs changes nothing
    ASSERT_TRUE(link->isRunning());
    speakAndSettle(120);
}

// A link thread held in a call that does not come back (here the window's
// slot for a step, connected directly) is waited for only so long, and said
// so; once the call comes back, the thread ends.
TEST_F(AccessoryLink, AStopWaitsOnlySoLongForAThreadHeldInACall)
{
    // Connected while the link is stopped: the link thread reads the connection.
    ASSERT_TRUE(link->stop());
    ThreadGate gate;
    QObject::connect(
        link.get(), &AccessoryComm::request, &requestsProbe, [&gate] { gate.pass(); }, Qt::DirectConnection);
    link->startThread();
    pty.sendText("<S-1000>\n");
    ASSERT_TRUE(waitFor([&] { return gate.held() == 1; }));

    EXPECT_FALSE(link->stop());
    EXPECT_EQ(gate.held(), 1) << "the stop waited until the call came back";
    EXPECT_TRUE(ProgramLog::text().contains("AccessoryComm::stop() the link thread did not end within"));
    gate.open();
    EXPECT_TRUE(waitFor([&] { return link->isFinished(); }));
}

// A stop asked while the link acts on one message of a read (here held in the
// window's slot for a step, connected directly) ends the link before the next
// message of that read: each may be a retune that waits on the receiver.
TEST_F(AccessoryLink, AStopIsSeenBetweenTheMessagesOfARead)
{
    ASSERT_TRUE(link->stop());
    ThreadGate gate;
    QObject::connect(
        link.get(), &AccessoryComm::request, &requestsProbe, [&gate] { gate.pass(); }, Qt::DirectConnection);
    link->startThread();
    pty.sendText("<S-1000>\n<S-2000>\n<F150000000;>");
    ASSERT_TRUE(waitFor([&] { return gate.held() == 1; }));

    link->requestInterruption();
    gate.open();
    ASSERT_TRUE(waitFor([&] { return link->isFinished(); }));
    serveEventsPast(50);
    EXPECT_EQ(requests, (std::vector<Request>{Request{"FRQ", -1000, 0}}));
    EXPECT_EQ(receiver.getRxCenterFreq(), Centre);
}

TEST_F(AccessoryLink, OverlongNumbersAreLoggedAndDropped)
{
    pty.sendText("<R" + std::string(5000, '9') + ">\r<F" + std::string(30, '1') + ";>");
    pty.sendText("<R75>\r");
    EXPECT_TRUE(azimuthIs(75));
    EXPECT_EQ(engine.getRxOffset(0), 0);
    EXPECT_TRUE(waitFor([] { return ProgramLog::text().contains("with a number too long dropped"); }));
}

// A device sending overlong message after overlong message: what it drops is
// told at most once a minute.
TEST_F(AccessoryLink, AFloodOfOverlongNumbersIsToldAtMostOnceAMinute)
{
    const int flood = 2000;
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < flood; ++i)
        pty.sendText("<F" + std::string(30, '1') + ";>");
    pty.sendText("<R75>\r");
    EXPECT_TRUE(azimuthIs(75));
    const qint64 lines = ProgramLog::text().count("with a number too long dropped");
    EXPECT_GE(lines, 1);
    EXPECT_LE(lines, 1 + timer.elapsed() / PeerLogEveryMs)
        << flood << " sent in " << timer.elapsed() << " ms";
}

class AccessorySettings : public EngineFixture
{
};

TEST_F(AccessorySettings, PortRateAndRotorFollowTheSettings)
{
    attachEngine();
    struct Case
    {
        const char* name;
        Values stored;
        bool running;
        Values afterwards;
        unsigned baud;
    };
    const Case cases[] = {
        {"first run", {}, false, {{"comm_port", 1}, {"bauds", 38400}, {"rotor_resolution", 100}}, 0},
        {"COM1, defaults for 0",
         {{"comm_port", 1}, {"bauds", 0}, {"rotor_resolution", 0}},
         true,
         {{"comm_port", 1}, {"bauds", 0}, {"rotor_resolution", 0}},
         38400},
        {"COM1 at 9600",
         {{"comm_port", 1}, {"bauds", 9600}},
         true,
         {{"comm_port", 1}, {"bauds", 9600}},
         9600},
        {"port 0", {{"comm_port", 0}}, false, {{"comm_port", 0}}, 0},
        {"COM17", {{"comm_port", 17}}, false, {{"comm_port", 17}}, 0},
    };
    for (const Case& c : cases) {
        TempWorkDir caseDir;
        PtyPort pty(0);
        ASSERT_TRUE(pty.ok());
        writeAccessorySettings(c.stored);
        AccessoryComm link;
        link.setController(&engine);
        link.loadSettings();
        EXPECT_EQ(link.isRunning(), c.running) << c.name;
        if (c.running) {
            EXPECT_EQ(pty.baud(), c.baud) << c.name;
            // 100 steps per turn: 25 steps is a quarter.
            pty.sendText("<R25>\r");
            EXPECT_TRUE(azimuthIs(90)) << c.name;
            AntennaSystem::instance()->setAzimuth(0);
        }
        auto settings = ProgramSettings::open();
        settings->beginGroup(QStringLiteral("Accessories"));
        EXPECT_EQ(settings->childKeys().size(), int(c.afterwards.size())) << c.name;
        for (const auto& value : c.afterwards)
            EXPECT_EQ(settings->value(value.first).toString(), value.second.toString()) << c.name;
    }
}
