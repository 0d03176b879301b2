// Sequences of user, server, player and script actions on the window and its
// engine, made from a seed and each run on a fresh window over a local board
// or a remote receiver of the fake server (the program's own receiver, with
// its stream thread, its pace of the server's reports and its tune requests),
// with a recording of its own shape or one the program just made, checked
// after every step (once each panel that is on has repainted) against what the
// engine and the window promise whatever came before: the channels work in the
// band in force (the live receiver's, or the recording's while one plays), the
// panels, their entries' limits, buttons and lamps show what the engine holds,
// a playback hands back the live offsets it found, the live centre moves only
// by a live tuning step or the server's own stream (never by the remote
// spectrum's source), the frequency error is measured on live reception only,
// the board file holds live values and each channel's mode, edges and squelch
// at each write, a recording begun live ends when a playback takes the
// channels and one begun in a playback with it, each recording is named and
// titled after what it recorded and its elapsed time is what it recorded,
// every memory stored is listed again, every notice shown is true and each
// one due is shown once, a server that ends or refuses its session is still
// listened to (told once until a session has run), and after the session ended
// the next channel switched on asks for it again and, offered, brings it back.
// A sequence that breaks a promise is shrunk to the
// shortest one that still breaks it, which the failure lists.
//
// TARNX_SEQUENCE_SEED and TARNX_SEQUENCE_COUNT run other and more sequences
// (scripts/sequence-soak.sh).
#include "sequences/SequenceShrinker.h"
#include "sequences/SequenceWorld.h"

#include "engine/plugins/PluginManager.h"
#include "ui/widgets/MesuresPlugin.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>

namespace {

using namespace sequences;

const QString EngineFollows = QStringLiteral("the engine follows the step");

// The promises the sequence breaks, each with the step and what was seen; with
// only, the run ends once that promise is broken.
std::map<QString, QString> run(const Sequence& sequence, const QString& only = QString())
{
    std::map<QString, QString> found;
    World world(sequence.receiver, sequence.recording);
    const auto note = [&found](const std::map<QString, QString>& now, size_t step) {
        for (const auto& [promise, seen] : now)
            if (found.count(promise) == 0)
                found[promise] = QStringLiteral("after step %1: %2").arg(step).arg(seen);
    };
    note(world.broken(), 0);
    for (size_t i = 0; i < sequence.steps.size() && !world.closed(); ++i) {
        if (!only.isEmpty() && found.count(only) > 0)
            break;
        QString failure;
        if (!world.act(sequence.steps[i], &failure)) {
            found[EngineFollows] = QStringLiteral("step %1: %2").arg(i + 1).arg(failure);
            break;
        }
        note(world.broken(), i + 1);
    }
    return found;
}

Sequence shrink(const Sequence& sequence, const QString& promise)
{
    Sequence shortest = sequence;
    shortest.steps = shrinkSequence<Step>(sequence.steps, [&](const std::vector<Step>& steps) {
        Sequence shorter = sequence;
        shorter.steps = steps;
        return run(shorter, promise).count(promise) > 0;
    });
    return shortest;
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
    // The measurement mode's plug-in, registered as the start-up does before
    // the engine's recorders first reach the plug-in manager.
    MesuresPlugin::registerBuiltIn();
    ASSERT_NE(PluginManager::instance()->findPlugin(MesuresPlugin::Name), nullptr);

    const uint32_t seed = uint32_t(fromEnvironment("TARNX_SEQUENCE_SEED", 1103));
    const int count = fromEnvironment("TARNX_SEQUENCE_COUNT", 8);
    constexpr int Length = 16;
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
            ADD_FAILURE() << qPrintable(promise) << " (seed " << seed << ", sequence " << n + 1
                          << "): " << qPrintable(again.count(promise) ? again.at(promise) : seen) << "\n"
                          << qPrintable(describe(shortest));
        }
    }
}

} // namespace
