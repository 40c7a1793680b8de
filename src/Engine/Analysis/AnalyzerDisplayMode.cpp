/*
 * Supplies the per-mode behaviour of the analyser display: how hop size and columns are laid out,
 * how the view follows cursor and playback, which piano and staff bits apply, and what the pointer
 * readout looks up. The mode objects hold no per-window state; they work on the model, layout or
 * readout request passed in, so one shared object per mode serves all callers. The modes with time
 * columns share the time... helpers, while the spectrum mode shows one column as wide as the
 * analysis window. A pointer readout records what it hit in the request, and a later refresh
 * depends on that record. The status bar texts are formatted at the end.
 */
#include "Analysis/AnalyzerDisplayMode.h"
#include "Options/QuillonOptions.h"
#include "Analysis/FrequencyAnalyzer.h"
#include "Analysis/SpectrumPeaks.h"
#include "Options/WindowLayout.h"
#include "Analysis/FreqViewModelInput.h"
#include "Settings/LoadableFromXML.h"
#include "Text/Format.h"
#include "Util/Rounding.h"
#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// NaN becomes 0 and the clamp brings infinities and huge values to 4e18 at most, below the int64
// limit of about 9.2e18, because casting an out-of-range double to an integer is undefined.
int64_t roundToInt64(double value)
{
    if (std::isnan(value)) return 0;
    return static_cast<int64_t>(roundHalfUp(std::clamp(value, -4e18, 4e18)));
}

// ---- the modes laid out in time columns (none, spectrogram, both)

int32_t timeVisibleFrameSpan(const FreqViewModelInput& model)
{
    // The product is formed in 64 bits and then saturated, since a large hop times a wide view can
    // pass the int32 limit.
    return clampInt64ToInt32(int64_t(model.hopSize) * model.width);
}

// Picks the hop nearest to frameSpan / width and reports the span that hop really covers, which
// may differ from the one asked for. 1000 frames over 300 columns give 3.33, so hop 3 and span
// 900.
int32_t timeChooseHopForSpan(const FreqViewModelInput& model, int32_t frameSpan, int32_t& span, int32_t& hop)
{
    if (model.width <= 0) {
        // Without pixel columns there is no span to show: the hop stays.
        hop = model.hop();
        span = 0;
        return span;
    }
    // The lower bound of 1 matters when there are more columns than frames: 100 frames over 300
    // columns would round to hop 0, but become hop 1 with a span of 300.
    hop = clampInt64ToInt32(std::max<int64_t>(1, roundToInt64(static_cast<double>(frameSpan) / model.width)));
    span = clampInt64ToInt32(int64_t(hop) * model.width);
    return span;
}

// Remembers the range in seconds, which stays meaningful when the hop changes. timeEnter reads it
// back on the return from the spectrum.
void timeOnVisibleTimeChanged(FreqViewModelInput& model)
{
    model.committedTimeStart = model.visibleTimeStart;
    model.committedTimeEnd = model.visibleTimeEnd;
}

// Finds the smallest hop, counting up from length / width, with which the columns cover the whole
// visible range, then requests those columns. With width 100 and frames 255 to 1255, hop 10 falls
// 5 frames short, because the first column starts at 250; hop 11 starts at column 23 and covers
// 253 to 1353.
void timeRefitToVisibleTime(FreqViewModelInput& model)
{
    if (model.width <= 0) return;
    const FrameRange visible = model.getVisibleTimeFrames();
    const int64_t s = visible.start;
    const int64_t length = int64_t(visible.end) - s;
    const int64_t width = model.width;
    int64_t hop = static_cast<int64_t>(std::ceil(static_cast<double>(length) / static_cast<double>(width)));
    if (hop < 1) hop = 1;
    // The columns start on a multiple of the hop, so the first one may begin
    // up to a hop before s; widen until the view still reaches the end.
    while (width * hop < length + (s % hop) && hop < std::numeric_limits<int32_t>::max())
        ++hop;
    // The hop is set before the start column is worked out, because column numbers count in units
    // of the model's current hop.
    model.setHopSize(clampInt64ToInt32(hop));
    const int32_t startColumn = clampInt64ToInt32(s / model.hop());
    model.requestColumnRange(FrameRange(startColumn, clampInt64ToInt32(int64_t(startColumn) + model.width)));
}

// The hop is left alone here, unlike in the spectrum mode's resetColumns.
void timeResetColumns(FreqViewModelInput& model)
{
    model.columnCount = model.width;
}

