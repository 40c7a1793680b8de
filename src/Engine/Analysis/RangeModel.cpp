/*
 * Works out which pixel columns of a scrolling wave view must be refilled and where they sit in a
 * ring buffer, so that a scroll computes just the newly exposed ones. A view update turns the
 * visible frames into a column range, a column width and the file and data extents, then hands the
 * previous range and valid columns to the base bookkeeping, which derives the dirty ranges and the
 * ring offset. computeColumns reads that state, so it must run after the update and before
 * resetDirty or settle clears it. Update levels are merged by minimum, a lower level asking for
 * more work.
 */
#include "Analysis/RangeModel.h"
#include "Analysis/WaveViewModelInput.h"
#include "Analysis/FreqViewModelInput.h"
#include "Util/Rounding.h"
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace {

const FrameRange noRange(0, 0);

FrameRange intersected(const FrameRange& a, const FrameRange& b)
{
    FrameRange out;
    a.intersect(b, out);
    return out;
}

} // namespace

// ---- RangeModel ---------------------------------------------------------------

void RangeModel::update(const FrameRange& previousRange, const FrameRange& previousValid, bool full)
{
    int count = 0;
    if (full) {
        fullUpdate = 1;
        overlap = noRange;
        shift = 0;
        ringOffset = 0;
        for (FrameRange& d : dirty)
            d = noRange;
        dirty[count++] = range;
    } else {
        // Scrolling columns 100..200 to 110..210 gives overlap 110..200, shift -10 and dirty
        // 200..210. With a ring of 100 at offset 0 the offset becomes 10, the slot column 110
        // already occupied, so the kept columns need no copying.
        previousStart = previousRange.start;
        fullUpdate = 0;
        overlap = noRange;
        shift = 0;
        for (FrameRange& d : dirty)
            d = noRange;

        if (previousRange != range) {
            overlap = intersected(previousRange, range);
            if (!overlap.isEmpty()) {
                shift = previousRange.start - range.start;
                // Scrolling exposes one side; a change that exposes both
                // (a zoom, a resize) comes as a full update instead.
                if (range.start < overlap.start)
                    dirty[count++] = FrameRange(range.start, overlap.start);
                else if (overlap.end < range.end)
                    dirty[count++] = FrameRange(overlap.end, range.end);
            } else {
                dirty[count++] = range;
            }
        }

        if (previousValid != valid) {
            // The data shrank: both the remaining valid columns and those past the old end are
            // redone. With one entry from the scroll above this fills all three dirty slots, so
            // another entry here would overrun the array.
            if (valid.end < previousValid.end) {
                dirty[count++] = valid;
                dirty[count++] = FrameRange(previousValid.end, clip.end);
            } else {
                FrameRange inside;
                FrameRange before;
                FrameRange after;
                int32_t offset = 0;
                previousValid.splitWithOffset(valid, inside, offset, before, after);
                // Overlap and shift are taken from the valid columns just when the range change
                // marked nothing dirty; otherwise the values of the scroll must survive, because
                // the ring turn below uses them.
                if (count == 0) {
                    overlap = inside;
                    shift = offset;
                    if (!before.isEmpty())
                        dirty[count++] = before;
                    if (!after.isEmpty())
                        dirty[count++] = after;
                } else if (!before.isEmpty()) {
                    dirty[count++] = before;
                }
            }
        }

        // The view's ring turns with the shift; a shift the size of the ring
        // or more leaves nothing in place, so the ring starts over.
        if (!overlap.isEmpty() && shift != 0) {
            // Widening before abs keeps the most negative shift from overflowing. A ring of size 0
            // also takes this branch, which keeps the modulo below from dividing by zero.
            if (std::abs(static_cast<int64_t>(shift)) >= ringSize) {
                ringOffset = 0;
            } else {
                // The remainder takes the sign of the dividend, so scrolling back needs the
                // correction: offset 0, shift 10 and ring 100 give -10, which becomes slot 90.
                int64_t offset = (static_cast<int64_t>(ringOffset) - shift) % ringSize;
                if (offset < 0)
                    offset += ringSize;
                ringOffset = static_cast<int32_t>(offset);
            }
        }
    }

    for (FrameRange& d : dirty)
        d = intersected(d, range);
    normalizeFrameRangeArray(dirty, dirtyCount);
    // Columns outside the file hold nothing to draw.
    int kept = 0;
    for (int i = 0; i < dirtyCount; ++i) {
        const FrameRange inside = intersected(dirty[i], clip);
        if (!inside.isEmpty())
            dirty[kept++] = inside;
    }
    // Ranges wholly outside the file were dropped by the compaction, so the stale tail is cleared.
    // Callers may therefore test dirty[0] alone to learn whether anything is dirty.
    for (int i = kept; i < dirtyCount; ++i)
        dirty[i] = noRange;
}

