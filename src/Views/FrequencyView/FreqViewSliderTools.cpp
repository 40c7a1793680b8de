/*
 * Carries out the mouse tools of the frequency view as controller states: moving, resizing and
 * limiting sliders, playing their labels, zooming the frequency axis and shaping the filter bands.
 * For the slider edits enter() stores the slider state, onMouseMove() changes the slider in place
 * and leave() commits the drag as one edit, so the calls must come in that order. The slider tools
 * act on the view's context slider or its marked edges, the filter tools on the session's selected
 * band. Both tools that change pitch go through moveLineToPoint, which also glides tones that are
 * sounding.
 */
#include "FrequencyView/FreqViewSliderTools.h"
#include "Analysis/DeviceContext.h"
#include "Analysis/FrequencyFilterData.h"
#include "Analysis/LinLogConverter.h"
#include "Engine/AppEngine.h"
#include "FrequencyView/FrequencyView.h"
#include "FrequencyView/SliderOperations.h"
#include "Input/CursorManager.h"
#include "Options/QuillonOptions.h"
#include "Platform/DpiScale.h"
#include "Sessions/FileSession.h"
#include "Tones/SliderData.h"
#include "Tones/ToneDispatcher.h"
#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace FreqViewStates {

namespace {

// Slider edit kinds of FileSession::commitSliderEdit.
enum SliderEditKind : int32_t {
    PitchEdit = 3,
    TimeMoveEdit = 4,
    ResizeEdit = 5,
    OvertonesEdit = 7,
    UndertonesEdit = 8
};

SliderOperations& slidersOf(FrequencyView* view)
{
    return view->getSliderOperations();
}

FrequencyFilterData& filterOf(FrequencyView* view)
{
    return view->getSession()->getSliderData().frequencyFilter;
}

void notifyEngineListeners()
{
    if (AppEngine* engine = AppEngine::getCurrent())
        engine->notifyAppEngineListeners();
}

// The point's coordinate along the frequency axis.
int frequencyCoordinate(const DeviceContext& context, QPoint point)
{
    return context.vertical ? point.y() : point.x();
}

double frequencyAt(const DeviceContext& context, QPoint point)
{
    return context.pointToPositionAndFrequency(point).second;
}

// The point moved by pixels towards higher frequencies.
QPoint towardsHigher(const DeviceContext& context, QPoint point, int pixels)
{
    // In a vertical view higher frequencies lie at smaller y, so y 200 moved by 15 pixels becomes
    // 185. A negative count moves towards lower frequencies.
    return context.vertical ? QPoint(point.x(), point.y() - pixels) : QPoint(point.x() + pixels, point.y());
}

bool hasModifier(int modifiers, Qt::KeyboardModifier modifier)
{
    return (modifiers & modifier) != 0;
}

ToneEntry toneOf(const SliderOperations& sliders, const SliderLineRef& line)
{
    // An unset line gives a default entry, which updateTones and replaceTone treat as no tone by
    // its id of 0.
    return line.slider ? sliders.toToneEntry(line) : ToneEntry();
}

// The end of a filter drag, shared by the band and the strength tools.
void releaseFilter(FrequencyView* view)
{
    filterOf(view).pressed = false;
    view->requestRepaint();
}

} // namespace

// The distance between a limit line and its drag handle, scaled to the display. MoveLimitState
// takes it off the pointer again to find the line.
int limitHandleOffset()
{
    return DpiScale::instance()->scaleYInt(15);
}

// The distance from the reposition handle up to the slider's lowest line, scaled to the display.
int repositionHandleOffset()
{
    return DpiScale::instance()->scaleYInt(38);
}

// ---------------------------------------------------------------- FreqViewMoveState

FreqViewMoveState::FreqViewMoveState(GuiControllerQt* controller, FrequencyView* view)
    : FreqViewState(controller, view)
{
}

void FreqViewMoveState::enter()
{
    // Must come before the first move, because the moves edit the slider directly.
    view->getSession()->storeSliderState();
}

void FreqViewMoveState::leave(int)
{
    view->getSession()->commitSliderEdit(PitchEdit);
}

bool FreqViewMoveState::onMouseMove(int modifiers, QPoint point)
{
    moveLineToPoint(modifiers, point);
    return true;
}

