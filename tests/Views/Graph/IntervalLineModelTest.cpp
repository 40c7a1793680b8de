#include "Graph/IntervalLineModel.h"
#include <gtest/gtest.h>
#include <cmath>

namespace {

// The chart of these tests: 440 x 400 pixels, the plot from column 40 and
// down to row 360, F1 250..1000 Hz and F2 500..4000 Hz, 4 pixels of snap.
IntervalLineModel chartModel(bool isLog = true)
{
    IntervalLineModel model(4.0);
    model.setGeometry(440, 400, 40, 360, 250.0, 1000.0, 500.0, 4000.0, isLog);
    return model;
}

// The distance of a pixel from line i's infinite extension.
double distanceTo(const IntervalLineModel& model, int i, double x, double y)
{
    const IntervalLineModel::LineEquation& e = model.getEquations()[i];
    return std::fabs(x * e.a - y * e.b + e.c) * e.inv;
}

} // namespace

TEST(IntervalLineModelTest, RatiosAreTheThirtyOneIntervalsInOrder)
{
    const IntervalLineModel model = chartModel();
    ASSERT_EQ(model.getLineCount(), 31);
    ASSERT_EQ(model.getEquations().size(), 31u);
    const IntervalLineModel::Ratio* table = IntervalLineModel::ratioTable;
    EXPECT_EQ(table[0].value(), 1.0);
    EXPECT_EQ(table[11].value(), 12.0);
    EXPECT_EQ(table[12].value(), 1.5);
    EXPECT_EQ(table[13].value(), 4.0 / 3.0);
    EXPECT_EQ(table[15].value(), 16.0 / 3.0);
    EXPECT_EQ(table[29].value(), 10.0 / 7.0);
    EXPECT_EQ(table[30].value(), 9.0 / 8.0);
}

// Where the lines enter the plot: on the bottom edge where r x f1Min lies
// below f2Min, else on the left edge. b = width - start column, and the
// start point lies on the line.
TEST(IntervalLineModelTest, LinesStartOnTheEdgeTheyEnter)
{
    struct Case
    {
        int line;
        double startColumn;
        double startRow;
    } cases[] = {
        {0, 240.0, 360.0},   // unison: bottom edge at F1 500
        {12, 123.0, 360.0},  // fifth: bottom edge at F1 333.3
        {1, 40.0, 360.0},    // octave: 2 x 250 = f2Min, the left edge
        {2, 40.0, 360.0 - 120.0 * std::log2(750.0 / 500.0)},
    };
    const IntervalLineModel model = chartModel();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const IntervalLineModel::LineEquation& e = model.getEquations()[c.line];
        EXPECT_TRUE(e.usable);
        EXPECT_NEAR(440.0 - e.b, c.startColumn, 0.05);
        EXPECT_NEAR(distanceTo(model, c.line, 440.0 - e.b, c.startRow), 0.0, 1e-6);
    }
}

TEST(IntervalLineModelTest, LogarithmicLinesAreParallelAndLinearOnesMeetAtZero)
{
    const IntervalLineModel log = chartModel(true);
    for (const IntervalLineModel::LineSlope& slope : log.getSlopes()) EXPECT_NEAR(slope.k, 0.6, 1e-9);

    // Extended, every linear line runs through the pixel of (0 Hz, 0 Hz):
    // column 40 - 250 x 400 / 750, row 360 + 500 x 360 / 3500.
    const IntervalLineModel linear = chartModel(false);
    const double zeroColumn = 40.0 - 250.0 * 400.0 / 750.0;
    const double zeroRow = 360.0 + 500.0 * 360.0 / 3500.0;
    for (int i = 0; i < linear.getLineCount(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(distanceTo(linear, i, zeroColumn, zeroRow), 0.0, 1e-6);
    }
    EXPECT_GT(linear.getSlopes()[1].k, linear.getSlopes()[0].k);
}

// The search goes to the nearest line within the snap distance, not the
// first one within it; the projection lands on the line's pixel.
TEST(IntervalLineModelTest, NearestLineAndProjection)
{
    struct Case
    {
        int x, y;
        int line;
        int projectedX, projectedY;
    } cases[] = {
        {240, 240, 1, 240, 240},  // on the octave: distance 0, stays
        {240, 243, 1, 239, 241},
        {240, 248, -1, 0, 0},     // 6.9 pixels from the octave
        {400, 244, 30, 400, 244}, // 9:8 nearer than 8:7 (2.7 pixels away), though 8:7 comes first
        {20, 380, -1, 0, 0},      // below and left of the plot, far from all
    };
    const IntervalLineModel model = chartModel();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        const int line = model.findNearestLine(c.x, c.y);
        EXPECT_EQ(line, c.line);
        if (line < 0) continue;
        EXPECT_LE(distanceTo(model, line, c.x, c.y), 4.0);
        int x = c.x, y = c.y;
        EXPECT_TRUE(model.projectOntoLine(line, x, y));
        EXPECT_EQ(x, c.projectedX);
        EXPECT_EQ(y, c.projectedY);
    }
    EXPECT_LT(distanceTo(model, 27, 400, 244), 4.0);
    EXPECT_EQ(model.findNearestLine(240, 240), 1);
    EXPECT_NEAR(distanceTo(model, 1, 240, 240), 0.0, 1e-9);
}

TEST(IntervalLineModelTest, ProjectionRefusesIndicesOutsideTheList)
{
    const IntervalLineModel model = chartModel();
    IntervalLineModel empty(4.0);
    EXPECT_EQ(empty.getLineCount(), 0);
    EXPECT_EQ(empty.findNearestLine(240, 240), -1);
    struct Case
    {
        const IntervalLineModel* model;
        int line;
    } cases[] = {{&model, -1}, {&model, 31}, {&empty, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        int x = 240, y = 243;
        EXPECT_FALSE(c.model->projectOntoLine(c.line, x, y));
        EXPECT_EQ(x, 240);
        EXPECT_EQ(y, 243);
    }
}

// With F2 starting far above F1 the low ratios start at or right of the
// right edge: they have no length in the plot, are never found and take
// no projection, and nothing becomes NaN.
TEST(IntervalLineModelTest, LinesWithoutLengthInThePlotTakePartInNothing)
{
    IntervalLineModel model(4.0);
    // 5 x 400 = f2Min: the fifth harmonic starts exactly at the right edge.
    model.setGeometry(440, 400, 40, 360, 200.0, 400.0, 2000.0, 3000.0, true);
    ASSERT_EQ(model.getLineCount(), 31);
    const auto& equations = model.getEquations();
    for (int i : {0, 1, 2, 3, 4, 12, 30}) EXPECT_FALSE(equations[i].usable) << i;
    for (int i : {5, 6, 11}) EXPECT_TRUE(equations[i].usable) << i;
    for (int i = 0; i < 31; ++i) {
        EXPECT_TRUE(std::isfinite(model.getSlopes()[i].k)) << i;
        EXPECT_TRUE(std::isfinite(equations[i].inv)) << i;
    }
    for (int x = 0; x < 440; x += 7)
        for (int y = 0; y < 400; y += 7) {
            const int line = model.findNearestLine(x, y);
            if (line >= 0) EXPECT_TRUE(equations[line].usable) << x << ", " << y;
        }
    int x = 430, y = 350;
    EXPECT_FALSE(model.projectOntoLine(4, x, y));
    EXPECT_EQ(x, 430);
}
