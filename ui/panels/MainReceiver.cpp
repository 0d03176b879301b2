/*
 * Builds and drives the panel of receive channel 0: a scanner strip above a spectrum and waterfall
 * plotter, with a bar holding the on/off button and modulation selector. Until setController
 * attaches an engine, the slots that need the controller return early or do nothing. Display
 * gestures such as a centre drag, a click or a filter edge become controller calls on channel 0.
 * The engine's queued channel-0 reports (retune, cut set, demodulator installed, on/off, rate
 * change) move the plotter back into line. While the channel is on, a timer pulls frames from the
 * full-band visual fifo through displayPath and feeds the plotter, the scanner and the shared
 * spectrum store.
 */
#include "ui/panels/MainReceiver.h"

#include "core/GlobalRFData.h"
#include "core/QLogger.h"
#include "engine/Channelizer.h"
#include "engine/Controller.h"
#include "engine/SampleContext.h"
#include "engine/audio/AudioOutput.h"
#include "ui/panels/PanelStyle.h"
#include "ui/plotter/CPlotter.h"
#include "ui/scanner/SpectumScanner.h"
#include "ui/widgets/ModulationSelector.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>
#include <cstdlib>

namespace {
// Logs one trace line for a construction stage under LogModule; the stage literals passed in are
// plain ASCII, so the Latin-1 conversion keeps them as written.
void trace(const char* stage)
{
    QLogger::logTrace(LogModule, QString::fromLatin1(stage));
}
} // namespace

// The plotter starts at a 1 MHz centre and a 48 kHz span until setController replaces these with
// the engine's rate and centre. The repaint timer is created here but only started when channel 0
// is reported on.
MainReceiver::MainReceiver(QWidget* parent) : QWidget(parent)
{
    trace("MainReceiver::MainReceiver() ");
    trace("MainReceiver::MainReceiver() new SpectumScanner()");
    // Created without a parent; the layout below reparents it into this panel, and the destructor
    // also deletes it explicitly.
    scanner = new SpectumScanner();
    scanner->setMinimumHeight(100);
    scanner->setMaximumHeight(100);
    scanner->setToolTip(tr("Vue generale du spectre rx"));

    plotter = new CPlotter();
    plotter->setCenterFreq(1000000);
    plotter->setClickOffset(0);
    plotter->setDemodFreq(1000000);
    plotter->setSpan(48000);
    plotter->moveToCenterFreq();
    // Sets an initial 0..2800 Hz pass band before the plotter has been given any demodulator's cut
    // limits; updateOverlay then redraws the overlay with it.
    plotter->setCutsUnchecked(0, 2800);
    plotter->updateOverlay();
    // The displayed level range is -135 dB at the bottom to -60 dB at the top.
    plotter->setMaxDb(-60);
    plotter->setMinDb(-135);
    plotter->setFftFill(true);
    trace("MainReceiver::MainReceiver() fftw_plan_dft_1d");

    trace("MainReceiver::MainReceiver() ADD_PLUGINPANEL");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scanner);
    layout->addWidget(plotter);

    trace("MainReceiver::MainReceiver() down bar");
    QWidget* bar = makePanelBar(this);
    bar->setMaximumHeight(30);
    auto* barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(0, 0, 0, 0);
    barLayout->setAlignment(Qt::AlignLeft);
    onOffButton = new QPushButton(tr("Marche"), bar);
    onOffButton->setToolTip(tr("Mettre en marche/arreter le recepteur"));
    barLayout->addWidget(onOffButton);
    modulationSelector = new ModulationSelector(true, bar);
    modulationSelector->setMaximumHeight(100);
    barLayout->addWidget(modulationSelector);
    layout->addWidget(bar);

    repaintTimer = new QTimer(this);
    // Queued, so each timeout posts the repaint as an event instead of running it inside the
    // timer's own emission.
    connect(repaintTimer, &QTimer::timeout, this, &MainReceiver::SLOT_repaintSpectrum, Qt::QueuedConnection);
    connect(modulationSelector, &ModulationSelector::MSG_ChangeDemodWidthRequest, this,
            &MainReceiver::SLOT_NewDemodWidthRequest);
    connect(modulationSelector, &ModulationSelector::MSG_ChangeSpectrumIntegrator, this,
            &MainReceiver::SLOT_SetIntegrator, Qt::QueuedConnection);
    connect(plotter, &CPlotter::newCenterFreq, this, &MainReceiver::SLOT_NewCenterFreq);
    connect(plotter, &CPlotter::newDemodFreq, this, &MainReceiver::SLOT_NewDemodFreq);
    // Queued slots run later from the event loop, after the plotter has finished handling the
    // gesture that emitted the signal.
    connect(plotter, &CPlotter::newFilterFreq, this, &MainReceiver::SLOT_newFilterFreq, Qt::QueuedConnection);
    connect(plotter, &CPlotter::newSpan, this, &MainReceiver::on_newSpectrumSpan, Qt::QueuedConnection);
    connect(plotter, &CPlotter::newVisibleArea, this, &MainReceiver::SLOT_newWFVisibleArea,
            Qt::QueuedConnection);
    connect(plotter, &CPlotter::WHATSONRequest, this, &MainReceiver::SLOT_WHATSONRequest,
            Qt::QueuedConnection);
    trace("MainReceiver::MainReceiver() end");
}

