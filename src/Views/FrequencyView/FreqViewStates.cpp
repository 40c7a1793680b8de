/*
 * Turns mouse, wheel, key and timer input on the frequency view into state changes, selection
 * drags and slider or filter edits. The wait state hit-tests the pointer, stores the slider line
 * it found in the view's contextSliderLine and then switches the controller to the matching tool,
 * so the line must be stored before the switch. The shared base supplies that hit test, the
 * default release that returns to waiting, and the pixel-to-frame conversions the drags build on.
 * Selection drags, transcribing and cursor moves are templates completed here with the frequency
 * view's snapping and cursor drawing.
 */
#include "FrequencyView/FreqViewStates.h"
#include "Analysis/DeviceContext.h"
#include "Analysis/FreqViewModelInput.h"
#include "Analysis/FrequencyFilterData.h"
#include "Analysis/ViewListeners.h"
#include "Analysis/WaveViewModelInput.h"
#include "Engine/AppEngine.h"
#include "FrequencyView/FrequencyView.h"
#include "FrequencyView/SliderOperations.h"
#include "Input/CursorManager.h"
#include "Options/QuillonOptions.h"
#include "Platform/DpiScale.h"
#include "Sessions/FileSession.h"
#include "Tones/SliderData.h"
#include "Tones/ToneDispatcher.h"
#include "Util/Rounding.h"
#include <QEvent>
#include <QWheelEvent>
#include <QtGlobal>

