#pragma once

#include "ui/plotter/CPlotter.h"

#include <QApplication>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>

// A hand-made pointer event: offscreen, a QTest move while a button is held
// reaches no widget.
inline void sendPointer(CPlotter* plotter, QEvent::Type type, QPoint at, Qt::MouseButton button,
                        Qt::MouseButtons held)
{
    QMouseEvent event(type, at, button, held, Qt::NoModifier);
    QApplication::sendEvent(plotter, &event);
}

// Left-clicks a shown plotter at the column of frequency, half-way down its
// spectrum, the pointer moved there first as a user's is, and returns the
// frequency the click asked for (the display's centre plus the delta it
// sent), or -1 when it asked for none.
inline qint64 clickPlotterAt(CPlotter* plotter, qint64 frequency)
{
    QSignalSpy asked(plotter, &CPlotter::newDemodFreq);
    const QPoint at(plotter->xFromFreq(frequency), plotter->spectrumHeight() / 2);
    sendPointer(plotter, QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton);
    QTest::mouseClick(plotter, Qt::LeftButton, {}, at);
    if (asked.count() != 1)
        return -1;
    return asked[0][0].toLongLong() + asked[0][1].toLongLong();
}

// Drags the frequency scale of a shown, running plotter with the middle button,
// from column x by dx columns.
inline void dragScaleWithMiddleButton(CPlotter* plotter, int x, int dx)
{
    const QPoint from(x, plotter->getFreqScaleY());
    const QPoint to = from + QPoint(dx, 0);
    sendPointer(plotter, QEvent::MouseMove, from, Qt::NoButton, Qt::NoButton); // over the scale
    sendPointer(plotter, QEvent::MouseButtonPress, from, Qt::MiddleButton, Qt::MiddleButton);
    sendPointer(plotter, QEvent::MouseMove, to, Qt::NoButton, Qt::MiddleButton);
    sendPointer(plotter, QEvent::MouseButtonRelease, to, Qt::MiddleButton, Qt::NoButton);
}
