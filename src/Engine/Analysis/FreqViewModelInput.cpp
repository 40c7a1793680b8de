/*
 * Keeps the time axis of the frequency views: which analysis columns are wanted, which are shown,
 * and how frames, pixels and seconds map onto them. Range, zoom, scroll and follow operations
 * write requestedColumns; commitRequestedRange then makes the request visible and rebuilds the
 * pixel mapping that the cursor functions read. Setters note pending work in updateLevel,
 * settingsChanged and columnsInvalid, which copy assignment merges and clearPendingChanges resets.
 * The display mode picks hops and reacts to changes of width and time, while the reticule state
 * decides whether a moving position reaches the mode's follow functions.
 */
#include "Analysis/FreqViewModelInput.h"
#include "Analysis/AnalyzerDisplayMode.h"
#include "Util/Rounding.h"
#include <algorithm>
#include <cmath>
#include <limits>

namespace {

FrameRange columnsToFrames(const FrameRange& columns, int32_t hop)
{
    return FrameRange(clampInt64ToInt32(int64_t(columns.start) * hop), clampInt64ToInt32(int64_t(columns.end) * hop));
}

// The ends are clamped separately, so a range pushed against a 32-bit limit gets shorter instead
// of wrapping.
FrameRange shifted(FrameRange range, int64_t offset)
{
    return FrameRange(clampInt64ToInt32(range.start + offset), clampInt64ToInt32(range.end + offset));
}

} // namespace

FreqViewModelInput::FreqViewModelInput()
    : displayMode(&AnalyzerDisplayModes::DisplaySpectrum::instance()),
      reticuleState(&ReticuleSyncStates::SynchronizeReticule::instance())
{
}

// Takes over the other side's view state but merges the pending work. The source is const, so its
// own pending flags stay set until clearPendingChanges is called on it.
FreqViewModelInput& FreqViewModelInput::operator=(const FreqViewModelInput& other)
{
    if (this == &other) return *this;
    // What both sides still have to do survives the copy: a change handed
    // over before the worker picked up the previous one must not be lost.
    const bool mergedSettings = settingsChanged || other.settingsChanged;
    const bool mergedInvalid = columnsInvalid || other.columnsInvalid;
    // A lower level stands for more work, so the smaller of the two covers both.
    const int32_t mergedLevel = std::min(updateLevel, other.updateLevel);
    // The worker keeps its own pixel mapping and pitch-window length.
    const LinearMapping keptMapping = frameToPixel;
    const int32_t keptPitchWindow = pitchWindowFrames;

    width = other.width;
    columnCount = other.columnCount;
    windowSize = other.windowSize;
    hopSize = other.hopSize;
    binCount = other.binCount;
    displayMode = other.displayMode;
    fileColumns = other.fileColumns;
    pendingFileColumns = other.pendingFileColumns;
    visibleColumns = other.visibleColumns;
    committedHop = other.committedHop;
    totalFrames = other.totalFrames;
    columnFraction = other.columnFraction;
    visibleTimeStart = other.visibleTimeStart;
    visibleTimeEnd = other.visibleTimeEnd;
    secondsPerFrame = other.secondsPerFrame;
    requestedColumns = other.requestedColumns;
    committedTimeStart = other.committedTimeStart;
    committedTimeEnd = other.committedTimeEnd;
    cursorPixel = other.cursorPixel;
    cursorFrame = other.cursorFrame;
    useHoverCursor = other.useHoverCursor;
    spectrumRequest = other.spectrumRequest;
    reticuleState = other.reticuleState;
    scrollContinuously = other.scrollContinuously;
    continuousByOption = other.continuousByOption;
    centredState = other.centredState;
    dragMode = other.dragMode;
    lastFollowFrame = other.lastFollowFrame;
    selection = other.selection;
    loopSelection = other.loopSelection;
    followedSource = other.followedSource;
    intensityTop = other.intensityTop;
    intensityRange = other.intensityRange;
    ltasSeconds = other.ltasSeconds;
    ltasColumns = other.ltasColumns;

    settingsChanged = mergedSettings;
    columnsInvalid = mergedInvalid;
    updateLevel = mergedLevel;
    frameToPixel = keptMapping;
    pitchWindowFrames = keptPitchWindow;
    return *this;
}

