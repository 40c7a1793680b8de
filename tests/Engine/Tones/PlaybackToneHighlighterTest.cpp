/*
 * Checks that sliders sound while playback passes over them. PlaybackToneHighlighter is given play
 * positions through tick() and starts and stops tones in the dispatcher's overtone group; the
 * tests read that group back as ids, and a RecordingPlayer behind it shows which calls reached the
 * player. Two further tests use a whole engine: one checks which sliders a selection of frames
 * picks, the other that the playback state drives the highlighter and silences it on leaving.
 */
#include "Analysis/WaveViewModelInput.h"
#include "Tones/SliderTestSupport.h"
#include "Tones/PlaybackToneHighlighter.h"
#include "Engine/AppEngine.h"
#include "Engine/AppEngineImplementation.h"
#include "Engine/AppEngineState.h"
#include "Sessions/FileSession.h"
#include "Tones/SliderData.h"
#include "Tones/ToneDispatcher.h"
#include "Support/AudioTestSupport.h"
#include "Support/EngineTestSupport.h"
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <algorithm>
#include <memory>
#include <vector>

namespace
{
// What the overtone group's player was asked to sound.
class RecordingPlayer : public TonePlayer
{
public:
    // Stores one list of ids per call, so that tests can check the number of calls as well as the
    // latest list.
    void playTones(const std::vector<ToneEntry>& tones) override
    {
        std::vector<int32_t> ids;
        for (const ToneEntry& tone : tones)
            ids.push_back(tone.id);
        played.push_back(ids);
    }
    // Counted apart from played: when the group falls silent, the player gets this call and not an
    // empty list.
    void stopTones(bool) override { ++stops; }

    std::vector<std::vector<int32_t>> played;
    int stops = 0;
};

// Keeps the dispatcher's order, and the comparisons below depend on it.
std::vector<int32_t> soundingIds(const ToneDispatcher& dispatcher)
{
    std::vector<int32_t> ids;
    for (const ToneEntry& tone : dispatcher.getTones(nullptr, ToneGroups::overtone))
        ids.push_back(tone.id);
    return ids;
}

// Ids of line n of slider k.
int32_t lineId(int32_t k, int32_t n)
{
    return k * 1000 + n + 1000;
}

class PlaybackToneHighlighterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dispatcher.setTonePlayer(ToneGroups::overtone, &player);
        sliders.setTemporal(true);
        // The gap between 2 s and 3 s, and the time before 1 s, let the tests move in and out of
        // sliders.
        addTemporalSlider(sliders, 1.0, 2.0, 200.0f);
        addTemporalSlider(sliders, 3.0, 4.0, 300.0f);
        sliders.relayout();
    }
    // Takes the player out of the dispatcher before the members are destroyed.
    void TearDown() override { dispatcher.clearTonePlayers(); }

    // Declared first and therefore destroyed last, after the dispatcher that points to it.
    RecordingPlayer player;
    ToneDispatcher dispatcher;
    SliderData sliders;
};
}

TEST_F(PlaybackToneHighlighterTest, FollowsThePlayPositionFromSliderToSlider)
{
    PlaybackToneHighlighter highlighter(dispatcher, sliders);
    // One highlighter goes through all steps, so each step also tests the change from the one
    // before.
    const struct
    {
        double seconds;
        std::vector<int32_t> sounding;
    } steps[] = {
        {0.5, {}},
        {1.0, {lineId(0, 0)}},      // the start is inside
        {1.5, {lineId(0, 0)}},
        {2.0, {lineId(0, 0)}},      // and so is the end
        {3.5, {lineId(1, 0)}},      // the first stops, the second starts
        {5.0, {}},                  // past every slider the group falls silent
        {3.2, {lineId(1, 0)}},      // and comes back after a seek
    };
    for (const auto& step : steps) {
        highlighter.tick(step.seconds);
        EXPECT_EQ(soundingIds(dispatcher), step.sounding) << step.seconds;
        EXPECT_EQ(highlighter.getSoundingCount(), static_cast<int32_t>(step.sounding.size())) << step.seconds;
        // Silent steps are left out, because falling silent does not add a list to played.
        if (!player.played.empty() && !step.sounding.empty()) {
            EXPECT_EQ(player.played.back(), step.sounding) << step.seconds;
        }
    }
    // The frequency is the fundamental's; staying on one slider does not
    // restart it.
    const size_t calls = player.played.size();
    // The last step left the position at 3.2 s, so 3.6 s is still in the same slider and must not
    // reach the player.
    highlighter.tick(3.6);
    EXPECT_EQ(player.played.size(), calls);
    EXPECT_FLOAT_EQ(highlighter.getSoundingTone(0).frequency, 300.0f);
    // Leaving the slider cleared the player once, not on every tick outside.
    const int stops = player.stops;
    // The first tick outside stops the tone; at the second nothing sounds any more, so there is
    // nothing to stop.
    highlighter.tick(6.0);
    highlighter.tick(7.0);
    EXPECT_EQ(player.stops, stops + 1);
}

