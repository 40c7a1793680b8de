#include "Tones/FormantPlayer.h"
#include "Devices/ManualPlayer.h"
#include <QCoreApplication>
#include <QThread>
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <thread>
#include <vector>

namespace {

constexpr int32_t formantSampleRate = 44100;
constexpr double formantPi = 3.14159265358979323846;

struct Harness
{
    Harness()
        : player([this](QMutex&) {
              auto made = std::make_unique<ManualPlayer>();
              fake = made.get();
              return made;
          })
    {
        player.setSampleRate(formantSampleRate, 50);
    }

    ManualPlayer* fake = nullptr;
    FormantPlayer player;
};

std::vector<ResonanceFilter> formants(std::initializer_list<std::pair<double, double>> list)
{
    std::vector<ResonanceFilter> out;
    for (const auto& f : list)
        out.push_back(ResonanceFilter{true, f.first, f.second});
    return out;
}

float blockPeak(const std::vector<float>& block)
{
    float m = 0.0f;
    for (float v : block)
        m = std::max(m, std::fabs(v));
    return m;
}

// The resonance of one resonator for a sine of hz after it settled.
double sineGain(const std::vector<ResonanceFilter>& list, double hz, int32_t sampleRate = formantSampleRate)
{
    ResonatorBank bank;
    bank.setSampleRate(sampleRate);
    bank.setFormants(list);
    std::vector<double> x(8192);
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = std::sin(2.0 * formantPi * hz * static_cast<double>(i) / sampleRate);
    bank.process(x.data(), 64);  // the glide in from zero
    bank.process(x.data() + 64, static_cast<int>(x.size()) - 64);
    double m = 0.0;
    for (size_t i = x.size() / 2; i < x.size(); ++i)
        m = std::max(m, std::fabs(x[i]));
    return m;
}

} // namespace

TEST(ResonatorBankTest, CoefficientsFollowFrequencyAndBandwidthAndZeroMeansFiftyHertz)
{
    const struct
    {
        double frequency;
        double bandwidth;
        double usedBandwidth;
    } cases[] = {
        {500.0, 80.0, 80.0},
        {1500.0, 0.0, ResonatorBank::defaultResonanceBandwidth},
        {2500.0, 50.0, 50.0},
        {300.0, 200.0, 200.0},
    };
    for (const auto& c : cases) {
        ResonatorBank bank;
        bank.setSampleRate(formantSampleRate);
        bank.setFormants({ResonanceFilter{true, c.frequency, c.bandwidth}});
        ASSERT_EQ(bank.getResonators().size(), 1u);
        const Resonator& r = bank.getResonators()[0];
        const double d = std::exp(-formantPi * c.usedBandwidth / formantSampleRate);
        EXPECT_TRUE(r.active);
        EXPECT_DOUBLE_EQ(r.b2, -d * d) << c.frequency;
        EXPECT_DOUBLE_EQ(r.b1, 2.0 * d * std::cos(2.0 * formantPi * c.frequency / formantSampleRate)) << c.frequency;
        EXPECT_DOUBLE_EQ(r.a0, 1.0 - r.b1 - r.b2) << c.frequency;
        EXPECT_DOUBLE_EQ(r.relativeFrequency, c.frequency / formantSampleRate);
        EXPECT_DOUBLE_EQ(r.relativeBandwidth, c.usedBandwidth / formantSampleRate);
    }
    // The same sound with 0 as with 50 Hz.
    EXPECT_DOUBLE_EQ(sineGain(formants({{700.0, 0.0}}), 700.0), sineGain(formants({{700.0, 50.0}}), 700.0));
}

TEST(ResonatorBankTest, UnitGainAtZeroHertzAndAPeakAtTheFormant)
{
    ResonatorBank bank;
    bank.setSampleRate(formantSampleRate);
    bank.setFormants(formants({{600.0, 60.0}, {1200.0, 90.0}}));
    std::vector<double> x(20000, 1.0);
    bank.process(x.data(), 512);
    bank.process(x.data() + 512, static_cast<int>(x.size()) - 512);
    EXPECT_NEAR(x.back(), 1.0, 1e-6);

    const auto one = formants({{800.0, 60.0}});
    EXPECT_GT(sineGain(one, 800.0), 5.0 * sineGain(one, 3000.0));
    EXPECT_GT(sineGain(one, 800.0), 2.0 * sineGain(one, 400.0));
}

