#pragma once
#include "Analysis/FreqViewModelInput.h"
#include "Analysis/WaveViewModelInput.h"
#include "Engine/AppEngine.h"
#include "Input/GuiController.h"
#include "Options/QuillonOptions.h"
#include "Platform/DpiScale.h"
#include "Sessions/FileSession.h"
#include "Settings/LinearMapping.h"
#include "Util/FrameRange.h"
#include "Util/Rounding.h"
#include <QPoint>
#include <Qt>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

// The time-selection and time-cursor tools every view with a time axis
// shares (spectrogram, waveform, time ruler, EGG history), written once as
// class templates over the view's own input-state base. A view derives its
// named states from them and registers them in its controller:
//
//   WaitStateTempl        the resting tool (index 0); the view gives the handlers
//   EnterDragSelectTempl  after a press: waits until the pointer has moved
//                         "minSelectionSizePx" along time, then the drag state
//   DragSelectTempl       the selection runs from an anchor to the pointer;
//                         with autoScroll, the 15-pixel band at either end of
//                         the time axis scrolls it on the auto-scroll timer
//   MoveCursorTempl       the time cursor follows the pointer
//
// What the templates call on State (a GuiState of the view; every one of
// them must be there, the view's state base answers them for its view):
//   controller                          GuiState's; its anchor point is the
//                                       drag origin, its last point the pointer
//   int timeCoordinate(QPoint) const    the point along the time axis
//   int32_t snapFrameAtPixel(int) const selectionFrameAtPixel on the view's mapping
//   double frameAtPixel(double) const   the frame under a time-axis pixel,
//                                       neither rounded nor clamped
//   double framesPerPixel() const
//   FileSession* getSession() const     its FreqViewModelInput (hover flag,
//                                       drag mode, columns, reticule) and
//                                       WaveViewModelInput (selection)
//   void trackMouse(QPoint, bool showHover)  the view's hover readout
//   void clearHoverCursor()             the hover cursor goes as a drag starts
//   void placeTimeCursor(int modifiers, int coordinate, bool animate)
//   void startAutoScrollTimer(), stopAutoScrollTimer()
//                                       the 25 ms timer whose events reach the
//                                       current state's onTimer
// Where one view's instances differ from the others, they override the
// hooks below (clickWithoutDrag, trackSelectionPoint) or enter and leave,
// calling the template's own where they only add to it.
//
// Frames are sample frames of the session's sound; the selection is the
// engine's (AppEngine::setSelection), read back from the session's
// WaveViewModelInput. Every handler the templates implement answers true.
// GUI thread only.
namespace SelectionStates {

// The band at either end of the time axis in which a drag auto-scrolls.
constexpr int autoScrollBandPx = 15;
// Views no longer than this along time never auto-scroll.
constexpr int minAutoScrollLengthPx = 30;
// Selections snap to multiples of this many frames.
constexpr int32_t snapBlockFrames = 256;

// The frame under a time-axis pixel of frameToPixel (frames onto pixels),
// snapped to the nearest multiple of snapBlockFrames when that multiple's
// pixel lies within one pixel of coordinate, so that a selection drawn at a
// coarse zoom starts and ends on such multiples.
inline int32_t selectionFrameAtPixel(const LinearMapping& frameToPixel, int coordinate)
{
    const double frame = frameToPixel.unmap(coordinate);
    const double block = static_cast<double>(roundHalfUp(frame / snapBlockFrames)) * snapBlockFrames;
    if (std::fabs(static_cast<double>(roundHalfUp(frameToPixel.map(block))) - coordinate) < 2.0)
        return roundToInt32(block);
    return roundToInt32(frame);
}

inline bool ctrlHeld(int modifiers)
{
    return (modifiers & Qt::ControlModifier) != 0;
}

} // namespace SelectionStates

template <class State>
class WaitStateTempl : public State
{
public:
    using State::State;
};

template <class State>
class EnterDragSelectTempl : public State
{
public:
    // dragStateIndex: the view's DragSelect; the rest builds the State.
    template <class... StateArgs>
    explicit EnterDragSelectTempl(int dragStateIndex, StateArgs&&... stateArgs)
        : State(std::forward<StateArgs>(stateArgs)...), dragStateIndex(dragStateIndex)
    {
    }