MainReceiver::~MainReceiver()
{
    // Stops the timer first, so that no further repaint is triggered while the scanner is being
    // deleted.
    repaintTimer->stop();
    delete scanner;
}

// Adopts the engine's state: the plotter's span is half the rate from 1 MHz up, otherwise the
// whole rate (2 000 000 gives 1 000 000, 48 000 gives 48 000). A null engine only clears the
// pointer.
void MainReceiver::setController(Controller* engine)
{
    controller = engine;
    if (controller == nullptr)
        return;
    visuFifo = controller->fullband_visu_fifo;
    const int rate = controller->getSampleRate();
    if (rate > 0)
        plotter->setSampleRate(rate);
    plotter->setSpan(rate >= 1000000 ? rate / 2 : rate);
    const qint64 centre = controller->getRxCenterFreq();
    plotter->setCenterFreq(centre);
    plotter->setDemodFreq(centre);
    plotter->moveToCenterFreq();
    // RX A listens where the engine restored it, not necessarily at the centre.
    SLOT_ChannelizerIsRetuned(centre, float(controller->getRxOffset(0)), 0);

    connect(controller, &Controller::MSG_newDemodulatorInstalled, this,
            &MainReceiver::SLOT_newModulatorInstalled, Qt::QueuedConnection);
    connect(controller, &Controller::MSG_ChannelizerIsRetuned, this, &MainReceiver::SLOT_ChannelizerIsRetuned,
            Qt::QueuedConnection);
    connect(controller, &Controller::MSG_newBBLowHighCutSet, this, &MainReceiver::SLOT_newBBLowHighCutSet,
            Qt::QueuedConnection);
    connect(controller, &Controller::MSG_ChannelTurnedOnOff, this, &MainReceiver::MSG_ChannelIsTurnedOnOff,
            Qt::QueuedConnection);
    connect(controller, &Controller::MSG_SamplingRateChanged, this, &MainReceiver::SLOT_RxSamplingRateChanged,
            Qt::QueuedConnection);
    connect(controller, &Controller::MSG_UpdateReceiverUI, this, &MainReceiver::SLOT_UpdateReceiverUI,
            Qt::QueuedConnection);
    // The on/off button is connected only here, so pressing it does nothing until an engine is
    // attached.
    connect(onOffButton, &QPushButton::pressed, this, &MainReceiver::SLOT_userSetOnOff);

    modulationSelector->setController(controller, 0);
    scanner->setController(controller, 0);

    // When channel 0 already has a demodulator, its limits and the channelizer's current cuts are
    // shown at once. Otherwise the selector loads its saved settings, and demodulator stays null
    // until MSG_newDemodulatorInstalled reports one.
    if (Demodulator* installed = controller->currentDemodulator(0)) {
        demodulator = installed;
        applyCuts(installed);
        followPassBand(plotter->getLowCut(), plotter->getHighCut());
    } else {
        modulationSelector->loadSaveSettings();
    }
}

// Needs a non-null controller: it is only called after setController has stored one. Example of
// the mirrored case with minHigh 100 and maxHigh 5000: the low edge may range from -5000 to -100
// and the high edge from 100 to 5000.
void MainReceiver::applyCuts(Demodulator* demod)
{
    // A mirrored demodulator's limits are its high edges mirrored about the carrier.
    if (demod->mirrored)
        plotter->setFilterCutLimits(-demod->maxHigh, -demod->minHigh, demod->minHigh, demod->maxHigh, true);
    else
        plotter->setFilterCutLimits(demod->minLow, demod->maxLow, demod->minHigh, demod->maxHigh, false);
    // The current edges come from channel 0's channelizer, when there is one, rather than from the
    // demodulator's defaults.
    Channelizer* channel = controller->channelizer(0);
    if (channel != nullptr)
        plotter->setFilterCuts(int(channel->lowCut()), int(channel->highCut()));
}