void RangeModel::resetDirty()
{
    fullUpdate = 0;
    overlap = noRange;
    shift = 0;
    for (FrameRange& d : dirty)
        d = noRange;
}

// Leaves the ring offset and wholeRangeDirty alone, and marks the range as currently stored,
// without limiting it to the clip as update does.
void RangeModel::markFull()
{
    fullUpdate = 1;
    overlap = noRange;
    shift = 0;
    dirty[0] = range;
    dirty[1] = noRange;
}

FrameRange RangeModel::getDirtyRange(int index) const
{
    if (index < 0 || index >= dirtyCount)
        return noRange;
    // Computed afresh from range and clip, so index 0 still reports the whole visible part after
    // resetDirty, for as long as wholeRangeDirty is set.
    if (wholeRangeDirty && index == 0)
        return intersected(range, clip);
    return dirty[index];
}

void RangeModel::setSelectionColumns(bool enabled, const FrameRange& frames, double framesPerColumn)
{
    // The negated comparison also rejects a NaN width. selectionFrames keeps its earlier value on
    // this path.
    if (!enabled || !(framesPerColumn > 0.0)) {
        selectionColumns = {0, 0};
        return;
    }
    selectionFrames = frames;
    if (frames.start < frames.end) {
        // Each end is rounded to a whole column before the range start is taken off: frames
        // 1000..2000 at 100 frames per column with the range starting at 5 give columns 5..15. The
        // subtraction is done in double, so it cannot overflow an int32.
        selectionColumns.first = truncToInt32(static_cast<double>(roundToInt32(frames.start / framesPerColumn)) -
                                          range.start);
        selectionColumns.second = truncToInt32(static_cast<double>(roundToInt32(frames.end / framesPerColumn)) -
                                           range.start);
    } else {
        // An empty selection must not leave the columns of the last one drawn.
        selectionColumns = {0, 0};
    }
}

// ---- WaveViewModelOutput ------------------------------------------------------

WaveColumn emptyWaveColumn()
{
    WaveColumn column;
    column.max = 0.0f;
    column.min = 0.0f;
    column.rms = 0.0f;
    column.levelDb = 0.0f;
    column.firstFrame = -1;
    column.endFrame = -1;
    return column;
}

// levelDb is not compared, so a column differing from the empty one in its level alone still
// counts as empty.
bool isEmptyWaveColumn(const WaveColumn& column)
{
    return column.firstFrame == -1 && column.endFrame == -1 && column.max == 0.0f && column.min == 0.0f &&
           column.rms == 0.0f;
}

WaveViewModelOutput::WaveViewModelOutput(PeakPyramid* dataSource) : dataSource(dataSource) {}

