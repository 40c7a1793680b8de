#pragma once
#include <cstdint>

// The time range of a session window's wave view, as far as the settings use
// it.
class WaveViewModelInput
{
public:
    virtual ~WaveViewModelInput() = default;

    virtual int32_t getCursorFrame() const = 0;
};