// Picks a target frequency and moves the context line there. Ctrl takes the nearest line of a
// neighbouring slider; otherwise the snap mode decides between a note, a spectral peak and the
// plain pointer position. A search that finds nothing leaves the target at the pointer.
void FreqViewMoveState::moveLineToPoint(int modifiers, QPoint point)
{
    SliderOperations& sliders = slidersOf(view);
    DeviceContext& context = view->getDeviceContext();
    const SliderLineRef& line = view->contextSliderLine;
    const int coordinate = frequencyCoordinate(context, point);
    const bool alt = hasModifier(modifiers, Qt::AltModifier);
    const double pointed = frequencyAt(context, point);
    double target = pointed;
    bool snapToNote = false;
    if (hasModifier(modifiers, Qt::ControlModifier)) {
        int32_t neighbourIndex = -1;
        // Alt has a different part in each branch: here it goes to the neighbour search, without
        // Ctrl to the choice of snap mode.
        if (Slider* neighbour = sliders.getNeighbourSlider(line.slider, neighbourIndex, alt)) {
            const SliderLineRef nearest = sliders.findNearestLine(neighbour, context, coordinate, neighbourIndex);
            if (nearest.line)
                target = sliders.getNominalFrequency(nearest);
        }
    } else {
        switch (view->options().getEffectiveSnapMode(alt)) {
        case 1:
            // The target stays the pointed frequency; moveLineTo is told to do the snapping.
            snapToNote = true;
            break;
        case 2: {
            // The search answers below 1 Hz when it finds no peak.
            const double peak = view->snapToSpectralPeak(coordinate, pointed);
            if (peak >= 1.0)
                target = peak;
            break;
        }
        default:
            break;
        }
    }
    // Once the line has reached a peak or neighbour line, further moves that resolve to the same
    // frequency neither move it nor touch the tones.
    if (line.slider && std::abs(sliders.getNominalFrequency(line) - target) >= 1e-6) {
        sliders.moveLineTo(line, target, snapToNote);
        glideSoundingTones();
        view->requestRepaint();
    }
    // Runs on every move, also when the line stayed where it was.
    notifyEngineListeners();
}

// Passes the changed slider to the dispatcher so that a sounding tone follows the drag. With
// nothing playing it does nothing, so a silent drag starts no tone.
void FreqViewMoveState::glideSoundingTones()
{
    ToneDispatcher* dispatcher = view->getDispatcher();
    if (!dispatcher || !dispatcher->isPlaying())
        return;
    // Raised for this call only: any other frequency change (a tone started
    // from a label, the next line played) must restart, not glide.
    toneGlideEnabled = true;
    dispatcher->updateSelection(view, ToneGroups::overtone, view->getSessionToneOwner());
    toneGlideEnabled = false;
}

// ---------------------------------------------------------------- MoveLimitState

MoveLimitState::MoveLimitState(GuiControllerQt* controller, FrequencyView* view, bool overtones)
    : FreqViewState(controller, view), overtones(overtones)
{
}

void MoveLimitState::enter()
{
    CursorManager::setCursor(view->sizeCursor(false));
    // Stored before the drag flag goes up, and leave() lowers the flag before it commits, so the
    // flag is down at both moments.
    view->getSession()->storeSliderState();
    SliderOperations& sliders = slidersOf(view);
    if (Slider* slider = view->getContextSlider())
        sliders.setFlags(slider, sliders.getFlags(slider) | dragFlag());
    view->requestRepaint();
}

void MoveLimitState::leave(int)
{
    CursorManager::setCursor(0);
    SliderOperations& sliders = slidersOf(view);
    if (Slider* slider = view->getContextSlider())
        sliders.setFlags(slider, sliders.getFlags(slider) & ~dragFlag());
    view->getSession()->commitSliderEdit(overtones ? OvertonesEdit : UndertonesEdit);
}

bool MoveLimitState::onMouseMove(int, QPoint point)
{
    Slider* slider = view->getContextSlider();
    if (!slider)
        return true;
    SliderOperations& sliders = slidersOf(view);
    const DeviceContext& context = view->getDeviceContext();
    // The handle sits beyond the limit line: the overtone handle above it
    // (towards higher frequencies), the undertone handle below it.
    const int offset = limitHandleOffset();
    // Undoes the handle's offset. In a vertical view an overtone handle held at y 185 with an
    // offset of 15 gives the limit line at y 200; for undertones the shift goes the other way.
    const double limit = frequencyAt(context, towardsHigher(context, point, overtones ? -offset : offset));
    const double fundamental = sliders.getFundamental(slider);
    // Neither limit may cross the fundamental: with a fundamental of 200 Hz, dragging the overtone
    // limit to 150 Hz stores 200, and so does dragging the undertone limit to 300 Hz.
    if (overtones)
        sliders.setOvertoneLimit(slider, std::max(limit, fundamental));
    else
        sliders.setUndertoneLimit(slider, std::min(limit, fundamental));
    view->requestRepaint();
    return true;
}

