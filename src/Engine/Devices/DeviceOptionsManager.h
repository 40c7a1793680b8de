#pragma once
#include <QString>
#include <cstdint>

// The device options as far as the audio store reads them: the format used
// while a store has none of its own, and the base folder of recording temp
// files. The device lists and the rest of the record come with the devices.
class DeviceOptionsManager
{
public:
    DeviceOptionsManager();
    virtual ~DeviceOptionsManager();

    int32_t inputSamplingRate2 = 44100;
    int32_t inputBitDepthType = 0;    // 0 16-bit, 1 24-bit, 2 32-bit integer, 3 float
    int32_t inputChannelFormat3 = 0;  // channel format of recording, 0..5
    QString recordingTempFolder;      // the per-user temp folder + "TnTemp/"

    // True when the selected input is the tone-generator pseudo-device; the
    // store then records with the float policies.
    virtual bool isToneGeneratorInput() const { return toneGeneratorInput; }
    void setToneGeneratorInput(bool on) { toneGeneratorInput = on; }

private:
    bool toneGeneratorInput = false;
};
