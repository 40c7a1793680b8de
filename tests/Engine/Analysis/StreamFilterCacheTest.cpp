/*
 * Checks a cache that runs a source through a spectral filter and hands out the result as a source
 * of its own. The tests put a StreamFilterCache on top of a MemorySource and a
 * SpectralStreamFilter, set bands or a range, and read through readFloatFrames or renderPlayback.
 * Expected values come from the source's samples, from a second cache used as reference, or from
 * tone amplitudes measured in the output. The source counts its reads, which shows when the cache
 * computes and when it answers from what it holds.
 */
#include "Analysis/FrequencyFilterData.h"
#include "Analysis/SpectralStreamFilter.h"
#include "Analysis/StreamFilterCache.h"
#include "Analysis/FadeRampTable.h"
#include "Util/Rounding.h"
#include "StreamFilterTestSupport.h"
#include <gtest/gtest.h>
#include <thread>

using namespace StreamFilterTestSupport;

namespace {

// Half of the 4096 given to each SpectralStreamFilter here; the fade-in at the start and the
// trimmed lengths are both counted in it.
constexpr int32_t hop = 2048;

FrequencyFilterData exclusiveBand(float lower, float upper)
{
    FrequencyFilterData data;
    data.inclusive = false;
    data.bands = {FrequencyFilter(lower, upper, 0.0f)};
    return data;
}

// Sized from the cache's channel count, which can be lower than the source's. The fill of -9 lies
// outside the test signals, so a frame left unwritten fails the comparison.
std::vector<float> read(StreamFilterCache& cache, int32_t start, int32_t count, bool singleChannel)
{
    const int32_t ch = singleChannel ? 1 : cache.getNumChannels();
    std::vector<float> out(static_cast<size_t>(count) * ch, -9.0f);
    cache.readFloatFrames(out.data(), start, count, singleChannel, false);
    return out;
}

}  // namespace

// An empty filter must give the input back within 4e-4 however the work is split. 30000 frames
// through a cache of 8192 take at least four fills, so a seam between two chunks would show as a
// wrong sample.
TEST(StreamFilterCacheTest, WithoutBandsTheOutputIsTheInputAfterTheFirstHop)
{
    struct Case
    {
        int32_t channels;
        int32_t cacheFrames;  // small caches compute in several chunks
    };
    const Case cases[] = {{1, 60 * rate}, {2, 60 * rate}, {1, 8192}, {2, 8192}};
    const int32_t frames = 30000;
    const std::vector<float> left = noise(frames, 5);
    const std::vector<float> right = noise(frames, 6);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.channels << " channels, cache " << c.cacheFrames);
        MemorySource source(c.channels == 2 ? interleave(left, right) : left, c.channels);
        SpectralStreamFilter filter(rate, 4096);
        StreamFilterCache cache(&source, &filter, c.cacheFrames);
        cache.setFilter(FrequencyFilterData(), FrameRange());
        ASSERT_EQ(cache.getNumChannels(), c.channels);
        const std::vector<float> out = read(cache, 0, frames, false);
        const std::vector<float>& in = source.samples;
        for (size_t i = static_cast<size_t>(hop) * c.channels; i < in.size(); ++i)
            ASSERT_NEAR(out[i], in[i], 4e-4f) << "sample " << i;
        // The first hop fades in from silence.
        EXPECT_EQ(out[0], 0.0f);
        // Frame 100 is still early in the fade: an input of 0.5 may come out at about 0.005 at
        // most. The 1e-6 allows for inputs close to 0.
        EXPECT_LT(std::fabs(out[static_cast<size_t>(c.channels) * 100]),
                  std::fabs(in[static_cast<size_t>(c.channels) * 100]) * 0.01f + 1e-6f);
    }
}

// The value of a frame may depend only on its position, not on where a read or a cache fill began.
TEST(StreamFilterCacheTest, OutputDoesNotDependOnHowItIsRead)
{
    // Stereo: a different tone per channel, the band removes the left one.
    const int32_t frames = 50000;
    MemorySource source(interleave(sines(frames, {440.0}), sines(frames, {3000.0})), 2);
    SpectralStreamFilter filter(rate, 4096);
    StreamFilterCache whole(&source, &filter, 60 * rate);
    whole.setFilter(exclusiveBand(300.0f, 600.0f), FrameRange());
    const std::vector<float> once = read(whole, 0, frames, false);

    // Reads of odd sizes through a cache that holds less than one read.
    StreamFilterCache pieces(&source, &filter, 7000);
    // setFilter is not called on this second cache. It shares the filter object with the first
    // one, and the band set there has to take effect through it.
    std::vector<float> inPieces(once.size());
    for (int32_t at = 0; at < frames;) {
        // Sizes range from 1 to 9000 frames, against a cache of 7000; the first reads take 334,
        // 2672 and 3376. The added 1 keeps the loop moving when the remainder is 0.
        const int32_t n = std::min(frames - at, 1 + (at * 7 + 333) % 9000);
        pieces.readFloatFrames(inPieces.data() + static_cast<size_t>(at) * 2, at, n, false, false);
        at += n;
    }
    for (size_t i = 0; i < once.size(); ++i)
        ASSERT_NEAR(inPieces[i], once[i], 1e-6f) << "sample " << i;

    // Measured over frames 10000 to 40000, after the fade-in. The left tone must fall from 0.4 to
    // below 0.0004, which is 60 dB, and the right one must stay.
    EXPECT_LT(amplitudeAt(once, 440.0, 10000, 30000, 2, 0), 0.4e-3);
    EXPECT_NEAR(amplitudeAt(once, 3000.0, 10000, 30000, 2, 1), 0.4, 0.01);
}

