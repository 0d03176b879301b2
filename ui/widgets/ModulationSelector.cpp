/*
 * Builds the mode strip of one receiver channel and owns the demodulators it offers, one per mode
 * button. Button i installs demodulators[i] on the controller's channel, so the order of kModes
 * and the order of creation must match. On a mode change, the bandwidth box's range is set from
 * that demodulator's edge limits. Box changes then become new low and high edges, worked out from
 * the channelizer's current edges. loadSaveSettings restores the mode and edges from the board
 * file once, after setController has supplied a controller with receiver hardware. The destructor
 * takes every owned demodulator off the engine before they are freed.
 */
#include "ui/widgets/ModulationSelector.h"

#include "core/QLogger.h"
#include "decoders/measure/Mesurement.h"
#include "engine/Channelizer.h"
#include "engine/Controller.h"
#include "engine/board/BoardSettings.h"
#include "engine/demod/AMDemodulator.h"
#include "engine/demod/CWDemodulator.h"
#include "engine/demod/LSBdemodulator.h"
#include "engine/demod/NBFMDemodulator.h"
#include "engine/demod/USBdemodulator.h"
#include "ui/widgets/zxPushButton.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QLCDNumber>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>

#include <algorithm>
#include <cstdlib>

namespace {

// Pairs a button's fixed text with the untranslated source of its tool tip.
struct ModeEntry
{
    const char* button;
    const char* toolTip;
};

// Button texts are not translated; tool tips are.
const ModeEntry kModes[] = {
    {"USB", QT_TRANSLATE_NOOP("ModulationSelector", "Demodulateur USB")},
    {"LSB", QT_TRANSLATE_NOOP("ModulationSelector", "Demodulateur LSB")},
    {"CW", QT_TRANSLATE_NOOP("ModulationSelector", "Demodulateur CW")},
    {"AM", QT_TRANSLATE_NOOP("ModulationSelector", "Demodulateur AM")},
    {"FMN", QT_TRANSLATE_NOOP("ModulationSelector", "Demodulateur NBFM")},
    {"MSR", QT_TRANSLATE_NOOP("ModulationSelector", "Enregistrement pour post-traitements")},
};
// Only the first five kModes entries are built normally; the sixth, MSR, exists only when the
// selector is built with measurement.
constexpr int kPlainModes = 5;

void trace(const QString& line)
{
    QLogger::logTrace(LogModule, line);
}

QLabel* yellowLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setStyleSheet("QLabel { color : yellow; }");
    return label;
}

} // namespace

// No controller exists yet, so the first demodulator, USB, only becomes current and lit; nothing
// is installed until a mode change or installCurrentOn.
ModulationSelector::ModulationSelector(bool measurement, QWidget* parent)
    : QFrame(parent), withMeasurement(measurement)
{
    trace("ModulationSelector::ModulationSelector() ");
    buildStrip();

    QPalette pal = palette();
    pal.setBrush(QPalette::All, QPalette::Window, QColor(48, 48, 32));
    setPalette(pal);
    setAutoFillBackground(true);

    createDemodulators();
    // front() is valid because createDemodulators always adds at least the five plain
    // demodulators.
    current = demodulators.front().get();
    modeButtons[0]->setState(true);
    trace("ModulationSelector::ModulationSelector() end");
}

ModulationSelector::~ModulationSelector()
{
    // The engine keeps bare pointers to installed demodulators: ours come off
    // every channel before they go, a locked one included.
    if (controller) {
        // controller is a QPointer, so it reads null once the Controller has been destroyed, and
        // the release is then skipped.
        for (const auto& demod : demodulators)
            controller->releaseDemodulator(demod.get());
    }
}

