/*
 * Checks how a spectral filter turns frequency bands into one gain per FFT bin, and what those
 * gains do to sound. The gain tests set bands or ranges on a filter and read the result back with
 * binGain, with no audio involved. The signal tests set the ranges first and then pull a whole
 * signal through a StreamFilterCache, or hand a single block straight to process. Most expected
 * bin numbers follow from the bin width, rate / FFT size, so changing either one means working
 * them out again.
 */
#include "Analysis/FrequencyFilterData.h"
#include "Analysis/SpectralStreamFilter.h"
#include "Analysis/StreamFilterCache.h"
#include "StreamFilterTestSupport.h"
#include <gtest/gtest.h>
#include <thread>

using namespace StreamFilterTestSupport;

namespace {

// Sets three fields and leaves the rest of FrequencyFilterData at its defaults. The bands are
// taken by value and moved in, so a test can pass a braced list.
FrequencyFilterData bandsOf(bool inclusive, std::vector<FrequencyFilter> bands, bool useCurve = false)
{
    FrequencyFilterData data;
    data.inclusive = inclusive;
    data.useCurve = useCurve;
    data.bands = std::move(bands);
    return data;
}

// Every bin's gain 0 .. N/2 - 1.
std::vector<float> gainsOf(const SpectralStreamFilter& filter)
{
    std::vector<float> out;
    // Stops before the Nyquist bin, so a 4096-point filter gives 2048 values, the length of the
    // expected vectors below.
    for (int32_t k = 0; k < filter.getFftSize() / 2; ++k)
        out.push_back(filter.binGain(k));
    return out;
}

// Filters a whole mono signal through a cache with an empty filter range.
std::vector<float> filterThroughCache(SpectralStreamFilter& filter, const std::vector<float>& input)
{
    // Source and cache live for this call alone, so a result cannot contain blocks stored under
    // earlier filter settings.
    MemorySource source(input, 1);
    StreamFilterCache cache(&source, &filter, 60 * rate);
    std::vector<float> out(input.size());
    cache.readFloatFrames(out.data(), 0, static_cast<int32_t>(input.size()), true, false);
    return out;
}

}  // namespace

TEST(SpectralStreamFilterTest, RangesAreNormalisedInPlace)
{
    using Bands = SpectralStreamFilter::BandList;
    struct Case
    {
        // The list handed in, in whatever order and overlap the case needs; expected is the same
        // list after setRanges has rewritten it.
        Bands given;
        Bands expected;
    };
    const Case cases[] = {
        {{{500, 600}, {100, 200}}, {{100, 200}, {500, 600}}},
        {{{100, 300}, {200, 400}}, {{100, 400}}},
        {{{100, 1000}, {200, 300}}, {{100, 1000}}},
        {{{100, 200}, {200, 300}}, {{100, 300}}},  // touching at an edge
        {{{300, 100}}, {{100, 300}}},              // edges upside down
        {{{400, 400}, {100, 200}}, {{100, 200}}},  // an empty pair goes
        {{{700, 800}, {100, 200}, {150, 750}}, {{100, 800}}},
        // Edges beyond what the rate holds are limited to 0 .. rate / 2.
        {{{-50, 100}, {20000, 90000}}, {{0, 100}, {20000, 22050}}},
    };
    SpectralStreamFilter filter(rate, 4096);
    for (const Case& c : cases) {
        // setRanges rewrites the list it is given, and the cases are const, so each one works on a
        // copy.
        Bands pairs = c.given;
        filter.setRanges(true, pairs);
        EXPECT_EQ(pairs, c.expected);
    }
}

TEST(SpectralStreamFilterTest, NearestBinTakesTheCloserBinAndTheUpperOneOnATie)
{
    // 4096 Hz over 4096 points: bin k is exactly k Hz.
    SpectralStreamFilter filter(4096, 4096);
    struct Case
    {
        float hz;
        int32_t bin;
    };
    // Frequencies outside the scaled bins are limited to the first or last one: -5 Hz gives bin 0,
    // and 2048 Hz, which would be bin 2048, gives 2047.
    const Case cases[] = {
        {0.0f, 0}, {-5.0f, 0}, {10.4f, 10}, {10.5f, 11}, {10.6f, 11}, {11.0f, 11},
        {2046.4f, 2046}, {2047.0f, 2047}, {2048.0f, 2047}, {1e9f, 2047},
    };
    for (const Case& c : cases)
        EXPECT_EQ(filter.nearestBin(c.hz), c.bin) << c.hz << " Hz";
    // At 44100 Hz the bin width is 10.77 Hz: 100 Hz lies nearest bin 9,
    // 200 Hz nearest bin 19.
    SpectralStreamFilter usual(rate, 4096);
    // 100 / 10.77 is 9.29 and rounds down to 9; 200 / 10.77 is 18.58 and rounds up to 19.
    EXPECT_EQ(usual.nearestBin(100.0f), 9);
    EXPECT_EQ(usual.nearestBin(200.0f), 19);
}

