// Settings files as users write them, generated from a seed: the program reads
// them and writes a few keys, and after every write each line it did not write
// stands as it stood, each typed key reads as Qt's reader reads it, each text
// key written by hand reads as written, and what it wrote reads back.
#include "ProgramLog.h"
#include "QtIniReading.h"
#include "TempWorkDir.h"
#include "core/IniText.h"
#include "core/ProgramSettings.h"
#include "core/SettingsAsWritten.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QSet>
#include <QSettings>
#include <QStringList>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

namespace {

// Typed keys are read as Qt reads them, some through the reader that writes
// a default when they are missing; text keys are read as written, and the
// actions, which are code, as typed.
enum class Kind { Typed, TypedWithDefault, Text, Action };

struct KeyShape
{
    QString group;
    QString name;
    Kind kind;
    QString key() const { return group + '/' + name; }
    bool typed() const { return kind == Kind::Typed || kind == Kind::TypedWithDefault; }
};

// The groups and keys of the program settings file the program reads; the
// group "Température" stands for an indicator's own group.
const std::vector<KeyShape>& keyShapes()
{
    static const std::vector<KeyShape> shapes = [] {
        std::vector<KeyShape> all = {
            {"Database", "path", Kind::TypedWithDefault},
            {"Network", "use_proxy", Kind::Typed},
            {"Network", "proxy_address", Kind::Typed},
            {"Network", "proxy_port", Kind::Typed},
            {"DEM", "path", Kind::Typed},
            {"DEM", "lat", Kind::Typed},
            {"DEM", "lon", Kind::Typed},
            {"Antenna", "beamwidth", Kind::TypedWithDefault},
            {"Accessories", "enable_accessories", Kind::TypedWithDefault},
            {"Accessories", "comm_port", Kind::Typed},
            {"ADSB", "log_adsb_messages", Kind::TypedWithDefault},
            {"Indicators", "count", Kind::Typed},
            {"Indicators", "I0_Name", Kind::Text},
            {"Indicators", "I1_Name", Kind::Text},
            {"Température", "min", Kind::Typed},
            {"Température", "max", Kind::Typed},
            {"Température", "points", Kind::Typed},
            {"Remote", "remote_ip", Kind::Text},
            {"Remote", "remote_port", Kind::Typed},
            {"Remote", "remote_public_key", Kind::Text},
            {"Remote", "user_alias", Kind::Text},
        };
        for (int n = 1; n <= 5; ++n) {
            all.push_back({"Interface", "ACTION_" + QString::number(n), Kind::Action});
            all.push_back({"Interface", "TEXT_" + QString::number(n), Kind::Text});
        }
        return all;
    }();
    return shapes;
}

QStringList groups()
{
    QStringList names;
    for (const KeyShape& shape : keyShapes())
        if (!names.contains(shape.group))
            names << shape.group;
    return names;
}

// Text written by hand, and how the user means it to read, as a text and as
// an action (null: alike). A quote left open runs on over the lines after it
// for Qt's reader: only in keys the program never replaces (a value over
// several lines is not replaced).
struct HandText
{
    const char* written;
    const char* reads;
    bool leftOpen = false;
    const char* readsAsAction = nullptr;
};
const HandText HandTexts[] = {
    {"orvex.alert(\"Bonjour\")", "orvex.alert(\"Bonjour\")"},
    {"orvex.waitFor(1); orvex.alert('fin')", "orvex.waitFor(1); orvex.alert('fin')"},
    {"orvex.setDemodulator('USB', 300, 2700)", "orvex.setDemodulator('USB', 300, 2700)"},
    {"Écoute 2,7 kHz", "Écoute 2,7 kHz"},
    {"/home/léa/scripts, été/balayage.js", "/home/léa/scripts, été/balayage.js"},
    {"C:\\scripts\\balayage.js", "C:\\scripts\\balayage.js"},
    {"orvex.alert(\"fin)", "orvex.alert(\"fin)", true},
    {"\"Mon bouton\"", "Mon bouton"},
    {"Jean \\\"JJ\\\" Dupont", "Jean \"JJ\" Dupont", false, "Jean \\\"JJ\\\" Dupont"},
    {"orvex.alert('Ligne 1\\nLigne 2')", "orvex.alert('Ligne 1\nLigne 2')", false,
     "orvex.alert('Ligne 1\\nLigne 2')"},
    {"\"orvex.alert('a, b')\"", "orvex.alert('a, b')"},
    {"192.168.1.10 ; maison", "192.168.1.10 ; maison"},
    {"Température", "Température"},
    {"", ""},
};

const char* const TypedValues[] = {"20",
                                   "25.5",
                                   "-10",
                                   "0",
                                   "1",
                                   "true",
                                   "false",
                                   "8080",
                                   "48.8566",
                                   "/home/léa/base.sqlite",
                                   "./SRTM3/Eurasia/",
                                   "\"./Données, SRTM/\"",
                                   "1, 2",
                                   "C:\\\\data\\\\tuiles"};
const char* const Comments[] = {" ; degrés", ";x", " ; \"cité\"", " ; a, b"};
// Lines that are neither keys nor headers for the user: comments, a key put
// out of use, lines Qt's reader cannot read (one opens a quote).
const char* const OtherLines[] = {"# réglages de la station",
                                  "; commentaire",
                                  "#ACTION_1=orvex.print(0)",
                                  "ceci n'est pas une clé",
                                  "=valeur sans clé",
                                  "   ",
                                  "",
                                  "# \"citation"};

// A file as the generator wrote it, line by line, and what the user means by it.
struct Generated
{
    QByteArray bytes;
    QList<QByteArray> lines;           // without their line ends
    QHash<QString, QString> handReads; // text key -> reading of its last line
};

class FileGenerator
{
public:
    explicit FileGenerator(unsigned seed) : m_rng(seed) {}

