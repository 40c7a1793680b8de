// Timings of the audio store against bare libsndfile passes over the same
// data, measured in one run so that the ratios do not depend on the machine.
// Prints one line per figure with its target; exits 0 whatever the figures.
#include "Audio/FileManager.h"
#include "Audio/PeakPyramid.h"
#include "Audio/SegmentTable.h"
#include "Commands/DataCommands.h"
#include "Devices/DeviceOptionsManager.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <sndfile.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <random>
#include <vector>

namespace {

double bestSeconds(int repetitions, const std::function<void()>& work)
{
    double best = 1e300;
    for (int i = 0; i < repetitions; ++i) {
        const auto begin = std::chrono::steady_clock::now();
        work();
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - begin;
        best = std::min(best, elapsed.count());
    }
    return best;
}

void report(const char* what, double measured, double baseline, double target)
{
    const double ratio = measured / baseline;
    std::printf("%-58s %11.6f s vs %11.6f s  ratio %.2f (target <= %.1f) %s\n", what, measured, baseline, ratio,
                target, ratio <= target ? "ok" : "OVER TARGET");
}

bool writeWav(const QString& path, int32_t frames, int channels, int rate)
{
    SF_INFO info = {};
    info.samplerate = rate;
    info.channels = channels;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(QFile::encodeName(path).constData(), SFM_WRITE, &info);
    if (!file)
        return false;
    std::vector<short> block(65536 * channels);
    std::mt19937 generator(7);
    for (int32_t done = 0; done < frames;) {
        const int32_t n = std::min<int32_t>(65536, frames - done);
        for (int32_t i = 0; i < n * channels; ++i)
            block[i] = static_cast<short>(generator() & 0x3FFF) - 0x2000;
        sf_writef_short(file, block.data(), n);
        done += n;
    }
    return sf_close(file) == 0;
}

void bareFloatPass(const QString& path)
{
    SF_INFO info = {};
    SNDFILE* file = sf_open(QFile::encodeName(path).constData(), SFM_READ, &info);
    std::vector<float> buffer(4096 * info.channels);
    volatile float sink = 0;
    while (sf_readf_float(file, buffer.data(), 4096) > 0)
        sink = sink + buffer[0];
    sf_close(file);
}

void readWholeTimeLine(FileManager& store)
{
    const int32_t total = store.getNumFrames();
    const int channels = store.getNumChannels();
    std::vector<float> buffer(4096 * channels);
    volatile float sink = 0;
    for (int32_t frame = 0; frame < total; frame += 4096) {
        store.readFloatFrames(buffer.data(), frame, std::min(4096, total - frame), false, false);
        sink = sink + buffer[0];
    }
}

// A random cut of up to a second moved elsewhere: the length stays, the
// segment count grows.
void randomEdits(SegmentTable& table, int count, uint32_t seed)
{
    std::mt19937 generator(seed);
    SegmentList& list = table.mainList;
    for (int i = 0; i < count; ++i) {
        const int32_t total = list.total;
        const int32_t length = 1 + static_cast<int32_t>(generator() % 44100);
        const int32_t start = static_cast<int32_t>(generator() % (total - length));
        SegmentList kept;
        list.cutRange(FrameRange(start, start + length), &kept, true);
        const int32_t position = static_cast<int32_t>(generator() % (list.total + 1));
        kept.moveTo(position);
        list.insertList(kept, FrameRange(position, position + length), true);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    QTemporaryDir folder;
    DeviceOptionsManager deviceOptions;
    const int rate = 44100;

    // 1. Opening a 10-minute stereo file and building its peak pyramid.
    const QString tenMinutes = folder.filePath("ten-minutes.wav");
    if (!writeWav(tenMinutes, 10 * 60 * rate, 2, rate)) {
        std::printf("cannot write the test file\n");
        return 1;
    }
    const double bare = bestSeconds(3, [&] { bareFloatPass(tenMinutes); });
    const double store = bestSeconds(3, [&] {
        FileManager manager(&deviceOptions, nullptr);
        manager.createTempFolder(folder.path() + "/store/");
        manager.openFile(tenMinutes, false, nullptr, nullptr, nullptr);
        PeakPyramid peaks(&manager);
        peaks.build(nullptr);
    });
    report("open + peak pyramid, 10 min stereo 16-bit", store, bare, 1.5);

    // 2. Reading the whole time line after 1,000 random edits.
    {
        FileManager single(&deviceOptions, nullptr);
        single.createTempFolder(folder.path() + "/single/");
        single.openFile(tenMinutes, false, nullptr, nullptr, nullptr);
        FileManager edited(&deviceOptions, nullptr);
        edited.createTempFolder(folder.path() + "/edited/");
        edited.openFile(tenMinutes, false, nullptr, nullptr, nullptr);
        randomEdits(*edited.getSegmentTable(), 1000, 11);
        const double one = bestSeconds(3, [&] { readWholeTimeLine(single); });
        const double many = bestSeconds(3, [&] { readWholeTimeLine(edited); });
        std::printf("(time line after edits: %zu segments)\n", edited.getSegmentTable()->mainList.entries.size());
        report("readFloatFrames of the time line, 1,000 edits vs 1 segment", many, one, 1.3);
    }

    // 3. One cut and paste on a 1-hour against a 1-minute time line, both
    // with the same number of segments.
    {
        auto editCost = [&](int32_t frames) {
            FileManager manager(&deviceOptions, nullptr);
            SegmentTable& table = *manager.getSegmentTable();
            table.resetToSource(0, frames);
            randomEdits(table, 200, 5);
            return bestSeconds(200, [&] {
                const int32_t length = 4410;
                const int32_t start = table.mainList.total / 3;
                auto cut = std::make_unique<FileManagerCommands::DataDeleteCommand>(&table, start, start + length);
                cut->execute();
                auto paste = std::make_unique<FileManagerCommands::DataPasteIntoCommand>(
                    &table, start / 2, start + length, *cut->segmentList);
                paste->execute();
                paste->undo();
                cut->undo();
                // The table stands on no files: nothing to compact.
                table.closing = true;
                paste.reset();
                cut.reset();
                table.closing = false;
            });
        };
        const double minute = editCost(60 * rate);
        const double hour = editCost(60 * 60 * rate);
        report("cut + paste, 1 hour vs 1 minute time line", hour, minute, 1.2);
    }
    return 0;
}
