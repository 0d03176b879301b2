/*
 * Holds a signed 64-bit value as decimal digits (index 0 least significant, weight 10^i) and
 * paints them into an offscreen pixmap next to a unit field. applyFrequency clamps and rounds a
 * value, splits it into digits and marks the digits that changed. paintEvent then redraws only
 * marked or highlighted cells, and redraws separators and the unit as well when updateAll is set.
 * setup fixes the digit count, limits, resolution and lowest shown digit, and has to run before
 * values are applied. Mouse moves, clicks, the wheel and keys choose the active digit and step or
 * overwrite it through setFrequency, which emits newFrequency.
 */
#include "ui/widgets/CFreqCtrl.h"

#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>

namespace {

// Where the decimal point falls, as a digit index, and the three-character text shown in the unit
// field.
struct UnitEntry
{
    int decimalPos;
    const char* text;
};

// Decimal position and unit text of each unit number.
constexpr UnitEntry kUnits[] = {{0, "Hz "}, {3, "kHz"}, {6, "MHz"}, {9, "GHz"},
                                {6, "Sec"}, {3, "mS "}, {0, "uS "}, {0, "nS "}};
constexpr int kUnitCount = sizeof(kUnits) / sizeof(kUnits[0]);

// Integer 10^exponent by repeated multiplication; an exponent of 0 or less gives 1.
qint64 powerOfTen(int exponent)
{
    qint64 p = 1;
    for (int i = 0; i < exponent; ++i)
        p *= 10;
    return p;
}

} // namespace

// StrongFocus lets keys reach the digits, and mouse tracking delivers moves with no button held,
// which is how the digit under the pointer becomes active.
CFreqCtrl::CFreqCtrl(QWidget* parent) : QFrame(parent)
{
    setAutoFillBackground(false);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    digitFont = QFont("Arial", 10, QFont::Normal);
    unitFont = QFont("Arial", 10, QFont::Normal);
    // Set before setup so setup's clamp starts from it; setup then fixes 11 digits, limits 1 to
    // 11000000000, resolution 10 and unit 2 (MHz, point after digit 6).
    frequency = 146123456;
    setup(11, 1, 11000000000LL, 10, 2);
    // With lastFrequency at 0, setFrequency(0) is ignored until some other value has been applied.
    lastFrequency = 0;
    lastLeadZeroPos = 0;
    // Nothing is shown until the owner gives a value: every digit is a leading zero.
    leadZeroPos = digitCount;
    activeDigit = -1;
    locked = false;
}

void CFreqCtrl::setup(int digitsWanted, qint64 min, qint64 max, int res, int unit)
{
    // -1 makes the next setFrequency apply and emit even a value equal to the last one shown,
    // unless that value is -1.
    lastFrequency = -1;
    digitCount = std::clamp(digitsWanted, MinDigits, MaxDigits);
    unitText.clear();
    resolution = res > 0 ? res : 1;

    minFrequency = min;
    maxFrequency = max;
    // The current value is kept inside the new limits whichever order they come in.
    frequency = std::clamp(frequency, std::min(min, max), std::max(min, max));

    for (int i = 0; i < MaxDigits; ++i) {
        digits[i].weight = digits[i].increment = powerOfTen(i);
        digits[i].modified = true;
        digits[i].editMode = false;
        digits[i].value = 0;
    }
    // Limits beyond what digitCount digits can hold are cut: a max above 10^digitCount becomes
    // 10^digitCount - 1, a min above it becomes 1. Both are then rounded down to a multiple of the
    // resolution, e.g. max 11000000005 with resolution 10 becomes 11000000000.
    const qint64 top = powerOfTen(digitCount);
    minStepDigit = 0;
    if (max > top)
        max = top - 1;
    max -= max % resolution;
    if (min > top)
        min = 1;
    min -= min % resolution;
    minFrequency = min;
    maxFrequency = max;

    // An unknown unit number keeps the previous decimal position and leaves the unit text empty,
    // since it was cleared above.
    if (unit >= 0 && unit < kUnitCount) {
        decimalPos = kUnits[unit].decimalPos;
        unitText = QString::fromLatin1(kUnits[unit].text);
    }

    // The digit that steps by the resolution, and the digits below it that
    // still carry part of a value (a resolution of 25 needs the units digit).
    bool found = false;
    // Scanning from the top, the first digit whose weight does not exceed the resolution steps by
    // the whole resolution. Each digit below it gets no step and stays shown only while the
    // resolution is not a multiple of the weight above it. With 10: digit 1 steps by 10, digit 0
    // drops out (10 % 10 == 0), so minStepDigit is 1.
    for (int i = digitCount - 1; i >= 0; --i) {
        if (!found) {
            if (digits[i].weight <= resolution) {
                digits[i].increment = resolution;
                minStepDigit = i;
                found = true;
            }
        } else {
            digits[i].increment = 0;
            if (resolution % digits[i + 1].weight != 0)
                minStepDigit = i;
        }
    }
    // The lowest digit that can step, where End and typed digits stop: with resolution 25,
    // minStepDigit is 0 but the cursor stops at digit 1.
    firstStepDigit = minStepDigit;
    while (firstStepDigit < digitCount - 1 && digits[firstStepDigit].increment == 0)
        ++firstStepDigit;
    // Groups of three counted from digit 0, less those wholly below the lowest shown digit: 11
    // digits from digit 1 give 10/3 - 0 = 3 separators, at digits 3, 6 and 9.
    separatorCount = (digitCount - 1) / 3 - minStepDigit / 3;
    activeDigit = -1;
    updateAll = true;
    layoutCells();
}

