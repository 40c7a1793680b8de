#pragma once
#include "Axes/AxisLabelPainter.h"
#include "Axes/ScaleWindowBase.h"
#include "Input/GuiController.h"
#include "Sessions/FileSessionViewData.h"
#include "Settings/LinearMapping.h"
#include "Ui/MainAppWindow.h"
#include "Ui/StatusbarSource.h"
#include "Window/OpenGLChildWindow.h"
#include <QBasicTimer>
#include <QPen>
#include <QPoint>
#include <QRect>

class AppEngine;
class FileSession;
class FrameNumberFormatter;
class Line;
class LinLogConverter;
class MainApp;
class QPainter;
class StatusbarInfo;
namespace Options {
class QuillonOptions;
}

// An axis window (a scale): a bitmap child of a session window that the
// document view places beside an analysis view. It paints one axis
// (background, ticks, labels, title) into its image with its
// AxisLabelPainter, draws a pointer line where the pointer is (over this
// axis, or over another view of the session through the session's hover
// sharing), hands the value under the pointer to the status bar, and turns
// drags, the wheel and the context menu into changes of what the axis
// shows. The concrete axes override the virtual operations below; the
// mouse states (Axes/ScaleWindowStates.h) call them.
//
// Layout: the document view sets axisStart, axisEndInset, axisEnd and the
// orientation after creation, before setGeometry. The value range
// (rangeFrom..rangeTo, in the axis unit) is mapped onto the pixel span at
// every repaint:
//   horizontal: axisStart .. axisStart + axisLength, or without a length
//               to the window's right edge less axisEndInset;
//   vertical:   top .. top + axisLength, or without a length to axisEnd
//               (the window's last row when 0); with halfAxis the upper
//               half of that.
// Points are the window's own logical pixels, as its controller receives
// them: the document view translates the events it forwards, context-menu
// events included, into the child's coordinates.
//
// The image is repainted lazily: whatever changes what is drawn calls
// update (or clears drawn); renderBitmap then paints once and reports that
// it did, so the session window uploads the image only in those frames.
//
// The window's controller is its own event filter. It is made with
// offerTimerEventsToWatched false: the auto-scroll timer's ticks (started on
// the window) go straight to the current state's onTimer.
//
// GUI thread only.
class ScaleWindow : public OpenGLBitmapChildWindow,
                    public CustomUIListener,
                    public StatusbarSource,
                    public UICursorListener,
                    public ScaleWindowBase
{
public:
    // The bits of FileSession::notifyViewListeners as the axes use them.
    enum CursorFlags : int32_t {
        FrequencyHoverEnded = 1,
        ValueHoverEnded = 2,    // intensity or amplitude
        FrequencyValid = 4,
        IntensityPixel = 8,     // sent with ValueValid by the intensity axis
        ValueValid = 16,
        WaveformValue = 32      // sent with ValueValid by the waveform
    };
    // The state indexes every axis has.
    enum : unsigned { WaitStateIndex = 0, MoveStateIndex = 1 };
    static constexpr int autoScrollMs = 25;
    // The main window's "Vertical Scale Context" menu.
    static constexpr int verticalScaleMenu = 3;

    // converter: the frequency axis the painter draws logarithmic axes with
    // (may be null); formatter: the session's time formatter of a time axis
    // (null for decimal labels). homeStateIndex: the state the window starts
    // in and returns to on a left release; states 0 and 1 are registered
    // here, a concrete axis registers its own wait state at its home index
    // and selects it.
    ScaleWindow(FileSession* session, LinLogConverter* converter, FrameNumberFormatter* formatter,
                int homeStateIndex, MultiOpenGLWindow* parent, int id);
    ~ScaleWindow() override;

    // ---- the bitmap child
    // Paints when drawn is false (copying the local rectangle into the
    // paint rectangle first); true only when it painted.
    bool renderBitmap() override;
    // drawn = false.
    void resized(int width, int height) override;
    // The main window's pop-up menu getContextMenuId at the event's point
    // (the window's own coordinates), without the optional entries.
    void contextMenuEvent(QContextMenuEvent* event) override;

    // ---- what the concrete axes override (defaults as stated)
    // Which of the session's two frequency axes this axis shows: 0.
    virtual int getAxisIndex() const { return 0; }
    // Follow the pointer at point: the pointer line at its coordinate (a
    // horizontal axis hides it left of axisStart); update.
    virtual void trackPointer(QPoint point);
    // The pointer left: trackPointer(-1, -1), which hides the line.
    virtual void clearPointerTracking();
    // A left press starts a drag: false.
    virtual bool isDraggable() const { return false; }
    // Pointer tracking only while the option enableHoverCursor is on: false.
    virtual bool isHoverOptional() const { return false; }
    // The served view's x coordinates start at axisStart: false.
    virtual bool isViewOffsetByInset() const { return false; }
    // Dragging beyond an end auto-scrolls: true.
    virtual bool canAutoScroll() const { return true; }
    // Keep the axis value under point: nothing.
    virtual void updateValueAtPointer(QPoint point);
    // The document view's layout hook of the frequency axis: nothing.
    virtual void setAxisExtent(int extent);
    // A drag starts: nothing.
    virtual void beginDrag() {}
    // Apply a drag from the press value to coordinate pos: nothing.
    virtual void dragTo(int modifiers, double startValue, int pos);
    // One auto-scroll tick of step pixels (positive in the start margin):
    // nothing.
    virtual void autoScroll(int step);
    // The wheel at coordinate pos, delta in eighths of a degree (120 a
    // notch): nothing.
    virtual void zoomByWheel(int modifiers, int delta, int pos);
    // The value under the press point (the controller's anchor): 0.
    virtual double getDragStartValue() { return 0.0; }
    // At the end of every move of the wait state: nothing.
    virtual void afterPointerMove() {}
    // The pop-up menu: verticalScaleMenu.
    virtual int getContextMenuId() const { return verticalScaleMenu; }
    // Tell the session's other views the hover over this axis ended, or the
    // value under the pointer: nothing.
    virtual void broadcastPointerLeft() {}
    virtual void broadcastPointerValue() {}
    // Draws the axis into the image (see the class comment).
    virtual void paint(QPainter& painter);
    // Fills the background with "ScaleBackground"; true lets the pointer
    // line be drawn.
    virtual bool paintBackground(QPainter& painter);

    // ---- CustomUIListener: options, font, height and pens again; repaint.
    void onCustomUIChanged() override;
    // ---- StatusbarSource: the session's record; the axes fill their value.
    StatusbarInfo& getStatusbarInfo() override;
    void fillStatusbar(StatusbarInfo& out) override;
    // ---- UICursorListener: nothing by default.
    void onCursorChanged(int32_t what, double frequency, int32_t pixel, double value) override;
    // ---- ScaleWindowBase, with the window's own flags and painter.
    void setHorizontal(bool flag) override { horizontal = flag; }
    int getCompactExtent(bool singleLine) override;
    int getExtent(bool singleLine) override;

    bool isHorizontal() const { return horizontal; }
    // Strictly inside the axis: horizontal axisStart < x < right -
    // axisEndInset; vertical 0 < y < the axis end (axisEnd, or the last row
    // when 0).
    bool isInAxisArea(QPoint point) const;
    // The pixel the vertical axis ends at: axisEnd, or the window's last
    // row when axisEnd is 0.
    int axisEndPixel() const;
    void startAutoScrollTimer();
    void stopAutoScrollTimer();
    bool isAutoScrollTimerActive() const { return autoScrollTimer.isActive(); }
    int autoScrollTimerId() const { return autoScrollTimer.timerId(); }

    // ---- layout fields, set by the document view before setGeometry
    void setAxisStart(int pixels) { axisStart = pixels; }
    void setAxisEndInset(int pixels) { axisEndInset = pixels; }
    void setAxisEnd(int pixel) { axisEnd = pixel; }
    void setAxisLength(int pixels) { axisLength = pixels; }
    int getAxisStart() const { return axisStart; }
    int getAxisEndInset() const { return axisEndInset; }
    int getAxisEnd() const { return axisEnd; }
    int getAxisLength() const { return axisLength; }

    // ---- state the mouse states and tests read or write
    GuiControllerQt& getController() { return controller; }
    int getHomeStateIndex() const { return homeStateIndex; }
    FileSession* getSession() const { return session; }
    Line* getGrabbedRuler() const { return grabbedRuler; }
    void setGrabbedRuler(Line* line) { grabbedRuler = line; }
    bool isDragging() const { return dragging; }
    void setDragging(bool flag) { dragging = flag; }
    int getPointerPos() const { return pointerPos; }
    double getRangeFrom() const { return rangeFrom; }
    double getRangeTo() const { return rangeTo; }
    const LinearMapping& getMapping() const { return mapping; }
    const QRect& getPaintRect() const { return paintRect; }
    AxisLabelPainter& getPainter() { return painter; }
    bool isLogAxis() const { return logAxis; }
    bool isHalfAxis() const { return halfAxis; }
    bool isTopDown() const { return topDown; }
    bool hasVerticalText() const { return verticalText; }
    int getFontHeight() const { return fontHeight; }

    // The running engine (null without one), its main application and the
    // main window's status bar (null before they exist).
    static AppEngine* engine();
    static MainApp* mainApp();

    // The options record the session reads.
    Options::QuillonOptions& options() const;

protected:
    // FileSession::notifyViewListeners with this window as sender, only
    // while the session has its main view.
    void notifyOtherViews(int32_t what, double frequency, int32_t pixel, double value) const;
    // The options, the painter's font, the font height and the pens again
    // (what onCustomUIChanged does before a concrete axis adds its own).
    void refreshOptionsAndPens();
    // The value under a coordinate along the axis with the current mapping.
    double valueAt(double coordinate) const { return mapping.unmap(coordinate); }
    // The coordinate of a value with the current mapping, rounded.
    int pixelOf(double value) const;

    GuiControllerQt controller;
    int homeStateIndex;
    Line* grabbedRuler = nullptr;
    FileSession* session;
    QRect paintRect;
    double pixelRatio;
    double rangeFrom = 0.0;
    double rangeTo = 0.0;
    LinearMapping mapping;
    AxisLabelPainter painter;
    int axisStart = 0;
    int axisEndInset = 0;
    int axisEnd = 0;
    int axisLength = 0;
    bool logAxis = false;
    bool halfAxis = false;
    bool horizontal = true;
    bool topDown = false;
    bool verticalText = false;
    bool labelsBelow = true;
    bool dragging = false;
    QPen pointerPen;
    QPen selectionPen;
    int pointerPos = 0;
    QBasicTimer autoScrollTimer;
    int fontHeight = 0;

private:
    // The value <-> pixel map of the range over the pixel span start..stop;
    // an empty range or span keeps the previous one (its factors would not
    // be finite).
    void updateMapping(int start, int stop);
};
