#include "Analysis/DeviceContext.h"
#include "Analysis/LinLogConverter.h"
#include "Analysis/Line.h"
#include "Tones/SliderData.h"
#include "Tones/SliderTestSupport.h"
#include "Tones/ToneDispatcher.h"
#include <gtest/gtest.h>
#include <vector>

namespace
{

const LinLogConverter& sharedAxis()
{
    static const LinLogConverter axis;
    return axis;
}

// A view of the given size along its position axis; vertical: positions
// run along x (width), else along y (height), inverted from the bottom.
struct SliderViewContext : DeviceContext
{
    SliderViewContext(int32_t pixels, bool verticalAxis, bool invertedAxis = false) : DeviceContext(sharedAxis())
    {
        width = verticalAxis ? pixels : 300;
        height = verticalAxis ? 300 : pixels;
        vertical = verticalAxis;
        inverted = invertedAxis;
    }
};

class SliderDataEditingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SliderData::resetProcessState();
        Slider::setHitTolerance(3.0);
    }
    void TearDown() override { SliderData::resetProcessState(); }

    // n fixed sliders of the given fundamentals, slot k spanning k ... k + 1
    // and the mapping taking the slots onto the view.
    static void fixedSet(SliderData& set, const std::vector<float>& fundamentals, int32_t overtones = 0,
                         int32_t undertones = 0)
    {
        set.setNumSliders(static_cast<int32_t>(fundamentals.size()));
        for (size_t k = 0; k < fundamentals.size(); ++k) {
            Slider& slider = set.fixedSliders[k];
            slider.fundamental = fundamentals[k];
            slider.numOvertones = overtones;
            slider.numUndertones = undertones;
            buildLines(set, slider);
        }
        set.relayout();
    }

    static std::vector<float> fundamentalsOf(const SliderData& set)
    {
        std::vector<float> out;
        for (int32_t k = 0; k < set.count; ++k)
            out.push_back(set.getSlider(k)->fundamental);
        return out;
    }

    static std::vector<int32_t> idsOf(const ToneEntryList& list)
    {
        std::vector<int32_t> ids;
        for (const ToneEntry& tone : list)
            ids.push_back(tone.id);
        return ids;
    }
};

TEST_F(SliderDataEditingTest, SelectedSlidersScaleTogetherWhenOneOfTheirLinesIsDragged)
{
    SliderData set;
    fixedSet(set, {100.0f, 150.0f, 200.0f}, 2);
    selectSliders(set, {0, 1, 2});
    EXPECT_EQ(set.ratios, (std::vector<double>{1.0, 1.5, 2.0}));

    // The first overtone of the first slider (200 Hz) goes to 300 Hz.
    set.setLineFrequency(SliderLineRef(0, set.getSlider(0), 1), 300.0, false);
    EXPECT_EQ(fundamentalsOf(set), (std::vector<float>{150.0f, 225.0f, 300.0f}));
    // The lines follow at once.
    EXPECT_FLOAT_EQ(set.getSlider(2)->lines[2].value, 900.0f);
    EXPECT_TRUE(set.getSlider(2)->dirty);
}