// Sets up the time columns when such a mode becomes current. The visible range is kept, unless the
// previous mode did not follow the time range; then the committed range is restored. A null
// previousMode counts as nothing to restore.
void timeEnter(FreqViewModelInput& model, const AnalyzerDisplayMode* previousMode, bool follow)
{
    model.columnCount = model.width;
    const FrameRange visible = model.getVisibleTimeFrames();
    FrameRange range = visible;
    if (previousMode && !previousMode->followsTimeRange()) {
        // Back from the spectrum: show again the span the time view had,
        // moved to where the spectrum was when it no longer meets it.
        range = FrameRange(secondsToFrame(model.committedTimeStart, model.secondsPerFrame),
                           secondsToFrame(model.committedTimeEnd, model.secondsPerFrame));
        // A partial overlap is enough to keep the committed range where it was. Without one it
        // moves to the middle of the visible range: for 1000 to 1024 that is frame 1012. The
        // subtraction is done in double so that it cannot overflow.
        bool overlaps = false;
        if (!range.contains(visible, &overlaps) && !overlaps)
            range.centerOn(static_cast<int32_t>(
                roundHalfUp((static_cast<double>(visible.end) - visible.start) * 0.5 + visible.start)));
    }
    model.setVisibleTimeRange(range);
    // When following, the requested columns count as visible at once, and the reticule is lined up
    // with the last followed frame at the next update.
    if (follow) {
        model.visibleColumns = model.requestedColumns;
        model.syncReticuleOnUpdate(model.lastFollowFrame);
    }
}

// Moves the view when the cursor has left it, either by scrolling or by turning a page.
void timeFollowCursor(FreqViewModelInput& model, int32_t frame)
{
    const int32_t h = model.hop();
    // The cursor is rounded up to a column boundary: with hop 100, frame 250 becomes 300. The
    // 64-bit product keeps a frame near the int32 limit from overflowing.
    const int64_t c = static_cast<int64_t>(std::ceil(static_cast<double>(frame) / h)) * h;
    const FrameRange visible = model.getVisibleFrames();
    // The end is exclusive, so a cursor exactly on visible.end already moves the view.
    if (visible.start <= c && c < visible.end) return;
    const int32_t cursor = clampInt64ToInt32(c);
    if (model.scrollContinuously) {
        // Continuous scrolling puts the cursor at the right end of a range as long as the current
        // view.
        model.setFrameRange(FrameRange(clampInt64ToInt32(c - model.getVisibleFrameSpan()), cursor));
    } else {
        FrameRange page;
        FrameRange next;
        model.getPageRangeAt(cursor, page, next);
        model.setRequestedFrameRange(page);
    }
    // Reached only when the view was moved; the early return above leaves the state as it was.
    model.centredState = 2;
}

// ---- piano and staff bits

bool bit(const Options::WindowLayout& layout, int32_t mask)
{
    return (layout.windowVisibility & mask) != 0;
}

// The flip reads the present bit and writes its opposite through the WindowVisibility setter; the
// three functions below do the same for their own bit.
void flipPianoOnSpectrogram(Options::WindowLayout& layout)
{
    WindowVisibility::setPianoOnSpectrogram(layout.windowVisibility,
                                            !bit(layout, WindowVisibility::PianoOnSpectrogram));
}

void flipStaffOnSpectrogram(Options::WindowLayout& layout)
{
    WindowVisibility::setStaffOnSpectrogram(layout.windowVisibility,
                                            !bit(layout, WindowVisibility::StaffOnSpectrogram));
}

void flipPianoOnSpectrum(Options::WindowLayout& layout)
{
    WindowVisibility::setPianoOnSpectrum(layout.windowVisibility, !bit(layout, WindowVisibility::PianoOnSpectrum));
}

void flipStaffOnSpectrum(Options::WindowLayout& layout)
{
    WindowVisibility::setStaffOnSpectrum(layout.windowVisibility, !bit(layout, WindowVisibility::StaffOnSpectrum));
}

// When both views run their frequency axis the same way, the combined mode lets them share the
// spectrogram's piano and staff bits.
bool sameOrientation(const Options::WindowLayout& layout)
{
    return layout.spectrogramFrequencyVertical == layout.spectrumFrequencyVertical;
}

// ---- readout lookups

