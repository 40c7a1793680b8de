#pragma once
#include "DocumentView/PaneLayoutBuilder.h"
#include "Input/GuiController.h"
#include "Options/WindowLayout.h"
#include "Settings/MainViewLayout.h"
#include <QPoint>
#include <QPointer>
#include <QRect>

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

// One kind of divider: turns the distance of the pointer from the edge the
// divider's size counts from into a pane size within the divider's limits,
// and writes that size into a window layout. Each kind has one process-wide
// instance (see stateInfoFor).
class StateInfo
{
public:
    virtual ~StateInfo() = default;
    // The accepted size in pixels, read against the view's current grid;
    // negative when there is none (the measured pane has no extent). The
    // base accepts the distance, at least 18.
    virtual int computeSize(const VantorView& view, int distance) const;
    // Writes size into layout, measured against grid (the trial grid of
    // the drag). False when nothing was written because the grid has no
    // room to measure against. The base writes nothing.
    virtual bool applySize(const MainViewLayout& grid, Options::WindowLayout& layout, int size) const;
};

// The StateInfo of a divider code 4 ... 13; null for any other code.
const StateInfo* stateInfoFor(int code);
// Part of a divider's size that lies in the divider strip itself: 4 px at
// 96 dpi, read from the screen once.
int dividerMargin();

class QuillonViewState : public GuiState
{
public:
    QuillonViewState(VantorView* view, GuiControllerQt* controller) : GuiState(controller), view(view) {}

    void enter() override {}
    void leave(int) override {}
    // The divider a press selected: its code, the split whose area it moves
    // in, whether its size counts from the far edge, and its kind.
    virtual void setDivider(int code, int paneId, bool fromEnd, const StateInfo* info);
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

// A divider is being dragged: a band follows the pointer, and every size
// that leaves the main analyzer pane more than 35 px each way is kept in a
// working copy of the window layout, which becomes the options' layout
// when the button is released. A drag that found no such size changes
// nothing.
class ResizeGeneric : public QuillonViewState
{
public:
    using QuillonViewState::QuillonViewState;

    void enter() override;
    void leave(int nextIndex) override;
    bool onLeftRelease(int modifiers, QPoint point) override;
    bool onMouseMove(int modifiers, QPoint point) override;
    void setDivider(int code, int paneId, bool fromEnd, const StateInfo* info) override;
    // The same with the kind the code names.
    void setDivider(int code, int paneId, bool fromEnd) { setDivider(code, paneId, fromEnd, stateInfoFor(code)); }

    int getDividerCode() const { return dividerCode; }
    bool isVertical() const { return vertical; }
    bool isFromStart() const { return fromStart; }
    const QRect& getDividerRect() const { return dividerRect; }
    bool hasChanged() const { return changed; }
    const Options::WindowLayout& getWorkingLayout() const { return workingLayout; }
    // The band shown last (parentWidget coordinates of the view).
    const QRectF& getRubberRect() const { return rubber; }

private:
    // The main analyzer pane must keep more than this many pixels each way.
    static constexpr int minimumMainPane = 35;

    int dividerCode = 0;
    bool vertical = true;
    bool fromStart = true;
    QRect dividerRect;
    bool changed = false;
    const StateInfo* info = nullptr;
    MainViewLayout grid{PaneLayout::PaneCount};
    Options::WindowLayout workingLayout;
    QRectF rubber;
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