namespace FreqViewStates {

namespace {

// Cursor types of CursorManager::setCursor.
enum CursorType : int {
    // These numbers are the ones CursorManager::setCursor expects, so they cannot be renumbered
    // here alone.
    ArrowCursor = 0,
    PointingHandCursor = 10,
    SizeAllCursor = 11,
    TranscribeCursor = 12
};

bool held(int modifiers, Qt::KeyboardModifier modifier)
{
    return (modifiers & modifier) != 0;
}

// May return null when there is no current engine, so callers test the result before using it.
AppEngine* freqToolEngine()
{
    return AppEngine::getCurrent();
}

// Hands out the session's own slider set by reference; what a caller changes through it changes
// the session.
SliderData& sliderSet(FrequencyView* view)
{
    return view->getSession()->getSliderData();
}

// The cursor over a part of a filter band: the edges and grips drag along
// the frequency axis, the strength slider across it, the buttons click.
int filterPartCursor(const FrequencyView& view, FilterBandPart part)
{
    switch (part) {
    case FilterBandPart::DeleteButton:
    case FilterBandPart::InclusiveButton:
    case FilterBandPart::ExclusiveButton:
    case FilterBandPart::EnableButton:
        return PointingHandCursor;
    case FilterBandPart::StrengthSlider:
        return view.sizeCursor(true);
    // Edge lines, edge grips and the move-all grip all land here, so a new part that is clicked
    // rather than dragged needs a case of its own above.
    default:
        return view.sizeCursor(false);
    }
}

// The hover highlight of a slider handle while the pointer is over it.
uint32_t handleHighlight(int32_t hitKind)
{
    switch (hitKind) {
    case SliderLineRef::RepositionHandle:
        return SliderOperations::RepositionHighlight;
    case SliderLineRef::OvertoneLimitHandle:
        return SliderOperations::OvertoneLimitHighlight;
    case SliderLineRef::UndertoneLimitHandle:
        return SliderOperations::UndertoneLimitHighlight;
    // Zero is harmless to the caller, which ORs the result into the slider's flags: a hit on a
    // plain line or a band edge adds no highlight.
    default:
        return 0;
    }
}

// A press (or double-click) on a slider label: with Ctrl the line's tone
// selection toggles and the tool stays; otherwise the line sounds while the
// button is held.
void pressLabel(GuiControllerQt* controller, FrequencyView* view, int modifiers, const SliderLineRef& line)
{
    // Both callers store the pressed line in contextSliderLine before they come here, because the
    // tool entered next is given no line of its own.
    if (!held(modifiers, Qt::ControlModifier)) {
        controller->setState(PlayFocusFrequencyIndex);
        return;
    }
    SliderOperations& sliders = view->getSliderOperations();
    // The toggle's result is passed on to the dispatcher, so the selection drawn in the view and
    // the tones selected for playing are changed together.
    const bool selected = sliders.toggleSelected(line);
    if (ToneDispatcher* dispatcher = view->getDispatcher())
        dispatcher->setToneSelected(nullptr, ToneGroups::overtone, sliders.toToneEntry(line), selected);
}

} // namespace

// ---------------------------------------------------------------- FreqViewState

bool FreqViewState::onLeftRelease(int modifiers, QPoint point)
{
    // The switch comes first: it runs the tool's leave, where an edit is committed, and the wait
    // state's enter, which drops the context line. The hit test then only has to refresh the
    // cursor for what lies under the pointer now. This object keeps running after the switch, so
    // changing states must not destroy it.
    controller->setState(WaitIndex);
    hitTest(modifiers, point);
    return true;
}

// A double-click on a label or line starts the same tool as a press, while on a limit handle it
// removes that side's overtones or undertones altogether. Away from slider lines it retunes the
// slider whose time range holds the point.
bool FreqViewState::onLeftDoubleClick(int modifiers, QPoint point)
{
    DeviceContext& context = view->getDeviceContext();
    SliderOperations& sliders = view->getSliderOperations();
    const std::pair<double, double> at = context.pointToPositionAndFrequency(point);
    const SliderLineRef hit = sliders.hitTest(point, context);
    if (hit.slider) {
        view->contextSliderLine = hit;
        switch (hit.hitKind) {
        case SliderLineRef::Label:
            pressLabel(controller, view, modifiers, hit);
            break;
        case SliderLineRef::LineItself:
            controller->setState(MoveLineIndex);
            break;
        case SliderLineRef::OvertoneLimitHandle:
            sliders.clearOvertones(hit.slider);
            break;
        case SliderLineRef::UndertoneLimitHandle:
            sliders.clearUndertones(hit.slider);
            break;
        default:
            break;
        }
        return true;
    }
    // The lookup uses the time position only, so the click may be at any frequency; a negative
    // index means that no slider lies there. The clicked frequency then becomes the fundamental,
    // unless Ctrl is held.
    const int32_t index = sliders.findSliderAtPosition(static_cast<float>(at.first));
    if (index >= 0 && !held(modifiers, Qt::ControlModifier))
        sliders.setSliderFundamental(sliders.getSlider(index), at.second, view->options().snapMode == 1);
    view->requestRepaint();
    return true;
}

bool FreqViewState::onTimer(int timerId)
{
    view->handleTimer(timerId);
    return true;
}

int FreqViewState::timeCoordinate(QPoint point) const
{
    return view->timeCoordinate(point);
}

void FreqViewState::startTranscribing()
{
    controller->setState(TranscribeToolIndex);
}

// Tests in order of priority: filter bands, the dead zones at the ends of the time axis, sliders,
// then the selection edge. The first match wins, and each way out sets the cursor, so a call is
// never a pure query. The result is only returned; storing it as the context line is left to the
// caller. For a filter hit, lineIndex carries the band part instead of a line number.
SliderLineRef FreqViewState::hitTest(int modifiers, QPoint point)
{
    SliderLineRef hit;
    DeviceContext& context = view->getDeviceContext();
    SliderOperations& sliders = view->getSliderOperations();
    SliderData& set = sliderSet(view);
    const double tolerance = sliders.hitTolerance();
    const bool ctrl = held(modifiers, Qt::ControlModifier);

    FrequencyFilterData& filter = set.frequencyFilter;
    if (!filter.bands.empty()) {
        FrequencyFilter* band = nullptr;
        // Distances are whole pixels: within a fractional tolerance means
        // within its integer part.
        const FilterBandPart part = filter.hitTest(point, context, band, static_cast<int32_t>(tolerance));
        if (part != FilterBandPart::None && band) {
            hit.setFilterHit(band, static_cast<int32_t>(part));
            CursorManager::setCursor(filterPartCursor(*view, part));
            return hit;
        }
    }

    // The ends of the time axis belong to nothing, so that a drag can start
    // there whatever is drawn.
    const int along = timeCoordinate(point);
    // With an extent of 800 and a tolerance of 5, coordinates up to 5 and from 795 on return an
    // empty hit. Filter bands were tested before this and can still be grabbed there.
    if (along <= tolerance || along >= view->timeExtent() - tolerance) {
        CursorManager::setCursor(ArrowCursor);
        return hit;
    }

    // Temporal sliders can only be hit while the display has a time axis; sliders that are not
    // temporal can be hit in either display.
    if (sliders.hasSliders() && set.showSliders && (view->displayHasTimeAxis() || !set.temporal)) {
        hit = sliders.hitTest(point, context);
        if (hit.slider) {
            switch (hit.hitKind) {
            case SliderLineRef::Label:
                CursorManager::setCursor(PointingHandCursor);
                return hit;
            case SliderLineRef::LineItself:
            case SliderLineRef::OvertoneLimitHandle:
            case SliderLineRef::UndertoneLimitHandle:
                CursorManager::setCursor(view->sizeCursor(false));
                return hit;
            case SliderLineRef::BandStartEdge:
            case SliderLineRef::BandEndEdge:
                // Ctrl reaches the selection edge under a band edge.
                if (ctrl) {
                    hit = SliderLineRef();
                    break;
                }
                CursorManager::setCursor(view->sizeCursor(true));
                return hit;
            case SliderLineRef::RepositionHandle:
                CursorManager::setCursor(SizeAllCursor);
                return hit;
            default:
                break;
            }
        }
    }

    if (!ctrl && isNearSelectionEdge(point)) {
        hit.hitKind = SliderLineRef::SelectionEdge;
        CursorManager::setCursor(view->selectionEdgeCursor());
    } else {
        CursorManager::setCursor(ArrowCursor);
    }
    return hit;
}

// Measures along the time axis only, against both ends of the session's selection as mapped by
// this view. The tolerance is four scaled pixels, rounded before the cast: 4.6 gives 5, where the
// cast alone would give 4.
bool FreqViewState::isNearSelectionEdge(QPoint point) const
{
    FileSession* session = getSession();
    const int32_t tolerance = static_cast<int32_t>(roundHalfUp(DpiScale::instance()->scaleX(4)));
    return RangedViewBase::isNearFrameEdge(timeCoordinate(point), session->getWaveViewModelInput()->getSelection(),
                                           session->getFreqViewModelInput()->frameToPixel, tolerance);
}

// Uses the selection tools' own rule for turning a pixel into a frame, so drags started here agree
// with theirs; frameAtPixel below returns the unrounded position instead.
int32_t FreqViewState::snapFrameAtPixel(int coordinate) const
{
    return SelectionStates::selectionFrameAtPixel(getSession()->getFreqViewModelInput()->frameToPixel, coordinate);
}

double FreqViewState::frameAtPixel(double coordinate) const
{
    return getSession()->getFreqViewModelInput()->frameToPixel.unmap(coordinate);
}

double FreqViewState::framesPerPixel() const
{
    return getSession()->getFreqViewModelInput()->frameToPixel.inverseFactor;
}

FileSession* FreqViewState::getSession() const
{
    return view->getSession();
}

void FreqViewState::trackMouse(QPoint point, bool showHover)
{
    view->setCursorFromPoint(point, showHover, showHover, true);
}

void FreqViewState::clearHoverCursor()
{
    view->clearCursor();
}

void FreqViewState::placeTimeCursor(int modifiers, int coordinate, bool animate)
{
    view->placeTimeCursor(modifiers, coordinate, animate);
}

void FreqViewState::startAutoScrollTimer()
{
    view->startToolTimer();
}

void FreqViewState::stopAutoScrollTimer()
{
    view->stopToolTimer();
}

// Moves the start of a drag onto a nearby file marker. snapToMarker writes into the point it is
// given, so it works on a copy, and the comparison tells whether anything snapped. The
// controller's mouse points are reset only in that case, which lets later moves measure from the
// marker.
QPoint FreqViewState::snapDragOriginToMarker()
{
    const QPoint origin = controller->getAnchorPoint();
    QPoint snapped = origin;
    view->snapToMarker(snapped);
    if (snapped != origin)
        controller->resetMousePoints(snapped);
    return snapped;
}

void FreqViewState::ensureTemporalSliders()
{
    FileSession* session = getSession();
    // Sets that are already temporal are left untouched, so callers may ask for this repeatedly,
    // as the transcribe tool does on each press.
    if (!session->getSliderData().temporal)
        session->setTemporalSliders(false, false);
}

// ---------------------------------------------------------------- FreqViewWaitState

void FreqViewWaitState::enter()
{
    // The limit highlights are switched off before the context line is cleared, because after that
    // the slider they were set on can no longer be reached from here.
    if (Slider* slider = view->getContextSlider()) {
        SliderOperations& sliders = view->getSliderOperations();
        sliders.setOvertoneLimitHighlight(slider, false);
        sliders.setUndertoneLimitHighlight(slider, false);
    }
    view->contextSliderLine = SliderLineRef();
}

void FreqViewWaitState::leave(int)
{
    view->hideSliderHandles(false);
}

bool FreqViewWaitState::onLeftPress(int modifiers, QPoint point)
{
    // Tests again instead of reusing the last hover result, so the modifiers held at the press
    // decide what is hit.
    const SliderLineRef hit = hitTest(modifiers, point);
    FileSession* session = getSession();

    if (hit.hitKind == SliderLineRef::Filter) {
        FrequencyFilterData& filter = session->getSliderData().frequencyFilter;
        const auto part = static_cast<FilterBandPart>(hit.lineIndex);
        // The buttons act at once; the tool then waits for the release.
        switch (part) {
        case FilterBandPart::DeleteButton:
            filter.removeSelectedBand();
            break;
        case FilterBandPart::InclusiveButton:
            filter.setInclusive(true);
            break;
        case FilterBandPart::ExclusiveButton:
            filter.setInclusive(false);
            break;
        case FilterBandPart::EnableButton:
            // The band comes from the hover record, which can be empty, hence the check.
            if (filter.selectedBand)
                filter.selectedBand->enabled = !filter.selectedBand->enabled;
            break;
        case FilterBandPart::StrengthSlider:
            controller->setState(FilterStrengthSliderIndex);
            return true;
        default:
            controller->setState(ModifyFrequencyFilterIndex);
            return true;
        }
        // Only the four buttons get here. Their change is complete, so it is sent to playback now,
        // while the strength slider and the drag parts returned earlier and send their own changes
        // as the pointer moves.
        session->updatePlaybackFilter();
        controller->setState(ModifyFrequencyFilterIndex);
        return true;
    }

    if (hit.slider) {
        // Must precede the state changes below: the tools find the line they act on here when they
        // are entered.
        view->contextSliderLine = hit;
        switch (hit.hitKind) {
        case SliderLineRef::Label:
            pressLabel(controller, view, modifiers, hit);
            break;
        case SliderLineRef::LineItself:
            controller->setState(MoveLineIndex);
            break;
        case SliderLineRef::BandStartEdge:
        case SliderLineRef::BandEndEdge:
            controller->setState(ResizeSliderIndex);
            break;
        case SliderLineRef::RepositionHandle:
            controller->setState(RepositionSliderIndex);
            break;
        case SliderLineRef::OvertoneLimitHandle:
            controller->setState(MoveOvertoneLimitIndex);
            break;
        case SliderLineRef::UndertoneLimitHandle:
            controller->setState(MoveUndertoneLimitIndex);
            break;
        default:
            break;
        }
        return true;
    }

    // Without a time axis there is no stretch of time to select, so the press can only start
    // tracing, and does nothing where tracing is not allowed.
    if (!view->displayHasTimeAxis()) {
        if (view->isTracingAllowed())
            controller->setState(TraceSpectrumIndex);
        return true;
    }
    // Alt is tested first and wins over everything below. Otherwise Ctrl bypasses both the
    // selection edge and the selection lock, so a Ctrl press starts a new selection even beside an
    // existing edge.
    const bool ctrl = held(modifiers, Qt::ControlModifier);
    if (held(modifiers, Qt::AltModifier)) {
        // From the time cursor to the pressed frame, then the pressed end
        // follows the drag.
        AppEngine* handle = freqToolEngine();
        // The time cursor is read from the active session, falling back to this view's own when
        // there is no engine or no active session.
        FileSession* active = handle ? handle->getActiveFileSession() : nullptr;
        const int32_t cursor = (active ? active : session)->getWaveViewModelInput()->getCursorFrame();
        const int32_t frame = session->getFreqViewModelInput()->pixelToFrame(timeCoordinate(point));
        if (handle)
            handle->setSelection(FrameRange(cursor, frame), 0, 0, true);
        controller->setState(ModifyDragSelectIndex);
    } else if (!ctrl && isNearSelectionEdge(point)) {
        controller->setState(ModifyDragSelectIndex);
    } else if (view->options().lockSelection2 && !ctrl) {
        controller->setState(MoveCursorIndex);
    } else {
        controller->setState(EnterDragSelectIndex);
    }
    return true;
}

bool FreqViewWaitState::onLeftRelease(int modifiers, QPoint point)
{
    // Reached when the press did not switch to a tool, for instance after a Ctrl press on a label;
    // tools handle their own release.
    if (view->displayHasTimeAxis())
        view->placeTimeCursor(modifiers, timeCoordinate(point), true);
    hitTest(modifiers, point);
    return true;
}

bool FreqViewWaitState::onMouseMove(int modifiers, QPoint point)
{
    if (AppEngine* handle = freqToolEngine())
        handle->setZoomAnchorFrame(-1);
    const SliderLineRef hit = hitTest(modifiers, point);
    view->noteHover(true, hit.hitKind == SliderLineRef::Nothing);
    view->setHovering(true);

    FrequencyFilterData& filter = sliderSet(view).frequencyFilter;
    if (hit.hitKind == SliderLineRef::Filter) {
        // The press handler's buttons act on the band recorded here, so hovering has to keep this
        // record current. Moving off the bands clears it again below.
        filter.setHover(hit.band, static_cast<FilterBandPart>(hit.lineIndex), false);
        view->requestRepaint();
        return true;
    }
    filter.setHover(nullptr, FilterBandPart::None, false);

    SliderOperations& sliders = view->getSliderOperations();
    const bool onEdge = hit.hitKind == SliderLineRef::BandStartEdge || hit.hitKind == SliderLineRef::BandEndEdge;
    // edgesMarked remembers that marks were set, so they are cleared once when the pointer leaves
    // the edges and not on each move.
    if (edgesMarked && !onEdge) {
        sliders.clearLineMarks();
        edgesMarked = false;
    }
    if (hit.hitKind == SliderLineRef::Label)
        return true;
    if (onEdge) {
        // Every edge near the pointer moves with it, so a border two
        // sliders share stays one.
        sliders.markEdgesNear(point, view->getDeviceContext());
        // The marks outlive this move on purpose: the resize tool drags whichever edges are marked
        // at the press.
        edgesMarked = true;
    }

    // The handle under the pointer is highlighted while the cursor's
    // readout is drawn.
    const uint32_t highlight = hit.slider ? handleHighlight(hit.hitKind) : 0;
    if (hit.slider)
        sliders.setFlags(hit.slider, sliders.getFlags(hit.slider) | highlight);
    // In a display without a time axis the readout appears even when the hover cursor option is
    // off.
    if (view->options().enableHoverCursor || !view->displayHasTimeAxis()) {
        // The inside of a slider's band counts as open ground, so the full readout shows there as
        // it does beside the sliders.
        const bool onGround = hit.hitKind == SliderLineRef::Nothing || hit.hitKind == SliderLineRef::InsideBand;
        view->setCursorFromPoint(point, onGround, onGround, true);
    }
    // Clears the whole group of highlight bits, not just the one raised above, so no highlight
    // outlasts the drawing of this readout. The slider's other flags keep their values.
    if (hit.slider)
        sliders.setFlags(hit.slider, sliders.getFlags(hit.slider) & ~uint32_t(SliderOperations::HighlightBits));
    return true;
}

bool FreqViewWaitState::onLeave()
{
    view->clearCursor();
    view->noteHover(false, true);
    return true;
}

bool FreqViewWaitState::onKey(int key, int, int)
{
    // A stroke brings a press and a release; only the press steps.
    const QEvent* event = controller->getCurrentEvent();
    if (!event || event->type() != QEvent::KeyPress)
        return true;
    SliderOperations& sliders = view->getSliderOperations();
    // Arrow keys follow the picture: along the frequency axis they step between lines, along the
    // time axis between sliders. With vertical set, Up goes to the next line and Right to the next
    // slider; otherwise Right goes to the next line and Up to the next slider.
    const bool vertical = view->getDeviceContext().vertical;
    switch (key) {
    case Qt::Key_Left:
        vertical ? sliders.selectAdjacentSlider(false) : sliders.selectAdjacentLine(false);
        break;
    case Qt::Key_Up:
        vertical ? sliders.selectAdjacentLine(true) : sliders.selectAdjacentSlider(true);
        break;
    case Qt::Key_Right:
        vertical ? sliders.selectAdjacentSlider(true) : sliders.selectAdjacentLine(true);
        break;
    case Qt::Key_Down:
        vertical ? sliders.selectAdjacentLine(false) : sliders.selectAdjacentSlider(false);
        break;
    default:
        // Other keys are reported as handled as well, but they skip the short tone and the repaint
        // below.
        return true;
    }
    view->playSelectedLineBriefly();
    view->repaintAfterSliderChange(true);
    return true;
}

// Shift turns the wheel into time scrolling. Anything else goes back to the view as the original
// event, because the view needs the whole QWheelEvent and not just the delta passed here.
bool FreqViewWaitState::onWheel(int modifiers, int angleDeltaY, QPoint)
{
    if (held(modifiers, Qt::ShiftModifier)) {
        if (AppEngine* handle = freqToolEngine())
            handle->scrollTimeByWheel(angleDeltaY);
        return true;
    }
    QEvent* event = controller->getCurrentEvent();
    // The type check is what makes the static_cast below valid; without a wheel event at hand the
    // call reports itself unhandled.
    if (!event || event->type() != QEvent::Wheel)
        return false;
    view->wheelEvent(static_cast<QWheelEvent*>(event));
    return true;
}

// ---------------------------------------------------------------- selection drags

template <int autoScroll, int modifyNearerEdge, int releasePlacesCursor>
int FreqViewDragSelect<autoScroll, modifyNearerEdge, releasePlacesCursor>::timeAxisLength() const
{
    return this->view->timeExtent();
}

// The point is a by-value copy that snapToMarker changes in place. Returning it makes the
// selection end at the same snapped place where the cursor is drawn.
template <int autoScroll, int modifyNearerEdge, int releasePlacesCursor>
QPoint FreqViewDragSelect<autoScroll, modifyNearerEdge, releasePlacesCursor>::trackSelectionPoint(QPoint point)
{
    // The end snaps to a file marker's edge as the start did.
    this->view->snapToMarker(point);
    this->view->setCursorFromPoint(point, false, false, false);
    return point;
}

// The member definitions are in this source file, so each combination of arguments used elsewhere
// has to be instantiated here or it will not link. TranscribeTool is built on the last one.
template class FreqViewDragSelect<1, 0, 1>;
template class FreqViewDragSelect<1, 1, 1>;
template class FreqViewDragSelect<1, 0, 0>;

// ---------------------------------------------------------------- transcribing

void EnterTranscribeTool::enter()
{
    CursorManager::setCursor(TranscribeCursor);
}

// This is the armed stage of transcribing: the first press hands over to the tool that does the
// work, while a double-click or a right release gives up.
bool EnterTranscribeTool::onLeftPress(int, QPoint)
{
    controller->setState(TranscribeToolIndex);
    return true;
}

bool EnterTranscribeTool::onLeftDoubleClick(int, QPoint)
{
    view->leaveTool();
    return true;
}

bool EnterTranscribeTool::onRightRelease(int, QPoint)
{
    view->leaveTool();
    return true;
}

bool EnterTranscribeTool::onMouseMove(int, QPoint)
{
    CursorManager::setCursor(TranscribeCursor);
    return true;
}

// Reads the controller's last point and not an event's, so enter and leave, which receive no
// point, can use it too.
int32_t TranscribeTool::frameAtPointer() const
{
    return getSession()->getFreqViewModelInput()->pixelToFrame(timeCoordinate(controller->getLastPoint()));
}

void TranscribeTool::enter()
{
    qDebug("enter transcribe tool");
    FreqViewDragSelect<1, 0, 0>::enter();
    ensureTemporalSliders();
    // Kept for the whole run of the tool; later presses do not move it.
    startFrame = frameAtPointer();
    if (AppEngine* handle = freqToolEngine())
        handle->setTimeCursor(startFrame, true, true);
}

void TranscribeTool::leave(int nextIndex)
{
    FreqViewDragSelect<1, 0, 0>::leave(nextIndex);
    // The range covers everything from the tool's start to the pointer, not only the stretch since
    // the last press. The pointer may have ended before the start: from 9000 to 4000 is normalized
    // to 4000 to 9000, and the time cursor then goes to 4000.
    FrameRange transcribed(startFrame, frameAtPointer());
    transcribed.normalize();
    if (AppEngine* handle = freqToolEngine()) {
        handle->setSelection(transcribed, 0, 0, true);
        handle->setTimeCursor(transcribed.start, false, true);
    }
    FileSession* session = getSession();
    if (session->getMainView())
        session->refreshMainView();
    qDebug("exit transcribe tool");
}

// Each press closes one stretch and opens the next without leaving the tool.
bool TranscribeTool::onLeftPress(int, QPoint)
{
    // The stretch up to here gets its slider; the next one starts here.
    ensureTemporalSliders();
    // Taken before the slider is inserted, so the time cursor goes to the frame that was under the
    // pointer at the press.
    const int32_t frame = frameAtPointer();
    getSession()->insertSliderAtSelection();
    if (AppEngine* handle = freqToolEngine())
        handle->setTimeCursor(frame, true, true);
    // From here on the state of the underlying drag is restarted by hand, since the tool is not
    // entered again: scrolling stops, the current selection becomes the starting one, and the
    // anchor moves to the new press.
    autoScrolling = false;
    view->clearCursor();
    selectionAtEnter = currentSelection();
    anchorFrame = snapFrameAtPixel(timeCoordinate(controller->getAnchorPoint()));
    return true;
}

bool TranscribeTool::onLeftDoubleClick(int, QPoint)
{
    view->leaveTool();
    return true;
}

bool TranscribeTool::onRightRelease(int, QPoint)
{
    view->leaveTool();
    return true;
}

bool TranscribeTool::onMouseMove(int modifiers, QPoint point)
{
    // Set on each move, since this tool shows its own cursor and not the one the hit test would
    // choose.
    CursorManager::setCursor(TranscribeCursor);
    return FreqViewDragSelect<1, 0, 0>::onMouseMove(modifiers, point);
}

// ---------------------------------------------------------------- tracing and the cursor

bool TraceSpectrum::onMouseMove(int, QPoint point)
{
    view->setHoverCursor(point, true, true);
    return true;
}

void MoveCursor::enter()
{
    // Snapping has to come before the template's enter, so that the move begins from the marker
    // and not from the raw press point.
    snapDragOriginToMarker();
    MoveCursorTempl<FreqViewState>::enter();
}

void MoveCursor::leave(int)
{
    view->clearCursor();
}

} // namespace FreqViewStates
