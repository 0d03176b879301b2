/*
 * Tests HardwareLoader against synthetic driver libraries from the fixtures folder: what it
 * reports after a load, how it passes settings and samples through, and the neutral answers it
 * gives after a refused load. Each test runs in a LoaderTest fixture that works in a temporary
 * folder and captures the program log, so the loader's log lines can be checked. DriverHooks maps
 * the same driver file on its own to read the call counters the driver keeps, which stay readable
 * after a loader is destroyed. Sample tests measure spectral lines with amplitudeAt and compare
 * them with the amplitudes SyntheticScene defines.
 */
#include "hardware/HardwareLoader.h"

#include "ProgramLog.h"
#include "TempWorkDir.h"
#include "tests/fixtures/synthetic_driver/SyntheticScene.h"

#include <QElapsedTimer>
#include <QFile>
#include <QLibrary>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <complex>
#include <cstdlib>
#include <memory>

namespace {

// Used to write frequencies in whole megahertz, e.g. 125 * MHz is 125000000 Hz.
constexpr qint64 MHz = 1000000;

// Loaders and DriverHooks both build their path here, so they map the same file; "Synthetic" gives
// <fixtures>/EXTSDR_Synthetic.dll.
QString driverPath(const char* name)
{
    return fixturesDir() + "/EXTSDR_" + name + ".dll";
}

// The test hooks of a synthetic driver, through a handle of our own that keeps
// the library mapped while loaders come and go.
class DriverHooks
{
public:
    explicit DriverHooks(const char* name) : m_library(driverPath(name))
    {
        // The three test hooks are looked up by their exported names; the failed expectation
        // carries the library's error text.
        m_callCount = reinterpret_cast<int (*)(const char*)>(m_library.resolve("syntheticCallCount"));
        m_selectedBoard = reinterpret_cast<int (*)()>(m_library.resolve("syntheticSelectedBoard"));
        auto reset = reinterpret_cast<void (*)()>(m_library.resolve("syntheticResetCounters"));
        EXPECT_TRUE(m_callCount && m_selectedBoard && reset) << m_library.errorString().toStdString();
        // Counters start from zero here, so each test counts only the calls it makes after
        // creating its hooks.
        reset();
    }
    // How many times the driver has run the named entry point since the reset.
    int calls(const char* entryPoint) const { return m_callCount(entryPoint); }
    // The board the driver reports as its current selection.
    int selectedBoard() const { return m_selectedBoard(); }

private:
    QLibrary m_library;
    int (*m_callCount)(const char*) = nullptr;
    int (*m_selectedBoard)() = nullptr;
};

// A temporary working folder whose ./logs/vantor-sdr.log receives the loader's lines.
class LoaderTest : public ::testing::Test
{
protected:
    // Capture starts before the test body, so log() holds every line the loader writes during the
    // test.
    void SetUp() override { ProgramLog::capture(); }
    static QString log() { return ProgramLog::text(); }

    TempWorkDir m_dir;
};

// Amplitude of the component at offset hz: a single-bin DFT over whole periods.
double amplitudeAt(const float* iq, int count, double rate, double hz)
{
    // Starts at zero; each sample adds its value turned back by the phase of a tone at hz.
    std::complex<double> sum;
    for (int n = 0; n < count; ++n) {
        // A tone exactly at hz becomes a constant and sums to count times its amplitude, while
        // tones whose offset from hz fits whole periods in the window cancel. With rate 250000 and
        // count 25000 (0.1 s), any line on a multiple of 10 Hz fits whole periods.
        const double phase = -2 * M_PI * hz * n / rate;
        sum += std::complex<double>(iq[2 * n], iq[2 * n + 1]) * std::polar(1.0, phase);
    }
    // Dividing by count turns the sum into the tone's amplitude.
    return std::abs(sum) / count;
}

} // namespace