    Generated next()
    {
        Generated g;
        const bool crlf = chance(3);
        if (chance(4))
            g.lines << "# " + pickOther();
        const QStringList names = groups();
        const int sections = 2 + pick(7);
        for (int s = 0; s < sections; ++s) {
            const QString group = names[pick(names.size())];
            g.lines << "[" + group.toUtf8() + "]" + (chance(6) ? " ; groupe" : "");
            const int count = 1 + pick(5);
            for (int i = 0; i < count; ++i)
                addLine(g, group);
            if (chance(2))
                g.lines << "";
        }
        const QByteArray eol = crlf ? "\r\n" : "\n";
        g.bytes = (chance(8) ? "\xEF\xBB\xBF" : "") + g.lines.join(eol) + (chance(6) ? "" : eol);
        return g;
    }

    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(m_rng); }
    bool chance(int oneIn) { return pick(oneIn) == 0; }

private:
    QByteArray pickOther() { return OtherLines[pick(int(std::size(OtherLines)))]; }

    void addLine(Generated& g, const QString& group)
    {
        std::vector<KeyShape> inGroup;
        for (const KeyShape& shape : keyShapes())
            if (shape.group == group)
                inGroup.push_back(shape);
        if (chance(4)) {
            g.lines << pickOther();
            return;
        }
        const KeyShape& shape = inGroup[pick(int(inGroup.size()))];
        const QByteArray equals = chance(4) ? " = " : "=";
        QByteArray line = shape.name.toUtf8() + equals;
        if (!shape.typed()) {
            const HandText* text = &HandTexts[pick(int(std::size(HandTexts)))];
            while (text->leftOpen && shape.group == "Remote")
                text = &HandTexts[pick(int(std::size(HandTexts)))];
            line += text->written;
            const bool asAction = shape.kind == Kind::Action && text->readsAsAction != nullptr;
            g.handReads.insert(shape.key(), QString::fromUtf8(asAction ? text->readsAsAction : text->reads));
        } else {
            line += TypedValues[pick(int(std::size(TypedValues)))];
            if (chance(3))
                line += Comments[pick(int(std::size(Comments)))];
        }
        g.lines << line;
    }

    std::mt19937 m_rng;
};

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

const QByteArray ByteOrderMark = "\xEF\xBB\xBF";

// The lines of bytes without their line ends (and the text's byte order mark).
QList<QByteArray> linesOf(const QByteArray& bytes)
{
    QList<QByteArray> lines = (bytes.startsWith(ByteOrderMark) ? bytes.mid(3) : bytes).split('\n');
    if (bytes.endsWith('\n'))
        lines.removeLast();
    for (QByteArray& line : lines)
        if (line.endsWith('\r'))
            line.chop(1);
    return lines;
}

