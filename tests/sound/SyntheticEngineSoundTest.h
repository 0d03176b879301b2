#pragma once

#include "tests/e2e/EngineHarness.h"

#include "MonitoredSoundTest.h"
#include "SoundCapture.h"

#include "engine/audio/AudioOutput.h"

#include <gtest/gtest.h>

// The synthetic receiver through the whole engine into the default null sink,
// whose monitor the suite records. Derived fixtures that add to SetUp call this
// one first and return on its fatal failures.
class SyntheticEngineSoundTest : public MonitoredSoundTest
{
protected:
    void SetUp() override
    {
        MonitoredSoundTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(h.loaded) << "the synthetic driver did not load";
        ASSERT_EQ(h.engine->audioOutput->deviceName(), QString(SoundCapture::kDefaultSink));
    }

    e2e::EngineHarness h{QString()};
};
