#pragma once
#include "Engine/AppEngine.h"
#include "Input/CursorManager.h"
#include "Input/GuiController.h"
#include "MarkerStrips/FreqViewMarkerView.h"
#include "Markers/FileMarker.h"
#include "Sessions/FileSession.h"
#include "Util/FrameRange.h"
#include "Util/Rounding.h"
#include <QPoint>
#include <algorithm>
#include <cstdint>
#include <utility>

// The five mouse tools of a marker strip (FreqViewMarkerView::StateIndex):
//
//   WaitState               the resting tool: a press picks the marker under
//                           the pointer and starts the tool its part asks for
//   FVMoveFileMarker        the picked range or point follows the pointer
//   FVResizeFileMarkerLeft  the pointer sets the start,
//   FVResizeFileMarkerRight the end,
//   FVResizeFileMarkerPoint both ends of a point marker
//
// Every tool ends on the left release, back in the wait state; a drag
// records one undoable marker change with the session active at its end.
// While dragging, Shift slows the pointer (fine drag). The move and resize
// tools are templates over the strip's state base, which gives them the
// strip (getView), its frame <-> pixel rounding and the active session.
//
// GUI thread only.
namespace FreqViewMarkerViewStates {

// Mouse cursor types of CursorManager as the strip uses them.
enum StripCursor : int { ArrowCursor = 0, SizeHorCursor = 2, ClosedHandCursor = 8, PointingHandCursor = 10 };

class FreqViewMarkerViewState : public GuiState
{
public:
    FreqViewMarkerViewState(GuiControllerQt* controller, FreqViewMarkerView* view) : GuiState(controller), view(view)
    {
    }

    void enter() override {}
    void leave(int) override {}
    // Every tool: back to the wait state, then the cursor for what lies
    // under the pointer.
    bool onLeftRelease(int modifiers, QPoint point) override;

    FreqViewMarkerView* getView() const { return view; }
    // The cursor for the marker part at point: the pointing hand over a
    // range's body or a take's centre, size-horizontal over an edge or a
    // point, else the arrow.
    void setCursorAt(QPoint point) const;
    // The frame under a strip pixel, rounded half up; and back.
    int32_t frameAtPixel(double x) const;
    int pixelOfFrame(int32_t frame) const;
    // The engine's active session, or the strip's without one.
    FileSession* activeSession() const;

protected:
    FreqViewMarkerView* view;
};

class WaitState : public FreqViewMarkerViewState
{
public:
    using FreqViewMarkerViewState::FreqViewMarkerViewState;

    bool onLeftPress(int modifiers, QPoint point) override;
    // Shows the pressed marker with its range selected (animated).
    bool onLeftDoubleClick(int modifiers, QPoint point) override;
    bool onMouseMove(int modifiers, QPoint point) override;
    bool supportsFineDrag() override { return false; }

    int64_t getPressedMarkerId() const { return pressedMarkerId; }

private:
    int64_t pressedMarkerId = 0;
};

} // namespace FreqViewMarkerViewStates

// Moves the strip's current marker with the pointer, its length kept, never
// out of the visible frame range at either end (nor below frame 0).
template <class State>
class MoveMarkerTempl : public State
{
public:
    using State::State;

    void enter() override
    {
        CursorManager::setCursor(FreqViewMarkerViewStates::ClosedHandCursor);
        snapshotTaken = false;
        FileMarker* marker = this->getView()->getCurrentMarker();
        if (!marker)
            return;
        grabOffset = this->controller->getAnchorPoint().x() - this->pixelOfFrame(marker->range.start);
        marker->getInfo(snapshot);
        snapshotTaken = true;
        if (AppEngine* engine = FreqViewMarkerView::engine())
            engine->setCurrentMarker(marker->markerId, nullptr, false, true);
    }

    void leave(int) override
    {
        CursorManager::setCursor(FreqViewMarkerViewStates::ArrowCursor);
        FileMarker* marker = this->getView()->getCurrentMarker();
        if (!snapshotTaken || !marker || marker->markerId != snapshot.markerId)
            return;
        snapshotTaken = false;
        if (marker->range != snapshot.range)
            if (FileSession* session = this->activeSession())
                session->changeMarker(snapshot, *marker);
    }

