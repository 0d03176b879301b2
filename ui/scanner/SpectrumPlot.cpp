/*
 * Draws a spectrum on a Qwt plot: a level curve, a slowly decaying max-hold curve, a dashed peak
 * line with a label, and one vertical line per receive channel, over a frequency axis in MHz built
 * from a centre and span kept in hertz. setSpectrum copies each frame under the lock, computes
 * each bin's x position, the frame's peak and minimum, and widens the y axis when the frame leaves
 * it. resetMaxHold takes the same lock. A click on the canvas emits NewDemodFreq with the axis
 * centre and the click's offset from it.
 */
#include "ui/scanner/SpectrumPlot.h"

#include <QMutexLocker>
#include <QPen>
#include <qwt_picker_machine.h>
#include <qwt_plot_canvas.h>
#include <qwt_plot_curve.h>
#include <qwt_plot_grid.h>
#include <qwt_plot_marker.h>
#include <qwt_plot_picker.h>
#include <qwt_symbol.h>

namespace {
// The buffers hold this many bins until a frame with another count resizes them.
constexpr int InitialCount = 2048;
constexpr double LowestBottom = -120.0; // dB: the y axis never reaches below it
const QColor PeakColour(200, 150, 0);
const QColor ChannelLineColour(200, 10, 10);

// A dashed vertical line labelled along its length; it sits at 0 MHz until SLOT_setCurrentRXFreq
// moves it.
QwtPlotMarker* channelLine(const QString& label)
{
    auto* marker = new QwtPlotMarker();
    marker->setLineStyle(QwtPlotMarker::VLine);
    marker->setLinePen(QPen(ChannelLineColour, 0, Qt::DashLine));
    marker->setLabel(QwtText(label));
    marker->setLabelOrientation(Qt::Vertical);
    marker->setLabelAlignment(Qt::AlignLeft | Qt::AlignBottom);
    marker->setXValue(0);
    return marker;
}
} // namespace

SpectrumPlot::SpectrumPlot(QWidget* parent, bool withGrid) : QwtPlot(parent)
{
    setAutoFillBackground(true);
    canvas()->setPalette(QPalette(Qt::darkBlue));
    canvas()->setAutoFillBackground(true);
    setAxisMaxMajor(QwtPlot::xBottom, 6);
    setAxisMaxMinor(QwtPlot::xBottom, 10);
    showFrequencies();
    setAxisScale(QwtPlot::yLeft, yMin, yMax);

    if (withGrid) {
        auto* grid = new QwtPlotGrid();
        grid->setMajorPen(QPen(Qt::gray, 0, Qt::DotLine));
        grid->attach(this);
    }

    levelCurve = new QwtPlotCurve(QStringLiteral("Amplitude"));
    levelCurve->setPen(QPen(Qt::yellow));
    levelCurve->setRenderHint(QwtPlotItem::RenderAntialiased, true);
    // The max-hold curve, at Z 95, is drawn over this one.
    levelCurve->setZ(90);
    levelCurve->attach(this);

    maxCurve = new QwtPlotCurve(QStringLiteral("Max"));
    maxCurve->setPen(QPen(Qt::white));
    maxCurve->setRenderHint(QwtPlotItem::RenderAntialiased, true);
    maxCurve->setZ(95);
    maxCurve->attach(this);

    peakMarker = new QwtPlotMarker();
    peakMarker->setLineStyle(QwtPlotMarker::HLine);
    peakMarker->setLinePen(QPen(PeakColour, 0, Qt::DashDotLine, Qt::SquareCap, Qt::BevelJoin));
    peakMarker->setSymbol(
        new QwtSymbol(QwtSymbol::Diamond, QBrush(Qt::yellow), QPen(Qt::green), QSize(7, 7)));
    peakMarker->setLabelAlignment(Qt::AlignRight | Qt::AlignBottom);
    peakMarker->attach(this);

    markerA = channelLine(QStringLiteral("RX A"));
    markerA->attach(this);
    markerB = channelLine(QStringLiteral("RX B"));
    markerB->attach(this);

    // The click-point machine makes one click select a point, reported in axis units (MHz, dB).
    picker = new QwtPlotPicker(QwtPlot::xBottom, QwtPlot::yLeft, QwtPicker::CrossRubberBand,
                               QwtPicker::AlwaysOn, canvas());
    picker->setStateMachine(new QwtPickerClickPointMachine());
    picker->setRubberBandPen(QColor(Qt::green));
    picker->setTrackerPen(QColor(Qt::white));
    connect(picker, QOverload<const QPointF&>::of(&QwtPlotPicker::selected), this,
            &SpectrumPlot::SLOT_selected);

    resize(InitialCount);
}

// Levels and x values go to zero and the hold to HoldFloor; setSpectrum calls this with the lock
// held.
void SpectrumPlot::resize(int n)
{
    count = n;
    levels.assign(n, 0.0);
    maxHold.assign(n, HoldFloor);
    xValues.assign(n, 0.0);
}

