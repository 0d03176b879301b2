// Sequences of user and peer actions on the window and its engine, made from a
// seed and run each on a fresh window, checked after every step against what
// the engine promises whatever came before: the channels work at the rate of
// the band in force (the live receiver's, or the recording's while one plays),
// each oscillator stays within half that rate, a playback hands back the live
// offsets it found, the panels show what the engine holds, the board file keeps
// live values only, and no recording runs on under a name that is not its own.
// A sequence that breaks a promise is shrunk to the shortest one that still
// breaks it, which the failure lists.
//
// TARNX_SEQUENCE_SEED and TARNX_SEQUENCE_COUNT run other and more sequences
// (scripts/sequence-soak.sh).
#include "EmptyBookmarks.h"
#include "HeldPlayback.h"
#include "LocalServers.h"
#include "QueuedSpy.h"
#include "TempWorkDir.h"
#include "WaitFor.h"
#include "tests/engine/RawRfTestFiles.h"

#include "ControllerTestReceiver.h"
#include "core/ProgramSettings.h"
#include "engine/Channelizer.h"
#include "engine/Controller.h"
#include "engine/board/BoardSettings.h"
#include "engine/record/Mp3FileWriter.h"
#include "engine/record/SDRFileReader.h"
#include "mainwindow/FrontPanel.h"
#include "ui/panels/MainReceiver.h"
#include "ui/panels/SubReceiver.h"
#include "ui/plotter/CPlotter.h"
#include "ui/scanner/SpectrumPlot.h"
#include "ui/scanner/SpectumScanner.h"
#include "ui/widgets/CFreqCtrl.h"

#include <QDir>
#include <QPushButton>
#include <QSemaphore>
#include <QTest>
#include <gtest/gtest.h>
#include <qwt_scale_div.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <vector>

namespace {

constexpr qint64 LiveCentre = 145000000;
constexpr int LiveRate = 250000;
constexpr int OtherLiveRate = 500000;
// Made elsewhere: below the receiver's range (24 MHz and up), at a wider rate.
constexpr qint64 Recorded = 7100000;
constexpr int RecordedRate = 2048000;
// More blocks than any sequence feeds: the player reaches the end only when told.
constexpr int RecordedBlocks = 40;

const char* const Modes[] = {"AM", "USB", "CW", "NBFM"};

enum class Kind {
    Entry,        // typed into the channel's frequency entry
    Click,        // a click in the channel's display
    Step,         // one tuning step up (value > 0) or down
    Memory,       // a memory chosen: RX A to an absolute frequency
    Mode,         // RX A's mode
    Width,        // the channel's filter width
    Rate,         // the live receiver's sample rate
    On,           // the channel's "Marche"
    Off,          // the channel's "Arret"
    Lock,         // the channel's lock button
    Play,         // a recording made elsewhere starts (from an idle engine)
    Feed,         // the player reads its next block
    EndOfFile,    // the player reads to the end of the recording
    Stop,         // the playback is stopped
    Close,        // the window closes (a sequence's last step)
    RemoteCentre, // the server reports that the live receiver's centre moved
    Mp3,          // the MP3 button
    RawRf,        // the raw-RF record button
};

struct Step
{
    Kind kind;
    int channel = 0;
    int value = 0; // Hz from the centre in force, a width, a rate, a move or a mode

