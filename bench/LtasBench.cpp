// The LTAS of a 10-minute selection at 44.1 kHz with the default analyser
// settings: the first pass (every block transformed once) beside a bare
// loop of the same windowed forward transforms over the same samples, and
// the same job after its end moved by one second, which should cost only
// the blocks that entered the range.
//
// Counters: "blocks" block spectra per run, "blocks/s" their rate,
// "window" and "fft" the block and transform size.
#include "Analysis/FrequencyAnalyzer.h"
#include "Analysis/LTASManager.h"
#include "Audio/DataSources.h"
#include "Options/AnalyzerData.h"
#include <benchmark/benchmark.h>
#include <fftw3.h>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

namespace {

constexpr int32_t rate = 44100;
constexpr int32_t selectionFrames = 26460000;   // 10 minutes
constexpr int32_t oneSecond = rate;

// A long sound made of a repeated stretch of voiced-like noise; reading it
// costs a copy, so the figures are those of the averaging.
class LoopSource : public WaveViewModelDataSource
{
public:
    LoopSource() : loop(1 << 16)
    {
        std::mt19937 random(5);
        std::normal_distribution<float> noise(0.0f, 0.05f);
        for (size_t i = 0; i < loop.size(); ++i)
            loop[i] = 0.3f * static_cast<float>(std::sin(2.0 * M_PI * 220.0 * static_cast<double>(i) / rate)) +
                      noise(random);
    }
    int32_t getNumFrames() override { return selectionFrames + 2 * oneSecond; }
    int32_t getNumChannels() override { return 1; }
    int32_t getChannelSelection() override { return 0; }
    int32_t getSampleRate() override { return rate; }
    void readFloatFrames(float* out, int32_t start, int32_t count, bool, bool) override
    {
        const int32_t mask = static_cast<int32_t>(loop.size()) - 1;
        for (int32_t i = 0; i < count; ++i) {
            const int32_t frame = start + i;
            out[i] = frame < 0 || frame >= getNumFrames() ? 0.0f : loop[static_cast<size_t>(frame & mask)];
        }
    }

private:
    std::vector<float> loop;
};

LoopSource& source()
{
    static LoopSource instance;
    return instance;
}

struct Defaults
{
    Options::AnalyzerData settings;
    int32_t window = 0;
    int32_t fftPoints = 0;
    Defaults()
    {
        window = settings.getEffectiveWindowSize(rate);
        fftPoints = settings.numPointsPerHDTransform;
    }
};

// Blocks the averaging uses for a range starting at 0 (hop = window / 2).
int64_t blocksOf(int32_t frames, int32_t window)
{
    const int32_t hop = std::max(1, window / 2);
    return frames / hop;
}

void runToEnd(LTASManager& manager)
{
    manager.startThread();
    manager.wait();
    manager.collectResults();
}

void BM_LtasFirstPass(benchmark::State& state)
{
    const Defaults d;
    int64_t blocks = 0;
    for (auto _ : state) {
        LTASManager manager;
        manager.addOrUpdateJob(1, 0, 1, 0x808080, &source(), rate, d.settings, d.window, {0, selectionFrames});
        runToEnd(manager);
        const auto job = manager.findJob(1, 0, 1);
        blocks = job && job->result ? job->result->model.getPrimary().getAccumulator().getBlocksAdded() : 0;
        benchmark::DoNotOptimize(job);
    }
    state.counters["blocks"] = static_cast<double>(blocks);
    state.counters["blocks/s"] =
        benchmark::Counter(static_cast<double>(blocks), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["window"] = d.window;
    state.counters["fft"] = d.fftPoints;
}
BENCHMARK(BM_LtasFirstPass)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

// The same number of windowed, zero-padded forward transforms over the same
// samples, with nothing around them.
void BM_BareFftLoop(benchmark::State& state)
{
    const Defaults d;
    const int32_t window = std::min(d.window, d.fftPoints);
    const int32_t hop = std::max(1, d.window / 2);
    const int64_t blocks = blocksOf(selectionFrames, d.window);
    float* input = fftwf_alloc_real(static_cast<size_t>(d.fftPoints));
    fftwf_complex* output = fftwf_alloc_complex(static_cast<size_t>(d.fftPoints / 2 + 1));
    const fftwf_plan plan = fftwf_plan_dft_r2c_1d(d.fftPoints, input, output, FFTW_ESTIMATE);
    std::vector<float> coefficients(static_cast<size_t>(window));
    FrequencyAnalyzer::fillWindow(d.settings.windowFunction2, coefficients.data(), window);
    std::vector<float> samples(static_cast<size_t>(window));
    for (auto _ : state) {
        for (int64_t b = 1; b <= blocks; ++b) {
            source().readFloatFrames(samples.data(), static_cast<int32_t>(b * hop - d.window), window, true, false);
            for (int32_t i = 0; i < window; ++i)
                input[i] = samples[static_cast<size_t>(i)] * coefficients[static_cast<size_t>(i)];
            std::memset(input + window, 0, sizeof(float) * static_cast<size_t>(d.fftPoints - window));
            fftwf_execute(plan);
        }
        benchmark::DoNotOptimize(output[1][0]);
    }
    fftwf_destroy_plan(plan);
    fftwf_free(input);
    fftwf_free(output);
    state.counters["blocks"] = static_cast<double>(blocks);
    state.counters["blocks/s"] =
        benchmark::Counter(static_cast<double>(blocks), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["window"] = d.window;
    state.counters["fft"] = d.fftPoints;
}
BENCHMARK(BM_BareFftLoop)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

// The job computed once over the selection; each run moves its end one
// second further and times the pass that follows.
void BM_LtasEndMovedByOneSecond(benchmark::State& state)
{
    const Defaults d;
    LTASManager manager;
    manager.addOrUpdateJob(1, 0, 1, 0x808080, &source(), rate, d.settings, d.window, {0, selectionFrames});
    runToEnd(manager);
    int64_t added = 0;
    bool longer = false;
    for (auto _ : state) {
        const auto before = manager.findJob(1, 0, 1);
        const int64_t addedBefore = before->result->model.getPrimary().getAccumulator().getBlocksAdded();
        // Back and forth between the two ends, so every run adds (or
        // removes) one second's blocks.
        longer = !longer;
        manager.addOrUpdateJob(1, 0, 1, 0x808080, &source(), rate, d.settings, d.window,
                               {0, selectionFrames + (longer ? oneSecond : 0)});
        runToEnd(manager);
        const auto after = manager.findJob(1, 0, 1);
        if (longer)
            added = after->result->model.getPrimary().getAccumulator().getBlocksAdded() - addedBefore;
    }
    state.counters["blocks"] = static_cast<double>(added);
    // One second of hops: about the blocks that enter the range.
    state.counters["expected"] = static_cast<double>(oneSecond) / std::max(1, d.window / 2);
}
BENCHMARK(BM_LtasEndMovedByOneSecond)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();

}  // namespace
