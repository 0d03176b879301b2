// Outside text cut to a length that never splits a character, written into a
// log line that it cannot end or break, and shown as written by a widget that
// takes what looks like markup for rich text.
#include "core/OutsideText.h"

#include <QTextDocument>
#include <gtest/gtest.h>

TEST(OutsideText, CuttingKeepsWholeCharacters)
{
    const QString clef = QString::fromUtf8("\xF0\x9D\x84\x9E"); // two UTF-16 units
    const struct
    {
        const char* name;
        QString text;
        int maxChars;
        QString kept;
    } cases[] = {
        {"short enough", "abc", 3, "abc"},
        {"cut", "abcdef", 4, "abcd"},
        {"a pair at the cut is left out", "ab" + clef, 3, "ab"},
        {"a pair before the cut is kept", "a" + clef + "b", 3, "a" + clef},
        {"nothing kept", "abc", 0, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(OutsideText::plainOutsideText(c.text, c.maxChars), c.kept) << c.name;
}

TEST(OutsideText, LoggedTextKeepsToOneLine)
{
    const struct
    {
        const char* name;
        QString text;
        QString logged;
    } cases[] = {
        {"plain text unchanged", QString::fromUtf8("Gain \xC3\xA9tage <b>1</b>"),
         QString::fromUtf8("Gain \xC3\xA9tage <b>1</b>")},
        {"line ends", "a\r\nb\tc", "a\\r\\nb\\tc"},
        {"other controls", QString("a") + QChar(0x1b) + "[2J" + QChar(0x85) + QChar(0) + "b",
         "a\\u001b[2J\\u0085\\u0000b"},
        {"Unicode separators", QString("a") + QChar(0x2028) + "b" + QChar(0x2029), "a\\u2028b\\u2029"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(OutsideText::loggableOutsideText(c.text), c.logged) << c.name;
}

namespace {

// What a widget that guesses between plain and rich text (a tool tip, a
// message box, a label in its automatic format) shows of a text it is given.
QString shownByAGuessingWidget(const QString& given)
{
    if (!Qt::mightBeRichText(given))
        return given;
    QTextDocument document;
    document.setHtml(given);
    return document.toPlainText();
}

} // namespace

TEST(OutsideText, AGuessingWidgetShowsTheTextAsWritten)
{
    const struct
    {
        const char* name;
        QString text;
    } cases[] = {
        {"plain", "2 m"},
        {"plain with an ampersand", "A&B"},
        {"empty", ""},
        {"an image", "<img src='/tmp/pipe'>2 m"},
        {"bold", "<b>2 m</b> plain"},
        {"a link", "<a href='http://example.org'>spot</a>"},
        {"a reference Qt reads as markup", "a &lt; b"},
        {"a document type", "<!DOCTYPE html><p>x</p>"},
        {"spaces and line breaks kept", "<i>a</i>  b\nc"},
        {"quotes", "<b title=\"x\">it's</b>"},
    };
    for (const auto& c : cases) {
        const QString shown = OutsideText::shownAsWritten(c.text);
        EXPECT_EQ(shownByAGuessingWidget(shown), c.text) << c.name << ": " << shown.toStdString();
        // What the widget shows plain is handed to it unchanged.
        if (!Qt::mightBeRichText(c.text))
            EXPECT_EQ(shown, c.text) << c.name;
    }
}

TEST(OutsideText, EscapedTextIsOnePieceOfRichTextOrOfAQuotedAttribute)
{
    EXPECT_EQ(OutsideText::escapedForRichText("<a href='x' title=\"y\">&</a>"),
              "&lt;a href=&#39;x&#39; title=&quot;y&quot;&gt;&amp;&lt;/a&gt;");
}