TEST_F(LoaderTest, LoadsTheSyntheticReceiver)
{
    HardwareLoader loader(0);
    ASSERT_TRUE(loader.loadDLL(driverPath("Synthetic")));
    // The log must hold trace-level lines as well as the completion line.
    EXPECT_TRUE(log().contains("[Trace]")) << log().toStdString();
    EXPECT_TRUE(log().contains("{kv3lab} HardwareLoader::loadDLL completed ok"));

    EXPECT_EQ(loader.boardIndex(), 0);
    EXPECT_EQ(loader.getType(), 1);
    EXPECT_EQ(loader.getBoardCount(), 1);
    EXPECT_STREQ(loader.getHardwareName(), "Synthetic");
    // The loader's rate list must match the scene's list entry by entry.
    ASSERT_EQ(loader.getSampleRateCount(), int(std::size(SyntheticScene::SampleRates)));
    for (int i = 0; i < loader.getSampleRateCount(); ++i)
        EXPECT_EQ(loader.getSampleRateValue(i), SyntheticScene::SampleRates[i]);
    EXPECT_EQ(loader.getPreferredSampleRate(), SyntheticScene::PreferredSampleRate);
    EXPECT_EQ(loader.getMin_HWRx_CenterFreq(), SyntheticScene::MinCenterHz);
    EXPECT_EQ(loader.getMax_HWRx_CenterFreq(), SyntheticScene::MaxCenterHz);

    ASSERT_EQ(loader.getRxGainStageCount(), 2);
    EXPECT_EQ(loader.getRxGainStageName(0), "RF");
    EXPECT_EQ(loader.getRxGainStageName(1), "IF");
    EXPECT_EQ(loader.getRxGainStageUnitName(1), "dB");
    EXPECT_EQ(loader.getGainDiscreteValuesCount(0), 9);
    EXPECT_EQ(loader.getGainDiscreteValue(0, 8), SyntheticScene::RfGainMaxDb);
    EXPECT_EQ(loader.getMinGainValue(1), SyntheticScene::IfGainMinDb);
    loader.setRxGain(4.0f, 0);
    EXPECT_EQ(loader.getRxGainValue(0), 3.0f); // nearest discrete step
    // The gain, correction factors, ppm error and sample rate set below are each set back
    // afterwards.
    loader.setRxGain(0.0f, 0);

    loader.setIQCorrectionFactors(1.5f, 0.5f, 0.25f);
    float i = 0, q = 0, c = 0;
    loader.getIQCorrectionFactors(&i, &q, &c);
    EXPECT_EQ(std::make_tuple(i, q, c), std::make_tuple(1.5f, 0.5f, 0.25f));
    loader.setppmError(-1.25);
    EXPECT_EQ(loader.getppmError(), -1.25);
    loader.setppmError(0);

    // 2048000 is in the list and returns 1; 12345 is not, returns 0 and leaves the actual rate at
    // 2048000.
    EXPECT_EQ(loader.setRxSampleRate(2048000), 1);
    EXPECT_EQ(loader.getActualRxSampleRate(), 2048000);
    EXPECT_EQ(loader.setRxSampleRate(12345), 0);
    EXPECT_EQ(loader.getActualRxSampleRate(), 2048000);
    loader.setRxSampleRate(SyntheticScene::PreferredSampleRate);
}

// One way a load is refused, with the log text expected for it.
struct RefusalCase
{
    const char* name;
    const char* file;    // relative to the fixtures folder, or a file the test writes
    bool writeJunk;      // write a non-library file under that name in the working folder
    const char* logLine; // expected after the path, or empty for none
};

// gtest prints a case by its name alone.
void PrintTo(const RefusalCase& c, std::ostream* os)
{
    *os << c.name;
}

class LoaderRefusal : public LoaderTest, public ::testing::WithParamInterface<RefusalCase>
{
};

