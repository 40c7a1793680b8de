#include "Analysis/FreqViewMarker.h"
#include "Analysis/FreqViewModelInput.h"
#include <algorithm>
#include <climits>

namespace TimeRulerMarkers {

namespace {

int32_t clampToInt32(int64_t value)
{
    return static_cast<int32_t>(std::min<int64_t>(std::max<int64_t>(value, INT32_MIN), INT32_MAX));
}

} // namespace

FreqViewMarker::FreqViewMarker(FreqViewModelInput* model) : model(model)
{
}

int FreqViewMarker::setRange(FrameRange range, bool zoom)
{
    if (zoom) {
        range.normalize();
        return model->zoomToFrameRange(range);
    }
    model->setFrameRange(range);
    return range.start;
}

void FreqViewMarker::requestUpdate()
{
    model->invalidate(2);
}

FrameRange FreqViewMarker::columnsToFrames(const FrameRange& columns) const
{
    // Columns far into a long sound times a large hop leave the 32-bit
    // frame axis; the ends are held at its limits instead of wrapping.
    const int64_t hop = model->hopSize;
    return FrameRange(clampToInt32(int64_t(columns.start) * hop), clampToInt32(int64_t(columns.end) * hop));
}

FrameRange FreqViewMarker::getRange() const
{
    return columnsToFrames(model->visibleColumns);
}

FrameRange FreqViewMarker::getSecondaryRange() const
{
    return columnsToFrames(model->requestedColumns);
}

void FreqViewMarker::centerOn(int32_t frame, int32_t halfSpan)
{
    model->zoomAroundFrame(frame, halfSpan);
}

} // namespace TimeRulerMarkers
