/*
 * Checks, frame by frame, the gain a FadeController puts on the frames it pulls from a source,
 * where its jumps land and which events it reports. A Fixture joins a fake source, an event log
 * and the controller, and pulled blocks pile up in one output vector, so output frame numbers
 * count from the fixture's first pull. In stereo the left output sample shows the gain and the
 * right one leads back to the source frame. Tests set ranges and seek after the fixture's setup,
 * because a new fade length forgets the range.
 */
#include "Devices/FadeController.h"
#include "Audio/DataSources.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

// A time line of `frames` frames. Stereo: the left channel is 1 (so that
// it shows the gain applied) and the right one the frame number (so that
// right / left tells which frame was played). Mono: always 1.
class FadeFakeSource : public PlaybackDataSource
{
public:
    FadeFakeSource(int32_t frames, int32_t channels) : frames(frames), channels(channels) {}

    int32_t getNumFrames() override { return frames; }
    int32_t getNumChannels() override { return channels; }
    int32_t getChannelSelection() override { return channels == 1 ? 0 : 1; }
    void readFloatFrames(float*, int32_t, int32_t, bool, bool) override {}
    int32_t getSampleRate() override { return 44100; }

    bool renderPlayback(void* out, int32_t sampleCount, int32_t& position) override
    {
        // Counts calls, not frames: the test on shared reads compares this number with the jumps
        // made in a buffer.
        ++reads;
        float* samples = static_cast<float*>(out);
        const int32_t wanted = sampleCount / channels;
        // Near the end fewer frames are written than asked for, and the rest of the buffer stays
        // as it was; clearing it is left to the controller. With 300 frames, position 256 and 512
        // stereo samples, wanted is 256 and n is 44. The lower bound of 0 keeps a position past
        // the end from moving backwards.
        const int32_t n = std::max(0, std::min(wanted, frames - position));
        for (int32_t i = 0; i < n; ++i) {
            samples[i * channels] = 1.0f;
            if (channels == 2)
                samples[i * channels + 1] = static_cast<float>(position + i);
        }
        position += n;
        // False as soon as the last frame is out, even when the block was filled completely.
        return position < frames;
    }
    void convertPlaybackBlock(void*, int32_t, int32_t, const WavePlaybackFadeBuffer&) override {}
    bool setPlaybackRange(const FrameRange&) override { return false; }

    int32_t frames;
    int32_t channels;
    int reads = 0;
};

class EventLog : public PlaybackControllerListener
{
public:
    void onStopFadeStarted() override { events.push_back("stopFade"); }
    void onFadeOutFinished() override { events.push_back("fadeOutFinished"); }
    void onPositionReset() override { events.push_back("positionReset"); }
    void playerThreadEnded(int32_t code) override { events.push_back("ended " + std::to_string(code)); }
    bool onSourceSwitch(const PlaybackFormat*) override
    {
        // The event is logged before the answer is given. An answer of true makes the controller
        // end the stream after its fade-out; false lets it go on in the source it has.
        events.push_back("sourceSwitch");
        return switchAnswer;
    }
    int count(const std::string& event) const { return static_cast<int>(std::count(events.begin(), events.end(), event)); }

    // Kept in order of arrival, so a test can compare the whole sequence and not just the counts.
    std::vector<std::string> events;
    bool switchAnswer = false;
};

constexpr int32_t fade = 441;   // 10 ms at 44100 Hz

struct Fixture
{
    Fixture(int32_t frames, int32_t channels) : source(frames, channels)
    {
        PlaybackFormat format;
        format.set(channels, 44100, 32, true);
        // The 100 comes back from getLatency and the 0 from getFramesPerBuffer.
        controller.configureFormat(format, 100, 0);
        controller.setLength(frames);
        // Has to come before a test's own setRange, since setting the fade length resets the range
        // to {0, 0}.
        controller.setFadeLength(fade, false);
        controller.setSource(&source);
        controller.setListener(&log);
        // Seeks that pass 3 stay in this session; a seek with another number, such as 9, makes the
        // controller ask for a source switch.
        controller.setSessionId(3);
    }

