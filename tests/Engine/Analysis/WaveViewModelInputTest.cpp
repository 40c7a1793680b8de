/*
 * Checks how two linked wave view models and the frequency view model they share pass cursor,
 * selection, zoom and length changes to one another. The fixture brings the three into a known,
 * settled state; the tests then make calls on wave and compare ranges and update levels. Levels
 * count downwards: a smaller number is a bigger pending update, and settled wave models stand at
 * 4, the frequency model at 7. Tests therefore settle the models between steps whose levels they
 * need to tell apart.
 */
#include "Analysis/WaveViewModelInput.h"
#include "Analysis/FreqViewModelInput.h"
#include <gtest/gtest.h>

namespace {

// The two wave inputs of a session window around one frequency model. The
// frequency views show a spectrogram of 100 columns of 10 frames, frames
// 1000..2000 of a 100000-frame sound; nothing is pending anywhere.
class WaveInputTest : public ::testing::Test
{
protected:
    // The column count is set before the zoom because the hop follows from both: 1000 frames over
    // 100 columns give 10 frames a column, so frames 1000..2000 become columns 100..200. The zoom
    // is first a request, which the commit turns into the visible range.
    void SetUp() override
    {
        freq.setSecondsPerFrame(1.0 / 44100.0);
        freq.setTotalFrames(100000);
        freq.setWidth(100);
        freq.setDisplayMode(2, 0);
        freq.zoomToFrameRange(FrameRange(1000, 2000));
        freq.commitRequestedRange();
        wave.setLinked(&linked);
        wave.setSampleRate(44100.0);
        // Settling comes last, so that the levels raised by the setters above are not taken for
        // the effect of the call under test.
        settleAll();
        ASSERT_EQ(freq.hopSize, 10);
        ASSERT_EQ(freq.getVisibleFrames(), FrameRange(1000, 2000));
        ASSERT_EQ(freq.requestedColumns, FrameRange(100, 200));
    }

    void settleAll()
    {
        freq.clearPendingChanges();
        wave.settle();
        linked.settle();
    }

    FreqViewModelInput freq;
    // Members are constructed in this order. freq comes first because both wave models take its
    // address; wave cannot be given linked yet, so SetUp closes the link in that direction.
    WaveViewModelInput wave{&freq, nullptr};
    WaveViewModelInput linked{&freq, &wave};
};

} // namespace

TEST_F(WaveInputTest, StartsWithoutCursorSelectionOrFixedLength)
{
    // A separate model shows the constructor's own values, since SetUp has already given wave a
    // rate and a partner.
    const WaveViewModelInput fresh(&freq, nullptr);
    EXPECT_EQ(fresh.getCursorFrame(), -1);
    EXPECT_EQ(fresh.committedCursor, -1);
    EXPECT_EQ(fresh.getSelection(), FrameRange(0, 0));
    EXPECT_EQ(fresh.committedSelection, FrameRange(0, 0));
    EXPECT_DOUBLE_EQ(fresh.secondsPerFrame, 0.1);
    EXPECT_EQ(fresh.fixedVisibleSeconds, 0);
    EXPECT_EQ(fresh.followedSource, nullptr);
    EXPECT_EQ(fresh.visibleFrames, FrameRange(0, 0));
    EXPECT_EQ(fresh.hasScaleMargins, 0);
    EXPECT_EQ(fresh.roundFramesPerColumn, 1);
    EXPECT_EQ(fresh.dragging, 0);
    EXPECT_EQ(fresh.getLinked(), nullptr);
    EXPECT_EQ(linked.getLinked(), &wave);
}

TEST_F(WaveInputTest, SampleRateReachesTheFrequencyModelAndBadRatesAreIgnored)
{
    wave.setSampleRate(48000.0);
    EXPECT_DOUBLE_EQ(wave.secondsPerFrame, 1.0 / 48000.0);
    EXPECT_DOUBLE_EQ(freq.getSecondsPerFrame(), 1.0 / 48000.0);
    // A rate of zero has no frame duration and a negative one would reverse time, so both models
    // must keep the 1/48000 of the last valid call.
    for (double bad : {0.0, -44100.0}) {
        wave.setSampleRate(bad);
        EXPECT_DOUBLE_EQ(wave.secondsPerFrame, 1.0 / 48000.0);
        EXPECT_DOUBLE_EQ(freq.getSecondsPerFrame(), 1.0 / 48000.0);
    }
}

