/*
 * Checks the conversions from doubles, 64-bit integers and seconds to int32 values: input out of
 * range has to stop at the int32 limits instead of wrapping, and NaN has to give 0.
 */
#include "Util/Rounding.h"
#include <gtest/gtest.h>
#include <limits>

namespace {

const double nanInput = std::numeric_limits<double>::quiet_NaN();
const double infiniteInput = std::numeric_limits<double>::infinity();

TEST(RoundingTest, DoublesComeBackToTheInt32AxisAndStopAtItsLimits)
{
    struct Case
    {
        double value;
        int32_t truncated;
        int32_t rounded;
    };
    const Case cases[] = {
        {2.5, 2, 3},
        {-2.5, -2, -2},        // halves go up, also below 0
        {7.4999, 7, 7},
        {-7.6, -7, -8},
        {2147483646.4, 2147483646, 2147483646},
        {2147483646.6, 2147483646, INT32_MAX},
        {2147483647.0, INT32_MAX, INT32_MAX},
        {1e300, INT32_MAX, INT32_MAX},
        {-2147483648.0, INT32_MIN, INT32_MIN},
        {-1e300, INT32_MIN, INT32_MIN},
        {infiniteInput, INT32_MAX, INT32_MAX},
        {-infiniteInput, INT32_MIN, INT32_MIN},
        {nanInput, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(truncToInt32(c.value), c.truncated) << c.value;
        EXPECT_EQ(roundToInt32(c.value), c.rounded) << c.value;
    }
}

TEST(RoundingTest, Int64ValuesClampToTheInt32Axis)
{
    EXPECT_EQ(clampInt64ToInt32(-5), -5);
    // One step beyond each limit, then the far ends of int64. Keeping just the low 32 bits would
    // turn INT32_MAX + 1 into INT32_MIN and the int64 maximum into -1.
    EXPECT_EQ(clampInt64ToInt32(int64_t(INT32_MAX) + 1), INT32_MAX);
    EXPECT_EQ(clampInt64ToInt32(int64_t(INT32_MIN) - 1), INT32_MIN);
    EXPECT_EQ(clampInt64ToInt32(std::numeric_limits<int64_t>::max()), INT32_MAX);
    EXPECT_EQ(clampInt64ToInt32(std::numeric_limits<int64_t>::min()), INT32_MIN);
}

TEST(RoundingTest, SecondsToFrameNeedsAKnownRate)
{
    EXPECT_EQ(secondsToFrame(1.5, 0.5), 3);
    EXPECT_EQ(secondsToFrame(1.25, 0.5), 3);   // 2.5 frames, half up
    // A frame length of zero, NaN or infinity gives no usable rate, so the result is frame 0 and
    // not a limit.
    EXPECT_EQ(secondsToFrame(1.0, 0.0), 0);
    EXPECT_EQ(secondsToFrame(1.0, nanInput), 0);
    EXPECT_EQ(secondsToFrame(1.0, infiniteInput), 0);
    // About 4.4e16 frames, far beyond int32.
    EXPECT_EQ(secondsToFrame(1e12, 1.0 / 44100.0), INT32_MAX);
    EXPECT_EQ(secondsToFrame(-1e12, 1.0 / 44100.0), INT32_MIN);
}

} // namespace