// Absolute frequency of RX A: the hardware centre plus channel 0's offset, for example 7 000 000 +
// 12 000 = 7 012 000. Returns 0 while no engine is attached.
qint64 MainReceiver::getTunedFrequency()
{
    if (controller == nullptr)
        return 0;
    return controller->getRxCenterFreq() + controller->getRxOffset(0);
}

// The plotter enforces the lock on gestures; the stored flag is only read back through
// isTuningLocked.
void MainReceiver::setTuningLocked(bool locked)
{
    tuningLocked = locked;
    plotter->setTuningLocked(locked);
}

bool MainReceiver::isRepainting() const
{
    return repaintTimer->isActive();
}

// Only channel 0 is handled. Starting at FrameMs (50 ms) gives about 20 repaints a second. The
// button, which SLOT_userSetOnOff disabled, is enabled again only when this report arrives.
void MainReceiver::MSG_ChannelIsTurnedOnOff(int channel, bool on_off)
{
    if (channel != 0)
        return;
    if (on_off) {
        repaintTimer->start(FrameMs);
        onOffButton->setText(tr("Arret"));
    } else {
        repaintTimer->stop();
        onOffButton->setText(tr("Marche"));
    }
    onOffButton->setEnabled(true);
}

// Each call pulls one frame from the fifo at the current full-band FFT length. The averaged
// spectrum reaches the plotter only once displayPath has one ready. The smoothed spectrum goes to
// the scanner on every processed frame, and to the global store only when storeDue says so.
void MainReceiver::SLOT_repaintSpectrum()
{
    if (visuFifo == nullptr) {
        qDebug() << "MainReceiver::SLOT_repaintSpectrum visu fifo null ???";
        return;
    }
    const DisplayFrame frame = displayPath.process(*visuFifo, FULLBAND_FFT_LENGTH.load());
    if (!frame.processed)
        return;
    const int n = displayPath.length();
    if (displayPath.averageReady())
        plotter->setNewSpectrum(displayPath.average(), n);

    // A frame whose rate differs from the plotter's by more than 1 Hz reframes the display, with
    // the demod marker at the frame's centre plus its offset.
    if (std::fabs(float(frame.rate) - float(plotter->getSampleRate())) > 1)
        showBand(frame.rate, frame.centre, frame.centre + frame.offset);
    scanner->newSpectrum(displayPath.smoothed(), n, frame.rate);
    if (displayPath.storeDue())
        GlobalRFData::instance()->setSpectrum(n, displayPath.smoothed(), frame.rate);
}

// Only logs when f lies more than a span outside the receiver band. Example with centre 10 MHz and
// rate 2 MHz (band 9..11 MHz), span 500 kHz and f = 12 MHz: 11 000 000 < 11 500 000, so it is
// logged. The request is sent either way.
void MainReceiver::SLOT_NewCenterFreq(qlonglong f)
{
    if (controller == nullptr)
        return;
    const qint64 centre = controller->getRxCenterFreq();
    const qint64 halfRate = controller->getSampleRate() / 2;
    const int span = plotter->getSpan();
    if (centre + halfRate < f - span || f + span < centre - halfRate)
        qDebug() << "MainReceiver::SLOT_NewCenterFreq missing " << f - centre;
    // The axis shows the receiver's centre: the one the display moved to is asked
    // of the receiver, like a band's. A refusal reports the channels where they
    // stay, which puts the axis back.
    controller->setHwCenterFreq(f, true);
}

// The delta is narrowed to int before being passed to the controller with channel 0.
void MainReceiver::SLOT_NewDemodFreq(qlonglong freq, qlonglong delta)
{
    if (controller != nullptr)
        controller->tuneChannel(freq, int(delta), 0);
}

// Left as no-op slots; the plotter's edges arrive together through SLOT_newFilterFreq.
void MainReceiver::SLOT_NewLowCutFreq(int) {}

void MainReceiver::SLOT_NewHighCutFreq(int) {}

// Only forwards the request. The plotter's edges are set again in SLOT_newBBLowHighCutSet when the
// engine reports the cut it applied.
void MainReceiver::SLOT_newFilterFreq(int low, int high)
{
    if (controller != nullptr)
        controller->setBBLowHighCut(low, high, 0, false);
}

