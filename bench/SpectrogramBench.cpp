// Spectrogram columns per second: full passes of FreqViewModelSpectrogram::
// update over 1000 columns (sample reads, window, FFT, power, mapping onto
// the frequency axis, logarithm and the column bookkeeping) against a bare
// fftwf_execute_dft_r2c loop over the same samples, transform sizes 2048,
// 4096, 8192 and 32768. BM_SpectrogramShareOfBare alternates a full pass and
// the bare loop within one benchmark and reports the model's column rate as
// a share of the bare rate ("share"; the target is at least 0.7).
// BM_SpectrogramThroughStoreShareOfBare does the same with the model reading
// the samples as a 16-bit mono WAV through the audio store, transform sizes
// 2048 and 4096 (target at least 0.75).
#include "Analysis/FrequencyAnalyzer.h"
#include "Analysis/LinLogConverter.h"
#include "Analysis/SpectrogramModel.h"
#include "Audio/DataSources.h"
#include "Audio/FileManager.h"
#include "Analysis/FreqViewModelInput.h"
#include "Devices/DeviceOptionsManager.h"
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <fftw3.h>
#include <sndfile.h>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr int32_t kRate = 44100;
constexpr int32_t kColumns = 1000;
constexpr int32_t kPixels = 512;

// The samples live in one FFTW-aligned array, read by the model through its
// data source and transformed in place of it by the bare loop.
class AlignedSource : public WaveViewModelDataSource
{
public:
    explicit AlignedSource(int64_t frames) : count(frames)
    {
        samples = fftwf_alloc_real(static_cast<size_t>(frames));
        for (int64_t i = 0; i < frames; ++i)
            samples[i] = static_cast<float>(0.4 * std::sin(0.0123 * i) + 0.2 * std::cos(0.31 * i) +
                                            0.1 * std::sin(0.0007 * i * (1.0 + i * 1e-7)));
    }
    ~AlignedSource() override { fftwf_free(samples); }
    AlignedSource(const AlignedSource&) = delete;
    AlignedSource& operator=(const AlignedSource&) = delete;

    int32_t getNumFrames() override { return static_cast<int32_t>(count); }
    int32_t getNumChannels() override { return 1; }
    int32_t getChannelSelection() override { return 0; }
    int32_t getSampleRate() override { return kRate; }
    void readFloatFrames(float* out, int32_t start, int32_t n, bool, bool) override
    {
        int32_t i = 0;
        for (; i < n && start + i < 0; ++i)
            out[i] = 0.0f;
        const int64_t inside = std::max<int64_t>(0, std::min<int64_t>(n - i, count - (start + i)));
        std::memcpy(out + i, samples + start + i, static_cast<size_t>(inside) * sizeof(float));
        for (i += static_cast<int32_t>(inside); i < n; ++i)
            out[i] = 0.0f;
    }

    float* samples;
    int64_t count;
};

// The samples of source as a 16-bit mono WAV opened in an audio store; the
// source then holds what the store reads back, so that the bare loop
// transforms the very samples the model gets.
struct StoreCopy
{
    explicit StoreCopy(AlignedSource& source)
    {
        const QString path = folder.path() + QStringLiteral("/columns.wav");
        SF_INFO info = {};
        info.samplerate = kRate;
        info.channels = 1;
        info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
        SNDFILE* file = sf_open(QFile::encodeName(path).constData(), SFM_WRITE, &info);
        if (file) {
            sf_writef_float(file, source.samples, source.count);
            sf_close(file);
        }
        store = std::make_unique<FileManager>(&deviceOptions, nullptr);
        store->createTempFolder(folder.path() + QStringLiteral("/store/"));
        opened = store->openFile(path, false, nullptr, nullptr, nullptr);
        store->readFloatFrames(source.samples, 0, static_cast<int32_t>(source.count), true, false);
    }

    QTemporaryDir folder;
    DeviceOptionsManager deviceOptions;
    std::unique_ptr<FileManager> store;
    bool opened = false;
};

