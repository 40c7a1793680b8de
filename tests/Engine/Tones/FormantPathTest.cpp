/*
 * Checks how a list of nodes, each with a time and a set of resonance frequencies, becomes a path
 * that can be evaluated at any position. build turns the nodes into one row per resonance of the
 * default node, with start times squeezed towards zero, and nodeAt reads the rows to give the
 * frequencies at a position. Between two nodes a frequency holds first and then changes along a
 * curve whose length and shape come from transitionShape and transitionCurve. The first tests
 * cover those two functions alone, the others the whole path.
 */
#include "Tones/FormantPath.h"
#include "Tones/ToneGeneratorOptions.h"
#include <gtest/gtest.h>
#include <cmath>
#include <initializer_list>
#include <vector>

namespace {

FormantPathNode node(double timeFraction, std::initializer_list<double> frequencies, double smoothness = 20.0)
{
    FormantPathNode made;
    made.timeFraction = timeFraction;
    made.smoothness = smoothness;
    // The bandwidth of 80 is there to be ignored: a later test expects 0 in the evaluated node.
    for (double hz : frequencies)
        made.filters.push_back(ResonanceFilter{true, hz, 80.0});
    return made;
}

// The default node decides which resonances the path follows.
FormantPathNode defaults(std::initializer_list<bool> enabled)
{
    FormantPathNode made;
    // The resonances lie at 500, 1500, 2500 Hz and so on. A disabled one uses up its step too, so
    // the position alone fixes the frequency.
    double hz = 500.0;
    for (bool on : enabled) {
        made.filters.push_back(ResonanceFilter{on, hz, 60.0});
        hz += 1000.0;
    }
    return made;
}

double frequencyAt(FormantPath& path, double x, size_t resonance = 0)
{
    // at throws for a resonance the node does not have, which fails the test instead of reading
    // past the end.
    return path.nodeAt(x).filters.at(resonance).frequency;
}

// One input for transitionShape, with low and high bounding the control's range, and the expected
// result: fraction is the part of a span that the change takes up, control the value that bends
// its curve.
struct ShapeCase
{
    double smoothness;
    double low;
    double high;
    double fraction;
    double control;
};

TEST(TransitionShapeTest, SmoothnessGivesFractionAndControl)
{
    // The fraction is smoothness * 1.5 / 100, at most 1: 20 gives 0.3 and 50 gives 0.75. Until it
    // reaches 1 the control stays at low. Past that the excess raises it by twice the range: 70
    // gives 1.05, so 0.05 * 2 * 0.3 is added to 0.2, making 0.23.
    const ShapeCase cases[] = {
        {20.0, 0.2, 1.0, 0.3, 0.2},     {50.0, 0.2, 1.0, 0.75, 0.2}, {100.0, 0.2, 1.0, 1.0, 1.0},
        {0.0, 0.2, 1.0, 0.0, 0.2},      {200.0, 0.2, 1.0, 1.0, 1.8},  // beyond 116.7 the control stops growing
        {300.0, 0.2, 1.0, 1.0, 1.8},    {100.0, 0.2, 0.5, 1.0, 0.5},  // the pitch pattern's range
        {70.0, 0.2, 0.5, 1.0, 0.2 + 0.6 * 0.05},
    };
    for (const ShapeCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.smoothness << " in " << c.low << ".." << c.high);
        const TransitionShape shape = transitionShape(c.smoothness, c.low, c.high);
        EXPECT_NEAR(shape.fraction, c.fraction, 1e-12);
        EXPECT_NEAR(shape.control, c.control, 1e-12);
    }
}

