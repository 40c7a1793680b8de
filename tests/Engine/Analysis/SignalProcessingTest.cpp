/*
 * Checks the signal library against results worked out another way: a direct double-precision DFT,
 * the standard math functions, plain scalar loops and tables of known values. Inputs come from
 * seeded generators, so a failing case can be run again with the same numbers. Output buffers are
 * often filled with a marker value first, so a slot that should have been written, or should have
 * been left alone, shows up in the comparison. The level and power kernels run under each vector
 * path the processor accepts. That choice outlives a call, so the tests that change it also put
 * the earlier path back.
 */
#include "Analysis/SignalProcessing.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <thread>
#include <vector>

namespace sp = SignalProcessing;

namespace {

// The values are uniform in [-1, 1) and depend on the seed alone, one draw per element in order.
// The thread test relies on this: it rebuilds its inputs inside each thread and expects the same
// numbers the single-threaded run had.
std::vector<float> randomSignal(int n, unsigned seed)
{
    std::mt19937 generator(seed);
    std::uniform_real_distribution<float> value(-1.0f, 1.0f);
    std::vector<float> out(static_cast<size_t>(n));
    for (float& x : out)
        x = value(generator);
    return out;
}

// The textbook DFT in double precision: bins 0..n/2.
std::vector<std::complex<double>> referenceDft(const std::vector<float>& x)
{
    const int n = static_cast<int>(x.size());
    // A real signal has n / 2 + 1 distinct bins, with integer division: 5 bins (0..4) for both n =
    // 8 and n = 9. For even n the last one is the Nyquist bin.
    std::vector<std::complex<double>> out(static_cast<size_t>(n / 2 + 1));
    for (int k = 0; k <= n / 2; ++k) {
        // The sum is left unscaled and the exponent is negative, which is the convention a forward
        // transform without scaling has to match. The angle is multiplied out from the left
        // starting with a double, so k * t is never formed as an int. The cost grows with n
        // squared, which is why the sizes used here stay small.
        std::complex<double> sum = 0.0;
        for (int t = 0; t < n; ++t)
            sum += static_cast<double>(x[static_cast<size_t>(t)]) * std::polar(1.0, -2.0 * M_PI * k * t / n);
        out[static_cast<size_t>(k)] = sum;
    }
    return out;
}

// Counts the representable floats between a and b. For floats of one sign the bit patterns, read
// as integers, are in order of magnitude, so neighbours differ by 1: 1.0f and 1.0000001f give 1.
int ulpDistance(float a, float b)
{
    int32_t ia, ib;
    std::memcpy(&ia, &a, sizeof ia);
    std::memcpy(&ib, &b, sizeof ib);
    // Across the sign the integer difference means nothing, so such pairs count as infinitely far
    // apart, except +0 and -0, which compare equal and give 0. With equal signs the subtraction
    // below cannot overflow.
    if ((ia < 0) != (ib < 0))
        return a == b ? 0 : std::numeric_limits<int>::max();
    return std::abs(ia - ib);
}

}  // namespace

TEST(SignalProcessingFft, ForwardMatchesTheDftInBothLayouts)
{
    const int sizes[] = {1, 2, 4, 8, 64, 1024, 12, 9};   // the last two are not powers of two
    for (int n : sizes) {
        SCOPED_TRACE(n);
        const std::vector<float> x = randomSignal(n, static_cast<unsigned>(n));
        const auto expected = referenceDft(x);
        sp::RealFft fft;
        ASSERT_TRUE(fft.initSize(n));
        // The complex layout holds a (re, im) pair per bin. The loop below reads up to index 2 *
        // (n / 2) + 1, which is 9 for n = 8 and for n = 9. The 99 would miss the tolerance in any
        // slot the transform left unwritten.
        std::vector<float> complexOut(static_cast<size_t>(fft.getComplexFloats()), 99.0f);
        std::vector<float> packed(static_cast<size_t>(n), 99.0f);
        fft.forward(x.data(), complexOut.data());
        fft.forwardPacked(x.data(), packed.data());
        // The allowed error grows with the number of terms summed: about 2e-5 for n = 1 and about
        // 0.01 for n = 1024.
        const double tolerance = 1e-5 * n + 1e-5;
        for (int k = 0; k <= n / 2; ++k) {
            EXPECT_NEAR(complexOut[static_cast<size_t>(2 * k)], expected[static_cast<size_t>(k)].real(), tolerance) << k;
            EXPECT_NEAR(complexOut[static_cast<size_t>(2 * k + 1)], expected[static_cast<size_t>(k)].imag(), tolerance) << k;
        }
        // The imaginary part of DC must be exactly zero, not just within the tolerance, because
        // the sum of real values has none.
        EXPECT_EQ(complexOut[1], 0.0f);
        // Packed: DC, re1, im1, ..., and the Nyquist value for even sizes.
        EXPECT_NEAR(packed[0], expected[0].real(), tolerance);
        // The condition 2 * k < n stops before the Nyquist bin. For n = 8, bins 1..3 fill slots
        // 1..6 and slot 7 is left for Nyquist; for n = 9, bins 1..4 fill slots 1..8 and there is
        // no Nyquist value.
        for (int k = 1; 2 * k < n; ++k) {
            EXPECT_NEAR(packed[static_cast<size_t>(2 * k - 1)], expected[static_cast<size_t>(k)].real(), tolerance) << k;
            EXPECT_NEAR(packed[static_cast<size_t>(2 * k)], expected[static_cast<size_t>(k)].imag(), tolerance) << k;
        }
        if (n % 2 == 0 && n > 1) {
            EXPECT_NEAR(packed[static_cast<size_t>(n - 1)], expected[static_cast<size_t>(n / 2)].real(), tolerance);
        }
    }
}

TEST(SignalProcessingFft, ScalingFlagsAndRoundTrips)
{
    // forwardGain is the factor between the library's spectrum and the unscaled DFT; roundTripGain
    // is the factor on the signal after forward and inverse. With no scaling at all the round trip
    // multiplies by the size, 256. The tolerances below are multiplied by the same gains, so each
    // case is held to the same relative accuracy.
    struct Case { sp::FftScaling scaling; double forwardGain; double roundTripGain; };
    const Case cases[] = {
        {sp::FftScaling::None, 1.0, 256.0},
        {sp::FftScaling::ForwardDivN, 1.0 / 256.0, 1.0},
        {sp::FftScaling::InverseDivN, 1.0, 1.0},
    };
    const std::vector<float> x = randomSignal(256, 7);
    const auto expected = referenceDft(x);
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.scaling));
        // The constructor takes the order, not the size: 8 means 2^8 = 256 samples.
        sp::RealFft fft(8, c.scaling);
        ASSERT_TRUE(fft.isValid());
        ASSERT_EQ(fft.getSize(), 256);
        // 258 floats are 129 complex bins (256 / 2 + 1), while the packed form needs no more room
        // than the signal.
        std::vector<float> spectrum(258), packed(256), back(256), backPacked(256);
        fft.forward(x.data(), spectrum.data());
        fft.forwardPacked(x.data(), packed.data());
        // Index 10 is the real part of bin 5 in the (re, im) layout.
        EXPECT_NEAR(spectrum[10], expected[5].real() * c.forwardGain, 1e-3 * c.forwardGain);
        // Each inverse gets the spectrum from the forward call of its own layout; the two layouts
        // are not interchangeable.
        fft.inverse(spectrum.data(), back.data());
        fft.inversePacked(packed.data(), backPacked.data());
        for (size_t i = 0; i < x.size(); ++i) {
            EXPECT_NEAR(back[i], x[i] * c.roundTripGain, 1e-4 * c.roundTripGain) << i;
            EXPECT_NEAR(backPacked[i], x[i] * c.roundTripGain, 1e-4 * c.roundTripGain) << i;
        }
    }
}

