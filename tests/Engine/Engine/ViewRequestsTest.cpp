/*
 * Drives view commands (update requests, selection, wheel zoom, scrolling, zooming out, frequency
 * range) through a real engine holding one open 5000-frame sound, then reads the results back from
 * the session's waveform and frequency models. The fixture opens the sound before each test, and
 * tests that depend on the frequency view first give it a known width and hop through
 * showSpectrogram. Some commands go to the engine's implementation and others through the owning
 * handle, but both work on the same session. Tests that need the Waiting state install an idle
 * player and then switch the state themselves.
 */
#include "Engine/Animation.h"
#include "Analysis/AnalysisView.h"
#include "Analysis/WaveViewModelInput.h"
#include "Engine/AppEngine.h"
#include "Engine/AppEngineImplementation.h"
#include "Sessions/FileSession.h"
#include "Analysis/FreqViewModelInput.h"
#include "Sessions/FileSessionViewData.h"
#include "Analysis/TimeRulerEventManager.h"
#include "Engine/AppEngineState.h"
#include "Analysis/LinLogConverter.h"
#include "Options/QuillonOptions.h"
#include "Support/AudioTestSupport.h"
#include "Support/EngineTestSupport.h"
#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>
#include <memory>

namespace
{
constexpr int32_t viewSoundRate = 44100;
// About 0.11 seconds of sound. Expected values below are worked out from this length, such as a
// hop of 50 for 100 columns (5000 / 100), so a different length means recalculating the tables.
constexpr int32_t viewSoundFrames = 5000;

// Owns one engine with one open, active session. The assertions in SetUp are fatal, so a test body
// does not run when the sound could not be written or opened.
class ViewRequestsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        handle = EngineTestSupport::makeEngine(dir.path());
        engine = handle->getImplementation();
        // The sound goes into the same temporary directory that the engine was given, so it
        // disappears with the fixture.
        const QString path = dir.filePath(QStringLiteral("sound.wav"));
        ASSERT_TRUE(AudioTestSupport::writeSoundFile(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, viewSoundRate,
                                                     AudioTestSupport::makeSignal(viewSoundFrames, 1, 3)));
        session = engine->createFileSession(true, nullptr);
        ASSERT_TRUE(session->openFile(path, nullptr));
        ASSERT_EQ(engine->getActiveFileSession(), session);
    }

    // A spectrogram of width columns at hop frames per column from frame 0.
    void showSpectrogram(int32_t width, int32_t hop, int32_t totalFrames)
    {
        // Width and hop are set before the range because the range is counted in columns: 100
        // columns at a hop of 441 span 44100 frames, one second. The range is first requested,
        // then committed, and the pending changes are cleared last so that a test starts without
        // leftovers from this setup. totalFrames is the model's own length and may exceed the
        // sound's 5000 frames to give a zoom or scroll room.
        FreqViewModelInput& model = freq();
        model.setSecondsPerFrame(1.0 / viewSoundRate);
        model.setWindow(256, 128);
        model.setTotalFrames(totalFrames);
        model.setDisplayMode(2, 0);
        model.setWidth(width);
        model.setHopSize(hop);
        model.requestColumnRange(FrameRange(0, width));
        model.commitRequestedRange();
        model.clearPendingChanges();
    }

    // Both accessors go through the session pointer on each call, so they may only be used while
    // the session is open.
    FreqViewModelInput& freq() { return *session->getFreqViewModelInput(); }
    WaveViewModelInput& wave() { return *session->getWaveViewModelInput(); }

    // Declared before the handle so that it is destroyed after it: members go in reverse order,
    // and the engine is gone before its directory is removed.
    QTemporaryDir dir;
    std::unique_ptr<AppEngine> handle;
    // Not owned. It comes from the handle and is valid only as long as the handle lives; the
    // session pointer likewise refers to an object obtained from the engine.
    AppEngineImplementation* engine = nullptr;
    FileSession* session = nullptr;
};
}

