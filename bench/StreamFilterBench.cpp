// Filtered playback: StreamFilterCache::readFloatFrames in 512-frame stereo
// reads over 60 s of audio, beside plain reads of the same source in the
// same run. Reports the real-time factor of both (target for the filtered
// reads: at least 20) and the heap allocations per read (target 0), counted
// by the replaced operator new of AllocationCounter.h.
#include "AllocationCounter.h"
#include "Analysis/FrequencyFilterData.h"
#include "Analysis/SpectralStreamFilter.h"
#include "Analysis/StreamFilterCache.h"
#include <benchmark/benchmark.h>
#include <cmath>
#include <vector>

namespace {

constexpr int32_t rate = 44100;
constexpr int32_t seconds = 60;
constexpr int32_t frames = rate * seconds;
constexpr int32_t block = 512;

// 60 s of two tones in stereo, in memory (the store's reads cost a copy).
class MemoryStereoSource : public PlaybackDataSource
{
public:
    MemoryStereoSource() : samples(static_cast<size_t>(frames) * 2)
    {
        for (int32_t i = 0; i < frames; ++i) {
            samples[2 * static_cast<size_t>(i)] = static_cast<float>(0.3 * std::sin(2 * M_PI * 300.0 * i / rate));
            samples[2 * static_cast<size_t>(i) + 1] = static_cast<float>(0.3 * std::sin(2 * M_PI * 1000.0 * i / rate));
        }
    }
    int32_t getNumFrames() override { return frames; }
    int32_t getNumChannels() override { return 2; }
    int32_t getChannelSelection() override { return 1; }
    int32_t getSampleRate() override { return rate; }
    void readFloatFrames(float* out, int32_t start, int32_t count, bool singleChannel, bool) override
    {
        const int32_t ch = singleChannel ? 1 : 2;
        for (int32_t i = 0; i < count; ++i) {
            const int64_t f = static_cast<int64_t>(start) + i;
            for (int32_t c = 0; c < ch; ++c)
                out[static_cast<size_t>(i) * ch + c] =
                    f >= 0 && f < frames ? samples[static_cast<size_t>(f) * 2 + c] : 0.0f;
        }
    }
    bool renderPlayback(void*, int32_t, int32_t&) override { return false; }
    void convertPlaybackBlock(void*, int32_t, int32_t, const WavePlaybackFadeBuffer&) override {}
    bool setPlaybackRange(const FrameRange&) override { return false; }

    std::vector<float> samples;
};

MemoryStereoSource& source()
{
    static MemoryStereoSource s;
    return s;
}

template <typename Read>
void runOver60Seconds(benchmark::State& state, Read read)
{
    std::vector<float> out(block * 2);
    long long reads = 0;
    const long long before = AllocationCounter::count();
    for (auto _ : state) {
        for (int32_t at = 0; at < frames; at += block) {
            read(out.data(), at);
            ++reads;
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    const double audioSeconds = static_cast<double>(seconds) * static_cast<double>(state.iterations());
    state.counters["realTimeFactor"] =
        benchmark::Counter(audioSeconds, benchmark::Counter::kIsRate);
    state.counters["allocationsPerRead"] =
        reads ? static_cast<double>(AllocationCounter::count() - before) / static_cast<double>(reads) : 0.0;
}

void BM_PlainStoreReads(benchmark::State& state)
{
    MemoryStereoSource& s = source();
    runOver60Seconds(state, [&](float* out, int32_t at) { s.readFloatFrames(out, at, block, false, false); });
}

void BM_FilteredReads(benchmark::State& state)
{
    MemoryStereoSource& s = source();
    SpectralStreamFilter filter(rate, 4096);
    StreamFilterCache cache(&s, &filter, 60 * rate);
    FrequencyFilterData bands;
    bands.inclusive = false;
    bands.bands = {FrequencyFilter(900.0f, 1100.0f, 0.0f)};
    cache.setFilter(bands, FrameRange());
    runOver60Seconds(state, [&](float* out, int32_t at) {
        if (at == 0)
            cache.invalidate();
        cache.readFloatFrames(out, at, block, false, false);
    });
}

}  // namespace

// Each iteration plays the whole minute; the filtered run empties its cache
// first so that every iteration filters the minute again.
BENCHMARK(BM_PlainStoreReads)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FilteredReads)->Unit(benchmark::kMillisecond);
