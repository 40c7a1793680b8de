/*
 * Checks the tone generator, the tone mixer and the sound file player by pulling samples from them
 * directly and comparing these with values worked out by formula. A fake stream player takes the
 * place of the audio device and counts calls, so the tests can see when the adapter starts or
 * aborts its stream. The adapter tests give it a list of tones, render a fixed number of samples
 * and then read levels and states, so time passes only through render. At 44100 Hz the attack
 * lasts 8820 samples, the decay 4410 and a full release 22050, and many render lengths are chosen
 * against these.
 */
#include "Tones/ToneSources.h"
#include "Devices/DeviceOptionsManager.h"
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sndfile.h>
#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Counts what the tone player asks of its stream.
class CountingStreamPlayer : public PlayerBase
{
public:
    // Kept so that a test can check that the adapter registers itself as the source.
    void setSource(PlayerSource* newSource) override { source = newSource; }
    void setListener(PlayerListener*) override {}
    // Reports success without opening a device, so the adapter carries on as if sound were
    // playing.
    bool start() override
    {
        ++starts;
        return true;
    }
    // The conditional picks the counter to raise, so a hard abort and a normal stop are counted
    // apart. The tests below read only the aborts.
    void stop(bool abort) override { ++(abort ? aborts : stops); }
    bool isActive(bool) override { return false; }
    bool hasMoreData() const override { return more; }
    void setHasMoreData(bool value) override { more = value; }
    void waitUntilFinished() override {}

    PlayerSource* source = nullptr;
    int starts = 0;
    int stops = 0;
    int aborts = 0;
    bool more = false;
};

// Later calls find a tone's voice by its id, so two lists with the same id speak of the same
// voice. In the stereo test side 1 goes to the left channel, while sides 0 and 2 both end up in
// the right one.
ToneEntry frequencyTone(int32_t id, float frequency, int32_t side = 0)
{
    ToneEntry entry;
    entry.id = id;
    entry.frequency = frequency;
    entry.side = side;
    return entry;
}

// Holds an adapter with what it needs. Player and mutex are declared before the adapter because it
// is given their addresses when built: members are built in this order and destroyed in reverse,
// so both outlive it.
struct Adapter
{
    explicit Adapter(float rate = 44100.0f, int32_t channels = 1) : adapter(&player, &mutex, rate)
    {
        // The constructor already gives mono with latency 250, so only other layouts need this
        // call.
        if (channels != 1)
            adapter.setFormat(rate, 250, channels);
    }
    // The argument counts floats, not frames, so a stereo caller passes twice the number of
    // frames. The buffer starts at 9.0, far outside the range of the tones here, so a sample that
    // render leaves unwritten shows up in the comparisons.
    std::vector<float> render(int32_t samples)
    {
        std::vector<float> out(static_cast<size_t>(samples), 9.0f);
        EXPECT_TRUE(adapter.render(out.data(), samples));
        return out;
    }

    CountingStreamPlayer player;
    QMutex mutex;
    WavePlayerAdapter adapter;
};

// Sets the global glide switch for one scope, so that it does not leak into other tests. The
// destructor sets it to false, not to its former value, so these objects must not be nested.
struct GlideFlag
{
    explicit GlideFlag(bool on) { toneGlideEnabled = on; }
    ~GlideFlag() { toneGlideEnabled = false; }
};

}  // namespace

TEST(ToneSourcesTest, PulseHasItsDutyCycleAndRepeatsEveryPeriod)
{
    SignalGenerator generator;
    generator.setFormat(48000, 80);
    generator.setSawtooth(false);
    generator.setAmplitude(0.8);
    // 48000 / 100 gives 480 samples per period, and the duty of 0.25 makes the first 120 of them
    // high.
    generator.init(100.0, 0.25);
    EXPECT_EQ(generator.getFormat()->channels, 1);
    EXPECT_EQ(generator.getFormat()->sampleRate, 48000);
    EXPECT_EQ(generator.getLatency(), 80);

    // Odd block sizes: the signal must not depend on how it is pulled.
    std::vector<float> samples(480 * 50);
    for (size_t done = 0; done < samples.size();) {
        // 24000 samples in blocks of 333 take 72 full calls and a last one of 24, so the block
        // borders fall at changing places in the period.
        const int n = static_cast<int>(std::min<size_t>(333, samples.size() - done));
        ASSERT_TRUE(generator.render(samples.data() + done, n));
        done += static_cast<size_t>(n);
    }
    for (size_t i = 0; i < samples.size(); ++i) {
        const float expected = (i % 480) < 120 ? 0.8f : -0.8f;
        ASSERT_EQ(samples[i], expected) << "sample " << i;
    }
}

