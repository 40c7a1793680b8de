/*
 * Checks that a slider set survives the way into a snapshot and back. getState fills a
 * SliderSetState from one SliderData and setState loads it into another, so the same values can be
 * compared on both sides. The mapping travels in fixed mode only, as its two source ends; a
 * temporal snapshot leaves them at zero, and the receiving set keeps its own mapping.
 */
#include "Tones/SliderData.h"
#include <gtest/gtest.h>
#include <cmath>
#include <limits>

namespace {

TEST(SliderStateTest, NewSnapshotIsZero)
{
    const SliderSetState state;
    EXPECT_EQ(state.count, 0);
    EXPECT_FALSE(state.temporal);
    EXPECT_EQ(state.selectedSlider, 0);
    EXPECT_EQ(state.selectedLine, 0);
    EXPECT_EQ(state.mapBegin, 0.0f);
    EXPECT_EQ(state.mapEnd, 0.0f);
    EXPECT_TRUE(state.states.empty());
    EXPECT_TRUE(state.selected.empty());
}

TEST(SliderStateTest, FixedModeRoundTripCarriesTheMapping)
{
    SliderData source;
    source.setNumSliders(5);
    source.selectedSlider = 2;
    source.selectedLine = -3;
    // Maps 2 to 0 and 6 to 1, so the snapshot has to hold 2 and 6, and the middle, 4, comes out as
    // 0.5 at the end.
    source.mapping.set(2.0, 6.0, 0.0, 1.0);

    SliderSetState state;
    state.states.resize(3);          // left over from an earlier use
    state.selected = {1, 2};
    source.getState(state);
    EXPECT_EQ(state.count, 5);
    EXPECT_FALSE(state.temporal);
    EXPECT_EQ(state.selectedSlider, 2);
    EXPECT_EQ(state.selectedLine, -3);
    EXPECT_FLOAT_EQ(state.mapBegin, 2.0f);
    EXPECT_FLOAT_EQ(state.mapEnd, 6.0f);
    EXPECT_EQ(state.states.size(), 5u) << "one record per slider, whatever the snapshot held";
    EXPECT_TRUE(state.selected.empty());

    SliderData target;
    // Values that contradict the snapshot, so a setState that left them alone would be noticed.
    target.temporal = true;
    target.firstVisible = 4;
    target.setState(state);
    EXPECT_EQ(target.count, 5);
    EXPECT_FALSE(target.temporal);
    EXPECT_EQ(target.selectedSlider, 2);
    EXPECT_EQ(target.selectedLine, -3);
    EXPECT_EQ(target.firstVisible, 0);
    EXPECT_EQ(target.endVisible, 5);
    EXPECT_DOUBLE_EQ(target.mapping.map(2.0), 0.0);
    EXPECT_DOUBLE_EQ(target.mapping.map(6.0), 1.0);

    // A copy of the set carries the mapping too.
    const SliderData copy(target);
    EXPECT_DOUBLE_EQ(copy.mapping.map(4.0), 0.5);
}

TEST(SliderStateTest, TemporalSnapshotsLeaveTheMappingAlone)
{
    SliderData source;
    source.temporal = true;
    source.sliders.resize(9);
    source.count = 9;
    source.mapping.set(10.0, 20.0, 0.0, 1.0);
    SliderSetState state;
    source.getState(state);
    EXPECT_TRUE(state.temporal);
    EXPECT_EQ(state.mapBegin, 0.0f);
    EXPECT_EQ(state.mapEnd, 0.0f);

    SliderData target;
    target.mapping.set(-1.0, 1.0, 0.0, 1.0);
    target.setState(state);
    EXPECT_TRUE(target.temporal);
    EXPECT_EQ(target.count, 9);
    EXPECT_DOUBLE_EQ(target.mapping.map(-1.0), 0.0);
    EXPECT_DOUBLE_EQ(target.mapping.map(1.0), 1.0);
}

// A snapshot whose ends cannot span anything (a fresh one, or damaged) must
// not turn the mapping into infinities or NaN.
TEST(SliderStateTest, UnusableMapEndsKeepTheMapping)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Two spans of zero length, a NaN and an infinite end: none of them gives a finite, non-zero
    // scale factor.
    const float ends[][2] = {{0.0f, 0.0f}, {3.0f, 3.0f}, {nan, 1.0f}, {0.0f, std::numeric_limits<float>::infinity()}};
    for (const auto& e : ends) {
        SliderData data;
        data.mapping.set(1.0, 3.0, 0.0, 1.0);
        SliderSetState state;
        state.count = 4;
        // Count and records agree, so only the ends are unusable and the count must still be taken
        // over.
        state.states.resize(4);
        state.mapBegin = e[0];
        state.mapEnd = e[1];
        data.setState(state);
        EXPECT_EQ(data.count, 4);
        EXPECT_EQ(data.endVisible, 4);
        EXPECT_TRUE(std::isfinite(data.mapping.forwardFactor));
        EXPECT_DOUBLE_EQ(data.mapping.map(3.0), 1.0) << e[0] << " .. " << e[1];
    }
}

} // namespace
