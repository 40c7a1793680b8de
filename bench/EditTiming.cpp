// Edits on a real session (store, peak pyramid, commands, undo history) of
// 1, 10 and 60 minutes of mono 44.1 kHz 16-bit audio: a cut and a paste at a
// third of the file with both undos, and a crop with its undo. What an edit
// costs should depend on the edit, not on the length of the file, so the
// figures are the 60-minute times against the 1-minute ones, and the undo of
// a crop against the crop. Every step is timed on its own; the figures are
// medians of several rounds run back to back. Prints the figures with their
// targets; exits 0 whatever they are.
//
// For information, without a target: the same four steps each followed by
// an overview of the whole file (what a waveform view showing all of it asks
// for), and a full build of the pyramid. Removing or inserting a number of
// frames that is not a multiple of 256 changes every later block, so the
// first view of those blocks after such an edit reads them; undo and redo
// put back what was computed.
#include "Audio/Command.h"
#include "Audio/FileManager.h"
#include "Audio/PeakPyramid.h"
#include "Commands/AudioFileCommands.h"
#include "Devices/DeviceOptionsManager.h"
#include "Markers/FileMarker.h"
#include "Sessions/FileSessionImplementation.h"
#include "TimingSupport.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

using namespace FileManagerCommands;
using namespace TimingSupport;

namespace {

constexpr int rate = 44100;
constexpr int rounds = 7;
constexpr int maxRepetitions = 20;
// Neither the cut's start nor its length is a multiple of the pyramid's
// 256-frame blocks: the hard case, where every later block changes.
constexpr int32_t cutLength = rate + rate / 2 + 77;

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
}

double timed(const std::function<bool()>& step, bool& ok)
{
    const auto begin = std::chrono::steady_clock::now();
    ok = step() && ok;
    return secondsSince(begin);
}

// Medians of one file length, in seconds.
struct LengthMedians
{
    double cut = 0;
    double paste = 0;
    double undoPaste = 0;
    double undoCut = 0;
    double crop = 0;
    double undoCrop = 0;
    double viewed = 0;   // the four steps, each with an overview after it
    double build = 0;
    double cutPasteUndoUndo() const { return cut + paste + undoPaste + undoCut; }
};

// 1000 columns over the whole time line, as a view of all of it draws them.
bool overview(PeakPyramid& peaks)
{
    constexpr int32_t columns = 1000;
    static std::vector<WaveColumn> ring(columns);
    const int32_t width = peaks.getFrameCount() / columns + 1;
    return peaks.fillColumns(width, 0, columns, 0, ring.data(), WaveColumnRingPosition{columns, 0}) > 0;
}

// The session as the edit commands see it, over one document.
class EditSession
{
public:
    bool open(const QString& path, const QString& tempFolder)
    {
        store = std::make_unique<FileManager>(&devices, &history);
        store->createTempFolder(tempFolder);
        if (!store->openFile(path, true, nullptr, nullptr, nullptr))
            return false;
        session.fileManager = store.get();
        session.setSamplingRate(rate);
        peaks = std::make_unique<PeakPyramid>(store.get());
        if (!peaks->build(nullptr))
            return false;
        session.peakData = peaks.get();
        session.createWholeFileMarker();
        return true;
    }

    // The pyramid equals one built afresh over the time line: every level
    // and the largest amplitude.
    bool peaksAreFresh()
    {
        PeakPyramid fresh(store.get());
        if (!fresh.build(nullptr) || fresh.getFrameCount() != peaks->getFrameCount()
            || fresh.getMaxAmplitude() != peaks->getMaxAmplitude())
            return false;
        for (int k = 0; k < PeakPyramid::levelCount; ++k) {
            const PeakPyramid::Level& a = fresh.getLevel(k);
            const PeakPyramid::Level& b = peaks->getLevel(k);
            if (a.maxima != b.maxima || a.minima != b.minima || a.rms != b.rms)
                return false;
        }
        return true;
    }

    DeviceOptionsManager devices;
    CommandHistory history{20};
    FileMarkerIdCounters counters;
    FileSessionImplementation session{nullptr, &counters};
    std::unique_ptr<FileManager> store;
    std::unique_ptr<PeakPyramid> peaks;
};

// One file length: its session and the times of its steps.
struct Length
{
    int minutes = 0;
    EditSession s;
    int32_t frames = 0;
    int32_t at = 0;         // the cut and the paste, a third into the file
    int32_t keepStart = 0;  // the crop keeps the middle third
    int32_t keepEnd = 0;
    bool ok = true;
    std::vector<double> cut, paste, undoPaste, undoCut, crop, undoCrop, viewed, build;

    bool open(const QString& folder)
    {
        const QString path = folder + QStringLiteral("/%1-minutes.wav").arg(minutes);
        if (!writeWav(path, minutes * 60 * rate, 1, rate)) {
            std::printf("cannot write the %i-minute file\n", minutes);
            return false;
        }
        if (!s.open(path, folder + QStringLiteral("/store-%1/").arg(minutes))) {
            std::printf("cannot open the %i-minute file\n", minutes);
            return false;
        }
        frames = s.store->getNumFrames();
        at = frames / 3 + 13;
        keepStart = frames / 3 + 101;
        keepEnd = 2 * (frames / 3) + 7;
        return true;
    }