TEST(ToneSourcesTest, SawtoothRisesFromMinusToPlusAmplitudeOncePerPeriod)
{
    struct Case
    {
        double frequency;
        int32_t rate;
        double amplitude;
        int32_t period;
    };
    // Each rate is a whole multiple of its frequency, which makes the period a whole number of
    // samples, such as 44100 / 441 = 100. No call selects the sawtooth, so the test also relies on
    // it being the default shape.
    const Case cases[] = {{100.0, 48000, 1.0, 480}, {441.0, 44100, 0.5, 100}, {1000.0, 8000, 0.25, 8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frequency);
        SignalGenerator generator;
        generator.setFormat(c.rate, 0);
        generator.setAmplitude(c.amplitude);
        generator.init(c.frequency, 0.5);
        std::vector<float> samples(static_cast<size_t>(c.period) * 20);
        ASSERT_TRUE(generator.render(samples.data(), static_cast<int>(samples.size())));
        for (size_t i = 0; i < samples.size(); ++i) {
            // Position within the period, from -1/2 to 1/2.
            double cycle = std::fmod(static_cast<double>(i) / c.period + 0.5, 1.0) - 0.5;
            // With period 8 and amplitude 0.25, sample 2 has cycle 0.25 and value 0.125, and
            // sample 4 has cycle -0.5 and value -0.25. The wave thus starts at zero and jumps down
            // at half the period.
            ASSERT_NEAR(samples[i], 2.0 * c.amplitude * cycle, 1e-5) << i;
            ASSERT_LE(std::fabs(samples[i]), c.amplitude + 1e-6);
        }
        EXPECT_EQ(samples[0], 0.0f);
        EXPECT_NEAR(samples[static_cast<size_t>(c.period / 4)], 0.5 * c.amplitude, 1e-5);
    }
    // init starts again from phase 0.
    SignalGenerator generator;
    generator.setFormat(48000, 0);
    generator.init(100.0, 0.5);
    float first[7];
    float again[7];
    generator.render(first, 7);
    // Without a reset the second run would go on from sample 7 and differ from the first.
    generator.init(100.0, 0.5);
    EXPECT_EQ(generator.getPhase(), 0.0);
    generator.render(again, 7);
    EXPECT_TRUE(std::equal(first, first + 7, again));
}

TEST(ToneSourcesTest, EnvelopeTablesHaveTheirLengthsAndShapes)
{
    struct Case
    {
        float rate;
        size_t attack;
        size_t decay;
        size_t release;
    };
    // The lengths are 0.2 s of attack, 0.1 s of decay and 0.5 s of release at the given rate.
    const Case cases[] = {
        {44100.0f, 8820, 4410, 22050},
        {48000.0f, 9600, 4800, 24000},
        {11025.0f, 2205, 1103, 5513},   // halves (1102.5, 5512.5) round up
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate);
        Adapter a(c.rate);
        // One table holds two phases end to end: the attack climbs from 0 towards 1, and at index
        // c.attack the decay begins at 1 and falls towards the sustain level.
        const std::vector<float>& ad = a.adapter.getAttackDecayTable();
        const std::vector<float>& rel = a.adapter.getReleaseTable();
        ASSERT_EQ(ad.size(), c.attack + c.decay);
        ASSERT_EQ(rel.size(), c.release);
        EXPECT_FLOAT_EQ(a.adapter.getSustainLevel(), 0.6f);
        EXPECT_EQ(ad[0], 0.0f);
        EXPECT_NEAR(ad[c.attack / 2], 0.5f, 1e-3);
        EXPECT_NEAR(ad[c.attack - 1], 1.0f, 1e-3);
        EXPECT_FLOAT_EQ(ad[c.attack], 1.0f);
        EXPECT_NEAR(ad.back(), 0.6f, 1e-3);
        // The table ends just before the sustain level is reached, so its last entry lies above
        // 0.6 but within 0.001 of it.
        EXPECT_GT(ad.back(), 0.6f);
        EXPECT_FLOAT_EQ(rel[0], 1.0f);
        EXPECT_NEAR(rel[rel.size() / 2], 0.5f, 1e-3);
        EXPECT_NEAR(rel.back(), 0.0f, 1e-3);
        EXPECT_TRUE(std::is_sorted(ad.begin(), ad.begin() + static_cast<long>(c.attack)));
        // Sorted when read backwards means that the release never rises, so a release can begin at
        // the entry that matches a voice's current level.
        EXPECT_TRUE(std::is_sorted(rel.rbegin(), rel.rend()));
    }
}