std::string described(const QVariant& v)
{
    if (!v.isValid())
        return "(missing)";
    if (v.userType() == QMetaType::QStringList)
        return "list [" + v.toStringList().join("|").toStdString() + "]";
    return std::string(v.typeName()) + " \"" + v.toString().toStdString() + "\"";
}

// A key written by hand as the program reads it.
std::string handRead(QSettings& settings, const QString& key)
{
    const bool action = key.startsWith(QLatin1String("Interface/ACTION_"));
    return (action ? ProgramSettings::actionAsWritten(settings, key)
                   : ProgramSettings::textAsWritten(settings, key))
        .value_or("(missing)")
        .toStdString();
}

// A write the program makes: set (or, for a default, only when missing) key.
struct Write
{
    QString key;
    QVariant value;
    enum How { Set, Default, TextWhenMissing } how;
};

const char* const WrittenTexts[] = {"10.0.0.1", "Dupont, Jean",  "Jean \"JJ\" Dupont", " espace devant",
                                    "a;b",      "C:\\dir\\f.js", "Cuve n°2",           ""};

Write randomWrite(FileGenerator& gen)
{
    const KeyShape& shape = keyShapes()[gen.pick(int(keyShapes().size()))];
    if (!shape.typed()) {
        // The program replaces only the prefills of "Remote"; the others it
        // writes only where no line holds them.
        if (shape.group != "Remote")
            return {shape.key(), QString(), Write::TextWhenMissing};
        return {shape.key(), QString::fromUtf8(WrittenTexts[gen.pick(int(std::size(WrittenTexts)))]),
                Write::Set};
    }
    const QVariant values[] = {
        10.0, 25.5, -3, 1, false, QString("/var/lib/tarnx/base.sqlite"), QString("./SRTM3/Eurasia/")};
    return {shape.key(), values[gen.pick(int(std::size(values)))],
            gen.chance(2) ? Write::Set : Write::Default};
}

// Applies w through settings; what it wrote, or an invalid value.
QVariant apply(QSettings& settings, const Write& w)
{
    switch (w.how) {
    case Write::Set:
        settings.setValue(w.key, w.value);
        return w.value;
    case Write::Default: {
        bool wrote = false;
        ProgramSettings::valueOrWriteDefault(settings, w.key, w.value, &wrote);
        return wrote ? w.value : QVariant();
    }
    case Write::TextWhenMissing:
        if (ProgramSettings::textAsWritten(settings, w.key) || settings.contains(w.key))
            return QVariant();
        settings.setValue(w.key, w.value);
        return w.value;
    }
    return QVariant();
}

QByteArray nameOf(const QByteArray& line)
{
    const int equals = line.indexOf('=');
    return equals < 0 ? QByteArray() : line.left(equals).trimmed();
}

// Whether the line on which the user reads key (its last line under the
// key's header, neither a comment nor put out of use) is the line Qt's reader
// reads it from: a mark put in its value shows in Qt's reading. Qt's reader
// may take that line into an earlier value (a double quote left open).
bool qtReadsTheUsersLine(const QByteArray& bytes, const QString& key)
{
    QList<QByteArray> lines = bytes.split('\n');
    QByteArray group;
    int last = -1;
    for (int i = 0; i < lines.size(); ++i) {
        QByteArray trimmed = lines[i].trimmed();
        if (trimmed.startsWith("\xEF\xBB\xBF"))
            trimmed = trimmed.mid(3);
        if (trimmed.startsWith('['))
            group = trimmed.mid(1, trimmed.indexOf(']') - 1).trimmed();
        else if (!trimmed.startsWith('#') && !trimmed.startsWith(';') &&
                 group == key.section('/', 0, 0).toUtf8() && nameOf(trimmed) == key.section('/', 1).toUtf8())
            last = i;
    }
    if (last < 0)
        return true;
    lines[last].insert(lines[last].indexOf('=') + 1, "MARK");
    const QVariant read = QtIniReading(lines.join('\n')).value(key);
    const QString text =
        read.userType() == QMetaType::QStringList ? read.toStringList().value(0) : read.toString();
    return text.startsWith("MARK");
}

// A line a write may add besides its keys: a header, or a blank line before it.
bool isHeaderOrBlank(const QByteArray& line)
{
    return line.trimmed().startsWith('[') || line.trimmed().isEmpty();
}

