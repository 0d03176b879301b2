// A settings file written by hand: read as Qt's reader reads it, its text keys
// as the user wrote them, and written back changing only what is written.
#include "core/IniText.h"
#include "core/IniRewrite.h"

#include <QStringList>
#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace {

// Renders an optional text for a failure message: a present text in double quotes and a missing
// one as (missing), so a present empty text and an absent key print differently.
std::string shown(const std::optional<QString>& text)
{
    return text ? "\"" + text->toStdString() + "\"" : "(missing)";
}

} // namespace

// Each case gives one file's raw bytes to IniText and checks values() against Qt's reader on three
// points: whether the key is there, its value, and its type.
TEST(IniText, TypedValuesReadAsQtsReaderReadsThem)
{
    const struct
    {
        // what names the case in every failure message, since all cases share one loop.
        const char* what;
        // text holds the bytes as they would lie on disk, including CRLF line ends, a byte order
        // mark or a quote left open.
        QByteArray text;
        QString key;
        QVariant expected; // invalid: the key is missing
    } cases[] = {
        {"a trailing comment is cut", "[Antenna]\nbeamwidth=20 ; degrés\n", "Antenna/beamwidth", "20"},
        {"commas make a list", "[A]\nk=1, 2\n", "A/k", QStringList{"1", "2"}},
        {"double quotes are dropped", "[A]\nk=\"a; b, c\"\n", "A/k", "a; b, c"},
        {"escapes", "[A]\nk=C:\\\\dir\\\\f.js\n", "A/k", "C:\\dir\\f.js"},
        {"a key written twice: the last line", "[A]\nk=1\nk=2\n", "A/k", "2"},
        {"a group written twice: the last line", "[A]\nk=1\n[B]\nx=0\n[A]\nk=2\n", "A/k", "2"},
        {"a quote left open takes the lines after it", "[A]\nk=\"a\nn=1\n", "A/k", "a\nn=1\n"},
        {"... and its keys are Qt's no more", "[A]\nk=\"a\nn=1\n", "A/n", QVariant()},
        {"a '\\' at a line's end joins the next line", "[A]\nk=a\\\nn=1\n", "A/n", QVariant()},
        {"CRLF", "[A]\r\nk=v\r\nn=w\r\n", "A/n", "w"},
        {"a byte order mark", "\xEF\xBB\xBF[A]\nk=v\n", "A/k", "v"},
        {"a line Qt cannot read is passed over", "[A]\nceci n'est pas une clé\nk=v\n", "A/k", "v"},
        {"'#' starts no comment", "[A]\n#k=1\n", "A/#k", "1"},
        {"\"[General]\" is the root group", "[General]\nk=v\n", "k", "v"},
        {"an empty value is there", "[A]\nk=\n", "A/k", ""},
        {"an accented group name reads in UTF-8", "[Température]\nmin=-10\n", "Température/min", "-10"},
        {"the same name as Qt escaped it", "[Temp%E9rature]\nmin=-10\n", "Température/min", "-10"},
    };
    for (const auto& c : cases) {
        // values() is built anew from each case's bytes alone, so no case sees another's keys.
        const QVariantMap values = IniText(c.text).values();
        // Presence is checked apart from the value because a missing key's value() is also an
        // invalid QVariant. That would equal an invalid expectation without proving the key is
        // absent.
        EXPECT_EQ(values.contains(c.key), c.expected.isValid()) << c.what;
        EXPECT_EQ(values.value(c.key), c.expected) << c.what;
        // The type is compared on its own, so a value that equals the expected one but has another
        // type fails the case, for example a string where Qt gives a QStringList.
        EXPECT_EQ(values.value(c.key).userType(), c.expected.userType()) << c.what;
    }
}

