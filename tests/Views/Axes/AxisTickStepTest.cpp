// The step choice of linear axes on its own: the probe value, the decimals
// of a step, and the decimal and minute steps for a given label size.
#include "Axes/AxisTickStep.h"
#include <gtest/gtest.h>
#include <cmath>
#include <limits>

namespace {

const double tickStepNaN = std::numeric_limits<double>::quiet_NaN();

// A case pairs the inputs of one fit with the expected answer and step. With minorStep 0 only the
// answer, the decimals and the lack of ticks are compared.
struct StepCase
{
    const char* name;
    double start; // seconds for minute steps
    double end;
    double size;
    double length;
    bool answer;
    double minorStep; // seconds for minute steps; 0: no ticks
    double firstTick;
    int firstCounter;
    int minorPerMajor;
    int mediumIndex;
    int decimals;
};

void expectStep(const StepCase& c, const AxisTickStep& step, bool answer)
{
    EXPECT_EQ(answer, c.answer);
    EXPECT_EQ(step.decimals, c.decimals);
    if (c.minorStep == 0.0) {
        EXPECT_FALSE(step.hasTicks());
        return;
    }
    ASSERT_TRUE(step.hasTicks());
    EXPECT_NEAR(step.minorStep, c.minorStep, 1e-9 * c.minorStep);
    // The first tick may be 0, so the tolerance is taken from the step and not from the tick
    // itself.
    EXPECT_NEAR(step.firstTick, c.firstTick, 1e-9 * std::fabs(c.minorStep));
    EXPECT_EQ(step.firstCounter, c.firstCounter);
    EXPECT_EQ(step.minorPerMajor, c.minorPerMajor);
    EXPECT_EQ(step.mediumIndex, c.mediumIndex);
}

} // namespace

TEST(AxisTickStepTest, ProbeValueAndDecimals)
{
    // A negative start decides the probe in these cases even if the end lies further from 0:
    // -47.5..100 expects -46.
    const struct
    {
        double start;
        double end;
        int probe;
    } probes[] = {
        {-3.2, 10, -2}, {0, 21, 21}, {0, 20, 21}, {-47.5, 100, -46}, {0, 31, 31}, {-11, 0, -10}, {0, 2.5, 4},
    };
    for (const auto& p : probes)
        EXPECT_EQ(AxisTickStep::probeValue(p.start, p.end), p.probe) << p.start << ".." << p.end;

    // 15 decimals are expected for 1e-20, and also for a step that is 0, negative or not a number.
    const struct
    {
        double step;
        int decimals;
    } decimals[] = {
        {2, 0}, {1, 0}, {0.5, 1}, {0.1, 1}, {0.05, 2}, {0.001, 3}, {1e-20, 15}, {0, 15}, {-1, 15}, {tickStepNaN, 15},
    };
    for (const auto& d : decimals)
        EXPECT_EQ(AxisTickStep::decimalsFor(d.step), d.decimals) << d.step;
}

TEST(AxisTickStepTest, DecimalSteps)
{
    const int none = AxisTickStep::noMedium;
    // In the first case 400 / 28 leaves room for 14 labels, about 70 units each, so the major step
    // is 100. From -47.5 the first tick is -40, one step after the major at -50, hence counter 1.
    const StepCase cases[] = {
        {"0..1000, 14 labels: major 100, minor 10, medium 50", 0, 1000, 28, 400, true, 10, 0, 10, 10, 5, 0},
        {"0..1000, 25 labels: major 50, no medium", 0, 1000, 16, 400, true, 10, 0, 5, 5, none, 0},
        {"13..87: the first tick three steps into its major", 13, 87, 28, 400, true, 1, 13, 3, 10, 5, 0},
        {"-47.5..100: the first tick four steps before 0", -47.5, 100, 28, 400, true, 10, -40, 1, 5, none, 0},
        {"0..0.5 with labels 40 apart needs two decimals", 0, 0.5, 40, 300, false, 0, 0, 0, 0, 0, 2},
        {"empty range", 5, 5, 28, 400, true, 0, 0, 0, 0, 0, 0},
        {"inverted range", 5, 1, 28, 400, true, 0, 0, 0, 0, 0, 0},
        {"not finite", tickStepNaN, 1, 28, 400, true, 0, 0, 0, 0, 0, 0},
        {"no room for one label", 0, 100, 28, 20, true, 0, 0, 0, 0, 0, 0},
        {"label size 0", 0, 100, 0, 400, true, 0, 0, 0, 0, 0, 0},
    };
    for (const StepCase& c : cases) {
        SCOPED_TRACE(c.name);
        AxisTickStep step;
        step.setRange(c.start, c.end);
        // The step is passed by reference, so expectStep sees the fitted values whichever argument
        // is evaluated first.
        expectStep(c, step, step.fitDecimalSteps(c.size, c.length));
    }

    // The wider probe that follows a false answer gets its step.
    AxisTickStep step;
    step.setRange(0, 0.5);
    ASSERT_FALSE(step.fitDecimalSteps(40, 300));
    ASSERT_TRUE(step.fitDecimalSteps(48, 300));
    // Major ticks lie 10 * 0.01 = 0.1 apart, which takes one decimal.
    expectStep({"0..0.5, then 48 apart", 0, 0.5, 48, 300, true, 0.01, 0, 10, 10, 5, 1}, step, true);
}

TEST(AxisTickStepTest, MinuteSteps)
{
    const int none = AxisTickStep::noMedium;
    const StepCase cases[] = {
        {"10 min, 14 labels: major 1 min, ticks 10 s, medium 30 s", 0, 600, 35, 500, true, 10, 0, 6, 6, 3, 0},
        {"from 65 s: first tick 70 s, the 2:00 major five ticks on", 65, 665, 35, 500, true, 10, 70, 1, 6, 3, 0},
        {"0.3 min a label: major 30 s, ticks 10 s", 0, 180, 50, 500, true, 10, 0, 3, 3, none, 0},
        {"0.04 min a label: major 5 s, ticks 1 s", 0, 24, 50, 500, true, 1, 0, 5, 5, none, 0},
        {"0..4.8 s, 10 labels: major 1 s, ticks 0.1 s, medium 0.5 s", 0, 4.8, 50, 500, true, 0.1, 0, 10, 10, 5, 0},
        {"0..2 s, 10 labels: major 0.5 s needs a decimal", 0, 2, 50, 500, false, 0.1, 0, 5, 5, none, 1},
        {"empty range", 3, 3, 50, 500, true, 0, 0, 0, 0, 0, 0},
        {"no room for one label", 0, 60, 50, 40, true, 0, 0, 0, 0, 0, 0},
    };
    for (const StepCase& c : cases) {
        SCOPED_TRACE(c.name);
        AxisTickStep step;
        // The range goes in as minutes, while the span for the decimals and the ticks that come
        // out are in seconds: 600 s becomes 0..10.
        step.setRange(c.start / 60.0, c.end / 60.0);
        step.setDecimalsForSpan(c.end - c.start);
        // A false answer does not imply a lack of ticks here: 0..2 s expects ticks 0.1 s apart,
        // but its labels at 0.5 s need a decimal.
        expectStep(c, step, step.fitMinuteSteps(c.size, c.length));
    }
}
