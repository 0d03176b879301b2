/*
 * Builds a small grey panel that shows the frequency converter's oscillator in MHz, with a button
 * that asks the controller to turn the converter off.
 */
#include "engine/plugins/RfePlugin.h"

#include "engine/Controller.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
const QString kYellowLabel = QStringLiteral("QLabel { color : yellow; }");
}

RfePlugin::RfePlugin(const qint64* lo, QWidget* parent) : OrvexPlugin(parent)
{
    name = QStringLiteral("rfeswitch");
    title = tr("Front-end");
    listable = true;

    auto* layout = new QVBoxLayout(this);
    layout->setAlignment(Qt::AlignHCenter);
    layout->setContentsMargins(0, 0, 0, 0);

    setAutoFillBackground(true);
    QPalette background = palette();
    background.setColor(QPalette::Window, QColor(96, 96, 96));
    setPalette(background);

    auto* caption = new QLabel(tr("OL installe :"), this);
    caption->setStyleSheet(kYellowLabel);
    layout->addWidget(caption);

    // A null lo pointer shows "0.000 MHz".
    m_loLabel = new QLabel(loText(lo != nullptr ? *lo : 0), this);
    m_loLabel->setStyleSheet(kYellowLabel);
    layout->addWidget(m_loLabel);

    auto* button = new QPushButton(tr("Desactiver OL"), this);
    layout->addWidget(button);
    connect(button, &QPushButton::pressed, this, &RfePlugin::disableRFE);

    setMinimumHeight(50);
    setMaximumHeight(70);
}

QString RfePlugin::loText(qint64 loHz)
{
    // The value passes through a float before formatting, so it keeps about seven significant
    // digits. For example, 116000000 Hz gives "116.000 MHz".
    return QString::number(double(float(loHz / 1000000.0)), 'f', 3) + QStringLiteral(" MHz");
}

QString RfePlugin::shownLo() const
{
    return m_loLabel->text();
}

void RfePlugin::disableRFE()
{
    // A press made while no controller is set does nothing.
    if (controller != nullptr)
        controller->disableFrequencyConverter();
}
