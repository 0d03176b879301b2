#include "UserNotice.h"

#include <QMessageBox>

namespace UserNotice {

QMessageBox* show(QWidget* parent, const QString& text)
{
    auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Tarnx"), text, QMessageBox::Ok, parent);
    // Notices quote file names and peers' texts: shown as written, never as markup.
    box->setTextFormat(Qt::PlainText);
    return show(box);
}

QMessageBox* show(QMessageBox* box)
{
    box->setAttribute(Qt::WA_DeleteOnClose);
    // A message box is modal unless told otherwise. A notice is not: one (one
    // that comes again and again among them) never keeps the user from
    // closing the window behind it.
    box->setWindowModality(Qt::NonModal);
    box->show();
    return box;
}

} // namespace UserNotice
