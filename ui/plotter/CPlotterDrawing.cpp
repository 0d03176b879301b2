// CPlotter drawing: the overlay (grid, scales, passband, bookmark tags), the trace
// with its fill, peaks and peak hold, and the scrolling waterfall.
#include "ui/plotter/CPlotter.h"

#include <QFontMetrics>
#include <QImage>
#include <QLinearGradient>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace {
const QColor GridColor(240, 240, 240, 48);
const QColor ScaleTextColor(216, 186, 161);
const QColor DemodLineColor(255, 113, 113);
const QColor CenterLineColor(120, 130, 150);
const QColor TagOutlineColor(240, 240, 240, 176);
// Caps the label count so that frequencyLabels, with 51 entries, is indexed 0 to 50 at most.
constexpr int MaxFreqDivisions = 50;
// Waterfall rows are computed on a scale of 0 to 255, one step per entry of waterfallColors.
constexpr int WaterfallLevels = 255;
constexpr double FarBin = 1e12;

// Whole decibels of a scale value; absurd values saturate instead of overflowing.
int wholeDb(double db)
{
    return static_cast<int>(std::clamp(db, -1e6, 1e6));
}
} // namespace

void CPlotter::redrawOverlay()
{
    if (overlayImage.isNull())
        return;
    const int w = overlayImage.width();
    const int h = overlayImage.height();

    QPainter painter(&overlayImage);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.setFont(font());

    verticalDivisions = h / vDivDelta + 1;
    horizontalDivisions = w / hDivDelta;
    if (horizontalDivisions % 2)
        ++horizontalDivisions;
    // Raw counts of 50 or more are capped, and 49 has already been bumped to 50, so the labels
    // stay within the array.
    if (w / hDivDelta >= MaxFreqDivisions)
        horizontalDivisions = MaxFreqDivisions;

    QLinearGradient background(0, 0, 0, h);
    background.setColorAt(0, QColor(32, 32, 32));
    background.setColorAt(1, QColor(79, 79, 79));
    painter.setBrush(background);
    painter.drawRect(0, 0, w - 1, h - 1);

    if (filterBoxEnabled) {
        // The pixel positions of the demodulator and passband edges are stored for the getters,
        // and xFromFreq clamps them to the image. lowCut is negative by default, so lowCutX lies
        // left of demodX.
        demodX = xFromFreq(demodFreq);
        lowCutX = xFromFreq(demodFreq + lowCut);
        highCutX = xFromFreq(demodFreq + highCut);
        painter.setBrush(Qt::SolidPattern);
        painter.setOpacity(0.3);
        painter.fillRect(QRect(QPoint(lowCutX, 0), QPoint(highCutX - 1, h - 1)), Qt::gray);
        painter.setOpacity(1.0);
        painter.setPen(DemodLineColor);
        painter.drawLine(demodX, 0, demodX, h);
    }

    QFont scaleFont("Arial");
    scaleFont.setPointSize(fontSize);
    scaleFont.setWeight(QFont::Normal);
    painter.setFont(scaleFont);
    const QFontMetrics metrics(scaleFont);
    // The vertical grid stops half a division above the bottom, leaving the row of frequency
    // labels free.
    const int gridBottom = h - (h / verticalDivisions) / 2;

    QPen gridPen(GridColor, 1, Qt::DotLine);
    painter.setPen(gridPen);
    for (int i = 1; i < horizontalDivisions; ++i) {
        const int x = static_cast<int>(i * static_cast<float>(w) / horizontalDivisions);
        painter.drawLine(x, 0, x, gridBottom);
    }

    drawBookmarkTags(painter, gridBottom);

    if (centerLineEnabled) {
        const int x = xFromFreq(centerFreq);
        // A centre at or beyond the window's edges maps to 0 or w, so the line is drawn only
        // strictly inside.
        if (x > 0 && x < w) {
            painter.setPen(CenterLineColor);
            painter.drawLine(x, 0, x, gridBottom);
        }
    }

    makeFrequencyLabels();
    painter.setPen(ScaleTextColor);
    freqScaleY = h - metrics.height() / 2;
    if (horizontalDivisions > 0) {
        const float g = static_cast<float>(w) / horizontalDivisions;
        const int top = h - h / verticalDivisions;
        for (int i = 1; i < horizontalDivisions; ++i) {
            // Label i sits in a box one division wide, centred on grid line i. The edge labels 0
            // and horizontalDivisions are not drawn.
            const QRect box(static_cast<int>(i * g - g / 2), top, static_cast<int>(g), h - top);
            painter.drawText(box, Qt::AlignHCenter | Qt::AlignBottom, frequencyLabels[i]);
        }
    }

    dbStep = wholeDb(std::abs(maxDb - minDb) / verticalDivisions);
    painter.setPen(gridPen);
    const int gridLeft = 5 * metrics.horizontalAdvance("0");
    for (int i = 1; i < verticalDivisions; ++i) {
        const int y = static_cast<int>(i * static_cast<float>(h) / verticalDivisions);
        painter.drawLine(gridLeft, y, w, y);
    }

    painter.setPen(ScaleTextColor);
    painter.setFont(scaleFont);
    dbLabelWidth = metrics.horizontalAdvance("-120 ");
    for (int i = 1; i < verticalDivisions; ++i) {
        const int y = static_cast<int>(i * static_cast<float>(h) / verticalDivisions);
        const QRect box(0, y - metrics.height() / 2, dbLabelWidth, metrics.height());
        painter.drawText(box, Qt::AlignRight | Qt::AlignVCenter,
                         QString::number(wholeDb(maxDb) - i * dbStep));
    }
    painter.end();
    filledOverlayValid = false;

    // Before the first spectrum the overlay is shown alone; afterwards paintEvent composes
    // spectrumImage from it.
    if (!running) {
        spectrumImage = overlayImage;
        update();
    }
}

