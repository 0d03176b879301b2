// Outside text cut to a length that never splits a character, and written
// into a log line that it cannot end or break.
#include "core/OutsideText.h"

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