// Emits the clamped, rounded value actually shown, not freq as given; a value equal to the one
// last shown is neither applied nor emitted.
void CFreqCtrl::setFrequency(qint64 freq)
{
    if (freq == lastFrequency)
        return;
    applyFrequency(freq);
    emit newFrequency(lastFrequency);
}

int CFreqCtrl::showFrequency(qint64 freq)
{
    applyFrequency(freq);
    return leadZeroPos;
}

// The upper clamp bound is never below min, so a reversed pair pins every value to min.
// Subtracting the remainder rounds toward zero for negative values too, because % keeps the sign
// of the dividend.
void CFreqCtrl::applyFrequency(qint64 freq)
{
    leadZeroPos = digitCount;
    qint64 f = std::clamp(freq, minFrequency, std::max(minFrequency, maxFrequency));
    f -= f % resolution;
    frequency = f;

    qint64 rest = f;
    qint64 sum = 0;
    // Each digit takes the quotient by its weight. While the running sum is still zero above the
    // decimal digit, that digit counts as a leading zero. For 145500000 with 11 digits and the
    // point after digit 6, digits 10 and 9 are zero, so leadZeroPos is 9 and digits 0..8 are
    // shown. The digit at the point is shown even when it is zero.
    for (int i = digitCount - 1; i >= minStepDigit; --i) {
        const int v = static_cast<int>(rest / digits[i].weight);
        if (v != digits[i].value) {
            digits[i].value = v;
            digits[i].modified = true;
        }
        sum += v;
        if (sum == 0 && i > decimalPos)
            leadZeroPos = i;
        rest -= v * digits[i].weight;
    }
    // A negative value makes every quotient negative; all shown digits are turned positive except
    // the top shown one.
    if (f < 0) {
        // The minus sign goes on the most significant digit shown.
        for (int i = leadZeroPos - 1; i >= minStepDigit; --i) {
            const int v = i == leadZeroPos - 1 ? -std::abs(digits[i].value) : std::abs(digits[i].value);
            if (v != digits[i].value) {
                digits[i].value = v;
                digits[i].modified = true;
            }
        }
    }
    lastFrequency = f;

    // A change in how many digits are shown changes which separators are blank, so the whole face
    // and every laid-out digit are redrawn.
    if (leadZeroPos != lastLeadZeroPos) {
        updateAll = true;
        markLaidOutModified();
    }
    update();
    lastLeadZeroPos = leadZeroPos;
}

// Unlike setup, the limits are taken as given (not cut to the digit count or rounded to the
// resolution) and nothing is redrawn; they take effect from the next applied value.
void CFreqCtrl::setMinMax(qint64 min, qint64 max)
{
    minFrequency = min;
    maxFrequency = max;
    frequency = std::clamp(frequency, std::min(min, max), std::max(min, max));
}

// The new decimal position affects leading zeros only from the next applied value, and the face is
// redrawn on the next paint, which this call does not request.
void CFreqCtrl::setUnit(int unit)
{
    if (unit >= 0 && unit < kUnitCount) {
        decimalPos = kUnits[unit].decimalPos;
        unitText = QString::fromLatin1(kUnits[unit].text);
    }
    updateAll = true;
}

