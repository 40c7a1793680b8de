#pragma once
#include "Input/GuiController.h"
#include <QPoint>

class ShortTermWaveView;

// The mouse tools of the short-term views, registered by the view under
// fixed indexes:
//
//   0 ShortTermWaveViewWaitState            3 ShortTermWaveViewMoveMeasurementEdge
//   1 ShortTermWaveViewMoveDelayState       4 ShortTermWaveViewMoveCriterionLevel
//   2 ShortTermWaveViewMakeMeasurement
//
// A press on the criterion line drags the level, one on a measurement edge
// moves that edge, Ctrl-press (only while the engine waits) makes a new
// measurement, any other press drags the audio-to-EGG delay. Every tool
// ends on the left release; the drags support Shift's fine drag. Without a
// model (the session dropped it) the tools change nothing.
namespace ShortTermWaveViewStates {

enum ToolIndex : unsigned {
    WaitIndex = 0,
    MoveDelayIndex = 1,
    MakeMeasurementIndex = 2,
    MoveMeasurementEdgeIndex = 3,
    MoveCriterionLevelIndex = 4,
    ToolCount = 5
};

class ShortTermWaveViewState : public GuiState
{
public:
    ShortTermWaveViewState(GuiControllerQt* controller, ShortTermWaveView* view) : GuiState(controller), view(view)
    {
    }

    void enter() override {}
    void leave(int) override {}
    // Back to the resting tool.
    bool onLeftRelease(int modifiers, QPoint point) override;
    bool supportsFineDrag() override { return true; }

protected:
    // After an edit the views redraw what the model now holds.
    void refreshViews();

    ShortTermWaveView* const view;
};

class ShortTermWaveViewWaitState : public ShortTermWaveViewState
{
public:
    using ShortTermWaveViewState::ShortTermWaveViewState;

    bool onLeftPress(int modifiers, QPoint point) override;
    // The resize cursors over the criterion line and the measurement edges.
    bool onMouseMove(int modifiers, QPoint point) override;
    bool onWheel(int modifiers, int angleDeltaY, QPoint point) override;
    bool supportsFineDrag() override { return false; }
};

// Dragging right makes the delay smaller; it stays within -0.5..9 ms.
class ShortTermWaveViewMoveDelayState : public ShortTermWaveViewState
{
public:
    using ShortTermWaveViewState::ShortTermWaveViewState;

    void enter() override;
    bool onMouseMove(int modifiers, QPoint point) override;

private:
    double delayAtEnter = 0.0;
};

// The first edge at the press, the second follows the pointer; a click
// without a drag removes the measurement.
class ShortTermWaveViewMakeMeasurement : public ShortTermWaveViewState
{
public:
    using ShortTermWaveViewState::ShortTermWaveViewState;

    void enter() override;
    void leave(int nextIndex) override;
    bool onMouseMove(int modifiers, QPoint point) override;
};

class ShortTermWaveViewMoveMeasurementEdge : public ShortTermWaveViewState
{
public:
    using ShortTermWaveViewState::ShortTermWaveViewState;

    void enter() override;
    bool onMouseMove(int modifiers, QPoint point) override;
    bool movesFirstEdge() const { return first; }

private:
    bool first = true;
};

// The level follows the pointer's height, 0 at the bottom, 1 at the top.
class ShortTermWaveViewMoveCriterionLevel : public ShortTermWaveViewState
{
public:
    using ShortTermWaveViewState::ShortTermWaveViewState;

    bool onMouseMove(int modifiers, QPoint point) override;
};

} // namespace ShortTermWaveViewStates