TEST(ToneSourcesTest, VoicesAreMixedWithOneShareEachPerChannel)
{
    const float frequencies[] = {220.0f, 330.0f, 550.0f};
    // Mono: three tones each contribute one third of what they give alone.
    {
        Adapter all;
        all.adapter.playTones(
            {frequencyTone(1, frequencies[0]), frequencyTone(2, frequencies[1]), frequencyTone(3, frequencies[2])});
        EXPECT_EQ(all.adapter.getVoiceCount(), 3);
        EXPECT_EQ(all.player.starts, 1);
        EXPECT_TRUE(all.player.more);
        std::vector<float> sum(20000, 0.0f);
        for (int i = 0; i < 3; ++i) {
            // A fresh adapter starts the tone's envelope and phase from the beginning, as the
            // joint one does, so the outputs can be compared sample by sample. 20000 samples reach
            // past attack and decay (13230) into the sustain.
            Adapter single;
            single.adapter.playTones({frequencyTone(i + 1, frequencies[i])});
            const std::vector<float> alone = single.render(20000);
            for (size_t k = 0; k < sum.size(); ++k)
                sum[k] += alone[k];
        }
        const std::vector<float> mixed = all.render(20000);
        for (size_t k = 0; k < mixed.size(); ++k)
            ASSERT_NEAR(mixed[k], sum[k] / 3.0f, 1e-6) << k;
    }
    // Stereo: side 1 goes left; a side with one voice keeps it whole, a side
    // with two halves them.
    {
        Adapter both(44100.0f, 2);
        ASSERT_TRUE(both.adapter.isStereo());
        both.adapter.playTones({frequencyTone(1, frequencies[0], 1), frequencyTone(2, frequencies[1], 0),
                                frequencyTone(3, frequencies[2], 2)});
        // 15000 frames are 30000 floats, with the left sample at 2k and the right one at 2k + 1.
        const std::vector<float> out = both.render(2 * 15000);
        std::vector<std::vector<float>> alone;
        for (int i = 0; i < 3; ++i) {
            Adapter single;
            single.adapter.playTones({frequencyTone(i + 1, frequencies[i])});
            alone.push_back(single.render(15000));
        }
        for (size_t k = 0; k < 15000; ++k) {
            ASSERT_NEAR(out[2 * k], alone[0][k], 1e-6) << k;
            ASSERT_NEAR(out[2 * k + 1], (alone[1][k] + alone[2][k]) / 2.0f, 1e-6) << k;
        }
    }
    // No voices: silence.
    Adapter none;
    // The buffer held 9.0 before the call, so zeros show that render writes the silence itself,
    // and it still reports success.
    const std::vector<float> silent = none.render(64);
    EXPECT_TRUE(std::all_of(silent.begin(), silent.end(), [](float v) { return v == 0.0f; }));
}

TEST(ToneSourcesTest, ToneAtOrAboveHalfTheRateIsIgnored)
{
    Adapter a;
    // Half of 44100 is 22050, and that value is already too high. With no tone left in the list,
    // no voice is made and the stream is not started.
    a.adapter.playTones({frequencyTone(1, 22050.0f), frequencyTone(2, 30000.0f)});
    EXPECT_EQ(a.adapter.getVoiceCount(), 0);
    EXPECT_TRUE(a.adapter.getTones().empty());
    EXPECT_EQ(a.player.starts, 0);
    // One unusable entry does not spoil the list: the 22049 Hz tone plays, and the other is
    // missing from getTones as well.
    a.adapter.playTones({frequencyTone(1, 22049.0f), frequencyTone(2, 30000.0f)});
    EXPECT_EQ(a.adapter.getVoiceCount(), 1);
    ASSERT_EQ(a.adapter.getTones().size(), 1u);
    EXPECT_EQ(a.adapter.getTones()[0].id, 1);
}

