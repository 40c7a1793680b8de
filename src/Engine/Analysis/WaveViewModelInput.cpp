/*
 * Keeps the visible frames, cursor and selection of a waveform view in step with the frequency
 * views' model and an optional linked waveform model. Cursor and selection changes are pushed out
 * to both, while followFreqViewRange and growToFileLength derive the visible frames from what the
 * frequency views request. Each change lowers updateLevel through invalidate, and
 * copyRangeAndSettle puts it back to Nothing once a state is taken over. The frequency model must
 * exist, as it is used without a test; the linked model may be null.
 */
#include "Analysis/WaveViewModelInput.h"
#include "Analysis/AnalyzerDisplayMode.h"
#include "Analysis/FreqViewMarker.h"
#include "Analysis/FreqViewModelInput.h"
#include "Util/Rounding.h"
#include <algorithm>
#include <cmath>
#include <limits>

// One pair shared by all views and handed out by reference. Changing it invalidates no view; the
// new widths count from the next setUsableWidth.
std::array<int32_t, 2>& scaleMarginWidths()
{
    static std::array<int32_t, 2> widths{{0, 0}};
    return widths;
}

// ---- WaveViewModelInputBase ---------------------------------------------------

int32_t WaveViewModelInputBase::pixelToFrame(double x) const
{
    // Inverts the mapping around its two centres. With centreB 100, inverseFactor 50 and centreA
    // 5000, x = 102 gives frame 5100, and x = -2 gives -100, which becomes 0.
    const double frame = (x - frameMapping.centreB) * frameMapping.inverseFactor + frameMapping.centreA;
    return std::max(0, roundToInt32(frame));
}

void WaveViewModelInputBase::setPixelWidth(int32_t n)
{
    // usableWidth keeps its old value until setUsableWidth runs again.
    pixelWidth = std::max(0, n);
    invalidate(Full);
}

void WaveViewModelInputBase::setUsableWidth(int32_t width, bool margins, bool roundUp)
{
    // The view's own width caps the request: 800 pixels, a request for 1000 and margins of 40 and
    // 30 leave 730.
    int64_t w = std::min(pixelWidth, width);
    if (margins)
        w -= static_cast<int64_t>(scaleMarginWidths()[0]) + scaleMarginWidths()[1];
    // Margins wider than the view leave no room, not a negative one.
    const int32_t usable = clampInt64ToInt32(std::max<int64_t>(0, w));
    if (usable == usableWidth && margins == static_cast<bool>(hasScaleMargins) &&
        roundUp == static_cast<bool>(roundFramesPerColumn))
        return;
    invalidate(Full);
    usableWidth = usable;
    hasScaleMargins = margins ? 1 : 0;
    roundFramesPerColumn = roundUp ? 1 : 0;
}

bool WaveViewModelInputBase::setVisibleFrames(const FrameRange& range)
{
    if (range == visibleFrames)
        return false;
    invalidate(Settings);
    visibleFrames = range;
    return true;
}

// The lower level wins, so a weaker request cannot hide a stronger one that is still waiting.
void WaveViewModelInputBase::invalidate(int32_t n)
{
    if (n < updateLevel)
        updateLevel = n;
}

void WaveViewModelInputBase::copyRangeAndSettle(WaveViewModelInputBase& target, const WaveViewModelInputBase& source,
                                                int32_t usableWidth)
{
    target.visibleFrames = source.visibleFrames;
    target.usableWidth = usableWidth;
    target.updateLevel = Nothing;
}

// ---- WaveViewModelInput -------------------------------------------------------

// The time ruler's frequency-view marker shows where the frequency views
// look; it starts on frames [0, 10000) until the views set their range.
WaveViewModelInput::WaveViewModelInput(FreqViewModelInput* freqModel, WaveViewModelInput* linked)
    : freqModel(freqModel), linked(linked), marker(new TimeRulerMarkers::FreqViewMarker(freqModel))
{
    marker->setRange(FrameRange(0, 10000), false);
}

WaveViewModelInput::~WaveViewModelInput() = default;

