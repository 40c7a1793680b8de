/*
 * Feeds hand-made Qt events to a GuiControllerQt and compares what its current GuiState receives
 * with an expected list of strings. RecordingState turns its calls into lines of a log owned by
 * the test, so one comparison covers order, positions, modifiers and missing calls. Mouse
 * sequences are lists of MouseStep, which Fixture::run sends through eventFilter and answers with
 * the lines logged meanwhile. Other tests call eventFilter directly or install the controller on a
 * widget, and check its return value, which tells Qt whether the event is consumed. A log must
 * outlive its controller, because owned states write to it when they are deleted.
 */
#include "Input/GuiController.h"
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimerEvent>
#include <QWheelEvent>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

using Log = std::vector<std::string>;

// Gives "x,y" without a space, the form that positions have in the expected lines: QPoint(40, 0)
// becomes "40,0".
std::string pointText(QPoint p)
{
    return std::to_string(p.x()) + "," + std::to_string(p.y());
}

// Writes every call it gets into a log the test keeps (the controller owns
// the state) and handles everything.
class RecordingState : public GuiState
{
public:
    RecordingState(GuiControllerQt* controller, Log& log, std::string name, bool fineDrag = false)
        : GuiState(controller), log(log), name(std::move(name)), fineDrag(fineDrag)
    {
    }
    // Logs the deletion so that a test can see who owns a state and when it goes. The write uses
    // the log reference, so the log must still be alive at this point.
    ~RecordingState() override { log.push_back(name + " deleted"); }

    void enter() override { log.push_back(name + " enter"); }
    // The index of the state that follows is part of the line: going from "a" to entry 3 logs "a
    // leave 3".
    void leave(int nextIndex) override { log.push_back(name + " leave " + std::to_string(nextIndex)); }
    bool onLeftPress(int m, QPoint p) override { return record("leftPress", m, p); }
    bool onLeftRelease(int m, QPoint p) override { return record("leftRelease", m, p); }
    bool onLeftDoubleClick(int m, QPoint p) override { return record("leftDoubleClick", m, p); }
    bool onRightPress(int m, QPoint p) override { return record("rightPress", m, p); }
    bool onRightRelease(int m, QPoint p) override { return record("rightRelease", m, p); }
    bool onRightDoubleClick(int m, QPoint p) override { return record("rightDoubleClick", m, p); }
    bool onMiddlePress(int m, QPoint p) override { return record("middlePress", m, p); }
    bool onMiddleRelease(int m, QPoint p) override { return record("middleRelease", m, p); }
    bool onMiddleDoubleClick(int m, QPoint p) override { return record("middleDoubleClick", m, p); }
    bool onMouseMove(int m, QPoint p) override { return record("move", m, p); }
    bool onWheel(int m, int delta, QPoint p) override
    {
        return record("wheel " + std::to_string(delta), m, p);
    }
    bool onKey(int key, int count, int m) override
    {
        // Press and release are told apart through the controller.
        const QEvent* event = controller->getCurrentEvent();
        // The event type is only known while the controller exposes the event it is delivering.
        // Without a current event the line would read "keyPress", even for a release.
        const char* kind = event && event->type() == QEvent::KeyRelease ? "keyRelease " : "keyPress ";
        // Key_A is 65, so a press with count 3, Shift and Ctrl logs "keyPress 65 x3 shift ctrl".
        log.push_back(kind + std::to_string(key) + " x" + std::to_string(count) + modifierText(m));
        return true;
    }
    bool onFocusIn(QWidget*) override { return record("focusIn"); }
    bool onFocusOut(QWidget*) override { return record("focusOut"); }
    bool onLeave() override { return record("leave"); }
    // The timer id is left out of the line, so tests tell timers apart by how many "timer" lines
    // appear.
    bool onTimer(int) override { return record("timer"); }
    bool supportsFineDrag() override { return fineDrag; }

private:
    // Each modifier brings its own leading space, so the result can be appended directly and no
    // modifiers add nothing. Shift comes before Ctrl whatever the event; other modifiers are not
    // written.
    static std::string modifierText(int m)
    {
        std::string text;
        if (m & Qt::ShiftModifier)
            text += " shift";
        if (m & Qt::ControlModifier)
            text += " ctrl";
        return text;
    }
    bool record(const std::string& what)
    {
        log.push_back(what);
        return true;
    }
    // Joins handler, position and modifiers: a right press at (1, 2) with both modifiers gives
    // "rightPress 1,2 shift ctrl". Returning true reports the event as handled, which the tests
    // then expect back from eventFilter.
    bool record(const std::string& what, int m, QPoint p)
    {
        log.push_back(what + " " + pointText(p) + modifierText(m));
        return true;
    }

