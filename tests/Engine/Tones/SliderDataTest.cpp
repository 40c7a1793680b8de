/*
 * Tests a SliderData as a whole: its copies, its slider count, its two modes and its snapshots.
 * Fixed mode keeps sliders in slot units in fixedSliders, temporal mode keeps them in seconds in
 * sliders, and currentList() gives the one in use. The tests fill a set, set the visible range
 * where seconds matter, make one change, and compare the spans (begin, end) and the screen places
 * (posBegin, posEnd, 0 to 1 over the view). Settings shared by the whole process are reset around
 * each test of the second fixture.
 */
#include "Tones/SliderData.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <functional>
#include <vector>

namespace {

std::vector<float> rulerValues(const RulerData& rulers)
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
    // Taken after the last addRuler, so that a list that moves its elements while growing cannot
    // leave the pointer dangling.
    data.frequencyRulers.selectedLine = &data.frequencyRulers.lines[2];
    for (float db : {-40.0f, -20.0f}) data.amplitudeRulers.addRuler(db);
    data.amplitudeRulers.decibels = true;
    data.amplitudeRulers.selectedLine = &data.amplitudeRulers.lines[0];
    return data;
}

// The original has to come from withRulers(): the amplitude values, the decibel flags and the
// selected indexes 2 and 0 are written out here, not read from it.
void expectSameRulers(const SliderData& copy, const SliderData& original)
{
    EXPECT_EQ(rulerValues(copy.frequencyRulers), rulerValues(original.frequencyRulers));
    EXPECT_EQ(rulerValues(copy.amplitudeRulers), (std::vector<float>{-40, -20}));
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

    // The target starts with a ruler and a selection of its own, so an assignment that appended,
    // or kept the old pointer, would show up.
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
        // Forced, although the set is still in fixed mode here; the mode under test is set
        // afterwards, so the start count is reached in each case.
        set.setNumSliders(c.start, true);
        set.temporal = c.temporal;
        // Both values are put off their expected results, so that the checks below prove that the
        // call itself wrote them.
        set.firstVisible = 1;
        set.changed = false;
        set.setNumSliders(c.requested, c.force);
        SCOPED_TRACE(testing::Message() << c.start << " -> " << c.requested);
        EXPECT_EQ(set.count, c.expectedCount);
        // Taken by the unforced temporal case alone: 2 stays 2, and a refused request must not
        // report a change either.
        if (c.expectedCount == c.start && !c.force) {
            EXPECT_FALSE(set.changed);
            continue;
        }
        EXPECT_TRUE(set.changed);
        EXPECT_EQ(set.firstVisible, 0);
        EXPECT_EQ(set.endVisible, c.expectedCount);
        // A forced count in temporal mode grows the list in use.
        const std::vector<Slider>& list = set.currentList();
        // At least, not exactly: going from 8 to 3 leaves all eight sliders in the list and lowers
        // just the count.
        ASSERT_GE(list.size(), size_t(c.expectedCount));
        for (int32_t k = 0; k < c.expectedCount; ++k) {
            EXPECT_FLOAT_EQ(list[size_t(k)].begin, float(k));
            EXPECT_FLOAT_EQ(list[size_t(k)].end, float(k + 1));
        }
    }
}

// ---------------------------------------------------------------- layout, modes, edits, snapshots

namespace {

class SliderSetTest : public ::testing::Test
{
protected:
    void SetUp() override { SliderData::resetProcessState(); }
    void TearDown() override { SliderData::resetProcessState(); }

