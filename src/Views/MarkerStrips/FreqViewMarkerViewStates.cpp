/*
 * Turns mouse input on a marker strip into tool changes and cursors. A left press in the wait
 * state finds the marker part, stores the marker's id in the view, tells the engine and then
 * enters the matching tool, which looks the marker up again by that id. A left release leads back
 * to the wait state.
 */
#include "MarkerStrips/FreqViewMarkerViewStates.h"
#include "Settings/LinearMapping.h"
#include <cmath>

namespace FreqViewMarkerViewStates {

// ---------------------------------------------------------------- the state base

bool FreqViewMarkerViewState::onLeftRelease(int, QPoint point)
{
    controller->setState(FreqViewMarkerView::WaitStateIndex);
    // Leaving a move or resize tool sets the arrow cursor, so the cursor for the pointer's place
    // must be set after the switch.
    setCursorAt(point);
    return true;
}

void FreqViewMarkerViewState::setCursorAt(QPoint point) const
{
    // hitTestAt may move x to the edge it finds, so it gets a local copy.
    int x = point.x();
    FileMarker* hit = nullptr;
    switch (view->hitTestAt(x, hit)) {
    case MarkerHitInside:
    case MarkerHitTakeCentre:
        CursorManager::setCursor(PointingHandCursor);
        break;
    case MarkerHitLeftEdge:
    case MarkerHitRightEdge:
    case MarkerHitPoint:
        CursorManager::setCursor(SizeHorCursor);
        break;
    default:
        CursorManager::setCursor(ArrowCursor);
        break;
    }
}

int32_t FreqViewMarkerViewState::frameAtPixel(double x) const
{
    return roundToInt32(view->getTimeMapping().unmap(x));
}

int FreqViewMarkerViewState::pixelOfFrame(int32_t frame) const
{
    const double pixel = view->getTimeMapping().map(frame);
    // A mapping result that is infinite or not a number cannot be rounded and becomes pixel 0.
    return std::isfinite(pixel) ? roundToInt32(pixel) : 0;
}

FileSession* FreqViewMarkerViewState::activeSession() const
{
    AppEngine* engine = FreqViewMarkerView::engine();
    FileSession* active = engine ? engine->getActiveFileSession() : nullptr;
    return active ? active : view->getSession();
}

// ---------------------------------------------------------------- the wait state

bool WaitState::onLeftPress(int, QPoint point)
{
    // Cleared before the hit test, so that a double-click after a miss shows nothing.
    pressedMarkerId = 0;
    int x = point.x();
    FileMarker* hit = nullptr;
    const int32_t part = view->hitTestAt(x, hit);
    // hitTest may name the last range it looked at without hitting it: only
    // a hit counts.
    if (part == MarkerHitNone || !hit)
        return true;
    pressedMarkerId = hit->markerId;
    unsigned next = FreqViewMarkerView::WaitStateIndex;
    switch (part) {
    case MarkerHitInside:
        next = FreqViewMarkerView::MoveStateIndex;
        break;
    case MarkerHitLeftEdge:
        next = FreqViewMarkerView::ResizeLeftStateIndex;
        break;
    case MarkerHitRightEdge:
        next = FreqViewMarkerView::ResizeRightStateIndex;
        break;
    case MarkerHitPoint:
        next = FreqViewMarkerView::ResizePointStateIndex;
        break;
    default:
        break;
    }
    // A press on a take's centre starts no tool and leaves the strip's own marker id as it was,
    // but the engine is still told below.
    if (part != MarkerHitTakeCentre)
        view->setCurrentMarkerId(hit->markerId);

    // Showing the marker and activating its file may change the list hit
    // lies in; go on with a copy.
    const FileMarker marker(*hit);
    if (AppEngine* engine = FreqViewMarkerView::engine()) {
        FileSession* active = engine->getActiveFileSession();
        if (!active || marker.fileId != active->getDatabaseFileId())
            engine->activateFileSessionByFileId(marker.fileId);
        engine->setCurrentMarker(marker.markerId, nullptr, false, false);
        // The active session is asked for again because the activation above may have changed it.
        // Whole-file markers are not brought into view.
        if (!marker.isWholeFileMarker())
            if (FileSession* shown = engine->getActiveFileSession())
                shown->showMarker(marker, false, false, true);
    }
    // Must come last: the move tool's enter() needs the id stored above and measures its grab
    // offset from the marker's pixel, which showMarker may have shifted.
    controller->setState(next);
    return true;
}

bool WaitState::onLeftDoubleClick(int, QPoint)
{
    if (pressedMarkerId == 0 || !view->getSession())
        return true;
    // Looked up by id, since the list may have changed after the press, and copied because showing
    // the marker may change it again.
    if (FileMarker* marker = view->getSession()->getFileMarkerData().findMarkerById(pressedMarkerId)) {
        const FileMarker shown(*marker);
        view->getSession()->showMarker(shown, true, true, true);
    }
    return true;
}

bool WaitState::onMouseMove(int, QPoint point)
{
    setCursorAt(point);
    return true;
}

// ---------------------------------------------------------------- the move tool

bool FVMoveFileMarker::onLeftDoubleClick(int modifiers, QPoint point)
{
    // The wait state still holds the id of the pressed marker, so after the switch it can handle
    // the double-click itself.
    controller->setState(FreqViewMarkerView::WaitStateIndex);
    if (GuiState* wait = controller->getCurrentState())
        return wait->onLeftDoubleClick(modifiers, point);
    return true;
}

} // namespace FreqViewMarkerViewStates
