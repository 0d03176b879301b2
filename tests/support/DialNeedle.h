#pragma once

// Header-only: used by the test programs that show indicator dials.

#include <QColor>
#include <QImage>
#include <QWidget>

// Whether a dial's picture shows its needle, a red ray: what the user sees
// of a value, whatever the dial's value reads.
inline bool needleShown(QWidget& dial)
{
    if (dial.width() < 50 || dial.height() < 50)
        dial.resize(200, 200);
    const QImage picture = dial.grab().toImage();
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const QColor c = picture.pixelColor(x, y);
            if (c.red() > 200 && c.green() < 60 && c.blue() < 60)
                return true;
        }
    return false;
}
