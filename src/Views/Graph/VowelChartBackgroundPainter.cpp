/*
 * Paints the vowel chart's fixed shading and its lines with slanted captions. Two axis converters,
 * set up in the constructor, turn frequencies into columns and rows. Lines are drawn as they are
 * added, while captions are collected for a final pass, so that no line of the same pass crosses a
 * caption. The painter's font must be set beforehand, because its height decides where captions
 * go.
 */
#include "Graph/VowelChartBackgroundPainter.h"
#include "Graph/IntervalLineModel.h"
#include "Settings/ColorTable.h"
#include <QFontMetricsF>
#include <QPainter>
#include <QPolygonF>
#include <algorithm>
#include <cmath>

namespace {

// Octaves of unison stand out, the other whole harmonics less, the
// fractions least.
QColor intervalColor(const IntervalLineModel::Ratio& ratio)
{
    if (ratio.denominator == 1) {
        const int n = ratio.numerator;
        // n & (n - 1) clears the lowest set bit, so a power of two gives 0: 4 & 3 = 0 is an
        // octave, 6 & 5 = 4 is not.
        if ((n & (n - 1)) == 0) return QColor(175, 87, 94);
        return QColor(96, 150, 190);
    }
    return QColor(140, 150, 110);
}

} // namespace

VowelChartBackgroundPainter::VowelChartBackgroundPainter(QPainter& painter, int width, int height, bool english,
                                                         int leftMargin, int plotHeight, double f1Min,
                                                         double f1Max, double f2Min, double f2Max, bool isLog)
    : painter(painter),
      width(width),
      height(height),
      english(english),
      f1Min(f1Min),
      f1Max(f1Max),
      f2Min(f2Min),
      f2Max(f2Max),
      leftMargin(leftMargin)
{
    const int mode = isLog ? LinLogConverter::Logarithmic : LinLogConverter::Linear;
    f1Axis.setScaleMode(mode, false);
    f2Axis.setScaleMode(mode, false);
    f1Axis.setPixelExtent(width - leftMargin);
    f1Axis.setRange(f1Min, f1Max, false);
    f2Axis.setPixelExtent(plotHeight);
    f2Axis.setRange(f2Min, f2Max, false);
}

void VowelChartBackgroundPainter::fillBelowDiagonal()
{
    // Both axes share one scale mode, so F2 = F1 is straight and three corners suffice. With f1Min
    // 200 and f2Min 500 the line enters through the bottom at F1 = 500, right of leftMargin.
    const double startHz = std::max(f1Min, f2Min);
    const double x0 = f2Min <= f1Min ? double(leftMargin) : leftMargin + f1Axis.frequencyToPosition(f2Min);
    const double y0 = IntervalLineModel::flippedRow(f2Axis, startHz);
    const double y1 = IntervalLineModel::flippedRow(f2Axis, f1Max);
    const QPolygonF triangle({QPointF(x0, y0), QPointF(width, y1), QPointF(width, y0)});
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(ColorTable::getQColor(ColorTable::VowelChartInvalidBackground));
    painter.drawPolygon(triangle);
    painter.restore();
}

void VowelChartBackgroundPainter::drawLines()
{
    labels.clear();
    addLabelledLine(1.0, unisonColor(), QStringLiteral("unison 1:1"), QStringLiteral("Prime 1:1"));
    drawLabels();
}

void VowelChartBackgroundPainter::drawIntervalLines()
{
    labels.clear();
    addLabelledLine(1.0, unisonColor(), QStringLiteral("unison 1:1"), QStringLiteral("Prime 1:1"));
    // Unison is already in, under its own name, so the loop starts at 1. The empty German name
    // makes both languages show the ratio.
    for (int i = 1; i < IntervalLineModel::lineCount; ++i) {
        const IntervalLineModel::Ratio& ratio = IntervalLineModel::ratioTable[i];
        const QString name = QStringLiteral("%1:%2").arg(ratio.numerator).arg(ratio.denominator);
        addLabelledLine(ratio.value(), intervalColor(ratio), name, QString());
    }
    drawLabels();
}

void VowelChartBackgroundPainter::addLabelledLine(double r, const QColor& color, const QString& englishName,
                                                  const QString& germanName)
{
    const QString text = !english && !germanName.isEmpty() ? germanName : englishName;
    const IntervalLineModel::Segment s =
        IntervalLineModel::lineSegment(r, width, leftMargin, f1Min, f1Max, f2Min, f1Axis, f2Axis);
    // A line starting at or right of the right edge has nothing to show.
    if (!(width - s.x0 > 0.0)) return;

    QPen pen(color, 1.6, Qt::SolidLine);
    painter.setPen(pen);
    painter.drawLine(QLineF(std::trunc(s.x0), std::trunc(s.y0), width, std::trunc(s.y1)));

    // The check above keeps the divisor positive. Rows grow downwards, so a rising line has y0 >
    // y1 and a positive angle.
    const double theta = std::atan((s.y0 - s.y1) / (width - s.x0));
    const double h = QFontMetricsF(painter.font()).boundingRect(text).height();
    double x;
    // The anchor lies h away from the line, at right angles to it. With x0 = 100, y0 = 300, sin
    // 0.6, cos 0.8 and h = 10 that is (94, 292). If 94 falls left of leftMargin, the anchor slides
    // along the parallel to column x0: y loses another 0.6 x 10 x 0.75 = 4.5, giving 287.5.
    double y = s.y0 - std::cos(theta) * h;
    if (s.startsOnLeftEdge || leftMargin > s.x0 - std::sin(theta) * h) {
        x = s.x0;
        y -= std::fabs(std::sin(theta)) * h * std::tan(theta);
    } else {
        x = s.x0 - std::sin(theta) * h;
    }
    labels.push_back(Label{float(x), float(y), float(theta * 180.0 / M_PI), text, color});
}

void VowelChartBackgroundPainter::drawLabels()
{
    const qreal ascent = QFontMetricsF(painter.font()).ascent();
    for (const Label& label : labels) {
        painter.setPen(label.color);
        painter.save();
        painter.translate(label.x, label.y);
        // QPainter turns clockwise for positive angles, hence the minus. Moving first makes the
        // anchor the pivot.
        painter.rotate(-label.angle);
        painter.drawText(QPointF(0.0, ascent), label.text);
        painter.restore();
    }
}