// The pass-band shape follows the demodulator. For w = 3000, a mirrored mode gives -3000..3000, a
// negative high edge gives -3000..0, and any other mode gives 0..3000.
void MainReceiver::SLOT_NewDemodWidthRequest(int new_span, int channel)
{
    // Before any demodulator was reported there is no pass-band shape to follow.
    if (channel != 0 || controller == nullptr || demodulator == nullptr)
        return;
    const int w = new_span;
    if (demodulator->mirrored)
        controller->setBBLowHighCut(-w, w, 0, false);
    else if (demodulator->getHighEdge() < 0)
        controller->setBBLowHighCut(-w, 0, 0, false);
    else
        controller->setBBLowHighCut(0, w, 0, false);
}

// Sets the plotter's edges directly, without asking the engine, and keeps the click offset
// consistent with them.
void MainReceiver::SLOT_setNewFilterFreqValue(int low, int high)
{
    plotter->setCutsUnchecked(low, high);
    plotter->updateOverlay();
    followPassBand(low, high);
}

// Reports for channel 0 are applied here; a null demodulator or any positive channel number is
// ignored.
void MainReceiver::SLOT_newModulatorInstalled(Demodulator* new_demod, int channel)
{
    if (channel > 0 || new_demod == nullptr)
        return;
    demodulator = new_demod;
    applyCuts(new_demod);
    followPassBand(plotter->getLowCut(), plotter->getHighCut());
}

// With low 400 and high 1000 in CW, the offset is 400 + 600 / 2 = 700 Hz; the division is integer.
// Without a demodulator the offset is 0.
void MainReceiver::followPassBand(int low, int high)
{
    // A click must put the clicked signal where it is heard: in CW the middle
    // of the pass band in force, in the other modes the carrier itself.
    const bool cw = demodulator != nullptr && demodulator->getName() == QLatin1String("CW");
    plotter->setClickOffset(cw ? low + (high - low) / 2 : 0);
}

// An empty name is ignored; otherwise the selector is asked to pick that mode with the given
// edges.
void MainReceiver::SLOT_setModulatorByName(QString modulator, int low, int high)
{
    if (!modulator.isEmpty())
        modulationSelector->setModulationByName(modulator, low, high);
}

void MainReceiver::SLOT_newBBLowHighCutSet(int low, int high, int channel)
{
    if (channel != 0)
        return;
    // The edges the engine applies (symmetric in AM and NBFM), not those a gesture shaded.
    plotter->setFilterCuts(low, high);
    modulationSelector->showPassBandWidth(low, high);
    followPassBand(low, high);
}

// Moves only the plotter's demod marker and view; no controller call is made here.
void MainReceiver::SLOT_stepFrequency(int step)
{
    plotter->setDemodFreq(plotter->getDemodFreq() + step);
    plotter->moveToDemodFreq();
}

// The semaphore serialises retunes. The blocker stops the plotter's newCenterFreq and newDemodFreq
// signals, so a reported position is not sent back to the engine as a new request.
void MainReceiver::SLOT_ChannelizerIsRetuned(qlonglong hwRXCenter, float newFrequency, int channel)
{
    if (channel != 0)
        return;
    retuneLock.acquire();
    {
        const QSignalBlocker blocker(plotter);
        // A receiver centre that moved by less than half the rate (a remote
        // receiver retuned by another user, a recording whose centre moves) would
        // otherwise leave the frequency axis behind.
        if (hwRXCenter != plotter->getCenterFreq())
            plotter->setCenterFreq(hwRXCenter);
        // Example with a centre of 10 000 000, no pan offset and a 48 000 span (h = 24 000): an
        // offset of 10 000 gives f = 10 010 000, which is inside the view, so only the marker
        // moves.
        const qint64 f = hwRXCenter + qint64(newFrequency);
        const qint64 c = plotter->getCenterFreq() + plotter->getFftCenterOffset();
        const qint64 h = plotter->getSpan() / 2;
        if (c - h <= f && f <= c + h) {
            plotter->setDemodFreq(f);
            emit SIGNAL_RXcoverageUpdated(0, double(c - h), double(c + h));
        } else {
            // Outside the view: with a 2 MHz rate, f within 1 MHz of the centre pans the view to
            // the marker; beyond that, the view is recentred on the hardware centre.
            const qint64 halfRate = qint64(plotter->getSampleRate() / 2);
            if (std::llabs(f - plotter->getCenterFreq()) > halfRate) {
                plotter->setCenterFreq(hwRXCenter);
                plotter->setDemodFreq(f);
                plotter->moveToCenterFreq();
            } else {
                plotter->setDemodFreq(f);
                plotter->moveToDemodFreq();
            }
            const qint64 moved = plotter->getCenterFreq() + plotter->getFftCenterOffset();
            emit SIGNAL_RXcoverageUpdated(0, double(moved - h), double(moved + h));
        }
    }
    retuneLock.release();
}

