/*
 * Builds and drives the panel of receive channel 1: a top bar with memories, frequency control,
 * step selection, lock and a level meter, a small-band plotter, and a bottom bar with on/off and
 * modulation selector. setController attaches the engine, picks the small-band visual fifo and
 * replays the engine's current state through the same slots its reports use. User actions on the
 * plotter, frequency control, step buttons and lock become controller calls on channel 1. Queued
 * engine reports then move the plotter, frequency control and lock button. The plotter stays
 * centred on channel 1's frequency, so a centre drag retunes that channel, not the hardware.
 */
#include "ui/panels/SubReceiver.h"

#include "core/QLogger.h"
#include "engine/Channelizer.h"
#include "engine/Controller.h"
#include "lists/memories/MemoryManagementWindow.h"
#include "ui/panels/PanelStyle.h"
#include "ui/plotter/CPlotter.h"
#include "ui/widgets/CFreqCtrl.h"
#include "ui/widgets/CMeter.h"
#include "ui/widgets/ModulationSelector.h"
#include "ui/widgets/StepChoice.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>

namespace {

// One entry of the step list: the text shown in the combo box and the step in hertz stored as that
// item's data.
struct Step
{
    const char* label;
    int hz;
};
// The array order is the combo order, so a combo index reads its hertz value back from item data;
// for example index 2 gives 5000.
const Step Steps[] = {{"1 KHz", 1000},     {"2.5 KHz", 2500},   {"5 KHz", 5000},     {"6.25 KHz", 6250},
                      {"8.33 KHz", 8330},  {"9 KHz", 9000},     {"10 KHz", 10000},   {"12.5 KHz", 12500},
                      {"25 KHz", 25000},   {"100 KHz", 100000}, {"500 KHz", 500000}, {"1 MHz", 1000000},
                      {"10 MHz", 10000000}};

// Builds the 40 px tall buttons of the step group, each limited to the given width.
QPushButton* squareButton(const QString& text, int maxWidth, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setMaximumWidth(maxWidth);
    button->setFixedHeight(40);
    return button;
}
} // namespace

// withMeasurement adds an empty widget at least 200 px wide beside the plotter and is also passed
// to the modulation selector. The plotter starts at a 1 MHz centre and a 16 kHz span until the
// engine's state is shown.
SubReceiver::SubReceiver(bool withMeasurement, QWidget* parent) : QWidget(parent)
{
    QLogger::logTrace(LogModule, QStringLiteral("SubReceiver::SubReceiver() "));
    QLogger::logTrace(LogModule, QStringLiteral("SubReceiver::SubReceiver() new CPlotter()"));
    plotter = new CPlotter(this);
    plotter->setCenterFreq(1000000);
    plotter->setDemodFreq(1000000);
    plotter->setSpan(16000);
    plotter->setCutsUnchecked(0, 2800);
    plotter->updateOverlay();
    plotter->setMaxDb(-90);
    plotter->setMinDb(-140);
    plotter->setFftFill(true);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // buildTopBar must run before the connections below, because it creates freqCtrl, stepBox,
    // lockButton and meter.
    layout->addWidget(buildTopBar());

    auto* middle = new QHBoxLayout();
    middle->setContentsMargins(0, 0, 0, 0);
    middle->addWidget(plotter);
    if (withMeasurement) {
        auto* room = new QWidget(this);
        room->setMinimumWidth(200);
        middle->addWidget(room);
    }
    layout->addLayout(middle);

    QWidget* bottom = makePanelBar(this);
    auto* bottomLayout = new QHBoxLayout(bottom);
    bottomLayout->setContentsMargins(0, 0, 0, 0);
    bottomLayout->setAlignment(Qt::AlignLeft);
    onOffButton = new QPushButton(tr("Marche"), bottom);
    onOffButton->setToolTip(tr("Mettre en marche/arreter le recepteur"));
    bottomLayout->addWidget(onOffButton);
    modulationSelector = new ModulationSelector(withMeasurement, this);
    modulationSelector->setMaximumHeight(100);
    bottomLayout->addWidget(modulationSelector);
    layout->addWidget(bottom);

    repaintTimer = new QTimer(this);
    // Each timeout repaints directly; the timer only runs while channel 1 is reported on.
    connect(repaintTimer, &QTimer::timeout, this, &SubReceiver::SLOT_repaintSpectrum);
    connect(plotter, &CPlotter::newCenterFreq, this, &SubReceiver::SLOT_NewCenterFreq);
    connect(plotter, &CPlotter::newDemodFreq, this, &SubReceiver::SLOT_NewDemodFreq);
    connect(freqCtrl, &CFreqCtrl::newFrequency, this, &SubReceiver::SLOT_userTunesFreqWidget);
    connect(plotter, &CPlotter::newSpan, this, &SubReceiver::on_newSpectrumSpan);
    connect(plotter, &CPlotter::newFilterFreq, this, &SubReceiver::SLOT_newFilterFreq);
    QLogger::logTrace(LogModule, QStringLiteral("SubReceiver::SubReceiver() done"));
}

