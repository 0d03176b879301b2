// What the engine and the window promise whatever came before, read after
// each step from the engine, the panels, the board file and the recordings.
#include "SequenceWorld.h"

#include "RawRfHeaderReader.h"

#include "decoders/measure/Mesurement.h"
#include "decoders/measure/MesurementFileWriter.h"
#include "engine/Channelizer.h"
#include "engine/MultiSDR.h"
#include "engine/board/BoardSettings.h"
#include "engine/plugins/PluginManager.h"
#include "ui/panels/MainReceiver.h"
#include "ui/panels/SubReceiver.h"
#include "ui/plotter/CPlotter.h"
#include "ui/remoteui/RemoteSpectrumView.h"
#include "ui/scanner/SpectrumPlot.h"
#include "ui/scanner/SpectumScanner.h"
#include "ui/widgets/CFreqCtrl.h"
#include "ui/widgets/MesuresPlugin.h"
#include "ui/widgets/ModulationSelector.h"
#include "ui/widgets/zxPushButton.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <qwt_scale_div.h>

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace sequences {

namespace {

using Found = std::map<QString, QString>;

// Records a broken promise with what was seen, but only the first time that promise breaks. Later
// breaks of the same promise are dropped, so if channel 0 and channel 1 both break one promise,
// only channel 0's evidence is kept.
void expect(Found& found, bool holds, const char* promise, const QString& seen)
{
    if (!holds && found.count(promise) == 0)
        found[promise] = seen;
}

QString onOrOff(bool on)
{
    return on ? QStringLiteral("on") : QStringLiteral("off");
}

// The lowest and highest frequencies the entry takes: what it shows of values far beyond them.
std::pair<qint64, qint64> limitsOf(CFreqCtrl* entry)
{
    const qint64 shown = entry->getFrequency();
    // Each probe relies on the entry clamping what it shows to its own limits, so reading the
    // frequency straight after it gives the lowest or highest value the entry takes.
    entry->showFrequency(std::numeric_limits<qint64>::min() / 4);
    const qint64 low = entry->getFrequency();
    entry->showFrequency(std::numeric_limits<qint64>::max() / 4);
    const qint64 high = entry->getFrequency();
    // Puts back what the entry showed, so that probing leaves no trace. Without it the entry would
    // go on showing its upper limit, and the next step's check of the shown frequency would fail.
    entry->showFrequency(shown);
    return {low, high};
}

// The limits an entry with a 10 Hz resolution takes for a band.
std::pair<qint64, qint64> tenHertz(qint64 low, qint64 high)
{
    // Rounds each limit toward zero to a multiple of 10. For example, 1234567..7654329 becomes
    // 1234560..7654320, and a low of -15 becomes -10.
    return {low - low % 10, high - high % 10};
}

} // namespace

// Gathers the promises broken after a step: those the step itself recorded, then those read now.
// Each check adds a promise only if it is not already there, so the earliest evidence wins.
std::map<QString, QString> World::broken()
{
    // Works on a copy, so what the step recorded in stepBroke stays as it is.
    Found found = stepBroke;
    checkBoardFile(found);
    // Once the window is closed, only the board file is still read. The engine and panel checks
    // are skipped.
    if (isClosed)
        return found;
    const Band band = bandInForce();
    checkChannels(found, band);
    checkEntryLimits(found, band);
    checkControls(found);
    checkRuns(found);
    checkRemoteSpectrum(found);
    checkMixedFiles(found);
    return found;
}

void World::checkBoardFile(Found& found)
{
    // A write is seen as a change: it holds the live centre and the live
    // offsets in force (those a playback hands back, while one plays), and
    // each channel's mode, edges and squelch as the engine holds them.
    std::unique_ptr<QSettings> board = BoardSettings::open(hardware());
    const qint64 centre = BoardSettings::readCenter(*board);
    const auto stored = [&](int c, const char* key) {
        return board->value(BoardSettings::channelKey(c, key)).toString();
    };
    int offsets[2];
    QString modes[2];
    double settings[2][3]; // low and high edges, squelch
    const char* const settingKeys[3] = {BoardSettings::ChannelLowCut, BoardSettings::ChannelHighCut,
                                        BoardSettings::ChannelSquelch};
    // The file's state as one string. Comparing it with the last one seen is how a write is
    // detected, so a write that stores the same values as before goes unnoticed.
    QString now = QStringLiteral("centre %1").arg(centre);
    for (int c = 0; c < 2; ++c) {
        // A missing offset reads as 0, and a stored fraction is truncated toward zero.
        offsets[c] = int(board->value(BoardSettings::channelKey(c, BoardSettings::ChannelNco), 0).toDouble());
        modes[c] = stored(c, BoardSettings::ChannelMod);
        for (int k = 0; k < 3; ++k)
            settings[c][k] = stored(c, settingKeys[k]).toDouble();
        now += QStringLiteral(", channel %1 at %2 in %3 %4..%5 squelch %6")
                   .arg(c)
                   .arg(offsets[c])
                   .arg(modes[c])
                   .arg(settings[c][0])
                   .arg(settings[c][1])
                   .arg(settings[c][2]);
    }
    // Nothing changed since the last check, so nothing is judged. The summary is updated only when
    // it differs.
    if (now == boardBefore)
        return;
    boardBefore = now;
    int inForce[2];
    bool settingsHold = true;
    QString held;
    for (int c = 0; c < 2; ++c) {
        // During a playback the file must keep the live offsets saved before it, not the
        // playback's own.
        inForce[c] = playing ? liveOffsets[c] : engine->getRxOffset(c);
        Demodulator* mode = engine->currentDemodulator(c);
        const Channelizer* chain = engine->channelizer(c);
        const double heldSettings[3] = {double(chain->lowCut()), double(chain->highCut()),
                                        double(engine->multiSdr->getSquelchLevel(c))};
        // With no demodulator installed, the file's mode is taken as the one in force, so only the
        // edges and squelch can break this promise.
        const QString heldMode = mode != nullptr ? mode->getName() : modes[c];
        // A channel the file holds nothing of yet was never written.
        if (!board->contains(BoardSettings::channelKey(c, BoardSettings::ChannelMod)))
            continue;
        settingsHold = settingsHold && heldMode == modes[c];
        for (int k = 0; k < 3; ++k)
            settingsHold = settingsHold && std::abs(heldSettings[k] - settings[c][k]) < 0.01;
        held += QStringLiteral("; channel %1 in %2 %3..%4 squelch %5")
                    .arg(c)
                    .arg(heldMode)
                    .arg(heldSettings[0])
                    .arg(heldSettings[1])
                    .arg(heldSettings[2]);
    }
    // In remote use the file's centre is not compared with the live centre.
    const bool centreHolds = isRemote() || centre == liveCentre;
    expect(found, centreHolds && offsets[0] == inForce[0] && offsets[1] == inForce[1],
           "the board file holds the live centre and offsets in force at each write",
           QStringLiteral("%1; in force centre %2, offsets %3 and %4")
               .arg(now)
               .arg(liveCentre)
               .arg(inForce[0])
               .arg(inForce[1]));
    expect(found, settingsHold, "the board file holds each channel's mode, edges and squelch in force at each write",
           now + QStringLiteral("; in force") + held);
}

void World::checkChannels(Found& found, const Band& band)
{
    expect(found, engine->getRxCenterFreq() == band.centre, "the engine's centre is the band in force's",
           QStringLiteral("%1, the band's %2").arg(engine->getRxCenterFreq()).arg(band.centre));
    expect(found, engine->getSampleRate() == band.rate, "the rate read is the band in force's",
           QStringLiteral("%1, the band's %2").arg(engine->getSampleRate()).arg(band.rate));
    for (int c = 0; c < 2; ++c) {
        const int offset = engine->getRxOffset(c);
        const Channelizer* chain = engine->channelizer(c);
        expect(
            found, chain->inputRate() == band.rate, "each channel works at the rate in force",
            QStringLiteral("channel %1 at %2, the band's %3").arg(c).arg(chain->inputRate()).arg(band.rate));
        // For example, an input rate of 2000000 allows offsets from -1000000 to 1000000.
        expect(
            found, std::abs(offset) <= chain->inputRate() / 2,
            "each oscillator lies within half its channel's input rate",
            QStringLiteral("channel %1 at %2, its input at %3").arg(c).arg(offset).arg(chain->inputRate()));
        if (handedBack) {
            // The live offset is clamped to the band in force. For example, a live offset of
            // 900000 under a band rate of 1000000 is expected back as 500000.
            const int back = std::clamp(liveOffsets[c], -band.rate / 2, band.rate / 2);
            expect(found, offset == back, "a playback hands back the live offsets",
                   QStringLiteral("channel %1 at %2, before the playback %3").arg(c).arg(offset).arg(back));
        }
        if (movedOffsets) {
            // First of the pair is channel 0, second is channel 1.
            const int kept = c == 0 ? movedOffsets->first : movedOffsets->second;
            expect(found, offset == kept, "a server's report keeps the channels on their frequencies",
                   QStringLiteral("channel %1 at %2, on its frequency %3").arg(c).arg(offset).arg(kept));
        }
        const qint64 tuned = band.centre + offset;
        // The entry works in 10 Hz steps, while the display keeps the exact frequency. With centre
        // 100000000 and offset 12345, the entry must show 100012340 and the display 100012345.
        expect(found, entry(c)->getFrequency() == tuned - tuned % 10,
               "each entry shows the channel's frequency",
               QStringLiteral("channel %1 shows %2, the engine %3")
                   .arg(c)
                   .arg(entry(c)->getFrequency())
                   .arg(tuned));
        expect(found, display(c)->getDemodFreq() == tuned, "each display shows the channel's frequency",
               QStringLiteral("channel %1 shows %2, the engine %3")
                   .arg(c)
                   .arg(display(c)->getDemodFreq())
                   .arg(tuned));
        expect(found,
               display(c)->getLowCut() == int(chain->lowCut()) &&
                   display(c)->getHighCut() == int(chain->highCut()),
               "each display shows the channel's edges",
               QStringLiteral("channel %1 shows %2..%3, the engine %4..%5")
                   .arg(c)
                   .arg(display(c)->getLowCut())
                   .arg(display(c)->getHighCut())
                   .arg(chain->lowCut())
                   .arg(chain->highCut()));
        // Compares the entry's lock flag with the engine's lock of that channel.
        expect(found, entry(c)->isLocked() == engine->isChannelLocked(c),
               "each panel shows the channel's lock",
               QStringLiteral("channel %1 shows %2").arg(c).arg(entry(c)->isLocked()));
    }
    // Only RX A's display is held to the band; its span may be narrower than the rate, never
    // wider.
    const CPlotter* a = display(0);
    expect(found,
           a->getCenterFreq() == band.centre && qint64(a->getSampleRate()) == band.rate &&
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
    // The strip's axis is in MHz. A centre of 100000000 at rate 2000000 gives 99.0..101.0, with a
    // tolerance of 1e-6 MHz (1 Hz).
    const double bandLow = double(band.centre - band.rate / 2) / 1e6;
    const double bandHigh = double(band.centre + band.rate / 2) / 1e6;
    expect(found,
           std::abs(axis.lowerBound() - bandLow) < 1e-6 && std::abs(axis.upperBound() - bandHigh) < 1e-6,
           "RX A's scanner shows the band in force",
           QStringLiteral("%1..%2 MHz, the band %3..%4 MHz")
               .arg(axis.lowerBound(), 0, 'f', 6)
               .arg(axis.upperBound(), 0, 'f', 6)
               .arg(bandLow, 0, 'f', 6)
               .arg(bandHigh, 0, 'f', 6));
}

void World::checkEntryLimits(Found& found, const Band& band)
{
    // RX A's entry takes what RX A can reach: the receiver's centre range
    // widened by half the rate, or the recording's band while one plays.
    const int half = band.rate / 2;
    // While playing, RX A is held to the recording's band; live, its limits come from the
    // hardware's centre range plus half the rate on each side.
    const auto a = playing ? tenHertz(band.centre - half, band.centre + half)
                           : tenHertz(hardware()->getMin_HWRx_CenterFreq() - half,
                                      hardware()->getMax_HWRx_CenterFreq() + half);
    // RX B's entry is always held to the band in force, playing or not.
    const auto b = tenHertz(band.centre - half, band.centre + half);
    const std::pair<qint64, qint64> expected[2] = {a, b};
    for (int c = 0; c < 2; ++c) {
        // Probes by driving the entry out of range and then restoring it.
        const auto limits = limitsOf(entry(c));
        expect(found, limits == expected[c], "both entries' limits are the band in force",
               QStringLiteral("channel %1's entry takes %2..%3, the band %4..%5")
                   .arg(c)
                   .arg(limits.first)
                   .arg(limits.second)
                   .arg(expected[c].first)
                   .arg(expected[c].second));
    }
}

void World::checkControls(Found& found)
{
    // Every control shares one promise, so only the first mismatch among all the buttons and lamps
    // is reported.
    const auto control = [&](bool shown, bool held, const QString& what) {
        expect(found, shown == held, "the buttons and lamps match the engine",
               QStringLiteral("%1 shows %2, the engine %3").arg(what, onOrOff(shown), onOrOff(held)));
    };
    for (int c = 0; c < 2; ++c) {
        const QString rx = c == 0 ? QStringLiteral("RX A") : QStringLiteral("RX B");
        // The on/off button reads "Arret" while its channel is on.
        control(onOff(c)->text() == QLatin1String("Arret"), engine->channelOn[c], rx + "'s on/off button");
        QPushButton* lock = c == 0 ? window->lockControl() : window->receiverB()->getLockButton();
        // The lock button reads "UNLOCK" while its channel is locked.
        control(lock->text() == QLatin1String("UNLOCK"), engine->isChannelLocked(c), rx + "'s lock button");
        const ModulationSelector* modes = selector(c);
        const Demodulator* installed = engine->currentDemodulator(c);
        // Each mode lamp must be lit exactly when its demodulator is the one installed. If none is
        // installed, every lamp must be off.
        for (int i = 0; i < modes->modeCount(); ++i)
            control(modes->modeButton(i)->getState(), modes->demodulatorAt(i) == installed,
                    QStringLiteral("%1's %2 lamp").arg(rx, modes->demodulatorAt(i)->getName()));
    }
    control(window->recordControl()->getState(), engine->isRFRecording(), "the raw-RF record button");
    control(window->mp3Control()->getState(), engine->isMp3Recording(), "the MP3 button");
    control(window->playControl()->getState(), playing, "\"Lire RF\"");
    auto* plugin = static_cast<MesuresPlugin*>(PluginManager::instance()->findPlugin(MesuresPlugin::Name));
    control(plugin->isRecordOn(), isRecording(Measure), "the measurement record button");
}

void World::checkRuns(Found& found)
{
    for (int r = 0; r < RecorderCount; ++r) {
        const Run& run = runs[r];
        // Judges only runs that should already have ended but whose recorder is still recording.
        if (!runShouldHaveEnded(run) || !isRecording(Recorder(r)))
            continue;
        const char* const names[RecorderCount] = {"the raw-RF recording", "the MP3 recording",
                                                  "the measurement recording"};
        // The promise depends on where the run began. A run begun in a playback names that
        // playback's count, and one begun live names the current count.
        if (run.ofPlayback)
            expect(found, false, "a recording begun during a playback ends with it",
                   QStringLiteral("%1 of playback %2 runs on").arg(QLatin1String(names[r])).arg(run.playbacks));
        else
            expect(found, false, "a recording begun live ends when a playback takes the channels",
                   QStringLiteral("%1 begun live runs on into playback %2")
                       .arg(QLatin1String(names[r]))
                       .arg(playbacks));
    }
}

void World::checkRemoteSpectrum(Found& found)
{
    // The wide-band view is judged only in remote use, and only when it exists.
    RemoteSpectrumView* view = isRemote() ? spectrumView() : nullptr;
    if (view == nullptr)
        return;
    // The lines are the wide-band source's: drawn on its centre, whatever RX A,
    // the receiver's stream or a playback did since.
    const CPlotter* plot = view->plotter();
    expect(found, plot->getCenterFreq() == sourceCentre,
           "\"Remote Spectrum\" is drawn on the wide-band source's centre",
           QStringLiteral("drawn on %1, the source at %2").arg(plot->getCenterFreq()).arg(sourceCentre));
    // The steps never pan the view: once it has been shown, the pointer over
    // its middle is over the source's centre and reads it (within a column).
    if (!plot->isVisible() || plot->width() <= 0)
        return;
    const qint64 pointed = plot->freqFromX(plot->width() / 2);
    // The tolerance is one pixel column in Hz, at least 1. A span of 2000000 over 800 pixels
    // allows 2500 Hz; a span of 500 over 800 pixels gives 0, raised to 1.
    const qint64 column = std::max<qint64>(1, plot->getSpan() / plot->width());
    expect(found, std::abs(pointed - sourceCentre) <= column,
           "the pointer over \"Remote Spectrum\" reads the wide-band source's frequencies",
           QStringLiteral("the middle reads %1, the source's centre %2").arg(pointed).arg(sourceCentre));
}

} // namespace sequences