    QString text() const
    {
        const QString rx = channel == 0 ? QStringLiteral("RX A") : QStringLiteral("RX B");
        switch (kind) {
        case Kind::Entry:
            return QStringLiteral("%1 entry: centre %2 Hz").arg(rx).arg(value);
        case Kind::Click:
            return QStringLiteral("%1 click at centre %2 Hz").arg(rx).arg(value);
        case Kind::Step:
            return QStringLiteral("%1 step %2").arg(rx, value > 0 ? "up" : "down");
        case Kind::Memory:
            return QStringLiteral("memory at centre %1 Hz").arg(value);
        case Kind::Mode:
            return QStringLiteral("RX A mode %1").arg(QLatin1String(Modes[value]));
        case Kind::Width:
            return QStringLiteral("%1 width %2 Hz").arg(rx).arg(value);
        case Kind::Rate:
            return QStringLiteral("live rate %1").arg(value);
        case Kind::On:
            return QStringLiteral("%1 on").arg(rx);
        case Kind::Off:
            return QStringLiteral("%1 off").arg(rx);
        case Kind::Lock:
            return QStringLiteral("%1 lock button").arg(rx);
        case Kind::Play:
            return QStringLiteral("play the recording");
        case Kind::Feed:
            return QStringLiteral("the player reads a block");
        case Kind::EndOfFile:
            return QStringLiteral("the recording plays to its end");
        case Kind::Stop:
            return QStringLiteral("stop the playback");
        case Kind::Close:
            return QStringLiteral("close the window");
        case Kind::RemoteCentre:
            return QStringLiteral("server: live centre moved by %1 Hz").arg(value);
        case Kind::Mp3:
            return QStringLiteral("MP3 button");
        case Kind::RawRf:
            return QStringLiteral("raw-RF record button");
        }
        return {};
    }
};

using Sequence = std::vector<Step>;

QString describe(const Sequence& sequence)
{
    QStringList lines;
    for (size_t i = 0; i < sequence.size(); ++i)
        lines << QStringLiteral("  %1. %2").arg(i + 1).arg(sequence[i].text());
    return lines.join('\n');
}

// The steps a seed makes: playbacks, their ends and the live changes around
// them come often; the close, when drawn, ends the sequence.
Sequence generate(std::mt19937& random, int length)
{
    const int offsets[] = {-900000, -600000, -200000, -100000, 0, 50000, 100000, 600000};
    const int widths[] = {2000, 6000, 12000};
    const int moves[] = {-300000, 100000, 400000};
    const std::vector<std::pair<Kind, int>> weights = {
        {Kind::Entry, 3}, {Kind::Click, 4},     {Kind::Step, 2},         {Kind::Memory, 2}, {Kind::Mode, 1},
        {Kind::Width, 1}, {Kind::Rate, 2},      {Kind::On, 4},           {Kind::Off, 4},    {Kind::Lock, 1},
        {Kind::Play, 4},  {Kind::Feed, 2},      {Kind::EndOfFile, 2},    {Kind::Stop, 2},   {Kind::Close, 1},
        {Kind::Mp3, 2},   {Kind::RawRf, 2},     {Kind::RemoteCentre, 2},
    };
    std::vector<int> bag;
    for (size_t i = 0; i < weights.size(); ++i)
        bag.insert(bag.end(), size_t(weights[i].second), int(i));
    const auto pick = [&random](int n) { return int(random() % uint32_t(n)); };

    Sequence sequence;
    while (int(sequence.size()) < length) {
        Step step{weights[size_t(bag[size_t(pick(int(bag.size())))])].first};
        step.channel = pick(2);
        switch (step.kind) {
        case Kind::Entry:
        case Kind::Click:
        case Kind::Memory:
            step.value = offsets[pick(int(std::size(offsets)))];
            break;
        case Kind::Step:
            step.value = pick(2) == 0 ? -1 : 1;
            break;
        case Kind::Mode:
            step.value = pick(int(std::size(Modes)));
            break;
        case Kind::Width:
            step.value = widths[pick(int(std::size(widths)))];
            break;
        case Kind::Rate:
            step.value = pick(2) == 0 ? LiveRate : OtherLiveRate;
            break;
        case Kind::RemoteCentre:
            step.value = moves[pick(int(std::size(moves)))];
            break;
        default:
            break;
        }
        sequence.push_back(step);
        if (step.kind == Kind::Close)
            break;
    }
    return sequence;
}

// One run: a fresh folder, receiver, engine and window, and what the test
// knows of them.
class World
{
public:
    World()
    {
        QDir().mkpath(dir.file("record"));
        keepServersLocal(*ProgramSettings::open());
        BoardSettings::open(&receiver)->setValue(BoardSettings::KeyCenter, LiveCentre);
        QByteArray recording;
        for (int b = 0; b < RecordedBlocks; ++b)
            recording += rampBlock(rawHeader(4096, float(RecordedRate), double(Recorded)));
        writeFile(dir.file("elsewhere.orvex"), recording);
        // Live reception brings no blocks: what the panels show comes from the
        // engine's reports alone, whatever the machine's speed.
        receiver.gated = true;
        engine->rfReader->setClock(std::make_unique<SteppedPlaybackClock>(blockPermits));
        engine->setReceiverHardware(&receiver);
        window = std::make_unique<FrontPanel>();
        window->resize(1200, 800);
        window->setController(engine.get());
        window->show();
        QObject::connect(engine.get(), &Controller::MSG_FileReaderStops, &scope, [this] { ++playbackEnds; });
        settle();
    }
    ~World()
    {
        blockPermits.release(1000);
        window.reset();
        engine->shutdown();
    }