TEST(SignalProcessingFft, InPlaceUnalignedAndConstInputs)
{
    const int n = 128;
    const std::vector<float> x = randomSignal(n, 3);
    // Order 7 is 128 samples. Dividing by n in the inverse gives a round trip with gain 1, so the
    // last loop can compare directly with x.
    sp::RealFft fft(7, sp::FftScaling::InverseDivN);
    std::vector<float> reference(n + 2);
    fft.forward(x.data(), reference.data());

    // In place: the buffer holds the signal and receives the spectrum.
    std::vector<float> inPlace(x);
    // The spectrum takes two floats more than the signal, so a buffer used in place must have n +
    // 2 elements even though the input fills only n of them.
    inPlace.resize(n + 2);
    fft.forward(inPlace.data(), inPlace.data());
    for (int i = 0; i < n + 2; ++i)
        EXPECT_FLOAT_EQ(inPlace[static_cast<size_t>(i)], reference[static_cast<size_t>(i)]) << i;

    // Arrays off the alignment FFTW planned for, one float in.
    std::vector<float> unalignedIn(n + 1), unalignedOut(n + 3);
    // Both arrays are one element longer than needed, so that the data can start at index 1, four
    // bytes past the start of the allocation.
    std::copy(x.begin(), x.end(), unalignedIn.begin() + 1);
    fft.forward(unalignedIn.data() + 1, unalignedOut.data() + 1);
    for (int i = 0; i < n + 2; ++i)
        EXPECT_FLOAT_EQ(unalignedOut[static_cast<size_t>(i + 1)], reference[static_cast<size_t>(i)]) << i;

    // The input of an inverse transform is left as it was.
    const std::vector<float> spectrumCopy(reference);
    // The output starts one float in here as well, hence n + 1 elements and the shifted index in
    // the loop.
    std::vector<float> back(n + 1);
    fft.inverse(reference.data(), back.data() + 1);
    EXPECT_EQ(reference, spectrumCopy);
    for (int i = 0; i < n; ++i)
        EXPECT_NEAR(back[static_cast<size_t>(i + 1)], x[static_cast<size_t>(i)], 1e-5) << i;
}

TEST(SignalProcessingFft, RejectsBadSizesAndDoesNothingWhenEmpty)
{
    sp::RealFft fft;
    EXPECT_FALSE(fft.isValid());
    // init takes an order and initSize a number of samples. A negative order, an order of 28 and a
    // size of 0 are all refused with false.
    EXPECT_FALSE(fft.init(-1));
    EXPECT_FALSE(fft.init(28));
    EXPECT_FALSE(fft.initSize(0));
    // Ten floats is what a transform of 8 samples would write. After the refused calls the object
    // has no size, so forward must return with the fives untouched.
    std::vector<float> in(8, 1.0f), out(10, 5.0f);
    fft.forward(in.data(), out.data());
    EXPECT_EQ(out, std::vector<float>(10, 5.0f));
    // Earlier refusals do not spoil the object: the same one accepts order 3 and then reports 8
    // samples.
    EXPECT_TRUE(fft.init(3));
    EXPECT_EQ(fft.getSize(), 8);
}

TEST(SignalProcessingFft, ObjectsOnManyThreadsAgreeWithOneThread)
{
    // Plans are made under one lock and shared; each object has its own work
    // buffers. Threads making and running transforms of several sizes at
    // once must get what one thread gets.
    const int orders[] = {5, 9, 10, 11};
    // Filled completely before the first thread starts and only read afterwards, so the threads
    // can share it without a lock.
    std::vector<std::vector<float>> expected;
    for (int order : orders) {
        sp::RealFft fft(order);
        const std::vector<float> x = randomSignal(1 << order, static_cast<unsigned>(order));
        std::vector<float> out(static_cast<size_t>((1 << order) + 2));
        fft.forward(x.data(), out.data());
        expected.push_back(out);
    }
    // One counter per thread. Each thread touches its own element only, so the increments need no
    // synchronisation.
    std::vector<int> mismatches(8, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        // t is captured by value because the loop changes it while earlier threads are running;
        // the rest is captured by reference and must stay alive until the joins.
        threads.emplace_back([&, t] {
            for (int round = 0; round < 20; ++round) {
                // The starting order is shifted by t: thread 0 begins with order 5 and thread 1
                // with order 9, so different sizes are planned and run side by side. Over 20
                // rounds each thread meets each order five times.
                const size_t which = static_cast<size_t>((t + round) % 4);
                const int order = orders[which];
                sp::RealFft fft(order);
                const std::vector<float> x = randomSignal(1 << order, static_cast<unsigned>(order));
                std::vector<float> out(static_cast<size_t>((1 << order) + 2));
                fft.forward(x.data(), out.data());
                // Compared for exact equality, since the same input through the same kind of plan
                // should round the same way. Differences are counted here and asserted on the main
                // thread.
                if (out != expected[which])
                    ++mismatches[static_cast<size_t>(t)];
            }
        });
    }
    // The joins must come before the counters are read, and before the locals captured by
    // reference go out of scope.
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(mismatches, std::vector<int>(8, 0));
}

