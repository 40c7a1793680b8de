// The axis-window frame and its wait and move states, on an axis that
// records what the states ask of it, in a real session (a 2 s tone at
// 8 kHz). Qt events sent to the axis pass its controller to the current
// state, as the document view forwards them.
#include "Axes/ScaleWindow.h"
#include "Axes/ScaleWindowSizeCalculator.h"
#include "Axes/ScaleWindowStates.h"
#include "Options/QuillonOptions.h"
#include "Sessions/FileSession.h"
#include "Settings/ColorTable.h"
#include "Ui/StatusbarHost.h"
#include "Util/Rounding.h"
#include "Views/Axes/AxesTestSupport.h"
#include "Views/FrequencyView/FrequencyViewTestSupport.h"
#include <QCoreApplication>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

using namespace AxesTest;

// A plain frame whose operations record their calls; draggable on demand.
class RecordingAxis : public ScaleWindow
{
public:
    RecordingAxis(FileSession* session, MultiOpenGLWindow* parent, bool draggable)
        : ScaleWindow(session, nullptr, nullptr, WaitStateIndex, parent, 70), draggable(draggable)
    {
        // A range of 0 to 100 lets the mapping test find the two ends of the axis as map(0.0) and
        // map(100.0).
        rangeFrom = 0.0;
        rangeTo = 100.0;
    }

    bool isDraggable() const override { return draggable; }
    bool canAutoScroll() const override { return autoScrolls; }
    // The leading int is dropped; only the reference value and the pixel position are kept, in
    // call order, so a test can check both the count and the content of the drags.
    void dragTo(int, double startValue, int pos) override { drags.push_back({startValue, pos}); }
    void autoScroll(int step) override { steps.push_back(step); }
    void zoomByWheel(int, int delta, int pos) override { wheels.push_back({delta, pos}); }
    // The press coordinate, so that a reset of the drag's reference shows.
    double getDragStartValue() override
    {
        // A press at x 200 on a horizontal axis yields 200.0. When auto-scrolling moves the anchor
        // to an end of the axis, the next recorded drag carries that end instead, such as 40.0.
        const QPoint anchor = controller.getAnchorPoint();
        return horizontal ? anchor.x() : anchor.y();
    }

    // Opens the inherited halfAxis flag to the mapping test.
    void setHalfAxis(bool flag) { halfAxis = flag; }

    // One dragTo call: the reference value the drag is measured from, and the pointer's pixel
    // along the axis.
    struct Drag
    {
        double startValue;
        int pos;
    };
    struct Wheel
    {
        int delta, pos;
    };
    bool draggable;
    // On by default, so a drag into an end zone starts the timer; the last test turns it off.
    bool autoScrolls = true;
    std::vector<Drag> drags;
    std::vector<int> steps;
    std::vector<Wheel> wheels;
};

class ScaleWindowTest : public AxesFixture
{
protected:
    // Builds a fresh axis for each case, so that no pointer position, state or recorded call
    // carries over. An axisEnd of 0 means no explicit end: a vertical axis then runs to the bottom
    // edge of its rectangle.
    std::unique_ptr<RecordingAxis> makeAxis(bool draggable, bool horizontal, QRect rect, int axisStart = 0,
                                            int inset = 0, int axisEnd = 0)
    {
        auto axis = std::make_unique<RecordingAxis>(session(), parent(), draggable);
        axis->setHorizontal(horizontal);
        axis->setAxisStart(axisStart);
        axis->setAxisEndInset(inset);
        axis->setAxisEnd(axisEnd);
        axis->setGeometry(rect);
        return axis;
    }
};

// ---------------------------------------------------------------- the frame

TEST_F(ScaleWindowTest, RenderBitmapReportsOnlyTheFramesItPainted)
{
    auto axis = makeAxis(false, true, QRect(0, 0, 300, 30));
    // The session window uploads the image only when this is true.
    EXPECT_TRUE(axis->renderBitmap());
    // The first call paints because nothing has been drawn yet; the second finds nothing changed
    // and returns false. After that, update, a new size and a change of the custom UI must each
    // bring about exactly one more paint.
    EXPECT_TRUE(axis->isDrawn());
    EXPECT_FALSE(axis->renderBitmap());
    axis->update();
    EXPECT_TRUE(axis->renderBitmap());
    axis->setGeometry(QRect(0, 0, 320, 30));
    EXPECT_TRUE(axis->renderBitmap());
    axis->onCustomUIChanged();
    EXPECT_TRUE(axis->renderBitmap());
    // One change is used up by one paint, so a repeated call has nothing left to report.
    EXPECT_FALSE(axis->renderBitmap());
}

