/*
 * Checks how FrequencyAxisResampler turns the bins of a spectrum into points along a pixel axis.
 * The tests call setup() to build the tables for an axis, size the output from them, let map()
 * fill it and compare the result with positions and maxima worked out separately. Where bins lie
 * more than a pixel apart, each becomes its own point; where they crowd, a pixel keeps the loudest
 * of its bins. Further tests cover moving the end points onto the axis, a fixed output count, and
 * mapPower() against map() over the same powers.
 */
#include "Analysis/FrequencyResampler.h"
#include "Analysis/LinLogAxisTestSupport.h"
#include "Analysis/SignalProcessing.h"
#include <gtest/gtest.h>
#include <cmath>
#include <map>
#include <vector>

namespace {

using LinLogAxisTestSupport::makeAxis;

// A spectrum with values that differ from bin to bin in no simple order.
std::vector<float> scrambledValues(int count)
{
    std::vector<float> values(static_cast<size_t>(count));
    // 37 and 101 share no factor, so 101 neighbouring bins all get different values from -50 to
    // 50, beginning -50, -13, 24, -40. The negative ones would expose a maximum that starts from
    // 0.
    for (int i = 0; i < count; ++i)
        values[static_cast<size_t>(i)] = static_cast<float>((i * 37) % 101) - 50.0f;
    return values;
}

TEST(FrequencyResamplerTest, LinearAxisGivesOnePointPerPixelWithItsLoudestBin)
{
    const int bins = 1024;
    const double rate = 44100;
    // Bins are 21.5 Hz apart and a pixel is 50 Hz, so no pixel is skipped and the sparse count is
    // 0.
    const LinLogConverter axis = makeAxis(0, 0, 5000, 100);
    FrequencyAxisResampler resampler;
    resampler.setup(100, bins, rate, axis);
    EXPECT_EQ(resampler.getSparsePositionCount(), 0);

    // Expected: the maximum of the bins that round to each pixel, from the
    // pixel at or below 0 up to the last pixel below the top.
    const std::vector<float> values = scrambledValues(bins);
    // The curve starts at the last bin that rounds to pixel 0 or below.
    auto pixelOf = [&](int i) {
        const double hz = i == 0 ? 1e-12 : rate / (2.0 * bins) * i;
        return static_cast<int>(std::lrint(hz / 50.0 + 1e-11));
    };
    // Bin 1 at 21.5 Hz is 0.43 pixels and rounds to 0; bin 2 at 43.1 Hz is 0.86 and rounds to 1.
    // So first ends as 1, and bin 0 plays no part.
    int first = 0;
    while (pixelOf(first + 1) <= 0) ++first;
    // The map is ordered by pixel, so walking it gives the points in the order of the output.
    std::map<int, float> loudest;
    for (int i = first; i < bins; ++i) {
        const int pixel = pixelOf(i);
        if (pixel > 99) break;
        auto it = loudest.find(pixel);
        if (it == loudest.end()) loudest[pixel] = values[static_cast<size_t>(i)];
        else it->second = std::max(it->second, values[static_cast<size_t>(i)]);
    }
    std::vector<float> out(static_cast<size_t>(resampler.getPositionCount()));
    ASSERT_EQ(resampler.map(values.data(), out.data()), static_cast<int>(loudest.size()));
    size_t j = 0;
    for (const auto& entry : loudest) {
        EXPECT_FLOAT_EQ(resampler.getPositions()[j], static_cast<float>(entry.first)) << j;
        EXPECT_FLOAT_EQ(out[j], entry.second) << "pixel " << entry.first;
        ++j;
    }
    EXPECT_EQ(resampler.getOutputSize(), resampler.getPositionCount());
}

TEST(FrequencyResamplerTest, LogarithmicAxisKeepsLowBinsAsPointsAndFoldsTheCrowdedTop)
{
    const int bins = 2048;
    const LinLogConverter axis;  // 16..4186 Hz on 100 px
    FrequencyAxisResampler resampler;
    resampler.setup(100, bins, 44100, axis);

    const int sparse = resampler.getSparsePositionCount();
    ASSERT_GT(sparse, 2);
    const std::vector<float>& positions = resampler.getPositions();
    const std::vector<float>& binPositions = resampler.getBinPositions();
    const std::vector<int>& binPixels = resampler.getBinPixels();
    const int first = resampler.getFirstBin();
    EXPECT_LE(positions.front(), 0.0f);
    // The single bins stand at their own fractional positions, up to the
    // last gap of more than a pixel...
    for (int j = 0; j < sparse; ++j)
        EXPECT_FLOAT_EQ(positions[static_cast<size_t>(j)], binPositions[static_cast<size_t>(first + j)]);
    // The first bin that is folded by pixel. The gap just below it is the last one wider than a
    // pixel, and the bins from first up to it are the single points.
    const int boundary = resampler.getBoundaryBin();
    EXPECT_EQ(boundary, first + sparse);
    EXPECT_GT(binPixels[static_cast<size_t>(boundary)] - binPixels[static_cast<size_t>(boundary - 1)], 1);
    // With steps of at most 1 from here on, no pixel is left without a bin, which is what makes
    // one point for each pixel possible.
    for (int i = boundary + 1; i <= resampler.getLastBin(); ++i)
        ASSERT_LE(binPixels[static_cast<size_t>(i)] - binPixels[static_cast<size_t>(i - 1)], 1) << i;
    // ...and above them there is exactly one point per pixel.
    for (size_t j = static_cast<size_t>(sparse) + 1; j < positions.size(); ++j)
        ASSERT_FLOAT_EQ(positions[j], positions[j - 1] + 1.0f) << j;
    EXPECT_FLOAT_EQ(positions[static_cast<size_t>(sparse)], static_cast<float>(resampler.getBoundaryPixel()));
    EXPECT_GE(positions.back(), 99.0f);

    const std::vector<float> values = scrambledValues(bins);
    std::vector<float> out(positions.size());
    ASSERT_EQ(resampler.map(values.data(), out.data()), static_cast<int>(positions.size()));
    for (int j = 0; j < sparse; ++j)
        EXPECT_FLOAT_EQ(out[static_cast<size_t>(j)], values[static_cast<size_t>(first + j)]);
    // The expected value is found by searching all folded bins for those on this pixel. The start
    // of -1e30 lies far below the smallest value, -50.
    for (size_t j = static_cast<size_t>(sparse); j < positions.size(); ++j) {
        const int pixel = static_cast<int>(positions[j]);
        float top = -1e30f;
        for (int i = resampler.getBoundaryBin(); i <= resampler.getLastBin(); ++i)
            if (binPixels[static_cast<size_t>(i)] == pixel) top = std::max(top, values[static_cast<size_t>(i)]);
        EXPECT_FLOAT_EQ(out[j], top) << "pixel " << pixel;
    }
}

TEST(FrequencyResamplerTest, AllSparseAxisEndsWithTheBinBeyondTheTop)
{
    // Bins at 0, 1, 2 ... 15 Hz on a logarithmic 1..8 Hz axis of 300 px
    // (100 px per octave): bins 1 to 8 are the points, 8 lying on the top.
    const LinLogConverter axis = makeAxis(1, 1, 8, 300);
    FrequencyAxisResampler resampler;
    resampler.setup(300, 16, 32, axis);
    // Even the closest points, bins 7 and 8, are 100 x log2(8/7) = 19 pixels apart, so nothing is
    // folded. Bin 8 stands at 300 and counts as beyond the top, as the pixels run from 0 to 299.
    EXPECT_TRUE(resampler.isLastBeyondTop());
    ASSERT_EQ(resampler.getPositionCount(), 8);
    for (int j = 0; j < 8; ++j)
        EXPECT_NEAR(resampler.getPositions()[static_cast<size_t>(j)], 100.0 * std::log2(j + 1.0), 1e-3) << j;

    std::vector<float> values(16);
    for (int i = 0; i < 16; ++i) values[static_cast<size_t>(i)] = static_cast<float>(10 * i);
    std::vector<float> out(8);
    ASSERT_EQ(resampler.map(values.data(), out.data()), 8);
    for (int j = 0; j < 8; ++j)
        EXPECT_FLOAT_EQ(out[static_cast<size_t>(j)], static_cast<float>(10 * (j + 1)));
}

TEST(FrequencyResamplerTest, CorrectEdgesPullsTheEndsOntoTheAxis)
{
    // Logarithmic 1.5..7.5 Hz on 200 px, bins at whole Hz: bin 1 lies below
    // pixel 0 and bin 8 beyond the top.
    const LinLogConverter axis = makeAxis(1, 1.5, 7.5, 200);
    FrequencyAxisResampler resampler;
    resampler.setup(200, 16, 32, axis);
    // 200 / log2(5) gives 86.1 pixels an octave. Bin 1 then stands at -50.4, bin 2 at 35.7, bin 7
    // at 191.4 and bin 8 at 208.0.
    const double perOctave = 200.0 / std::log2(5.0);
    auto position = [&](int bin) { return std::log2(bin / 1.5) * perOctave; };
    const std::vector<float>& p = resampler.getPositions();
    ASSERT_GE(p.size(), 3u);
    EXPECT_NEAR(p.front(), position(1), 1e-3);
    EXPECT_NEAR(p.back(), position(8), 1e-3);

    std::vector<float> values(16);
    for (int i = 0; i < 16; ++i) values[static_cast<size_t>(i)] = static_cast<float>(i * i);
    std::vector<float> out(p.size());
    const int n = resampler.map(values.data(), out.data());
    // Changes the output of map() in place, so map() must run first. Each end value moves along
    // the straight line to its neighbour: at pixel 0 this gives about 2.76 in place of 1, and at
    // pixel 200 about 56.75 in place of 64.
    resampler.correctEdges(out.data());
    const double startSlope = (4.0 - 1.0) / (position(2) - position(1));
    EXPECT_NEAR(out[0], 1.0 + startSlope * (0.0 - position(1)), 1e-3);
    const double endSlope = (64.0 - 49.0) / (position(8) - position(7));
    EXPECT_NEAR(out[static_cast<size_t>(n - 1)], 49.0 + endSlope * (200.0 - position(7)), 1e-3);
    // The inner values stay.
    EXPECT_FLOAT_EQ(out[1], 4.0f);

    // Nothing to do with fewer than two points.
    FrequencyAxisResampler single;
    single.setup(10, 1, 32, axis);
    float one = 5.0f;
    single.correctEdges(&one);
    EXPECT_FLOAT_EQ(one, 5.0f);
}

TEST(FrequencyResamplerTest, FixedCountKeepsThePreviousTables)
{
    const LinLogConverter axis;
    FrequencyAxisResampler resampler;
    resampler.setup(100, 2048, 44100, axis);
    // A copy, so that the second setup can't change what is compared.
    const std::vector<float> before = resampler.getPositions();
    const LinLogConverter other = makeAxis(0, 0, 1000, 300);
    // The last argument fixes the output size at 50. The positions then stay as they were,
    // although the pixel count and the axis come from this call.
    resampler.setup(300, 512, 8000, other, 50);
    EXPECT_EQ(resampler.getPositions(), before);
    EXPECT_EQ(resampler.getOutputSize(), 50);
    EXPECT_EQ(resampler.getPixelCount(), 300);
    EXPECT_FALSE(resampler.getAxis().isLogarithmic());
}

} // namespace