struct CurveHit
{
    // lookUp hands this on to the peak lookup as it stands, so a caller that knows the pixel sets
    // it first, as timeSnapFrequency does.
    int pixel = 0;
    double frequency = 0.0;
    double level = 0.0;
};

// Looks a curve up at frequency; false when the curve cannot be looked up.
bool lookUp(const FrequencyAnalyzerBase* analyzer, const float* values, const std::vector<int>* binPixel,
            const LinLogConverter* axis, double frequency, bool snap, CurveHit& hit)
{
    // These checks are the single place where an absent spectrum, analyser or pixel table ends a
    // lookup. On false, hit keeps its former content. The axis is not among the conditions, as
    // lookUpCurve passes null when the request has no view.
    if (analyzer == nullptr || values == nullptr || binPixel == nullptr || analyzer->getBinCount() <= 0) return false;
    hit.frequency = frequency;
    SpectrumPeakLookup(*analyzer, axis, values).lookup(*binPixel, hit.pixel, hit.frequency, hit.level, snap);
    return true;
}

bool lookUpMain(const SpectrumReadoutView& view, double frequency, bool snap, CurveHit& hit)
{
    return lookUp(view.analyzer, view.spectrum, view.binPixel, view.axis, frequency, snap, hit);
}

// A curve without its own pixel table borrows the main view's. If there is no view either, the
// table stays null and lookUp returns false.
bool lookUpCurve(const SpectrumReadoutRequest& request, const SpectrumReadoutCurve& curve, double frequency, bool snap,
                 CurveHit& hit)
{
    const std::vector<int>* binPixel = curve.binPixel;
    if (binPixel == nullptr && request.view) binPixel = request.view->binPixel;
    const LinLogConverter* axis = request.view ? request.view->axis : nullptr;
    return lookUp(curve.analyzer, curve.values, binPixel, axis, frequency, snap, hit);
}

int32_t roundedPixel(double pixel)
{
    return clampInt64ToInt32(roundToInt64(pixel));
}

// Straight-line distance in pixels, so that curves with different levels and peaks can be
// compared: 3 pixels across and 4 up give 5.
double distanceToPointer(const SpectrumReadoutRequest& request, const CurveHit& hit)
{
    return std::hypot(request.levelToPixel(hit.level) - request.y, static_cast<double>(hit.pixel) - request.x);
}

// Returns the frequency of the peak found from the given position, or the given frequency
// unchanged when there is no spectrum or the lookup fails. Despite its prefix it serves the
// spectrum mode as well.
double timeSnapFrequency(const SpectrumReadoutView& view, int32_t pixel, double frequency)
{
    if (!view.hasSpectrum()) return frequency;
    CurveHit hit;
    hit.pixel = pixel;
    if (!lookUpMain(view, frequency, true, hit)) return frequency;
    return hit.frequency;
}

// Without a spectrum the request is left as the caller filled it, flags included. Otherwise
// frequency, level and x come from the main spectrum; y and the hit kind are not touched.
void spectrogramReadout(SpectrumReadoutRequest& request)
{
    const SpectrumReadoutView* view = request.view;
    if (view == nullptr || !view->hasSpectrum()) return;
    request.valid[SpectrumReadoutRequest::FrequencyValid] = true;
    request.valid[SpectrumReadoutRequest::LevelValid] = true;
    // A flat spectrum has no level worth showing, so the pointer's own frequency stays valid and
    // the level does not.
    if (view->isFlat()) {
        request.valid[SpectrumReadoutRequest::LevelValid] = false;
        return;
    }
    CurveHit hit;
    if (lookUpMain(*view, request.frequency, request.snapToPeak, hit)) {
        request.frequency = hit.frequency;
        request.level = hit.level;
        request.x = hit.pixel;
    }
}

} // namespace

// ---------------------------------------------------------------- shared

void AnalyzerDisplayMode::updateLtasColumns(FreqViewModelInput& model) const
{
    // Converts seconds to frames and frames to columns, so the result holds for the current hop
    // only and has to be renewed when the hop changes: 48000 frames are 100 columns at hop 480 but
    // 50 at hop 960.
    model.ltasColumns = secondsToFrame(model.ltasSeconds, model.secondsPerFrame) / model.hop();
}

