/*
 * Keeps one replaceable maker per input kind and has create pick between them at each call, so a
 * later setMakers affects only recorders made afterwards.
 */
#include "Devices/AudioDevices.h"
#include "Devices/DeviceOptionsManager.h"

namespace RecorderFactory
{
namespace
{
Maker& soundCardMaker()
{
    static Maker maker;
    return maker;
}

Maker& toneGeneratorMaker()
{
    static Maker maker;
    return maker;
}
}

void setMakers(Maker soundCardRecorder, Maker toneGeneratorRecorder)
{
    soundCardMaker() = std::move(soundCardRecorder);
    toneGeneratorMaker() = std::move(toneGeneratorRecorder);
}

std::unique_ptr<RecorderBase> create(DeviceOptionsManager& deviceOptions, Options::QuillonOptions& options)
{
    const Maker& maker = deviceOptions.isToneGeneratorInput() ? toneGeneratorMaker() : soundCardMaker();
    std::unique_ptr<RecorderBase> recorder;
    if (maker)
        recorder = maker(deviceOptions, options);
    // Covers both an empty maker and one that returned null, so callers never receive null.
    if (!recorder)
        recorder = std::make_unique<NullRecorder>();
    return recorder;
}
}
