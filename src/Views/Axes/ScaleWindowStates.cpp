/*
 * Translates mouse, wheel and timer events of an axis window into calls on its virtual operations.
 * Wait states handle hovering and the wheel; a left press on a draggable axis or near a ruler
 * switches to a move state, and the release returns to the window's home state. The states share
 * the dragging flag and the grabbed ruler through the window, and the press point through the
 * controller. Time axes offer a press to the served view's selection first, ruler axes to the
 * nearest ruler. Finishing work sits in each state's leave.
 */
#include "Axes/ScaleWindowStates.h"
#include "Analysis/LinLogConverter.h"
#include "Analysis/Line.h"
#include "Analysis/ViewListeners.h"
#include "Axes/FreqViewFrequencyScale.h"
#include "Axes/ScaleWindow.h"
#include "Axes/TimeScaleBase.h"
#include "Engine/AppEngine.h"
#include "Input/CursorManager.h"
#include "Options/QuillonOptions.h"
#include "Sessions/FileSession.h"
#include "Tones/SliderData.h"
#include "Ui/StatusbarHost.h"
#include "Util/Rounding.h"

namespace ScaleWindowStates {

namespace {

// CursorManager's shapes.
enum Cursor : int {
    SizeVertical = 1,
    SizeHorizontal = 2,
    SplitHorizontal = 5,
    OpenHandHorizontal = 6,
    OpenHandVertical = 7,
    ClosedHandHorizontal = 8,
    ClosedHandVertical = 9
};

// The resize cursor for moving a line along the axis.
int lineMoveCursor(const ScaleWindow& window)
{
    return window.isHorizontal() ? SizeHorizontal : SizeVertical;
}

// The pick distance of ruler lines, the slider set's.
double rulerPickDistance(const ScaleWindow& window)
{
    return window.getSession()->getSliderData().hitTolerancePx;
}

void showReadoutOf(ScaleWindow& window)
{
    if (StatusbarHost* host = StatusbarHost::instance())
        host->showReadout(&window);
}

} // namespace

// ---------------------------------------------------------------- ScaleWindowState

bool ScaleWindowState::onLeftRelease(int, QPoint)
{
    // The home index can differ from WaitStateIndex, because a concrete axis may register a wait
    // state of its own.
    controller->setState(static_cast<unsigned>(window->getHomeStateIndex()));
    return true;
}

int ScaleWindowState::coordinateOf(QPoint point) const
{
    return window->isHorizontal() ? point.x() : point.y();
}

// ---------------------------------------------------------------- SWWaitState

void SWWaitState::leave(int)
{
    // The move states here do not call trackPointer themselves, so a line left standing could show
    // an old position during the drag.
    window->clearPointerTracking();
}

bool SWWaitState::onLeftPress(int, QPoint)
{
    if (window->isDraggable())
        controller->setState(ScaleWindow::MoveStateIndex);
    // The press counts as handled even when the axis cannot be dragged.
    return true;
}

bool SWWaitState::onMouseMove(int, QPoint point)
{
    if (!window->isInAxisArea(point))
        return false;
    // Comes before the readout and the broadcast, which report this value, and runs even when the
    // hover display is switched off.
    window->updateValueAtPointer(point);
    if (window->isDraggable())
        CursorManager::setCursor(window->isHorizontal() ? OpenHandHorizontal : OpenHandVertical);
    if (!window->isHoverOptional() || window->options().enableHoverCursor) {
        showReadoutOf(*window);
        window->trackPointer(point);
        window->broadcastPointerValue();
    }
    window->afterPointerMove();
    return true;
}

bool SWWaitState::onWheel(int modifiers, int angleDeltaY, QPoint)
{
    // The position is the controller's last recorded point; the point passed in is not used.
    const QPoint last = controller->getLastPoint();
    const QRect& local = window->getLocalRect();
    int coordinate = 0;
    if (window->isHorizontal()) {
        // The far inset is not left out here, unlike isInAxisArea.
        if (!(window->getAxisStart() < last.x() && last.x() < local.right()))
            return false;
        coordinate = last.x();
    } else {
        if (!(local.top() < last.y() && last.y() < window->axisEndPixel()))
            return false;
        coordinate = last.y();
    }
    window->zoomByWheel(modifiers, angleDeltaY, coordinate);
    return true;
}

bool SWWaitState::onLeave()
{
    // The pointer can leave the window without a state change, so the line is cleared here as well
    // as in leave.
    window->clearPointerTracking();
    window->broadcastPointerLeft();
    if (StatusbarHost* host = StatusbarHost::instance())
        host->clearReadout(false);
    return true;
}

// ---------------------------------------------------------------- SWMoveState

void SWMoveState::enter()
{
    CursorManager::setCursor(window->isHorizontal() ? ClosedHandHorizontal : ClosedHandVertical);
    autoScrolling = false;
    // Taken before beginDrag, so whatever a concrete axis does there cannot alter the value the
    // drag starts from.
    startValue = window->getDragStartValue();
    // While this is set an axis can ignore range updates that its own drag causes, as
    // FreqViewTimeScale::onRangeShown does once it knows its seconds per frame.
    window->setDragging(true);
    window->beginDrag();
}

void SWMoveState::leave(int)
{
    // The button may be released inside an end zone with the timer still running; its ticks would
    // otherwise go on into the next state.
    window->stopAutoScrollTimer();
    window->setDragging(false);
}

bool SWMoveState::onMouseMove(int modifiers, QPoint point)
{
    const QRect& local = window->getLocalRect();
    const bool horizontal = window->isHorizontal();
    const int c = coordinateOf(point);
    const int lo = (horizontal ? window->getAxisStart() : local.top()) + autoScrollMargin;
    const int hi = (horizontal ? local.right() : window->axisEndPixel()) - autoScrollMargin;

    if (c <= lo || c >= hi) {
        // Without auto-scroll the end zones simply hold the drag: dragTo is not called until the
        // pointer is back between them.
        if (!window->canAutoScroll())
            return true;
        // The step grows with the depth in the end zone and its sign gives the direction. With a
        // margin of 10, axisStart 40 and a right edge of 299, lo is 50 and hi 289: x 295 gives -6,
        // x 45 gives 5, and exactly lo or hi gives 0.
        step = c > lo ? hi - c : lo - c;
        backward = c <= lo;
        // Each move renews the step, but the timer is started only on entry, since a restart would
        // delay the next tick.
        if (!autoScrolling)
            window->startAutoScrollTimer();
        autoScrolling = true;
        return true;
    }
    if (autoScrolling) {
        // Back from an end zone: the drag goes on from the end that
        // scrolled, so the axis does not jump back to the press point.
        controller->resetMousePoints(backward ? QPoint(window->getAxisStart(), local.top())
                                              : QPoint(local.right(), window->axisEndPixel()));
        // Has to follow resetMousePoints, because the start value is read under the anchor that
        // was just moved.
        startValue = window->getDragStartValue();
    }
    // The timer stops itself at its next tick.
    autoScrolling = false;
    window->dragTo(modifiers, startValue, c);
    return true;
}

bool SWMoveState::onTimer(int timerId)
{
    if (timerId != window->autoScrollTimerId())
        return false;
    // Ticks need no mouse movement: the last step stays in force, so the axis scrolls on while the
    // pointer rests in the end zone.
    if (autoScrolling)
        window->autoScroll(step);
    else
        window->stopAutoScrollTimer();
    return true;
}

// ---------------------------------------------------------------- TimeScaleWaitState

template <typename Window, typename View>
TimeScaleWaitState<Window, View>::TimeScaleWaitState(GuiControllerQt* controller, Window* window, View* view)
    : SWWaitState(controller, window), view(view)
{
}

// Shifts a point into the served view's coordinates: with axisStart 40, x 100 becomes 60. The
// parameter is a copy, so the caller's point is untouched.
template <typename Window, typename View>
QPoint TimeScaleWaitState<Window, View>::viewPoint(QPoint point) const
{
    if (window->isHorizontal() && window->isViewOffsetByInset())
        point.rx() -= window->getAxisStart();
    return point;
}

template <typename Window, typename View>
bool TimeScaleWaitState<Window, View>::onLeftPress(int modifiers, QPoint point)
{
    if (!view)
        return SWWaitState::onLeftPress(modifiers, point);
    const QPoint p = viewPoint(point);
    // -1 means that the selection does not claim the press. A nearby selection edge beats the
    // modifiers, and Ctrl beats Alt when both are held.
    int32_t mode = -1;
    if (view->isNearSelectionEdge(p))
        mode = 2;
    else if (modifiers & Qt::ControlModifier)
        mode = 0;
    else if (modifiers & Qt::AltModifier)
        mode = 1;
    if (mode < 0)
        return SWWaitState::onLeftPress(modifiers, point);
    // The view takes over the drag; this state does not switch to the move state.
    view->beginSelectionDrag(p, mode);
    return true;
}

template <typename Window, typename View>
bool TimeScaleWaitState<Window, View>::onMouseMove(int modifiers, QPoint point)
{
    if (!view || !view->isNearSelectionEdge(viewPoint(point)))
        return SWWaitState::onMouseMove(modifiers, point);
    CursorManager::setCursor(SplitHorizontal);
    if (AppEngine* engine = ScaleWindow::engine())
        engine->setZoomAnchorFrame(-1);
    // The base move handler is bypassed here, so the pointer line would otherwise stay at its last
    // position.
    window->clearPointerTracking();
    return true;
}

// The template bodies live in this source file, so each pair of window and view types in use
// elsewhere needs an explicit instantiation like this one.
template class TimeScaleWaitState<TimeScaleBase, RangedViewBase>;

// ---------------------------------------------------------------- ruler wait states

bool RulerScaleWaitState::onLeftPress(int modifiers, QPoint point)
{
    Line* line = rulers().findLineNear(coordinateOf(point), window->getAxisIndex(), rulerPickDistance(*window));
    if (!line)
        return SWWaitState::onLeftPress(modifiers, point);
    // The move state finds its ruler only through the window, so it is stored before the switch.
    window->setGrabbedRuler(line);
    controller->setState(moveIndex);
    return true;
}

bool RulerScaleWaitState::onMouseMove(int modifiers, QPoint point)
{
    if (!window->isInAxisArea(point))
        return false;
    // Near a ruler the normal hover handling is skipped, so value, readout and pointer line are
    // not updated.
    if (rulers().findLineNear(coordinateOf(point), window->getAxisIndex(), rulerPickDistance(*window))) {
        CursorManager::setCursor(lineMoveCursor(*window));
        return true;
    }
    return SWWaitState::onMouseMove(modifiers, point);
}

RulerData& FreqScaleWaitState::rulers() const
{
    return window->getSession()->getSliderData().frequencyRulers;
}

RulerData& AmplitudeScaleWaitState::rulers() const
{
    return window->getSession()->getSliderData().amplitudeRulers;
}

// ---------------------------------------------------------------- ruler move states

void RulerMoveState::enter()
{
    CursorManager::setCursor(lineMoveCursor(*window));
    // The same state object serves every drag. Without this reset, a ruler dropped outside earlier
    // would make the next click without a move delete its ruler.
    releasedOutside = false;
}

void RulerMoveState::leave(int)
{
    if (Line* line = window->getGrabbedRuler()) {
        // A ruler dragged out of the axis is deleted.
        if (releasedOutside)
            rulers().removeLine(line);
        else
            rulers().sortLines();
    }
    // Cleared only after the list has been updated, and before anything else runs, so the window
    // does not keep pointing at a removed line.
    window->setGrabbedRuler(nullptr);
    afterRelease();
}

bool RulerMoveState::onMouseMove(int, QPoint point)
{
    // With converter pixels 0 to 200, a vertical coordinate of 50 becomes position 150.
    const int c = coordinateOf(point);
    // A vertical axis counts its values bottom-up.
    const double position = window->isHorizontal() ? c : converter->pixelTo - c + converter->pixelFrom;
    const double value = converter->positionToFrequency(position);
    // Decided anew on each move, so dragging the ruler back into the axis cancels the deletion.
    releasedOutside = !window->isInAxisArea(point);
    if (window->getGrabbedRuler())
        moveRuler(c, value);
    return true;
}

// The concrete type is kept as well, because ScaleWindow does not declare setFrequencyAtPointer.
FreqScaleMoveRulerState::FreqScaleMoveRulerState(GuiControllerQt* controller, FreqViewFrequencyScale* window)
    : RulerMoveState(controller, window, window->getConverter()), frequencyScale(window)
{
}

RulerData& FreqScaleMoveRulerState::rulers() const
{
    return window->getSession()->getSliderData().frequencyRulers;
}

void FreqScaleMoveRulerState::moveRuler(int coordinate, double value)
{
    // Rounded to whole hertz, 440.4 to 440 for instance. Pointer value and ruler both take this
    // number, and the pointer value is set before the readout is shown.
    const auto hz = static_cast<float>(roundHalfUp(static_cast<float>(value)));
    frequencyScale->setFrequencyAtPointer(hz);
    showReadoutOf(*window);
    rulers().moveLine(window->getGrabbedRuler(), window->getAxisIndex(), coordinate, hz);
    // The engine hands the rulers to the formant nodes and every other
    // view.
    if (AppEngine* engine = ScaleWindow::engine())
        engine->commitFormantNodeChange(nullptr, true, false, true);
}

void FreqScaleMoveRulerState::afterRelease()
{
    // Committed once more because leave has just sorted the rulers or removed one, which the
    // commits during the drag could not include.
    if (AppEngine* engine = ScaleWindow::engine())
        engine->commitFormantNodeChange(nullptr, true, false, true);
}

RulerData& AmplitudeScaleMoveRulerState::rulers() const
{
    return window->getSession()->getSliderData().amplitudeRulers;
}

void AmplitudeScaleMoveRulerState::moveRuler(int coordinate, double value)
{
    // Unlike a frequency ruler, the value keeps its fraction, and no engine commit follows here.
    rulers().moveLine(window->getGrabbedRuler(), window->getAxisIndex(), coordinate, static_cast<float>(value));
}

} // namespace ScaleWindowStates
