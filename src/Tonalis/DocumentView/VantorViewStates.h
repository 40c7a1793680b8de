#pragma once
#include "Input/GuiController.h"
#include <QPoint>
#include <QPointer>

class OpenGLChildWindow;
class QEvent;
class VantorView;

// The input states of a document view. The view offers every mouse event
// of its area to the current state (offerEvent) before its controller
// dispatches it to the state's handlers. Child views are found by pane: a
// child's id is the number of the pane it stands in.
//
// GUI thread only.
namespace QuillonViewStates {

class QuillonViewState : public GuiState
{
public:
    QuillonViewState(VantorView* view, GuiControllerQt* controller) : GuiState(controller), view(view) {}

    void enter() override {}
    void leave(int) override {}
    // The divider a press selected (code, the pane it measures, whether
    // its size counts from the far edge).
    virtual void setDivider(int code, int paneId, bool fromEnd);
    // Sees the event before the controller does; true ends it.
    virtual bool offerEvent(QEvent* event);

protected:
    VantorView* const view;
};

// Idle: divider cursors over the dividers; presses, moves, wheel turns and
// context menus go to the child view under the mouse, in the child's
// coordinates (context menus keep the window's).
class VtvWaitState : public QuillonViewState
{
public:
    using QuillonViewState::QuillonViewState;

    void enter() override { hoverChild.clear(); }
    bool onLeftPress(int modifiers, QPoint point) override;
    bool onMouseMove(int modifiers, QPoint point) override;
    bool onWheel(int modifiers, int angleDeltaY, QPoint point) override;
    bool onLeave() override;
    bool offerEvent(QEvent* event) override;

    OpenGLChildWindow* getHoverChild() const { return hoverChild.data(); }

private:
    // The child view in the pane under the point and that pane's top-left
    // corner; null when there is none.
    OpenGLChildWindow* childAt(QPoint point, QPoint* paneOrigin, int* divider) const;

    QPointer<OpenGLChildWindow> hoverChild;
};

// A divider is being dragged. Dragging a divider is not built yet: the
// state only returns to the idle state when the button is released.
class ResizeGeneric : public QuillonViewState
{
public:
    using QuillonViewState::QuillonViewState;

    void setDivider(int code, int paneId, bool fromEnd) override;
    bool onLeftRelease(int modifiers, QPoint point) override;

    int getDividerCode() const { return dividerCode; }

private:
    int dividerCode = 0;
};

// A button went down on a child view: every following event goes to that
// child, positions made relative to it, until the left button is released.
class DeferToChildView : public QuillonViewState
{
public:
    using QuillonViewState::QuillonViewState;

    void setChild(OpenGLChildWindow* target, QPoint paneOrigin);
    void leave(int nextIndex) override;
    bool offerEvent(QEvent* event) override;

    OpenGLChildWindow* getChild() const { return child.data(); }
    QPoint getOffset() const { return offset; }

private:
    QPointer<OpenGLChildWindow> child;
    QPoint offset;
};

// The divider codes the grid carries and the cursor shown over each: true
// for the dividers dragged sideways (split-horizontal cursor).
bool isSidewaysDivider(int code);

} // namespace QuillonViewStates