    // A reference, not a copy: the lines must stay readable after the controller has deleted this
    // state.
    Log& log;
    const std::string name;
    const bool fineDrag;
};

constexpr Qt::KeyboardModifiers none = Qt::NoModifier;
constexpr Qt::KeyboardModifiers shift = Qt::ShiftModifier;

// One input event of a sequence: a mouse event (a move is made with the
// left button held), described by type, button, position and modifiers.
struct MouseStep
{
    QEvent::Type type;
    Qt::MouseButton button;
    QPoint pos;
    Qt::KeyboardModifiers modifiers;
};

MouseStep press(QPoint p, Qt::MouseButton b = Qt::LeftButton, Qt::KeyboardModifiers m = none)
{
    return {QEvent::MouseButtonPress, b, p, m};
}
MouseStep release(QPoint p, Qt::MouseButton b = Qt::LeftButton, Qt::KeyboardModifiers m = none)
{
    return {QEvent::MouseButtonRelease, b, p, m};
}
// Carries no button, since a move is not caused by one; sendStep adds the held left button that
// makes it a drag.
MouseStep moveStep(QPoint p, Qt::KeyboardModifiers m = none)
{
    return {QEvent::MouseMove, Qt::NoButton, p, m};
}

// Sends one step the way Qt would offer it to an installed filter and returns the filter's answer.
// The position is passed as the local position of the event, so the numbers in a step are the ones
// expected in the log.
bool sendStep(GuiControllerQt& controller, QObject& watched, const MouseStep& step)
{
    const Qt::MouseButtons held = step.type == QEvent::MouseMove ? Qt::MouseButtons(Qt::LeftButton)
                                                                 : Qt::MouseButtons(step.button);
    QMouseEvent event(step.type, QPointF(step.pos), step.button, held, step.modifiers);
    return controller.eventFilter(&watched, &event);
}

// A controller with a recording state at index 0 (fine drag as asked) and a
// plain one at 1; state 0 is current and the log is empty.
struct Fixture
{
    explicit Fixture(bool fineDrag)
    {
        // The controller takes ownership of the states added here, so nothing in the fixture
        // deletes them.
        controller.addState(0, new RecordingState(&controller, log, "drag", fineDrag));
        controller.addState(1, new RecordingState(&controller, log, "wait"));
        controller.setState(0);
        // Drops the "drag enter" line that setState has just caused.
        log.clear();
    }
    // Sends the steps in order and returns only the lines they produced. Each step must be
    // reported as handled, including a repeated move that is swallowed and leaves no line.
    Log run(const std::vector<MouseStep>& steps)
    {
        for (const MouseStep& step : steps)
            EXPECT_TRUE(sendStep(controller, watched, step));
        Log result;
        // The swap also empties the member, so a second run starts with a fresh log while the
        // controller keeps its drag state.
        result.swap(log);
        return result;
    }

    // Declared before the controller and therefore destroyed after it: the deleted states still
    // write here.
    Log log;
    QObject watched;
    GuiControllerQt controller;
};

struct FineDragCase
{
    const char* name;
    bool fineDrag;
    std::vector<MouseStep> steps;
    // Can be shorter than steps, because a swallowed move has no line.
    Log delivered;
};