TEST(ResonatorBankTest, DisabledFormantsMakeNoResonatorAndChangesGlideOverOneBlock)
{
    ResonatorBank bank;
    bank.setSampleRate(formantSampleRate);
    std::vector<ResonanceFilter> list = formants({{500.0, 50.0}, {1500.0, 80.0}});
    list.insert(list.begin() + 1, ResonanceFilter{false, 900.0, 40.0});
    bank.setFormants(list);
    ASSERT_EQ(bank.getResonators().size(), 2u);
    EXPECT_DOUBLE_EQ(bank.getResonators()[1].relativeFrequency, 1500.0 / formantSampleRate);

    // One resonator, new: it glides in from zero, so its first output is 0.
    ResonatorBank single;
    single.setSampleRate(formantSampleRate);
    single.setFormants(formants({{500.0, 50.0}}));
    const Resonator before = single.getResonators()[0];
    const int n = 64;
    std::vector<double> x(n, 1.0);
    single.process(x.data(), n);
    EXPECT_EQ(x[0], 0.0);

    // A change while running: the block starts with the old coefficients and
    // reaches the new ones only by its end.
    const Resonator settled = single.getResonators()[0];
    single.setFormants(formants({{2000.0, 100.0}}));
    const Resonator target = single.getResonators()[0];
    EXPECT_DOUBLE_EQ(target.previousB1, before.b1);
    EXPECT_DOUBLE_EQ(target.y1, settled.y1);  // the state is kept
    std::vector<double> y(n, 1.0);
    single.process(y.data(), n);
    double y1 = settled.y1;
    double y2 = settled.y2;
    for (int i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / n;
        const double a0 = before.a0 + (target.a0 - before.a0) * t;
        const double b1 = before.b1 + (target.b1 - before.b1) * t;
        const double b2 = before.b2 + (target.b2 - before.b2) * t;
        const double expected = a0 * 1.0 + b1 * y1 + b2 * y2;
        ASSERT_NEAR(y[i], expected, 1e-12) << i;
        y2 = y1;
        y1 = expected;
    }
    EXPECT_DOUBLE_EQ(single.getResonators()[0].previousB1, target.b1);
}

TEST(ResonatorBankTest, BandwidthsThatAreNotPositiveCountAsFiftyHertzAndStayBounded)
{
    // Ten seconds of white noise: with its own -10 Hz the resonator would
    // grow by exp(pi x 10 / rate) every sample, past any double.
    std::mt19937 generator(5);
    std::uniform_real_distribution<double> value(-1.0, 1.0);
    std::vector<double> noise(static_cast<size_t>(formantSampleRate) * 10);
    for (double& x : noise)
        x = value(generator);
    const auto filtered = [&noise](double bandwidth) {
        ResonatorBank bank;
        bank.setSampleRate(formantSampleRate);
        bank.setFormants({ResonanceFilter{true, 1000.0, bandwidth}});
        std::vector<double> y = noise;
        for (size_t at = 0; at < y.size(); at += 4410)
            bank.process(y.data() + at, 4410);
        return y;
    };
    const std::vector<double> reference = filtered(50.0);
    double loudest = 0.0;
    for (double y : reference)
        loudest = std::max(loudest, std::fabs(y));
    EXPECT_GT(loudest, 0.5);
    EXPECT_LT(loudest, 20.0);
    for (double bandwidth : {-10.0, -1e9, std::nan(""), std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity()}) {
        SCOPED_TRACE(bandwidth);
        EXPECT_EQ(filtered(bandwidth), reference);
    }
}

