#pragma once

#include <QColor>
#include <QQueue>
#include <qwt_plot.h>

class QwtPlotCurve;

// The plot of a figure window. Every plot adds a curve, in yellow, red, green
// and again yellow; the axes follow the last curve. A figure keeps the last
// MaxCurves curves: a script that plots in a loop would otherwise make every
// redraw longer and the figure ever larger.
class JFigure : public QwtPlot
{
    Q_OBJECT
public:
    static constexpr int MaxCurves = 64;

    explicit JFigure(QWidget* parent = nullptr);

    // Draws vals[0 .. count-1] against 0 .. count-1 (the curve keeps a copy);
    // beyond MaxCurves the oldest curve goes.
    void plot(const double* vals, int count);

private:
    const QColor curveColors[3] = {QColor(Qt::yellow), QColor(Qt::red), QColor(Qt::green)};
    int nextColor = 0;
    // Attached, oldest first; the plot owns them.
    QQueue<QwtPlotCurve*> curves;
};
