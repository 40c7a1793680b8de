/*
 * Checks how a view made of columns works out what to redraw when it scrolls, jumps, grows or
 * changes width, and how the waveform output fills its ring of columns from that. The model tests
 * set the new range by hand and pass the old one to update; the output tests give update a view
 * input, from which range, clip and mapping follow, and then let computeColumns fill the ring.
 * Pending work is a level where a lower number asks for more and settle returns it to 4, so inputs
 * are settled before a step whose own effect is to be seen. The scale margin widths are shared by
 * all tests and have to be put back to zero by whoever changes them.
 */
#include "Analysis/RangeModel.h"
#include "Analysis/WaveViewModelInput.h"
#include "Audio/DataSources.h"
#include "Audio/PeakPyramid.h"
#include "Analysis/FreqViewModelInput.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <vector>

namespace {

// A mono time line in memory.
class RangeMemorySource : public WaveViewModelDataSource
{
public:
    explicit RangeMemorySource(std::vector<float> values) : samples(std::move(values)) {}

    int32_t getNumFrames() override { return static_cast<int32_t>(samples.size()); }
    int32_t getNumChannels() override { return 1; }
    int32_t getChannelSelection() override { return 0; }
    int32_t getSampleRate() override { return 44100; }
    // Frames outside the data read as silence, and both switches are ignored. The sum is formed in
    // 64 bits because start + i could overflow near the top of int32_t.
    void readFloatFrames(float* out, int32_t start, int32_t count, bool, bool) override
    {
        for (int32_t i = 0; i < count; ++i) {
            const int64_t frame = static_cast<int64_t>(start) + i;
            out[i] = frame >= 0 && frame < getNumFrames() ? samples[static_cast<size_t>(frame)] : 0.0f;
        }
    }

    std::vector<float> samples;
};

// Every frame a different value, so a column filled from the wrong frames
// shows.
std::vector<float> sawtooth(int32_t frames)
{
    std::vector<float> values(static_cast<size_t>(frames));
    // 7919 and 2001 have no common factor, so 2001 frames in a row take 2001 different values
    // between -1.0 and 1.0 before the pattern repeats. Frame 0 gives -1.0 and frame 1 gives 0.916.
    // The product still fits an int for the 200000 frames used below.
    for (int32_t f = 0; f < frames; ++f)
        values[static_cast<size_t>(f)] = static_cast<float>((f * 7919) % 2001 - 1000) / 1000.0f;
    return values;
}

// Empty slots are left out, so a test need not know which slot holds a range, but slot order is
// kept and matters when two ranges are compared. It reads the stored slots directly and so does
// not see wholeRangeDirty, which getDirtyRange takes into account.
std::vector<FrameRange> dirtyList(const RangeModel& model)
{
    std::vector<FrameRange> out;
    for (int i = 0; i < RangeModel::dirtyCount; ++i)
        if (!model.dirty[i].isEmpty())
            out.push_back(model.dirty[i]);
    return out;
}

// A model settled on range with everything of the file valid.
RangeModel settledModel(const FrameRange& range, int32_t ringSize, int32_t ringOffset, int32_t fileColumns)
{
    RangeModel model;
    model.range = range;
    model.clip = FrameRange(0, fileColumns);
    model.valid = model.clip;
    model.ringSize = ringSize;
    model.ringOffset = ringOffset;
    model.wholeRangeDirty = 0;
    // A new model starts with fullUpdate set; this clears it together with the dirty ranges, so
    // what a test finds afterwards comes from its own update.
    model.resetDirty();
    return model;
}

} // namespace

TEST(RangeModel, ConstructionStartsWithOnlyTheTwoFlagsSet)
{
    const RangeModel model;
    EXPECT_EQ(model.range, FrameRange(0, 0));
    EXPECT_EQ(model.clip, FrameRange(0, 0));
    EXPECT_EQ(model.ringSize, 0);
    EXPECT_EQ(model.ringOffset, 0);
    EXPECT_EQ(model.fullUpdate, 1);
    EXPECT_EQ(model.wholeRangeDirty, 1);
    // The flags alone ask for the first fill; no range is stored, as the range is still empty.
    EXPECT_TRUE(dirtyList(model).empty());
}