    // Plays the step; false when the engine did not get where the step takes it.
    bool act(const Step& step, QString* failure);
    // The promises that do not hold now, by name.
    std::map<QString, QString> broken();
    bool closed() const { return isClosed; }

private:
    struct Band
    {
        qint64 centre;
        int rate;
    };
    Band bandInForce() { return playing ? Band{Recorded, RecordedRate} : Band{liveCentre(), liveRate()}; }
    qint64 liveCentre() { return receiver.getRxCenterFreq(); }
    int liveRate() { return receiver.getActualRxSampleRate(); }
    bool anyOn() const { return engine->channelOn[0] || engine->channelOn[1]; }
    // The reports the engine sent reach the window.
    void settle() { serveEventsPast(15); }
    QPushButton* onOff(int channel)
    {
        return channel == 0 ? buttonOf<MainReceiver>(window->receiverA(), "Marche", "Arret")
                            : window->receiverB()->getOnOffButton();
    }
    template <class Panel> static QPushButton* buttonOf(Panel* panel, const char* on, const char* off)
    {
        for (QPushButton* b : panel->template findChildren<QPushButton*>())
            if (b->text() == QLatin1String(on) || b->text() == QLatin1String(off))
                return b;
        return nullptr;
    }
    CFreqCtrl* entry(int channel)
    {
        return channel == 0 ? window->frequencyEntry() : window->receiverB()->getFreqCtrl();
    }
    CPlotter* display(int channel)
    {
        return channel == 0 ? window->receiverA()->getPlotter() : window->receiverB()->getPlotter();
    }
    // Waits for the end of a playback the step caused.
    bool playbackEnded(int endsBefore, QString* failure);
    void noteEnd();

    EmptyBookmarks bookmarks;
    TempWorkDir dir;
    ControllerTestReceiver receiver{LiveRate, LiveCentre};
    std::unique_ptr<Controller> engine = std::make_unique<Controller>(QStringLiteral("no such sound device"));
    std::unique_ptr<FrontPanel> window;
    QObject scope;
    QueuedSpy rates{engine.get(), &Controller::MSG_SamplingRateChanged};
    QueuedSpy retunes{engine.get(), &Controller::MSG_ChannelizerIsRetuned};
    QSemaphore blockPermits;
    int playbackEnds = 0;

