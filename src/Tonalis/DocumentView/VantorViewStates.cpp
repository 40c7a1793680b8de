/*
 * Routes the input events of a document view either to the child view under the pointer or into a
 * divider drag. While idle, a lookup in the view's grid gives both the divider code and the pane.
 * A left press on a pane switches to the deferring state, which holds that child and its pane
 * origin; a press on a divider first hands the resize state its divider and then switches to it.
 * The release of the left button ends deferring, returns to the idle state and replays a move to
 * restore the hover cursor.
 */
#include "DocumentView/VantorViewStates.h"
#include "DocumentView/VantorView.h"
#include "Input/CursorManager.h"
#include "Options/QuillonOptions.h"
#include "Sessions/FileSession.h"
#include "Window/MultiOpenGLMdiParentWindow.h"
#include "Window/MultiOpenGLWindow.h"
#include "Window/OpenGLChildWindow.h"
#include <QApplication>
#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QWidget>

namespace QuillonViewStates {

namespace {

// Lists the event types that may be cast to QMouseEvent. The static casts below rely on this test,
// so a type added here must really be of that class.
bool isMouseEvent(const QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
        return true;
    default:
        return false;
    }
}

// A copy of a mouse event with its position moved by -delta.
QMouseEvent shifted(const QMouseEvent& event, QPoint delta)
{
    // Only the local position moves: with delta (200, 60), a point at (250, 90) becomes (50, 30).
    // Window and screen positions stay as they were, since they do not depend on the receiver.
    return QMouseEvent(event.type(), event.localPos() - QPointF(delta), event.windowPos(), event.screenPos(),
                       event.button(), event.buttons(), event.modifiers(), event.source());
}

// The pane a press on a divider measures, and whether its size counts from
// the far edge.
struct DividerTarget
{
    int paneId;
    bool fromEnd;
};

DividerTarget targetOf(int code, const FileSession* session, bool timeRulerOnTop)
{
    switch (code) {
    case 4: return {1, true};
    case 5: return {1, false};
    case 6:
    case 7: return {20, false};
    case 8: {
        // Placement 1 puts the ruler on top and 2 puts it below; any other value, including the 0
        // used without a session, follows the option. Placement 2 thus gives {17, true}, a size
        // counted from the far edge.
        const int placement = session ? session->getWindowPlacementIndex() : 0;
        const bool onTop = placement == 1 ? true : placement == 2 ? false : timeRulerOnTop;
        return {17, !onTop};
    }
    case 9: return {13, true};
    case 10: return {39, false};
    case 11: return {13, false};
    case 12: return {19, true};
    // The caller passes only codes 4 to 13, so in practice this is code 13.
    default: return {18, false};
    }
}

} // namespace

bool isSidewaysDivider(int code)
{
    return code == 5 || code == 9 || code == 10 || code == 12;
}

// Does nothing in the base, so a state without a divider to drag can ignore the call that
// onLeftPress makes through the base pointer.
void QuillonViewState::setDivider(int, int, bool, const StateInfo*) {}

bool QuillonViewState::offerEvent(QEvent*)
{
    return false;
}

// ---------------------------------------------------------------- VtvWaitState

OpenGLChildWindow* VtvWaitState::childAt(QPoint point, QPoint* paneOrigin, int* divider) const
{
    int paneId = -1;
    int code = view->getGrid().findDividerAt(point.x(), point.y(), paneId);
    // Written before the early returns, so the caller gets a code even when no child is found,
    // with 0 for no divider. The pane origin is written only along with a child.
    if (divider)
        *divider = code < 0 ? 0 : code;
    MultiOpenGLWindow* window = view->getMultiOpenGLWindow();
    if (paneId < 0 || !window)
        return nullptr;
    OpenGLChildWindow* child = window->findChildWindow(paneId);
    if (child && paneOrigin) {
        const MainViewLayout::Rect& r = view->getGrid().getPane(paneId).rect;
        *paneOrigin = QPoint(r.left, r.top);
    }
    return child;
}

bool VtvWaitState::onLeftPress(int, QPoint point)
{
    if (QWidget* focused = QApplication::focusWidget())
        focused->clearFocus();
    int code = 0;
    QPoint origin;
    OpenGLChildWindow* child = childAt(point, &origin, &code);
    // Without the drag state no divider can be dragged.
    QuillonViewState* resize = view->getResizeState();
    // Treating the code as 0 turns a press on a divider into a press for the child of the pane
    // found there, if there is one.
    if (!resize)
        code = 0;
    if (code == 0) {
        QEvent* event = controller->getCurrentEvent();
        // Tested before the state changes, so a press that cannot be delivered leaves the view
        // idle.
        if (!child || !event || !isMouseEvent(event))
            return false;
        QMouseEvent copy = shifted(*static_cast<QMouseEvent*>(event), origin);
        controller->setState(VantorView::DeferStateIndex);
        view->setDeferTarget(child);
        if (MultiOpenGLMdiParentWindow* area = view->getGlArea())
            area->setGrabObject(view->getMultiOpenGLWindow());
        // Sent last, when the state, its target and the grab are in place, so events set off by
        // the child's own handler already find their route.
        return QCoreApplication::sendEvent(child, &copy);
    }
    if (code >= 4 && code <= 13) {
        const DividerTarget target = targetOf(code, view->getSession(), view->getOptions().windowLayout.timeRulerOnTop);
        // The divider is handed over before the switch, so the resize state knows it on being
        // entered.
        resize->setDivider(code, target.paneId, target.fromEnd, stateInfoFor(code));
        controller->setState(VantorView::ResizeStateIndex);
        return true;
    }
    // Any other code that is not zero serves directly as the index of the state to enter.
    controller->setState(static_cast<unsigned>(code));
    return true;
}

