/*
 * Joins a SpectrumPlot with the spot tracker: every third display spectrum goes into the tracker,
 * and the tracker's grouped levels are drawn around its centre. setController sets the axis from
 * the receiver, follows the retunes of one channel and starts a one-second timer; each scan turns
 * the tracker's outcome into threshold and spot signals. A click on the plot becomes RX A's
 * offset. The lock is held around every tracker access and segment change, and the signals go out
 * only after it is released.
 */
#include "ui/scanner/SpectumScanner.h"

#include "core/AntennaSystem.h"
#include "core/QLogger.h"
#include "engine/Controller.h"
#include "ui/scanner/SpectrumPlot.h"
#include "ui/scanner/SpectrumSegment.h"

#include <QHBoxLayout>
#include <QMutexLocker>
#include <QTimer>

namespace {
// The plot starts at -135..-40 dB; SpectrumPlot widens this when a frame falls outside it.
constexpr double PlotTop = -40;
constexpr double PlotBottom = -135;

// The band lies ±halfWidthMHz around 0 until SLOT_updateVisibleSegments sets its edges.
SpectrumSegment* makeSegment(const QString& name, const QColor& colour, double halfWidthMHz, QwtPlot* plot)
{
    auto* segment = new SpectrumSegment(name, colour);
    segment->setInterval(-halfWidthMHz, halfWidthMHz);
    segment->attach(plot);
    return segment;
}
} // namespace

SpectumScanner::SpectumScanner(QWidget* parent) : QWidget(parent)
{
    QLogger::logTrace(LogModule, QStringLiteral("SpectumScanner::SpectumScanner() "));
    plot = new SpectrumPlot(this, false);
    plot->setYRange(PlotBottom, PlotTop);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(plot);

    AntennaSystem* antenna = AntennaSystem::instance();
    azimuth = antenna->getAzimuth();
    connect(antenna, &AntennaSystem::SIG_AntennaOrientationChanged, this,
            &SpectumScanner::SLOT_AntennaOrientationChanged, Qt::QueuedConnection);

    // Created stopped; setController starts it.
    scanTimer = new QTimer(this);
    segmentA = makeSegment(QStringLiteral("RXA"), Qt::green, 0.1, plot);
    segmentB = makeSegment(QStringLiteral("RXB"), Qt::yellow, 0.016, plot);
}

SpectumScanner::~SpectumScanner()
{
    scanTimer->stop();
}

void SpectumScanner::setController(Controller* engine, int followed)
{
    controller = engine;
    channel = followed;
    if (controller == nullptr)
        return;
    const qint64 centre = controller->getRxCenterFreq();
    {
        QMutexLocker locker(&lock);
        tracker.setCentre(centre);
    }
    // The plot reads the receiver's band before the first spectrum comes.
    plot->setCenterAndSpan(double(centre), double(controller->getSampleRate()));
    // The marker sits at the followed channel's frequency in MHz: the centre plus that channel's
    // offset.
    plot->SLOT_setCurrentRXFreq(double(centre + controller->getRxOffset(channel)) / 1000000.0, channel);
    // Attaching again must not double the connections.
    const auto queuedOnce = Qt::ConnectionType(Qt::QueuedConnection | Qt::UniqueConnection);
    connect(controller, &Controller::MSG_ChannelizerIsRetuned, this,
            &SpectumScanner::SLOT_ChannelizerIsRetuned, queuedOnce);
    connect(plot, &SpectrumPlot::NewDemodFreq, this, &SpectumScanner::SLOT_clickInSpectrum, queuedOnce);
    connect(scanTimer, &QTimer::timeout, this, &SpectumScanner::SLOT_scanFrequencies, Qt::UniqueConnection);
    // Calling start again restarts the one-second interval.
    scanTimer->start(ScanMs);
}

void SpectumScanner::newSpectrum(const double* dB, int n, double sampleRate)
{
    // Calls 1 and 2 return; call 3 resets the count and is taken.
    if (++frameCounter < 3)
        return;
    frameCounter = 0;
    QMutexLocker locker(&lock);
    tracker.takeSpectrum(dB, n, sampleRate);
    // The plot spreads the tracker's groups, not the n display bins, over sampleRate.
    if (tracker.getGroupCount() > 0)
        plot->setSpectrum(tracker.getCentre(), tracker.getLevels(), tracker.getGroupCount(), sampleRate);
}

void SpectumScanner::showBandWidth(double sampleRate)
{
    // -1 keeps the current centre and changes only the span.
    plot->setCenterAndSpan(-1, sampleRate);
}

bool SpectumScanner::anyChannelOn() const
{
    if (controller == nullptr)
        return false;
    for (int c = 0; c < Controller::ChannelCount; ++c)
        if (controller->channelOn[c].load())
            return true;
    return false;
}

void SpectumScanner::SLOT_scanFrequencies()
{
    // While every channel is off, the tracker is not scanned, so no spot is announced or dropped.
    if (!anyChannelOn())
        return;
    ScanOutcome outcome;
    {
        QMutexLocker locker(&lock);
        // The scan sees the clock's time and the azimuth the antenna last reported.
        outcome = tracker.scan(clock(), azimuth);
    }
    // Announced with the lock released: a listener may call back into the scanner.
    if (outcome.thresholdFollowed)
        emit SIG_newAutoSpotLevel(outcome.threshold);
    for (const ScannerSpot& spot : outcome.born)
        emit SIG_newSpot(spot.id, spot.frequency, float(spot.level), spot.angle);
    for (const ScannerSpot& spot : outcome.dead)
        emit SIG_deadSpot(spot.id, spot.frequency);
}

void SpectumScanner::SLOT_ChannelizerIsRetuned(qint64 hwRXCenter, float newFrequency, int retuned)
{
    // Only the followed channel moves the plot and the tracker.
    if (retuned != channel)
        return;
    plot->SLOT_setCurrentRXFreq(double(hwRXCenter + qint64(newFrequency)) / 1000000.0, retuned);
    // A span of 0 keeps the current span, so only the axis centre moves.
    plot->setCenterAndSpan(double(hwRXCenter), 0);
    QMutexLocker locker(&lock);
    // The tracker is aged before its centre moves to the new hardware centre.
    tracker.ageAll();
    tracker.setCentre(hwRXCenter);
}

void SpectumScanner::SLOT_updateVisibleSegments(int segmentChannel, double start, double stop)
{
    QMutexLocker locker(&lock);
    (segmentChannel == 1 ? segmentB : segmentA)->setInterval(start / 1000000.0, stop / 1000000.0);
}

void SpectumScanner::SLOT_clickInSpectrum(qint64, qint64 delta)
{
    // The click's offset from the axis centre, truncated to int, becomes RX A's offset, whatever
    // channel the scanner follows.
    if (controller != nullptr)
        controller->setRxOffset(int(delta), 0);
}

void SpectumScanner::setPowerThreshold(double new_threshold)
{
    QMutexLocker locker(&lock);
    tracker.setFixedThreshold(new_threshold);
}

void SpectumScanner::setAutoThreshold()
{
    QMutexLocker locker(&lock);
    tracker.setAutoThreshold();
}

void SpectumScanner::SLOT_AntennaOrientationChanged(float newAzimuth, float)
{
    // Elevation is ignored; the next scan uses the new azimuth.
    azimuth = newAzimuth;
}