// asWritten reads a key's last line in its group as the user typed it. Blanks around the value and
// outer quotes are dropped, and escapes Qt writes are decoded. Semicolons, commas and lone
// backslashes stay, and an open quote never runs past its own line.
TEST(IniText, TextWrittenByHandReadsAsWritten)
{
    const struct
    {
        const char* what;
        QByteArray text;
        QString key;
        // std::nullopt means no line holds the key in its own group, as when the line is put out
        // of use with '#' or ';'.
        std::optional<QString> expected;
    } cases[] = {
        {"double quotes inside", "[Interface]\nACTION_2=orvex.alert(\"Bonjour\")\n", "Interface/ACTION_2",
         "orvex.alert(\"Bonjour\")"},
        {"text after a ';'", "[Interface]\nACTION_3=orvex.waitFor(1); orvex.alert('fin')\n",
         "Interface/ACTION_3", "orvex.waitFor(1); orvex.alert('fin')"},
        {"commas", "[Interface]\nTEXT_1=Écoute 2,7 kHz\n", "Interface/TEXT_1", "Écoute 2,7 kHz"},
        {"backslashes that are no escapes of Qt's", "[Interface]\nACTION_1=C:\\scripts\\balayage.js\n",
         "Interface/ACTION_1", "C:\\scripts\\balayage.js"},
        {"blanks around the value are not part of it", "[Interface]\nTEXT_1 =  Bonjour \t\n",
         "Interface/TEXT_1", "Bonjour"},
        {"double quotes around the whole are dropped", "[Interface]\nTEXT_1=\"Mon bouton\"\n",
         "Interface/TEXT_1", "Mon bouton"},
        {"a value the program wrote: escaped quotes", "[Remote]\nuser_alias=Jean \\\"JJ\\\" Dupont\n",
         "Remote/user_alias", "Jean \"JJ\" Dupont"},
        {"a value the program wrote: in quotes", "[Remote]\nuser_alias=\"Dupont, Jean\"\n",
         "Remote/user_alias", "Dupont, Jean"},
        {"a value the program wrote: escaped backslashes", "[Remote]\nuser_alias=C:\\\\dir\\\\f.js\n",
         "Remote/user_alias", "C:\\dir\\f.js"},
        {"a value written without a codec", "[Interface]\nTEXT_1=\\xe9t\\xe9\n", "Interface/TEXT_1", "été"},
        {"a quote left open takes nothing from the next lines",
         "[Interface]\nACTION_1=orvex.alert(\"fin)\nTEXT_1=Fin\n", "Interface/TEXT_1", "Fin"},
        {"... and ends with its own line", "[Interface]\nACTION_1=orvex.alert(\"fin)\nTEXT_1=Fin\n",
         "Interface/ACTION_1", "orvex.alert(\"fin)"},
        {"a block pasted below the placeholders: its line",
         "[Interface]\nACTION_1=\nTEXT_1=\n\n[Interface]\nACTION_1=orvex.print(1)\n", "Interface/ACTION_1",
         "orvex.print(1)"},
        {"a line put out of use with '#'", "[Interface]\n#ACTION_1=orvex.print(1)\n", "Interface/ACTION_1",
         std::nullopt},
        {"a line put out of use with ';'", "[Interface]\n;ACTION_1=orvex.print(1)\n", "Interface/ACTION_1",
         std::nullopt},
        {"CRLF", "[Interface]\r\nACTION_1=a;b\r\n", "Interface/ACTION_1", "a;b"},
        {"an accented name", "[Indicators]\nI0_Name=Température, extérieure\n", "Indicators/I0_Name",
         "Température, extérieure"},
        {"in its own group only", "[Interface]\nTEXT_1=a\n[Remote]\n", "Remote/TEXT_1", std::nullopt},
        {"an empty value", "[Interface]\nACTION_1=\n", "Interface/ACTION_1", ""},
    };
    // Both sides go through shown so that a failure prints quoted text, and a missing value prints
    // as (missing).
    for (const auto& c : cases)
        EXPECT_EQ(shown(IniText(c.text).asWritten(c.key)), shown(c.expected)) << c.what;
}