TEST(ToneSourcesTest, ReleaseAndRetriggerContinueFromTheCurrentLevel)
{
    Adapter a;
    a.adapter.playTones({frequencyTone(5, 440.0f)});
    a.render(4410);   // half the attack
    EXPECT_NEAR(a.adapter.getVoiceLevel(5), 0.5f, 1e-3);
    // An empty list releases the sounding voice instead of cutting it. The voice stays in the
    // count until its release has run out.
    a.adapter.playTones({});
    ASSERT_TRUE(a.adapter.isVoiceReleasing(5));
    EXPECT_NEAR(a.adapter.getVoiceLevel(5), 0.5f, 1e-3);   // not from the peak

    // The release from 0.5 takes the last 11025 samples of the table, then
    // the voice is gone and the output silent.
    std::vector<float> out = a.render(11000);
    // 25 of the 11025 release samples are still to come, so the voice counts. The next block plays
    // them and must be exactly zero from index 25 on.
    EXPECT_EQ(a.adapter.getVoiceCount(), 1);
    float largest = 0.0f;
    for (float v : out)
        largest = std::max(largest, std::fabs(v));
    EXPECT_LE(largest, 0.5f + 1e-3f);
    // A 440 Hz period is about 100 samples, in which the level hardly falls, so a peak close to
    // 0.5 must appear early in the block.
    EXPECT_GT(largest, 0.45f);
    out = a.render(100);
    EXPECT_EQ(a.adapter.getVoiceCount(), 0);
    for (size_t k = 25; k < out.size(); ++k)
        ASSERT_EQ(out[k], 0.0f);

    // Retriggering a releasing voice rises again from where it is.
    Adapter b;
    b.adapter.playTones({frequencyTone(7, 300.0f)});
    b.render(20000);   // sustain
    EXPECT_FLOAT_EQ(b.adapter.getVoiceLevel(7), 0.6f);
    b.adapter.stopTones(false);
    ASSERT_TRUE(b.adapter.isVoiceReleasing(7));
    EXPECT_NEAR(b.adapter.getVoiceLevel(7), 0.6f, 1e-3);
    b.render(4410);
    // 4410 of the 22050 release samples lower the level by 0.2, from 0.6 to 0.4.
    EXPECT_NEAR(b.adapter.getVoiceLevel(7), 0.4f, 1e-3);
    b.adapter.retriggerTone(frequencyTone(7, 300.0f));
    EXPECT_FALSE(b.adapter.isVoiceReleasing(7));
    EXPECT_NEAR(b.adapter.getVoiceLevel(7), 0.4f, 1e-3);
    ASSERT_EQ(b.adapter.getTones().size(), 1u);
    b.render(4410);
    // From 0.4 the attack gains 4410 / 8820 = 0.5, which gives about 0.9. A restart from zero
    // would have reached just 0.5.
    EXPECT_GT(b.adapter.getVoiceLevel(7), 0.85f);   // on its way up
}

TEST(ToneSourcesTest, StoppingReleasesOrDropsAndTheSameTonesCanStartAgain)
{
    Adapter a;
    a.adapter.playTones({frequencyTone(1, 440.0f), frequencyTone(2, 660.0f)});
    a.render(1000);
    a.adapter.stopTones(false);
    EXPECT_TRUE(a.adapter.isVoiceReleasing(1));
    EXPECT_TRUE(a.adapter.isVoiceReleasing(2));
    EXPECT_EQ(a.player.aborts, 1);   // only the one at construction
    // Nothing was rendered since the stop, so both voices still exist in their release, and
    // listing their ids again must end it.
    a.adapter.playTones({frequencyTone(1, 440.0f), frequencyTone(2, 660.0f)});
    EXPECT_FALSE(a.adapter.isVoiceReleasing(1));
    EXPECT_FALSE(a.adapter.isVoiceReleasing(2));

    // Passing true drops the voices at once and aborts the stream. The soft stop above left the
    // stream alone, since a release still has to be rendered.
    a.adapter.stopTones(true);
    EXPECT_EQ(a.adapter.getVoiceCount(), 0);
    EXPECT_TRUE(a.adapter.getTones().empty());
    EXPECT_EQ(a.player.aborts, 2);
    a.adapter.playTones({frequencyTone(1, 440.0f)});
    EXPECT_EQ(a.adapter.getVoiceCount(), 1);
    // A tone left out of the next list is released, the others go on.
    a.adapter.playTones({frequencyTone(1, 440.0f), frequencyTone(3, 880.0f)});
    a.adapter.playTones({frequencyTone(3, 880.0f)});
    EXPECT_TRUE(a.adapter.isVoiceReleasing(1));
    EXPECT_FALSE(a.adapter.isVoiceReleasing(3));
}

