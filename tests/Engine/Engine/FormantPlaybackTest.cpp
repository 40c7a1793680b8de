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

// A resonance edit: the node and the window's slider formants follow each
// other as asked, the player takes the node, the other listeners hear of it.
TEST_F(FormantPlaybackTest, ANodeEditReachesTheSlidersThePlayerAndTheOtherListeners)
{
    RulerListener sender;
    RulerListener other;
    handle->addAppEngineListener(&sender);
    handle->addAppEngineListener(&other);
    engine->getOptions().vowelChartControlRulers = true;
    FileSession* window = windowWithSliders({fundamentalSlider(110.0f)}, 0);
    SliderData& sliders = window->getSliderData();
    engine->startFormantPlayback();

    // To the sliders: the list grows to two entries and takes the node's.
    FormantPathNode& node = engine->getToneGeneratorOptions().getCurrentNode();
    node.filters = {formantResonance(300.0), formantResonance(2300.0), formantResonance(3000.0)};
    handle->commitFormantNodeChange(&sender, false, true, true);
    EXPECT_EQ(sliders.formants, (std::vector<float>{300.0f, 2300.0f}));
    const std::vector<Resonator>& resonators = engine->getFormantPlayer()->getResonators().getResonators();
    ASSERT_EQ(resonators.size(), 3u);
    EXPECT_NEAR(resonators[1].relativeFrequency * 44100.0, 2300.0, 1e-9);
    EXPECT_TRUE(sender.calls.empty());
    EXPECT_EQ(other.calls, (std::vector<bool>{true}));

    // From the sliders: the node takes the list's frequencies at 50 Hz
    // bandwidth, growing (disabled) to the list's length.
    sliders.formants = {350.0f, 2000.0f};
    handle->commitFormantNodeChange(&sender, true, false, false);
    EXPECT_DOUBLE_EQ(node.filters[0].frequency, 350.0);
    EXPECT_DOUBLE_EQ(node.filters[0].bandwidth, 50.0);
    EXPECT_DOUBLE_EQ(node.filters[1].frequency, 2000.0);
    EXPECT_DOUBLE_EQ(node.filters[2].frequency, 3000.0);
    EXPECT_DOUBLE_EQ(node.filters[2].bandwidth, 0.0);
    sliders.formants = {350.0f, 2000.0f, 2800.0f, 3500.0f};
    handle->commitFormantNodeChange(&sender, true, false, false);
    ASSERT_EQ(node.filters.size(), 4u);
    EXPECT_FALSE(node.filters[3].enabled);
    EXPECT_DOUBLE_EQ(node.filters[3].frequency, 3500.0);
    sliders.formants = {350.0f, 2000.0f};
    EXPECT_EQ(other.calls, (std::vector<bool>{true, false, false}));

    // Rulers not controlled by the chart: the sliders keep theirs.
    engine->getOptions().vowelChartControlRulers = false;
    node.filters[0].frequency = 500.0;
    handle->commitFormantNodeChange(nullptr, false, true, true);
    EXPECT_EQ(sliders.formants, (std::vector<float>{350.0f, 2000.0f}));
    EXPECT_EQ(sender.calls, (std::vector<bool>{true}));

    handle->removeAppEngineListener(&sender);
    handle->removeAppEngineListener(&other);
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
