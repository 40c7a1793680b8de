/*
 * Turns mouse events on the waveform view into selection, time-cursor and hover changes through
 * small state objects that work on one controller and one view. On a press the resting state looks
 * at the modifiers and the pointer position and switches the controller to the matching drag tool.
 * The shared left release switches back to the resting state and hands it the same release, which
 * then places the time cursor.
 */
#include "Waveform/WaveViewStates.h"
#include "Input/CursorManager.h"
#include "Waveform/WaveView.h"

namespace WaveViewStates {

namespace {

// Cursor types of CursorManager::setCursor.
constexpr int arrowCursor = 0;
constexpr int splitHorizontalCursor = 5;

} // namespace

bool WaveViewState::onLeftRelease(int modifiers, QPoint point)
{
    controller->setState(WaveView::WaitIndex);
    GuiState* rest = controller->getCurrentState();
    // The current state is read after the switch, so it is the resting one that gets the release.
    // Without the test against this, a state running this code while current would call itself
    // without end.
    if (rest && rest != this)
        rest->onLeftRelease(modifiers, point);
    return true;
}

bool WaveViewWaitState::onLeftPress(int modifiers, QPoint point)
{
    if (!view->showsSelection())
        return true;
    AppEngine* engine = AppEngine::getCurrent();
    if ((modifiers & Qt::AltModifier) != 0) {
        // From the time cursor to the pressed frame; the pressed end then
        // follows the pointer.
        if (engine)
            engine->setSelection(FrameRange(view->activeCursorFrame(), view->getInput()->pixelToFrame(point.x())), 0,
                                 0, true);
        controller->setState(WaveView::ModifyDragSelectIndex);
        return true;
    }
    if (view->isNearSelectionEdge(point)) {
        controller->setState(WaveView::ModifyDragSelectIndex);
        CursorManager::setCursor(splitHorizontalCursor);
        return true;
    }
    const bool ctrl = (modifiers & Qt::ControlModifier) != 0;
    // With lockSelection2 on, a plain press drags the time cursor; holding Ctrl, or turning the
    // option off, leads to a new selection. Alt presses have returned above.
    controller->setState(view->options().lockSelection2 && !ctrl ? WaveView::MoveCursorIndex
                                                                 : WaveView::EnterDragSelectIndex);
    return true;
}

bool WaveViewWaitState::onLeftRelease(int modifiers, QPoint point)
{
    if (view->showsSelection())
        view->placeTimeCursor(modifiers, point.x(), true);
    return true;
}

bool WaveViewWaitState::onMouseMove(int, QPoint point)
{
    AppEngine* engine = AppEngine::getCurrent();
    if (view->isNearSelectionEdge(point)) {
        CursorManager::setCursor(splitHorizontalCursor);
        if (engine)
            engine->resetFrequencyViewCursor();
        return true;
    }
    if (view->options().enableHoverCursor) {
        if (engine)
            engine->setZoomAnchorFrame(-1);
        view->computeHover(point.x(), true, point.y(), true);
        view->publishHover();
        view->setHoverCursor(point.x());
        view->update();
    }
    CursorManager::setCursor(arrowCursor);
    return true;
}

bool WaveViewWaitState::onWheel(int modifiers, int angleDeltaY, QPoint point)
{
    return view->onWheel(modifiers, angleDeltaY, point);
}

bool WaveViewWaitState::onLeave()
{
    view->setHoverCursor(-1);
    return true;
}

EnterDragSelect::EnterDragSelect(GuiControllerQt* controller, WaveView* view)
    : EnterDragSelectTempl<WaveViewState>(WaveView::DragSelectIndex, controller, view)
{
}

} // namespace WaveViewStates
