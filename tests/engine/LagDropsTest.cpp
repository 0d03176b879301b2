// The blocks the mixing thread drops to bound the sound's delay behind the receiver:
// every one is counted, and the log hears of them at the first drop and then at most
// once a minute, each line with what was dropped since the line before.
#include "engine/LagDrops.h"

#include "ProgramLog.h"
#include "TempWorkDir.h"
#include "WaitFor.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace {

TEST(LagDrops, EveryDropIsCountedAndTheLogHearsOfThemAtMostOnceAMinute)
{
    TempWorkDir dir;
    ProgramLog::capture();
    const QString prefix =
        QStringLiteral("MultiSDR::run() the sound fell behind the receiver, blocks dropped: ");
    struct Drop
    {
        qint64 atMs;
        double seconds;
        const char* line; // logged with this drop, or null
    };
    const Drop drops[] = {
        {5000, 0.074, "1 (about 0.07 s)"},
        {6000, 0.043, nullptr},
        {40000, 0.043, nullptr},
        {64999, 0.043, nullptr}, // a minute after the line before, less a millisecond
        {65000, 0.043, "4 (about 0.17 s)"},
        {300000, 0.5, "1 (about 0.50 s)"},
    };
    LagDrops lagDrops;
    QStringList expected;
    for (const Drop& d : drops) {
        lagDrops.count(d.seconds, d.atMs);
        if (d.line != nullptr)
            expected << prefix + QLatin1String(d.line);
    }
    EXPECT_EQ(lagDrops.total(), qint64(std::size(drops)));

    QStringList logged;
    ASSERT_TRUE(waitFor([&] {
        logged.clear();
        for (const ProgramLog::Line& line : ProgramLog::lines()) {
            if (line.second.startsWith(prefix)) {
                EXPECT_EQ(line.first, "Info") << line.second.toStdString();
                logged << line.second;
            }
        }
        return logged.size() >= expected.size();
    }));
    EXPECT_EQ(logged, expected);
}

} // namespace
