#include "Analysis/SpectrumPeaks.h"
#include "Analysis/FrequencyAnalyzer.h"
#include "Analysis/LinLogConverter.h"
#include "Analysis/FakeFrequencyAnalyzer.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace {

using FakeAnalyzer = FakeFrequencyAnalyzer;

const float nanValue = std::numeric_limits<float>::quiet_NaN();
const float infValue = std::numeric_limits<float>::infinity();

TEST(SpectrumPeaksTest, InterpolatePeak)
{
    const FakeAnalyzer analyzer(16, 10.0);
    struct Case
    {
        int bin;
        float below, centre, above;
        double frequency, level;
    };
    const Case cases[] = {
        {5, 0, 10, 0, 50.0, 10.0},              // symmetric: the bin itself
        {5, 0, 10, 5, 51.6667, 10.2083},        // pulled toward the louder side
        {5, 5, 10, 0, 48.3333, 10.2083},
        {5, 10, 10, 10, 50.0, 10.0},            // flat: b = 0
        {0, 0, 10, 5, 1e-12, 10.0},             // first bin: not refined
        {14, 0, 10, 5, 140.0, 10.0},            // last two bins: not refined
        {15, 0, 10, 5, 150.0, 10.0},
        {13, 0, 10, 5, 131.6667, 10.2083},      // the highest bin that is refined
    };
    for (const Case& c : cases) {
        std::vector<float> values(17, -100.0f);
        if (c.bin > 0) values[static_cast<size_t>(c.bin - 1)] = c.below;
        values[static_cast<size_t>(c.bin)] = c.centre;
        values[static_cast<size_t>(c.bin + 1)] = c.above;
        SpectralPeak peak;
        peak.peakBin = c.bin;
        interpolatePeak(values.data(), analyzer, peak);
        EXPECT_NEAR(peak.frequency, c.frequency, 1e-4) << c.bin;
        EXPECT_NEAR(peak.level, c.level, 1e-4) << c.bin;
    }
}

TEST(SpectrumPeaksTest, FindPeaks)
{
    const FakeAnalyzer analyzer(20, 2.0);  // bins at 0, 2, 4 ... Hz
    //                           0    1    2    3    4    5    6    7    8    9
    const std::vector<float> values{-90, -60, -20, -60, -90, -70, -30, -10, -40, -80,
                                    -80, -50, -50, -50, -80, -90, -70, -60, -30, -20};
    std::vector<SpectralPeak> peaks;
    findPeaks(values.data(), analyzer, 0, 20, -65.0, peaks);
    // Bin 2 (4 Hz) is dropped: 5 Hz or lower. The plateau 11..13 counts once,
    // at its last bin; the rise at the end stops at the range's last bin.
    ASSERT_EQ(peaks.size(), 3u);
    EXPECT_EQ(peaks[0].startBin, 5);
    EXPECT_EQ(peaks[0].peakBin, 7);
    EXPECT_EQ(peaks[0].endBin, 9);
    EXPECT_EQ(peaks[1].startBin, 10);
    EXPECT_EQ(peaks[1].peakBin, 13);
    EXPECT_EQ(peaks[1].endBin, 14);
    EXPECT_EQ(peaks[2].peakBin, 19);
    EXPECT_EQ(peaks[2].endBin, 19);
    EXPECT_NEAR(peaks[0].frequency, 2.0 * (7 + (-30.0 + 40.0) / (2 * (-40.0 - 30.0 + 20.0))), 1e-9);
    EXPECT_DOUBLE_EQ(peaks[2].frequency, 38.0);  // last bins are not refined
    EXPECT_DOUBLE_EQ(peaks[2].level, -20.0);

    // Appends; a threshold above everything adds nothing.
    findPeaks(values.data(), analyzer, 0, 20, 0.0, peaks);
    EXPECT_EQ(peaks.size(), 3u);
    // A sub-range: only what starts inside, and nothing read past its end.
    std::vector<SpectralPeak> part;
    findPeaks(values.data(), analyzer, 4, 8, -65.0, part);
    ASSERT_EQ(part.size(), 1u);
    EXPECT_EQ(part[0].peakBin, 7);
}

TEST(SpectrumPeaksTest, NeighbourPeaks)
{
    const FakeAnalyzer analyzer(12, 10.0);
    //                          0    1    2    3    4    5    6    7    8    9   10   11
    std::vector<float> values{-50, -20, -40, -60, -45, -30, -30, -50, -70, -10, -40, -60};
    const SpectrumPeakLookup lookup(analyzer, nullptr, values.data());
    struct Case
    {
        int bin;
        int left, right;
    };
    const Case cases[] = {
        {1, 1, 1},    // a peak: both sides are the bin
        {3, 1, 6},    // a valley: down, then up on either side
        {2, 1, 6},    // a falling slope: up to the left peak, down and up again to the right
        {7, 5, 9},    // uphill to the left runs across the flat top to its far end
        {5, 5, 5},    // a flat top above both sides counts as a peak
        {11, 9, 11},  // the last bin: nothing beyond it
    };
    for (const Case& c : cases) {
        int left = -1, right = -1;
        ASSERT_TRUE(lookup.findNeighbourPeaks(c.bin, left, right)) << c.bin;
        EXPECT_EQ(left, c.left) << c.bin;
        EXPECT_EQ(right, c.right) << c.bin;
    }
    for (float bad : {nanValue, infValue, -infValue}) {
        values[3] = bad;
        int left = -1, right = -1;
        EXPECT_FALSE(lookup.findNeighbourPeaks(3, left, right));
    }
}

