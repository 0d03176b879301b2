// The example script of the README, as a new user copies it: from any start of
// the synthetic receiver it puts RX A on the AM carrier, in AM, and plots the
// spectrum of what it captured there.
#include "ScriptFixture.h"

#include "scripting/JFigure.h"
#include "scripting/JWindow.h"

#include <qwt_plot_curve.h>

#include <QFile>

#include <ostream>

namespace {

// The README's script that tunes to the synthetic receiver's AM carrier; empty
// when the README holds none.
QString readmeExample()
{
    QFile readme(QStringLiteral(TARNX_README));
    if (!readme.open(QIODevice::ReadOnly))
        return {};
    const QString text = QString::fromUtf8(readme.readAll());
    const int said =
        text.indexOf(QStringLiteral("This script tunes RX A to the synthetic receiver's AM carrier"));
    const QString opening = QStringLiteral("```js\n");
    const int start = said < 0 ? -1 : text.indexOf(opening, said);
    const int end = start < 0 ? -1 : text.indexOf(QStringLiteral("```"), start + opening.size());
    return end < 0 ? QString() : text.mid(start + opening.size(), end - start - opening.size());
}

// Where the receiver is when the user runs the script.
struct Start
{
    const char* what;
    qint64 centre; // 0: where a first start puts it
};

void PrintTo(const Start& s, std::ostream* os)
{
    *os << s.what;
}

class ReadmeExample : public ScriptTest, public ::testing::WithParamInterface<Start>
{
};

} // namespace

TEST_P(ReadmeExample, PutsRxAOnTheAmCarrierFromAnyStart)
{
    const QString script = readmeExample();
    ASSERT_FALSE(script.isEmpty()) << "no example script in " << TARNX_README;
    if (GetParam().centre != 0)
        ASSERT_TRUE(h.engine->setHwCenterFreq(GetParam().centre, true));

    ASSERT_TRUE(run(script));
    EXPECT_EQ(boxes.seen().size(), 0u) << "an error box";
    // The carrier sits at a fixed offset from the receiver's centre, wherever that is.
    EXPECT_EQ(h.engine->getRxOffset(0), int(SyntheticScene::AmOffsetHz))
        << "the receiver at " << h.engine->getRxCenterFreq() << " Hz";
    EXPECT_EQ(h.engine->currentDemodulator(0)->getName(), "AM");
    EXPECT_FALSE(h.engine->channelOn[0].load());
    JWindow* figure = core()->window(0);
    ASSERT_NE(figure, nullptr);
    EXPECT_EQ(figure->figure()->itemList(QwtPlotItem::Rtti_PlotCurve).size(), 1);
}

// With RX B on, RX A captures nothing: the example says why and opens no figure.
using ReadmeExampleWithRxB = ScriptTest;
TEST_F(ReadmeExampleWithRxB, SaysTheCaptureNeedsRxAAlone)
{
    const QString script = readmeExample();
    ASSERT_FALSE(script.isEmpty()) << "no example script in " << TARNX_README;
    h.engine->turnChannelOn(1);
    ASSERT_TRUE(h.engine->channelOn[1].load());

    ASSERT_TRUE(run(script));
    ASSERT_EQ(boxTexts().size(), 1) << boxTexts().join('\n').toStdString();
    EXPECT_TRUE(boxTexts()[0].contains("RX A alone")) << boxTexts()[0].toStdString();
    EXPECT_EQ(core()->window(0), nullptr) << "an empty figure";
    EXPECT_FALSE(h.engine->channelOn[0].load());
    h.engine->turnChannelOff(1);
}

INSTANTIATE_TEST_SUITE_P(Starts, ReadmeExample,
                         ::testing::Values(Start{"first_start", 0},        // the middle of the range, 895 MHz
                                           Start{"at_145_MHz", 145000000}, // where the driver starts
                                           Start{"near_the_carrier", 145100000}, // 145.02 MHz within the band
                                           Start{"near_the_first_frequency", 100100000}),
                         [](const ::testing::TestParamInfo<Start>& info) {
                             return std::string(info.param.what);
                         });