uint32_t MoveLimitState::dragFlag() const
{
    return overtones ? SliderOperations::OvertoneLimitDrag : SliderOperations::UndertoneLimitDrag;
}

// ---------------------------------------------------------------- PlayFocusFrequency

PlayFocusFrequency::PlayFocusFrequency(GuiControllerQt* controller, FrequencyView* view)
    : FreqViewState(controller, view)
{
}

// Sounds the context line at once, so a press without any movement already plays.
void PlayFocusFrequency::enter()
{
    SliderOperations& sliders = slidersOf(view);
    sliders.setSelectedLine(view->contextSliderLine);
    sliders.setPlayingHighlight(true);
    updateTones(view->contextSliderLine, true);
    view->repaintAfterSliderChange(true);
}

void PlayFocusFrequency::leave(int)
{
    slidersOf(view).setPlayingHighlight(false);
    ToneDispatcher* dispatcher = view->getDispatcher();
    for (ToneEntry* kept : {&pianoTone, &overtoneTone}) {
        // Either tone may have been started in either group over the drag
        // (the option that chooses the groups is read at each move).
        if (dispatcher && kept->id != 0) {
            // Passing a group the tone was not started in is expected here; both are tried because
            // the entry does not record which one it was.
            dispatcher->stopTone(view, ToneGroups::piano, *kept, false);
            dispatcher->stopTone(view, ToneGroups::overtone, *kept, false);
        }
        *kept = ToneEntry();
    }
    view->repaintAfterSliderChange(true);
    if (dispatcher)
        dispatcher->refreshPlayers(view);
}

bool PlayFocusFrequency::onMouseMove(int, QPoint point)
{
    SliderOperations& sliders = slidersOf(view);
    SliderLineRef hit = sliders.hitTest(point, view->getDeviceContext());
    // Only labels play; anywhere else counts as over nothing.
    if (hit.hitKind != SliderLineRef::Label)
        hit = SliderLineRef();
    // The set's selected line is the one this tool selected last, which is
    // the context line: still on its label, nothing changes.
    SliderLineRef& current = view->contextSliderLine;
    if (hit.line && hit.sameLineAs(current))
        return true;
    sliders.setSelectedLine(hit);
    // current refers to the view's own context line, so this changes it for the whole view. Off
    // the labels hit is empty, and updateTones then stops what was sounding.
    current = hit;
    view->repaintAfterSliderChange(false);
    updateTones(hit, true);
    return true;
}

// Brings the kept tones in line with the given line. With playTopLabels the line sounds in the
// piano group and a fundamental adds its slider's selected overtone in the overtone group; without
// it the line sounds in the overtone group alone.
void PlayFocusFrequency::updateTones(const SliderLineRef& line, bool play)
{
    ToneDispatcher* dispatcher = view->getDispatcher();
    if (!dispatcher)
        return;
    const SliderOperations& sliders = slidersOf(view);
    const ToneEntry none;
    if (view->getSession()->getSliderData().playTopLabels) {
        const ToneEntry pianoNew = play ? toneOf(sliders, line) : none;
        ToneEntry overtoneNew;
        // A fundamental brings the slider's selected overtone along.
        if (play && line.slider && line.lineIndex == 0) {
            const SliderLineRef selected = sliders.getSelectedLineRef(line);
            if (selected.line && selected.lineIndex > 0)
                overtoneNew = toneOf(sliders, selected);
        }
        // Replacing only stops the old tone and records the new one. Both stops come before the
        // starts below, so a tone that ends is gone before its successor begins.
        replaceTone(pianoTone, ToneGroups::piano, pianoNew);
        replaceTone(overtoneTone, ToneGroups::overtone, overtoneNew);
        if (pianoTone.id != 0)
            dispatcher->startTone(view, ToneGroups::piano, pianoTone, false);
    } else {
        replaceTone(overtoneTone, ToneGroups::overtone, play ? toneOf(sliders, line) : none);
    }
    if (overtoneTone.id != 0)
        dispatcher->startTone(view, ToneGroups::overtone, overtoneTone, false);
    dispatcher->refreshPlayers(view);
}