void CFreqCtrl::setDigitColor(const QColor& color)
{
    digitColor = color;
    refresh(true);
}

void CFreqCtrl::setBgColor(const QColor& color)
{
    bgColor = color;
    refresh(true);
}

void CFreqCtrl::setUnitsColor(const QColor& color)
{
    unitsColor = color;
    refresh(true);
}

void CFreqCtrl::setHighlightColor(const QColor& color)
{
    highlightColor = color;
    refresh(true);
}

void CFreqCtrl::refresh(bool all)
{
    if (all) {
        updateAll = true;
        markLaidOutModified();
    }
    update();
}

// Digits below minStepDigit have no cell, so only the laid-out digits are marked.
void CFreqCtrl::markLaidOutModified()
{
    for (int i = minStepDigit; i < digitCount; ++i)
        digits[i].modified = true;
}

// Separator before digit i, for i % 3 == 0: the point at decimalPos, commas in the shown integer
// part, spaces in the fraction, nothing among hidden leading zeros. 145.5 MHz at resolution 10
// gives digit 9 nothing, digit 6 the point and digit 3 a space.
QString CFreqCtrl::separatorText(int i) const
{
    if (i == decimalPos)
        return QStringLiteral(".");
    if (i > decimalPos && i < leadZeroPos)
        return QStringLiteral(",");
    if (i < decimalPos && i < leadZeroPos)
        return QStringLiteral(" ");
    return QString();
}

QString CFreqCtrl::displayText() const
{
    QString text;
    for (int i = digitCount - 1; i >= minStepDigit; --i) {
        if (i < leadZeroPos)
            text += QString::number(digits[i].value);
        if (i > minStepDigit && i % 3 == 0)
            text += separatorText(i);
    }
    return text;
}

QRect CFreqCtrl::digitRect(int i) const
{
    return i >= 0 && i < MaxDigits ? digits[i].rect : QRect();
}

// The width is shared among digitCount cells, two cells for the unit field and a third of a cell
// per separator, computed in hundredths so the thirds survive integer division. For example, 300
// px with 11 digits and 3 separators gives 30000 / 1400 = 21 px cells and 7 px separators. Cells
// are placed right to left from the unit field's left edge.
void CFreqCtrl::layoutCells()
{
    const int w = contentsRect().width();
    const int h = contentsRect().height();
    const int cell = (w * 100) / ((digitCount + 2) * 100 + separatorCount * 100 / 3);
    const int separator = cell / 3;
    unitRect = QRect(w - 2 * cell, 0, 2 * cell, h);

    // Digits below minStepDigit are left with an empty rect.
    for (int i = 0; i < MaxDigits; ++i) {
        digits[i].rect = QRect();
        separatorRects[i] = QRect();
    }
    int x = unitRect.left();
    for (int i = minStepDigit; i < digitCount; ++i) {
        if (i > minStepDigit && i % 3 == 0) {
            x -= separator;
            separatorRects[i] = QRect(x, 0, separator, h);
        }
        x -= cell;
        digits[i].rect = QRect(x, 0, cell, h);
    }
}

// Fonts follow the height, 60 % for the unit and 90 % for digits, with at least 1 px so a zero
// height still gives a valid size.
void CFreqCtrl::drawFullFace(QPainter& painter)
{
    const int h = contentsRect().height();
    unitFont.setPixelSize(std::max(1, h * 60 / 100));
    digitFont.setPixelSize(std::max(1, h * 90 / 100));

    painter.fillRect(unitRect, bgColor);
    painter.setFont(unitFont);
    painter.setPen(unitsColor);
    painter.drawText(unitRect, Qt::AlignCenter, unitText);

    painter.setFont(digitFont);
    painter.setPen(digitColor);
    for (int i = minStepDigit; i < digitCount; ++i) {
        if (separatorRects[i].isNull())
            continue;
        painter.fillRect(separatorRects[i], bgColor);
        painter.drawText(separatorRects[i], Qt::AlignHCenter | Qt::AlignBottom, separatorText(i));
    }
}

