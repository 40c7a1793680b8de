/*
 * Checks how a DeviceContext maps a position (0 to 1 across the axis) and a frequency (along it)
 * to a pixel, and back again. Two helpers build the frequency axes, and the tests set the
 * context's size and flags by hand before calling it. Most tests run tables of worked points;
 * pointFor is checked first on horizontal and vertical axes, then serves as the reference for the
 * inverse mapping and the marker. The context refers to its axis instead of copying it, so the
 * converter has to outlive the context in every test. The last tests pin what the base class
 * answers where it draws nothing.
 */
#include "Analysis/DeviceContext.h"
#include "Analysis/LinLogConverter.h"
#include <gtest/gtest.h>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace {

// 0..1000 Hz, linear, on pixels from..to.
LinLogConverter linearContextAxis(double from, double to, bool vertical)
{
    LinLogConverter axis;
    // On 0..100 pixels this gives 10 Hz per pixel, so 250 Hz lies 25 pixels from the low end.
    axis.setScaleMode(LinLogConverter::Linear, false);
    axis.setRange(0.0, 1000.0, false);
    axis.setPixelRange(from, to);
    axis.vertical = vertical;
    return axis;
}

// 100..1600 Hz, four octaves, on pixels 0..80 (20 pixels per octave).
LinLogConverter logAxis(bool vertical)
{
    // No scale mode is set, so the logarithmic cases rely on it being the converter's default. 400
    // Hz is two octaves above 100 and lies at pixel 40; a linear scale would put it at 16.
    LinLogConverter axis;
    axis.setRange(100.0, 1600.0, false);
    axis.setPixelExtent(80.0);
    axis.vertical = vertical;
    return axis;
}

} // namespace

TEST(DeviceContextTest, StartsFromTheAxis)
{
    const LinLogConverter horizontal = linearContextAxis(0, 100, false);
    const LinLogConverter vertical = linearContextAxis(0, 100, true);
    const DeviceContext across(horizontal);
    const DeviceContext upright(vertical);
    EXPECT_FALSE(across.vertical);
    EXPECT_TRUE(upright.vertical);
    // Comparing addresses proves that the context holds a reference. A temporary converter would
    // leave it dangling.
    EXPECT_EQ(&upright.axis, &vertical);
    EXPECT_EQ(across.width, 0);
    EXPECT_EQ(across.height, 0);
    EXPECT_FALSE(across.inverted);
    EXPECT_EQ(across.painter, nullptr);
    EXPECT_EQ(across.filterGeometry, nullptr);
}

// The frequency gives x and the position gives y as a share of the height; inverted measures y
// from the bottom, so 0.25 of 200 becomes 200 - 50 = 150. The height of 5 pins the order of steps:
// 5 - 2.5 = 2.5 rounds to 3, whereas rounding before mirroring would give 5 - 3 = 2.
TEST(DeviceContextTest, PointsOnAHorizontalFrequencyAxis)
{
    struct Case
    {
        const char* what;
        bool inverted;
        int height;
        double position;
        double frequency;
        QPoint expected;
    };
    const Case cases[] = {
        {"top edge", false, 200, 0.0, 500.0, {50, 0}},
        {"a quarter down", false, 200, 0.25, 250.0, {25, 50}},
        {"bottom edge", false, 200, 1.0, 1000.0, {100, 200}},
        {"inverted: position 0 is the bottom", true, 200, 0.0, 500.0, {50, 200}},
        {"inverted: position 1 is the top", true, 200, 1.0, 500.0, {50, 0}},
        {"inverted: a quarter up", true, 200, 0.25, 0.0, {0, 150}},
        {"halves round up", false, 5, 0.5, 5.0, {1, 3}},
        {"halves round up, inverted", true, 5, 0.5, 5.0, {1, 3}},
        {"a position that is not a number", false, 200, std::numeric_limits<double>::quiet_NaN(), 500.0, {50, 0}},
    };
    const LinLogConverter axis = linearContextAxis(0, 100, false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DeviceContext dc(axis);
        dc.width = 999;  // not used across a horizontal axis
        dc.height = c.height;
        dc.inverted = c.inverted;
        EXPECT_EQ(dc.pointFor(c.position, c.frequency), c.expected);
        EXPECT_EQ(dc.frequencyToAxisCoordinate(c.frequency), c.expected.x());
        // The segment's other arguments have no part in the result: the base returns the
        // frequency's pixel along the axis.
        EXPECT_EQ(dc.drawSegment(c.position, 0.5, c.frequency, 0xFFu), c.expected.x());
    }
}

