/*
 * A Qwt plot that draws each array handed to plot as a new curve against its indices, cycling
 * through three colours and dropping the oldest curve once MaxCurves are attached; after each plot
 * the axes are rescaled to that curve's length and finite range.
 */
#include "scripting/JFigure.h"

#include <QDebug>
#include <QPen>
#include <QVector>
#include <qwt_plot_curve.h>
#include <qwt_plot_grid.h>

#include <cmath>

JFigure::JFigure(QWidget* parent) : QwtPlot(parent)
{
    setAutoFillBackground(true);
    setCanvasBackground(QBrush(Qt::darkBlue));
    setAxisScale(QwtPlot::xBottom, 0, 1);
    setAxisScale(QwtPlot::yLeft, 0, 1);
    auto* grid = new QwtPlotGrid();
    grid->enableXMin(true);
    grid->enableYMin(true);
    grid->attach(this);
    setAutoReplot(true);
}

void JFigure::plot(const double* vals, int count)
{
    qDebug() << "JFigure::plot param length=" << count;
    const QColor color = curveColors[nextColor];
    // Cycles 0, 1, 2, 0: the fourth plot is yellow again.
    nextColor = (nextColor + 1) % 3;
    // Off while the curve is built, attached and the oldest one removed, so these steps trigger no
    // redraw of their own.
    setAutoReplot(false);

    auto* curve = new QwtPlotCurve(QString());
    curve->setRenderHint(QwtPlotItem::RenderAntialiased);
    curve->setPen(QPen(color, 1, Qt::SolidLine));
    curve->setZ(90);
    curve->setYAxis(QwtPlot::yLeft);

    QVector<double> x(count);
    QVector<double> y(count);
    // The left axis spans the finite values only: a NaN or an infinity from a
    // script would make a scale Qwt cannot divide.
    double minimum = 0;
    double maximum = 0;
    bool any = false;
    for (int i = 0; i < count; ++i) {
        x[i] = i;
        y[i] = vals[i];
        if (!std::isfinite(vals[i]))
            continue;
        minimum = any ? std::min(minimum, vals[i]) : vals[i];
        maximum = any ? std::max(maximum, vals[i]) : vals[i];
        any = true;
    }
    curve->setSamples(x, y);
    if (curves.size() == MaxCurves)
        delete curves.dequeue(); // detaches it
    curve->attach(this);
    curves.enqueue(curve);

    setAutoReplot(true);
    setAxisScale(QwtPlot::xBottom, 0, count);
    // When no value is finite, or count is 0, both bounds stay 0.
    setAxisScale(QwtPlot::yLeft, minimum, maximum);
    replot();
    qDebug() << "JFigure::plot" << minimum << maximum << count;
}
