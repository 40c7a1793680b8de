// The store's cache of decoded source blocks on its own: which reads get a
// block kept, how long misses are remembered, and the byte budget.
#include "Audio/DecodedSpanCache.h"
#include <gtest/gtest.h>
#include <algorithm>

namespace {

using Key = DecodedSpanCache::Key;
constexpr int32_t cacheBlockFrames = DecodedSpanCache::blockFrames;
constexpr int32_t G = DecodedSpanCache::granuleFrames;

// Stores key as a block of frames frames whose samples are all value.
void keep(DecodedSpanCache& cache, const Key& key, int32_t channels, int32_t frames, float value)
{
    float* samples = cache.store(key, channels);
    std::fill(samples, samples + static_cast<size_t>(cacheBlockFrames) * channels, value);
    cache.commit(key, frames);
}

}  // namespace

TEST(FileManagerDecodedSpanCacheTest, OnlyFramesReadAgainGetABlockKept)
{
    struct Read { int32_t first; int32_t end; };
    struct Case { const char* what; Read a; Read b; bool kept; };
    const Case cases[] = {
        {"the same frames twice", {0, 4096}, {0, 4096}, true},
        {"overlapping by a granule", {0, 4096}, {4096 - G, 8192}, true},
        {"a window inside an earlier one", {1000, 9000}, {3000, 5000}, true},
        {"the next chunk of a stream", {0, 4096}, {4096, 8192}, false},
        {"chunks meeting inside a granule", {0, 5000}, {5000, 9000}, false},
        {"an earlier chunk after a later one", {8192, 12288}, {0, 4096}, false},
        {"overlapping by less than a granule", {0, 4096}, {4096 - G / 2, 8192}, false},
        {"reads shorter than a granule", {100, 100 + G - 1}, {100, 100 + G - 1}, false},
        {"the whole block twice", {0, cacheBlockFrames}, {0, cacheBlockFrames}, true},
    };
    for (const Case& c : cases) {
        DecodedSpanCache cache;
        const Key key{7, 3, 0};
        EXPECT_FALSE(cache.noteMiss(key, c.a.first, c.a.end, 1)) << c.what;
        EXPECT_EQ(cache.noteMiss(key, c.b.first, c.b.end, 1), c.kept) << c.what;
    }
}

TEST(FileManagerDecodedSpanCacheTest, StampBlockAndLayoutEachNameABlockOfTheirOwn)
{
    DecodedSpanCache cache;
    const Key key{11, 2, 1};
    keep(cache, key, 1, cacheBlockFrames, 0.25f);
    const Key others[] = {{12, 2, 1}, {11, 3, 1}, {11, 2, 0}};
    for (const Key& other : others) {
        EXPECT_EQ(cache.find(other).samples, nullptr);
        // A miss of the same frames under another key is a first miss.
        EXPECT_FALSE(cache.noteMiss(other, 0, cacheBlockFrames, 1));
    }
    const DecodedSpanCache::Span span = cache.find(key);
    ASSERT_NE(span.samples, nullptr);
    EXPECT_EQ(span.frames, cacheBlockFrames);
    EXPECT_EQ(span.channels, 1);
    EXPECT_EQ(span.samples[cacheBlockFrames - 1], 0.25f);
}

TEST(FileManagerDecodedSpanCacheTest, ABlockShortenedByTheFileEndKeepsItsFrameCount)
{
    DecodedSpanCache cache;
    keep(cache, Key{5, 9, 0}, 2, 1234, 1.0f);
    EXPECT_EQ(cache.find(Key{5, 9, 0}).frames, 1234);
    EXPECT_EQ(cache.find(Key{5, 9, 0}).channels, 2);
    // Storing the same key again replaces the block.
    keep(cache, Key{5, 9, 0}, 2, cacheBlockFrames, -1.0f);
    EXPECT_EQ(cache.find(Key{5, 9, 0}).frames, cacheBlockFrames);
    EXPECT_EQ(cache.find(Key{5, 9, 0}).samples[0], -1.0f);
    EXPECT_EQ(cache.blockCount(), 1u);
}

TEST(FileManagerDecodedSpanCacheTest, TheBudgetDropsTheLeastRecentlyUsedBlocks)
{
    DecodedSpanCache cache;
    const size_t blockBytes = static_cast<size_t>(cacheBlockFrames) * 2 * sizeof(float);
    const int64_t fitting = static_cast<int64_t>(DecodedSpanCache::byteBudget / blockBytes);
    for (int64_t b = 0; b < fitting; ++b)
        keep(cache, Key{1, b, 0}, 2, cacheBlockFrames, static_cast<float>(b));
    EXPECT_EQ(cache.bytesHeld(), fitting * blockBytes);
    // Block 0 was used last, so block 1 is the oldest now.
    ASSERT_NE(cache.find(Key{1, 0, 0}).samples, nullptr);
    keep(cache, Key{1, fitting, 0}, 2, cacheBlockFrames, -1.0f);
    EXPECT_LE(cache.bytesHeld(), DecodedSpanCache::byteBudget);
    EXPECT_EQ(cache.find(Key{1, 1, 0}).samples, nullptr);
    ASSERT_NE(cache.find(Key{1, 0, 0}).samples, nullptr);
    EXPECT_EQ(cache.find(Key{1, 0, 0}).samples[0], 0.0f);
    ASSERT_NE(cache.find(Key{1, fitting, 0}).samples, nullptr);
    EXPECT_EQ(cache.find(Key{1, fitting, 0}).samples[0], -1.0f);
    EXPECT_EQ(cache.find(Key{1, 2, 0}).samples[0], 2.0f);

    cache.clear();
    EXPECT_EQ(cache.blockCount(), 0u);
    EXPECT_EQ(cache.bytesHeld(), 0u);
    EXPECT_EQ(cache.find(Key{1, 0, 0}).samples, nullptr);
}

TEST(FileManagerDecodedSpanCacheTest, MissesAreRememberedForAsManyBlocksAsTheBudgetHolds)
{
    // Mono and stereo blocks: the budget counts the floats they would take.
    for (const int32_t channels : {1, 2}) {
        const int64_t fitting =
            static_cast<int64_t>(DecodedSpanCache::budgetFloats / (size_t(cacheBlockFrames) * channels));
        DecodedSpanCache cache;
        for (int64_t b = 0; b <= fitting; ++b)
            EXPECT_FALSE(cache.noteMiss(Key{3, b, 0}, 0, cacheBlockFrames, channels));
        // Block 0 was forgotten to make room for the last one; block 1 is
        // still remembered.
        EXPECT_FALSE(cache.noteMiss(Key{3, 0, 0}, 0, cacheBlockFrames, channels)) << channels;
        EXPECT_TRUE(cache.noteMiss(Key{3, 2, 0}, 0, cacheBlockFrames, channels)) << channels;
        // A kept block is not remembered as missed any more.
        EXPECT_FALSE(cache.noteMiss(Key{3, 2, 0}, 0, cacheBlockFrames, channels)) << channels;
    }
}

TEST(FileManagerDecodedSpanCacheTest, ClearForgetsTheMisses)
{
    DecodedSpanCache cache;
    EXPECT_FALSE(cache.noteMiss(Key{4, 0, 0}, 0, 4096, 1));
    cache.clear();
    EXPECT_FALSE(cache.noteMiss(Key{4, 0, 0}, 0, 4096, 1));
    EXPECT_TRUE(cache.noteMiss(Key{4, 0, 0}, 0, 4096, 1));
}