int32_t WaveViewModelInput::fixedVisibleFrames() const
{
    // Depends on secondsPerFrame, so the same fixed seconds give another frame count after
    // setSampleRate.
    return secondsToFrame(static_cast<double>(fixedVisibleSeconds), secondsPerFrame);
}

// The negated comparison also rejects NaN; an infinite rate would give 0 seconds per frame.
void WaveViewModelInput::setSampleRate(double rate)
{
    // A rate of 0 (no sound yet) or garbage would make every later
    // seconds-to-frames conversion meaningless; the last good value stays.
    if (!(rate > 0.0) || !std::isfinite(rate))
        return;
    secondsPerFrame = 1.0 / rate;
    freqModel->setSecondsPerFrame(secondsPerFrame);
}

// Does not compare with the old frame; its callers here do that first, to avoid needless updates.
// The linked model is only told to update, its own cursor stays.
void WaveViewModelInput::moveCursorTo(int32_t frame)
{
    cursorFrame = frame;
    invalidate(Partial);
    freqModel->invalidate(4);
    if (linked)
        linked->invalidate(Partial);
}

void WaveViewModelInput::setCursorFrame(int32_t frame)
{
    if (frame != cursorFrame)
        moveCursorTo(frame);
}

void WaveViewModelInput::setSelection(const FrameRange& range, int32_t scrollType, int32_t margin)
{
    // The same selection again also skips the scrolling below.
    if (range == selection)
        return;
    selection = range;
    freqModel->setSelection(range);
    freqModel->invalidate(3);
    if (linked)
        linked->invalidate(Settings);
    invalidate(Settings);

    // 64 bits, because adding a margin or span near the ends of the int32 range would overflow.
    const int64_t s = selection.start;
    const int64_t e = selection.end;
    const FrameRange visible = freqModel->getVisibleFrames();
    const int64_t d = visible.end;
    const int64_t span = static_cast<int64_t>(visible.end) - visible.start;
    int64_t first = 0;
    // The visible span is kept and only its start moves. With [1000, 2000) visible and margin 50,
    // type -2 puts a selection start of 5000 just inside the left edge (first = 4950) and type -1
    // just inside the right (4050). Type 1 does the latter for the selection end. Type 2 only
    // scrolls back: an end of 800 gives 750, while 1500 is capped by the visible end and leaves
    // 1000. Other types do not scroll.
    switch (scrollType) {
    case -2:
        first = std::max<int64_t>(0, s - margin);
        break;
    case -1:
        first = std::max<int64_t>(0, s + margin - span);
        break;
    case 1:
        first = e + margin - span;
        break;
    case 2:
        first = std::min(e + span - margin, d) - span;
        break;
    default:
        return;
    }
    freqModel->zoomToFrameRange(FrameRange(clampInt64ToInt32(first), clampInt64ToInt32(first + span)));
}

void WaveViewModelInput::setVisibleRangeClamped(const FrameRange& range)
{
    FrameRange r = range;
    if (fixedVisibleSeconds > 0) {
        r = FrameRange(0, fixedVisibleFrames());
    } else if (r.start < 0) {
        // Shifts the range without shortening it: [-200, 800) becomes [0, 1000).
        r = FrameRange(0, clampInt64ToInt32(static_cast<int64_t>(r.end) - r.start));
    }
    setVisibleFrames(r);
}