TEST(TransitionShapeTest, CurveIsAnSOrAStraightLine)
{
    const QEasingCurve line = transitionCurve(1.0);
    const QEasingCurve s = transitionCurve(0.2);
    for (double x : {0.0, 0.1, 0.25, 0.5, 0.8, 1.0})
        EXPECT_NEAR(line.valueForProgress(x), x, 1e-3) << x;
    EXPECT_NEAR(s.valueForProgress(0.0), 0.0, 1e-9);
    EXPECT_NEAR(s.valueForProgress(0.5), 0.5, 1e-4);
    EXPECT_NEAR(s.valueForProgress(1.0), 1.0, 1e-9);
    // A straight line would give 0.25 and 0.75 at these places; the S stays near its ends for
    // longer and is steeper in the middle.
    EXPECT_LT(s.valueForProgress(0.25), 0.1);
    EXPECT_GT(s.valueForProgress(0.75), 0.9);
}

TEST(FormantPathTest, FreshPathHasNoRows)
{
    FormantPath path;
    EXPECT_TRUE(path.getRows().empty());
    // Evaluating before any build is allowed and yields a node with no filters and a smoothness of
    // 20.
    const FormantPathNode& evaluated = path.nodeAt(0.5);
    EXPECT_TRUE(evaluated.filters.empty());
    EXPECT_EQ(evaluated.smoothness, 20.0);
}

TEST(FormantPathTest, OneNodeHoldsItsFrequenciesThroughout)
{
    FormantPath path;
    path.build(defaults({true, true}), {node(0.3, {700.0, 1100.0})});
    ASSERT_EQ(path.getRows().size(), 2u);
    // The last entry of the row starts at 1 / 1.8, not at the node's own 0.3 / 1.8; the frequency
    // is the same on both sides of it.
    EXPECT_NEAR(path.getRows()[0].back().start, 1.0 / 1.8, 1e-12);
    for (double x : {0.0, 0.3, 0.6, 1.0}) {
        EXPECT_EQ(frequencyAt(path, x, 0), 700.0) << x;
        EXPECT_EQ(frequencyAt(path, x, 1), 1100.0) << x;
    }
}

TEST(FormantPathTest, ThreeNodesChangeAlongTheMappedTimes)
{
    // a = 1 + 0.8 / 2 = 1.4: the nodes map to 0, 0.357 and 0.714; each change
    // takes the last 30 % of its span.
    FormantPath path;
    path.build(defaults({true}), {node(0.0, {400.0}), node(0.5, {800.0}), node(1.0, {1600.0})});
    const auto& row = path.getRows().at(0);
    ASSERT_EQ(row.size(), 3u);
    EXPECT_NEAR(row[1].start, 0.5 / 1.4, 1e-12);
    EXPECT_NEAR(row[2].start, 1.0 / 1.4, 1e-12);
    // The span between the first two starts is 0.357, and its last 30 % begins at 0.7 * 0.357 =
    // 0.25. The second change begins the same way at 0.357 + 0.25 = 0.607.
    EXPECT_NEAR(row[0].transitionStart, 0.25, 1e-12);
    EXPECT_NEAR(row[1].transitionStart, 0.6071428571, 1e-9);

    const struct
    {
        double x;
        double hz;
    } cases[] = {
        {0.0, 400.0},  {0.1, 400.0},  {0.2499, 400.0},   // the first frequency up to 0.25
        {0.3572, 800.0}, {0.45, 800.0}, {0.607, 800.0},  // the second from 0.357 to 0.607
        {0.7143, 1600.0}, {0.9, 1600.0}, {1.0, 1600.0},  // the third from 0.714
        {1.5, 1600.0},
    };
    // The sample points lie just outside the changes, where the frequency must equal a node's. A
    // position past 1 keeps the last frequency.
    for (const auto& c : cases)
        EXPECT_NEAR(frequencyAt(path, c.x), c.hz, 1e-6) << c.x;
    // Inside the changes the frequency lies strictly between its nodes'.
    EXPECT_GT(frequencyAt(path, 0.30), 400.0);
    EXPECT_LT(frequencyAt(path, 0.30), 800.0);
    EXPECT_GT(frequencyAt(path, 0.66), 800.0);
    EXPECT_LT(frequencyAt(path, 0.66), 1600.0);
}

