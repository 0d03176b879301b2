/*
 * Wraps one receiver driver library for one board. loadDLL loads the file, calls the driver's
 * initLibrary with this loader, selects the board when the driver supports it, builds the
 * sample-rate table and resolves the receiver entry points. Any failed step calls reset(), which
 * nulls every entry point. Every wrapper checks its function pointer and gives a fixed fallback
 * (-1, 0, null or the text "error") when the driver lacks it. Centre frequencies go through
 * frequencyConverter when one is set, and texts from the driver are copied before they are stored.
 * The destructor calls finalizeRXEngine and unloads the library only when a library is still held.
 */
#include "hardware/HardwareLoader.h"

#include "core/OutsideText.h"
#include "core/QLogger.h"

#include <QDebug>
#include <QLibrary>

namespace {

template <typename Function> bool resolve(QLibrary* library, Function& slot, const char* name)
{
    // QLibrary::resolve gives a void pointer that is cast to the slot's function-pointer type; a
    // missing symbol leaves the slot null, which the wrappers test.
    slot = reinterpret_cast<Function>(library->resolve(name));
    return slot != nullptr;
}

// A text the driver hands over may be static data of its library (a
// QStringLiteral), gone once the library is unloaded while widgets and
// settings still hold it: keep a copy of our own.
QString ownCopy(const QString& text)
{
    // The (data, size) constructor copies the characters into a buffer owned by the new string.
    return QString(text.constData(), text.size());
}

QString loadMessage(const QString& path, const QString& what)
{
    // The path is passed through loggableOutsideText before it joins the log text; `what` closes
    // the parenthesis.
    return QStringLiteral("HardwareLoader::loadDLL(") + OutsideText::loggableOutsideText(path) + what;
}

} // namespace

HardwareLoader::HardwareLoader(int boardIndex, QObject* parent) : QObject(parent), m_boardIndex(boardIndex) {}

HardwareLoader::~HardwareLoader()
{
    // Nothing was loaded, or a failed load already reset the loader: there is no engine to
    // finalize.
    if (m_library == nullptr)
        return;
    // Finalized before the unload, because the function it calls lives in the library.
    finalizeRXEngine();
    m_library->unload();
    delete m_library;
}

void HardwareLoader::reset()
{
    // With an index of -1, prepareRXEngine no longer re-selects a board.
    m_boardIndex = -1;
    type = 0;
    sr_capabilities.reset();
    // The library object goes, the mapping stays: the driver may still hold
    // state of an earlier board of the same file.
    delete m_library;
    m_library = nullptr;
    // Every entry point becomes null, so each wrapper falls back to its default value.
    m_driver = DriverEntryPoints();
}

bool HardwareLoader::fail()
{
    // Lets each failing step clean up and return in a single statement.
    reset();
    return false;
}

bool HardwareLoader::loadDLL(const QString& path)
{
    // A second call leaves the library already loaded untouched.
    if (m_library != nullptr)
        return false; // one library per loader: discovery makes a new loader per board
    m_library = new QLibrary(path);
    // An explicit load counts this loader among the users of the mapping, so
    // that the unload of another board's loader of the same file leaves it
    // mapped (a resolve on an already mapped file would not count). A file
    // that does not load shows up as a missing initLibrary below.
    m_library->load();

    if (!resolve(m_library, m_driver.initLibrary, "initLibrary")) {
        QLogger::logInfo(LogModule, loadMessage(path, ", resolve initLibrary) failed."));
        return fail();
    }
    // The driver gets 1 and this loader; a result of 0 means it refused.
    if (m_driver.initLibrary(1, static_cast<QObject*>(this)) == 0) {
        qDebug() << "HardwareLoader::loadDLL" << path << "call 'initLibrary' fails";
        QLogger::logError(LogModule, loadMessage(path, ", call initLibrary) failed."));
        return fail();
    }

    if (resolve(m_library, m_driver.selectDevice, "selectDevice")) {
        qDebug() << "HardwareLoader::loadDLL" << path << "  'selectDevice' implemented";
        // Only indexes above 0 are selected here; any result below 1 fails the load.
        if (m_boardIndex > 0 && m_driver.selectDevice(m_boardIndex) < 1) {
            QLogger::logError(LogModule, loadMessage(path, ", call selectDevice failed."));
            return fail();
        }
    }

    // Evaluation stops at the first failing group, so the receiver operations are not resolved
    // when the sample rates fail.
    if (!resolveSampleRates(path) || !resolveReceiverOperations(path))
        return fail();
    resolveOptionalExtras(path);

    QLogger::logTrace(LogModule, QStringLiteral("HardwareLoader::loadDLL completed ok"));
    return true;
}