TEST(StreamFilterCacheTest, ReadsInsideTheComputedRangeDoNotTouchTheSource)
{
    MemorySource source(noise(100000, 9), 1);
    SpectralStreamFilter filter(rate, 4096);
    StreamFilterCache cache(&source, &filter, 60 * rate);
    cache.setFilter(exclusiveBand(1000.0f, 2000.0f), FrameRange());
    const std::vector<float> first = read(cache, 10000, 20000, true);
    const int reads = source.reads;
    EXPECT_GT(reads, 0);
    // Frame 15000 is 5000 frames into the first read, which began at 10000. Stored values come
    // back, so the match must be exact.
    const std::vector<float> inner = read(cache, 15000, 100, true);
    EXPECT_EQ(source.reads, reads);
    EXPECT_TRUE(std::equal(inner.begin(), inner.end(), first.begin() + 5000));

    // The same range again keeps the cache; a new one, or invalidate,
    // makes the next read compute again.
    EXPECT_FALSE(cache.setFilterRange(FrameRange()));
    read(cache, 15000, 100, true);
    EXPECT_EQ(source.reads, reads);
    cache.invalidate();
    read(cache, 15000, 100, true);
    EXPECT_GT(source.reads, reads);
    const int afterInvalidate = source.reads;
    EXPECT_TRUE(cache.setFilterRange(FrameRange(0, 50000)));
    EXPECT_EQ(cache.getFilterRange(), FrameRange(0, 50000));
    read(cache, 15000, 100, true);
    EXPECT_GT(source.reads, afterInvalidate);
}

// A start below 0 is allowed: 150 frames from -100 give 100 zeros followed by frames 0 to 49.
TEST(StreamFilterCacheTest, FramesBeforeTheStartReadAsSilence)
{
    MemorySource source(noise(20000, 2), 1);
    SpectralStreamFilter filter(rate, 4096);
    StreamFilterCache cache(&source, &filter, 60 * rate);
    cache.setFilter(exclusiveBand(1000.0f, 2000.0f), FrameRange());
    const std::vector<float> before = read(cache, -100, 50, true);
    EXPECT_EQ(before, std::vector<float>(50, 0.0f));
    const std::vector<float> straddling = read(cache, -100, 150, true);
    const std::vector<float> head = read(cache, 0, 50, true);
    EXPECT_EQ(std::vector<float>(straddling.begin(), straddling.begin() + 100), std::vector<float>(100, 0.0f));
    EXPECT_EQ(std::vector<float>(straddling.begin() + 100, straddling.end()), head);
}

// The trimmed length is the number of whole hops less one, and not below 0. 10000 frames hold 4
// hops of 2048, so 3 remain, which is 6144; 2047 frames hold none and give 0. With trimLength off
// the source's length comes back unchanged.
TEST(StreamFilterCacheTest, LengthIsTrimmedToWholeHopsWhileNotPlaying)
{
    struct Case
    {
        int32_t frames;
        bool trim;
        int32_t expected;
    };
    const Case cases[] = {
        {10000, true, 6144}, {10000, false, 10000}, {4096, true, 2048},
        {2047, true, 0},     {0, true, 0},          {0, false, 0},
    };
    for (const Case& c : cases) {
        MemorySource source(std::vector<float>(static_cast<size_t>(c.frames)), 1);
        SpectralStreamFilter filter(rate, 4096);
        StreamFilterCache cache(&source, &filter, 60 * rate);
        cache.trimLength = c.trim;
        EXPECT_EQ(cache.getNumFrames(), c.expected) << c.frames << " frames, trim " << c.trim;
    }
}

