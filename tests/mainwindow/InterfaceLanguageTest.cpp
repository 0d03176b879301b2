// The window's language: in fr_FR the program's own French texts, outside it
// the English of the translation the start-up installs, for the main window,
// its map and panels and the calibration dialog alike; and no text of theirs
// is shown as written, past the translation.
#include "WindowFixture.h"

#include "InterfaceLanguage.h"
#include "ShownTexts.h"
#include "core/ProgramVersion.h"
#include "mainwindow/FrontPanel.h"
#include "mainwindow/IQCorrectionWidget.h"
#include "mappanel/DemUI.h"
#include "ui/panels/MainReceiver.h"
#include "ui/widgets/zxPushButton.h"

#include <QCheckBox>
#include <QLabel>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTest>

#include <functional>
#include <memory>

namespace {

QStringList captions(const QWidget& parent)
{
    QStringList texts;
    for (const QAbstractButton* b : parent.findChildren<QAbstractButton*>())
        texts << b->text();
    for (const QLabel* l : parent.findChildren<QLabel*>())
        texts << l->text();
    return texts;
}

class WindowLanguage : public EnglishWhenAsked, public WindowFixture
{
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        if (GetParam())
            ASSERT_TRUE(english->loaded());
        attachEngine();
        window = std::make_unique<FrontPanel>();
        window->setController(engine.get());
    }

    // The French text in fr_FR, the English one elsewhere.
    static QString inLanguage(const char* french, const char* english)
    {
        return QString::fromUtf8(GetParam() ? english : french);
    }

    std::unique_ptr<FrontPanel> window;
};

} // namespace

TEST_P(WindowLanguage, TheMainWindowItsMapAndTheCalibrationSpeakTheInterfacesLanguage)
{
    EXPECT_EQ(
        tabTitles(*window).join(", ").toStdString(),
        inLanguage("RX A, RX B, Scan, Carte, timeDomain, Chat", "RX A, RX B, Scan, Map, Time domain, Chat")
            .toStdString());
    QTest::mouseClick(window->calibrateControl(), Qt::LeftButton);
    ASSERT_NE(window->iqDialog(), nullptr);
    const QWidget* map = window->findChild<DemUI*>();
    ASSERT_NE(map, nullptr);

    const struct
    {
        const char* what;
        std::function<QString()> shown;
        const char* french;
        const char* english;
    } texts[] = {
        {"play button", [&] { return window->playControl()->text(); }, "Lire RF", "Play RF"},
        {"record button", [&] { return window->recordControl()->text(); }, "Enregisre RF", "Record RF"},
        {"calibrate button", [&] { return window->calibrateControl()->text(); }, "Calibrer RX",
         "Calibrate RX"},
        {"record tip", [&] { return window->recordControl()->toolTip(); }, "Enregistrer donnees RF brutes",
         "Record raw RF data"},
        {"RX A switch", [&] { return window->receiverA()->getOnOffButton()->text(); }, "Marche", "Start"},
        {"map filter", [&] { return map->findChildren<QCheckBox*>().value(0)->text(); }, "Par frequence",
         "By frequency"},
    };
    for (const auto& t : texts)
        EXPECT_EQ(t.shown().toStdString(), inLanguage(t.french, t.english).toStdString()) << t.what;

    const struct
    {
        const char* french;
        const char* english;
    } calibration[] = {{"Frequence relle", "Real frequency"}, {"RAZ", "Reset"}, {"Annuler", "Cancel"}};
    const QStringList shown = captions(*window->iqDialog());
    for (const auto& c : calibration)
        EXPECT_TRUE(shown.contains(inLanguage(c.french, c.english))) << shown.join(", ").toStdString();
}

INSTANTIATE_TEST_SUITE_P(FrenchAndEnglish, WindowLanguage, ::testing::Bool(), languageName);

namespace {

// Texts that read the same in both languages, which the program writes as
// they are: the lock, memory, step and A/B captions, the mode names, and the
// names the receiver gives its gain stages.
const QStringList SameInBothLanguages = {
    "LOCK", "UNLOCK", "M",  "S",  "2s",  "4s",  "A --> B", "B --> A", "A <--> B",
    "USB",  "LSB",    "CW", "AM", "FMN", "MSR", "LNA",     "VGA",
};

const QRegularExpression Letter(QStringLiteral("\\p{L}"));
// The window's title: the product's name and its build.
const QString ProductTitle = "Vantor-SDR Client V1.0 - Build : " + ProgramVersion::BuildNumber;

// A number with or without its unit ("12.5 KHz", "1500 Hz", " KHz").
bool isQuantity(const QString& text)
{
    static const QRegularExpression quantity(QStringLiteral("^[-+\\s\\d.,:]*(Hz|KHz|MHz)?\\s*$"));
    return quantity.match(text).hasMatch();
}

// Installed before the engine and its plug-ins are built.
struct Marked
{
    MarkingTranslator marking;
};

class EveryShownText : public Marked, public WindowFixture
{
};

} // namespace

// Every text of the main window (all its tabs, the panels and the map) and of
// the calibration dialog goes through the translation: a text shown as
// written stays French outside fr_FR, whatever the catalogue holds.
TEST_F(EveryShownText, GoesThroughTheTranslation)
{
    attachEngine();
    FrontPanel window;
    window.setController(engine.get());
    QTest::mouseClick(window.calibrateControl(), Qt::LeftButton);
    ASSERT_NE(window.iqDialog(), nullptr);

    QStringList asWritten;
    for (const ShownText& shown : shownTexts(&window)) {
        if (MarkingTranslator::holdsTranslated(shown.text) || !shown.text.contains(Letter) ||
            isQuantity(shown.text) || SameInBothLanguages.contains(shown.text) || shown.text == ProductTitle)
            continue;
        asWritten << shown.where + ": \"" + shown.text + "\"";
    }
    EXPECT_TRUE(asWritten.isEmpty()) << "shown without the translation (wrap each in tr()):\n"
                                     << asWritten.join('\n').toStdString();
}