TEST_F(ViewRequestsTest, PendingLevelsFoldToTheHighestAndCommitOnceWhenResumed)
{
    engine->setUpdatesSuspended(true);
    engine->requestUpdate(2);
    // A lower level must not replace a higher one that is already waiting: 2 followed by 1 stays
    // 2, while the 3 below raises it.
    engine->requestUpdate(1);
    EXPECT_EQ(engine->getPendingUpdateLevel(), 2);
    engine->requestUpdate(3);
    EXPECT_EQ(engine->getPendingUpdateLevel(), 3);
    engine->setUpdatesSuspended(false);
    EXPECT_EQ(engine->getPendingUpdateLevel(), 0);
    // Not suspended: committed at once.
    engine->requestUpdate(4);
    EXPECT_EQ(engine->getPendingUpdateLevel(), 0);
}

TEST_F(ViewRequestsTest, WithoutAnActiveSessionTheLevelStaysPending)
{
    // Updates are not suspended here, so the missing session alone has to keep the level at 2,
    // even through an explicit commit. Once the session is active again, the same commit brings it
    // to 0.
    engine->setActiveFileSession(nullptr, false);
    engine->requestUpdate(2);
    engine->commitRequestedUpdate();
    EXPECT_EQ(engine->getPendingUpdateLevel(), 2);
    engine->setActiveFileSession(session, false);
    engine->commitRequestedUpdate();
    EXPECT_EQ(engine->getPendingUpdateLevel(), 0);
}

TEST_F(ViewRequestsTest, SelectionsGrowToAHundredFramesAreOrderedAndCutToTheSound)
{
    // Growth runs in the direction of the drag, away from its first frame: 1000 to 970 becomes 900
    // to 1000. It also comes before the cut to the sound: -50 to 20 grows to -50 to 50 and is then
    // cut to 0 to 50, so a selection at an edge may end up shorter than 100 frames.
    const struct
    {
        FrameRange in;
        FrameRange out;
    } cases[] = {
        {{1000, 1030}, {1000, 1100}},
        {{1000, 970}, {900, 1000}},
        {{3000, 1000}, {1000, 3000}},
        {{-50, 20}, {0, 50}},
        {{4000, 9000}, {4000, viewSoundFrames}},
        {{4950, 4960}, {4950, viewSoundFrames}},
    };
    for (const auto& c : cases) {
        engine->setSelection(c.in, 0, 0, true);
        EXPECT_EQ(wave().getSelection(), c.out) << c.in.toString().toStdString();
    }
    // Wholly beyond the end: nothing changes.
    engine->setSelection(FrameRange(1000, 1030), 0, 0, false);
    engine->setSelection(FrameRange(6000, 7000), 0, 0, true);
    // This is what the previous valid call left behind: 1000 to 1030, grown to 100 frames.
    EXPECT_EQ(wave().getSelection(), FrameRange(1000, 1100));

    engine->selectWholeFile();
    EXPECT_EQ(wave().getSelection(), FrameRange(0, viewSoundFrames));
    engine->clearSelection(true);
    EXPECT_EQ(wave().getSelection(), FrameRange(0, 0));
    // The frame numbers are divided by the rate to get seconds, so the conversion back has to land
    // exactly on 1000 and 2000.
    engine->setSelectionSeconds(1000.0 / viewSoundRate, 2000.0 / viewSoundRate);
    EXPECT_EQ(wave().getSelection(), FrameRange(1000, 2000));
}

