#include "engine/audio/AudioDevices.h"

#include "engine/audio/SoundSystem.h"

#include <QAudioDeviceInfo>

namespace {

QStringList deviceNames(QAudio::Mode mode)
{
    QStringList names;
    // Qt's sound system is first used on its own thread, never on the window's; the
    // list is empty when it does not answer.
    if (!SoundSystem::ready(SoundSystem::kFirstAnswerBoundMs))
        return names;
    for (const QAudioDeviceInfo& device : QAudioDeviceInfo::availableDevices(mode))
        names.append(device.deviceName());
    return names;
}

} // namespace

AudioDevices* AudioDevices::instance()
{
    static AudioDevices devices;
    return &devices;
}

AudioDevices::AudioDevices()
    : m_inputNames(deviceNames(QAudio::AudioInput)), m_outputNames(deviceNames(QAudio::AudioOutput))
{
}
