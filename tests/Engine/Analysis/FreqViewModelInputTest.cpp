/*
 * Exercises the state behind a spectrogram or single-spectrum view: which columns are requested
 * and shown, the hop in frames per column, and how urgently views must redraw. A range change is
 * first a request in requestedColumns and becomes visibleColumns on commit, while updateLevel
 * records the pending work, from 7 for none down to 0 for the most. The tests start mostly from a
 * settled model built by makeSpectrogram, so a level other than 7 afterwards comes from the call
 * under test. They cover playback following, scrolling, zooming, cursor mapping, merging by
 * assignment and switching the display mode.
 */
#include "Analysis/FreqViewModelInput.h"
#include "Analysis/AnalyzerDisplayMode.h"
#include <gtest/gtest.h>
#include <cmath>

namespace {

constexpr double inputSecondsPerFrame = 1.0 / 44100.0;

// A spectrogram view of width columns at the given hop and window over a
// sound of totalFrames frames, showing columns {0, width}, nothing pending.
FreqViewModelInput makeSpectrogram(int32_t width, int32_t hop, int32_t window, int32_t totalFrames,
                                   bool pageWise = false)
{
    // The setters lower updateLevel as they go, so clearPendingChanges has to come last. The width
    // and hop are set before the column request because the file's column count and the scroll
    // mode depend on them.
    FreqViewModelInput model;
    model.setSecondsPerFrame(inputSecondsPerFrame);
    model.setWindow(window, window / 2);
    model.setTotalFrames(totalFrames);
    model.setDisplayMode(2, 0);
    model.setWidth(width);
    model.setHopSize(hop);
    model.setScrollType(pageWise);
    model.requestColumnRange(FrameRange(0, width));
    model.commitRequestedRange();
    model.clearPendingChanges();
    return model;
}

// Shows columns on the model (request and commit), nothing pending.
void showColumns(FreqViewModelInput& model, const FrameRange& columns)
{
    // Writing the field directly skips the clamping of requestColumnRange, so a test can show a
    // range the request call would alter. The commit then makes it the visible range.
    model.requestedColumns = columns;
    model.commitRequestedRange();
    model.clearPendingChanges();
}

TEST(FreqViewModelInputTest, StartsAsASynchronisedSpectrumWithEverythingPending)
{
    // Level 0 with both flags set means the first pass has to build everything. The -1 values
    // stand for no cursor.
    const FreqViewModelInput model;
    EXPECT_EQ(model.displayMode, &AnalyzerDisplayModes::DisplaySpectrum::instance());
    EXPECT_TRUE(model.isSynchronized());
    EXPECT_EQ(model.updateLevel, 0);
    EXPECT_TRUE(model.settingsChanged);
    EXPECT_TRUE(model.columnsInvalid);
    EXPECT_EQ(model.columnCount, 500);
    EXPECT_EQ(model.cursorFrame, -1);
    EXPECT_EQ(model.cursorPixel, -1);
    EXPECT_EQ(model.ltasColumns, 1);
}

TEST(FreqViewModelInputTest, WidthIsNeverNegativeAndAnUnchangedWidthChangesNothing)
{
    FreqViewModelInput model = makeSpectrogram(600, 512, 2048, 1000000);
    model.setWidth(-5);
    // The negative width is stored as 0, so the later -1 clamps to the same value and counts as no
    // change: the level stays at 7.
    EXPECT_EQ(model.width, 0);
    EXPECT_EQ(model.updateLevel, 1);
    EXPECT_TRUE(model.settingsChanged);

    model.clearPendingChanges();
    model.setWidth(-1);  // still 0
    EXPECT_EQ(model.updateLevel, 7);
    EXPECT_FALSE(model.settingsChanged);

    // Nothing visible to refit while the width is 0.
    const FrameRange before = model.requestedColumns;
    model.setVisibleTimeRange(FrameRange(1000, 5000));
    EXPECT_EQ(model.requestedColumns, before);
    EXPECT_EQ(model.visibleTimeEnd, 0.0);
}

TEST(FreqViewModelInputTest, PageWiseScrollingGivesWayToContinuousWhenFewWindowsFit)
{
    // The number of windows on screen is width * hop / window. Hop 41 gives 600 * 41 / 2048 =
    // 12.01 and still turns pages, hop 40 gives 11.72 and scrolls, so the switch lies between the
    // two.
    struct Case
    {
        int32_t hop;
        bool pageWise;
        bool continuous;
    } cases[] = {
        {512, true, false},  // 150 windows on screen: pages turn
        {32, true, true},    // 9 windows: scrolling whatever the setting
        {512, false, true},
        {32, false, true},
        {41, true, false},   // 12.01 windows: pages still
        {40, true, true},    // 11.7 windows
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hop);
        // Set through the scroll type and again through the hop.
        FreqViewModelInput model = makeSpectrogram(600, c.hop, 2048, 1000000, c.pageWise);
        EXPECT_EQ(model.scrollContinuously, c.continuous);
        // The detour makes the mode be worked out again. For the small hops with pages set, hop
        // 512 shows 150 windows and returns to pages, so coming back must switch to scrolling once
        // more. For hop 512 the detour through 256 still shows 75 windows.
        model.setHopSize(c.hop == 512 ? 256 : 512);
        model.setHopSize(c.hop);
        EXPECT_EQ(model.scrollContinuously, c.continuous);
    }
}

