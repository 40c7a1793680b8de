#pragma once
#include "Analysis/LinLogConverter.h"
#include <vector>

// The 31 interval lines of the vowel chart in its pixel space. A vowel whose
// formants stand in a simple ratio (F2 = r x F1) lies on a straight line
// through the origin of the (F1, F2) plane: parallel diagonals on a
// logarithmic chart, a fan on a linear one. The chart finds the line nearest
// the mouse and pulls a dragged point onto it. Geometry only: the model
// draws nothing.
//
// Pixel space: columns from the chart's left edge, F1 from column
// leftMargin to column width; rows y counted downward from the top, F2 from
// row plotHeight (f2Min) up to row 0 (f2Max).
//
// Invariants: equations and slopes are parallel, index i is line i of
// ratioTable in both; both are empty (before the first setGeometry) or hold
// all 31 lines. A line that has no length inside the plot (its start on the
// bottom edge at or right of the right edge, possible only with unusual
// ranges) is kept in place but marked unusable: the search skips it and a
// projection onto it is refused.
//
// GUI thread; a plain value, a member of the chart view.
class IntervalLineModel
{
public:
    // One ratio F2 : F1 as the chart labels it ("3:2").
    struct Ratio
    {
        int numerator;
        int denominator;
        double value() const { return double(numerator) / double(denominator); }
    };
    static constexpr int lineCount = 31;
    // Unison, the octave, the harmonics 3..12, then the simple fractions:
    // the order of the lists.
    static const Ratio ratioTable[lineCount];

    // a x - b y + c = 0 for the points (x, y) of the line; inv = 1 / |(a, b)|.
    struct LineEquation
    {
        double a = 0.0;
        double b = 0.0;
        double c = 0.0;
        double inv = 0.0;
        bool usable = false;  // the line has a length inside the plot
    };
    // Y = k x + d with Y = height - y counted upward from the chart's bottom.
    struct LineSlope
    {
        double k = 0.0;
        double d = 0.0;
    };

    // maxSnapDistance: the largest distance in pixels at which a point still
    // belongs to a line (the chart gives 4 pixels scaled to the screen).
    explicit IntervalLineModel(double maxSnapDistance);

    // Takes the chart's geometry (pixel extent width - leftMargin for F1,
    // plotHeight for F2, no snapping of the ranges to piano keys) and
    // rebuilds the lines.
    void setGeometry(int width, int height, int leftMargin, int plotHeight, double f1Min, double f1Max,
                     double f2Min, double f2Max, bool isLog);
    // Empties both lists and adds the lines of ratioTable in order.
    void rebuildLines();

    // The usable line whose infinite extension lies nearest the point, when
    // at most maxSnapDistance away; ties go to the lower index. -1 when none.
    int findNearestLine(int x, int y) const;
    // Moves the point to the foot of its perpendicular on line i, rounded
    // to whole pixels. False, the point untouched, for an index outside
    // 0..getLineCount() - 1 and for an unusable line.
    bool projectOntoLine(int i, int& x, int& y) const;

    // The number of lines held: 0 before the first geometry, else 31.
    int getLineCount() const { return static_cast<int>(slopes.size()); }
    const std::vector<LineEquation>& getEquations() const { return equations; }
    const std::vector<LineSlope>& getSlopes() const { return slopes; }
    double getMaxSnapDistance() const { return maxSnapDistance; }

    // The unrounded start and end of the line F2 = r x F1 in pixel space:
    // the start on the left edge at (f1Min, r x f1Min), or on the bottom
    // edge at (f2Min / r, f2Min) when f2Min lies above r x f1Min; the end at
    // column width with F2 = r x f1Max (not clipped at the top). Shared
    // with the background painter, which draws the same lines.
    struct Segment
    {
        double x0, y0, x1, y1;
        bool startsOnLeftEdge;
    };
    static Segment lineSegment(double r, int width, int leftMargin, double f1Min, double f1Max, double f2Min,
                               const LinLogConverter& f1Axis, const LinLogConverter& f2Axis);

    // The unrounded row of a frequency on a bottom-up axis, counted downward
    // from the top (pixel end - position + pixel origin).
    static double flippedRow(const LinLogConverter& axis, double hz);

private:
    void addLine(double r);

    int width = 0;
    int height = 0;
    LinLogConverter f1Axis;
    LinLogConverter f2Axis;
    double f1Min = 0.0;
    double f1Max = 0.0;
    double f2Min = 0.0;
    double f2Max = 0.0;
    int leftMargin = 0;
    double maxSnapDistance;
    std::vector<LineEquation> equations;
    std::vector<LineSlope> slopes;
};
