/*
 * Switches the interface's language in tests. EnglishInterface installs the built English
 * translation for its lifetime; EnglishWhenAsked does so only when the fixture's parameter is
 * true. MarkingTranslator wraps every looked-up text in two marks.
 */
#include "InterfaceLanguage.h"

#include <QCoreApplication>

namespace {

const QChar OpeningMark(0x27E6); // the marks no text of the program holds
const QChar ClosingMark(0x27E7);

} // namespace

QString englishTranslationFile()
{
    return QStringLiteral(TARNX_TRANSLATION_FILE);
}

EnglishInterface::EnglishInterface()
{
    // The && short-circuits, so the translator is installed only when the file loaded; loaded() is
    // false if either step fails.
    m_loaded =
        m_translator.load(englishTranslationFile()) && QCoreApplication::installTranslator(&m_translator);
}

EnglishInterface::~EnglishInterface()
{
    QCoreApplication::removeTranslator(&m_translator);
}

EnglishWhenAsked::EnglishWhenAsked()
{
    if (GetParam())
        english.emplace();
}

std::string languageName(const ::testing::TestParamInfo<bool>& info)
{
    return info.param ? "en_US" : "fr_FR";
}

MarkingTranslator::MarkingTranslator()
{
    QCoreApplication::installTranslator(this);
}

MarkingTranslator::~MarkingTranslator()
{
    QCoreApplication::removeTranslator(this);
}

QString MarkingTranslator::translate(const char*, const char* sourceText, const char*, int) const
{
    return OpeningMark + QString::fromUtf8(sourceText) + ClosingMark;
}

bool MarkingTranslator::holdsTranslated(const QString& shown)
{
    const int opening = shown.indexOf(OpeningMark);
    // The closing mark is searched from the opening one on, so a closing mark standing only before
    // it does not count.
    return opening >= 0 && shown.indexOf(ClosingMark, opening) > opening;
}
