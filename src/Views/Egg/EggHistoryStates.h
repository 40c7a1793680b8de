#pragma once
#include "Input/GuiController.h"
#include "Selection/SelectionStates.h"
#include <QPoint>
#include <cstdint>

class EggHistoryView;
class FileSession;

// The mouse tools of the EGG history, registered by the view under fixed
// indexes:
//
//   0 EggHistoryViewWaitState   2 DragSelect         4 MoveCursor
//   1 EnterDragSelect           3 ModifyDragSelect
//
// Time runs along x; frames and pixels map through the session's linked
// wave-view input, which the history shares with the waveform. The history
// shows no hover readout and has no auto-scroll timer: while a selection
// drag rests in an end band the selection stays as it is.
namespace EggHistoryViewStates {

enum ToolIndex : unsigned {
    WaitIndex = 0,
    EnterDragSelectIndex = 1,
    DragSelectIndex = 2,
    ModifyDragSelectIndex = 3,
    MoveCursorIndex = 4,
    ToolCount = 5
};

// What the selection templates ask of the view, answered for the history.
class EggHistoryViewState : public GuiState
{
public:
    EggHistoryViewState(GuiControllerQt* controller, EggHistoryView* view) : GuiState(controller), view(view) {}

    void enter() override {}
    void leave(int) override {}

    virtual int timeCoordinate(QPoint point) const { return point.x(); }
    int32_t snapFrameAtPixel(int coordinate) const;
    double frameAtPixel(double coordinate) const;
    double framesPerPixel() const;
    FileSession* getSession() const;
    void trackMouse(QPoint, bool) {}
    void clearHoverCursor() {}
    void placeTimeCursor(int modifiers, int coordinate, bool animate);
    void startAutoScrollTimer() {}
    void stopAutoScrollTimer() {}

protected:
    EggHistoryView* const view;
};

// The resting tool: a press picks the selection tool, Alt selects from the
// time cursor, the wheel zooms the time axis about the pointer.
class EggHistoryViewWaitState : public WaitStateTempl<EggHistoryViewState>
{
public:
    using WaitStateTempl<EggHistoryViewState>::WaitStateTempl;

    bool onLeftPress(int modifiers, QPoint point) override;
    bool onLeftRelease(int modifiers, QPoint point) override;
    bool onMouseMove(int modifiers, QPoint point) override;
    bool onWheel(int modifiers, int angleDeltaY, QPoint point) override;
    bool onLeftDoubleClick(int, QPoint) override { return true; }
    bool onRightRelease(int, QPoint) override { return true; }
    bool onKey(int, int, int) override { return true; }
    bool onLeave() override { return true; }

private:
    bool nearSelectionEdge(QPoint point) const;
};

class EnterDragSelect : public EnterDragSelectTempl<EggHistoryViewState>
{
public:
    EnterDragSelect(GuiControllerQt* controller, EggHistoryView* view)
        : EnterDragSelectTempl<EggHistoryViewState>(DragSelectIndex, controller, view)
    {
    }
};

// The view's width along time.
int timeAxisLengthOf(const EggHistoryView* view);

class DragSelect : public DragSelectTempl<EggHistoryViewState, 1, 0, 1>
{
public:
    using DragSelectTempl<EggHistoryViewState, 1, 0, 1>::DragSelectTempl;
    int timeAxisLength() const override { return timeAxisLengthOf(view); }
};

class ModifyDragSelect : public DragSelectTempl<EggHistoryViewState, 1, 1, 1>
{
public:
    using DragSelectTempl<EggHistoryViewState, 1, 1, 1>::DragSelectTempl;
    int timeAxisLength() const override { return timeAxisLengthOf(view); }
};

class MoveCursor : public MoveCursorTempl<EggHistoryViewState>
{
public:
    using MoveCursorTempl<EggHistoryViewState>::MoveCursorTempl;
};

} // namespace EggHistoryViewStates
