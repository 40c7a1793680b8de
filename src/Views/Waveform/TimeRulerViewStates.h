#pragma once
#include "Analysis/LinLogConverter.h"
#include "Waveform/WaveformStateBase.h"

class TimeRulerView;

// The time ruler's mouse tools, registered under TimeRulerView::ToolIndex.
namespace TimeRulerViewStates {

// The base of the time ruler's tools. The box tools (1-4) return to the
// resting tool on the left release, with the cursor shape for the point.
class TimeRulerState : public WaveformStateBase<TimeRulerView>
{
public:
    using WaveformStateBase<TimeRulerView>::WaveformStateBase;

    bool onLeftRelease(int modifiers, QPoint point) override;

protected:
    // The main input's dragging flag off, the frequency views' reticule
    // synchronised (or, while recording past the visible end, the range
    // frozen), the box following the frequency views again.
    void endBoxDrag();

    double centreFrame = 0.0;
    double centrePixel = 0.0;
};

// Index 0.
class TRWaitState : public WaitStateTempl<TimeRulerState>
{
public:
    using WaitStateTempl<TimeRulerState>::WaitStateTempl;

    void leave(int nextIndex) override;
    bool onLeftPress(int modifiers, QPoint point) override;
    bool onLeftRelease(int modifiers, QPoint point) override;
    bool onLeftDoubleClick(int, QPoint) override { return false; }
    bool onRightRelease(int, QPoint) override { return true; }
    bool onKey(int, int, int) override { return true; }
    bool onMouseMove(int modifiers, QPoint point) override;
    bool onWheel(int modifiers, int angleDeltaY, QPoint point) override;
    bool onLeave() override;
};

// Index 1: the box follows the pointer, its length kept, never before
// frame 0.
class TRMoveState : public TimeRulerState
{
public:
    using TimeRulerState::TimeRulerState;

    void enter() override;
    void leave(int) override { endBoxDrag(); }
    bool onMouseMove(int modifiers, QPoint point) override;

    int getGrabOffset() const { return grabOffset; }

private:
    int grabOffset = 0;
};

// Indexes 2 and 3: one edge of the box follows the pointer, the other stays.
class ResizeEdgeState : public TimeRulerState
{
public:
    ResizeEdgeState(GuiControllerQt* controller, TimeRulerView* view, bool leftEdge);

    void enter() override;
    void leave(int) override { endBoxDrag(); }
    bool onMouseMove(int modifiers, QPoint point) override;

private:
    const bool leftEdge;
    int32_t fixedEnd = 0;
};

class ResizeLeftState : public ResizeEdgeState
{
public:
    ResizeLeftState(GuiControllerQt* controller, TimeRulerView* view) : ResizeEdgeState(controller, view, true) {}
};

class ResizeRightState : public ResizeEdgeState
{
public:
    ResizeRightState(GuiControllerQt* controller, TimeRulerView* view) : ResizeEdgeState(controller, view, false) {}
};

// Index 4: the box zooms about its centre (or the time cursor near it).
// No gesture of the ruler enters it today; it is kept for one.
class ResizeCenterState : public TimeRulerState
{
public:
    using TimeRulerState::TimeRulerState;

    void enter() override;
    void leave(int) override;
    bool onMouseMove(int modifiers, QPoint point) override;

private:
    bool startedRight = false;
    LinLogConverter zoomCurve;
};

// Index 5: a click without a drag goes to the resting tool's release (it
// places the cursor with animation).
class EnterDragSelect : public EnterDragSelectTempl<TimeRulerState>
{
public:
    EnterDragSelect(GuiControllerQt* controller, TimeRulerView* view);

protected:
    void clickWithoutDrag(int modifiers, QPoint point) override;
};

// Index 6: a new selection; the ruler shows the whole file and does not
// auto-scroll.
class DragSelect : public WaveformDragSelect<TimeRulerState, 0, 0, 1>
{
public:
    using WaveformDragSelect<TimeRulerState, 0, 0, 1>::WaveformDragSelect;
};

// Index 7: the selection's nearer edge follows the pointer.
class ModifyDragSelect : public WaveformDragSelect<TimeRulerState, 0, 1, 1>
{
public:
    using WaveformDragSelect<TimeRulerState, 0, 1, 1>::WaveformDragSelect;
};

// Index 8.
class MoveCursor : public MoveCursorTempl<TimeRulerState>
{
public:
    using MoveCursorTempl<TimeRulerState>::MoveCursorTempl;
};

} // namespace TimeRulerViewStates
