#include "Axes/FreqViewTimeScale.h"
#include "Analysis/FreqViewModelInput.h"
#include "Analysis/TimeRulerEventManager.h"
#include "Sessions/FileSession.h"

namespace {

// Only the spectrogram (the session's primary frequency axis) has a time
// axis; the painter draws no logarithmic time axis with it anyway.
constexpr int spectrogramAxis = 0;

} // namespace

FreqViewTimeScale::FreqViewTimeScale(FileSession* session, RangedViewBase* view, MultiOpenGLWindow* parent, int id)
    : TimeScaleBase(session, &session->getLinLogConverter(spectrogramAxis), view, parent, id)
{
    session->getTimeRulerEventManager()->addFreqViewRangeListener(this);
}

FreqViewTimeScale::~FreqViewTimeScale()
{
    session->getTimeRulerEventManager()->removeFreqViewRangeListener(this);
}

void FreqViewTimeScale::onRangeShown(const FrameRange&, const TimeRange& seconds)
{
    if (dragging && secondsPerFrame != 0.0)
        return;
    rangeFrom = seconds.start;
    rangeTo = seconds.end;
    const FreqViewModelInput* model = session->getFreqViewModelInput();
    axisLength = model->visibleColumns.length();
    readSelection();
    placePointer(model->cursorPixel);
    update();
}