// A digit in edit mode is redrawn on every paint, but it is highlighted only if it has a step.
// Hidden leading zeros are drawn in the background colour, which erases what a longer value left
// behind.
void CFreqCtrl::drawDigits(QPainter& painter)
{
    painter.setFont(digitFont);
    for (int i = minStepDigit; i < digitCount; ++i) {
        Digit& d = digits[i];
        if (!d.modified && !d.editMode)
            continue;
        painter.fillRect(d.rect, d.editMode && d.increment != 0 ? highlightColor : bgColor);
        painter.setPen(i < leadZeroPos ? digitColor : bgColor);
        painter.drawText(d.rect, Qt::AlignCenter, QString::number(d.value));
        d.modified = false;
    }
}

// The pixmap keeps what earlier paints drew, so only changed cells are painted here before the
// whole pixmap is copied to the widget. With no pixmap (empty contents, or before the first
// resize) nothing is drawn and updateAll stays set.
void CFreqCtrl::paintEvent(QPaintEvent*)
{
    if (offscreen.isNull())
        return;
    {
        QPainter painter(&offscreen);
        if (updateAll)
            drawFullFace(painter);
        drawDigits(painter);
    }
    QPainter painter(this);
    painter.drawPixmap(0, 0, offscreen);
    updateAll = false;
}

// A new pixmap starts blank, so the whole face and every digit must be drawn again.
void CFreqCtrl::resizeEvent(QResizeEvent*)
{
    const QSize size = contentsRect().size();
    offscreen = size.isEmpty() ? QPixmap() : QPixmap(size);
    if (!offscreen.isNull())
        offscreen.fill(bgColor);
    layoutCells();
    updateAll = true;
    markLaidOutModified();
    update();
}

int CFreqCtrl::digitAt(const QPoint& point) const
{
    for (int i = minStepDigit; i < digitCount; ++i) {
        if (digits[i].rect.contains(point, true))
            return i;
    }
    return -1;
}

bool CFreqCtrl::activeInEditMode() const
{
    return activeDigit >= 0 && activeDigit < digitCount && digits[activeDigit].editMode;
}

// Steps by the digit's increment and carries into the digits above. A digit below the resolution
// has increment 0, so the value stays the same and setFrequency ignores it.
void CFreqCtrl::stepActiveDigit(bool up)
{
    if (!activeInEditMode())
        return;
    const qint64 step = digits[activeDigit].increment;
    setFrequency(up ? frequency + step : frequency - step);
}

void CFreqCtrl::stepActiveDigitNoCarry(bool up)
{
    if (!activeInEditMode())
        return;
    const Digit& d = digits[activeDigit];
    // Whatever the step did to the digits above is undone by one weight of the
    // next digit, so only this digit (and those below it) change.
    const qint64 above = d.weight * 10;
    // For example, with digit 3 at 9 in 19500, up gives 20500; the ten-thousands differ, so 10000
    // comes off, giving 10500. Down from 10500 gives 9500 plus 10000, which is 19500.
    qint64 stepped = up ? frequency + d.increment : frequency - d.increment;
    if (stepped / above != frequency / above)
        stepped += up ? -above : above;
    setFrequency(stepped);
}

void CFreqCtrl::incDigitNoCarry()
{
    stepActiveDigitNoCarry(true);
}

void CFreqCtrl::decDigitNoCarry()
{
    stepActiveDigitNoCarry(false);
}

// Ignored while locked or in an inactive window; hovering takes focus so that keys reach the
// widget.
void CFreqCtrl::mouseMoveEvent(QMouseEvent* event)
{
    if (locked || !isActiveWindow())
        return;
    if (!hasFocus())
        setFocus(Qt::MouseFocusReason);
    // A move the entry made itself: the cursor is already where the keys put it.
    const int own = pointerMovesAhead.indexOf(event->globalPos());
    // A matching warp is dropped together with all older ones, because the keys may already have
    // moved the cursor further.
    if (own >= 0) {
        pointerMovesAhead.remove(0, own + 1);
        return;
    }
    // Any other move is the user's own, so the recorded warps no longer apply.
    pointerMovesAhead.clear();
    const QPoint pos = event->pos();
    // The digit under the pointer enters edit mode and becomes active, and the others leave edit
    // mode and are marked so their highlight is erased. Off every digit, activeDigit keeps its
    // index but is no longer in edit mode.
    for (int i = minStepDigit; i < digitCount; ++i) {
        Digit& d = digits[i];
        if (d.rect.contains(pos, true)) {
            if (!d.editMode) {
                d.editMode = true;
                activeDigit = i;
            }
        } else if (d.editMode) {
            d.editMode = false;
            d.modified = true;
        }
    }
    update();
}