TEST(ToneSourcesTest, FrequencyChangeGlidesOnlyWhileTheGlideFlagIsSet)
{
    for (bool glide : {false, true}) {
        SCOPED_TRACE(glide);
        // Made anew in each pass, so its destructor clears the global even when continue ends the
        // pass early.
        GlideFlag flag(glide);
        Adapter a;
        a.adapter.playTones({frequencyTone(1, 400.0f)});
        std::vector<float> out = a.render(20000);   // into sustain
        a.adapter.playTones({frequencyTone(1, 800.0f)});
        EXPECT_EQ(a.adapter.isVoiceGliding(1), glide);
        if (!glide) {
            // Taken at once: a retrigger from the sustain level.
            EXPECT_NEAR(a.adapter.getVoiceLevel(1), 0.6f, 1e-3);
            continue;
        }
        // The 8820 samples are long enough for the glide to end. The checks on pitch and level
        // below look only at the second half, so they need it done within the first 4410.
        const std::vector<float> more = a.render(8820);
        out.insert(out.end(), more.begin(), more.end());
        EXPECT_FALSE(a.adapter.isVoiceGliding(1));
        // No jump anywhere: a cosine of level 0.6 at up to 800 Hz moves at
        // most 0.6 x 2 pi x 800 / 44100 per sample.
        const float limit = 0.6f * 6.2832f * 800.0f / 44100.0f * 1.02f;
        // The walk begins at 15000 because the envelope is above 0.6 until sample 13230 and could
        // exceed the limit of about 0.07 there. It passes the change of tone at 20000, where a
        // jump would show.
        for (size_t k = 15000; k + 1 < out.size(); ++k)
            ASSERT_LE(std::fabs(out[k + 1] - out[k]), limit) << k;
        // After the glide: 800 Hz, at the sustain level.
        int crossings = 0;
        for (size_t k = 20000 + 4410; k + 1 < out.size(); ++k)
            if ((out[k] < 0.0f) != (out[k + 1] < 0.0f))
                ++crossings;
        // Each cycle crosses zero twice, so 800 Hz over 4410 samples, a tenth of a second, gives
        // 80 cycles and 160 crossings. The margin of 2 allows for where in a cycle the stretch
        // begins and ends.
        EXPECT_NEAR(crossings, 2 * 800 * 4410 / 44100, 2);
        float largest = 0.0f;
        for (size_t k = 20000 + 4410; k < out.size(); ++k)
            largest = std::max(largest, std::fabs(out[k]));
        EXPECT_NEAR(largest, 0.6f, 1e-3);
    }
}

TEST(ToneSourcesTest, FormatChangesRestartTheStreamAndRebuildOnlyWhenNeeded)
{
    Adapter a;
    EXPECT_EQ(a.player.source, &a.adapter);
    EXPECT_EQ(a.adapter.getLatency(), 250);
    EXPECT_EQ(a.adapter.getFormat()->channels, 1);
    EXPECT_EQ(a.adapter.getFormat()->isFloat, 1);
    // Construction aborts the stream too, so the later counts are taken relative to this value.
    const int abortsAtStart = a.player.aborts;
    a.adapter.playTones({frequencyTone(1, 440.0f)});

    a.adapter.setFormat(44100.0f, 250, 1);   // nothing changed
    EXPECT_EQ(a.player.aborts, abortsAtStart);
    EXPECT_EQ(a.adapter.getVoiceCount(), 1);

    // The envelope tables depend on the rate and not on the latency, so the voices can live on
    // while the stream restarts.
    a.adapter.setFormat(44100.0f, 120, 1);   // latency only: new stream, same voices
    EXPECT_EQ(a.player.aborts, abortsAtStart + 1);
    EXPECT_EQ(a.adapter.getVoiceCount(), 1);
    EXPECT_EQ(a.adapter.getLatency(), 120);

    a.adapter.setFormat(48000.0f, 120, 2);   // new rate and layout: voices dropped
    EXPECT_EQ(a.player.aborts, abortsAtStart + 2);
    EXPECT_EQ(a.adapter.getVoiceCount(), 0);
    EXPECT_EQ(a.adapter.getAttackDecayTable().size(), 9600u + 4800u);
    EXPECT_EQ(a.adapter.getFormat()->channels, 2);
    EXPECT_EQ(a.adapter.getFormat()->sampleRate, 48000);
    a.adapter.playTones({frequencyTone(1, 440.0f)});
    EXPECT_EQ(a.adapter.getVoiceCount(), 1);
}

