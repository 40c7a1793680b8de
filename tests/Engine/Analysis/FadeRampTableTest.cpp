/*
 * Checks a fade curve of 2 * count gains that falls from 1 to about 0 in its first half and climbs
 * back to 1 in its second. Single results of the static rampValue are pinned first; the table's
 * ramp, its interleaved stereo copy and the blocks from fillRamp are then compared with that
 * function. The double table is held against the local hann instead.
 */
#include "Analysis/FadeRampTable.h"
#include <gtest/gtest.h>
#include <cmath>

namespace {

// The period is 2 * count - 1, so the first and last index both give 1 and the two middle ones,
// count - 1 and count, share the minimum. A count of 1 divides by 1, not 0.
double hann(int64_t i, int32_t count)
{
    return 0.5 + 0.5 * std::cos(2.0 * M_PI * static_cast<double>(i) / (2.0 * count - 1.0));
}

}  // namespace

TEST(FadeRampTableTest, ValuesFollowOneMinusHannAndTheLinearShape)
{
    struct Case
    {
        int32_t count;
        bool linear;
        int64_t index;
        double expected;
    };
    const Case cases[] = {
        {1000, false, 0, 1.0},
        {1000, false, 999, hann(999, 1000)},
        {1000, false, 1000, hann(1000, 1000)},  // the first gain of a 1000-frame fade in: almost 0
        {1000, false, 1999, 1.0},
        {5, true, 0, 1.0},
        {5, true, 1, 0.75},
        {5, true, 4, 0.0},
        {5, true, 5, 0.0},
        {5, true, 7, 0.5},
        {5, true, 9, 1.0},
        {1, false, 0, 1.0},
        {1, false, 1, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "count " << c.count << " linear " << c.linear << " index " << c.index);
        // The tolerance is relative (4 ULPs), so near the minimum, about 6e-7 for count 1000, a
        // cosine taken in float would already fail.
        EXPECT_FLOAT_EQ(FadeRampTable::rampValue(c.index, c.count, c.linear), static_cast<float>(c.expected));
    }
    EXPECT_LT(FadeRampTable::rampValue(1000, 1000), 1e-5f);
}

TEST(FadeRampTableTest, TableHoldsTheRampAndAStereoCopyAndBlocksMatchIt)
{
    for (bool linear : {false, true}) {
        const FadeRampTable table(300, linear);
        ASSERT_EQ(table.count, 300);
        ASSERT_EQ(table.ramp.size(), 600u);
        ASSERT_EQ(table.stereo.size(), 1200u);
        for (size_t i = 0; i < table.ramp.size(); ++i) {
            ASSERT_EQ(table.ramp[i], FadeRampTable::rampValue(static_cast<int64_t>(i), 300, linear));
            ASSERT_EQ(table.stereo[2 * i], table.ramp[i]);
            ASSERT_EQ(table.stereo[2 * i + 1], table.ramp[i]);
        }
        // The ramp taken in odd blocks is the same ramp.
        std::vector<float> blocks(600);
        // Block 231..307 crosses the turn at 300, and the last block, from 539, is cut to 61
        // values.
        for (int32_t first = 0; first < 600; first += 77)
            FadeRampTable::fillRamp(blocks.data() + first, first, std::min(77, 600 - first), 300, linear);
        EXPECT_EQ(blocks, table.ramp);
    }
}

TEST(FadeRampTableTest, ResizeRebuildsForANewCountOrShapeOnly)
{
    FadeRampTable table(100);
    const float* before = table.ramp.data();
    table.resize(100, false);
    EXPECT_EQ(table.ramp.data(), before);   // nothing to redo
    // The same length in the other shape is another curve.
    table.resize(100, true);
    EXPECT_TRUE(table.isLinear());
    EXPECT_FLOAT_EQ(table.ramp[50], FadeRampTable::rampValue(50, 100, true));
    EXPECT_FLOAT_EQ(table.stereo[101], table.ramp[50]);
    table.resize(441, false);
    ASSERT_EQ(table.ramp.size(), 882u);
    ASSERT_EQ(table.stereo.size(), 1764u);
    EXPECT_FLOAT_EQ(table.ramp[0], 1.0f);
    EXPECT_FLOAT_EQ(table.ramp[881], 1.0f);
    // The minimum is about (pi / 881)^2 / 4 = 3.18e-6, small but not 0.
    EXPECT_NEAR(table.ramp[440], 3.18e-6, 0.01e-6);
    EXPECT_FLOAT_EQ(table.stereo[2 * 700 + 1], table.ramp[700]);
    table.resize(0, false);
    EXPECT_TRUE(table.ramp.empty());
    EXPECT_TRUE(table.stereo.empty());
}

TEST(FadeRampTableTest, DoubleTableHoldsTheSameHannCurve)
{
    const FadeRampTableDouble table(441);
    ASSERT_EQ(table.ramp.size(), 882u);
    for (int64_t i = 0; i < 882; ++i)
        ASSERT_NEAR(table.ramp[static_cast<size_t>(i)], hann(i, 441), 1e-15);
    EXPECT_DOUBLE_EQ(table.ramp[0], 1.0);
    EXPECT_DOUBLE_EQ(table.ramp[881], 1.0);
}
