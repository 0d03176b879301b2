#pragma once

#include "tests/fixtures/fakeserver/FrameBuilder.h"
#include "tests/fixtures/fakeserver/SessionMessages.h"
#include "tests/hardware/RemoteTestServer.h"

#include "TempWorkDir.h"
#include "WaitFor.h"
#include "engine/Controller.h"
#include "hardware/RemoteReceiverHardware.h"
#include "srvlib/SrvRegistry.h"

#include <gtest/gtest.h>

// A session stream that runs: held open after its first message, a keep-alive.
inline fakeserver::StreamScript runningSession()
{
    fakeserver::StreamScript held;
    held.pieces = {fakeserver::sessionFrame(fakeserver::aliveMessage())};
    held.holdOpen = true;
    return held;
}

// An engine (no sound device) whose receiver is a stream of the fake server,
// with the session stream held open so the test can push session traffic
// (a session that runs: its first message, a keep-alive, has come).
// Derived fixtures script their other replies, then call attachEngine().
class RemoteSessionEngine : public ::testing::Test
{
protected:
    RemoteSessionEngine() = default;
    // The receiver's two gain stages get these names.
    explicit RemoteSessionEngine(const std::pair<std::string, std::string>& stageNames)
        : server(1, 48000, stageNames)
    {
    }

    void attachEngine()
    {
        server.peer.setStream("sessions/datas", runningSession());
        engine.setReceiverHardware(&receiver);
        ASSERT_TRUE(server.peer.waitForOpenStream("sessions/datas", kWaitBoundMs));
    }

    void TearDown() override { engine.shutdown(); }

    TempWorkDir work;
    RemoteTestServer server;
    SrvServer* srv = server.connect("ALICE");
    RemoteReceiverHardware receiver{server.stream(server.streamUids[0])};
    Controller engine{QStringLiteral("no such sound device")};
};
