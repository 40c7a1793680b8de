// Saving a 10-minute stereo session after 100 edits against copying the
// same number of frames with a bare libsndfile read/write loop, measured in
// one run so that the ratio does not depend on the machine. Prints the
// figures with their target; exits 0 whatever they are.
#include "Audio/FileManager.h"
#include "Audio/SegmentTable.h"
#include "Devices/DeviceOptionsManager.h"
#include "TimingSupport.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <sndfile.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {

// Copies frames frames of source into a new file in 100,000-frame chunks.
// With sync the data is flushed to the disk before the file is closed, as a
// save does.
void bareCopy(const QString& source, const QString& target, int64_t frames, bool sync)
{
    SF_INFO info = {};
    SNDFILE* in = sf_open(QFile::encodeName(source).constData(), SFM_READ, &info);
    SF_INFO outInfo = info;
    SNDFILE* out = sf_open(QFile::encodeName(target).constData(), SFM_WRITE, &outInfo);
    std::vector<short> buffer(100000 * info.channels);
    while (frames > 0) {
        const sf_count_t chunk = std::min<int64_t>(frames, 100000);
        sf_count_t got = sf_readf_short(in, buffer.data(), chunk);
        if (got <= 0) {
            sf_seek(in, 0, SEEK_SET);
            continue;
        }
        sf_writef_short(out, buffer.data(), got);
        frames -= got;
    }
    if (sync)
        sf_write_sync(out);
    sf_close(in);
    sf_close(out);
}

}  // namespace

using namespace TimingSupport;

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    QTemporaryDir folder;
    DeviceOptionsManager deviceOptions;
    const int rate = 44100;
    const QString original = writeTenMinuteFixture(folder.path(), rate);
    if (original.isEmpty())
        return 1;

    double best = 1e300;
    double bestBare = 1e300;
    double bestSynced = 1e300;
    int64_t copied = 0;
    for (int round = 0; round < 3; ++round) {
        FileManager store(&deviceOptions, nullptr);
        store.createTempFolder(folder.path() + "/store/");
        if (!store.openFile(original, false, nullptr, nullptr, nullptr)) {
            std::printf("cannot open the test file\n");
            return 1;
        }
        randomEdits(*store.getSegmentTable(), 100, 11 + round);
        const QString target = folder.filePath("saved.wav");
        QFile::remove(target);
        const auto begin = std::chrono::steady_clock::now();
        const bool saved = store.saveFile(target, nullptr, nullptr, nullptr);
        const double elapsed = secondsSince(begin);
        if (!saved) {
            std::printf("the save failed\n");
            return 1;
        }
        best = std::min(best, elapsed);
        copied = store.getNumFrames();

        const QString bareTarget = folder.filePath("bare.wav");
        const auto bareBegin = std::chrono::steady_clock::now();
        bareCopy(original, bareTarget, copied, false);
        bestBare = std::min(bestBare, secondsSince(bareBegin));
        QFile::remove(bareTarget);
        const auto syncedBegin = std::chrono::steady_clock::now();
        bareCopy(original, bareTarget, copied, true);
        bestSynced = std::min(bestSynced, secondsSince(syncedBegin));
        QFile::remove(bareTarget);
    }
    report("save after 100 edits, 10 min stereo 16-bit", best, bestBare, 1.5);
    // A save flushes its file to the disk (the header update syncs); the
    // same loop with one sync at its end is the like-for-like figure.
    report("the same against the bare loop with a final sync", best, bestSynced, 1.5);
    std::printf("frames copied per run: %lld\n", static_cast<long long>(copied));
    return 0;
}
