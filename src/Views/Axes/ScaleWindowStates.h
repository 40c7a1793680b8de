#pragma once
#include "Input/GuiController.h"
#include <QPoint>

class FreqViewFrequencyScale;
class LinLogConverter;
class RangedViewBase;
class RulerData;
class ScaleWindow;
class TimeScaleBase;

// The mouse states of the axis windows. They change no values themselves:
// they call the window's virtual operations (trackPointer, dragTo,
// autoScroll, zoomByWheel, ...), which each axis implements. "Coordinate"
// below is x on a horizontal axis and y on a vertical one.
//
// Index 0 SWWaitState and 1 SWMoveState exist in every axis window; the
// time axes rest in 4 (FreqViewTimeScaleWaitState), the frequency axis in 2
// (FreqScaleWaitState) with its ruler drag at 3, the amplitude axis in 7
// (AmplitudeScaleWaitState) with its ruler drag at 8. A left release goes
// back to the window's home index.
//
// GUI thread only.
namespace ScaleWindowStates {

enum : unsigned {
    FreqScaleWaitIndex = 2,
    FreqScaleMoveRulerIndex = 3,
    TimeScaleWaitIndex = 4,
    AmplitudeScaleWaitIndex = 7,
    AmplitudeScaleMoveRulerIndex = 8
};
// Width of the end zones of a drag, where it auto-scrolls.
constexpr int autoScrollMargin = 15;

// The base of every axis state: the left release returns to the home
// state; Shift slows drags.
class ScaleWindowState : public GuiState
{
public:
    ScaleWindowState(GuiControllerQt* controller, ScaleWindow* window) : GuiState(controller), window(window) {}

    bool onLeftRelease(int modifiers, QPoint point) override;
    bool supportsFineDrag() override { return true; }

    ScaleWindow* getWindow() const { return window; }

protected:
    // x or y of point, by the window's orientation.
    int coordinateOf(QPoint point) const;

    ScaleWindow* const window;
};

// Resting: tracks the pointer (status readout, pointer line, the other
// views), starts a drag on a left press over a draggable axis, and passes
// the wheel to the axis at the last pointer position.
class SWWaitState : public ScaleWindowState
{
public:
    using ScaleWindowState::ScaleWindowState;

    void enter() override {}
    void leave(int nextIndex) override;
    // Over a draggable axis the move state; handled either way.
    bool onLeftPress(int modifiers, QPoint point) override;
    // Not handled outside the axis area.
    bool onMouseMove(int modifiers, QPoint point) override;
    // The controller's last point, not the wheel's: a wheel without a move
    // inside the axis before it is not handled.
    bool onWheel(int modifiers, int angleDeltaY, QPoint point) override;
    bool onLeave() override;
    bool supportsFineDrag() override { return false; }
};

// Dragging the axis: inside the end zones the axis follows the pointer
// (dragTo against the value under the press point); in them the timer calls
// autoScroll every 25 ms with a step that grows with the depth into the
// zone (positive in the start zone, zero or negative in the far one).
class SWMoveState : public ScaleWindowState
{
public:
    using ScaleWindowState::ScaleWindowState;

    void enter() override;
    void leave(int nextIndex) override;
    bool onMouseMove(int modifiers, QPoint point) override;
    // The window's auto-scroll timer: one step while in an end zone, else
    // the timer stops. Other timers are not handled.
    bool onTimer(int timerId) override;

    double getStartValue() const { return startValue; }
    int getStep() const { return step; }
    bool isAutoScrolling() const { return autoScrolling; }
    bool isBackward() const { return backward; }

private:
    double startValue = 0.0;
    int step = 0;
    bool autoScrolling = false;
    bool backward = false;
};

// The wait state of a time axis: a press near an edge of the session's
// selection, or with Control or Alt, starts a selection drag in the view
// the axis serves (mode 2 the edge, 0 a new selection, 1 from the time
// cursor; Control before Alt); near an edge the split cursor shows and the
// pointer line hides. Points reach the view shifted by axisStart when the
// window is horizontal and isViewOffsetByInset.
template <typename Window, typename View>
class TimeScaleWaitState : public SWWaitState
{
public:
    TimeScaleWaitState(GuiControllerQt* controller, Window* window, View* view);