TEST(SignalProcessingWindows, CoefficientsAndTooShortLengths)
{
    using WindowFn = std::function<void(float*, int)>;
    // The length of expected also sets the window length passed to apply, so adding a row needs no
    // separate size.
    struct Case { const char* name; WindowFn apply; std::vector<float> expected; };
    // With cos(2 * pi / 3) = -0.5, a4 comes to -1. The inner coefficient is then 0 + 0.25 - 0.25 =
    // 0, so b4 is zero up to rounding.
    const double a4 = -0.5 / (1.0 + std::cos(2.0 * M_PI / 3.0));   // Blackman alpha for n = 4
    const float b4 = static_cast<float>((a4 + 1) / 2 - 0.5 * std::cos(2 * M_PI / 3) - a4 / 2 * std::cos(4 * M_PI / 3));
    // The rows Hann2, Blackman3 and Bartlett1 are lengths too short for their window, and the data
    // must come through unchanged. The usual Hann formula for two points would give 0 at both ends
    // and wipe out the signal; Bartlett for one point would divide by n - 1 = 0.
    const Case cases[] = {
        {"Hamming5", [](float* v, int n) { sp::windowHamming(v, n); }, {0.08f, 0.54f, 1.0f, 0.54f, 0.08f}},
        {"Hann5", [](float* v, int n) { sp::windowHann(v, n); }, {0.0f, 0.5f, 1.0f, 0.5f, 0.0f}},
        {"Hann2", [](float* v, int n) { sp::windowHann(v, n); }, {1.0f, 1.0f}},
        {"Blackman5", [](float* v, int n) { sp::windowBlackmanOptimal(v, n); }, {0.0f, 0.0f, 1.0f, 0.0f, 0.0f}},
        {"Blackman4", [](float* v, int n) { sp::windowBlackmanOptimal(v, n); }, {0.0f, b4, b4, 0.0f}},
        {"Blackman3", [](float* v, int n) { sp::windowBlackmanOptimal(v, n); }, {1.0f, 1.0f, 1.0f}},
        {"Bartlett5", [](float* v, int n) { sp::windowBartlett(v, n); }, {0.0f, 0.5f, 1.0f, 0.5f, 0.0f}},
        {"Bartlett4", [](float* v, int n) { sp::windowBartlett(v, n); }, {0.0f, 2.0f / 3.0f, 2.0f / 3.0f, 0.0f}},
        {"Bartlett1", [](float* v, int n) { sp::windowBartlett(v, n); }, {1.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The windows multiply what is there: start from 2 and halve.
        std::vector<float> values(c.expected.size(), 2.0f);
        c.apply(values.data(), static_cast<int>(values.size()));
        for (size_t i = 0; i < values.size(); ++i)
            EXPECT_NEAR(values[i] / 2.0f, c.expected[i], 1e-6) << i;
    }
}

TEST(SignalProcessingVector, NaturalLogarithmAgreesWithTheLibrary)
{
    // A sweep over every binade of normal floats, and the special values.
    std::vector<float> inputs;
    // 254 exponents with 40 random mantissas each give 10160 inputs, from the smallest normal
    // float up to just below the overflow limit.
    std::mt19937 generator(11);
    std::uniform_real_distribution<float> mantissa(1.0f, 2.0f);
    for (int e = -126; e <= 127; ++e)
        for (int i = 0; i < 40; ++i)
            inputs.push_back(std::ldexp(mantissa(generator), e));
    // Added by hand: the neighbours of 1, where the logarithm passes through zero, two values on
    // either side of sqrt(1/2), and both ends of the normal range.
    inputs.insert(inputs.end(), {1.0f, 2.0f, 0.5f, 0.70710677f, 0.70710683f, 1.0000001f, 0.99999994f, FLT_MIN, FLT_MAX});
    std::vector<float> out(inputs.size());
    sp::ln(inputs.data(), out.data(), static_cast<int>(inputs.size()));
    int worst = 0;
    for (size_t i = 0; i < inputs.size(); ++i) {
        const float expected = std::log(inputs[i]);
        const int distance = ulpDistance(out[i], expected);
        // Close to zero a tiny absolute error spans a great many float steps, so results below
        // 1e-6 in size are left out of the step count. They are still held by the absolute bound
        // of 1e-7 below, which takes over from the relative one where the logarithm is smaller
        // than 0.4.
        worst = std::max(worst, std::fabs(expected) < 1e-6f ? 0 : distance);
        EXPECT_NEAR(out[i], expected, std::max(2.5e-7f * std::fabs(expected), 1e-7f)) << inputs[i];
    }
    EXPECT_LE(worst, 2);

    struct Special { float in; float expected; };
    const float inf = std::numeric_limits<float>::infinity();
    // Both zeros give minus infinity, and infinity stays infinity. The last two inputs lie below
    // FLT_MIN, so they are subnormal; they must match std::log exactly rather than be treated as
    // zero.
    const Special specials[] = {{0.0f, -inf}, {-0.0f, -inf}, {inf, inf}, {1e-45f, std::log(1e-45f)}, {3e-39f, std::log(3e-39f)}};
    for (const Special& s : specials) {
        // The special value sits between two ordinary ones, so the check on values[2] shows that
        // handling it does not disturb its neighbour.
        float values[3] = {1.0f, s.in, 4.0f};
        sp::ln(values, 3);
        EXPECT_EQ(values[1], s.expected) << s.in;
        EXPECT_FLOAT_EQ(values[2], std::log(4.0f));
    }
    float bad[2] = {-1.0f, std::numeric_limits<float>::quiet_NaN()};
    sp::ln(bad, 2);
    EXPECT_TRUE(std::isnan(bad[0]));
    EXPECT_TRUE(std::isnan(bad[1]));
    // The double overload, in place: zero gives minus infinity here too, and ln(exp(3)) must
    // return to 3.
    double d[2] = {0.0, std::exp(3.0)};
    sp::ln(d, 2);
    EXPECT_EQ(d[0], -std::numeric_limits<double>::infinity());
    EXPECT_DOUBLE_EQ(d[1], 3.0);
}

// Runs body once on every vector path this processor has, then restores
// the default.
static void forEachKernelVectorPath(const std::function<void()>& body)
{
    // Kept so that the path in force on entry is what comes back, whatever it was.
    const sp::VectorPath previous = sp::vectorPath();
    for (sp::VectorPath path : {sp::VectorPath::Baseline, sp::VectorPath::Avx2Fma, sp::VectorPath::Avx512}) {
        // A false return means that the path cannot be used here; it is passed over without a
        // failure, so the body may run fewer than three times.
        if (!sp::setVectorPath(path))
            continue;
        SCOPED_TRACE(path == sp::VectorPath::Baseline ? "baseline" : path == sp::VectorPath::Avx2Fma ? "avx2" : "avx512");
        body();
    }
    // A fatal assertion in the body returns from the body alone, so the remaining paths still run
    // and this line is still reached.
    sp::setVectorPath(previous);
}

// The bound the level kernels promise in dB: the polynomial's 1.2e-6 dB plus
// two roundings of floats of the size of the result and of the offset.
static double levelTolerance(double exactDb, double offset)
{
    // The magnitudes are added, not the signed values, because the rounding error follows the size
    // of the numbers involved even where they cancel. For a result of -60 dB with an offset of
    // -60.25 the bound is 1.5e-6 + 2.4e-7 * 120.25, about 3.0e-5 dB.
    return 1.5e-6 + 2.4e-7 * (std::fabs(exactDb) + std::fabs(offset));
}

TEST(SignalProcessingLevels, DecibelsAgreeWithLog10OverEveryBinade)
{
    // Dense over one octave (every binade shares its mantissas), random over
    // all the others, and the points where the reduction changes octave.
    std::vector<float> inputs;
    // The steps are 7.5e-5 wide and run from 0.5 to just below 2, so they cover both sides of 1,
    // where the level changes sign.
    for (int i = 0; i < 20000; ++i)
        inputs.push_back(0.5f + 1.5f * static_cast<float>(i) / 20000.0f);
    std::mt19937 generator(5);
    std::uniform_real_distribution<float> mantissa(1.0f, 2.0f);
    for (int e = -126; e <= 127; ++e)
        for (int i = 0; i < 40; ++i)
            inputs.push_back(std::ldexp(mantissa(generator), e));
    // The pairs near 0.7071 and 1.4142 lie on either side of sqrt(1/2) and sqrt(2).
    inputs.insert(inputs.end(), {1.0f, 2.0f, 0.70710677f, 0.70710683f, 1.41421354f, 1.41421366f, 1.0000001f,
                                 0.99999994f, FLT_MIN, FLT_MAX});
    const int n = static_cast<int>(inputs.size());
    forEachKernelVectorPath([&] {
        for (float offset : {0.0f, -60.25f}) {
            std::vector<float> out(inputs.size());
            // A floor of FLT_MIN changes none of these inputs, since the smallest of them is
            // FLT_MIN itself. What is measured is therefore the logarithm, the scale and the
            // offset alone.
            sp::log2Levels(inputs.data(), out.data(), n, FLT_MIN, sp::decibelsPerLog2, offset);
            double worst = 0.0;
            for (int i = 0; i < n; ++i) {
                // The reference is computed in double, so its own rounding is negligible next to
                // the bound.
                const double exact = 10.0 * std::log10(static_cast<double>(inputs[i])) + offset;
                const double error = std::fabs(out[i] - exact);
                ASSERT_LE(error, levelTolerance(exact, offset)) << inputs[i] << " offset " << offset;
                // Only levels within 3 dB of zero count here, that is powers from about 0.5 to 2,
                // and only without an offset, whose rounding would hide the polynomial's error.
                if (offset == 0.0f && std::fabs(exact) < 3.0)
                    worst = std::max(worst, error);
            }
            // Near 0 dB, where a float resolves far finer steps, the
            // polynomial's own error is what remains.
            if (offset == 0.0f) {
                EXPECT_LE(worst, 1.3e-6);
            }
        }
    });
}

TEST(SignalProcessingLevels, PowerLevelsFloorsTailsInPlaceAndSpecialValues)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    forEachKernelVectorPath([&] {
        // 13 complex values: a full vector and a tail on either path.
        std::vector<float> pairs = randomSignal(26, 3);
        pairs[0] = pairs[1] = 0.0f;          // silence -> the floor
        // Squared, this is 9e-50, too small even for a subnormal float, so the level has to come
        // from the floor.
        pairs[6] = 3e-25f;                    // power below the floor
        pairs[7] = 0.0f;
        pairs[24] = 1.0f;                     // the last value: full scale
        pairs[25] = 0.0f;
        // The smallest normal float, 2^-126. With the scale and offset below, a value at the floor
        // comes out as 2.5 * -126 - 7 = -322.
        const float floorValue = 1.17549435e-38f;
        const float scale = 2.5f;
        const float offset = -7.0f;
        std::vector<float> apart(13);
        // The count is in complex values: 13 results from 26 floats.
        sp::powerLog2Levels(pairs.data(), apart.data(), 13, floorValue, scale, offset);
        for (int k = 0; k < 13; ++k) {
            // The formula is repeated in double, with the floor applied to the power before the
            // logarithm, not to the finished level.
            const double p = std::max(static_cast<double>(pairs[2 * k]) * pairs[2 * k] + static_cast<double>(pairs[2 * k + 1]) * pairs[2 * k + 1],
                                      static_cast<double>(floorValue));
            const double exact = scale * std::log2(p) + offset;
            EXPECT_NEAR(apart[k], exact, levelTolerance(exact, offset)) << k;
        }
        // The last pair has power 1, whose logarithm is 0, so the offset alone remains. It is also
        // the value the tail handles.
        EXPECT_FLOAT_EQ(apart[12], offset);
        // In place gives the same values, and a value does not depend on
        // where in the array it sits (the tail goes the same way).
        std::vector<float> inPlace = pairs;
        // Levels are written to the front of the same buffer. Output k goes to float k while its
        // input is at 2k and 2k + 1, so writing must not run ahead of reading.
        sp::powerLog2Levels(inPlace.data(), inPlace.data(), 13, floorValue, scale, offset);
        EXPECT_EQ(std::vector<float>(inPlace.begin(), inPlace.begin() + 13), apart);
        std::vector<float> single(1);
        // Each pair is processed alone with a count of 1, and the result must equal, exactly, the
        // one from the full run.
        for (int k = 0; k < 13; ++k) {
            sp::powerLog2Levels(pairs.data() + 2 * k, single.data(), 1, floorValue, scale, offset);
            EXPECT_EQ(single[0], apart[k]) << k;
        }

        // Real values: a floor of 0 (or NaN) is the smallest normal float,
        // so 0 and negatives never reach the logarithm; infinity and NaN
        // pass as the formula gives them.
        const float values[] = {0.0f, -3.0f, 1e-45f, inf, nan, 8.0f, 1.0f};
        // -126 is log2 of the smallest normal float: zero, the negative value and the subnormal
        // 1e-45 are all raised to it. NaN must survive the comparison with the floor and not be
        // replaced by it.
        const float expected[] = {-126.0f, -126.0f, -126.0f, inf, nan, 3.0f, 0.0f};
        for (float floorArgument : {0.0f, nan}) {
            std::vector<float> out(7);
            sp::log2Levels(values, out.data(), 7, floorArgument, 1.0f, 0.0f);
            for (int i = 0; i < 7; ++i) {
                // Three separate checks are needed: NaN compares unequal even to itself, and the
                // difference of two infinities is NaN, which no tolerance accepts.
                if (std::isnan(expected[i]))
                    EXPECT_TRUE(std::isnan(out[i])) << i;
                else if (std::isinf(expected[i]))
                    EXPECT_EQ(out[i], expected[i]) << i;
                else
                    EXPECT_NEAR(out[i], expected[i], 1e-6) << i;
            }
        }
        // A higher floor raises what lies below it; in place works too.
        float raised[] = {1.0f, 100.0f, 0.25f};
        // With a floor of 4 = 2^2, both 1 and 0.25 come out as 2, while 100 lies above the floor
        // and keeps its own logarithm, about 6.64.
        sp::log2Levels(raised, raised, 3, 4.0f, 1.0f, 0.0f);
        EXPECT_NEAR(raised[0], 2.0f, 1e-6);
        EXPECT_NEAR(raised[1], std::log2(100.0), 1e-5);
        EXPECT_NEAR(raised[2], 2.0f, 1e-6);
        // An overflowing power is infinite, not a large finite level.
        const float loud[] = {3e19f, 3e19f, nan, 0.0f};
        float loudOut[2];
        sp::powerLog2Levels(loud, loudOut, 2, floorValue, sp::decibelsPerLog2, 0.0f);
        EXPECT_EQ(loudOut[0], inf);
        EXPECT_TRUE(std::isnan(loudOut[1]));
    });
}

// The same bits, NaN included.
static bool sameLevelBits(const std::vector<float>& a, const std::vector<float>& b)
{
    // memcmp is used because == would reject equal NaNs and accept +0 for -0. The size test comes
    // first, so the shorter array is never read past its end.
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), sizeof(float) * a.size()) == 0;
}