// ---------------------------------------------------------------- session-level setters

void FreqViewModelInput::setWidth(int32_t n)
{
    if (n < 0) n = 0;
    if (n == width) return;
    width = n;
    settingsChanged = true;
    invalidate(1);
    // Called last, so the mode's reaction sees the new width and the pending flags already in
    // place.
    displayMode->onWidthChanged(*this);
}

void FreqViewModelInput::setWindow(int32_t windowLength, int32_t bins)
{
    binCount = bins;
    // The window cannot be longer than twice the bin count: 4096 samples with 1024 bins become
    // 2048.
    windowSize = clampInt64ToInt32(std::min<int64_t>(windowLength, int64_t(2) * bins));
    settingsChanged = true;
    invalidate(0);
}

namespace {

// Whether fewer than 12 analysis windows fit on the screen: then the view
// scrolls continuously whatever the user's setting, since pages would turn
// almost every frame.
bool fewWindowsOnScreen(int32_t width, int32_t hop, int32_t windowSize)
{
    if (windowSize <= 0) return false;
    // Integer division decides the edge: at hop 128 and window 8192, a width of 800 gives 12 and
    // may turn pages, while 700 gives 10 and scrolls. The product is taken in 64 bits because
    // width times hop can exceed 32.
    return int64_t(width) * hop / windowSize < 12;
}

} // namespace

// Changes the size of a column without converting visibleColumns or requestedColumns, which still
// count in the old hop. The zoom functions therefore follow it with setFrameRange.
void FreqViewModelInput::setHopSize(int32_t h)
{
    if (h < 1) h = 1;
    if (h == hopSize) return;
    hopSize = h;
    // getAnalysisEndFrame reads hopSize, so the new hop has to be stored before this line.
    fileColumns.end = getAnalysisEndFrame() / h;
    invalidate(0);
    settingsChanged = true;
    scrollContinuously = fewWindowsOnScreen(width, h, windowSize) || continuousByOption;
    displayMode->updateLtasColumns(*this);
}

void FreqViewModelInput::setScrollType(bool pageWise)
{
    // The user's choice is stored apart from the effective setting, so that a later hop change can
    // weigh it again against the number of windows on screen.
    continuousByOption = !pageWise;
    scrollContinuously = !pageWise || fewWindowsOnScreen(width, hop(), windowSize);
}

void FreqViewModelInput::updateFileColumns()
{
    fileColumns = FrameRange(0, getAnalysisEndFrame() / hop());
}

void FreqViewModelInput::setTotalFrames(int32_t n)
{
    if (n == totalFrames) return;
    totalFrames = n;
    updateFileColumns();
    invalidate(2);
}

void FreqViewModelInput::resetForNewFile()
{
    totalFrames = 0;
    fileColumns = FrameRange(0, 0);
    columnsInvalid = true;
    invalidate(0);
}

void FreqViewModelInput::setIntensityRange(double top, double range)
{
    // An exact comparison is enough here: it just avoids marking work when the same values are set
    // again.
    if (top == intensityTop && range == intensityRange) return;
    intensityTop = top;
    intensityRange = range;
    settingsChanged = true;
    invalidate(1);
}

void FreqViewModelInput::setLtasDuration(float seconds)
{
    ltasSeconds = seconds;
    displayMode->updateLtasColumns(*this);
}