TEST(ToneSourcesTest, GainBelowOneScalesTheTones)
{
    Adapter loud;
    Adapter quiet;
    // Set before the tones start, so the gain holds from the first sample. The 5000 samples
    // compared all lie within the attack.
    quiet.adapter.setGain(0.25f);
    loud.adapter.playTones({frequencyTone(1, 500.0f)});
    quiet.adapter.playTones({frequencyTone(1, 500.0f)});
    const std::vector<float> a = loud.render(5000);
    const std::vector<float> b = quiet.render(5000);
    for (size_t k = 0; k < a.size(); ++k)
        ASSERT_FLOAT_EQ(b[k], 0.25f * a[k]);
}

TEST(ToneSourcesTest, SoundFilePlayerReadsTheFileAndEndsWithIt)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("test sound.wav"));
    SF_INFO info{};
    info.samplerate = 22050;
    info.channels = 2;
    // Float samples keep the values bit for bit, which the exact comparisons below need. An
    // integer format would round them.
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* out = sf_open(path.toUtf8().constData(), SFM_WRITE, &info);
    ASSERT_NE(out, nullptr);
    std::vector<float> frames(2 * 1000);
    // Left rises from 0.0005 to 0.5 and right falls from -0.00025 to -0.25, so swapped channels
    // and lost or repeated frames would all show.
    for (size_t i = 0; i < frames.size(); ++i)
        frames[i] = static_cast<float>(i % 2 == 0 ? 0.5 : -0.25) * static_cast<float>(i / 2 + 1) / 1000.0f;
    ASSERT_EQ(sf_writef_float(out, frames.data(), 1000), 1000);
    // Closing completes the file on disk, which must happen before the player opens it.
    sf_close(out);

    DeviceOptionsManager options;
    SoundFilePlayer player(options, path);
    ASSERT_TRUE(player.isOpen());
    EXPECT_EQ(player.getFormat()->sampleRate, 22050);
    EXPECT_EQ(player.getFormat()->channels, 2);
    EXPECT_EQ(player.getLatency(), 250);
    // Whole milliseconds, rounded down: 1000 frames at 22050 per second give 45.
    EXPECT_EQ(player.getRemainingMilliseconds(), 1000 * 1000 / 22050);

    std::vector<float> read;
    // Filled with 5.0, a value outside the ramp, so the end of the last block is zero only if
    // render clears it.
    std::vector<float> block(2 * 300, 5.0f);
    int blocks = 0;
    bool more = true;
    // render returns false together with the last data, not one call later, so the block is stored
    // before the result is looked at. The bound of 10 ends the loop even if the player never
    // reports its end.
    while (more && blocks < 10) {
        more = player.render(block.data(), static_cast<int>(block.size()));
        read.insert(read.end(), block.begin(), block.end());
        ++blocks;
    }
    EXPECT_EQ(blocks, 4);   // 300 + 300 + 300 + 100 frames and silence
    ASSERT_EQ(read.size(), 2u * 1200);
    for (size_t i = 0; i < frames.size(); ++i)
        ASSERT_EQ(read[i], frames[i]);
    for (size_t i = frames.size(); i < read.size(); ++i)
        ASSERT_EQ(read[i], 0.0f);
    EXPECT_EQ(player.getRemainingMilliseconds(), 0);

    // A failed open also gives up the file that was open before, and the format goes back to zero
    // channels.
    EXPECT_FALSE(player.open(dir.filePath(QStringLiteral("missing.wav"))));
    EXPECT_FALSE(player.isOpen());
    EXPECT_EQ(player.getFormat()->channels, 0);
    player.playBlocking();   // nothing open: returns at once
}