// Leaving drops the highlight and the active digit, so clicks, the wheel and keys change nothing
// until the pointer is over a digit again.
void CFreqCtrl::leaveEvent(QEvent* event)
{
    if (activeInEditMode()) {
        digits[activeDigit].editMode = false;
        digits[activeDigit].modified = true;
    }
    activeDigit = -1;
    update();
    QFrame::leaveEvent(event);
}

// The step goes to the active digit, which the last mouse move made the one under the pointer; the
// hit digit only supplies the midline. Cells start at y 0, so bottom / 2 divides the upper half
// (up) from the lower half (down).
void CFreqCtrl::mousePressEvent(QMouseEvent* event)
{
    if (locked)
        return;
    if (event->button() != Qt::LeftButton && event->button() != Qt::RightButton)
        return;
    const int i = digitAt(event->pos());
    if (i < 0)
        return;
    stepActiveDigit(event->pos().y() < digits[i].rect.bottom() / 2);
}

void CFreqCtrl::wheelEvent(QWheelEvent* event)
{
    if (locked)
        return;
    if (digitAt(event->position().toPoint()) < 0)
        return;
    // A high-resolution wheel sends fractions of a notch; they add up to steps.
    wheelRemainder += event->angleDelta().y();
    // A standard notch is 120: deltas of 40, 40 and 40 give one step up, and -130 gives one step
    // down and keeps -10.
    const int notches = wheelRemainder / 120;
    wheelRemainder -= notches * 120;
    if (notches != 0)
        stepActiveDigit(notches > 0);
}

// The warp is recorded so the mouse move it causes is recognised and does not pull the active
// digit back; at most MaxDigits warps are kept, and the oldest is dropped first.
void CFreqCtrl::moveCursorTo(int digit)
{
    if (activeInEditMode()) {
        digits[activeDigit].editMode = false;
        digits[activeDigit].modified = true;
    }
    activeDigit = digit;
    // Edit mode follows the keyboard cursor at once; moving the pointer onto the
    // digit keeps the mouse and the keyboard on the same digit.
    digits[digit].editMode = true;
    const QPoint pointer = mapToGlobal(digits[digit].rect.center());
    if (pointerMovesAhead.size() == MaxDigits)
        pointerMovesAhead.removeFirst();
    pointerMovesAhead.append(pointer);
    QCursor::setPos(pointer);
    update();
}

// While locked, every key is swallowed rather than passed to the frame.
void CFreqCtrl::keyPressEvent(QKeyEvent* event)
{
    if (locked)
        return;
    const int key = event->key();
    // A digit key overwrites the active digit: with 145500000 and digit 5 active (weight 100000,
    // value 5), key 3 gives 145500000 - 500000 + 300000 = 145300000. Digit keys and Right then
    // move the cursor one digit down.
    const bool moveRight = [&] {
        if (key >= Qt::Key_0 && key <= Qt::Key_9) {
            if (activeInEditMode()) {
                const Digit& d = digits[activeDigit];
                setFrequency(frequency - d.weight * d.value + d.weight * (key - Qt::Key_0));
            }
            return true;
        }
        return key == Qt::Key_Right;
    }();

    // The cursor stops at firstStepDigit. With no active digit, Right is passed to the frame while
    // a digit key is consumed.
    if (moveRight) {
        if (activeDigit > firstStepDigit)
            moveCursorTo(activeDigit - 1);
        else if (activeDigit < 0 && key == Qt::Key_Right)
            QFrame::keyPressEvent(event);
        return;
    }
    switch (key) {
    case Qt::Key_Left:
        if (activeDigit < 0)
            QFrame::keyPressEvent(event);
        else if (activeDigit < digitCount - 1)
            moveCursorTo(activeDigit + 1);
        break;
    case Qt::Key_Up:
    case Qt::Key_Down:
        if (activeDigit < 0)
            QFrame::keyPressEvent(event);
        else
            stepActiveDigit(key == Qt::Key_Up);
        break;
    // Home and End act only while a digit is active; End goes to the lowest digit that can step.
    case Qt::Key_Home:
        if (activeDigit >= 0)
            moveCursorTo(digitCount - 1);
        break;
    case Qt::Key_End:
        if (activeDigit > 0)
            moveCursorTo(firstStepDigit);
        break;
    default:
        QFrame::keyPressEvent(event);
        break;
    }
}