TEST(SignalProcessingLevels, TheAvx512PathGivesTheAvx2PathsBits)
{
    const sp::VectorPath previous = sp::vectorPath();
    // Setting the path doubles as the probe for the processor. On success the previous path is put
    // back at once, and run then chooses the path for each measurement.
    if (!sp::setVectorPath(sp::VectorPath::Avx512))
        GTEST_SKIP() << "no AVX-512 on this processor";
    sp::setVectorPath(previous);
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Lengths around every step of both paths (8, 16 and 64 values a step,
    // and the masked tails), with an infinity or a NaN planted in a full
    // step, in a tail, or nowhere (-1).
    struct Case { int n; int infAt; int nanAt; };
    // Each row is length, index of the infinity, index of the NaN. In {33, 20, 32} the infinity
    // falls inside a full step and the NaN is the single value left over. No row plants anything
    // at index 0, which is kept for silence, or both at one index.
    const Case cases[] = {
        {1, -1, -1}, {2, -1, -1}, {7, -1, 6}, {8, -1, -1}, {9, 8, -1}, {15, -1, -1}, {16, 3, -1}, {17, -1, 16},
        {31, -1, -1}, {32, -1, -1}, {33, 20, 32}, {47, -1, -1}, {48, 40, 5}, {63, -1, -1}, {64, 63, -1},
        {65, -1, 64}, {80, 70, -1}, {127, -1, 100}, {128, 1, 127}, {129, -1, -1}, {143, 130, -1},
        {1000, 517, 999}, {2048, -1, -1}, {2049, 2048, 1024},
    };
    const int guard = 40;   // values past the end that must stay as they are
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        // Powers over the whole float range: the levels meet every exponent.
        std::vector<float> pairs = randomSignal(2 * c.n, static_cast<unsigned>(c.n) + 11);
        for (int k = 0; k < c.n; ++k) {
            // 37 and 120 have no common factor, so 120 values in a row meet each exponent from -60
            // to 59 once, starting -60, -23, 14. Powers then reach at most about 2^119, so nothing
            // overflows except where an infinity is planted.
            const float scale = std::ldexp(1.0f, (k * 37) % 120 - 60);
            pairs[2 * k] *= scale;
            pairs[2 * k + 1] *= scale;
        }
        pairs[0] = pairs[1] = 0.0f;   // silence: the floor
        // The infinity goes into the real part and the NaN into the imaginary part, so each of the
        // two squares is exercised.
        if (c.infAt >= 0)
            pairs[2 * c.infAt] = inf;
        if (c.nanAt >= 0)
            pairs[2 * c.nanAt + 1] = nan;
        // The first n floats of the pairs, reused as real inputs. A planted value at float 2 *
        // infAt is included only if that index is below n, which is why the last loop searches for
        // them instead of using the case's indices. Negative values are included too and are
        // raised to the floor.
        std::vector<float> values(pairs.begin(), pairs.begin() + c.n);
        const std::vector<float> window = randomSignal(c.n, static_cast<unsigned>(c.n) + 12);

        struct Outputs { std::vector<float> levels, powerLevels, inPlace, products; };
        // Runs the four operations on identical inputs under the given path and returns the
        // outputs together with their guard values. It leaves that path selected, so the caller
        // must restore the previous one.
        auto run = [&](sp::VectorPath path) {
            EXPECT_TRUE(sp::setVectorPath(path));
            Outputs out;
            out.levels.assign(static_cast<size_t>(c.n + guard), -5.0f);
            sp::log2Levels(values.data(), out.levels.data(), c.n, 1e-30f, sp::decibelsPerLog2, -60.25f);
            out.powerLevels.assign(static_cast<size_t>(c.n + guard), -5.0f);
            sp::powerLog2Levels(pairs.data(), out.powerLevels.data(), c.n, 1.17549435e-38f, sp::decibelsPerLog2, -60.25f);
            // In place the buffer holds 2n input floats followed by the guard. The levels
            // overwrite the first n, and floats n to 2n - 1 must keep the original input.
            out.inPlace = pairs;
            out.inPlace.resize(static_cast<size_t>(2 * c.n + guard), -5.0f);
            sp::powerLog2Levels(out.inPlace.data(), out.inPlace.data(), c.n, 1.17549435e-38f, sp::decibelsPerLog2, -60.25f);
            out.products.assign(static_cast<size_t>(c.n + guard), -5.0f);
            sp::multiply(window.data(), values.data(), out.products.data(), c.n);
            return out;
        };
        const Outputs wide = run(sp::VectorPath::Avx512);
        const Outputs narrow = run(sp::VectorPath::Avx2Fma);
        // Restored before the comparisons, so a failure in them cannot leave the narrower path
        // selected for later tests.
        sp::setVectorPath(previous);
        // The arrays are compared with their guard regions, so a stray write by one path alone
        // shows up here as well.
        EXPECT_TRUE(sameLevelBits(wide.levels, narrow.levels));
        EXPECT_TRUE(sameLevelBits(wide.powerLevels, narrow.powerLevels));
        EXPECT_TRUE(sameLevelBits(wide.inPlace, narrow.inPlace));
        EXPECT_TRUE(sameLevelBits(wide.products, narrow.products));
        // Nothing is written past the end: the guard values (and, in place,
        // the complex values past the levels) are as they were.
        for (int i = c.n; i < c.n + guard; ++i) {
            EXPECT_EQ(wide.levels[static_cast<size_t>(i)], -5.0f) << i;
            EXPECT_EQ(wide.powerLevels[static_cast<size_t>(i)], -5.0f) << i;
            EXPECT_EQ(wide.products[static_cast<size_t>(i)], -5.0f) << i;
        }
        // Bits are compared because the untouched part of the input may contain the planted NaN.
        EXPECT_TRUE(std::equal(wide.inPlace.begin() + c.n, wide.inPlace.begin() + 2 * c.n, pairs.begin() + c.n,
                               [](float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }));
        // The planted values come out as the formula gives them, and the
        // silent bin as the floor.
        if (c.infAt >= 0) {
            EXPECT_EQ(wide.powerLevels[static_cast<size_t>(c.infAt)], inf);
        }
        if (c.nanAt >= 0) {
            EXPECT_TRUE(std::isnan(wide.powerLevels[static_cast<size_t>(c.nanAt)]));
        }
        // Bin 0 was silenced, so its level is that of the floor: about -379.30 - 60.25 = -439.55
        // dB.
        EXPECT_NEAR(wide.powerLevels[0], 10.0 * std::log10(1.17549435e-38) - 60.25, 1e-4);
        for (int i = 0; i < c.n; ++i) {
            if (std::isinf(values[static_cast<size_t>(i)])) {
                EXPECT_EQ(wide.levels[static_cast<size_t>(i)], inf) << i;
            }
            if (std::isnan(values[static_cast<size_t>(i)])) {
                EXPECT_TRUE(std::isnan(wide.levels[static_cast<size_t>(i)])) << i;
            }
        }
    }
}

