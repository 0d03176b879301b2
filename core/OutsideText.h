#pragma once

#include <QString>

// Text that came from outside the program (a server, a file, a device, a web
// reply) is bounded before it is shown or kept, and made harmless before it
// goes into a log line.
namespace OutsideText {

// Longest chat line or spot name kept; longest source, stream or stage name.
constexpr int MaxLineChars = 1000;
constexpr int MaxNameChars = 64;

// At most maxChars characters of text; a character made of two UTF-16 units
// is kept whole or left out.
QString plainOutsideText(const QString& text, int maxChars);

// The text with every control character (and the Unicode line and paragraph
// separators) written as a visible escape (\n, \r, \t, \u2028), so it
// stays on the one log line it is part of.
QString loggableOutsideText(const QString& text);

// The text with the characters markup gives a meaning to (& < > " ') written
// as character references: a piece of rich text (or of a quoted attribute)
// that shows as written.
QString escapedForRichText(const QString& text);

// The whole text of a widget that shows what looks like markup as rich text
// (a tool tip, item data shown as a tip, a message box, a label in its
// automatic format, a Qwt text): a text Qt would take for markup comes back
// escaped in a paragraph that keeps its spaces and line breaks, any other as it
// stands. Either way the widget shows the characters written, and no markup of
// the text can draw or make the widget read a file.
QString shownAsWritten(const QString& text);

} // namespace OutsideText
