/*
 * Routes a watched object's input events to the state object that is currently active. States are
 * registered under an index with addState and made active with setState. eventFilter hands each
 * event to dispatch, which picks the matching GuiState handler, and the handler's result decides
 * whether the event goes on to the watched object. Mouse handling shares an anchor point, a last
 * point and a flag, which together make slow drags with Shift possible.
 */
#include "Input/GuiController.h"
#include "Util/Rounding.h"
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimerEvent>
#include <QWheelEvent>
#include <QWidget>

// Returning false means not handled, so a derived state overrides just the handlers it needs and
// other events go on to the widget.
bool GuiState::onLeftPress(int, QPoint) { return false; }
bool GuiState::onLeftRelease(int, QPoint) { return false; }
bool GuiState::onLeftDoubleClick(int, QPoint) { return false; }
bool GuiState::onRightPress(int, QPoint) { return false; }
bool GuiState::onRightRelease(int, QPoint) { return false; }
bool GuiState::onRightDoubleClick(int, QPoint) { return false; }
bool GuiState::onMiddlePress(int, QPoint) { return false; }
bool GuiState::onMiddleRelease(int, QPoint) { return false; }
bool GuiState::onMiddleDoubleClick(int, QPoint) { return false; }
bool GuiState::onMouseMove(int, QPoint) { return false; }
bool GuiState::onWheel(int, int, QPoint) { return false; }
bool GuiState::onKey(int, int, int) { return false; }
bool GuiState::onFocusIn(QWidget*) { return false; }
bool GuiState::onFocusOut(QWidget*) { return false; }
bool GuiState::onLeave() { return false; }
bool GuiState::onTimer(int) { return false; }
bool GuiState::supportsFineDrag() { return false; }

namespace {

// How far a Shift drag moves per pixel of pointer movement.
constexpr double fineDragScale = 0.08;

int modifiersOf(const QInputEvent* event)
{
    return static_cast<int>(event->modifiers());
}

bool shiftHeld(const QInputEvent* event)
{
    return event->modifiers() & Qt::ShiftModifier;
}

using ButtonHandler = bool (GuiState::*)(int modifiers, QPoint point);

// Offers a button event to the handler of its button: the left button's
// with leftPoint (a fine drag may end at a point other than the event's),
// the others with the event's position. Other buttons are not handled.
bool dispatchButton(GuiState& state, const QMouseEvent* mouse, QPoint leftPoint, ButtonHandler left,
                    ButtonHandler right, ButtonHandler middle)
{
    switch (mouse->button()) {
    case Qt::LeftButton:
        return (state.*left)(modifiersOf(mouse), leftPoint);
    case Qt::RightButton:
        return (state.*right)(modifiersOf(mouse), mouse->pos());
    case Qt::MiddleButton:
        return (state.*middle)(modifiersOf(mouse), mouse->pos());
    default:
        return false;
    }
}

} // namespace

GuiControllerQt::GuiControllerQt(bool offerTimerEventsToWatched)
    : offerTimerEventsToWatched(offerTimerEventsToWatched)
{
}

GuiControllerQt::~GuiControllerQt() = default;

bool GuiControllerQt::addState(unsigned index, GuiState* state)
{
    // On false the caller still owns the state; after true the controller does.
    if (index < states.size() && states[index])
        return false;
    // Indices may be added in any order: adding 3 to an empty list makes four slots, with 0 to 2
    // left empty.
    if (index >= states.size())
        states.resize(static_cast<std::size_t>(index) + 1);
    states[index].reset(state);
    return true;
}

bool GuiControllerQt::setState(unsigned index)
{
    if (index >= states.size() || !states[index] || states[index].get() == currentState)
        return false;
    // leave runs while the old state is still current and learns the index of its successor.
    // currentState changes before enter, so events arriving during enter reach the new state.
    if (currentState)
        currentState->leave(static_cast<int>(index));
    currentState = states[index].get();
    currentState->enter();
    return true;
}

void GuiControllerQt::dispatchTimerEvent(QTimerEvent* event)
{
    if (currentState)
        currentState->onTimer(event->timerId());
}