// The reported channel count and the floats written per frame can differ: a single-channel read of
// a stereo source writes 1 while getNumChannels still says 2. Selections 2 and 3 bring both down
// to 1. Buffers must be sized for what is delivered.
TEST(StreamFilterCacheTest, ChannelLayoutFollowsTheSourcesSelection)
{
    struct Case
    {
        int32_t channels;
        int32_t selection;
        bool singleChannel;
        int32_t reported;  // getNumChannels
        int32_t delivered; // channels per frame of a read
    };
    const Case cases[] = {
        {2, 1, false, 2, 2}, {2, 1, true, 2, 1}, {2, 2, false, 1, 1}, {2, 3, false, 1, 1}, {1, 0, false, 1, 1},
    };
    const int32_t frames = 12000;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.channels << " channels, selection " << c.selection << ", single "
                                        << c.singleChannel);
        std::vector<float> samples = noise(frames * c.channels, 4);
        MemorySource source(samples, c.channels, c.selection);
        SpectralStreamFilter filter(rate, 4096);
        StreamFilterCache cache(&source, &filter, 60 * rate);
        EXPECT_EQ(cache.getNumChannels(), c.reported);
        // The source's selection and sample rate are not passed on; the cache answers 0 for both.
        EXPECT_EQ(cache.getChannelSelection(), 0);
        EXPECT_EQ(cache.getSampleRate(), 0);
        // Unfiltered frames outside a filter range come in the same layout
        // as the filtered ones: the buffer is sized for what is delivered.
        cache.setFilterRange(FrameRange(8000, 9000));
        // The extra float at the end is a guard that keeps its -7 only if the read stays within
        // its frames.
        std::vector<float> out(static_cast<size_t>(frames) * c.delivered + 1, -7.0f);
        cache.readFloatFrames(out.data(), 0, frames, c.singleChannel, false);
        EXPECT_EQ(out.back(), -7.0f);  // nothing written past the frames
        // Before the range: the source's own frames (channel 0 for one).
        for (int32_t i = 0; i < 7000; i += 997)
            EXPECT_EQ(out[static_cast<size_t>(i) * c.delivered],
                      samples[static_cast<size_t>(i) * c.channels]);
    }
}

TEST(StreamFilterCacheTest, FilterRangeEdgesDipToSilence)
{
    const int32_t frames = 60000;
    const int32_t m = 441;
    MemorySource source(noise(frames, 8), 1);
    SpectralStreamFilter filter(rate, 4096);
    StreamFilterCache reference(&source, &filter, 60 * rate);
    reference.setFilter(exclusiveBand(1000.0f, 5000.0f), FrameRange());
    const std::vector<float> filtered = read(reference, 0, frames, true);

    StreamFilterCache cache(&source, &filter, 60 * rate);
    cache.setFadeLength(m);
    const FrameRange range(20000, 40000);
    cache.setFilter(exclusiveBand(1000.0f, 5000.0f), range);
    const std::vector<float> out = read(cache, 0, frames, true);
    const FadeRampTable ramp(m);
    for (int32_t f = 0; f < frames; ++f) {
        const bool inside = f >= range.start && f < range.end;
        float expected = inside ? filtered[static_cast<size_t>(f)] : source.samples[static_cast<size_t>(f)];
        // The ramp spans m frames on each side of an edge, table index 0 to 2m - 1. For the edge
        // at 20000 these are frames 19559 to 20440, with the edge itself at index 441. The two
        // ramps do not overlap in a range of 20000 frames.
        for (int32_t edge : {range.start, range.end})
            if (f >= edge - m && f < edge + m)
                expected *= ramp.ramp[static_cast<size_t>(f - (edge - m))];
        ASSERT_NEAR(out[static_cast<size_t>(f)], expected, 1e-6f) << "frame " << f;
    }
    // At each edge the level is about 0; m frames away it is untouched.
    EXPECT_LT(std::fabs(out[static_cast<size_t>(range.start)]), 1e-4f);
    // Frames 19558 and 40441 are the nearest ones outside the ramps, so they must equal the source
    // exactly.
    EXPECT_EQ(out[static_cast<size_t>(range.start - m - 1)], source.samples[static_cast<size_t>(range.start - m - 1)]);
    EXPECT_EQ(out[static_cast<size_t>(range.end + m)], source.samples[static_cast<size_t>(range.end + m)]);
}

