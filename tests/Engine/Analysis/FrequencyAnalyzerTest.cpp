/*
 * Feeds synthetic blocks to a spectrum analyser and compares the results with independent
 * calculations. Sums of cosines, some with seeded noise, pass through init and computeSpectrumDb,
 * and the levels are judged by peak position, by a directly summed DFT and by a step-by-step
 * recomputation that must match bit for bit. Later tests carry the levels on through an intensity
 * range and an axis resampler into a display column. The vector path, std::cout and the log
 * outlive a single test, so a test that redirects or switches one of them puts it back afterwards.
 */
#include "Analysis/FrequencyAnalyzer.h"
#include "Analysis/FrequencyResampler.h"
#include "Analysis/LinLogConverter.h"
#include "Platform/LogFile.h"
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <cmath>
#include <complex>
#include <cstring>
#include <functional>
#include <iostream>
#include <random>
#include <sstream>
#include <vector>

namespace {

// Sums cosines that start at phase zero, with frequencies in Hz and amplitudes where 1.0 is full
// scale. A 2000 Hz tone at rate 8000 advances a quarter turn per sample and gives about 1, 0, -1,
// 0. An empty list leaves silence.
std::vector<float> tones(int frames, double rate, std::initializer_list<std::pair<double, double>> frequencyAmplitude)
{
    std::vector<float> out(static_cast<size_t>(frames), 0.0f);
    for (const auto& fa : frequencyAmplitude)
        for (int n = 0; n < frames; ++n)
            out[static_cast<size_t>(n)] += static_cast<float>(fa.second * std::cos(2.0 * M_PI * fa.first * n / rate));
    return out;
}

// Refined position of the peak at bin k of a dB spectrum (parabola through
// three bins).
double refinedBin(const std::vector<float>& db, int k)
{
    // Both neighbours are read without a range check, so k must lie between 1 and size - 2. With
    // levels -6, 0 and -2 around k, b is -8 and the result is k + (-4) / (-16) = k + 0.25, shifted
    // towards the louder neighbour.
    const double ym = db[static_cast<size_t>(k - 1)], y0 = db[static_cast<size_t>(k)], yp = db[static_cast<size_t>(k + 1)];
    const double b = yp + ym - 2.0 * y0;
    // Three levels on a straight line have no vertex and would divide by zero, so the bin itself
    // is returned.
    return b == 0.0 ? k : k + (ym - yp) / (2.0 * b);
}

// Runs body once on every vector path this processor has, then restores
// the default.
void forEachVectorPath(const std::function<void(SignalProcessing::VectorPath)>& body)
{
    using SignalProcessing::VectorPath;
    // Whatever path was active is remembered, because it need not be the one the loop ends on.
    const VectorPath previous = SignalProcessing::vectorPath();
    for (VectorPath path : {VectorPath::Baseline, VectorPath::Avx2Fma, VectorPath::Avx512}) {
        // A refused path is skipped instead of failing, so the same test runs on processors with
        // fewer instruction sets.
        if (!SignalProcessing::setVectorPath(path))
            continue;
        SCOPED_TRACE(path == VectorPath::Baseline ? "baseline" : path == VectorPath::Avx2Fma ? "avx2" : "avx512");
        body(path);
    }
    // A failed ASSERT inside body only returns from body, so the remaining paths still run and
    // this line is still reached.
    SignalProcessing::setVectorPath(previous);
}

// The same bits, NaN included.
bool sameSpectrumBits(const float* a, const float* b, int n)
{
    // Comparing bytes is stricter than == for zeros, since 0.0 and -0.0 differ here, and looser
    // for NaN, which never equals itself under ==.
    return std::memcmp(a, b, sizeof(float) * static_cast<size_t>(n)) == 0;
}

// A block of three tones and a little noise, different for every seed.
std::vector<float> testBlock(int frames, unsigned seed)
{
    // A fixed seed gives the same block on each call within a run, so the fused and the
    // step-by-step calculation can be compared and a failure can be repeated.
    std::mt19937 generator(seed);
    std::uniform_real_distribution<float> noise(-1e-3f, 1e-3f);
    // The seed also moves the lowest tone: seed 1 puts it at 441 Hz and seed 2 at 442 Hz, so
    // successive blocks differ by more than their noise.
    std::vector<float> out = tones(frames, 44100, {{440.0 + seed, 0.5}, {3001.7, 0.05}, {12345.6, 1e-4}});
    for (float& x : out)
        x += noise(generator);
    return out;
}

// What the analyser computes, the long way round: the block copied into a
// zeroed buffer of the transform's size, multiplied by the window in place,
// transformed by a transform of its own, the powers floored and only then
// turned into levels.
std::vector<float> unfusedSpectrumDb(const FrequencyAnalyzer& analyzer, const std::vector<float>& block)
{
    namespace sp = SignalProcessing;
    // Sizes, window and calibration are read from the analyser under test, so this reference
    // checks the processing steps and not the window coefficients or the offset, which have tests
    // of their own.
    const int n = analyzer.getFftPoints();
    const int w = analyzer.getWindowLength();
    const int bins = analyzer.getBinCount();
    // Zeroing the whole buffer supplies the padding: with n = 512 and w = 200, samples 200 to 511
    // stay zero after the copy.
    sp::AlignedVector<float> buffer(static_cast<size_t>(n) + 2, 0.0f);
    sp::copy(block.data(), buffer.data(), w);
    for (int i = 0; i < w; ++i)
        buffer[static_cast<size_t>(i)] *= analyzer.getWindow()[i];
    sp::RealFft fft;
    // EXPECT is used because ASSERT returns without a value and so cannot stand in a function that
    // returns a vector.
    EXPECT_TRUE(fft.initSize(n));
    // n + 2 floats hold n / 2 + 1 complex values, while only the first bins of them are turned
    // into powers below.
    sp::AlignedVector<float> spectrum(static_cast<size_t>(n) + 2);
    fft.forward(buffer.data(), spectrum.data());
    std::vector<float> levels(static_cast<size_t>(bins));
    sp::power(spectrum.data(), levels.data(), bins);
    // The floor has to come before the logarithm, otherwise a bin with zero power would become
    // minus infinity.
    sp::thresholdLT(levels.data(), bins, FrequencyAnalyzer::powerFloor);
    sp::log2Levels(levels.data(), levels.data(), bins, FrequencyAnalyzer::powerFloor, sp::decibelsPerLog2,
                   static_cast<float>(analyzer.getCalibrationDb()));
    return levels;
}

// Captures what is written to std::cout while it lives.
class CoutCapture
{
public:
    // rdbuf swaps in the new stream buffer and returns the old one, so redirecting and remembering
    // happen in a single step.
    CoutCapture() : previous(std::cout.rdbuf(buffer.rdbuf())) {}
    // The old buffer goes back before the members are destroyed, so std::cout is not left pointing
    // into a dead stream. Nested captures must end in reverse order of their creation, which
    // scoping ensures.
    ~CoutCapture() { std::cout.rdbuf(previous); }
    // Can be called while the capture is still active; it returns a copy of the text so far.
    std::string text() const { return buffer.str(); }

private:
    // Must stay declared before previous: members are initialised in declaration order, and the
    // initialiser of previous already uses this stream's buffer.
    std::ostringstream buffer;
    std::streambuf* previous;
};

}  // namespace

