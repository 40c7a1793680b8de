#pragma once
#include "Analysis/LinLogConverter.h"
#include <QColor>
#include <QString>
#include <vector>

class QPainter;

// Paints the static background of the vowel chart into a painter that is
// already on the layer image: the shading where F2 would lie below F1, the
// unison line with its label, and (for the renderer program) the interval
// lines labelled by ratio. Sizes are device-independent pixels in the same
// pixel space as IntervalLineModel: F1 from column leftMargin to column
// width, F2 from row plotHeight up to row 0. Labels use the painter's font.
//
// A short-lived object for one layer; GUI thread (or the renderer
// program's only thread). The painter must outlive it.
class VowelChartBackgroundPainter
{
public:
    VowelChartBackgroundPainter(QPainter& painter, int width, int height, bool english, int leftMargin,
                                int plotHeight, double f1Min, double f1Max, double f2Min, double f2Max,
                                bool isLog);

    // Fills the triangle below the unison line F2 = F1 (start, end and the
    // right edge at the start row) with colour entry 72, without outline.
    // The line starts at F1 = F2 = max(f1Min, f2Min).
    void fillBelowDiagonal();
    // The unison line and its label ("unison 1:1", German "Prime 1:1").
    void drawLines();
    // The 31 interval lines: unison as in drawLines, the others labelled by
    // their ratio F2 : F1 ("3:2").
    void drawIntervalLines();

    // One labelled line F2 = r x F1: the German name when not english and
    // it is given, else the English name. The line is drawn at once (pen of
    // the colour, width 1.6); its label is collected for drawLabels.
    void addLabelledLine(double r, const QColor& color, const QString& englishName, const QString& germanName);
    // Draws the collected labels, each rotated with its line, its top left
    // at the anchor.
    void drawLabels();

    // A collected label: anchor, angle in degrees (positive: the line rises).
    struct Label
    {
        float x;
        float y;
        float angle;
        QString text;
        QColor color;
    };
    const std::vector<Label>& getLabels() const { return labels; }

    // The colours of the lines.
    static QColor unisonColor() { return QColor(175, 87, 94); }

private:
    QPainter& painter;
    int width;
    [[maybe_unused]] int height;
    bool english;
    LinLogConverter f1Axis;
    LinLogConverter f2Axis;
    double f1Min;
    double f1Max;
    double f2Min;
    [[maybe_unused]] double f2Max;
    int leftMargin;
    std::vector<Label> labels;
};