// With Shift held, movement counts from a reference point and is scaled down; a divisor of 12 fits
// the numbers. In the first case Shift is first seen at 45, so the move to 145 gives 45 + 100/12 =
// 53.3, delivered as 53. In the second, -97 is 107 to the left of 10, and 107/12 = 8.9 rounds to
// 9, giving 1. Without Shift the real point returns at once, as in the jump from 53 to 150.
TEST(GuiControllerTest, DeliversMovesWithShiftFineDrag)
{
    const FineDragCase cases[] = {
        {"second move to the same point swallowed; Shift slows from where it is first seen",
         true,
         {press({0, 0}), moveStep({40, 0}), moveStep({40, 0}), moveStep({45, 0}, shift), moveStep({145, 0}, shift), moveStep({150, 0})},
         {"leftPress 0,0", "move 40,0", "move 45,0 shift", "move 53,0 shift", "move 150,0"}},
        {"both axes scaled and rounded to nearest; a release with Shift ends at the last delivered point",
         true,
         {press({0, 0}), moveStep({10, 10}, shift), moveStep({110, 60}, shift), moveStep({-97, 10}, shift),
          release({-97, 10}, Qt::LeftButton, shift)},
         {"leftPress 0,0", "move 10,10 shift", "move 18,14 shift", "move 1,10 shift", "leftRelease 1,10 shift"}},
        {"a release without Shift carries the real position",
         true,
         {press({0, 0}), moveStep({10, 0}, shift), moveStep({110, 0}, shift), release({110, 0})},
         {"leftPress 0,0", "move 10,0 shift", "move 18,0 shift", "leftRelease 110,0"}},
        {"the flag outlives a release: a Shift drag that follows scales from its press point",
         true,
         {press({0, 0}), moveStep({10, 0}, shift), release({10, 0}, Qt::LeftButton, shift), press({100, 100}, Qt::LeftButton, shift),
          moveStep({200, 100}, shift)},
         {"leftPress 0,0", "move 10,0 shift", "leftRelease 10,0 shift", "leftPress 100,100 shift", "move 108,100 shift"}},
        {"right and middle releases carry the event position during a fine drag",
         true,
         {press({0, 0}), moveStep({10, 0}, shift), moveStep({110, 0}, shift), release({110, 0}, Qt::RightButton, shift),
          release({110, 0}, Qt::MiddleButton, shift)},
         {"leftPress 0,0", "move 10,0 shift", "move 18,0 shift", "rightRelease 110,0 shift", "middleRelease 110,0 shift"}},
        {"a state without fine drag gets unscaled points, Shift or not",
         false,
         {press({0, 0}), moveStep({40, 0}), moveStep({45, 0}, shift), moveStep({145, 0}, shift), release({145, 0}, Qt::LeftButton, shift)},
         {"leftPress 0,0", "move 40,0", "move 45,0 shift", "move 145,0 shift", "leftRelease 145,0 shift"}},
    };
    for (const FineDragCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new controller for each case, since the fine drag flag survives a release and would
        // leak into the next one.
        Fixture f(c.fineDrag);
        EXPECT_EQ(f.run(c.steps), c.delivered);
    }
}

