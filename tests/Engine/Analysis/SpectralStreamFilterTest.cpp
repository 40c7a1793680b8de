#include "Analysis/SpectralStreamFilter.h"
#include "Analysis/StreamFilterCache.h"
#include <gtest/gtest.h>
#include <cmath>
#include <complex>
#include <random>
#include <thread>

namespace {

constexpr int32_t rate = 44100;

std::vector<float> sines(int32_t frames, std::initializer_list<double> frequencies, double amplitude = 0.4)
{
    std::vector<float> out(static_cast<size_t>(frames), 0.0f);
    for (double f : frequencies)
        for (int32_t n = 0; n < frames; ++n)
            out[static_cast<size_t>(n)] += static_cast<float>(amplitude * std::sin(2.0 * M_PI * f * n / rate));
    return out;
}

// Amplitude of one frequency in samples [first, first + count), through a
// Hann-weighted projection (little leakage from the other tone).
double amplitudeAt(const std::vector<float>& x, double frequency, size_t first, size_t count, size_t stride = 1,
                   size_t channel = 0)
{
    std::complex<double> sum = 0.0;
    double weights = 0.0;
    for (size_t n = 0; n < count; ++n) {
        const double w = 0.5 - 0.5 * std::cos(2.0 * M_PI * n / (count - 1));
        const size_t t = first + n;
        sum += w * static_cast<double>(x[t * stride + channel]) *
               std::exp(std::complex<double>(0.0, -2.0 * M_PI * frequency * static_cast<double>(t) / rate));
        weights += w;
    }
    return 2.0 * std::abs(sum) / weights;
}

std::vector<float> noise(int32_t frames, uint32_t seed)
{
    std::mt19937 generator(seed);
    std::uniform_real_distribution<float> value(-0.8f, 0.8f);
    std::vector<float> out(static_cast<size_t>(frames));
    for (float& v : out)
        v = value(generator);
    return out;
}

// Interleaved frames in memory; zeros outside.
class MemorySource : public WaveViewModelDataSource
{
public:
    MemorySource(std::vector<float> samples, int32_t channels) : samples(std::move(samples)), channels(channels) {}
    int32_t getNumFrames() override { return static_cast<int32_t>(samples.size()) / channels; }
    int32_t getNumChannels() override { return channels; }
    int32_t getChannelSelection() override { return 1; }
    int32_t getSampleRate() override { return rate; }
    void readFloatFrames(float* out, int32_t start, int32_t count, bool, bool) override
    {
        ++reads;
        for (int64_t i = 0; i < count; ++i) {
            const int64_t frame = static_cast<int64_t>(start) + i;
            for (int32_t c = 0; c < channels; ++c)
                out[i * channels + c] = frame >= 0 && frame < getNumFrames()
                                            ? samples[static_cast<size_t>(frame * channels + c)]
                                            : 0.0f;
        }
    }

    std::vector<float> samples;
    int32_t channels;
    int reads = 0;
};

}  // namespace

TEST(SpectralStreamFilterTest, BandsAreSortedAndMerged)
{
    using Bands = SpectralStreamFilter::BandList;
    struct Case
    {
        Bands given;
        Bands expected;
    };
    const Case cases[] = {
        {{}, {}},
        {{{500, 600}, {100, 200}}, {{100, 200}, {500, 600}}},
        {{{100, 300}, {200, 400}}, {{100, 400}}},
        {{{100, 1000}, {200, 300}}, {{100, 1000}}},
        {{{100, 200}, {200, 300}}, {{100, 300}}},  // touching at an edge
        {{{300, 100}}, {{100, 300}}},              // edges upside down
        {{{700, 800}, {100, 200}, {150, 750}}, {{100, 800}}},
    };
    SpectralStreamFilter filter(rate, 4096);
    for (const Case& c : cases) {
        filter.setBands(true, c.given);
        EXPECT_EQ(filter.getBands(), c.expected);
    }
}

TEST(SpectralStreamFilterTest, MaskPassesOnlyTheBandsOrRemovesThem)
{
    SpectralStreamFilter filter(rate, 4096);
    const double binWidth = static_cast<double>(rate) / 4096;
    const int32_t inside = static_cast<int32_t>(std::ceil(300 / binWidth));   // first bin >= 300 Hz
    const int32_t below = inside - 1;
    const int32_t top = static_cast<int32_t>(std::floor(600 / binWidth));     // last bin <= 600 Hz
    filter.setBands(true, {{300, 600}});
    EXPECT_EQ(filter.binGain(below), 0.0f);
    EXPECT_EQ(filter.binGain(inside), 1.0f);
    EXPECT_EQ(filter.binGain(top), 1.0f);
    EXPECT_EQ(filter.binGain(top + 1), 0.0f);
    filter.setBands(false, {{300, 600}});
    EXPECT_EQ(filter.binGain(below), 1.0f);
    EXPECT_EQ(filter.binGain(inside), 0.0f);
    EXPECT_EQ(filter.binGain(top + 1), 1.0f);
    for (bool inclusive : {true, false}) {
        filter.setBands(inclusive, {});
        EXPECT_TRUE(filter.passesEverything());
        for (int32_t k = 0; k <= 2048; k += 97)
            EXPECT_EQ(filter.binGain(k), 1.0f);
    }
}

