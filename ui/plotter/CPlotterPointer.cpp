// CPlotter pointer and wheel interaction: hover targets, clicks that tune, drags
// of the passband edges, the demodulator line and the scales, and wheel zoom and steps.
#include "ui/plotter/CPlotter.h"

#include <QMouseEvent>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

namespace {
// Turns pointer and wheel input over the plotter into changes of tuning, passband, scales and
// zoom. Hovering with no button pressed picks a CursorState from the pointer's position, and that
// state decides what a later press, drag or wheel turn does. mousePressEvent records where a scale
// drag starts, or tunes; mouseMoveEvent passes drags to dragTo; mouseReleaseEvent clears the scale
// drag starts. State carried across events holds a drag together: a grabOffset of 0 means the line
// or edge is not grabbed yet, and a dragStartX or dragStartY below 0 means no scale drag has
// started. While tuningLocked is set, drags, presses and wheel steps change nothing, but wheel
// zoom of the scales still works.
constexpr int TagBandBottom = 44; // tags sit on three levels above this row
// One notch in Qt's angleDelta units: a typical wheel sends 120 per notch.
constexpr int WheelNotch = 120;
// Bounds on the visible dB range that zoomDbScale applies.
constexpr double MinDbRange = 1.0;
constexpr double MaxDbRange = 2000.0;
// A zoomed span is taken only when it is strictly larger than this.
constexpr int MinSpan = 10000;

// Both scales share the open hand; dragTo switches to a closed hand while one is dragged.
// CursorNone and any other value get the arrow.
Qt::CursorShape shapeFor(CursorState state)
{
    switch (state) {
    case CursorLowCut:
        return Qt::SizeBDiagCursor;
    case CursorDemod:
        return Qt::SizeHorCursor;
    case CursorHighCut:
        return Qt::SizeFDiagCursor;
    case CursorDbScale:
    case CursorFreqScale:
        return Qt::OpenHandCursor;
    case CursorTag:
        return Qt::PointingHandCursor;
    case CursorNone:
        break;
    }
    return Qt::ArrowCursor;
}
} // namespace

void CPlotter::setCursorState(CursorState state)
{
    // The shape is set only on a change of state, so the closed hand set during a scale drag stays
    // while the state stays the same.
    if (state != cursorState)
        setCursor(shapeFor(state));
    cursorState = state;
}

const TagArea* CPlotter::tagAt(const QPoint& pt) const
{
    // If areas overlap, the first one in tagAreas wins.
    for (const TagArea& area : tagAreas) {
        if (area.rect.contains(pt))
            return &area;
    }
    return nullptr;
}

// The tests run in order of precedence: tag, demodulator line, high edge, low edge, dB scale,
// frequency scale. With demodX 300 and captureDelta 5, x from 296 to 304 hits the line, even when
// an edge is also that close.
CursorState CPlotter::hoverTarget(const QPoint& pt) const
{
    const int x = pt.x();
    const int y = pt.y();
    if (y <= TagBandBottom && tagAt(pt))
        return CursorTag;
    if (std::abs(x - demodX) < captureDelta)
        return CursorDemod;
    if (std::abs(x - highCutX) < captureDelta)
        return CursorHighCut;
    if (std::abs(x - lowCutX) < captureDelta)
        return CursorLowCut;
    // An odd label width is rounded down to even: with a width of 35, x from 1 to 33 hits the dB
    // scale.
    if (x > 0 && x < (dbLabelWidth / 2) * 2)
        return CursorDbScale;
    // The frequency scale band is 5 pixels wider on each side than the line capture.
    if (std::abs(y - freqScaleY) < captureDelta + 5)
        return CursorFreqScale;
    return CursorNone;
}