void CPlotter::drawBookmarkTags(QPainter& painter, int gridBottom)
{
    const QFontMetrics metrics(painter.font());
    const int ascent = metrics.ascent() + 1;
    const int rowHeight = ascent + 5;
    // The tag areas are rebuilt with every overlay, so they match the tags as drawn.
    tagAreas.clear();
    // Tags stack in up to three rows. levelEnds holds each row's right end, and a tag takes the
    // first row it starts at or past. Example: a tag at x 100 with text 40 wide ends row 0 at 144,
    // so a tag at x 120 goes to row 1.
    int levelEnds[3] = {0, 0, 0};
    for (const BookmarkEntry& entry : visibleBookmarks) {
        const int x = xFromFreq(entry.frequency);
        const int tw = metrics.horizontalAdvance(entry.name);
        int level = 0;
        while (level < 3 && x < levelEnds[level])
            ++level;
        if (level == 3)
            level = 0; // every level is taken: the tag overlaps
        levelEnds[level] = x + tw + 4;

        const int top = level * rowHeight;
        TagArea area;
        area.rect = QRect(QPoint(x, top), QPoint(x + tw + 4, top + ascent - 1));
        area.frequency = entry.frequency;
        area.scheduleKey = entry.scheduleKey;
        tagAreas.append(area);

        QColor faint = entry.color();
        faint.setAlpha(96);
        painter.setPen(QPen(faint, 1, Qt::DashLine));
        painter.drawLine(x, top + ascent + 5, x, gridBottom);
        painter.setPen(QPen(faint, 1, Qt::SolidLine));
        painter.drawLine(x + 5, top + ascent, x + tw + 4, top + ascent);
        painter.drawLine(x + 1, top + ascent + 4, x + 4, top + ascent + 1);

        painter.setPen(QPen(TagOutlineColor, 1));
        QPolygon outline;
        // The outline is as wide as the text plus five, with cut corners on its left side, and is
        // moved to the tag's x and row.
        outline << QPoint(0, 10) << QPoint(5, 15) << QPoint(tw + 5, 15) << QPoint(tw + 5, 0) << QPoint(5, 0)
                << QPoint(0, 5);
        painter.drawPolygon(outline.translated(x, 18 * level));

        QColor solid = entry.color();
        solid.setAlpha(255);
        painter.setPen(QPen(solid, 2));
        painter.drawText(QRect(QPoint(x + 5, top), QPoint(x + tw + 4, top + ascent - 1)), Qt::AlignCenter,
                         entry.name);
    }
}