TEST_F(ViewRequestsTest, WheelZoomOfTheFrequencyViewChangesTheHopByATenth)
{
    // A delta of 120 changes the hop by a tenth, and 240 by two tenths of the starting hop: 100
    // becomes 80, not the 81 that two steps in a row would give. Fractions are dropped, so 5 x 0.9
    // = 4.5 gives 4. Where that would leave the hop unchanged on the way out, it still grows by
    // one.
    const struct
    {
        int32_t hop;
        int32_t delta;
        int32_t expectedHop;
    } cases[] = {
        {5, 120, 4},    // 0.9
        {1, 120, 1},    // in, cannot go below 1
        {10, -120, 11}, // 1.1
        {100, 120, 90},
        {100, 240, 80},
        {2, -120, 3},   // 2.2 rounds back to 2: one more
    };
    for (const auto& c : cases) {
        showSpectrogram(100, c.hop, 100 * 1000);
        engine->zoomTimeByWheel(c.delta, 0, 0.0, false);
        EXPECT_EQ(freq().hopSize, c.expectedHop) << c.hop << " " << c.delta;
    }
    // The anchor stays under the mouse: frame 4000 at pixel 10 with hop 90
    // puts the range start at 4000 - 900, snapped to the hop.
    showSpectrogram(100, 100, 100 * 1000);
    engine->zoomTimeByWheel(120, 10, 4000.0 / viewSoundRate, false);
    // Column times hop gives the frame. 3100 is not a multiple of 90 (34 columns reach 3060, 35
    // reach 3150), so the expected start has to go through the same snapping.
    EXPECT_EQ(freq().requestedColumns.start * freq().hop(), freq().snapFrameToHop(3100));
    EXPECT_EQ(freq().centredState, 0);
}

TEST_F(ViewRequestsTest, WheelZoomStopsWhereWidthTimesHopLeavesThe32BitAxis)
{
    // 1100 columns x a hop of 1,980,000 is about 2.18e9 frames.
    showSpectrogram(1100, 2200000, 2000000000);
    const FrameRange before = freq().requestedColumns;
    // The new hop of 1,980,000 is taken, but the range it would need passes the 32-bit limit of
    // 2,147,483,647, so the requested columns stay as they were.
    engine->zoomTimeByWheel(120, 0, 0.0, false);
    EXPECT_EQ(freq().hopSize, 1980000);
    EXPECT_EQ(freq().requestedColumns, before);
}

TEST_F(ViewRequestsTest, StepCommandsDuringOneAnimationAccelerate)
{
    showSpectrogram(100, 441, 60 * viewSoundRate);
    Animation* animation = engine->getAnimation(session);
    ASSERT_NE(animation, nullptr);
    // Asking again for the same session must return the same object, because the speed built up by
    // repeated steps is kept in it.
    EXPECT_EQ(engine->getAnimation(session), animation);
    engine->scrollStep();
    ASSERT_TRUE(animation->isRunning());
    EXPECT_EQ(animation->getScrollSpeed(), 1.0);
    // Each further step during the run multiplies the speed by 1.025, so the second repeat gives
    // 1.025 x 1.025 = 1.0506. The values are rounded to four decimals, hence the tolerance of
    // 5e-5.
    const double expected[] = {1.025, 1.0506, 1.0769, 1.1038, 1.1314};
    for (double speed : expected) {
        engine->scrollStep();
        EXPECT_NEAR(animation->getScrollSpeed(), speed, 5e-5);
    }
    // The first step scrolls a tenth of the view (10 columns).
    EXPECT_FALSE(animation->tickAt(Animation::durationSeconds));
    // Reaching the end of the duration resets the speed, so the step back below starts a new run
    // at 1.0 instead of continuing from about 1.13.
    EXPECT_EQ(animation->getScrollSpeed(), 1.0);
    engine->scrollStepBack();
    EXPECT_EQ(animation->getScrollSpeed(), 1.0);
}