bool FreqViewModelInput::setDisplayMode(int32_t type, int32_t frame)
{
    const AnalyzerDisplayMode* mode = AnalyzerDisplayMode::fromType(type);
    if (mode == displayMode) {
        // Choosing the current mode again resets its columns and refits them to the visible time;
        // false tells the caller that the mode did not change.
        mode->resetColumns(*this);
        if (width > 0 && visibleTimeStart < visibleTimeEnd) mode->refitToVisibleTime(*this);
        return false;
    }
    const AnalyzerDisplayMode* previous = displayMode;
    displayMode = mode;
    invalidate(1);
    columnsInvalid = true;
    // The reticule state is asked before the mode is entered, because the frozen state answers
    // from the columns visible until now.
    const bool follow = reticuleState->followsOnModeChange(*this, frame);
    mode->enter(*this, previous, follow, frame);
    // This makes the request visible without commitRequestedRange, so this step leaves
    // frameToPixel and committedHop as they were.
    visibleColumns = requestedColumns;
    return true;
}

void FreqViewModelInput::setReticuleSyncMode(int32_t mode)
{
    // Values other than 0 and 1 leave the current state in place.
    if (mode == 0)
        synchronizeReticule();
    else if (mode == 1)
        freezeRange();
}

void FreqViewModelInput::freezeRange()
{
    reticuleState = &ReticuleSyncStates::FreqViewRangeFrozen::instance();
}

void FreqViewModelInput::synchronizeReticule()
{
    reticuleState = &ReticuleSyncStates::SynchronizeReticule::instance();
}

bool FreqViewModelInput::isSynchronized() const
{
    return reticuleState->isSynchronized();
}

// ---------------------------------------------------------------- range requests

FrameRange FreqViewModelInput::clampColumns(const FrameRange& columns) const
{
    // An out-of-range request is slid, not cut, so its length survives: columns -5..95 become
    // 0..100. The end may lie beyond the sound; the start is the part being limited.
    const int64_t length = int64_t(columns.end) - columns.start;
    if (columns.start < 0) return FrameRange(0, clampInt64ToInt32(length));
    const int32_t h = hop();
    if (int64_t(columns.start) * h > totalFrames) {
        // With 10000 frames and hop 256, a request starting at column 50 (frame 12800) is moved to
        // start at column 39.
        const int32_t start = totalFrames / h;
        return FrameRange(start, clampInt64ToInt32(start + length));
    }
    return columns;
}

// Records the range in seconds, which do not depend on the hop, so that a mode can later refit the
// same stretch of time with other columns. Reversed ends are swapped before the mode is told.
void FreqViewModelInput::visibleTimeFromFrames(const FrameRange& frames)
{
    double start = frames.start * secondsPerFrame;
    double end = frames.end * secondsPerFrame;
    if (start > end) std::swap(start, end);
    visibleTimeStart = start;
    visibleTimeEnd = end;
    displayMode->onVisibleTimeChanged(*this);
}

bool FreqViewModelInput::requestColumnRange(const FrameRange& columns)
{
    // Clamping comes before the comparison. A request that ends up equal to the visible columns
    // replaces a pending one and adds no redraw of its own.
    requestedColumns = clampColumns(columns);
    const bool differs = requestedColumns != visibleColumns;
    if (differs) invalidate(2);
    return differs;
}

// Unlike setFrameRange, this skips clampColumns and asks for a redraw even if the columns are
// already visible.
void FreqViewModelInput::setRequestedFrameRange(const FrameRange& frames)
{
    visibleTimeFromFrames(frames);
    const int32_t h = hop();
    FrameRange columns(frames.start / h, frames.end / h);
    columns.shiftToNonNegative();
    requestedColumns = columns;
    invalidate(2);
}

void FreqViewModelInput::setFrameRange(const FrameRange& frames)
{
    visibleTimeFromFrames(frames);
    const int32_t h = hop();
    // Both ends are cut to whole columns: at hop 256, frames 1000..3000 become columns 3..11.
    const FrameRange columns(frames.start / h, frames.end / h);
    // Both ranges must match before returning. If just the visible one did, a different request
    // still pending would survive and be committed later.
    if (columns == visibleColumns && columns == requestedColumns) return;
    requestedColumns = clampColumns(columns);
    if (requestedColumns != visibleColumns) invalidate(2);
}

