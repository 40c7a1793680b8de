#include "Analysis/Line.h"
#include "Engine/AppEngine.h"
#include "Engine/AppEngineImplementation.h"
#include "Engine/EngineListeners.h"
#include "Sessions/FileSession.h"
#include "Tones/FormantPlayer.h"
#include "Devices/ManualPlayer.h"
#include "Tones/ToneSources.h"
#include "Support/EngineTestSupport.h"
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <cmath>
#include <memory>
#include <vector>

namespace {

struct RulerListener : AppEngineListener
{
    std::vector<bool> calls;
    void onChangeRulers(bool notify) override { calls.push_back(notify); }
};

ResonanceFilter formantResonance(double hz, double bandwidth = 0.0)
{
    return ResonanceFilter{true, hz, bandwidth};
}

std::vector<float> frequencyRulerValues(const RulerData& rulers)
{
    std::vector<float> values;
    for (const Line& line : rulers.lines)
        values.push_back(line.value);
    return values;
}

// Replaces the rulers by lines of these values (sorted as RulerData keeps
// them), the one at selected (-1: none) selected.
void setRulers(RulerData& rulers, const std::vector<float>& values, int selected)
{
    rulers.clearLines();
    for (float value : values)
        rulers.addRuler(value);
    if (selected >= 0)
        rulers.selectedLine = &rulers.lines[static_cast<size_t>(selected)];
}

SliderState fundamentalSlider(float hz)
{
    SliderState state;
    state.fundamental = hz;
    state.begin = 0.0f;
    state.end = 1.0f;
    return state;
}

class FormantPlaybackTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        handle = EngineTestSupport::makeEngine(dir.path());
        engine = handle->getImplementation();
        engine->setFormantPlayerFactory([this](QMutex&) {
            auto made = std::make_unique<ManualPlayer>();
            output = made.get();
            return made;
        });
        engine->getDeviceOptionsManager().waveGeneratorSamplingRate2 = 44100;
        engine->getToneGeneratorOptions().defaultNode.filters = {formantResonance(700.0),
                                                                 formantResonance(1200.0, 90.0)};
    }

    // A window whose slider set holds these sliders, the selected one at
    // selected (-1: none).
    FileSession* windowWithSliders(std::vector<SliderState> sliders, int32_t selected)
    {
        FileSession* session = engine->createFileSession(true, nullptr);
        engine->setActiveFileSession(session, false);
        SliderSetState state;
        state.temporal = true;
        state.count = static_cast<int32_t>(sliders.size());
        state.states = std::move(sliders);
        SliderData& set = session->getSliderData();
        set.setState(state);
        set.selectedSlider = selected;
        return session;
    }

    double fundamental() const { return engine->getFormantPlayer()->getExcitation().getFrequency(); }

    QTemporaryDir dir;
    std::unique_ptr<AppEngine> handle;
    AppEngineImplementation* engine = nullptr;
    ManualPlayer* output = nullptr;
};

}  // namespace

