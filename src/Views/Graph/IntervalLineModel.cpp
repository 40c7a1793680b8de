/*
 * Turns frequency ratios into straight pixel lines and snaps points to them. Setting the geometry
 * configures both axes and then derives every line in two forms: an implicit equation, used to
 * measure distances in the search, and a slope form, used for the projection. The index returned
 * by the search is the one the projection takes, and it stays meaningful because both lists are
 * filled together in table order.
 */
#include "Graph/IntervalLineModel.h"
#include <cmath>

const IntervalLineModel::Ratio IntervalLineModel::ratioTable[IntervalLineModel::lineCount] = {
    {1, 1},  {2, 1},  {3, 1},  {4, 1},  {5, 1}, {6, 1}, {7, 1}, {8, 1}, {9, 1}, {10, 1}, {11, 1},
    {12, 1}, {3, 2},  {4, 3},  {8, 3},  {16, 3}, {5, 4}, {5, 2}, {7, 2}, {9, 2}, {7, 3}, {10, 3},
    {7, 4},  {9, 4},  {7, 5},  {9, 5},  {7, 6}, {8, 7}, {9, 7}, {10, 7}, {9, 8},
};

double IntervalLineModel::flippedRow(const LinLogConverter& axis, double hz)
{
    // With pixels running from 0 to 400, position 100 from the bottom becomes row 300 from the
    // top.
    return axis.pixelTo - axis.frequencyToPosition(hz) + axis.pixelFrom;
}

IntervalLineModel::IntervalLineModel(double maxSnapDistance) : maxSnapDistance(maxSnapDistance) {}

void IntervalLineModel::setGeometry(int width, int height, int leftMargin, int plotHeight, double f1Min,
                                    double f1Max, double f2Min, double f2Max, bool isLog)
{
    this->width = width;
    this->height = height;
    this->leftMargin = leftMargin;
    this->f1Min = f1Min;
    this->f1Max = f1Max;
    this->f2Min = f2Min;
    this->f2Max = f2Max;
    const int mode = isLog ? LinLogConverter::Logarithmic : LinLogConverter::Linear;
    f1Axis.setScaleMode(mode, false);
    f2Axis.setScaleMode(mode, false);
    f1Axis.setPixelExtent(width - leftMargin);
    f1Axis.setRange(f1Min, f1Max, false);
    f2Axis.setPixelExtent(plotHeight);
    f2Axis.setRange(f2Min, f2Max, false);
    // Comes last, because the lines are computed from the stored ranges and the configured axes.
    rebuildLines();
}

void IntervalLineModel::rebuildLines()
{
    equations.clear();
    slopes.clear();
    for (const Ratio& ratio : ratioTable) addLine(ratio.value());
}

IntervalLineModel::Segment IntervalLineModel::lineSegment(double r, int width, int leftMargin, double f1Min,
                                                          double f1Max, double f2Min,
                                                          const LinLogConverter& f1Axis,
                                                          const LinLogConverter& f2Axis)
{
    Segment s{};
    double startF2 = r * f1Min;
    // With f1Min 200 and f2Min 500, ratio 3 starts at F2 = 600 on the left edge. Ratio 2 would
    // start at 400, below the plot, so it starts on the bottom edge at F1 = 250.
    s.startsOnLeftEdge = !(f2Min > startF2);
    if (s.startsOnLeftEdge) {
        s.x0 = leftMargin;
    } else {
        const double startF1 = r == 0.0 ? 0.0 : f2Min / r;
        startF2 = f2Min;
        s.x0 = leftMargin + f1Axis.frequencyToPosition(startF1);
    }
    s.x1 = width;
    s.y0 = flippedRow(f2Axis, startF2);
    s.y1 = flippedRow(f2Axis, r * f1Max);
    return s;
}

void IntervalLineModel::addLine(double r)
{
    const Segment s = lineSegment(r, width, leftMargin, f1Min, f1Max, f2Min, f1Axis, f2Axis);
    LineEquation equation;
    // A line from (0, 300) to (400, 0) gives a = -300, b = 400, c = 120000 and length 500, so inv
    // is 0.002.
    equation.a = s.y1 - s.y0;
    equation.b = s.x1 - s.x0;
    equation.c = s.x1 * s.y0 - s.y1 * s.x0;
    const double length = std::sqrt(equation.b * equation.b + equation.a * equation.a);
    // Without a length inside the plot the slope is undefined (or points
    // backwards): such a line takes part in nothing.
    equation.usable = s.x1 > s.x0 && length > 0.0 && std::isfinite(length);
    equation.inv = equation.usable ? 1.0 / length : 0.0;
    equations.push_back(equation);

    LineSlope slope;
    if (equation.usable) {
        const double bottomY0 = height - s.y0;
        const double bottomY1 = height - s.y1;
        slope.k = (bottomY1 - bottomY0) / (s.x1 - s.x0);
        slope.d = bottomY0 - slope.k * s.x0;
    }
    // Pushed for unusable lines as well, with zero values, so that both lists keep the same
    // indices.
    slopes.push_back(slope);
}

int IntervalLineModel::findNearestLine(int x, int y) const
{
    double best = 1000000.0;
    int result = -1;
    for (int i = 0; i < static_cast<int>(equations.size()); ++i) {
        const LineEquation& e = equations[i];
        if (!e.usable) continue;
        // On the line from (0, 300) to (400, 0), the point (200, 154) gives |-1600| x 0.002 = 3.2
        // pixels.
        const double dist = std::fabs(x * e.a - y * e.b + e.c) * e.inv;
        if (best > dist && dist <= maxSnapDistance) {
            result = i;
            best = dist;
        }
    }
    return result;
}

bool IntervalLineModel::projectOntoLine(int i, int& x, int& y) const
{
    if (i < 0 || i >= getLineCount() || !equations[i].usable) return false;
    const double k = slopes[i].k;
    const double d = slopes[i].d;
    const double bottomY = height - y;
    const double denominator = k * k + 1.0;
    // Both results are computed before x and y are overwritten, since the new row still needs the
    // old x. With height 300, k = 0.75 and d = 0, the point (200, 154) has its foot at (198.08,
    // 151.44) and moves to (198, 151). The tiny addend tips exact halves upward, where lrint by
    // default rounds them to the even number.
    const long newX = std::lrint(((bottomY - d) * k + x) / denominator + 1e-11);
    const long newY = std::lrint(height - (k * bottomY * k + k * x + d) / denominator + 1e-11);
    x = static_cast<int>(newX);
    y = static_cast<int>(newY);
    return true;
}