void CPlotter::mouseMoveEvent(QMouseEvent* event)
{
    if (!running)
        return;
    const QPoint pt = event->localPos().toPoint();
    const Qt::MouseButtons buttons = event->buttons();
    // Hover targets exist only inside the overlay; elsewhere, for example over the waterfall, the
    // cursor goes back to the arrow.
    const bool inOverlay = overlayImage.rect().contains(pt);

    if (buttons != Qt::NoButton) {
        // A drag goes on over the waterfall too.
        dragTo(pt, buttons);
    } else if (inOverlay) {
        setCursorState(hoverTarget(pt));
        // Resetting here makes the next drag grab afresh instead of reusing an old offset.
        grabOffset = 0;
    } else {
        setCursorState(CursorNone);
        grabOffset = 0;
    }

    if (!rect().contains(pt))
        setCursorState(CursorNone); // leaving the widget ends any drag
}

void CPlotter::dragTo(const QPoint& pt, Qt::MouseButtons buttons)
{
    // A locked channel does not move: the display must not show a tuning the engine refused.
    if (tuningLocked)
        return;
    const int x = pt.x();
    const int y = pt.y();
    // What a drag does depends on the state chosen at hover or press time, not on where the
    // pointer now is.
    switch (cursorState) {
    case CursorLowCut:
    case CursorHighCut:
        // The right button also drags an edge, but only the left button mirrors it (see dragEdge).
        if (buttons & (Qt::LeftButton | Qt::RightButton))
            dragEdge(cursorState == CursorLowCut, x, buttons);
        else
            setCursorState(CursorNone);
        break;
    case CursorDemod:
        if (!(buttons & Qt::LeftButton)) {
            setCursorState(CursorNone);
        } else if (grabOffset == 0) {
            grabOffset = x - demodX;
        } else {
            demodFreq = roundToResolution(freqFromX(x - grabOffset), clickResolution);
            emit newDemodFreq(centerFreq, demodFreq - centerFreq);
            updateOverlay();
            resetPeakHold();
        }
        break;
    case CursorDbScale: {
        const int h = overlayImage.height();
        if (!(buttons & Qt::LeftButton) || h <= 0)
            break;
        setCursor(Qt::ClosedHandCursor);
        if (dragStartY >= 0) {
            // The shift is the dB range times the fraction of the height moved: with a range of
            // 120 dB, h 240 and a 10-pixel move upward, d is 5, so -120..0 becomes -125..-5.
            // dragStartY is updated after each move, so every move adds only its own step.
            const double d = std::abs(minDb - maxDb) * (dragStartY - y) / h;
            minDb -= d;
            maxDb -= d;
            updateOverlay();
            resetPeakHold();
        }
        dragStartY = y;
        break;
    }
    case CursorFreqScale: {
        const int w = overlayImage.width();
        if (!(buttons & (Qt::LeftButton | Qt::MiddleButton)) || w <= 0)
            break;
        setCursor(Qt::ClosedHandCursor);
        if (dragStartX >= 0) {
            // The product is computed in 64 bits before dividing by w. With a span of 100000, w
            // 1000 and a 20-pixel move left, df is 2000 Hz. The middle button retunes the centre
            // and the demodulator together; the left button only moves the view.
            const qint64 df = static_cast<qint64>(dragStartX - x) * span / w;
            if (buttons & Qt::MiddleButton) {
                demodFreq += df;
                centerFreq += df;
                emit newCenterFreq(centerFreq);
            } else {
                setFftCenterOffset(fftCenterOffset + df);
            }
            updateOverlay();
            resetPeakHold();
        }
        dragStartX = x;
        break;
    }
    default:
        grabOffset = 0;
        break;
    }
}

void CPlotter::dragEdge(bool lowEdge, int x, Qt::MouseButtons buttons)
{
    const int edgeX = lowEdge ? lowCutX : highCutX;
    if (grabOffset == 0) {
        grabOffset = x - edgeX; // the first move only grabs
        return;
    }
    // The edge is an offset from demodFreq, rounded to filterClickResolution. With demod 7100000,
    // the frequency under the pointer at 7098530 and a resolution of 10, the edge is -1470.
    const int edge =
        static_cast<int>(roundToResolution(freqFromX(x - grabOffset) - demodFreq, filterClickResolution));
    // Mirroring keeps the passband symmetric about the demodulator; a right-button drag moves one
    // edge alone.
    const bool mirror = symmetricFilter && (buttons & Qt::LeftButton);
    if (lowEdge) {
        lowCut = edge;
        if (mirror)
            highCut = -lowCut;
    } else {
        highCut = edge;
        if (mirror)
            lowCut = -highCut;
    }
    // Clamping comes before the emit, so listeners see only limited values.
    clampFilterCuts();
    emit delayedNewFilterFreq(lowCut, highCut);
    updateOverlay();
}