    static std::vector<float> fundamentals(const std::vector<Slider>& list)
    {
        std::vector<float> out;
        for (const Slider& slider : list) out.push_back(slider.fundamental);
        return out;
    }
    // Flattens the list to begin, end, begin, end, so two touching slots read 0, 1, 1, 2.
    static std::vector<float> spans(const std::vector<Slider>& list)
    {
        std::vector<float> out;
        for (const Slider& slider : list) {
            out.push_back(slider.begin);
            out.push_back(slider.end);
        }
        return out;
    }
    // Fixed sliders of these fundamentals, slot k spanning k ... k + 1.
    static void fixedSet(SliderData& set, const std::vector<float>& hz)
    {
        // The count comes first because it creates the sliders that the loop indexes; relayout()
        // comes last to place them on the view.
        set.setNumSliders(static_cast<int32_t>(hz.size()));
        for (size_t k = 0; k < hz.size(); ++k) set.fixedSliders[k].setFundamental(hz[k], false);
        set.relayout();
    }
};

TEST_F(SliderSetTest, TheFixedCountStopsAtMaxSlidersAndEachInsertRaisesIt)
{
    SliderData set;
    set.setNumSliders(20);
    EXPECT_EQ(set.count, 16);
    EXPECT_EQ(set.fixedSliders.size(), 16u);
    // insertSlider takes seconds, which get their meaning in a fixed set from this stored view.
    set.setVisibleRange(0.0, 10.0, nullptr, false);
    EXPECT_TRUE(set.insertSlider(2.0, 3.0, 200.0f, 0));
    // The set was full at 16, yet the insert succeeds: the limit moves up with it instead of
    // refusing it.
    EXPECT_EQ(set.maxSliders, 17);
    EXPECT_EQ(set.count, 17);
    EXPECT_EQ(set.endVisible, 17);
}

TEST_F(SliderSetTest, ALoweredCountKeepsTheSlidersForLater)
{
    SliderData set;
    fixedSet(set, {110, 120, 130, 140, 150, 160, 170, 180});
    set.setNumSliders(4);
    EXPECT_EQ(set.count, 4);
    // Sliders past the count are out of reach through getSlider, though the list still holds all
    // eight.
    EXPECT_EQ(set.getSlider(4), nullptr);
    set.setNumSliders(8);
    EXPECT_EQ(fundamentals(set.fixedSliders), (std::vector<float>{110, 120, 130, 140, 150, 160, 170, 180}));
    // The mapping takes the counted slots onto the view again.
    EXPECT_FLOAT_EQ(set.fixedSliders[7].posEnd, 1.0f);
    // Slot 4 of 8 begins at 4 / 8 = 0.5; with the count at 4 the view would have ended there.
    EXPECT_FLOAT_EQ(set.fixedSliders[4].posBegin, 0.5f);
}

TEST_F(SliderSetTest, EnteringAndLeavingTemporalModeKeepsWhatIsOnTheScreen)
{
    SliderData set;
    fixedSet(set, {100, 200, 300, 400});
    set.setVisibleRange(10.0, 20.0, nullptr, false);   // fixed: only stored
    set.setTemporal(true);
    // Each fixed slider's quarter of the view becomes its span in seconds.
    EXPECT_EQ(spans(set.sliders), (std::vector<float>{10, 12.5, 12.5, 15, 15, 17.5, 17.5, 20}));
    EXPECT_EQ(set.count, 4);
    // The second slider begins at 12.5 s, and (12.5 - 10) / 10 = 0.25 of the view.
    EXPECT_FLOAT_EQ(set.sliders[1].posBegin, 0.25f);

    // A slider after the view, then a view that starts in the first slider:
    // leaving keeps the sliders that begin inside the view, with their
    // seconds and screen places.
    set.insertSlider(25.0, 26.0, 500.0f, 0);
    // The 100 Hz slider begins at 10 s, before the new view, and the 500 Hz one at 25 s, after it,
    // so three of the five remain.
    set.setVisibleRange(11.0, 21.0, nullptr, false);
    set.setTemporal(false);
    EXPECT_FALSE(set.temporal);
    EXPECT_EQ(fundamentals(set.fixedSliders), (std::vector<float>{200, 300, 400}));
    EXPECT_EQ(spans(set.fixedSliders), (std::vector<float>{12.5, 15, 15, 17.5, 17.5, 20}));
    // 12.5 s in a view from 11 to 21 s: 1.5 / 10 = 0.15. The gap at the left edge stays, as the
    // sliders are not spread over the view again.
    EXPECT_FLOAT_EQ(set.fixedSliders[0].posBegin, 0.15f);
    EXPECT_EQ(set.count, 3);
    EXPECT_EQ(set.endVisible, 3);
    // The cut is a half-open range of indexes into the time-bound list: 1 up to but not including
    // 4, the sliders of 200, 300 and 400 Hz.
    EXPECT_EQ(set.cutBegin, 1);
    EXPECT_EQ(set.cutEnd, 4);
    // The limit reads 16 even though a slider was inserted in temporal mode.
    EXPECT_EQ(set.maxSliders, 16);
    EXPECT_EQ(set.sliders.size(), 5u) << "the time-bound list stays whole";

    // A temporal list that is not empty is not replaced on the way back.
    set.setTemporal(true);
    EXPECT_EQ(fundamentals(set.sliders), (std::vector<float>{100, 200, 300, 400, 500}));
}

TEST_F(SliderSetTest, AFixedInsertStartsNoFurtherLeftThanTheView)
{
    struct Case
    {
        double begin;
        double end;
        float posBegin;
        float posEnd;
    };
    // Places are (seconds - 10) / 10, held within 0 and 1. For 12 to 14 s that is 0.2 to 0.4, and
    // with two slots over the view the slider begins at slot position 2 x 0.2 = 0.4.
    const Case cases[] = {
        {5.0, 15.0, 0.0f, 0.5f},    // starts before the view
        {12.0, 14.0, 0.2f, 0.4f},
        {18.0, 30.0, 0.8f, 1.0f},   // ends after it
    };
    for (const Case& c : cases) {
        SliderData set;
        fixedSet(set, {100, 200});
        set.setVisibleRange(10.0, 20.0, nullptr, false);
        // A fundamental of 0 asks for the default; the 3 overtones also serve as the mark by which
        // the slider is found again.
        set.insertSlider(c.begin, c.end, 0.0f, 3);
        ASSERT_EQ(set.count, 3);
        // The list is in order of begins: the new slider is the one with
        // overtones.
        const auto found = std::find_if(set.fixedSliders.begin(), set.fixedSliders.end(),
                                        [](const Slider& slider) { return slider.numOvertones == 3; });
        ASSERT_NE(found, set.fixedSliders.end());
        const Slider& inserted = *found;
        EXPECT_FLOAT_EQ(inserted.posBegin, c.posBegin) << c.begin;
        EXPECT_FLOAT_EQ(inserted.posEnd, c.posEnd) << c.begin;
        // In slot units through the set's mapping (two slots over the view).
        EXPECT_FLOAT_EQ(inserted.begin, 2.0f * c.posBegin);
        EXPECT_EQ(inserted.fundamental, 220.0f) << "no fundamental given: the default";
        EXPECT_EQ(inserted.numOvertones, 3);
        // The fundamental's line and three overtones; an insert builds the lines itself.
        EXPECT_EQ(inserted.lines.size(), 4u);
    }
}

// Slots 0, 2 and 3 are selected and hold 300, 100 and 200 Hz. Sorting puts 100, 200 and 300 Hz
// into these same slots, while the unselected 500 Hz slider keeps slot 1.
TEST_F(SliderSetTest, SortingByPitchTradesThePlacesOfTheSelectedSliders)
{
    // The animated run takes its 2 s once.
    for (const bool animated : {false, true}) {
        SCOPED_TRACE(animated ? "animated" : "at once");
        SliderData set;
        fixedSet(set, {300, 500, 100, 200});
        for (int32_t k : {0, 2, 3}) set.fixedSliders[size_t(k)].selected = true;
        // The flags were set on the sliders directly; this brings the set's list of selected
        // indexes into line before the sort.
        set.updateSelection();
        int repaints = 0;
        std::vector<float> seen;
        const std::function<void()> repaint = [&]() {
            ++repaints;
            // Index 2 is the 100 Hz slider as long as the glide runs. The sampling relies on the
            // list being reordered after the last repaint, since slot 2 would then read 0.5 again.
            seen.push_back(set.fixedSliders[2].posBegin);
        };
        // An empty function means no animation: the sliders change places at once, with the same
        // end result.
        EXPECT_TRUE(set.sortSelectedByPitch(animated ? repaint : std::function<void()>()));
        EXPECT_EQ(fundamentals(set.fixedSliders), (std::vector<float>{100, 500, 200, 300}));
        EXPECT_EQ(spans(set.fixedSliders), (std::vector<float>{0, 1, 1, 2, 2, 3, 3, 4}));
        EXPECT_FLOAT_EQ(set.fixedSliders[3].posBegin, 0.75f);
        // The selected sliders trade places among themselves, so the selected indexes stay the
        // same.
        EXPECT_EQ(set.selectedSliders, (std::vector<int32_t>{0, 2, 3}));
        if (animated) {
            // The 100 Hz slider glides from its place (0.5) towards slot 0.
            ASSERT_GT(repaints, 10);
            EXPECT_NEAR(seen.front(), 0.5f, 0.01f);
            EXPECT_LT(seen.back(), 0.01f);
        }
    }
    SliderData none;
    fixedSet(none, {300, 100});
    // With nothing selected the sort reports false and leaves even a list out of order as it is.
    EXPECT_FALSE(none.sortSelectedByPitch());
    EXPECT_EQ(fundamentals(none.fixedSliders), (std::vector<float>{300, 100}));
}

// The range of 1 to 3 s is shared by two selected sliders, which gives each 1 s: 1 to 2 and 2 to
// 3. Their former length of 0.5 s is given up, and the unselected first slider stays at 0 to 0.5.
TEST_F(SliderSetTest, SpreadingSharesTheSelectionRangeOut)
{
    SliderData set;
    set.setTemporal(true);
    for (float begin : {0.0f, 5.0f, 8.0f}) {
        Slider slider;
        slider.begin = begin;
        slider.end = begin + 0.5f;
        set.sliders.push_back(slider);
    }
    // Pushing into the list directly leaves the count behind, so the set has to take the new
    // sliders in before they are selected.
    set.showAllSliders();
    set.sliders[1].selected = set.sliders[2].selected = true;
    set.updateSelection();
    set.selectionRange = {1.0, 3.0};
    EXPECT_TRUE(set.spreadSelectedEvenly());
    EXPECT_EQ(spans(set.sliders), (std::vector<float>{0, 0.5, 1, 2, 2, 3}));

    set.sliders[1].selected = set.sliders[2].selected = false;
    set.updateSelection();
    EXPECT_FALSE(set.spreadSelectedEvenly());
}

TEST_F(SliderSetTest, AListOfFrequenciesBecomesAtMostSixteenFixedSliders)
{
    SliderData set;
    // Starts in the other mode with a slider present, so the call has to leave temporal mode as
    // well as fill the fixed list.
    set.setTemporal(true);
    set.insertSlider(0.0, 1.0, 300.0f, 0);
    std::vector<double> values;
    for (int k = 0; k < 20; ++k) values.push_back(100.0 + 10.0 * k);
    set.applySliderList(values);
    EXPECT_FALSE(set.temporal);
    EXPECT_EQ(set.count, 16);
    EXPECT_EQ(set.endVisible, 16);
    // The sixteenth value is 100 + 10 x 15 = 250; the last four, 260 to 290, are dropped.
    EXPECT_EQ(set.fixedSliders[15].fundamental, 250.0f);
    EXPECT_FLOAT_EQ(set.fixedSliders[1].posBegin, 1.0f / 16.0f);
    EXPECT_FLOAT_EQ(set.fixedSliders[15].posEnd, 1.0f);
}

TEST_F(SliderSetTest, SnapshotsComeBackInTheirOwnMode)
{
    for (const bool temporal : {false, true}) {
        SCOPED_TRACE(temporal ? "temporal" : "fixed");
        SliderData set;
        fixedSet(set, {100, 200, 300});
        if (temporal) {
            // Three seconds for three sliders: each third of the view becomes 1 s when temporal
            // mode is entered.
            set.setVisibleRange(0.0, 3.0, nullptr, false);
            set.setTemporal(true);
        }
        std::vector<Slider>& list = set.currentList();
        list[1].numOvertones = 130;
        list[1].rebuildLines(false, false, false, false, true, false);
        list[1].setLineSelected(*list[1].findLine(130), true);
        list[2].selected = true;
        set.updateSelection();
        set.selectedSlider = 1;
        set.selectedLine = 130;
        SliderSetState state;
        set.getState(state);
        // A copy, because list refers to the set's own sliders and changes with the deletion
        // below.
        const std::vector<float> before = spans(list);

        // Changed in every way, and in the other mode.
        set.deleteSlider(&list[0]);
        // The snapshot has to bring back the mode too, not just the contents of whichever list is
        // in use.
        set.setTemporal(!temporal);
        set.setState(state);

        EXPECT_EQ(set.temporal, temporal);
        EXPECT_EQ(fundamentals(set.currentList()), (std::vector<float>{100, 200, 300}));
        EXPECT_EQ(spans(set.currentList()), before);
        EXPECT_EQ(set.count, 3);
        EXPECT_EQ(set.selectedSliders, std::vector<int32_t>{2});
        // The line selection returns as a harmonic number held by its slider, apart from the
        // selection of whole sliders checked above.
        EXPECT_EQ(set.currentList()[1].selectedNumbers, std::vector<int32_t>{130});
        EXPECT_EQ(set.selectedSlider, 1);
        EXPECT_EQ(set.selectedLine, 130);
        // The screen places have to fit the three restored sliders again, so the last one ends at
        // the edge of the view.
        EXPECT_FLOAT_EQ(set.currentList()[2].posEnd, 1.0f);
    }
}

}  // namespace
