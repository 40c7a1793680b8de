#include "Analysis/ViewListeners.h"
#include "Analysis/FreqViewModelInput.h"
#include "Analysis/WaveViewModelInput.h"
#include "Platform/DpiScale.h"
#include <cmath>

// The constructor is FileSession.cpp's: it reads the session. Everything the
// vtable names stays here, in the layer of the manager that lists the views.

RangedViewBase::~RangedViewBase() = default;

bool RangedViewBase::isNearFrameEdge(int32_t coordinate, const FrameRange& selection, const LinearMapping& mapping,
                                     int32_t tolerance)
{
    // The edge pixel is truncated, not rounded, and the distance must stay
    // below the tolerance: a point exactly tolerance pixels away is not near.
    const auto near = [&](int32_t frame) {
        return std::fabs(coordinate - std::trunc(mapping.map(frame))) < tolerance;
    };
    return near(selection.start) || near(selection.end);
}

bool RangedViewBase::isNearSelectionEdge(const QPoint& point) const
{
    if (!selectionModel)
        return false;
    const int32_t tolerance = static_cast<int32_t>(std::lrint(DpiScale::instance()->scaleX(4) + 1e-11));
    const int32_t coordinate = isTimeHorizontal() ? point.x() : point.y();
    return isNearFrameEdge(coordinate, selectionModel->getSelection(), getTimeMapping(), tolerance);
}

LinearMapping RangedViewBase::getTimeMapping() const
{
    return timeModel ? timeModel->frameToPixel : LinearMapping();
}