TEST(FreqViewModelInputTest, FollowingTurnsPagesOrScrollsAsTheZoomAllows)
{
    // Page-wise at hop 512: leaving the view turns to the page that holds
    // the position.
    FreqViewModelInput paged = makeSpectrogram(600, 512, 2048, 10000000, true);
    // Column 100 lies inside {0, 600}, so neither the request nor the level changes. Ten frames
    // into column 600 the position has left the view, and the page starting at 600 is requested
    // together with its visible time.
    paged.followPlaybackPosition(100 * 512);
    EXPECT_EQ(paged.requestedColumns, FrameRange(0, 600));
    EXPECT_EQ(paged.updateLevel, 7);
    paged.followPlaybackPosition(600 * 512 + 10);
    EXPECT_EQ(paged.requestedColumns, FrameRange(600, 1200));
    EXPECT_EQ(paged.updateLevel, 2);
    EXPECT_EQ(paged.centredState, 0);
    EXPECT_DOUBLE_EQ(paged.visibleTimeStart, 600 * 512 * inputSecondsPerFrame);
    EXPECT_DOUBLE_EQ(paged.visibleTimeEnd, 1200 * 512 * inputSecondsPerFrame);

    // The same setting zoomed in to hop 32 scrolls: the position is centred.
    FreqViewModelInput scrolled = makeSpectrogram(600, 32, 2048, 10000000, true);
    // Frame 19216 is column 600 plus 16 of 32 frames. Centring puts column 600 at offset 300,
    // which gives {300, 900}, and the remaining half column is kept in columnFraction.
    scrolled.followPlaybackPosition(600 * 32 + 16);
    EXPECT_EQ(scrolled.requestedColumns, FrameRange(300, 900));
    EXPECT_EQ(scrolled.centredState, 1);
    EXPECT_FLOAT_EQ(scrolled.columnFraction, 0.5f);
}