namespace AnalyzerDisplayModes {

namespace {

// The mode classes keep their constructors protected so that nobody else
// makes a second object; these leaf types exist only to build the one each.
template <typename Mode>
struct SharedMode final : Mode
{
    // The written-out body makes this a user-provided constructor, which is what allows the const
    // objects below to be declared without an initialiser.
    SharedMode() {}
};

} // namespace

// The function-local static is built on the first call, once even if threads race for it. Later
// calls return the same object, so a mode can be kept by pointer and compared by address.
const DisplayNoAnalyzer& DisplayNoAnalyzer::instance()
{
    static const SharedMode<DisplayNoAnalyzer> mode;
    return mode;
}

const DisplaySpectrum& DisplaySpectrum::instance()
{
    static const SharedMode<DisplaySpectrum> mode;
    return mode;
}

const DisplaySpectrogram& DisplaySpectrogram::instance()
{
    static const SharedMode<DisplaySpectrogram> mode;
    return mode;
}

const DisplaySpectrogramAndSpectrum& DisplaySpectrogramAndSpectrum::instance()
{
    static const SharedMode<DisplaySpectrogramAndSpectrum> mode;
    return mode;
}

// ---------------------------------------------------------------- no analyser

int32_t DisplayNoAnalyzer::getVisibleFrameSpan(const FreqViewModelInput& model) const
{
    return timeVisibleFrameSpan(model);
}

bool DisplayNoAnalyzer::lacksSpectrumRequest(const FreqViewModelInput&) const
{
    return false;
}

// Goes through the model's own refit rather than calling timeRefitToVisibleTime directly.
void DisplayNoAnalyzer::onWidthChanged(FreqViewModelInput& model) const
{
    model.refitToVisibleTime();
}

int32_t DisplayNoAnalyzer::chooseHopForSpan(const FreqViewModelInput& model, int32_t frameSpan, int32_t& span,
                                            int32_t& hop) const
{
    return timeChooseHopForSpan(model, frameSpan, span, hop);
}

void DisplayNoAnalyzer::onVisibleTimeChanged(FreqViewModelInput& model) const
{
    timeOnVisibleTimeChanged(model);
}

void DisplayNoAnalyzer::refitToVisibleTime(FreqViewModelInput& model) const
{
    timeRefitToVisibleTime(model);
}

void DisplayNoAnalyzer::resetColumns(FreqViewModelInput& model) const
{
    timeResetColumns(model);
}

// The frame argument is ignored; when following, timeEnter uses the model's lastFollowFrame
// instead.
void DisplayNoAnalyzer::enter(FreqViewModelInput& model, const AnalyzerDisplayMode* previousMode, bool follow,
                              int32_t) const
{
    timeEnter(model, previousMode, follow);
}

void DisplayNoAnalyzer::followCursor(FreqViewModelInput& model, int32_t frame) const
{
    timeFollowCursor(model, frame);
}

void DisplayNoAnalyzer::followPlaybackPosition(FreqViewModelInput& model, int32_t frame) const
{
    model.followPlaybackPosition(frame);
}

// With no analyser the main view reads the spectrogram bits and the spectrum view the spectrum
// bits. The toggles below must use the same bits as these queries, or a toggle would change
// something other than what is shown.
bool DisplayNoAnalyzer::isPianoShown(const Options::WindowLayout& layout) const
{
    return bit(layout, WindowVisibility::PianoOnSpectrogram);
}

bool DisplayNoAnalyzer::isStaffShown(const Options::WindowLayout& layout) const
{
    return bit(layout, WindowVisibility::StaffOnSpectrogram);
}

bool DisplayNoAnalyzer::isSpectrumPianoShown(const Options::WindowLayout& layout) const
{
    return bit(layout, WindowVisibility::PianoOnSpectrum);
}

bool DisplayNoAnalyzer::isSpectrumStaffShown(const Options::WindowLayout& layout) const
{
    return bit(layout, WindowVisibility::StaffOnSpectrum);
}

void DisplayNoAnalyzer::togglePiano(Options::WindowLayout& layout) const
{
    flipPianoOnSpectrogram(layout);
}

void DisplayNoAnalyzer::toggleStaff(Options::WindowLayout& layout) const
{
    flipStaffOnSpectrogram(layout);
}

void DisplayNoAnalyzer::toggleSpectrumPiano(Options::WindowLayout& layout) const
{
    flipPianoOnSpectrum(layout);
}

void DisplayNoAnalyzer::toggleSpectrumStaff(Options::WindowLayout& layout) const
{
    flipStaffOnSpectrum(layout);
}

// Clears all the flags, so that values left from an earlier readout do not pass as valid.
void DisplayNoAnalyzer::readoutAtPointer(SpectrumReadoutRequest& request) const
{
    for (bool& flag : request.valid)
        flag = false;
}

bool DisplayNoAnalyzer::refreshReadout(SpectrumReadoutRequest&) const
{
    return false;
}

double DisplayNoAnalyzer::snapFrequency(const SpectrumReadoutView&, int32_t, double frequency) const
{
    return frequency;
}

// ---------------------------------------------------------------- spectrum

int32_t DisplaySpectrum::getVisibleFrameSpan(const FreqViewModelInput& model) const
{
    return model.hopSize;
}

bool DisplaySpectrum::lacksSpectrumRequest(const FreqViewModelInput& model) const
{
    return model.spectrumRequest == 0;
}

// The pixel width does not affect the layout here: the view stays at its start column, and one
// column is requested again.
void DisplaySpectrum::onWidthChanged(FreqViewModelInput& model) const
{
    model.columnCount = 1;
    model.requestColumnRange(
        FrameRange(model.visibleColumns.start, clampInt64ToInt32(int64_t(model.visibleColumns.start) + 1)));
}

// The requested span is ignored, as a spectrum always covers one analysis window. The hop is
// reported unchanged; it equals the window size once enter, refitToVisibleTime or resetColumns has
// run.
int32_t DisplaySpectrum::chooseHopForSpan(const FreqViewModelInput& model, int32_t, int32_t& span,
                                          int32_t& hop) const
{
    hop = model.hopSize;
    span = model.windowSize;
    return span;
}

// Deliberately empty in effect: the committed range keeps the span of the time view, which
// timeEnter restores when the spectrum is left.
void DisplaySpectrum::onVisibleTimeChanged(FreqViewModelInput&) const {}

// Makes one column as long as the analysis window and requests the column holding the start of the
// visible time. With a hop of 4096, frame 10000 lies in column 2, frames 8192 to 12288.
void DisplaySpectrum::refitToVisibleTime(FreqViewModelInput& model) const
{
    model.setHopSize(model.windowSize);
    const int32_t column = model.getVisibleTimeFrames().start / model.hop();
    model.requestColumnRange(FrameRange(column, clampInt64ToInt32(int64_t(column) + 1)));
}

// Width goes to 1 together with the column count, so that hop times width also comes to one
// window.
void DisplaySpectrum::resetColumns(FreqViewModelInput& model) const
{
    model.hopSize = model.windowSize;
    model.columnCount = 1;
    model.width = 1;
}

// Shows the one column that holds the followed frame, or the start of the visible time when not
// following, and then sets the visible time to exactly that column. With a hop of 4096 and frame
// 10000 the visible range becomes 8192 to 12288. The previous mode makes no difference.
void DisplaySpectrum::enter(FreqViewModelInput& model, const AnalyzerDisplayMode*, bool follow, int32_t frame) const
{
    model.columnCount = 1;
    // This has to come before the hop is read, since the column index and the new visible range
    // are both computed from it.
    model.setHopSize(model.windowSize);
    const int32_t h = model.hop();
    const int32_t f = follow ? frame : model.getVisibleTimeFrames().start;
    const int32_t column = f / h;
    model.requestedColumns = FrameRange(column, clampInt64ToInt32(int64_t(column) + 1));
    model.setVisibleTimeFromFrames(
        FrameRange(clampInt64ToInt32(int64_t(column) * h), clampInt64ToInt32((int64_t(column) + 1) * h)));
}

// Requests the page just before the one at the cursor, with the same length: for a page of 4096 to
// 8192 that is 0 to 4096. Playback, below, requests the page at the frame itself.
void DisplaySpectrum::followCursor(FreqViewModelInput& model, int32_t frame) const
{
    FrameRange page;
    FrameRange next;
    model.getPageRangeAt(frame, page, next);
    model.setRequestedFrameRange(FrameRange(clampInt64ToInt32(int64_t(2) * page.start - page.end), page.start));
}

void DisplaySpectrum::followPlaybackPosition(FreqViewModelInput& model, int32_t frame) const
{
    FrameRange page;
    FrameRange next;
    model.getPageRangeAt(frame, page, next);
    model.setRequestedFrameRange(page);
}

// In this mode the main view is the spectrum, so both pairs of queries and toggles work on the
// same spectrum bits.
bool DisplaySpectrum::isPianoShown(const Options::WindowLayout& layout) const
{
    return bit(layout, WindowVisibility::PianoOnSpectrum);
}

bool DisplaySpectrum::isStaffShown(const Options::WindowLayout& layout) const
{
    return bit(layout, WindowVisibility::StaffOnSpectrum);
}

bool DisplaySpectrum::isSpectrumPianoShown(const Options::WindowLayout& layout) const
{
    return bit(layout, WindowVisibility::PianoOnSpectrum);
}

bool DisplaySpectrum::isSpectrumStaffShown(const Options::WindowLayout& layout) const
{
    return bit(layout, WindowVisibility::StaffOnSpectrum);
}

void DisplaySpectrum::togglePiano(Options::WindowLayout& layout) const
{
    flipPianoOnSpectrum(layout);
}

void DisplaySpectrum::toggleStaff(Options::WindowLayout& layout) const
{
    flipStaffOnSpectrum(layout);
}

void DisplaySpectrum::toggleSpectrumPiano(Options::WindowLayout& layout) const
{
    flipPianoOnSpectrum(layout);
}

void DisplaySpectrum::toggleSpectrumStaff(Options::WindowLayout& layout) const
{
    flipStaffOnSpectrum(layout);
}

// Chooses between the main spectrum and the nearest additional curve by screen distance and writes
// the winner into the request. hitKind and hitIdentity record the choice for refreshReadout. When
// nothing can be looked up, frequency, level and position stay as they came in.
void DisplaySpectrum::readoutAtPointer(SpectrumReadoutRequest& request) const
{
    request.valid[SpectrumReadoutRequest::FrequencyValid] = true;
    request.valid[SpectrumReadoutRequest::LevelValid] = true;
    const double pointerFrequency = request.frequency;

    // The additional curve nearest to the pointer on screen.
    bool curveFound = false;
    double curveDistance = 0.0;
    CurveHit curveHit;
    int32_t curveIdentity = 0;
    for (const SpectrumReadoutCurve& curve : request.curves) {
        if (curve.hidden) continue;
        // Curves of kind 0 take part only if their identity is the one the request asks for; other
        // kinds are not filtered.
        if (curve.kind == 0 && curve.identity != request.matchIdentity) continue;
        CurveHit hit;
        if (!lookUpCurve(request, curve, pointerFrequency, request.snapToPeak, hit)) continue;
        const double distance = distanceToPointer(request, hit);
        // The strict comparison lets the first of two equally distant curves win.
        if (!curveFound || distance < curveDistance) {
            curveFound = true;
            curveDistance = distance;
            curveHit = hit;
            curveIdentity = curve.identity;
        }
    }

    // Unlike a main-spectrum hit, a curve hit also moves y, so that the readout sits on the curve.
    const auto takeCurve = [&]() {
        request.frequency = curveHit.frequency;
        request.level = curveHit.level;
        request.x = curveHit.pixel;
        request.y = roundedPixel(request.levelToPixel(curveHit.level));
        request.hitKind = SpectrumReadoutRequest::AdditionalCurve;
        request.hitIdentity = curveIdentity;
    };

    const SpectrumReadoutView* view = request.view;
    if (view && view->hasSpectrum()) {
        request.valid[SpectrumReadoutRequest::MainLookedUp] = true;
        // A flat main spectrum ends the readout here, even if an additional curve was found above.
        if (view->isFlat()) {
            request.valid[SpectrumReadoutRequest::LevelValid] = false;
            return;
        }
        CurveHit mainHit;
        if (lookUpMain(*view, pointerFrequency, request.snapToPeak, mainHit)) {
            // The curve must be strictly nearer: at 3 against 5 pixels it wins, at 5 against 5 the
            // main spectrum does.
            if (curveFound && curveDistance < distanceToPointer(request, mainHit)) {
                takeCurve();
            } else {
                request.frequency = mainHit.frequency;
                request.level = mainHit.level;
                request.x = mainHit.pixel;
                request.hitKind = SpectrumReadoutRequest::MainSpectrum;
            }
            return;
        }
    }
    // Reached when there is no main spectrum or its lookup failed; the nearest curve is then taken
    // whatever its distance.
    if (curveFound) takeCurve();
}

// Looks up the level again on whatever the last readoutAtPointer hit, for when the data changed
// under a resting pointer. Snapping is off, so the readout keeps to its frequency instead of
// moving to another peak. False means there is nothing to refresh.
bool DisplaySpectrum::refreshReadout(SpectrumReadoutRequest& request) const
{
    CurveHit hit;
    switch (request.hitKind) {
    case SpectrumReadoutRequest::MainSpectrum: {
        const SpectrumReadoutView* view = request.view;
        if (view == nullptr || !view->hasSpectrum()) return false;
        request.valid[SpectrumReadoutRequest::MainLookedUp] = true;
        if (!lookUpMain(*view, request.frequency, false, hit)) return false;
        request.frequency = hit.frequency;
        request.level = hit.level;
        request.x = hit.pixel;
        return true;
    }
    case SpectrumReadoutRequest::AdditionalCurve: {
        // The curve is searched by identity, not by position, so a list that was reordered still
        // gives the right one. A curve since removed or hidden ends the refresh with the request
        // unchanged.
        const auto curve = std::find_if(request.curves.begin(), request.curves.end(),
                                        [&](const SpectrumReadoutCurve& c) { return c.identity == request.hitIdentity; });
        if (curve == request.curves.end() || curve->hidden) return false;
        if (!lookUpCurve(request, *curve, request.frequency, false, hit)) return false;
        request.frequency = hit.frequency;
        request.level = hit.level;
        request.x = hit.pixel;
        request.y = roundedPixel(request.levelToPixel(hit.level));
        return true;
    }
    default:
        return false;
    }
}

double DisplaySpectrum::snapFrequency(const SpectrumReadoutView& spectrumView, int32_t pixel, double frequency) const
{
    return timeSnapFrequency(spectrumView, pixel, frequency);
}

// ---------------------------------------------------------------- spectrogram

int32_t DisplaySpectrogram::getVisibleFrameSpan(const FreqViewModelInput& model) const
{
    return timeVisibleFrameSpan(model);
}

bool DisplaySpectrogram::lacksSpectrumRequest(const FreqViewModelInput&) const
{
    return false;
}

void DisplaySpectrogram::onWidthChanged(FreqViewModelInput& model) const
{
    model.refitToVisibleTime();
}

int32_t DisplaySpectrogram::chooseHopForSpan(const FreqViewModelInput& model, int32_t frameSpan, int32_t& span,
                                             int32_t& hop) const
{
    return timeChooseHopForSpan(model, frameSpan, span, hop);
}

void DisplaySpectrogram::onVisibleTimeChanged(FreqViewModelInput& model) const
{
    timeOnVisibleTimeChanged(model);
}

void DisplaySpectrogram::refitToVisibleTime(FreqViewModelInput& model) const
{
    timeRefitToVisibleTime(model);
}

void DisplaySpectrogram::resetColumns(FreqViewModelInput& model) const
{
    timeResetColumns(model);
}

void DisplaySpectrogram::enter(FreqViewModelInput& model, const AnalyzerDisplayMode* previousMode, bool follow,
                               int32_t) const
{
    timeEnter(model, previousMode, follow);
}

void DisplaySpectrogram::followCursor(FreqViewModelInput& model, int32_t frame) const
{
    timeFollowCursor(model, frame);
}

void DisplaySpectrogram::followPlaybackPosition(FreqViewModelInput& model, int32_t frame) const
{
    model.followPlaybackPosition(frame);
}

// Both views use the spectrogram bits here, the mirror image of the spectrum mode, so either
// toggle changes what both queries return.
bool DisplaySpectrogram::isPianoShown(const Options::WindowLayout& layout) const
{
    return bit(layout, WindowVisibility::PianoOnSpectrogram);
}

bool DisplaySpectrogram::isStaffShown(const Options::WindowLayout& layout) const
{
    return bit(layout, WindowVisibility::StaffOnSpectrogram);
}

bool DisplaySpectrogram::isSpectrumPianoShown(const Options::WindowLayout& layout) const
{
    return bit(layout, WindowVisibility::PianoOnSpectrogram);
}

bool DisplaySpectrogram::isSpectrumStaffShown(const Options::WindowLayout& layout) const
{
    return bit(layout, WindowVisibility::StaffOnSpectrogram);
}

void DisplaySpectrogram::togglePiano(Options::WindowLayout& layout) const
{
    flipPianoOnSpectrogram(layout);
}

void DisplaySpectrogram::toggleStaff(Options::WindowLayout& layout) const
{
    flipStaffOnSpectrogram(layout);
}

void DisplaySpectrogram::toggleSpectrumPiano(Options::WindowLayout& layout) const
{
    flipPianoOnSpectrogram(layout);
}

void DisplaySpectrogram::toggleSpectrumStaff(Options::WindowLayout& layout) const
{
    flipStaffOnSpectrogram(layout);
}

void DisplaySpectrogram::readoutAtPointer(SpectrumReadoutRequest& request) const
{
    spectrogramReadout(request);
}

// The spectrogram readout records no hit, so there is nothing to look up again.
bool DisplaySpectrogram::refreshReadout(SpectrumReadoutRequest&) const
{
    return false;
}

double DisplaySpectrogram::snapFrequency(const SpectrumReadoutView& spectrumView, int32_t pixel,
                                         double frequency) const
{
    return timeSnapFrequency(spectrumView, pixel, frequency);
}

// ---------------------------------------------------------------- spectrogram and spectrum

bool DisplaySpectrogramAndSpectrum::isSpectrumPianoShown(const Options::WindowLayout& layout) const
{
    return sameOrientation(layout) ? bit(layout, WindowVisibility::PianoOnSpectrogram)
                                   : bit(layout, WindowVisibility::PianoOnSpectrum);
}

bool DisplaySpectrogramAndSpectrum::isSpectrumStaffShown(const Options::WindowLayout& layout) const
{
    return sameOrientation(layout) ? bit(layout, WindowVisibility::StaffOnSpectrogram)
                                   : bit(layout, WindowVisibility::StaffOnSpectrum);
}

void DisplaySpectrogramAndSpectrum::toggleSpectrumPiano(Options::WindowLayout& layout) const
{
    if (sameOrientation(layout))
        flipPianoOnSpectrogram(layout);
    else
        flipPianoOnSpectrum(layout);
}

void DisplaySpectrogramAndSpectrum::toggleSpectrumStaff(Options::WindowLayout& layout) const
{
    if (sameOrientation(layout))
        flipStaffOnSpectrogram(layout);
    else
        flipStaffOnSpectrum(layout);
}

} // namespace AnalyzerDisplayModes