TEST(FormantPathTest, ChangesAreGeometricAlongTheCurve)
{
    // Two nodes at 0 and 1, smoothness 20: a = 1.8; the change runs from
    // 0.7 / 1.8 to 1 / 1.8, its middle halfway in octaves.
    FormantPath path;
    path.build(defaults({true}), {node(0.0, {300.0}), node(1.0, {1200.0})});
    const double begin = 0.7 / 1.8;
    const double end = 1.0 / 1.8;
    EXPECT_EQ(frequencyAt(path, begin - 1e-9), 300.0);
    // Halfway in octaves is the geometric mean, the root of 300 * 1200 = 600; a change linear in
    // hertz would give 750.
    EXPECT_NEAR(frequencyAt(path, (begin + end) / 2.0), 600.0, 0.5);
    EXPECT_NEAR(frequencyAt(path, end), 1200.0, 1e-6);
    EXPECT_EQ(frequencyAt(path, end + 1e-9), 1200.0);

    // Smoothness 100 on the first of two nodes: a = 1.1, a straight line over
    // the whole span.
    path.build(defaults({true}), {node(0.0, {300.0}, 100.0), node(1.0, {1200.0})});
    EXPECT_NEAR(path.getRows()[0].back().start, 1.0 / 1.1, 1e-12);
    // The frequency ratio is 4, so a quarter of the way gives 300 * 4^0.25, about 424 Hz, and
    // three quarters about 849 Hz.
    EXPECT_NEAR(frequencyAt(path, 0.25 / 1.1), 300.0 * std::pow(4.0, 0.25), 0.5);
    EXPECT_NEAR(frequencyAt(path, 0.5 / 1.1), 600.0, 0.5);
    EXPECT_NEAR(frequencyAt(path, 0.75 / 1.1), 300.0 * std::pow(4.0, 0.75), 0.5);
}

TEST(FormantPathTest, FiveNodesFitIntoTheFirstFiveSixths)
{
    FormantPath path;
    path.build(defaults({true}), {node(0.0, {500.0}), node(0.25, {600.0}), node(0.5, {700.0}),
                                  node(0.75, {800.0}), node(1.0, {900.0})});
    const auto& row = path.getRows().at(0);
    // With four spans the divisor is 1 + 0.8 / 4 = 1.2, so the times 0.25 and 1 land on 0.208333
    // and 0.833333.
    const double expected[] = {0.0, 0.208333, 0.416667, 0.625, 0.833333};
    ASSERT_EQ(row.size(), 5u);
    for (size_t j = 0; j < 5; ++j)
        EXPECT_NEAR(row[j].start, expected[j], 1e-6) << j;
    // Just after the last start, so the final frequency already holds.
    EXPECT_EQ(frequencyAt(path, 0.84), 900.0);
}

TEST(FormantPathTest, OnlyResonancesEnabledInTheDefaultNodeFollowThePath)
{
    FormantPath path;
    path.build(defaults({true, false, true}), {node(0.0, {300.0, 900.0, 2500.0}), node(1.0, {600.0, 1800.0, 2500.0})});
    // The disabled resonance keeps an empty row, so that row numbers still match filter numbers.
    EXPECT_TRUE(path.getRows()[1].empty());
    // 0.45 falls inside the change, which runs from 0.389 to 0.556, so all three resonances are
    // also checked in mid-change.
    for (double x : {0.0, 0.45, 1.0}) {
        const FormantPathNode& evaluated = path.nodeAt(x);
        ASSERT_EQ(evaluated.filters.size(), 3u);
        EXPECT_TRUE(evaluated.filters[0].enabled);
        EXPECT_FALSE(evaluated.filters[1].enabled) << x;
        EXPECT_EQ(evaluated.filters[1].frequency, 0.0) << x;
        EXPECT_TRUE(evaluated.filters[2].enabled);
        // Equal neighbours keep their frequency exactly through the change.
        EXPECT_EQ(evaluated.filters[2].frequency, 2500.0) << x;
        // The nodes' bandwidths are not taken over.
        EXPECT_EQ(evaluated.filters[0].bandwidth, 0.0);
    }
}

