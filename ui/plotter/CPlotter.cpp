// CPlotter state and operations: the frequency window, passband, dB range,
// bookmarks and the coalescing of passband changes.
#include "ui/plotter/CPlotter.h"

#include "lists/Bookmarks.h"
#include "ui/plotter/WaterfallPalette.h"

#include <QTimer>
#include <algorithm>
#include <climits>
#include <cmath>

namespace {
constexpr float NearBookmarkDistance = 100000.0f; // metres
// Largest rate the window arithmetic accepts; far above any receiver.
constexpr double MaxSampleRate = 1e15;
} // namespace

// Integer division truncates toward zero, so half is added for positive and subtracted for
// negative values. With resolution 10, 1234 gives 1230, 1235 gives 1240 and -1235 gives -1240. A
// resolution of zero or less returns f unchanged.
qint64 roundToResolution(qint64 f, int resolution)
{
    if (resolution <= 0)
        return f;
    const qint64 half = resolution / 2;
    const qint64 units = f >= 0 ? (f + half) / resolution : (f - half) / resolution;
    return units * resolution;
}

CPlotter::CPlotter(QWidget* parent) : QFrame(parent)
{
    // drawWaterfallRow indexes this table with 255 minus a row on the 0 to 255 scale.
    for (int i = 0; i < 256; ++i)
        waterfallColors[i] = waterfallColor(i);
    setFftPlotColor(QColor(255, 240, 240));
    setFftFill(true);

    // PSLOT_newFilterDef restarts this timer on each passband change, and its timeout emits only
    // the last pair.
    filterTimer = new QTimer(this);
    connect(filterTimer, &QTimer::timeout, this, &CPlotter::PSLOT_dispatchNewFilterFreq,
            Qt::QueuedConnection);
    connect(this, &CPlotter::delayedNewFilterFreq, this, &CPlotter::PSLOT_newFilterDef, Qt::QueuedConnection);

    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setAttribute(Qt::WA_NoSystemBackground, true);
    setAttribute(Qt::WA_OpaquePaintEvent, true);
    setAttribute(Qt::WA_PaintOnScreen, false);
    setAutoFillBackground(false);
}

void CPlotter::setCenterFreq(qint64 f)
{
    // A repeated frequency returns early, so it neither recentres the demodulator nor clears the
    // held peaks.
    if (f == centerFreq)
        return;
    centerFreq = f;
    demodFreq = f;
    fftCenterOffset = 0;
    // A near-only take clears bookmarksWhole, so the next requestBookmarkRefresh takes the whole
    // range again.
    refreshBookmarks(false, true);
    updateOverlay();
    resetPeakHold();
}

void CPlotter::setDemodFreq(qint64 f)
{
    demodFreq = f;
    refreshBookmarks(false, true);
    redrawOverlay();
}

void CPlotter::setSampleRate(double rate)
{
    // The negated tests reject NaN as well as zero and negative rates.
    if (!(rate > 0) || !(rate <= MaxSampleRate))
        return;
    sampleRate = rate;
    refreshBookmarks(false, true);
    redrawOverlay();
}

void CPlotter::setSpan(int s)
{
    // An out-of-range span is ignored, yet newSpan still emits, carrying the span in force.
    // Re-applying the offset clamps it to the room the new span leaves.
    if (s > 10000 && s <= 2147483646) {
        span = s;
        setFftCenterOffset(fftCenterOffset);
    }
    redrawOverlay();
    emit newSpan(span);
}

void CPlotter::setFftCenterOffset(qint64 offset)
{
    // Example: rate 96000 and span 48000 give limit 24000, which holds the offset within -23999 to
    // 23999.
    const qint64 rate = static_cast<qint64>(sampleRate);
    if (span > rate) {
        // A window wider than the band cannot move; centred it shows all of it.
        offset = 0;
    } else {
        const qint64 limit = (rate - span) / 2;
        if (offset > limit - 1)
            offset = limit - 1;
        if (offset < 1 - limit)
            offset = 1 - limit;
    }
    fftCenterOffset = offset;
    emit newVisibleArea(offset - span / 2, offset + span / 2);
}

void CPlotter::setMaxDb(double db)
{
    setDbRange(minDb, db);
}

void CPlotter::setMinDb(double db)
{
    setDbRange(db, maxDb);
}

void CPlotter::setDbRange(double min, double max)
{
    if (!std::isfinite(min) || !std::isfinite(max))
        return;
    minDb = min;
    maxDb = max;
    updateOverlay();
    resetPeakHold();
}

void CPlotter::setFilterCutLimits(int lowMin, int lowMax, int highMin, int highMax, bool symmetric)
{
    lowCutMin = lowMin;
    lowCutMax = lowMax;
    highCutMin = highMin;
    highCutMax = highMax;
    symmetricFilter = symmetric;
    clampFilterCuts();
    updateOverlay();
}

void CPlotter::setFilterCuts(int low, int high)
{
    lowCut = low;
    highCut = high;
    clampFilterCuts();
    updateOverlay();
}