// Never returns null: 0, negative numbers and unknown values such as 7 all give the mode without
// an analyser, so a bad stored setting still yields a usable mode.
const AnalyzerDisplayMode* AnalyzerDisplayMode::fromType(int32_t type)
{
    using namespace AnalyzerDisplayModes;
    switch (type) {
    case 1: return &DisplaySpectrum::instance();
    case 2: return &DisplaySpectrogram::instance();
    case 3: return &DisplaySpectrogramAndSpectrum::instance();
    default: return &DisplayNoAnalyzer::instance();
    }
}

const AnalyzerDisplayMode* getAnalyzerDisplayMode(const Options::QuillonOptions& options)
{
    return AnalyzerDisplayMode::fromType(static_cast<int32_t>(options.analyzerDisplayMode));
}

// ---------------------------------------------------------------- status bar

void StatusbarInfo::clear(bool all)
{
    frequency = -1.0;
    noteText.clear();
    frequencyText.clear();
    intensityText.clear();
    if (all) {
        time = -1.0;
        timeText.clear();
    }
}

namespace {

// The status bar's number texts always use "." whatever the user's locale,
// and stop where an 80-character buffer would.
QString statusNumberText(const QString& format, FormatArgs args)
{
    // The guard must stay alive across the formatting call, because it is what holds the number
    // format to a "." for that time.
    LocaleGuard guard;
    QString text = formatPrintf(format, args);
    // 79 characters are what an 80-character buffer holds besides its terminating zero.
    if (text.size() > 79) text.truncate(79);
    return text;
}

} // namespace

// NaN and infinity give an empty text instead of a printed "nan" or "inf". The numeric frequency
// member is not changed here.
void StatusbarInfo::setFrequencyText(double hz, int32_t decimals)
{
    if (!std::isfinite(hz)) {
        frequencyText.clear();
        return;
    }
    // The "*" takes its precision from the argument before the number, so decimals must come
    // first: 1 and 440 give "440.0 Hz".
    frequencyText = statusNumberText(QStringLiteral("%.*f Hz"), {decimals, hz});
}

// One decimal is fixed here: -23.46 gives "-23.5 dB". A level of minus infinity, the logarithm of
// zero, empties the text.
void StatusbarInfo::setIntensityText(double db)
{
    if (!std::isfinite(db)) {
        intensityText.clear();
        return;
    }
    intensityText = statusNumberText(QStringLiteral("%.1f dB"), {db});
}