// Needs a view with a dispatcher, which updateTones has checked before calling.
void PlayFocusFrequency::replaceTone(ToneEntry& kept, int group, const ToneEntry& tone)
{
    // Entries are compared by id alone, so a tone with the same id sounds on without a stop and
    // the old entry is kept.
    if (kept.id == tone.id)
        return;
    if (kept.id != 0)
        view->getDispatcher()->stopTone(view, group, kept, false);
    kept = tone;
}

// ---------------------------------------------------------------- ResizeSlider

ResizeSlider::ResizeSlider(GuiControllerQt* controller, FrequencyView* view) : FreqViewState(controller, view) {}

void ResizeSlider::enter()
{
    view->getSession()->storeSliderState();
}

void ResizeSlider::leave(int)
{
    view->getSession()->commitSliderEdit(ResizeEdit);
    // The marks tell moveMarkedEdges which edges to drag, so they have to last until the drag is
    // over.
    slidersOf(view).clearLineMarks();
}

bool ResizeSlider::onMouseMove(int, QPoint point)
{
    DeviceContext& context = view->getDeviceContext();
    // Only the position half of the pair counts here; the pointer's frequency has no effect on the
    // edges.
    slidersOf(view).moveMarkedEdges(context.pointToPositionAndFrequency(point).first, true, context);
    view->requestRepaint();
    return true;
}

// ---------------------------------------------------------------- RepositionSlider

RepositionSlider::RepositionSlider(GuiControllerQt* controller, FrequencyView* view)
    : FreqViewMoveState(controller, view)
{
}

void RepositionSlider::enter()
{
    // Clears the direction and count of an earlier drag, which would otherwise decide this one
    // before it has moved.
    mode = Undecided;
    moveCount = 0;
    view->getSession()->storeSliderState();
    SliderOperations& sliders = slidersOf(view);
    if (Slider* slider = view->getContextSlider()) {
        sliders.setFlags(slider, sliders.getFlags(slider) | SliderOperations::RepositionDrag);
        sliders.setDragMode(slider, SliderOperations::repositionDragMode);
    }
    view->requestRepaint();
}

void RepositionSlider::leave(int)
{
    SliderOperations& sliders = slidersOf(view);
    if (Slider* slider = view->getContextSlider()) {
        sliders.setFlags(slider, sliders.getFlags(slider) & ~uint32_t(SliderOperations::RepositionDrag));
        sliders.setDragMode(slider, 0);
    }
    // A drag that ended before its direction was decided is committed as a pitch edit too.
    view->getSession()->commitSliderEdit(mode == AlongTime ? TimeMoveEdit : PitchEdit);
    view->requestRepaint();
}

// Waits until the drag has a clear direction, then keeps to it until the next enter(): along time
// the whole slider shifts, along frequency its pitch changes.
bool RepositionSlider::onMouseMove(int modifiers, QPoint point)
{
    DeviceContext& context = view->getDeviceContext();
    if (mode == Undecided) {
        // The first moves are dropped because over so few pixels the direction would be mostly
        // chance.
        if (++moveCount <= ignoredMoves)
            return true;
        const QPoint moved = point - controller->getAnchorPoint();
        const int alongFrequency = std::abs(context.vertical ? moved.y() : moved.x());
        const int alongTime = std::abs(context.vertical ? moved.x() : moved.y());
        // Decided once one direction is at least three times the other; an
        // exact diagonal (or no movement) decides nothing either.
        const int larger = std::max(alongFrequency, alongTime);
        // Movement is measured from the press point, not from the last event. 12 by 4 pixels
        // decides, as 12 reaches 3 * 4; 10 by 4 does not, and the tool waits for the next move.
        if (larger == 0 || larger < 3 * std::min(alongFrequency, alongTime))
            return true;
        mode = alongTime < alongFrequency ? AlongPitch : AlongTime;
    }
    if (!view->getContextSlider())
        return true;
    if (mode == AlongTime) {
        slidersOf(view).moveSliderTo(view->contextSliderLine, context.pointToPositionAndFrequency(point).first,
                                     true, context);
        glideSoundingTones();
        view->requestRepaint();
    } else {
        // The lowest line follows at the handle's distance above the pointer.
        moveLineToPoint(modifiers, towardsHigher(context, point, repositionHandleOffset()));
    }
    return true;
}

// ---------------------------------------------------------------- ZoomFrequencyRange

ZoomFrequencyRange::ZoomFrequencyRange(GuiControllerQt* controller, FrequencyView* view)
    : FreqViewState(controller, view)
{
}

