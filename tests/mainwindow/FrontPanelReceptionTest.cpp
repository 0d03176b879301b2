// The window while its channels receive: each level meter shows the level of
// its own channel, and a receiver that does not start is named to the user.
#include "ModalResponder.h"
#include "ReceivingWindow.h"
#include "WaitFor.h"
#include "engine/Channelizer.h"
#include "ui/panels/SubReceiver.h"
#include "ui/widgets/CMeter.h"

#include <QMessageBox>
#include <QTest>

#include <algorithm>
#include <cmath>

namespace {

class FrontPanelReception : public ReceivingWindow
{
protected:
    // RX A's meter, in the window's top bar.
    CMeter* meterA() const
    {
        for (CMeter* meter : window->findChildren<CMeter*>())
            if (!window->receiverB()->isAncestorOf(meter))
                return meter;
        return nullptr;
    }
};

// How near a meter comes to a steady level: it smooths and truncates.
constexpr int MeterToleranceDb = 5;

bool shows(const CMeter& meter, float level, float scaleLow)
{
    return std::abs(meter.getLevel() - int(std::max(level, scaleLow))) <= MeterToleranceDb;
}

} // namespace

// Both channels receive, one on the receiver's tone and the other away from
// it: RX A's meter reads RX A's level and RX B's meter RX B's, either way round.
TEST_F(FrontPanelReception, EachMeterShowsTheLevelOfItsOwnChannel)
{
    constexpr int OnTheTone = 20000;
    constexpr int AwayFromIt = -300000;
    CMeter* rxAMeter = meterA();
    CMeter* rxBMeter = window->receiverB()->getMeter();
    ASSERT_NE(rxAMeter, nullptr);
    ASSERT_NE(rxBMeter, nullptr);
    receive();
    QTest::mouseClick(window->receiverB()->getOnOffButton(), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return engine->receivingLive() && engine->channelOn[1].load(); }));

    const struct
    {
        const char* what;
        int offsetA, offsetB;
    } cases[] = {{"RX A on the tone", OnTheTone, AwayFromIt}, {"RX B on the tone", AwayFromIt, OnTheTone}};
    for (const auto& c : cases) {
        ASSERT_EQ(engine->setRxOffset(c.offsetA, 0), 1) << c.what;
        ASSERT_EQ(engine->setRxOffset(c.offsetB, 1), 1) << c.what;
        const auto levelA = [&] { return engine->main_channelizer->powerLevel(); };
        const auto levelB = [&] { return engine->beacon_channelizer->powerLevel(); };
        // The channels settle on their new frequencies: 30 dB and more apart.
        ASSERT_TRUE(waitFor([&] {
            return std::abs(std::max(levelA(), -130.0f) - std::max(levelB(), -120.0f)) > 30;
        })) << c.what;
        EXPECT_TRUE(waitFor([&] {
            return shows(*rxAMeter, levelA(), -130) && shows(*rxBMeter, levelB(), -120);
        })) << c.what
            << ": RX A's meter " << rxAMeter->getLevel() << " for " << levelA() << " dBFS, RX B's "
            << rxBMeter->getLevel() << " for " << levelB() << " dBFS";
    }
}

// A local receiver that cannot be started when a channel's "Marche" is
// pressed: the user is told once, in a box naming the receiver, and the
// channel shows off.
TEST_F(FrontPanelReception, AReceiverThatDoesNotStartIsNamedOnceAndTheChannelShowsOff)
{
    receiver.prepareResult = 0;
    const struct
    {
        const char* what;
        int channel;
        QPushButton* button;
    } cases[] = {{"RX A", 0, rxAButton()}, {"RX B", 1, window->receiverB()->getOnOffButton()}};
    for (const auto& c : cases) {
        const int startsTried = receiver.prepares.load();
        ModalResponder answer;
        answer.press(QMessageBox::Ok);
        QTest::mouseClick(c.button, Qt::LeftButton);
        ASSERT_TRUE(waitFor([&] {
            return receiver.prepares.load() > startsTried && answer.seen().size() == 1 &&
                   !engine->channelOn[c.channel].load() && c.button->text() == "Marche" &&
                   c.button->isEnabled();
        })) << c.what;
        EXPECT_EQ(answer.seen()[0].title, "Tarnx") << c.what;
        EXPECT_TRUE(answer.seen()[0].text.contains("EngineTestReceiver"))
            << answer.seen()[0].text.toStdString();
        serveEventsPast(100);
        EXPECT_EQ(answer.seen().size(), 1u) << c.what << ": told once";
        EXPECT_EQ(answer.unexpected(), 0) << c.what;
        EXPECT_EQ(engine->engineState(), 0) << c.what;
    }
}