TEST(SignalProcessingLevels, TheWindowMultiplyIsExactOnEveryPath)
{
    // 37 is a multiple of neither 8 nor 16, so both wide paths have full steps and a remainder to
    // handle.
    const std::vector<float> a = randomSignal(37, 8), b = randomSignal(37, 9);
    forEachKernelVectorPath([&] {
        std::vector<float> out(37);
        // A single product is rounded once, so the vector paths have no room to differ from a[i] *
        // b[i] and exact equality is required.
        sp::multiply(a.data(), b.data(), out.data(), 37);
        for (int i = 0; i < 37; ++i)
            EXPECT_EQ(out[i], a[i] * b[i]) << i;
    });
}

TEST(SignalProcessingVector, ElementWiseOperations)
{
    const std::vector<float> a = {1.0f, -2.0f, 3.0f, 0.5f};
    const std::vector<float> b = {4.0f, 5.0f, -6.0f, 0.5f};
    // op works on a fresh copy of a, which is the destination and, in most rows, also the first
    // operand.
    struct Case { const char* name; std::function<void(std::vector<float>&)> op; std::vector<float> expected; };
    // Two-array operations take the source first and update the destination: subtract gives 1 - 4
    // = -3, and addProduct gives 1 + 4 * 4 = 17. The move row shifts three values up by one within
    // the same array; a plain ascending copy would give {1, 1, 1, 1}. The last row shows that a
    // length of zero changes nothing.
    const Case cases[] = {
        {"set", [](std::vector<float>& v) { sp::set(7.0f, v.data(), 4); }, {7, 7, 7, 7}},
        {"zero", [](std::vector<float>& v) { sp::zero(v.data(), 4); }, {0, 0, 0, 0}},
        {"multiplyC", [](std::vector<float>& v) { sp::multiplyC(2.0f, v.data(), 4); }, {2, -4, 6, 1}},
        {"multiplyCInto", [&](std::vector<float>& v) { sp::multiplyC(b.data(), -1.0f, v.data(), 4); }, {-4, -5, 6, -0.5f}},
        {"multiply", [&](std::vector<float>& v) { sp::multiply(b.data(), v.data(), 4); }, {4, -10, -18, 0.25f}},
        {"addC", [](std::vector<float>& v) { sp::addC(1.0f, v.data(), 4); }, {2, -1, 4, 1.5f}},
        {"add", [&](std::vector<float>& v) { sp::add(b.data(), v.data(), 4); }, {5, 3, -3, 1}},
        {"subtract", [&](std::vector<float>& v) { sp::subtract(b.data(), v.data(), 4); }, {-3, -7, 9, 0}},
        {"addProduct", [&](std::vector<float>& v) { sp::addProduct(b.data(), b.data(), v.data(), 4); }, {17, 23, 39, 0.75f}},
        {"maxEvery", [&](std::vector<float>& v) { sp::maxEvery(b.data(), v.data(), 4); }, {4, 5, 3, 0.5f}},
        {"threshold", [](std::vector<float>& v) { sp::thresholdLT(v.data(), 4, 0.75f); }, {1, 0.75f, 3, 0.75f}},
        {"move", [](std::vector<float>& v) { sp::move(v.data(), v.data() + 1, 3); }, {1, 1, -2, 3}},
        {"lengthZero", [](std::vector<float>& v) { sp::multiplyC(9.0f, v.data(), 0); }, {1, -2, 3, 0.5f}},
    };
    for (const Case& c : cases) {
        std::vector<float> v = a;
        c.op(v);
        // Exact equality is possible because the inputs and results are small numbers that a float
        // holds without rounding.
        EXPECT_EQ(v, c.expected) << c.name;
    }
    float roots[2] = {9.0f, -1.0f};
    sp::sqrt(roots, 2);
    EXPECT_EQ(roots[0], 3.0f);
    EXPECT_TRUE(std::isnan(roots[1]));
    double wide[2];
    sp::convert(a.data(), wide, 2);
    float narrow[2];
    sp::convert(wide, narrow, 2);
    EXPECT_EQ(narrow[1], -2.0f);
}

