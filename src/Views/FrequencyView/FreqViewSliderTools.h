#pragma once
#include "FrequencyView/FreqViewStates.h"
#include "Tones/SliderLineRef.h"
#include "Tones/ToneSources.h"
#include <QPoint>
#include <cstdint>

class DeviceContext;
class FileSession;
class FrequencyFilter;
class FrequencyFilterData;
class SliderOperations;

// The frequency view's tools that edit the overtone sliders and the filter
// bands drawn over the analysis. The wait state enters them on a left press
// after its hit test stored what was hit: a slider line, label, edge or
// handle in the view's context slider line, a filter band part in the
// filter's hover record (selectedBand, hoverPart). Each ends on the left
// release (back to the wait state with the cursor refreshed, the base's
// default) or whenever another state is set.
//
// Slider tools store the slider set when they are entered
// (FileSession::storeSliderState) and push one undoable edit of their kind
// when they are left (FileSession::commitSliderEdit), so an interrupted drag
// still commits what it did:
//   3 FreqViewMoveState, and RepositionSlider along pitch or undecided
//   4 RepositionSlider along time
//   5 ResizeSlider
//   7 MoveOvertoneLimitState
//   8 MoveUndertoneLimitState
// Filter edits are not undoable; each change goes to playback at once
// (FileSession::updatePlaybackFilter).
//
// The sliders are reached through the view's SliderOperations; frequencies
// written to sliders are never below 1 Hz. Without a context slider
// (FrequencyView::getContextSlider null) the limit and reposition tools
// leave every slider flag alone and their moves change nothing.
//
// GUI thread only, like the controller that drives them.
namespace FreqViewStates {

// Pixels between a limit handle, respectively the reposition handle, and
// the line it drags; shared with the drawing of the handles.
int limitHandleOffset();
int repositionHandleOffset();

// Index 1, entered on a slider line (hit kind 3): the line follows the
// pointer's frequency, snapped by the options' snap mode (Alt reverses it),
// or with Ctrl to the nearest line of the neighbouring slider.
class FreqViewMoveState : public FreqViewState
{
public:
    FreqViewMoveState(GuiControllerQt* controller, FrequencyView* view);

    void enter() override;
    void leave(int nextIndex) override;
    bool onMouseMove(int modifiers, QPoint point) override;

protected:
    // Moves the context line to the frequency at point, as the move does.
    void moveLineToPoint(int modifiers, QPoint point);
    // Sounding overtone tones glide to their new frequencies: the
    // dispatcher's selection update with the tone generator's glide flag
    // raised for exactly that call. Nothing while the dispatcher is not
    // playing.
    void glideSoundingTones();
};

// Indexes 2 and 3, entered on the overtone-limit (hit kind 7) and the
// undertone-limit handle (hit kind 8): the limit line follows the pointer,
// taken at the handle's distance from it, and sets the number of overtones,
// respectively undertones. A limit beyond the fundamental (below it for
// overtones, above it for undertones) counts as the fundamental, leaving 0.
// The slider's drag flag (OvertoneLimitDrag, UndertoneLimitDrag) is raised
// while the drag lasts.
class MoveLimitState : public FreqViewState
{
public:
    MoveLimitState(GuiControllerQt* controller, FrequencyView* view, bool overtones);

    void enter() override;
    void leave(int nextIndex) override;
    bool onMouseMove(int modifiers, QPoint point) override;

private:
    uint32_t dragFlag() const;

    const bool overtones;
};

class MoveOvertoneLimitState : public MoveLimitState
{
public:
    MoveOvertoneLimitState(GuiControllerQt* controller, FrequencyView* view) : MoveLimitState(controller, view, true) {}
};

class MoveUndertoneLimitState : public MoveLimitState
{
public:
    MoveUndertoneLimitState(GuiControllerQt* controller, FrequencyView* view)
        : MoveLimitState(controller, view, false) {}
};

// Index 4, entered on a slider label without Ctrl: the pressed line sounds
// while the button is held, and sliding the pointer across labels selects
// and plays each newly reached line. With the set's "playTopLabels" the
// line sounds in tone group 0 and, when it is a fundamental, the slider's
// selected overtone in group 1 beside it; otherwise the line sounds in
// group 1 alone. Everything it started stops in both groups when it is left.
class PlayFocusFrequency : public FreqViewState
{
public:
    PlayFocusFrequency(GuiControllerQt* controller, FrequencyView* view);

    void enter() override;
    void leave(int nextIndex) override;
    bool onMouseMove(int modifiers, QPoint point) override;