TEST(FreqViewModelInputTest, FollowingCatchesUpCentresAndLeavesTheLeftHalfAlone)
{
    // Continuous, 600 columns of 32 frames from column `start`; half = 300.
    struct Case
    {
        const char* what;
        int32_t start;
        int32_t lastColumn;  // where the previous call left the position
        int32_t column;      // the position now
        int32_t centred;     // centredState before
        FrameRange request;
        int32_t centredAfter;
    } cases[] = {
        {"advancing 4 from 1 right of the middle shifts by 5", 0, 301, 305, 0, {5, 605}, 1},
        {"farther right it runs faster", 0, 400, 404, 0, {8, 608}, 0},
        {"one column far right", 0, 500, 501, 0, {3, 603}, 0},
        {"crossing the middle centres", 0, 298, 302, 0, {2, 602}, 1},
        {"landing on the middle centres", 1000, 1350, 1300, 0, {1000, 1600}, 1},
        {"left half: nothing moves", 0, 100, 150, 0, {0, 600}, 0},
        {"held in the middle it stays centred", 1000, 1290, 1295, 1, {995, 1595}, 1},
        {"a jump past the view centres at once", 0, 700, 900, 0, {600, 1200}, 1},
        {"a jump before the view stops at the start", 1000, 1400, 100, 0, {0, 600}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FreqViewModelInput model = makeSpectrogram(600, 32, 2048, 10000000);
        showColumns(model, FrameRange(c.start, c.start + 600));
        // Sets the previous position that the next call measures its advance from. It must not
        // disturb the request or the level, since the cases without movement still expect 7.
        model.setReticuleFrame(c.lastColumn * 32);
        ASSERT_EQ(model.lastFollowFrame, c.lastColumn * 32);
        // Set after the reticule so that the case's own starting state is what
        // followPlaybackPosition sees.
        model.centredState = c.centred;
        model.followPlaybackPosition(c.column * 32);
        EXPECT_EQ(model.requestedColumns, c.request);
        EXPECT_EQ(model.centredState, c.centredAfter);
        EXPECT_EQ(model.lastFollowFrame, c.column * 32);
        // Landing on the middle sets centredState but leaves the request as it was, so the views
        // have nothing to redraw and the level stays at 7.
        EXPECT_EQ(model.updateLevel, c.request == FrameRange(c.start, c.start + 600) ? 7 : 2);
    }
}

TEST(FreqViewModelInputTest, FollowingStaysInsideALongSelectionAndTheSound)
{
    // Centring column 1950 would ask for {1650, 2250}; the selection ends at 2000, so the view is
    // pushed back to {1400, 2000}. Column 950 would give {650, 1250} and is held at the selection
    // start, 900. In the last case the analysis ends at (20000 + 1024 - 2016) / 32 = column 594,
    // already inside the view. The position is then off the middle, hence centredState 0
    // throughout.
    struct Case
    {
        const char* what;
        int32_t totalFrames;
        FrameRange selectionColumns;
        FrameRange shown;
        int32_t lastColumn;
        int32_t column;
        FrameRange request;
    } cases[] = {
        {"selection end holds the view", 10000000, {900, 2000}, {1000, 1600}, 1940, 1950, {1400, 2000}},
        {"selection start holds the view", 10000000, {900, 2000}, {1500, 2100}, 960, 950, {900, 1500}},
        // Analysis end (32992 + 1024 - 2016) / 32 = column 1000.
        {"the end of the sound holds the view", 32992, {0, 0}, {0, 600}, 100, 950, {400, 1000}},
        // The view already reaches the end of the sound: nothing moves.
        {"at the end the position runs out", 20000, {0, 0}, {0, 600}, 100, 500, {0, 600}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FreqViewModelInput model = makeSpectrogram(600, 32, 2048, c.totalFrames);
        // The cases with {0, 0} pass an empty selection, so only the end of the sound limits them.
        model.setSelection(FrameRange(c.selectionColumns.start * 32, c.selectionColumns.end * 32));
        showColumns(model, c.shown);
        model.setReticuleFrame(c.lastColumn * 32);
        model.followPlaybackPosition(c.column * 32);
        EXPECT_EQ(model.requestedColumns, c.request);
        EXPECT_EQ(model.centredState, 0);
    }
}

TEST(FreqViewModelInputTest, ASelectionInsideTheViewPagesEvenWhileScrolling)
{
    // The selection of 100 columns fits wholly in the 600 shown, so the view can stay still while
    // the position moves. Centring column 450 would have asked for {150, 750}. The centred state
    // is dropped as well.
    FreqViewModelInput model = makeSpectrogram(600, 32, 2048, 10000000);
    model.setSelection(FrameRange(100 * 32, 200 * 32));
    model.centredState = 1;
    model.followPlaybackPosition(450 * 32);  // right of the middle: would scroll
    EXPECT_EQ(model.requestedColumns, FrameRange(0, 600));
    EXPECT_EQ(model.centredState, 0);
}

TEST(FreqViewModelInputTest, ScrollingMovesATenthOfTheViewAndCommits)
{
    // One step is a tenth of the visible columns, not of the pixel width, rounded to a whole
    // column. It is then multiplied by the step count and truncated: 60 * -0.99 = -59.4 becomes
    // -59, so 100 goes to 41.
    struct Case
    {
        int32_t start;
        int32_t columns;
        double steps;
        int32_t newStart;
    } cases[] = {
        {100, 5, 1, 101},      // a tenth rounds to 1
        {100, 600, 1, 160},
        {1000, 600, -1, 940},
        {100, 15, 1, 102},     // 1.5 rounds up to 2
        {100, 14, 1, 101},
        {100, 600, 0.5, 130},
        {100, 600, 1.5, 190},
        {100, 600, -0.99, 41}, // 59.4 truncates toward zero
        {10, 600, -1, 0},      // not before the start; the length stays
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.columns << " columns, " << c.steps << " steps");
        FreqViewModelInput model = makeSpectrogram(600, 32, 2048, 10000000);
        showColumns(model, FrameRange(c.start, c.start + c.columns));
        model.scrollBy(c.steps);
        EXPECT_EQ(model.visibleColumns, FrameRange(c.newStart, c.newStart + c.columns));
        // scrollBy commits its own request, yet level 2 stays pending because the views still have
        // to draw the new range.
        EXPECT_FALSE(model.hasPendingRangeChange());
        EXPECT_EQ(model.committedHop, 32);
        EXPECT_EQ(model.updateLevel, 2);
    }
}

TEST(FreqViewModelInputTest, ColumnRequestsAreClampedAtTheStartAndTheSoundsEnd)
{
    struct Case
    {
        // The start is limited by the sound's length, 100000 / 32 = 3125, and not by the analysis
        // end, which is column 3094 here. A start that is moved takes the end with it, so the
        // length of 600 survives.
        FrameRange asked;
        FrameRange kept;
        bool differs;
    } cases[] = {
        {{-50, 550}, {0, 600}, false},      // keeps its length, starts at 0
        {{5000, 5600}, {3125, 3725}, true}, // beyond the end: from the last column
        {{3000, 99999}, {3000, 99999}, true}, // the end is never cut
        {{0, 600}, {0, 600}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.asked.toString().toStdString());
        FreqViewModelInput model = makeSpectrogram(600, 32, 2048, 100000);  // 100000 / 32 = 3125
        // The result tells whether the clamped range differs from the request already held. {-50,
        // 550} becomes {0, 600}, which the model has, so it returns false and the level stays at
        // 7.
        EXPECT_EQ(model.requestColumnRange(c.asked), c.differs);
        EXPECT_EQ(model.requestedColumns, c.kept);
        EXPECT_EQ(model.updateLevel, c.differs ? 2 : 7);
    }
}

TEST(FreqViewModelInputTest, AssignmentMergesThePendingState)
{
    struct Case
    {
        int32_t levelTo, levelFrom;
        bool settingsTo, settingsFrom, invalidTo, invalidFrom;
        int32_t level;
    } cases[] = {
        {5, 2, false, false, false, false, 2},
        {2, 5, false, false, false, false, 2},
        {7, 7, true, false, false, true, 7},
        {0, 7, false, true, true, false, 0},
    };
    for (const Case& c : cases) {
        // The target starts with pending work of its own, which the assignment must not lose: the
        // lower level wins and each flag is set if either side had it. Replacing level 2 by 5
        // would drop a redraw that is still owed.
        FreqViewModelInput worker;
        worker.updateLevel = c.levelTo;
        worker.settingsChanged = c.settingsTo;
        worker.columnsInvalid = c.invalidTo;
        worker.pitchWindowFrames = 7;
        // This maps frame 100 to pixel 10. The source shows columns {40, 640} and has its own
        // mapping, so the check after the assignment tells the two apart.
        worker.frameToPixel.set(0, 100, 0, 10);
        FreqViewModelInput live = makeSpectrogram(600, 32, 2048, 100000);
        showColumns(live, FrameRange(40, 640));
        live.updateLevel = c.levelFrom;
        live.settingsChanged = c.settingsFrom;
        live.columnsInvalid = c.invalidFrom;
        live.pitchWindowFrames = 99;

        worker = live;
        EXPECT_EQ(worker.updateLevel, c.level);
        EXPECT_EQ(worker.settingsChanged, c.settingsTo || c.settingsFrom);
        EXPECT_EQ(worker.columnsInvalid, c.invalidTo || c.invalidFrom);
        // The worker's own mapping and pitch window stay; the rest is copied.
        EXPECT_EQ(worker.pitchWindowFrames, 7);
        EXPECT_DOUBLE_EQ(worker.frameToPixel.map(100), 10.0);
        EXPECT_EQ(worker.visibleColumns, FrameRange(40, 640));
        EXPECT_EQ(worker.hopSize, 32);
        EXPECT_EQ(worker.displayMode, live.displayMode);
    }
    // A plain copy is a whole copy.
    FreqViewModelInput live;
    live.pitchWindowFrames = 99;
    // Copy construction does not merge or keep anything back, unlike assignment, so it also takes
    // over the pitch window.
    const FreqViewModelInput copy(live);
    EXPECT_EQ(copy.pitchWindowFrames, 99);
}

TEST(FreqViewModelInputTest, UpdateLevelsOnlyGoDown)
{
    FreqViewModelInput model = makeSpectrogram(600, 32, 2048, 100000);
    model.setCursorFrame(100);
    EXPECT_EQ(model.updateLevel, 5);
    // A higher number asks for less work, so invalidate(6) cannot weaken the pending 5. Only
    // clearPendingChanges brings the level back up to 7.
    model.invalidate(6);
    EXPECT_EQ(model.updateLevel, 5);
    model.setIntensityRange(-10.0, 80.0);
    EXPECT_EQ(model.updateLevel, 1);
    model.setTotalFrames(200000);
    EXPECT_EQ(model.updateLevel, 1);
    model.setHopSize(64);
    EXPECT_EQ(model.updateLevel, 0);
    model.clearPendingChanges();
    model.setIntensityRange(-10.0, 80.0);  // unchanged
    EXPECT_EQ(model.updateLevel, 7);
    EXPECT_FALSE(model.settingsChanged);
}

TEST(FreqViewModelInputTest, FileColumnsFollowTheAnalysisEnd)
{
    struct Case
    {
        // The end is totalFrames + window / 2 - (window - hop), the last term counting only while
        // the hop is below the window. For hop 512 that is 99488, or 194 whole columns. For 100
        // frames it would be -892 and is held at 0.
        int32_t totalFrames, hop, window;
        int32_t endFrame;
    } cases[] = {
        {100000, 512, 2048, 100000 + 1024 - 1536},
        {100000, 4096, 2048, 100000 + 1024},  // hop at least the window
        {100, 32, 2048, 0},                   // not below 0
    };
    for (const Case& c : cases) {
        FreqViewModelInput model = makeSpectrogram(600, c.hop, c.window, c.totalFrames);
        EXPECT_EQ(model.getAnalysisEndFrame(), c.endFrame);
        EXPECT_EQ(model.fileColumns, FrameRange(0, c.endFrame / c.hop));
    }
    FreqViewModelInput model = makeSpectrogram(600, 32, 2048, 100000);
    model.resetForNewFile();
    EXPECT_EQ(model.totalFrames, 0);
    EXPECT_EQ(model.fileColumns, FrameRange(0, 0));
    EXPECT_TRUE(model.columnsInvalid);
    EXPECT_EQ(model.updateLevel, 0);
}

TEST(FreqViewModelInputTest, CursorMapsBetweenFramesAndPixels)
{
    FreqViewModelInput model = makeSpectrogram(600, 32, 2048, 100000);
    showColumns(model, FrameRange(100, 700));  // frames 3200..22400 on 600 pixels
    struct Case
    {
        // One pixel covers 32 frames. Frame 3216 is pixel 0.5 and rounds up to 1, while 3215 still
        // gives 0. Frames past the view stop at 600, the pixel just after the last; frames before
        // it give -1, the same as no cursor. The frame itself is stored unchanged.
        int32_t frame, pixel;
    } frames[] = {{3200, 0}, {3216, 1}, {3215, 0}, {22400, 600}, {50000, 600}, {-1, -1}, {0, -1}};
    for (const Case& c : frames) {
        model.setCursorFrame(c.frame);
        EXPECT_EQ(model.cursorPixel, c.pixel) << c.frame;
        EXPECT_EQ(model.cursorFrame, c.frame);
    }
    // Pixels are not limited to the width: 5000 would be frame 163200 and is cut to the sound's
    // 100000 frames. Pixel -1 means no cursor and gives frame -1, while pixelToFrame itself turns
    // far negative pixels into frame 0.
    Case pixels[] = {{3200, 0}, {3232, 1}, {22400, 600}, {-1, -1}, {100000, 5000}};
    for (const Case& c : pixels) {
        model.setCursorPixel(c.pixel);
        EXPECT_EQ(model.cursorFrame, c.frame) << c.pixel;
    }
    EXPECT_EQ(model.pixelToFrame(-1000), 0);
    EXPECT_EQ(model.updateLevel, 5);
}

TEST(FreqViewModelInputTest, AnEmptyViewMapsWithoutInfiniteFactors)
{
    FreqViewModelInput model = makeSpectrogram(600, 32, 2048, 100000);
    showColumns(model, FrameRange(10, 10));
    model.setCursorFrame(5000);
    // With no frames between its ends the view has no scale, so the cursor falls on the middle
    // pixel, 600 / 2. The inverse must stay finite too, or later frame positions would become
    // infinite or NaN.
    EXPECT_EQ(model.cursorPixel, 300);
    EXPECT_TRUE(std::isfinite(model.frameToPixel.unmap(7.0)));
}

TEST(FreqViewModelInputTest, PagesAreWholeViewsOfFrames)
{
    FreqViewModelInput model = makeSpectrogram(600, 32, 2048, 100000);  // 19200 frames a page
    struct Case
    {
        // Pages lie on multiples of 19200 and the page number is rounded down, so frame -1 belongs
        // to {-19200, 0}. Division truncating toward zero would put it on page 0.
        int32_t frame;
        FrameRange page, next;
    } cases[] = {
        {0, {0, 19200}, {19200, 38400}},
        {19199, {0, 19200}, {19200, 38400}},
        {20000, {19200, 38400}, {38400, 57600}},
        {-1, {-19200, 0}, {0, 19200}},
    };
    for (const Case& c : cases) {
        FrameRange page, next;
        model.getPageRangeAt(c.frame, page, next);
        EXPECT_EQ(page, c.page) << c.frame;
        EXPECT_EQ(next, c.next) << c.frame;
    }
    EXPECT_EQ(model.snapFrameToHop(47), 32);
    EXPECT_EQ(model.snapFrameToHop(48), 64);  // halves go up
}

TEST(FreqViewModelInputTest, RefittingChoosesAHopThatCoversTheVisibleTime)
{
    struct Case
    {
        // The hop is the span divided by the width, rounded up and at least 1: 100000 / 600 gives
        // 167, and the start 1000 / 167 falls in column 5. In the second case hop 10 would cover
        // only frames 0 to 100, short of 109, whereas hop 11 reaches 110.
        int32_t width;
        FrameRange frames;
        int32_t hop;
        FrameRange request;
    } cases[] = {
        {600, {1000, 101000}, 167, {5, 605}},
        {10, {9, 109}, 11, {0, 10}},  // the first column starts 9 frames early: one more frame a column
        {600, {0, 100}, 1, {0, 600}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frames.toString().toStdString());
        FreqViewModelInput model = makeSpectrogram(c.width, 512, 2048, 1000000);
        model.setVisibleTimeFromFrames(c.frames);
        model.refitToVisibleTime();
        EXPECT_EQ(model.hopSize, c.hop);
        EXPECT_EQ(model.requestedColumns, c.request);

        // setVisibleTimeRange must give the same result as setting the time and refitting in two
        // calls.
        FreqViewModelInput direct = makeSpectrogram(c.width, 512, 2048, 1000000);
        direct.setVisibleTimeRange(c.frames);
        EXPECT_EQ(direct.hopSize, c.hop);
        EXPECT_EQ(direct.requestedColumns, c.request);
    }
}

TEST(FreqViewModelInputTest, ZoomingChoosesHopAndSpanForTheFrames)
{
    FreqViewModelInput model = makeSpectrogram(100, 512, 2048, 1000000);
    // 1000 frames on 100 pixels need hop 10. The return value is the first frame after snapping,
    // so 1015 later yields 1020 (column 101.5 rounds up to 102).
    EXPECT_EQ(model.zoomToFrameRange(FrameRange(1000, 2000)), 1000);
    EXPECT_EQ(model.hopSize, 10);
    EXPECT_EQ(model.requestedColumns, FrameRange(100, 200));
    EXPECT_DOUBLE_EQ(model.visibleTimeStart, 1000 * inputSecondsPerFrame);
    EXPECT_DOUBLE_EQ(model.visibleTimeEnd, 2000 * inputSecondsPerFrame);

    // The start snaps to the nearest column of the new hop.
    EXPECT_EQ(model.zoomToFrameRange(FrameRange(1015, 2015)), 1020);
    EXPECT_EQ(model.requestedColumns, FrameRange(102, 202));

    model.zoomAroundFrame(50000, 2500);  // 5000 frames: hop 50
    EXPECT_EQ(model.hopSize, 50);
    EXPECT_EQ(model.requestedColumns, FrameRange(950, 1050));

    // Halving 5000 frames around 50000 gives 48750 to 51250, which is hop 25 from column 1950.
    // Each step here builds on the range the previous call chose; the test commits nothing in
    // between.
    model.zoomInAt(50000);  // half of 5000
    EXPECT_EQ(model.hopSize, 25);
    EXPECT_EQ(model.requestedColumns, FrameRange(1950, 2050));
    model.zoomOutAt(50000);
    EXPECT_EQ(model.hopSize, 50);
    // Centring moves the view without touching the hop: half of the 5000 frames before 60000 is
    // 57500, or column 1150.
    model.centreOnFrame(60000);
    EXPECT_EQ(model.hopSize, 50);
    EXPECT_EQ(model.requestedColumns, FrameRange(1150, 1250));
}

TEST(FreqViewModelInputTest, ZoomingOutStopsOnceTheWholeSoundIsVisible)
{
    FreqViewModelInput model = makeSpectrogram(100, 512, 2048, 40000);  // 51200 frames visible
    const FrameRange before = model.requestedColumns;
    model.zoomOutAt(20000);
    EXPECT_EQ(model.hopSize, 512);
    EXPECT_EQ(model.requestedColumns, before);
}

TEST(FreqViewModelInputTest, FollowingARecordingLeavesTheSoundsLengthAlone)
{
    FreqViewModelInput model = makeSpectrogram(600, 32, 2048, 100000);
    const FrameRange fileColumns = model.fileColumns;
    RecordingProgress progress;
    progress.frameCount = 50000;
    // This is one past the analysis end of the frames recorded so far, 49008 + 1. The columns
    // available are therefore (expected - 1) / 32 = 1531.
    const int32_t expected = 50000 + 1024 - 2016 + 1;
    EXPECT_EQ(model.followSource(progress), expected);
    EXPECT_EQ(model.lastFollowFrame, expected);
    EXPECT_EQ(model.totalFrames, 100000);
    EXPECT_EQ(model.fileColumns, fileColumns);
    // The growing extent is kept apart in pendingFileColumns, so totalFrames and fileColumns still
    // describe the sound that is loaded.
    EXPECT_EQ(model.pendingFileColumns, FrameRange(0, (expected - 1) / 32));
    EXPECT_EQ(model.followedSource, &progress);
    EXPECT_EQ(model.updateLevel, 2);  // the file extent changed for the followed part
    model.commitRequestedRange();
    // The model holds the address of progress until the commit clears it, so the object has to
    // outlive that step.
    EXPECT_EQ(model.followedSource, nullptr);
}

TEST(FreqViewModelInputTest, AFrozenRangeIgnoresThePosition)
{
    FreqViewModelInput model = makeSpectrogram(600, 32, 2048, 10000000);
    model.freezeRange();
    EXPECT_FALSE(model.isSynchronized());
    // Set by hand to show that syncing a frozen range clears a leftover centred state while the
    // request stays put.
    model.centredState = 1;
    model.syncReticule(900 * 32);
    model.syncReticuleOnUpdate(900 * 32);
    EXPECT_EQ(model.requestedColumns, FrameRange(0, 600));
    EXPECT_EQ(model.centredState, 0);

    // Mode 0 follows the position and mode 1 does not. Once following is on again, column 900 is
    // centred as {600, 1200}.
    model.setReticuleSyncMode(0);
    EXPECT_TRUE(model.isSynchronized());
    model.syncReticuleOnUpdate(900 * 32);
    EXPECT_EQ(model.requestedColumns, FrameRange(600, 1200));
    model.setReticuleSyncMode(1);
    EXPECT_FALSE(model.isSynchronized());
}

TEST(FreqViewModelInputTest, TheSpectrumShowsOneColumnAndGivesBackTheTimeSpan)
{
    FreqViewModelInput model = makeSpectrogram(600, 512, 2048, 10000000);
    model.freezeRange();
    model.setVisibleTimeRange(FrameRange(44100, 88200));
    model.commitRequestedRange();
    EXPECT_FALSE(model.setDisplayMode(2, 0));  // already the spectrogram

    EXPECT_TRUE(model.setDisplayMode(1, 0));
    // The spectrum uses a hop of one full window, so its single column spans 2048 frames. Frame
    // 44100 / 2048 falls in column 21.
    EXPECT_EQ(model.hopSize, 2048);
    EXPECT_EQ(model.columnCount, 1);
    EXPECT_EQ(model.visibleColumns, FrameRange(21, 22));  // the visible start, frame 44100
    EXPECT_TRUE(model.columnsInvalid);
    EXPECT_EQ(model.getVisibleFrameSpan(), 2048);

    // The spectrum moves far away; back in the spectrogram the old span is
    // centred on it.
    model.setVisibleTimeFromFrames(FrameRange(500000, 502048));
    EXPECT_TRUE(model.setDisplayMode(2, 0));
    EXPECT_EQ(model.columnCount, 600);
    // The remembered span is the 44100 frames asked for, not the 44400 that 600 columns of hop 74
    // cover. Centred on 501024, the middle of the spectrum, it runs from 478974 to 523074, and
    // 478974 / 74 gives column 6472.
    EXPECT_EQ(model.hopSize, 74);
    EXPECT_EQ(model.visibleColumns, FrameRange(6472, 7072));
    EXPECT_NEAR(model.visibleTimeStart / inputSecondsPerFrame, 478974, 1e-6);
    EXPECT_NEAR(model.visibleTimeEnd / inputSecondsPerFrame, 523074, 1e-6);
}

TEST(FreqViewModelInputTest, TheSpectrumAveragesOverWholeColumns)
{
    FreqViewModelInput model = makeSpectrogram(600, 512, 2048, 10000000);
    model.setLtasDuration(1.0f);
    // One second is 44100 frames, and the division drops the remainder: 86 columns at hop 512.
    // Changing the hop must work the count out again, giving 43 at 1024, or the average would
    // cover twice the time.
    EXPECT_EQ(model.ltasColumns, 44100 / 512);
    model.setHopSize(1024);
    EXPECT_EQ(model.ltasColumns, 44100 / 1024);
}

} // namespace