TEST(SignalProcessingVector, DoubleSineInPlaceAndIntoAnotherArray)
{
    // Zero, a tiny angle, negative angles and large ones that need many turns removed. The results
    // must equal std::sin exactly, both into another array and in place.
    const std::vector<double> angles = {0.0, M_PI / 2, -3.0, 1e-300, 123456.789, -M_PI, 1e6};
    const int n = static_cast<int>(angles.size());
    std::vector<double> into(angles.size(), -7.0);
    sp::sin(angles.data(), into.data(), n);
    std::vector<double> inPlace = angles;
    sp::sin(inPlace.data(), n);
    for (size_t i = 0; i < angles.size(); ++i) {
        EXPECT_EQ(into[i], std::sin(angles[i])) << angles[i];
        EXPECT_EQ(inPlace[i], std::sin(angles[i])) << angles[i];
    }
    // The sine of an infinity is undefined and comes out as NaN, as does that of a NaN.
    double special[2] = {std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()};
    sp::sin(special, 2);
    EXPECT_TRUE(std::isnan(special[0]));
    EXPECT_TRUE(std::isnan(special[1]));
    sp::sin(into.data(), 0);
    EXPECT_EQ(into[0], 0.0);
}

TEST(SignalProcessingVector, DivisionByAConstantRefusesZeroAndLeavesTheDataAlone)
{
    const double inf = std::numeric_limits<double>::infinity();
    struct Case { double divisor; bool accepted; std::vector<double> expected; };
    const std::vector<double> values = {3.0, -1.5, 0.0, 12.0};
    // Zero of either sign is refused with false and the data stays as it was, while an infinite
    // divisor is accepted and gives zeros. The sign of those zeros is not checked, since -0.0 ==
    // 0.0.
    const Case cases[] = {
        {2.0, true, {1.5, -0.75, 0.0, 6.0}},
        {-0.5, true, {-6.0, 3.0, -0.0, -24.0}},
        {inf, true, {0.0, -0.0, 0.0, 0.0}},
        {0.0, false, values},
        {-0.0, false, values},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.divisor);
        std::vector<double> wide = values;
        EXPECT_EQ(sp::divideC(c.divisor, wide.data(), 4), c.accepted);
        EXPECT_EQ(wide, c.expected);

        // The quotients in the table are exact in float too, so the same expected values serve
        // both types.
        std::vector<float> narrow(values.begin(), values.end());
        EXPECT_EQ(sp::divideC(static_cast<float>(c.divisor), narrow.data(), 4), c.accepted);
        EXPECT_EQ(narrow, std::vector<float>(c.expected.begin(), c.expected.end()));

        // Into another array: on refusal the destination keeps what it held.
        std::vector<double> dst(4, 99.0);
        EXPECT_EQ(sp::divideC(values.data(), c.divisor, dst.data(), 4), c.accepted);
        EXPECT_EQ(dst, c.accepted ? c.expected : std::vector<double>(4, 99.0));
        std::vector<float> dstF(4, 99.0f);
        const std::vector<float> valuesF(values.begin(), values.end());
        EXPECT_EQ(sp::divideC(valuesF.data(), static_cast<float>(c.divisor), dstF.data(), 4), c.accepted);
        EXPECT_EQ(dstF, c.accepted ? std::vector<float>(c.expected.begin(), c.expected.end()) : std::vector<float>(4, 99.0f));
    }
    // With a valid divisor and a length of zero the call succeeds and writes nothing.
    double one = 5.0;
    EXPECT_TRUE(sp::divideC(2.0, &one, 0));
    EXPECT_EQ(one, 5.0);
}

TEST(SignalProcessingVector, SaturatedConversionKeepsValuesBeyondFloatFinite)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The next double after FLT_MAX, the smallest input that lies outside the float range.
    const double justAbove = std::nextafter(static_cast<double>(FLT_MAX), inf);
    struct Case { double in; float expected; };
    // Values inside the float range convert as usual, including 1e-50, which underflows to 0.
    // Beyond it, infinities included, the result is the largest float of the same sign.
    const Case cases[] = {
        {0.1, 0.1f},
        {-2.5, -2.5f},
        {1e-50, 0.0f},
        {static_cast<double>(FLT_MAX), FLT_MAX},
        {-static_cast<double>(FLT_MAX), -FLT_MAX},
        {justAbove, FLT_MAX},
        {1e39, FLT_MAX},
        {-1e39, -FLT_MAX},
        {DBL_MAX, FLT_MAX},
        {inf, FLT_MAX},
        {-inf, -FLT_MAX},
    };
    for (const Case& c : cases) {
        float out = 0.0f;
        sp::convertSaturated(&c.in, &out, 1);
        EXPECT_EQ(out, c.expected) << c.in;
    }
    // NaN is the exception to the clamping and stays NaN, without affecting the values converted
    // beside it.
    const double block[3] = {nan, 1e300, 0.25};
    float out[3];
    sp::convertSaturated(block, out, 3);
    EXPECT_TRUE(std::isnan(out[0]));
    EXPECT_EQ(out[1], FLT_MAX);
    EXPECT_EQ(out[2], 0.25f);
    // The plain conversion stays a cast.
    sp::convert(block, out, 3);
    EXPECT_EQ(out[1], std::numeric_limits<float>::infinity());
}

