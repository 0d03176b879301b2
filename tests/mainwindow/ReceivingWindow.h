#pragma once

#include "ControllerTestReceiver.h"
#include "EmptyBookmarks.h"
#include "LocalServers.h"
#include "TempWorkDir.h"
#include "core/ProgramSettings.h"
#include "engine/Controller.h"
#include "engine/board/BoardSettings.h"
#include "mainwindow/FrontPanel.h"
#include "ui/panels/MainReceiver.h"

#include <QPushButton>
#include <gtest/gtest.h>

#include <memory>

// The window attached to an engine whose receiver delivers, in real time, a
// tone 20 kHz above its centre (145 MHz), so that the channels receive.
class ReceivingWindow : public ::testing::Test
{
protected:
    static constexpr qint64 Centre = 145000000;

    void SetUp() override
    {
        keepServersLocal(*ProgramSettings::open());
        BoardSettings::open(&receiver)->setValue(BoardSettings::KeyCenter, Centre);
        engine->setReceiverHardware(&receiver);
        window = std::make_unique<FrontPanel>();
        window->setController(engine.get());
    }

    // RX A on with its panel's demodulator: the engine receives and the
    // mixing thread makes sound.
    void receive()
    {
        window->receiverA()->SLOT_userSetOnOff();
        ASSERT_TRUE(engine->channelOn[0].load());
    }

    QPushButton* rxAButton() const { return window->receiverA()->getOnOffButton(); }

    EmptyBookmarks bookmarks;
    TempWorkDir dir;
    ControllerTestReceiver receiver;
    std::unique_ptr<Controller> engine = std::make_unique<Controller>(QStringLiteral("no such sound device"));
    // Goes first: its end stops the engine's threads.
    std::unique_ptr<FrontPanel> window;
};
