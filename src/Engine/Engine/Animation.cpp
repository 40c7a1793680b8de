/*
 * Moves a session's visible time range and cursor to a target along an eased curve. The start
 * works out the target on a copy of the view model and stores the distances from the present
 * position; each tick then scales those distances by a weight that falls from 1 to 0 and adds them
 * to the target. When the time is up, the tick lands on the stored target itself and returns to
 * idle. A non-negative targetCursor is what marks a running animation.
 */
#include "Engine/Animation.h"
#include "Analysis/WaveViewModelInput.h"
#include "Sessions/FileSession.h"
#include "Sessions/FileSessionViewData.h"
#include "Analysis/FreqViewModelInput.h"
#include "Util/FrameRange.h"
#include "Util/Rounding.h"
#include <algorithm>

namespace
{
// value + round(delta x weight), on the 32-bit frame axis.
int32_t interpolate(int32_t target, int32_t delta, double weight)
{
    return clampInt64ToInt32(int64_t(target) + roundToInt32(static_cast<double>(delta) * weight));
}

int32_t difference(int64_t a, int64_t b)
{
    return clampInt64ToInt32(a - b);
}
}

Animation::Animation(Owner& engine, FileSession& session) : engine(engine), session(session)
{
}

double Animation::easing(double t)
{
    t = std::clamp(t, 0.0, 1.0);
    // de Casteljau on the second coordinates of the control points.
    const double p[4] = {0.0, 0.1, 1.0, 1.0};
    // At t = 0.5 the three rounds give 0.05, 0.55 and 1.0, then 0.3 and 0.775, then 0.5375.
    double a = p[0] + (p[1] - p[0]) * t;
    double b = p[1] + (p[2] - p[1]) * t;
    double c = p[2] + (p[3] - p[2]) * t;
    a = a + (b - a) * t;
    b = b + (c - b) * t;
    return a + (b - a) * t;
}

void Animation::start(int32_t startFrame, int32_t length, int32_t cursorFrame, bool moveWithCursor)
{
    FreqViewModelInput* live = session.getFreqViewModelInput();
    WaveViewModelInput* wave = session.getWaveViewModelInput();
    if (!live || !wave)
        return;
    // A negative target would read as "idle": the range change would be
    // lost. The cursor cannot lie before the first frame anyway.
    cursorFrame = std::max(cursorFrame, 0);
    // Without a cursor yet there is nowhere to come from: it only lands.
    const int32_t current = wave->getCursorFrame();
    cursorDelta = current < 0 ? 0 : difference(current, cursorFrame);
    targetCursor = cursorFrame;
    moveCursor = moveWithCursor;

    FreqViewModelInput copy(*live);
    // A start during a running animation measures from the view's present place, so the movement
    // turns towards the new target without a jump.
    const FrameRange visible = copy.getVisibleFrames();
    FrameRange target = visible;
    if (startFrame < 0)
        target.centerOn(cursorFrame);
    else if (length <= 0)
        target.moveStartTo(startFrame);
    else
        target = FrameRange(startFrame, clampInt64ToInt32(int64_t(startFrame) + length));

    // The copy rounds hop and columns as the live model will.
    targetStart = copy.zoomToFrameRange(target);
    targetSpan = clampInt64ToInt32(int64_t(copy.requestedColumns.length()) * copy.hop());
    // Distances are the present position minus the target, so weight 1 is the old place. A view
    // moving from 1000 to 5000 has startDelta -4000; at t = 0.5 the weight is 0.4625 and the start
    // is 5000 - 1850 = 3150.
    startDelta = difference(visible.start, targetStart);
    spanDelta = difference(int64_t(visible.end) - visible.start, targetSpan);
    timer.start();
}

int32_t Animation::targetCursorFrame() const
{
    if (isRunning())
        return targetCursor;
    const WaveViewModelInput* wave = session.getWaveViewModelInput();
    return wave ? wave->getCursorFrame() : -1;
}

bool Animation::tick()
{
    // Without a started clock the full duration is assumed, so the tick lands at once.
    return tickAt(timer.isValid() ? timer.elapsed() / 1000.0 : durationSeconds);
}

bool Animation::tickAt(double elapsedSeconds)
{
    if (!engine.hasActiveFileSession() || !isRunning())
        return false;
    FreqViewModelInput* live = session.getFreqViewModelInput();
    WaveViewModelInput* wave = session.getWaveViewModelInput();
    if (!live || !wave)
        return false;
    const double t = elapsedSeconds / durationSeconds;
    const bool notRecording = engine.isNotRecording();
    bool running = false;
    bool force = false;

    if (t < 1.0) {
        const double weight = 1.0 - easing(t);
        const int32_t cursor = interpolate(targetCursor, cursorDelta, weight);
        const int32_t start = interpolate(targetStart, startDelta, weight);
        // A target span of 0 gives no width to aim at, so the present length is kept.
        const int32_t span = targetSpan != 0 ? interpolate(targetSpan, spanDelta, weight)
                                             : live->getVisibleFrames().length();
        live->zoomToFrameRange(FrameRange(start, clampInt64ToInt32(int64_t(start) + span)));
        bool cursorVisible = false;
        if (notRecording) {
            wave->setCursorFrame(cursor);
            cursorVisible = start <= cursor && int64_t(cursor) < int64_t(start) + span;
        } else {
            live->centredState = 0;
        }
        if (!moveCursor)
            live->centredState = 0;
        force = moveCursor && cursorVisible;
        running = true;
    } else {
        if (targetSpan != 0) {
            live->zoomToFrameRange(FrameRange(targetStart, clampInt64ToInt32(int64_t(targetStart) + targetSpan)));
            if (notRecording && moveCursor)
                live->syncReticuleOnUpdate(targetCursor);
        }
        // The recording owns the cursor: a scroll during it must not pull
        // the cursor away from the recorded end.
        if (notRecording)
            engine.setTimeCursor(targetCursor, false, true);
        // Cleared after its last use but before onSelectionChanged, so that whoever handles the
        // call already finds the animation idle.
        targetCursor = -1;
        engine.onSelectionChanged(false);
        // The speed-up gathered by repeated steps ends with the run.
        scrollSpeed = 1.0;
        force = moveCursor && notRecording;
    }
    if (FileSessionViewData* viewData = session.getViewData())
        viewData->updateViews(force);
    return running;
}
