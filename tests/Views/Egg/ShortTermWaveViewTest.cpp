// The short-term views' readout and tools: the interval readout, the wheel
// on the periods shown, the delay drag within its limits, the measurement
// tools and the criterion drag, driven through the views' controllers in a
// real session (no GL window), and a session that drops its model under
// the views.
#include "Analysis/EggContactQuotient.h"
#include "Egg/ShortTermWaveStates.h"
#include "Egg/ShortTermWaveView.h"
#include "Engine/AppEngine.h"
#include "Markers/FileMarker.h"
#include "Options/QuillonOptions.h"
#include "Sessions/FileSession.h"
#include "Views/Egg/EggViewTestSupport.h"
#include <QMouseEvent>
#include <QWheelEvent>
#include <cmath>
#include <gtest/gtest.h>

namespace {

TEST(ShortTermReadoutTest, TheIntervalAndItsReciprocal)
{
    struct Case
    {
        int x1, x2, width, displayCount;
        double secondsPerFrame;
        const char* interval;
        const char* reciprocal;
    };
    const Case cases[] = {
        {0, 250, 1000, 960, 1.0 / 48000, "Interval 5.00 ms", "Reciprocal 200 Hz"},
        // Either order; 100 of 1000 pixels over 480 samples.
        {600, 500, 1000, 480, 1.0 / 48000, "Interval 1.00 ms", "Reciprocal 1000 Hz"},
        {300, 300, 1000, 960, 1.0 / 48000, "Interval 0.00 ms", "Reciprocal 0 Hz"},
        // 3 ms: 333.3 Hz rounds down, 0.4 ms: 2500 Hz exactly.
        {0, 150, 1000, 960, 1.0 / 48000, "Interval 3.00 ms", "Reciprocal 333 Hz"},
        {0, 20, 1000, 960, 1.0 / 48000, "Interval 0.40 ms", "Reciprocal 2500 Hz"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.interval);
        const QStringList lines =
            ShortTermAudioView::intervalReadout(c.x1, c.x2, c.width, c.displayCount, c.secondsPerFrame);
        // Fatal on purpose, since the two lines are indexed right after it.
        ASSERT_EQ(lines.size(), 2);
        EXPECT_EQ(lines[0].toStdString(), c.interval);
        EXPECT_EQ(lines[1].toStdString(), c.reciprocal);
    }
}

// One step multiplies or divides by 1.1 and the result is then limited. 8.5 periods would become
// 9.35 and stop at 9, and 1.05 would become about 0.95 and stop at 1. A delta of 0 leaves the
// value as it is.
TEST(ShortTermReadoutTest, TheWheelStepsByATenthAndStaysWithinOneToNinePeriods)
{
    struct Case
    {
        double periods;
        int delta;
        double expected;
    };
    // Back (negative) shows more periods.
    const Case cases[] = {
        {3.0, -120, 3.3}, {3.0, 120, 3.0 / 1.1}, {3.0, 0, 3.0}, {8.5, -120, 9.0}, {1.05, 120, 1.0}, {9.0, -1, 9.0},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(ShortTermWaveView::periodsAfterWheel(c.periods, c.delta), c.expected)
            << c.periods << " by " << c.delta;
}

// Shared set-up for the tests that need a session. Events go straight into a view's controller, so
// their effect on the model and the options can be read as soon as the helper returns.
class ShortTermWaveViewTest : public ::testing::Test
{
protected:
    // A fatal failure in here makes GoogleTest skip the test body, so the tests can count on an
    // open scene and a display with a length.
    void SetUp() override
    {
        EggScene::Options options;
        options.withWindow = false;
        scene = std::make_unique<EggScene::Scene>(options);
        ASSERT_TRUE(scene->isOpen()) << scene->getError().toStdString();
        scene->moveCursorTo(EggScene::rate / 2);
        // The display length checked next is that of the display built for the new cursor
        // position, so the update has to follow the move.
        model()->update();
        ASSERT_GT(model()->getDisplayLength(), 0) << "the pulse train has a period";
    }

    FileSession* session() const { return scene->getSession(); }
    Options::QuillonOptions& options() const { return *session()->getOptions(); }
    // Asked of the session on each call and not kept, because a layout can drop the model and
    // later make another. A pointer held across layOut() could be stale.
    ShortTermWaveViewModelBase* model() const { return session()->getShortTermWaveViewModel(); }
    ShortTermAudioView& audio() const { return *scene->getView().audio; }
    ShortTermEggView& egg() const { return *scene->getView().egg; }

    // Builds the event the way Qt reports a left-button drag: a move names no button but has the
    // left one held, and a release names the left button with none held any more. The result is
    // what the controller's event filter returned.
    static bool mouse(ShortTermWaveView& view, QEvent::Type type, QPoint p, Qt::KeyboardModifiers modifiers = {})
    {
        const Qt::MouseButtons held =
            type == QEvent::MouseButtonRelease ? Qt::MouseButtons(Qt::NoButton) : Qt::MouseButtons(Qt::LeftButton);
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, QPointF(p), QPointF(p), QPointF(p), button, held, modifiers);
        return view.getController().eventFilter(&view, &event);
    }
    static bool wheel(ShortTermWaveView& view, int delta)
    {
        const QPointF at(10, 10);
        // The step goes into the vertical angle delta, and the pixel delta stays null. 120 is Qt's
        // value for one notch of an ordinary wheel.
        QWheelEvent event(at, at, QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        return view.getController().eventFilter(&view, &event);
    }
    static int stateOf(ShortTermWaveView& view) { return view.getController().getCurrentIndex(); }

    std::unique_ptr<EggScene::Scene> scene;
};

// One wheel step has to reach three places: the model's periods, the stored window layout and the
// model's dirty mark. The step from 9.0 to 9.0 shows that the event is taken and the model marked
// even when the limit leaves the value unchanged.
TEST_F(ShortTermWaveViewTest, TheWheelSetsThePeriodsOfModelAndLayout)
{
    struct Step
    {
        int delta;
        double before;
        double after;
    };
    for (const Step& s : {Step{-120, 8.5, 9.0}, Step{-120, 9.0, 9.0}, Step{120, 1.05, 1.0}, Step{120, 3.0, 3.0 / 1.1}}) {
        SCOPED_TRACE(s.before);
        model()->setDisplayPeriods(s.before);
        // Builds the display for the starting value first, so that the dirty mark expected below
        // can be put down to the wheel.
        model()->update();
        EXPECT_TRUE(wheel(audio(), s.delta));
        EXPECT_DOUBLE_EQ(model()->getDisplayPeriods(), s.after);
        EXPECT_DOUBLE_EQ(options().windowLayout.numPeriodsToDisplay, s.after);
        EXPECT_TRUE(model()->isDirty()) << "the next frame builds the display again";
    }
}

TEST_F(ShortTermWaveViewTest, ADelayDragStopsAtItsLimitsAndMovesTheAudio)
{
    options().windowLayout.eggAudioDelay = 1.0;
    const int y = 40;
    struct Drag
    {
        int to;
        double expected;
    };
    // From x 200: far right makes the delay smaller, far left larger.
    for (const Drag& d : {Drag{100000, -0.5}, Drag{-100000, 9.0}}) {
        SCOPED_TRACE(d.to);
        ASSERT_TRUE(mouse(audio(), QEvent::MouseButtonPress, QPoint(200, y)));
        ASSERT_EQ(stateOf(audio()), int(ShortTermWaveViewStates::MoveDelayIndex));
        mouse(audio(), QEvent::MouseMove, QPoint(d.to, y));
        mouse(audio(), QEvent::MouseButtonRelease, QPoint(d.to, y));
        EXPECT_EQ(stateOf(audio()), int(ShortTermWaveViewStates::WaitIndex));
        EXPECT_DOUBLE_EQ(options().windowLayout.eggAudioDelay, d.expected);
        EXPECT_DOUBLE_EQ(model()->getDelayMs(), d.expected);
        // The model keeps the delay in whole samples as well, rounded to the nearest, and this
        // count has to agree with the milliseconds.
        EXPECT_EQ(model()->getDelaySamples(), static_cast<int32_t>(std::lround(d.expected * EggScene::rate / 1000)));
    }
    // A short drag moves by the shown milliseconds per pixel.
    options().windowLayout.eggAudioDelay = 1.0;
    // Read before the press, because the expected delay is worked out from the scale at the start
    // of the drag.
    const double perPixel = audio().msPerPixel();
    ASSERT_GT(perPixel, 0.0);
    mouse(audio(), QEvent::MouseButtonPress, QPoint(200, y));
    mouse(audio(), QEvent::MouseMove, QPoint(190, y));
    mouse(audio(), QEvent::MouseButtonRelease, QPoint(190, y));
    // Ten pixels to the left add ten times the scale. The expected value goes through the same
    // limits, so the check holds even where ten pixels would reach one.
    EXPECT_NEAR(options().windowLayout.eggAudioDelay, ShortTermWaveView::clampDelay(1.0 + 10 * perPixel), 1e-12);
}

// The steps build on each other: the measurement made in the audio view is changed in the model,
// dragged in the EGG view and cleared from the audio view.
TEST_F(ShortTermWaveViewTest, MeasurementsAreMadeMovedAndClearedAcrossBothViews)
{
    const double tolerance = FileMarkerData::getHitTolerance();
    // The presses below land one pixel beside an edge, at 51 and at 151, so a smaller tolerance
    // would make them miss.
    ASSERT_GE(tolerance, 1.0);
    // Ctrl-drag makes one; both views share it.
    mouse(audio(), QEvent::MouseButtonPress, QPoint(50, 30), Qt::ControlModifier);
    ASSERT_EQ(stateOf(audio()), int(ShortTermWaveViewStates::MakeMeasurementIndex));
    mouse(audio(), QEvent::MouseMove, QPoint(150, 30), Qt::ControlModifier);
    mouse(audio(), QEvent::MouseButtonRelease, QPoint(150, 30), Qt::ControlModifier);
    EXPECT_EQ(model()->getMeasurementX1(), 50);
    EXPECT_EQ(model()->getMeasurementX2(), 150);

    // Edges within reach of a press, the first winning when both are.
    model()->setMeasurementX2(52);
    // Starts as false, so the true expected after the first hit was written by the call. It is
    // still true before the second hit, which has to turn it to false.
    bool first = false;
    EXPECT_TRUE(egg().hitsMeasurementEdge(51, first));
    EXPECT_TRUE(first);
    model()->setMeasurementX2(150);
    EXPECT_TRUE(egg().hitsMeasurementEdge(150 + static_cast<int>(tolerance), first));
    EXPECT_FALSE(first);
    // The tolerance may have a fraction, and cutting it off keeps both checks valid: with 4.5,
    // position 154 is 4 away and hits, while 155 is 5 away and misses.
    EXPECT_FALSE(egg().hitsMeasurementEdge(150 + static_cast<int>(tolerance) + 1, first));

    // A press on the second edge moves it in the other view.
    mouse(egg(), QEvent::MouseButtonPress, QPoint(151, 90));
    ASSERT_EQ(stateOf(egg()), int(ShortTermWaveViewStates::MoveMeasurementEdgeIndex));
    mouse(egg(), QEvent::MouseMove, QPoint(300, 90));
    mouse(egg(), QEvent::MouseButtonRelease, QPoint(300, 90));
    EXPECT_EQ(model()->getMeasurementX1(), 50);
    // The edge lands on the pointer itself. The pixel between the press at 151 and the edge at 150
    // is not carried along.
    EXPECT_EQ(model()->getMeasurementX2(), 300);

    // A Ctrl-click without a drag clears it.
    mouse(audio(), QEvent::MouseButtonPress, QPoint(220, 30), Qt::ControlModifier);
    mouse(audio(), QEvent::MouseButtonRelease, QPoint(220, 30), Qt::ControlModifier);
    // Position -1 on both edges stands for no measurement.
    EXPECT_EQ(model()->getMeasurementX1(), -1);
    EXPECT_EQ(model()->getMeasurementX2(), -1);
}

// With the model gone, the wheel and a Ctrl-drag must leave the stored delay and periods alone and
// end in the wait state.
TEST_F(ShortTermWaveViewTest, ASessionThatDropsItsModelLeavesTheToolsWithNothingToDo)
{
    int32_t& visibility = options().windowLayout.windowVisibility;
    WindowVisibility::setShortTermViews(visibility, false);
    WindowVisibility::setEggHistory(visibility, false);
    // Changing the visibility bits isn't enough by itself: the layout acts on them, and with both
    // kinds of pane hidden it lets the model go.
    scene->getView().layOut(QRect(0, 0, 800, 400));
    ASSERT_EQ(model(), nullptr);
    EXPECT_EQ(audio().getModel(), nullptr);
    options().windowLayout.eggAudioDelay = 1.0;
    options().windowLayout.numPeriodsToDisplay = 3.0;
    // The casts give both pointers the same base type, which the braced list needs to have its
    // type deduced.
    for (ShortTermWaveView* view : {static_cast<ShortTermWaveView*>(&audio()), static_cast<ShortTermWaveView*>(&egg())}) {
        // The wheel event still counts as handled, although there is nothing to change.
        EXPECT_TRUE(wheel(*view, -120));
        mouse(*view, QEvent::MouseButtonPress, QPoint(200, 40), Qt::ControlModifier);
        mouse(*view, QEvent::MouseMove, QPoint(100, 40), Qt::ControlModifier);
        mouse(*view, QEvent::MouseButtonRelease, QPoint(100, 40), Qt::ControlModifier);
        EXPECT_EQ(stateOf(*view), int(ShortTermWaveViewStates::WaitIndex));
    }
    EXPECT_DOUBLE_EQ(options().windowLayout.eggAudioDelay, 1.0);
    EXPECT_DOUBLE_EQ(options().windowLayout.numPeriodsToDisplay, 3.0);

    // The layout brings a new model back; the views find it.
    WindowVisibility::setShortTermViews(visibility, true);
    scene->getView().layOut(QRect(0, 0, 800, 400));
    ASSERT_NE(model(), nullptr);
    EXPECT_EQ(egg().getModel(), model());
}

} // namespace