// Every line of before that is not a written key's is in after, in its order;
// the lines after adds are headers, blank lines and lines of written keys.
void expectLinesKept(const QByteArray& before, const QByteArray& after, const QVariantMap& written)
{
    QSet<QByteArray> writtenNames;
    for (auto it = written.constBegin(); it != written.constEnd(); ++it)
        writtenNames << it.key().section('/', 1).toUtf8();
    const QList<QByteArray> old = linesOf(before);
    const QList<QByteArray> now = linesOf(after);
    // The longest run of lines the two have in common, in order: what is left
    // out of it on either side is what the write took away or added.
    std::vector<std::vector<int>> common(size_t(old.size() + 1), std::vector<int>(size_t(now.size() + 1), 0));
    for (int i = old.size() - 1; i >= 0; --i)
        for (int j = now.size() - 1; j >= 0; --j)
            common[i][j] =
                old[i] == now[j] ? common[i + 1][j + 1] + 1 : std::max(common[i + 1][j], common[i][j + 1]);
    int i = 0;
    int j = 0;
    while (i < old.size() || j < now.size()) {
        if (i < old.size() && j < now.size() && old[i] == now[j]) {
            ++i;
            ++j;
            continue;
        }
        const int best = common[i][j];
        const bool added = j < now.size() && common[i][j + 1] == best &&
                           (isHeaderOrBlank(now[j]) || writtenNames.contains(nameOf(now[j])));
        const bool removed =
            i < old.size() && common[i + 1][j] == best && writtenNames.contains(nameOf(old[i]));
        if (added) {
            ++j;
        } else if (removed) {
            ++i;
        } else {
            ADD_FAILURE() << "line " << (i + 1) << " of the file as it stood, \""
                          << (i < old.size() ? old[i].toStdString() : "") << "\", is not kept, or line "
                          << (j + 1) << " of the file written, \""
                          << (j < now.size() ? now[j].toStdString() : "")
                          << "\", is neither a header nor a key written";
            return;
        }
    }
    EXPECT_EQ(after.startsWith(ByteOrderMark), before.startsWith(ByteOrderMark));
    // New lines end as the file's lines do.
    if (before.contains("\r\n"))
        EXPECT_EQ(after.count("\r\n"), after.count('\n')) << "a line ends otherwise than the file's lines";
    else
        EXPECT_EQ(after.count('\r'), before.count('\r')) << "a line ends otherwise than the file's lines";
}

void expectTypedReadLikeQt(const QByteArray& bytes, const QVariantMap& program)
{
    const QtIniReading qt(bytes);
    for (const KeyShape& shape : keyShapes()) {
        if (!shape.typed())
            continue;
        const QVariant expected = qt.value(shape.key());
        const QVariant read = program.value(shape.key());
        EXPECT_TRUE(read.userType() == expected.userType() && read == expected)
            << shape.key().toStdString() << ": the program reads " << described(read) << ", Qt reads "
            << described(expected);
    }
}

