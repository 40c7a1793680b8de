#include "Analysis/HighPassFir.h"
#include <gtest/gtest.h>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace {

constexpr double firPi = 3.14159265358979323846;

std::vector<float> relativeSine(double relativeFrequency, int n, double phase = 0.3)
{
    std::vector<float> samples(n);
    for (int i = 0; i < n; ++i)
        samples[i] = static_cast<float>(std::sin(2.0 * firPi * relativeFrequency * i + phase));
    return samples;
}

double rms(const std::vector<float>& samples, int from)
{
    double sum = 0.0;
    for (size_t i = from; i < samples.size(); ++i)
        sum += static_cast<double>(samples[i]) * samples[i];
    return std::sqrt(sum / (samples.size() - from));
}

// Gain of the filter for a steady sine, measured on the output once the
// delay line is full.
double measuredGain(HighPassFir& fir, double relativeFrequency)
{
    const int n = 4096;
    std::vector<float> in = relativeSine(relativeFrequency, n);
    std::vector<float> out(n);
    fir.filter(in.data(), out.data(), n);
    return rms(out, HighPassFir::tapCount) / rms(in, HighPassFir::tapCount);
}

}  // namespace

TEST(HighPassFirTest, BlocksDcAndNyquistAndPassesTheMiddleBand)
{
    struct Case
    {
        double cutoffHz;
        int rate;
    };
    const Case cases[] = {
        {50.0, 44100},
        {10.0, 48000},
        {500.0, 22050},
        {80.0, 96000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.cutoffHz << " Hz at " << c.rate << " Hz");
        HighPassFir fir;
        fir.design(c.cutoffHz, c.rate);

        // A constant input (DC) is removed once the delay line has filled.
        std::vector<float> dc(1000, 0.75f);
        std::vector<float> out(dc.size());
        fir.filter(dc.data(), out.data(), static_cast<int>(dc.size()));
        for (size_t i = HighPassFir::tapCount; i < out.size(); ++i)
            ASSERT_NEAR(out[i], 0.0f, 1e-5f) << "sample " << i;

        // The even length puts a zero at the Nyquist frequency.
        std::vector<float> nyquist(1000);
        for (size_t i = 0; i < nyquist.size(); ++i)
            nyquist[i] = (i % 2) ? -1.0f : 1.0f;
        fir.filter(nyquist.data(), out.data(), static_cast<int>(nyquist.size()));
        for (size_t i = HighPassFir::tapCount; i < out.size(); ++i)
            ASSERT_NEAR(out[i], 0.0f, 1e-5f) << "sample " << i;

        // Unit gain in the middle of the band, close to it across the band.
        EXPECT_NEAR(measuredGain(fir, 0.25), 1.0, 1e-4);
        for (double f : {0.1, 0.15, 0.2, 0.3, 0.35, 0.4})
            EXPECT_NEAR(measuredGain(fir, f), 1.0, 0.06) << "at " << f << " of the rate";
        // Low frequencies are strongly damped.
        EXPECT_LT(measuredGain(fir, 0.002), 0.01);
    }
}

TEST(HighPassFirTest, TapsAreSymmetricAndTheImpulseResponse)
{
    HighPassFir fir;
    fir.design(50.0, 44100);
    const auto& taps = fir.getTaps();
    const auto designed = HighPassFir::designTaps(50.0 / 44100);
    for (int k = 0; k < HighPassFir::tapCount; ++k) {
        EXPECT_EQ(taps[k], taps[HighPassFir::tapCount - 1 - k]) << "tap " << k;
        EXPECT_EQ(taps[k], static_cast<float>(designed[k])) << "tap " << k;
    }
    // The Bartlett window of 32 points is 0 at both ends.
    EXPECT_EQ(taps[0], 0.0f);

    std::vector<float> impulse(40, 0.0f);
    impulse[0] = 1.0f;
    std::vector<float> out(impulse.size());
    fir.filter(impulse.data(), out.data(), static_cast<int>(impulse.size()));
    for (int k = 0; k < HighPassFir::tapCount; ++k)
        EXPECT_FLOAT_EQ(out[k], taps[k]) << "sample " << k;
    for (size_t k = HighPassFir::tapCount; k < out.size(); ++k)
        EXPECT_EQ(out[k], 0.0f) << "sample " << k;
}

TEST(HighPassFirTest, BlocksFilterAsOneStreamAndFilterStartsAfresh)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<float> value(-1.0f, 1.0f);
    std::vector<float> in(1000);
    for (float& v : in)
        v = value(random);

    HighPassFir fir;
    fir.design(50.0, 44100);
    std::vector<float> whole(in.size());
    fir.filter(in.data(), whole.data(), static_cast<int>(in.size()));

    // Block sizes below, at and above the delay line's length.
    std::vector<float> pieces(in.size());
    fir.reset();
    const int sizes[] = {1, 31, 32, 5, 100, 831};
    int at = 0;
    for (int size : sizes) {
        fir.filterBlock(in.data() + at, pieces.data() + at, size);
        at += size;
    }
    ASSERT_EQ(at, static_cast<int>(in.size()));
    for (size_t i = 0; i < in.size(); ++i)
        ASSERT_FLOAT_EQ(pieces[i], whole[i]) << "sample " << i;

    // filter() forgets what came before: the same block gives the same
    // output after other samples went through.
    std::vector<float> again(in.size());
    fir.filter(in.data(), again.data(), static_cast<int>(in.size()));
    EXPECT_EQ(again, whole);

    // In place.
    std::vector<float> inPlace = in;
    fir.filter(inPlace.data(), inPlace.data(), static_cast<int>(inPlace.size()));
    EXPECT_EQ(inPlace, whole);
}

TEST(HighPassFirTest, CutoffsOutOfRangeStillGiveAHighPass)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (double fc : {-0.1, 0.0, nan, 0.7, 0.5}) {
        SCOPED_TRACE(testing::Message() << "fc " << fc);
        const auto taps = HighPassFir::designTaps(fc);
        double sum = 0.0;
        for (double tap : taps) {
            ASSERT_TRUE(std::isfinite(tap));
            sum += tap;
        }
        EXPECT_NEAR(sum, 0.0, 1e-12);
    }
    HighPassFir fir;
    fir.design(50.0, 0);   // no rate yet
    for (float tap : fir.getTaps())
        EXPECT_TRUE(std::isfinite(tap));
}

TEST(HighPassFirTest, PrimedDelayLineLetsAnOffsetThroughWithoutABurst)
{
    HighPassFir fir;
    fir.design(50.0, 44100);
    // A slow wave on an offset.
    std::vector<float> in(600);
    for (size_t i = 0; i < in.size(); ++i)
        in[i] = 0.7f + 0.01f * static_cast<float>(std::sin(2.0 * firPi * 0.0005 * i));
    std::vector<float> out(in.size());

    // From a zeroed delay line the offset arrives as a step: a burst about
    // as large as the offset at the start.
    fir.filter(in.data(), out.data(), static_cast<int>(in.size()));
    float burst = 0.0f;
    for (int i = 0; i < HighPassFir::tapCount; ++i)
        burst = std::max(burst, std::fabs(out[i]));
    EXPECT_GT(burst, 0.3f);

    // Primed with the first sample there is none.
    fir.primeWith(in[0]);
    fir.filterBlock(in.data(), out.data(), static_cast<int>(in.size()));
    for (size_t i = 0; i < out.size(); ++i)
        ASSERT_LT(std::fabs(out[i]), 1e-3f) << "sample " << i;
}
