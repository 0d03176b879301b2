// Modulation selector against a real engine that is attached but not started:
// modes in their order, installation, bandwidth, RIT and volume, the board file.
#include "ui/widgets/ModulationSelector.h"
#include "AttachedEngine.h"
#include "engine/Channelizer.h"
#include "engine/Controller.h"
#include "engine/board/BoardSettings.h"
#include "engine/demod/Demodulator.h"
#include "engine/demod/USBdemodulator.h"
#include "ui/widgets/zxPushButton.h"

#include <QLCDNumber>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <gtest/gtest.h>

#include <memory>

namespace {

// Searches every descendant spin box and returns the first whose tooltip matches exactly, or
// nullptr when none does; the selector's boxes are told apart only by their tooltips.
QSpinBox* boxWithTip(QWidget* parent, const QString& tip)
{
    for (QSpinBox* box : parent->findChildren<QSpinBox*>()) {
        if (box->toolTip() == tip)
            return box;
    }
    return nullptr;
}

class SelectorTest : public AttachedEngine
{
protected:
    void SetUp() override
    {
        attach();
        // Built with true, the selector carries six modes, the measurement mode included.
        selector = std::make_unique<ModulationSelector>(true);
        selector->setController(&engine, 0);
        // An ASSERT in SetUp ends the test before its body when the width box is missing, so the
        // tests below may use widthBox unchecked.
        widthBox = boxWithTip(selector.get(), "Largeur de bande demodulee");
        ASSERT_NE(widthBox, nullptr);
    }
    void TearDown() override
    {
        // Destroying the selector takes its demodulators off the engine's channels and announces
        // it, so this runs while the engine is still attached.
        selector.reset();
        AttachedEngine::TearDown();
    }

    // Reads channel 0's pass band as (low, high), in the float form the engine keeps, for
    // comparison with qMakePair of floats.
    QPair<float, float> edges() const
    {
        Channelizer* c = engine.channelizer(0);
        return {c->lowCut(), c->highCut()};
    }
    // Matches the demodulator's name, not the button text, so "NBFM" is found although its button
    // reads "FMN"; returns -1 for an unknown name.
    int indexOf(const QString& name) const
    {
        for (int i = 0; i < selector->modeCount(); ++i) {
            if (selector->demodulatorAt(i)->getName() == name)
                return i;
        }
        return -1;
    }