TEST(SpectralStreamFilterTest, BandGainsFollowTheBands)
{
    // Builds a full set of 2048 gains from single (bin, gain) pairs, with rest everywhere else.
    auto pattern = [](std::initializer_list<std::pair<int32_t, float>> runs, float rest) {
        std::vector<float> out(2048, rest);
        for (const auto& run : runs)
            out[static_cast<size_t>(run.first)] = run.second;
        return out;
    };
    // Both ends are included: span(9, 19, 1.0f) covers 11 bins.
    auto span = [](int32_t from, int32_t to, float value) {
        std::vector<std::pair<int32_t, float>> out;
        for (int32_t k = from; k <= to; ++k)
            out.emplace_back(k, value);
        return out;
    };
    // Later writes win, so nested calls must put the larger gain outermost. In the overlap case
    // bins 14 to 28 get 0.25 first, then 9 to 19 get 0.5, which leaves 0.5 on the shared bins 14
    // to 19.
    auto fill = [](std::vector<float> base, const std::vector<std::pair<int32_t, float>>& runs) {
        for (const auto& run : runs)
            base[static_cast<size_t>(run.first)] = run.second;
        return base;
    };
    struct Case
    {
        const char* name;
        FrequencyFilterData data;
        std::vector<float> expected;
    };
    const std::vector<float> ones(2048, 1.0f);
    const std::vector<float> zeros(2048, 0.0f);
    // An inclusive band scales its upper bin too, while an exclusive one stops a bin earlier:
    // 100-200 Hz is bins 9 to 19 in the first case and 9 to 18 in the second. In exclusive mode
    // the strength is the gain left inside the band, so 0 silences it and 0.5 halves it. With no
    // enabled band the filter passes everything, even in inclusive mode.
    const Case cases[] = {
        {"inclusive 100-200 Hz", bandsOf(true, {FrequencyFilter(100.0f, 200.0f)}), fill(zeros, span(9, 19, 1.0f))},
        // The zeroing stops before the upper bin, which keeps its gain.
        {"exclusive 100-200 Hz", bandsOf(false, {FrequencyFilter(100.0f, 200.0f, 0.0f)}),
         fill(ones, span(9, 18, 0.0f))},
        {"exclusive with strength 0.5", bandsOf(false, {FrequencyFilter(100.0f, 200.0f, 0.5f)}),
         fill(ones, span(9, 18, 0.5f))},
        {"overlapping bands take the larger gain",
         bandsOf(true, {FrequencyFilter(100.0f, 200.0f, 0.5f), FrequencyFilter(150.0f, 300.0f, 0.25f)}),
         fill(fill(zeros, span(14, 28, 0.25f)), span(9, 19, 0.5f))},
        {"no band", bandsOf(true, {}), ones},
        {"only disabled bands", bandsOf(true, {FrequencyFilter(100.0f, 200.0f, 1.0f, false)}), ones},
        {"disabled band skipped",
         bandsOf(true, {FrequencyFilter(100.0f, 200.0f), FrequencyFilter(500.0f, 600.0f, 1.0f, false)}),
         fill(zeros, span(9, 19, 1.0f))},
        // A band of 2 bins keeps the flat strength with useCurve.
        {"curve of two bins", bandsOf(true, {FrequencyFilter(100.0f, 107.0f)}, true), pattern({{9, 1.0f}, {10, 1.0f}}, 0.0f)},
        // Edges above the Nyquist frequency end at the last scaled bin.
        {"edges above rate / 2", bandsOf(true, {FrequencyFilter(30000.0f, 40000.0f)}), pattern({{2047, 1.0f}}, 0.0f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SpectralStreamFilter filter(rate, 4096);
        filter.setBands(c.data);
        EXPECT_EQ(gainsOf(filter), c.expected);
    }

    // useCurve over 5 bins: a Hann curve with zero ends, peak in the middle.
    SpectralStreamFilter curved(4096, 4096);
    // At 1 Hz per bin the band is bins 10 to 14. The Hann values 0, 0.5, 1, 0.5, 0 times the
    // strength 2 give 0, 1, 2, 1, 0.
    curved.setBands(bandsOf(true, {FrequencyFilter(10.0f, 14.0f, 2.0f)}, true));
    EXPECT_EQ(curved.binGain(10), 0.0f);
    EXPECT_FLOAT_EQ(curved.binGain(11), 1.0f);
    EXPECT_FLOAT_EQ(curved.binGain(12), 2.0f);
    EXPECT_FLOAT_EQ(curved.binGain(13), 1.0f);
    EXPECT_EQ(curved.binGain(14), 0.0f);
    // The Nyquist bin is outside the gains: never scaled.
    EXPECT_EQ(curved.binGain(2048), 1.0f);
}

TEST(SpectralStreamFilterTest, RangeGains)
{
    SpectralStreamFilter filter(rate, 4096);
    const int32_t a = filter.nearestBin(300.0f);
    const int32_t b = filter.nearestBin(600.0f);
    SpectralStreamFilter::BandList pairs = {{300, 600}};
    filter.setRanges(true, pairs);
    // Ranges are half-open in bins: the bin nearest 300 Hz passes and the one nearest 600 Hz does
    // not. This differs from an inclusive band given to setBands, which keeps its upper bin.
    EXPECT_EQ(filter.binGain(a - 1), 0.0f);
    EXPECT_EQ(filter.binGain(a), 1.0f);
    EXPECT_EQ(filter.binGain(b - 1), 1.0f);
    EXPECT_EQ(filter.binGain(b), 0.0f);
    // The list is filled again because the call above may have changed it.
    pairs = {{300, 600}};
    filter.setRanges(false, pairs);
    EXPECT_EQ(filter.binGain(a - 1), 1.0f);
    EXPECT_EQ(filter.binGain(a), 0.0f);
    EXPECT_EQ(filter.binGain(b), 1.0f);
    // An empty list means no filtering in both modes; inclusive with no ranges does not mean
    // silence.
    for (bool inclusive : {true, false}) {
        SpectralStreamFilter::BandList none;
        filter.setRanges(inclusive, none);
        EXPECT_EQ(gainsOf(filter), std::vector<float>(2048, 1.0f));
    }
}

TEST(SpectralStreamFilterTest, TwoTonesOneInsideOneOutsideABand)
{
    struct Case
    {
        bool inclusive;
        SpectralStreamFilter::BandList pairs;
        bool lowPasses;
        bool highPasses;
    };
    // 440 Hz lies inside 300-600 Hz and 3000 Hz outside it, so switching the mode swaps which tone
    // survives. The last case gives its ranges out of order and holds only the high tone.
    const Case cases[] = {
        {true, {{300, 600}}, true, false},
        {false, {{300, 600}}, false, true},
        {true, {}, true, true},
        {false, {}, true, true},
        {true, {{2500, 3500}, {100, 200}}, false, true},
    };
    const std::vector<float> input = sines(32768, {440.0, 3000.0});
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "inclusive " << c.inclusive << ", " << c.pairs.size() << " pairs");
        SpectralStreamFilter filter(rate, 4096);
        SpectralStreamFilter::BandList pairs = c.pairs;
        filter.setRanges(c.inclusive, pairs);
        const std::vector<float> output = filterThroughCache(filter, input);
        // Both tones are measured in the same output, so a case fails if the filter harms the tone
        // it should keep as well as if it lets the other through.
        const double low = amplitudeAt(output, 440.0, 8192, 16384);
        const double high = amplitudeAt(output, 3000.0, 8192, 16384);
        if (c.lowPasses)
            EXPECT_NEAR(low, 0.4, 0.01);
        else
            EXPECT_LT(low, 0.4e-3);  // at least 60 dB down
        if (c.highPasses)
            EXPECT_NEAR(high, 0.4, 0.01);
        else
            EXPECT_LT(high, 0.4e-3);
    }
}