void ModulationSelector::buildStrip()
{
    auto* layout = new QHBoxLayout(this);
    layout->setAlignment(Qt::AlignLeft);
    layout->setContentsMargins(1, 1, 1, 1);

    // The number of buttons must equal the number of demodulators, because lightMode indexes both
    // lists by the same i.
    const int modes = withMeasurement ? kPlainModes + 1 : kPlainModes;
    for (int i = 0; i < modes; ++i) {
        auto* button = new zxPushButton(QString::fromLatin1(kModes[i].button), this);
        button->setMaximumWidth(50);
        button->setToolTip(tr(kModes[i].toolTip));
        layout->addWidget(button);
        // The lambda captures the button's index, so each press asks for the mode at that
        // position.
        connect(button, &QToolButton::pressed, this, [this, i] { SLOT_userChangeModulation(i); });
        modeButtons.append(button);
    }

    demodWidthBox = new QSpinBox(this);
    // This first range and value last only until a mode change sets a range from that mode's edge
    // limits.
    demodWidthBox->setRange(100, 9500);
    demodWidthBox->setSingleStep(100);
    demodWidthBox->setValue(2800);
    demodWidthBox->setSuffix(" Hz");
    demodWidthBox->setMinimumWidth(80);
    demodWidthBox->setMaximumWidth(100);
    demodWidthBox->setToolTip(tr("Largeur de bande demodulee"));
    layout->addWidget(yellowLabel(tr("Bande demod.:"), this));
    layout->addWidget(demodWidthBox);

    spectrumWidthBox = new QSpinBox(this);
    spectrumWidthBox->setRange(10, 2048);
    spectrumWidthBox->setSingleStep(100);
    spectrumWidthBox->setValue(512);
    spectrumWidthBox->setSuffix(" KHz");
    // The span box is display-only. SLOT_WFallSpanChanged fills it, widening its range when
    // needed.
    spectrumWidthBox->setEnabled(false);
    spectrumWidthBox->setToolTip(tr("Spectre visible Waterfall"));
    layout->addWidget(yellowLabel(tr("Bande Waterfall:"), this));
    layout->addWidget(spectrumWidthBox);

    integratorBox = new QSpinBox(this);
    integratorBox->setRange(1, 32);
    integratorBox->setSingleStep(1);
    integratorBox->setValue(1);
    integratorBox->setMinimumWidth(50);
    integratorBox->setMaximumWidth(80);
    integratorBox->setToolTip(tr("Moyennage FFT Waterfall"));
    layout->addWidget(yellowLabel(tr("Moyen. Waterfall:"), this));
    layout->addWidget(integratorBox);

    ritSlider = new QSlider(Qt::Horizontal, this);
    ritSlider->setRange(-1000, 1000);
    ritSlider->setValue(0);
    ritSlider->setTickInterval(250);
    ritSlider->setTickPosition(QSlider::TicksAbove);
    ritSlider->setToolTip(tr("BFO sur le signal audio avant demodulation (RIT)"));
    layout->addWidget(ritSlider);
    // Five digits: "-1000" must fit.
    ritDisplay = new QLCDNumber(5, this);
    ritDisplay->setSegmentStyle(QLCDNumber::Filled);
    ritDisplay->setToolTip(tr("Valeur actuelle du BFO (RIT)"));
    layout->addWidget(ritDisplay);
    auto* clearRit = new QPushButton(tr("RAZ"), this);
    clearRit->setToolTip(tr("Remettre BFO a 0Hz"));
    layout->addWidget(clearRit);

    connect(demodWidthBox, qOverload<int>(&QSpinBox::valueChanged), this,
            &ModulationSelector::SLOT_userChangeDemodWidth);
    connect(integratorBox, qOverload<int>(&QSpinBox::valueChanged), this,
            &ModulationSelector::SLOT_userChangeIntegrator);
    // The slider also reports changes made in code, so a setValue(0) reaches
    // SLOT_userChangeRITValue just as a drag would.
    connect(ritSlider, &QSlider::valueChanged, this, &ModulationSelector::SLOT_userChangeRITValue);
    connect(clearRit, &QPushButton::pressed, this, &ModulationSelector::SLOT_userClearsRIT);
}

void ModulationSelector::createDemodulators()
{
    trace("ModulationSelector::ModulationSelector() alloc demods");
    const int count = withMeasurement ? kPlainModes + 1 : kPlainModes;
    trace(QString("ModulationSelector::ModulationSelector() alloc %1 demods").arg(count));
    // The push order must match kModes: USB, LSB, CW, AM, NBFM, then the optional measurement
    // demodulator.
    demodulators.push_back(std::make_unique<USBdemodulator>());
    demodulators.push_back(std::make_unique<LSBdemodulator>());
    demodulators.push_back(std::make_unique<CWDemodulator>());
    demodulators.push_back(std::make_unique<AMDemodulator>());
    demodulators.push_back(std::make_unique<NBFMDemodulator>());
    if (withMeasurement)
        demodulators.push_back(std::make_unique<Mesurement>());
    else
        trace("ModulationSelector::ModulationSelector() no Mesurement");
}

