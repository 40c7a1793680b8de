/*
 * Tests the animation that moves the visible range and the time cursor to a new place. start only
 * stores the target; tickAt, given the seconds elapsed, then sets the requested columns of the
 * spectrogram model and the cursor of the wave model along an easing curve. The last tick lands on
 * the target and reports to the owner, here a fake that records the calls. The clock is passed in
 * by hand, so no test waits for real time.
 */
#include "Engine/Animation.h"
#include "Analysis/WaveViewModelInput.h"
#include "Engine/AppEngine.h"
#include "Engine/AppEngineImplementation.h"
#include "Sessions/FileSession.h"
#include "Analysis/FreqViewModelInput.h"
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace
{
constexpr int32_t animationSampleRate = 44100;

// The engine as the animation sees it, with every call written down.
struct FakeAnimationOwner : Animation::Owner
{
    bool active = true;
    bool recording = false;
    std::vector<int32_t> cursorCalls;
    int selectionChanges = 0;

    bool hasActiveFileSession() const override { return active; }
    bool isNotRecording() const override { return !recording; }
    void setTimeCursor(int32_t frame, bool clearSelection, bool flag) override
    {
        // The flags are checked inside the fake, so whichever test triggers the call also verifies
        // them.
        EXPECT_FALSE(clearSelection);
        EXPECT_TRUE(flag);
        cursorCalls.push_back(frame);
    }
    void onSelectionChanged(bool activate) override
    {
        EXPECT_FALSE(activate);
        ++selectionChanges;
    }
};

class AnimationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        handle = std::make_unique<AppEngine>();
        handle->createImplementation(false);
        handle->getDeviceOptionsManager().recordingTempFolder = dir.path() + QStringLiteral("/TnTemp/");
        session = handle->getImplementation()->createFileSession(true, nullptr);
        ASSERT_NE(session, nullptr);
        // A spectrogram 1000 columns wide at a hop of 441 frames: 10 s
        // visible from the start of a 60 s sound.
        FreqViewModelInput& model = freq();
        // These settings make the numbers in the tests work out: 1000 columns x 441 frames =
        // 441000 frames, which is 10 s at 44100 Hz. Committing the range and clearing the changes
        // gives the animation a settled starting point.
        model.setSecondsPerFrame(1.0 / animationSampleRate);
        model.setWindow(2048, 1024);
        model.setTotalFrames(60 * animationSampleRate);
        model.setDisplayMode(2, 0);
        model.setWidth(1000);
        model.setHopSize(441);
        model.requestColumnRange(FrameRange(0, 1000));
        model.commitRequestedRange();
        model.clearPendingChanges();
        wave().setCursorFrame(0);
        animation = std::make_unique<Animation>(owner, *session);
    }

    FreqViewModelInput& freq() { return *session->getFreqViewModelInput(); }
    WaveViewModelInput& wave() { return *session->getWaveViewModelInput(); }
    // What the live model is asked to show, in frames.
    FrameRange requestedFrames()
    {
        // Columns times hop gives frames, so results come in steps of 441. That is why some checks
        // below allow a tolerance.
        return FrameRange(freq().requestedColumns.start * freq().hop(), freq().requestedColumns.end * freq().hop());
    }

    QTemporaryDir dir;
    std::unique_ptr<AppEngine> handle;
    // Belongs to the engine in handle and is not deleted here. The animation refers to it and to
    // owner, and as the last member it is destroyed before both.
    FileSession* session = nullptr;
    FakeAnimationOwner owner;
    std::unique_ptr<Animation> animation;
};
}

TEST(AnimationEasingTest, EasesInAndOutThroughTheControlValues)
{
    // The values fit a cubic Bezier curve with the control values 0, 0.1, 1 and 1. At 0.5 this is
    // 0.375 x 0.1 + 0.375 x 1 + 0.125 = 0.5375, a little past the middle. Times outside 0 to 1 are
    // held at the ends.
    const struct
    {
        double t;
        double value;
    } cases[] = {{0.0, 0.0}, {0.25, 0.1984375}, {0.5, 0.5375}, {0.75, 0.8578125}, {1.0, 1.0}, {-1.0, 0.0}, {2.0, 1.0}};
    for (const auto& c : cases)
        EXPECT_NEAR(Animation::easing(c.t), c.value, 1e-12) << "t " << c.t;
}

