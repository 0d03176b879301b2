// Where a channel may listen: every tuning request, a remote centre move and
// the offsets restored from the board file are measured against half the rate
// around the centre; a channel never listens outside that band (its oscillator
// would play an alias), and every refusal is reported, so that the panels show
// the channel as it stays.
#include "engine/Channelizer.h"
#include "engine/Controller.h"
#include "engine/board/BoardSettings.h"
#include "engine/demod/LSBdemodulator.h"
#include "engine/demod/USBdemodulator.h"

#include "AttachedEngine.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

namespace {

struct Report
{
    qint64 centre;
    int offset;
    int channel;
    bool operator==(const Report& o) const
    {
        return centre == o.centre && offset == o.offset && channel == o.channel;
    }
};

std::ostream& operator<<(std::ostream& out, const Report& r)
{
    return out << "channel " << r.channel << " at " << r.centre << " + " << r.offset;
}

std::vector<Report> reports(const QSignalSpy& spy)
{
    std::vector<Report> list;
    for (const QList<QVariant>& args : spy)
        list.push_back({args[0].toLongLong(), int(args[1].toFloat()), args[2].toInt()});
    return list;
}

// The last report of channel.
Report lastOf(const QSignalSpy& spy, int channel)
{
    Report last{0, 0, -1};
    for (const Report& r : reports(spy))
        if (r.channel == channel)
            last = r;
    return last;
}

class ChannelBand : public AttachedEngine
{
protected:
    // One of each per channel.
    USBdemodulator usb[2]; // passband 10..3600 Hz
    LSBdemodulator lsb[2]; // passband -3600..-10 Hz
};

// A click (or a wheel step) counts its whole passband: the offset and both
// edges must lie within half the rate. Beyond, RX A brings the receiver to the
// clicked frequency and RX B is refused.
TEST_F(ChannelBand, AClickIsInTheBandOnlyWithItsOffsetAndWholePassband)
{
    enum Outcome { Moves, Retunes, Refused };
    attach();
    const struct
    {
        const char* what;
        int rate;
        bool lowerSideband;
        int channel;
        qint64 delta; // of the click from the centre
        Outcome outcome;
    } cases[] = {
        {"USB on the lower edge", Rate, false, 0, -Rate / 2, Moves},
        {"USB 1 kHz below the lower edge", Rate, false, 0, -Rate / 2 - 1000, Retunes},
        {"USB 1 kHz below the lower edge at 250 kS/s", 250000, false, 0, -126000, Retunes},
        {"USB's passband across the upper edge", Rate, false, 0, Rate / 2 - 3000, Retunes},
        {"LSB's passband across the lower edge", Rate, true, 0, -Rate / 2 + 2000, Retunes},
        {"LSB's passband inside, near the lower edge", Rate, true, 0, -Rate / 2 + 3600, Moves},
        {"RX B in LSB across the lower edge", Rate, true, 1, -Rate / 2 + 2000, Refused},
        {"RX B in USB 1 kHz below the lower edge", Rate, false, 1, -Rate / 2 - 1000, Refused},
    };
    for (const auto& c : cases) {
        receiver.setRxSampleRate(c.rate);
        engine.setHwCenterFreq(Centre, false);
        Demodulator* demod = c.lowerSideband ? static_cast<Demodulator*>(&lsb[c.channel]) : &usb[c.channel];
        engine.installDemodulator(demod, c.channel);

        const int result = engine.tuneChannel(Centre, int(c.delta), c.channel);

        const qint64 tuned = engine.getRxCenterFreq() + engine.getRxOffset(c.channel);
        EXPECT_LE(std::abs(engine.getRxOffset(c.channel)), c.rate / 2) << c.what << ": an alias";
        EXPECT_EQ(result, c.outcome == Refused ? 0 : 1) << c.what;
        EXPECT_EQ(tuned, c.outcome == Refused ? Centre : Centre + c.delta) << c.what;
        EXPECT_EQ(receiver.getRxCenterFreq(), c.outcome == Retunes ? Centre + c.delta : Centre) << c.what;
    }
}

// A remote receiver moved by someone else: the channels keep their frequencies
// where the new band still covers them; one it no longer covers is brought to
// the nearest frequency inside it, and every channel is reported.
TEST_F(ChannelBand, ARemoteCentreMoveBringsAChannelTheBandNoLongerCoversToItsEdge)
{
    attach();
    constexpr int StreamRate = 48000; // a band of +-24 kHz
    const struct
    {
        const char* what;
        int offsetA, offsetB; // before
        qint64 move;
        int newA, newB;
    } cases[] = {
        {"both still covered", 5000, -5000, 5000, 0, -10000},
        {"RX B pushed below the band", 0, -20000, 10000, -10000, -24000},
        {"RX A pushed above the band", 20000, 0, -10000, 24000, 10000},
        {"a move beyond half the rate", 5000, -5000, 30000, 0, 0},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(engine.setRxOffset(c.offsetA, 0), 1);
        ASSERT_EQ(engine.setRxOffset(c.offsetB, 1), 1);
        QSignalSpy spy(&engine, &Controller::MSG_ChannelizerIsRetuned);

        engine.SLOT_RemoteWasRetuned(Centre + c.move, StreamRate);

        const std::vector<Report> expected{{Centre + c.move, c.newA, 0}, {Centre + c.move, c.newB, 1}};
        EXPECT_EQ(reports(spy), expected) << c.what;
        EXPECT_EQ(engine.getRxOffset(0), c.newA) << c.what;
        EXPECT_EQ(engine.getRxOffset(1), c.newB) << c.what;
    }
}

// A remote centre no receiver can have (a hostile server's trailer) changes
// nothing: neither the channels nor the centre they are reported around.
TEST_F(ChannelBand, ARemoteCentreOutOfRangeIsIgnored)
{
    attach();
    ASSERT_EQ(engine.setRxOffset(5000, 0), 1);
    ASSERT_EQ(engine.setRxOffset(-5000, 1), 1);
    const qint64 centres[] = {-1, std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max(),
                              1000000000001LL};
    for (qint64 centre : centres) {
        QSignalSpy spy(&engine, &Controller::MSG_ChannelizerIsRetuned);
        engine.SLOT_RemoteWasRetuned(centre, 48000);
        EXPECT_EQ(spy.count(), 0) << centre;
        EXPECT_EQ(engine.getRxOffset(0), 5000) << centre;
        EXPECT_EQ(engine.getRxOffset(1), -5000) << centre;
    }
    // The next sound report is measured from the centre the channels had.
    engine.SLOT_RemoteWasRetuned(Centre + 1000, 48000);
    EXPECT_EQ(engine.getRxOffset(0), 4000);
    EXPECT_EQ(engine.getRxOffset(1), -6000);
}

// An offset from the board file is used only when it is a number within half
// the rate in force: one kept at a higher rate, or edited by hand, would play
// an alias while the entry showed the stored frequency.
TEST_F(ChannelBand, AStoredOffsetIsRestoredOnlyWhenItIsANumberInsideTheBand)
{
    receiver.setRxSampleRate(250000);
    const struct
    {
        const char* stored;
        int restored;
    } cases[] = {
        {"125000", 125000}, {"-125000", -125000}, {"-12500.5", -12500}, {"125001", 0},
        {"5000000", 0},     {"nan", 0},           {"-inf", 0},
    };
    for (const auto& c : cases) {
        {
            auto board = BoardSettings::open(&receiver);
            board->setValue(BoardSettings::KeyCenter, Centre);
            for (int channel = 0; channel < 2; ++channel)
                board->setValue(BoardSettings::channelKey(channel, BoardSettings::ChannelNco),
                                QString(c.stored));
        }
        Controller fresh(QStringLiteral("no such sound device"));
        fresh.setReceiverHardware(&receiver);
        EXPECT_EQ(fresh.getRxOffset(0), c.restored) << c.stored;
        EXPECT_EQ(fresh.getRxOffset(1), c.restored) << c.stored;
    }
}

// A click that brings the receiver beyond its range: the receiver goes to the
// nearest centre it takes that keeps the clicked frequency (and the passband)
// in its band, RX A to the clicked frequency; when none does, the click is
// refused and RX A reported where it stays.
TEST_F(ChannelBand, BeyondTheReceiversRangeAClickTakesTheNearestCentreThatKeepsIt)
{
    attach();
    engine.installDemodulator(&usb[0], 0);
    receiver.minCentre = Centre - 2000000;
    receiver.maxCentre = Centre + 2000000;
    const struct
    {
        const char* what;
        qint64 clicked;
        qint64 centreAfter;
        bool accepted;
    } cases[] = {
        {"within the range", Centre + 1500000, Centre + 1500000, true},
        {"above the range", Centre + 2500000, Centre + 2000000, true},
        {"below the range", Centre - 2500000, Centre - 2000000, true},
        {"above the range by the whole band less the passband", Centre + 2000000 + Rate / 2 - 3600,
         Centre + 2000000, true},
        {"the passband beyond the highest centre's band", Centre + 2000000 + Rate / 2 - 3000, Centre, false},
    };
    for (const auto& c : cases) {
        engine.setHwCenterFreq(Centre, false);
        ASSERT_EQ(engine.setRxOffset(-5000, 0), 1);
        QSignalSpy spy(&engine, &Controller::MSG_ChannelizerIsRetuned);

        EXPECT_EQ(engine.tuneChannel(Centre, int(c.clicked - Centre), 0), c.accepted ? 1 : 0) << c.what;

        const qint64 rxA = c.accepted ? c.clicked : Centre - 5000;
        EXPECT_EQ(receiver.getRxCenterFreq(), c.centreAfter) << c.what;
        EXPECT_EQ(engine.getRxCenterFreq() + engine.getRxOffset(0), rxA) << c.what;
        EXPECT_EQ(lastOf(spy, 0), (Report{c.centreAfter, int(rxA - c.centreAfter), 0})) << c.what;
    }
}

// Every refused tuning request reports the channel as the engine holds it, so
// that a panel that already showed the request shows the channel again; a
// refused width reports the edges the channel keeps.
TEST_F(ChannelBand, EveryRefusalReportsTheChannelAsItStays)
{
    attach();
    engine.installDemodulator(&usb[0], 0);
    engine.installDemodulator(&lsb[1], 1);
    constexpr int OffsetA = 10000;
    constexpr int OffsetB = -30000;
    constexpr int Beyond = Rate / 2 + 100000;
    const struct
    {
        const char* what;
        std::function<void()> prepare;
        std::function<int()> request;
        std::vector<Report> reported;
    } cases[] = {
        {"RX B's click beyond the band",
         [] {},
         [&] { return engine.tuneChannel(Centre, Beyond, 1); },
         {{Centre, OffsetB, 1}}},
        {"RX B's offset beyond the band while RX A is on",
         [&] { engine.channelOn[0] = true; },
         [&] { return engine.setRxOffset(Beyond, 1); },
         {{Centre, OffsetB, 1}}},
        {"RX A's click beyond the band while RX B is locked",
         [&] { engine.setChannelLock(true, 1); },
         [&] { return engine.tuneChannel(Centre, Beyond, 0); },
         {{Centre, OffsetA, 0}}},
        {"RX A's offset beyond the band while RX B is locked",
         [&] { engine.setChannelLock(true, 1); },
         [&] { return engine.setRxOffset(Beyond, 0); },
         {{Centre, OffsetA, 0}}},
        {"RX A's frequency beyond the band while RX B is locked",
         [&] { engine.setChannelLock(true, 1); },
         [&] { return engine.setAbsoluteRxFreq(Centre + Beyond, 0); },
         {{Centre, OffsetA, 0}}},
        {"RX A locked",
         [&] { engine.setChannelLock(true, 0); },
         [&] { return engine.tuneChannel(Centre, 2000, 0); },
         {{Centre, OffsetA, 0}}},
        {"a receiver centre while RX A is locked",
         [&] { engine.setChannelLock(true, 0); },
         [&] { return engine.setHwCenterFreq(Centre + Beyond, true) ? 1 : 0; },
         {{Centre, OffsetA, 0}, {Centre, OffsetB, 1}}},
    };
    for (const auto& c : cases) {
        for (int channel = 0; channel < 2; ++channel) {
            engine.setChannelLock(false, channel);
            engine.channelOn[channel] = false;
        }
        ASSERT_EQ(engine.setRxOffset(OffsetA, 0), 1);
        ASSERT_EQ(engine.setRxOffset(OffsetB, 1), 1);
        c.prepare();
        QSignalSpy spy(&engine, &Controller::MSG_ChannelizerIsRetuned);

        EXPECT_EQ(c.request(), 0) << c.what;
        EXPECT_EQ(reports(spy), c.reported) << c.what;
        EXPECT_EQ(receiver.getRxCenterFreq(), Centre) << c.what;
    }

    // A width asked of a locked channel.
    engine.setChannelLock(true, 0);
    QSignalSpy edges(&engine, &Controller::MSG_newBBLowHighCutSet);
    QSignalSpy ui(&engine, &Controller::MSG_UpdateReceiverUI);
    const float low = engine.channelizer(0)->lowCut();
    const float high = engine.channelizer(0)->highCut();
    engine.setBBLowHighCut(low, high + 1000, 0, true);
    EXPECT_EQ(engine.channelizer(0)->highCut(), high);
    ASSERT_EQ(edges.count(), 1);
    EXPECT_EQ(edges[0], (QList<QVariant>{int(low), int(high), 0}));
    ASSERT_EQ(ui.count(), 1);
    EXPECT_EQ(ui[0][4].toInt(), int(high));
}

} // namespace