bool HardwareLoader::resolveSampleRates(const QString& path)
{
    // Each missing name is logged under LogModule, and the first missing one stops the chain.
    const auto required = [&](auto& slot, const char* name) {
        if (resolve(m_library, slot, name))
            return true;
        QLogger::logInfo(LogModule,
                         loadMessage(path, ", resolve " + QString::fromLatin1(name) + ") failed."));
        return false;
    };
    if (!required(m_driver.getPossibleSampleRateCount, "getPossibleSampleRateCount") ||
        !required(m_driver.getPossibleSampleRateValue, "getPossibleSampleRateValue") ||
        !required(m_driver.getPrefferedSampleRateValue, "getPrefferedSampleRateValue"))
        return false;

    const int count = m_driver.getPossibleSampleRateCount();
    // A negative count is no more usable than none.
    if (count <= 0) {
        QLogger::logInfo(LogModule, loadMessage(path, ", call 'getPossibleSampleRateCount' = 0"));
        return false;
    }
    const int preferred = m_driver.getPrefferedSampleRateValue();

    // The last entry equal to the preferred rate wins; index 0 when none is.
    auto table = std::make_unique<SampleRateTable>();
    table->rates.resize(size_t(count));
    for (int i = 0; i < count; ++i) {
        table->rates[size_t(i)] = m_driver.getPossibleSampleRateValue(i);
        // Example: rates {1e6, 2e6, 2e6} with preferred 2e6 give index 2; a preferred 3e6 keeps
        // index 0.
        if (table->rates[size_t(i)] == preferred)
            table->preferredIndex = i;
    }
    // The table replaces the earlier one only after all of it was read.
    sr_capabilities = std::move(table);
    return true;
}

bool HardwareLoader::resolveReceiverOperations(const QString& path)
{
    // Only some missing entry points are worth a log line (one of them under the quiet module).
    const auto required = [&](auto& slot, const char* name, const QString* logModule = nullptr) {
        if (resolve(m_library, slot, name))
            return true;
        if (logModule != nullptr)
            QLogger::logInfo(*logModule,
                             loadMessage(path, ", resolve " + QString::fromLatin1(name) + ") failed."));
        return false;
    };
    // Always true, so a missing optional entry neither breaks the chain nor gets logged; its slot
    // is just left null.
    const auto optional = [&](auto& slot, const char* name) {
        resolve(m_library, slot, name);
        return true;
    };
    DriverEntryPoints& d = m_driver;
    // Missing any required entry fails the load, and the && chain leaves every entry after it
    // unresolved.
    return required(d.getBoardCount, "getBoardCount", &LogModule) &&
           required(d.doCalibrate, "doCalibrate", &UnfiledLogModule) &&
           required(d.getHardwareName, "getHardwareName", &LogModule) &&
           required(d.prepareRXEngine, "prepareRXEngine", &LogModule) &&
           required(d.finalizeRXEngine, "finalizeRXEngine", &LogModule) &&
           required(d.setRxSampleRate, "setRxSampleRate", &LogModule) &&
           required(d.setRxHWFilterBW, "setRxHWFilterBW") &&
           required(d.getActualRxSampleRate, "getActualRxSampleRate") &&
           required(d.setRxCenterFreq, "setRxCenterFreq") && required(d.getRxCenterFreq, "getRxCenterFreq") &&
           required(d.getMin_HWRx_CenterFreq, "getMin_HWRx_CenterFreq") &&
           required(d.getMax_HWRx_CenterFreq, "getMax_HWRx_CenterFreq") &&
           optional(d.getRxGainStageCount, "getRxGainStageCount") &&
           optional(d.getRxGainStageName, "getRxGainStageName") &&
           optional(d.getRxGainStageUnitName, "getRxGainStageUnitName") &&
           optional(d.getRxGainStageType, "getRxGainStageType") &&
           optional(d.getMinGainValue, "getMinGainValue") && optional(d.getMaxGainValue, "getMaxGainValue") &&
           optional(d.getGainDiscreteValuesCount, "getGainDiscreteValuesCount") &&
           optional(d.getGainDiscreteValue, "getGainDiscreteValue") &&
           optional(d.getRxGainValue, "getRxGainValue") && required(d.setRxGain, "setRxGain") &&
           required(d.setAutoGainMode, "setAutoGainMode") &&
           required(d.getActualRxHWFilter, "getActualRxHWFilter") &&
           required(d.getRXSamples, "getRXSamples") && required(d.dc_remove, "dc_remove") &&
           required(d.setIQCorrectionFactors, "setIQCorrectionFactors") &&
           required(d.getIQCorrectionFactors, "getIQCorrectionFactors");
}