TEST(SpectralStreamFilterTest, AnAllPassMaskGivesBackTheInput)
{
    const std::vector<float> input = noise(20000, 3);
    std::vector<float> output(input.size());
    SpectralStreamFilter filter(rate, 4096);
    // Empty list: copied as it is.
    filter.setBands(true, {});
    filter.filterSignal(input.data(), output.data(), static_cast<int32_t>(input.size()));
    EXPECT_EQ(output, input);
    // A band over every bin goes through the transforms and the overlap-add.
    filter.setBands(true, {{0, rate}});
    ASSERT_FALSE(filter.passesEverything());
    filter.filterSignal(input.data(), output.data(), static_cast<int32_t>(input.size()));
    for (size_t i = 0; i < input.size(); ++i)
        ASSERT_NEAR(output[i], input[i], 2e-6f) << "sample " << i;
}

TEST(SpectralStreamFilterTest, TwoTonesOneInsideOneOutsideABand)
{
    struct Case
    {
        bool inclusive;
        SpectralStreamFilter::BandList bands;
        bool lowPasses;
        bool highPasses;
    };
    const Case cases[] = {
        {true, {{300, 600}}, true, false},
        {false, {{300, 600}}, false, true},
        {true, {}, true, true},
        {false, {}, true, true},
        {true, {{2500, 3500}, {100, 200}}, false, true},
    };
    const std::vector<float> input = sines(32768, {440.0, 3000.0});
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "inclusive " << c.inclusive << ", " << c.bands.size() << " bands");
        SpectralStreamFilter filter(rate, 4096);
        filter.setBands(c.inclusive, c.bands);
        std::vector<float> output(input.size());
        filter.filterSignal(input.data(), output.data(), static_cast<int32_t>(input.size()));
        const double low = amplitudeAt(output, 440.0, 8192, 16384);
        const double high = amplitudeAt(output, 3000.0, 8192, 16384);
        if (c.lowPasses)
            EXPECT_NEAR(low, 0.4, 0.01);
        else
            EXPECT_LT(low, 0.4e-3);  // at least 60 dB down
        if (c.highPasses)
            EXPECT_NEAR(high, 0.4, 0.01);
        else
            EXPECT_LT(high, 0.4e-3);
    }
}

TEST(SpectralStreamFilterTest, CacheOutputDoesNotDependOnHowItIsRead)
{
    // Stereo: a different tone per channel, the band removes the left one.
    const int32_t frames = 50000;
    const std::vector<float> left = sines(frames, {440.0});
    const std::vector<float> right = sines(frames, {3000.0});
    std::vector<float> stereo(static_cast<size_t>(frames) * 2);
    for (int32_t i = 0; i < frames; ++i) {
        stereo[2 * static_cast<size_t>(i)] = left[static_cast<size_t>(i)];
        stereo[2 * static_cast<size_t>(i) + 1] = right[static_cast<size_t>(i)];
    }
    MemorySource source(stereo, 2);
    SpectralStreamFilter filter(rate, 4096);
    filter.setBands(false, {{300, 600}});

    StreamFilterCache whole(&source, &filter, 16384);
    EXPECT_EQ(whole.getNumFrames(), frames);
    EXPECT_EQ(whole.getNumChannels(), 2);
    std::vector<float> once(static_cast<size_t>(frames) * 2);
    whole.readFloatFrames(once.data(), 0, frames, false, false);

    StreamFilterCache pieces(&source, &filter, 5000);
    std::vector<float> inPieces(once.size());
    for (int32_t at = 0; at < frames;) {
        const int32_t n = std::min(frames - at, 1 + (at * 7 + 333) % 9000);
        pieces.readFloatFrames(inPieces.data() + static_cast<size_t>(at) * 2, at, n, false, false);
        at += n;
    }
    for (size_t i = 0; i < once.size(); ++i)
        ASSERT_NEAR(inPieces[i], once[i], 1e-6f) << "sample " << i;

    EXPECT_LT(amplitudeAt(once, 440.0, 10000, 30000, 2, 0), 0.4e-3);
    EXPECT_NEAR(amplitudeAt(once, 3000.0, 10000, 30000, 2, 1), 0.4, 0.01);

    // A sequential reader filters every block once.
    source.reads = 0;
    StreamFilterCache sequential(&source, &filter, 16384);
    std::vector<float> block(16384 * 2);
    for (int32_t at = 100; at + 16384 <= frames; at += 16384)
        sequential.readFloatFrames(block.data(), at, 16384, false, false);
    EXPECT_EQ(source.reads, 4);  // blocks 0 to 3, each once, though every read straddles two
}

TEST(SpectralStreamFilterTest, FiltersOnSeveralThreadsAgree)
{
    const std::vector<float> input = noise(30000, 11);
    std::vector<std::vector<float>> results(4, std::vector<float>(input.size()));
    std::vector<std::thread> threads;
    for (auto& result : results)
        threads.emplace_back([&input, &result] {
            SpectralStreamFilter filter(rate, 4096);
            filter.setBands(true, {{1000, 5000}});
            filter.filterSignal(input.data(), result.data(), static_cast<int32_t>(input.size()));
        });
    for (auto& thread : threads)
        thread.join();
    for (size_t i = 1; i < results.size(); ++i)
        EXPECT_EQ(results[i], results[0]);
}
