#include "Analysis/EggContactQuotient.h"
#include "Audio/DataSources.h"
#include "Audio/FileManagerTestSupport.h"
#include "Options/AnalyzerData.h"
#include "TestSupport.h"
#include <functional>
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <deque>
#include <random>
#include <vector>

using CQDeterminationMethodTypes::CloseDEggOpenCL;
using CQDeterminationMethodTypes::CriterionLevel;
using CQDeterminationMethodTypes::DEggMinMax;
using Options::AnalyzerData;

namespace {

constexpr double cqPi = 3.14159265358979323846;
constexpr int cqRate = 44100;
constexpr int cqPeriod = 300;   // 147 Hz

// A sound in memory: interleaved frames; outside them the source reads 0.
class FakeSource : public WaveViewModelDataSource
{
public:
    FakeSource(int channels, int selection) : channels(channels), selection(selection) {}
    int32_t getNumFrames() override { return static_cast<int32_t>(samples.size() / channels); }
    int32_t getNumChannels() override { return channels; }
    int32_t getChannelSelection() override { return selection; }
    void readFloatFrames(float* out, int32_t start, int32_t count, bool singleChannel, bool) override
    {
        const int outChannels = singleChannel ? 1 : channels;
        for (int32_t i = 0; i < count; ++i) {
            const int64_t frame = int64_t(start) + i;
            for (int c = 0; c < outChannels; ++c) {
                const bool inside = frame >= 0 && frame < getNumFrames();
                out[int64_t(i) * outChannels + c] = inside ? samples[size_t(frame * channels + c)] : 0.0f;
            }
        }
        ++reads;
    }
    int32_t getSampleRate() override { return cqRate; }

    int channels;
    int selection;
    std::vector<float> samples;
    int reads = 0;
};

// An EGG-like cycle: over the contact fraction q of the period a quick rise
// (half a cosine over the first 15% of the contact) and a slower fall (half
// a cosine over the rest); 0 in the open phase.
constexpr double riseFraction = 0.15;

float contactPulse(int64_t i, double q, int cyclePeriod = cqPeriod)
{
    const double phase = static_cast<double>(((i % cyclePeriod) + cyclePeriod) % cyclePeriod) / cyclePeriod;
    const double t = phase / q;
    if (t >= 1.0)
        return 0.0f;
    if (t < riseFraction)
        return static_cast<float>(0.5 - 0.5 * std::cos(cqPi * t / riseFraction));
    return static_cast<float>(0.5 + 0.5 * std::cos(cqPi * (t - riseFraction) / (1.0 - riseFraction)));
}

// The contact quotient a method should find on that pulse at level c.
double expectedQuotient(int method, double q, double c)
{
    const double up = riseFraction * std::acos(1.0 - 2.0 * c) / cqPi;                              // rise through c
    const double down = riseFraction + (1.0 - riseFraction) * std::acos(2.0 * c - 1.0) / cqPi;    // fall through c
    const double steepestRise = riseFraction / 2.0;
    const double steepestFall = (1.0 + riseFraction) / 2.0;
    switch (method) {
    case 1:
        return q * (steepestFall - steepestRise);
    case 2:
        return q * (down - steepestRise);
    default:
        return q * (down - up);
    }
}

// Two channels: the EGG pulse (without its mean, or with an offset and a
// gain) and a sine as audio; eggOnRight says which channel the EGG is on.
std::vector<float> eggAndAudio(double q, bool eggOnRight, int frames = cqRate, bool zeroMean = true,
                               int cyclePeriod = cqPeriod)
{
    std::vector<float> samples(static_cast<size_t>(frames) * 2);
    for (int i = 0; i < frames; ++i) {
        const float pulse = contactPulse(i, q, cyclePeriod);
        const float egg = zeroMean ? pulse - static_cast<float>(0.5 * q) : 0.2f + 0.6f * pulse;
        const float audio = static_cast<float>(0.5 * std::sin(2.0 * cqPi * i / cyclePeriod + 1.0));
        samples[size_t(2 * i)] = eggOnRight ? audio : egg;
        samples[size_t(2 * i + 1)] = eggOnRight ? egg : audio;
    }
    return samples;
}

// Without the high-pass before the pitch the EGG must cross zero: the NSDF
// of a signal that never does has no regions to tell its periods apart.
// The high-pass takes any offset out, but 32 taps also damp everything
// below a few hundred hertz, so only an EGG with a quick closing keeps
// enough level for the pitch.
AnalyzerData cqSettings(int cqMethod, bool highPass = false)
{
    AnalyzerData data;
    data.lowestFrequency = 50.0;
    data.useHighPassFilterBeforePitch = highPass;
    data.eggOptions.criterionLevel = 0.35;
    data.eggOptions.cqMethod = cqMethod;
    return data;
}

enum class Method { Criterion, MinMax, CloseOpen, None };

Method methodOf(const ShortTermWaveViewModelBase& model)
{
    const auto* method = model.getCqMethod();
    if (dynamic_cast<const CriterionLevel*>(method)) return Method::Criterion;
    if (dynamic_cast<const DEggMinMax*>(method)) return Method::MinMax;
    if (dynamic_cast<const CloseDEggOpenCL*>(method)) return Method::CloseOpen;
    return Method::None;
}

}  // namespace

