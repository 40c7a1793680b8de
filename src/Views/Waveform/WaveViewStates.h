#pragma once
#include "Waveform/WaveformStateBase.h"

class WaveView;

// The waveform view's mouse tools, registered under WaveView::ToolIndex.
namespace WaveViewStates {

// The base of the waveform view's tools: a left release returns to the
// resting tool and hands it the same release.
class WaveViewState : public WaveformStateBase<WaveView>
{
public:
    using WaveformStateBase<WaveView>::WaveformStateBase;

    bool onLeftRelease(int modifiers, QPoint point) override;
};

// Index 0: a press starts or modifies a selection (Alt: from the time
// cursor), a click places the time cursor, the pointer hovers, the wheel
// zooms. Nothing happens on presses and clicks while the analyser has no
// time axis.
class WaveViewWaitState : public WaitStateTempl<WaveViewState>
{
public:
    using WaitStateTempl<WaveViewState>::WaitStateTempl;

    bool onLeftPress(int modifiers, QPoint point) override;
    bool onLeftRelease(int modifiers, QPoint point) override;
    bool onLeftDoubleClick(int, QPoint) override { return true; }
    bool onRightRelease(int, QPoint) override { return true; }
    bool onKey(int, int, int) override { return true; }
    bool onMouseMove(int modifiers, QPoint point) override;
    bool onWheel(int modifiers, int angleDeltaY, QPoint point) override;
    bool onLeave() override;
};

// Index 1: waits for the drag to reach "minSelectionSizePx".
class EnterDragSelect : public EnterDragSelectTempl<WaveViewState>
{
public:
    EnterDragSelect(GuiControllerQt* controller, WaveView* view);
};

// Index 2: a new selection, auto-scrolling at the ends.
class DragSelect : public WaveformDragSelect<WaveViewState, 1, 0, 1>
{
public:
    using WaveformDragSelect<WaveViewState, 1, 0, 1>::WaveformDragSelect;
};

// Index 3: the selection's nearer edge follows the pointer.
class ModifyDragSelect : public WaveformDragSelect<WaveViewState, 1, 1, 1>
{
public:
    using WaveformDragSelect<WaveViewState, 1, 1, 1>::WaveformDragSelect;
};

// Index 4: with "lockSelection2" on, the time cursor follows the pointer.
class MoveCursor : public MoveCursorTempl<WaveViewState>
{
public:
    using MoveCursorTempl<WaveViewState>::MoveCursorTempl;
};

} // namespace WaveViewStates
