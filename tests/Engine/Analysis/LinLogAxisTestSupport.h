#pragma once
// The frequency axis the converter and resampler tests build.
#include "Analysis/LinLogConverter.h"

namespace LinLogAxisTestSupport {

// An axis of the given scale mode over min .. max Hz on extent pixels.
inline LinLogConverter makeAxis(int mode, double min, double max, double extent = 100.0)
{
    LinLogConverter axis;
    axis.setScaleMode(mode, false);
    axis.setPixelExtent(extent);
    axis.setRange(min, max, false);
    return axis;
}

}  // namespace LinLogAxisTestSupport