// Fills the members freqCtrl, stepBox, lockButton and meter, and wires its own buttons to the
// channel-1 slots.
QWidget* SubReceiver::buildTopBar()
{
    QWidget* bar = makePanelBar(this);
    bar->setFixedHeight(40);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    row->setAlignment(Qt::AlignLeft);

    auto* indent = new QWidget(bar);
    indent->setMinimumWidth(20);
    row->addWidget(indent);
    auto* memories = new QPushButton(QStringLiteral("*"), bar);
    memories->setMaximumWidth(25);
    memories->setToolTip(tr("Gestion des memoires"));
    row->addWidget(memories);
    freqCtrl = new CFreqCtrl(bar);
    freqCtrl->setMaximumHeight(40);
    freqCtrl->setMinimumWidth(200);
    freqCtrl->setMaximumWidth(400);
    row->addWidget(freqCtrl);

    auto* group = new QWidget(bar);
    auto* groupRow = new QHBoxLayout(group);
    groupRow->setContentsMargins(0, 0, 0, 0);
    groupRow->setAlignment(Qt::AlignLeft);
    QPushButton* down = squareButton(QStringLiteral("<"), 25, group);
    stepBox = new QComboBox(group);
    stepBox->setFixedHeight(40);
    // Each label is added with its hertz value as item data, which SLOT_setStep reads back.
    for (const Step& step : Steps)
        stepBox->addItem(QString::fromLatin1(step.label), step.hz);
    lockButton = squareButton(QStringLiteral("LOCK"), 50, group);
    QPushButton* up = squareButton(QStringLiteral(">"), 25, group);
    for (QWidget* w : {static_cast<QWidget*>(down), static_cast<QWidget*>(stepBox),
                       static_cast<QWidget*>(lockButton), static_cast<QWidget*>(up)})
        groupRow->addWidget(w);
    row->addWidget(group);

    auto* gap = new QWidget(bar);
    gap->setMinimumWidth(50);
    row->addWidget(gap);
    // The meter spans -120 to 0 dB, the range of the engine's power reports that feed it.
    meter = new CMeter(-120, 0, bar);
    meter->setMaximumWidth(300);
    meter->setToolTip(tr("Affichage niveau recu en dB"));
    row->addWidget(meter);

    // Connected after filling: the first item would announce itself as a step.
    connect(stepBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &SubReceiver::SLOT_setStep);
    connect(down, &QPushButton::pressed, this, &SubReceiver::SLOT_stepDown);
    connect(up, &QPushButton::pressed, this, &SubReceiver::SLOT_stepUp);
    // The lock toggles on press and asks the engine, rather than keeping the state locally.
    connect(lockButton, &QPushButton::pressed, this, &SubReceiver::SLOT_lockChannelizer);
    connect(memories, &QPushButton::clicked, this, &SubReceiver::SLOT_manageMemories);
    return bar;
}