TEST_F(PlaybackToneHighlighterTest, TheLabelOptionsChooseTheLines)
{
    // Selected lines are kept in the order of selection, so 4 is the latest here.
    sliders.sliders[1].selectedNumbers = {2, 4};
    const struct
    {
        bool bottom;
        bool top;
        std::vector<int32_t> sounding;
    } cases[] = {
        {true, false, {lineId(1, 0)}},
        {true, true, {lineId(1, 0), lineId(1, 4)}},   // the latest selected line
        {false, true, {lineId(1, 4)}},
        {false, false, {}},
    };
    for (const auto& c : cases) {
        sliders.playBottomLabels = c.bottom;
        sliders.playTopLabels = c.top;
        {
            // The inner block destroys the highlighter before the check that follows it, so that
            // check covers the silencing on destruction.
            PlaybackToneHighlighter highlighter(dispatcher, sliders);
            highlighter.tick(3.5);
            EXPECT_EQ(soundingIds(dispatcher), c.sounding) << c.bottom << c.top;
        }
        EXPECT_TRUE(soundingIds(dispatcher).empty()) << c.bottom << c.top;
    }
    // The selected line being the fundamental sounds once.
    sliders.sliders[1].selectedNumbers = {0};
    sliders.playBottomLabels = sliders.playTopLabels = true;
    PlaybackToneHighlighter highlighter(dispatcher, sliders);
    highlighter.tick(3.5);
    EXPECT_EQ(soundingIds(dispatcher), std::vector<int32_t>{lineId(1, 0)});
    EXPECT_EQ(highlighter.getSoundingCount(), 1);
    // A line selected during playback is heard at the next tick.
    sliders.sliders[1].selectedNumbers = {-1};
    // The position stays inside the slider, so the selection has to be read at every tick and not
    // just on entering. Line -1 has id 1999 and is listed before 2000.
    highlighter.tick(3.6);
    EXPECT_EQ(soundingIds(dispatcher), (std::vector<int32_t>{lineId(1, -1), lineId(1, 0)}));
}

TEST_F(PlaybackToneHighlighterTest, FixedSlidersSoundNothing)
{
    sliders.setTemporal(false);
    sliders.applySliderList({100.0, 200.0});
    PlaybackToneHighlighter highlighter(dispatcher, sliders);
    for (double seconds : {0.0, 0.5, 1.5, 3.5})
        highlighter.tick(seconds);
    EXPECT_TRUE(soundingIds(dispatcher).empty());
    EXPECT_TRUE(player.played.empty());
    // No tone was started, so there must be no stop call either, which could cut off tones of
    // other sources.
    EXPECT_EQ(player.stops, 0);
}

TEST_F(PlaybackToneHighlighterTest, DestructionStopsTheSoundingTonesOnly)
{
    // A tone another source started stays.
    ToneEntry other;
    other.initFromFrequency(99, 500.0f);
    // Started in the same group, with an id that no slider line here has.
    dispatcher.startTone(nullptr, ToneGroups::overtone, other, true);
    {
        PlaybackToneHighlighter highlighter(dispatcher, sliders);
        highlighter.tick(1.5);
        EXPECT_EQ(soundingIds(dispatcher), (std::vector<int32_t>{99, lineId(0, 0)}));
    }
    EXPECT_EQ(soundingIds(dispatcher), std::vector<int32_t>{99});
    // As a tone is left in the group, the player receives the shortened list and not a stop call.
    EXPECT_EQ(player.played.back(), std::vector<int32_t>{99});
}

TEST_F(PlaybackToneHighlighterTest, SlidersWithoutPitchAreSkippedSilently)
{
    // A frequency of 0 has no pitch. The position 1.5 s lies inside this slider, so it is the
    // missing pitch that keeps it silent.
    sliders.sliders[0].fundamental = 0.0f;
    PlaybackToneHighlighter highlighter(dispatcher, sliders);
    highlighter.tick(1.5);
    EXPECT_TRUE(soundingIds(dispatcher).empty());
    EXPECT_EQ(player.stops, 0);
}

