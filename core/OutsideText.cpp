/*
 * Bounds, log-escapes and markup-escapes text that came from outside the program. Each function
 * works on its one argument alone and keeps no state.
 */
#include "core/OutsideText.h"

namespace OutsideText {

QString plainOutsideText(const QString& text, int maxChars)
{
    if (text.size() <= maxChars)
        return text;
    // A negative maxChars gives an empty string. When the cut would end on the first half of a
    // surrogate pair, that half goes too: maxChars 3 on "ab" followed by a two-unit character
    // keeps "ab".
    int length = qMax(maxChars, 0);
    if (length > 0 && text.at(length - 1).isHighSurrogate())
        --length;
    return text.left(length);
}

QString loggableOutsideText(const QString& text)
{
    QString line;
    line.reserve(text.size());
    for (const QChar c : text) {
        const QChar::Category category = c.category();
        if (category != QChar::Other_Control && category != QChar::Separator_Line &&
            category != QChar::Separator_Paragraph)
            line += c;
        else if (c == QLatin1Char('\n'))
            line += QLatin1String("\\n");
        else if (c == QLatin1Char('\r'))
            line += QLatin1String("\\r");
        else if (c == QLatin1Char('\t'))
            line += QLatin1String("\\t");
        else
            line += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
    }
    return line;
}

QString escapedForRichText(const QString& text)
{
    // toHtmlEscaped leaves "'" alone, and attributes may be quoted with it.
    return text.toHtmlEscaped().replace(QLatin1Char('\''), QStringLiteral("&#39;"));
}

} // namespace OutsideText