TEST(FrequencyAnalyzer, SelfCalibrationReadsFullScaleBinCentreTonesAtZeroDb)
{
    FrequencyAnalyzer analyzer;
    // A calibration argument of 0 asks the analyser to measure its own offset, so that a
    // full-scale tone reads 0 dB.
    analyzer.init(44100, 4096, 4096, FrequencyAnalyzer::Hann, 0);
    ASSERT_EQ(analyzer.getBinCount(), 2048);
    // A Hann window over 4096 points keeps about a quarter of the amplitude
    // times the length: 20 log10(1 / 1024) is about -60.2 dB.
    EXPECT_NEAR(analyzer.getCalibrationDb(), -60.2, 0.3);
    const int bins[] = {5, 6, 17, 100, 233, 464};   // 53.8 Hz .. 4995.9 Hz
    std::vector<float> db(2048);
    for (int bin : bins) {
        SCOPED_TRACE(bin);
        // The bin width is 44100 / 4096, about 10.77 Hz, so bin 100 lies near 1076.66 Hz. Such a
        // tone completes a whole number of cycles in the block and its peak falls on the bin
        // itself, not between two.
        const double frequency = bin * analyzer.getBinWidth();
        const std::vector<float> x = tones(4096, 44100, {{frequency, 1.0}});
        analyzer.computeSpectrumDb(x.data(), db.data());
        int peak = 0;
        // One call yields both results: the highest level is returned and its index is written to
        // peak.
        const float level = SignalProcessing::maxIndex(db.data(), 2048, peak);
        EXPECT_EQ(peak, bin);
        EXPECT_NEAR(level, 0.0, 0.1);
    }
}