void CPlotter::makeFrequencyLabels()
{
    if (horizontalDivisions <= 0)
        return;
    // There are two passes. The first finds the most significant decimals any label needs (at most
    // freqDigits), and the second prints every label with that many so they line up. Example:
    // start 144450000 and step 10000 read 144.450, 144.460 and so on; the trailing zeros leave two
    // decimals, giving 144.45 and 144.46.
    const qint64 step = span / horizontalDivisions;
    const qint64 start = visibleStart();
    int decimals = 0;
    for (int i = 0; i <= horizontalDivisions; ++i) {
        const double value = static_cast<double>(start + i * step) / freqUnits;
        const QString text = QString::number(value, 'f', freqDigits);
        const int point = text.indexOf('.');
        int used = text.size() - point - 1;
        while (used > 0 && text.at(point + used) == '0')
            --used;
        decimals = std::max(decimals, used);
        frequencyLabels[i] = text;
    }
    for (int i = 0; i <= horizontalDivisions; ++i) {
        const double value = static_cast<double>(start + i * step) / freqUnits;
        // right(7) keeps at most the last seven characters of a label.
        frequencyLabels[i] = QString::number(value, 'f', decimals).right(7);
    }
}

void CPlotter::computeScreenPoints(int height, int columns, double maxDb, double minDb, qint64 startOffset,
                                   qint64 stopOffset, const double* bins, int* rows, int* first, int* last)
{
    ColumnSpan span;
    if (binCount > 0) {
        // Columns are clamped to the size of the fixed arrays. With no spectrum yet, binCount is 0
        // and the span stays empty.
        span =
            computeColumnLevels(std::clamp(columns, 0, MaxColumns), startOffset, stopOffset, bins, binCount);
        rowsOfColumns(height, maxDb, minDb, span, rows);
    }
    *first = span.first;
    *last = span.last;
}

CPlotter::ColumnSpan CPlotter::computeColumnLevels(int columns, qint64 startOffset, qint64 stopOffset,
                                                   const double* bins, int binCount)
{
    const qint64 n = binCount;
    ColumnSpan span;
    // Bin of a frequency offset; far-off offsets are held where the 64-bit arithmetic below cannot overflow.
    auto binOf = [&](qint64 offset) {
        const double bin = std::clamp(static_cast<double>(offset) * n / sampleRate, -FarBin, FarBin);
        return n / 2 + static_cast<qint64>(bin);
    };
    // A bin is n / 2 plus offset * n / sampleRate. Example: 1024 bins at 96000 hertz with offsets
    // of -24000 and 24000 give bins 256 and 768, so m is 512.
    const qint64 s = binOf(startOffset);
    // A start past the bins is held at the last bin, and t is kept above g, so m is at least 1 and
    // never divides by zero.
    const qint64 g = s >= n ? n - 1 : s;
    qint64 t = binOf(stopOffset);
    if (t <= g)
        t = g + 1;
    const qint64 m = t - g;
    double* levels = columnLevels.data();

    // Example: 100 columns over 512 bins. Each bin adds 100 to the remainder, and the column
    // advances when the remainder reaches 512, about every 5.12 bins. The j + 1 < end test keeps
    // the final bin from stepping past the column written after the loop.
    if (columns < m) {
        // More bins than columns: each column shows its strongest bin. A NaN bin
        // never wins (it would be drawn at the bottom), and -infinity, where a
        // column holds only NaN, is drawn at the bottom too.
        span.first = 0;
        span.last = 0;
        const qint64 begin = std::max<qint64>(s, 0);
        const qint64 end = std::min(n, t);
        // A window wholly outside the bins draws no columns.
        if (begin >= end)
            return span;
        // Column of bin j: (j - g) * columns / m, stepped without a division per
        // bin (j >= g here, and a step moves on by one column at most).
        int column = static_cast<int>(((begin - g) * columns) / m);
        qint64 remainder = ((begin - g) * columns) % m;
        span.first = column;
        double strongest = -std::numeric_limits<double>::infinity();
        for (qint64 j = begin; j < end; ++j) {
            strongest = std::max(strongest, bins[j]);
            remainder += columns;
            if (remainder >= m && j + 1 < end) {
                levels[column] = strongest;
                strongest = -std::numeric_limits<double>::infinity();
                remainder -= m;
                ++column;
            }
        }
        levels[column] = strongest;
        span.last = column;
        return span;
    }
    span.first = 0;
    span.last = columns;
    // At most as many bins as columns: bins repeat across columns. The window may
    // reach past the bins (a rate that disagrees with the bin count): hold the edge bin.
    for (int i = 0; i < columns; ++i) {
        // Example: 800 columns over 512 bins. Column i shows bin g + i * 512 / 800, so
        // neighbouring columns repeat a bin.
        const qint64 j = g + (i * m) / columns;
        levels[i] = bins[std::clamp<qint64>(j, 0, n - 1)];
    }
    return span;
}