void HardwareLoader::resolveOptionalExtras(const QString& path)
{
    // A driver without getType gets LocalDefault.
    if (resolve(m_library, m_driver.getType, "getType")) {
        type = m_driver.getType();
        qDebug() << "HardwareLoader::loadDLL" << path << "resolve 'getType' ok " << type;
    } else {
        type = LocalDefault;
    }

    // These remain null when absent, and their wrappers then do nothing or return 0.
    resolve(m_library, m_driver.setppmError, "setppmError");
    resolve(m_library, m_driver.getppmError, "getppmError");
    if (resolve(m_library, m_driver.getDisplayWidget, "getDisplayWidget")) {
        qDebug() << "HardwareLoader::loadDLL" << path << "resolve 'getDisplayWidget' OK";
        QLogger::logInfo(UnfiledLogModule, loadMessage(path, ",resolve 'getDisplayWidget' OK."));
    }
    resolve(m_library, m_driver.setParam, "setParam");
    resolve(m_library, m_driver.getParam, "getParam");
}

int HardwareLoader::getBoardCount()
{
    // A driver without the entry reports no boards, and prepareRXEngine then skips its
    // re-selection.
    return m_driver.getBoardCount ? m_driver.getBoardCount() : 0;
}

int HardwareLoader::doCalibrate()
{
    // Fallback -1; the wrappers that follow give -1 unless noted.
    return m_driver.doCalibrate ? m_driver.doCalibrate() : -1;
}

const char* HardwareLoader::getHardwareName()
{
    if (m_driver.getHardwareName == nullptr) {
        qDebug() << "HardwareLoader::getHardwareName() call_getHardwareName == NULL";
        // Callers get a null name, not an empty string, when the entry is missing.
        return nullptr;
    }
    return m_driver.getHardwareName();
}

int HardwareLoader::prepareRXEngine()
{
    if (m_driver.prepareRXEngine == nullptr) {
        qDebug() << "HardwareLoader::prepareRXEngine() call_prepareRXEngine == NULL";
        return -1;
    }
    // Loading further boards of the same library selected those: the driver's
    // current board is whichever was selected last, so select ours again.
    if (m_driver.selectDevice != nullptr && m_boardIndex >= 0 && getBoardCount() > 1 &&
        m_driver.selectDevice(m_boardIndex) < 1) {
        QLogger::logError(
            LogModule,
            QStringLiteral("HardwareLoader::prepareRXEngine() selectDevice(%1) failed.").arg(m_boardIndex));
        return 0;
    }
    return m_driver.prepareRXEngine();
}

int HardwareLoader::finalizeRXEngine()
{
    return m_driver.finalizeRXEngine ? m_driver.finalizeRXEngine() : -1;
}

int HardwareLoader::setRxSampleRate(int rate)
{
    return m_driver.setRxSampleRate ? m_driver.setRxSampleRate(rate) : -1;
}

int HardwareLoader::setRxHWFilterBW(int hertz)
{
    return m_driver.setRxHWFilterBW ? m_driver.setRxHWFilterBW(hertz) : -1;
}

int HardwareLoader::getActualRxSampleRate()
{
    return m_driver.getActualRxSampleRate ? m_driver.getActualRxSampleRate() : -1;
}

int HardwareLoader::setRxCenterFreq(qint64 frequency)
{
    if (m_driver.setRxCenterFreq == nullptr)
        return -1;
    // The converter is read atomically, so it can be swapped from another thread. Tuning converts
    // to the hardware frequency, and getRxCenterFreq converts back, so callers see one scale both
    // ways.
    if (const FrequencyConverter* converter = frequencyConverter.load())
        frequency = converter->toHardwareFreq(frequency);
    return m_driver.setRxCenterFreq(frequency);
}

qint64 HardwareLoader::getRxCenterFreq()
{
    if (m_driver.getRxCenterFreq == nullptr)
        return -1;
    const qint64 frequency = m_driver.getRxCenterFreq();
    const FrequencyConverter* converter = frequencyConverter.load();
    return converter ? converter->fromHardwareFreq(frequency) : frequency;
}

qint64 HardwareLoader::getMin_HWRx_CenterFreq()
{
    // Returned as the driver reports it; the converter is not applied to the limits.
    return m_driver.getMin_HWRx_CenterFreq ? m_driver.getMin_HWRx_CenterFreq() : -1;
}

