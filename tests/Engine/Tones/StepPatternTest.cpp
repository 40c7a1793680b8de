/*
 * Checks how an interval between two frequencies becomes a timed row of notes in cents, and how a
 * frequency sweep moves between two ends. Building a pattern fixes its notes, the samples per step
 * and a table for gliding from one note to the next. A cursor started on the built pattern then
 * hands out one value per sample: it holds a note, adds the table's share of the distance to the
 * next note, and goes on until the last note, where it stays. The tests look at the built fields
 * first and then at the values a cursor plays, so an error in the lengths can be told from one in
 * the walk.
 */
#include "Tones/StepPattern.h"
#include <gtest/gtest.h>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

namespace {

constexpr double patternNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double patternInf = std::numeric_limits<double>::infinity();

// Pattern codes as build takes them. The enum is unscoped so that they convert to int32_t without
// a cast, and the values are not consecutive, so new ones must be numbered explicitly.
enum Type { singleStep = 1, majorScale = 2, minorScale = 3, majorTriad = 4, minorTriad = 5, fifthFourth = 8 };

StepPattern builtPattern(int32_t samples, double from, double to, bool returnToStart, int32_t type,
                         double smoothness = 0.0)
{
    StepPattern pattern;
    pattern.build(samples, from, to, returnToStart, type, smoothness);
    return pattern;
}

// (value, samples) of every stretch of equal consecutive values.
std::vector<std::pair<double, int32_t>> runs(const StepPattern& pattern, int32_t samples)
{
    StepPatternCursor cursor;
    cursor.start(pattern);
    std::vector<std::pair<double, int32_t>> out;
    for (int32_t i = 0; i < samples; ++i) {
        const double v = cursor.nextValue();
        // Values are compared exactly, so equal neighbouring notes merge into one stretch, while a
        // glide would split into many short ones. The empty check must come first, as back() needs
        // an element.
        if (out.empty() || out.back().first != v)
            out.emplace_back(v, 0);
        ++out.back().second;
    }
    return out;
}

TEST(StepPatternTest, AnOctaveIsAHairAbove1200Cents)
{
    const double octave = StepPattern::intervalCents(220.0, 440.0);
    // Notes stop at the interval's end, so an octave that came out a hair below 1200 would leave
    // the note at 1200 outside it.
    EXPECT_GT(octave, 1200.0);
    EXPECT_LT(octave, 1200.0 + 1e-10);
    EXPECT_NEAR(StepPattern::intervalCents(440.0, 220.0), -octave, 1e-12);
    EXPECT_NEAR(StepPattern::intervalCents(110.0, 330.0), 1901.955, 1e-3);
}

struct ValuesCase
{
    const char* name;
    int32_t type;
    double from;
    double to;
    bool returnToStart;
    // Cents relative to the starting note, negative when the pattern goes down.
    std::vector<double> values;
    // How many step lengths share the sound. In the cases below, scales need two more than they
    // have notes (8 notes, 10 steps), triads and the fifth and fourth one more, and a single step
    // exactly its note count.
    int32_t divisor;
};

TEST(StepPatternTest, BuildsTheNotesOfEachPattern)
{
    // A single step takes the exact interval, about 1901.955 cents, whereas the fifth and fourth
    // over the same ratio stop at their last whole note, 1900.
    const double fifthAndOctave = StepPattern::intervalCents(220.0, 660.0);
    // Going down uses the same notes seen from the upper octave: the major scale's 1100 becomes
    // 1100 - 1200 = -100. On the way back a scale plays its top note twice, a triad only once.
    const ValuesCase cases[] = {
        {"major scale up", majorScale, 220, 440, false, {0, 200, 400, 500, 700, 900, 1100, 1200}, 10},
        {"major scale and back",
         majorScale, 220, 440, true,
         {0, 200, 400, 500, 700, 900, 1100, 1200, 1200, 1100, 900, 700, 500, 400, 200, 0}, 18},
        {"major scale down", majorScale, 440, 220, false, {0, -100, -300, -500, -700, -800, -1000, -1200}, 10},
        {"minor scale up", minorScale, 220, 440, false, {0, 200, 300, 500, 700, 800, 1000, 1200}, 10},
        {"minor triad down", minorTriad, 440, 110, false, {0, -500, -900, -1200, -1700, -2100, -2400}, 8},
        {"major triad over two octaves", majorTriad, 110, 440, false, {0, 400, 700, 1200, 1600, 1900, 2400}, 8},
        {"major triad and back", majorTriad, 110, 220, true, {0, 400, 700, 1200, 700, 400, 0}, 8},
        {"fifth and fourth", fifthFourth, 110, 330, false, {0, 700, 1200, 1900}, 5},
        {"interval below the first step", majorScale, 220, 230, false, {0}, 3},
        // Nothing went up, so there is nothing to walk back down.
        {"no step, returning", majorScale, 220, 230, true, {0}, 3},
        {"no step, triad returning", minorTriad, 220, 230, true, {0}, 2},
        {"single step", singleStep, 220, 660, false, {0, fifthAndOctave}, 2},
        {"single step and back", singleStep, 220, 660, true, {0, fifthAndOctave, 0}, 3},
        {"single step over nothing", singleStep, 220, 220, true, {0}, 1},
        // Fundamentals below 1 Hz or not finite count as 1 Hz.
        {"from 0 Hz", majorScale, 0, 2, false, {0, 200, 400, 500, 700, 900, 1100, 1200}, 10},
        {"from text that read as 0", minorTriad, 0, 0.5, false, {0}, 2},
        {"to infinity", singleStep, 2, patternInf, false, {0, -1200}, 2},
        {"from NaN", singleStep, patternNaN, 4, false, {0, 2400}, 2},
    };
    const int32_t samples = 720720;  // divisible by every divisor here
    for (const ValuesCase& c : cases) {
        SCOPED_TRACE(c.name);
        const StepPattern pattern = builtPattern(samples, c.from, c.to, c.returnToStart, c.type);
        // A fatal check, because the loop below indexes the pattern by the expected count.
        ASSERT_EQ(pattern.values.size(), c.values.size());
        for (size_t i = 0; i < c.values.size(); ++i)
            EXPECT_NEAR(pattern.values[i], c.values[i], 1e-9) << "note " << i;
        EXPECT_EQ(pattern.valueCount, static_cast<int32_t>(c.values.size()));
        EXPECT_EQ(pattern.totalSamples, samples);
        // For example 720720 / 18 = 40040 samples per step for the returning major scale.
        EXPECT_EQ(pattern.samplesPerStep, samples / c.divisor);
    }
}

TEST(StepPatternTest, HugeIntervalsStayFinite)
{
    const StepPattern pattern = builtPattern(48000, 1.0, 1e300, true, majorTriad);
    // 1e300 is about 997 octaves above 1 Hz. Three notes per octave, up and back down, come to
    // roughly 6000 values, well inside these loose bounds.
    EXPECT_GT(pattern.valueCount, 1000);
    EXPECT_LT(pattern.valueCount, 20000);
    EXPECT_EQ(pattern.values.front(), 0.0);
    EXPECT_EQ(pattern.values.back(), 0.0);
}

struct LengthsCase
{
    double smoothness;
    int32_t transition;  // D
    int32_t hold;        // C - D
    // The first note's two steps less half the transition: at smoothness 20 that is 19200 - 2880 /
    // 2 = 17760. Taking only half centres the change on the step boundary.
    int32_t firstHold;   // E
};

TEST(StepPatternTest, SmoothnessSetsTheTransitionLength)
{
    // Minor scale over 2 s at 48 kHz: C = 96000 / 10 = 9600; the first note
    // takes two steps.
    const LengthsCase cases[] = {
        {0.0, 0, 9600, 19200},
        {-40.0, 0, 9600, 19200},           // below 0 limited to instant changes
        {patternNaN, 0, 9600, 19200},
        {20.0, 2880, 6720, 17760},         // 30 % of a step
        {50.0, 7200, 2400, 15600},         // 75 % of a step
        {66.67, 9600, 0, 14400},           // from here on the whole step
        {100.0, 9600, 0, 14400},
    };
    for (const LengthsCase& c : cases) {
        SCOPED_TRACE(c.smoothness);
        const StepPattern pattern = builtPattern(96000, 220, 440, false, minorScale, c.smoothness);
        EXPECT_EQ(pattern.samplesPerStep, 9600);
        EXPECT_EQ(pattern.transitionLength, c.transition);
        EXPECT_EQ(pattern.holdLength, c.hold);
        EXPECT_EQ(pattern.firstHold, c.firstHold);
        // One table entry per sample of the transition, hence an empty table for instant changes.
        EXPECT_EQ(pattern.transitionTable.size(), static_cast<size_t>(c.transition));
    }
}

TEST(StepPatternTest, TransitionTableRisesAlongASymmetricS)
{
    for (double smoothness : {20.0, 50.0, 100.0}) {
        SCOPED_TRACE(smoothness);
        const StepPattern pattern = builtPattern(48000, 220, 440, false, singleStep, smoothness);
        const std::vector<double>& table = pattern.transitionTable;
        // The size must also be at least 7 for the symmetry loop below, whose stride of size / 7
        // would otherwise be 0 and never end.
        ASSERT_GT(table.size(), 100u);
        EXPECT_NEAR(table.front(), 0.0, 1e-12);
        EXPECT_NEAR(table.back(), 1.0, 1e-12);
        for (size_t k = 1; k < table.size(); ++k)
            ASSERT_GE(table[k], table[k - 1] - 1e-12) << k;
        // Compares points mirrored about the middle, which add up to 1 when the rise and its end
        // have the same shape.
        for (size_t k = 0; k < table.size(); k += table.size() / 7)
            EXPECT_NEAR(table[k] + table[table.size() - 1 - k], 1.0, 1e-4) << k;
    }
    // The S is steepest for the sharpest shape: a quarter of the way in it has
    // risen less than the gentler one of smoothness 100 (control 0.5).
    const StepPattern sharp = builtPattern(48000, 220, 440, false, singleStep, 20.0);
    const StepPattern gentle = builtPattern(48000, 220, 440, false, singleStep, 100.0);
    // The tables differ in length, 7200 entries against 24000, so the two are compared at the same
    // fraction of the way and not at the same index.
    const double sharpQuarter = sharp.transitionTable[sharp.transitionTable.size() / 4];
    const double gentleQuarter = gentle.transitionTable[gentle.transitionTable.size() / 4];
    EXPECT_LT(sharpQuarter, gentleQuarter);
    // A straight line would stand at 0.25 here; an S that starts flat lies below it.
    EXPECT_LT(gentleQuarter, 0.25);
}

TEST(StepPatternTest, ATransitionOfOneSampleIsTheCurvesStart)
{
    // Single step over 8 samples: C = 4, D = trunc(4 x 0.3) = 1.
    const StepPattern pattern = builtPattern(8, 220, 440, false, singleStep, 20.0);
    EXPECT_EQ(pattern.transitionLength, 1);
    ASSERT_EQ(pattern.transitionTable.size(), 1u);
    // The lone entry adds nothing to the old note, so the new pitch is first heard on the sample
    // after it.
    EXPECT_EQ(pattern.transitionTable[0], 0.0);
}

TEST(StepPatternTest, MinorScaleNotesChangeOnTheirSteps)
{
    // 2 s at 48 kHz without smoothing: A3 .. A4, the first and the last note
    // 19,200 samples, the inner ones 9,600.
    const StepPattern pattern = builtPattern(96000, 220, 440, false, minorScale, 0.0);
    const auto played = runs(pattern, 96000);
    const std::vector<double> notes = {0, 200, 300, 500, 700, 800, 1000, 1200};
    ASSERT_EQ(played.size(), notes.size());
    for (size_t i = 0; i < notes.size(); ++i) {
        EXPECT_EQ(played[i].first, notes[i]) << i;
        // The lengths fill the sound exactly: 2 x 19200 + 6 x 9600 = 96000.
        EXPECT_EQ(played[i].second, i == 0 || i + 1 == notes.size() ? 19200 : 9600) << i;
    }
}

TEST(StepPatternTest, TransitionsCentreOnTheStepBoundaries)
{
    // Single step over 1000 samples at smoothness 50: C = 500, D = 375,
    // E = 312; the change runs over samples 312 .. 686, its middle near 500.
    const StepPattern pattern = builtPattern(1000, 220, 440, false, singleStep, 50.0);
    const double octave = pattern.values[1];
    StepPatternCursor cursor;
    cursor.start(pattern);
    // 200 values more than the sound has samples, to see what the cursor gives after the end.
    std::vector<double> v(1200);
    for (double& value : v)
        value = cursor.nextValue();
    for (int i = 0; i < 312; ++i)
        ASSERT_EQ(v[static_cast<size_t>(i)], 0.0) << i;
    EXPECT_EQ(v[312], 0.0);  // the curve starts at 0
    // Sample 499 reads entry 499 - 312 = 187, the middle of the 375 entries, where the curve is
    // half way up.
    EXPECT_NEAR(v[499], octave / 2.0, octave * 0.01);
    // The last table entry, 312 + 374 = 686, already reaches the full interval.
    EXPECT_NEAR(v[686], octave, 1e-9);
    for (size_t i = 687; i < v.size(); ++i)
        ASSERT_EQ(v[i], octave) << i;  // and stays after the sound's end
    for (int i = 313; i < 687; ++i)
        ASSERT_GE(v[static_cast<size_t>(i)], v[static_cast<size_t>(i) - 1]) << i;
}

TEST(StepPatternTest, ReturningPatternHoldsTheTopNoteTwiceAsLong)
{
    const StepPattern pattern = builtPattern(180000, 220, 440, true, majorScale, 0.0);
    const auto played = runs(pattern, 180000);
    // 16 values with the top note twice: 15 stretches; C = 10000.
    ASSERT_EQ(played.size(), 15u);
    EXPECT_EQ(played.front().second, 20000);
    EXPECT_EQ(played[7].first, 1200.0);
    EXPECT_EQ(played[7].second, 20000);
    EXPECT_EQ(played[6].second, 10000);
    EXPECT_EQ(played.back().first, 0.0);
    EXPECT_EQ(played.back().second, 20000);
}

TEST(StepPatternTest, ASingleNoteHoldsTheWholeSound)
{
    // 230 Hz lies less than one scale step above 220 Hz, so only the starting note remains.
    // Despite the smoothness there is no next note to glide to, and reading 1000 samples past the
    // end must not change the value.
    const StepPattern pattern = builtPattern(5000, 220, 230, false, majorScale, 50.0);
    const auto played = runs(pattern, 6000);
    ASSERT_EQ(played.size(), 1u);
    EXPECT_EQ(played[0].first, 0.0);
}

TEST(StepPatternTest, CursorLoadsSegments)
{
    const StepPattern pattern = builtPattern(96000, 220, 440, false, minorScale, 20.0);
    StepPatternCursor cursor;
    cursor.start(pattern);
    // Starting the cursor has already loaded the first segment, so its fields can be read before
    // any value is drawn.
    EXPECT_EQ(cursor.currentValue, 0.0);
    EXPECT_EQ(cursor.delta, 200.0);
    EXPECT_EQ(cursor.segmentHold, pattern.firstHold);
    EXPECT_EQ(cursor.segmentTransition, pattern.transitionLength);

    // Sets the index by hand to load a segment without playing up to it. Note 3 is 500 cents and
    // its successor 700, hence a delta of 200.
    cursor.index = 3;
    cursor.loadSegment();
    EXPECT_EQ(cursor.currentValue, 500.0);
    EXPECT_EQ(cursor.delta, 200.0);
    EXPECT_EQ(cursor.segmentHold, pattern.holdLength);

    // The last of the eight notes has no successor, so it gets no delta and no transition, and its
    // own length in place of the usual hold.
    cursor.index = 7;
    cursor.loadSegment();
    EXPECT_EQ(cursor.currentValue, 1200.0);
    EXPECT_EQ(cursor.delta, 0.0);
    EXPECT_EQ(cursor.segmentHold, pattern.lastLength);
    EXPECT_EQ(cursor.segmentTransition, 0);

    // One past the last note: the load must not read a note there and leaves value and hold at 0.
    cursor.index = 8;
    cursor.loadSegment();
    EXPECT_EQ(cursor.currentValue, 0.0);
    EXPECT_EQ(cursor.segmentHold, 0);
}

struct SweepCase
{
    double from;
    double to;
    bool linear;
    // Position in the sweep, from 0 at its start to 1 at its end.
    double t;
    double hz;
};

TEST(FundamentalSweepTest, SweepsEitherWayLinearlyOrGeometrically)
{
    // Half way, a geometric sweep is at the geometric mean, sqrt(100 x 400) = 200, and a linear
    // one at the average, 250. A linear sweep may start at 0 Hz, and an infinite end counts as 0
    // there: (100 + 0) / 2 = 50.
    const SweepCase cases[] = {
        {100, 400, false, 0.5, 200},  {100, 400, true, 0.5, 250},  {220, 880, false, 0.5, 440},
        {220, 880, true, 0.5, 550},   {100, 400, false, 0.0, 100}, {100, 400, false, 1.0, 400},
        {400, 100, false, 0.0, 400},  {400, 100, false, 0.5, 200}, {400, 100, false, 1.0, 100},
        {400, 100, true, 0.25, 325},  {0, 100, true, 0.5, 50},
        // Geometric ends below 1 Hz are 1 Hz; meeting ends hold still.
        {0.5, 100, false, 0.0, 1},    {0.5, 100, false, 0.5, 10},  {0.3, 0.6, false, 0.5, 1},
        {patternNaN, 0.6, false, 0.7, 1},    {100, patternInf, true, 0.5, 50},
    };
    for (const SweepCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to << (c.linear ? " linear" : " log") << " at "
                                        << c.t);
        FundamentalSweep sweep;
        sweep.setUp(c.from, c.to, c.linear);
        // The tolerance scales with the expected frequency, so a case expecting 0 Hz would demand
        // an exact match.
        EXPECT_NEAR(sweep.frequencyAt(c.t), c.hz, c.hz * 1e-9);
    }
}

}  // namespace