TEST(FormantPathTest, NodesWithFewerResonancesUseTheDefaultNodes)
{
    FormantPath path;
    // The first node has no second resonance, so the path takes 1500 Hz from the default node
    // there and moves to the second node's 2000 Hz.
    path.build(defaults({true, true}), {node(0.0, {300.0}), node(1.0, {350.0, 2000.0})});
    EXPECT_EQ(frequencyAt(path, 0.0, 1), 1500.0);  // the default node's second resonance
    EXPECT_EQ(frequencyAt(path, 1.0, 1), 2000.0);
}

TEST(FormantPathTest, FrequenciesBelowOneHertzChangeFromOneHertz)
{
    FormantPath path;
    path.build(defaults({true}), {node(0.0, {0.0}), node(1.0, {100.0})});
    // Before the change starts at 0.389 the node's own 0 Hz is returned, not the 1 Hz that the
    // change starts from.
    EXPECT_EQ(frequencyAt(path, 0.1), 0.0);
    const double middle = frequencyAt(path, (0.7 / 1.8 + 1.0 / 1.8) / 2.0);
    // A geometric change cannot start from 0. From 1 to 100 Hz its middle is the root of 100,
    // which is 10.
    EXPECT_NEAR(middle, 10.0, 0.05);
    EXPECT_NEAR(frequencyAt(path, 1.0), 100.0, 1e-9);
}

TEST(FormantPathTest, NodesAtTheSameTimeChangeAtOnce)
{
    FormantPath path;
    path.build(defaults({true}), {node(0.5, {300.0}), node(0.5, {900.0})});
    // Both nodes map to this time, about 0.278, so the span between them has no length. Dividing
    // by that length would give a value that is not finite, which the loop below looks for.
    const double t = 0.5 / 1.8;
    EXPECT_EQ(frequencyAt(path, t - 1e-9), 300.0);
    // The position t itself already belongs to the second node.
    for (double x : {t, t + 0.1, 1.0}) {
        const double hz = frequencyAt(path, x);
        EXPECT_TRUE(std::isfinite(hz)) << x;
        EXPECT_NEAR(hz, 900.0, 1e-6) << x;
    }
}

TEST(FormantPathTest, BuildReplacesEverythingFromTheParameterSet)
{
    Options::ToneGeneratorOptions parameters;
    parameters.defaultNode = defaults({true, true});
    parameters.nodes = {node(0.0, {300.0, 900.0}), node(1.0, {600.0, 1800.0})};
    FormantPath path;
    path.build(parameters);
    EXPECT_NEAR(frequencyAt(path, 1.0, 1), 1800.0, 1e-9);
    // Evaluated once so that the path has produced enabled filters with frequencies before the
    // next build, which must leave none of that behind.
    path.nodeAt(0.5);

    // Without nodes: one empty row per default resonance, and a fresh node.
    parameters.nodes.clear();
    parameters.defaultNode = defaults({true, true, true});
    path.build(parameters);
    // The row count follows the new default node, three instead of two, even though there are no
    // nodes to fill the rows.
    ASSERT_EQ(path.getRows().size(), 3u);
    for (const auto& row : path.getRows())
        EXPECT_TRUE(row.empty());
    const FormantPathNode& evaluated = path.nodeAt(0.5);
    ASSERT_EQ(evaluated.filters.size(), 3u);
    for (const ResonanceFilter& filter : evaluated.filters) {
        // Enabled in the default node, yet off here, since an empty row gives the resonance no
        // frequency.
        EXPECT_FALSE(filter.enabled);
        EXPECT_EQ(filter.frequency, 0.0);
    }
}

}  // namespace