// Attaching the engine takes the small-band fifo and connects channel-1 reports. A null engine
// only clears the pointer. The power level goes straight to the meter.
void SubReceiver::setController(Controller* engine)
{
    controller = engine;
    if (controller == nullptr)
        return;
    visuFifo = controller->smallband_visu_fifo;
    connect(controller, &Controller::MSG_ChannelizerIsRetuned, this, &SubReceiver::SLOT_ChannelizerIsRetuned,
            Qt::QueuedConnection);
    connect(controller, &Controller::MSG_newDemodulatorInstalled, this,
            &SubReceiver::SLOT_newModulatorInstalled, Qt::QueuedConnection);
    connect(controller, &Controller::MSG_newBBLowHighCutSet, this, &SubReceiver::SLOT_newBBLowHighCutSet,
            Qt::QueuedConnection);
    connect(controller, &Controller::MSG_ChannelTurnedOnOff, this, &SubReceiver::MSG_ChannelIsTurnedOnOff,
            Qt::QueuedConnection);
    connect(controller, &Controller::MSG_UpdatePowerLevelSub, meter, &CMeter::setLevel, Qt::QueuedConnection);
    // Step-size reports are filtered to channel 1 and only update the selected combo entry.
    connect(
        controller, &Controller::MSG_StepSizeSet, this,
        [this](int stepHz, int channel) {
            if (channel == 1)
                showStepChoice(stepBox, stepHz);
        },
        Qt::QueuedConnection);
    connect(onOffButton, &QPushButton::pressed, this, &SubReceiver::SLOT_userSetOnOff);
    modulationSelector->setController(controller, 1);
    // An already installed demodulator's limits are passed as stored, along with its mirrored
    // flag; otherwise the selector loads its saved settings.
    if (Demodulator* installed = controller->currentDemodulator(1)) {
        demodulator = installed;
        plotter->setFilterCutLimits(installed->minLow, installed->maxLow, installed->minHigh,
                                    installed->maxHigh, installed->mirrored);
    } else {
        modulationSelector->loadSaveSettings();
    }
    showEngineState();
    // The step used is the step shown.
    SLOT_setStep(stepBox->currentIndex());
}

void SubReceiver::showEngineState()
{
    // What the engine holds, shown as its reports show it: the receiver's band
    // and the channel's frequency; then the rate of the small band the display
    // will be handed, which the pass band restored at attachment decides.
    const qint64 centre = controller->getRxCenterFreq();
    // The channel-0 report sets the frequency control's range; the channel-1 report then places
    // the control and the plotter on RX B.
    SLOT_ChannelizerIsRetuned(centre, 0, 0);
    SLOT_ChannelizerIsRetuned(centre, float(controller->getRxOffset(1)), 1);
    if (const Channelizer* channel = controller->channelizer(1)) {
        // The plotter's rate and span both become channel 1's decimated rate; a rate of zero or
        // less leaves them unchanged.
        const int rate = channel->decimatedRate();
        if (rate > 0) {
            plotter->setSampleRate(rate);
            plotter->setSpan(rate);
        }
    }
}

bool SubReceiver::isRepainting() const
{
    return repaintTimer->isActive();
}

// Each processed frame's smoothed spectrum is drawn at once, with no averaging step. The view is
// reframed only when the rate changes by more than 1 Hz and the frame carries a positive centre.
void SubReceiver::SLOT_repaintSpectrum()
{
    if (visuFifo == nullptr)
        return;
    const DisplayFrame frame = displayPath.process(*visuFifo);
    if (!frame.processed)
        return;
    plotter->setNewSpectrum(displayPath.smoothed(), displayPath.length());
    if (std::fabs(float(frame.rate) - float(plotter->getSampleRate())) > 1 && frame.centre > 0) {
        if (frame.rate > 0)
            plotter->setSampleRate(frame.rate);
        plotter->setSpan(frame.rate);
        // Centred on RX B as the engine holds it, and shown, not asked for: a
        // frame worked before RX B was retuned would pull it back.
        if (controller != nullptr) {
            const qint64 rxB = controller->getRxCenterFreq() + controller->getRxOffset(1);
            plotter->setCenterFreq(rxB);
            freqCtrl->showFrequency(rxB);
        }
    }
}

