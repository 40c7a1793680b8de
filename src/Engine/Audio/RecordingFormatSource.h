#pragma once
#include <cstdint>

// What the store reads of the device options: the input format that new
// recordings, and placeholders for files not yet decoded, take when no
// format is given. The device options implement it; the store never sees
// the devices themselves.
class RecordingFormatSource
{
public:
    // Hz.
    virtual int32_t getInputSamplingRate() const = 0;
    // 0 16-bit, 1 24-bit, 2 32-bit integer, 3 float.
    virtual int32_t getInputBitDepthType() const = 0;
    // Channel format code 0..5.
    virtual int32_t getInputChannelFormat() const = 0;
    // Whether recordings come from the tone generator (32-bit float).
    virtual bool isToneGeneratorInput() const = 0;

protected:
    ~RecordingFormatSource() = default;
};
