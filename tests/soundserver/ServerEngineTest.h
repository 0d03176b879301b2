#pragma once

#include "engine/Controller.h"
#include "engine/demod/AMDemodulator.h"

#include "ControllerTestReceiver.h"
#include "PrivateSoundServer.h"
#include "TempWorkDir.h"
#include "WindowThread.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

// The engine on the test receiver, a carrier modulated by a 1 kHz tone, heard on RX A
// through an AM demodulator, playing into the PulseAudio server of this test program
// (PrivateSoundServer, started before any test and set back to one null sink, the
// default, before each). The test drives it from the window's thread through window,
// which times what the program holds that thread for.
class ServerEngineTest : public ::testing::Test
{
public:
    static PrivateSoundServer& server();
    WindowThread window;

protected:
    static constexpr int kCarrierHz = 2000;

    void SetUp() override;
    void TearDown() override;
    // The receiver at rate, the engine on it (its device chosen: the server's default,
    // when a server answers), RX A's demodulator (and RX B's when both) on the carrier.
    void startEngine(int rate, bool bothChannels = false, bool serverAnswers = true);
    // "Marche" on the channels, from the window's thread.
    void turnOn();
    // Records the default sink's monitor until it has played the tone without a break
    // for a while; false when it has not within the bound. firstSoundMs: how long after
    // the call the first sound came.
    bool toneHeardOnTheDefaultSink(qint64* firstSoundMs = nullptr);
    // Serves the window until the program has a stream on the server (on), or none,
    // asking the server five times a second; false when not within the bound.
    bool serveUntilProgramStream(bool on);
    // The receiver blocks RX A's display window has shown.
    int displayedBlocks() const;
    // Lines of the program's log that hold text.
    static int logLines(const QString& text);

    TempWorkDir dir;
    std::unique_ptr<ControllerTestReceiver> receiver;
    AMDemodulator am[2];
    std::unique_ptr<Controller> engine;
    int channels = 1;
};