// Does nothing while no engine is attached. Channel 0 sets the control's range to the centre plus
// or minus half the rate: a 100 MHz centre at 2 MHz gives 99 000 000..101 000 000.
void SubReceiver::SLOT_ChannelizerIsRetuned(qlonglong hwRXCenter, float newFrequency, int channel)
{
    if (controller == nullptr)
        return;
    if (channel == 0) {
        const int rate = controller->getSampleRate();
        freqCtrl->setup(11, hwRXCenter - rate / 2, hwRXCenter + rate / 2, 10, 2);
        // Shown, not asked for again: a report read after the centre moved on
        // (a playback, a fast retune) would pull RX B off its frequency.
        freqCtrl->showFrequency(hwRXCenter + controller->getRxOffset(1));
    } else if (channel == 1) {
        // The signal blocker keeps the plotter's moves from coming back as tuneChannel requests
        // through SLOT_NewCenterFreq and SLOT_NewDemodFreq.
        const qint64 f = hwRXCenter + qint64(newFrequency);
        freqCtrl->showFrequency(f);
        // The engine clears the locks when reception starts, and reports the channels then.
        showLock(controller->isChannelLocked(1));
        {
            const QSignalBlocker blocker(plotter);
            plotter->setCenterFreq(f);
            plotter->setDemodFreq(f);
            plotter->moveToCenterFreq();
        }
        // Coverage is reported as a fixed CoverageSpan around RX B, not as the plotter's span.
        emit SIGNAL_RXcoverageUpdated(1, double(f - CoverageSpan / 2), double(f + CoverageSpan / 2));
    }
}

// No-op; stepping goes through SLOT_stepUp and SLOT_stepDown.
void SubReceiver::SLOT_stepFrequency(int) {}

// For a mirrored mode with a high edge of 3000, the cuts become -3000..3000, with limits mirrored
// about the carrier. Other modes take the demodulator's own low and high edges.
void SubReceiver::SLOT_newModulatorInstalled(Demodulator* new_demod, int channel)
{
    if (channel != 1 || new_demod == nullptr)
        return;
    demodulator = new_demod;
    if (new_demod->mirrored) {
        plotter->setFilterCutLimits(-new_demod->maxHigh, -new_demod->minHigh, new_demod->minHigh,
                                    new_demod->maxHigh, true);
        const int high = int(new_demod->getHighEdge());
        plotter->setFilterCuts(-high, high);
    } else {
        plotter->setFilterCutLimits(new_demod->minLow, new_demod->maxLow, new_demod->minHigh,
                                    new_demod->maxHigh, false);
        plotter->setFilterCuts(int(new_demod->getLowEdge()), int(new_demod->getHighEdge()));
    }
}

// Shows the edges the engine applied on channel 1, both in the plotter and as the selector's
// width.
void SubReceiver::SLOT_newBBLowHighCutSet(int low, int high, int channel)
{
    if (channel != 1)
        return;
    plotter->setFilterCuts(low, high);
    modulationSelector->showPassBandWidth(low, high);
}

// Forwards plotter edge drags as a channel-1 cut request; the display follows the engine's report.
void SubReceiver::SLOT_newFilterFreq(int low, int high)
{
    if (controller != nullptr)
        controller->setBBLowHighCut(low, high, 1, false);
}

void SubReceiver::SLOT_NewCenterFreq(qlonglong f)
{
    // The display is centred on RX B: the centre it was dragged to is where RX B
    // is asked to go. A refusal reports RX B where it stays, which puts the axis back.
    if (controller != nullptr)
        controller->tuneChannel(f, 0, 1);
}

// The delta is narrowed to int before the request.
void SubReceiver::SLOT_NewDemodFreq(qlonglong freq, qlonglong delta)
{
    if (controller != nullptr)
        controller->tuneChannel(freq, int(delta), 1);
}