void WaveViewModelOutput::update(const WaveViewModelInputBase& input, const RecordingProgress* followedSource)
{
    showsSpectrogram = input.showsSpectrogram;
    bool forcedFull = false;
    const int32_t width = std::max(0, input.pixelWidth);
    if (columns.size() != static_cast<size_t>(width)) {
        columns.assign(static_cast<size_t>(width), emptyWaveColumn());
        ringSize = width;
        ringOffset = 0;
        wholeRangeDirty = 1;
        markFull();
        forcedFull = true;
    }
    if (input.hasScaleMargins != marginsMode) {
        marginsMode = input.hasScaleMargins;
        wholeRangeDirty = 1;
        markFull();
        forcedFull = true;
    }

    // These must be saved before the fields are overwritten below; the comparison with them
    // decides between a full and an incremental update.
    const FrameRange previousRange = range;
    const FrameRange previousValid = valid;
    const double previousFramesPerColumn = std::trunc(framesPerColumn);
    const int32_t previousColumnCount = columnCount;

    const int64_t visibleLength = static_cast<int64_t>(input.visibleFrames.end) - input.visibleFrames.start;
    double h = input.usableWidth > 0 ? static_cast<double>(visibleLength) / input.usableWidth : 0.0;
    // Decided on the unrounded width, then rounded up so that the columns never outnumber the
    // usable pixels: 100000 frames on 768 pixels are 130.2 per column, which becomes 131 and gives
    // 763 columns.
    aggregate = h > sampleModeLimit ? 1 : 0;
    if (input.roundFramesPerColumn || aggregate)
        h = std::ceil(h);
    framesPerColumn = h;

    if (h > 0.0) {
        // The start is cut to a whole column counted from frame 0, not from the view's edge.
        // Column n thus covers the same frames after a scroll, which is what lets the ring reuse
        // it.
        range.start = truncToInt32(input.visibleFrames.start / h);
        columnCount = truncToInt32(static_cast<double>(visibleLength) / h);
        range.end = truncToInt32(static_cast<double>(range.start) + columnCount);
        const int32_t fileFrames = dataSource ? dataSource->getFrameCount() : 0;
        clip = FrameRange(0, truncToInt32(fileFrames / h));
    } else {
        range = noRange;
        clip = noRange;
    }

    // With nothing visible the dirty state and the frame mapping stay as they were.
    if (range.isEmpty())
        return;
    // This replaces the 1 that a resize or margin change set above; forcedFull carries that change
    // into the full update instead.
    wholeRangeDirty = input.updateLevel < WaveViewModelInputBase::Settings ? 1 : 0;
    // A fractional column width never equals its truncated previous value:
    // such views are refilled on every update.
    const bool full = input.updateLevel < WaveViewModelInputBase::Settings || h != previousFramesPerColumn ||
                      columnCount != previousColumnCount || forcedFull;

    if (followedSource)
        valid = FrameRange(0, truncToInt32(followedSource->frameCount / h));
    else
        valid = clip;
    // Needs range, clip and valid already stored, since it compares them with the previous values.
    RangeModel::update(previousRange, previousValid, full);
    visibleClipped = intersected(range, clip);

    // The mapping starts from the frames at the column edges rather than the input's visible
    // frames, so it agrees with the columns: 7..770 at 131 frames each map 917..100870.
    const int32_t b = roundToInt32(range.end * h);
    const int32_t c = roundToInt32(range.start * h);
    const int32_t d = marginsMode ? scaleMarginWidths()[0] : 0;
    const int32_t e = d + columnCount;
    // Columns narrower than a frame can round both ends onto one frame; such
    // a mapping would divide by zero, so the last one stays.
    if (b != c && e != d)
        frameMapping.set(c, b, d, e);
}

// The ring keeps its size and offset; the next computeColumns refills the visible part through
// dirty range 0.
void WaveViewModelOutput::invalidateColumns()
{
    std::fill(columns.begin(), columns.end(), emptyWaveColumn());
    wholeRangeDirty = 1;
    markFull();
}

// Leaves the dirty state set, so calling it again repeats the same work until a reset or another
// update.
void WaveViewModelOutput::computeColumns()
{
    if (!dataSource || dataSource->getFrameCount() <= 0 || columnCount == 0)
        return;
    const double h = framesPerColumn;
    if (aggregate) {
        const int32_t size = std::min<int32_t>(ringSize, static_cast<int32_t>(columns.size()));
        if (size <= 0)
            return;
        WaveColumnRingPosition position;
        position.capacity = size;
        position.offset = ringOffset;
        for (int i = 0; i < dirtyCount; ++i) {
            const FrameRange r = getDirtyRange(i);
            if (r.isEmpty())
                continue;
            // The width was rounded up in aggregate mode, so the truncation loses nothing.
            dataSource->fillColumns(truncToInt32(h), r.start, r.end, range.start, columns.data(), position);
        }
    } else {
        // Sample mode ignores the dirty ranges and reads all visible frames again each time.
        const FrameRange frames(roundToInt32(range.start * h), roundToInt32(range.end * h));
        dataSource->readFrames(frames, samples);
    }
}

// ---- MainWaveViewModelOutput --------------------------------------------------

MainWaveViewModelOutput::MainWaveViewModelOutput(PeakPyramid* dataSource) : WaveViewModelOutput(dataSource) {}

// Levels accumulate: the lowest one asked for stays pending over several calls until settle, so a
// later, lighter input cannot cancel an earlier full request.
void MainWaveViewModelOutput::updateFromInput(const WaveViewModelInput& input, const FrameRange& requested,
                                              bool severalMarkers)
{
    secondsPerFrame = input.secondsPerFrame;
    playPosition = input.cursorFrame;
    requestedFrames = requested;
    if (static_cast<bool>(hasSeveralMarkers) != severalMarkers) {
        hasSeveralMarkers = severalMarkers ? 1 : 0;
        updateLevel = std::min(updateLevel, static_cast<int32_t>(WaveViewModelInputBase::Full));
    }
    update(input, input.followedSource);
    if (!dirty[0].isEmpty())
        updateLevel = std::min(updateLevel, static_cast<int32_t>(WaveViewModelInputBase::Settings));
    updateLevel = std::min(updateLevel, input.updateLevel);
}

// Call it once the pending columns have been computed, because the dirty ranges are discarded
// here.
void MainWaveViewModelOutput::settle()
{
    updateLevel = WaveViewModelInputBase::Nothing;
    resetDirty();
}