// --- Set-up ---------------------------------------------------------------------

TEST(EggContactQuotientTest, InitTakesTheBlockFromTheLowestFrequencyAndLogsIt)
{
    struct Case
    {
        int rate;
        double lowestFrequency;
        int blockLength;
        const char* logLine;
    };
    const Case cases[] = {
        {44100, 50.0, 2048, "Initializing ShortTermWaveViewModel to 44100 Hz, 2048 Frames/Buffer. fMin: 50.00 Hz"},
        // Below 10 Hz counts as 10 Hz: 8820 samples, up to 16384.
        {44100, 5.0, 16384, "Initializing ShortTermWaveViewModel to 44100 Hz, 16384 Frames/Buffer. fMin: 10.00 Hz"},
        {48000, 80.0, 2048, "Initializing ShortTermWaveViewModel to 48000 Hz, 2048 Frames/Buffer. fMin: 80.00 Hz"},
        {22050, 62.5, 1024, "Initializing ShortTermWaveViewModel to 22050 Hz, 1024 Frames/Buffer. fMin: 62.50 Hz"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.logLine);
        FileManagerTestSupport::LogCapture log(3);
        ShortTermWaveViewModelBase model;
        AnalyzerData data = cqSettings(0);
        data.lowestFrequency = c.lowestFrequency;
        model.init(c.rate, data);
        EXPECT_EQ(model.getBlockLength(), c.blockLength);
        EXPECT_EQ(model.getSampleRate(), c.rate);
        EXPECT_DOUBLE_EQ(model.getSecondsPerSample(), 1.0 / c.rate);
        EXPECT_EQ(model.getPitchFilter().getWindowSize(), c.blockLength);
        EXPECT_DOUBLE_EQ(model.getPitchFilter().getMinFrequency(), std::max(10.0, c.lowestFrequency));
        const QStringList entries = log.entries();
        ASSERT_FALSE(entries.isEmpty());
        EXPECT_EQ(entries.back(), QLatin1String(c.logLine));
        EXPECT_EQ(entries.filter(QStringLiteral("ShortTermWaveViewModel")).size(), 1);
    }
}

TEST(EggContactQuotientTest, InitLogsWithAPointWhateverTheLocale)
{
    ThreadLocaleScope german("de_DE.UTF-8");
    FileManagerTestSupport::LogCapture log(3);
    ShortTermWaveViewModelBase model;
    model.init(44100, cqSettings(0));
    ASSERT_TRUE(german.isValid());
    EXPECT_EQ(log.entries().back(),
              QStringLiteral("Initializing ShortTermWaveViewModel to 44100 Hz, 2048 Frames/Buffer. fMin: 50.00 Hz"));
}

TEST(EggContactQuotientTest, InitChoosesTheMethodAndCriterionLevel)
{
    ShortTermWaveViewModelBase model;
    EXPECT_EQ(model.getCriterionLevel(), 0.5f);
    EXPECT_EQ(methodOf(model), Method::None);

    struct Case
    {
        int cqMethod;
        Method method;
    };
    const Case cases[] = {
        {0, Method::Criterion}, {1, Method::MinMax}, {2, Method::CloseOpen},
        {7, Method::Criterion}, {-1, Method::Criterion}, {3, Method::Criterion},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "cqMethod " << c.cqMethod);
        AnalyzerData data = cqSettings(c.cqMethod);
        data.eggOptions.criterionLevel = 0.42;
        model.init(44100, data);
        EXPECT_EQ(methodOf(model), c.method);
        EXPECT_FLOAT_EQ(model.getCriterionLevel(), 0.42f);
        EXPECT_TRUE(model.isDirty());
    }

    // A settings file with "cqMethod" 7.
    AnalyzerData read = cqSettings(2);
    read.loadFromText(QStringLiteral("<AnalyzerData><EggOptions criterionLevel=\"0.3\" cqMethod=\"7\"/></AnalyzerData>"));
    model.init(44100, read);
    EXPECT_EQ(methodOf(model), Method::Criterion);
    EXPECT_FLOAT_EQ(model.getCriterionLevel(), 0.3f);
}

