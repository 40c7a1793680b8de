// Timings of the audio store against bare libsndfile passes over the same
// data, measured back to back in one run (medians of several rounds) so that
// the ratios do not depend on the machine. Prints one line per figure with
// its target; exits 0 whatever the figures.
#include "Audio/FileManager.h"
#include "Audio/PeakPyramid.h"
#include "Audio/SegmentTable.h"
#include "Audio/DataCommands.h"
#include "Devices/DeviceOptionsManager.h"
#include "TimingSupport.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <sndfile.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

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

}  // namespace

using namespace TimingSupport;

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    QTemporaryDir folder;
    DeviceOptionsManager deviceOptions;
    const int rate = 44100;

    // 1. Opening a file and building its peak pyramid, against one bare
    // float pass over the same file, mono and stereo, 1, 10 and 60 minutes.
    // The store and its temp folder are made once, as a session makes them
    // before it opens anything; each round opens the file into it again.
    FileManager opener(&deviceOptions, nullptr);
    opener.createTempFolder(folder.path() + "/store/");
    for (const int channels : {1, 2}) {
        for (const int minutes : {1, 10, 60}) {
            const QString path = folder.path() + QStringLiteral("/open-%1-%2.wav").arg(channels).arg(minutes);
            if (!writeWav(path, minutes * 60 * rate, channels, rate)) {
                std::printf("cannot write the test file\n");
                return 1;
            }
            bareFloatPass(path);   // into the page cache before either is timed
            const int rounds = minutes == 60 ? 5 : (minutes == 10 ? 9 : 21);
            const PairedTiming timing = pairedMedians(
                rounds,
                [&] {
                    opener.openFile(path, false, nullptr, nullptr, nullptr);
                    PeakPyramid peaks(&opener);
                    peaks.build(nullptr);
                },
                [&] { bareFloatPass(path); });
            char what[96];
            std::snprintf(what, sizeof what, "open + peak pyramid vs bare pass, %2d min %s 16-bit", minutes,
                          channels == 1 ? "mono  " : "stereo");
            report(what, timing, 1.3);
            opener.closeAll();
            QFile::remove(path);
        }
    }

    // 2. Reading the whole time line after 1,000 random edits.
    {
        const QString tenMinutes = writeTenMinuteFixture(folder.path(), rate);
        if (tenMinutes.isEmpty())
            return 1;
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
