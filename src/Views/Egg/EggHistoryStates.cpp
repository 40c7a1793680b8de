/*
 * Connects the shared selection tools to the EGG history view and decides what the mouse does
 * while no drag tool is active. The base state answers the tools' questions by forwarding to the
 * view and its time mapping. The waiting state weighs modifiers, pointer position and session
 * options to choose the tool that takes over after a press, while hovering, wheel zoom and placing
 * the cursor on release leave the current tool in place.
 */
#include "Egg/EggHistoryStates.h"
#include "Analysis/FreqViewModelInput.h"
#include "Analysis/WaveViewModelInput.h"
#include "Egg/EggHistoryView.h"
#include "Engine/AppEngine.h"
#include "Input/CursorManager.h"
#include "Options/QuillonOptions.h"
#include "Sessions/FileSession.h"

namespace EggHistoryViewStates {

namespace {

constexpr int splitHorizontalCursor = 5;

// Gives null without a session, so callers have to test the result.
const WaveViewModelInput* linkedInput(const EggHistoryView* view)
{
    FileSession* session = view->getSession();
    return session ? session->getLinkedWaveViewModelInput() : nullptr;
}

} // namespace

int timeAxisLengthOf(const EggHistoryView* view)
{
    return view->getRect().width();
}

int32_t EggHistoryViewState::snapFrameAtPixel(int coordinate) const
{
    return SelectionStates::selectionFrameAtPixel(view->getTimeMapping(), coordinate);
}

double EggHistoryViewState::frameAtPixel(double coordinate) const
{
    return view->getTimeMapping().unmap(coordinate);
}

double EggHistoryViewState::framesPerPixel() const
{
    return view->getTimeMapping().inverseFactor;
}

FileSession* EggHistoryViewState::getSession() const
{
    return view->getSession();
}

void EggHistoryViewState::placeTimeCursor(int modifiers, int coordinate, bool animate)
{
    view->placeTimeCursor(modifiers, coordinate, animate);
}

bool EggHistoryViewWaitState::nearSelectionEdge(QPoint point) const
{
    return view->isNearSelectionEdge(point);
}

bool EggHistoryViewWaitState::onLeftPress(int modifiers, QPoint point)
{
    AppEngine* engine = AppEngine::getCurrent();
    FileSession* session = view->getSession();
    // Without an engine or session the press still counts as handled, whereas onWheel answers
    // false in that case.
    if (!engine || !session)
        return true;
    // Tested before the edge and the lock, so an Alt press near a selection edge starts a new
    // range instead of moving that edge, and it works with the selection locked.
    if ((modifiers & Qt::AltModifier) != 0) {
        // From the time cursor to the pressed frame; the pressed end then
        // follows the drag.
        FileSession* active = engine->getActiveFileSession();
        // The active session's cursor takes precedence over that of the view's own session, which
        // serves only when none is active.
        const int32_t cursor = (active ? active : session)->getWaveViewModelInput()->getCursorFrame();
        const WaveViewModelInput* linked = linkedInput(view);
        const int32_t frame = linked ? linked->pixelToFrame(point.x()) : 0;
        engine->setSelection(FrameRange(cursor, frame), 0, 0, true);
        controller->setState(ModifyDragSelectIndex);
        return true;
    }
    // Also ahead of the lock test: an existing edge can be dragged even while lockSelection2 is
    // set.
    if (nearSelectionEdge(point)) {
        controller->setState(ModifyDragSelectIndex);
        CursorManager::setCursor(splitHorizontalCursor);
        return true;
    }
    // With the lock set, a plain press moves the cursor; holding Ctrl overrides the lock and
    // starts a selection.
    const bool locked = session->getOptions()->lockSelection2 && !SelectionStates::ctrlHeld(modifiers);
    controller->setState(locked ? MoveCursorIndex : EnterDragSelectIndex);
    return true;
}

bool EggHistoryViewWaitState::onLeftRelease(int modifiers, QPoint point)
{
    placeTimeCursor(modifiers, timeCoordinate(point), true);
    return true;
}

bool EggHistoryViewWaitState::onMouseMove(int, QPoint point)
{
    // Returning here leaves the zoom anchor untouched while the pointer is near an edge.
    if (nearSelectionEdge(point)) {
        CursorManager::setCursor(splitHorizontalCursor);
        return true;
    }
    FileSession* session = view->getSession();
    AppEngine* engine = AppEngine::getCurrent();
    if (session && engine && session->getOptions()->enableHoverCursor)
        engine->setZoomAnchorFrame(-1);
    CursorManager::setCursor(0);
    return true;
}

bool EggHistoryViewWaitState::onWheel(int modifiers, int angleDeltaY, QPoint point)
{
    FileSession* session = view->getSession();
    AppEngine* engine = AppEngine::getCurrent();
    const FreqViewModelInput* history = session ? session->getEggHistoryViewModelInput() : nullptr;
    const int width = view->getRect().width();
    // The range test also guarantees a width of at least 1 for the division below.
    if (!engine || !history || point.x() < 0 || point.x() >= width)
        return false;
    // The pointer's time on the history's columns, which span the width.
    const double secondsPerColumn = history->hop() * session->getSecondsPerFrame();
    const double first = history->visibleColumns.start * secondsPerColumn;
    const double last = history->visibleColumns.end * secondsPerColumn;
    // With columns 100 to 300 visible at 0.01 s each and a width of 400, x = 100 gives 1 + 2 * 100
    // / 400 = 1.5 s.
    const double seconds = first + (last - first) * point.x() / width;
    engine->zoomTimeByWheel(angleDeltaY, point.x(), seconds, SelectionStates::ctrlHeld(modifiers));
    return true;
}

} // namespace EggHistoryViewStates
