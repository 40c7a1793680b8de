/*
 * Turns mouse input on the ruler into box moves, zooms, selections and cursor placement. The wait
 * state picks a tool by what the press hit, and a release leads back to it. A box tool notes its
 * reference points on entry; each mouse move then computes a complete new range, sets it on the
 * box and has the views updated. The main input's dragging flag is raised while a box tool works
 * and must come down when the drag ends. There may be no current engine, so calls to it are
 * guarded.
 */
#include "Waveform/TimeRulerViewStates.h"
#include "Analysis/FreqViewModelInput.h"
#include "Analysis/TimeRulerEventManager.h"
#include "Analysis/WaveViewModelInput.h"
#include "Input/CursorManager.h"
#include "Markers/FileMarker.h"
#include "Util/Rounding.h"
#include "Waveform/TimeRulerView.h"
#include <algorithm>
#include <cmath>

namespace TimeRulerViewStates {

namespace {

enum Cursor : int { Arrow = 0, SizeHorizontal = 2, SizeAll = 3, ClosedHand = 8 };

// The width of the logarithmic zoom curve of the centre zoom, pixels.
constexpr double zoomCurvePixels = 400.0;

AppEngine* rulerToolEngine()
{
    return AppEngine::getCurrent();
}

// After a box edit: the main waveform recomputed and the views updated.
void afterBoxEdit(TimeRulerView* view)
{
    view->getEventManager()->updateWaveViewRange(false);
    if (AppEngine* e = rulerToolEngine())
        e->updateViewsIfIdle();
}

} // namespace

// ---------------------------------------------------------------- TimeRulerState

bool TimeRulerState::onLeftRelease(int, QPoint point)
{
    controller->setState(TimeRulerView::WaitIndex);
    // The state was changed first, so this asks whether the wait state really took over; only then
    // does the cursor shape follow from the point under the mouse.
    if (dynamic_cast<TRWaitState*>(controller->getCurrentState()))
        view->updateCursorShape(point);
    return true;
}

void TimeRulerState::endBoxDrag()
{
    WaveViewModelInput* main = view->getMainInput();
    main->dragging = 0;
    AppEngine* e = rulerToolEngine();
    const FreqViewModelInput* freq = getSession()->getFreqViewModelInput();
    // Without a running recording the box synchronises again. During one, it does so only if the
    // visible range reaches the cursor: with the cursor at frame 50000, an end of 60000
    // synchronises, while an end of 40000 freezes the range where the user left it.
    if (!e || e->isNotRecording() || freq->getVisibleFrames().end >= main->getCursorFrame())
        main->synchronizeFreqViewReticule();
    else
        main->freezeFreqViewRange();
    CursorManager::setCursor(Arrow);
    main->followFreqViewRange();
    if (e)
        e->updateViewsIfIdle();
}

// ---------------------------------------------------------------- TRWaitState

void TRWaitState::leave(int)
{
    // Clears the hover readout and the frequency views' cursor, so that neither stays behind while
    // another tool is at work.
    view->computeHover(0, false, 0, true);
    if (AppEngine* e = rulerToolEngine())
        e->resetFrequencyViewCursor();
}

bool TRWaitState::onLeftPress(int modifiers, QPoint point)
{
    view->dragTarget = nullptr;
    // Alt takes precedence over whatever the point hits: the selection runs from the active cursor
    // to the clicked frame, and the drag goes on modifying it.
    if ((modifiers & Qt::AltModifier) != 0) {
        if (AppEngine* e = rulerToolEngine())
            e->setSelection(FrameRange(view->activeCursorFrame(), view->getMainInput()->pixelToFrame(point.x())), 0,
                            0, true);
        controller->setState(TimeRulerView::ModifyDragSelectIndex);
        return true;
    }
    const bool ctrl = (modifiers & Qt::ControlModifier) != 0;
    // The selection lock turns a plain press into cursor placement; holding Ctrl gets round the
    // lock and starts a selection.
    const unsigned fallback =
        view->options().lockSelection2 && !ctrl ? TimeRulerView::MoveCursorIndex : TimeRulerView::EnterDragSelectIndex;
    unsigned index = fallback;
    switch (view->hitTest(point)) {
    case TimeRulerView::NoHit:
        index = view->isNearSelectionEdge(point) ? TimeRulerView::ModifyDragSelectIndex : fallback;
        break;
    case TimeRulerView::Inside:
        index = TimeRulerView::MoveIndex;
        break;
    case TimeRulerView::LeftEdge:
        // Without a time axis an edge has nothing to resize, so the press keeps the fallback tool.
        if (view->hasTimeAxis())
            index = TimeRulerView::ResizeLeftIndex;
        break;
    case TimeRulerView::RightEdge:
        if (view->hasTimeAxis())
            index = TimeRulerView::ResizeRightIndex;
        break;
    case TimeRulerView::CentreZoom:
        if (view->hasTimeAxis())
            index = TimeRulerView::ResizeCenterIndex;
        break;
    }
    // Set before the change of state, so the tool being entered can already read it. A new
    // selection leaves it null.
    if (index != TimeRulerView::EnterDragSelectIndex)
        view->dragTarget = view->getBox();
    controller->setState(index);
    return true;
}

bool TRWaitState::onLeftRelease(int modifiers, QPoint point)
{
    // Plain clicks end here too: EnterDragSelect passes on a press that was released without a
    // drag, and this places the time cursor.
    view->placeTimeCursor(modifiers, timeCoordinate(point), true);
    view->updateCursorShape(point);
    return true;
}

bool TRWaitState::onMouseMove(int, QPoint point)
{
    if (AppEngine* e = rulerToolEngine())
        e->setZoomAnchorFrame(-1);
    view->updateCursorShape(point);
    if (view->options().enableHoverCursor) {
        view->computeHover(point.x(), true, 0, true);
        view->setHoverCursor(point.x());
        view->update();
    }
    return true;
}

bool TRWaitState::onWheel(int modifiers, int angleDeltaY, QPoint point)
{
    if ((modifiers & Qt::ControlModifier) != 0)
        return view->onWheel(modifiers, angleDeltaY, point);
    if (AppEngine* e = rulerToolEngine())
        e->scrollTimeByWheel(angleDeltaY);
    return true;
}

bool TRWaitState::onLeave()
{
    view->setHoverCursor(-1);
    view->computeHover(0, false, 0, true);
    view->update();
    return true;
}

// ---------------------------------------------------------------- TRMoveState

void TRMoveState::enter()
{
    CursorManager::setCursor(ClosedHand);
    // Not tested for null: the wait state picks this tool on an Inside hit, which hitTest gives
    // only when there is a box.
    TimeRulerMarker* box = view->getBox();
    const FrameRange range = box->getRange();
    centreFrame = range.start + (static_cast<double>(range.end) - range.start) / 2.0;
    centrePixel = view->getMainInput()->frameMapping.map(centreFrame);
    // Keeps the box from jumping so that its left edge sits under the pointer. A press at 260 on a
    // box starting at 250 gives 10, so moving the pointer to 300 puts the edge at 290.
    grabOffset = controller->getAnchorPoint().x() - box->left;
    WaveViewModelInput* main = view->getMainInput();
    main->freezeFreqViewRange();
    main->dragging = 1;
}

bool TRMoveState::onMouseMove(int, QPoint point)
{
    TimeRulerMarker* box = view->getBox();
    WaveViewModelInput* main = view->getMainInput();
    // The start is held at frame 0 and the length is carried over, so pushing the box against the
    // file's beginning does not shrink it.
    const int32_t frame = std::max(roundToInt32(view->frameAtPixel(point.x() - grabOffset)), 0);
    const FrameRange range = box->getRange();
    const int32_t first = box->setRange(FrameRange(frame, frame + range.length()), true);
    main->invalidate(WaveViewModelInputBase::Range);
    // The cursor goes to the start that setRange returned, not to the frame asked for.
    if (AppEngine* e = rulerToolEngine())
        e->setCursorPosition(first, false);
    afterBoxEdit(view);
    return true;
}

// ---------------------------------------------------------------- ResizeEdgeState

ResizeEdgeState::ResizeEdgeState(GuiControllerQt* controller, TimeRulerView* view, bool leftEdge)
    : TimeRulerState(controller, view), leftEdge(leftEdge)
{
}

void ResizeEdgeState::enter()
{
    CursorManager::setCursor(SizeHorizontal);
    const FrameRange range = view->getBox()->getRange();
    // The opposite edge is noted once, because the box's own ends can swap during the drag.
    // Pulling the left edge of 1000 to 5000 over to 6000 gives 5000 to 6000, and 5000 must still
    // be the end that stays.
    fixedEnd = leftEdge ? range.end : range.start;
    view->getMainInput()->dragging = 1;
}

bool ResizeEdgeState::onMouseMove(int, QPoint point)
{
    int32_t frame = roundToInt32(view->frameAtPixel(point.x()));
    if (frame < 1)
        frame = 0;
    // The marker puts a pair that crossed over in order.
    view->getBox()->setRange(leftEdge ? FrameRange(frame, fixedEnd) : FrameRange(fixedEnd, frame), true);
    view->getMainInput()->followFreqViewRange();
    afterBoxEdit(view);
    return true;
}

// ---------------------------------------------------------------- ResizeCenterState

void ResizeCenterState::enter()
{
    CursorManager::setCursor(SizeAll);
    const FrameRange range = view->getBox()->getRange();
    const double length = static_cast<double>(range.end) - range.start;
    centreFrame = range.start + length / 2.0;
    const int32_t cursor = view->getMainInput()->getCursorFrame();
    // A cursor in the middle half of the range becomes the zoom centre. For 1000 to 5000 the
    // centre is 3000, and a cursor from 2000 to 4000 replaces it.
    if (cursor >= 0 && std::fabs(cursor - centreFrame) <= length / 4.0)
        centreFrame = cursor;
    centrePixel = view->getMainInput()->frameMapping.map(centreFrame);
    startedRight = controller->getAnchorPoint().x() >= centrePixel;
    zoomCurve.setScaleMode(LinLogConverter::Logarithmic, false);
    // The lower bound of 1 keeps the curve's upper end from falling below its start when the view
    // shows less than one frame per pixel.
    zoomCurve.setRange(1.0, std::max(view->framesPerPixel(), 1.0), false);
    zoomCurve.setPixelExtent(zoomCurvePixels);
    view->getMainInput()->dragging = 1;
}

void ResizeCenterState::leave(int)
{
    // Done on leaving the state, so cursor and flag are reset whichever way the drag ends.
    CursorManager::setCursor(Arrow);
    view->getMainInput()->dragging = 0;
}

bool ResizeCenterState::onMouseMove(int, QPoint point)
{
    const double d = point.x() - centrePixel;
    double half;
    // On the side of the press the half length grows linearly and the box edge follows the
    // pointer: 50 pixels right at 200 frames per pixel is 10000 frames each way. At the centre or
    // beyond it the logarithmic curve takes over for fine zooming, with the distance held to at
    // least one pixel.
    if (d != 0.0 && (startedRight ? d >= 0.0 : d <= 0.0))
        half = d * view->framesPerPixel();
    else
        half = zoomCurve.positionToFrequency(std::max(std::fabs(d), 1.0));
    view->getBox()->setRange(
        FrameRange(std::max(truncToInt32(centreFrame - half), 0), truncToInt32(centreFrame + half)), true);
    view->getMainInput()->followFreqViewRange();
    afterBoxEdit(view);
    return true;
}

// ---------------------------------------------------------------- selection tools

EnterDragSelect::EnterDragSelect(GuiControllerQt* controller, TimeRulerView* view)
    : EnterDragSelectTempl<TimeRulerState>(TimeRulerView::DragSelectIndex, controller, view)
{
}

void EnterDragSelect::clickWithoutDrag(int modifiers, QPoint point)
{
    GuiState* rest = controller->getCurrentState();
    // The click goes to the state that is current by now, normally the wait state. Excluding this
    // object keeps the release from coming back to the tool that is handing it on.
    if (rest && rest != this)
        rest->onLeftRelease(modifiers, point);
}

} // namespace TimeRulerViewStates