TEST_P(LoaderRefusal, RefusesAndResets)
{
    const RefusalCase& c = GetParam();
    // A junk file is written into the working folder and given as "./" plus its name; the other
    // cases use a path in the fixtures folder.
    QString path = c.writeJunk ? QStringLiteral("./") + c.file : driverPath(c.file);
    if (c.writeJunk) {
        QFile junk(m_dir.file(c.file));
        ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
        junk.write("not a library");
    }

    HardwareLoader loader(0);
    EXPECT_FALSE(loader.loadDLL(path));
    // E.g. NoSuchFile expects "HardwareLoader::loadDLL(<fixtures>/EXTSDR_Absent.dll, resolve
    // initLibrary) failed."; a missing file and a non-library both stop at initLibrary, while
    // SyntheticMissing loads and stops at getBoardCount.
    EXPECT_TRUE(log().contains("HardwareLoader::loadDLL(" + path + c.logLine)) << log().toStdString();

    // A reset loader answers every operation with its fixed neutral value.
    EXPECT_EQ(loader.boardIndex(), -1);
    EXPECT_EQ(loader.getType(), 0);
    EXPECT_EQ(loader.getSampleRateCount(), 0);
    EXPECT_EQ(loader.getBoardCount(), 0);
    EXPECT_EQ(loader.getHardwareName(), nullptr);
    EXPECT_EQ(loader.prepareRXEngine(), -1);
    EXPECT_EQ(loader.getRxCenterFreq(), -1);
    EXPECT_EQ(loader.getRxGainStageCount(), 0);
    EXPECT_EQ(loader.getRxGainStageName(0), "error");
    EXPECT_EQ(loader.getRxGainValue(0), 0.0f);
    // Starts at 7 to show that the reset loader writes 0 into it.
    int count = 7;
    EXPECT_EQ(loader.getRXSamples(1, &count), nullptr);
    EXPECT_EQ(count, 0);
    // getParam leaves the caller's string as it was.
    QString value = "kept";
    loader.getParam(SyntheticScene::RealtimeParam, value);
    EXPECT_EQ(value, "kept");
}