// Converts the absolute frequency to an offset from the hardware centre: 100 010 000 - 100 000 000
// = 10 000, narrowed to int.
void SubReceiver::SLOT_userTunesFreqWidget(qlonglong newFrequency)
{
    if (controller != nullptr)
        controller->setRxOffset(int(newFrequency - controller->getRxCenterFreq()), 1);
}

void SubReceiver::MSG_ChannelIsTurnedOnOff(int channel, bool on_off)
{
    if (channel != 1)
        return;
    // The fifo pointer is read again from the engine before the timer starts, so repaints use the
    // engine's current small-band fifo.
    if (on_off) {
        onOffButton->setText(tr("Arret"));
        if (controller != nullptr)
            visuFifo = controller->smallband_visu_fifo;
        repaintTimer->start(FrameMs);
    } else {
        onOffButton->setText(tr("Marche"));
        repaintTimer->stop();
    }
}

// Passes the squelch level to the meter for display.
void SubReceiver::SLOT_setSquelch(int level)
{
    meter->SLOT_setSquelch(level);
}

void SubReceiver::SLOT_RefreshBookmarks()
{
    plotter->requestBookmarkRefresh();
}

// Reports the plotter's visible range, pan offset included, as channel 1's coverage and tells the
// selector the new span.
void SubReceiver::on_newSpectrumSpan(int new_span)
{
    const qint64 centre = plotter->getCenterFreq() + plotter->getFftCenterOffset();
    const int span = plotter->getSpan();
    emit SIGNAL_RXcoverageUpdated(1, double(centre - span / 2), double(centre + span / 2));
    modulationSelector->SLOT_WFallSpanChanged(new_span);
}

// Toggles channel 1 from the engine's atomic on flag; the button text changes only when
// MSG_ChannelIsTurnedOnOff arrives.
void SubReceiver::SLOT_userSetOnOff()
{
    if (controller == nullptr)
        return;
    if (controller->channelOn[1].load())
        controller->turnChannelOff(1);
    else
        controller->turnChannelOn(1, modulationSelector->currentDemodulator());
}

// Items without data, or with a value of zero or less, are ignored, as are calls made while no
// engine is attached.
void SubReceiver::SLOT_setStep(int index)
{
    const QVariant step = stepBox->itemData(index);
    if (!step.isNull() && step.toInt() > 0 && controller != nullptr)
        controller->setStepSize(step.toInt(), 1);
}

// Keeps three views of the lock consistent: the frequency control, the plotter's gestures and the
// button's text and tooltip.
void SubReceiver::showLock(bool locked)
{
    freqCtrl->setLocked(locked);
    plotter->setTuningLocked(locked);
    lockButton->setText(locked ? QStringLiteral("UNLOCK") : QStringLiteral("LOCK"));
    lockButton->setToolTip(locked ? tr("Deverouiller le recepteur") : tr("Verouiller le recepteur"));
}

void SubReceiver::SLOT_lockChannelizer()
{
    if (controller == nullptr)
        return;
    // Toggles the engine's lock, then reads it back, so the button shows what the engine holds
    // rather than the requested value.
    controller->setChannelLock(!controller->isChannelLocked(1), 1);
    showLock(controller->isChannelLocked(1));
}

void SubReceiver::SLOT_stepUp()
{
    // While channel 1 is locked, step requests are dropped here before reaching the engine.
    if (controller != nullptr && !controller->isChannelLocked(1))
        controller->stepUp(1);
}

void SubReceiver::SLOT_stepDown()
{
    if (controller != nullptr && !controller->isChannelLocked(1))
        controller->stepDown(1);
}

void SubReceiver::SLOT_manageMemories()
{
    // Runs modally; selecting a memory tunes channel 1, "+" stores its frequency.
    {
        // The inner scope destroys the dialog before the closed signal is emitted. The current
        // frequency is given only when an engine is attached.
        MemoryManagementWindow dialog(controller, 1);
        if (controller != nullptr)
            dialog.setCurrentFrequency(controller->getRxCenterFreq() + controller->getRxOffset(1));
        dialog.exec();
    }
    // Emitted after every close, whatever the dialog did.
    emit SIG_memoriesDialogClosed();
}