    // Pulls blocks of `blockFrames` until the controller ends or `maxFrames`
    // were pulled; the frames come out interleaved in `out`.
    bool pullFrames(int32_t maxFrames, int32_t blockFrames = 256)
    {
        const int32_t ch = source.channels;
        bool more = true;
        // Whole blocks are pulled, so the output can be longer than maxFrames: 4410 frames in
        // blocks of 300 take 15 pulls and give 4500. The block in which the controller ends is
        // still appended, which lets tests look at the silence after the last frame.
        for (int32_t done = 0; done < maxFrames && more; done += blockFrames) {
            // Filled with 7 so that a sample the controller forgets to write cannot pass for
            // silence.
            std::vector<float> block(static_cast<size_t>(blockFrames * ch), 7.0f);
            more = controller.pull(block.data(), blockFrames * ch, blockFrames);
            out.insert(out.end(), block.begin(), block.end());
        }
        return more;
    }

    float gainAt(int32_t frame) const { return out[static_cast<size_t>(frame * source.channels)]; }
    // The frame played at output frame `frame` (stereo only; needs a gain
    // that is not almost 0).
    int32_t playedAt(int32_t frame) const
    {
        const float gain = gainAt(frame);
        // Both channels carry the same gain, so dividing cancels it: source frame 1500 at gain 0.5
        // gives 750 on the right and 0.5 on the left, hence 1500. Rounding takes up the float
        // error.
        return static_cast<int32_t>(std::lround(out[static_cast<size_t>(frame * 2 + 1)] / gain));
    }
    int32_t outFrames() const { return static_cast<int32_t>(out.size()) / source.channels; }

    // The controller holds pointers to the source and the log, so both are declared before it and
    // outlive it when the fixture is destroyed.
    FadeFakeSource source;
    EventLog log;
    FadeController controller;
    std::vector<float> out;
};

// The expected gain from the controller's own kind of table. Indices 0 to 440 are the fade-out,
// falling from 1, and 441 to 881 the fade-in, rising back to 1; tests therefore write j for frame
// j of a fade-out and fade + j for frame j of a fade-in.
float fadeRampGain(int32_t index)
{
    return FadeRampTable::rampValue(index, fade);
}

}  // namespace

TEST(FadeControllerTest, TenMillisecondFadeAt44100HzHasA441FrameRaisedCosineRamp)
{
    Fixture f(10000, 1);
    const FadeRampTable& table = f.controller.getRampTable();
    ASSERT_EQ(f.controller.getFadeLength(), 441);
    ASSERT_EQ(table.count, 441);
    // Both ramps stand in one table, 2 * 441 = 882 values; the stereo table holds each of them for
    // two channels, 1764.
    ASSERT_EQ(table.ramp.size(), 882u);
    ASSERT_EQ(table.stereo.size(), 1764u);
    EXPECT_FLOAT_EQ(table.ramp[0], 1.0f);
    EXPECT_FLOAT_EQ(table.ramp[881], 1.0f);
    // The two middle values are the quietest and equal, but not 0. A raised cosine over indices 0
    // to 881 gives (1 + cos(2 * pi * 440 / 881)) / 2, about 3.18e-6, and by symmetry the same at
    // 441.
    EXPECT_NEAR(table.ramp[440], 3.18e-6, 0.01e-6);
    EXPECT_NEAR(table.ramp[441], 3.18e-6, 0.01e-6);
    EXPECT_FLOAT_EQ(table.ramp[440], table.ramp[441]);
    EXPECT_EQ(f.controller.getFileFadeZone(), FrameRange(10000 - 441, 10000));
}

