// The cost of session playback through the fade controller against the bare
// store read it wraps, in 512-frame stereo blocks of a float file at
// 44.1 kHz, measured in the same run. BM_FadeShareOfBare alternates three
// loops in batches: bare renderPlayback, FadeController::pull in steady
// playback (no fade running) and FadeController::pull with a fade in every
// block (a seek whenever the previous one has faded in). It reports the
// nanoseconds per block of each, the ratios to the bare read (targets 1.3
// steady, 2.0 in fades) and the heap allocations per block of the two
// controller loops (target 0), counted by the replaced operator new of
// AllocationCounter.h.
#include "AllocationCounter.h"
#include "Audio/FileManager.h"
#include "Devices/DeviceOptionsManager.h"
#include "Devices/FadeController.h"
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sndfile.h>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int32_t rate = 44100;
constexpr int32_t blockFrames = 512;
constexpr int32_t fileFrames = rate * 20;
constexpr int32_t fadeFrames = 441;   // 10 ms

// A session store over a generated 20 s stereo float file.
struct Store
{
    Store()
    {
        const QString path = dir.path() + QStringLiteral("/bench.wav");
        SF_INFO info = {};
        info.samplerate = rate;
        info.channels = 2;
        info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
        SNDFILE* file = sf_open(path.toUtf8().constData(), SFM_WRITE, &info);
        std::vector<float> block(2 * 4410);
        for (int32_t done = 0; file && done < fileFrames; done += 4410) {
            for (int32_t i = 0; i < 4410; ++i) {
                const double t = static_cast<double>(done + i) / rate;
                block[static_cast<size_t>(2 * i)] = static_cast<float>(0.5 * std::sin(2.0 * M_PI * 220.0 * t));
                block[static_cast<size_t>(2 * i + 1)] = static_cast<float>(0.25 * std::sin(2.0 * M_PI * 330.0 * t));
            }
            sf_writef_float(file, block.data(), 4410);
        }
        if (file)
            sf_close(file);
        devices.inputSamplingRate2 = rate;
        store = std::make_unique<FileManager>(&devices, nullptr);
        store->createTempFolder(dir.path() + QStringLiteral("/temp/"));
        ok = file && store->openFile(path, false, nullptr, nullptr, nullptr);
        // Playback reads through handles of its own.
        if (ok)
            store->syncFiles(true);
        ok = ok && store->preparePlayback() && store->getNumFrames() == fileFrames;
        // The read must deliver the file, not the silence of a closed handle.
        std::vector<float> probe(2 * 10);
        int32_t position = 4410;
        ok = ok && store->renderPlayback(probe.data(), 20, position) && position == 4420 && probe[2 * 5] != 0.0f;
    }

    QTemporaryDir dir;
    DeviceOptionsManager devices;
    std::unique_ptr<FileManager> store;
    bool ok = false;
};

struct Controller
{
    explicit Controller(FileManager& store)
    {
        PlaybackFormat format;
        format.set(2, rate, 32, true);
        controller.configureFormat(format, 100, 0);
        controller.setLength(store.getNumFrames());
        controller.setFadeLength(fadeFrames, false);
        controller.setSource(&store);
        controller.setSessionId(1);
        controller.start(true);
    }
    FadeController controller;
};

double nanosecondsSince(const std::chrono::steady_clock::time_point& begin)
{
    return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - begin).count();
}

void BM_FadeShareOfBare(benchmark::State& state)
{
    Store store;
    if (!store.ok) {
        state.SkipWithError("could not open the generated sound file");
        return;
    }
    std::vector<float> buffer(2 * blockFrames);
    Controller steady(*store.store);
    Controller fading(*store.store);
    int32_t barePosition = 0;
    int32_t nextSeek = 1000;
    constexpr int batch = 64;

    // One round of each loop first, so that the store's scratch buffers and
    // the file handles are warm before anything is counted.
    for (int i = 0; i < batch; ++i) {
        store.store->renderPlayback(buffer.data(), 2 * blockFrames, barePosition);
        steady.controller.pull(buffer.data(), 2 * blockFrames, blockFrames);
        fading.controller.pull(buffer.data(), 2 * blockFrames, blockFrames);
    }

    double bareNs = 0.0;
    double steadyNs = 0.0;
    double fadeNs = 0.0;
    long long steadyAllocations = 0;
    long long fadeAllocations = 0;
    long long blocks = 0;
    for (auto _ : state) {
        auto begin = std::chrono::steady_clock::now();
        for (int i = 0; i < batch; ++i) {
            if (!store.store->renderPlayback(buffer.data(), 2 * blockFrames, barePosition))
                barePosition = 0;
            benchmark::DoNotOptimize(buffer.data());
        }
        bareNs += nanosecondsSince(begin);

        long long before = AllocationCounter::count();
        begin = std::chrono::steady_clock::now();
        for (int i = 0; i < batch; ++i) {
            if (!steady.controller.pull(buffer.data(), 2 * blockFrames, blockFrames))
                steady.controller.start(true);
            benchmark::DoNotOptimize(buffer.data());
        }
        steadyNs += nanosecondsSince(begin);
        steadyAllocations += AllocationCounter::count() - before;

        before = AllocationCounter::count();
        begin = std::chrono::steady_clock::now();
        for (int i = 0; i < batch; ++i) {
            // A new seek as soon as the last one has faded in: every block
            // runs a fade-out or a fade-in.
            if (fading.controller.getJobCount() == 0) {
                fading.controller.seek(nextSeek, 1);
                nextSeek = (nextSeek + 7919 * 13) % (fileFrames - 4 * blockFrames);
            }
            fading.controller.pull(buffer.data(), 2 * blockFrames, blockFrames);
            benchmark::DoNotOptimize(buffer.data());
        }
        fadeNs += nanosecondsSince(begin);
        fadeAllocations += AllocationCounter::count() - before;
        blocks += batch;
    }
    const double perBare = bareNs / static_cast<double>(blocks);
    const double perSteady = steadyNs / static_cast<double>(blocks);
    const double perFade = fadeNs / static_cast<double>(blocks);
    state.counters["bareNsPerBlock"] = perBare;
    state.counters["steadyNsPerBlock"] = perSteady;
    state.counters["fadeNsPerBlock"] = perFade;
    state.counters["steadyRatio"] = perSteady / perBare;
    state.counters["fadeRatio"] = perFade / perBare;
    state.counters["steadyAllocsPerBlock"] = static_cast<double>(steadyAllocations) / static_cast<double>(blocks);
    state.counters["fadeAllocsPerBlock"] = static_cast<double>(fadeAllocations) / static_cast<double>(blocks);
    const bool within = perSteady / perBare <= 1.3 && perFade / perBare <= 2.0 && steadyAllocations == 0 &&
                        fadeAllocations == 0;
    state.SetLabel(within ? "within targets (<= 1.3x steady, <= 2x in fades, 0 allocations)"
                          : "OVER TARGET (<= 1.3x steady, <= 2x in fades, 0 allocations)");
    std::printf("per 512-frame block: bare %.0f ns, steady %.0f ns (%.2fx), in fades %.0f ns (%.2fx); "
                "allocations per block %.3f steady, %.3f in fades\n",
                perBare, perSteady, perSteady / perBare, perFade, perFade / perBare,
                static_cast<double>(steadyAllocations) / static_cast<double>(blocks),
                static_cast<double>(fadeAllocations) / static_cast<double>(blocks));
}
BENCHMARK(BM_FadeShareOfBare)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

}  // namespace