// An out-of-range index gives null rather than indexing past the vector.
Demodulator* ModulationSelector::demodulatorAt(int index) const
{
    return index >= 0 && index < modeCount() ? demodulators[index].get() : nullptr;
}

Demodulator* ModulationSelector::installedDemodulator() const
{
    // This asks the engine, so on a locked channel it can differ from current.
    return controller ? controller->currentDemodulator(channel) : nullptr;
}

void ModulationSelector::setController(Controller* c, int ch)
{
    controller = c;
    channel = ch;
}

void ModulationSelector::SLOT_userChangeModulation(int choice)
{
    // An index outside the created demodulators is ignored.
    if (choice < 0 || choice >= modeCount())
        return;
    if (controller) {
        // A locked channel keeps its mode: the engine refuses the new one, and
        // the lamps stay on the mode in force (the one it will play once the
        // lock is released).
        if (controller->isChannelLocked(channel)) {
            Demodulator* inForce = installedDemodulator();
            lightMode(inForce != nullptr ? inForce : current);
            return;
        }
        // The reset must come before current and the install change, so that it reaches the
        // demodulator still installed.
        ritSlider->setValue(0); // clears the RIT of the mode being left
        current = demodulators[choice].get();
        // Absolute values of the four edge limits give the box's range. With limits of -3000,
        // -100, 100 and 3000, the range becomes 100 to 3000. A mirrored mode spans both sides of
        // the carrier, so its upper bound doubles to 6000.
        const int limits[] = {std::abs(current->minLow), std::abs(current->maxLow),
                              std::abs(current->minHigh), std::abs(current->maxHigh)};
        const int lower = *std::min_element(std::begin(limits), std::end(limits));
        int upper = *std::max_element(std::begin(limits), std::end(limits));
        if (current->mirrored)
            upper *= 2;
        {
            // Without the blocker, clamping the value to the new range would fire
            // SLOT_userChangeDemodWidth and move the edges.
            const QSignalBlocker blocker(demodWidthBox);
            demodWidthBox->setMinimum(lower);
            demodWidthBox->setMaximum(upper);
            demodWidthBox->setSingleStep(upper < 10000 ? 10 : 1000);
        }
        // Without a controller, the lamps below still follow the choice, but current stays
        // unchanged and nothing is installed.
        controller->installDemodulator(current, channel);
    }
    lightMode(demodulators[choice].get());
}

void ModulationSelector::lightMode(const Demodulator* mode)
{
    // Exactly one lamp lights, unless the mode is none of the selector's own demodulators; then
    // every lamp goes dark.
    for (int i = 0; i < modeButtons.size(); ++i)
        modeButtons[i]->setState(demodulators[i].get() == mode);
}

void ModulationSelector::SLOT_userChangeDemodWidth(int newValue)
{
    Demodulator* demod = installedDemodulator();
    Channelizer* channelizer = controller ? controller->channelizer(channel) : nullptr;
    if (!demod || !channelizer)
        return;
    const int low = static_cast<int>(channelizer->lowCut());
    const int high = static_cast<int>(channelizer->highCut());
    int newLow = low;
    int newHigh = high;
    // The current width is worked out from the channelizer's edges, and the new edges from the box
    // value. Mirrored, 6000 gives -3000 to 3000. For an upper sideband with edges 300 to 3000,
    // 2500 moves the high edge to 2800. For a lower sideband with edges -3000 to -300, it moves
    // the low edge to -2800.
    if (demod->mirrored) {
        demodWidth = 2 * high;
        newLow = -(newValue / 2);
        newHigh = newValue / 2;
    } else if (demod->defaultHigh > 0) { // upper side band: the low edge stays
        demodWidth = high - low;
        newHigh = low + newValue;
    } else { // lower side band: the high edge stays
        demodWidth = high - low;
        newLow = high - newValue;
    }
    // A value equal to the current width changes nothing, so no edge request is sent.
    if (newValue != demodWidth)
        controller->setBBLowHighCut(newLow, newHigh, channel, true);
}

void ModulationSelector::SLOT_userChangeRITValue(int newRit)
{
    // The number is shown even when no demodulator is installed to receive it.
    ritDisplay->display(newRit);
    if (Demodulator* demod = installedDemodulator())
        demod->setRitFrequency(static_cast<float>(newRit));
}