TEST(SignalProcessingVector, ComplexPairsAndPackedConjugateProduct)
{
    // Three (re, im) pairs: 3 and 4 give power 9 + 16 = 25 and magnitude 5.
    const float pairs[] = {3.0f, 4.0f, -1.0f, 0.0f, 0.0f, -2.0f};
    float pw[3], mag[3];
    sp::power(pairs, pw, 3);
    sp::magnitude(pairs, mag, 3);
    EXPECT_EQ(std::vector<float>(pw, pw + 3), (std::vector<float>{25.0f, 1.0f, 4.0f}));
    EXPECT_EQ(std::vector<float>(mag, mag + 3), (std::vector<float>{5.0f, 1.0f, 2.0f}));

    // Packed spectra of an even (6) and an odd (5) length.
    for (int n : {6, 5}) {
        SCOPED_TRACE(n);
        const std::vector<float> a = randomSignal(n, 21);
        std::vector<float> b = randomSignal(n, 22);
        // The product is written over b, so the original factors are kept for the expected values.
        const std::vector<float> b0 = b;
        sp::multiplyPackedConj(a.data(), b.data(), n);
        EXPECT_FLOAT_EQ(b[0], a[0] * b0[0]);
        // Leaves out the lone Nyquist slot of an even length. For n = 6 the pairs are (1, 2) and
        // (3, 4) and slot 5 is real; for n = 5 the same two pairs run to the end.
        const int pairsEnd = n % 2 == 0 ? n - 1 : n;
        for (int i = 1; i + 1 < pairsEnd; i += 2) {
            // The second operand, which is also the destination, is the one conjugated; swapping
            // the arguments would flip the sign of the imaginary parts.
            const std::complex<float> expected = std::complex<float>(a[i], a[i + 1]) * std::conj(std::complex<float>(b0[i], b0[i + 1]));
            EXPECT_FLOAT_EQ(b[static_cast<size_t>(i)], expected.real());
            EXPECT_FLOAT_EQ(b[static_cast<size_t>(i + 1)], expected.imag());
        }
        if (n % 2 == 0) {
            EXPECT_FLOAT_EQ(b[static_cast<size_t>(n - 1)], a[static_cast<size_t>(n - 1)] * b0[static_cast<size_t>(n - 1)]);
        }
    }
}

TEST(SignalProcessingVector, StatisticsTakeTheFirstOfEqualValues)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case { std::vector<float> values; float min; int minIdx; float max; int maxIdx; };
    // In the first row 5 stands at 1 and 3, and 1 at 2 and 4; the lower index must be reported. In
    // the third, NaNs are skipped, even in first place, where one could otherwise remain as the
    // starting value.
    const Case cases[] = {
        {{2, 5, 1, 5, 1}, 1, 2, 5, 1},
        {{7}, 7, 0, 7, 0},
        {{nan, 3, -4, nan, 9}, -4, 2, 9, 4},
        {{-1, -1, -1}, -1, 0, -1, 0},
    };
    for (const Case& c : cases) {
        float minValue, maxValue;
        int minIdx = -1, maxIdx = -1;
        sp::minMaxIndex(c.values.data(), static_cast<int>(c.values.size()), minValue, minIdx, maxValue, maxIdx);
        EXPECT_EQ(minValue, c.min);
        EXPECT_EQ(minIdx, c.minIdx);
        EXPECT_EQ(maxValue, c.max);
        EXPECT_EQ(maxIdx, c.maxIdx);
        EXPECT_EQ(sp::max(c.values.data(), static_cast<int>(c.values.size())), c.max);
        EXPECT_EQ(sp::min(c.values.data(), static_cast<int>(c.values.size())), c.min);
    }
    const double d[] = {1.0, 8.0, 8.0};
    int index = -1;
    EXPECT_EQ(sp::maxIndex(d, 3, index), 8.0);
    EXPECT_EQ(index, 1);
}

TEST(SignalProcessingVector, ToneChannelsAndAlignedStorage)
{
    float out[64];
    // The frequency is in cycles per sample and the phase in radians, so sample k is 0.5 * cos(2 *
    // pi * 0.1 * k + 0.25).
    sp::tone(out, 64, 0.5f, 0.1, 0.25);
    for (int k = 0; k < 64; ++k)
        EXPECT_NEAR(out[k], 0.5 * std::cos(2 * M_PI * 0.1 * k + 0.25), 1e-7) << k;

    const float left[] = {1, 2, 3}, right[] = {-1, -2, -3};
    const float* channels[] = {left, right};
    float mixed[6];
    // The arguments are the channel count, then the frames per channel, so the output needs 2 * 3
    // = 6 floats.
    sp::interleave(channels, 2, 3, mixed);
    EXPECT_EQ(std::vector<float>(mixed, mixed + 6), (std::vector<float>{1, -1, 2, -2, 3, -3}));
    float l2[3], r2[3];
    float* outs[] = {l2, r2};
    sp::deinterleave(mixed, 2, 3, outs);
    EXPECT_EQ(std::vector<float>(r2, r2 + 3), (std::vector<float>{-1, -2, -3}));

    // The start must lie on a 32-byte boundary for small element counts too, not just for large
    // blocks.
    for (size_t n : {1u, 3u, 100u, 1000u}) {
        sp::AlignedVector<float> v(n);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(v.data()) % 32, 0u) << n;
    }
    sp::AlignedAllocator<double> allocator;
    try {
        // A quarter of the size_t range times 8 bytes per double does not fit in size_t. The
        // allocator must notice this and throw before the product wraps to a smaller size.
        allocator.allocate(std::numeric_limits<size_t>::max() / 4);
        FAIL() << "no exception";
    } catch (const std::length_error& error) {
        EXPECT_STREQ(error.what(), "aligned_allocator<T>::allocate() - Integer overflow.");
    }
}

TEST(SignalProcessingLevels, PowerAndGroupMaximaMatchThePlainFormulaOnEveryPath)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Sizes that take every step: single values, masked remainders, full
    // four- and eight-wide steps, an empty group, and a last group ending at
    // the very end of the values (no reading ahead there).
    const std::vector<int> sizes = {1, 2, 3, 4, 5, 7, 8, 9, 0, 17, 3, 1, 2};
    int total = 0;
    for (int s : sizes)
        total += s;
    // The groups lie end to end and cover the array exactly: 62 complex values, 124 floats.
    std::vector<float> pairs = randomSignal(2 * total, 31);
    forEachKernelVectorPath([&] {
        std::vector<float> plain(static_cast<size_t>(total));
        // The reference is evaluated in float, and the kernels must match it exactly, so a kernel
        // that rounded the sum of squares differently would fail.
        for (int k = 0; k < total; ++k)
            plain[k] = pairs[2 * k] * pairs[2 * k] + pairs[2 * k + 1] * pairs[2 * k + 1];
        std::vector<float> fast(static_cast<size_t>(total));
        sp::power(pairs.data(), fast.data(), total);
        EXPECT_EQ(fast, plain);
        std::vector<float> inPlace = pairs;
        sp::power(inPlace.data(), inPlace.data(), total);
        EXPECT_EQ(std::vector<float>(inPlace.begin(), inPlace.begin() + total), plain);

        // Powers are never negative, so a -1 still present afterwards means that a group was not
        // written.
        std::vector<float> maxima(sizes.size(), -1.0f);
        sp::maxPowerGroups(pairs.data(), total, sizes.data(), static_cast<int>(sizes.size()), maxima.data());
        int start = 0;
        for (size_t g = 0; g < sizes.size(); ++g) {
            // Starting at 0 makes 0 the expected maximum of the empty group.
            float top = 0.0f;
            for (int j = 0; j < sizes[g]; ++j)
                top = std::max(top, plain[static_cast<size_t>(start + j)]);
            EXPECT_EQ(maxima[g], top) << g;
            start += sizes[g];
        }

        // A NaN anywhere in a group makes it NaN, and only that group; a
        // NaN just past a group (read ahead, masked off) changes nothing.
        std::vector<float> spoiled = pairs;
        // Complex index 13. The group of 5 starts at 1 + 2 + 3 + 4 = 10, so this is its fourth
        // member.
        spoiled[2 * (1 + 2 + 3 + 4 + 3)] = nan;   // the fourth of the group of 5
        spoiled[2 * (1 + 2 + 3) + 1] = nan;        // first of the group of 4, read ahead by the group of 3
        std::vector<float> marked(sizes.size());
        sp::maxPowerGroups(spoiled.data(), total, sizes.data(), static_cast<int>(sizes.size()), marked.data());
        // Groups 3 and 4, of sizes 4 and 5, hold the NaNs. The others must equal their maxima from
        // the clean data exactly.
        for (size_t g = 0; g < sizes.size(); ++g) {
            if (g == 3 || g == 4)
                EXPECT_TRUE(std::isnan(marked[g])) << g;
            else
                EXPECT_EQ(marked[g], maxima[g]) << g;
        }
    });
}