    // The tones this tool keeps sounding in groups 0 and 1 (id 0: none).
    const ToneEntry& getPianoGroupTone() const { return pianoTone; }
    const ToneEntry& getOvertoneGroupTone() const { return overtoneTone; }

private:
    // The tones for line (none when play is false) replace the stored ones;
    // a replaced tone stops, the stored ones (re)start, the players follow.
    void updateTones(const SliderLineRef& line, bool play);
    // Makes tone the one kept in group, stopping a different one kept before.
    void replaceTone(ToneEntry& kept, int group, const ToneEntry& tone);

    ToneEntry pianoTone;
    ToneEntry overtoneTone;
};

// Index 8, entered on a band edge (hit kinds 4, 5): the edges the wait
// state marked while hovering follow the pointer's position, so a border
// two sliders share moves as one.
class ResizeSlider : public FreqViewState
{
public:
    ResizeSlider(GuiControllerQt* controller, FrequencyView* view);

    void enter() override;
    void leave(int nextIndex) override;
    bool onMouseMove(int modifiers, QPoint point) override;
};

// Index 9, entered on the reposition handle below a slider's lowest line
// (hit kind 6). The first six moves only count; from then on the drag
// decides once for the direction that dominates by a factor of three since
// the press: along time the slider's band centre follows the pointer,
// along pitch the lowest line does, at the handle's distance. A drag that
// never decided commits as a pitch change.
class RepositionSlider : public FreqViewMoveState
{
public:
    enum Mode : int32_t { Undecided = 0, AlongTime = 1, AlongPitch = 2 };
    // Moves that never act, whatever their direction.
    static constexpr int32_t ignoredMoves = 6;

    RepositionSlider(GuiControllerQt* controller, FrequencyView* view);

    void enter() override;
    void leave(int nextIndex) override;
    bool onMouseMove(int modifiers, QPoint point) override;

    int32_t getMode() const { return mode; }

private:
    int32_t mode = Undecided;
    int32_t moveCount = 0;
};

// Index 10. No handler of the view switches to it; it zooms the frequency
// axis with the wheel around the context line's frequency while the
// pointer stays on a slider line, and hands anything else back to the wait
// state.
class ZoomFrequencyRange : public FreqViewState
{
public:
    ZoomFrequencyRange(GuiControllerQt* controller, FrequencyView* view);

    void enter() override;
    void leave(int) override {}
    bool onMouseMove(int modifiers, QPoint point) override;
    // Zooms a copy of the session's primary frequency axis by
    // 1 + delta x 0.1 / 120 around the anchor pixel; a zoom the axis
    // refuses (a range beyond its upper limit among them) changes nothing,
    // an accepted one goes to every window (AppEngine::setFrequencyRange).
    bool onWheel(int modifiers, int angleDeltaY, QPoint point) override;

private:
    double anchorFrequency = 0.0;
    int anchorPixel = 0;
};

// Index 11, entered on a band's edge line, edge grip or move-all grip
// (filter parts 1-5) and on its buttons (6-9, which the wait state already
// acted on). Ends by itself on the first move after the hover record lost
// its band or part.
//   part 1 / 2 (edge line): the band moves with its pixel width kept;
//   part 3 / 4 (edge grip): that edge alone, or with Shift or Ctrl both
//     edges symmetrically about the band's centre;
//   part 5: every band shifts by the pointer's movement;
//   parts 6-9: nothing.
class ModifyFrequencyFilter : public FreqViewState
{
public:
    ModifyFrequencyFilter(GuiControllerQt* controller, FrequencyView* view);

    void enter() override;
    void leave(int nextIndex) override;
    bool onMouseMove(int modifiers, QPoint point) override;

private:
    // Taken at the press: the step in pixels from the band's upper edge to
    // its lower one, counted towards higher frequencies (so never
    // positive), and the coordinate of its centre.
    int32_t bandWidth = 0;
    int32_t bandCentre = 0;
    // Where the last move of the move-all grip was taken from.
    QPoint lastPoint;
};

// Index 12, entered on a band's strength slider (filter part 10): the
// hovered band's strength follows the pointer along the slider and snaps
// to 1.0 within the hit tolerance of its centre mark.
class FilterStrengthSlider : public FreqViewState
{
public:
    FilterStrengthSlider(GuiControllerQt* controller, FrequencyView* view);

    void enter() override;
    void leave(int nextIndex) override;
    bool onMouseMove(int modifiers, QPoint point) override;

private:
    void setStrengthAtPoint(QPoint point);
};

} // namespace FreqViewStates