// Both ends of the axis are outside it. A start of 40 and an inset of 10 leave 40 < x < 399 - 10 =
// 389, so 41 and 388 are the outermost hits. A vertical axis of height 200 takes 0 < y < 199, or y
// < 150 when the axis end is set to 150.
TEST_F(ScaleWindowTest, AxisAreaBoundsAreStrict)
{
    struct Case
    {
        bool horizontal;
        int axisStart, inset, axisEnd;
        QPoint point;
        bool inside;
    };
    // 400 x 200: right 399, bottom 199.
    const Case cases[] = {
        {true, 40, 10, 0, {40, 5}, false},  {true, 40, 10, 0, {41, 5}, true},
        {true, 40, 10, 0, {388, 5}, true},  {true, 40, 10, 0, {389, 5}, false},
        {false, 0, 0, 0, {5, 0}, false},    {false, 0, 0, 0, {5, 1}, true},
        {false, 0, 0, 0, {5, 198}, true},   {false, 0, 0, 0, {5, 199}, false},
        {false, 0, 0, 150, {5, 149}, true}, {false, 0, 0, 150, {5, 150}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "horizontal " << c.horizontal << " point " << c.point.x() << ","
                                        << c.point.y());
        auto axis = makeAxis(false, c.horizontal, QRect(0, 0, 400, 200), c.axisStart, c.inset, c.axisEnd);
        EXPECT_EQ(axis->isInAxisArea(c.point), c.inside);
    }
}

// The pixel span isn't the same as the hit area: the horizontal case ends at 400 - 10 = 390, one
// pixel beyond the bound of 389 used by isInAxisArea. A length counts from the start, 40 + 100 =
// 140, and takes precedence over an axis end, so 60 wins over 150. The half axis divides as an
// integer, 199 / 2 = 99.
TEST_F(ScaleWindowTest, RangeIsMappedOntoThePixelSpanOfTheLayout)
{
    struct Case
    {
        const char* name;
        bool horizontal;
        int axisStart, inset, axisEnd, length;
        bool half;
        int start, stop;
    };
    const Case cases[] = {
        {"horizontal to the inset", true, 40, 10, 0, 0, false, 40, 390},
        {"horizontal with a length", true, 40, 10, 0, 100, false, 40, 140},
        {"vertical, whole height", false, 0, 0, 0, 0, false, 0, 199},
        {"vertical, upper half truncated", false, 0, 0, 0, 0, true, 0, 99},
        {"vertical to the axis end", false, 0, 0, 150, 0, false, 0, 150},
        {"vertical with a length", false, 0, 0, 150, 60, false, 0, 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto axis = makeAxis(false, c.horizontal, QRect(0, 0, 400, 200), c.axisStart, c.inset, c.axisEnd);
        axis->setAxisLength(c.length);
        axis->setHalfAxis(c.half);
        // The mapping is read only after a paint, once the layout set above has been applied.
        ASSERT_TRUE(axis->renderBitmap());
        EXPECT_NEAR(axis->getMapping().map(0.0), c.start, 1e-9);
        EXPECT_NEAR(axis->getMapping().map(100.0), c.stop, 1e-9);
    }
}

// Position 0 and negative positions both mean that no line is drawn. A pointer left of the axis
// start gives 0, while the point (-1, -1) gives -1.
TEST_F(ScaleWindowTest, PointerLineShowsOnlyAtAPositivePixelInsideTheAxis)
{
    const QColor line = ColorTable::getQColor(ColorTable::TimeCursorLine);
    struct Case
    {
        bool horizontal;
        QPoint pointer;
        int expectedPos;
    };
    const Case cases[] = {
        {true, {120, 5}, 120}, {true, {30, 5}, 0},   // left of axisStart: hidden
        {false, {5, 80}, 80},  {false, {-1, -1}, -1}, // clearPointerTracking's point
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "pointer " << c.pointer.x() << "," << c.pointer.y());
        auto axis = makeAxis(false, c.horizontal, QRect(0, 0, 300, 200), c.horizontal ? 40 : 0);
        // The pointer is set before the first paint, so the image examined below already reflects
        // it.
        axis->trackPointer(c.pointer);
        EXPECT_EQ(axis->getPointerPos(), c.expectedPos);
        ASSERT_TRUE(axis->renderBitmap());
        const QImage& image = axis->getImage();
        // Top-left corner, clear of ticks and labels.
        const QPoint probe = c.horizontal ? QPoint(c.pointer.x(), 1) : QPoint(1, c.pointer.y());
        // A hidden line is checked by colour only where the probe lies in the image. For the
        // pointer at (-1, -1) the probe would be (1, -1), which has no pixel to read.
        if (c.expectedPos > 0) {
            EXPECT_EQ(image.pixelColor(probe).rgb(), line.rgb());
        } else if (image.rect().contains(probe)) {
            EXPECT_NE(image.pixelColor(probe).rgb(), line.rgb());
        }
    }
}