    bool onLeftPress(int modifiers, QPoint point) override;
    bool onMouseMove(int modifiers, QPoint point) override;

    View* getView() const { return view; }

protected:
    // The point in the served view's coordinates.
    QPoint viewPoint(QPoint point) const;

    View* const view;
};

extern template class TimeScaleWaitState<TimeScaleBase, RangedViewBase>;

class FreqViewTimeScaleWaitState : public TimeScaleWaitState<TimeScaleBase, RangedViewBase>
{
public:
    using TimeScaleWaitState::TimeScaleWaitState;
};

// The wait state of an axis with ruler lines: a press within the pick
// distance of a ruler grabs it (the move state at moveIndex), a move over
// one shows the resize cursor; elsewhere the plain wait state.
class RulerScaleWaitState : public SWWaitState
{
public:
    RulerScaleWaitState(GuiControllerQt* controller, ScaleWindow* window, unsigned moveIndex)
        : SWWaitState(controller, window), moveIndex(moveIndex)
    {
    }

    bool onLeftPress(int modifiers, QPoint point) override;
    bool onMouseMove(int modifiers, QPoint point) override;

protected:
    virtual RulerData& rulers() const = 0;

private:
    const unsigned moveIndex;
};

// The frequency axis: the session's frequency rulers.
class FreqScaleWaitState : public RulerScaleWaitState
{
public:
    FreqScaleWaitState(GuiControllerQt* controller, ScaleWindow* window)
        : RulerScaleWaitState(controller, window, FreqScaleMoveRulerIndex)
    {
    }

protected:
    RulerData& rulers() const override;
};

// The amplitude axis: the session's amplitude rulers.
class AmplitudeScaleWaitState : public RulerScaleWaitState
{
public:
    AmplitudeScaleWaitState(GuiControllerQt* controller, ScaleWindow* window)
        : RulerScaleWaitState(controller, window, AmplitudeScaleMoveRulerIndex)
    {
    }

protected:
    RulerData& rulers() const override;
};

// Dragging the window's grabbed ruler: it takes the value under the
// pointer, read through converter (a vertical axis counts bottom-up:
// pixelTo - y + pixelFrom). Released outside the axis area the ruler is
// removed, inside the list is sorted again.
class RulerMoveState : public ScaleWindowState
{
public:
    RulerMoveState(GuiControllerQt* controller, ScaleWindow* window, const LinLogConverter* converter)
        : ScaleWindowState(controller, window), converter(converter)
    {
    }

    void enter() override;
    void leave(int nextIndex) override;
    bool onMouseMove(int modifiers, QPoint point) override;

    bool isReleasedOutside() const { return releasedOutside; }

protected:
    virtual RulerData& rulers() const = 0;
    // The grabbed ruler takes value at coordinate.
    virtual void moveRuler(int coordinate, double value) = 0;
    // After the list was tidied on leaving.
    virtual void afterRelease() {}

private:
    const LinLogConverter* const converter;
    bool releasedOutside = false;
};

// The frequency axis's ruler drag: the ruler takes whole Hz, the axis shows
// them in the status bar, and the engine hands the rulers on (formant
// nodes, the other views) after every move and at the end.
class FreqScaleMoveRulerState : public RulerMoveState
{
public:
    FreqScaleMoveRulerState(GuiControllerQt* controller, FreqViewFrequencyScale* window);

protected:
    RulerData& rulers() const override;
    void moveRuler(int coordinate, double value) override;
    void afterRelease() override;

private:
    FreqViewFrequencyScale* const frequencyScale;
};

// The amplitude axis's ruler drag, through the axis's own converter.
class AmplitudeScaleMoveRulerState : public RulerMoveState
{
public:
    using RulerMoveState::RulerMoveState;

protected:
    RulerData& rulers() const override;
    void moveRuler(int coordinate, double value) override;
};

} // namespace ScaleWindowStates
