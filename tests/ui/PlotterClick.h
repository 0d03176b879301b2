#pragma once

#include "ui/plotter/CPlotter.h"

#include <QApplication>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

#include <functional>
#include <vector>

// Pointer and wheel events made by hand: offscreen, a QTest move with a
// button held reaches no widget, and QTest has no wheel.
namespace plotterEvents {

inline void move(CPlotter* plotter, QPoint pt, Qt::MouseButtons held = Qt::NoButton)
{
    QMouseEvent event(QEvent::MouseMove, pt, Qt::NoButton, held, Qt::NoModifier);
    QApplication::sendEvent(plotter, &event);
}

inline void press(CPlotter* plotter, QPoint pt, Qt::MouseButton button)
{
    QMouseEvent event(QEvent::MouseButtonPress, pt, button, button, Qt::NoModifier);
    QApplication::sendEvent(plotter, &event);
}

inline void release(CPlotter* plotter, QPoint pt, Qt::MouseButton button)
{
    QMouseEvent event(QEvent::MouseButtonRelease, pt, button, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(plotter, &event);
}

inline void wheel(CPlotter* plotter, QPoint pt, int delta, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QWheelEvent event(pt, plotter->mapToGlobal(pt), QPoint(), QPoint(0, delta), Qt::NoButton, modifiers,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(plotter, &event);
}

// Hovers at pt, then presses, drags by dx in two moves (the first grabs) and releases.
inline void drag(CPlotter* plotter, QPoint pt, int dx, Qt::MouseButton button)
{
    move(plotter, pt);
    press(plotter, pt, button);
    move(plotter, pt + QPoint(dx / 2, 0), button);
    move(plotter, pt + QPoint(dx, 0), button);
    release(plotter, pt + QPoint(dx, 0), button);
}

inline void click(CPlotter* plotter, QPoint pt, Qt::MouseButton button = Qt::LeftButton)
{
    move(plotter, pt);
    press(plotter, pt, button);
    release(plotter, pt, button);
}

} // namespace plotterEvents

// Left-clicks a shown plotter at the column of frequency, half-way down its
// spectrum, the pointer moved there first as a user's is, and returns the
// frequency the click asked for (the display's centre plus the delta it
// sent), or -1 when it asked for none.
inline qint64 clickPlotterAt(CPlotter* plotter, qint64 frequency)
{
    QSignalSpy asked(plotter, &CPlotter::newDemodFreq);
    const QPoint at(plotter->xFromFreq(frequency), plotter->spectrumHeight() / 2);
    plotterEvents::move(plotter, at);
    QTest::mouseClick(plotter, Qt::LeftButton, {}, at);
    if (asked.count() != 1)
        return -1;
    return asked[0][0].toLongLong() + asked[0][1].toLongLong();
}

struct PlotterGesture
{
    const char* name;
    std::function<void()> run;
};

// Every gesture by which a receiving plotter asks for a frequency, a pass band
// or a centre: a click and a middle click at emptyX, a plain and a Ctrl wheel
// notch there, a drag of the demodulator line and of the high edge (the gestures
// read the line's and the edges' columns when they run).
inline std::vector<PlotterGesture> tuningGestures(CPlotter* plotter, int emptyX)
{
    const auto inSpectrum = [plotter](int x) { return QPoint(x, plotter->spectrumHeight() / 2); };
    return {
        {"click", [=] { plotterEvents::click(plotter, inSpectrum(emptyX)); }},
        {"middle click", [=] { plotterEvents::click(plotter, inSpectrum(emptyX), Qt::MiddleButton); }},
        {"wheel", [=] { plotterEvents::wheel(plotter, inSpectrum(emptyX), 120); }},
        {"ctrl wheel", [=] { plotterEvents::wheel(plotter, inSpectrum(emptyX), 120, Qt::ControlModifier); }},
        {"line drag",
         [=] { plotterEvents::drag(plotter, inSpectrum(plotter->getDemodX()), 40, Qt::LeftButton); }},
        {"edge drag",
         [=] { plotterEvents::drag(plotter, inSpectrum(plotter->getHighCutX()), 30, Qt::LeftButton); }},
    };
}

// Drags the frequency scale of a shown, running plotter with the middle button,
// from column x by dx columns.
inline void dragScaleWithMiddleButton(CPlotter* plotter, int x, int dx)
{
    const QPoint from(x, plotter->getFreqScaleY());
    const QPoint to = from + QPoint(dx, 0);
    plotterEvents::move(plotter, from); // over the scale
    plotterEvents::press(plotter, from, Qt::MiddleButton);
    plotterEvents::move(plotter, to, Qt::MiddleButton);
    plotterEvents::release(plotter, to, Qt::MiddleButton);
}