TEST(ResonatorBankTest, FormantsOutsideTheBandPassTheSignalUnchanged)
{
    // At 8000 Hz the band ends at 4000 Hz. Pulled to just below it, a
    // formant would resonate there some 80 dB above 0 Hz; it passes instead.
    constexpr int32_t low = 8000;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double outside[] = {0.0, -500.0, 4000.0, 30000.0, nan, std::numeric_limits<double>::infinity()};
    std::mt19937 generator(9);
    std::uniform_real_distribution<double> value(-1.0, 1.0);
    std::vector<double> x(4096);
    for (double& v : x)
        v = value(generator);
    for (double frequency : outside) {
        SCOPED_TRACE(frequency);
        ResonatorBank bank;
        bank.setSampleRate(low);
        bank.setFormants({ResonanceFilter{true, 500.0, 60.0}, ResonanceFilter{true, frequency, 60.0},
                          ResonanceFilter{true, 1500.0, 80.0}});
        ASSERT_EQ(bank.getResonators().size(), 3u);
        const Resonator& skipped = bank.getResonators()[1];
        EXPECT_EQ(skipped.relativeFrequency, 0.0);
        EXPECT_EQ(skipped.a0, 1.0);
        EXPECT_EQ(skipped.b1, 0.0);
        EXPECT_EQ(skipped.b2, 0.0);
        // The others keep their places and their own resonances.
        EXPECT_DOUBLE_EQ(bank.getResonators()[2].relativeFrequency, 1500.0 / low);

        ResonatorBank alone;
        alone.setSampleRate(low);
        alone.setFormants({ResonanceFilter{true, frequency, 60.0}});
        std::vector<double> y = x;
        alone.process(y.data(), 2);  // the glide in from zero
        alone.process(y.data() + 2, static_cast<int>(y.size()) - 2);
        EXPECT_TRUE(std::equal(y.begin() + 2, y.end(), x.begin() + 2));
    }
    // Just inside the band the resonance is built as usual.
    ResonatorBank edge;
    edge.setSampleRate(low);
    edge.setFormants({ResonanceFilter{true, 3990.0, 60.0}});
    EXPECT_DOUBLE_EQ(edge.getResonators()[0].relativeFrequency, 3990.0 / low);
    EXPECT_LT(edge.getResonators()[0].b1, -1.9);

    // Without a sample rate no formant can sound.
    ResonatorBank noRate;
    noRate.setFormants({ResonanceFilter{true, 700.0, 50.0}});
    ASSERT_EQ(noRate.getResonators().size(), 1u);
    EXPECT_EQ(noRate.getResonators()[0].a0, 1.0);
}

TEST(ResonatorBankTest, TheSampleRatePlacesTheResonance)
{
    const auto at1000 = formants({{1000.0, 50.0}});
    EXPECT_GT(sineGain(at1000, 1000.0), 10.0 * sineGain(at1000, 3000.0));

    // The same formant at half the rate sits at twice the fraction of it:
    // through the 44100 Hz bank a sine of 2000 Hz at 44100 Hz (1000 Hz at
    // 22050 Hz) is far from the resonance, through the 22050 Hz one on it.
    EXPECT_GT(sineGain(at1000, 1000.0, 22050), 10.0 * sineGain(at1000, 2000.0));
    EXPECT_GT(sineGain(at1000, 1000.0, 22050), 10.0 * sineGain(at1000, 3000.0, 22050));
    EXPECT_GT(sineGain(at1000, 1000.0, 22050), 10.0 * sineGain(at1000, 500.0, 22050));

    // The rate counts from the next set of formants on.
    ResonatorBank bank;
    bank.setSampleRate(formantSampleRate);
    bank.setFormants(at1000);
    bank.setSampleRate(22050);
    EXPECT_EQ(bank.getSampleRate(), 22050);
    EXPECT_DOUBLE_EQ(bank.getResonators()[0].relativeFrequency, 1000.0 / formantSampleRate);
    bank.setFormants(at1000);
    EXPECT_DOUBLE_EQ(bank.getResonators()[0].relativeFrequency, 1000.0 / 22050);
    EXPECT_DOUBLE_EQ(bank.getResonators()[0].relativeBandwidth, 50.0 / 22050);
}

TEST(FormantPlayerTest, PlayStartsTheStreamAndNoSampleExceedsTheLimit)
{
    Harness h;
    h.player.setExcitation(110.0, 1.0, 20.0);  // far too loud on purpose
    h.player.play(50, 0.0, 1.0f, formants({{700.0, 0.0}, {1100.0, 0.0}}));
    EXPECT_EQ(h.fake->starts, 1);
    EXPECT_FALSE(h.player.isRestartOnEnd());
    ASSERT_EQ(h.fake->source, &h.player.getFadeController());
    float loudest = 0.0f;
    for (int i = 0; i < 40; ++i) {
        bool more = false;
        const std::vector<float> block = h.fake->pull(512, &more);
        EXPECT_TRUE(more);
        loudest = std::max(loudest, blockPeak(block));
    }
    EXPECT_GT(loudest, 0.5f);
    EXPECT_LE(loudest, FormantPlayer::maxAmplitude + 1e-6f);
    EXPECT_GT(h.player.getPeak(), FormantPlayer::maxAmplitude);

    // A new play starts measuring again.
    h.fake->active = false;
    h.player.setExcitation(110.0, 1.0, 0.01);
    h.player.play(50, 0.0, 1.0f, formants({{700.0, 0.0}}));
    EXPECT_EQ(h.player.getPeak(), 0.0f);
    h.fake->pull(512);
    EXPECT_LT(h.player.getPeak(), FormantPlayer::maxAmplitude);
    EXPECT_GT(h.player.getPeak(), 0.0f);
}