// ---- The double tone with its phase carried on, and the chirp ------------

TEST(SignalProcessingDoubleToneTest, FollowsTheCosineOverLongRunsAndCarriesThePhase)
{
    // relativeFrequency is in cycles per sample. phase is the starting angle in radians, which
    // tone takes by reference and replaces with the angle for the sample after the last.
    struct Case
    {
        double magnitude;
        double relativeFrequency;
        double phase;
        int n;
    };
    // A long run in which error could build up, two frequencies just below the limit of 0.5, one
    // of them with a tiny magnitude, and a frequency of 0, which gives a constant.
    const Case cases[] = {
        {0.8, 220.0 / 44100.0, 0.0, 300001},
        {1.0, 0.4999, 6.28, 5000},
        {1e-9, 48000.0 / 96001.0, 3.0, 777},
        {0.5, 0.0, 1.0, 100},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.relativeFrequency);
        std::vector<double> whole(static_cast<size_t>(row.n));
        double phase = row.phase;
        ASSERT_TRUE(sp::tone(whole.data(), row.n, row.magnitude, row.relativeFrequency, phase));
        double worst = 0.0;
        for (int k = 0; k < row.n; ++k) {
            // Whole turns are dropped before multiplying by 2 * pi. By the end of the first row
            // about 1496 turns have passed, and keeping them in the angle would cost the reference
            // precision.
            const double cycles = std::fmod(static_cast<double>(k) * row.relativeFrequency, 1.0);
            const double expected = row.magnitude * std::cos(2.0 * M_PI * cycles + row.phase);
            worst = std::max(worst, std::abs(whole[k] - expected));
        }
        // The bound scales with the magnitude; otherwise the row with magnitude 1e-9 would pass
        // almost regardless of its output.
        EXPECT_LT(worst, row.magnitude * 1e-11);
        // In the second row 5000 * 0.4999 = 2499.5 cycles leave half a turn, so the phase goes to
        // 6.28 + pi - 2 * pi, about 3.138.
        const double expectedPhase =
            std::fmod(row.phase + 2.0 * M_PI * std::fmod(row.n * row.relativeFrequency, 1.0), 2.0 * M_PI);
        EXPECT_NEAR(phase, expectedPhase, 1e-9);
        // The returned phase must lie in [0, 2 * pi), because tone refuses any other value and the
        // next call is handed this one.
        EXPECT_GE(phase, 0.0);
        EXPECT_LT(phase, 2.0 * M_PI);

        // In two calls of odd lengths, the phase handed from one to the
        // next: the same samples.
        const int first = row.n / 3 + 1;
        std::vector<double> parts(static_cast<size_t>(row.n));
        // The first run has already moved phase to its end, so it is set back before the run is
        // repeated in two parts.
        phase = row.phase;
        ASSERT_TRUE(sp::tone(parts.data(), first, row.magnitude, row.relativeFrequency, phase));
        ASSERT_TRUE(sp::tone(parts.data() + first, row.n - first, row.magnitude, row.relativeFrequency, phase));
        for (int k = 0; k < row.n; ++k)
            ASSERT_NEAR(parts[k], whole[k], row.magnitude * 1e-9) << k;
    }
}

TEST(SignalProcessingDoubleToneTest, OutOfRangeArgumentsWriteNothing)
{
    struct Case
    {
        const char* name;
        double magnitude;
        double relativeFrequency;
        double phase;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Each row breaks one condition and keeps the others: the magnitude must be above 0, the
    // frequency in [0, 0.5) and the phase in [0, 2 * pi). The upper limits are themselves refused.
    const Case cases[] = {
        {"magnitude 0", 0.0, 0.1, 0.0},
        {"negative magnitude", -1.0, 0.1, 0.0},
        {"NaN magnitude", nan, 0.1, 0.0},
        {"half the rate", 1.0, 0.5, 0.0},
        {"above half the rate", 1.0, 0.7, 0.0},
        {"negative frequency", 1.0, -0.01, 0.0},
        {"negative phase", 1.0, 0.1, -0.001},
        {"phase 2 pi", 1.0, 0.1, 2.0 * M_PI},
        {"NaN phase", 1.0, 0.1, nan},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        std::vector<double> dst(16, 7.0);
        double phase = row.phase;
        EXPECT_FALSE(sp::tone(dst.data(), 16, row.magnitude, row.relativeFrequency, phase));
        EXPECT_EQ(dst, std::vector<double>(16, 7.0));
        // A refused call must leave the phase as it was too. NaN is left out because it never
        // equals itself.
        if (!std::isnan(row.phase)) {
            EXPECT_EQ(phase, row.phase);
        }
    }
}

// The phase is pi / 2 * k^2 / n, so it advances by about pi * k / n per sample: almost nothing at
// the start, a quarter turn midway and nearly half a turn at the end. At k = 100 the angle is
// about 0.0119, which gives a value of about 0.0095, just under the limit in the last check.
TEST(SignalProcessingChirpTest, RisesFromZeroToHalfTheRate)
{
    const int n = 1323000;
    std::vector<double> dst(static_cast<size_t>(n));
    sp::chirp(dst.data(), n, 0.8);
    for (int k : {0, 1, 2, 1000, 661500, 1322999}) {
        SCOPED_TRACE(k);
        // k is converted before squaring, since 1322999 squared is about 1.75e12 and would
        // overflow an int. The angle reaches about two million radians, so the reference uses long
        // double to keep its fraction accurate.
        const long double argument = 3.14159265358979323846264338327950288L / 2 * (static_cast<long double>(k) * k) / n;
        EXPECT_NEAR(dst[k], 0.8 * static_cast<double>(std::sin(argument)), 1e-9);
    }
    // Near the end the phase turns by almost pi per sample: the signs
    // alternate.
    for (int k = n - 20; k < n - 1; ++k)
        EXPECT_LT(dst[k] * dst[k + 1], 0.0) << k;
    // At the start it barely moves.
    EXPECT_LT(dst[100], 0.01);
}