// A flag of true always gives the height-based extent. With false, the extent is the width of the
// label area until labels are turned, when it too depends on the font height. A font height of 12
// gives 1.5 * 12 = 18.
TEST_F(ScaleWindowTest, ExtentsFollowOrientationAndTurnedLabels)
{
    Options::WindowLayout& layout = options().windowLayout;
    for (bool turned : {false, true}) {
        SCOPED_TRACE(testing::Message() << "turned labels " << turned);
        layout.useVerticalScaleText = turned;
        auto axis = makeAxis(false, false, QRect(0, 0, 60, 200));
        const int fontHeight = axis->getFontHeight();
        ASSERT_GT(fontHeight, 0);
        const int labelArea = axis->getPainter().getLabelAreaWidth(false);
        const int oneAndHalf = static_cast<int>(roundHalfUp(1.5 * fontHeight));
        const int compact =
            static_cast<int>(roundHalfUp(AxisLabelPainter::rotatedLabelExtraWidth() + fontHeight));
        EXPECT_EQ(axis->getExtent(false), turned ? oneAndHalf : labelArea);
        EXPECT_EQ(axis->getExtent(true), oneAndHalf);
        EXPECT_EQ(axis->getCompactExtent(false), turned ? compact : labelArea);
        EXPECT_EQ(axis->getCompactExtent(true), compact);
        axis->setHorizontal(true);
        // Unlike getExtent, the compact extent also follows the axis's own orientation: once the
        // axis is horizontal, false gives the same result as true, even with labels not turned.
        EXPECT_EQ(axis->getCompactExtent(false), compact);
        // getExtent does not look at the orientation.
        EXPECT_EQ(axis->getExtent(false), turned ? oneAndHalf : labelArea);

        // The stand-alone calculator of the same title answers alike.
        ScaleWindowSizeCalculator calculator(axis->getPainter().titleIndex);
        EXPECT_EQ(calculator.getExtent(false), turned ? oneAndHalf : labelArea);
        EXPECT_EQ(calculator.getCompactExtent(true), compact);
    }
    // The loop ends with the option on, and layout refers to the options themselves rather than a
    // copy, so the flag is put back.
    layout.useVerticalScaleText = false;
}

// ---------------------------------------------------------------- wait state

TEST_F(ScaleWindowTest, PressOnANonDraggableAxisIsHandledAndKeepsTheWaitState)
{
    auto axis = makeAxis(false, true, QRect(0, 0, 400, 30));
    // Handled doesn't mean that a drag began: the press returns true here too, and only the state
    // tells the two axes apart.
    EXPECT_TRUE(filter(*axis, QEvent::MouseButtonPress, QPoint(100, 10)));
    EXPECT_EQ(stateOf(*axis), ScaleWindow::WaitStateIndex);
    auto draggable = makeAxis(true, true, QRect(0, 0, 400, 30));
    EXPECT_TRUE(filter(*draggable, QEvent::MouseButtonPress, QPoint(100, 10)));
    EXPECT_EQ(stateOf(*draggable), ScaleWindow::MoveStateIndex);
    EXPECT_TRUE(draggable->isDragging());
    filter(*draggable, QEvent::MouseButtonRelease, QPoint(100, 10));
    EXPECT_EQ(stateOf(*draggable), ScaleWindow::WaitStateIndex);
    EXPECT_FALSE(draggable->isDragging());
}

