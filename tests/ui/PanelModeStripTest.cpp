// The mode strip of each receiver panel shows what the engine holds, as the
// engine reports it: after a mode change the width box shows the new mode's
// width, its up arrow widens the pass band and its down arrow narrows it; a
// mode picked while the channel is locked is refused, and its lamp stays on
// the mode the engine plays.
#include "engine/Channelizer.h"
#include "engine/demod/Demodulator.h"
#include "ui/panels/MainReceiver.h"
#include "ui/panels/SubReceiver.h"
#include "ui/widgets/ModulationSelector.h"
#include "ui/widgets/zxPushButton.h"

#include "AttachedEngine.h"
#include "WaitFor.h"
#include "WidgetLookup.h"

#include <QSpinBox>
#include <QTest>

#include <functional>
#include <memory>
#include <ostream>

namespace {

// A receiver panel on the engine, and the channel it drives.
struct Panel
{
    const char* name;
    int channel;
    std::function<std::unique_ptr<QWidget>(Controller&)> attach;
};

void PrintTo(const Panel& panel, std::ostream* os)
{
    *os << panel.name;
}

template <class P> std::unique_ptr<QWidget> attached(std::unique_ptr<P> panel, Controller& engine)
{
    panel->setController(&engine);
    return panel;
}

class PanelModeStrip : public AttachedEngine, public ::testing::WithParamInterface<Panel>
{
protected:
    void SetUp() override
    {
        attach();
        panel = GetParam().attach(engine);
        panel->resize(1000, 400);
        panel->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(panel.get()));
        selector = panel->findChild<ModulationSelector*>();
        ASSERT_NE(selector, nullptr);
        widthBox = childWithToolTip<QSpinBox>(*panel, "Largeur de bande demodulee");
        ASSERT_NE(widthBox, nullptr);
        reports(); // the mode restored at attachment
    }
    // The engine's threads stop before the panel's demodulators go.
    void TearDown() override
    {
        AttachedEngine::TearDown();
        panel.reset();
    }

    int channel() const { return GetParam().channel; }
    // The engine's reports, queued to the panel, are served.
    static void reports() { QCoreApplication::processEvents(); }
    // The user clicks the mode's button.
    void pick(const char* mode)
    {
        for (int i = 0; i < selector->modeCount(); ++i) {
            if (selector->demodulatorAt(i)->getName() == QLatin1String(mode)) {
                QTest::mouseClick(selector->modeButton(i), Qt::LeftButton);
                reports();
                return;
            }
        }
        ADD_FAILURE() << "no mode " << mode;
    }
    QString modeInForce() { return engine.currentDemodulator(channel())->getName(); }
    QStringList litModes() const
    {
        QStringList lit;
        for (int i = 0; i < selector->modeCount(); ++i)
            if (selector->modeButton(i)->getState())
                lit << selector->demodulatorAt(i)->getName();
        return lit;
    }
    int widthInForce() const
    {
        const Channelizer* chain = engine.channelizer(channel());
        return int(chain->highCut()) - int(chain->lowCut());
    }

    std::unique_ptr<QWidget> panel;
    ModulationSelector* selector = nullptr;
    QSpinBox* widthBox = nullptr;
};

struct ModeChange
{
    const char* from;
    const char* to;
};

} // namespace

// From one mode to another, the box shows the width of the edges in force and
// its arrows move them the way they point, whichever mode came before.
TEST_P(PanelModeStrip, AfterAModeChangeTheWidthBoxShowsTheWidthInForceAndItsArrowsPointTheRightWay)
{
    const ModeChange changes[] = {{"USB", "AM"},   {"AM", "USB"},  {"AM", "CW"},  {"USB", "LSB"},
                                  {"LSB", "NBFM"}, {"NBFM", "AM"}, {"CW", "USB"}, {"NBFM", "CW"}};
    for (const ModeChange& c : changes) {
        const std::string what = std::string(c.from) + " then " + c.to;
        pick(c.from);
        pick(c.to);
        ASSERT_EQ(modeInForce(), c.to) << what;
        EXPECT_EQ(widthBox->value(), widthInForce()) << what;

        const int before = widthInForce();
        QTest::keyClick(widthBox, Qt::Key_Up);
        reports();
        EXPECT_GT(widthInForce(), before) << what << ": the up arrow widens";
        EXPECT_EQ(widthBox->value(), widthInForce()) << what;

        const int widened = widthInForce();
        QTest::keyClick(widthBox, Qt::Key_Down);
        reports();
        EXPECT_LT(widthInForce(), widened) << what << ": the down arrow narrows";
        EXPECT_EQ(widthBox->value(), widthInForce()) << what;
    }
}

// A mode picked while the channel is locked is refused by the engine: the lamp
// stays on the mode in force, which is also the one heard once reception
// starts and the lock is released.
TEST_P(PanelModeStrip, AModePickedWhileLockedLeavesItsLampOnTheModeInForce)
{
    pick("USB");
    engine.setChannelLock(true, channel());
    for (const char* refused : {"AM", "CW", "LSB"}) {
        pick(refused);
        EXPECT_EQ(modeInForce(), "USB") << refused;
        EXPECT_EQ(litModes(), QStringList{"USB"}) << refused;
    }

    // The channel on: reception starts and the engine releases the lock.
    engine.startEngine();
    QPushButton* onOff = buttonWithText(*panel, "Marche");
    ASSERT_NE(onOff, nullptr);
    QTest::mouseClick(onOff, Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return engine.receivingLive() && !engine.isChannelLocked(channel()); }));
    reports();
    EXPECT_EQ(modeInForce(), "USB");
    EXPECT_EQ(litModes(), QStringList{"USB"});

    // Unlocked, a pick is a pick.
    pick("AM");
    EXPECT_EQ(modeInForce(), "AM");
    EXPECT_EQ(litModes(), QStringList{"AM"});
}

INSTANTIATE_TEST_SUITE_P(
    Panels, PanelModeStrip,
    ::testing::Values(
        Panel{"RxA", 0, [](Controller& e) { return attached(std::make_unique<MainReceiver>(), e); }},
        Panel{"RxB", 1, [](Controller& e) { return attached(std::make_unique<SubReceiver>(false), e); }}),
    [](const ::testing::TestParamInfo<Panel>& info) { return std::string(info.param.name); });