// Here the position gives x as a share of the width, and y falls as the frequency rises. On pixels
// 10..110, 250 Hz is 25 pixels above the low end, so y is 110 - 25 = 85. On the axis ending at
// 100.6, 75.6 becomes 75, where rounding would give 76.
TEST(DeviceContextTest, PointsOnAVerticalFrequencyAxis)
{
    struct Case
    {
        const char* what;
        // Held by value so that the converter lives as long as the table; the context made in the
        // loop refers to it.
        LinLogConverter axis;
        double position;
        double frequency;
        QPoint expected;
    };
    const Case cases[] = {
        {"linear, bottom-up", linearContextAxis(0, 100, true), 0.5, 250.0, {100, 75}},
        {"linear, lowest frequency at the bottom", linearContextAxis(0, 100, true), 0.0, 0.0, {0, 100}},
        {"linear, highest at the top", linearContextAxis(0, 100, true), 1.0, 1000.0, {200, 0}},
        {"linear, pixels 10..110", linearContextAxis(10, 110, true), 0.25, 250.0, {50, 85}},
        // The mirrored pixel is truncated, not rounded: 100.6 - 25.
        {"linear, fractional axis end", linearContextAxis(0, 100.6, true), 0.0, 250.0, {0, 75}},
        {"logarithmic, two octaves up", logAxis(true), 0.5, 400.0, {100, 40}},
        {"logarithmic, the minimum", logAxis(true), 0.5, 100.0, {100, 80}},
        {"logarithmic, the maximum", logAxis(true), 0.5, 1600.0, {100, 0}},
        // No logarithm of 0 or less: such frequencies sit at the axis's
        // reference, its minimum.
        {"logarithmic, 0 Hz", logAxis(true), 0.5, 0.0, {100, 80}},
        {"logarithmic, negative", logAxis(true), 0.5, -50.0, {100, 80}},
        {"halves of the width round up", linearContextAxis(0, 100, true), 0.0025, 500.0, {1, 50}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DeviceContext dc(c.axis);
        dc.width = 200;
        dc.height = 999;  // not used along a vertical axis
        dc.inverted = true;  // only for horizontal axes
        EXPECT_EQ(dc.pointFor(c.position, c.frequency), c.expected);
        EXPECT_EQ(dc.drawSegment(c.position, 0.5, c.frequency, 0xFFu), c.expected.y());
        // The coordinate along the axis must not depend on the position, so position 0 serves for
        // the comparison.
        EXPECT_EQ(dc.frequencyToAxisCoordinate(c.frequency), dc.pointFor(0.0, c.frequency).y());
    }
}

TEST(DeviceContextTest, PointToPositionAndFrequencyInvertsPointFor)
{
    struct Case
    {
        const char* what;
        LinLogConverter axis;
        bool inverted;
        double position;
        double frequency;
        QPoint pixel;  // pointFor's answer, for the exact cases; else (-1, -1)
    };
    const Case cases[] = {
        {"across", linearContextAxis(0, 100, false), false, 0.25, 250.0, {25, 50}},
        {"across, the far edge", linearContextAxis(0, 100, false), false, 1.0, 1000.0, {100, 200}},
        {"across, inverted", linearContextAxis(0, 100, false), true, 0.25, 500.0, {50, 150}},
        {"across, inverted, bottom", linearContextAxis(0, 100, false), true, 0.0, 0.0, {0, 200}},
        {"across, between pixels", linearContextAxis(0, 100, false), false, 0.3337, 123.4, {-1, -1}},
        {"upright, pixels 10..110", linearContextAxis(10, 110, true), false, 0.25, 250.0, {50, 85}},
        {"upright, top", linearContextAxis(10, 110, true), false, 1.0, 1000.0, {200, 10}},
        // inverted turns only a horizontal axis's positions.
        {"upright, inverted flag ignored", linearContextAxis(0, 100, true), true, 0.25, 250.0, {50, 75}},
        {"upright, logarithmic", logAxis(true), false, 0.5, 400.0, {100, 40}},
        {"upright, logarithmic, between pixels", logAxis(true), false, 0.711, 1234.5, {-1, -1}},
        {"across, logarithmic", logAxis(false), true, 0.9, 200.0, {20, 20}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DeviceContext dc(c.axis);
        dc.width = 200;
        dc.height = 200;
        dc.inverted = c.inverted;
        const QPoint pixel = dc.pointFor(c.position, c.frequency);
        // Rounding to whole pixels loses the fraction, so the tight tolerances apply just to cases
        // that land exactly on a pixel.
        if (c.pixel.x() >= 0) {
            ASSERT_EQ(pixel, c.pixel);
            const std::pair<double, double> back = dc.pointToPositionAndFrequency(pixel);
            EXPECT_NEAR(back.first, c.position, 1e-12);
            // The tolerance scales with the frequency, so the 0 Hz case must come back as exactly
            // 0.
            EXPECT_NEAR(back.second, c.frequency, 1e-9 * c.frequency);
        }
        // Within a pixel: both mapped back land on the same pixel, give or
        // take one.
        const std::pair<double, double> back = dc.pointToPositionAndFrequency(pixel);
        // One pixel of the 200 is 0.005. For example, 0.3337 * 200 = 66.74 rounds to 67, which
        // maps back to 0.335, off by 0.0013.
        EXPECT_NEAR(back.first, c.position, 1.0 / 200);
        const QPoint again = dc.pointFor(back.first, back.second);
        EXPECT_LE(std::abs(again.x() - pixel.x()), 1);
        EXPECT_LE(std::abs(again.y() - pixel.y()), 1);
        // Compared in pixels because a pixel on a logarithmic axis has no fixed width in hertz: at
        // 20 pixels per octave it is about 3.5 Hz near 100 Hz but about 43 Hz near 1234.5 Hz.
        EXPECT_NEAR(c.axis.frequencyToPosition(back.second), c.axis.frequencyToPosition(c.frequency), 1.0);
    }

    // A context not laid out yet has no positions across the axis.
    const LinLogConverter axis = linearContextAxis(0, 100, true);
    const DeviceContext empty(axis);
    // The width is still 0, so dividing 30 by it would give no usable position, and 0 is returned.
    // The frequency needs the axis alone: 100 - 75 = 25 pixels, or 250 Hz.
    const std::pair<double, double> back = empty.pointToPositionAndFrequency(QPoint(30, 75));
    EXPECT_EQ(back.first, 0.0);
    EXPECT_NEAR(back.second, 250.0, 1e-9);
}

TEST(DeviceContextTest, SquaresMoveAlongTheFrequencyAxis)
{
    const LinLogConverter horizontal = linearContextAxis(0, 100, false);
    DeviceContext across(horizontal);
    across.height = 200;
    // Point (50, 50); moved right.
    EXPECT_EQ(across.squareAround(0.25, 500.0, 0, 8), (DeviceContext::Rect{42, 42, 58, 58}));
    // The third argument shifts the centre towards higher frequencies and the fourth is half the
    // side: 50 + 5 = 55, so x runs from 47 to 63 while y stays put.
    EXPECT_EQ(across.squareAround(0.25, 500.0, 5, 8), (DeviceContext::Rect{47, 42, 63, 58}));
    EXPECT_EQ(across.squareAround(0.25, 500.0, -5, 2), (DeviceContext::Rect{43, 48, 47, 52}));

    const LinLogConverter vertical = linearContextAxis(0, 100, true);
    DeviceContext upright(vertical);
    upright.width = 200;
    // Point (100, 75); moved up.
    EXPECT_EQ(upright.squareAround(0.5, 250.0, 0, 8), (DeviceContext::Rect{92, 67, 108, 83}));
    // Higher frequencies have smaller y, so the shift is subtracted: 75 - 5 = 70, giving 62 to 78.
    EXPECT_EQ(upright.squareAround(0.5, 250.0, 5, 8), (DeviceContext::Rect{92, 62, 108, 78}));

    // A point clamped to the edge of the integer range does not overflow.
    const DeviceContext::Rect far = across.squareAround(0.0, 1e300, 5, 8);
    EXPECT_EQ(far.right, INT_MAX);
    // The centre's x is INT_MAX, and the left edge is INT_MAX + 5 - 8. Clamping the shifted centre
    // before taking off the half side would give INT_MAX - 8 instead.
    EXPECT_EQ(far.left, INT_MAX - 3);
}

TEST(DeviceContextTest, BaseMarkerIsThreeByThreeWhateverTheOffset)
{
    for (bool isVertical : {false, true}) {
        const LinLogConverter axis = linearContextAxis(0, 100, isVertical);
        DeviceContext dc(axis);
        dc.width = 200;
        dc.height = 200;
        const QPoint centre = dc.pointFor(0.5, 250.0);
        for (int offset : {0, 7, -40}) {
            SCOPED_TRACE(testing::Message() << "vertical " << isVertical << ", offset " << offset);
            // The base ignores the offset, unlike squareAround. Across the horizontal axis the
            // centre is (25, 100), so the marker is 24..26 by 99..101.
            const DeviceContext::Rect r = dc.markerRect(0.5, 250.0, offset);
            EXPECT_EQ(r, (DeviceContext::Rect{centre.x() - 1, centre.y() - 1, centre.x() + 1, centre.y() + 1}));
            // Both edges belong to the rectangle, hence the + 1: 26 - 24 + 1 = 3.
            EXPECT_EQ(r.right - r.left + 1, 3);
            EXPECT_EQ(r.bottom - r.top + 1, 3);
        }
    }
}

TEST(DeviceContextTest, BaseDrawsNothingAndMeasuresFixedSizes)
{
    const LinLogConverter axis = linearContextAxis(0, 100, false);
    DeviceContext dc(axis);
    dc.width = 200;
    dc.height = 200;
    EXPECT_EQ(dc.labelRect(0.5, 500.0, 3, 8), DeviceContext::Rect{});
    // An invalid QSize has a negative side, which sets it apart from a measured size of 0 by 0.
    EXPECT_FALSE(dc.textSize(QStringLiteral("A4"), 0).isValid());
    EXPECT_EQ(dc.textExtent(QStringLiteral("a long label text"), 1), QSize(40, 10));
    // Passed as a variable so that a change made by drawTextBox would show; the base must leave it
    // as it was and return 0.
    QPoint position(7, 9);
    EXPECT_EQ(dc.drawTextBox(DeviceContext::Rect{0, 0, 50, 20}, position, QStringLiteral("x"), 0xFFu, true, true,
                             true),
              0);
    EXPECT_EQ(position, QPoint(7, 9));
    // The rest only has to be callable on the base.
    dc.drawAxisLine(0.5, DeviceContext::DottedLine, 0xFFu);
    dc.flush();
    // The painter is still null and so is the first argument, so the base versions must run
    // without using either.
    dc.drawFrame(nullptr, DeviceContext::Rect{});
    dc.resetTextFlow();
    dc.setClipAcross(0.1, 0.9);
    dc.clearClip();
}