void CPlotter::rowsOfColumns(int height, double maxDb, double minDb, const ColumnSpan& span, int* rows) const
{
    // The wheel keeps the range at 1 dB or more; anything narrower would divide by almost nothing.
    const double rowsPerDb = height / std::max(std::abs(maxDb - minDb), 1.0);
    const double* levels = columnLevels.data();
    for (int c = std::max(span.first, 0); c < span.last; ++c) {
        const double r = (maxDb - levels[c]) * rowsPerDb;
        // Example: height 200 over 0 to -120 dB is 1.667 rows per dB, so -60 dB gives row 100, +5
        // dB row 0 and -130 dB row 200. NaN, and -infinity through r = +infinity, land on the
        // bottom row.
        rows[c] = std::isnan(r) || r >= height ? height : r > 0 ? static_cast<int>(r) : 0;
    }
}

void CPlotter::drawSpectrum(const double* trace, const double* waterfall)
{
    // The overlay is redrawn at most once per frame, however many changes came since the last one.
    if (overlayPending) {
        redrawOverlay();
        overlayPending = false;
    }

    const qint64 startOffset = fftCenterOffset - span / 2;
    const qint64 stopOffset = fftCenterOffset + span / 2;
    ColumnSpan columns;
    int waterfallColumns = -1;

    // The waterfall row is drawn every frame on its own 255-level scale. Without a waterfall
    // image, waterfallColumns stays -1 and the reuse below never applies.
    if (!waterfallImage.isNull()) {
        waterfallColumns = std::min(waterfallImage.width(), MaxColumns);
        computeScreenPoints(WaterfallLevels, waterfallColumns, maxDb, minDb, startOffset, stopOffset,
                            waterfall, waterfallScaleRows, &columns.first, &columns.last);
        drawWaterfallRow(columns);
    }

    if (!overlayImage.isNull()) {
        const int traceColumnCount = std::min(overlayImage.width(), MaxColumns);
        // One spectrum for both at one width, the usual case: the waterfall left its column levels.
        if (trace == waterfall && traceColumnCount == waterfallColumns)
            rowsOfColumns(overlayImage.height(), maxDb, minDb, columns, screenRows);
        else
            computeScreenPoints(overlayImage.height(), traceColumnCount, maxDb, minDb, startOffset,
                                stopOffset, trace, screenRows, &columns.first, &columns.last);
        traceColumns = columns;
        // The flags are latched per frame, so drawTraceImage draws what this frame computed even
        // if the settings change before painting.
        traceMarksPeaks = peakDetectCoefficient > 0;
        traceHoldsPeaks = peakHoldEnabled;
        if (traceMarksPeaks)
            detectPeaks(columns.first, columns.last);
        if (traceHoldsPeaks)
            holdPeaks(columns.first, columns.last);
        traceImageStale = true;
    }
    update();
}

// The trace layer of the last frame: the overlay with the fill under the trace,
// the trace, the peak marks and the held peaks. Composed when painted, so that a
// display nobody sees (a receiver behind its tab) keeps its waterfall and peaks
// current without drawing its trace every frame.
void CPlotter::drawTraceImage()
{
    const int height = overlayImage.height();
    const int first = traceColumns.first;
    const int last = traceColumns.last;
    composeTrace(first, last);

    QPainter painter(&spectrumImage);
    // The half-pixel shift puts one-pixel lines on pixel centres.
    painter.translate(0.5, 0.5);
    const int count = std::max(last - first, 0);
    QPoint* points = tracePoints.data();
    for (int i = 0; i < count; ++i)
        points[i] = QPoint(first + i, screenRows[first + i]);
    painter.setPen(traceColor);
    painter.drawPolyline(points, count);

    // The brush set here is used only by the peak circles drawn after it, which the gradient then
    // fills.
    if (fillEnabled) {
        QLinearGradient fill(first, 0, first, height);
        fill.setColorAt(0, fillTopColor);
        fill.setColorAt(1, fillBottomColor);
        painter.setBrush(fill);
    }
    if (traceMarksPeaks) {
        for (auto it = peaks.cbegin(); it != peaks.cend(); ++it) {
            const int column = it.key();
            const int row = it.value();
            painter.drawEllipse(QRect(QPoint(column - 5, row - 5), QPoint(column + 4, row + 4)));
        }
    }
    if (traceHoldsPeaks) {
        QPolygon held;
        held.reserve(count);
        for (int c = first; c < last; ++c)
            held << QPoint(c, peakHoldRows[c]);
        painter.setPen(peakHoldColor);
        painter.drawPolyline(held);
    }
}

