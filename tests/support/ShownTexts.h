#pragma once

#include <QList>
#include <QString>

class QWidget;

// A text a window can show, and where: the classes of the widgets from the
// window down to the one that shows it, and what of it shows the text.
struct ShownText
{
    QString where;
    QString text;
};

// Every text root and the widgets in it can show, now or once a tab, a list
// or a tool tip opens: window titles, tool tips, status tips, labels, button
// and action captions, group titles, tab texts and tips, list items, header
// labels, spin-box affixes and special values, line-edit placeholders. What a
// user types or a peer sends (line-edit and text-view contents) is not among them.
QList<ShownText> shownTexts(QWidget* root);