TEST(FrequencyAnalyzer, TwoTonePeaksAreFoundAndRefinedWithinAQuarterBin)
{
    struct Case { double f1, a1, f2, a2; int window; };
    // Each case lists the lower frequency first, because the peaks found are sorted by frequency
    // before they are compared.
    const Case cases[] = {
        {440.3, 0.5, 1234.7, 0.25, FrequencyAnalyzer::Hann},
        {200.0, 0.8, 3001.9, 0.1, FrequencyAnalyzer::Hann},
        {97.2, 0.3, 5020.4, 0.6, FrequencyAnalyzer::BlackmanNuttall},
        {640.5, 0.5, 910.6, 0.5, FrequencyAnalyzer::Hamming},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.f1);
        FrequencyAnalyzer analyzer;
        analyzer.init(44100, 4096, 4096, c.window, 0);
        const std::vector<float> x = tones(4096, 44100, {{c.f1, c.a1}, {c.f2, c.a2}});
        std::vector<float> db(static_cast<size_t>(analyzer.getBinCount()));
        analyzer.computeSpectrumDb(x.data(), db.data());
        // The two highest local maxima.
        int best[2] = {-1, -1};
        // The first and last bins are left out, since both this comparison and refinedBin need a
        // neighbour on either side.
        for (int k = 1; k + 1 < analyzer.getBinCount(); ++k) {
            // Strictly above the left bin but only at least as high as the right one, so two equal
            // neighbouring bins count as one maximum and not as two or none.
            if (!(db[k] > db[k - 1] && db[k] >= db[k + 1]))
                continue;
            // best[0] holds the highest maximum so far and best[1] the second. A new highest
            // pushes the old one down, and the tests for a negative index keep -1 from being used
            // as a subscript.
            if (best[0] < 0 || db[k] > db[best[0]]) {
                best[1] = best[0];
                best[0] = k;
            } else if (best[1] < 0 || db[k] > db[best[1]]) {
                best[1] = k;
            }
        }
        // Stops here if fewer than two maxima were found, since best[1] is used as an index next.
        ASSERT_GE(best[1], 0);
        double found[2] = {analyzer.binToFrequency(refinedBin(db, best[0])), analyzer.binToFrequency(refinedBin(db, best[1]))};
        // The peaks arrive in order of level. In the third case the 5020.4 Hz tone is the louder
        // one and comes first, so it has to be swapped behind 97.2 Hz.
        if (found[0] > found[1])
            std::swap(found[0], found[1]);
        // About 2.69 Hz at this bin width, closer than picking the nearest bin could promise, so
        // the parabola is really needed.
        const double quarterBin = analyzer.getBinWidth() / 4.0;
        EXPECT_NEAR(found[0], c.f1, quarterBin);
        EXPECT_NEAR(found[1], c.f2, quarterBin);
        // Levels follow the amplitudes.
        EXPECT_NEAR(db[static_cast<size_t>(analyzer.nearestBin(c.f1))] - db[static_cast<size_t>(analyzer.nearestBin(c.f2))],
                    20.0 * std::log10(c.a1 / c.a2), 1.6);
    }
}

TEST(FrequencyAnalyzer, CalibrationArgumentAndCopies)
{
    FrequencyAnalyzer given;
    // A calibration other than 0 is taken as it is and read back unchanged.
    given.init(48000, 1024, 1024, FrequencyAnalyzer::Blackman, -12.5);
    EXPECT_EQ(given.getCalibrationDb(), -12.5);

    // 0 always calibrates, also after a non-zero offset.
    given.init(48000, 1024, 1024, FrequencyAnalyzer::Blackman, 0);
    const double calibrated = given.getCalibrationDb();
    EXPECT_LT(calibrated, -40.0);

    FrequencyAnalyzer copy;
    {
        // The inner scope ends the capture before the later checks, so std::cout is normal again
        // by then.
        CoutCapture capture;
        copy.assignSettings(given);
        // rfind with start position 0 can only match at the very beginning, which makes this a
        // test for a prefix.
        EXPECT_EQ(capture.text().rfind("initializing FrequencyAnalyzer instance ", 0), 0u) << capture.text();
        EXPECT_NE(capture.text().find(" in thread "), std::string::npos);
        EXPECT_EQ(capture.text().back(), '\n');
    }
    EXPECT_EQ(copy.getRate(), 48000);
    EXPECT_EQ(copy.getFftPoints(), 1024);
    EXPECT_EQ(copy.getWindowType(), FrequencyAnalyzer::Blackman);
    EXPECT_EQ(copy.getCalibrationDb(), calibrated);

    const std::vector<float> x = tones(1024, 48000, {{1000.0, 0.7}});
    std::vector<float> a(512), b(512);
    given.computeSpectrumDb(x.data(), a.data());
    copy.computeSpectrumDb(x.data(), b.data());
    // Exact equality is intended: equal settings must lead to equal floats, not merely to close
    // ones.
    EXPECT_EQ(a, b);

    // The same settings again: nothing happens, nothing is printed.
    CoutCapture capture;
    copy.assignSettings(given);
    EXPECT_TRUE(capture.text().empty());
}

