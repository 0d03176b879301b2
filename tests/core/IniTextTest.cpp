// Putting back the lines of a settings file that Qt rewrote in its own form.
#include "core/IniText.h"

#include <gtest/gtest.h>

TEST(IniText, LinesAreKeptWhereTheyCanBeMatchedToQtsKeys)
{
    const struct
    {
        const char* what;
        QByteArray before;   // as it stood
        QByteArray qtBefore; // as Qt writes it unchanged
        QByteArray written;  // as Qt wrote it with the program's change
        QByteArray expected;
    } cases[] = {
        {"a group name Qt escapes", "[Mon cadran]\nmin=0, 5\n", "[Mon%20cadran]\nmin=0, 5\n",
         "[Mon%20cadran]\nmin=0, 5\nmax=100\n", "[Mon cadran]\nmin=0, 5\nmax=100\n"},
        {"keys before any group", "a=1,2\n", "[General]\na=1, 2\n", "[General]\na=1, 2\n\n[X]\nb=1\n",
         "a=1,2\n\n[X]\nb=1\n"},
        {"no line end at the end", "[A]\nk=\"v\"", "[A]\nk=v\n", "[A]\nk=v\nn=1\n", "[A]\nk=\"v\"\nn=1\n"},
        {"a key written twice: Qt's text stands", "[A]\nk=1;x\nk=2;y\n", "[A]\nk=2\n", "[A]\nk=2\nn=1\n",
         "[A]\nk=2\nn=1\n"},
        {"a '#' starts no comment for Qt", "[A]\n#k=1,2\n", "[A]\n%23k=1, 2\n", "[A]\n%23k=1, 2\nn=1\n",
         "[A]\n#k=1,2\nn=1\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IniText::keepUnchangedLines(c.before, c.qtBefore, c.written).toStdString(),
                  c.expected.toStdString())
            << c.what;
}