// The held vowel sounds the current node's resonances at the vowel chart's
// fundamental, or at the active window's selected (else first) slider when
// the resonance matrix is shown.
TEST_F(FormantPlaybackTest, TheHeldVowelTakesItsFundamentalAndResonancesFromTheRightPlace)
{
    Options::QuillonOptions& options = engine->getOptions();
    options.vowelChartPlayFundamental = 75.0;
    EXPECT_EQ(engine->getFormantPlayer(), nullptr);
    engine->startFormantPlayback();
    ASSERT_NE(engine->getFormantPlayer(), nullptr);
    ASSERT_NE(output, nullptr);
    EXPECT_EQ(output->starts, 1);
    EXPECT_DOUBLE_EQ(fundamental(), 75.0);
    const std::vector<Resonator>& resonators = engine->getFormantPlayer()->getResonators().getResonators();
    ASSERT_EQ(resonators.size(), 2u);
    EXPECT_NEAR(resonators[0].relativeFrequency * 44100.0, 700.0, 1e-9);
    EXPECT_NEAR(resonators[0].relativeBandwidth * 44100.0, 50.0, 1e-9);  // 0 means 50 Hz
    EXPECT_NEAR(resonators[1].relativeBandwidth * 44100.0, 90.0, 1e-9);

    const struct
    {
        bool matrixShown;
        std::vector<SliderState> sliders;
        int32_t selected;
        double expected;
    } cases[] = {
        {true, {fundamentalSlider(110.0f), fundamentalSlider(220.0f)}, 1, 220.0},
        {true, {fundamentalSlider(110.0f), fundamentalSlider(220.0f)}, -1, 110.0},
        {true, {fundamentalSlider(0.0f), fundamentalSlider(220.0f)}, -1, 75.0},  // no frequency: the chart's own
        {false, {fundamentalSlider(110.0f), fundamentalSlider(220.0f)}, 1, 75.0},
        {true, {}, -1, 75.0},
    };
    for (const auto& c : cases) {
        options.vowelChartShowResonanceMatrix = c.matrixShown;
        FileSession* window = windowWithSliders(c.sliders, c.selected);
        engine->startFormantPlayback();
        EXPECT_DOUBLE_EQ(fundamental(), c.expected) << c.selected << " " << c.sliders.size();
        engine->closeFileSession(window);
    }
    // One player for all of them.
    EXPECT_EQ(output->starts, 1);
}

// Release lets the held vowel fade out; shut-down takes the player away.
TEST_F(FormantPlaybackTest, ReleaseFadesOutAndShutDownDeletesThePlayer)
{
    engine->releaseFormantSound();  // nothing to release yet
    EXPECT_EQ(engine->getFormantPlayer(), nullptr);
    engine->getOptions().fadeInOutTimeMs2 = 10;
    engine->startFormantPlayback();
    FormantPlayer* player = engine->getFormantPlayer();
    EXPECT_EQ(output->source, &player->getFadeController());
    // The device's callbacks: the vowel has faded in and sounds.
    for (int i = 0; i < 4; ++i)
        output->pull(512);
    engine->releaseFormantSound();
    EXPECT_NE(output->source, &player->getFadeController()) << "the fade-out tail plays to its end";
    EXPECT_FALSE(player->isRestartOnEnd());

    handle->prepareShutdown();
    handle->shutdownEngine();
    EXPECT_EQ(engine->getFormantPlayer(), nullptr);
}