// Scrolling moves the ring by the columns scrolled, wrapped into the ring,
// and leaves dirty only what came into view.
TEST(RangeModel, ScrollingRotatesTheRingAndDirtiesOnlyTheExposedColumns)
{
    struct Case
    {
        const char* name;
        FrameRange from;
        FrameRange to;
        int32_t ringSize;
        int32_t ringOffset;
        FrameRange expectedDirty;
        int32_t expectedShift;
        int32_t expectedOffset;
    };
    // The shift is the old start minus the new one, and the ring offset moves the opposite way.
    // From offset 90, 30 columns to the right give 120, wrapped to 20; from 0, 3 to the left give
    // -3, wrapped to 97. When the shift reaches the ring size the offset restarts at 0 instead of
    // wrapping: 17 + 60 in a ring of 50 would give 27.
    const Case cases[] = {
        {"right by 1", {0, 100}, {1, 101}, 100, 0, {100, 101}, -1, 1},
        {"right by 7", {0, 100}, {7, 107}, 100, 0, {100, 107}, -7, 7},
        {"right past the ring end wraps", {200, 300}, {230, 330}, 100, 90, {300, 330}, -30, 20},
        {"left by 3 wraps below 0", {50, 150}, {47, 147}, 100, 0, {47, 50}, 3, 97},
        {"left by 5 from offset 2", {50, 150}, {45, 145}, 100, 2, {45, 50}, 5, 97},
        {"left by 10 from offset 40", {50, 150}, {40, 140}, 100, 40, {40, 50}, 10, 30},
        {"right by 99 of 100", {0, 100}, {99, 199}, 100, 0, {100, 199}, -99, 99},
        // The view shows more columns than its ring holds: a shift the size
        // of the ring leaves nothing of it in place.
        {"shift equal to the ring", {0, 100}, {50, 150}, 50, 17, {100, 150}, -50, 0},
        {"shift beyond the ring", {0, 100}, {60, 160}, 50, 17, {100, 160}, -60, 0},
        {"shift beyond the ring to the left", {100, 200}, {40, 140}, 50, 17, {40, 100}, 60, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RangeModel model = settledModel(c.from, c.ringSize, c.ringOffset, 10000);
        // The new range goes into the model before update, which gets the old one as its argument.
        // Passing the model's own valid columns as the previous ones means that nothing but the
        // scroll can make columns dirty.
        model.range = c.to;
        model.update(c.from, model.valid, false);
        ASSERT_EQ(dirtyList(model), std::vector<FrameRange>{c.expectedDirty});
        EXPECT_EQ(model.shift, c.expectedShift);
        EXPECT_EQ(model.ringOffset, c.expectedOffset);
        // The remainder of a negative number is negative in C++, so a plain % would leave -3 after
        // scrolling left from 0, an index outside the ring.
        EXPECT_GE(model.ringOffset, 0);
        EXPECT_LT(model.ringOffset, c.ringSize);
        EXPECT_EQ(model.previousStart, c.from.start);
        EXPECT_EQ(model.fullUpdate, 0);
        FrameRange expectedOverlap;
        c.from.intersect(c.to, expectedOverlap);
        EXPECT_EQ(model.overlap, expectedOverlap);
    }
}

TEST(RangeModel, ScrollingRightThenBackLeftReturnsTheRingToWhereItWas)
{
    RangeModel model = settledModel({0, 100}, 100, 0, 10000);
    for (int step = 1; step <= 5; ++step) {
        const FrameRange previous = model.range;
        model.range = FrameRange(previous.start + 13, previous.end + 13);
        model.update(previous, model.valid, false);
        EXPECT_EQ(model.ringOffset, (13 * step) % 100);
        // Clears the dirty ranges but not the ring offset, which has to add up from step to step:
        // 13, 26, 39, 52, 65, and then back down to 0.
        model.resetDirty();
    }
    for (int step = 1; step <= 5; ++step) {
        const FrameRange previous = model.range;
        model.range = FrameRange(previous.start - 13, previous.end - 13);
        model.update(previous, model.valid, false);
        model.resetDirty();
    }
    EXPECT_EQ(model.range, FrameRange(0, 100));
    EXPECT_EQ(model.ringOffset, 0);
}

TEST(RangeModel, AJumpWithoutOverlapDirtiesTheWholeRangeAndKeepsTheRing)
{
    RangeModel model = settledModel({0, 100}, 100, 17, 10000);
    model.range = FrameRange(500, 600);
    model.update(FrameRange(0, 100), model.valid, false);
    EXPECT_EQ(dirtyList(model), std::vector<FrameRange>{FrameRange(500, 600)});
    EXPECT_EQ(model.shift, 0);
    // No column can be reused, so there is nothing to turn. The new columns are simply written
    // through the offset the ring already has.
    EXPECT_EQ(model.ringOffset, 17);
    EXPECT_TRUE(model.overlap.isEmpty());
}

TEST(RangeModel, AFullUpdateDirtiesTheRangeAndRestartsTheRing)
{
    RangeModel model = settledModel({0, 100}, 100, 42, 10000);
    model.range = FrameRange(3, 103);
    model.update(FrameRange(0, 100), model.valid, true);
    EXPECT_EQ(dirtyList(model), std::vector<FrameRange>{FrameRange(3, 103)});
    EXPECT_EQ(model.ringOffset, 0);
    EXPECT_EQ(model.shift, 0);
    EXPECT_EQ(model.fullUpdate, 1);
    // The two ranges share columns 3 to 100, yet a forced update reports no overlap, because none
    // of the old columns may be kept.
    EXPECT_TRUE(model.overlap.isEmpty());
}

TEST(RangeModel, AnUnchangedRangeLeavesNothingDirty)
{
    RangeModel model = settledModel({10, 110}, 100, 5, 10000);
    model.update(FrameRange(10, 110), model.valid, false);
    EXPECT_TRUE(dirtyList(model).empty());
    EXPECT_EQ(model.ringOffset, 5);
}

// Columns past the end of the file can never hold data.
TEST(RangeModel, DirtyRangesStopAtTheFileEnd)
{
    struct Case
    {
        const char* name;
        FrameRange from;
        FrameRange to;
        int32_t fileColumns;
        std::vector<FrameRange> expected;
    };
    // In the first case columns 140 to 160 come into view and the file ends at 150, which leaves
    // 140 to 150. In the second the exposed columns 180 to 190 lie wholly past the end, so the
    // range vanishes instead of turning negative. A jump is cut in the same way.
    const Case cases[] = {
        {"exposed part partly beyond the end", {40, 140}, {60, 160}, 150, {{140, 150}}},
        {"exposed part wholly beyond the end", {80, 180}, {90, 190}, 150, {}},
        {"jump partly beyond the end", {0, 100}, {120, 220}, 150, {{120, 150}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RangeModel model = settledModel(c.from, 100, 0, c.fileColumns);
        model.range = c.to;
        model.update(c.from, model.valid, false);
        EXPECT_EQ(dirtyList(model), c.expected);
    }
}

// While recording the valid columns grow inside a fixed range; when the data
// shrinks, what remains valid and what lies behind the old end is redrawn.
TEST(RangeModel, ChangesOfTheValidColumnsBecomeDirty)
{
    struct Case
    {
        const char* name;
        FrameRange from;
        FrameRange to;
        FrameRange clip;
        FrameRange previousValid;
        FrameRange valid;
        std::vector<FrameRange> expected;
    };
    // Growth adds only the strips that are newly valid and in view, so 90 to 150 is cut to 90 to
    // 100. After a shrink with the file, the strip behind the old end at 80 falls away because the
    // clip ends at 50. In the last case the growth from 105 to 108 lies within the exposed columns
    // 100 to 110, so one range covers both; it is bounded by the clip, not by the valid end.
    const Case cases[] = {
        {"grown at the end", {0, 100}, {0, 100}, {0, 100}, {0, 40}, {0, 60}, {{40, 60}}},
        {"grown on both sides", {0, 100}, {0, 100}, {0, 100}, {20, 40}, {10, 60}, {{10, 20}, {40, 60}}},
        {"grown from nothing", {0, 100}, {0, 100}, {0, 100}, {0, 0}, {0, 30}, {{0, 30}}},
        {"grown beyond the view", {0, 100}, {0, 100}, {0, 200}, {0, 90}, {0, 150}, {{90, 100}}},
        {"shrunk with the file", {0, 100}, {0, 100}, {0, 50}, {0, 80}, {0, 50}, {{0, 50}}},
        {"shrunk inside a longer file", {0, 100}, {0, 100}, {0, 100}, {0, 70}, {0, 50}, {{0, 50}, {70, 100}}},
        {"scrolled while growing", {0, 100}, {10, 110}, {0, 200}, {0, 105}, {0, 108}, {{100, 110}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RangeModel model;
        model.range = c.from;
        model.ringSize = 100;
        // Takes away the full update a new model starts with. These cases set clip and valid
        // themselves because, unlike in settledModel, the two differ.
        model.resetDirty();
        model.range = c.to;
        model.clip = c.clip;
        model.valid = c.valid;
        model.update(c.from, c.previousValid, false);
        EXPECT_EQ(dirtyList(model), c.expected);
    }
}

TEST(RangeModel, ResetDirtyKeepsTheRingAndTheWholeRangeFlag)
{
    RangeModel model = settledModel({0, 100}, 100, 0, 10000);
    model.range = FrameRange(5, 105);
    model.update(FrameRange(0, 100), model.valid, false);
    // Raised by hand to show that resetDirty leaves it standing. Whoever has done the redraw
    // clears this flag separately, as the output tests below do.
    model.wholeRangeDirty = 1;
    model.resetDirty();
    EXPECT_TRUE(dirtyList(model).empty());
    EXPECT_EQ(model.shift, 0);
    EXPECT_TRUE(model.overlap.isEmpty());
    EXPECT_EQ(model.fullUpdate, 0);
    // Offset and size describe where the columns lie in the ring, so they outlive the update;
    // shift, overlap and the dirty ranges describe one update only.
    EXPECT_EQ(model.ringOffset, 5);
    EXPECT_EQ(model.ringSize, 100);
    EXPECT_EQ(model.wholeRangeDirty, 1);
}

TEST(RangeModel, MarkFullAndTheWholeRangeFlagMakeEverythingVisibleDirty)
{
    RangeModel model = settledModel({50, 150}, 100, 9, 120);
    // A leftover second range, which markFull has to empty so that it is not redrawn on top of the
    // full one.
    model.dirty[1] = FrameRange(60, 70);
    model.markFull();
    EXPECT_EQ(model.fullUpdate, 1);
    EXPECT_EQ(model.dirty[0], FrameRange(50, 150));
    EXPECT_EQ(model.dirty[1], FrameRange(0, 0));
    EXPECT_EQ(model.ringOffset, 9);

    model.wholeRangeDirty = 1;
    // With the flag set, slot 0 answers with the range cut to the clip, here 50 to 120, and slot 1
    // is empty. Once the flag is cleared the stored range comes back uncut, up to 150.
    EXPECT_EQ(model.getDirtyRange(0), FrameRange(50, 120));
    EXPECT_EQ(model.getDirtyRange(1), FrameRange(0, 0));
    model.wholeRangeDirty = 0;
    EXPECT_EQ(model.getDirtyRange(0), FrameRange(50, 150));
    // An index outside the slots gives an empty range, not a read past the array.
    EXPECT_EQ(model.getDirtyRange(-1), FrameRange(0, 0));
    EXPECT_EQ(model.getDirtyRange(RangeModel::dirtyCount), FrameRange(0, 0));
}

TEST(RangeModel, SelectionColumnsAreRoundedHalvesUpAndRelativeToTheRange)
{
    struct Case
    {
        const char* name;
        bool enabled;
        FrameRange frames;
        double framesPerColumn;
        int32_t rangeStart;
        std::pair<int32_t, int32_t> expected;
    };
    // Each end is divided by the column width, rounded, and only then made relative: 1000 / 10 -
    // 40 = 60. Frame 25 gives 2.5 and must become 3, where rounding halves to even would give 2. A
    // width of zero or less never reaches the division and clears the selection, as do a disabled
    // and an empty one.
    const Case cases[] = {
        {"whole columns", true, {100, 300}, 10.0, 0, {10, 30}},
        {"halves go up", true, {25, 35}, 10.0, 0, {3, 4}},
        {"relative to the range start", true, {1000, 2000}, 10.0, 40, {60, 160}},
        {"before the range is negative", true, {100, 200}, 10.0, 40, {-30, -20}},
        {"fractional columns", true, {10, 20}, 2.5, 0, {4, 8}},
        {"disabled", false, {100, 300}, 10.0, 0, {0, 0}},
        {"no column width", true, {100, 300}, 0.0, 0, {0, 0}},
        {"negative column width", true, {100, 300}, -4.0, 0, {0, 0}},
        {"empty selection", true, {300, 300}, 10.0, 0, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RangeModel model;
        model.range = FrameRange(c.rangeStart, c.rangeStart + 100);
        model.selectionColumns = {77, 88};   // what an earlier selection left
        model.setSelectionColumns(c.enabled, c.frames, c.framesPerColumn);
        EXPECT_EQ(model.selectionColumns, c.expected);
    }
}

// ---- the waveform output ------------------------------------------------------

namespace {

class WaveOutputTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The margin widths outlive a test, so they are zeroed before and after each one; a
        // leftover margin would shift the mappings checked here.
        scaleMarginWidths() = {0, 0};
        source = std::make_unique<RangeMemorySource>(sawtooth(200000));
        pyramid = std::make_unique<PeakPyramid>(source.get());
        ASSERT_TRUE(pyramid->build(nullptr));
    }
    void TearDown() override { scaleMarginWidths() = {0, 0}; }

    // An input of width pixels showing frames, settled (nothing pending).
    static WaveViewModelInputBase input(int32_t width, const FrameRange& frames, bool roundUp = true)
    {
        WaveViewModelInputBase in;
        in.setPixelWidth(width);
        in.setUsableWidth(width, false, roundUp);
        in.setVisibleFrames(frames);
        // The setters above lower the input's level, and settling last keeps that from forcing a
        // full redraw. The pixel width has to be set before the usable width, which is capped by
        // it.
        in.settle();
        return in;
    }

    // The statistics the column of frames [first, end) must hold.
    void expectColumn(const WaveColumn& column, int32_t first, int32_t end)
    {
        // The end is exclusive and has to lie after first, because for an empty span the searches
        // return its end, which must not be dereferenced.
        const auto begin = source->samples.begin() + first;
        const auto last = source->samples.begin() + end;
        EXPECT_FLOAT_EQ(column.max, *std::max_element(begin, last));
        EXPECT_FLOAT_EQ(column.min, *std::min_element(begin, last));
        EXPECT_EQ(column.firstFrame, first);
        EXPECT_EQ(column.endFrame, end);
    }

    // Declared before the pyramid, which gets a raw pointer to it, so that it is destroyed after
    // the pyramid.
    std::unique_ptr<RangeMemorySource> source;
    std::unique_ptr<PeakPyramid> pyramid;
};

} // namespace

// Up to 12 frames per column the view draws the samples themselves; above,
// whole-numbered columns of peak statistics.
TEST_F(WaveOutputTest, ColumnWidthDecidesBetweenSamplesAndPeakStatistics)
{
    struct Case
    {
        const char* name;
        FrameRange visible;
        int32_t width;
        bool roundUp;
        bool aggregate;
        double framesPerColumn;
        int32_t columnCount;
    };
    // The width is visible frames per pixel. 1150 frames on 100 pixels give 11.5, kept as it is or
    // rounded up to 12, which leaves 95 whole columns. 1250 frames give 12.5, which is above the
    // limit and becomes 13 even without the rounding switch, with 96 columns. The count is always
    // rounded down.
    const Case cases[] = {
        {"exactly 12, samples", {0, 1200}, 100, false, false, 12.0, 100},
        {"fractional below 12 stays fractional", {0, 1150}, 100, false, false, 11.5, 100},
        {"fractional below 12 rounded up when asked", {0, 1150}, 100, true, false, 12.0, 95},
        {"just above 12 is rounded up", {0, 1250}, 100, false, true, 13.0, 96},
        {"13, statistics", {0, 1300}, 100, false, true, 13.0, 100},
        {"zoomed out", {0, 102400}, 100, true, true, 1024.0, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WaveViewModelOutput output(pyramid.get());
        output.update(input(c.width, c.visible, c.roundUp), nullptr);
        EXPECT_EQ(static_cast<bool>(output.aggregate), c.aggregate);
        EXPECT_DOUBLE_EQ(output.framesPerColumn, c.framesPerColumn);
        EXPECT_EQ(output.columnCount, c.columnCount);
        EXPECT_EQ(output.range.length(), c.columnCount);
    }
}

TEST_F(WaveOutputTest, RangeClipAndMappingFollowTheVisibleFrames)
{
    WaveViewModelOutput output(pyramid.get());
    output.update(input(100, {2560, 28160}), nullptr);   // 256 frames per column
    EXPECT_EQ(output.range, FrameRange(10, 110));
    // 200000 / 256 is 781.25, so the clip ends at column 781 and the incomplete last column is not
    // part of it.
    EXPECT_EQ(output.clip, FrameRange(0, 200000 / 256));
    EXPECT_EQ(output.valid, output.clip);
    EXPECT_EQ(output.visibleClipped, FrameRange(10, 110));
    EXPECT_EQ(output.ringSize, 100);
    EXPECT_EQ(output.columns.size(), 100u);
    EXPECT_DOUBLE_EQ(output.frameMapping.map(2560.0), 0.0);
    EXPECT_DOUBLE_EQ(output.frameMapping.map(28160.0), 100.0);
    EXPECT_DOUBLE_EQ(output.frameMapping.unmap(50.0), (2560.0 + 28160.0) / 2.0);
}

TEST_F(WaveOutputTest, ScaleMarginsMoveTheMappingRightAndForceARefill)
{
    scaleMarginWidths() = {30, 20};
    WaveViewModelInputBase in = input(150, {0, 25600});
    WaveViewModelOutput output(pyramid.get());
    output.update(in, nullptr);
    output.resetDirty();
    // resetDirty does not touch this flag, so it is cleared by hand; otherwise finding it set
    // after the next update would prove nothing.
    output.wholeRangeDirty = 0;

    in.setUsableWidth(150, true, true);   // 100 pixels left for the curve
    output.update(in, nullptr);
    EXPECT_EQ(output.marginsMode, 1);
    EXPECT_EQ(output.wholeRangeDirty, 1);
    EXPECT_EQ(output.fullUpdate, 1);
    EXPECT_EQ(output.columnCount, 100);
    EXPECT_DOUBLE_EQ(output.frameMapping.map(0.0), 30.0);
    // The curve starts after the left margin of 30 and is 100 pixels wide; the 20 pixels from 130
    // to 150 remain for the right margin.
    EXPECT_DOUBLE_EQ(output.frameMapping.map(25600.0), 130.0);
}

TEST_F(WaveOutputTest, ScrollingByWholeColumnsIsAPartialUpdate)
{
    WaveViewModelInputBase in = input(100, {0, 25600});
    WaveViewModelOutput output(pyramid.get());
    output.update(in, nullptr);
    output.resetDirty();

    in.setVisibleFrames(FrameRange(5 * 256, 105 * 256));
    // With no level pending, the output has to recognise the scroll from the changed frames alone.
    // The start moves by 5 * 256 frames, so columns 100 to 105 are exposed and the ring turns by
    // 5.
    in.settle();
    output.update(in, nullptr);
    EXPECT_EQ(output.fullUpdate, 0);
    EXPECT_EQ(output.wholeRangeDirty, 0);
    EXPECT_EQ(dirtyList(output), std::vector<FrameRange>{FrameRange(100, 105)});
    EXPECT_EQ(output.ringOffset, 5);
}

// Fractional frames per column never match their truncated previous value.
TEST_F(WaveOutputTest, FractionalColumnWidthsAlwaysGiveFullUpdates)
{
    WaveViewModelInputBase in = input(100, {0, 1150}, false);
    WaveViewModelOutput output(pyramid.get());
    output.update(in, nullptr);
    output.resetDirty();
    for (int step = 1; step <= 3; ++step) {
        // 23 frames are exactly two columns of 11.5, so the scroll itself would allow a partial
        // update and only the fractional width can be the cause of a full one.
        in.setVisibleFrames(FrameRange(step * 23, step * 23 + 1150));
        in.settle();
        output.update(in, nullptr);
        EXPECT_EQ(output.fullUpdate, 1) << "step " << step;
        EXPECT_EQ(output.ringOffset, 0);
        output.resetDirty();
    }
}

TEST_F(WaveOutputTest, APendingFullLevelOrANewColumnWidthRedrawsEverything)
{
    WaveViewModelInputBase in = input(100, {0, 25600});
    WaveViewModelOutput output(pyramid.get());
    output.update(in, nullptr);
    output.resetDirty();

    // The visible frames stay the same, so only the pending level can cause this redraw.
    in.invalidate(WaveViewModelInputBase::Full);
    output.update(in, nullptr);
    EXPECT_EQ(output.fullUpdate, 1);
    EXPECT_EQ(output.wholeRangeDirty, 1);
    output.resetDirty();

    in.settle();
    in.setVisibleFrames(FrameRange(0, 51200));   // zoomed out: 512 per column
    in.settle();
    output.update(in, nullptr);
    EXPECT_EQ(output.fullUpdate, 1);
    // A new column width makes the whole range dirty through the stored ranges. The flag, which
    // was 1 after the forced redraw, has to be down again once the input is settled.
    EXPECT_EQ(output.wholeRangeDirty, 0);
    EXPECT_EQ(dirtyList(output), std::vector<FrameRange>{FrameRange(0, 100)});
}

TEST_F(WaveOutputTest, AWidthChangeResizesTheRingAndEmptiesIt)
{
    WaveViewModelOutput output(pyramid.get());
    output.update(input(100, {0, 25600}), nullptr);
    output.computeColumns();
    // Shows that the ring really held data, without which finding it empty at the end would mean
    // nothing.
    ASSERT_FALSE(isEmptyWaveColumn(output.columns[0]));
    output.ringOffset = 7;
    // 30720 frames on 120 pixels are still 256 per column, so the changed number of columns alone
    // has to bring about the new ring and the offset of 0.
    output.update(input(120, {0, 30720}), nullptr);
    EXPECT_EQ(output.columns.size(), 120u);
    EXPECT_EQ(output.ringSize, 120);
    EXPECT_EQ(output.ringOffset, 0);
    EXPECT_EQ(output.fullUpdate, 1);
    EXPECT_EQ(output.getDirtyRange(0), output.range);
    EXPECT_TRUE(std::all_of(output.columns.begin(), output.columns.end(), isEmptyWaveColumn));
}

TEST_F(WaveOutputTest, AFollowedRecordingBoundsTheValidColumns)
{
    WaveViewModelOutput output(pyramid.get());
    RecordingProgress progress;
    progress.frameCount = 10000;
    output.update(input(100, {0, 25600}), &progress);
    // 10000 recorded frames fill 39 whole columns of 256. The clip still follows the length of the
    // source, so the two differ while recording.
    EXPECT_EQ(output.valid, FrameRange(0, 10000 / 256));
    EXPECT_EQ(output.clip, FrameRange(0, 200000 / 256));
}

TEST_F(WaveOutputTest, NothingVisibleLeavesAnEmptyRange)
{
    // An empty range and one whose end lies before its start must both come out as nothing to
    // draw.
    const FrameRange cases[] = {{0, 0}, {500, 400}};
    for (const FrameRange& visible : cases) {
        WaveViewModelOutput output(pyramid.get());
        output.update(input(100, visible), nullptr);
        EXPECT_TRUE(output.range.isEmpty());
        EXPECT_TRUE(output.clip.isEmpty());
        output.computeColumns();   // nothing to fill, nothing to crash
    }
    WaveViewModelOutput noWidth(pyramid.get());
    // With no pixels there is no column width to divide by, although frames are visible.
    noWidth.update(input(0, {0, 1000}), nullptr);
    EXPECT_TRUE(noWidth.range.isEmpty());
}

TEST_F(WaveOutputTest, ComputeColumnsFillsTheVisibleColumnsIntoTheRing)
{
    WaveViewModelOutput output(pyramid.get());
    output.update(input(100, {2560, 28160}), nullptr);   // columns 10..110 of 256 frames
    output.computeColumns();
    for (int32_t column : {10, 11, 57, 109}) {
        SCOPED_TRACE(column);
        // A column's slot is its distance from the start of the range plus the ring offset,
        // wrapped at the ring size of 100. The columns tested include both ends of the range, 10
        // and 109.
        const size_t slot = static_cast<size_t>(column - 10 + output.ringOffset) % 100;
        expectColumn(output.columns[slot], column * 256, column * 256 + 256);
    }
}

// After a scroll only the exposed columns are read; the others keep what the
// ring held, in the slots the ring turned them to.
TEST_F(WaveOutputTest, AfterAScrollOnlyTheExposedColumnsAreRefilled)
{
    WaveViewModelInputBase in = input(100, {0, 25600});
    WaveViewModelOutput output(pyramid.get());
    output.update(in, nullptr);
    output.computeColumns();
    output.resetDirty();
    output.wholeRangeDirty = 0;

    WaveColumn marked = emptyWaveColumn();
    // The source stays between -1 and 1, so 42 cannot come from real data and any column still
    // holding it was not refilled.
    marked.max = 42.0f;
    for (WaveColumn& column : output.columns)
        if (column.firstFrame < 5 * 256)
            column = marked;   // columns 0..4 scroll out of view

    in.setVisibleFrames(FrameRange(5 * 256, 105 * 256));
    in.settle();
    output.update(in, nullptr);
    ASSERT_EQ(output.ringOffset, 5);
    output.computeColumns();
    for (int32_t column = 5; column < 105; ++column) {
        SCOPED_TRACE(column);
        // Column 5 stays in slot 5, while column 100 gets (95 + 5) % 100 = 0, the slot column 0
        // has left. The five marked slots are thus exactly those the new columns must overwrite.
        const size_t slot = static_cast<size_t>(column - 5 + output.ringOffset) % 100;
        expectColumn(output.columns[slot], column * 256, column * 256 + 256);
    }
    EXPECT_TRUE(std::none_of(output.columns.begin(), output.columns.end(),
                             [](const WaveColumn& c) { return c.max == 42.0f; }));
}

TEST_F(WaveOutputTest, SampleModeReadsTheFramesOfTheVisibleColumns)
{
    WaveViewModelOutput output(pyramid.get());
    output.update(input(100, {300, 1100}), nullptr);   // 8 frames per column
    ASSERT_FALSE(output.aggregate);
    // The range starts at a whole column: frame 296 of column 37.
    ASSERT_EQ(output.range, FrameRange(37, 137));
    output.computeColumns();
    // 100 columns of 8 frames, read from frame 296 and not from the visible start at 300; the last
    // one is 296 + 799 = 1095.
    ASSERT_EQ(output.samples.size(), 800u);
    EXPECT_EQ(output.samples.front(), source->samples[296]);
    EXPECT_EQ(output.samples.back(), source->samples[1095]);
}

TEST_F(WaveOutputTest, InvalidateColumnsEmptiesTheRingAndMarksItFull)
{
    WaveViewModelOutput output(pyramid.get());
    output.update(input(100, {0, 25600}), nullptr);
    output.computeColumns();
    output.resetDirty();
    // Both the flag and the dirty ranges are cleared first, so what is found below was set by
    // invalidateColumns.
    output.wholeRangeDirty = 0;
    output.invalidateColumns();
    EXPECT_TRUE(std::all_of(output.columns.begin(), output.columns.end(), isEmptyWaveColumn));
    EXPECT_EQ(output.wholeRangeDirty, 1);
    EXPECT_EQ(output.fullUpdate, 1);
    EXPECT_EQ(output.getDirtyRange(0), FrameRange(0, 100));
}

TEST(WaveOutput, ComputeColumnsWithoutDataDoesNothing)
{
    WaveViewModelInputBase in;
    in.setPixelWidth(100);
    in.setUsableWidth(100, false, true);
    in.setVisibleFrames(FrameRange(0, 25600));
    // Two ways of having no data: no pyramid at all, and a pyramid without a source that was never
    // built. Neither may crash in update or computeColumns.
    WaveViewModelOutput none(nullptr);
    none.update(in, nullptr);
    none.computeColumns();

    PeakPyramid empty(nullptr);
    WaveViewModelOutput output(&empty);
    output.update(in, nullptr);
    output.computeColumns();
    EXPECT_TRUE(std::all_of(output.columns.begin(), output.columns.end(), isEmptyWaveColumn));
}

// ---- the main waveform's levels --------------------------------------------------

TEST_F(WaveOutputTest, MainOutputFoldsItsLevelWithTheInputs)
{
    FreqViewModelInput freq;
    WaveViewModelInput in(&freq, nullptr);
    in.setSampleRate(48000.0);
    in.setPixelWidth(100);
    in.setUsableWidth(100, false, true);
    in.setVisibleFrames(FrameRange(0, 25600));
    in.setCursorFrame(1234);
    in.settle();

    MainWaveViewModelOutput output(pyramid.get());
    EXPECT_EQ(output.updateLevel, 1);
    output.updateFromInput(in, FrameRange(10, 20), false);
    EXPECT_DOUBLE_EQ(output.secondsPerFrame, 1.0 / 48000.0);
    EXPECT_EQ(output.playPosition, 1234);
    EXPECT_EQ(output.requestedFrames, FrameRange(10, 20));
    EXPECT_EQ(output.updateLevel, 1);   // the first fill is dirty
    output.settle();
    EXPECT_EQ(output.updateLevel, 4);
    EXPECT_TRUE(dirtyList(output).empty());

    // The same input, requested frames and marker switch again: nothing is folded in and the level
    // stays at 4.
    output.updateFromInput(in, FrameRange(10, 20), false);
    EXPECT_EQ(output.updateLevel, 4);
    output.settle();

    in.invalidate(3);
    output.updateFromInput(in, FrameRange(10, 20), false);
    // Nothing in the view has moved, so the level is the one pending in the input.
    EXPECT_EQ(output.updateLevel, 3);
    output.settle();

    output.updateFromInput(in, FrameRange(10, 20), true);
    // The marker switch has changed, which asks for level 0 and outweighs the 3 still pending in
    // the input.
    EXPECT_EQ(output.updateLevel, 0);
    EXPECT_EQ(output.hasSeveralMarkers, 1);
    output.settle();

    in.settle();
    in.setVisibleFrames(FrameRange(256, 25856));
    // Settled again after the scroll, so the 1 expected below comes from the one exposed column
    // and not from the input. The marker switch stays true for the same reason, since changing it
    // would give 0.
    in.settle();
    output.updateFromInput(in, FrameRange(10, 20), true);
    EXPECT_EQ(output.updateLevel, 1);
}

// ---- the input record -----------------------------------------------------------

TEST(WaveInputBase, LevelsOnlyEverGoDownUntilSettled)
{
    WaveViewModelInputBase in;
    in.settle();
    in.invalidate(3);
    // A weaker request must not cancel a stronger one that is still waiting, so 3 remains; only
    // settle raises the level.
    in.invalidate(4);
    EXPECT_EQ(in.updateLevel, 3);
    in.invalidateSettings();
    EXPECT_EQ(in.updateLevel, 1);
    in.invalidate(2);
    EXPECT_EQ(in.updateLevel, 1);
    in.settle();
    EXPECT_EQ(in.updateLevel, 4);
}

TEST(WaveInputBase, SetVisibleFramesReportsOnlyChanges)
{
    WaveViewModelInputBase in;
    in.settle();
    EXPECT_TRUE(in.setVisibleFrames(FrameRange(10, 20)));
    EXPECT_EQ(in.updateLevel, 1);
    in.settle();
    // The return value tells a caller whether anything changed, and an equal range must not cause
    // a redraw.
    EXPECT_FALSE(in.setVisibleFrames(FrameRange(10, 20)));
    EXPECT_EQ(in.updateLevel, 4);
}

TEST(WaveInputBase, UsableWidthIsCappedByThePixelWidthAndLosesTheMargins)
{
    scaleMarginWidths() = {30, 20};
    struct Case
    {
        const char* name;
        int32_t pixelWidth;
        int32_t width;
        bool margins;
        int32_t expected;
    };
    // The cap comes first and the margins, 30 + 20 = 50, are taken off afterwards: 400 is capped
    // to 300 and leaves 250. For a view of 40 pixels the result would be -10 and is held at 0.
    const Case cases[] = {
        {"fits", 500, 400, false, 400},
        {"capped", 300, 400, false, 300},
        {"margins taken off", 500, 400, true, 350},
        {"capped, then margins", 300, 400, true, 250},
        {"margins wider than the view", 40, 400, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WaveViewModelInputBase in;
        in.setPixelWidth(c.pixelWidth);
        // Settled so that the level of 0 checked below comes from setUsableWidth and not from
        // setting the pixel width.
        in.settle();
        in.setUsableWidth(c.width, c.margins, true);
        EXPECT_EQ(in.usableWidth, c.expected);
        EXPECT_EQ(in.hasScaleMargins, c.margins ? 1 : 0);
        EXPECT_EQ(in.updateLevel, 0);
        in.settle();
        in.setUsableWidth(c.width, c.margins, true);
        EXPECT_EQ(in.updateLevel, 4) << "the same values again change nothing";
        in.setUsableWidth(c.width, c.margins, false);
        EXPECT_EQ(in.updateLevel, 0) << "the rounding switch is a change";
    }
    // Put back by hand, since this test does not use the fixture that does so. A failed EXPECT
    // does not leave the function, so this line is still reached.
    scaleMarginWidths() = {0, 0};
}

TEST(WaveInputBase, PixelToFrameUsesTheMappingAndNeverGoesBelowZero)
{
    WaveViewModelInputBase in;
    in.frameMapping.set(1000.0, 2000.0, 0.0, 100.0);   // 10 frames per pixel
    EXPECT_EQ(in.pixelToFrame(0.0), 1000);
    EXPECT_EQ(in.pixelToFrame(50.0), 1500);
    EXPECT_EQ(in.pixelToFrame(0.05), 1001);   // 1000.5 rounds up
    // The mapping itself gives 1000 - 5000 = -4000 here, and the result is held at frame 0.
    EXPECT_EQ(in.pixelToFrame(-500.0), 0);
}

TEST(WaveInputBase, CopyRangeAndSettleTakesTheRangeAndTheGivenWidth)
{
    WaveViewModelInputBase source;
    source.setVisibleFrames(FrameRange(100, 900));
    // Written straight to the field, because the setter would cap it by the pixel width, which is
    // not set here.
    source.usableWidth = 640;
    WaveViewModelInputBase target;
    WaveViewModelInputBase::copyRangeAndSettle(target, source, 320);
    EXPECT_EQ(target.visibleFrames, FrameRange(100, 900));
    // The target takes the width passed in and not the source's 640, so views of different widths
    // can show the same frames. It ends up settled although the source still has a change pending.
    EXPECT_EQ(target.usableWidth, 320);
    EXPECT_EQ(target.updateLevel, 4);
}