void FreqViewModelInput::setVisibleTimeRange(const FrameRange& frames)
{
    // Without a width or a non-empty range there is nothing to fit, and the recorded time stays
    // unchanged.
    if (width == 0 || frames.start >= frames.end) return;
    visibleTimeFromFrames(frames);
    displayMode->refitToVisibleTime(*this);
}

// Records the time and notifies the mode; it requests no columns itself.
void FreqViewModelInput::setVisibleTimeFromFrames(const FrameRange& frames)
{
    visibleTimeFromFrames(frames);
}

void FreqViewModelInput::setCommittedTimeRange(const FrameRange& frames)
{
    visibleTimeFromFrames(frames);
    // Copied from the members and not computed from the argument, so the committed times get the
    // same ordering of start and end.
    committedTimeStart = visibleTimeStart;
    committedTimeEnd = visibleTimeEnd;
}

int32_t FreqViewModelInput::zoomToFrameRange(const FrameRange& frames)
{
    // Stored before the hop is chosen, so that the mode works with the wanted time. setFrameRange
    // below replaces it with the range snapped to the hop.
    visibleTimeFromFrames(frames);
    int32_t span = 0;
    int32_t h = hop();
    displayMode->chooseHopForSpan(*this, clampInt64ToInt32(int64_t(frames.end) - frames.start), span, h);
    setHopSize(h);
    // Read again because setHopSize raises values below 1.
    h = hop();
    // Round the start to the nearest column, so the truncating division in setFrameRange finds an
    // exact multiple. At hop 256, start 1000 becomes 1024 and column 4, where plain truncation
    // would give 3.
    const int64_t startFrame = int64_t(roundToInt32(static_cast<double>(frames.start) / h)) * h;
    setFrameRange(FrameRange(clampInt64ToInt32(startFrame), clampInt64ToInt32(startFrame + span)));
    return clampInt64ToInt32(int64_t(requestedColumns.start) * hop());
}

void FreqViewModelInput::zoomAroundFrame(int32_t centre, int32_t halfSpan)
{
    int32_t span = 0;
    int32_t h = hop();
    displayMode->chooseHopForSpan(*this, clampInt64ToInt32(int64_t(2) * halfSpan), span, h);
    setHopSize(h);
    h = hop();
    // With centre 10000, span 4096 and hop 256, the start is 7952 / 256 = 31.06, so column 31 and
    // frames 7936..12032. The centre may thus shift by up to half a hop.
    const int32_t startColumn = roundToInt32((static_cast<double>(centre) - span / 2) / h);
    const int64_t startFrame = int64_t(startColumn) * h;
    setFrameRange(FrameRange(clampInt64ToInt32(startFrame), clampInt64ToInt32(startFrame + span)));
}

void FreqViewModelInput::centreOnFrame(int32_t frame)
{
    int32_t span = 0;
    int32_t h = hop();
    // Used for the span alone: h is dropped here, and zoomToFrameRange chooses the hop again for
    // the range built around the frame.
    displayMode->chooseHopForSpan(*this, getVisibleFrameSpan(), span, h);
    zoomToFrameRange(
        FrameRange(clampInt64ToInt32(int64_t(frame) - span / 2), clampInt64ToInt32(int64_t(frame) + span / 2)));
}

void FreqViewModelInput::zoomInAt(int32_t frame)
{
    int32_t span = 0;
    int32_t h = hop();
    // Asks for half the visible span; the mode answers with the span it can show, and that one is
    // centred on the frame.
    displayMode->chooseHopForSpan(*this, roundToInt32(getVisibleFrameSpan() * 0.5), span, h);
    zoomToFrameRange(
        FrameRange(clampInt64ToInt32(int64_t(frame) - span / 2), clampInt64ToInt32(int64_t(frame) + span / 2)));
}

void FreqViewModelInput::zoomOutAt(int32_t frame)
{
    const int32_t visibleSpan = getVisibleFrameSpan();
    // Stop once the view is already longer than the sound.
    if (visibleSpan > totalFrames) return;
    int32_t span = 0;
    int32_t h = hop();
    displayMode->chooseHopForSpan(*this, clampInt64ToInt32(int64_t(2) * visibleSpan), span, h);
    zoomToFrameRange(
        FrameRange(clampInt64ToInt32(int64_t(frame) - span / 2), clampInt64ToInt32(int64_t(frame) + span / 2)));
}