struct Setup
{
    explicit Setup(int32_t points, bool throughStore = false)
        : points(points), hop(points / 2), source(int64_t(hop) * kColumns + points), model(&source, &analyzer)
    {
        if (throughStore) {
            storeCopy = std::make_unique<StoreCopy>(source);
            model.setDataSource(storeCopy->store.get());
        }
        analyzer.init(kRate, points, points, FrequencyAnalyzer::Hann, -60.0);
        LinLogConverter axis;
        axis.setScaleMode(LinLogConverter::Logarithmic, false);
        axis.setRange(50.0, 10000.0, false);
        axis.setPixelExtent(kPixels);
        FrequencyViewSettings settings;
        settings.columnCapacity = kColumns;
        settings.pixelCount = kPixels;
        settings.binCount = points / 2;
        settings.rate = kRate;
        settings.axis = axis;
        model.setSettings(settings, true);

        input.width = kColumns;
        input.columnCount = kColumns;
        input.windowSize = points;
        input.binCount = points / 2;
        input.hopSize = hop;
        input.totalFrames = model.getDataSource()->getNumFrames();
        input.fileColumns = FrameRange(0, kColumns + 1);
        input.requestedColumns = FrameRange(0, kColumns);
        input.visibleColumns = input.requestedColumns;
        input.intensityTop = 0.0;
        input.intensityRange = 100.0;

        bins = fftwf_alloc_complex(static_cast<size_t>(points / 2 + 1));
        plan = fftwf_plan_dft_r2c_1d(points, source.samples, bins, FFTW_ESTIMATE | FFTW_PRESERVE_INPUT);
    }
    ~Setup()
    {
        fftwf_destroy_plan(plan);
        fftwf_free(bins);
    }
    Setup(const Setup&) = delete;
    Setup& operator=(const Setup&) = delete;

    // One complete pass over every column, the view taking the batch.
    void fullPass()
    {
        input.updateLevel = 0;
        input.settingsChanged = first;
        input.columnsInvalid = true;
        first = false;
        model.update(input, true);
        input.clearPendingChanges();
        model.publish();
        ColumnTripleBuffer& buffer = model.getBuffer();
        benchmark::DoNotOptimize(buffer.front().columnPointer(kColumns / 2));
        buffer.consumeFront();
    }

    // The bare transforms of the same columns' samples.
    void bareLoop()
    {
        for (int32_t c = 0; c < kColumns; ++c)
            fftwf_execute_dft_r2c(plan, source.samples + int64_t(c) * hop, bins);
        benchmark::DoNotOptimize(bins);
        benchmark::ClobberMemory();
    }

    int32_t points;
    int32_t hop;
    AlignedSource source;
    std::unique_ptr<StoreCopy> storeCopy;
    FrequencyAnalyzer analyzer;
    FreqViewModelSpectrogram model;
    FreqViewModelInput input;
    fftwf_complex* bins = nullptr;
    fftwf_plan plan = nullptr;
    bool first = true;
};

void BM_SpectrogramFullPass(benchmark::State& state)
{
    Setup setup(static_cast<int32_t>(state.range(0)));
    for (auto _ : state)
        setup.fullPass();
    state.SetItemsProcessed(state.iterations() * kColumns);
}

void BM_BareR2cColumns(benchmark::State& state)
{
    Setup setup(static_cast<int32_t>(state.range(0)));
    for (auto _ : state)
        setup.bareLoop();
    state.SetItemsProcessed(state.iterations() * kColumns);
}

void measureShareOfBare(benchmark::State& state, bool throughStore)
{
    Setup setup(static_cast<int32_t>(state.range(0)), throughStore);
    if (throughStore && !setup.storeCopy->opened) {
        state.SkipWithError("the store could not open its file");
        return;
    }
    using Clock = std::chrono::steady_clock;
    Clock::duration modelTime{}, bareTime{};
    setup.fullPass();   // the first pass sizes the buffers
    for (auto _ : state) {
        const auto t0 = Clock::now();
        setup.fullPass();
        const auto t1 = Clock::now();
        setup.bareLoop();
        modelTime += t1 - t0;
        bareTime += Clock::now() - t1;
    }
    const double modelSeconds = std::chrono::duration<double>(modelTime).count();
    const double bareSeconds = std::chrono::duration<double>(bareTime).count();
    const double columns = static_cast<double>(state.iterations()) * kColumns;
    state.counters["share"] = bareSeconds / modelSeconds;
    state.counters["columns/s"] = columns / modelSeconds;
    state.counters["bare columns/s"] = columns / bareSeconds;
}

void BM_SpectrogramShareOfBare(benchmark::State& state)
{
    measureShareOfBare(state, false);
}

void BM_SpectrogramThroughStoreShareOfBare(benchmark::State& state)
{
    measureShareOfBare(state, true);
}

}  // namespace

BENCHMARK(BM_SpectrogramShareOfBare)->Arg(2048)->Arg(4096)->Arg(8192)->Arg(32768)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SpectrogramThroughStoreShareOfBare)->Arg(2048)->Arg(4096)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SpectrogramFullPass)->Arg(2048)->Arg(8192)->Arg(32768)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareR2cColumns)->Arg(2048)->Arg(8192)->Arg(32768)->Unit(benchmark::kMillisecond);