void CPlotter::mousePressEvent(QMouseEvent* event)
{
    // A locked or stopped plotter also records no scale drag start.
    if (!running || tuningLocked)
        return;
    const QPoint pt = event->localPos().toPoint();
    switch (cursorState) {
    case CursorDbScale:
        dragStartY = pt.y();
        break;
    case CursorFreqScale:
        dragStartX = pt.x();
        break;
    case CursorTag:
        if (const TagArea* tag = tagAt(pt)) {
            // Like a click elsewhere: the tagged signal lands where it is heard.
            demodFreq = tag->frequency - clickOffset;
            emit newDemodFreq(centerFreq, demodFreq - centerFreq);
            // Only a key above 0 asks for schedule details.
            if (tag->scheduleKey > 0)
                emit WHATSONRequest(tag->scheduleKey);
        }
        break;
    case CursorNone:
        pressOnEmptyPlace(pt, event->buttons());
        break;
    default:
        break; // an edge or the line: the next move grabs it
    }
}

// Reached with CursorNone, which the pointer also has outside the overlay, so the line and edges
// are tested again here. The order is demod, low, high: when the edges overlap, the low edge wins
// here, while hover picks the high edge. A nonzero grabOffset lets the very next move drag at
// once.
void CPlotter::pressOnEmptyPlace(const QPoint& pt, Qt::MouseButtons buttons)
{
    const int x = pt.x();
    if (std::abs(x - demodX) < captureDelta) {
        setCursorState(CursorDemod);
        grabOffset = x - demodX;
    } else if (std::abs(x - lowCutX) < captureDelta) {
        setCursorState(CursorLowCut);
        grabOffset = x - lowCutX;
    } else if (std::abs(x - highCutX) < captureDelta) {
        setCursorState(CursorHighCut);
        grabOffset = x - highCutX;
    } else if (buttons == Qt::LeftButton) {
        // A result of -1 means no peak, so the pointer's own frequency is used.
        const int peak = peakDetectCoefficient > 0 ? findNearestPeak(x, pt.y()) : -1;
        // A peak is taken exactly; otherwise the pointer frequency is rounded and shifted. For
        // example, 7100037 rounded to a resolution of 100 gives 7100000, and a clickOffset of 1500
        // gives 7098500.
        demodFreq =
            peak >= 0 ? freqFromX(peak) : roundToResolution(freqFromX(x), clickResolution) - clickOffset;
        emit newDemodFreq(centerFreq, demodFreq - centerFreq);
        setCursorState(CursorDemod);
        grabOffset = 1; // already grabbed: holding the button drags the line on
        redrawOverlay();
    } else if (buttons == Qt::MiddleButton) {
        // The clicked frequency becomes the centre; the signal there is put
        // where it is heard, as a left click puts it.
        const qint64 f = roundToResolution(freqFromX(x), clickResolution);
        centerFreq = f;
        demodFreq = f - clickOffset;
        emit newCenterFreq(f);
        // The offset is demod minus centre, which here is just -clickOffset.
        emit newDemodFreq(f, -clickOffset);
    }
}

void CPlotter::mouseReleaseEvent(QMouseEvent* event)
{
    const QPoint pt = event->localPos().toPoint();
    // Edge and line drags are not reset on a release inside the overlay; the next move without
    // buttons resets grabOffset.
    if (!overlayImage.rect().contains(pt)) {
        setCursorState(CursorNone);
        grabOffset = 0;
    } else if (cursorState == CursorDbScale) {
        setCursor(Qt::OpenHandCursor);
        // -1 makes the next scale drag record a fresh start before it moves anything.
        dragStartY = -1;
    } else if (cursorState == CursorFreqScale) {
        setCursor(Qt::OpenHandCursor);
        dragStartX = -1;
    }
}