// Covers the mapping from Qt event type and button to handler, together with the return value:
// true when a state handler took the event, false when none applies.
TEST(GuiControllerTest, DispatchesEachEventTypeToItsHandler)
{
    Fixture f(false);
    QWidget widget;
    const Qt::KeyboardModifiers shiftCtrl = Qt::ShiftModifier | Qt::ControlModifier;
    // Taking an rvalue lets a temporary event be written in the call; it lives until the call has
    // returned, so its address stays valid throughout.
    const auto filter = [&](QObject& watched, QEvent&& event) { return f.controller.eventFilter(&watched, &event); };

    EXPECT_TRUE(sendStep(f.controller, f.watched, press({1, 2}, Qt::RightButton, shiftCtrl)));
    EXPECT_TRUE(sendStep(f.controller, f.watched, release({3, 4}, Qt::RightButton)));
    EXPECT_TRUE(sendStep(f.controller, f.watched, press({5, 6}, Qt::MiddleButton)));
    EXPECT_TRUE(sendStep(f.controller, f.watched, release({7, 8}, Qt::MiddleButton)));
    EXPECT_TRUE(sendStep(f.controller, f.watched, {QEvent::MouseButtonDblClick, Qt::LeftButton, {9, 1}, none}));
    EXPECT_TRUE(sendStep(f.controller, f.watched, {QEvent::MouseButtonDblClick, Qt::RightButton, {9, 2}, none}));
    EXPECT_TRUE(sendStep(f.controller, f.watched, {QEvent::MouseButtonDblClick, Qt::MiddleButton, {9, 3}, none}));
    // A button without a handler is declined and leaves no line in the log.
    EXPECT_FALSE(sendStep(f.controller, f.watched, press({0, 0}, Qt::BackButton)));
    // The vertical angle delta arrives unchanged as the wheel delta, -240 here; the pixel delta is
    // left empty.
    EXPECT_TRUE(filter(f.watched, QWheelEvent(QPointF(11, 12), QPointF(11, 12), QPoint(), QPoint(0, -240), Qt::NoButton,
                                              Qt::ControlModifier, Qt::NoScrollPhase, false)));
    EXPECT_TRUE(filter(f.watched, QKeyEvent(QEvent::KeyPress, Qt::Key_A, shiftCtrl, QString("a"), true, 3)));
    EXPECT_TRUE(filter(f.watched, QKeyEvent(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier)));
    EXPECT_TRUE(filter(f.watched, QEvent(QEvent::Leave)));
    // Focus only reaches the state when the view is a widget.
    EXPECT_FALSE(filter(f.watched, QFocusEvent(QEvent::FocusIn)));
    EXPECT_TRUE(filter(widget, QFocusEvent(QEvent::FocusIn)));
    EXPECT_TRUE(filter(widget, QFocusEvent(QEvent::FocusOut)));
    EXPECT_TRUE(filter(f.watched, QTimerEvent(42)));
    // Enter has no handler, unlike Leave above, so it is passed on.
    EXPECT_FALSE(filter(f.watched, QEvent(QEvent::Enter)));
    // The current event is cleared after delivery; the events above were temporaries, so a pointer
    // kept longer would dangle.
    EXPECT_EQ(f.controller.getCurrentEvent(), nullptr);

    // Fourteen lines in the order of sending. The three declined events, the back button, the
    // focus event for a plain QObject and Enter, are absent.
    const Log expected = {
        "rightPress 1,2 shift ctrl", "rightRelease 3,4", "middlePress 5,6", "middleRelease 7,8",
        "leftDoubleClick 9,1", "rightDoubleClick 9,2", "middleDoubleClick 9,3",
        "wheel -240 11,12 ctrl", "keyPress 65 x3 shift ctrl", "keyRelease 65 x1",
        "leave", "focusIn", "focusOut", "timer",
    };
    EXPECT_EQ(f.log, expected);
}

// Index 3 makes the table grow past 1 and 2, so index 1 is inside the table but empty, while 4
// lies outside. Both are refused, and the refused calls leave no trace between "a enter" and "a
// leave 3".
TEST(GuiControllerTest, SetStateLeavesThenEntersAndRefusesCurrentOrMissingEntries)
{
    Log log;
    {
        GuiControllerQt controller;
        EXPECT_TRUE(controller.addState(0, new RecordingState(&controller, log, "a")));
        EXPECT_TRUE(controller.addState(3, new RecordingState(&controller, log, "b")));
        // Lives on the stack, so a controller that took it over in spite of returning false would
        // delete an object it must not. Declared after the controller, it is destroyed first,
        // which fixes the order expected at the end.
        RecordingState rejected(&controller, log, "rejected");
        EXPECT_FALSE(controller.addState(3, &rejected)); // taken: the caller keeps it

        EXPECT_TRUE(controller.setState(0));
        EXPECT_FALSE(controller.setState(0)); // current: neither leave nor enter
        EXPECT_FALSE(controller.setState(1)); // grown but empty
        EXPECT_FALSE(controller.setState(4)); // outside the table
        EXPECT_TRUE(controller.setState(3));
        EXPECT_EQ(log, (Log{"a enter", "a leave 3", "b enter"}));
        log.clear();
    }
    // The rejected state goes with its scope, then the controller deletes
    // the two it owns.
    EXPECT_EQ(log, (Log{"rejected deleted", "a deleted", "b deleted"}));
}