TEST(SpectralStreamFilterTest, ProcessOverlapAddsTheBlock)
{
    // Gains 1: one block of a constant lands in the output as the squared
    // window, the first half added to what was there, the second half
    // replacing it.
    SpectralStreamFilter filter(64, 64);
    // The block arrives as two halves of 32 frames. The output starts at 5 so that adding and
    // replacing can be told apart: frame 0 must stay at 5, while frame 63 must drop to 0. No bands
    // are set, so this also relies on a new filter having gains of 1.
    std::vector<float> older(32, 1.0f), newer(32, 1.0f), out(64, 5.0f);
    filter.process(older.data(), newer.data(), out.data());
    for (int n = 0; n < 64; ++n) {
        // Dividing by 63, not 64, makes the window symmetric, with zeros at both frame 0 and frame
        // 63.
        const double hann = 0.5 - 0.5 * std::cos(2.0 * M_PI * n / 63);
        const double expected = (n < 32 ? 5.0 : 0.0) + hann;
        EXPECT_NEAR(out[static_cast<size_t>(n)], expected, 1e-5) << n;
    }
}

TEST(SpectralStreamFilterTest, FiltersOnSeveralThreadsAgree)
{
    const std::vector<float> input = noise(30000, 11);
    // Sized before any thread starts and never resized, so the references the threads hold stay
    // valid. Each thread writes only its own element.
    std::vector<std::vector<float>> results(4);
    std::vector<std::thread> threads;
    for (auto& result : results)
        threads.emplace_back([&input, &result] {
            // Each thread builds its own filter, and its own cache inside filterThroughCache; of
            // the test's data they share only the input, which they just read.
            SpectralStreamFilter filter(rate, 4096);
            SpectralStreamFilter::BandList pairs = {{1000, 5000}};
            filter.setRanges(true, pairs);
            result = filterThroughCache(filter, input);
        });
    // The results may be read only after every join, and a thread destroyed while still joinable
    // would end the program.
    for (auto& thread : threads)
        thread.join();
    // Exact equality is intended: the same input and settings must give the same samples, with no
    // rounding tolerance.
    for (size_t i = 1; i < results.size(); ++i)
        EXPECT_EQ(results[i], results[0]);
}