TEST(SpectrumPeaksTest, LoudestBinInColumn)
{
    const FakeAnalyzer analyzer(8, 10.0);
    const std::vector<float> values{-50, -20, -40, -10, -10, -60, -30, -70};
    const SpectrumPeakLookup lookup(analyzer, nullptr, values.data());
    const std::vector<int> ascending{0, 1, 2, 2, 2, 2, 3, 4};
    int pixel = -1;
    double level = 0;
    // 41 Hz is nearest bin 4; its column holds bins 2..5; the first of the
    // two loudest is bin 3.
    EXPECT_EQ(lookup.loudestBinInColumn(ascending, 41.0, pixel, level), 3);
    EXPECT_EQ(pixel, 2);
    EXPECT_DOUBLE_EQ(level, -10.0);
    EXPECT_EQ(lookup.loudestBinInColumn(ascending, 70.0, pixel, level), 7);
    EXPECT_EQ(pixel, 4);

    // A flipped axis: a run at the first bin returns the nearest bin itself.
    const std::vector<int> descending{9, 9, 9, 8, 8, 7, 6, 5};
    EXPECT_EQ(lookup.loudestBinInColumn(descending, 20.0, pixel, level), 2);
    EXPECT_DOUBLE_EQ(level, -40.0);
    EXPECT_EQ(lookup.loudestBinInColumn(descending, 40.0, pixel, level), 3);
    EXPECT_EQ(pixel, 8);
}

TEST(SpectrumPeaksTest, LookupSnapsToTheNearerPeakOnTheAxis)
{
    const FakeAnalyzer analyzer(16, 10.0);
    LinLogConverter axis;
    axis.setScaleMode(LinLogConverter::Linear, false);
    axis.setPixelExtent(160);
    axis.setRange(0, 160, false);  // one pixel per Hz
    std::vector<int> binPixel(16);
    for (int i = 0; i < 16; ++i) binPixel[static_cast<size_t>(i)] = 10 * i;

    //                          0    1    2    3    4    5    6    7    8    9   10   11   12   13   14   15
    std::vector<float> values{-90, -80, -20, -50, -60, -70, -60, -50, -10, -40, -80, -80, -80, -80, -80, -80};
    struct Case
    {
        double pointer;
        bool snap;
        double frequency;
        int pixel;
    };
    const double peak2 = 10.0 * (2 + (-80.0 + 50.0) / (2 * (-50.0 - 80.0 + 40.0)));
    const double peak8 = 10.0 * (8 + (-50.0 + 40.0) / (2 * (-40.0 - 50.0 + 20.0)));
    const Case cases[] = {
        {40.0, true, peak2, static_cast<int>(std::lrint(peak2))},   // bin 4: 2 is 20 px away, 8 is 40
        {60.0, true, peak8, static_cast<int>(std::lrint(peak8))},   // bin 6: 8 is nearer
        {50.0, true, peak8, static_cast<int>(std::lrint(peak8))},   // bin 5: 30 px each way, the upper wins
        {80.0, true, peak8, static_cast<int>(std::lrint(peak8))},   // on a peak
        {40.0, false, 40.0, 40},                                     // no snapping: the bin's own frequency
    };
    for (const Case& c : cases) {
        const SpectrumPeakLookup lookup(analyzer, &axis, values.data());
        int pixel = -1;
        double frequency = c.pointer;
        double level = 0;
        lookup.lookup(binPixel, pixel, frequency, level, c.snap);
        EXPECT_NEAR(frequency, c.frequency, 1e-9) << c.pointer;
        EXPECT_EQ(pixel, c.pixel) << c.pointer;
        if (!c.snap) {
            EXPECT_DOUBLE_EQ(level, -60.0);
        }
    }

    // A value that is not finite at the pointer's bin turns snapping off.
    values[4] = nanValue;
    const SpectrumPeakLookup lookup(analyzer, &axis, values.data());
    int pixel = -1;
    double frequency = 40.0;
    double level = 0;
    lookup.lookup(binPixel, pixel, frequency, level, true);
    EXPECT_DOUBLE_EQ(frequency, 40.0);
    EXPECT_EQ(pixel, 40);

    // A vertical axis mirrors the pixel.
    values[4] = -60;
    axis.vertical = true;
    const SpectrumPeakLookup flipped(analyzer, &axis, values.data());
    frequency = 40.0;
    flipped.lookup(binPixel, pixel, frequency, level, false);
    EXPECT_EQ(pixel, 120);
}

TEST(SpectrumPeaksTest, LookupWithoutAxisTakesTheLouderPeak)
{
    const FakeAnalyzer analyzer(16, 10.0);
    std::vector<int> binPixel(16);
    for (int i = 0; i < 16; ++i) binPixel[static_cast<size_t>(i)] = 10 * i;
    const std::vector<float> values{-90, -80, -20, -50, -60, -70, -60, -50, -10, -40, -80, -80, -80, -80, -80, -80};
    const SpectrumPeakLookup lookup(analyzer, nullptr, values.data());
    int pixel = -1;
    double frequency = 40.0;  // bin 4, nearer to bin 2, but bin 8 is louder
    double level = 0;
    lookup.lookup(binPixel, pixel, frequency, level, true);
    EXPECT_NEAR(frequency, 10.0 * (8 + (-50.0 + 40.0) / (2 * (-40.0 - 50.0 + 20.0))), 1e-9);
    EXPECT_EQ(pixel, 40);  // the column's pixel

    std::vector<int> descending(16);
    for (int i = 0; i < 16; ++i) descending[static_cast<size_t>(i)] = 150 - 10 * i;
    frequency = 40.0;
    lookup.lookup(descending, pixel, frequency, level, false);
    EXPECT_EQ(pixel, 109);  // one less on a descending table
}

} // namespace
