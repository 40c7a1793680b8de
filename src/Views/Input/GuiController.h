#pragma once
#include <QObject>
#include <QPoint>
#include <memory>
#include <vector>

class GuiControllerQt;
class QEvent;
class QTimerEvent;
class QWidget;

// One mouse and keyboard tool of a view (waiting, dragging a selection,
// moving a marker, ...). The view's controller makes one state current at a
// time and offers it the view's input events; a handler returns true when
// it handled the event, and the controller then consumes it, so the view's
// own event handler never sees it. Every handler does nothing by default.
//
// modifiers are the event's Qt::KeyboardModifiers unchanged (Shift
// 0x02000000, Ctrl 0x04000000, Alt 0x08000000); points are logical pixels
// of the object the event was delivered to. Details the arguments do not
// carry (the event type, the buttons) are read from the controller's
// current event.
//
// GUI thread only.
class GuiState
{
public:
    explicit GuiState(GuiControllerQt* controller) : controller(controller) {}
    virtual ~GuiState() = default;
    GuiState(const GuiState&) = delete;
    GuiState& operator=(const GuiState&) = delete;

    // The state became current.
    virtual void enter() = 0;
    // The state stops being current; nextIndex is the index being set.
    virtual void leave(int nextIndex) = 0;

    virtual bool onLeftPress(int modifiers, QPoint point);
    virtual bool onLeftRelease(int modifiers, QPoint point);
    virtual bool onLeftDoubleClick(int modifiers, QPoint point);
    virtual bool onRightPress(int modifiers, QPoint point);
    virtual bool onRightRelease(int modifiers, QPoint point);
    virtual bool onRightDoubleClick(int modifiers, QPoint point);
    virtual bool onMiddlePress(int modifiers, QPoint point);
    virtual bool onMiddleRelease(int modifiers, QPoint point);
    virtual bool onMiddleDoubleClick(int modifiers, QPoint point);
    // Moves with or without buttons held.
    virtual bool onMouseMove(int modifiers, QPoint point);
    // angleDeltaY: eighths of a degree, 120 for a usual notch.
    virtual bool onWheel(int modifiers, int angleDeltaY, QPoint point);
    // Key presses and releases alike; the current event tells them apart.
    virtual bool onKey(int key, int count, int modifiers);
    // Only offered when the view is a widget.
    virtual bool onFocusIn(QWidget* widget);
    virtual bool onFocusOut(QWidget* widget);
    // The pointer left the view.
    virtual bool onLeave();
    virtual bool onTimer(int timerId);
    // True lets Shift slow a left-button drag to 0.08 of the pointer's
    // movement (see GuiControllerQt).
    virtual bool supportsFineDrag();

    GuiControllerQt* getController() const { return controller; }

protected:
    GuiControllerQt* const controller;
};

// The input state machine of one view: a table of states by index, exactly
// one of them current after the first setState, and the dispatch of the
// view's Qt input events to the current state. The view installs the
// controller as event filter on itself, so events pass it first whether
// they come from Qt or are forwarded by the session window; before the
// first setState nothing is handled and the view's own handlers see
// everything.
//
// Fine drag: while the current state supportsFineDrag and Shift is held,
// the moves it receives advance at 0.08 of the pointer's movement, counted
// from where Shift was first seen (the delivered point does not jump at that
// moment); without Shift the real position is delivered again. A left
// release with Shift still held reports the last delivered point, so a drag
// ends where the user saw it end. Right and middle buttons are never
// scaled. A move to the point delivered last is swallowed.
//
// GUI thread only.
class GuiControllerQt : public QObject
{
public:
    // offerTimerEventsToWatched: timer events go to the watched object's own
    // event() first, and reach the current state only when it declines.
    explicit GuiControllerQt(bool offerTimerEventsToWatched = false);
    ~GuiControllerQt() override;

    // Takes ownership of state at index, growing the table as needed. False
    // when the entry is taken: the table is unchanged and the caller keeps
    // the state.
    bool addState(unsigned index, GuiState* state);
    // Leaves the current state (leave(index)), then enters the one at index.
    // False, with nothing called, when the entry is missing, empty or
    // already current. A state may call this from its own handler; its
    // leave runs before the handler finishes, and the new state gets the
    // next event.
    bool setState(unsigned index);

    bool eventFilter(QObject* watched, QEvent* event) override;
    // For a view's own timerEvent: offers the timer to the current state.
    void dispatchTimerEvent(QTimerEvent* event);
    // Sets the drag reference and the last delivered point, for a state that
    // moved the reference of its drag.
    void resetMousePoints(QPoint point);

    // The event being dispatched; null outside a dispatch.
    QEvent* getCurrentEvent() const { return currentEvent; }
    // The current state; null before the first setState.
    GuiState* getCurrentState() const { return currentState; }
    // The table index of the current state; -1 before the first setState.
    int getCurrentIndex() const
    {
        for (size_t i = 0; i < states.size(); ++i)
            if (currentState && states[i].get() == currentState)
                return static_cast<int>(i);
        return -1;
    }
    // Where the current press or fine drag began, and the point delivered
    // last to a press or a move (both (0, 0) before the first).
    QPoint getAnchorPoint() const { return anchorPoint; }
    QPoint getLastPoint() const { return lastPoint; }

private:
    bool dispatch(QObject* watched, QEvent* event);
    bool dispatchMouseMove(QEvent* event);

    const bool offerTimerEventsToWatched;
    std::vector<std::unique_ptr<GuiState>> states;
    GuiState* currentState = nullptr;
    // Where the current press or fine drag began.
    QPoint anchorPoint;
    // The last point delivered to a press or a move, after fine-drag scaling.
    QPoint lastPoint;
    QEvent* currentEvent = nullptr;
    bool fineDragActive = false;
};