TEST(FrequencyResamplerTest, MapPowerEqualsMapOverThePowersOnEveryAxisAndPath)
{
    struct Case { const char* name; int mode; double min, max; int pixels; int bins; };
    // In the last case bins are 86.1 Hz apart and only bin 2, at 172.3 Hz, lies between 100 and
    // 200 Hz. In the linear case about 13 bins share a pixel.
    const Case cases[] = {
        {"log, sparse and dense", 1, 50.0, 10000.0, 512, 1024},
        {"log, large spectrum", 1, 50.0, 10000.0, 300, 16384},
        {"linear", 0, 0.0, 22050.0, 77, 1024},
        {"all sparse", 1, 100.0, 200.0, 400, 256},
    };
    // The vector path outlasts the calls that set it, so the one found here is put back at the
    // end.
    const SignalProcessing::VectorPath previous = SignalProcessing::vectorPath();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FrequencyAxisResampler resampler;
        resampler.setup(c.pixels, c.bins, 44100, makeAxis(c.mode, c.min, c.max, c.pixels));
        // Exactly bins complex values, so any read past them shows under the sanitiser.
        std::vector<float> pairs(2 * static_cast<size_t>(c.bins));
        for (size_t i = 0; i < pairs.size(); ++i)
            pairs[i] = std::sin(0.37f * static_cast<float>(i)) * (1.0f + static_cast<float>(i % 13));
        std::vector<float> powers(static_cast<size_t>(c.bins));
        for (int k = 0; k < c.bins; ++k)
            powers[k] = pairs[2 * k] * pairs[2 * k] + pairs[2 * k + 1] * pairs[2 * k + 1];
        // The extra element holds 7 as a guard. Both outputs are filled alike, so comparing the
        // whole vectors also covers the element after the last point.
        std::vector<float> expected(static_cast<size_t>(resampler.getPositionCount()) + 1, 7.0f);
        const int count = resampler.map(powers.data(), expected.data());
        for (SignalProcessing::VectorPath path : {SignalProcessing::VectorPath::Baseline, SignalProcessing::VectorPath::Avx2Fma}) {
            // A path that can't be set is left out, so the test also runs on processors without
            // it.
            if (!SignalProcessing::setVectorPath(path))
                continue;
            std::vector<float> fused(expected.size(), 7.0f);
            ASSERT_EQ(resampler.mapPower(pairs.data(), fused.data()), count);
            // The comparison allows no rounding difference, so a path that fuses the
            // multiplication with the addition in re x re + im x im could fail here.
            EXPECT_EQ(fused, expected);   // bit for bit, and nothing written past the points
        }
    }
    SignalProcessing::setVectorPath(previous);
}