TEST(FadeControllerTest, RangePlaysOnceWithAFadeInAndAFadeOutEndingAtTheRangeEnd)
{
    for (int32_t channels : {1, 2}) {
        SCOPED_TRACE(channels);
        Fixture f(10000, channels);
        f.controller.setRange(FrameRange(1000, 3000));
        f.controller.seek(1000, 3);
        // Started with false, the controller plays from the frame sought just before; the frames
        // checked below begin at 1000.
        f.controller.start(false);
        EXPECT_FALSE(f.pullFrames(20000));

        ASSERT_GE(f.outFrames(), 2000);
        for (int32_t j = 0; j < 2000; ++j) {
            // The 2000 frames fall into three parts. Frames 0 to 440 use ramp indices 441 to 881,
            // frames 441 to 1558 play at gain 1, and frames 1559 to 1999 use indices 0 to 440, so
            // the last frame of the range is also the quietest.
            const float expected = j < fade ? fadeRampGain(fade + j) : (j >= 2000 - fade ? fadeRampGain(j - (2000 - fade)) : 1.0f);
            ASSERT_NEAR(f.gainAt(j), expected, 1e-7) << "frame " << j;
            // Near silence the division in playedAt has too little to work with, so the frame
            // number is checked only above a gain of 0.001.
            if (channels == 2 && expected > 1e-3f) {
                ASSERT_EQ(f.playedAt(j), 1000 + j) << "frame " << j;
            }
        }
        for (size_t i = 2000u * channels; i < f.out.size(); ++i)
            ASSERT_EQ(f.out[i], 0.0f) << "sample " << i;
        // Back at the range start, stopped, and told once.
        EXPECT_EQ(f.controller.getPosition(), 1000);
        EXPECT_FALSE(f.controller.isPlaying());
        EXPECT_EQ(f.log.count("fadeOutFinished"), 1);
        EXPECT_EQ(f.log.count("ended 0"), 1);
        // Reaching the end of a range is no stop request, so the stop event must not appear
        // although a fade-out ran.
        EXPECT_EQ(f.log.count("stopFade"), 0);
    }
}

TEST(FadeControllerTest, WholeFileEndsWithAFadeOutAndReturnsToTheStart)
{
    Fixture f(3000, 2);
    f.controller.start(true);
    // Blocks of 500 put the file's end exactly on a block border, after six of them, while the
    // 441-frame fades begin or end inside a block.
    EXPECT_FALSE(f.pullFrames(10000, 500));
    for (int32_t j = 0; j < fade; ++j) {
        ASSERT_NEAR(f.gainAt(j), fadeRampGain(fade + j), 1e-7);
        ASSERT_NEAR(f.gainAt(3000 - fade + j), fadeRampGain(j), 1e-7);
    }
    EXPECT_EQ(f.playedAt(1500), 1500);
    for (size_t i = 3000u * 2; i < f.out.size(); ++i)
        ASSERT_EQ(f.out[i], 0.0f);
    EXPECT_EQ(f.controller.getPosition(), 0);
    EXPECT_EQ(f.log.count("positionReset"), 1);
    EXPECT_EQ(f.log.count("ended 0"), 1);
}

TEST(FadeControllerTest, LoopEndFadesOutJumpsToTheRangeStartAndFadesInAgain)
{
    Fixture f(10000, 2);
    f.controller.setLoop(true);
    f.controller.setRange(FrameRange(1000, 3000));
    f.controller.seek(1000, 3);
    f.controller.start(false);

    // Follow the reported position block by block.
    std::vector<int32_t> positions;
    // 20 blocks of 256 are 5120 output frames: two full passes of 2000 and part of a third. Both
    // jumps fall inside a block, at output frames 2000 and 4000.
    for (int i = 0; i < 20; ++i) {
        ASSERT_TRUE(f.pullFrames(256, 256));
        positions.push_back(f.controller.getPosition());
    }
    // Output frame 2000 is where the second pass starts.
    for (int32_t j = 0; j < fade; ++j) {
        ASSERT_NEAR(f.gainAt(2000 - fade + j), fadeRampGain(j), 1e-7) << j;
        ASSERT_NEAR(f.gainAt(2000 + j), fadeRampGain(fade + j), 1e-7) << j;
        if (fadeRampGain(fade + j) > 1e-3f) {
            ASSERT_EQ(f.playedAt(2000 + j), 1000 + j);
        }
    }
    // Output frame 1558 is the last one before the fade-out and plays source frame 2558, so the
    // fade lies inside the range and does not lengthen the pass.
    EXPECT_EQ(f.playedAt(1999 - fade), 2999 - fade);
    EXPECT_EQ(f.playedAt(2000 + 1000), 2000);
    EXPECT_EQ(f.playedAt(4000 + 10), 1010);   // and the third pass
    // The position jumped back once per pass, each time with a reset.
    int backwards = 0;
    // After seven blocks the position is 1000 + 1792 = 2792, after eight it is 1048, one step
    // back. The same happens between 3840 and 4096 output frames.
    for (size_t i = 1; i < positions.size(); ++i)
        if (positions[i] < positions[i - 1])
            ++backwards;
    EXPECT_EQ(backwards, 2);
    // Both resets belong to the loop: the seek made before the start adds none.
    EXPECT_EQ(f.log.count("positionReset"), 2);
    EXPECT_EQ(f.log.count("fadeOutFinished"), 2);
    EXPECT_EQ(f.log.count("ended 0"), 0);
    EXPECT_TRUE(f.controller.isPlaying());
    for (int32_t position : positions) {
        EXPECT_GE(position, 1000);
        EXPECT_LE(position, 3000);
    }
}

