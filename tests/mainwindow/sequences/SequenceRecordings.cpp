// What the recordings the program made and the notices it showed must say:
// each recording named after what it recorded, its elapsed time as long as
// what it holds, and each notice true of what happened.
#include "SequenceWorld.h"

#include "RawRfHeaderReader.h"

#include "decoders/measure/Mesurement.h"
#include "decoders/measure/MesurementFileWriter.h"
#include "engine/plugins/CounterPlugin.h"
#include "engine/plugins/PluginManager.h"
#include "ui/widgets/MesuresPlugin.h"

#include <QFile>
#include <QRegularExpression>

#include <cmath>

namespace sequences {

namespace {

using Found = std::map<QString, QString>;

const char* const Patterns[] = {"RX_*.orvex", "RX_*.mp3", "RX_*.zxmsr"};

QByteArray contents(const QString& name)
{
    QFile file(QStringLiteral("record/") + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The block headers of a raw-RF or measurement recording (samples of
// sampleBytes each), up to the first one the file does not hold whole.
std::vector<RfBlockHeader> blocksOf(const QByteArray& bytes, int sampleBytes)
{
    std::vector<RfBlockHeader> blocks;
    for (qint64 at = 0; at + RfFormat::HeaderSize <= bytes.size();) {
        const RfBlockHeader header = RawRfHeaderReader::read(bytes.constData() + at);
        at += RfFormat::HeaderSize + qint64(header.sample_count) * sampleBytes;
        if (header.sample_count <= 0 || at > bytes.size())
            break;
        blocks.push_back(header);
    }
    return blocks;
}

// "hh:mm:ss" as seconds.
int secondsShown(const QString& shown)
{
    const QStringList parts = shown.split(':');
    if (parts.size() != 3)
        return -1;
    return parts[0].toInt() * 3600 + parts[1].toInt() * 60 + parts[2].toInt();
}

// Whole seconds of a recording, each stretch at its own rate: what a display
// truncating the sum may show (either side of a whole second the sum lands on).
bool sameSeconds(int shown, double seconds)
{
    return shown == int(std::floor(seconds + 1e-6)) || shown == int(std::floor(seconds - 1e-6));
}

// The title of an MP3 file's ID3 tag (version 1, at its end, as the recorder writes it).
QString mp3Title(const QByteArray& bytes)
{
    if (bytes.size() < 128 || bytes.mid(bytes.size() - 128, 3) != "TAG")
        return {};
    return QString::fromLatin1(bytes.mid(bytes.size() - 125, 30)).remove(QChar('\0')).trimmed();
}

} // namespace

void World::noteRecorders()
{
    // The last elapsed times the recorders that ended sent reach their displays.
    QCoreApplication::sendPostedEvents();
    for (int r = 0; r < RecorderCount; ++r) {
        const bool recording = isRecording(Recorder(r));
        if (recording && !runs[r].active) {
            Run& run = runs[r];
            run = Run{};
            run.active = true;
            run.ofPlayback = playing;
            run.playbacks = playbacks;
            run.filesBefore = recordings(QLatin1String(Patterns[r]));
            run.frequency = engine->getRxCenterFreq() + engine->getRxOffset(0);
            run.signalBefore = signalSeconds;
            run.shownBefore = elapsedShown(Recorder(r));
        } else if (!recording && runs[r].active) {
            judgeEndedRun(Recorder(r), runs[r]);
            runs[r] = Run{};
        }
    }
    if (runs[Mp3].active)
        runs[RawRf].counterShared = true;
    for (Recorder recorder : {RawRf, Measure})
        if (runs[recorder].active)
            judgeRunningTime(recorder, runs[recorder]);
    for (const QString& name : recordings(QLatin1String(Patterns[RawRf])))
        if (!programRecordings.contains(name))
            programRecordings << name;
}

QString World::elapsedShown(Recorder recorder)
{
    OrvexPlugin* plugin =
        PluginManager::instance()->findPlugin(recorder == Measure ? MesuresPlugin::Name : QStringLiteral("counter"));
    if (recorder == Measure)
        return static_cast<MesuresPlugin*>(plugin)->displayedTime();
    return static_cast<CounterPlugin*>(plugin)->displayed();
}

void World::judgeRunningTime(Recorder recorder, Run& run)
{
    if (recorder == RawRf && run.counterShared)
        return;
    // Its own times only: the display shows the last run's until its first.
    const QString text = elapsedShown(recorder);
    if (run.shown < 0 && text == run.shownBefore)
        return;
    const int shown = secondsShown(text);
    const double given = signalSeconds - run.signalBefore;
    if (shown < run.shown || shown > int(std::floor(given + 1e-6)))
        stepBroke[QStringLiteral("each recording's elapsed time is what it recorded")] =
            QStringLiteral("%1 shows %2 (%3 s before), %4 s of signal given since it began")
                .arg(QLatin1String(recorder == RawRf ? "the raw-RF recording" : "the measurement recording"), text)
                .arg(run.shown)
                .arg(given, 0, 'f', 3);
    run.shown = shown;
}

void World::judgeEndedRun(Recorder recorder, const Run& run)
{
    const QString megahertz = QStringLiteral("(\\d+\\.\\d{3})");
    const QString stamp = QStringLiteral("_\\d{8}_\\d{6}(-\\d+)?");
    const QRegularExpression names[RecorderCount] = {
        QRegularExpression("^RX_" + megahertz + stamp + "\\.orvex$"),
        QRegularExpression("^RX_" + megahertz + stamp + "\\.mp3$"),
        QRegularExpression("^RX_" + megahertz + stamp + "(_\\d+)?\\.zxmsr$"),
    };
    const auto mhz = [](double hz) { return QString::number(hz / 1e6, 'f', 3); };
    for (const QString& name : recordings(QLatin1String(Patterns[recorder]))) {
        if (run.filesBefore.contains(name))
            continue;
        const QByteArray bytes = contents(name);
        const QRegularExpressionMatch match = names[recorder].match(name);
        QString recorded; // the frequency the name must give
        if (recorder == Mp3) {
            recorded = mhz(double(run.frequency));
            const QString title = mp3Title(bytes);
            if (title != recorded)
                stepBroke[QStringLiteral("each recording is named and titled after what it recorded")] =
                    QStringLiteral("%1 titled \"%2\", RX A at %3 MHz").arg(name, title, recorded);
        } else {
            const std::vector<RfBlockHeader> blocks =
                blocksOf(bytes, recorder == RawRf ? RfFormat::BytesPerSample : 8);
            if (blocks.empty())
                continue;
            recorded = mhz(blocks.front().hw_center);
            // The elapsed time shown at the end: each block at its own rate
            // (a measurement block's header holds twice its rate).
            double seconds = 0;
            for (const RfBlockHeader& block : blocks)
                seconds += block.sample_count /
                           double(recorder == RawRf ? block.rx_samplerate : block.ddc_outrate / 2);
            const QString shown = recorder == RawRf && run.counterShared ? QString() : elapsedShown(recorder);
            if (!shown.isEmpty() && !sameSeconds(secondsShown(shown), seconds))
                stepBroke[QStringLiteral("each recording's elapsed time is what it recorded")] =
                    QStringLiteral("%1 ended showing %2, it holds %3 s in %4 blocks")
                        .arg(name, shown)
                        .arg(seconds, 0, 'f', 3)
                        .arg(blocks.size());
        }
        if (!match.hasMatch() || match.captured(1) != recorded)
            stepBroke[QStringLiteral("each recording is named and titled after what it recorded")] =
                QStringLiteral("%1, recorded at %2 MHz").arg(name, recorded);
    }
}

void World::judgeNotices()
{
    // Each notice shown is one the step may show; each it must show was shown once.
    std::vector<int> shown(notices.size(), 0);
    QStringList texts;
    texts.swap(readInDialogs);
    const std::vector<ModalResponder::Seen>& seen = answers.seen();
    for (; noticesRead < seen.size(); ++noticesRead)
        if (seen[noticesRead].kind == QLatin1String("message"))
            texts << seen[noticesRead].text;
    for (const QString& text : texts) {
        bool explained = false;
        for (size_t n = 0; n < notices.size() && !explained; ++n) {
            if (text.contains(notices[n].says)) {
                ++shown[n];
                explained = true;
            }
        }
        if (!explained)
            stepBroke[QStringLiteral("every notice shown is true")] = QStringLiteral("\"%1\"").arg(text);
    }
    for (size_t n = 0; n < notices.size(); ++n)
        if (notices[n].required && shown[n] != 1)
            stepBroke[notices[n].promise] =
                QStringLiteral("a notice saying \"%1\" shown %2 times").arg(notices[n].says).arg(shown[n]);
    // The measurement plug-in tells its problems in its panel.
    auto* plugin = static_cast<MesuresPlugin*>(PluginManager::instance()->findPlugin(MesuresPlugin::Name));
    const QString problem = plugin->errorText();
    if (problem != measurementProblem && !problem.isEmpty())
        stepBroke[QStringLiteral("every notice shown is true")] =
            QStringLiteral("the measurement panel: \"%1\"").arg(problem);
    measurementProblem = problem;
}

void World::checkMixedFiles(Found& found)
{
    // The measurement files that hold both live and replayed blocks of the
    // test's recordings, told apart by their rates (a recording's rates are
    // never live ones).
    QStringList mixed;
    for (const QString& name : recordings(QLatin1String(Patterns[Measure]))) {
        bool live = false;
        bool replayed = false;
        for (const RfBlockHeader& block : blocksOf(contents(name), 8))
            (isRecordedRate(int(block.rx_samplerate)) ? replayed : live) = true;
        if (live && replayed)
            mixed << name;
    }
    if (!mixed.isEmpty() && found.count(QStringLiteral("no file mixes live and replayed blocks")) == 0)
        found[QStringLiteral("no file mixes live and replayed blocks")] =
            QStringLiteral("%1 holds both").arg(mixed.join(QStringLiteral(", ")));
}

} // namespace sequences