    // The drag origin stays the press point.
    void enter() override {}
    void leave(int) override {}

    bool onMouseMove(int modifiers, QPoint point) override
    {
        this->trackMouse(point, false);
        AppEngine* engine = AppEngine::getCurrent();
        if (!engine)
            return true;
        const Options::QuillonOptions& options = engine->getOptions();
        // With the selection locked only a Ctrl drag makes a new one.
        if (options.lockSelection2 && !SelectionStates::ctrlHeld(modifiers))
            return true;
        const int threshold = DpiScale::instance()->scaleXInt(options.minSelectionSizePx);
        const int origin = this->timeCoordinate(this->controller->getAnchorPoint());
        if (std::abs(origin - this->timeCoordinate(point)) >= threshold)
            this->controller->setState(static_cast<unsigned>(dragStateIndex));
        return true;
    }

    // A click without a drag.
    bool onLeftRelease(int modifiers, QPoint point) override
    {
        this->controller->setState(0);
        clickWithoutDrag(modifiers, point);
        return true;
    }

protected:
    // After the switch to the resting tool: the time cursor goes to the
    // clicked frame without animation.
    virtual void clickWithoutDrag(int modifiers, QPoint point)
    {
        this->placeTimeCursor(modifiers, this->timeCoordinate(point), false);
    }

    const int dragStateIndex;
};

// autoScroll: the end bands of the time axis scroll (else every move
// selects); modifyNearerEdge: the drag takes the selection's edge nearer to
// the press (else a new selection from the press); releasePlacesCursor: the
// left release returns to the resting tool and places the time cursor
// (else it is consumed and the instance ends the drag itself).
template <class State, int autoScroll, int modifyNearerEdge, int releasePlacesCursor>
class DragSelectTempl : public State
{
public:
    using State::State;

    // The view's extent along its time axis, pixels.
    virtual int timeAxisLength() const = 0;

    void enter() override
    {
        autoScrolling = false;
        this->clearHoverCursor();
        selectionAtEnter = currentSelection();
        const int origin = this->timeCoordinate(this->controller->getAnchorPoint());
        if (modifyNearerEdge == 0) {
            anchorFrame = this->snapFrameAtPixel(origin);
            return;
        }
        // The farther edge stays, so the nearer one follows the pointer; from
        // the exact middle the end follows.
        const double frame = this->frameAtPixel(origin);
        const FrameRange& selection = selectionAtEnter;
        anchorFrame = std::fabs(frame - selection.end) > std::fabs(frame - selection.start) ? selection.end
                                                                                            : selection.start;
    }

    void leave(int) override
    {
        if (FreqViewModelInput* input = timeModel())
            input->dragMode = 1;
        this->stopAutoScrollTimer();
    }

    bool onMouseMove(int, QPoint point) override
    {
        if (autoScroll != 0 && updateAutoScroll(this->timeCoordinate(point)))
            return true;
        point = trackSelectionPoint(point);
        if (FreqViewModelInput* input = timeModel())
            if (input->useHoverCursor)
                input->dragMode = 4;
        const int32_t end = this->snapFrameAtPixel(this->timeCoordinate(point));
        if (AppEngine* engine = AppEngine::getCurrent())
            engine->setSelection(FrameRange(anchorFrame, end), 0, 0, true);
        return true;
    }

    // A tick of the auto-scroll timer: the moving edge of the selection
    // steps by half the frames of the pointer's depth into the band (15
    // pixels at most until it lies 100 pixels beyond the edge), and the
    // engine scrolls it into view with 15 pixels to spare.
    bool onTimer(int) override
    {
        if (!autoScrolling) {
            this->stopAutoScrollTimer();
            return true;
        }
        AppEngine* engine = AppEngine::getCurrent();
        if (!engine)
            return true;
        FrameRange selection = currentSelection();
        const int32_t pointer =
            roundToInt32(this->frameAtPixel(this->timeCoordinate(this->controller->getLastPoint())));
        int depth = std::abs(edgeDepth);
        if (depth > SelectionStates::autoScrollBandPx && depth < 100)
            depth = SelectionStates::autoScrollBandPx;
        const double framesPerPixel = this->framesPerPixel();
        const int32_t step = std::abs(truncToInt32(depth * framesPerPixel) / 2);
        const int32_t margin = roundToInt32(framesPerPixel * SelectionStates::autoScrollBandPx);
        int32_t direction = 0;
        if (scrollTowardsEnd) {
            if (pointer < anchorFrame) {
                selection.start += step;
                direction = -1;
            } else {
                selection.end += step;
                direction = 1;
            }
        } else {
            if (pointer > anchorFrame) {
                selection.end -= step;
                direction = 2;
            } else {
                selection.start -= step;
                direction = -2;
            }
        }
        engine->setSelection(selection, direction, margin, true);
        return true;
    }