// Frequency and pixel are fixed once on entry. Each wheel step zooms about this same pair, so
// rounding cannot make the line creep away over many steps.
void ZoomFrequencyRange::enter()
{
    const SliderLineRef& line = view->contextSliderLine;
    anchorFrequency = line.slider ? slidersOf(view).getNominalFrequency(line) : 0.0;
    anchorPixel = view->getSession()->getLinLogConverter(0).frequencyToPixel(anchorFrequency);
}

// Lasts only while the pointer is on a line; the first move off it returns to the waiting state.
bool ZoomFrequencyRange::onMouseMove(int modifiers, QPoint point)
{
    if (hitTest(modifiers, point).hitKind == SliderLineRef::LineItself)
        return true;
    controller->setState(WaitIndex);
    GuiState* wait = controller->getCurrentState();
    // The waiting state gets the same event, so its hover handling does not lag by one move. The
    // comparison with this prevents endless recursion if the state did not change.
    return wait && wait != this ? wait->onMouseMove(modifiers, point) : true;
}

bool ZoomFrequencyRange::onWheel(int, int angleDeltaY, QPoint)
{
    // A copy is zoomed, so the session's own converter stays untouched until the engine is given
    // the new range.
    LinLogConverter zoomed = view->getSession()->getLinLogConverter(0);
    // One wheel notch is 120 units: forward gives a factor of 1.1, back 0.9, and a half notch of
    // 60 gives 1.05.
    const double factor = 1.0 + angleDeltaY * 0.1 / 120.0;
    if (zoomed.zoomAtPixel(anchorPixel, anchorFrequency, factor, false))
        if (AppEngine* engine = AppEngine::getCurrent())
            engine->setFrequencyRange(zoomed);
    return true;
}

// ---------------------------------------------------------------- ModifyFrequencyFilter

ModifyFrequencyFilter::ModifyFrequencyFilter(GuiControllerQt* controller, FrequencyView* view)
    : FreqViewState(controller, view)
{
}

void ModifyFrequencyFilter::enter()
{
    FrequencyFilterData& filter = filterOf(view);
    const DeviceContext& context = view->getDeviceContext();
    lastPoint = controller->getAnchorPoint();
    bandWidth = 0;
    bandCentre = 0;
    if (const FrequencyFilter* band = filter.selectedBand) {
        const int upper = context.axis.frequencyToCoordinate(band->upperFrequency);
        const int lower = context.axis.frequencyToCoordinate(band->lowerFrequency);
        // Signed pixels from the upper edge to the lower one, counted towards higher frequencies,
        // so normally negative. In a vertical view with the upper edge at 100 and the lower at 160
        // it is -60; a horizontal view gives the same sign.
        bandWidth = context.vertical ? upper - lower : lower - upper;
        // The middle in pixels, not in Hz: edges at 160 and 100 give 130. It stays fixed for the
        // drag as the centre of a symmetric resize.
        bandCentre = lower + (upper - lower) / 2;
    }
    filter.pressed = true;
    view->requestRepaint();
}

void ModifyFrequencyFilter::leave(int)
{
    releaseFilter(view);
}

