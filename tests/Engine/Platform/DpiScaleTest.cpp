/*
 * Checks the conversion of pixel and point sizes at different screen resolutions. The tests work
 * on one process-wide DpiScale object, whose resolution they replace through setDpiForTesting and
 * which the fixture restores afterwards.
 */
#include "Platform/DpiScale.h"
#include <gtest/gtest.h>

namespace {

// Every test sets its own resolution and gives the process-wide object back
// with the values it had, so later tests see the screen as before.
class DpiScaleTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        savedX = DpiScale::instance()->getLogicalDpiX();
        savedY = DpiScale::instance()->getLogicalDpiY();
    }
    void TearDown() override { DpiScale::setDpiForTesting(savedX, savedY); }

    int savedX = 96;
    int savedY = 96;
};

// In the point conversion test the pixels field holds points.
struct ScaleCase
{
    int dpi;
    int pixels;
    int expected;
};

TEST_F(DpiScaleTest, ScaledSizesRoundExactHalvesUpward)
{
    // The factor is dpi / 96, but at least 1. At 120 dpi, 2 becomes 2.5 and then 3, while -2
    // becomes -2.5 and then -2, because halves go up and not away from zero.
    const ScaleCase cases[] = {
        {120, 2, 3},  {120, 6, 8}, {120, 10, 13}, {120, 4, 5}, {120, 0, 0}, {120, -2, -2},
        {144, 3, 5},  {144, 0, 0}, {144, 7, 11},
        {96, 3, 3},   {96, 0, 0},  {96, 13, 13},
        {72, 3, 3},   {72, 10, 10}, {72, 0, 0},
    };
    DpiScale* scale = DpiScale::instance();
    for (const ScaleCase& c : cases) {
        DpiScale::setDpiForTesting(c.dpi, c.dpi);
        EXPECT_EQ(scale->scaleXInt(c.pixels), c.expected) << c.dpi << " dpi, " << c.pixels << " px";
        EXPECT_EQ(scale->scaleYInt(c.pixels), c.expected) << c.dpi << " dpi, " << c.pixels << " px";
    }
}

TEST_F(DpiScaleTest, FactorsNeverShrinkAndAxesAreIndependent)
{
    DpiScale* scale = DpiScale::instance();
    // 72 / 96 would be 0.75; the factor stays at 1, yet the reported resolution is still 72.
    DpiScale::setDpiForTesting(72, 72);
    EXPECT_DOUBLE_EQ(scale->getFactorX(), 1.0);
    EXPECT_DOUBLE_EQ(scale->scaleX(2.5), 2.5);
    EXPECT_EQ(scale->getLogicalDpiX(), 72);

    DpiScale::setDpiForTesting(144, 120);
    EXPECT_EQ(scale->getLogicalDpiX(), 144);
    EXPECT_EQ(scale->getLogicalDpiY(), 120);
    EXPECT_DOUBLE_EQ(scale->scaleX(2.0), 3.0);
    EXPECT_DOUBLE_EQ(scale->scaleY(2.0), 2.5); // not rounded
    EXPECT_EQ(scale->scaleXInt(3), 5);
    EXPECT_EQ(scale->scaleYInt(3), 4); // 3.75
}

TEST_F(DpiScaleTest, PointsToPixelsRoundsHalvesAwayFromZero)
{
    // The result is points x dpi / 72: at 108 dpi, -1 gives -1.5 and then -2.
    const ScaleCase cases[] = {
        {72, 12, 12}, {96, 12, 16}, {96, 9, 12},  {96, 7, 9},   {120, 10, 17},
        {108, 1, 2},  {108, -1, -2}, {108, 3, 5}, {96, 0, 0},   {144, -12, -24},
        // 64-bit intermediate: points x dpi does not fit in 32 bits.
        {144, 1000000000, 2000000000},
    };
    DpiScale* scale = DpiScale::instance();
    for (const ScaleCase& c : cases) {
        // The horizontal value stays at 96, so the expected results can come only from the
        // vertical one.
        DpiScale::setDpiForTesting(96, c.dpi);
        EXPECT_EQ(scale->pointsToPixels(c.pixels), c.expected) << c.dpi << " dpi, " << c.pixels << " pt";
    }
}

} // namespace
