// The English interface: every text the sources pass through the translator
// has a finished English form in the catalogue (i18n/*.ts), and the
// translation file the build compiles from it gives each of them. A text
// added to the sources without its English form fails here, named with the
// place it is written.
#include "InterfaceLanguage.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTranslator>
#include <QXmlStreamReader>
#include <gtest/gtest.h>

#include <map>
#include <tuple>

namespace {

struct Message
{
    QString context;
    QString source;
    QString comment;
    QString translation;
    bool finished = false; // a translation that is neither empty nor marked unfinished
    QStringList locations; // file:line, from the project's root
};

using Key = std::tuple<QString, QString, QString>; // context, source, comment

Key keyOf(const Message& m)
{
    return Key(m.context, m.source, m.comment);
}

// The messages of one .ts file; locations are made relative to root.
QList<Message> readCatalogue(const QString& path, const QDir& root, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = path + ": " + file.errorString();
        return {};
    }
    const QDir folder = QFileInfo(path).absoluteDir();
    QList<Message> messages;
    QString context;
    Message current;
    QXmlStreamReader xml(&file);
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        const QStringRef name = xml.name();
        if (name == QLatin1String("name")) {
            context = xml.readElementText();
        } else if (name == QLatin1String("message")) {
            current = Message();
            current.context = context;
        } else if (name == QLatin1String("location")) {
            const QString where = xml.attributes().value("filename").toString();
            current.locations << root.relativeFilePath(folder.absoluteFilePath(where)) + ":" +
                                     xml.attributes().value("line").toString();
        } else if (name == QLatin1String("source")) {
            current.source = xml.readElementText();
        } else if (name == QLatin1String("comment")) {
            current.comment = xml.readElementText();
        } else if (name == QLatin1String("translation")) {
            const QStringRef type = xml.attributes().value("type");
            current.translation = xml.readElementText(QXmlStreamReader::IncludeChildElements);
            current.finished = !current.translation.isEmpty() && type != QLatin1String("unfinished") &&
                               type != QLatin1String("obsolete") && type != QLatin1String("vanished");
            messages << current;
        }
    }
    if (xml.hasError())
        *error = path + ": " + xml.errorString();
    return messages;
}

QList<Message> readProjectCatalogue(QString* error)
{
    QList<Message> messages;
    const QDir root(TARNX_SOURCE_ROOT);
    const QDir folder(TARNX_CATALOGUE_DIR);
    for (const QString& name : folder.entryList({"*.ts"}, QDir::Files, QDir::Name))
        messages << readCatalogue(folder.filePath(name), root, error);
    return messages;
}

// What lupdate finds passed through the translator in every library's sources.
QList<Message> textsOfTheSources(QString* error)
{
    QTemporaryDir work;
    const QString extracted = work.filePath("sources.ts");
    QStringList arguments{"-no-obsolete", "-locations", "absolute"};
    arguments << QString(TARNX_TRANSLATED_SOURCES).split(',', Qt::SkipEmptyParts);
    arguments << "-ts" << extracted;
    QProcess lupdate;
    lupdate.setProcessChannelMode(QProcess::MergedChannels);
    lupdate.start(TARNX_LUPDATE, arguments);
    if (!lupdate.waitForFinished(120000) || lupdate.exitCode() != 0) {
        *error = "lupdate failed: " + QString::fromLocal8Bit(lupdate.readAll());
        return {};
    }
    return readCatalogue(extracted, QDir(TARNX_SOURCE_ROOT), error);
}

QString describe(const Message& m)
{
    QString text = m.locations.join(", ") + "  [" + m.context + "] \"" + m.source + "\"";
    if (!m.comment.isEmpty())
        text += " (" + m.comment + ")";
    return text;
}

} // namespace

TEST(EnglishCatalogue, EveryTranslatedTextOfTheSourcesHasItsEnglishForm)
{
    QString error;
    const QList<Message> catalogue = readProjectCatalogue(&error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    const QList<Message> texts = textsOfTheSources(&error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    ASSERT_FALSE(texts.isEmpty()) << "lupdate found no text in " << TARNX_TRANSLATED_SOURCES;

    std::map<Key, const Message*> english;
    for (const Message& m : catalogue)
        english[keyOf(m)] = &m;
    QStringList missing;
    for (const Message& text : texts) {
        const auto found = english.find(keyOf(text));
        if (found == english.end())
            missing << "no English form: " + describe(text);
        else if (!found->second->finished)
            missing << "English form unfinished: " + describe(text);
    }
    EXPECT_TRUE(missing.isEmpty())
        << "Each text below is shown untranslated outside fr_FR. Add its <message> (source as written, "
           "<translation> in English) under its <context> in the i18n/*.ts file of its folder:\n"
        << missing.join('\n').toStdString();
}

// The catalogue as the program loads it: one file compiled from every .ts,
// each entry found under its context (two entries that disagree would show
// here too).
TEST(EnglishCatalogue, TheTranslationFileGivesEveryEnglishFormOfTheCatalogue)
{
    QString error;
    const QList<Message> catalogue = readProjectCatalogue(&error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    ASSERT_FALSE(catalogue.isEmpty());
    QTranslator translation;
    ASSERT_TRUE(translation.load(englishTranslationFile())) << englishTranslationFile().toStdString();

    QStringList wrong;
    for (const Message& m : catalogue) {
        const QByteArray context = m.context.toUtf8();
        const QByteArray source = m.source.toUtf8();
        const QByteArray comment = m.comment.toUtf8();
        const QString given = translation.translate(context.constData(), source.constData(),
                                                    m.comment.isEmpty() ? nullptr : comment.constData());
        if (given != m.translation)
            wrong << "[" + m.context + "] \"" + m.source + "\" gives \"" + given + "\", not \"" +
                         m.translation + "\"";
    }
    EXPECT_TRUE(wrong.isEmpty()) << wrong.join('\n').toStdString();
}