void FreqViewModelInput::scrollBy(double steps)
{
    int32_t step = roundToInt32(0.1 * visibleColumns.length());
    // A tenth of the view per step, but at least one column, so a view of five columns still
    // moves.
    if (step < 2) step = 1;
    const double columns = std::trunc(step * steps);
    // Converting a non-finite or too large double to an integer is undefined. Non-finite values
    // therefore become 0, and the others are limited in floating point before the cast and to 32
    // bits after it.
    const int64_t offset = std::isfinite(columns)
                               ? std::clamp<int64_t>(static_cast<int64_t>(std::clamp(columns, -4e18, 4e18)),
                                                     std::numeric_limits<int32_t>::min(),
                                                     std::numeric_limits<int32_t>::max())
                               : 0;
    // Starts from the visible columns, so a request that was still pending is discarded.
    requestColumnRange(shifted(visibleColumns, offset));
    commitRequestedRange();
    // Committing does not mark a redraw, and requestColumnRange marks one just when the columns
    // differ.
    invalidate(2);
}

void FreqViewModelInput::refitToVisibleTime()
{
    if (width > 0 && visibleTimeStart < visibleTimeEnd) displayMode->refitToVisibleTime(*this);
}

void FreqViewModelInput::resetToFileStart()
{
    // Reset first: columnCount is read afterwards, so the request uses what the mode left there.
    displayMode->resetColumns(*this);
    requestColumnRange(FrameRange(0, columnCount));
}

// Makes the request the visible range and ends the tie to a followed source. Until this runs,
// cursor and pixel conversions still use the previously committed mapping.
void FreqViewModelInput::commitRequestedRange()
{
    visibleColumns = requestedColumns;
    committedHop = hopSize;
    followedSource = nullptr;
    const FrameRange frames = columnsToFrames(visibleColumns, hop());
    const double span = static_cast<double>(frames.end) - frames.start;
    if (span > 0.0 && width > 0) {
        // Columns 10..110 at hop 256 cover frames 2560..28160; across 800 pixels that is 32 frames
        // per pixel.
        frameToPixel.set(frames.start, frames.end, 0.0, width);
    } else {
        // Nothing visible: every frame maps onto the middle pixel and back,
        // rather than through infinite factors.
        frameToPixel.extentA = span;
        frameToPixel.centreA = (static_cast<double>(frames.start) + frames.end) / 2.0;
        frameToPixel.centreB = width / 2.0;
        frameToPixel.forwardFactor = 0.0;
        frameToPixel.inverseFactor = 0.0;
    }
}

// ---------------------------------------------------------------- cursor and follow

void FreqViewModelInput::setCursorFrame(int32_t f)
{
    // The frame is kept as given; the pixel is what gets limited. A frame left of the view yields
    // -1, one right of it yields width, and a negative frame means no cursor.
    cursorFrame = f;
    if (f < 0)
        cursorPixel = -1;
    else
        cursorPixel = std::clamp(roundToInt32(frameToPixel.map(f)), -1, std::max(width, -1));
    invalidate(5);
}

void FreqViewModelInput::setCursorPixel(int32_t p)
{
    cursorPixel = p;
    if (p < 0)
        cursorFrame = -1;
    else
        cursorFrame = std::clamp(roundToInt32(frameToPixel.unmap(p)), 0, std::max(totalFrames, 0));
    invalidate(5);
}

void FreqViewModelInput::setReticuleFrame(int32_t f)
{
    const int32_t h = hop();
    // An even width has its middle on a column boundary, hence the rounding; an odd width has it
    // inside a column, hence the truncation.
    const int64_t column = (width % 2 != 0) ? f / h : roundToInt32(static_cast<double>(f) / h);
    const int64_t offset = column - requestedColumns.start;
    // With width 800 and a request starting at column 10, column 410 is the middle and centring
    // continues. Elsewhere it is dropped, and following restarts from f.
    if (offset != width / 2) {
        centredState = 0;
        lastFollowFrame = f;
    }
}