// The lambda names each instance after the case's name.
INSTANTIATE_TEST_SUITE_P(
    Drivers, LoaderRefusal,
    ::testing::Values(RefusalCase{"MissingRequiredEntryPoint", "SyntheticMissing", false,
                                  ", resolve getBoardCount) failed."},
                      RefusalCase{"NotALibrary", "EXTSDR_Junk.dll", true, ", resolve initLibrary) failed."},
                      RefusalCase{"NoSuchFile", "EXTSDR_Absent.dll", false,
                                  ", resolve initLibrary) failed."}),
    [](const ::testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

TEST_F(LoaderTest, TypeZeroDriverLoadsWithItsType)
{
    HardwareLoader loader(0);
    // The type comes from the driver: a type-0 driver still loads.
    ASSERT_TRUE(loader.loadDLL(driverPath("SyntheticType0")));
    EXPECT_EQ(loader.getType(), 0);
}

TEST_F(LoaderTest, DeliversTheSceneInCallerOwnedBlocks)
{
    HardwareLoader loader(0);
    ASSERT_TRUE(loader.loadDLL(driverPath("Synthetic")));
    // "0" turns pacing off, so 25 blocks come without waiting in real time.
    loader.setParam(SyntheticScene::RealtimeParam, "0");
    QString pacing;
    loader.getParam(SyntheticScene::RealtimeParam, pacing);
    EXPECT_EQ(pacing, "0");

    int count = -1;
    // Before prepareRXEngine a fetch returns null and sets count to 0, even from -1.
    EXPECT_EQ(loader.getRXSamples(4, &count), nullptr) << "nothing before reception starts";
    EXPECT_EQ(count, 0);

    ASSERT_EQ(loader.prepareRXEngine(), 1);
    const double rate = loader.getActualRxSampleRate();
    // 25 blocks of 1024 at 250 kS/s hold 102.4 whole periods of 1 kHz: take 100.
    float* iq = static_cast<float*>(loader.getRXSamples(25, &count));
    ASSERT_NE(iq, nullptr);
    ASSERT_EQ(count, 25 * SyntheticScene::SamplesPerBlock);
    // At 250 kS/s, n is 25000 samples (0.1 s), fewer than the 25 × 1024 delivered.
    const int n = int(rate / 10);

    using namespace SyntheticScene;
    const double j1 = 0.4971; // Bessel J1 at the NBFM modulation index 2.5
    struct Line
    {
        double hz, amplitude;
    } lines[] = {
        {AmOffsetHz, AmCarrierAmplitude},
        {AmOffsetHz + ToneHz, AmCarrierAmplitude * AmDepth / 2},
        {AmOffsetHz - ToneHz, AmCarrierAmplitude * AmDepth / 2},
        {NbfmOffsetHz + ToneHz, NbfmAmplitude * j1},
        {UsbToneOffsetHz, UsbAmplitude},
        {UsbDialOffsetHz - ToneHz, 0}, // no lower sideband
        {CwOffsetHz, CwAmplitude},
        {100000, 0},
    };
    for (const Line& line : lines)
        EXPECT_NEAR(amplitudeAt(iq, n, rate, line.hz), line.amplitude, 0.001) << line.hz;
    double power = 0;
    // 2n floats are n complex samples; power / n is their mean power.
    for (int k = 0; k < 2 * n; ++k)
        power += double(iq[k]) * iq[k];
    EXPECT_GT(power / n, 0.0); // noise and carriers present
    free(iq);                  // the caller owns the block

    // The two gain stages scale the whole scene: +6 dB RF doubles every line.
    loader.setRxGain(6.0f, 0);
    iq = static_cast<float*>(loader.getRXSamples(25, &count));
    ASSERT_NE(iq, nullptr);
    // +6 dB multiplies amplitude by 10^(6/20), about 1.995.
    EXPECT_NEAR(amplitudeAt(iq, n, rate, CwOffsetHz), CwAmplitude * std::pow(10.0, 6.0 / 20), 0.001);
    free(iq);
    loader.setRxGain(0.0f, 0);
    // Pacing is switched back on.
    loader.setParam(SyntheticScene::RealtimeParam, "1");
}

TEST_F(LoaderTest, UsbToneIsKeyedAndItsReturnTimed)
{
    using namespace SyntheticScene;
    HardwareLoader loader(0);
    ASSERT_TRUE(loader.loadDLL(driverPath("Synthetic")));
    ASSERT_EQ(loader.prepareRXEngine(), 1);
    const double rate = loader.getActualRxSampleRate();
    const int n = int(rate / 10);
    QString since;
    loader.getParam(UsbToneSinceParam, since);
    // The driver reports no time before the tone has changed.
    EXPECT_TRUE(since.isEmpty()) << "no change yet";

    int count = 0;
    // Keying off removes the USB tone only, as the next two checks show.
    loader.setParam(UsbToneParam, "0");
    float* iq = static_cast<float*>(loader.getRXSamples(25, &count));
    ASSERT_NE(iq, nullptr);
    EXPECT_NEAR(amplitudeAt(iq, n, rate, UsbToneOffsetHz), 0, 0.001);
    EXPECT_NEAR(amplitudeAt(iq, n, rate, CwOffsetHz), CwAmplitude, 0.001) << "the rest of the scene stays";
    free(iq);

    // The reported time is compared with steady_clock readings in nanoseconds.
    const auto nowNs = [] {
        using namespace std::chrono;
        return qint64(duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count());
    };
    const qint64 asked = nowNs();
    loader.setParam(UsbToneParam, "1");
    iq = static_cast<float*>(loader.getRXSamples(25, &count));
    ASSERT_NE(iq, nullptr);
    const qint64 delivered = nowNs();
    EXPECT_NEAR(amplitudeAt(iq, n, rate, UsbToneOffsetHz), UsbAmplitude, 0.001);
    free(iq);
    // The block's first sample was due after the previous block and before this one came.
    loader.getParam(UsbToneSinceParam, since);
    ASSERT_FALSE(since.isEmpty());
    // The reported time may be up to a second before the request, but not later than the block's
    // delivery.
    EXPECT_GT(since.toLongLong(), asked - qint64(1e9));
    EXPECT_LE(since.toLongLong(), delivered);
}

TEST_F(LoaderTest, PacesBlocksToRealTimeByDefault)
{
    HardwareLoader loader(0);
    ASSERT_TRUE(loader.loadDLL(driverPath("Synthetic")));
    ASSERT_EQ(loader.prepareRXEngine(), 1);
    // 50 blocks at 250 kS/s are 204.8 ms of signal.
    QElapsedTimer timer;
    timer.start();
    int count = 0;
    // Two fetches of 25 blocks are 51200 samples, 204.8 ms at 250 kS/s.
    for (int k = 0; k < 2; ++k)
        free(loader.getRXSamples(25, &count));
    // At least 200 ms shows pacing; under 5 s bounds it.
    EXPECT_GE(timer.elapsed(), 200);
    EXPECT_LT(timer.elapsed(), 5000);
}

TEST_F(LoaderTest, DestructionFinalizesOnceEvenWithoutReception)
{
    // The hooks are created first and outlive the loader, so the counters can be read after it is
    // destroyed.
    DriverHooks hooks("Synthetic");
    {
        HardwareLoader loader(0);
        ASSERT_TRUE(loader.loadDLL(driverPath("Synthetic")));
        EXPECT_EQ(hooks.calls("initLibrary"), 1);
    }
    // Destruction calls finalizeRXEngine once even though prepareRXEngine never ran.
    EXPECT_EQ(hooks.calls("finalizeRXEngine"), 1);
    EXPECT_EQ(hooks.calls("prepareRXEngine"), 0);
    EXPECT_EQ(hooks.calls("selectDevice"), 0); // a single board is never selected
}

TEST_F(LoaderTest, TextsOfTheDriverOutliveItsLibrary)
{
    // The gain-stage captions of the main window outlive the receiver, whose
    // release unloads the driver's library.
    QString stage;
    QString unit;
    {
        HardwareLoader loader(0);
        ASSERT_TRUE(loader.loadDLL(driverPath("Synthetic")));
        // Both texts are copied into QStrings while the loader exists.
        stage = loader.getRxGainStageName(0);
        unit = loader.getRxGainStageUnitName(0);
    }
    EXPECT_EQ(stage, "RF");
    EXPECT_EQ(unit, "dB");
}

TEST_F(LoaderTest, ConverterMapsTheCentreButNotTheRange)
{
    HardwareLoader loader(0);
    ASSERT_TRUE(loader.loadDLL(driverPath("Synthetic")));
    FrequencyConverter converter;
    converter.set(125 * MHz, 0, 60 * MHz);
    // With the converter set, the loader maps frequencies both ways.
    loader.frequencyConverter = &converter;

    // Asking 7 MHz gives the driver 132 MHz, i.e. 7 + 125, which the converter maps back to 7 MHz
    // when read.
    EXPECT_EQ(loader.setRxCenterFreq(7 * MHz), 1);
    EXPECT_EQ(loader.getRxCenterFreq(), 7 * MHz);
    // The range limits come from the driver unmapped.
    EXPECT_EQ(loader.getMin_HWRx_CenterFreq(), SyntheticScene::MinCenterHz);

    loader.frequencyConverter = nullptr;
    EXPECT_EQ(loader.getRxCenterFreq(), 132 * MHz); // what the driver was given
    // The centre is set back to the scene's default.
    loader.setRxCenterFreq(SyntheticScene::DefaultCenterHz);
}

TEST_F(LoaderTest, SeveralBoardsAndTheChosenOneSelectedAgainBeforeReception)
{
    DriverHooks hooks("SyntheticMulti");
    std::vector<std::unique_ptr<HardwareLoader>> boards;
    for (int board = 0; board < 3; ++board) {
        // One loader per board, all on the same driver.
        boards.push_back(std::make_unique<HardwareLoader>(board));
        ASSERT_TRUE(boards.back()->loadDLL(driverPath("SyntheticMulti"))) << board;
    }
    EXPECT_EQ(boards[0]->getBoardCount(), 3);
    EXPECT_EQ(hooks.calls("initLibrary"), 3);
    EXPECT_EQ(hooks.calls("selectDevice"), 2); // boards 1 and 2 at load
    // Loading boards 1 and 2 selects each in turn, so board 2 stays selected.
    EXPECT_EQ(hooks.selectedBoard(), 2);

    // Starting board 0 selects it again, since the selection was left on board 2.
    ASSERT_EQ(boards[0]->prepareRXEngine(), 1);
    EXPECT_EQ(hooks.selectedBoard(), 0);
    EXPECT_STREQ(boards[0]->getHardwareName(), "Synthetic board 0");

    // A board the driver does not have is refused.
    HardwareLoader missing(3);
    // The driver has boards 0 to 2; selecting 3 fails and the load is refused.
    EXPECT_FALSE(missing.loadDLL(driverPath("SyntheticMulti")));
    EXPECT_TRUE(log().contains("{kv3lab} HardwareLoader::loadDLL(" + driverPath("SyntheticMulti") +
                               ", call selectDevice failed."));
}