// Whether init reports that the model now measures otherwise: each
// setting the figures depend on, changed alone after an init with the
// defaults; an unknown method read as the criterion level is no change.
TEST(EggContactQuotientTest, InitTellsWhetherTheFiguresNoLongerHold)
{
    ShortTermWaveViewModelBase model;
    EXPECT_TRUE(model.init(44100, cqSettings(0))) << "the first set-up";
    EXPECT_FALSE(model.init(44100, cqSettings(0))) << "the same settings again";

    struct Case
    {
        const char* name;
        std::function<void(AnalyzerData&)> change;
        int rate;
        bool changed;
    };
    const Case cases[] = {
        {"nothing", [](AnalyzerData&) {}, 44100, false},
        {"criterion level", [](AnalyzerData& d) { d.eggOptions.criterionLevel = 0.5; }, 44100, true},
        {"method", [](AnalyzerData& d) { d.eggOptions.cqMethod = 2; }, 44100, true},
        {"unknown method", [](AnalyzerData& d) { d.eggOptions.cqMethod = 7; }, 44100, false},
        {"rate", [](AnalyzerData&) {}, 48000, true},
        {"lowest frequency", [](AnalyzerData& d) { d.lowestFrequency = 70.0; }, 44100, true},
        {"pitch threshold", [](AnalyzerData& d) { d.pitchThreshold = 0.7; }, 44100, true},
        {"high-pass", [](AnalyzerData& d) { d.useHighPassFilterBeforePitch = true; }, 44100, true},
        {"a transform size", [](AnalyzerData& d) { d.numPointsPerTransform *= 2; }, 44100, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AnalyzerData data = cqSettings(0);
        c.change(data);
        EXPECT_EQ(model.init(c.rate, data), c.changed);
        model.init(44100, cqSettings(0));
    }

    // A level the views set alone: the options bringing the same level
    // change nothing more.
    model.setCriterionLevel(0.6f);
    AnalyzerData dragged = cqSettings(0);
    dragged.eggOptions.criterionLevel = 0.6;
    EXPECT_FALSE(model.init(44100, dragged));
}

// --- RunningMaximum ----------------------------------------------------------------

TEST(EggContactQuotientTest, RunningMaximumKeepsTheLargestOfTheLastValues)
{
    struct Case
    {
        int capacity;
        std::vector<float> values;
        float maximum;
    };
    const Case cases[] = {
        {3, {5, 1, 2, 0}, 2},       // the 5 is overwritten: 0, 1, 2 remain
        {3, {5, 1, 2}, 5},
        {3, {}, 0},                 // zero-filled
        {3, {-1, -2}, 0},           // the zeros still count
        {0, {4, 3}, 3},             // capacity 0 becomes 1
        {1, {4, 9, 2}, 2},
        {4, {2, 7, 7, 1, 0, 3}, 7}, // a tie: the newer 7 lives on
        {4, {2, 7, 7, 1, 0, 3, 1}, 3},
    };
    for (const Case& c : cases) {
        RunningMaximum ring(c.capacity);
        for (float v : c.values)
            ring.push(v);
        EXPECT_EQ(ring.getMaximum(), c.maximum) << "capacity " << c.capacity << ", " << c.values.size() << " values";
    }
    EXPECT_EQ(RunningMaximum(0).getCapacity(), 1);

    // Against the plain maximum of a sliding window.
    std::mt19937 random(3);
    std::uniform_int_distribution<int> value(0, 20);
    RunningMaximum ring(7);
    std::deque<float> last(7, 0.0f);
    for (int i = 0; i < 2000; ++i) {
        const float v = static_cast<float>(value(random));
        ring.push(v);
        last.pop_front();
        last.push_back(v);
        ASSERT_EQ(ring.getMaximum(), *std::max_element(last.begin(), last.end())) << "after " << i + 1;
    }
}

// --- Reference pulse and correlation --------------------------------------------------

TEST(EggContactQuotientTest, ReferencePulseFollowsItsTable)
{
    const ReferencePulse& pulse = ReferencePulse::instance();
    struct Case
    {
        double t;
        double value;
    };
    const Case cases[] = {
        {0.0, 0.016129032},             // 8 / 496
        {1.0 / 99, 59 / 496.0},
        {19.0 / 99, 1.0},
        {0.5 / 99, (8 + 59) / 2.0 / 496},   // half-way along the first segment
        {52.0 / 99, 46 / 496.0},
        {1.0, 1 / 496.0},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(pulse.valueAt(c.t), c.value, 1e-9) << "t " << c.t;

    std::vector<float> resampled(100);
    pulse.resample(resampled.data(), 100);
    EXPECT_NEAR(resampled[19], 1.0f, 1e-6f);
    EXPECT_NEAR(resampled[99], 1.0f / 496, 1e-6f);
    std::vector<float> three(3);
    pulse.resample(three.data(), 3);
    EXPECT_NEAR(three[1], (184 + 151) / 2.0 / 496, 1e-6);   // t = 0.5, half-way along segment 49
    float one = 7.0f;
    pulse.resample(&one, 1);
    EXPECT_EQ(one, 0.0f);
}

TEST(EggContactQuotientTest, CorrelatorFindsWhereTheReferenceLies)
{
    const int p = 200;
    const int w = 360;   // 1.8 periods
    std::vector<float> reference(p);
    ReferencePulse::instance().resample(reference.data(), p);

    Correlator correlator;
    // Offsets from a quarter of the window up to the last the pulse fits at.
    for (int offset : {90, 100, 123, 150, 159}) {
        std::vector<float> window(w, 0.0f);
        for (int k = 0; k < p && offset + k < w; ++k)
            window[size_t(offset + k)] = reference[size_t(k)];
        EXPECT_EQ(correlator.correlate(window.data(), w, reference.data(), p), offset) << "offset " << offset;
    }
    // The searched lags start at a quarter of the longer length: a pulse at
    // the very start is not taken for a match at lag 0.
    std::vector<float> atStart(w, 0.0f);
    std::copy(reference.begin(), reference.end(), atStart.begin());
    EXPECT_GE(correlator.correlate(atStart.data(), w, reference.data(), p), w / 4);

    EXPECT_EQ(correlator.correlate(nullptr, w, reference.data(), p), -1);
    EXPECT_EQ(correlator.correlate(atStart.data(), 0, reference.data(), p), -1);
}

// --- The methods on given cycles -----------------------------------------------------

namespace {

struct CycleFixture
{
    explicit CycleFixture(int cqMethod)
    {
        model.init(cqRate, cqSettings(cqMethod));
    }
    bool analyze(const std::vector<float>& raw, float level = 0.35f)
    {
        model.setCriterionLevel(level);
        return model.analyzeCycle(raw.data(), static_cast<int32_t>(raw.size()) - 1,
                                  static_cast<int32_t>(raw.size()) - 1);
    }
    ShortTermWaveViewModelBase model;
};

// N + 1 samples: value(i) for i = 0..N.
template <typename F>
std::vector<float> cycleOf(int n, F value)
{
    std::vector<float> raw(size_t(n) + 1);
    for (int i = 0; i <= n; ++i)
        raw[size_t(i)] = value(i);
    return raw;
}

}  // namespace

TEST(EggContactQuotientTest, CycleWhollyAboveOrBelowTheLevel)
{
    const std::vector<float> wave = cycleOf(50, [](int i) { return static_cast<float>(std::sin(0.2 * i)); });
    const std::vector<float> flat(51, 0.3f);
    {
        // Every sample at or above the level: contact the whole cycle.
        CycleFixture f(0);
        ASSERT_TRUE(f.analyze(wave, -0.1f));
        EXPECT_EQ(f.model.getClosingPosition(), 0.0f);
        EXPECT_EQ(f.model.getOpeningPosition(), 49.0f);
        EXPECT_FLOAT_EQ(f.model.getContactQuotient(), 49.0f / 50.0f);
    }
    {
        // A flat EGG is 0 everywhere once normalised: below the level.
        CycleFixture f(0);
        ASSERT_TRUE(f.analyze(flat));
        EXPECT_EQ(f.model.getContactQuotient(), 0.0f);
        EXPECT_EQ(f.model.getClosingPosition(), f.model.getOpeningPosition());
        ASSERT_TRUE(f.analyze(wave, 1.5f));
        EXPECT_EQ(f.model.getContactQuotient(), 0.0f);
    }
    {
        CycleFixture f(2);
        EXPECT_FALSE(f.analyze(flat));
        EXPECT_FALSE(f.analyze(wave, 1.5f));
    }
}

TEST(EggContactQuotientTest, MethodsOnGivenCycles)
{
    // Contact for i < 30 and i >= 80: the cycle was cut inside the contact.
    const std::vector<float> cutInContact = cycleOf(100, [](int i) { return (i < 30 || i >= 80) ? 1.0f : 0.0f; });
    // Contact for i < 40 and from 99: the closing is at the very end.
    const std::vector<float> closingAtEnd = cycleOf(100, [](int i) { return (i < 40 || i >= 99) ? 1.0f : 0.0f; });
    // The largest rise (0 -> 0.3 at 59) stays below the level; the contact
    // (0.3 rising to 1 over 10..30, falling over 45..55) comes after the
    // wrap to the start.
    const std::vector<float> riseAfterWrap = cycleOf(100, [](int i) {
        if (i < 10) return 0.3f;
        if (i <= 30) return 0.3f + 0.035f * (i - 10);
        if (i < 45) return 1.0f;
        if (i <= 55) return 1.0f - 0.1f * (i - 45);
        if (i < 60) return 0.0f;
        return 0.3f;
    });
    // A step down on the contact plateau (1 -> 0.85 at 30) is the steepest
    // fall; the fall that opens the folds has its steepest step at 70.
    const std::vector<float> plateauStep = cycleOf(100, [](int i) {
        if (i < 10) return 0.0f;
        if (i <= 18) return 0.125f * (i - 10);
        if (i <= 30) return 1.0f;
        if (i <= 50) return 0.85f;
        if (i <= 70) return 0.85f - 0.02f * (i - 50);
        return std::max(0.0f, 0.35f - 0.02f * (i - 71));
    });
    // The EGG stays above 0.8 from the steepest fall to the end.
    const std::vector<float> plateauToEnd = cycleOf(100, [](int i) {
        if (i < 10) return 0.0f;
        if (i <= 18) return 0.125f * (i - 10);
        if (i <= 40) return 1.0f;
        return 0.85f;
    });

    struct Case
    {
        const char* name;
        const std::vector<float>* cycle;
        int method;
        float closing;
        float opening;
        float quotient;
    };
    const Case cases[] = {
        {"cut in contact, criterion", &cutInContact, 0, 79.35f, 29.65f, 0.503f},
        {"cut in contact, dEGG", &cutInContact, 1, 79.0f, 30.0f, 0.51f},
        {"cut in contact, dEGG/criterion", &cutInContact, 2, 79.0f, 29.65f, 0.5065f},
        {"closing at end, criterion", &closingAtEnd, 0, 98.35f, 39.65f, 0.413f},
        {"closing at end, dEGG/criterion", &closingAtEnd, 2, 98.0f, 39.65f, 0.4165f},
        {"rise after wrap, dEGG/criterion", &riseAfterWrap, 2, 59.0f, 51.5f, 0.925f},
        {"plateau step, dEGG", &plateauStep, 1, 10.0f, 70.0f, 0.6f},
        {"plateau to end, dEGG", &plateauToEnd, 1, 10.0f, 100.0f, 0.9f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CycleFixture f(c.method);
        ASSERT_TRUE(f.analyze(*c.cycle));
        const ShortTermWaveViewModelBase& m = f.model;
        EXPECT_NEAR(m.getClosingPosition(), c.closing, 1e-4);
        EXPECT_NEAR(m.getOpeningPosition(), c.opening, 1e-4);
        EXPECT_NEAR(m.getContactQuotient(), c.quotient, 1e-5);
        EXPECT_NEAR(m.getClosingPhase(), c.closing / 100.0f, 1e-6);
        EXPECT_NEAR(m.getOpeningPhase(), c.opening / 100.0f, 1e-6);
        // The opening before the closing: the closing phase wraps below 0.
        const float wrapped = c.opening >= c.closing ? c.closing / 100.0f : c.closing / 100.0f - 1.0f;
        EXPECT_NEAR(m.getClosingPhaseWrapped(), wrapped, 1e-6);
    }
}

TEST(EggContactQuotientTest, CycleAndDerivativeAreNormalised)
{
    CycleFixture f(0);
    // Offset and gain of the EGG do not matter.
    const std::vector<float> raw = cycleOf(100, [](int i) { return 2.0f + 3.0f * contactPulse(i * 3, 0.5); });
    ASSERT_TRUE(f.analyze(raw));
    const ShortTermWaveViewModelBase& m = f.model;
    EXPECT_FLOAT_EQ(m.getCycleMin(), 2.0f);
    EXPECT_NEAR(m.getCycleRange(), 3.0f, 5e-3);
    const float* cycle = m.getCycle();
    const float* derivative = m.getEggDerivative();
    EXPECT_EQ(*std::min_element(cycle, cycle + 100), 0.0f);
    EXPECT_FLOAT_EQ(*std::max_element(cycle, cycle + 100), 1.0f);
    EXPECT_EQ(*std::min_element(derivative, derivative + 100), 0.0f);
    EXPECT_FLOAT_EQ(*std::max_element(derivative, derivative + 100), 1.0f);
    EXPECT_NEAR(m.getContactQuotient(), expectedQuotient(0, 0.5, 0.35), 0.015);

    // A flat derivative (a straight ramp) is shifted but not scaled; its
    // extremes are both at the first sample.
    CycleFixture minMax(1);
    const std::vector<float> ramp = cycleOf(100, [](int i) { return static_cast<float>(i); });
    ASSERT_TRUE(minMax.analyze(ramp));
    for (int k = 0; k < 100; ++k)
        ASSERT_EQ(minMax.model.getEggDerivative()[k], 0.0f) << "value " << k;
    EXPECT_EQ(minMax.model.getClosingIndex(), 0);
    EXPECT_EQ(minMax.model.getOpeningIndex(), 0);
}

// --- Whole blocks -------------------------------------------------------------------------

TEST(EggContactQuotientTest, ContactQuotientOfAGeneratedEgg)
{
    struct Case
    {
        int method;
        double q;
        bool highPass;
    };
    const Case cases[] = {
        {0, 0.5, false}, {0, 0.35, false}, {1, 0.5, false}, {1, 0.6, false},
        {2, 0.5, false}, {2, 0.4, false},  {0, 0.5, true},  {1, 0.45, true}, {2, 0.55, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "method " << c.method << ", q " << c.q << (c.highPass ? ", high-pass" : ""));
        FakeSource source(2, 0);
        source.samples = eggAndAudio(c.q, true, cqRate, !c.highPass);
        ShortTermWaveViewModelBase model(&source);
        model.init(cqRate, cqSettings(c.method, c.highPass));
        // Centres at several phases of the cycle.
        for (int centre : {10000, 10077, 10150, 10222, 20000}) {
            SCOPED_TRACE(testing::Message() << "centre " << centre);
            model.setCentreFrame(centre);
            model.update();
            EXPECT_FALSE(model.isDirty());
            EXPECT_NEAR(model.getPitch().frequency, static_cast<double>(cqRate) / cqPeriod, 0.5);
            ASSERT_EQ(model.getPeriod(), cqPeriod);
            EXPECT_NEAR(model.getContactQuotient(), expectedQuotient(c.method, c.q, 0.35), 0.012);
            const float* cycle = model.getCycle();
            const int offset = model.getCycleOffset();
            EXPECT_NEAR(*std::min_element(cycle + offset, cycle + offset + cqPeriod), 0.0f, 1e-6);
            EXPECT_NEAR(*std::max_element(cycle + offset, cycle + offset + cqPeriod), 1.0f, 1e-3);
        }
    }
}

TEST(EggContactQuotientTest, TheChannelSelectionSaysWhichChannelIsTheEgg)
{
    struct Case
    {
        int selection;
        bool eggOnRight;
        bool hasEgg;
    };
    // Selections 3 and 5 put the audio on the right channel.
    const Case cases[] = {
        {0, true, true}, {2, true, true}, {4, true, true}, {3, false, true}, {5, false, true},
    };
    const double q = 0.4;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "selection " << c.selection);
        FakeSource source(2, c.selection);
        source.samples = eggAndAudio(q, c.eggOnRight);
        ShortTermWaveViewModelBase model(&source);
        model.init(cqRate, cqSettings(0));
        EXPECT_EQ(model.hasEggChannel(), c.hasEgg);
        model.setCentreFrame(15000);
        model.update();
        ASSERT_EQ(model.getPeriod(), cqPeriod);
        EXPECT_NEAR(model.getContactQuotient(), expectedQuotient(0, q, 0.35), 0.012);
        // The audio shown is the sine, normalised to 0..1.
        ASSERT_GT(model.getAudioDisplayLength(), 0);
        const float* audio = model.getAudio() + model.getAudioDisplayStart();
        const int shown = model.getAudioDisplayLength();
        EXPECT_NEAR(*std::min_element(audio, audio + shown), 0.0f, 1e-6);
        EXPECT_NEAR(*std::max_element(audio, audio + shown), 1.0f, 1e-6);
        int rising = 0;   // a sine rises through its middle once a period
        for (int k = 1; k < shown; ++k)
            rising += audio[k - 1] < 0.5f && audio[k] >= 0.5f;
        EXPECT_NEAR(rising, shown / cqPeriod, 1);
    }
    FakeSource both(2, 1);
    EXPECT_FALSE(ShortTermWaveViewModelBase(&both).hasEggChannel());
    EXPECT_FALSE(ShortTermWaveViewModelBase().hasEggChannel());

    // The EGG on the audio channel: the sine is measured instead.
    FakeSource wrong(2, 3);
    wrong.samples = eggAndAudio(q, true);
    ShortTermWaveViewModelBase model(&wrong);
    model.init(cqRate, cqSettings(0));
    model.setCentreFrame(15000);
    model.update();
    EXPECT_NEAR(model.getContactQuotient(), expectedQuotient(0, 1.0, 0.35), 0.02);
}

TEST(EggContactQuotientTest, OneChannelServesAsAudioAndEgg)
{
    FakeSource source(1, 0);
    for (int i = 0; i < cqRate; ++i)
        source.samples.push_back(contactPulse(i, 0.5) - 0.25f);
    ShortTermWaveViewModelBase model(&source);
    model.init(cqRate, cqSettings(1));
    model.setCentreFrame(12345);
    model.update();
    ASSERT_EQ(model.getPeriod(), cqPeriod);
    EXPECT_NEAR(model.getContactQuotient(), expectedQuotient(1, 0.5, 0.35), 0.012);
    // Without a delay the audio shown is the EGG shown.
    ASSERT_EQ(model.getAudioDisplayStart(), model.getCycleStart());
    ASSERT_EQ(model.getAudioDisplayLength(), model.getDisplayLength());
    const float* audio = model.getAudio() + model.getAudioDisplayStart();
    for (int k = 0; k < model.getDisplayLength(); ++k)
        ASSERT_NEAR(audio[k], model.getCycle()[k], 1e-4) << "sample " << k;
}

TEST(EggContactQuotientTest, DisplayShowsThreePeriodsAroundTheCycle)
{
    FakeSource source(2, 0);
    source.samples = eggAndAudio(0.5, true);
    ShortTermWaveViewModelBase model(&source);
    model.init(cqRate, cqSettings(0));
    EXPECT_EQ(model.setDelayMs(2.0), 88);   // 88.2 samples

    model.setCentreFrame(22050);
    model.update();
    ASSERT_EQ(model.getPeriod(), cqPeriod);
    EXPECT_EQ(model.getDisplayLength(), 3 * cqPeriod);
    EXPECT_EQ(model.getDisplayFraction(), 0.0);
    // One period shown before the analysed cycle.
    EXPECT_EQ(model.getCycleOffset() - model.getCycleStart(), cqPeriod);
    EXPECT_EQ(model.getAudioDisplayStart(), model.getCycleStart() + 88);
    const float* cycle = model.getCycle();
    const int offset = model.getCycleOffset() - model.getCycleStart();
    EXPECT_NEAR(*std::min_element(cycle + offset, cycle + offset + cqPeriod), 0.0f, 1e-6);
    EXPECT_NEAR(*std::max_element(cycle + offset, cycle + offset + cqPeriod), 1.0f, 1e-3);
    // The periods around it look the same (the signal is periodic).
    for (int k = 0; k < cqPeriod; ++k)
        ASSERT_NEAR(cycle[k], cycle[k + cqPeriod], 1e-5) << "sample " << k;
    EXPECT_EQ(model.getEggDerivativeLength(), 3 * cqPeriod);

    // Unchanged centre: nothing is read again.
    const int reads = source.reads;
    model.update();
    EXPECT_EQ(source.reads, reads);
    model.setCentreFrame(22050);
    model.update();
    EXPECT_EQ(source.reads, reads);
}

TEST(EggContactQuotientTest, CentresNearTheEndsOfTheSoundStayInsideTheBuffers)
{
    // Every centre across the start and the end of a short sound: the
    // display may need samples beyond the block, and the analysis may meet
    // leading or trailing silence. Under the address sanitizer a read past
    // a buffer fails here.
    const int frames = 6000;
    FakeSource source(2, 0);
    source.samples = eggAndAudio(0.5, true, frames);
    ShortTermWaveViewModelBase model(&source);
    model.init(cqRate, cqSettings(2));
    model.setDelayMs(-1.0);
    int analysed = 0;
    for (int centre = -1200; centre <= frames + 1200; centre += 37) {
        SCOPED_TRACE(testing::Message() << "centre " << centre);
        model.setCentreFrame(centre);
        model.update();
        if (model.getPeriod() != cqPeriod)
            continue;
        if (model.getDisplayLength() != 3 * cqPeriod)
            continue;   // this centre's analysis failed before the display
        ++analysed;
        ASSERT_GE(model.getCycleStart(), 0);
        ASSERT_LE(model.getCycleStart() + model.getDisplayLength() + 1, model.getBlockSize());
        ASSERT_LE(model.getAudioDisplayStart() + model.getAudioDisplayLength(), model.getBlockSize());
        ASSERT_GE(model.getContactQuotient(), 0.0f);
        ASSERT_LE(model.getContactQuotient(), 1.0f);
    }
    EXPECT_GT(analysed, 50);
}

TEST(EggContactQuotientTest, DisplayReachingTheBlockEndIsReadAfresh)
{
    // A long period (73.5 Hz) in a block of 2048: the three periods shown
    // can end right at the block's end, where the sample after them is
    // still needed. Every phase of the cycle is tried.
    const int longPeriod = 600;
    FakeSource source(2, 0);
    source.samples = eggAndAudio(0.5, true, cqRate, true, longPeriod);
    ShortTermWaveViewModelBase model(&source);
    model.init(cqRate, cqSettings(0));
    int analysed = 0;
    int readAfresh = 0;
    for (int centre = 20000; centre < 20000 + longPeriod; ++centre) {
        SCOPED_TRACE(testing::Message() << "centre " << centre);
        model.setCentreFrame(centre);
        model.update();
        if (model.getPeriod() != longPeriod || model.getDisplayLength() != 3 * longPeriod)
            continue;
        ++analysed;
        readAfresh += model.getBlockSize() != model.getBlockLength();
        ASSERT_GE(model.getCycleStart(), 0);
        ASSERT_LE(model.getCycleStart() + model.getDisplayLength() + 1, model.getBlockSize());
        // The analysed cycle spans 0..1 wherever the display was taken from.
        const float* cycle = model.getCycle() + (model.getCycleOffset() - model.getCycleStart());
        ASSERT_NEAR(*std::min_element(cycle, cycle + longPeriod), 0.0f, 1e-5);
        ASSERT_NEAR(*std::max_element(cycle, cycle + longPeriod), 1.0f, 1e-3);
        ASSERT_NEAR(model.getContactQuotient(), expectedQuotient(0, 0.5, 0.35), 0.01);
    }
    EXPECT_GT(analysed, longPeriod / 2);
    EXPECT_GT(readAfresh, 0);
}

TEST(EggContactQuotientTest, NothingToMeasure)
{
    // Silence: no pitch, no period.
    FakeSource silent(2, 0);
    silent.samples.assign(2 * cqRate, 0.0f);
    ShortTermWaveViewModelBase model(&silent);
    model.init(cqRate, cqSettings(0));
    model.setCentreFrame(5000);
    model.update();
    EXPECT_EQ(model.getPeriod(), 0);
    EXPECT_FALSE(model.analyze());

    // Not configured yet.
    ShortTermWaveViewModelBase fresh(&silent);
    fresh.update();
    EXPECT_FALSE(fresh.analyze());
}

TEST(EggContactQuotientTest, ModelWithoutSourceAnalysesGivenSamples)
{
    ShortTermWaveViewModelBase model;
    model.init(cqRate, cqSettings(0, true));
    const int n = model.getBlockLength();
    std::vector<float> block(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        block[size_t(i)] = 0.3f + 0.6f * contactPulse(i + 1234, 0.45);
    model.setSamples(block.data());
    ASSERT_TRUE(model.analyze());
    EXPECT_EQ(model.getPeriod(), cqPeriod);
    EXPECT_NEAR(model.getContactQuotient(), expectedQuotient(0, 0.45, 0.35), 0.012);
    EXPECT_EQ(model.getCycleLength(), cqPeriod);

    // The cycle starts one sample before the best lag of the correlation of
    // the normalised window with the reference pulse.
    const int w = model.getWindowLength();
    const int searchStart = model.getSearchStart();
    EXPECT_EQ(w, 540);
    std::vector<float> window(model.getEgg() + searchStart, model.getEgg() + searchStart + w);
    const auto extremes = std::minmax_element(window.begin(), window.end());
    const float low = *extremes.first;
    const float range = *extremes.second - low;
    for (float& v : window)
        v = (v - low) / range;
    Correlator correlator;
    const int best = correlator.correlate(window.data(), w, model.getReferencePulse(), cqPeriod);
    ASSERT_GT(best + searchStart - 1, 0);
    EXPECT_EQ(model.getCycleStart(), best + searchStart - 1);
    // update() has nothing to read and leaves the samples alone.
    model.update();
    ASSERT_TRUE(model.analyze());

    std::fill(block.begin(), block.end(), 0.0f);
    model.setSamples(block.data());
    EXPECT_FALSE(model.analyze());
}

TEST(EggContactQuotientTest, AFailedAnalysisLeavesNothingToDisplay)
{
    // A voiced stretch, then silence: after a display was built for the
    // voice, a centre in the silence must empty it rather than keep the
    // voice's periods on screen.
    FakeSource source(2, 0);
    source.samples = eggAndAudio(0.5, true, cqRate);
    std::fill(source.samples.begin() + cqRate, source.samples.end(), 0.0f);   // the second half
    ShortTermWaveViewModelBase model(&source);
    model.init(cqRate, cqSettings(0));

    struct Step
    {
        int centre;
        bool voiced;
    };
    const Step steps[] = {{10000, true}, {35000, false}, {12000, true}, {40000, false}};
    for (const Step& step : steps) {
        SCOPED_TRACE(testing::Message() << "centre " << step.centre);
        model.setCentreFrame(step.centre);
        model.update();
        if (step.voiced) {
            EXPECT_EQ(model.getDisplayLength(), 3 * cqPeriod);
            EXPECT_GT(model.getAudioDisplayLength(), 0);
        } else {
            EXPECT_EQ(model.getDisplayLength(), 0);
            EXPECT_EQ(model.getEggDerivativeLength(), 0);
            EXPECT_EQ(model.getAudioDisplayLength(), 0);
            EXPECT_EQ(model.getAudioDerivativeLength(), 0);
        }
    }
}

TEST(EggContactQuotientTest, MarkDirtyMakesTheNextUpdateReadAgain)
{
    FakeSource source(2, 0);
    source.samples = eggAndAudio(0.5, true);
    ShortTermWaveViewModelBase model(&source);
    model.init(cqRate, cqSettings(0));
    model.setCentreFrame(22050);
    model.update();
    const int reads = source.reads;

    // The delay alone changes nothing the model would redo by itself.
    model.setDelayMs(3.0);
    EXPECT_FALSE(model.isDirty());
    model.update();
    EXPECT_EQ(source.reads, reads);
    EXPECT_EQ(model.getAudioDisplayStart(), model.getCycleStart());

    model.markDirty();
    EXPECT_TRUE(model.isDirty());
    model.update();
    EXPECT_GT(source.reads, reads);
    EXPECT_FALSE(model.isDirty());
    EXPECT_EQ(model.getAudioDisplayStart(), model.getCycleStart() + 132);   // 3 ms at 44.1 kHz
}

TEST(EggContactQuotientTest, MeasurementEdgesStartUnsetAndSurviveUpdates)
{
    FakeSource source(2, 0);
    source.samples = eggAndAudio(0.5, true);
    ShortTermWaveViewModelBase model(&source);
    EXPECT_EQ(model.getMeasurementX1(), -1);
    EXPECT_EQ(model.getMeasurementX2(), -1);

    model.setMeasurementX1(250);
    model.setMeasurementX2(17);
    model.init(cqRate, cqSettings(0));
    model.setCentreFrame(22050);
    model.update();
    EXPECT_EQ(model.getMeasurementX1(), 250);
    EXPECT_EQ(model.getMeasurementX2(), 17);

    model.clearMeasurement();
    EXPECT_EQ(model.getMeasurementX1(), -1);
    EXPECT_EQ(model.getMeasurementX2(), -1);
}
