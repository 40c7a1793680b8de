#pragma once
#include "Input/GuiController.h"
#include "Tones/SliderLineRef.h"
#include <QPoint>
#include <cstdint>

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
// (handled) unless its class says otherwise.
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

    // What lies under the point (filter band parts first, then sliders,
    // then the selection edges, with the view's margins hitting nothing);
    // sets the mouse cursor to match.
    SliderLineRef hitTest(int modifiers, QPoint point);
    // The frame under a time-axis pixel, snapped to a multiple of 256 frames
    // when one lies within a pixel.
    int32_t snapFrameAtPixel(int coordinate) const;

    FrequencyView* getView() const { return view; }

protected:
    FrequencyView* const view;
};

// Index 0, the tool the view rests in. Until its hover, click, key and
// wheel handling exists it handles nothing: every event goes on to the view.
class FreqViewWaitState : public FreqViewState
{
public:
    using FreqViewState::FreqViewState;
    void enter() override {}
    void leave(int) override {}
    bool onLeftRelease(int, QPoint) override { return false; }
    bool onLeftDoubleClick(int, QPoint) override { return false; }
    bool onTimer(int) override { return false; }
    bool supportsFineDrag() override { return false; }
};

} // namespace FreqViewStates