void ModulationSelector::SLOT_userClearsRIT()
{
    ritSlider->setValue(0);
}

void ModulationSelector::SLOT_userChangeIntegrator(int ch)
{
    emit MSG_ChangeSpectrumIntegrator(ch);
}

void ModulationSelector::SLOT_userChangeVolume(int newVolume)
{
    if (Demodulator* demod = installedDemodulator())
        demod->setVolumePercent(newVolume);
}

void ModulationSelector::SLOT_WFallSpanChanged(int new_Span)
{
    // The span arrives in Hz and is shown in whole kHz. The range is widened first so that
    // setValue does not clamp the value.
    const int kHz = new_Span / 1000;
    if (kHz > spectrumWidthBox->maximum())
        spectrumWidthBox->setMaximum(kHz);
    if (kHz < spectrumWidthBox->minimum())
        spectrumWidthBox->setMinimum(kHz);
    spectrumWidthBox->setValue(kHz);
    // The span is kept in Hz so that a width equal to it can be recognised as an echo and not sent
    // back.
    spectrumSpan = new_Span;
}

void ModulationSelector::SLOT_userChangeSpectrumWidth(int newValue)
{
    // A box value equal to the known span sends no request, so setting the box from the engine
    // does not loop back.
    if (newValue * 1000 != spectrumSpan)
        emit MSG_ChangeSpectrumWidthRequest(newValue * 1000);
}

void ModulationSelector::showDemodWidth(int width)
{
    // The blocker keeps the displayed width from being sent back as a user request.
    const QSignalBlocker blocker(demodWidthBox);
    if (demodWidthBox->maximum() < width)
        demodWidthBox->setMaximum(width);
    demodWidthBox->setValue(width);
    demodWidth = width;
}

void ModulationSelector::showPassBandWidth(int low, int high)
{
    // The width the box's arrows change (SLOT_userChangeDemodWidth): both
    // sides of the carrier in AM and NBFM, the one side's from its inner edge
    // in the other modes. Taken from the edges alone, it needs no word of the
    // mode, which the engine reports after the edges.
    showDemodWidth(high - low);
}

void ModulationSelector::installCurrentOn(int ch)
{
    if (controller)
        controller->installDemodulator(current, ch);
}

int ModulationSelector::setModulationByName(const QString& name, int low, int high)
{
    if (!controller || !controller->getReceiverHardware())
        return -1;
    for (int i = 0; i < modeCount(); ++i) {
        if (demodulators[i]->getName() == name) {
            SLOT_userChangeModulation(i);
            // Equal low and high, such as 0 and 0, keep the edges the mode installation applied.
            if (low != high)
                controller->setBBLowHighCut(low, high, channel, true);
            return 1;
        }
    }
    return -1;
}

void ModulationSelector::loadSaveSettings()
{
    // Calls made before a controller and receiver exist do nothing and do not use up the single
    // load.
    if (!controller || !controller->getReceiverHardware() || settingsLoaded)
        return;
    settingsLoaded = true;

    auto settings = BoardSettings::open(controller->getReceiverHardware());
    // Missing keys read as 0.0, and those edges are still sent once a stored or default mode
    // matches.
    const double low =
        settings->value(BoardSettings::channelKey(channel, BoardSettings::ChannelLowCut), 0.0).toDouble();
    const double high =
        settings->value(BoardSettings::channelKey(channel, BoardSettings::ChannelHighCut), 0.0).toDouble();
    QString mode = settings->value(BoardSettings::channelKey(channel, BoardSettings::ChannelMod)).toString();
    // With no stored mode, the first demodulator's name, USB, is used.
    if (mode.isEmpty()) {
        mode = demodulators.front()->getName();
        qDebug() << "ModulationSelector::loadSaveSettings() sets " << mode;
    }
    // If no demodulator has the stored name, nothing is installed, and settingsLoaded stays true,
    // so no later call retries.
    for (int i = 0; i < modeCount(); ++i) {
        if (demodulators[i]->getName() != mode)
            continue;
        // current is set before the call, so on a locked channel with nothing installed, the lamps
        // light this mode.
        current = demodulators[i].get();
        // The mode is installed first: installing applies the mode's default
        // edges, which the stored ones then replace.
        SLOT_userChangeModulation(i);
        controller->setBBLowHighCut(static_cast<float>(low), static_cast<float>(high), channel, true);
        return;
    }
}
