#include "Commands/SliderCommands.h"
#include "Sessions/FileSessionImplementation.h"
#include "TestSupport.h"
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <vector>

using namespace FileManagerCommands;

namespace {

constexpr double sliderRate = 44100.0;
constexpr double sliderSecondsPerFrame = 1.0 / sliderRate;

Slider makeSlider(float begin, float end, float pitch = 200.0f)
{
    Slider s;
    s.begin = begin;
    s.end = end;
    s.fundamental = pitch;
    return s;
}

bool sameSliderBits(float a, float b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// begin and end of each slider in frames.
std::vector<long> sliderFramesOf(const SliderData& data)
{
    std::vector<long> out;
    for (const Slider& s : data.sliders) {
        out.push_back(std::lrint(s.begin * sliderRate));
        out.push_back(std::lrint(s.end * sliderRate));
    }
    return out;
}

TEST(SliderRulesTest, DeletingASecondFromTwoSecondsEndsASliderAtTwoSeconds)
{
    SliderData data;
    data.temporal = true;
    // A begin that is not an exact frame time: the rule leaves it alone.
    const float begin = 1.0000001f;
    data.sliders = {makeSlider(begin, 3.0f), makeSlider(2.2f, 2.8f), makeSlider(3.5f, 4.0f)};
    deleteSliderFrames(data, FrameRange(88200, 132300), sliderSecondsPerFrame);
    ASSERT_EQ(data.sliders.size(), 2u) << "the slider inside the deleted second goes";
    EXPECT_TRUE(sameSliderBits(data.sliders[0].begin, begin));
    EXPECT_FLOAT_EQ(data.sliders[0].end, 2.0f);
    EXPECT_FLOAT_EQ(data.sliders[1].begin, 2.5f);
    EXPECT_FLOAT_EQ(data.sliders[1].end, 3.0f);
}

TEST(SliderRulesTest, InsertionSplitsAnExactCopyAndMovesTheRest)
{
    SliderData data;
    data.temporal = true;
    Slider crossing = makeSlider(0.5f, 1.5f, 300.0f);
    crossing.numOvertones = 7;
    crossing.selectedNumbers = {2, -1};
    const float untouched = 0.1234567f;
    data.sliders = {crossing, makeSlider(untouched, 0.2f)};
    insertSliderFrames(data, 44100, 22050, sliderSecondsPerFrame);
    EXPECT_EQ(sliderFramesOf(data), (std::vector<long>{22050, 44100, 66150, 88200, 5444, 8820}));
    ASSERT_EQ(data.sliders.size(), 3u);
    EXPECT_TRUE(sameSliderBits(data.sliders[0].begin, 0.5f));
    EXPECT_EQ(data.sliders[0].numOvertones, 7);
    EXPECT_EQ(data.sliders[0].selectedNumbers, crossing.selectedNumbers);
    EXPECT_EQ(data.sliders[1].fundamental, 300.0f);
    EXPECT_TRUE(sameSliderBits(data.sliders[2].begin, untouched));
    EXPECT_TRUE(sameSliderBits(data.sliders[2].end, 0.2f));
}

TEST(SliderRulesTest, NothingMovesWithoutARate)
{
    SliderData data;
    data.sliders = {makeSlider(1.0f, 2.0f)};
    deleteSliderFrames(data, FrameRange(0, 100000), 0.0);
    insertSliderFrames(data, 0, 100, std::nan(""));
    ASSERT_EQ(data.sliders.size(), 1u);
    EXPECT_EQ(data.sliders[0].begin, 1.0f);
}

class SliderCommandsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        strings.textPrefix = QStringLiteral("Text ");
        session.setSamplingRate(44100);
        session.sliderData.temporal = true;
        session.sliderData.sliders = {makeSlider(1.0f, 3.0f, 220.0f)};
        session.sliderData.setVisibleRange(0.0, 4.0, nullptr, true);
        session.sliderData.showAllSliders();
    }

    FakeStringTable strings;
    FileMarkerIdCounters counters;
    FileSessionImplementation session{nullptr, &counters};
    CommandHistory history{10};
};

TEST_F(SliderCommandsTest, SliderCommandSwapsTheStates)
{
    SliderSetState earlier;
    session.sliderData.getState(earlier);
    session.sliderData.sliders[0].fundamental = 440.0f;   // the user changed the pitch
    ASSERT_TRUE(history.execute(new SliderCommand(&session, earlier, 3), true));
    EXPECT_EQ(history.getCommand(0)->getDescription(), QStringLiteral("Text 43"));
    ASSERT_TRUE(history.undo());
    EXPECT_EQ(session.sliderData.sliders[0].fundamental, 220.0f);
    ASSERT_TRUE(history.redo());
    EXPECT_EQ(session.sliderData.sliders[0].fundamental, 440.0f);
    EXPECT_FALSE(session.unchangedSinceSave);
}

TEST_F(SliderCommandsTest, InsertingAtASelectionCutsThroughATemporalSlider)
{
    session.selection = FrameRange(88200, 110250);   // 2.0 s to 2.5 s
    ASSERT_TRUE(history.execute(new InsertSliderAtSelectionCommand(&session, 200.0f, 0), false));
    EXPECT_EQ(history.getCommand(0)->getText(), QStringLiteral("Text 40"));
    // The two outer parts of the old slider and the new one between them,
    // in order of their begins.
    EXPECT_EQ(sliderFramesOf(session.sliderData), (std::vector<long>{44100, 88200, 88200, 110250, 110250, 132300}));
    EXPECT_EQ(session.sliderData.sliders[1].fundamental, 200.0f);
    EXPECT_EQ(session.sliderData.count, 3);
    EXPECT_EQ(session.sliderData.endVisible, 3);
    ASSERT_TRUE(history.undo());
    EXPECT_EQ(sliderFramesOf(session.sliderData), (std::vector<long>{44100, 132300}));
    EXPECT_TRUE(sameSliderBits(session.sliderData.sliders[0].begin, 1.0f));
}

TEST_F(SliderCommandsTest, FixedSlidersAreLeftInPlace)
{
    SliderData& data = session.sliderData;
    data.setTemporal(false);
    data.setVisibleRange(0.0, 4.0, nullptr, false);
    const size_t fixedBefore = data.fixedSliders.size();
    const int32_t maxBefore = data.maxSliders;
    session.selection = FrameRange(88200, 110250);   // 2.0 s to 2.5 s
    ASSERT_TRUE(history.execute(new InsertSliderAtSelectionCommand(&session, 150.0f, 0), false));
    // The time-bound list is left alone; the fixed list gains the slider
    // where the selection lies on the screen.
    EXPECT_EQ(sliderFramesOf(data), (std::vector<long>{44100, 132300}));
    ASSERT_EQ(data.fixedSliders.size(), fixedBefore + 1);
    const Slider& inserted = data.fixedSliders.back();
    EXPECT_EQ(inserted.fundamental, 150.0f);
    EXPECT_FLOAT_EQ(inserted.posBegin, 0.5f);
    EXPECT_FLOAT_EQ(inserted.posEnd, 0.625f);
    EXPECT_EQ(data.maxSliders, maxBefore + 1);
    ASSERT_TRUE(history.undo());
    EXPECT_EQ(data.fixedSliders.size(), fixedBefore);
}

}  // namespace
