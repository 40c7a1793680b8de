#include "Tones/SliderData.h"
#include <gtest/gtest.h>
#include <vector>

namespace {

std::vector<float> valuesOf(const RulerData& rulers)
{
    std::vector<float> values;
    for (const Line& line : rulers.lines) values.push_back(line.value);
    return values;
}

// Frequency and amplitude rulers that differ in every part a copy must take.
SliderData withRulers()
{
    SliderData data;
    for (float hz : {100.0f, 200.0f, 300.0f}) data.frequencyRulers.addRuler(hz);
    data.frequencyRulers.selectedLine = &data.frequencyRulers.lines[2];
    for (float db : {-40.0f, -20.0f}) data.amplitudeRulers.addRuler(db);
    data.amplitudeRulers.decibels = true;
    data.amplitudeRulers.selectedLine = &data.amplitudeRulers.lines[0];
    return data;
}

void expectSameRulers(const SliderData& copy, const SliderData& original)
{
    EXPECT_EQ(valuesOf(copy.frequencyRulers), valuesOf(original.frequencyRulers));
    EXPECT_EQ(valuesOf(copy.amplitudeRulers), (std::vector<float>{-40, -20}));
    EXPECT_TRUE(copy.amplitudeRulers.decibels);
    EXPECT_FALSE(copy.frequencyRulers.decibels);
    // Each selection points into the copy's own list.
    EXPECT_EQ(copy.frequencyRulers.selectedLine, &copy.frequencyRulers.lines[2]);
    EXPECT_EQ(copy.amplitudeRulers.selectedLine, &copy.amplitudeRulers.lines[0]);
}

} // namespace

TEST(SliderDataTest, AmplitudeRulersStartEmptyAndLinear)
{
    const SliderData data;
    EXPECT_TRUE(data.amplitudeRulers.lines.empty());
    EXPECT_EQ(data.amplitudeRulers.selectedLine, nullptr);
    EXPECT_FALSE(data.amplitudeRulers.decibels);
}

TEST(SliderDataTest, CopiesTakeBothRulerListsWithTheirOwnSelections)
{
    const SliderData original = withRulers();
    const SliderData copy(original);
    expectSameRulers(copy, original);

    SliderData assigned;
    assigned.amplitudeRulers.addRuler(0.5f);
    assigned.amplitudeRulers.selectedLine = &assigned.amplitudeRulers.lines[0];
    assigned = original;
    expectSameRulers(assigned, original);

    // A change of the copy leaves the original alone.
    assigned.amplitudeRulers.addRuler(-10.0f);
    assigned.amplitudeRulers.decibels = false;
    EXPECT_EQ(original.amplitudeRulers.lines.size(), 2u);
    EXPECT_TRUE(original.amplitudeRulers.decibels);
}

TEST(SliderDataTest, SetNumSlidersClampsGrowsAndShowsTheCountedSliders)
{
    struct Case
    {
        int32_t start;
        int32_t requested;
        bool temporal;
        bool force;
        int32_t expectedCount;
    };
    const Case cases[] = {
        {0, 5, false, false, 5},   // grows the list
        {8, 3, false, false, 3},   // shrinks the count, keeps the sliders
        {0, 40, false, false, 16}, // limited to maxSliders
        {4, -2, false, false, 0},  // never below 0
        {2, 6, true, false, 2},    // temporal: left alone
        {2, 6, true, true, 6},     // unless forced
    };
    for (const Case& c : cases) {
        SliderData set;
        set.setNumSliders(c.start, true);
        set.temporal = c.temporal;
        set.firstVisible = 1;
        set.changed = false;
        set.setNumSliders(c.requested, c.force);
        SCOPED_TRACE(testing::Message() << c.start << " -> " << c.requested);
        EXPECT_EQ(set.count, c.expectedCount);
        if (c.expectedCount == c.start && !c.force) {
            EXPECT_FALSE(set.changed);
            continue;
        }
        EXPECT_TRUE(set.changed);
        EXPECT_EQ(set.firstVisible, 0);
        EXPECT_EQ(set.endVisible, c.expectedCount);
        // A forced count in temporal mode grows the list in use.
        const std::vector<Slider>& list = set.currentList();
        ASSERT_GE(list.size(), size_t(c.expectedCount));
        for (int32_t k = 0; k < c.expectedCount; ++k) {
            EXPECT_FLOAT_EQ(list[size_t(k)].begin, float(k));
            EXPECT_FLOAT_EQ(list[size_t(k)].end, float(k + 1));
        }
    }
}
