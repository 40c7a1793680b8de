#include "FrequencyView/FreqViewStates.h"
#include "FrequencyView/FrequencyView.h"

namespace FreqViewStates {

bool FreqViewState::onLeftRelease(int, QPoint)
{
    return false;
}

bool FreqViewState::onLeftDoubleClick(int, QPoint)
{
    return false;
}

bool FreqViewState::onTimer(int)
{
    return false;
}

int FreqViewState::timeCoordinate(QPoint point) const
{
    return point.x();
}

void FreqViewState::startTranscribing()
{
    controller->setState(TranscribeToolIndex);
}

SliderLineRef FreqViewState::hitTest(int, QPoint)
{
    return SliderLineRef();
}

int32_t FreqViewState::snapFrameAtPixel(int coordinate) const
{
    return coordinate;
}

} // namespace FreqViewStates
