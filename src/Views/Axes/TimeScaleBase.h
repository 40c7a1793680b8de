#pragma once
#include "Axes/ScaleWindow.h"
#include "Util/FrameRange.h"

class RangedViewBase;

// The base of the time axes (under the spectrogram, the waveform and the
// time ruler): an axis window in seconds that follows the session's
// visible time range. Dragging it moves the frequency views' visible range
// with the pointer (auto-scrolling past either end), the wheel zooms about
// the time under the pointer, the session's selection shows as a shaded band
// with edge lines, and the pointer over it is the frequency views' hover
// cursor. A press near a selection edge, or with Control or Alt, starts a
// selection drag in the view the axis serves (its wait state, index 4).
//
// The frame conversions use the frequency-view model's seconds per frame;
// the selection and the seconds per frame of the band come from the
// session's main wave-view model (the time ruler's), read when a drag
// starts and at every repaint.
//
// GUI thread only.
class TimeScaleBase : public ScaleWindow
{
public:
    // converter: the frequency axis handed to the frame (the painter draws
    // no logarithmic time axis); view: the served view (not owned, may be
    // null: presses then only drag the axis).
    TimeScaleBase(FileSession* session, LinLogConverter* converter, RangedViewBase* view, MultiOpenGLWindow* parent,
                  int id);
    ~TimeScaleBase() override;

    // The hover cursor of the frequency views at the time under the pointer.
    void trackPointer(QPoint point) override;
    // The active session's frequency-view cursor goes.
    void clearPointerTracking() override;
    bool isDraggable() const override { return true; }
    bool isHoverOptional() const override { return true; }
    void updateValueAtPointer(QPoint point) override;
    void beginDrag() override;
    // startFrame: the frame under the press point; the time grabbed stays
    // under the pointer. The time cursor moves to the range's start.
    void dragTo(int modifiers, double startFrame, int pos) override;
    // Steps of 16..99 pixels scroll by 15 pixels' worth; the range moves by
    // half the step's frames. No scrolling forward past the end of the file.
    void autoScroll(int step) override;
    // The engine's time zoom about the time at pos; Control zooms the
    // wave-view range.
    void zoomByWheel(int modifiers, int delta, int pos) override;
    // The frame under the controller's anchor point.
    double getDragStartValue() override;
    // The background, then the selection band and its edge lines; false
    // (no pointer line) when the pointer is on a selection edge.
    bool paintBackground(QPainter& painter) override;
    // The pointer line at a pixel of the served view (shifted by axisStart
    // on a horizontal axis; negative hides it).
    virtual void setPointerPixel(int pixel);
    // The time under the pointer and, when there is one, its text in the
    // session's time form with 2 decimals and the unit mark ("12.50s",
    // "1:15.50m").
    void fillStatusbar(StatusbarInfo& out) override;

    double getValueAtPointer() const { return valueAtPointer; }
    const FrameRange& getSelection() const { return selection; }
    double getSecondsPerFrame() const { return secondsPerFrame; }

protected:
    // An auto-scroll step of 16..99 pixels either way becomes 15: the end
    // zones scroll at one pace until the pointer is far outside.
    static int clampScrollStep(int step);
    // The selection and seconds per frame of the main wave-view model.
    void readSelection();
    // The pointer line at a pixel of the served view, without repainting.
    void placePointer(int pixel);
    // The frequency views show range (frames): the time cursor goes to its
    // start, the axis takes its seconds, the views are updated.
    void showFrames(const FrameRange& frames);

    FrameRange selection;
    double secondsPerFrame = 0.0;
    double valueAtPointer = -1.0;
};