// A move event at exactly this point is then swallowed, and a fine drag under way measures from
// here.
void GuiControllerQt::resetMousePoints(QPoint point)
{
    anchorPoint = point;
    lastPoint = point;
}

bool GuiControllerQt::eventFilter(QObject* watched, QEvent* event)
{
    // A handler may run a nested event loop (a dialog, processEvents) whose
    // events pass this filter too; the outer event is current again after.
    QEvent* const outerEvent = currentEvent;
    currentEvent = event;
    const bool handled = dispatch(watched, event);
    currentEvent = outerEvent;
    return handled;
}

bool GuiControllerQt::dispatch(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Timer) {
        // event() is called directly, which bypasses event filters, so this does not come back
        // into eventFilter. Returning true keeps Qt from delivering the event a second time.
        if (offerTimerEventsToWatched && watched->event(event))
            return true;
        return currentState && currentState->onTimer(static_cast<QTimerEvent*>(event)->timerId());
    }
    if (!currentState)
        return false;

    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // fineDragActive can still be set from an earlier drag; resetting the anchor makes a Shift
        // drag that follows measure from this press.
        anchorPoint = mouse->pos();
        lastPoint = mouse->pos();
        return dispatchButton(*currentState, mouse, mouse->pos(), &GuiState::onLeftPress, &GuiState::onRightPress,
                              &GuiState::onMiddlePress);
    }
    case QEvent::MouseButtonRelease: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // A fine drag ends at lastPoint, the last scaled point; the real pointer is usually
        // further away and would make the drag jump on release.
        const bool fine = currentState->supportsFineDrag() && shiftHeld(mouse) && fineDragActive;
        return dispatchButton(*currentState, mouse, fine ? lastPoint : mouse->pos(), &GuiState::onLeftRelease,
                              &GuiState::onRightRelease, &GuiState::onMiddleRelease);
    }
    case QEvent::MouseButtonDblClick: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        return dispatchButton(*currentState, mouse, mouse->pos(), &GuiState::onLeftDoubleClick,
                              &GuiState::onRightDoubleClick, &GuiState::onMiddleDoubleClick);
    }
    case QEvent::MouseMove:
        return dispatchMouseMove(event);
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        // onKey's arguments do not tell a press from a release.
        const auto* key = static_cast<QKeyEvent*>(event);
        return currentState->onKey(key->key(), key->count(), modifiersOf(key));
    }
    case QEvent::FocusIn:
    case QEvent::FocusOut: {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget)
            return false;
        return event->type() == QEvent::FocusIn ? currentState->onFocusIn(widget)
                                                : currentState->onFocusOut(widget);
    }
    case QEvent::Leave:
        return currentState->onLeave();
    case QEvent::Wheel: {
        // Vertical rotation only, in eighths of a degree: 120 for one notch of a common wheel.
        const auto* wheel = static_cast<QWheelEvent*>(event);
        return currentState->onWheel(modifiersOf(wheel), wheel->angleDelta().y(), wheel->position().toPoint());
    }
    default:
        return false;
    }
}

bool GuiControllerQt::dispatchMouseMove(QEvent* event)
{
    const auto* mouse = static_cast<QMouseEvent*>(event);
    QPoint p = mouse->pos();
    // A move that goes nowhere counts as handled, so neither the state nor the widget sees it.
    if (p == lastPoint)
        return true;
    if (currentState->supportsFineDrag()) {
        if (shiftHeld(mouse)) {
            // The first Shift move puts the anchor under the pointer, so the drag slows down
            // without a jump.
            if (!fineDragActive) {
                anchorPoint = p;
                lastPoint = p;
                fineDragActive = true;
            }
            // With the anchor at x = 100 and the pointer at 150, 50 x 0.08 = 4 gives 104.
            p = anchorPoint
                + QPoint(static_cast<int>(roundHalfUp((p.x() - anchorPoint.x()) * fineDragScale)),
                         static_cast<int>(roundHalfUp((p.y() - anchorPoint.y()) * fineDragScale)));
        } else {
            fineDragActive = false;
        }
    }
    // Stored before the handler runs, so points the handler sets through resetMousePoints are not
    // overwritten.
    lastPoint = p;
    return currentState->onMouseMove(modifiersOf(mouse), p);
}