// Each case reads the file into values, applies one change and asks IniRewrite for new bytes.
// Lines the change does not concern must come out byte for byte, with their comments, blank lines,
// line ends and byte order mark.
TEST(IniRewrite, AWriteChangesOnlyTheLinesOfWhatItWrites)
{
    using Change = std::function<void(QVariantMap&)>;
    const struct
    {
        const char* what;
        QByteArray before;
        // change edits the map as the program would, by setting or removing keys. The rewrite
        // works from the difference between that map and the file.
        Change change;
        // expected is the exact output. In the cases shown, a new key goes after its group's last
        // line, and a new group follows a blank line. A key left as it reads, such as 20 rewritten
        // as 20.0, keeps its line and its comment.
        QByteArray expected;
    } cases[] = {
        {"a group name Qt escapes", "[Mon cadran]\nmin=0, 5\n",
         [](QVariantMap& v) { v["Mon cadran/max"] = 100.0; }, "[Mon cadran]\nmin=0, 5\nmax=100\n"},
        {"keys before any group", "a=1,2\n", [](QVariantMap& v) { v["X/b"] = 1; }, "a=1,2\n\n[X]\nb=1\n"},
        {"no line end at the end", "[A]\nk=\"v\"", [](QVariantMap& v) { v["A/n"] = 1; },
         "[A]\nk=\"v\"\nn=1\n"},
        {"a key written twice: its lines stand", "[A]\nk=1;x\nk=2;y\n", [](QVariantMap& v) { v["A/n"] = 1; },
         "[A]\nk=1;x\nk=2;y\nn=1\n"},
        {"a '#' starts no comment for Qt", "[A]\n#k=1,2\n", [](QVariantMap& v) { v["A/n"] = 1; },
         "[A]\n#k=1,2\nn=1\n"},
        {"comments and blank lines", "# station\n\n[Antenna] ; mât\n; largeur\nbeamwidth=20 ; degrés\n\n",
         [](QVariantMap& v) { v["Antenna/other"] = "x"; },
         "# station\n\n[Antenna] ; mât\n; largeur\nbeamwidth=20 ; degrés\nother=x\n\n"},
        {"a changed key's line is replaced where it stands", "[Antenna]\nbeamwidth = 20 ; degrés\n# fin\n",
         [](QVariantMap& v) { v["Antenna/beamwidth"] = 25.5; }, "[Antenna]\nbeamwidth = 25.5\n# fin\n"},
        {"the same value written again keeps its line", "[Antenna]\nbeamwidth = 20 ; degrés\n",
         [](QVariantMap& v) { v["Antenna/beamwidth"] = 20.0; }, "[Antenna]\nbeamwidth = 20 ; degrés\n"},
        {"a changed key written twice: its last line", "[A]\nk=1\nk=2 ; deux\nx=0\n",
         [](QVariantMap& v) { v["A/k"] = 3; }, "[A]\nk=1\nk=3\nx=0\n"},
        {"a line Qt cannot read", "[A]\nceci n'est pas une clé\nk=1\n", [](QVariantMap& v) { v["A/n"] = 1; },
         "[A]\nceci n'est pas une clé\nk=1\nn=1\n"},
        {"quotes written by hand", "[Interface]\nACTION_2=orvex.alert(\"Bonjour\")\n",
         [](QVariantMap& v) { v["Interface/TEXT_2"] = ""; },
         "[Interface]\nACTION_2=orvex.alert(\"Bonjour\")\nTEXT_2=\n"},
        {"a quote left open: a new key of its group goes before it",
         "[Interface]\nACTION_1=orvex.alert(\"fin)\nTEXT_1=Fin\n",
         [](QVariantMap& v) { v["Interface/ACTION_2"] = ""; },
         "[Interface]\nACTION_2=\nACTION_1=orvex.alert(\"fin)\nTEXT_1=Fin\n"},
        {"a quote left open: a new group goes before it, and its own group opens again",
         "[Interface]\nACTION_1=orvex.alert(\"fin)\n", [](QVariantMap& v) { v["Antenna/beamwidth"] = 10.0; },
         "[Interface]\n[Antenna]\nbeamwidth=10\n[Interface]\nACTION_1=orvex.alert(\"fin)\n"},
        {"a '\\' at the end of the text", "[DEM]\npath=C:\\",
         [](QVariantMap& v) { v["Antenna/beamwidth"] = 10.0; },
         "[DEM]\n[Antenna]\nbeamwidth=10\n[DEM]\npath=C:\\"},
        {"CRLF: a new key", "[A]\r\nk=1\r\n\r\n[B]\r\n", [](QVariantMap& v) { v["A/n"] = 1; },
         "[A]\r\nk=1\r\nn=1\r\n\r\n[B]\r\n"},
        {"CRLF: a new group", "[A]\r\nk=1\r\n", [](QVariantMap& v) { v["B/x"] = 1; },
         "[A]\r\nk=1\r\n\r\n[B]\r\nx=1\r\n"},
        {"a byte order mark", "\xEF\xBB\xBF[A]\nk=1\n", [](QVariantMap& v) { v["A/k"] = 2; },
         "\xEF\xBB\xBF[A]\nk=2\n"},
        {"an accented group", "[Température]\nmin=-10\nmax=40\n",
         [](QVariantMap& v) { v["Température/points"] = 255.0; },
         "[Température]\nmin=-10\nmax=40\npoints=255\n"},
        {"a new accented group, in UTF-8", "", [](QVariantMap& v) { v["Température/min"] = 0.0; },
         "[Température]\nmin=0\n"},
        {"a block pasted below the placeholders",
         "[Interface]\nACTION_1=\n\n[Interface]\nACTION_1=orvex.print(1)\n",
         [](QVariantMap& v) { v["Interface/TEXT_1"] = ""; },
         "[Interface]\nACTION_1=\n\n[Interface]\nACTION_1=orvex.print(1)\nTEXT_1=\n"},
        {"a removed key loses each of its lines", "[A]\nk=1\nx=2\nk=3",
         [](QVariantMap& v) { v.remove("A/k"); }, "[A]\nx=2"},
        {"a value in Qt's form", "", [](QVariantMap& v) { v["Remote/user_alias"] = " Dupont, \"JJ\" "; },
         "[Remote]\nuser_alias=\" Dupont, \\\"JJ\\\" \"\n"},
    };
    for (const auto& c : cases) {
        const IniText before(c.before);
        // Starting from values() means every key the change leaves alone equals what the file
        // reads. Only the changed keys should then alter lines.
        QVariantMap values = before.values();
        c.change(values);
        // why receives the reason when rewritten gives no bytes, and it is printed if that
        // happens.
        QString why;
        const std::optional<QByteArray> after = IniRewrite::rewritten(before, values, &why);
        // ASSERT ends the whole test at the first refusal, since there are then no bytes to
        // compare and the later cases do not run.
        ASSERT_TRUE(after.has_value()) << c.what << ": " << why.toStdString();
        // The bytes are compared as std::string, which gtest prints as text when they differ.
        EXPECT_EQ(after->toStdString(), c.expected.toStdString()) << c.what;
    }
}

