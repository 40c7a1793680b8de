#pragma once
// Pieces of the engine tests that hand the engine a stand-in device list.
#include "Devices/PortAudioSystem.h"
#include <QByteArray>
#include <QString>

namespace DeviceListTestSupport
{
// A stereo 44.1 kHz device as PortAudio's device list reports it.
inline PortAudioSystem::DeviceInfo stereoDevice(int index, int type, const QByteArray& host, const QByteArray& name)
{
    PortAudioSystem::DeviceInfo info;
    info.index = index;
    info.hostApiType = type;
    info.hostApiName = host;
    info.rawName = name;
    info.name = QString::fromUtf8(name);
    info.maxInputChannels = 2;
    info.maxOutputChannels = 2;
    info.defaultSampleRate = 44100.0;
    return info;
}
}  // namespace DeviceListTestSupport
