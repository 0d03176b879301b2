#include "UserNotice.h"

#include <QMessageBox>

namespace UserNotice {

QMessageBox* show(QWidget* parent, const QString& text)
{
    auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Tarnx"), text, QMessageBox::Ok, parent);
    // Notices quote file names and peers' texts: shown as written, never as markup.
    box->setTextFormat(Qt::PlainText);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
    return box;
}

} // namespace UserNotice
