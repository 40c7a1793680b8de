#pragma once
#include "Input/GuiController.h"
#include "Selection/SelectionStates.h"
#include "Tones/SliderLineRef.h"
#include "Util/FrameRange.h"
#include <QPoint>
#include <cstdint>

class FileSession;
class FrequencyView;

// The mouse tools of the frequency views, one class per tool, registered
// by the view under fixed indexes:
//
//   0 FreqViewWaitState       5 EnterDragSelect   10 ZoomFrequencyRange  15 TraceSpectrum
//   1 FreqViewMoveState       6 DragSelect        11 ModifyFrequencyFilter 16 MoveCursor
//   2 MoveOvertoneLimitState  7 ModifyDragSelect  12 FilterStrengthSlider
//   3 MoveUndertoneLimitState 8 ResizeSlider      13 EnterTranscribeTool
//   4 PlayFocusFrequency      9 RepositionSlider  14 TranscribeTool
//
// All tools of one view share that view: they read and write its context
// slider line, its session's slider set, filter and models, and keep no data
// of their own beyond a drag. Every handler they implement answers true
// (handled) unless its class says otherwise. The slider and filter tools
// (1-4, 8-12) are in FreqViewSliderTools.h; the time-selection tools here
// are the shared templates of Selection/SelectionStates.h on this base.
namespace FreqViewStates {

enum ToolIndex : unsigned {
    WaitIndex = 0,
    MoveLineIndex = 1,
    MoveOvertoneLimitIndex = 2,
    MoveUndertoneLimitIndex = 3,
    PlayFocusFrequencyIndex = 4,
    EnterDragSelectIndex = 5,
    DragSelectIndex = 6,
    ModifyDragSelectIndex = 7,
    ResizeSliderIndex = 8,
    RepositionSliderIndex = 9,
    ZoomFrequencyRangeIndex = 10,
    ModifyFrequencyFilterIndex = 11,
    FilterStrengthSliderIndex = 12,
    EnterTranscribeToolIndex = 13,
    TranscribeToolIndex = 14,
    TraceSpectrumIndex = 15,
    MoveCursorIndex = 16,
    ToolCount = 17
};

// The base of every frequency-view tool. Defaults the tools inherit: a left
// release returns to the wait state and refreshes the cursor by a hit test;
// a left double-click acts on the slider under the pointer; the timer goes
// to the view; Shift slows a drag (fine drag).
class FreqViewState : public GuiState
{
public:
    FreqViewState(GuiControllerQt* controller, FrequencyView* view) : GuiState(controller), view(view) {}

    bool onLeftRelease(int modifiers, QPoint point) override;
    // On a label as a press there; on the overtone or undertone limit
    // handle the slider loses its overtones or undertones; inside a band on
    // no line (Ctrl not held) the slider's fundamental becomes the clicked
    // frequency, snapped to a note when "snapMode" is 1.
    bool onLeftDoubleClick(int modifiers, QPoint point) override;
    bool onTimer(int timerId) override;
    bool supportsFineDrag() override { return true; }

    // The point's coordinate along the time axis: x when the frequency axis
    // is vertical, else y.
    virtual int timeCoordinate(QPoint point) const;
    // Switches to the transcribe tool (index 14).
    virtual void startTranscribing();
    // True only in the two transcribe tools.
    virtual bool isTranscribing() const { return false; }

    // What lies under the point (filter band parts first, then, outside the
    // view's margins along time, sliders, then the selection edges); sets
    // the mouse cursor to match. With Ctrl a slider's band edge and the
    // selection edges are passed over.
    SliderLineRef hitTest(int modifiers, QPoint point);
    // The frame under a time-axis pixel, snapped to a multiple of 256 frames
    // when one lies within a pixel.
    int32_t snapFrameAtPixel(int coordinate) const;
    // The time coordinate lies less than the selection-edge tolerance (4
    // pixels, scaled) from the pixel of the selection's start or end.
    bool isNearSelectionEdge(QPoint point) const;

    FrequencyView* getView() const { return view; }

    // ---- what the selection templates ask of their state
    // The frame under a time-axis pixel of the session's frequency-view
    // mapping, unrounded and unclamped, and the mapping's frames per pixel.
    double frameAtPixel(double coordinate) const;
    double framesPerPixel() const;
    FileSession* getSession() const;
    // The view's cursors at the pointer (both lines with showHover); the
    // other views of the session and the engine are told.
    void trackMouse(QPoint point, bool showHover);
    // The renderer's cursor goes.
    void clearHoverCursor();
    void placeTimeCursor(int modifiers, int coordinate, bool animate);
    // The view's 25 ms tool timer.
    void startAutoScrollTimer();
    void stopAutoScrollTimer();

protected:
    // The drag origin moves onto a file marker's edge under it, the
    // controller's points with it; returns the origin.
    QPoint snapDragOriginToMarker();
    // Temporal slider mode on unless it is on already.
    void ensureTemporalSliders();

    FrequencyView* const view;
};

// Index 0, the tool the view rests in: hovers (cursor, slider handles,
// filter hover, edge marks), dispatches presses to the tools by the hit
// test, places the time cursor on the release, steps the selected slider
// line with the arrow keys and hands the wheel to the view.
class FreqViewWaitState : public WaitStateTempl<FreqViewState>
{
public:
    using WaitStateTempl<FreqViewState>::WaitStateTempl;