void SpectrumPlot::setSpectrum(qint64 centreHz, const double* values, int n, double spanHz)
{
    if (values == nullptr || n <= 0)
        return;
    // When no bin rises above HoldFloor, peakX stays at the middle bin's x from the previous
    // frame, or 0 after a resize.
    double peakLevel = HoldFloor;
    double peakX = 0;
    // Starts above any dB level, so the first bin sets it.
    double frameMin = 200;
    {
        QMutexLocker locker(&lock);
        if (n != count)
            resize(n);
        peakX = xValues[count / 2];
        centre = double(centreHz);
        span = spanHz;
        for (int i = 0; i < n; ++i) {
            const double level = values[i];
            levels[i] = level;
            // Each bin's left edge in MHz: centre 100 MHz, span 2 MHz, n 4 gives 99.0, 99.5, 100.0
            // and 100.5.
            xValues[i] = (centre - span / 2 + i * span / n) / 1000000.0;
            if (level > peakLevel) {
                peakLevel = level;
                peakX = xValues[i];
            }
            frameMin = std::min(frameMin, level);
            // A louder level pulls the hold 40% of the way up: hold -100, level -50 gives -80;
            // otherwise the hold falls 1 dB a frame while above HoldFloor.
            if (level > maxHold[i])
                maxHold[i] = (6 * maxHold[i] + 4 * level) / 10;
            else if (maxHold[i] > HoldFloor)
                maxHold[i] -= 1;
        }
        frameMin = std::max(frameMin, LowestBottom);
    }

    // Auto replot is off while the axis is set, so the frame is drawn once, by the replot at the
    // end.
    const bool replotting = autoReplot();
    setAutoReplot(false);
    showFrequencies();
    setAutoReplot(replotting);

    if (showPeak) {
        peakMarker->setValue(peakX, peakLevel);
        // For example "-62.4dB  100.250MHz".
        QwtText label(
            QString::asprintf("%03.1fdB  %0.3fMHz", double(float(peakLevel)), double(float(peakX))));
        QFont font(QStringLiteral("Helvetica"), 10, QFont::Bold);
        label.setFont(font);
        label.setColor(PeakColour);
        peakMarker->setLabel(label);
    }

    levelCurve->setSamples(xValues.data(), levels.data(), count);
    if (showMax)
        maxCurve->setSamples(xValues.data(), maxHold.data(), count);

    // The bottom only moves down to a lower frame minimum. A peak above the top resets both ends
    // to this frame: axis -135..-40, peak -30, minimum -110 gives -110..-30.
    if (yMin > frameMin) {
        yMin = frameMin;
        setAxisScale(QwtPlot::yLeft, yMin, yMax);
    }
    if (peakLevel > yMax) {
        yMin = float(frameMin);
        yMax = float(peakLevel);
        setAxisScale(QwtPlot::yLeft, yMin, yMax);
    }
    replot();
}

void SpectrumPlot::setYRange(float min, float max)
{
    yMin = min;
    yMax = max;
    setAxisScale(QwtPlot::yLeft, yMin, yMax);
}

// A negative centre or a span of zero or less keeps the current one, so callers can change just
// one of them.
void SpectrumPlot::setCenterAndSpan(double newCentre, double newSpan)
{
    if (newCentre >= 0)
        centre = newCentre;
    if (newSpan > 0)
        span = newSpan;
    showFrequencies();
    // Shown at once: a click is measured on the axis as last drawn, and with
    // the receiver's channels off no spectrum comes to draw it.
    replot();
}

void SpectrumPlot::showFrequencies()
{
    // Centre 100 MHz and span 2 MHz give an axis from 99 to 101.
    setAxisScale(QwtPlot::xBottom, (centre - span / 2) / 1000000.0, (centre + span / 2) / 1000000.0);
}

// Under the lock, because setSpectrum updates the hold on each frame.
void SpectrumPlot::resetMaxHold()
{
    QMutexLocker locker(&lock);
    std::fill(maxHold.begin(), maxHold.end(), HoldFloor);
}

// While hidden, setSpectrum hands the max curve no samples, but the hold keeps updating.
void SpectrumPlot::setShowMax(bool show)
{
    showMax = show;
    if (show)
        maxCurve->attach(this);
    else
        maxCurve->detach();
}

// rx_freq is in MHz; channel 0 moves the RX A line and any other channel the RX B line.
void SpectrumPlot::SLOT_setCurrentRXFreq(double rx_freq, int channel)
{
    (channel != 0 ? markerB : markerA)->setXValue(rx_freq);
}

// Centre 100 MHz and a click at 100.25 MHz emit 100000000 and a delta of 250000.
void SpectrumPlot::SLOT_selected(const QPointF& pos)
{
    const qint64 freq = qint64(centre);
    emit NewDemodFreq(freq, qint64(pos.x() * 1000000.0 - centre));
}
