#pragma once
#include "Util/FrameRange.h"
#include <cstdint>

// The time range of a session's frequency views, as far as the settings use
// it: what is visible and the zoom to a frame range.
class FreqViewModelInput
{
public:
    virtual ~FreqViewModelInput() = default;

    virtual double getSecondsPerFrame() const = 0;
    // Start and end of the visible range in seconds.
    virtual double getVisibleStartTime() const = 0;
    virtual double getVisibleEndTime() const = 0;
    // The width (in frames) and hop of the range the analyzer display mode
    // would show for the wanted number of frames.
    virtual void chooseRange(int32_t numFrames, int32_t& width, int32_t& hop) const = 0;
    // Shows the frame range with the hop and width the display mode chooses
    // for it; returns the first visible frame.
    virtual int32_t zoomToFrameRange(const FrameRange& range) = 0;
};