bool ModifyFrequencyFilter::onMouseMove(int modifiers, QPoint point)
{
    FrequencyFilterData& filter = filterOf(view);
    FrequencyFilter* band = filter.selectedBand;
    const FilterBandPart part = filter.hoverPart;
    // The band went (its remove button) or the hover record was reset.
    if (!band || part == FilterBandPart::None) {
        controller->setState(WaitIndex);
        return true;
    }
    const DeviceContext& context = view->getDeviceContext();
    const LinLogConverter& axis = context.axis;
    const int coordinate = frequencyCoordinate(context, point);
    const bool grip = part == FilterBandPart::UpperGrip || part == FilterBandPart::LowerGrip;
    // Shift or Ctrl on a grip resizes the band evenly about its centre instead of moving one edge.
    if (grip && (hasModifier(modifiers, Qt::ShiftModifier) || hasModifier(modifiers, Qt::ControlModifier))) {
        // With the centre at 130 and the pointer at 90, half is 40 and the edges go to 170 and 90.
        // In a horizontal view the larger coordinate is the higher frequency, so the pair comes
        // out reversed and relies on orderEdges below.
        const int half = std::abs(coordinate - bandCentre);
        band->lowerFrequency = static_cast<float>(axis.coordinateToFrequency(bandCentre + half));
        band->upperFrequency = static_cast<float>(axis.coordinateToFrequency(bandCentre - half));
    } else {
        switch (part) {
        case FilterBandPart::UpperEdge:
            band->upperFrequency = static_cast<float>(frequencyAt(context, point));
            // bandWidth is negative, so this lands on the lower side: with the pointer at y 110
            // and -60, at y 170. The band keeps its width in pixels.
            band->lowerFrequency = static_cast<float>(frequencyAt(context, towardsHigher(context, point, bandWidth)));
            break;
        case FilterBandPart::LowerEdge:
            band->lowerFrequency = static_cast<float>(frequencyAt(context, point));
            // The opposite sign puts the upper edge on the higher side of the pointer, at the same
            // pixel width.
            band->upperFrequency = static_cast<float>(frequencyAt(context, towardsHigher(context, point, -bandWidth)));
            break;
        case FilterBandPart::UpperGrip:
            band->upperFrequency = static_cast<float>(frequencyAt(context, point));
            break;
        case FilterBandPart::LowerGrip:
            band->lowerFrequency = static_cast<float>(frequencyAt(context, point));
            break;
        case FilterBandPart::MoveAllGrip: {
            // Counted from the previous move, not from the press, because the bands already hold
            // the earlier shifts.
            const int movement = coordinate - frequencyCoordinate(context, lastPoint);
            const auto shifted = [&axis, movement](float hz) {
                return static_cast<float>(axis.coordinateToFrequency(axis.frequencyToCoordinate(hz) + movement));
            };
            // This grip moves every band, not just the selected one. The shift is made in
            // coordinates, so the bands keep their drawn widths rather than their widths in Hz.
            for (FrequencyFilter& each : filter.bands) {
                each.lowerFrequency = shifted(each.lowerFrequency);
                each.upperFrequency = shifted(each.upperFrequency);
                each.orderEdges();
            }
            // Without this, moves of 5 and then 3 more pixels would shift the bands by 5 + 8
            // instead of 8.
            lastPoint = point;
            break;
        }
        default:
            break;
        }
    }
    // A grip can be pulled past the opposite edge, which leaves lower above upper until this call.
    band->orderEdges();
    view->requestRepaint();
    // Called on each move, so playback takes up the filter during the drag and not only at its
    // end.
    view->getSession()->updatePlaybackFilter();
    return true;
}

// ---------------------------------------------------------------- FilterStrengthSlider

FilterStrengthSlider::FilterStrengthSlider(GuiControllerQt* controller, FrequencyView* view)
    : FreqViewState(controller, view)
{
}

void FilterStrengthSlider::enter()
{
    FrequencyFilterData& filter = filterOf(view);
    if (!filter.selectedBand)
        return;
    filter.pressed = true;
    // Applies the pressed point at once, so a click without a drag sets the strength.
    setStrengthAtPoint(controller->getAnchorPoint());
}

void FilterStrengthSlider::leave(int)
{
    releaseFilter(view);
}

bool FilterStrengthSlider::onMouseMove(int, QPoint point)
{
    setStrengthAtPoint(point);
    return true;
}

void FilterStrengthSlider::setStrengthAtPoint(QPoint point)
{
    FrequencyFilter* band = filterOf(view).selectedBand;
    const DeviceContext& context = view->getDeviceContext();
    const FilterStrengthSliderGeometry* geometry = context.filterGeometry;
    // A view too small for the slider draws none.
    if (!band || !geometry || geometry->sliderStart == geometry->sliderEnd)
        return;
    // The slider may run in either direction, while clamp needs its bounds in ascending order.
    const double first = std::min(geometry->sliderStart, geometry->sliderEnd);
    const double last = std::max(geometry->sliderStart, geometry->sliderEnd);
    // The strength slider lies across the frequency axis, hence x in a vertical view. A pointer
    // beyond either end counts as that end.
    const double pixel = std::clamp(static_cast<double>(context.vertical ? point.x() : point.y()), first, last);
    // Near the centre mark the strength is exactly 1: the mark sits on a
    // whole pixel, whose own strength is off by up to a pixel's worth.
    const bool atCentre = std::abs(pixel - geometry->centreMark) <= slidersOf(view).hitTolerance();
    // With the mark at 50 and a tolerance of 4, pixel 53 gives exactly 1 and pixel 57 its own
    // strength.
    band->strength = atCentre ? 1.0f : static_cast<float>(geometry->pixelToStrength(pixel));
    view->getSession()->updatePlaybackFilter();
}

} // namespace FreqViewStates