qint64 HardwareLoader::getMax_HWRx_CenterFreq()
{
    return m_driver.getMax_HWRx_CenterFreq ? m_driver.getMax_HWRx_CenterFreq() : -1;
}

int HardwareLoader::setRxGain(float gain, int stage)
{
    return m_driver.setRxGain ? m_driver.setRxGain(gain, stage) : -1;
}

float HardwareLoader::getRxGainValue(int stage)
{
    // Without the driver entry, gain queries return 0 and the stage count is 0.
    return m_driver.getRxGainValue ? m_driver.getRxGainValue(stage) : 0.0f;
}

int HardwareLoader::getRxGainStageCount()
{
    return m_driver.getRxGainStageCount ? m_driver.getRxGainStageCount() : 0;
}

QString HardwareLoader::getRxGainStageName(int stage)
{
    // A missing entry gives the text "error"; a driver text is copied so it outlives an unload.
    return m_driver.getRxGainStageName ? ownCopy(m_driver.getRxGainStageName(stage)) : QStringLiteral("error");
}

QString HardwareLoader::getRxGainStageUnitName(int stage)
{
    return m_driver.getRxGainStageUnitName ? ownCopy(m_driver.getRxGainStageUnitName(stage))
                                           : QStringLiteral("error");
}

int HardwareLoader::getRxGainStageType(int stage)
{
    return m_driver.getRxGainStageType ? m_driver.getRxGainStageType(stage) : 0;
}

float HardwareLoader::getMinGainValue(int stage)
{
    return m_driver.getMinGainValue ? m_driver.getMinGainValue(stage) : 0.0f;
}

float HardwareLoader::getMaxGainValue(int stage)
{
    return m_driver.getMaxGainValue ? m_driver.getMaxGainValue(stage) : 0.0f;
}

int HardwareLoader::getGainDiscreteValuesCount(int stage)
{
    return m_driver.getGainDiscreteValuesCount ? m_driver.getGainDiscreteValuesCount(stage) : 0;
}

float HardwareLoader::getGainDiscreteValue(int stage, int index)
{
    return m_driver.getGainDiscreteValue ? m_driver.getGainDiscreteValue(stage, index) : 0.0f;
}

int HardwareLoader::setAutoGainMode()
{
    // This one falls back to 0, not -1.
    return m_driver.setAutoGainMode ? m_driver.setAutoGainMode() : 0;
}

int HardwareLoader::getActualRxHWFilter()
{
    if (m_driver.getActualRxHWFilter == nullptr)
        return -1;
    const int hertz = m_driver.getActualRxHWFilter();
    // A zero filter is traced at debug level but still returned.
    if (hertz == 0)
        qDebug() << "HardwareLoader::getActualRxHWFilter()->" << hertz;
    return hertz;
}

void* HardwareLoader::getRXSamples(int blocks, int* count)
{
    if (m_driver.getRXSamples == nullptr) {
        // The count is zeroed when a pointer was given, so the caller reads no sample count from
        // before the call.
        if (count != nullptr)
            *count = 0;
        return nullptr;
    }
    return m_driver.getRXSamples(blocks, count);
}

void HardwareLoader::dc_remove()
{
    // The void wrappers do nothing when the driver lacks the entry.
    if (m_driver.dc_remove)
        m_driver.dc_remove();
}

void HardwareLoader::setIQCorrectionFactors(float gainI, float gainQ, float gainC)
{
    if (m_driver.setIQCorrectionFactors)
        m_driver.setIQCorrectionFactors(gainI, gainQ, gainC);
}

void HardwareLoader::getIQCorrectionFactors(float* gainI, float* gainQ, float* gainC)
{
    // Without the entry the outputs are left as the caller set them.
    if (m_driver.getIQCorrectionFactors)
        m_driver.getIQCorrectionFactors(gainI, gainQ, gainC);
}

void HardwareLoader::setppmError(double ppm)
{
    if (m_driver.setppmError)
        m_driver.setppmError(ppm);
}

double HardwareLoader::getppmError()
{
    return m_driver.getppmError ? m_driver.getppmError() : 0.0;
}

QWidget* HardwareLoader::getDisplayWidget()
{
    // No widget when the driver offers none.
    return m_driver.getDisplayWidget ? m_driver.getDisplayWidget() : nullptr;
}

void HardwareLoader::setParam(QString name, QString value)
{
    if (m_driver.setParam)
        m_driver.setParam(name, value);
}

void HardwareLoader::getParam(QString name, QString& value)
{
    if (m_driver.getParam) {
        m_driver.getParam(name, &value);
        // Copied after the driver writes it, so the value has its own buffer, not one from the
        // driver's library.
        value = ownCopy(value);
    }
}
