#pragma once

class AxisLabelPainter;

// The size questions of an axis strip, asked by the document view while it
// lays out its panes, before any axis window exists: both the axis windows
// and the stand-alone size calculators answer them. Extents are logical
// pixels across the strip (its height when it runs horizontally, its width
// otherwise).
//
// GUI thread only.
class ScaleWindowBase
{
public:
    virtual ~ScaleWindowBase() = default;

    // The axis runs horizontally (values along x) or vertically.
    virtual void setHorizontal(bool horizontal) = 0;
    // Horizontal, with turned labels or singleLine: the font height plus the
    // painter's extra width of turned labels; otherwise the width of the
    // label area (title and probe label).
    virtual int getCompactExtent(bool singleLine) = 0;
    // singleLine or turned labels: 1.5 font heights; otherwise the width of
    // the label area. The orientation is not looked at.
    virtual int getExtent(bool singleLine) = 0;

    // The two answers from an owner's flags, font height and painter (whose
    // unitOnlyTitles chooses the title the label area is measured with).
    static int compactExtentOf(bool horizontal, bool verticalText, bool singleLine, int fontHeight,
                               const AxisLabelPainter& painter);
    static int extentOf(bool verticalText, bool singleLine, int fontHeight, const AxisLabelPainter& painter);
};
