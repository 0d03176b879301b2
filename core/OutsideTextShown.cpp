// Apart from OutsideText.cpp: it needs Qt's GUI library, which the settings
// reader's fuzz target, a user of the rest, does not link.
#include "core/OutsideText.h"

#include <QTextDocument>

namespace OutsideText {

QString shownAsWritten(const QString& text)
{
    // The widget asks the same question: a text it would show plain is kept.
    if (!Qt::mightBeRichText(text))
        return text;
    return QStringLiteral("<p style=\"white-space:pre-wrap\">") + escapedForRichText(text) +
           QStringLiteral("</p>");
}

} // namespace OutsideText
