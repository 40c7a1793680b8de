#pragma once
#include "Analysis/ViewListeners.h"
#include "Axes/TimeScaleBase.h"

// The time axis under the waveform: its range is what the session's linked
// wave-view output (the waveform's) shows, taken at construction and from
// the session's wave-view range notifications. Dragging and the wheel work
// as on every time axis, Control zooming the wave-view range.
//
// GUI thread only.
class WaveViewTimeScale : public TimeScaleBase, public WaveViewRangeListener
{
public:
    // view: the waveform view the axis serves (not owned, may be null).
    WaveViewTimeScale(FileSession* session, RangedViewBase* view, MultiOpenGLWindow* parent, int id);
    ~WaveViewTimeScale() override;

    // The waveform's input takes the new width as its pixel width.
    void resized(int width, int height) override;

    // The waveform shows new columns: the range worked out from them.
    void onTimeRangeShown(const TimeRange& seconds) override;
    // The range worked out from the linked output again.
    void onWaveRangeChanged() override;
    void onCursorTime(double) override {}

private:
    // The seconds of the linked output's first and last columns.
    void readRange();
};
#include "Axes/TimeScaleBase.h"

// The time axis of the time ruler, the overview strip of the file: its range
// and length are the session's main wave-view output's, and a drag moves
// that model's visible range (not the frequency views' and not the time
// cursor); the axis follows through the time-ruler notifications. The wheel
// zooms the wave-view range unless Control is held.
//
// GUI thread only.
class TimeRulerTimeScale : public TimeScaleBase, public TimeRulerListener
{
public:
    // view: the time ruler the axis serves (not owned, may be null).
    TimeRulerTimeScale(FileSession* session, RangedViewBase* view, MultiOpenGLWindow* parent, int id);
    ~TimeRulerTimeScale() override;

    // startFrame: the frame under the press point; the time grabbed stays
    // under the pointer.
    void dragTo(int modifiers, double startFrame, int pos) override;
    // Steps of 16..99 pixels scroll by 15 pixels' worth, the range moving
    // by half the step's frames; not forward once the range reaches the
    // end of the file.
    void autoScroll(int step) override;
    void zoomByWheel(int modifiers, int delta, int pos) override;
    // The axis is as long as the time ruler's visible columns.
    void paint(QPainter& painter) override;

    // The range from the main wave-view output, both for a full and a
    // partial update.
    void onFullUpdate() override;
    void onPartialUpdate() override;
    // The pointer line at the hovered frame (none for a negative frame).
    void onCursorMoved(int32_t cursorPixel, int32_t cursorFrame) override;

private:
    void readRange();
    // The main wave-view input's visible range shifted by frames.
    void shiftVisibleRange(int32_t frames);
};