void FreqViewModelInput::syncReticule(int32_t f)
{
    reticuleState->onPositionMoved(*this, f);
}

void FreqViewModelInput::syncReticuleOnUpdate(int32_t f)
{
    reticuleState->onViewUpdate(*this, f);
}

// Follows a source that is still growing. The new length is put into totalFrames and fileColumns
// while the reticule state runs, so the follow code works against it; afterwards the old values
// return and the new columns wait in pendingFileColumns.
int32_t FreqViewModelInput::followSource(const RecordingProgress& progress)
{
    // Keeps a bare pointer, so the progress object must stay alive until a commit clears it, here
    // and in copies of the model.
    followedSource = &progress;
    const int32_t savedTotal = totalFrames;
    const FrameRange savedFileColumns = fileColumns;
    if (progress.frameCount != totalFrames) {
        totalFrames = progress.frameCount;
        updateFileColumns();
        invalidate(2);
    }
    const int32_t position = clampInt64ToInt32(int64_t(getAnalysisEndFrame()) + 1);
    lastFollowFrame = position;
    reticuleState->onPositionMoved(*this, position);
    // Must come before the restore below, or the grown column range would be lost.
    pendingFileColumns = fileColumns;
    fileColumns = savedFileColumns;
    totalFrames = savedTotal;
    invalidate(3);
    return position;
}

void FreqViewModelInput::centreRequestOn(int32_t frame, int32_t column, int32_t half, int32_t length)
{
    const int32_t h = hop();
    requestedColumns =
        FrameRange(clampInt64ToInt32(int64_t(column) - half), clampInt64ToInt32(int64_t(column) - half + length));
    // The part of a column by which the frame lies past the column's start: frame 1000 at hop 256
    // in column 3 gives about 0.91.
    columnFraction = static_cast<float>(static_cast<double>(frame) / h - column);
    // Near the start of the sound the position cannot be centred, so the range rests at 0 with its
    // length kept and centredState is not touched.
    if (requestedColumns.start < 0)
        requestedColumns = FrameRange(0, length);
    else
        centredState = 1;
}