// The overlay with the trace's fill: each drawn column shows the filled overlay
// from the trace down, the plain overlay above it. Composing rows of two prepared
// layers costs far less than filling a polygon of thousands of vertices with a
// blended gradient for every spectrum.
void CPlotter::composeTrace(int first, int last)
{
    const int w = overlayImage.width();
    const int h = overlayImage.height();
    if (spectrumImage.size() != overlayImage.size() || spectrumImage.format() != overlayImage.format())
        spectrumImage = QImage(w, h, overlayImage.format());
    // The filled layer is the overlay under a full-height gradient. It is rebuilt only after an
    // overlay redraw or a colour change invalidates it.
    if (fillEnabled && !filledOverlayValid) {
        filledOverlayImage = overlayImage.copy();
        QPainter painter(&filledOverlayImage);
        QLinearGradient fill(0, 0, 0, h);
        fill.setColorAt(0, fillTopColor);
        fill.setColorAt(1, fillBottomColor);
        painter.fillRect(filledOverlayImage.rect(), fill);
        filledOverlayValid = true;
    }
    const qsizetype rowBytes = static_cast<qsizetype>(w) * sizeof(QRgb);
    first = std::max(first, 0);
    last = std::min(last, w);
    for (int y = 0; y < h; ++y) {
        QRgb* out = reinterpret_cast<QRgb*>(spectrumImage.scanLine(y));
        const QRgb* plain = reinterpret_cast<const QRgb*>(overlayImage.constScanLine(y));
        if (!fillEnabled || first >= last) {
            std::memcpy(out, plain, rowBytes);
            continue;
        }
        const QRgb* filled = reinterpret_cast<const QRgb*>(filledOverlayImage.constScanLine(y));
        std::memcpy(out, plain, static_cast<size_t>(first) * sizeof(QRgb));
        // Both layers read, then a select: without branches the compiler vectorises it.
        for (int c = first; c < last; ++c) {
            const QRgb under = filled[c];
            const QRgb above = plain[c];
            // A pixel at or below the trace's row shows the filled layer: with screenRows[c] at
            // 100, rows 100 down to h - 1 are filled.
            out[c] = y >= screenRows[c] ? under : above;
        }
        std::memcpy(out + last, plain + last, static_cast<size_t>(w - last) * sizeof(QRgb));
    }
}

void CPlotter::drawWaterfallRow(const ColumnSpan& columns)
{
    // The newest row takes the place of the oldest: the rows scroll when painted.
    const int h = waterfallImage.height();
    // The ring moves up one row and wraps: height 300 and top 0 give 299, which overwrites the
    // oldest row.
    waterfallTop = (waterfallTop + h - 1) % h;

    QRgb* pixels = reinterpret_cast<QRgb*>(waterfallImage.scanLine(waterfallTop));
    for (int c = 0; c < waterfallImage.width(); ++c) {
        const bool drawn = c >= columns.first && c < columns.last;
        // Row 0, at maxDb, takes colour 255, and row 255, at or below minDb, takes colour 0.
        // Undrawn columns take colour 0.
        pixels[c] = drawn ? waterfallColors[WaterfallLevels - waterfallScaleRows[c]] : waterfallColors[0];
    }
}

void CPlotter::detectPeaks(int first, int last)
{
    peaks.clear();
    if (last <= first)
        return;
    // Rows grow downward, so a strong bin has a small row, and the threshold lies below the mean
    // row by the coefficient times the deviation. The variance is held at zero or above against
    // rounding.
    double sum = 0;
    double sumSquares = 0;
    for (int c = first; c < last; ++c) {
        sum += screenRows[c];
        sumSquares += static_cast<double>(screenRows[c]) * screenRows[c];
    }
    const int count = last - first;
    const double mean = sum / count;
    const double deviation = std::sqrt(std::max(sumSquares / count - mean * mean, 0.0));
    const double threshold = mean - peakDetectCoefficient * deviation;

    auto record = [&](int column) { peaks[column] = screenRows[column]; };
    int candidate = -1;
    // Example: mean 150, deviation 20 and coefficient 2 give threshold 110. A column below 110
    // opens a candidate, and a lower row replaces it. Three columns without a lower one record it,
    // and a candidate still open at the end is recorded too.
    for (int c = first; c < last; ++c) {
        if (candidate < 0) {
            if (screenRows[c] < threshold)
                candidate = c;
        } else if (screenRows[c] < screenRows[candidate]) {
            candidate = c;
        } else if (c - candidate >= 3) {
            record(candidate);
            candidate = -1;
        }
    }
    if (candidate >= 0)
        record(candidate);
}