// A key whose value runs over several lines is neither replaced nor removed. rewritten returns no
// bytes and names the key and its first and last lines in why.
TEST(IniRewrite, AValueRunningOverLinesIsLeftAsItStands)
{
    const struct
    {
        const char* what;
        QByteArray before;
        std::function<void(QVariantMap&)> change;
        const char* told;
    } cases[] = {
        {"a quoted value over two lines, changed", "[A]\nk=\"a\nb\"\nx=1\n",
         [](QVariantMap& v) { v["A/k"] = "c"; }, "the value of \"A/k\" runs from line 2 to line 3"},
        {"a value continued by a '\\', removed", "[A]\nx=1\nk=a\\\nb\n",
         [](QVariantMap& v) { v.remove("A/k"); }, "the value of \"A/k\" runs from line 3 to line 4"},
    };
    for (const auto& c : cases) {
        const IniText before(c.before);
        // The map starts as the file reads, so the refusal comes from the one key the change
        // touches.
        QVariantMap values = before.values();
        c.change(values);
        QString why;
        EXPECT_FALSE(IniRewrite::rewritten(before, values, &why).has_value()) << c.what;
        // startsWith lets the reason go on with more after the line span without failing the case.
        EXPECT_TRUE(why.startsWith(c.told)) << c.what << ": " << why.toStdString();
    }
}
