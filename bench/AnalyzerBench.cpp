// Spectra per second of FrequencyAnalyzer (window, padding, FFT, power,
// floor, logarithm and calibration) against a bare fftwf_execute_dft_r2c of
// the same size in the same run. The analyser should keep at least 80% of
// the bare rate at 1024, 4096 and 16384 points.
//
// BM_AnalyzerShareOfBare runs both back to back: each round times batches of
// analyser spectra and of bare transforms in the order analyser, bare, bare,
// analyser, so that each side runs once after itself and once after the
// other (from warm caches and from caches the other filled), and reports the
// median over the rounds of the analyser's rate as a share of the bare rate
// ("share", with the quartiles "shareQ1" and "shareQ3").
// A median of paired rounds holds up on a busy machine where two separate
// runs do not. state.range(1) picks the vector path: 0 the SSE2 baseline,
// 1 AVX2, 2 AVX-512 (skipped where the processor lacks it).
// BM_AnalyzerShownBinsShareOfBare does the same for the levels of the bins
// a view shows (the lowest quarter: up to 5.5 kHz at 44.1 kHz).
#include "Analysis/FrequencyAnalyzer.h"
#include <benchmark/benchmark.h>
#include <fftw3.h>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <mutex>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

std::vector<float> testBlock(int n)
{
    std::vector<float> block(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        block[static_cast<size_t>(i)] = static_cast<float>(0.5 * std::sin(0.0123 * i) + 0.25 * std::cos(0.31 * i));
    return block;
}

// The bare transform: a plan of its own, made as the analyser's plans are
// (FFTW_ESTIMATE; a real-to-complex plan preserves its input by default), run
// on its own aligned arrays.
class BareTransform
{
public:
    explicit BareTransform(int n) : in(fftwf_alloc_real(static_cast<size_t>(n))), out(fftwf_alloc_complex(static_cast<size_t>(n / 2 + 1)))
    {
        {
            std::lock_guard<std::mutex> lock(SignalProcessing::fftPlanMutex());
            plan = fftwf_plan_dft_r2c_1d(n, in, out, FFTW_ESTIMATE);
        }
        const std::vector<float> block = testBlock(n);
        std::copy(block.begin(), block.end(), in);
    }
    ~BareTransform()
    {
        std::lock_guard<std::mutex> lock(SignalProcessing::fftPlanMutex());
        fftwf_destroy_plan(plan);
        fftwf_free(in);
        fftwf_free(out);
    }
    BareTransform(const BareTransform&) = delete;
    BareTransform& operator=(const BareTransform&) = delete;

    void run()
    {
        fftwf_execute_dft_r2c(plan, in, out);
        benchmark::DoNotOptimize(out);
        benchmark::ClobberMemory();
    }

private:
    float* in;
    fftwf_complex* out;
    fftwf_plan plan = nullptr;
};

// Sets the vector path for the life of the object; false when the processor
// lacks it.
class PathChoice
{
public:
    explicit PathChoice(SignalProcessing::VectorPath path) : previous(SignalProcessing::vectorPath()), ok(SignalProcessing::setVectorPath(path)) {}
    ~PathChoice() { SignalProcessing::setVectorPath(previous); }
    bool isAvailable() const { return ok; }

private:
    SignalProcessing::VectorPath previous;
    bool ok;
};

double quantile(std::vector<double> values, double q)
{
    if (values.empty())
        return 0.0;
    const size_t at = static_cast<size_t>(q * static_cast<double>(values.size() - 1) + 0.5);
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(at), values.end());
    return values[at];
}

// The rounds of the two share benchmarks: spectrum computes one analyser
// spectrum.
template <typename Spectrum>
void shareOfBare(benchmark::State& state, int n, Spectrum spectrum)
{
    BareTransform bare(n);
    const int batch = std::max(1, (1 << 16) / n);
    auto timeBatch = [batch](auto&& one) {
        const auto begin = Clock::now();
        for (int i = 0; i < batch; ++i)
            one();
        return std::chrono::duration<double>(Clock::now() - begin).count();
    };
    std::vector<double> shares;
    for (auto _ : state) {
        double analyserSeconds = timeBatch(spectrum);
        double bareSeconds = timeBatch([&] { bare.run(); });
        bareSeconds += timeBatch([&] { bare.run(); });
        analyserSeconds += timeBatch(spectrum);
        shares.push_back(bareSeconds / analyserSeconds);
    }
    state.counters["share"] = quantile(shares, 0.5);
    state.counters["shareQ1"] = quantile(shares, 0.25);
    state.counters["shareQ3"] = quantile(shares, 0.75);
}

SignalProcessing::VectorPath pathOf(int64_t code)
{
    switch (code) {
    case 0:
        return SignalProcessing::VectorPath::Baseline;
    case 1:
        return SignalProcessing::VectorPath::Avx2Fma;
    default:
        return SignalProcessing::VectorPath::Avx512;
    }
}

void BM_AnalyzerShareOfBare(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    PathChoice path(pathOf(state.range(1)));
    if (!path.isAvailable()) {
        state.SkipWithError("the processor lacks this vector path");
        return;
    }
    FrequencyAnalyzer analyzer;
    analyzer.init(44100, n, n, FrequencyAnalyzer::Hann, -60.0);
    const std::vector<float> block = testBlock(n);
    std::vector<float> spectrum(static_cast<size_t>(analyzer.getBinCount()));
    shareOfBare(state, n, [&] {
        analyzer.computeSpectrumDb(block.data(), spectrum.data());
        benchmark::DoNotOptimize(spectrum.data());
        benchmark::ClobberMemory();
    });
}

void BM_AnalyzerShownBinsShareOfBare(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    FrequencyAnalyzer analyzer;
    analyzer.init(44100, n, n, FrequencyAnalyzer::Hann, -60.0);
    const std::vector<float> block = testBlock(n);
    std::vector<float> spectrum(static_cast<size_t>(analyzer.getBinCount()));
    const int shown = analyzer.getBinCount() / 4;
    shareOfBare(state, n, [&] {
        analyzer.computeSpectrumDb(block.data(), spectrum.data(), 0, shown);
        benchmark::DoNotOptimize(spectrum.data());
        benchmark::ClobberMemory();
    });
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
    BareTransform bare(static_cast<int>(state.range(0)));
    for (auto _ : state)
        bare.run();
    state.SetItemsProcessed(state.iterations());
}

}  // namespace

BENCHMARK(BM_AnalyzerShareOfBare)->ArgsProduct({{1024, 4096, 16384}, {0, 1, 2}})->MinTime(0.5);
BENCHMARK(BM_AnalyzerShownBinsShareOfBare)->Arg(1024)->Arg(4096)->Arg(16384)->MinTime(0.5);
BENCHMARK(BM_BareFftwExecute)->Arg(1024)->Arg(4096)->Arg(16384);
BENCHMARK(BM_AnalyzerSpectrumDb)->Arg(1024)->Arg(4096)->Arg(16384);