TEST_F(ScaleWindowTest, WheelUsesTheLastPointerPositionInsideTheAxis)
{
    // 400 wide, axis from 40, inset 10: the wheel ignores the inset.
    auto axis = makeAxis(false, true, QRect(0, 0, 400, 30), 40, 10);
    // No move has come before, so there is no pointer position inside the axis and the wheel is
    // refused without zooming.
    EXPECT_FALSE(filter(*axis, QEvent::Wheel, QPoint(100, 10), 120));
    EXPECT_TRUE(axis->wheels.empty());

    filter(*axis, QEvent::MouseMove, QPoint(200, 10));
    // The wheel's own position is not the one used.
    EXPECT_TRUE(filter(*axis, QEvent::Wheel, QPoint(300, 10), 120));
    ASSERT_EQ(axis->wheels.size(), 1u);
    EXPECT_EQ(axis->wheels[0].pos, 200);
    EXPECT_EQ(axis->wheels[0].delta, 120);

    // Vertical: top < y < the axis end.
    auto vertical = makeAxis(false, false, QRect(0, 0, 60, 200), 0, 0, 150);
    // 149 is the last pixel before the axis end of 150, so the wheel must still be taken there.
    filter(*vertical, QEvent::MouseMove, QPoint(20, 149));
    EXPECT_TRUE(filter(*vertical, QEvent::Wheel, QPoint(20, 149), -120));
    ASSERT_EQ(vertical->wheels.size(), 1u);
    EXPECT_EQ(vertical->wheels[0].pos, 149);
}

TEST_F(ScaleWindowTest, MovesShowTheReadoutAndLeavingClearsIt)
{
    // Must exist before the first move, since it records what the axis shows and clears.
    StatusbarDouble statusbar;
    auto axis = makeAxis(false, true, QRect(0, 0, 400, 30), 40);
    // Outside the axis area: not handled, nothing shown.
    EXPECT_FALSE(filter(*axis, QEvent::MouseMove, QPoint(20, 10)));
    EXPECT_TRUE(statusbar.shown.empty());
    EXPECT_TRUE(filter(*axis, QEvent::MouseMove, QPoint(120, 10)));
    ASSERT_EQ(statusbar.shown.size(), 1u);
    // The cast gives the address of the axis's StatusbarSource part, which is the pointer type
    // recorded.
    EXPECT_EQ(statusbar.shown[0], static_cast<StatusbarSource*>(axis.get()));
    EXPECT_EQ(axis->getPointerPos(), 120);

    QEvent leave(QEvent::Leave);
    EXPECT_TRUE(axis->getController().eventFilter(axis.get(), &leave));
    // Any value not above 0 hides the pointer line, so the exact one doesn't matter.
    EXPECT_LE(axis->getPointerPos(), 0);
    EXPECT_EQ(statusbar.cleared, std::vector<bool>{false});
}

// ---------------------------------------------------------------- move state