TEST_F(ViewRequestsTest, AStepScrollsATenthOfTheViewAndAPageNineAndAHalfTimesThat)
{
    // With 100 columns in view a step is 10 columns and a page 95. Kind 0 pages forward (200 to
    // 295) and 3 pages back (200 to 105); 1 and 7 step forward, 4 steps back.
    const struct
    {
        int kind;
        int32_t startColumn;
        int32_t expectedColumn;
    } cases[] = {{0, 200, 295}, {1, 200, 210}, {3, 200, 105}, {4, 200, 190}, {7, 200, 210}};
    for (const auto& c : cases) {
        // 600 seconds at a hop of 441 make 60000 columns, so none of the targets comes near either
        // end of the model.
        showSpectrogram(100, 441, 600 * viewSoundRate);
        freq().requestColumnRange(FrameRange(c.startColumn, c.startColumn + 100));
        freq().commitRequestedRange();
        engine->scrollByKind(c.kind);
        Animation* animation = engine->getAnimation(session);
        ASSERT_TRUE(animation->isRunning());
        // The target is held in frames, so the expected column is multiplied by the hop: 295 x 441
        // = 130095.
        EXPECT_EQ(animation->getTargetStart(), c.expectedColumn * 441) << c.kind;
        // Finishes the run, since the animation belongs to the session and would otherwise still
        // be running when the next case issues its command.
        animation->tickAt(Animation::durationSeconds);
    }
}

TEST_F(ViewRequestsTest, ZoomCommandsUseTheStoredAnchorOnceAndNothingWithoutASession)
{
    engine->setZoomAnchorFrame(1234);
    engine->zoomIn(-1);
    // -1 means that no anchor is stored: the zoom has used up 1234. Without a session, the zoom
    // out below must leave 99 in place for later.
    EXPECT_EQ(engine->getZoomAnchorFrame(), -1);
    engine->setZoomAnchorFrame(99);
    engine->setActiveFileSession(nullptr, false);
    engine->zoomOut(-1);
    EXPECT_EQ(engine->getZoomAnchorFrame(), 99);
    engine->selectVisibleRange();
    engine->scrollStep();
    EXPECT_FALSE(engine->tickViewAnimation());
}

// Zoom out fully fits the whole sound into both views, however far in or out
// the view was and whether or not a selection is set; again and again alike.
TEST_F(ViewRequestsTest, ZoomOutFullyShowsTheWholeSound)
{
    // The fitting hop is the sound's length divided by the width, rounded up to whole frames: 5000
    // / 1100 is about 4.5 and gives 5, and 5000 / 8000 gives 1.
    const struct
    {
        int32_t width;
        int32_t hop;
        bool selected;
        int32_t expectedHop;
    } cases[] = {
        {100, 5, false, 50},   // zoomed in: out to 100 columns of 50 frames
        {100, 5, true, 50},    // a selection changes nothing of it
        {100, 400, false, 50}, // zoomed out beyond the end: back in to fit
        {1100, 1, false, 5},   // a wide view: hops are whole frames
        {8000, 3, false, 1},   // wider than the sound: one frame a column
    };
    for (const auto& c : cases) {
        showSpectrogram(c.width, c.hop, viewSoundFrames);
        // Starts the waveform on a different range from the frequency view, so the command has to
        // move both.
        wave().setVisibleRangeClamped(FrameRange(1000, 1200));
        if (c.selected)
            engine->setSelection(FrameRange(2000, 2500), 0, 0, true);
        else
            engine->clearSelection(true);
        // The repeats catch a result that drifts, for example when the fitted range becomes the
        // input of the next zoom out.
        for (int time = 1; time <= 3; ++time) {
            engine->zoomOutFully();
            const std::string where = std::to_string(c.width) + " columns, hop " + std::to_string(c.hop) +
                                      ", time " + std::to_string(time);
            // Cut to the sound even where the columns reach further: 1100 columns of 5 frames span
            // 5500, which only the waveform's range below shows.
            EXPECT_EQ(freq().getVisibleTimeFrames(), FrameRange(0, viewSoundFrames)) << where;
            EXPECT_EQ(freq().hopSize, c.expectedHop) << where;
            EXPECT_EQ(freq().requestedColumns, FrameRange(0, c.width)) << where;
            // The waveform shows the sound, or the frequency view's columns
            // where they reach beyond it.
            EXPECT_EQ(wave().visibleFrames, FrameRange(0, std::max(viewSoundFrames, c.width * c.expectedHop))) << where;
            EXPECT_EQ(wave().getSelection(), c.selected ? FrameRange(2000, 2500) : FrameRange(0, 0)) << where;
        }
    }
}

