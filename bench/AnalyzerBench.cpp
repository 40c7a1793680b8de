// Spectra per second of FrequencyAnalyzer (window, padding, FFT, power,
// floor, logarithm and calibration) against a bare fftwf_execute of the
// same size in the same run. The analyser should keep at least 70% of the
// bare rate. BM_AnalyzerShareOfBare runs both in alternating batches within
// one benchmark and reports the analyser's rate as a share of the bare rate
// ("share"), which holds up better than two separate runs on a busy machine.
#include "Analysis/FrequencyAnalyzer.h"
#include <benchmark/benchmark.h>
#include <fftw3.h>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

namespace {

std::vector<float> testBlock(int n)
{
    std::vector<float> block(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        block[static_cast<size_t>(i)] = static_cast<float>(0.5 * std::sin(0.0123 * i) + 0.25 * std::cos(0.31 * i));
    return block;
}

void BM_AnalyzerSpectrumDb(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    FrequencyAnalyzer analyzer;
    analyzer.init(44100, n, n, FrequencyAnalyzer::Hann, -60.0);
    const std::vector<float> block = testBlock(n);
    std::vector<float> spectrum(static_cast<size_t>(analyzer.getBinCount()));
    for (auto _ : state) {
        analyzer.computeSpectrumDb(block.data(), spectrum.data());
        benchmark::DoNotOptimize(spectrum.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_BareFftwExecute(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    float* in = fftwf_alloc_real(static_cast<size_t>(n));
    fftwf_complex* out = fftwf_alloc_complex(static_cast<size_t>(n / 2 + 1));
    fftwf_plan plan = fftwf_plan_dft_r2c_1d(n, in, out, FFTW_ESTIMATE);
    const std::vector<float> block = testBlock(n);
    std::copy(block.begin(), block.end(), in);
    for (auto _ : state) {
        fftwf_execute(plan);
        benchmark::DoNotOptimize(out);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
    fftwf_destroy_plan(plan);
    fftwf_free(in);
    fftwf_free(out);
}

// The analyser and the bare transform in alternating batches; state.range(1)
// picks the level kernels (0 the SSE2 baseline, 1 the widest available).
void BM_AnalyzerShareOfBare(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const SignalProcessing::VectorPath previous = SignalProcessing::vectorPath();
    if (state.range(1) == 0)
        SignalProcessing::setVectorPath(SignalProcessing::VectorPath::Baseline);
    FrequencyAnalyzer analyzer;
    analyzer.init(44100, n, n, FrequencyAnalyzer::Hann, -60.0);
    const std::vector<float> block = testBlock(n);
    std::vector<float> spectrum(static_cast<size_t>(analyzer.getBinCount()));
    float* in = fftwf_alloc_real(static_cast<size_t>(n));
    fftwf_complex* out = fftwf_alloc_complex(static_cast<size_t>(n / 2 + 1));
    fftwf_plan plan = fftwf_plan_dft_r2c_1d(n, in, out, FFTW_ESTIMATE);
    std::copy(block.begin(), block.end(), in);
    using Clock = std::chrono::steady_clock;
    const int batch = std::max(1, (1 << 16) / n);
    Clock::duration analyzerTime{}, bareTime{};
    for (auto _ : state) {
        const auto t0 = Clock::now();
        for (int i = 0; i < batch; ++i) {
            analyzer.computeSpectrumDb(block.data(), spectrum.data());
            benchmark::DoNotOptimize(spectrum.data());
            benchmark::ClobberMemory();
        }
        const auto t1 = Clock::now();
        for (int i = 0; i < batch; ++i) {
            fftwf_execute(plan);
            benchmark::DoNotOptimize(out);
            benchmark::ClobberMemory();
        }
        analyzerTime += t1 - t0;
        bareTime += Clock::now() - t1;
    }
    state.counters["share"] = std::chrono::duration<double>(bareTime).count() / std::chrono::duration<double>(analyzerTime).count();
    SignalProcessing::setVectorPath(previous);
    fftwf_destroy_plan(plan);
    fftwf_free(in);
    fftwf_free(out);
}

}  // namespace

BENCHMARK(BM_AnalyzerShareOfBare)->ArgsProduct({{1024, 4096, 16384}, {0, 1}});
BENCHMARK(BM_BareFftwExecute)->Arg(1024)->Arg(4096)->Arg(16384);
BENCHMARK(BM_AnalyzerSpectrumDb)->Arg(1024)->Arg(4096)->Arg(16384);
