/*
 * Default behaviour that every receiver shares: each instance gets a number, a receiver that does
 * not override them reports no boards, no display widget, no parameters and no fetch rate, and the
 * sample-rate lookups read the table an implementation builds. The centre range prefers the
 * attached converter's input range over the hardware limits.
 */
#include "engine/ReceiverHardware.h"

#include <QDebug>

namespace {
std::atomic<int> instanceCounter{0};
}

// Pre-increment on a shared atomic counter, so the first receiver is 1 and receivers built on
// different threads still get distinct numbers.
ReceiverHardware::ReceiverHardware() : m_instance(++instanceCounter) {}

ReceiverHardware::~ReceiverHardware() = default;

int ReceiverHardware::getType()
{
    return type;
}

int ReceiverHardware::getBoardCount()
{
    return 0;
}

QString ReceiverHardware::boardName()
{
    return QString::fromLocal8Bit(getHardwareName());
}

bool ReceiverHardware::hasStreamEnded()
{
    return false;
}

int ReceiverHardware::fetchedSampleRate()
{
    return 0;
}

QWidget* ReceiverHardware::getDisplayWidget()
{
    return nullptr;
}

std::pair<qint64, qint64> ReceiverHardware::radioCentreRange()
{
    // The converter is loaded once, so the GUI thread detaching it cannot leave a null between the
    // test and the reads.
    if (const FrequencyConverter* converter = frequencyConverter.load())
        return {converter->In_Min, converter->In_Max};
    return {getMin_HWRx_CenterFreq(), getMax_HWRx_CenterFreq()};
}

void ReceiverHardware::setParam(QString, QString) {}

void ReceiverHardware::getParam(QString, QString&) {}

int ReceiverHardware::getSampleRateCount() const
{
    return sr_capabilities ? sr_capabilities->count() : 0;
}

int ReceiverHardware::getSampleRateValue(int index) const
{
    const int count = getSampleRateCount();
    if (count == 0 || index < 0)
        return 0;
    // A non-negative index wraps round the table: with 4 rates, index 6 gives rates[2].
    return sr_capabilities->rates[size_t(index % count)];
}

int ReceiverHardware::getPreferredSampleRate() const
{
    const int index = sr_capabilities ? sr_capabilities->preferredIndex : -1;
    if (index < 0 || index >= getSampleRateCount())
        return -1;
    return sr_capabilities->rates[size_t(index)];
}

int ReceiverHardware::getNearestSampleRate(int rate) const
{
    const int count = getSampleRateCount();
    if (count == 0)
        return 0;
    for (int candidate : sr_capabilities->rates) {
        // Assumes an ascending table: with 1, 2 and 3 MHz, 1.5 MHz gives 2 MHz and 4 MHz gives 3
        // MHz.
        if (unsigned(candidate) >= unsigned(rate))
            return candidate;
    }
    return sr_capabilities->rates[size_t(count - 1)];
}

void ReceiverHardware::debugSampleRates() const
{
    if (!sr_capabilities)
        qDebug() << "ReceiverHardware:" << m_instance << ":debugSampleRates sr_capabilities == NULL";
}