    bool onMouseMove(int, QPoint point) override
    {
        FileMarker* marker = this->getView()->getCurrentMarker();
        if (!marker || !snapshotTaken)
            return true;
        const FrameRange visible = this->getView()->getVisibleFrameRange();
        const int64_t length = int64_t(marker->range.end) - marker->range.start;
        int64_t start = std::max<int64_t>(this->frameAtPixel(point.x() - grabOffset), visible.start);
        int64_t end = start + length;
        if (end > visible.end) {
            end = visible.end;
            start = end - length;
        }
        // A marker longer than the visible range cannot go below frame 0.
        if (start < 0) {
            start = 0;
            end = length;
        }
        this->getView()->invalidateModel();
        marker->setRange(FrameRange(clampInt64ToInt32(start), clampInt64ToInt32(end)), false);
        if (AppEngine* engine = FreqViewMarkerView::engine())
            engine->onFileMarkerEdited(*marker);
        this->getView()->update();
        return true;
    }

    bool supportsFineDrag() override { return true; }

protected:
    int grabOffset = 0;
    FileMarkerInfo snapshot;
    bool snapshotTaken = false;
};

// Which ends of the marker's range the pointer sets.
struct ResizeMarkerPolicyLeft
{
    static constexpr bool setsStart = true;
    static constexpr bool setsEnd = false;
};
struct ResizeMarkerPolicyRight
{
    static constexpr bool setsStart = false;
    static constexpr bool setsEnd = true;
};
struct ResizeMarkerPolicyPoint
{
    static constexpr bool setsStart = true;
    static constexpr bool setsEnd = true;
};

// Sets one end (or, for a point, both) of the strip's current marker to the
// frame under the pointer, within the visible frame range. Dragged past the
// other end, the two swap and the pointer drags the other end on, so that
// the range stays in order and the marker stays drawn and pickable.
template <class State, class Policy>
class ResizeMarkerTempl : public State
{
public:
    using State::State;

    void enter() override
    {
        CursorManager::setCursor(FreqViewMarkerViewStates::SizeHorCursor);
        snapshotTaken = false;
        draggingStart = Policy::setsStart;
        FileMarker* marker = this->getView()->getCurrentMarker();
        if (!marker)
            return;
        marker->getInfo(snapshot);
        snapshotTaken = true;
        if (AppEngine* engine = FreqViewMarkerView::engine())
            engine->setCurrentMarker(marker->markerId, nullptr, false, true);
    }

    void leave(int) override
    {
        CursorManager::setCursor(FreqViewMarkerViewStates::ArrowCursor);
        FileMarker* marker = this->getView()->getCurrentMarker();
        if (!snapshotTaken || !marker || marker->markerId != snapshot.markerId)
            return;
        snapshotTaken = false;
        if (FileSession* session = this->activeSession())
            session->changeMarker(snapshot, *marker);
    }

    bool onMouseMove(int, QPoint point) override
    {
        FileMarker* marker = this->getView()->getCurrentMarker();
        if (!marker || !snapshotTaken)
            return true;
        const FrameRange visible = this->getView()->getVisibleFrameRange();
        const int32_t f = std::clamp(this->frameAtPixel(point.x()), visible.start, std::max(visible.start, visible.end));
        this->getView()->invalidateModel();
        FrameRange range = marker->range;
        if (Policy::setsStart && Policy::setsEnd) {
            range = FrameRange(f, f);
        } else {
            (draggingStart ? range.start : range.end) = f;
            if (range.start > range.end) {
                std::swap(range.start, range.end);
                draggingStart = !draggingStart;
            }
        }
        marker->setRange(range, false);
        if (AppEngine* engine = FreqViewMarkerView::engine())
            engine->onFileMarkerEdited(*marker);
        this->getView()->update();
        return true;
    }

    bool supportsFineDrag() override { return true; }

    // Which end the pointer drags now (the policy's, until they cross).
    bool isDraggingStart() const { return draggingStart; }

protected:
    FileMarkerInfo snapshot;
    bool snapshotTaken = false;
    bool draggingStart = Policy::setsStart;
};

namespace FreqViewMarkerViewStates {

class FVMoveFileMarker : public MoveMarkerTempl<FreqViewMarkerViewState>
{
public:
    using MoveMarkerTempl<FreqViewMarkerViewState>::MoveMarkerTempl;

    // A double-click that reaches the move tool is the wait state's.
    bool onLeftDoubleClick(int modifiers, QPoint point) override;
};

using FVResizeFileMarkerLeft = ResizeMarkerTempl<FreqViewMarkerViewState, ResizeMarkerPolicyLeft>;
using FVResizeFileMarkerRight = ResizeMarkerTempl<FreqViewMarkerViewState, ResizeMarkerPolicyRight>;
using FVResizeFileMarkerPoint = ResizeMarkerTempl<FreqViewMarkerViewState, ResizeMarkerPolicyPoint>;

} // namespace FreqViewMarkerViewStates