TEST_F(WaveInputTest, MovingTheCursorInvalidatesAllThreeModels)
{
    wave.setCursorFrame(5000);
    EXPECT_EQ(wave.getCursorFrame(), 5000);
    EXPECT_EQ(wave.updateLevel, 3);
    EXPECT_EQ(linked.updateLevel, 3);
    EXPECT_EQ(freq.updateLevel, 4);

    settleAll();
    // The same frame again is no change: all three models stay at their settled levels.
    wave.setCursorFrame(5000);
    EXPECT_EQ(wave.updateLevel, 4);
    EXPECT_EQ(linked.updateLevel, 4);
    EXPECT_EQ(freq.updateLevel, 7);
}

// The frequency view keeps its span and moves so that the selection's start
// or end sits margin frames inside one of its edges.
TEST_F(WaveInputTest, SetSelectionScrollsTheFrequencyViewByScrollType)
{
    struct Case
    {
        const char* name;
        FrameRange selection;
        int32_t scrollType;
        int32_t margin;
        int32_t expectedStartFrame;
    };
    // The span is 1000 frames. Type -2 gives start minus margin, 5000 - 100 = 4900; type -1 gives
    // start plus margin minus span, 5000 + 100 - 1000 = 4100; type 1 gives end plus margin minus
    // span, 6000 + 100 - 1000 = 5100. Type 2 aims at end minus margin: 1200 - 800 = 400 lies
    // before the current start of 1000 and is taken, 1500 - 100 = 1400 lies after it and is not. A
    // negative result such as 50 - 100 becomes 0.
    const Case cases[] = {
        {"start near the file start stops at 0", {50, 400}, -2, 100, 0},
        {"start margin inside the left edge", {5000, 5500}, -2, 100, 4900},
        {"start margin inside the right edge", {5000, 5500}, -1, 100, 4100},
        {"start near the file start, right edge", {300, 900}, -1, 100, 0},
        {"end margin beyond the right edge", {5000, 6000}, 1, 100, 5100},
        {"end stays inside the current view", {1100, 1200}, 2, 800, 400},
        {"end never moves the view past its end", {1100, 1500}, 2, 100, 1000},
        {"not moved", {5000, 6000}, 0, 100, 1000},
        {"not one of the five", {5000, 6000}, 7, 100, 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Puts the view back to 1000..2000, from which each case's numbers are reckoned. The
        // selection is not reset by this.
        SetUp();
        wave.setSelection(c.selection, c.scrollType, c.margin);
        EXPECT_EQ(freq.requestedColumns.start * freq.hopSize, c.expectedStartFrame);
        EXPECT_EQ(freq.requestedColumns.length() * freq.hopSize, 1000) << "the span is kept";
        EXPECT_EQ(freq.selection, c.selection);
        // The second and third case share the selection 5000..5500. Without this reset the third
        // would count as unchanged and would not scroll.
        wave.setSelection(FrameRange(0, 0), 0, 0);
        settleAll();
    }
}

TEST_F(WaveInputTest, SetSelectionInvalidatesOnlyWhenTheSelectionChanges)
{
    wave.setSelection(FrameRange(1200, 1300), 0, 0);
    EXPECT_EQ(wave.getSelection(), FrameRange(1200, 1300));
    EXPECT_EQ(wave.updateLevel, 1);
    EXPECT_EQ(linked.updateLevel, 1);
    EXPECT_EQ(freq.updateLevel, 3);

    settleAll();
    // Type -2 with margin 100 would move the view to frame 1100, column 110, if the unchanged
    // selection were not caught first.
    wave.setSelection(FrameRange(1200, 1300), -2, 100);
    EXPECT_EQ(wave.updateLevel, 4);
    EXPECT_EQ(linked.updateLevel, 4);
    EXPECT_EQ(freq.updateLevel, 7);
    EXPECT_EQ(freq.requestedColumns, FrameRange(100, 200)) << "an unchanged selection scrolls nothing";
}

TEST_F(WaveInputTest, SetVisibleRangeClampedHonoursAFixedLengthAndTheFileStart)
{
    struct Case
    {
        const char* name;
        int32_t fixedSeconds;
        FrameRange requested;
        FrameRange expected;
    };
    // Ten seconds at 44100 frames a second are 441000 frames; a fixed length replaces both the
    // requested start and the requested width. Without one, -300..700 is shifted by 300 to 0..1000
    // rather than cut to 0..700.
    const Case cases[] = {
        {"plain", 0, {1000, 5000}, {1000, 5000}},
        {"negative start keeps the width", 0, {-300, 700}, {0, 1000}},
        {"fixed length, anywhere", 10, {1000, 5000}, {0, 441000}},
        {"fixed length, before the start", 10, {-300, 700}, {0, 441000}},
        {"fixed length, longer", 10, {0, 900000}, {0, 441000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The range 7..8 is no case's expected result, so a call that did nothing could not pass.
        wave.visibleFrames = FrameRange(7, 8);
        wave.settle();
        wave.fixedVisibleSeconds = c.fixedSeconds;
        wave.setVisibleRangeClamped(c.requested);
        EXPECT_EQ(wave.visibleFrames, c.expected);
        EXPECT_EQ(wave.updateLevel, 1);
    }
}

TEST_F(WaveInputTest, FollowFreqViewRangeKeepsTheRequestInSight)
{
    struct Case
    {
        const char* name;
        FrameRange requestedFrames;   // multiples of the hop of 10
        FrameRange visible;
        int32_t fixedSeconds;
        FrameRange expected;
        bool expectedResult;
    };
    // The view keeps its width of 1000 unless the request is wider. A request starting at 4500
    // pulls the start there; one ending at 6500 puts the start at 6500 - 1000 = 5500; one ending
    // at 700 would give -300, which becomes 0..1000.
    const Case cases[] = {
        {"request wider than the view is taken whole", {2000, 4000}, {5000, 6000}, 0, {2000, 4000}, true},
        {"request starts before the view", {4500, 5000}, {5000, 6000}, 0, {4500, 5500}, true},
        {"request ends after the view", {6200, 6500}, {5000, 6000}, 0, {5500, 6500}, true},
        {"request ends after a view at the start", {600, 700}, {-500, 500}, 0, {0, 1000}, true},
        {"request inside the view", {5200, 5800}, {5000, 6000}, 0, {5000, 6000}, false},
        {"fixed length", {5200, 5800}, {5000, 6000}, 10, {0, 441000}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The request is held in columns: frames 2000..4000 are columns 200..400.
        freq.requestedColumns = FrameRange(c.requestedFrames.start / 10, c.requestedFrames.end / 10);
        wave.visibleFrames = c.visible;
        wave.fixedVisibleSeconds = c.fixedSeconds;
        // A pending level can also make the result true, as the next test shows, so it is cleared
        // before the call.
        wave.settle();
        EXPECT_EQ(wave.followFreqViewRange(), c.expectedResult);
        EXPECT_EQ(wave.visibleFrames, c.expected);
    }
}

TEST_F(WaveInputTest, FollowFreqViewRangeReportsAPendingBiggerUpdate)
{
    // Columns 520..580 are frames 5200..5800, inside the view, so the range itself gives no reason
    // to return true. A pending level 1 does, a pending level 2 does not.
    freq.requestedColumns = FrameRange(520, 580);
    wave.visibleFrames = FrameRange(5000, 6000);
    wave.settle();
    wave.invalidate(1);
    EXPECT_TRUE(wave.followFreqViewRange());
    wave.settle();
    wave.invalidate(2);
    EXPECT_FALSE(wave.followFreqViewRange());
}

// With the 512-frame window and hop 10 the analysis ends 246 frames before
// the sound's end, so the position after it is frames - 245.
TEST_F(WaveInputTest, GrowToFileLengthExtendsTheViewOnlyWhenTheEndComesIntoReach)
{
    struct Case
    {
        const char* name;
        FrameRange visible;
        int32_t fixedSeconds;
        int32_t frames;
        FrameRange expected;
    };
    // The view grows by the larger of a fifth of its width and 100 columns of 10 frames: 10000
    // gains 2000, while 4000 gains 1000 because a fifth is just 800. In the fourth case the sound
    // ends inside the view, but the fixture's request up to frame 2000 passes its end at 1500, so
    // it grows to 2500.
    const Case cases[] = {
        {"end well inside the view", {0, 50000}, 0, 20000, {0, 50000}},
        {"end reached: grows by a fifth", {0, 10000}, 0, 20000, {0, 12000}},
        {"end reached: grows by a screen of columns", {0, 4000}, 0, 6000, {0, 5000}},
        {"request reaches beyond the view", {0, 1500}, 0, 1000, {0, 2500}},
        {"fixed length", {0, 10000}, 10, 20000, {0, 441000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        wave.visibleFrames = c.visible;
        wave.fixedVisibleSeconds = c.fixedSeconds;
        // This object lives for one iteration, so wave must have dropped its pointer to it by the
        // end of the call.
        RecordingProgress progress;
        wave.followedSource = &progress;
        settleAll();
        wave.growToFileLength(c.frames, false);
        EXPECT_EQ(wave.visibleFrames, c.expected);
        EXPECT_EQ(freq.totalFrames, c.frames);
        EXPECT_EQ(wave.followedSource, nullptr);
        EXPECT_EQ(wave.updateLevel, 1);
        EXPECT_EQ(linked.updateLevel, 1);
        EXPECT_EQ(wave.getCursorFrame(), -1) << "the cursor stays without moveCursor";
    }
}

TEST_F(WaveInputTest, GrowToFileLengthMovesTheCursorToTheEndWhenAsked)
{
    wave.visibleFrames = FrameRange(0, 50000);
    wave.growToFileLength(20000, true);
    // 20000 - 245 = 19755, the position after the analysed part and not the last frame of the
    // sound.
    EXPECT_EQ(wave.getCursorFrame(), 19755);
    EXPECT_EQ(wave.updateLevel, 1);
    EXPECT_EQ(linked.updateLevel, 1);
    EXPECT_LE(freq.updateLevel, 4);
}

TEST_F(WaveInputTest, FollowSourceMovesTheCursorToTheFollowedPosition)
{
    RecordingProgress progress;
    progress.frameCount = 5000;
    // wave keeps the address of progress, not a copy. The position is worked out from the 5000
    // frames of the source, while the frequency model has its own length of 100000 again
    // afterwards.
    const int32_t p = wave.followSource(progress);
    EXPECT_EQ(p, 5000 - 245);
    EXPECT_EQ(wave.getCursorFrame(), p);
    EXPECT_EQ(wave.followedSource, &progress);
    EXPECT_EQ(wave.updateLevel, 1);
    EXPECT_EQ(linked.updateLevel, 1);
    EXPECT_EQ(freq.totalFrames, 100000) << "the sound's length is only borrowed";
    EXPECT_LE(freq.updateLevel, 3);
}

TEST_F(WaveInputTest, DisplayModeChangeSwitchesTheLinkedSpectrogramFlag)
{
    // The mode is set on wave but the flag changes on its partner, which gets the lowest level, 0;
    // wave itself gets 2.
    wave.setDisplayMode(1);
    EXPECT_EQ(linked.showsSpectrogram, 0);
    EXPECT_EQ(linked.updateLevel, 0);
    EXPECT_EQ(wave.updateLevel, 2);

    settleAll();
    wave.setDisplayMode(1);
    EXPECT_EQ(linked.updateLevel, 4) << "the same mode again changes nothing";
    EXPECT_EQ(wave.updateLevel, 4);

    wave.setDisplayMode(3);
    EXPECT_EQ(linked.showsSpectrogram, 1);
    EXPECT_EQ(linked.updateLevel, 0);
}

TEST_F(WaveInputTest, CommitFromCopiesTheRangeAndCommitsCursorAndSelection)
{
    linked.visibleFrames = FrameRange(300, 900);
    wave.setCursorFrame(444);
    wave.setSelection(FrameRange(10, 20), 0, 0);
    // The cursor is committed in both calls, the selection just when the last argument is true.
    // The width and the visible range of linked are taken over either way.
    EXPECT_EQ(wave.commitFrom(linked, 320, false), 444);
    EXPECT_EQ(wave.visibleFrames, FrameRange(300, 900));
    EXPECT_EQ(wave.usableWidth, 320);
    EXPECT_EQ(wave.updateLevel, 4);
    EXPECT_EQ(wave.committedCursor, 444);
    EXPECT_EQ(wave.committedSelection, FrameRange(0, 0));
    wave.commitFrom(linked, 320, true);
    EXPECT_EQ(wave.committedSelection, FrameRange(10, 20));
}

TEST_F(WaveInputTest, ZoomToAnEmptySelectionLeavesTheFrequencyViewAlone)
{
    // With start equal to end there is nothing to zoom to: the request, the synchronization and
    // the level all stay as they were.
    EXPECT_FALSE(wave.zoomFreqViewToSelection());
    EXPECT_EQ(freq.requestedColumns, FrameRange(100, 200));
    EXPECT_TRUE(freq.isSynchronized());
    EXPECT_EQ(freq.updateLevel, 7);
}

TEST_F(WaveInputTest, ZoomToTheSelectionFreezesTheFrequencyViewOnIt)
{
    // At 44100 frames a second this selection runs from second 1 to second 2. Settling afterwards
    // makes sure that a level below 7 comes from the zoom.
    wave.setSelection(FrameRange(44100, 88200), 0, 0);
    settleAll();
    EXPECT_TRUE(wave.zoomFreqViewToSelection());
    EXPECT_FALSE(freq.isSynchronized());
    EXPECT_DOUBLE_EQ(freq.getVisibleStartTime(), 1.0);
    EXPECT_DOUBLE_EQ(freq.getVisibleEndTime(), 2.0);
    EXPECT_LT(freq.updateLevel, 7);
}

TEST_F(WaveInputTest, FreezeAndSynchronizeSwitchTheFrequencyReticule)
{
    wave.freezeFreqViewRange();
    EXPECT_FALSE(freq.isSynchronized());
    wave.synchronizeFreqViewReticule();
    EXPECT_TRUE(freq.isSynchronized());
}
