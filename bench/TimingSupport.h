#pragma once
// Pieces shared by the timed programs: best-of timings, the figure lines,
// a generated WAV fixture and random edits of a time line.
#include "Audio/SegmentTable.h"

#include <QFile>
#include <QString>
#include <sndfile.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <random>
#include <vector>

namespace TimingSupport {

// Seconds from begin until now.
inline double secondsSince(const std::chrono::steady_clock::time_point& begin)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
}

// The shortest of repetitions runs of work, in seconds.
inline double bestSeconds(int repetitions, const std::function<void()>& work)
{
    double best = 1e300;
    for (int i = 0; i < repetitions; ++i) {
        const auto begin = std::chrono::steady_clock::now();
        work();
        best = std::min(best, secondsSince(begin));
    }
    return best;
}

// The same for work that can fail: ok turns false once a run answers false.
inline double bestSeconds(int repetitions, const std::function<bool()>& work, bool& ok)
{
    return bestSeconds(repetitions, [&] { ok = work() && ok; });
}

// Median of the values (the mean of the middle two for an even count).
inline double median(std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : 0.5 * (values[middle - 1] + values[middle]);
}

// The median and the range of a set of timings (all 0 for none).
struct Figures
{
    double median = 0.0;
    double low = 0.0;
    double high = 0.0;
};

inline Figures figuresOf(std::vector<double> values)
{
    if (values.empty())
        return Figures{};
    const auto [low, high] = std::minmax_element(values.begin(), values.end());
    return Figures{median(values), *low, *high};
}

// Medians of rounds of measured work and its baseline, run back to back in
// every round (baseline first), so that a noisy neighbour slows both alike.
// ratio is the median of the rounds' own ratios.
struct PairedTiming
{
    double measured = 0.0;
    double baseline = 0.0;
    double ratio = 0.0;
};

// The medians and ranges of the same rounds.
struct PairedFigures
{
    Figures measured;
    Figures baseline;
    Figures ratio;
};

inline PairedFigures pairedFigures(int rounds, const std::function<void()>& measuredWork,
                                   const std::function<void()>& baselineWork)
{
    std::vector<double> measured, baseline, ratios;
    for (int i = 0; i < rounds; ++i) {
        auto begin = std::chrono::steady_clock::now();
        baselineWork();
        const double b = secondsSince(begin);
        begin = std::chrono::steady_clock::now();
        measuredWork();
        const double m = secondsSince(begin);
        baseline.push_back(b);
        measured.push_back(m);
        ratios.push_back(m / b);
    }
    return PairedFigures{figuresOf(measured), figuresOf(baseline), figuresOf(ratios)};
}

inline PairedTiming pairedMedians(int rounds, const std::function<void()>& measuredWork,
                                  const std::function<void()>& baselineWork)
{
    const PairedFigures figures = pairedFigures(rounds, measuredWork, baselineWork);
    return PairedTiming{figures.measured.median, figures.baseline.median, figures.ratio.median};
}

// One figure line: the measured time next to its baseline, the ratio and
// whether it keeps to the target. The times take width characters with
// decimals places.
inline void reportRatio(const char* what, double measured, double baseline, double ratio, double target,
                        int width = 11, int decimals = 6)
{
    std::printf("%-58s %*.*f s vs %*.*f s  ratio %.2f (target <= %.1f) %s\n", what, width, decimals, measured, width,
                decimals, baseline, ratio, target, ratio <= target ? "ok" : "OVER TARGET");
}

inline void report(const char* what, double measured, double baseline, double target, int width = 11,
                   int decimals = 6)
{
    reportRatio(what, measured, baseline, measured / baseline, target, width, decimals);
}

inline void report(const char* what, const PairedTiming& timing, double target)
{
    reportRatio(what, timing.measured, timing.baseline, timing.ratio, target);
}

// A 16-bit WAV of frames frames of quiet noise, the same for every run.
inline bool writeWav(const QString& path, int32_t frames, int channels, int rate)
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

// The fixture of the store timings: "ten-minutes.wav" in folder, ten
// minutes of stereo at rate. Empty, with a message, when it cannot be
// written.
inline QString writeTenMinuteFixture(const QString& folder, int rate)
{
    const QString path = folder + QStringLiteral("/ten-minutes.wav");
    if (writeWav(path, 10 * 60 * rate, 2, rate))
        return path;
    std::printf("cannot write the test file\n");
    return QString();
}

// count random cuts of up to a second, each moved elsewhere: the length
// stays, the segments multiply.
inline void randomEdits(SegmentTable& table, int count, uint32_t seed)
{
    std::mt19937 generator(seed);
    SegmentList& list = table.mainList;
    for (int i = 0; i < count; ++i) {
        const int32_t length = 1 + static_cast<int32_t>(generator() % 44100);
        const int32_t start = static_cast<int32_t>(generator() % (list.total - length));
        SegmentList kept;
        list.cutRange(FrameRange(start, start + length), &kept, true);
        const int32_t position = static_cast<int32_t>(generator() % (list.total + 1));
        kept.moveTo(position);
        list.insertList(kept, FrameRange(position, position + length), true);
    }
}

}  // namespace TimingSupport