void CPlotter::setCutsUnchecked(int low, int high)
{
    lowCut = low;
    highCut = high;
    redrawOverlay();
}

void CPlotter::clampFilterCuts()
{
    // If a minimum exceeds its maximum, the maximum wins. With the default limits a low edge of
    // -30000 becomes -25000 and a high edge of 500 becomes 1000.
    lowCut = std::min(std::max(lowCut, lowCutMin), lowCutMax);
    highCut = std::min(std::max(highCut, highCutMin), highCutMax);
}

void CPlotter::refreshBookmarks(bool redrawNow, bool nearOnly)
{
    Bookmarks* store = Bookmarks::instance();
    ++bookmarkRefreshes;
    bookmarksRevision = store->revision();
    bookmarksWhole = !nearOnly;
    tagAreas.clear();
    visibleBookmarks =
        store->bookmarksInRange(visibleStart(), visibleStop(), nearOnly ? NearBookmarkDistance : -1.0f);
    // While spectra arrive this only marks the overlay pending; redrawNow draws it at once.
    updateOverlay();
    if (redrawNow)
        redrawOverlay();
}

void CPlotter::requestBookmarkRefresh()
{
    // A whole take at the store's current revision needs nothing; otherwise the mailbox later runs
    // refreshBookmarks(true, false).
    if (bookmarksWhole && bookmarksRevision == Bookmarks::instance()->revision())
        return;
    bookmarkRefresh.post(true);
}

void CPlotter::setNewSpectrum(const double* bins, int n)
{
    setNewSpectrum(bins, bins, n);
}

void CPlotter::setNewSpectrum(const double* trace, const double* waterfall, int n)
{
    if (!trace || !waterfall || n <= 0)
        return;
    // From the first spectrum on, overlay changes wait for the next frame instead of redrawing at
    // once.
    running = true;
    binCount = n;
    drawSpectrum(trace, waterfall);
}

int CPlotter::xFromFreq(qint64 f) const
{
    const int width = overlayImage.width();
    if (span <= 0)
        return 0;
    // Example: width 960, span 96000 and a window from 144452000 map 144500000 to 48000 * 960 /
    // 96000 = 480. NaN fails x > 0 and maps to 0.
    const double x = static_cast<double>(f - visibleStart()) * width / span;
    if (!(x > 0))
        return 0;
    if (x > width)
        return width;
    return static_cast<int>(x);
}

qint64 CPlotter::freqFromX(int x) const
{
    const int width = overlayImage.width();
    if (width <= 0)
        return visibleStart();
    return static_cast<qint64>(static_cast<double>(visibleStart()) + static_cast<double>(span) * x / width);
}

QStringList CPlotter::getFrequencyLabels() const
{
    QStringList labels;
    for (int i = 0; i <= horizontalDivisions && i < 51; ++i)
        labels << frequencyLabels[i];
    return labels;
}

void CPlotter::resetHorizontalZoom()
{
    setFftCenterOffset(0);
    // The span becomes the sample rate, capped at INT_MAX, and setSpan ignores it at 10000 hertz
    // or less.
    setSpan(static_cast<int>(std::min(sampleRate, static_cast<double>(INT_MAX))));
}

void CPlotter::moveToCenterFreq()
{
    setFftCenterOffset(0);
    updateOverlay();
    resetPeakHold();
}

void CPlotter::moveToDemodFreq()
{
    setFftCenterOffset(demodFreq - centerFreq);
    updateOverlay();
    resetPeakHold();
}

void CPlotter::setFftPlotColor(const QColor& color)
{
    traceColor = color;
    fillTopColor = color;
    // The fill fades from transparent at the top to alpha 160 at the bottom. Clearing
    // filledOverlayValid makes composeTrace rebuild the filled layer in the new colour.
    fillTopColor.setAlpha(0);
    fillBottomColor = color;
    fillBottomColor.setAlpha(160);
    peakHoldColor = color;
    peakHoldColor.setAlpha(60);
    filledOverlayValid = false;
}

void CPlotter::setPeakHold(bool enabled)
{
    peakHoldEnabled = enabled;
    resetPeakHold();
}

void CPlotter::setPeakDetection(bool enabled, double c)
{
    peakDetectCoefficient = (enabled && c > 0) ? c : -1;
}

void CPlotter::updateOverlay()
{
    // drawSpectrum redraws a pending overlay once before its next frame, so several changes
    // between frames cost one redraw.
    if (running)
        overlayPending = true;
    else
        redrawOverlay();
}

void CPlotter::PSLOT_newFilterDef(int low, int high)
{
    pendingLowCut = low;
    pendingHighCut = high;
    // Example: three edges 30 ms apart yield one newFilterFreq, FilterSettleMs after the third,
    // carrying the third pair.
    filterTimer->setSingleShot(true);
    filterTimer->start(FilterSettleMs);
}

void CPlotter::PSLOT_dispatchNewFilterFreq()
{
    emit newFilterFreq(pendingLowCut, pendingHighCut);
    filterTimer->stop();
    filterTimer->setSingleShot(false);
}