TEST(FormantPlayerTest, MutedRendersSilenceUntilTheNextPlay)
{
    Harness h;
    h.player.setExcitation(200.0, 1.0, 0.5);
    h.player.play(50, 0.0, 1.0f, formants({{700.0, 50.0}}));
    h.fake->pull(512);
    h.player.setMuted(true);
    EXPECT_EQ(blockPeak(h.fake->pull(512)), 0.0f);
    h.fake->active = false;
    h.player.play(50, 0.0, 1.0f, formants({{700.0, 50.0}}));
    EXPECT_FALSE(h.player.isMuted());
    h.fake->pull(512);
    EXPECT_GT(blockPeak(h.fake->pull(512)), 0.0f);
}

TEST(FormantPlayerTest, StopPlaysTheFadeOutTailAndThenEnds)
{
    Harness h;
    h.player.setExcitation(150.0, 1.0, 0.5);
    const double fadeMs = 10.0;  // 441 frames
    h.player.play(50, fadeMs, 1.0f, formants({{600.0, 60.0}}));
    for (int i = 0; i < 4; ++i)
        h.fake->pull(512);
    h.player.stop();
    EXPECT_FALSE(h.player.isRestartOnEnd());
    ASSERT_NE(h.fake->source, &h.player.getFadeController());
    bool more = true;
    const std::vector<float> tail = h.fake->pull(512, &more);
    EXPECT_FALSE(more);
    EXPECT_GT(blockPeak(std::vector<float>(tail.begin(), tail.begin() + 100)), 0.0f);
    // Silent past the 441 frames of the fade, and fading towards its end.
    EXPECT_EQ(blockPeak(std::vector<float>(tail.begin() + 441, tail.end())), 0.0f);
    EXPECT_LT(blockPeak(std::vector<float>(tail.begin() + 400, tail.begin() + 441)),
              blockPeak(std::vector<float>(tail.begin(), tail.begin() + 100)));
}

TEST(FormantPlayerTest, PlayWhileTheStreamRunsKeepsItAndARestartOnEndRunsOnTheOwnersThread)
{
    Harness h;
    h.player.setExcitation(150.0, 1.0, 0.5);
    h.player.play(50, 10.0, 1.0f, formants({{600.0, 60.0}}));
    h.player.stop();
    // The tail is still playing when the vowel is asked for again.
    h.player.play(50, 10.0, 1.0f, formants({{900.0, 60.0}}));
    EXPECT_EQ(h.fake->starts, 1);
    EXPECT_TRUE(h.player.isRestartOnEnd());
    EXPECT_EQ(h.fake->source, &h.player.getFadeController());

    // The stream ended anyway (its end was already on its way), reported on
    // another thread as PortAudio does: the restart waits for the owner's
    // event loop and runs there.
    h.fake->active = false;
    std::thread audioThread([&h] { h.player.playerThreadEnded(0); });
    audioThread.join();
    EXPECT_EQ(h.fake->starts, 1);
    QCoreApplication::processEvents();
    EXPECT_EQ(h.fake->starts, 2);
    EXPECT_EQ(h.fake->startThread, QThread::currentThread());
    EXPECT_FALSE(h.player.isRestartOnEnd());

    // A plain end after a stop starts nothing.
    h.player.stop();
    h.fake->active = false;
    h.player.playerThreadEnded(0);
    QCoreApplication::processEvents();
    EXPECT_EQ(h.fake->starts, 2);
}

TEST(FormantPlayerTest, ARestartStillQueuedWhenThePlayerGoesIsDropped)
{
    int starts = 0;
    {
        Harness h;
        h.player.play(50, 0.0, 1.0f, formants({{600.0, 60.0}}));
        h.player.play(50, 0.0, 1.0f, formants({{600.0, 60.0}}));
        ASSERT_TRUE(h.player.isRestartOnEnd());
        h.player.playerThreadEnded(0);
        starts = h.fake->starts;
    }
    QCoreApplication::processEvents();  // must not touch the destroyed player
    EXPECT_EQ(starts, 1);
}

TEST(FormantPlayerTest, DataSourceReportsOneUnboundedChannel)
{
    Harness h;
    EXPECT_EQ(h.player.getNumChannels(), 1);
    EXPECT_EQ(h.player.getNumFrames(), 2147483647);
    EXPECT_EQ(h.player.getSampleRate(), formantSampleRate);
    EXPECT_FALSE(h.player.isGeneratedData());
    EXPECT_FALSE(h.player.onSourceSwitch(nullptr));
}
