#pragma once

#include <QString>

class QMessageBox;
class QWidget;

// A message the user must read, shown without blocking anything: the box
// stays above its parent, which remains free to use and to close (the box
// closes with it), and deletes itself once closed. The caller returns at once,
// so no event loop of the box can re-enter the slot that opened it.
namespace UserNotice {

// A warning titled "Tarnx" with one OK button; the text is shown as plain text.
// Returns the box, which is gone once the user has closed it.
QMessageBox* show(QWidget* parent, const QString& text);

// Shows box, made by the caller with its parent, as a notice; returns it.
QMessageBox* show(QMessageBox* box);

} // namespace UserNotice