// Option changes and a suspended update reach a session's views without
// failing.
TEST_F(ViewRequestsTest, OptionChangesAndSuspendedUpdatesRunThrough)
{
    engine->getOptions().notifyOptionsChanged();
    engine->setUpdatesSuspended(true);
    engine->requestUpdate(2);
    engine->setUpdatesSuspended(false);
    // Nothing is asserted in this test; it passes when all these calls return normally.
    CustomUIListener::notifyAll(engine->getCustomUIListeners());
    engine->commitScaleChange();
}

// In Waiting a view request reaches the windows: each time ruler commits its
// window's pending changes.
TEST_F(ViewRequestsTest, AViewRequestCommitsTheWindowsPendingChanges)
{
    engine->setFilePlayer(std::make_unique<EngineTestSupport::IdlePlayer>());
    engine->switchToState(AppEngineState::WaitingType);
    showSpectrogram(100, 50, viewSoundFrames);
    session->getViewData()->getTimeRuler().setEnabled(true);

    freq().invalidate(2);
    // Pins the level before the request, so that the 7 expected afterwards can only come from the
    // request itself.
    ASSERT_EQ(freq().updateLevel, 2);
    engine->getCurrentState()->requestViewUpdate();
    EXPECT_EQ(freq().updateLevel, 7);
}

// Waiting: the wheel's cursor position, the start and the end of the file.
TEST_F(ViewRequestsTest, WaitingMovesTheCursorToAPositionTheStartAndTheEnd)
{
    engine->setFilePlayer(std::make_unique<EngineTestSupport::IdlePlayer>());
    engine->switchToState(AppEngineState::WaitingType);
    // Ten columns of 100 frames show only 1000 of the 5000 frames, so going to the end has to
    // scroll the view as well as move the cursor.
    showSpectrogram(10, 100, viewSoundFrames);

    handle->setCursorPosition(1234, false);
    EXPECT_EQ(wave().getCursorFrame(), 1234);
    engine->goToEnd();
    EXPECT_EQ(wave().getCursorFrame(), viewSoundFrames);
    EXPECT_EQ(freq().getVisibleFrames().end, viewSoundFrames);
    engine->goToStart();
    EXPECT_EQ(wave().getCursorFrame(), 0);
    EXPECT_EQ(freq().getVisibleFrames().start, 0);
}

// A new frequency range reaches the engine's axis and every window's.
TEST_F(ViewRequestsTest, ANewFrequencyRangeReachesEveryWindow)
{
    // Starts from a copy of the engine's axis, so only the range differs from what is already set.
    LinLogConverter wanted = engine->getLinLogConverter();
    wanted.setRange(200.0, 3000.0, false);
    engine->setFrequencyRange(wanted);
    for (const LinLogConverter* axis : {&engine->getLinLogConverter(), &session->getViewData()->getLinLogConverter(0)}) {
        EXPECT_DOUBLE_EQ(axis->requiredMin, 200.0);
        EXPECT_DOUBLE_EQ(axis->requiredMax, 3000.0);
        // The unit limits are compared with those of the requested axis, because they follow from
        // the range and must have been updated along with it.
        EXPECT_DOUBLE_EQ(axis->unitMin, wanted.unitMin);
        EXPECT_DOUBLE_EQ(axis->unitMax, wanted.unitMax);
    }
}

