/*
 * Draws one RFStation as a selectable marker on the map. The marker sits at the station's
 * longitude and latitude and is a filled circle in the given colour. Below the circle it shows
 * three text lines: the station's name, its frequency in MHz and its language. The constructor
 * connects the base class's SIG_isSelected to PRIV_SLOT_selected, which re-emits the selection
 * with the station and its frequency.
 */
#include "decoders/whatson/WhatsonMapObject.h"

#include "core/OutsideText.h"
#include "decoders/whatson/RFStation.h"

#include <QFont>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QPainter>

whatsonMapObject::whatsonMapObject(RFStation* s, QColor c, QObject* parent)
    : MapGraphicsObject(true), station(s), color(c)
{
    Q_UNUSED(parent); // map objects belong to nobody once added to a scene
    qRegisterMetaType<RFStation*>();
    setFlag(MapObjectSelectable, true);
    setVisible(true);
    // The map's x is the longitude and its y the latitude, both narrowed to float.
    setPos(QPointF(float(station->longitude), float(station->latitude)));
    // The schedule service's name may hold markup: the tip shows it as written.
    setToolTip(OutsideText::shownAsWritten(station->bcast_name));
    setZValue(99);
    connect(this, &MapGraphicsObject::SIG_isSelected, this, &whatsonMapObject::PRIV_SLOT_selected);
}

QRectF whatsonMapObject::boundingRect() const
{
    return QRectF(-40, -40, 90, 90);
}

void whatsonMapObject::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setBrush(QBrush(color, Qt::SolidPattern));
    painter->drawEllipse(QRectF(-radius, -radius, 2 * radius, 2 * radius));

    painter->setFont(QFont(QStringLiteral("Arial"), 8));
    painter->setPen(Qt::black);
    painter->save();
    // Upright text in the object's north-up coordinates.
    painter->scale(1, -1);
    painter->setRenderHint(QPainter::Antialiasing, false);
    const int h = QFontMetrics(painter->font()).height();
    const int x = -int(radius);
    // Baselines step down one font height plus a pixel from just below the circle; with h = 13 and
    // a radius of 5 they fall at 20, 34 and 48.
    const int y1 = h + int(radius) + 2;
    const int y2 = y1 + h + 1;
    const int y3 = y2 + h + 1;
    painter->drawText(x, y1, station->bcast_name);
    // The frequency is in Hz: 7100000 shows as "7.100 MHz".
    painter->drawText(x, y2, QString::number(double(station->frequency) / 1e6, 'f', 3) + " MHz");
    painter->drawText(x, y3, station->lang);
    painter->restore();
}

void whatsonMapObject::keyReleaseEvent(QKeyEvent* event)
{
    // Ignored so that a key release goes on to the item's parent or the scene rather than stopping
    // here.
    event->ignore();
}

void whatsonMapObject::PRIV_SLOT_selected()
{
    // SIG_isSelected also comes on deselection: only a marker that is now selected announces its
    // station.
    if (isSelected())
        emit SIG_WhatsonMapSelected(station, station->frequency);
}