    // The time cursor goes to the selection's start, or to the released
    // frame when the drag changed nothing; a frame beyond the sound leaves
    // it where it was.
    bool onLeftRelease(int, QPoint point) override
    {
        if (releasePlacesCursor == 0)
            return true;
        this->controller->setState(0);
        const FrameRange selection = currentSelection();
        int32_t frame = selection == selectionAtEnter ? this->snapFrameAtPixel(this->timeCoordinate(point))
                                                      : selection.start;
        frame = std::max(frame, 0);
        FreqViewModelInput* input = timeModel();
        AppEngine* engine = AppEngine::getCurrent();
        if (!input || !engine || frame > input->totalFrames)
            return true;
        input->setReticuleFrame(frame);
        input->centredState = 0;
        engine->setTimeCursor(frame, false, true);
        engine->onSelectionChanged(false);
        return true;
    }

    int32_t getAnchorFrame() const { return anchorFrame; }
    bool isAutoScrolling() const { return autoScrolling; }
    bool isScrollingTowardsEnd() const { return scrollTowardsEnd; }
    int getEdgeDepth() const { return edgeDepth; }
    const FrameRange& getSelectionAtEnter() const { return selectionAtEnter; }

protected:
    // A move that selects (not auto-scrolling) shows the pointer and answers
    // the point the selection's end is taken from.
    virtual QPoint trackSelectionPoint(QPoint point)
    {
        this->trackMouse(point, false);
        return point;
    }

    FreqViewModelInput* timeModel() const
    {
        FileSession* session = this->getSession();
        return session ? session->getFreqViewModelInput() : nullptr;
    }

    FrameRange currentSelection() const
    {
        FileSession* session = this->getSession();
        const WaveViewModelInput* input = session ? session->getWaveViewModelInput() : nullptr;
        return input ? input->getSelection() : FrameRange();
    }

    // Whether the pointer at coordinate d (along time) lies in an end band
    // that can still scroll; the timer starts as it enters one. Views of 30
    // pixels or less never scroll.
    bool updateAutoScroll(int d)
    {
        const int length = timeAxisLength();
        const FreqViewModelInput* input = timeModel();
        if (length <= SelectionStates::minAutoScrollLengthPx || !input)
            return false;
        const int band = SelectionStates::autoScrollBandPx;
        const bool wasScrolling = autoScrolling;
        autoScrolling = (d < band && input->visibleColumns.start > band)
                        || (d > length - band && input->visibleColumns.end < input->fileColumns.end - band);
        if (!autoScrolling)
            return false;
        scrollTowardsEnd = d >= band;
        edgeDepth = (d < band ? d : length - d) - band;
        if (!wasScrolling)
            this->startAutoScrollTimer();
        return true;
    }

    int32_t anchorFrame = 0;
    bool autoScrolling = false;
    bool scrollTowardsEnd = false;
    // Pixels into the band, negative: -15..-1 inside the view, less beyond.
    int edgeDepth = 0;
    FrameRange selectionAtEnter;
};

template <class State>
class MoveCursorTempl : public State
{
public:
    using State::State;

    void enter() override { this->trackMouse(this->controller->getAnchorPoint(), true); }
    void leave(int) override {}

    bool onMouseMove(int modifiers, QPoint point) override
    {
        this->trackMouse(point, true);
        this->placeTimeCursor(modifiers, this->timeCoordinate(point), false);
        return true;
    }

    // The resting tool gets the same release (and places the cursor once
    // more, its own way).
    bool onLeftRelease(int modifiers, QPoint point) override
    {
        this->controller->setState(0);
        GuiState* rest = this->controller->getCurrentState();
        if (rest && rest != this)
            rest->onLeftRelease(modifiers, point);
        return true;
    }
};