TEST_F(ScaleWindowTest, DragAutoScrollsInTheEndZones)
{
    // axisStart 40, 400 wide (right 399): lo 55, hi 384.
    struct Case
    {
        int x;
        bool scrolling;
        int step;
        bool backward;
    };
    // Each zone reaches 15 pixels inwards and includes its boundary: 40 + 15 = 55 and 399 - 15 =
    // 384. The step is the boundary minus x, so 55 - 50 = 5 scrolls backward and 384 - 400 = -16
    // forward. A step of 0 still starts the timer. The last two points lie off the axis, yet the
    // drag goes on.
    const Case cases[] = {
        {50, true, 5, true},    {55, true, 0, true},     {56, false, 0, false},
        {383, false, 0, false}, {384, true, 0, false},   {400, true, -16, false},
        {20, true, 35, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "x " << c.x);
        auto axis = makeAxis(true, true, QRect(0, 0, 400, 30), 40);
        filter(*axis, QEvent::MouseButtonPress, QPoint(200, 10));
        // The cast yields null unless the press has entered the move state, and the assertion then
        // ends the test before the pointer is used.
        auto* move = dynamic_cast<ScaleWindowStates::SWMoveState*>(axis->getController().getCurrentState());
        ASSERT_NE(move, nullptr);
        EXPECT_EQ(move->getStartValue(), 200.0);
        EXPECT_TRUE(filter(*axis, QEvent::MouseMove, QPoint(c.x, 10)));
        EXPECT_EQ(move->isAutoScrolling(), c.scrolling);
        EXPECT_EQ(axis->isAutoScrollTimerActive(), c.scrolling);
        if (c.scrolling) {
            EXPECT_EQ(move->getStep(), c.step);
            EXPECT_EQ(move->isBackward(), c.backward);
            // In an end zone the move only sets up scrolling; dragTo isn't called for it.
            EXPECT_TRUE(axis->drags.empty());
        } else {
            ASSERT_EQ(axis->drags.size(), 1u);
            EXPECT_EQ(axis->drags[0].startValue, 200.0);
            EXPECT_EQ(axis->drags[0].pos, c.x);
        }
        // The release stops the timer.
        filter(*axis, QEvent::MouseButtonRelease, QPoint(c.x, 10));
        EXPECT_FALSE(axis->isAutoScrollTimerActive());
    }
}

TEST_F(ScaleWindowTest, TimerScrollsAndAMoveBackInsideDragsOnFromTheScrolledEnd)
{
    auto axis = makeAxis(true, true, QRect(0, 0, 400, 30), 40);
    filter(*axis, QEvent::MouseButtonPress, QPoint(200, 10));
    filter(*axis, QEvent::MouseMove, QPoint(50, 10));
    // Waiting runs the event loop, without which the timer couldn't fire. Two ticks show that
    // scrolling repeats while the pointer rests at 50, each with the step 55 - 50 = 5.
    ASSERT_TRUE(QTest::qWaitFor([&] { return axis->steps.size() >= 2; }, 2000));
    EXPECT_EQ(axis->steps[0], 5);
    EXPECT_EQ(axis->steps[1], 5);

    // Back inside: the reference is the start end of the axis now.
    filter(*axis, QEvent::MouseMove, QPoint(100, 10));
    ASSERT_EQ(axis->drags.size(), 1u);
    EXPECT_EQ(axis->drags[0].startValue, 40.0);
    EXPECT_EQ(axis->drags[0].pos, 100);
    // The timer stops itself at its next tick without scrolling.
    const size_t scrolled = axis->steps.size();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !axis->isAutoScrollTimerActive(); }, 2000));
    EXPECT_EQ(axis->steps.size(), scrolled);

    // From the far end the reference is the right edge.
    filter(*axis, QEvent::MouseMove, QPoint(398, 10));
    filter(*axis, QEvent::MouseMove, QPoint(300, 10));
    ASSERT_EQ(axis->drags.size(), 2u);
    EXPECT_EQ(axis->drags[1].startValue, 399.0);
    filter(*axis, QEvent::MouseButtonRelease, QPoint(300, 10));
}

// With an axis end of 150 the far zone starts at 150 - 15 = 135, so y 140 lies in it. The move is
// handled but neither scrolls nor drags. As no scrolling took place, the reference stays at the
// press, 80, when the pointer returns to 100.
TEST_F(ScaleWindowTest, EndZonesDoNothingOnAnAxisThatCannotScroll)
{
    auto axis = makeAxis(true, false, QRect(0, 0, 60, 200), 0, 0, 150);
    axis->autoScrolls = false;
    filter(*axis, QEvent::MouseButtonPress, QPoint(20, 80));
    // Vertical: lo 15, hi 135.
    EXPECT_TRUE(filter(*axis, QEvent::MouseMove, QPoint(20, 140)));
    EXPECT_FALSE(axis->isAutoScrollTimerActive());
    EXPECT_TRUE(axis->drags.empty());
    filter(*axis, QEvent::MouseMove, QPoint(20, 100));
    ASSERT_EQ(axis->drags.size(), 1u);
    EXPECT_EQ(axis->drags[0].startValue, 80.0);
    EXPECT_EQ(axis->drags[0].pos, 100);
}

} // namespace