// The plotter's area is relative to the receiver centre; adding the centre makes it absolute, or
// leaves it relative when no engine is attached.
void MainReceiver::SLOT_newWFVisibleArea(qlonglong start, qlonglong stop)
{
    const qint64 centre = controller != nullptr ? controller->getRxCenterFreq() : 0;
    emit SIGNAL_RXcoverageUpdated(0, double(start + centre), double(stop + centre));
}

// The span is a third of the rate, so 3 000 000 gives 1 000 000. A rate of zero or less leaves the
// sample rate unchanged but still sets the span.
void MainReceiver::showBand(int rate, qint64 centre, qint64 demodFreq)
{
    if (rate > 0)
        plotter->setSampleRate(rate);
    plotter->setSpan(rate / 3);
    plotter->setCenterFreq(centre);
    plotter->setDemodFreq(demodFreq);
    plotter->moveToCenterFreq();
}

void MainReceiver::SLOT_RxSamplingRateChanged(int new_rx_samplerate)
{
    if (new_rx_samplerate <= 0)
        return;
    // Shown at once, as a frame at the new rate would show it: with RX A off no
    // frame comes, and a click must not be measured on the old band's width.
    if (std::fabs(float(new_rx_samplerate) - float(plotter->getSampleRate())) > 1)
        showBand(new_rx_samplerate, plotter->getCenterFreq(), plotter->getDemodFreq());
    // The scanner is told the new width even when the plotter already matched it.
    scanner->showBandWidth(new_rx_samplerate);
}

// Only the cut edges are used; the centre and offset arguments are ignored.
void MainReceiver::SLOT_UpdateReceiverUI(int channel, qulonglong, float, int lowCut, int highCut)
{
    if (channel != 0)
        return;
    plotter->setFilterCuts(lowCut, highCut);
    modulationSelector->showPassBandWidth(lowCut, highCut);
}

void MainReceiver::SLOT_RefreshBookmarks()
{
    qDebug() << "MainReceiver::SLOT_RefreshBookmarks()";
    plotter->requestBookmarkRefresh();
}

// The integrator value chosen in the selector goes straight to the display path's averaging.
void MainReceiver::SLOT_SetIntegrator(int integ)
{
    displayPath.setIntegrator(integ);
}

// Applies the gain to channel 0 only.
void MainReceiver::on_Gain_valueChanged(double value)
{
    if (controller != nullptr)
        controller->setRxGain(float(value), 0);
}

// No-op slots; the dB range stays as the constructor set it.
void MainReceiver::on_SpectrumMaxValue_valueChanged(double) {}

void MainReceiver::on_SpectrumMinValue_valueChanged(double) {}

// Rewinds the engine's audio output, passing 2 as given, when both controller and output exist.
void MainReceiver::on_pushButton_clicked()
{
    if (controller != nullptr && controller->audioOutput != nullptr)
        controller->audioOutput->audioRewind(2);
}

void MainReceiver::on_MainSubBalance_valueChanged(double value)
{
    if (controller != nullptr && controller->audioOutput != nullptr)
        controller->audioOutput->setBalance(value);
}

// Example with a centre of 10 000 000, a pan offset of 5 000 and a 48 000 span: coverage is
// reported as 9 981 000..10 029 000.
void MainReceiver::on_newSpectrumSpan(int new_span)
{
    // The visible centre includes the pan offset, as the display shows it.
    const qint64 centre = plotter->getCenterFreq() + plotter->getFftCenterOffset();
    const int span = plotter->getSpan();
    emit SIGNAL_RXcoverageUpdated(0, double(centre - span / 2), double(centre + span / 2));
    modulationSelector->SLOT_WFallSpanChanged(new_span);
}

// The button stays disabled until MSG_ChannelIsTurnedOnOff reports the outcome. The channel's
// atomic on flag decides whether to turn it off or on with the selector's demodulator.
void MainReceiver::SLOT_userSetOnOff()
{
    if (controller == nullptr)
        return;
    onOffButton->setEnabled(false);
    if (controller->channelOn[0].load())
        controller->turnChannelOff(0);
    else
        controller->turnChannelOn(0, modulationSelector->currentDemodulator());
}

// Relays the plotter's request outward unchanged.
void MainReceiver::SLOT_WHATSONRequest(int key)
{
    emit SIG_WHATSONRequest(key);
}
