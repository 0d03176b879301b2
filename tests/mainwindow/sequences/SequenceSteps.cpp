/*
 * Describes and draws the window's action sequences. recordedBand gives the band of each block of
 * the test's recording, and isRecordedRate tells its rates from live ones. Step::text and describe
 * turn a sequence into numbered lines. generate draws a sequence from a seeded engine: it fills a
 * bag with each kind as many times as its weight, where the weights depend on the receiver. Each
 * step is then drawn either from that bag or, half the time after certain kinds, from those kinds'
 * follow-ups, and takes its value from a fixed table for its kind.
 */
#include "SequenceSteps.h"

#include <QStringList>

#include <algorithm>
#include <iterator>
#include <map>
#include <utility>

namespace sequences {

// The index order matters: MeasurementMode is 4, so "MES" must stay last. Mode steps carry values
// 0 to 4, and Step::text indexes this array with them unchecked.
const char* const Modes[5] = {"AM", "USB", "CW", "NBFM", "MES"};

namespace {

// The three recording rates differ from LiveRate, OtherLiveRate and ServerRate, which is what lets
// isRecordedRate tell a recorded block from a live one by its rate.
constexpr int WideRate = 2048000;
constexpr int OtherRecordedRate = 1024000;
constexpr int NarrowRate = 96000;

// A Transfer step's value indexes this array unchecked, so generate draws it only in 0 to 2.
const char* const Transfers[] = {"A --> B", "B --> A", "A <--> B"};

QString receiverText(Receiver receiver)
{
    return receiver == Receiver::Local ? QStringLiteral("a local receiver")
                                       : QStringLiteral("a remote server");
}

QString recordingText(Recording recording)
{
    switch (recording) {
    case Recording::Elsewhere:
        return QStringLiteral("a recording far below the receiver's range, wider than live");
    case Recording::AtLiveCentre:
        return QStringLiteral("a recording at the live centre, at another rate");
    case Recording::Narrower:
        return QStringLiteral("a recording near the live centre, narrower than live");
    case Recording::CentreMoves:
        return QStringLiteral("a recording whose centre moves at block %1").arg(ChangeAt + 1);
    case Recording::RateChanges:
        return QStringLiteral("a recording whose rate changes at block %1").arg(ChangeAt + 1);
    }
    // Reached only for a value outside the enum; the description then has an empty recording text.
    return {};
}

} // namespace

// For example, with ChangeAt 2, blocks 0 and 1 of CentreMoves sit at 7100000 Hz and block 2 onward
// at 7500000 Hz; RateChanges keeps the centre and goes from 2048000 to 1024000 at block 2. Only
// AtLiveCentre and Narrower read liveCentre: Narrower at 145000000 gives 145020000 Hz at 96000.
Band recordedBand(Recording recording, int block, qint64 liveCentre)
{
    // Read only by the two cases that change partway through.
    const bool changed = block >= ChangeAt;
    switch (recording) {
    case Recording::Elsewhere:
        return {Elsewhere, WideRate};
    case Recording::AtLiveCentre:
        return {liveCentre, OtherRecordedRate};
    case Recording::Narrower:
        return {liveCentre + 20000, NarrowRate};
    case Recording::CentreMoves:
        return {changed ? Elsewhere + 400000 : Elsewhere, WideRate};
    case Recording::RateChanges:
        return {Elsewhere, changed ? OtherRecordedRate : WideRate};
    }
    return {};
}

bool isRecordedRate(int rate)
{
    // Exact comparison with the three recording rates; every other rate, 0 included, counts as
    // live.
    return rate == WideRate || rate == OtherRecordedRate || rate == NarrowRate;
}

QString Step::text() const
{
    // Channel 0 is RX A, and any other channel reads as RX B.
    const QString rx = channel == 0 ? QStringLiteral("RX A") : QStringLiteral("RX B");
    switch (kind) {
    case Kind::Entry:
        return QStringLiteral("%1 entry: centre %2 Hz").arg(rx).arg(value);
    case Kind::Click:
        return QStringLiteral("%1 click at centre %2 Hz").arg(rx).arg(value);
    case Kind::Step:
        // Any value of 0 or below reads "down"; generate only gives -1 or 1.
        return QStringLiteral("%1 step %2").arg(rx, value > 0 ? "up" : "down");
    case Kind::Memory:
        return QStringLiteral("%1 memory at centre %2 Hz").arg(rx).arg(value);
    case Kind::Spot:
        return QStringLiteral("spot list: a spot at centre %1 Hz to RX B").arg(value);
    case Kind::Band:
        return QStringLiteral("band box: band %1").arg(value);
    case Kind::MiddleDrag:
        return QStringLiteral("%1 scale dragged %2 columns with the middle button").arg(rx).arg(value);
    case Kind::Transfer:
        return QStringLiteral("\"%1\"").arg(QLatin1String(Transfers[value]));
    case Kind::Script:
        return QStringLiteral("a script moves RX A by %1 kHz from its own thread%2")
            .arg(value)
            .arg(channel == 1 ? QStringLiteral(", while the next step runs") : QString());
    case Kind::Mode:
        // Modes is indexed unchecked, so the value must be 0 to 4 as generate draws it.
        return QStringLiteral("%1 mode %2").arg(rx, QLatin1String(Modes[value]));
    case Kind::Width:
        return QStringLiteral("%1 width box %2 Hz").arg(rx).arg(value);
    case Kind::Lock:
        return QStringLiteral("%1 lock button").arg(rx);
    case Kind::On:
        return QStringLiteral("%1 on").arg(rx);
    case Kind::Off:
        return QStringLiteral("%1 off").arg(rx);
    case Kind::Rate:
        return QStringLiteral("live rate %1").arg(value);
    case Kind::RefuseStart:
        return QStringLiteral("the receiver will refuse its next start");
    case Kind::MemoryStore:
        return QStringLiteral("%1 memories dialog: \"+\"").arg(rx);
    case Kind::PlayButton:
        return channel == 1 ? QStringLiteral("\"Lire RF\" (the newest recording the program made)")
                            : QStringLiteral("\"Lire RF\"");
    case Kind::Feed:
        return QStringLiteral("the player reads a block");
    case Kind::EndOfFile:
        return channel == 1 ? QStringLiteral("the recording plays to its end, \"Lire RF\" pressed as it ends")
                            : QStringLiteral("the recording plays to its end");
    case Kind::RecordButton:
        return QStringLiteral("raw-RF record button");
    case Kind::Mp3Button:
        return QStringLiteral("MP3 button");
    case Kind::MeasureRecord:
        return QStringLiteral("measurement record button");
    case Kind::Live:
        // A value of SecondOfBlocks (0) means a second's worth of blocks; any other value is read
        // as a fetch count, which generate sets to 2.
        return value == SecondOfBlocks ? QStringLiteral("the receiver delivers a second of blocks")
                                       : QStringLiteral("the receiver delivers %1 fetches").arg(value);
    case Kind::RemoteCentre:
        return QStringLiteral("server: live centre moved by %1 Hz%2")
            .arg(value)
            .arg(channel == 1 ? QStringLiteral(", the centre read before the report") : QString());
    case Kind::SpectrumCentre:
        return QStringLiteral("\">\" in \"Remote Spectrum\": the wide-band source %1 Hz from the live centre")
            .arg(value);
    case Kind::SessionEnds:
        return channel == 1 ? QStringLiteral("server: the session's connection breaks")
                            : QStringLiteral("server: the session ends");
    case Kind::SessionRefusal:
        // Only 1 reads as a refusal; any other value means sessions are offered again.
        return value == 1 ? QStringLiteral("server: sessions refused from now on (403)")
                          : QStringLiteral("server: sessions offered again");
    case Kind::StreamEnded:
        return QStringLiteral("server: the stream ends");
    case Kind::StreamRate:
        return QStringLiteral("server: the stream comes at %1").arg(value);
    case Kind::CalibrateOpen:
        return QStringLiteral("\"Calibrer RX\"");
    case Kind::CalibrateType:
        return QStringLiteral("calibration: the real frequency typed, %1 Hz from RX A's").arg(value);
    case Kind::CalibrateOk:
        return QStringLiteral("calibration: \"OK\"");
    case Kind::CalibrateCancel:
        return QStringLiteral("calibration: \"Annuler\"");
    case Kind::Close:
        return QStringLiteral("close the window");
    }
    return {};
}

QString describe(const Sequence& sequence)
{
    // The first line names the receiver and the recording. Steps follow numbered from 1, each
    // indented two spaces, joined by newlines with no trailing one.
    QStringList lines;
    lines << QStringLiteral("  on %1, with %2:")
                 .arg(receiverText(sequence.receiver), recordingText(sequence.recording));
    for (size_t i = 0; i < sequence.steps.size(); ++i)
        lines << QStringLiteral("  %1. %2").arg(i + 1).arg(sequence.steps[i].text());
    return lines.join('\n');
}

Sequence generate(std::mt19937& random, int length)
{
    // Gives 0 to n-1 by reducing one 32-bit draw modulo n, so n must be positive. Each call
    // consumes one draw, so the order and number of pick calls decide what a seed makes:
    // reordering them changes every sequence drawn from a given seed.
    const auto pick = [&random](int n) { return int(random() % uint32_t(n)); };
    Sequence sequence;
    // A remote receiver one time in three.
    sequence.receiver = pick(3) == 0 ? Receiver::Remote : Receiver::Local;
    // Relies on the five Recording values being 0 to 4 in declaration order.
    sequence.recording = Recording(pick(5));
    const bool remote = sequence.receiver == Receiver::Remote;

    // Hz from the centre in force, used by the tuning kinds that take a frequency.
    const int offsets[] = {-900000, -600000, -200000, -100000, -30000, 0, 50000, 100000, 600000};
    const int widths[] = {2000, 6000, 12000};
    const int moves[] = {-300000, 100000, 400000};
    const int drags[] = {-100, 60};
    const int scriptMoves[] = {100, -600};
    const int spectrumCentres[] = {-300000, 500000};
    const int calibrationErrors[] = {145, -290};
    // Each kind with its weight; the server's steps come only with a remote
    // receiver, the calibration (a local receiver's) and the rate only with a local one.
    const std::vector<std::pair<Kind, int>> weights = {
        {Kind::Entry, 3},
        {Kind::Click, 3},
        {Kind::Step, 2},
        {Kind::Memory, 2},
        {Kind::Spot, 1},
        {Kind::Band, 1},
        {Kind::MiddleDrag, 1},
        {Kind::Transfer, 2},
        {Kind::Script, 2},
        {Kind::Mode, 2},
        {Kind::Width, 2},
        {Kind::Lock, 1},
        {Kind::On, 4},
        {Kind::Off, 3},
        {Kind::Rate, remote ? 0 : 1},
        {Kind::RefuseStart, 1},
        {Kind::MemoryStore, 2},
        {Kind::PlayButton, 5},
        {Kind::Feed, 4},
        {Kind::EndOfFile, 3},
        {Kind::RecordButton, 3},
        {Kind::Mp3Button, 2},
        {Kind::MeasureRecord, 3},
        {Kind::Live, 5},
        {Kind::RemoteCentre, remote ? 2 : 0},
        {Kind::SpectrumCentre, remote ? 2 : 0},
        {Kind::SessionEnds, remote ? 2 : 0},
        {Kind::SessionRefusal, remote ? 1 : 0},
        {Kind::StreamEnded, remote ? 1 : 0},
        {Kind::StreamRate, remote ? 2 : 0},
        {Kind::CalibrateOpen, remote ? 0 : 2},
        {Kind::CalibrateType, remote ? 0 : 2},
        {Kind::CalibrateOk, remote ? 0 : 2},
        {Kind::CalibrateCancel, remote ? 0 : 1},
        {Kind::Close, 1},
    };
    // Kinds with weight 0 never enter the bag, so a uniform draw from it picks each kind in
    // proportion to its weight. On a local receiver, for example, Rate is in once and RemoteCentre
    // not at all.
    std::vector<Kind> bag;
    for (const auto& [kind, weight] : weights)
        bag.insert(bag.end(), size_t(weight), kind);
    // What users often do next: use what a step set going (the blocks a
    // recording takes, the recording just made played back, a width changed
    // under a running recording...). Half of the steps after one of these are
    // drawn among them, of the kinds the receiver has.
    const std::map<Kind, std::vector<Kind>> followUps = {
        {Kind::On, {Kind::Live, Kind::RecordButton, Kind::MeasureRecord, Kind::Mp3Button}},
        {Kind::Mode, {Kind::On, Kind::MeasureRecord}},
        {Kind::RecordButton, {Kind::Live, Kind::PlayButton}},
        {Kind::MeasureRecord, {Kind::Live}},
        {Kind::Mp3Button, {Kind::Live, Kind::PlayButton}},
        {Kind::Live, {Kind::Live, Kind::PlayButton, Kind::Width, Kind::Rate, Kind::StreamRate}},
        {Kind::Width, {Kind::Live}},
        {Kind::Rate, {Kind::Live}},
        {Kind::StreamRate, {Kind::Live}},
        {Kind::PlayButton, {Kind::Feed, Kind::EndOfFile, Kind::MemoryStore}},
        {Kind::Feed, {Kind::Feed, Kind::EndOfFile}},
        {Kind::RefuseStart, {Kind::On}},
        {Kind::SessionEnds, {Kind::On}},
        {Kind::SessionRefusal, {Kind::On, Kind::Off, Kind::SessionEnds}},
        {Kind::SpectrumCentre, {Kind::MemoryStore, Kind::RecordButton}},
        {Kind::CalibrateOpen, {Kind::CalibrateType}},
        {Kind::CalibrateType, {Kind::CalibrateOk, Kind::CalibrateCancel}},
    };
    // After a step whose kind has follow-ups, pick(2) is drawn; on 0, the follow-ups are kept only
    // if they are in the bag, and one is chosen from those. StreamRate after Live is dropped on a
    // local receiver, and Rate is dropped on a remote one. Without follow-ups, or on 1, the draw
    // comes from the whole bag. The find check comes first, so no pick(2) is spent when there are
    // no follow-ups.
    const auto drawn = [&](const Step* previous) {
        const auto next = previous != nullptr ? followUps.find(previous->kind) : followUps.end();
        if (next != followUps.end() && pick(2) == 0) {
            std::vector<Kind> kinds;
            for (Kind kind : next->second)
                if (std::find(bag.begin(), bag.end(), kind) != bag.end())
                    kinds.push_back(kind);
            // If filtering left nothing, the step falls back to a draw from the whole bag.
            if (!kinds.empty())
                return kinds[size_t(pick(int(kinds.size())))];
        }
        return bag[size_t(pick(int(bag.size())))];
    };

    while (int(sequence.steps.size()) < length) {
        // A channel is drawn for every step, even for kinds that ignore it, so each step spends a
        // fixed draw here.
        Step step{drawn(sequence.steps.empty() ? nullptr : &sequence.steps.back())};
        step.channel = pick(2);
        switch (step.kind) {
        case Kind::Entry:
        case Kind::Click:
        case Kind::Memory:
        case Kind::Spot:
            step.value = offsets[pick(int(std::size(offsets)))];
            break;
        case Kind::Step:
            step.value = pick(2) == 0 ? -1 : 1;
            break;
        case Kind::Band:
            step.value = 1 + pick(3);
            break;
        case Kind::MiddleDrag:
            step.value = drags[pick(int(std::size(drags)))];
            break;
        case Kind::Transfer:
            step.value = pick(int(std::size(Transfers)));
            break;
        case Kind::Script:
            step.value = scriptMoves[pick(int(std::size(scriptMoves)))];
            break;
        case Kind::Mode:
            // RX A's measurement mode often, for its recordings.
            step.value = step.channel == 0 && pick(5) < 2 ? MeasurementMode : pick(MeasurementMode);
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
        case Kind::SpectrumCentre:
            step.value = spectrumCentres[pick(int(std::size(spectrumCentres)))];
            break;
        case Kind::Live:
            // A second of blocks one time in four, otherwise two fetches.
            step.value = pick(4) == 0 ? SecondOfBlocks : 2;
            break;
        case Kind::StreamRate:
            step.value = pick(2) == 0 ? LiveRate : ServerRate;
            break;
        case Kind::SessionRefusal:
            // Refusal two times in three, a reoffer one in three.
            step.value = pick(3) == 0 ? 0 : 1;
            break;
        case Kind::CalibrateType:
            step.value = calibrationErrors[pick(int(std::size(calibrationErrors)))];
            break;
        // Kinds without a value keep 0.
        default:
            break;
        }
        sequence.steps.push_back(step);
        // The Close step is kept and ends the sequence, so the result can be shorter than length
        // and then ends in Close. A length of 0 or less gives no steps.
        if (step.kind == Kind::Close)
            break;
    }
    return sequence;
}

} // namespace sequences
