#include "Axes/WaveformTimeScales.h"
#include "Analysis/FreqViewModelInput.h"
#include "Analysis/RangeModel.h"
#include "Analysis/TimeRulerEventManager.h"
#include "Analysis/WaveViewModelInput.h"
#include "Engine/AppEngine.h"
#include "Sessions/FileSession.h"
#include "Sessions/FileSessionViewData.h"
#include "Util/Rounding.h"

namespace {

// Both time axes hand the session's primary frequency axis to the frame.
constexpr int primaryAxis = 0;

// The seconds of the first and the last column of a wave-view output, with
// the seconds per frame of the session's main wave-view output.
TimeRange columnSeconds(const FileSession& session, const WaveViewModelOutput& output)
{
    const double spf = session.getViewData()->getWaveViewModelOutput().secondsPerFrame;
    const double fpc = output.framesPerColumn;
    return TimeRange(roundToInt32(output.range.start * fpc) * spf, roundToInt32(output.range.end * fpc) * spf);
}

} // namespace

// ---------------------------------------------------------------- WaveViewTimeScale

WaveViewTimeScale::WaveViewTimeScale(FileSession* session, RangedViewBase* view, MultiOpenGLWindow* parent, int id)
    : TimeScaleBase(session, &session->getLinLogConverter(primaryAxis), view, parent, id)
{
    session->getTimeRulerEventManager()->addWaveViewRangeListener(this);
    readRange();
    update();
}

WaveViewTimeScale::~WaveViewTimeScale()
{
    session->getTimeRulerEventManager()->removeWaveViewRangeListener(this);
}

void WaveViewTimeScale::readRange()
{
    const TimeRange seconds = columnSeconds(*session, *session->getLinkedWaveViewModelOutput());
    rangeFrom = seconds.start;
    rangeTo = seconds.end;
}

void WaveViewTimeScale::resized(int width, int height)
{
    TimeScaleBase::resized(width, height);
    session->getLinkedWaveViewModelInput()->setPixelWidth(width);
}

void WaveViewTimeScale::onTimeRangeShown(const TimeRange&)
{
    // The seconds handed over are the same columns converted with the
    // linked input's own seconds per frame, which no sample rate ever
    // reaches (it keeps its default); the main output's is the file's.
    readRange();
    update();
}

void WaveViewTimeScale::onWaveRangeChanged()
{
    readRange();
    update();
}

// ---------------------------------------------------------------- TimeRulerTimeScale

TimeRulerTimeScale::TimeRulerTimeScale(FileSession* session, RangedViewBase* view, MultiOpenGLWindow* parent, int id)
    : TimeScaleBase(session, &session->getLinLogConverter(primaryAxis), view, parent, id)
{
    session->getTimeRulerEventManager()->addTimeRulerListener(this);
}

TimeRulerTimeScale::~TimeRulerTimeScale()
{
    session->getTimeRulerEventManager()->removeTimeRulerListener(this);
}

void TimeRulerTimeScale::readRange()
{
    const TimeRange seconds = columnSeconds(*session, *session->getWaveViewModelOutput());
    rangeFrom = seconds.start;
    rangeTo = seconds.end;
}

void TimeRulerTimeScale::onFullUpdate()
{
    readRange();
    update();
}

void TimeRulerTimeScale::onPartialUpdate()
{
    readRange();
    update();
}

void TimeRulerTimeScale::onCursorMoved(int32_t, int32_t cursorFrame)
{
    // The pixel the manager passes is the frequency views'; the ruler shows
    // a range of its own, so the frame is placed on this axis's mapping.
    const WaveViewModelInput* wave = session->getWaveViewModelInput();
    pointerPos = cursorFrame >= 0 ? pixelOf(cursorFrame * wave->secondsPerFrame) : -1;
    update();
}

void TimeRulerTimeScale::paint(QPainter& p)
{
    axisLength = session->getWaveViewModelOutput()->columnCount;
    TimeScaleBase::paint(p);
}

void TimeRulerTimeScale::shiftVisibleRange(int32_t frames)
{
    WaveViewModelInput* wave = session->getWaveViewModelInput();
    FrameRange range = wave->visibleFrames;
    range.shift(frames);
    wave->setVisibleRangeClamped(range);
    if (AppEngine* handle = engine())
        handle->updateViewsIfIdle();
}

void TimeRulerTimeScale::dragTo(int, double startFrame, int pos)
{
    const double spf = session->getWaveViewModelInput()->secondsPerFrame;
    shiftVisibleRange(roundToInt32(startFrame - secondsToFrame(valueAt(pos), spf)));
}

void TimeRulerTimeScale::autoScroll(int step)
{
    const int s = clampScrollStep(step);
    const WaveViewModelInput* wave = session->getWaveViewModelInput();
    const double spf = wave->secondsPerFrame;
    const int32_t frames = spf > 0.0 ? roundToInt32(s * mapping.inverseFactor / spf) : 0;
    // No scrolling on past the end of the file; backwards always.
    if (wave->visibleFrames.end < session->getFreqViewModelInput()->totalFrames || frames / 2 <= 0)
        shiftVisibleRange(frames / 2);
}

void TimeRulerTimeScale::zoomByWheel(int modifiers, int delta, int pos)
{
    // Unlike the other time axes, the plain wheel zooms the wave-view range.
    if (AppEngine* handle = engine())
        handle->zoomTimeByWheel(delta, horizontal ? pos - axisStart : pos, valueAt(pos),
                                (modifiers & Qt::ControlModifier) == 0);
}
