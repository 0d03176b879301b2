/*
 * A QwtDial subclass that reads its bounds, raw resolution and alarm from the settings group named
 * after it. It shows values either as raw counts scaled across the range or as values already in
 * scale units. configureDial sets the look in both constructors, and readSettings follows only in
 * the settings-based one. hasValue gates the needle: showValue sets it, clearValue resets it, and
 * drawNeedle draws nothing while it is false.
 */
#include "ui/widgets/IndicatorWidget.h"

#include "core/ProgramSettings.h"
#include "core/QLogger.h"

#include <QPainter>
#include <QSettings>
#include <qwt_dial_needle.h>
#include <qwt_round_scale_draw.h>

#include <algorithm>
#include <cmath>

namespace {

// A bound or alarm from the file: only a finite number is taken.
bool readFinite(QSettings& settings, const QString& key, const QString& indicator, float* out)
{
    bool ok = false;
    const double v = settings.value(key).toDouble(&ok);
    // Magnitudes over 1e30 are refused as well, which keeps the cast to float well inside its
    // range.
    if (!ok || !std::isfinite(v) || std::fabs(v) > 1e30) {
        QLogger::logError(LogModule,
                          QString("IndicatorWidget: indicator %1, \"%2\" is not a finite number: %3")
                              .arg(indicator, key, settings.value(key).toString()));
        return false;
    }
    *out = static_cast<float>(v);
    return true;
}

} // namespace

IndicatorWidget::IndicatorWidget(int idx, const QString& indicatorName, QWidget* parent)
    : QwtDial(parent), index(idx), name(indicatorName)
{
    configureDial();
    readSettings();
}

// The alarm defaults to 10 % above the maximum.
IndicatorWidget::IndicatorWidget(int idx, const QString& indicatorName, double minimum, double maximum,
                                 const QString& unitText, QWidget* parent)
    : QwtDial(parent), index(idx), minValue(static_cast<float>(minimum)),
      maxValue(static_cast<float>(maximum)), alarmValue(static_cast<float>(1.1 * maximum)),
      name(indicatorName), unit(unitText)
{
    configureDial();
}

void IndicatorWidget::readSettings()
{
    auto settings = ProgramSettings::open();
    settings->beginGroup(name);
    // Bounds start from the dial's current scale. A missing key is written with its default but
    // leaves the scale and the member value unchanged for this run.
    double lower = lowerBound();
    double upper = upperBound();
    if (!settings->contains("min"))
        settings->setValue("min", 0.0);
    else if (readFinite(*settings, "min", name, &minValue))
        lower = minValue;
    if (!settings->contains("max"))
        settings->setValue("max", 100.0);
    else if (readFinite(*settings, "max", name, &maxValue))
        upper = maxValue;
    // points is taken without checks; a 0 is replaced when a raw value arrives.
    if (!settings->contains("points"))
        settings->setValue("points", 255.0);
    else
        points = settings->value("points").toInt();
    // The alarm is only stored, for getAlarmValue.
    if (!settings->contains("alarm"))
        settings->setValue("alarm", 0.0);
    else
        readFinite(*settings, "alarm", name, &alarmValue);
    settings->endGroup();
    // A bound that was refused keeps the dial's own; an empty range stays what
    // it was, since a scale of no width has nothing to draw.
    if (lower != upper)
        setScale(lower, upper);
}

void IndicatorWidget::configureDial()
{
    setMode(QwtDial::RotateNeedle);
    setFrameShadow(QwtDial::Sunken);
    auto* scaleDraw = new QwtRoundScaleDraw();
    scaleDraw->enableComponent(QwtAbstractScaleDraw::Backbone, false);
    scaleDraw->setTickLength(QwtScaleDiv::MinorTick, 0);
    scaleDraw->setTickLength(QwtScaleDiv::MediumTick, 4);
    scaleDraw->setTickLength(QwtScaleDiv::MajorTick, 8);
    scaleDraw->setSpacing(8);
    setScaleDraw(scaleDraw);
    setWrapping(false);
    setReadOnly(true);
    // The scale spans a 270-degree arc from origin 135, and the dial neither wraps nor takes
    // input.
    setOrigin(135.0);
    setScaleArc(0.0, 270.0);
    setNeedle(
        new QwtDialSimpleNeedle(QwtDialSimpleNeedle::Ray, true, Qt::red, QColor(Qt::gray).lighter(130)));
}

void IndicatorWidget::SLOT_updateValue(int newValue)
{
    // A repeated raw value is dropped before any work is done.
    if (newValue == lastValue)
        return;
    lastValue = newValue;
    // Zero points would divide by zero, so it becomes 1.
    if (points == 0)
        points = 1;
    // With min 0, max 100 and 255 points, raw 128 gives 128 * 100 / 255 = 50.2, truncated to 50;
    // raw 300 gives 117 and is clamped to 100. The clamp accepts the bounds in either order.
    const float shown = std::trunc(static_cast<float>(newValue) * (maxValue - minValue) / points + minValue);
    showValue(std::clamp(shown, std::min(minValue, maxValue), std::max(minValue, maxValue)));
}

void IndicatorWidget::SLOT_updateDValue(double newValue)
{
    showValue(newValue);
}

void IndicatorWidget::showValue(double newValue)
{
    hasValue = true;
    setValue(newValue);
    // The value the dial held before a clear is no change of the slider: drawn here.
    update();
}

void IndicatorWidget::clearValue()
{
    // With no value shown there is no needle to hide.
    if (!hasValue)
        return;
    hasValue = false;
    lastValue = INT_MIN; // the next raw value is shown, whatever it is
    update();
}

void IndicatorWidget::drawNeedle(QPainter* painter, const QPointF& center, double radius, double direction,
                                 QPalette::ColorGroup group) const
{
    if (hasValue)
        QwtDial::drawNeedle(painter, center, radius, direction, group);
}

void IndicatorWidget::drawScaleContents(QPainter* painter, const QPointF& center, double radius) const
{
    // The name is drawn centred at the bottom of a box as wide as the contents circle and 10 px
    // shorter, so it sits 5 px above the circle's lower edge.
    QRectF rect(0, 0, 2 * radius, 2 * radius - 10);
    rect.moveCenter(center);
    painter->setPen(palette().color(QPalette::Text));
    painter->drawText(rect, Qt::AlignHCenter | Qt::AlignBottom, name);
}