// Moves the request along with the playback position in one of three ways: turning pages, standing
// still while the end of the sound is in view, or scrolling so that the position moves to the
// middle and stays there. The range is changed as a request, to be committed later.
void FreqViewModelInput::followPlaybackPosition(int32_t frame)
{
    const int32_t h = hop();
    const FrameRange requestFrames = columnsToFrames(requestedColumns, h);
    const int32_t length = requestedColumns.length();
    const int32_t column = frame / h;
    const int32_t half = std::max(length / 2, 1);
    const int64_t mid = int64_t(requestedColumns.start) + half;
    const bool inRequest = requestFrames.start <= frame && frame < requestFrames.end;
    columnFraction = 0.0f;

    if (!scrollContinuously || (!selection.isEmpty() && requestFrames.contains(selection))) {
        // Turning pages.
        centredState = 0;
        if (!inRequest) {
            const double pageSpan = static_cast<double>(visibleColumns.length()) * h;
            if (pageSpan > 0.0) {
                // Pages are counted from frame 0. With 100 visible columns at hop 256 a page is
                // 25600 frames, so frame 60000 lies on page 2 and requests columns 200..300.
                const double k = std::floor(frame / pageSpan);
                const FrameRange page(truncToInt32(k * pageSpan), truncToInt32((k + 1) * pageSpan));
                visibleTimeFromFrames(page);
                FrameRange columns(page.start / h, page.end / h);
                columns.shiftToNonNegative();
                requestedColumns = columns;
                invalidate(2);
            }
        }
    } else if (visibleColumns.end >= fileColumns.end && frame >= requestFrames.start) {
        // The end of the sound is in view: the position runs out to it.
        centredState = 0;
    } else {
        // Comparing with the previous position catches a step that jumps over the middle column. A
        // position still left of the middle and inside the range moves nothing until it gets
        // there.
        const int64_t lastColumn = lastFollowFrame / h;
        const bool crossedMiddle = (lastColumn <= mid && mid <= column) || column == mid;
        if (crossedMiddle) {
            centredState = 1;
            centreRequestOn(frame, column, half, length);
        } else if (centredState != 0 || column < requestedColumns.start || column >= requestedColumns.end) {
            centreRequestOn(frame, column, half, length);
        } else if (column > mid) {
            // Catch up: the range runs ahead of the position, the faster the
            // farther right it is, until the position sits in the middle.
            const int64_t advanced = column - lastColumn;
            // With half 50, middle 150 and a move from column 170 to 172, right is 1 and n is 2.1
            // x 2 rounded, 4. The range moves 4 columns against the position's 2, so the distance
            // to the middle drops from 20 to 18.
            const int64_t right = (column - mid) * 3 / half;
            const int64_t n = roundToInt32((static_cast<double>(right) + 1.1) * static_cast<double>(advanced));
            // The offset has to exceed the advance, or the range would not gain on the position.
            // With no advance it is 1.
            const int64_t offset = n > advanced ? n : n + 1;
            requestedColumns = shifted(requestedColumns, offset);
            // The step reached or overshot the middle: place the range exactly around the column
            // and switch to centred scrolling.
            if (column <= int64_t(requestedColumns.start) + half) {
                requestedColumns = FrameRange(clampInt64ToInt32(int64_t(column) - half),
                                              clampInt64ToInt32(int64_t(column) - half + length));
                centredState = 1;
            }
        }

        // A looped selection longer than the view keeps the view inside it.
        if (selection.start <= frame && frame < selection.end && requestFrames.length() < selection.length()) {
            const int32_t s = selection.start / h;
            const int32_t e = selection.end / h;
            // The start is held at the selection when the request moves left of the visible range;
            // otherwise the end is held. Either one puts the position off the middle, so centring
            // is dropped.
            if (requestedColumns.start < s && requestedColumns.start < visibleColumns.start) {
                requestedColumns.moveStartTo(s);
                centredState = 0;
            } else if (e < requestedColumns.end) {
                requestedColumns.moveEndTo(e);
                centredState = 0;
            }
        }
        // A sound with fewer columns than the range cannot fill it, so neither end is held then.
        if (fileColumns.length() >= requestedColumns.length()) {
            if (requestedColumns.end > fileColumns.end) {
                requestedColumns.moveEndTo(fileColumns.end);
                centredState = 0;
            } else if (requestedColumns.start < 0) {
                requestedColumns.moveStartTo(0);
                centredState = 0;
            }
        }
    }

    // Updated in each of the three ways, so that the next call measures its advance from here.
    lastFollowFrame = frame;
    if (requestedColumns != visibleColumns) {
        invalidate(2);
        visibleTimeFromFrames(columnsToFrames(requestedColumns, h));
    }
}

// ---------------------------------------------------------------- queries

int32_t FreqViewModelInput::pixelToFrame(double x) const
{
    return std::clamp(roundToInt32(frameToPixel.unmap(x)), 0, std::max(totalFrames, 0));
}

int32_t FreqViewModelInput::getAnalysisEndFrame() const
{
    // The last usable frame leaves room for the window: 44100 frames, window 2048 and hop 512 give
    // 44100 + 1024 - 1536 = 43588, or 85 columns. Very short sounds would go negative and give 0.
    int64_t end = int64_t(totalFrames) + windowSize / 2;
    if (hopSize < windowSize) end -= int64_t(windowSize) - hopSize;
    return clampInt64ToInt32(std::max<int64_t>(end, 0));
}