    // What the test knows.
    bool playing = false;
    bool isClosed = false;
    int liveOffsets[2] = {0, 0};     // when the playback started
    bool handedBack = false;         // the last step ended a playback
    bool mp3InPlayback = false;      // the MP3 recording running was started during a playback
    bool rawRfInPlayback = false;    // the raw-RF recording running was started during a playback
    std::set<qint64> liveCentres;
};

bool World::playbackEnded(int endsBefore, QString* failure)
{
    if (!waitFor([&] { return playbackEnds > endsBefore && engine->engineState() == 0; })) {
        *failure = QStringLiteral("the playback did not end (state %1)").arg(engine->engineState());
        return false;
    }
    noteEnd();
    return true;
}

void World::noteEnd()
{
    playing = false;
    handedBack = true;
    // A recorder ends on its own thread: a few milliseconds, given a bound
    // far beyond them (not the usual one: on a fault each shrinking run waits it out).
    waitFor([&] { return !(mp3InPlayback && engine->isMp3Recording()) && !(rawRfInPlayback && engine->isRFRecording()); },
            kWaitBoundMs / 4);
    settle();
}

bool World::act(const Step& step, QString* failure)
{
    handedBack = false;
    const int channel = step.channel;
    const Band band = bandInForce();
    const qint64 at = band.centre + step.value;
    switch (step.kind) {
    case Kind::Entry:
        entry(channel)->setFrequency(at);
        // The entry's request is queued: delivered now, the engine's reports to
        // it are queued before settle() starts, which then serves them whatever
        // a turn of the event loop costs on a busy machine.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
        break;
    case Kind::Click:
        emit display(channel)->newDemodFreq(at, 0);
        break;
    case Kind::Step:
        if (step.value > 0)
            engine->stepUp(channel);
        else
            engine->stepDown(channel);
        break;
    case Kind::Memory:
        engine->setAbsoluteRxFreq(at, 0);
        break;
    case Kind::Mode:
        window->receiverA()->SLOT_setModulatorByName(QLatin1String(Modes[step.value]), 0, 0);
        break;
    case Kind::Width:
        engine->setBBLowHighCut(float(-step.value), float(step.value), channel, false);
        break;
    case Kind::Rate:
        engine->changeSampleRate(step.value);
        break;
    case Kind::On:
    case Kind::Off: {
        const bool on = step.kind == Kind::On;
        if (engine->channelOn[channel] == on)
            break;
        const int endsBefore = playbackEnds;
        QTest::mouseClick(onOff(channel), Qt::LeftButton);
        if (!on && playing && !anyOn())
            return playbackEnded(endsBefore, failure);
        // Reception starts (or ends) on the engine's thread.
        const int expected = playing ? 4 : (anyOn() ? 1 : 0);
        if (!waitFor([&] { return engine->engineState() == expected; })) {
            *failure = QStringLiteral("the engine did not reach state %1").arg(expected);
            return false;
        }
        break;
    }
    case Kind::Lock:
        QTest::mouseClick(channel == 0 ? window->lockControl() : window->receiverB()->getLockButton(),
                          Qt::LeftButton);
        break;
    case Kind::Play:
        // A playback starts from an idle engine.
        if (playing || anyOn())
            break;
        for (int c = 0; c < 2; ++c)
            liveOffsets[c] = engine->getRxOffset(c);
        rates.clear();
        retunes.clear();
        if (!engine->playRFFile(dir.file("elsewhere.orvex"))) {
            *failure = QStringLiteral("the player refused the recording");
            return false;
        }
        playing = true;
        // Its first block brings the recording's centre and rate: once both
        // reports have come, so have the engine's others before them.
        if (!waitFor([&] {
                return rates.count() > 0 && rates.last().at(0).toInt() == RecordedRate &&
                       std::any_of(retunes.calls().begin(), retunes.calls().end(), [](const QVariantList& r) {
                           return r.at(0).toLongLong() == Recorded && r.at(2).toInt() == 1;
                       });
            })) {
            *failure = QStringLiteral("the playback did not start");
            return false;
        }
        break;
    case Kind::Feed:
        if (!playing)
            break;
        blockPermits.release(1);
        waitFor([&] { return engine->rfReader->fifo()->size() == 0; });
        break;
    case Kind::EndOfFile: {
        if (!playing)
            break;
        const int endsBefore = playbackEnds;
        blockPermits.release(RecordedBlocks + 1);
        return playbackEnded(endsBefore, failure);
    }
    case Kind::Stop: {
        if (!playing)
            break;
        const int endsBefore = playbackEnds;
        engine->stopRFPlayback();
        return playbackEnded(endsBefore, failure);
    }
    case Kind::Close:
        window.reset();
        engine->shutdown();
        isClosed = true;
        break;
    case Kind::RemoteCentre: {
        const qint64 moved = liveCentre() + step.value;
        receiver.setRxCenterFreq(moved);
        engine->SLOT_RemoteWasRetuned(moved, liveRate());
        if (playing) {
            // The live channels the playback hands back keep their frequencies
            // across the move, at the moved band's nearest edge; a band that
            // moved away whole brings them to its centre.
            const int half = liveRate() / 2;
            for (int& offset : liveOffsets)
                offset = std::abs(step.value) > half ? 0 : std::clamp(offset - step.value, -half, half);
        }
        break;
    }
    case Kind::Mp3:
        if (engine->isMp3Recording()) {
            engine->stopMp3Recording();
        } else {
            engine->startMp3Recording();
            mp3InPlayback = playing;
        }
        break;
    case Kind::RawRf:
        if (engine->isRFRecording()) {
            engine->stopRFRecording();
        } else {
            engine->startRFRecording(0);
            rawRfInPlayback = playing;
        }
        break;
    }
    settle();
    return true;
}

std::map<QString, QString> World::broken()
{
    std::map<QString, QString> found;
    const auto expect = [&found](bool holds, const char* name, const QString& seen) {
        if (!holds && found.count(name) == 0)
            found[name] = seen;
    };

    // The board file: a centre the live receiver has had, and offsets a live band can hold.
    liveCentres.insert(liveCentre());
    std::unique_ptr<QSettings> board = BoardSettings::open(&receiver);
    const qint64 storedCentre = BoardSettings::readCenter(*board);
    expect(liveCentres.count(storedCentre) > 0, "the board file's centre is a live one",
           QStringLiteral("stored %1").arg(storedCentre));
    for (int c = 0; c < 2; ++c) {
        const QString key = BoardSettings::channelKey(c, BoardSettings::ChannelNco);
        const double stored = board->value(key, 0).toDouble();
        expect(std::abs(stored) <= OtherLiveRate / 2, "the board file's offsets are live ones",
               QStringLiteral("%1 = %2").arg(key).arg(stored));
    }
    if (isClosed)
        return found;

    const Band band = bandInForce();
    const int halfRate = band.rate / 2;
    expect(engine->getRxCenterFreq() == band.centre, "the engine's centre is the band in force's",
           QStringLiteral("%1, the band's %2").arg(engine->getRxCenterFreq()).arg(band.centre));
    expect(engine->getSampleRate() == band.rate, "the rate read is the band in force's",
           QStringLiteral("%1, the band's %2").arg(engine->getSampleRate()).arg(band.rate));
    for (int c = 0; c < 2; ++c) {
        const int offset = engine->getRxOffset(c);
        const Channelizer* chain = engine->channelizer(c);
        expect(chain->inputRate() == band.rate, "each channel works at the rate in force",
               QStringLiteral("channel %1 at %2, the band's %3").arg(c).arg(chain->inputRate()).arg(band.rate));
        expect(std::abs(offset) <= halfRate, "each oscillator lies within half the rate",
               QStringLiteral("channel %1 at %2, half the rate %3").arg(c).arg(offset).arg(halfRate));
        if (handedBack) {
            const int back = std::clamp(liveOffsets[c], -halfRate, halfRate);
            expect(offset == back, "a playback hands back the live offsets",
                   QStringLiteral("channel %1 at %2, before the playback %3").arg(c).arg(offset).arg(back));
        }
        const qint64 tuned = band.centre + offset;
        expect(entry(c)->getFrequency() == tuned - tuned % 10, "each entry shows the channel's frequency",
               QStringLiteral("channel %1 shows %2, the engine %3").arg(c).arg(entry(c)->getFrequency()).arg(tuned));
        expect(display(c)->getDemodFreq() == tuned, "each display shows the channel's frequency",
               QStringLiteral("channel %1 shows %2, the engine %3").arg(c).arg(display(c)->getDemodFreq()).arg(tuned));
        expect(display(c)->getLowCut() == int(chain->lowCut()) && display(c)->getHighCut() == int(chain->highCut()),
               "each display shows the channel's edges",
               QStringLiteral("channel %1 shows %2..%3, the engine %4..%5")
                   .arg(c)
                   .arg(display(c)->getLowCut())
                   .arg(display(c)->getHighCut())
                   .arg(chain->lowCut())
                   .arg(chain->highCut()));
        expect(entry(c)->isLocked() == engine->isChannelLocked(c), "each panel shows the channel's lock",
               QStringLiteral("channel %1 shows %2").arg(c).arg(entry(c)->isLocked()));
    }
    const CPlotter* a = display(0);
    expect(a->getCenterFreq() == band.centre && qint64(a->getSampleRate()) == band.rate &&
               a->getSpan() <= band.rate,
           "RX A's display shows the band in force",
           QStringLiteral("%1 at %2 over %3, the band %4 at %5")
               .arg(a->getCenterFreq())
               .arg(a->getSampleRate())
               .arg(a->getSpan())
               .arg(band.centre)
               .arg(band.rate));
    // A click on the scanner's strip is measured on its axis.
    SpectrumPlot* strip = window->receiverA()->getScanner()->getPlot();
    const QwtScaleDiv& axis = strip->axisScaleDiv(QwtPlot::xBottom);
    const double bandLow = double(band.centre - band.rate / 2) / 1e6;
    const double bandHigh = double(band.centre + band.rate / 2) / 1e6;
    expect(std::abs(axis.lowerBound() - bandLow) < 1e-6 && std::abs(axis.upperBound() - bandHigh) < 1e-6,
           "RX A's scanner shows the band in force",
           QStringLiteral("%1..%2 MHz, the band %3..%4 MHz")
               .arg(axis.lowerBound(), 0, 'f', 6)
               .arg(axis.upperBound(), 0, 'f', 6)
               .arg(bandLow, 0, 'f', 6)
               .arg(bandHigh, 0, 'f', 6));

    // A recording made during a playback is the playback's: it never runs on live.
    if (!engine->isMp3Recording())
        mp3InPlayback = false;
    if (!engine->isRFRecording())
        rawRfInPlayback = false;
    expect(playing || !(mp3InPlayback || rawRfInPlayback), "no recording runs under another's name",
           QStringLiteral("%1 started during the playback runs on live")
               .arg(mp3InPlayback ? QStringLiteral("an MP3 recording") : QStringLiteral("a raw-RF recording")));
    return found;
}

// The promises the sequence breaks (each with the step and what was seen).
std::map<QString, QString> run(const Sequence& sequence)
{
    std::map<QString, QString> found;
    World world;
    const auto note = [&found](const std::map<QString, QString>& now, size_t step) {
        for (const auto& [name, seen] : now)
            if (found.count(name) == 0)
                found[name] = QStringLiteral("after step %1: %2").arg(step).arg(seen);
    };
    note(world.broken(), 0);
    for (size_t i = 0; i < sequence.size() && !world.closed(); ++i) {
        QString failure;
        if (!world.act(sequence[i], &failure)) {
            found[QStringLiteral("the engine follows the step")] =
                QStringLiteral("step %1: %2").arg(i + 1).arg(failure);
            break;
        }
        note(world.broken(), i + 1);
    }
    return found;
}

// The shortest sequence found by dropping steps that still breaks promise.
Sequence shrink(Sequence sequence, const QString& promise)
{
    for (bool dropped = true; dropped;) {
        dropped = false;
        for (size_t i = 0; i < sequence.size(); ++i) {
            Sequence shorter = sequence;
            shorter.erase(shorter.begin() + long(i));
            if (run(shorter).count(promise) > 0) {
                sequence = shorter;
                dropped = true;
                break;
            }
        }
    }
    return sequence;
}

int fromEnvironment(const char* name, int fallback)
{
    const QByteArray value = qgetenv(name);
    bool ok = false;
    const int number = value.toInt(&ok);
    return ok ? number : fallback;
}

TEST(HandbackSequences, EveryPromiseHoldsAfterEveryStepOfEverySequence)
{
    const uint32_t seed = uint32_t(fromEnvironment("TARNX_SEQUENCE_SEED", 1103));
    const int count = fromEnvironment("TARNX_SEQUENCE_COUNT", 12);
    constexpr int Length = 14;
    std::mt19937 random(seed);
    // Each promise is shrunk once, from the first sequence that breaks it.
    std::set<QString> reported;
    for (int n = 0; n < count; ++n) {
        const Sequence sequence = generate(random, Length);
        for (const auto& [promise, seen] : run(sequence)) {
            if (!reported.insert(promise).second)
                continue;
            const Sequence shortest = shrink(sequence, promise);
            const std::map<QString, QString> again = run(shortest);
            ADD_FAILURE() << qPrintable(promise) << " (seed " << seed << ", sequence " << n + 1 << "): "
                          << qPrintable(again.count(promise) ? again.at(promise) : seen) << "\n"
                          << qPrintable(describe(shortest));
        }
    }
}

} // namespace