TEST(FrequencyAnalyzer, WindowCoefficientsForEveryCode)
{
    // Nine points span eight intervals, so the cosine period is w - 1 and both end points belong
    // to the window. The middle falls exactly on n = 4.
    const int w = 9;
    auto x = [](int n) { return 2.0 * M_PI * n / (w - 1); };
    struct Case { int code; std::function<double(int)> formula; };
    // For w = 9 alpha is about -0.2929, so the Blackman terms are 0.3536, 0.5 and 0.1464. They add
    // up to 1 at n = 4 and cancel at n = 0, and this choice of alpha makes the window zero at n =
    // 1 as well.
    const double alpha = -0.5 / (1.0 + std::cos(2.0 * M_PI / (w - 1)));
    // The entry with code 99 matches none of the named windows and must give the same ones as
    // Rectangle.
    const Case cases[] = {
        {FrequencyAnalyzer::Rectangle, [](int) { return 1.0; }},
        {99, [](int) { return 1.0; }},
        {FrequencyAnalyzer::Hamming, [&](int n) { return 0.54 - 0.46 * std::cos(x(n)); }},
        {FrequencyAnalyzer::Hann, [&](int n) { return 0.5 - 0.5 * std::cos(x(n)); }},
        {FrequencyAnalyzer::Blackman, [&](int n) { return (alpha + 1) / 2 - 0.5 * std::cos(x(n)) - alpha / 2 * std::cos(2 * x(n)); }},
        {FrequencyAnalyzer::Nuttall, [&](int n) {
             return 0.355768 - 0.487396 * std::cos(x(n)) + 0.144232 * std::cos(2 * x(n)) - 0.012604 * std::cos(3 * x(n)); }},
        {FrequencyAnalyzer::Bartlett, [](int n) { return n <= 4 ? n / 4.0 : 2.0 - n / 4.0; }},
        {FrequencyAnalyzer::BlackmanNuttall, [&](int n) {
             return 0.3635819 - 0.4891775 * std::cos(x(n)) + 0.1365995 * std::cos(2 * x(n)) - 0.0106411 * std::cos(3 * x(n)); }},
    };
    for (const Case& c : cases) {
        FrequencyAnalyzer analyzer;
        analyzer.init(8000, 16, w, c.code, 1.0);
        ASSERT_EQ(analyzer.getWindowLength(), w);
        for (int n = 0; n < w; ++n)
            EXPECT_NEAR(analyzer.getWindow()[n], c.formula(n), 1e-6) << "code " << c.code << " n " << n;
    }
}

TEST(FrequencyAnalyzer, PaddingPowerAndMagnitudePathsAgree)
{
    // A block shorter than the transform is windowed and zero-padded.
    FrequencyAnalyzer analyzer;
    // 200 samples in a transform of 512 leave 312 zeros of padding, and the offset of 3 dB has to
    // show up in both dB results.
    analyzer.init(16000, 512, 200, FrequencyAnalyzer::Hamming, 3.0);
    ASSERT_EQ(analyzer.getWindowLength(), 200);
    const std::vector<float> x = tones(200, 16000, {{1234.0, 0.4}, {3210.0, 0.2}});
    std::vector<float> db(256), powerValues(256), magnitudes(256);
    analyzer.computeSpectrumDb(x.data(), db.data());
    analyzer.computePowerSpectrum(x.data(), powerValues.data());

    // computeMagnitudeSpectrum is handed a block that is already windowed and padded, unlike the
    // other two calls, which take raw samples. The buffer has 512 + 2 floats.
    std::vector<float> prepared(514, 0.0f);
    for (int i = 0; i < 200; ++i)
        prepared[static_cast<size_t>(i)] = analyzer.getWindow()[i] * x[static_cast<size_t>(i)];
    const std::vector<float> preparedCopy = prepared;
    analyzer.computeMagnitudeSpectrum(prepared.data(), magnitudes.data());
    // The transform must leave its input alone, because prepared is used again for the reference
    // DFT below.
    EXPECT_EQ(prepared, preparedCopy);

    std::vector<double> powerAsDouble(powerValues.begin(), powerValues.end());
    // Converts in place and adds the calibration too, so its result is directly comparable with
    // db.
    analyzer.powerToDb(powerAsDouble.data());
    for (int k = 0; k < 256; ++k) {
        // The textbook DFT of the padded block.
        std::complex<double> sum = 0.0;
        for (int t = 0; t < 200; ++t)
            sum += static_cast<double>(prepared[static_cast<size_t>(t)]) * std::polar(1.0, -2.0 * M_PI * k * t / 512);
        const double expectedDb = 10.0 * std::log10(std::max(std::norm(sum), 1.17549435e-38)) + 3.0;
        // Where the power nearly cancels, float rounding is large relative to what is left and the
        // logarithm magnifies it, so those bins get 0.5 dB instead of 0.001 dB.
        EXPECT_NEAR(db[static_cast<size_t>(k)], expectedDb, std::norm(sum) > 1e-6 ? 1e-3 : 0.5) << k;
        EXPECT_NEAR(powerAsDouble[static_cast<size_t>(k)], db[static_cast<size_t>(k)], 1e-3) << k;
        EXPECT_NEAR(magnitudes[static_cast<size_t>(k)], std::abs(sum), 1e-4 + 1e-5 * std::abs(sum)) << k;
    }
}