// Without a current state the filter returns false, so Qt goes on to the view's own handler. Once
// a state is set the same press is consumed, and the view's count stays at 1.
TEST(GuiControllerTest, EventsBeforeTheFirstSetStateReachTheViewItself)
{
    // A view that counts the presses its own handler sees.
    class View : public QWidget
    {
    public:
        int presses = 0;

    protected:
        void mousePressEvent(QMouseEvent* event) override
        {
            ++presses;
            event->accept();
        }
    };
    Log log;
    View view;
    GuiControllerQt controller;
    controller.addState(0, new RecordingState(&controller, log, "wait"));
    view.installEventFilter(&controller);

    const auto sendPress = [&view] {
        QMouseEvent event(QEvent::MouseButtonPress, QPointF(4, 5), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        // sendEvent runs installed event filters before the receiver's handler, which a direct
        // eventFilter call would not show.
        QCoreApplication::sendEvent(&view, &event);
    };
    sendPress();
    EXPECT_EQ(view.presses, 1);
    EXPECT_TRUE(log.empty());

    // A timer, a move and a key before setState are not handled either.
    QObject watched;
    QTimerEvent timer(1);
    EXPECT_FALSE(controller.eventFilter(&watched, &timer));
    EXPECT_FALSE(sendStep(controller, watched, moveStep({1, 1})));
    QKeyEvent key(QEvent::KeyPress, Qt::Key_B, Qt::NoModifier);
    EXPECT_FALSE(controller.eventFilter(&watched, &key));

    controller.setState(0);
    // Drops the "wait enter" line, leaving only what the press causes.
    log.clear();
    sendPress();
    EXPECT_EQ(view.presses, 1); // consumed by the state
    EXPECT_EQ(log, (Log{"leftPress 4,5"}));
}

// The constructor flag decides who sees a timer first. With it, timer 7 is consumed by the watched
// object and only timer 8 reaches the state, giving one line; without it both reach the state,
// giving two. The filter returns true in all four cases, so only the log tells them apart.
TEST(GuiControllerTest, OffersTimersToTheWatchedObjectFirstWhenAsked)
{
    // The watched object handles timer 7 itself and declines the others.
    class Watched : public QObject
    {
    public:
        bool event(QEvent* e) override
        {
            return e->type() == QEvent::Timer && static_cast<QTimerEvent*>(e)->timerId() == 7;
        }
    };
    for (const bool offer : {false, true}) {
        SCOPED_TRACE(offer ? "offered" : "not offered");
        Log log;
        Watched watched;
        GuiControllerQt controller(offer);
        controller.addState(0, new RecordingState(&controller, log, "wait"));
        controller.setState(0);
        log.clear();
        QTimerEvent own(7), other(8);
        EXPECT_TRUE(controller.eventFilter(&watched, &own));
        EXPECT_TRUE(controller.eventFilter(&watched, &other));
        EXPECT_EQ(log, offer ? Log{"timer"} : (Log{"timer", "timer"}));

        // Dispatching directly skips the watched object: timer 7 reaches the state in both modes,
        // though the filter withheld it when offering.
        log.clear();
        controller.dispatchTimerEvent(&own);
        EXPECT_EQ(log, Log{"timer"});
    }
}

TEST(GuiControllerTest, ResetMousePointsMovesTheDragReference)
{
    Fixture f(true);
    // Leaves the fine drag running with its reference at (10, 0); the lines returned here are not
    // needed.
    f.run({press({0, 0}), moveStep({10, 0}, shift)});
    // The state moved its reference: fine drag now counts from (100, 0).
    f.controller.resetMousePoints({100, 0});
    // The move to (100, 0) is swallowed, as the reset made it the last known point too. The next
    // one gives 100 + 100/12 = 108.3, so 108; the old reference at 10 would have given 26.
    EXPECT_EQ(f.run({moveStep({100, 0}, shift), moveStep({200, 0}, shift)}), (Log{"move 108,0 shift"}));
}

} // namespace