// Through the handle: the range and scale arrive, each window's axes keep
// their own pixels and orientation, and the options' listeners hear once.
TEST_F(ViewRequestsTest, TheHandlesFrequencyRangeKeepsEachAxisOnItsPixels)
{
    // Counts only frequency range notices. The listener lives on the stack and is registered by
    // address, so it is removed again before the test ends.
    struct Heard : Options::OutputZoomListener
    {
        void onOutputZoomChanged() override {}
        void onFrequencyRangeChanged() override { ++count; }
        int count = 0;
    } heard;
    engine->getOptions().addOutputZoomListener(&heard);
    LinLogConverter& primary = session->getLinLogConverter(0);
    LinLogConverter& secondary = session->getLinLogConverter(1);
    // The two axes differ in extent and orientation, and neither matches the 1000 pixels of the
    // requested axis, so copying that axis whole would show up in the checks.
    primary.setPixelExtent(321.0);
    primary.vertical = true;
    secondary.setPixelExtent(77.0);
    secondary.vertical = false;

    LinLogConverter wanted;
    wanted.setScaleMode(LinLogConverter::Linear, false);
    wanted.setPixelExtent(1000.0);
    wanted.setRange(50.0, 5000.0, false);
    handle->setFrequencyRange(wanted);
    engine->getOptions().removeOutputZoomListener(&heard);

    // One notice for the whole change, although two window axes and the handle's own axis are
    // updated.
    EXPECT_EQ(heard.count, 1);
    struct Case
    {
        const char* what;
        const LinLogConverter* axis;
        double extent;
        bool vertical;
    };
    const Case cases[] = {
        {"primary", &primary, 321.0, true},
        {"secondary", &secondary, 77.0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(c.axis->isLogarithmic());
        EXPECT_DOUBLE_EQ(c.axis->pixelExtent, c.extent);
        EXPECT_EQ(c.axis->vertical, c.vertical);
        // Positions run from the lowest frequency upwards in either orientation, so 0.0 is 50 Hz
        // on both axes; only the coordinate checked last is flipped for a vertical one.
        EXPECT_NEAR(c.axis->positionToFrequency(0.0), 50.0, 1e-9);
        EXPECT_NEAR(c.axis->positionToFrequency(c.extent), 5000.0, 1e-9);
        // Vertical axes mirror: the top pixel is the highest frequency.
        EXPECT_EQ(c.axis->frequencyToCoordinate(5000.0), c.vertical ? 0 : static_cast<int>(c.extent));
    }
    const LinLogConverter& own = handle->getLinLogConverter();
    EXPECT_FALSE(own.isLogarithmic());
    EXPECT_DOUBLE_EQ(own.requiredMin, 50.0);
    EXPECT_DOUBLE_EQ(own.requiredMax, 5000.0);
}

// In Waiting a selection change may switch the window's report back on.
TEST_F(ViewRequestsTest, ASelectionChangeInWaitingSwitchesTheReportOnWhenAsked)
{
    // A minimal view that reports itself visible and ignores the report text. It is local to the
    // test body and so is destroyed before the fixture's engine.
    struct Shown : AnalysisViewBase
    {
        bool isVisible() const override { return true; }
        void showReport(const QString&, const QString&) override {}
    } view;
    engine->setFilePlayer(std::make_unique<EngineTestSupport::IdlePlayer>());
    engine->switchToState(AppEngineState::WaitingType);
    session->getViewData()->attachAnalysisView(engine->getAnalysisOwner(), &view);
    AnalysisViewAdapter* adapter = session->getViewData()->getAnalysisViewAdapter();
    ASSERT_NE(adapter, nullptr);
    for (bool activate : {false, true}) {
        // Switched off before each call, so the state read afterwards is the result of that call:
        // it stays off for false and comes on for true.
        adapter->setActive(false);
        handle->onSelectionChanged(activate);
        EXPECT_EQ(adapter->isActive(), activate);
    }
    engine->closeFileSession(session);  // before the view goes
}