TEST(FadeControllerTest, StopWithFadeOutReturnsTheFramesUntilSilence)
{
    // Before the fade-in has begun the output is silent: nothing to fade.
    {
        Fixture f(10000, 2);
        // Called while nothing plays, it returns 0 and leaves no event; the list below holds a
        // single stopFade, from the second call.
        EXPECT_EQ(f.controller.stopWithFadeOut(), 0);
        f.controller.start(true);
        EXPECT_EQ(f.controller.stopWithFadeOut(), 0);
        EXPECT_FALSE(f.pullFrames(256));
        for (float sample : f.out)
            ASSERT_EQ(sample, 0.0f);
        EXPECT_EQ(f.log.events, (std::vector<std::string>{"stopFade", "fadeOutFinished", "ended 0"}));
        EXPECT_EQ(f.controller.getPosition(), 0);
    }
    // While sounding: one fade length, then silence at the stop frame.
    {
        Fixture f(10000, 2);
        f.controller.start(true);
        ASSERT_TRUE(f.pullFrames(1024, 512));
        // 1024 frames are out, so the fade-in of 441 is over and the stop needs a full fade-out.
        EXPECT_EQ(f.controller.stopWithFadeOut(), fade);
        EXPECT_FALSE(f.pullFrames(2048, 512));
        for (int32_t j = 0; j < fade; ++j) {
            ASSERT_NEAR(f.gainAt(1024 + j), fadeRampGain(j), 1e-7);
            if (fadeRampGain(j) > 1e-3f) {
                ASSERT_EQ(f.playedAt(1024 + j), 1024 + j);
            }
        }
        for (size_t i = (1024u + fade) * 2; i < f.out.size(); ++i)
            ASSERT_EQ(f.out[i], 0.0f);
        // The position stays at the frame where the stop was asked for, not 441 frames later where
        // the sound ended.
        EXPECT_EQ(f.controller.getPosition(), 1024);
        EXPECT_EQ(f.log.events, (std::vector<std::string>{"stopFade", "fadeOutFinished", "ended 0"}));
    }
}

TEST(FadeControllerTest, StopDuringARunningFadeOutTurnsItIntoTheStop)
{
    Fixture f(10000, 2);
    f.controller.start(true);
    ASSERT_TRUE(f.pullFrames(1024, 512));
    f.controller.seek(5000, 3);
    ASSERT_TRUE(f.pullFrames(100, 100));   // 100 frames into the seek's fade-out
    // A seek while sounding queues two jobs, the fade-out that ends in the jump and the fade-in at
    // the target.
    ASSERT_EQ(f.controller.getJobCount(), 2);
    // The stop takes over the fade-out already running, so only its remaining 441 - 100 = 341
    // frames are reported. The queued fade-in is dropped, which leaves one job.
    EXPECT_EQ(f.controller.stopWithFadeOut(), fade - 100);
    ASSERT_EQ(f.controller.getJobCount(), 1);
    EXPECT_EQ(f.controller.getJob(0).type->type(), 3);
    EXPECT_FALSE(f.pullFrames(1024, 512));
    // The fade-out goes on where it was, and nothing fades in afterwards.
    for (int32_t j = 0; j < fade; ++j)
        ASSERT_NEAR(f.gainAt(1024 + j), fadeRampGain(j), 1e-7) << j;
    for (size_t i = (1024u + fade) * 2; i < f.out.size(); ++i)
        ASSERT_EQ(f.out[i], 0.0f);
    // The seek target stays the position although it was never heard, and no stopFade is logged
    // because no new fade-out began.
    EXPECT_EQ(f.controller.getPosition(), 5000);
    EXPECT_EQ(f.log.count("stopFade"), 0);
    EXPECT_EQ(f.log.count("ended 0"), 1);
}