TEST(SliderSelectionByTime, TheEngineSelectionSelectsTheActiveSessionsSliders)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    std::unique_ptr<AppEngine> handle = EngineTestSupport::makeEngine(dir.path());
    AppEngineImplementation* engine = handle->getImplementation();
    constexpr int32_t rate = 1000;
    const QString path = dir.filePath(QStringLiteral("sound.wav"));
    ASSERT_TRUE(AudioTestSupport::writeSoundFile(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, rate,
                                                 AudioTestSupport::makeSignal(5000, 1, 3)));
    FileSession* session = engine->createFileSession(true, nullptr);
    ASSERT_TRUE(session->openFile(path, nullptr));
    ASSERT_EQ(engine->getActiveFileSession(), session);
    // The session's own factor is used for the sliders and the expected ranges, so that the case
    // with the exact span compares equal values and does not fail by rounding.
    const double secondsPerFrame = session->getWaveViewModelInput()->secondsPerFrame;
    ASSERT_GT(secondsPerFrame, 0.0);

    SliderData& sliders = session->getSliderData();
    sliders.setTemporal(true);
    addTemporalSlider(sliders, 1000 * secondsPerFrame, 2000 * secondsPerFrame, 200.0f);
    addTemporalSlider(sliders, 3000 * secondsPerFrame, 4000 * secondsPerFrame, 300.0f);
    sliders.relayout();

    // A temporal slider is chosen when it lies wholly inside the selection's
    // time range; merely overlapping is not enough. Also without notification.
    const struct
    {
        FrameRange selection;
        std::vector<int32_t> selected;
    } cases[] = {
        {FrameRange(1500, 2500), {}},      // overlaps the first only partly
        {FrameRange(900, 2100), {0}},
        {FrameRange(1000, 2000), {0}},     // the exact span counts as inside
        {FrameRange(900, 3500), {0}},      // the second only partly
        {FrameRange(900, 4100), {0, 1}},
    };
    // Alternates from case to case, since the sliders have to be selected whether or not the
    // change is notified.
    bool notify = false;
    for (const auto& c : cases) {
        engine->setSelection(c.selection, 0, 0, notify);
        notify = !notify;
        EXPECT_EQ(sliders.selectedSliders, c.selected) << c.selection.start << " .. " << c.selection.end;
        // The selection is given in frames, but the sliders keep it in seconds.
        EXPECT_DOUBLE_EQ(sliders.selectionRange.first, c.selection.start * secondsPerFrame);
        EXPECT_DOUBLE_EQ(sliders.selectionRange.second, c.selection.end * secondsPerFrame);
    }
    engine->clearSelection(true);
    EXPECT_TRUE(sliders.selectedSliders.empty());
    // The whole file contains both spans, so both sliders are chosen.
    engine->selectWholeFile();
    EXPECT_EQ(sliders.selectedSliders, (std::vector<int32_t>{0, 1}));
}

TEST(PlaybackToneHighlighterEngineTest, PlaybackSoundsTheSliderUnderTheCursorUntilItStops)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    std::unique_ptr<AppEngine> handle = EngineTestSupport::makeEngine(dir.path());
    AppEngineImplementation* engine = handle->getImplementation();
    // Replaces the engine's file player before playback is started.
    engine->setFilePlayer(std::make_unique<EngineTestSupport::IdlePlayer>());
    ASSERT_TRUE(engine->switchToState(AppEngineState::WaitingType));
    FileSession* session = EngineTestSupport::openActiveSession(*engine, dir, 4410);
    ToneDispatcher& dispatcher = engine->getToneDispatcher();
    // The slider sounds only if playbackPlay is set and the sliders are temporal; the other two
    // cases each take one of these away.
    const struct
    {
        bool playbackPlay;
        bool temporal;
        std::vector<int32_t> sounding;
    } cases[] = {
        {true, true, {lineId(0, 0)}},
        {false, true, {}},
        {true, false, {}},
    };
    for (const auto& c : cases) {
        SliderData& sliders = session->getSliderData();
        // Starts from fresh data, otherwise the sliders of the earlier cases would pile up.
        sliders = SliderData();
        sliders.setTemporal(true);
        addTemporalSlider(sliders, 0.0, 1.0, 220.0f);
        sliders.relayout();
        // Switched after the slider was added as a temporal one, so the third case still has a
        // slider at the cursor and is silent because of the mode.
        sliders.setTemporal(c.temporal);
        sliders.playbackPlay = c.playbackPlay;
        // Frame 0 is the start of the slider, which counts as inside.
        session->getWaveViewModelInput()->setCursorFrame(0);
        engine->startPlayback(0);
        ASSERT_EQ(engine->getCurrentState()->getType(), AppEngineState::PlaybackFileType);
        // Ticked by hand, so the test does not depend on a timer.
        EXPECT_TRUE(engine->getCurrentState()->tick());
        EXPECT_EQ(soundingIds(dispatcher), c.sounding) << c.playbackPlay << c.temporal;
        // Leaving playback also puts the engine back into the state from which the next case
        // starts.
        ASSERT_TRUE(engine->switchToState(AppEngineState::WaitingType));
        EXPECT_TRUE(soundingIds(dispatcher).empty()) << "leaving playback silences the slider";
    }
}