    std::unique_ptr<ModulationSelector> selector;
    QSpinBox* widthBox = nullptr;
};

TEST(ModulationSelector, ModesInTheirOrder)
{
    // Button texts and demodulator names differ for two modes: FMN is NBFM and MSR is MES.
    const QStringList buttons = {"USB", "LSB", "CW", "AM", "FMN", "MSR"};
    const QStringList names = {"USB", "LSB", "CW", "AM", "NBFM", "MES"};
    for (bool measurement : {true, false}) {
        ModulationSelector selector(measurement);
        // Without measurement the MES mode is left out, so index count is one past the end and
        // both lookups there return nullptr.
        const int count = measurement ? 6 : 5;
        ASSERT_EQ(selector.modeCount(), count);
        EXPECT_EQ(selector.modeButton(count), nullptr);
        EXPECT_EQ(selector.demodulatorAt(count), nullptr);
        for (int i = 0; i < count; ++i) {
            EXPECT_EQ(selector.modeButton(i)->text(), buttons[i]);
            EXPECT_EQ(selector.demodulatorAt(i)->getName(), names[i]);
            EXPECT_EQ(selector.modeButton(i)->getState(), i == 0);
        }
        EXPECT_EQ(selector.currentDemodulator(), selector.demodulatorAt(0));
        // Unattached: a press only moves the lamps.
        selector.SLOT_userChangeModulation(3);
        EXPECT_TRUE(selector.modeButton(3)->getState());
        EXPECT_FALSE(selector.modeButton(0)->getState());
        EXPECT_EQ(selector.currentDemodulator(), selector.demodulatorAt(0));
    }
}

// Expected width box range and step, and the channel's edges, after pressing the mode's button on
// a fresh selector.
struct ModeCase
{
    const char* name;
    int boxMin, boxMax, boxStep;
    float low, high; // edges once installed
};

class SelectorModes : public SelectorTest, public ::testing::WithParamInterface<ModeCase>
{
};

TEST_P(SelectorModes, ChoosingInstallsWithTheDefaultEdges)
{
    const ModeCase& c = GetParam();
    // Each button press announces exactly one installation on the engine.
    QSignalSpy installed(&engine, &Controller::MSG_newDemodulatorInstalled);
    const int index = indexOf(c.name);
    ASSERT_GE(index, 0);
    selector->modeButton(index)->pressed();
    ASSERT_EQ(installed.count(), 1);
    EXPECT_EQ(engine.currentDemodulator(0), selector->demodulatorAt(index));
    EXPECT_EQ(selector->currentDemodulator(), selector->demodulatorAt(index));
    EXPECT_EQ(widthBox->minimum(), c.boxMin);
    EXPECT_EQ(widthBox->maximum(), c.boxMax);
    EXPECT_EQ(widthBox->singleStep(), c.boxStep);
    EXPECT_EQ(edges(), qMakePair(c.low, c.high));
    for (int i = 0; i < selector->modeCount(); ++i)
        EXPECT_EQ(selector->modeButton(i)->getState(), i == index);
}

// The name generator turns each case into its mode name, so a failing case reads as, for example,
// Modes/SelectorModes.ChoosingInstallsWithTheDefaultEdges/CW.
INSTANTIATE_TEST_SUITE_P(Modes, SelectorModes,
                         ::testing::Values(ModeCase{"USB", 10, 25000, 1000, 10, 3600},
                                           ModeCase{"LSB", 10, 25000, 1000, -3600, -10},
                                           ModeCase{"CW", 100, 1200, 10, 100, 800}, // low edge clamped
                                           ModeCase{"AM", 0, 15000, 1000, -4500, 4500},
                                           ModeCase{"NBFM", 0, 140000, 1000, -5500, 5500},
                                           ModeCase{"MES", 0, 160000, 1000, -15000, 15000}),
                         [](const auto& info) { return std::string(info.param.name); });

// A width typed into the box after switching to the mode, and the edges the engine keeps after its
// clamping.
struct WidthCase
{
    const char* mode;
    int entered;
    float low, high; // what the engine keeps after clamping
};

class SelectorWidths : public SelectorTest, public ::testing::WithParamInterface<WidthCase>
{
};

// The mode is installed first, so its default edges are in place; then only one edge moves: LSB
// 5000 keeps -10 and gives -5010, USB 5000 keeps 10 and gives 5010.
TEST_P(SelectorWidths, BandwidthBoxMovesOneEdge)
{
    const WidthCase& c = GetParam();
    selector->SLOT_userChangeModulation(indexOf(c.mode));
    widthBox->setValue(c.entered);
    EXPECT_EQ(edges(), qMakePair(c.low, c.high));
}

// LSB appears twice, so the entered width joins the mode in the case name, as in LSB5000 and
// LSB2000.
INSTANTIATE_TEST_SUITE_P(Widths, SelectorWidths,
                         ::testing::Values(WidthCase{"LSB", 5000, -5010, -10},  // the high edge stays
                                           WidthCase{"USB", 5000, 10, 5010},    // the low edge stays
                                           WidthCase{"LSB", 2000, -2200, -10},  // asks -2010, clamped
                                           WidthCase{"AM", 7001, -3500, 3500}), // integer halving
                         [](const auto& info) {
                             return std::string(info.param.mode) + std::to_string(info.param.entered);
                         });

// USB's default edges 10 and 3600 give a width of 3590; entering that same width emits no edge
// change on the engine.
TEST_F(SelectorTest, TheCurrentWidthMakesNoEngineCall)
{
    selector->SLOT_userChangeModulation(indexOf("USB"));
    QSignalSpy cuts(&engine, &Controller::MSG_newBBLowHighCutSet);
    selector->SLOT_userChangeDemodWidth(3590); // 3600 - 10
    EXPECT_EQ(cuts.count(), 0);
}

TEST_F(SelectorTest, RitAndVolumeReachTheInstalledDemodulator)
{
    auto* slider = selector->findChild<QSlider*>();
    auto* lcd = selector->findChild<QLCDNumber*>();
    // Before any mode is chosen, moving the RIT slider only updates the LCD read-out.
    slider->setValue(300); // nothing installed yet: only the read-out
    EXPECT_EQ(lcd->intValue(), 300);

    selector->SLOT_userChangeModulation(indexOf("CW"));
    Demodulator* cw = engine.currentDemodulator(0);
    ASSERT_NE(cw, nullptr);
    EXPECT_EQ(slider->value(), 0); // a mode change clears the RIT
    // A nonzero offset reaches the installed CW demodulator and also switches its RIT on.
    slider->setValue(-1000);
    EXPECT_FLOAT_EQ(cw->getRitFrequency(), -1000.0f);
    EXPECT_TRUE(cw->isRitOn());
    EXPECT_EQ(lcd->intValue(), -1000);
    // The reset button has no tooltip or name, so it is found by its text "RAZ".
    for (QPushButton* b : selector->findChildren<QPushButton*>()) {
        if (b->text() == "RAZ")
            b->pressed();
    }
    EXPECT_FLOAT_EQ(cw->getRitFrequency(), 0.0f);

    // The volume value is passed to the demodulator unchanged, as a percent.
    selector->SLOT_userChangeVolume(40);
    EXPECT_EQ(cw->getVolumePercent(), 40);
}

TEST_F(SelectorTest, BoardFileRestoresModeThenEdgesOnce)
{
    {
        // The braces end the board settings handle before the selector reads the same file.
        auto board = BoardSettings::open(&receiver);
        board->setValue("Channel_0_Mod", "AM");
        board->setValue("Channel_0_LowCut", -3000.0);
        board->setValue("Channel_0_HighCut", 3000.0);
    }
    QSignalSpy installed(&engine, &Controller::MSG_newDemodulatorInstalled);
    QSignalSpy cuts(&engine, &Controller::MSG_newBBLowHighCutSet);
    selector->loadSaveSettings();
    ASSERT_NE(engine.currentDemodulator(0), nullptr);
    EXPECT_EQ(engine.currentDemodulator(0)->getName(), "AM");
    EXPECT_EQ(edges(), qMakePair(-3000.0f, 3000.0f));
    // The mode's default edges came first, the stored ones after them.
    ASSERT_GE(cuts.count(), 2);
    // Argument 1 of the edge signal is the high cut: AM's default 4500 is applied first, then the
    // stored 3000.
    EXPECT_EQ(cuts.first().at(1).toInt(), 4500);
    EXPECT_EQ(cuts.last().at(1).toInt(), 3000);
    // Restoring installs the stored mode once; the edges follow without a second installation.
    EXPECT_EQ(installed.count(), 1);

    BoardSettings::open(&receiver)->setValue("Channel_0_Mod", "LSB");
    // A second load does not apply the stored mode again: LSB is now stored, yet AM stays
    // installed.
    selector->loadSaveSettings();
    EXPECT_EQ(engine.currentDemodulator(0)->getName(), "AM");
}

TEST_F(SelectorTest, NoStoredModeMeansUsbWithClampedEdges)
{
    // With nothing stored the selector falls back to USB, and stored edges of 0 and 0 are clamped
    // to 10 and 2200.
    selector->loadSaveSettings();
    ASSERT_NE(engine.currentDemodulator(0), nullptr);
    EXPECT_EQ(engine.currentDemodulator(0)->getName(), "USB");
    EXPECT_EQ(edges(), qMakePair(10.0f, 2200.0f)); // 0 and 0 clamped
}

TEST_F(SelectorTest, ModeByDemodulatorName)
{
    // Lookup is by demodulator name and case-sensitive, returning -1 when nothing matches and 1
    // when the mode is installed.
    EXPECT_EQ(selector->setModulationByName("FMN", 0, 0), -1); // a button text, not a name
    EXPECT_EQ(selector->setModulationByName("nbfm", 0, 0), -1);
    EXPECT_EQ(selector->setModulationByName("NBFM", 0, 0), 1);
    EXPECT_EQ(engine.currentDemodulator(0)->getName(), "NBFM");
    EXPECT_EQ(edges(), qMakePair(-5500.0f, 5500.0f));
    // The requested low edge of 200 comes back as 10, while the high edge of 2700 is kept.
    EXPECT_EQ(selector->setModulationByName("USB", 200, 2700), 1);
    EXPECT_EQ(edges(), qMakePair(10.0f, 2700.0f));

    ModulationSelector detached(false);
    // A selector with no controller cannot install anything and returns -1.
    EXPECT_EQ(detached.setModulationByName("USB", 0, 0), -1);
}

// The engine refuses a mode while the channel is locked: the selector keeps
// the mode in force, and its lamp.
TEST_F(SelectorTest, LockedChannelKeepsItsModeAndItsLamp)
{
    selector->SLOT_userChangeModulation(indexOf("USB"));
    // The lock is set on the engine directly, so the selector sees the refusal only through the
    // engine's answer.
    engine.setChannelLock(true, 0);
    selector->SLOT_userChangeModulation(indexOf("AM"));
    EXPECT_EQ(engine.currentDemodulator(0)->getName(), "USB");
    EXPECT_EQ(selector->currentDemodulator()->getName(), "USB");
    EXPECT_TRUE(selector->modeButton(indexOf("USB"))->getState());
    EXPECT_FALSE(selector->modeButton(indexOf("AM"))->getState());
    engine.setChannelLock(false, 0);
}

// A selector that goes takes its demodulators off every channel, a locked one
// included (a lock holds a frequency; the program's close is no tune), and
// says so; a demodulator of someone else stays where it is.
TEST_F(SelectorTest, GoingAwayTakesItsDemodulatorsOffEveryChannel)
{
    const struct
    {
        const char* what;
        bool locked;
        bool alsoOnRxB;
    } cases[] = {
        {"unlocked", false, false}, {"locked", true, false}, {"on both channels, locked", true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A demodulator the selector does not own is put on RX B; it stays there unless the
        // selector's own mode replaces it.
        USBdemodulator foreign;
        engine.installDemodulator(&foreign, 1);
        // Replacing the selector destroys the previous one before the spy below is made, so only
        // the reset at 504 is counted.
        selector = std::make_unique<ModulationSelector>(true);
        selector->setController(&engine, 0);
        selector->SLOT_userChangeModulation(indexOf("AM"));
        if (c.alsoOnRxB)
            selector->installCurrentOn(1);
        for (int channel : {0, 1})
            engine.setChannelLock(c.locked, channel);

        QSignalSpy announced(&engine, &Controller::MSG_newDemodulatorInstalled);
        selector.reset();
        EXPECT_EQ(engine.currentDemodulator(0), nullptr);
        EXPECT_EQ(engine.currentDemodulator(1), c.alsoOnRxB ? nullptr : &foreign);
        QList<int> emptied;
        // Each announcement names a null demodulator and the channel it emptied, giving the list
        // of channels cleared.
        for (const QList<QVariant>& call : announced) {
            EXPECT_EQ(call.at(0).value<Demodulator*>(), nullptr);
            emptied << call.at(1).toInt();
        }
        EXPECT_EQ(emptied, c.alsoOnRxB ? (QList<int>{0, 1}) : QList<int>{0});
        engine.saveSettings(); // reads the name of each installed demodulator

        for (int channel : {0, 1})
            engine.setChannelLock(false, channel);
        // The foreign demodulator is a local that goes out of scope at the end of this iteration,
        // so it is taken off RX B first.
        engine.installDemodulator(nullptr, 1);
    }
}

TEST_F(SelectorTest, SpanBoxAndAveraging)
{
    QSpinBox* span = boxWithTip(selector.get(), "Spectre visible Waterfall");
    QSpinBox* averaging = boxWithTip(selector.get(), "Moyennage FFT Waterfall");
    // The span box shows kHz: 48000 Hz reads 48 and 3000000 Hz reads 3000.
    selector->SLOT_WFallSpanChanged(48000);
    EXPECT_EQ(span->value(), 48);
    selector->SLOT_WFallSpanChanged(3000000);
    EXPECT_EQ(span->value(), 3000);

    QSignalSpy widthRequests(selector.get(), &ModulationSelector::MSG_ChangeSpectrumWidthRequest);
    // Asking for the span already shown emits no request; a new span of 100 kHz is requested as
    // 100000 Hz.
    selector->SLOT_userChangeSpectrumWidth(3000);
    EXPECT_EQ(widthRequests.count(), 0);
    selector->SLOT_userChangeSpectrumWidth(100);
    ASSERT_EQ(widthRequests.count(), 1);
    EXPECT_EQ(widthRequests.at(0).at(0).toInt(), 100000);

    QSignalSpy integrator(selector.get(), &ModulationSelector::MSG_ChangeSpectrumIntegrator);
    // The averaging box emits its value as the integrator count, once per change.
    averaging->setValue(4);
    ASSERT_EQ(integrator.count(), 1);
    EXPECT_EQ(integrator.at(0).at(0).toInt(), 4);

    // The width box can also be set from the engine side, here to 30000, above the USB maximum but
    // within the MES range the selector may hold.
    selector->showDemodWidth(30000);
    EXPECT_EQ(widthBox->value(), 30000);
}

} // namespace