void FreqViewModelInput::getPageRangeAt(int32_t frame, FrameRange& page, FrameRange& nextPage) const
{
    const double pageSpan = static_cast<double>(visibleColumns.length()) * hop();
    if (!(pageSpan > 0.0)) {
        // No visible columns: no page to turn to.
        page = FrameRange(frame, frame);
        nextPage = page;
        return;
    }
    // The same page grid as in followPlaybackPosition: with pages of 25600 frames, frame 30000
    // gives 25600..51200 and then 51200..76800.
    const double k = std::floor(frame / pageSpan);
    page = FrameRange(truncToInt32(pageSpan * k), truncToInt32((k + 1) * pageSpan));
    nextPage = shifted(page, static_cast<int64_t>(pageSpan));
}

int32_t FreqViewModelInput::snapFrameToHop(int32_t f) const
{
    const int32_t h = hop();
    // Goes to the nearest multiple: at hop 256, frame 800 becomes 768 and 900 becomes 1024.
    return clampInt64ToInt32(int64_t(roundToInt32(static_cast<double>(f) / h)) * h);
}

int32_t FreqViewModelInput::getVisibleFrameSpan() const
{
    return displayMode->getVisibleFrameSpan(*this);
}

int32_t FreqViewModelInput::chooseHopForSpan(int32_t frameSpan, int32_t& span, int32_t& hop) const
{
    // Asks without applying: the answer goes into the caller's references, and setHopSize puts it
    // into effect.
    return displayMode->chooseHopForSpan(*this, frameSpan, span, hop);
}

FrameRange FreqViewModelInput::getVisibleFrames() const
{
    return columnsToFrames(visibleColumns, hop());
}

FrameRange FreqViewModelInput::getVisibleTimeFrames() const
{
    // Derived from the stored seconds, so unlike getVisibleFrames it is not tied to whole columns.
    return FrameRange(secondsToFrame(visibleTimeStart, secondsPerFrame), secondsToFrame(visibleTimeEnd, secondsPerFrame));
}

// ---------------------------------------------------------------- pending state

void FreqViewModelInput::invalidate(int32_t n)
{
    // The level can only fall here: a hop change (0) followed by a cursor move (5) stays at 0.
    if (n < updateLevel) updateLevel = n;
}

void FreqViewModelInput::clearPendingChanges()
{
    // 7 lies above the levels passed to invalidate here, so the next request takes effect.
    updateLevel = 7;
    settingsChanged = false;
    columnsInvalid = false;
}

// ---------------------------------------------------------------- reticule sync states

namespace ReticuleSyncStates {

namespace {

template <typename State>
struct SharedState final : State
{
    // A user-provided constructor allows the const objects below to be defined without an
    // initialiser.
    SharedState() {}
};

} // namespace

const SynchronizeReticule& SynchronizeReticule::instance()
{
    // Created on the first call and shared by the models, which is why the state takes the model
    // as an argument and holds no data about it.
    static const SharedState<SynchronizeReticule> state;
    return state;
}

bool SynchronizeReticule::followsOnModeChange(const FreqViewModelInput&, int32_t) const
{
    return true;
}

void SynchronizeReticule::onPositionMoved(FreqViewModelInput& model, int32_t frame) const
{
    model.displayMode->followCursor(model, frame);
}

void SynchronizeReticule::onViewUpdate(FreqViewModelInput& model, int32_t frame) const
{
    model.displayMode->followPlaybackPosition(model, frame);
}

const FreqViewRangeFrozen& FreqViewRangeFrozen::instance()
{
    static const SharedState<FreqViewRangeFrozen> state;
    return state;
}

bool FreqViewRangeFrozen::followsOnModeChange(const FreqViewModelInput& model, int32_t frame) const
{
    const FrameRange visible = model.getVisibleFrames();
    // A frozen view follows into the new mode if the position was on screen; the end frame is
    // already outside.
    return visible.start <= frame && frame < visible.end;
}

void FreqViewRangeFrozen::onPositionMoved(FreqViewModelInput& model, int32_t) const
{
    // The range stays put, but centring is dropped so that later following does not assume a
    // centred position.
    model.centredState = 0;
}

void FreqViewRangeFrozen::onViewUpdate(FreqViewModelInput&, int32_t) const {}

} // namespace ReticuleSyncStates