TEST(FrequencyAnalyzer, SilenceGivesTheFloorAndLongBuffersAreCut)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString logPath = dir.filePath("analyzer.log");
    // The log has to be open before init, whose message is looked for at the end.
    LogFile::instance()->open(logPath, 3, true);

    FrequencyAnalyzer analyzer;
    // 1000 frames do not fit into 256 points, so the window is cut to 256. The log line still
    // names the 1000 that were asked for.
    analyzer.init(22050, 256, 1000, FrequencyAnalyzer::Hann, -7.0);
    EXPECT_EQ(analyzer.getWindowLength(), 256);
    const std::vector<float> silence(256, 0.0f);
    std::vector<float> db(128);
    analyzer.computeSpectrumDb(silence.data(), db.data());
    // About -379.3 dB for the floor, and -386.3 dB with the calibration added.
    const double floorDb = 10.0 * std::log10(1.17549435e-38) - 7.0;
    for (float value : db) {
        ASSERT_TRUE(std::isfinite(value));
        EXPECT_NEAR(value, floorDb, 1e-3);
    }
    std::vector<float> powerValues(128);
    analyzer.computePowerSpectrum(silence.data(), powerValues.data());
    EXPECT_EQ(powerValues, std::vector<float>(128, FrequencyAnalyzer::powerFloor));

    // Flushing first makes sure the message has reached the file before it is read back.
    LogFile::instance()->flush();
    QFile file(logPath);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // The log is read as UTF-16, two bytes per unit, which is why the byte count is halved.
    // Searching for the message instead of comparing the whole text allows for other content
    // around it.
    const QString text = QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData()), bytes.size() / 2);
    EXPECT_TRUE(text.contains("Initializing FrequencyAnalyzer to 22050 Hz, 256 Points, 1000 Frames/Buffer")) << text.toStdString();
    // Done while dir still exists, so the shared log is no longer tied to a directory about to be
    // removed.
    LogFile::resetForTesting();
}

