// Blocks per second of the pitch filter's estimate (conversion, the two
// double-precision transforms of 2n points, normalisation, key maxima and
// refinement) against a bare fftw_execute of the same r2c + c2r pair in the
// same run. BM_PitchShareOfBare alternates both in batches within one
// benchmark and reports "ratio": the time of one estimate over the time of
// one bare transform pair (1.0 would be no cost beyond the transforms).
#include "Analysis/PitchFilter.h"
#include <benchmark/benchmark.h>
#include <fftw3.h>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

namespace {

// A voiced-like block: 180 Hz with a few harmonics at 44.1 kHz.
std::vector<float> testBlock(int n)
{
    std::vector<float> block(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        double x = 0.0;
        for (int h = 1; h <= 5; ++h)
            x += 0.3 / h * std::sin(2.0 * M_PI * 180.0 * h * i / 44100.0 + 0.4 * h);
        block[static_cast<size_t>(i)] = static_cast<float>(x);
    }
    return block;
}

// A bare pair of transforms of 2n points on FFTW's own aligned buffers.
struct BarePair
{
    explicit BarePair(int n, const std::vector<float>& block)
        : size(2 * n)
    {
        real = fftw_alloc_real(static_cast<size_t>(size));
        bins = fftw_alloc_complex(static_cast<size_t>(size / 2 + 1));
        forward = fftw_plan_dft_r2c_1d(size, real, bins, FFTW_ESTIMATE);
        inverse = fftw_plan_dft_c2r_1d(size, bins, real, FFTW_ESTIMATE);
        std::fill(real, real + size, 0.0);
        std::copy(block.begin(), block.end(), real);
    }
    ~BarePair()
    {
        fftw_destroy_plan(forward);
        fftw_destroy_plan(inverse);
        fftw_free(real);
        fftw_free(bins);
    }
    BarePair(const BarePair&) = delete;
    BarePair& operator=(const BarePair&) = delete;

    void run()
    {
        fftw_execute(forward);
        fftw_execute(inverse);
    }

    int size;
    double* real;
    fftw_complex* bins;
    fftw_plan forward;
    fftw_plan inverse;
};

void BM_PitchEstimate(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    Tessavo::Tessavo3 filter;
    filter.configure(44.0, 44100, 0.85, n);
    const std::vector<float> block = testBlock(n);
    PitchEstimate result;
    for (auto _ : state) {
        benchmark::DoNotOptimize(filter.estimate(block.data(), result));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_BareDoubleR2cC2r(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    BarePair bare(n, testBlock(n));
    for (auto _ : state) {
        bare.run();
        benchmark::DoNotOptimize(bare.real);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_PitchShareOfBare(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    Tessavo::Tessavo3 filter;
    filter.configure(44.0, 44100, 0.85, n);
    const std::vector<float> block = testBlock(n);
    BarePair bare(n, block);
    PitchEstimate result;
    using Clock = std::chrono::steady_clock;
    const int batch = std::max(1, (1 << 16) / n);
    Clock::duration filterTime{}, bareTime{};
    for (auto _ : state) {
        const auto t0 = Clock::now();
        for (int i = 0; i < batch; ++i) {
            benchmark::DoNotOptimize(filter.estimate(block.data(), result));
            benchmark::ClobberMemory();
        }
        const auto t1 = Clock::now();
        for (int i = 0; i < batch; ++i) {
            bare.run();
            benchmark::DoNotOptimize(bare.real);
            benchmark::ClobberMemory();
        }
        filterTime += t1 - t0;
        bareTime += Clock::now() - t1;
    }
    const double filterSeconds = std::chrono::duration<double>(filterTime).count();
    const double bareSeconds = std::chrono::duration<double>(bareTime).count();
    const double blocks = static_cast<double>(state.iterations()) * batch;
    state.counters["ratio"] = filterSeconds / bareSeconds;
    state.counters["blocks/s"] = blocks / filterSeconds;
    state.counters["bare pairs/s"] = blocks / bareSeconds;
}

}  // namespace

BENCHMARK(BM_PitchShareOfBare)->Arg(1024)->Arg(2048);
BENCHMARK(BM_BareDoubleR2cC2r)->Arg(1024)->Arg(2048);
BENCHMARK(BM_PitchEstimate)->Arg(1024)->Arg(2048);