    // Each step is checked by the length it leaves, outside the timing.
    void expectLength(int32_t length) { ok = ok && s.store->getNumFrames() == length; }

    // The edits, repeated within the round while they are quick, so that a
    // step of microseconds is not timed just once.
    void editRound()
    {
        // The copy that the paste uses is made as the session makes it
        // before a cut; it is not part of the edit.
        AudioFileCopyCommand copy(&s.session, at, at + cutLength);
        copy.execute();
        const auto begin = std::chrono::steady_clock::now();
        for (int repetition = 0; repetition < maxRepetitions && (repetition == 0 || secondsSince(begin) < 0.05);
             ++repetition) {
            cut.push_back(timed(
                [&] { return s.history.execute(new AudioFileCutCommand(&s.session, at, at + cutLength), false); },
                ok));
            expectLength(frames - cutLength);
            paste.push_back(timed(
                [&] { return s.history.execute(new AudioFilePasteIntoCommand(&s.session, at, copy), false); }, ok));
            expectLength(frames);
            undoPaste.push_back(timed([&] { return s.history.undo(); }, ok));
            expectLength(frames - cutLength);
            undoCut.push_back(timed([&] { return s.history.undo(); }, ok));
            expectLength(frames);
            crop.push_back(timed(
                [&] {
                    return s.history.execute(new AudioFileCropToRangeCommand(&s.session, keepStart, keepEnd),
                                             false);
                },
                ok));
            expectLength(keepEnd - keepStart);
            undoCrop.push_back(timed([&] { return s.history.undo(); }, ok));
            expectLength(frames);
        }
        // Dropping the undone commands compacts their sources: not timed.
        s.history.clear();
    }

    // The four steps, each followed by an overview, and a full build.
    void viewedRound()
    {
        AudioFileCopyCommand copy(&s.session, at, at + cutLength);
        copy.execute();
        const auto begin = std::chrono::steady_clock::now();
        ok = s.history.execute(new AudioFileCutCommand(&s.session, at, at + cutLength), false) && ok;
        ok = overview(*s.peaks) && ok;
        ok = s.history.execute(new AudioFilePasteIntoCommand(&s.session, at, copy), false) && ok;
        ok = overview(*s.peaks) && ok;
        ok = s.history.undo() && overview(*s.peaks) && ok;
        ok = s.history.undo() && overview(*s.peaks) && ok;
        viewed.push_back(secondsSince(begin));
        expectLength(frames);
        s.history.clear();
        build.push_back(timed([&] { return s.peaks->build(nullptr); }, ok));
    }

    LengthMedians figures() const
    {
        LengthMedians f;
        f.cut = median(cut);
        f.paste = median(paste);
        f.undoPaste = median(undoPaste);
        f.undoCut = median(undoCut);
        f.crop = median(crop);
        f.undoCrop = median(undoCrop);
        f.viewed = median(viewed);
        f.build = median(build);
        return f;
    }
};

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    QTemporaryDir folder;
    const int minutes[] = {1, 10, 60};
    std::vector<std::unique_ptr<Length>> lengths;
    for (int m : minutes) {
        lengths.push_back(std::make_unique<Length>());
        lengths.back()->minutes = m;
        if (!lengths.back()->open(folder.path()))
            return 1;
    }
    // The lengths take turns round by round, so that the machine's mood
    // weighs on all of them alike.
    for (int round = 0; round < rounds; ++round)
        for (auto& length : lengths)
            length->editRound();
    for (int round = 0; round < 3; ++round)
        for (auto& length : lengths)
            length->viewedRound();

    LengthMedians figures[3];
    for (size_t i = 0; i < 3; ++i) {
        Length& length = *lengths[i];
        if (!length.ok) {
            std::printf("an edit of the %i-minute file failed\n", length.minutes);
            return 1;
        }
        const LengthMedians& f = figures[i] = length.figures();
        std::printf("%2i min: cut %.6f  paste %.6f  undo paste %.6f  undo cut %.6f  (sum %.6f)  crop %.6f  undo "
                    "crop %.6f s; peaks after the edits %s a fresh build\n",
                    length.minutes, f.cut, f.paste, f.undoPaste, f.undoCut, f.cutPasteUndoUndo(), f.crop,
                    f.undoCrop, length.s.peaksAreFresh() ? "equal" : "DIFFER FROM");
        std::printf("        the four steps with an overview after each %.6f s; a full build %.6f s\n", f.viewed,
                    f.build);
    }
    report("cut + paste + undo + undo, 60 min against 1 min", figures[2].cutPasteUndoUndo(),
           figures[0].cutPasteUndoUndo(), 1.2);
    report("cut + paste + undo + undo, 10 min against 1 min", figures[1].cutPasteUndoUndo(),
           figures[0].cutPasteUndoUndo(), 1.2);
    report("undo of a crop against the crop, 60 min", figures[2].undoCrop, figures[2].crop, 2.0);
    report("crop + undo, 60 min against 1 min", figures[2].crop + figures[2].undoCrop,
           figures[0].crop + figures[0].undoCrop, 1.2);
    std::printf("for information: the four steps with an overview after each, 60 min against 1 min: ratio %.1f; "
                "a full build of the pyramid: ratio %.1f\n",
                figures[2].viewed / figures[0].viewed, figures[2].build / figures[0].build);
    return 0;
}