    // The context slider's limit drag flags go, the context line is emptied.
    void enter() override;
    // Stops the handle-hide timer (the handles stay as they are).
    void leave(int nextIndex) override;
    bool onLeftPress(int modifiers, QPoint point) override;
    bool onLeftRelease(int modifiers, QPoint point) override;
    bool onMouseMove(int modifiers, QPoint point) override;
    bool onLeave() override;
    // Acts on key presses and consumes their releases, so one stroke steps
    // once. Left/Right step sliders and Up/Down lines on a vertical
    // frequency axis, the other way round on a horizontal one.
    bool onKey(int key, int count, int modifiers) override;
    // Shift scrolls time; otherwise the view's own wheel handling (a time
    // zoom around the pointer) takes the event.
    bool onWheel(int modifiers, int angleDeltaY, QPoint point) override;
    bool supportsFineDrag() override { return false; }

private:
    // Set once slider edges were marked while hovering.
    bool edgesMarked = false;
};

// Index 5, after a press on empty ground: a selection drag starts once the
// pointer has moved far enough along time (DragSelect); a release without
// one places the time cursor.
class EnterDragSelect : public EnterDragSelectTempl<FreqViewState>
{
public:
    EnterDragSelect(GuiControllerQt* controller, FrequencyView* view)
        : EnterDragSelectTempl<FreqViewState>(DragSelectIndex, controller, view)
    {
    }

    // A press on a file marker's edge starts exactly there.
    void enter() override { snapDragOriginToMarker(); }
};

// The frequency view's drag-select instances: the time axis is the view's
// width or height, and the selection's end snaps to file markers.
template <int autoScroll, int modifyNearerEdge, int releasePlacesCursor>
class FreqViewDragSelect : public DragSelectTempl<FreqViewState, autoScroll, modifyNearerEdge, releasePlacesCursor>
{
public:
    using DragSelectTempl<FreqViewState, autoScroll, modifyNearerEdge, releasePlacesCursor>::DragSelectTempl;

    int timeAxisLength() const override;

protected:
    QPoint trackSelectionPoint(QPoint point) override;
};

// Index 6: a new selection from the press to the pointer.
class DragSelect : public FreqViewDragSelect<1, 0, 1>
{
public:
    using FreqViewDragSelect<1, 0, 1>::FreqViewDragSelect;
};

// Index 7: the selection's edge nearer to the press follows the pointer.
class ModifyDragSelect : public FreqViewDragSelect<1, 1, 1>
{
public:
    using FreqViewDragSelect<1, 1, 1>::FreqViewDragSelect;
};

// Index 13, the transcribe tool armed (FrequencyView::toggleTranscribeTool):
// the transcribe cursor shows; a left press starts transcribing (index 14),
// a double-click or a right release leaves the tool. Everything else is
// consumed.
class EnterTranscribeTool : public FreqViewState
{
public:
    using FreqViewState::FreqViewState;

    void enter() override;
    void leave(int) override {}
    bool isTranscribing() const override { return true; }
    bool onLeftPress(int modifiers, QPoint point) override;
    bool onLeftRelease(int, QPoint) override { return true; }
    bool onLeftDoubleClick(int modifiers, QPoint point) override;
    bool onRightPress(int, QPoint) override { return true; }
    bool onRightRelease(int modifiers, QPoint point) override;
    bool onMouseMove(int modifiers, QPoint point) override;
    bool onKey(int, int, int) override { return true; }
};

// Index 14: the user clicks along note boundaries. The selection runs from
// the last click to the pointer; each further press puts one note slider
// over it (one undoable step) and starts the next stretch. A double-click
// or a right release leaves the tool, with the selection from the first
// press to the pointer. Entering and leaving write "enter transcribe tool"
// and "exit transcribe tool" to the console log.
class TranscribeTool : public FreqViewDragSelect<1, 0, 0>
{
public:
    using FreqViewDragSelect<1, 0, 0>::FreqViewDragSelect;

    void enter() override;
    void leave(int nextIndex) override;
    bool isTranscribing() const override { return true; }
    bool onLeftPress(int modifiers, QPoint point) override;
    bool onLeftDoubleClick(int modifiers, QPoint point) override;
    bool onRightRelease(int modifiers, QPoint point) override;
    bool onMouseMove(int modifiers, QPoint point) override;
    bool onKey(int, int, int) override { return true; }

    int32_t getStartFrame() const { return startFrame; }

private:
    // The frame under the pointer's last position.
    int32_t frameAtPointer() const;

    // Where the transcription began.
    int32_t startFrame = 0;
};

// Index 15, after a press on empty ground of the spectrum alone when the
// view allows tracing: the cursor runs along the spectrum curve at the
// pointer's frequency.
class TraceSpectrum : public FreqViewState
{
public:
    using FreqViewState::FreqViewState;

    void enter() override {}
    void leave(int) override {}
    bool onMouseMove(int modifiers, QPoint point) override;
};

// Index 16, a press on empty ground while "lockSelection2" holds the
// selection: the time cursor follows the pointer, shown as a cross.
class MoveCursor : public MoveCursorTempl<FreqViewState>
{
public:
    using MoveCursorTempl<FreqViewState>::MoveCursorTempl;

    // From a file marker's edge when the press lies on one.
    void enter() override;
    // The cursor display goes.
    void leave(int nextIndex) override;
};

} // namespace FreqViewStates