TEST(FrequencyAnalyzer, NearestBinAndBinFrequencies)
{
    FrequencyAnalyzer analyzer;
    analyzer.init(800, 8, 8, FrequencyAnalyzer::Rectangle, 1.0);   // bins 0, 100, 200, 300 Hz
    // Bin 0 is listed as 1e-12 and not as 0, which keeps a logarithm of it finite.
    ASSERT_EQ(analyzer.getBinFrequencies(), (std::vector<double>{1e-12, 100.0, 200.0, 300.0}));
    struct Case { double hz; int bin; };
    // A tie goes to the upper bin, as 150 Hz gives 2. 50 Hz still gives 0, because bin 0 counts as
    // 1e-12 Hz and is nearer by that much. Frequencies outside the bins end at the first or last
    // one.
    const Case cases[] = {
        {150.0, 2}, {149.9, 1}, {250.0, 3}, {1000.0, 3}, {300.0, 3},
        {30.0, 0}, {50.0, 0}, {50.1, 1}, {60.0, 1}, {0.0, 0}, {-5.0, 0}, {100.0, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(analyzer.nearestBin(c.hz), c.bin) << c.hz;
    EXPECT_DOUBLE_EQ(analyzer.binToFrequency(2.5), 250.0);
    EXPECT_DOUBLE_EQ(analyzer.getBinFrequency(3), 300.0);
}

TEST(FrequencyAnalyzer, IntensityRangeMapsDecibelsOntoZeroToOne)
{
    FrequencyAnalyzer analyzer;
    analyzer.init(44100, 1024, 1024, FrequencyAnalyzer::Hann, -55.0);
    const double scale = analyzer.setIntensityRange(-20.0, 60.0);
    EXPECT_DOUBLE_EQ(scale, analyzer.getDisplayScale());
    struct Case { double db; double intensity; };
    // The first argument is the top of the range and the second its width, so -20 dB gives 1 and
    // -80 dB gives 0. Levels outside are not clamped: -110 dB gives -0.5.
    const Case cases[] = {{-80.0, 0.0}, {-20.0, 1.0}, {-50.0, 0.5}, {-110.0, -0.5}, {10.0, 1.5}};
    for (const Case& c : cases) {
        // The power whose calibrated level is c.db.
        const double p = std::pow(10.0, (c.db + 55.0) / 10.0);
        // Scale and offset apply to the natural logarithm of the uncalibrated power. For -20 dB
        // that is ln(10^3.5) = 8.059, times 10 / (60 ln 10) = 0.07238, plus 25 / 60, which makes
        // 1.
        EXPECT_NEAR(std::log(p) * analyzer.getDisplayScale() + analyzer.getDisplayOffset(), c.intensity, 1e-6) << c.db;
    }
    // A zero range stays finite.
    analyzer.setIntensityRange(-20.0, 0.0);
    EXPECT_TRUE(std::isfinite(analyzer.getDisplayScale()));
    EXPECT_TRUE(std::isfinite(analyzer.getDisplayOffset()));
}

TEST(FrequencyAnalyzer, DegenerateSizesDoNotCrashOrCalibrateToInfinity)
{
    struct Case { int rate, points, frames; };
    // Besides zero sizes and a zero rate, two points are a special case: a Hann window of length 2
    // is zero at both ends, so self-calibration would find no signal to measure.
    const Case cases[] = {{44100, 0, 1024}, {44100, 4096, 0}, {0, 1024, 1024}, {44100, 2, 2}, {8000, 1000, 1000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.points);
        FrequencyAnalyzer analyzer;
        analyzer.init(c.rate, c.points, c.frames, FrequencyAnalyzer::Hann, 0);
        EXPECT_TRUE(std::isfinite(analyzer.getCalibrationDb()));
        // At least one element even when the window length is 0, so that data() points to real
        // storage.
        std::vector<float> in(static_cast<size_t>(std::max(1, analyzer.getWindowLength())), 0.25f);
        std::vector<float> out(static_cast<size_t>(analyzer.getBinCount()) + 1, 0.0f);
        analyzer.computeSpectrumDb(in.data(), out.data());
        for (int k = 0; k < analyzer.getBinCount(); ++k)
            EXPECT_FALSE(std::isnan(out[static_cast<size_t>(k)]));
    }
    // A size that is not a power of two still transforms correctly: 1000
    // points at 8000 Hz put a 1000 Hz tone exactly on bin 125.
    FrequencyAnalyzer odd;
    odd.init(8000, 1000, 1000, FrequencyAnalyzer::Rectangle, 1.0);
    const std::vector<float> x = tones(1000, 8000, {{1000.0, 1.0}});
    std::vector<float> db(500);
    odd.computeSpectrumDb(x.data(), db.data());
    int peak = 0;
    SignalProcessing::maxIndex(db.data(), 500, peak);
    EXPECT_EQ(peak, 125);
}

TEST(FrequencyAnalyzer, IntensityColumnOnALinearAxis)
{
    FrequencyAnalyzer analyzer;
    analyzer.init(8000, 1024, 1024, FrequencyAnalyzer::Hann, 0);
    // 0 dB becomes intensity 1 and -60 dB becomes 0.
    analyzer.setIntensityRange(0.0, 60.0);
    LinLogConverter axis;
    axis.setScaleMode(0, false);
    axis.setRange(0.0, 4000.0, false);
    // 4000 Hz over 100 pixels is 40 Hz per pixel, so the 2000 Hz tone belongs at position 50.
    axis.setPixelExtent(100);
    FrequencyAxisResampler resampler;
    resampler.setup(100, analyzer.getBinCount(), 8000, axis);
    // The extra element and the fill value 99 reveal any write behind the last point.
    std::vector<float> column(static_cast<size_t>(resampler.getOutputSize()) + 1, 99.0f);

    // A full-scale tone on bin 256 (2000 Hz) reads 0 dB: the top of the range.
    const std::vector<float> x = tones(1024, 8000, {{2000.0, 1.0}});
    analyzer.analyzeRange(x.data(), column.data(), resampler);
    const int count = resampler.getPositionCount();
    int peak = 0;
    const float top = SignalProcessing::maxIndex(column.data(), count, peak);
    EXPECT_NEAR(top, 1.0, 0.01);
    EXPECT_NEAR(resampler.getPositions()[static_cast<size_t>(peak)], 50.0, 1.0);
    EXPECT_EQ(column[static_cast<size_t>(count)], 99.0f);   // nothing written past the points

    // -30 dB reads half way.
    const std::vector<float> quiet = tones(1024, 8000, {{2000.0, std::pow(10.0, -30.0 / 20.0)}});
    analyzer.computeIntensityColumn(quiet.data(), column.data(), resampler);
    // -30 dB lies at (-30 + 60) / 60 = 0.5 of the range.
    EXPECT_NEAR(SignalProcessing::max(column.data(), count), 0.5, 0.01);
}

TEST(FrequencyAnalyzer, EveryVectorPathGivesTheSameSpectrumAndColumn)
{
    // The fast logarithm runs on SSE2 or AVX2 depending on the processor; a
    // spectrum must not depend on which (beyond float rounding).
    FrequencyAnalyzer analyzer;
    analyzer.init(44100, 2048, 1500, FrequencyAnalyzer::Hann, 0);
    analyzer.setIntensityRange(-10.0, 90.0);
    LinLogConverter axis;
    axis.setScaleMode(0, false);
    axis.setRange(0.0, 22050.0, false);
    axis.setPixelExtent(77);
    FrequencyAxisResampler resampler;
    resampler.setup(77, analyzer.getBinCount(), 44100, axis);
    const std::vector<float> x = tones(1500, 44100, {{440.0, 0.5}, {3000.0, 0.01}, {9000.0, 1e-6}});
    const SignalProcessing::VectorPath previous = SignalProcessing::vectorPath();
    std::vector<std::vector<float>> spectra, columns;
    for (SignalProcessing::VectorPath path : {SignalProcessing::VectorPath::Baseline, SignalProcessing::VectorPath::Avx2Fma,
                                              SignalProcessing::VectorPath::Avx512}) {
        if (!SignalProcessing::setVectorPath(path))
            continue;
        // Each path that runs adds one entry to both lists, so the same index refers to the same
        // path in spectra and columns.
        spectra.emplace_back(static_cast<size_t>(analyzer.getBinCount()));
        analyzer.computeSpectrumDb(x.data(), spectra.back().data());
        columns.emplace_back(static_cast<size_t>(resampler.getOutputSize()));
        analyzer.computeIntensityColumn(x.data(), columns.back().data(), resampler);
    }
    SignalProcessing::setVectorPath(previous);
    // spectra[0] is the reference from here on, so at least one path must have run.
    ASSERT_GE(spectra.size(), 1u);
    // The baseline path against the exact formula on the power spectrum.
    std::vector<float> powerValues(static_cast<size_t>(analyzer.getBinCount()));
    analyzer.computePowerSpectrum(x.data(), powerValues.data());
    for (int k = 0; k < analyzer.getBinCount(); ++k) {
        const double exact = 10.0 * std::log10(static_cast<double>(powerValues[static_cast<size_t>(k)])) + analyzer.getCalibrationDb();
        ASSERT_NEAR(spectra[0][static_cast<size_t>(k)], exact, 1e-4) << k;
    }
    for (size_t path = 1; path < spectra.size(); ++path) {
        for (size_t k = 0; k < spectra[0].size(); ++k)
            ASSERT_NEAR(spectra[path][k], spectra[0][k], 1e-4) << k;
        for (int i = 0; i < resampler.getPositionCount(); ++i)
            ASSERT_NEAR(columns[path][static_cast<size_t>(i)], columns[0][static_cast<size_t>(i)], 1e-6) << i;
    }
}

TEST(FrequencyAnalyzer, TheFusedWindowGivesTheUnfusedFormulasBits)
{
    // The window multiplied straight into the transform's input, the padding
    // left as init zeroed it, and power, floor and logarithm in one pass must
    // give what copying, windowing, padding, transforming and converting step
    // by step gives, to the bit, on every vector path, for every window, with
    // and without padding, and block after block. A case with a larger
    // previous set-up checks that a re-initialised analyser pads with zeros
    // too.
    struct Case { int points; int frames; int previousFrames; };
    const Case cases[] = {
        {1024, 1024, 0}, {4096, 4096, 0}, {16384, 16384, 0},   // no padding
        {512, 200, 0}, {2048, 1500, 0}, {1000, 999, 0},        // padding; a size not a power of two
        {2048, 1500, 2048},                                     // padding after a full window
    };
    const int windows[] = {FrequencyAnalyzer::Rectangle, FrequencyAnalyzer::Hamming, FrequencyAnalyzer::Hann,
                           FrequencyAnalyzer::Blackman, FrequencyAnalyzer::Nuttall, FrequencyAnalyzer::Bartlett,
                           FrequencyAnalyzer::BlackmanNuttall};
    forEachVectorPath([&](SignalProcessing::VectorPath) {
        for (const Case& c : cases) {
            for (int window : windows) {
                SCOPED_TRACE(testing::Message() << c.points << " points, " << c.frames << " frames, window " << window);
                FrequencyAnalyzer analyzer;
                if (c.previousFrames > 0) {
                    // Fills the whole transform length with loud samples first. Set up again with
                    // 1500 frames, the analyser would show leftovers in samples 1500 to 2047 if
                    // init did not clear them.
                    analyzer.init(44100, c.points, c.previousFrames, window, -3.0);
                    std::vector<float> loud(static_cast<size_t>(c.previousFrames), 0.9f), ignored(static_cast<size_t>(c.points / 2));
                    analyzer.computeSpectrumDb(loud.data(), ignored.data());
                }
                analyzer.init(44100, c.points, c.frames, window, -61.5);
                ASSERT_EQ(analyzer.getWindowLength(), c.frames);
                const int bins = analyzer.getBinCount();
                // The second block runs on the same analyser, so anything the first one left in
                // its buffers would change the bits.
                for (unsigned seed : {1u, 2u}) {
                    const std::vector<float> block = testBlock(c.frames, seed);
                    // Computed inside the body, hence on the same vector path as the result it is
                    // compared with. Bits are not compared between paths, where rounding may
                    // differ.
                    const std::vector<float> expected = unfusedSpectrumDb(analyzer, block);
                    std::vector<float> db(static_cast<size_t>(bins));
                    analyzer.computeSpectrumDb(block.data(), db.data());
                    ASSERT_TRUE(sameSpectrumBits(db.data(), expected.data(), bins)) << "block " << seed;
                }
            }
        }
    });
    // The step-by-step formula itself against 10 log10 of the power in
    // double precision (the level kernel's own bound: 1.2e-6 dB from its
    // polynomial plus the rounding of a float of the result's size).
    FrequencyAnalyzer analyzer;
    analyzer.init(44100, 2048, 1500, FrequencyAnalyzer::Hann, -61.5);
    const std::vector<float> block = testBlock(1500, 3);
    const std::vector<float> levels = unfusedSpectrumDb(analyzer, block);
    std::vector<float> powers(1024);
    analyzer.computePowerSpectrum(block.data(), powers.data());
    for (int k = 0; k < 1024; ++k) {
        const double exact = 10.0 * std::log10(static_cast<double>(powers[static_cast<size_t>(k)])) - 61.5;
        // 61.5 is added to the size because the level before calibration can be that much larger,
        // and rounding grows with it. At -100 dB the bound is 1.5e-6 + 2.4e-7 * 161.5, about
        // 4.0e-5 dB.
        ASSERT_NEAR(levels[static_cast<size_t>(k)], exact, 1.5e-6 + 2.4e-7 * (std::fabs(exact) + 61.5)) << k;
    }
}

TEST(FrequencyAnalyzer, LevelsOfTheShownBinsAreTheWholeSpectrumsBits)
{
    // A view that shows bins first..end-1 gets exactly those levels, with
    // the bits of the whole spectrum, and nothing else of its buffer is
    // touched; a range reaching past either end is cut to the bins there
    // are, an empty or reversed one writes nothing.
    FrequencyAnalyzer analyzer;
    analyzer.init(44100, 1024, 900, FrequencyAnalyzer::Hann, 0);
    const int bins = analyzer.getBinCount();
    struct Case { int first, end, expectedFirst, expectedEnd; };
    // Starts such as 1, 3, 5 and 17 are not multiples of a vector's 4, 8 or 16 floats, so partial
    // vectors are covered as well. Empty and reversed ranges expect 0..0, which no bin satisfies.
    const Case cases[] = {
        {0, bins, 0, bins}, {0, 1, 0, 1}, {5, 37, 5, 37}, {17, 18, 17, 18}, {1, 33, 1, 33}, {3, 52, 3, 52},
        {bins - 3, bins, bins - 3, bins}, {100, 100, 0, 0}, {40, 20, 0, 0}, {-5, 10, 0, 10},
        {bins - 10, bins + 50, bins - 10, bins}, {-7, bins + 7, 0, bins},
    };
    const std::vector<float> block = testBlock(900, 4);
    // 123.25 is exact in a float, so an unwritten element can be tested with plain equality.
    const float untouched = 123.25f;
    forEachVectorPath([&](SignalProcessing::VectorPath) {
        // Recomputed for each path, since the shown bins must match the whole spectrum of the same
        // path.
        std::vector<float> whole(static_cast<size_t>(bins));
        analyzer.computeSpectrumDb(block.data(), whole.data());
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.first << ".." << c.end);
            std::vector<float> shown(static_cast<size_t>(bins), untouched);
            analyzer.computeSpectrumDb(block.data(), shown.data(), c.first, c.end);
            for (int k = 0; k < bins; ++k) {
                const float value = shown[static_cast<size_t>(k)];
                if (k >= c.expectedFirst && k < c.expectedEnd)
                    ASSERT_TRUE(sameSpectrumBits(&value, &whole[static_cast<size_t>(k)], 1)) << k;
                else
                    ASSERT_EQ(value, untouched) << k;
            }
        }
    });
}