// A resonance edit: the node and the window's frequency rulers follow each
// other as asked, the player takes the node, the other listeners hear of it
// (the ruler views redraw from that call).
TEST_F(FormantPlaybackTest, ANodeEditReachesTheRulersThePlayerAndTheOtherListeners)
{
    RulerListener sender;
    RulerListener other;
    handle->addAppEngineListener(&sender);
    handle->addAppEngineListener(&other);
    engine->getOptions().vowelChartControlRulers = true;
    FileSession* window = windowWithSliders({fundamentalSlider(110.0f)}, 0);
    RulerData& rulers = window->getSliderData().frequencyRulers;
    engine->startFormantPlayback();

    // To the rulers: the list grows to two lines and takes the node's.
    FormantPathNode& node = engine->getToneGeneratorOptions().getCurrentNode();
    node.filters = {formantResonance(300.0), formantResonance(2300.0), formantResonance(3000.0)};
    handle->commitFormantNodeChange(&sender, false, true, true);
    EXPECT_EQ(frequencyRulerValues(rulers), (std::vector<float>{300.0f, 2300.0f}));
    const std::vector<Resonator>& resonators = engine->getFormantPlayer()->getResonators().getResonators();
    ASSERT_EQ(resonators.size(), 3u);
    EXPECT_NEAR(resonators[1].relativeFrequency * 44100.0, 2300.0, 1e-9);
    EXPECT_TRUE(sender.calls.empty());
    EXPECT_EQ(other.calls, (std::vector<bool>{true}));

    // From the rulers: the node takes the lines' frequencies at 50 Hz
    // bandwidth, growing (disabled) to the number of lines; the player
    // follows.
    setRulers(rulers, {350.0f, 2000.0f}, -1);
    handle->commitFormantNodeChange(&sender, true, false, false);
    EXPECT_DOUBLE_EQ(node.filters[0].frequency, 350.0);
    EXPECT_DOUBLE_EQ(node.filters[0].bandwidth, 50.0);
    EXPECT_DOUBLE_EQ(node.filters[1].frequency, 2000.0);
    EXPECT_DOUBLE_EQ(node.filters[2].frequency, 3000.0);
    EXPECT_DOUBLE_EQ(node.filters[2].bandwidth, 0.0);
    EXPECT_NEAR(resonators[0].relativeFrequency * 44100.0, 350.0, 1e-9);
    setRulers(rulers, {350.0f, 2000.0f, 2800.0f, 3500.0f}, -1);
    handle->commitFormantNodeChange(&sender, true, false, false);
    ASSERT_EQ(node.filters.size(), 4u);
    EXPECT_FALSE(node.filters[3].enabled);
    EXPECT_DOUBLE_EQ(node.filters[3].frequency, 3500.0);
    EXPECT_EQ(frequencyRulerValues(rulers), (std::vector<float>{350.0f, 2000.0f, 2800.0f, 3500.0f})) << "read, not written";
    EXPECT_EQ(other.calls, (std::vector<bool>{true, false, false}));

    // Rulers not controlled by the chart: the window keeps its own.
    setRulers(rulers, {350.0f, 2000.0f}, -1);
    engine->getOptions().vowelChartControlRulers = false;
    node.filters[0].frequency = 500.0;
    handle->commitFormantNodeChange(nullptr, false, true, true);
    EXPECT_EQ(frequencyRulerValues(rulers), (std::vector<float>{350.0f, 2000.0f}));
    EXPECT_EQ(sender.calls, (std::vector<bool>{true}));

    // Without an active window the node and the player still change hands
    // and the listeners hear of it.
    engine->closeFileSession(window);
    handle->commitFormantNodeChange(nullptr, true, true, true);
    EXPECT_DOUBLE_EQ(node.filters[0].frequency, 500.0);
    EXPECT_EQ(sender.calls, (std::vector<bool>{true, true}));

    handle->removeAppEngineListener(&sender);
    handle->removeAppEngineListener(&other);
}