TEST(FadeControllerTest, SecondSeekKeepsTheRunningFadeOutAndFadesInOnceAtTheNewFrame)
{
    Fixture f(10000, 2);
    f.controller.start(true);
    ASSERT_TRUE(f.pullFrames(1024, 512));
    f.controller.seek(5000, 3);
    // From the seek until the jump the reported position is the target, while the output still
    // plays frames from the old place; isTracking is false for that time.
    EXPECT_FALSE(f.controller.isTracking());
    EXPECT_EQ(f.controller.getPosition(), 5000);
    ASSERT_TRUE(f.pullFrames(100, 100));
    f.controller.seek(8000, 3);
    ASSERT_EQ(f.controller.getJobCount(), 2);
    EXPECT_TRUE(f.controller.getJob(0).begun);
    // The begun fade-out keeps its progress and just gets a new target. Starting it again would
    // lift the gain back to 1 in the middle of the fade.
    EXPECT_EQ(f.controller.getJob(0).jumpTarget, 8000);
    EXPECT_EQ(f.controller.getJob(1).type->type(), 1);
    ASSERT_TRUE(f.pullFrames(2048, 512));

    const int32_t fadeInStart = 1024 + fade;
    for (int32_t j = 0; j < fade; ++j) {
        ASSERT_NEAR(f.gainAt(1024 + j), fadeRampGain(j), 1e-7) << j;   // one unbroken fade-out
        if (fadeRampGain(j) > 1e-3f) {
            ASSERT_EQ(f.playedAt(1024 + j), 1024 + j);
        }
        ASSERT_NEAR(f.gainAt(fadeInStart + j), fadeRampGain(fade + j), 1e-7) << j;
    }
    // Starts at 50, where the fade-in has reached a gain of about 0.03, enough for the division in
    // playedAt.
    for (int32_t j = 50; j < 2048 - fade; ++j)
        ASSERT_EQ(f.playedAt(fadeInStart + j), 8000 + j) << j;   // 5000 never sounds
    EXPECT_EQ(f.log.count("fadeOutFinished"), 1);
    EXPECT_TRUE(f.controller.isTracking());
    // 2148 frames were pulled since the first seek and 441 of them went into the fade-out, so 1707
    // frames were played from 8000: 9707.
    EXPECT_EQ(f.controller.getPosition(), 8000 + 100 + 2048 - fade);
}