bool VtvWaitState::onMouseMove(int, QPoint point)
{
    int code = 0;
    QPoint origin;
    OpenGLChildWindow* child = childAt(point, &origin, &code);
    if (code >= 4 && code <= 13) {
        CursorManager::setCursor(isSidewaysDivider(code) ? 5 : 4);
        return true;
    }
    if (!child)
        return false;
    // The old child is told of the leave before the new one gets its move. The QPointer turns null
    // if the child is destroyed, so no event goes to a dead object.
    if (hoverChild && hoverChild != child) {
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(hoverChild.data(), &leave);
    }
    hoverChild = child;
    QEvent* event = controller->getCurrentEvent();
    if (event && isMouseEvent(event)) {
        QMouseEvent copy = shifted(*static_cast<QMouseEvent*>(event), origin);
        // The cursor is reset only when the child did not handle the move; a child that returns
        // true keeps the cursor it chose.
        if (!QCoreApplication::sendEvent(child, &copy))
            CursorManager::setCursor(0);
    }
    return false;
}

bool VtvWaitState::onWheel(int, int, QPoint point)
{
    QPoint origin;
    OpenGLChildWindow* child = childAt(point, &origin, nullptr);
    QEvent* event = controller->getCurrentEvent();
    if (!child || !event || event->type() != QEvent::Wheel)
        return false;
    const QWheelEvent& wheel = *static_cast<QWheelEvent*>(event);
    // Wheel events have no shifting helper, so the copy is built here: the local position becomes
    // relative to the pane and everything else is carried over.
    QWheelEvent copy(wheel.position() - QPointF(origin), wheel.globalPosition(), wheel.pixelDelta(),
                     wheel.angleDelta(), wheel.buttons(), wheel.modifiers(), wheel.phase(), wheel.inverted());
    return QCoreApplication::sendEvent(child, &copy);
}

bool VtvWaitState::onLeave()
{
    if (hoverChild) {
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(hoverChild.data(), &leave);
    }
    return false;
}

bool VtvWaitState::offerEvent(QEvent* event)
{
    // The GL area follows every right release with a context-menu event of
    // its own, so only that one is handed on: a menu opens once.
    if (event->type() != QEvent::ContextMenu)
        return false;
    const QPoint at = static_cast<QContextMenuEvent*>(event)->pos();
    OpenGLChildWindow* child = childAt(at, nullptr, nullptr);
    return child && QCoreApplication::sendEvent(child, event);
}

// ---------------------------------------------------------------- DeferToChildView

void DeferToChildView::setChild(OpenGLChildWindow* target, QPoint paneOrigin)
{
    child = target;
    // Stays fixed for the whole press, so the child keeps one coordinate system even when the
    // pointer leaves its pane: with origin (200, 60), a pointer at (180, 70) arrives as (-20, 10).
    offset = paneOrigin;
}

void DeferToChildView::leave(int)
{
    MultiOpenGLMdiParentWindow* area = view->getGlArea();
    // The grab is released only if this view's window still holds it, so one taken over by another
    // object survives.
    if (area && area->getGrabObject() == view->getMultiOpenGLWindow())
        area->setGrabObject(nullptr);
    child.clear();
}

bool DeferToChildView::offerEvent(QEvent* event)
{
    QPointer<OpenGLChildWindow> target = child;
    if (!target)
        return false;
    if (!isMouseEvent(event))
        return QCoreApplication::sendEvent(target.data(), event);
    const QMouseEvent& mouse = *static_cast<QMouseEvent*>(event);
    QMouseEvent copy = shifted(mouse, offset);
    // The child receives the release while it is still the target and before leave() gives up the
    // grab. Its answer is kept because the state changes below.
    const bool answer = QCoreApplication::sendEvent(target.data(), &copy);
    // Only the left button ends the deferral; releasing another one leaves the child in charge.
    if (mouse.type() == QEvent::MouseButtonRelease && mouse.button() == Qt::LeftButton) {
        controller->setState(VantorView::WaitStateIndex);
        const QPoint at = mouse.pos();
        if (view->getClientRect().contains(at)) {
            // The hover cursor of what lies under the pointer again.
            QMouseEvent move(QEvent::MouseMove, mouse.localPos(), mouse.windowPos(), mouse.screenPos(),
                             Qt::NoButton, Qt::NoButton, mouse.modifiers());
            // Built from the original event, not the shifted copy, because the view expects its
            // own coordinates. With the idle state current again and no buttons set, it acts as a
            // plain hover.
            view->handleEvent(&move);
        } else {
            CursorManager::setCursor(0);
        }
    }
    return answer;
}

} // namespace QuillonViewStates