// Writing the rulers: at least two lines, line i takes resonance i as far as
// both lists go, the rest keep their values, and the list ends sorted with
// the selection still on its own line. One line is too few to take from, so
// a commit that asks for both writes.
TEST_F(FormantPlaybackTest, WrittenRulersTakeTheNodesFrequenciesAndStaySorted)
{
    engine->getOptions().vowelChartControlRulers = true;
    FileSession* window = windowWithSliders({fundamentalSlider(110.0f)}, 0);
    RulerData& rulers = window->getSliderData().frequencyRulers;
    FormantPathNode& node = engine->getToneGeneratorOptions().getCurrentNode();
    struct Case
    {
        const char* name;
        std::vector<float> lines;
        int selected;  // index into lines, -1 none
        std::vector<double> node;
        bool takeFromRulers;
        std::vector<float> expected;
        float selectedValue;  // of the selected line after the write; 0: none selected
    };
    const Case cases[] = {
        {"no rulers", {}, -1, {300, 2300, 3000}, false, {300, 2300}, 0},
        {"one ruler, selected: it becomes the first", {500}, 0, {2300, 300, 3000}, false, {300, 2300}, 2300},
        {"one ruler is too few to take from, and is not written over", {500}, -1, {700, 1100}, true, {500}, 0},
        {"more lines than resonances, resorted", {100, 200, 5000}, 0, {3000, 400}, false, {400, 3000, 5000}, 3000},
        {"the selection follows its line", {100, 200, 5000}, 2, {3000, 400}, false, {400, 3000, 5000}, 5000},
        {"one resonance", {100, 200, 300, 400}, 1, {700}, false, {200, 300, 400, 700}, 200},
        {"no resonances: no line is made", {}, -1, {}, false, {}, 0},
        {"no resonances: a single ruler stays alone", {300}, -1, {}, false, {300}, 0},
        {"one resonance, no rulers: one line", {}, -1, {700}, false, {700}, 0},
        {"a frequency with no float keeps its line", {100, 200}, -1, {1e300, 500}, false, {100, 500}, 0},
        {"nor does one that is not a number", {100, 200, 300}, 2, {std::nan(""), 150, HUGE_VAL}, false,
         {100, 150, 300}, 300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setRulers(rulers, c.lines, c.selected);
        node.filters.clear();
        for (double hz : c.node)
            node.filters.push_back(formantResonance(hz));

        handle->commitFormantNodeChange(nullptr, c.takeFromRulers, false, true);

        EXPECT_EQ(frequencyRulerValues(rulers), c.expected);
        if (c.selectedValue > 0.0f) {
            ASSERT_NE(rulers.selectedLine, nullptr);
            ASSERT_GE(rulers.selectedLine, rulers.lines.data());
            ASSERT_LT(rulers.selectedLine, rulers.lines.data() + rulers.lines.size());
            EXPECT_EQ(rulers.selectedLine->value, c.selectedValue);
        } else {
            EXPECT_EQ(rulers.selectedLine, nullptr);
        }
        // A written line carries the note of its new value.
        for (const Line& line : rulers.lines)
            EXPECT_EQ(line.noteIndex, Line(line.value).noteIndex) << line.value;
        // Writing leaves the node alone.
        ASSERT_EQ(node.filters.size(), c.node.size());
        for (size_t i = 0; i < c.node.size(); ++i) {
            if (std::isnan(c.node[i]))
                EXPECT_TRUE(std::isnan(node.filters[i].frequency));
            else
                EXPECT_EQ(node.filters[i].frequency, c.node[i]);
        }
    }
}

// The test signal takes its frequency and phase ratio from the options.
TEST_F(FormantPlaybackTest, TheTestSignalIsSetUpFromTheOptions)
{
    Options::QuillonOptions& options = engine->getOptions();
    options.signalFrequency = 20.0;
    options.signalPhaseRatio = 0.25;
    engine->stopSignalGenerator();  // nothing made yet
    EXPECT_EQ(engine->getSignalPlayer(), nullptr);
    engine->startSignalGenerator();
    ASSERT_NE(engine->getSignalGenerator(), nullptr);
    EXPECT_DOUBLE_EQ(engine->getSignalGenerator()->getFrequency(), 20.0);
    EXPECT_DOUBLE_EQ(engine->getSignalGenerator()->getPhaseRatio(), 0.25);
    ASSERT_NE(engine->getSignalPlayer(), nullptr);
    engine->stopSignalGenerator();
    EXPECT_FALSE(engine->getSignalPlayer()->isActive(false));
}

// The vowel chart snaps to the harmonics of the active window's selected
// slider, else of its first one; without a window or a slider there is none.
TEST_F(FormantPlaybackTest, TheCurrentFundamentalIsTheActiveWindowsSelectedElseFirstSlider)
{
    EXPECT_EQ(handle->getCurrentFundamental(), 0.0f);
    const struct
    {
        std::vector<SliderState> sliders;
        int32_t selected;
        float expected;
    } cases[] = {
        {{fundamentalSlider(110.0f), fundamentalSlider(220.0f)}, 1, 220.0f},
        {{fundamentalSlider(110.0f), fundamentalSlider(220.0f)}, -1, 110.0f},
        {{fundamentalSlider(110.0f)}, 5, 110.0f},  // a stale index names no slider
        {{}, -1, 0.0f},
    };
    for (const auto& c : cases) {
        FileSession* window = windowWithSliders(c.sliders, c.selected);
        EXPECT_EQ(handle->getCurrentFundamental(), c.expected) << c.selected << " " << c.sliders.size();
        engine->closeFileSession(window);
    }
}
