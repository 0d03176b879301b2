#pragma once

#include "ui/plotter/CPlotter.h"

#include <QSignalSpy>
#include <QTest>

// Left-clicks a shown plotter at the column of frequency, half-way down its
// spectrum, and returns the frequency the click asked for (the display's
// centre plus the delta it sent), or -1 when it asked for none.
inline qint64 clickPlotterAt(CPlotter* plotter, qint64 frequency)
{
    QSignalSpy asked(plotter, &CPlotter::newDemodFreq);
    const QPoint at(plotter->xFromFreq(frequency), plotter->spectrumHeight() / 2);
    QTest::mouseClick(plotter, Qt::LeftButton, {}, at);
    if (asked.count() != 1)
        return -1;
    return asked[0][0].toLongLong() + asked[0][1].toLongLong();
}