void CPlotter::holdPeaks(int first, int last)
{
    for (int c = first; c < last; ++c) {
        // The first frame after a reset copies the rows; later frames keep each column's smallest
        // row, which is its strongest level.
        if (!peakHoldValid || screenRows[c] < peakHoldRows[c])
            peakHoldRows[c] = screenRows[c];
    }
    peakHoldValid = true;
}

int CPlotter::findNearestPeak(int x, int y) const
{
    int best = -1;
    qint64 bestDistance = 0;
    // The map is sorted by column, so lowerBound starts at the first peak within 10 columns left
    // of x. Peaks more than 20 rows off are skipped, and the least squared distance wins. Ties
    // keep the leftmost, and -1 means no peak is near.
    for (auto it = peaks.lowerBound(x - 10); it != peaks.end() && it.key() <= x + 10; ++it) {
        const int dy = it.value() - y;
        if (std::abs(dy) > 20)
            continue;
        const int dx = it.key() - x;
        const qint64 distance = static_cast<qint64>(dx) * dx + static_cast<qint64>(dy) * dy;
        if (best < 0 || distance < bestDistance) {
            best = it.key();
            bestDistance = distance;
        }
    }
    return best;
}

void CPlotter::paintEvent(QPaintEvent* event)
{
    Q_UNUSED(event);
    // The trace is composed lazily, once per painted frame, however many spectra came in between.
    if (traceImageStale) {
        drawTraceImage();
        traceImageStale = false;
    }
    QPainter painter(this);
    painter.drawImage(0, 0, spectrumImage);
    // The waterfall starts below the spectrum rows, at spectrumPercent of the height.
    const int top = spectrumPercent * widgetSize.height() / 100;
    const int w = waterfallImage.width();
    const int h = waterfallImage.height();
    // The ring is drawn in two pieces, newest first: with height 300 and top 297, rows 297 to 299
    // go at the top and rows 0 to 296 below them.
    painter.drawImage(QPoint(0, top), waterfallImage, QRect(0, waterfallTop, w, h - waterfallTop));
    if (waterfallTop > 0)
        painter.drawImage(QPoint(0, top + h - waterfallTop), waterfallImage, QRect(0, 0, w, waterfallTop));
}

QImage CPlotter::waterfallInOrder() const
{
    if (waterfallTop == 0)
        return waterfallImage;
    const int h = waterfallImage.height();
    QImage ordered(waterfallImage.size(), waterfallImage.format());
    // Row y of the copy is ring row (waterfallTop + y) mod h, so the newest row comes first.
    for (int y = 0; y < h; ++y)
        std::memcpy(ordered.scanLine(y), waterfallImage.constScanLine((waterfallTop + y) % h),
                    static_cast<size_t>(waterfallImage.bytesPerLine()));
    return ordered;
}

void CPlotter::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    const QSize size = event->size();
    if (size.width() < 0 || size.height() < 0)
        return;
    if (size != widgetSize) {
        widgetSize = size;
        const int w = size.width();
        // Example: height 400 at 45 percent gives 180 spectrum rows and 220 waterfall rows.
        const int spectrumRows = spectrumPercent * size.height() / 100;
        const int waterfallRows = (100 - spectrumPercent) * size.height() / 100;
        overlayImage = QImage(w, spectrumRows, QImage::Format_RGB32);
        overlayImage.fill(Qt::black);
        spectrumImage = QImage(w, spectrumRows, QImage::Format_RGB32);
        spectrumImage.fill(Qt::black);
        if (waterfallImage.isNull()) {
            waterfallImage = QImage(w, waterfallRows, QImage::Format_RGB32);
            waterfallImage.fill(Qt::black);
        } else {
            // The history is kept: it is unrolled into time order and scaled to the new size, and
            // the ring restarts at row 0.
            waterfallImage =
                waterfallInOrder().scaled(w, waterfallRows, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                    .convertToFormat(QImage::Format_RGB32);
        }
        waterfallTop = 0;
        // Columns change their frequency with the width, so the held peaks are dropped.
        resetPeakHold();
        // The last frame's columns belong to the old width: the next frame draws anew.
        traceImageStale = false;
    }
    redrawOverlay();
}