void runCase(unsigned seed)
{
    ProgramLog::capture();
    FileGenerator gen(seed);
    const Generated g = gen.next();
    SCOPED_TRACE("seed " + std::to_string(seed) + ", the file:\n" + g.bytes.toStdString());
    // The files and folders the case makes, syncs and removes wait on the
    // disk's journal: on a disk busy with other work its few thousand took
    // minutes. In memory they cost what the reading and writing cost.
    TempWorkDir dir(memoryBackedFolder());
    const QString path = dir.file("conf/vantor-sdr.conf");
    QDir().mkpath(dir.file("conf"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(g.bytes);
    }

    // As the program reads the file first.
    {
        auto settings = ProgramSettings::open();
        QVariantMap read;
        for (const KeyShape& shape : keyShapes()) {
            if (!shape.typed() || !settings->contains(shape.key()))
                continue;
            read.insert(shape.key(), shape.kind == Kind::TypedWithDefault
                                        ? ProgramSettings::valueOrWriteDefault(*settings, shape.key(), 0)
                                        : settings->value(shape.key()));
        }
        expectTypedReadLikeQt(g.bytes, read);
        for (auto it = g.handReads.constBegin(); it != g.handReads.constEnd(); ++it)
            EXPECT_EQ(handRead(*settings, it.key()), it.value().toStdString()) << it.key().toStdString();
    }

    QHash<QString, QString> handReads = g.handReads;
    for (int round = 0; round < 3; ++round) {
        const QByteArray before = fileBytes(path);
        const QtIniReading qtBefore(before);
        // One settings object, or two at once, each writing its own keys.
        std::vector<std::unique_ptr<QSettings>> objects;
        objects.push_back(ProgramSettings::open());
        if (gen.chance(3))
            objects.push_back(ProgramSettings::open());
        QVariantMap written;
        for (int n = 1 + gen.pick(4); n > 0; --n) {
            const Write w = randomWrite(gen);
            if (written.contains(w.key))
                continue;
            const QVariant value = apply(*objects[gen.pick(int(objects.size()))], w);
            if (value.isValid())
                written.insert(w.key, value);
        }
        bool wroteAll = true;
        while (!objects.empty()) {
            const size_t which = size_t(gen.pick(int(objects.size())));
            wroteAll = ProgramSettings::flush(*objects[which], "property test") && wroteAll;
            objects.erase(objects.begin() + long(which));
        }
        const QByteArray after = fileBytes(path);
        QStringList writtenKeys = written.keys();
        SCOPED_TRACE("round " + std::to_string(round) + ", " + writtenKeys.join(", ").toStdString() +
                     " written:\n" + after.toStdString());
        if (!wroteAll) {
            // Refused only where the user reads a key to write on a line that
            // Qt's reader takes into an earlier value: no line written for it
            // could be read alike by both. Nothing is written; the log says why.
            EXPECT_EQ(after, before);
            bool hidden = false;
            for (const QString& key : writtenKeys)
                hidden = hidden || !qtReadsTheUsersLine(before, key);
            EXPECT_TRUE(hidden)
                << ProgramLog::messages().filter("nothing is written").join('\n').toStdString();
            EXPECT_FALSE(
                ProgramLog::messages().filter("stands on a line that Qt's reader takes into").isEmpty());
            return;
        }

        expectLinesKept(before, after, written);
        const QtIniReading qtAfter(after);
        // The settings objects of this run hold what was set as it was set (a
        // number, a flag); the file as the program reads it when it starts.
        expectTypedReadLikeQt(after, IniText(after).values());
        auto reread = ProgramSettings::open();
        for (const KeyShape& shape : keyShapes()) {
            const QString key = shape.key();
            const auto value = written.constFind(key);
            if (value != written.constEnd()) {
                // What was written reads back, as Qt reads it and as the user reads it.
                EXPECT_EQ(qtAfter.value(key).toString().toStdString(), value->toString().toStdString())
                    << key.toStdString();
                if (!shape.typed()) {
                    handReads.insert(key, value->toString());
                    EXPECT_EQ(handRead(*reread, key), value->toString().toStdString()) << key.toStdString();
                }
            } else {
                EXPECT_EQ(described(qtAfter.value(key)), described(qtBefore.value(key)))
                    << key.toStdString() << " changed without being written";
                if (handReads.contains(key))
                    EXPECT_EQ(handRead(*reread, key), handReads.value(key).toStdString())
                        << key.toStdString();
            }
        }
        if (::testing::Test::HasFailure())
            return;
    }
}

// The seeds 1 to 150 in ranges, each a case of its own with its own time:
// under a sanitizer each seed costs tens of milliseconds of processor time,
// and the whole 150 on a busy machine took the best part of two minutes.
constexpr unsigned SeedsPerCase = 25;

class ProgramSettingsProperty : public ::testing::TestWithParam<unsigned>
{
};

} // namespace

TEST_P(ProgramSettingsProperty, HandWrittenFilesKeepTheirLinesAndReadAsWrittenThroughEveryWrite)
{
    const unsigned first = GetParam();
    for (unsigned seed = first; seed < first + SeedsPerCase; ++seed) {
        runCase(seed);
        if (::testing::Test::HasFailure())
            return;
    }
}

INSTANTIATE_TEST_SUITE_P(Seeds, ProgramSettingsProperty, ::testing::Range(1u, 151u, SeedsPerCase),
                         [](const ::testing::TestParamInfo<unsigned>& info) {
                             return "from_" + std::to_string(info.param);
                         });