TEST(FadeControllerTest, RangeFadeZoneDependsOnTheRangeLength)
{
    struct Case
    {
        FrameRange range;
        FrameRange zone;
    };
    // A range longer than two fades has its zone in its last 441 frames; 883 frames from 1000 give
    // {1442, 1883}. At 882 frames or fewer the zone starts with the range and is two fades long,
    // even past the range's end: 500 frames give {1000, 1882}. An empty range gives {0, 0}
    // wherever it lies.
    const Case cases[] = {
        {FrameRange(1000, 3000), FrameRange(3000 - fade, 3000)},
        {FrameRange(1000, 1000 + 2 * fade + 1), FrameRange(1000 + fade + 1, 1000 + 2 * fade + 1)},
        {FrameRange(1000, 1000 + 2 * fade), FrameRange(1000, 1000 + 2 * fade)},
        {FrameRange(1000, 1500), FrameRange(1000, 1000 + 2 * fade)},
        {FrameRange(0, 0), FrameRange(0, 0)},
        {FrameRange(700, 700), FrameRange(0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.range.toString().toStdString());
        Fixture f(10000, 1);
        // Another range goes in first, so that the {0, 0} expected for an empty range must come
        // from the second call and not from the starting state.
        f.controller.setRange(FrameRange(5, 6));
        f.controller.setRange(c.range);
        EXPECT_EQ(f.controller.getRange(), c.range);
        EXPECT_EQ(f.controller.getRangeFadeZone(), c.zone);
    }
    // A new fade length forgets the range.
    Fixture f(10000, 1);
    f.controller.setRange(FrameRange(1000, 3000));
    f.controller.setFadeLength(100, false);
    EXPECT_EQ(f.controller.getRange(), FrameRange(0, 0));
    EXPECT_EQ(f.controller.getRangeFadeZone(), FrameRange(0, 0));
    EXPECT_EQ(f.controller.getFileFadeZone(), FrameRange(9900, 10000));
}

TEST(FadeControllerTest, ShortLoopedRangeKeepsLoopingWithoutSilenceBetweenPasses)
{
    // A range of 500 frames: fade zone {1000, 1882}, two fade lengths from
    // its start. Each pass fades in and out again from the range start.
    Fixture f(10000, 2);
    f.controller.setLoop(true);
    f.controller.setRange(FrameRange(1000, 1500));
    f.controller.seek(1000, 3);
    f.controller.start(false);
    // Each pass takes 882 output frames, 441 of fade-in and 441 of fade-out, and so plays on past
    // the range's end at 1500. Five passes are pulled and four checked.
    ASSERT_TRUE(f.pullFrames(5 * 2 * fade, 300));
    for (int32_t pass = 0; pass < 4; ++pass) {
        for (int32_t j = 0; j < fade; ++j) {
            ASSERT_NEAR(f.gainAt(pass * 2 * fade + j), fadeRampGain(fade + j), 1e-7) << pass << " " << j;
            ASSERT_NEAR(f.gainAt(pass * 2 * fade + fade + j), fadeRampGain(j), 1e-7) << pass << " " << j;
        }
        EXPECT_EQ(f.playedAt(pass * 2 * fade + 300), 1300);
    }
    EXPECT_TRUE(f.controller.isPlaying());
}

TEST(FadeControllerTest, NewRangeAwayFromThePositionSeeksThereWhileLooping)
{
    struct Case
    {
        bool loop;
        FrameRange newRange;
        bool seeks;
    };
    const Case cases[] = {
        {true, FrameRange(6000, 8000), true},
        {true, FrameRange(1000, 4000), false},  // the position stays inside
        {true, FrameRange(0, 0), false},        // no range: play on
        {false, FrameRange(6000, 8000), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.newRange.toString().toStdString() + (c.loop ? " loop" : ""));
        Fixture f(10000, 2);
        f.controller.setLoop(c.loop);
        f.controller.setRange(FrameRange(1000, 3000));
        f.controller.seek(1000, 3);
        f.controller.start(false);
        ASSERT_TRUE(f.pullFrames(1024, 512));
        f.controller.setRange(c.newRange);
        EXPECT_EQ(f.controller.getRange(), c.newRange);
        ASSERT_TRUE(f.pullFrames(2048, 512));
        // When the range changes, frame 2024 is next. Output frame 2006 lies past any fade-out and
        // fade-in begun there: with a seek it is frame 541 after the jump, 6541; without one it is
        // 3006, beyond the old range's end at 3000.
        EXPECT_EQ(f.playedAt(1024 + 2 * fade + 100), c.seeks ? 6000 + fade + 100 : 1000 + 1024 + 2 * fade + 100);
    }
}

TEST(FadeControllerTest, JobForAnotherSessionAsksForASourceSwitch)
{
    for (bool refuse : {false, true}) {
        SCOPED_TRACE(refuse);
        Fixture f(10000, 2);
        f.log.switchAnswer = refuse;
        f.controller.start(true);
        ASSERT_TRUE(f.pullFrames(1024, 512));
        // Session 9 is not the fixture's 3, so the listener is asked before the jump is carried
        // out.
        f.controller.seek(200, 9);
        const bool more = f.pullFrames(1024, 512);
        EXPECT_EQ(f.log.count("sourceSwitch"), 1);
        EXPECT_EQ(more, !refuse);
        EXPECT_EQ(f.controller.isPlaying(), !refuse);
        if (refuse) {
            // The stream ends silent after the fade-out; the owner resumes it.
            for (size_t i = (1024u + fade) * 2; i < f.out.size(); ++i)
                ASSERT_EQ(f.out[i], 0.0f);
        } else {
            // The old source goes on at the sought frame: the fade-out takes 441 output frames,
            // and 200 frames later source frame 400 sounds.
            EXPECT_EQ(f.playedAt(1024 + fade + 200), 400);
        }
    }
}

// The owner takes up the other session's format inside the switch (its
// channel count may differ); the block being pulled keeps its own width: no
// sample past it is written, and the rest after the fade-out is silent.
TEST(FadeControllerTest, ASwitchToAnotherChannelCountStaysInsideTheBlock)
{
    struct Reformatting : EventLog
    {
        FadeController* controller = nullptr;
        int32_t newChannels = 1;
        bool onSourceSwitch(const PlaybackFormat* format) override
        {
            EventLog::onSourceSwitch(format);
            PlaybackFormat other;
            other.set(newChannels, 44100, 32, true);
            // Changes the controller's format from inside its own pull. The pull must therefore go
            // on with the channel count it started with.
            controller->configureFormat(other, 100, 0);
            return true;
        }
    };
    for (int32_t from : {1, 2}) {
        SCOPED_TRACE(from);
        Fixture f(10000, from);
        Reformatting log;
        log.controller = &f.controller;
        // Turns 1 into 2 and 2 into 1, so the new format is once wider and once narrower than the
        // block.
        log.newChannels = 3 - from;
        f.controller.setListener(&log);
        f.controller.start(true);
        ASSERT_TRUE(f.pullFrames(1024, 512));
        f.controller.seek(200, 9);
        const int32_t blockFrames = 2048;
        const size_t samples = static_cast<size_t>(blockFrames * from);
        // The 4096 extra samples hold 7 and catch a write past the block, for instance from
        // counting two channels for a mono block.
        std::vector<float> block(samples + 4096, 7.0f);
        f.controller.pull(block.data(), static_cast<int32_t>(samples), blockFrames);
        EXPECT_EQ(log.count("sourceSwitch"), 1);
        for (size_t i = samples; i < block.size(); ++i)
            ASSERT_EQ(block[i], 7.0f) << "written past the block at " << i;
        for (size_t i = static_cast<size_t>(fade * from); i < samples; ++i)
            ASSERT_EQ(block[i], 0.0f) << "not silent after the fade-out at " << i;
    }
}

TEST(FadeControllerTest, FramesPastTheEndAreSilenceAndGainScalesTheOutput)
{
    // Without fades the file's end is just where the source stops: the rest
    // of the buffer must not keep what it held.
    Fixture f(300, 2);
    f.controller.setFadeLength(0, false);
    f.controller.setGain(0.5f);
    f.controller.start(true);
    EXPECT_FALSE(f.pullFrames(512, 512));
    for (int32_t j = 0; j < 300; ++j) {
        // Exact comparison works here: halves of small whole numbers have no rounding error in a
        // float.
        ASSERT_EQ(f.out[2 * j], 0.5f);
        ASSERT_EQ(f.out[2 * j + 1], 0.5f * static_cast<float>(j));
    }
    for (size_t i = 600; i < f.out.size(); ++i)
        ASSERT_EQ(f.out[i], 0.0f) << i;

    // A controller that does not play renders silence and wants no more.
    Fixture idle(300, 2);
    std::vector<float> block(64, 3.0f);
    EXPECT_FALSE(idle.controller.pull(block.data(), 64, 32));
    for (float sample : block)
        ASSERT_EQ(sample, 0.0f);
}

TEST(FadeControllerTest, StreamEndIsForwardedToTheListener)
{
    Fixture f(300, 2);
    f.controller.onStreamFinished(1);
    EXPECT_EQ(f.log.events, (std::vector<std::string>{"ended 1"}));
    float dummy[4];
    EXPECT_FALSE(f.controller.render(dummy, 4));
    EXPECT_EQ(f.controller.getFormat()->channels, 2);
    EXPECT_EQ(f.controller.getLatency(), 100);
    EXPECT_EQ(f.controller.getFramesPerBuffer(), 0);
}

TEST(FadeControllerTest, FadeTailBufferPlaysItsSamplesAndThenEndsTheStream)
{
    EventLog owner;
    PlaybackFadeTailBuffer tail(&owner);
    // Ten samples are five stereo frames, which do not fill a whole number of two-frame blocks;
    // the third pull must add silence and already report the end.
    float* samples = tail.prepare(10);
    for (int i = 0; i < 10; ++i)
        samples[i] = static_cast<float>(i + 1);
    std::vector<float> out(4, -1.0f);
    EXPECT_TRUE(tail.pull(out.data(), 4, 2));
    EXPECT_EQ(out, (std::vector<float>{1, 2, 3, 4}));
    EXPECT_TRUE(tail.pull(out.data(), 4, 2));
    EXPECT_EQ(out, (std::vector<float>{5, 6, 7, 8}));
    EXPECT_FALSE(tail.pull(out.data(), 4, 2));
    EXPECT_EQ(out, (std::vector<float>{9, 10, 0, 0}));
    EXPECT_FALSE(tail.pull(out.data(), 4, 2));
    EXPECT_EQ(out, (std::vector<float>{0, 0, 0, 0}));
    EXPECT_EQ(tail.getFormat(), nullptr);
    tail.onStreamFinished(0);
    EXPECT_EQ(owner.events, (std::vector<std::string>{"ended 0"}));
}

TEST(FadeControllerTest, SteadyPlaybackDoesNotGrowTheJobQueue)
{
    // Many loops and seeks: the queue stays small (it is bounded by the
    // jobs one change can add, not by the time played).
    Fixture f(100000, 2);
    f.controller.setLoop(true);
    f.controller.setRange(FrameRange(1000, 5000));
    f.controller.seek(1000, 3);
    f.controller.start(false);
    int32_t largest = 0;
    for (int i = 0; i < 400; ++i) {
        std::vector<float> block(512 * 2);
        ASSERT_TRUE(f.controller.pull(block.data(), 1024, 512));
        if (i % 7 == 0)
            f.controller.seek(1000 + 37 * i % 3000, 3);
        largest = std::max(largest, f.controller.getJobCount());
    }
    EXPECT_LE(largest, 4);
}

TEST(FadeControllerTest, PiecesThatGoOnWithoutAJumpShareOneSourceRead)
{
    // A source read costs more than its frames: a fade-in followed by plain
    // frames in the same buffer is one read; a jump needs a second one.
    Fixture f(100000, 2);
    f.controller.start(true);
    ASSERT_TRUE(f.pullFrames(512, 512));
    EXPECT_EQ(f.source.reads, 1);
    ASSERT_TRUE(f.pullFrames(512 * 3, 512));
    EXPECT_EQ(f.source.reads, 4);
    f.controller.seek(50000, 3);
    ASSERT_TRUE(f.pullFrames(512, 512));   // fade-out, jump, start of the fade-in
    // Two reads for one buffer: 441 frames of fade-out from the old place, then 71 frames of
    // fade-in from 50000. The next buffer holds the other 370 fade-in frames and 142 plain ones,
    // which follow on and need one read.
    EXPECT_EQ(f.source.reads, 6);
    ASSERT_TRUE(f.pullFrames(512, 512));   // rest of the fade-in, then plain frames
    EXPECT_EQ(f.source.reads, 7);
    EXPECT_EQ(f.playedAt(2048 + fade + 100), 50100);
    // Of the 1024 frames pulled since the seek 441 were the fade-out, so rendering has got 583
    // frames past 50000.
    EXPECT_EQ(f.controller.getRenderPosition(), 50000 + 2 * 512 - fade);
}