bool WaveViewModelInput::followFreqViewRange()
{
    FrameRange r = visibleFrames;
    if (fixedVisibleSeconds > 0) {
        r = FrameRange(0, fixedVisibleFrames());
    } else {
        // Columns times hop gives frames. A request at least as wide as the view replaces its
        // range; a narrower one moves it just far enough. With hop 100 and [1000, 3000) visible,
        // columns 28 to 35 give [1500, 3500), columns 5 to 12 give [500, 2500), and columns 15 to
        // 20 change nothing.
        const int64_t hop = freqModel->hop();
        const int64_t a = freqModel->requestedColumns.start * hop;
        const int64_t c = freqModel->requestedColumns.end * hop;
        const int64_t w = static_cast<int64_t>(visibleFrames.end) - visibleFrames.start;
        if (c - a >= w)
            r = FrameRange(clampInt64ToInt32(a), clampInt64ToInt32(c));
        else if (a < visibleFrames.start)
            r = FrameRange(clampInt64ToInt32(a), clampInt64ToInt32(a + w));
        else if (visibleFrames.end < c)
            r = c - w < 0 ? FrameRange(0, clampInt64ToInt32(w))
                          : FrameRange(clampInt64ToInt32(c - w), clampInt64ToInt32(c));
    }
    const bool changed = setVisibleFrames(r);
    // Also true when the range stood still but an earlier change had lowered the level below
    // Range.
    return changed || updateLevel < Range;
}

void WaveViewModelInput::growToFileLength(int32_t frames, bool moveCursor)
{
    followedSource = nullptr;
    freqModel->setTotalFrames(frames);
    const int32_t p = clampInt64ToInt32(static_cast<int64_t>(freqModel->getAnalysisEndFrame()) + 1);
    if (moveCursor)
        freqModel->syncReticule(p);

    const int64_t end = visibleFrames.end;
    const int64_t hop = freqModel->hop();
    const int64_t requestedEnd = freqModel->requestedColumns.end * hop;
    if (p >= end || end < requestedEnd) {
        if (fixedVisibleSeconds > 0) {
            setVisibleFrames(FrameRange(0, fixedVisibleFrames()));
        } else {
            // Grows in large steps so that not every append changes the range. With end 10000, hop
            // 100, width 50 and a requested end of 11000, the candidates are 15000, 11000 and
            // 12000, and 15000 wins.
            const int64_t grown = std::max({end + hop * freqModel->width, requestedEnd,
                                            static_cast<int64_t>(roundToInt32(static_cast<double>(end) * 1.2))});
            setVisibleFrames(FrameRange(0, clampInt64ToInt32(grown)));
        }
    }
    if (moveCursor && cursorFrame != p)
        moveCursorTo(p);
    if (linked)
        linked->invalidate(Settings);
    invalidate(Settings);
}

int32_t WaveViewModelInput::followSource(const RecordingProgress& source)
{
    // Only the address is kept, so the source must stay alive until growToFileLength clears it or
    // another source replaces it.
    followedSource = &source;
    const int32_t p = freqModel->followSource(source);
    invalidate(Settings);
    if (linked)
        linked->invalidate(Settings);
    if (p != cursorFrame)
        moveCursorTo(p);
    if (linked)
        linked->invalidate(Settings);
    invalidate(Settings);
    return p;
}

void WaveViewModelInput::setDisplayMode(int32_t type)
{
    // When the frequency model returns false, neither this model nor the linked one is touched.
    if (!freqModel->setDisplayMode(type, cursorFrame))
        return;
    invalidate(Range);
    if (linked) {
        linked->invalidate(Full);
        linked->showsSpectrogram = AnalyzerDisplayMode::fromType(type)->showsSpectrogram() ? 1 : 0;
    }
}

int32_t WaveViewModelInput::commitFrom(const WaveViewModelInput& source, int32_t width, bool withSelection)
{
    // Only the range comes from source; the cursor and selection committed below are this object's
    // own.
    copyRangeAndSettle(*this, source, width);
    committedCursor = cursorFrame;
    if (withSelection)
        committedSelection = selection;
    return committedCursor;
}

void WaveViewModelInput::freezeFreqViewRange()
{
    freqModel->freezeRange();
}

void WaveViewModelInput::synchronizeFreqViewReticule()
{
    freqModel->synchronizeReticule();
}

bool WaveViewModelInput::zoomFreqViewToSelection()
{
    // An empty selection has no range to zoom to, so the frequency views stay as they are.
    if (selection.isEmpty())
        return false;
    freqModel->setVisibleTimeRange(selection);
    freqModel->setReticuleSyncMode(1);
    return freqModel->updateLevel < 7;
}
