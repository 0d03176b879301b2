#pragma once

// Header-only; its users add Qt's GUI private include directories
// (${Qt5Gui_PRIVATE_INCLUDE_DIRS}) for the platform interface it reaches.

#include <QWidget>
#include <QWindow>
#include <qpa/qwindowsysteminterface.h>

// The close request a window manager sends when the user clicks the window's
// close button, delivered as the platform delivers it: through the path that
// ignores it while a modal window blocks the window. Asynchronous: handled when
// the events are next served; synchronous: handled before the call returns.
template <typename Delivery = QWindowSystemInterface::AsynchronousDelivery>
inline void requestWindowClose(QWidget& window)
{
    if (QWindow* handle = window.windowHandle())
        QWindowSystemInterface::handleCloseEvent<Delivery>(handle);
}
