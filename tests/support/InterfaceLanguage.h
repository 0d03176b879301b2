#pragma once

#include <QString>
#include <QTranslator>
#include <gtest/gtest.h>

#include <optional>
#include <string>

// The interface's language in a test. The program's own texts are French;
// outside fr_FR the start-up installs the English translation the build
// compiles (ClientApp_eng.qm). Windows take their texts when they are built,
// so the language is set before.

// The translation file the build compiles.
QString englishTranslationFile();

// The English interface for the life of the object.
class EnglishInterface
{
public:
    EnglishInterface();
    ~EnglishInterface();
    EnglishInterface(const EnglishInterface&) = delete;
    EnglishInterface& operator=(const EnglishInterface&) = delete;

    bool loaded() const { return m_loaded; }

private:
    QTranslator m_translator;
    bool m_loaded = false;
};

// A base of a test fixture run in both languages: its parameter true installs
// the English interface before the fixture's own members (engine, window) are
// built, as the start-up installs it before anything else.
struct EnglishWhenAsked : ::testing::WithParamInterface<bool>
{
    EnglishWhenAsked();
    std::optional<EnglishInterface> english;
};
// The names of the two runs: "fr_FR" and "en_US".
std::string languageName(const ::testing::TestParamInfo<bool>& info);

// For the life of the object, a translation that gives back every text it
// is asked for between marks, so that a test can tell the texts a window
// passed through the translator from those it shows as they are written.
class MarkingTranslator : public QTranslator
{
public:
    MarkingTranslator();
    ~MarkingTranslator() override;

    QString translate(const char* context, const char* sourceText, const char* disambiguation,
                      int n) const override;
    bool isEmpty() const override { return false; }

    // Whether a shown text holds a text that went through this translation.
    static bool holdsTranslated(const QString& shown);
};