TEST(StreamFilterCacheTest, ExclusiveBandRemovesOneToneAndKeepsTheOther)
{
    // 2 s of 300 Hz + 1000 Hz, one exclusive band 900-1100 Hz, strength 0.
    const int32_t frames = 2 * rate;
    const std::vector<float> left = sines(frames, {300.0, 1000.0}, 0.3);
    MemorySource source(interleave(left, left), 2);
    SpectralStreamFilter filter(rate, 4096);
    StreamFilterCache cache(&source, &filter, 60 * rate);
    cache.setFadeLength(static_cast<int32_t>(roundHalfUp(100.0 / 1000.0 * rate)));
    cache.setFilter(exclusiveBand(900.0f, 1100.0f), FrameRange());
    cache.trimLength = false;
    std::vector<float> out(static_cast<size_t>(frames) * 2);
    // As the player pulls it: 512-frame blocks.
    int32_t position = 0;
    while (position < frames) {
        const int32_t n = std::min(512, frames - position);
        // The count is in samples, hence n * 2, but position is in frames. renderPlayback advances
        // position itself, and the loop relies on that to end.
        cache.renderPlayback(out.data() + static_cast<size_t>(position) * 2, n * 2, position);
    }
    for (size_t channel = 0; channel < 2; ++channel) {
        const double kept = amplitudeAt(out, 300.0, 20000, 48000, 2, channel);
        const double removed = amplitudeAt(out, 1000.0, 20000, 48000, 2, channel);
        // The kept tone may move by 0.1 dB; the removed one must fall from 0.3 to below about
        // 0.00095.
        EXPECT_LT(std::fabs(20.0 * std::log10(kept / 0.3)), 0.1);
        EXPECT_LT(20.0 * std::log10(removed / 0.3), -50.0);
    }
}

// 1024 samples move the position from 100 to 612 in stereo and to 1124 in mono.
TEST(StreamFilterCacheTest, RenderPlaybackCountsFramesAndForwardsConversion)
{
    struct Case
    {
        int32_t channels;
        int32_t samples;
        int32_t frames;
    };
    const Case cases[] = {{2, 1024, 512}, {1, 1024, 1024}};
    for (const Case& c : cases) {
        MemorySource source(noise(20000 * c.channels, 1), c.channels);
        SpectralStreamFilter filter(rate, 4096);
        StreamFilterCache cache(&source, &filter, 60 * rate);
        std::vector<float> out(static_cast<size_t>(c.samples));
        int32_t position = 100;
        EXPECT_TRUE(cache.renderPlayback(out.data(), c.samples, position));
        EXPECT_EQ(position, 100 + c.frames);
        // The end is where the trimmed length ends.
        position = cache.getNumFrames() - 10;
        EXPECT_FALSE(cache.renderPlayback(out.data(), c.samples, position));
        WavePlaybackFadeBuffer fade;
        cache.convertPlaybackBlock(out.data(), 10, 0, fade);
        EXPECT_EQ(source.conversions, 1);
    }
}

// The EGG tone of 1500 Hz lies inside the removed band and the other channel carries 200 Hz, so
// exact equality rules out both a filtered read and a read of the wrong channel.
TEST(StreamFilterCacheTest, TheEggChannelIsReadUnfiltered)
{
    const int32_t frames = 20000;
    const std::vector<float> egg = sines(frames, {1500.0});
    MemorySource source(interleave(sines(frames, {200.0}), egg), 2);
    SpectralStreamFilter filter(rate, 4096);
    StreamFilterCache cache(&source, &filter, 60 * rate);
    cache.setFilter(exclusiveBand(1000.0f, 2000.0f), FrameRange());
    std::vector<float> out(static_cast<size_t>(frames));
    cache.readFloatFrames(out.data(), 0, frames, true, true);
    EXPECT_TRUE(source.lastEgg);
    EXPECT_EQ(out, egg);
}

// The cache holds a quarter of the stream, so readers at different positions can displace each
// other's frames while a fourth thread resets the filter. Each must still get what a lone reader
// got before.
TEST(StreamFilterCacheTest, ConcurrentReadersAndFilterChangesAgree)
{
    const int32_t frames = 80000;
    MemorySource source(interleave(noise(frames, 1), noise(frames, 2)), 2);
    SpectralStreamFilter filter(rate, 4096);
    StreamFilterCache cache(&source, &filter, 20000);
    const FrequencyFilterData band = exclusiveBand(500.0f, 3000.0f);
    cache.setFilter(band, FrameRange());
    const std::vector<float> expected = read(cache, 0, frames, false);

    // Sized before the threads start, because each one keeps a reference to its element and
    // growing the vector would invalidate it.
    std::vector<std::vector<float>> results(3);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < results.size(); ++t)
        threads.emplace_back([&, t] {
            std::vector<float>& result = results[t];
            result.assign(expected.size(), 0.0f);
            // Each reader walks the stream in its own block size.
            const int32_t step = 512 + static_cast<int32_t>(t) * 1500;
            for (int32_t at = 0; at < frames; at += step) {
                const int32_t n = std::min(step, frames - at);
                cache.readFloatFrames(result.data() + static_cast<size_t>(at) * 2, at, n, false, false);
            }
        });
    // The same filter set again while they read: the caches empty, the
    // frames stay the same.
    threads.emplace_back([&] {
        for (int i = 0; i < 20; ++i)
            cache.setFilter(band, FrameRange());
    });
    for (auto& thread : threads)
        thread.join();
    for (const auto& result : results)
        for (size_t i = 0; i < expected.size(); ++i)
            ASSERT_NEAR(result[i], expected[i], 1e-6f) << "sample " << i;
}
