// The frequency view's slider operations over a real slider set: what the
// tools read and write reaches the set's Slider records (marks, edge mode,
// line selection, limits), and a view's default operations work on its
// session's set.
#include "FrequencyView/FrequencyView.h"
#include "FrequencyView/SliderOperations.h"
#include "Sessions/FileSession.h"
#include "Tones/Slider.h"
#include "Tones/SliderData.h"
#include "Views/FrequencyView/FrequencyViewTestSupport.h"
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class SliderOperationsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // These are static resets of state shared by the whole process, done before the set is
        // filled so that a test starts from the same values whichever test ran before it.
        SliderData::resetProcessState();
        Slider::resetMetrics();
        // Two fixed sliders side by side: 100 Hz with three overtones and
        // two undertones, and the default 220 Hz.
        set.setNumSliders(2);
        Slider& first = set.fixedSliders[0];
        first.fundamental = 100.0f;
        first.numOvertones = 3;
        first.numUndertones = 2;
        first.rebuildLines(false, false, false, false, true, false);
        operations = makeSliderOperations(set);
    }

    SliderData set;
    // Declared after the set it works on, so it is destroyed before it.
    std::unique_ptr<SliderOperations> operations;
};

// Compares addresses, so a copy of a slider would fail. The indices 2 and -1 lie just outside the
// two sliders on either side and have to give null.
TEST_F(SliderOperationsTest, TheSetsSlidersAreTheOnesHandedOut)
{
    EXPECT_TRUE(operations->hasSliders());
    EXPECT_EQ(operations->getSlider(0), &set.fixedSliders[0]);
    EXPECT_EQ(operations->getSlider(1), &set.fixedSliders[1]);
    EXPECT_EQ(operations->getSlider(2), nullptr);
    EXPECT_EQ(operations->getSlider(-1), nullptr);

    SliderData empty;
    EXPECT_FALSE(makeSliderOperations(empty)->hasSliders());
}

TEST_F(SliderOperationsTest, FlagsAreTheMarksAndTheDragModeIsTheEdgeMode)
{
    Slider* slider = operations->getSlider(1);
    operations->setFlags(slider, SliderOperations::RepositionDrag | SliderOperations::OvertoneLimitHighlight);
    // Bits set under the SliderOperations names are read back under the Slider names, so the two
    // sets of constants have to keep equal values. Comparing the whole word also catches stray
    // bits.
    EXPECT_EQ(slider->marks, uint32_t(Slider::Repositioning | Slider::OverOvertoneHandle));
    EXPECT_EQ(operations->getFlags(slider), slider->marks);
    operations->setDragMode(slider, SliderOperations::repositionDragMode);
    EXPECT_EQ(slider->edgeMode, SliderOperations::repositionDragMode);

    // The set's own clearing ends the drag the tools started.
    operations->clearLineMarks();
    // Only the repositioning bit goes; the handle highlight set along with it has to survive the
    // clearing.
    EXPECT_EQ(slider->marks, uint32_t(Slider::OverOvertoneHandle));
    EXPECT_EQ(slider->edgeMode, Slider::NoEdge);
}

TEST_F(SliderOperationsTest, OneSlidersFrequenciesAndLimits)
{
    const Slider* slider = operations->getSlider(0);
    EXPECT_FLOAT_EQ(operations->getFundamental(slider), 100.0f);
    // Three overtones put the top line at 100 * (3 + 1) = 400 Hz, and two undertones put the
    // bottom one at 100 / (2 + 1).
    EXPECT_DOUBLE_EQ(operations->getOvertoneLimitFrequency(slider), 400.0);
    EXPECT_DOUBLE_EQ(operations->getUndertoneLimitFrequency(slider), 100.0 / 3.0);

    struct Case
    {
        int32_t number;
        double hz;
    };
    for (const Case& c : {Case{0, 100.0}, Case{2, 300.0}, Case{-1, 50.0}}) {
        SCOPED_TRACE(c.number);
        EXPECT_DOUBLE_EQ(operations->getNominalFrequency(SliderLineRef(0, set.getSlider(0), c.number)), c.hz);
    }
}

TEST_F(SliderOperationsTest, LineSelectionGoesToTheSlidersLines)
{
    Slider* slider = set.getSlider(0);
    const SliderLineRef second(0, slider, 2);
    const SliderLineRef undertone(0, slider, -2);
    EXPECT_TRUE(operations->getSelectedLineRef(second).isEmpty()) << "nothing selected yet";

    EXPECT_TRUE(operations->toggleSelected(undertone));
    EXPECT_TRUE(operations->toggleSelected(second));
    EXPECT_TRUE(operations->isLineSelected(second));
    EXPECT_EQ(slider->selectedNumbers, (std::vector<int32_t>{-2, 2}));
    // The highest selected line, the one playback sounds besides the
    // fundamental.
    const SliderLineRef selected = operations->getSelectedLineRef(SliderLineRef(0, slider, 0));
    EXPECT_EQ(selected.slider, slider);
    EXPECT_EQ(selected.lineIndex, 2);
    EXPECT_EQ(selected.line, slider->findLine(2));

    // The second toggle of the same line reports false, the state after the call, and the line's
    // own flag has to agree.
    EXPECT_FALSE(operations->toggleSelected(second));
    EXPECT_FALSE(slider->findLine(2)->selected);
}

TEST_F(SliderOperationsTest, HighlightAndToleranceAreTheSets)
{
    operations->setPlayingHighlight(true);
    EXPECT_TRUE(set.currentLinePlaying);
    operations->setPlayingHighlight(false);
    EXPECT_FALSE(set.currentLinePlaying);

    // Set through the static function after the operations were made, so the value has to be read
    // at the time of the call.
    Slider::setHitTolerance(5.0);
    EXPECT_DOUBLE_EQ(operations->hitTolerance(), 5.0);
}

TEST_F(SliderOperationsTest, AViewsOperationsWorkOnItsSessionsSet)
{
    // Declared before the scene, so the directory is removed only after the scene that uses it is
    // gone.
    QTemporaryDir dir;
    auto scene = FrequencyScene::makeToneScene(dir.path(), 2, true, false);
    // An assertion rather than an expectation, because the lines below dereference the session and
    // the view.
    ASSERT_TRUE(scene->isOpen()) << scene->getError().toStdString();
    SliderData& sessionSet = scene->getSession()->getSliderData();
    sessionSet.setNumSliders(2, true);
    FrequencyView* view = scene->getView().getSpectrogram();
    ASSERT_NE(view, nullptr);
    SliderOperations& viewOperations = view->getSliderOperations();
    EXPECT_TRUE(viewOperations.hasSliders());
    EXPECT_EQ(viewOperations.getSlider(1), sessionSet.getSlider(1));
    viewOperations.setFlags(viewOperations.getSlider(1), SliderOperations::RepositionHighlight);
    // Read through the session's own list, which shows that the write reached the session's slider
    // and not a separate set.
    EXPECT_EQ(sessionSet.currentList()[1].marks, uint32_t(Slider::OverBodyHandle));
}

} // namespace