void CPlotter::wheelEvent(QWheelEvent* event)
{
    // Fine wheels and touchpads send fractions of a notch: they add up.
    wheelRemainder += event->angleDelta().y();
    // Division truncates toward zero and the remainder keeps its sign. Three events of 50 give
    // 150: 1 notch, with 30 left over. Likewise -150 gives -1 notch, with -30 left over.
    const int notches = wheelRemainder / WheelNotch;
    wheelRemainder -= notches * WheelNotch;

    if (notches != 0) {
        const QPoint pt = event->position().toPoint();
        // Forward turns zoom in. The factor is applied once per event, however many notches the
        // event adds up to.
        const double factor = notches > 0 ? 0.9 : 1.1;
        if (cursorState == CursorDbScale)
            zoomDbScale(pt.y(), factor);
        else if (cursorState == CursorFreqScale)
            zoomFreqScale(pt.x(), factor);
        else
            stepWithWheel(notches, event->modifiers());
    }
    // The overlay is redrawn even when no whole notch was reached.
    updateOverlay();
}

void CPlotter::zoomDbScale(int y, double factor)
{
    const int h = overlayImage.height();
    if (h <= 0)
        return;
    const float range = static_cast<float>(maxDb - minDb);
    // This is the level under the pointer, which stays at row y after the zoom. With max 0, min
    // -120, h 240 and y 60, the level is -30; with a factor of 0.9 the range becomes 108, max
    // becomes 60/240*108-30 = -3, and min becomes -111.
    const double levelAtPointer = maxDb - static_cast<double>(y) * range / h;
    const double newRange = std::clamp(range * factor, MinDbRange, MaxDbRange);
    maxDb = static_cast<double>(y) / h * newRange + levelAtPointer;
    minDb = maxDb - newRange;
    resetPeakHold();
}

void CPlotter::zoomFreqScale(int x, double factor)
{
    const int w = overlayImage.width();
    if (w <= 0)
        return;
    const double zoomedSpan = std::min(std::max(span * factor, 10.0), sampleRate);
    // Keep the frequency under the pointer where it is.
    const double underPointer = static_cast<double>(freqFromX(x));
    // The right edge is the pointer frequency plus the share of the zoomed span right of x. With w
    // 1000, x 250, 7075000 under the pointer and a span of 90000, right is 7142500 and the centre
    // is 7097500.
    const double right = underPointer + (1.0 - static_cast<double>(x) / w) * zoomedSpan;
    const double centre = right - zoomedSpan / 2;
    setFftCenterOffset(static_cast<qint64>(centre) - centerFreq);
    const qint64 accepted = static_cast<qint64>(zoomedSpan);
    // Spans that do not fit in an int are refused. A refused span keeps the old one, but the new
    // centre set above stays.
    if (accepted > MinSpan && accepted <= 2147483646) {
        span = static_cast<int>(accepted);
        // The offset is set again so that it is applied with the new span.
        setFftCenterOffset(fftCenterOffset);
    }
    redrawOverlay();
    emit newSpan(span);
    resetPeakHold();
}

void CPlotter::stepWithWheel(int notches, Qt::KeyboardModifiers modifiers)
{
    // With 2 notches and a clickResolution of 100, the step is 200 Hz.
    const int steps = notches * clickResolution;
    // When Ctrl and Shift are held together, Ctrl's widening wins.
    if (modifiers & (Qt::ControlModifier | Qt::ShiftModifier)) {
        if (tuningLocked)
            return;
        if (modifiers & Qt::ControlModifier) {
            lowCut -= steps; // away from the operator widens the passband
            highCut += steps;
        } else {
            lowCut += steps; // shifts the passband
            highCut += steps;
        }
        clampFilterCuts();
        emit delayedNewFilterFreq(lowCut, highCut);
    } else if (!tuningLocked) {
        // Rounding after the step brings a frequency that is off the grid back onto it.
        demodFreq = roundToResolution(demodFreq + steps, clickResolution);
        emit newDemodFreq(centerFreq, demodFreq - centerFreq);
    }
}