TEST_F(AnimationTest, ShrinksTheRangeAlongTheCurveAndLandsExactlyOnTheTarget)
{
    EXPECT_FALSE(animation->isRunning());
    EXPECT_EQ(animation->targetCursorFrame(), 0);
    animation->start(2 * animationSampleRate, 2 * animationSampleRate, 3 * animationSampleRate, false);
    ASSERT_TRUE(animation->isRunning());
    EXPECT_EQ(animation->targetCursorFrame(), 3 * animationSampleRate);
    // Starting touches nothing yet.
    EXPECT_EQ(requestedFrames(), FrameRange(0, 10 * animationSampleRate));
    EXPECT_EQ(wave().getCursorFrame(), 0);
    // The target is rounded to what the model can show, so it may differ slightly from the 2 s
    // asked for. The last tick is compared with these rounded values, exactly.
    const int32_t targetStart = animation->getTargetStart();
    const int32_t targetSpan = animation->getTargetSpan();
    EXPECT_NEAR(targetStart, 2 * animationSampleRate, 441);
    EXPECT_NEAR(targetSpan, 2 * animationSampleRate, 0.02 * 2 * animationSampleRate);

    // Half way along the clock the span is target + delta x (1 - 0.5375):
    // about 5.7 s of the 10 s -> 2 s.
    EXPECT_TRUE(animation->tickAt(0.5 * Animation::durationSeconds));
    const FrameRange half = requestedFrames();
    EXPECT_NEAR(half.length(), 5.7 * animationSampleRate, 0.02 * 5.7 * animationSampleRate);
    // Start and cursor follow the same curve from 0: 2 s x 0.5375 = 1.075 s, and 3 s x 0.5375 =
    // 1.6125 s, or frame 71111.
    EXPECT_NEAR(half.start, 2 * animationSampleRate * 0.5375, 0.01 * animationSampleRate);
    EXPECT_NEAR(wave().getCursorFrame(), 3 * animationSampleRate * 0.5375, 1);
    // On the way the cursor is written straight to the wave model. The owner hears of it once, on
    // the final tick.
    EXPECT_TRUE(owner.cursorCalls.empty());
    EXPECT_EQ(owner.selectionChanges, 0);

    EXPECT_FALSE(animation->tickAt(Animation::durationSeconds));
    EXPECT_FALSE(animation->isRunning());
    EXPECT_EQ(requestedFrames().start, targetStart);
    EXPECT_EQ(requestedFrames().length(), targetSpan);
    EXPECT_EQ(owner.cursorCalls, std::vector<int32_t>{3 * animationSampleRate});
    EXPECT_EQ(owner.selectionChanges, 1);
    // Idle again: further ticks change nothing.
    EXPECT_FALSE(animation->tickAt(2.0));
    EXPECT_EQ(owner.selectionChanges, 1);
}

// A length of 0 means keep the 10 s now visible. The span must then be exact at every tick, or the
// picture would zoom slightly while it scrolls.
TEST_F(AnimationTest, ALengthOfZeroKeepsTheSpanAndOnlyScrolls)
{
    animation->start(20 * animationSampleRate, 0, 20 * animationSampleRate, false);
    EXPECT_EQ(animation->getTargetSpan(), 10 * animationSampleRate);
    EXPECT_EQ(animation->getTargetStart(), 20 * animationSampleRate);
    for (double t : {0.1, 0.3, 0.5}) {
        ASSERT_TRUE(animation->tickAt(t));
        EXPECT_EQ(requestedFrames().length(), 10 * animationSampleRate) << t;
        // The range is not centred on the cursor while it only scrolls.
        EXPECT_EQ(freq().centredState, 0);
    }
    EXPECT_FALSE(animation->tickAt(0.7));
    EXPECT_EQ(requestedFrames(), FrameRange(20 * animationSampleRate, 30 * animationSampleRate));
}

TEST_F(AnimationTest, ANegativeStartCentresTheCurrentSpanOnTheCursor)
{
    // With -1 the start is worked out from the cursor: 30 s minus half of the 10 s span gives 25
    // s.
    animation->start(-1, 0, 30 * animationSampleRate, false);
    EXPECT_EQ(animation->getTargetSpan(), 10 * animationSampleRate);
    EXPECT_EQ(animation->getTargetStart(), 25 * animationSampleRate);
}

// During a recording the cursor stays at 5 s in the wave model and setTimeCursor is not called,
// not even at the end. The selection change is still reported once.
TEST_F(AnimationTest, WhileRecordingTheRangeMovesButNeverTheCursor)
{
    owner.recording = true;
    wave().setCursorFrame(5 * animationSampleRate);
    animation->start(20 * animationSampleRate, 0, 20 * animationSampleRate, true);
    for (double t : {0.2, 0.4, 0.6}) {
        ASSERT_TRUE(animation->tickAt(t));
        EXPECT_EQ(wave().getCursorFrame(), 5 * animationSampleRate) << t;
        EXPECT_EQ(freq().centredState, 0);
    }
    // Shows that the range had already moved before the final tick, so it did not simply jump
    // there.
    EXPECT_GT(requestedFrames().start, 0);
    EXPECT_FALSE(animation->tickAt(0.65));
    EXPECT_EQ(requestedFrames().start, 20 * animationSampleRate);
    EXPECT_EQ(wave().getCursorFrame(), 5 * animationSampleRate);
    EXPECT_TRUE(owner.cursorCalls.empty());
    EXPECT_EQ(owner.selectionChanges, 1);
}

// A false from tickAt does not by itself mean finished. Without an active session the tick returns
// before touching anything, even at 1.0 s, which is past the duration, and isRunning stays true.
TEST_F(AnimationTest, WithoutAnActiveSessionATickDoesNothing)
{
    animation->start(20 * animationSampleRate, 0, 20 * animationSampleRate, true);
    owner.active = false;
    EXPECT_FALSE(animation->tickAt(0.3));
    EXPECT_FALSE(animation->tickAt(1.0));
    EXPECT_EQ(requestedFrames(), FrameRange(0, 10 * animationSampleRate));
    EXPECT_EQ(wave().getCursorFrame(), 0);
    EXPECT_TRUE(animation->isRunning());
    EXPECT_TRUE(owner.cursorCalls.empty());
}

// The scroll speed survives the ticks on the way and goes back to 1.0 only with the one that
// finishes, here at 0.65 s.
TEST_F(AnimationTest, FinishingResetsTheScrollSpeed)
{
    animation->start(20 * animationSampleRate, 0, 20 * animationSampleRate, false);
    animation->setScrollSpeed(3.0);
    EXPECT_TRUE(animation->tickAt(0.1));
    EXPECT_EQ(animation->getScrollSpeed(), 3.0);
    EXPECT_FALSE(animation->tickAt(0.65));
    EXPECT_EQ(animation->getScrollSpeed(), 1.0);
}