TEST_F(SliderDataEditingTest, ADraggedLineNeverGoesBelowOneHertz)
{
    struct Case
    {
        const char* name;
        std::vector<int32_t> selected;
        int32_t line;
    };
    const Case cases[] = {
        {"unselected slider, fundamental", {}, 0},
        {"unselected slider, overtone", {}, 2},
        {"a group of two", {0, 1}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SliderData set;
        fixedSet(set, {100.0f, 200.0f}, 2);
        selectSliders(set, c.selected);
        SliderLineRef ref(0, set.getSlider(0), c.line);
        set.setLineFrequency(ref, 0.5, false);
        EXPECT_FLOAT_EQ(set.getSlider(0)->findLine(c.line)->value, 1.0f);
        EXPECT_GT(set.getSlider(1)->fundamental, 0.0f);
    }
}

TEST_F(SliderDataEditingTest, TheCurrentLineMovesThroughTheLinesAndWraps)
{
    SliderData set;
    fixedSet(set, {100.0f, 200.0f, 300.0f}, 4, 3);
    set.getSlider(2)->numOvertones = 2;
    set.getSlider(2)->numUndertones = 0;
    buildLines(set, *set.getSlider(2));

    const auto current = [&set]() { return std::make_pair(set.selectedSlider, set.selectedLine); };
    const auto marked = [&set]() { return set.getSlider(set.selectedSlider)->findLine(set.selectedLine)->currentLine; };

    set.setSelectedLine(SliderLineRef(0, set.getSlider(0), 4));
    EXPECT_TRUE(marked());
    // Up from the top overtone lands on the lowest undertone, down goes back.
    set.moveSelectedLine(true);
    EXPECT_EQ(current(), std::make_pair(0, -3));
    EXPECT_TRUE(marked());
    EXPECT_FALSE(set.getSlider(0)->findLine(4)->currentLine) << "one line carries the mark";
    set.moveSelectedLine(false);
    EXPECT_EQ(current(), std::make_pair(0, 4));
    EXPECT_TRUE(marked());

    // To the next slider from an overtone: its top overtone.
    set.moveSelectedSlider(true);
    EXPECT_EQ(current(), std::make_pair(1, 4));
    set.moveSelectedSlider(true);
    EXPECT_EQ(current(), std::make_pair(2, 2));
    // From the last slider to the first.
    set.moveSelectedSlider(true);
    EXPECT_EQ(current(), std::make_pair(0, 4));
    EXPECT_TRUE(marked());
    // And back from the first to the last; slider 2 has no undertones, so
    // up from its top overtone is its fundamental.
    set.moveSelectedSlider(false);
    EXPECT_EQ(current(), std::make_pair(2, 2));
    set.moveSelectedLine(true);
    EXPECT_EQ(current(), std::make_pair(2, 0));
    EXPECT_FALSE(set.getSlider(0)->findLine(4)->currentLine);
}

TEST_F(SliderDataEditingTest, AnEmptySetHasNoCurrentLineToMove)
{
    SliderData set;
    set.moveSelectedSlider(true);
    set.moveSelectedLine(true);
    EXPECT_EQ(set.selectedSlider, -1);
    EXPECT_EQ(set.selectedLine, 0);
}

TEST_F(SliderDataEditingTest, ASharedEdgeIsMarkedOnBothSlidersAndDraggedTogether)
{
    SliderData set;
    fixedSet(set, {100.0f, 200.0f, 300.0f});
    const SliderViewContext context(300, true);   // positions along x, 100 px per slider
    set.markEdgesAt(QPoint(101, 50), context);
    EXPECT_EQ(set.getSlider(0)->edgeMode, Slider::EndEdge);
    EXPECT_EQ(set.getSlider(1)->edgeMode, Slider::BeginEdge);
    EXPECT_EQ(set.getSlider(2)->edgeMode, Slider::NoEdge);

    set.dragEdges(0.4, false, context);
    EXPECT_FLOAT_EQ(set.getSlider(0)->posEnd, 0.4f);
    EXPECT_FLOAT_EQ(set.getSlider(1)->posBegin, 0.4f);
    EXPECT_FLOAT_EQ(set.getSlider(1)->begin, 1.2f) << "the span follows the positions";
    EXPECT_FLOAT_EQ(set.getSlider(2)->posBegin, 2.0f / 3.0f);

    // With snapping the edge goes to a resting edge within the tolerance:
    // 2 pixels from the third slider's begin.
    set.dragEdges(2.0 / 3.0 - 2.0 / 300.0, true, context);
    EXPECT_FLOAT_EQ(set.getSlider(1)->posBegin, 2.0f / 3.0f);
    // 5 pixels away it stays where the pointer is.
    set.dragEdges(2.0 / 3.0 - 5.0 / 300.0, true, context);
    EXPECT_FLOAT_EQ(set.getSlider(0)->posEnd, float(2.0 / 3.0 - 5.0 / 300.0));
    EXPECT_FLOAT_EQ(set.getSlider(1)->posBegin, float(2.0 / 3.0 - 5.0 / 300.0));
}

TEST_F(SliderDataEditingTest, AMovedSliderSnapsToItsNeighbour)
{
    struct Case
    {
        const char* name;
        bool vertical;
        bool inverted;
    };
    const Case cases[] = {
        {"vertical frequency axis", true, false},
        {"horizontal frequency axis", false, false},
        {"inverted horizontal axis", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SliderData set;
        fixedSet(set, {100.0f, 200.0f, 300.0f, 400.0f});
        // Slider 1 made narrow (0.25 ... 0.35) so that it can move freely.
        Slider& moving = *set.getSlider(1);
        moving.posEnd = 0.35f;
        const SliderViewContext context(400, c.vertical, c.inverted);   // 0.0025 per pixel
        // Its end comes 2 px short of slider 2's begin at 0.5; its begin is
        // far from every other edge.
        const double centre = 0.5 - 0.005 - 0.05;
        set.moveSlider(SliderLineRef(1, &moving, 0), centre, true, context);
        EXPECT_FLOAT_EQ(moving.posEnd, 0.5f);
        EXPECT_NEAR(moving.posBegin, 0.4f, 1e-6);
        EXPECT_NEAR(moving.begin, 1.6f, 1e-5) << "the span follows";

        // Without snapping it stays under the pointer.
        set.moveSlider(SliderLineRef(1, &moving, 0), centre, false, context);
        EXPECT_NEAR(moving.posEnd, 0.495f, 1e-6);
    }
}

TEST_F(SliderDataEditingTest, MovingOneOfTheSelectedSlidersMovesTheGroupByTime)
{
    SliderData set;
    fixedSet(set, {100.0f, 200.0f, 300.0f, 400.0f});   // slots of 0.25
    selectSliders(set, {1, 2});
    const SliderViewContext context(400, true);
    // Slider 1's centre (0.375) goes to 0.5: both move by half a slot.
    set.moveSlider(SliderLineRef(1, set.getSlider(1), 0), 0.5, true, context);
    EXPECT_FLOAT_EQ(set.getSlider(1)->begin, 1.5f);
    EXPECT_FLOAT_EQ(set.getSlider(2)->begin, 2.5f);
    EXPECT_FLOAT_EQ(set.getSlider(2)->posEnd, 0.875f);
    EXPECT_FLOAT_EQ(set.getSlider(0)->begin, 0.0f);
}

TEST_F(SliderDataEditingTest, LinesMatchWithinTheToleranceOfTheFirstLineOfTheirRun)
{
    SliderData set;
    fixedSet(set, {200.0f, 200.005f, 200.012f, 300.0f});
    // Slider 3's overtone at 600 Hz also matches nothing.
    set.getSlider(3)->numOvertones = 1;
    buildLines(set, *set.getSlider(3));
    set.highlightMatchingLines();
    std::vector<bool> marked;
    for (int32_t k = 0; k < set.count; ++k)
        marked.push_back(set.getSlider(k)->lines[0].marked);
    EXPECT_EQ(marked, (std::vector<bool>{true, true, false, false}));

    // A wider tolerance takes the third one in; sliders that are not
    // visible are left out.
    SliderData::setMatchingTolerance(0.02);
    set.highlightMatchingLines();
    EXPECT_TRUE(set.getSlider(2)->lines[0].marked);
    set.endVisible = 1;
    set.highlightMatchingLines();
    EXPECT_FALSE(set.getSlider(0)->lines[0].marked);
}

TEST_F(SliderDataEditingTest, FixedSlidersAreSelectedByPixelsOrByTheirBodyHandle)
{
    struct Case
    {
        const char* name;
        int32_t a;
        int32_t b;
        std::vector<int32_t> selected;
    };
    // Three sliders over 300 px: slots 0 ... 1, 1 ... 2, 2 ... 3. Slider 1's
    // body handle lies at 130 ... 170 px.
    const Case cases[] = {
        {"whole slot", 0, 100, {0}},
        {"two slots", 0, 200, {0, 1}},
        {"partly over slider 0", 50, 100, {}},
        {"over slider 1's body handle", 120, 180, {1}},
        {"half over slider 1's body handle", 100, 160, {}},
        {"nothing", 310, 400, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SliderData set;
        fixedSet(set, {100.0f, 200.0f, 300.0f});
        set.pixelExtent = 300;
        set.getSlider(1)->bodyExtent[0][0] = 130;
        set.getSlider(1)->bodyExtent[0][1] = 170;
        for (int32_t k : {0, 2}) {
            set.getSlider(k)->bodyExtent[0][0] = 1000;
            set.getSlider(k)->bodyExtent[0][1] = 1000;
        }
        set.selectSlidersInRange({-50.0, 50.0}, c.a, c.b);   // seconds: ignored in fixed mode
        EXPECT_EQ(set.selectedSliders, c.selected);
        EXPECT_NEAR(set.selectionRange.first, c.a / 100.0, 1e-12);
        EXPECT_NEAR(set.selectionRange.second, c.b / 100.0, 1e-12);
    }
}

TEST_F(SliderDataEditingTest, TemporalSlidersAreSelectedByTimeAndUncountedOnesNever)
{
    SliderData set;
    set.setTemporal(true);
    addTemporalSlider(set, 1.0, 2.0, 200.0f);
    addTemporalSlider(set, 3.0, 4.0, 300.0f);
    set.selectSlidersInRange({0.5, 4.5}, -1, -1);
    EXPECT_EQ(set.selectedSliders, (std::vector<int32_t>{0, 1}));
    set.selectSlidersInRange({1.5, 4.5}, -1, -1);
    EXPECT_EQ(set.selectedSliders, (std::vector<int32_t>{1}));

    // A fixed slider beyond the count is not selected even inside the range.
    SliderData fixed;
    fixedSet(fixed, {100.0f, 200.0f, 300.0f});
    fixed.pixelExtent = 300;
    fixed.setNumSliders(2);
    fixed.selectSlidersInRange({0.0, 0.0}, 0, 300);
    EXPECT_EQ(fixed.selectedSliders, (std::vector<int32_t>{0, 1}));
    // A view that was never drawn gives its pixels no meaning: nothing.
    fixed.pixelExtent = 0;
    fixed.selectSlidersInRange({0.0, 3.0}, 0, 300);
    EXPECT_TRUE(fixed.selectedSliders.empty());
}

TEST_F(SliderDataEditingTest, LimitsAndCountsTakeAtLeastOneHertz)
{
    SliderData set;
    fixedSet(set, {100.0f});
    Slider* slider = set.getSlider(0);
    set.setFundamental(slider, 0.25, false);
    EXPECT_FLOAT_EQ(slider->fundamental, 1.0f);
    set.setFundamental(slider, 100.0, false);
    set.setOvertonesUpTo(SliderLineRef(0, slider, 0), 450.0);
    EXPECT_EQ(slider->numOvertones, 3);
    set.setUndertonesDownTo(SliderLineRef(0, slider, 0), -5.0);
    EXPECT_EQ(slider->numUndertones, 99) << "down to 1 Hz";
    set.removeOvertones(slider);
    set.removeUndertones(slider);
    EXPECT_EQ(slider->numOvertones, 0);
    EXPECT_EQ(slider->numUndertones, 0);

    set.setOvertoneLimitDragged(slider, true);
    set.setUndertoneLimitDragged(slider, true);
    EXPECT_EQ(slider->marks, uint32_t(Slider::DraggingOvertoneHandle | Slider::DraggingUndertoneHandle));
    set.setOvertoneLimitDragged(slider, false);
    EXPECT_EQ(slider->marks, uint32_t(Slider::DraggingUndertoneHandle));
    set.setFundamental(nullptr, 5.0, false);   // nothing happens
}

TEST_F(SliderDataEditingTest, FindsTheSliderAtAPositionAndTheReferenceOfALineDrag)
{
    SliderData set;
    fixedSet(set, {100.0f, 200.0f, 300.0f, 400.0f});
    EXPECT_EQ(set.findSliderAt(0.3), 1);
    EXPECT_EQ(set.findSliderAt(0.25), 0) << "the first of two touching";
    EXPECT_EQ(set.findSliderAt(1.5), -1);

    struct Case
    {
        int32_t slider;
        int32_t current;
        bool preferPrevious;
        int32_t reference;   // -1: none
    };
    const Case cases[] = {
        {2, -1, true, 1},    // the previous one
        {0, -1, true, 1},    // the first has none before it
        {2, 3, false, 3},    // the current slider
        {2, 2, false, 1},    // itself current: the previous one
        {0, 0, false, 1},
        {2, -1, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.slider << " current " << c.current << " " << c.preferPrevious);
        set.selectedSlider = c.current;
        int32_t index = -7;
        Slider* reference = set.referenceSliderFor(set.getSlider(c.slider), index, c.preferPrevious);
        EXPECT_EQ(reference, c.reference < 0 ? nullptr : set.getSlider(c.reference));
        EXPECT_EQ(index, c.reference < 0 ? -7 : c.reference);
    }

    SliderData two;
    fixedSet(two, {100.0f, 200.0f});
    int32_t index = -1;
    EXPECT_EQ(two.referenceSliderFor(two.getSlider(0), index, true), two.getSlider(1));
    SliderData one;
    fixedSet(one, {100.0f});
    EXPECT_EQ(one.referenceSliderFor(one.getSlider(0), index, true), nullptr);
}

TEST_F(SliderDataEditingTest, TheSoundingTonesCarryTheSelectionAndTheCurrentLine)
{
    SliderData set;
    fixedSet(set, {200.0f, 300.0f}, 2, 2);
    selectLines(*set.getSlider(0), {2});
    selectLines(*set.getSlider(1), {0, -2});
    set.setSelectedLine(SliderLineRef(1, set.getSlider(1), 1));

    ToneEntryList list;
    list.insertSorted(ToneEntry());
    // Only mode 1 gives tones; another mode leaves the list as it was.
    EXPECT_FALSE(set.collectPlayingTones(2, list));
    EXPECT_EQ(idsOf(list), std::vector<int32_t>{0});

    struct Case
    {
        bool selection;
        bool current;
        std::vector<int32_t> ids;
    };
    // Slider 1, line -2 is id 1998; the current line takes the count, not
    // its slider's index: 2 x 1000 + 1 + 1000.
    const Case cases[] = {
        {false, false, {}},
        {true, false, {1002, 1998, 2000}},
        {false, true, {3001}},
        {true, true, {1002, 1998, 2000, 3001}},
    };
    for (const Case& c : cases) {
        set.setSelectionPlaying(c.selection);
        set.setPlayingHighlight(c.current);
        EXPECT_EQ(LinePlayState::highlightsSelectedLines(), c.selection);
        EXPECT_EQ(LinePlayState::highlightsHoveredLines(), c.current);
        EXPECT_TRUE(set.collectPlayingTones(1, list));
        EXPECT_EQ(idsOf(list), c.ids) << c.selection << c.current;
    }
    ASSERT_NE(list.findId(3001), nullptr);
    EXPECT_FLOAT_EQ(list.findId(3001)->frequency, 600.0f);
    EXPECT_EQ(list.findId(3001)->side, 2);

    // The current line sounds only while it carries its mark.
    set.getSlider(1)->findLine(1)->currentLine = false;
    set.collectPlayingTones(1, list);
    EXPECT_EQ(idsOf(list), (std::vector<int32_t>{1002, 1998, 2000}));
}

TEST_F(SliderDataEditingTest, SelectedTonesAreThoseOfTheCountedSliders)
{
    SliderData set;
    fixedSet(set, {200.0f, 300.0f, 400.0f, 500.0f}, 0, 2);
    selectLines(*set.getSlider(3), {-2});
    selectLines(*set.getSlider(0), {0});
    ToneEntryList list;
    set.collectSelectedTones(list);
    // Slider 3, line -2: 3 x 1000 - 2 + 1000.
    EXPECT_EQ(idsOf(list), (std::vector<int32_t>{1000, 3998}));
    EXPECT_EQ(list[0].side, 1);
    EXPECT_EQ(list[1].side, 2);
    set.setNumSliders(3);
    set.collectSelectedTones(list);
    EXPECT_EQ(idsOf(list), std::vector<int32_t>{1000});

    set.deselectAllLines();
    set.collectSelectedTones(list);
    EXPECT_TRUE(list.empty());
}

TEST_F(SliderDataEditingTest, ClearingTheLineStatesStartsTheSoundingSerialAgain)
{
    SliderData set;
    fixedSet(set, {200.0f});
    LinePlayState::nextPlayNumber();
    set.getSlider(0)->lines[0].playId = LinePlayState::nextPlayNumber();
    set.clearLineStates();
    EXPECT_EQ(LinePlayState::currentPlayNumber(), 1u);
    EXPECT_EQ(set.getSlider(0)->lines[0].playId, 0u);
}

TEST_F(SliderDataEditingTest, ResetGivesTheStartValues)
{
    SliderData::setMatchingTolerance(3.0);
    LinePlayState::setHighlights(true, true);
    SliderData::resetProcessState();
    EXPECT_DOUBLE_EQ(SliderData::matchingTolerance(), 0.01);
    EXPECT_FALSE(LinePlayState::highlightsSelectedLines());
    EXPECT_FALSE(LinePlayState::highlightsHoveredLines());
    EXPECT_EQ(LinePlayState::currentPlayNumber(), 1u);
}

}  // namespace
