/*
 * Draws a marker list onto a strip and records the pixel positions in the hit lists when these are
 * set. drawMarkers passes over the list twice, ranges first and points second, so that points lie
 * on top of ranges. A range too narrow for a box is handled as a point, a take becomes a bar and
 * other ranges become labelled boxes. Each of these records its position before it checks the
 * baseline, so a baseline of 0 turns off the shapes alone.
 */
#include "MarkerStrips/MarkerStripPainter.h"
#include "Markers/FileMarker.h"
#include "Platform/DpiScale.h"
#include "Settings/ColorTable.h"
#include "Settings/LinearMapping.h"
#include "Util/Rounding.h"
#include <QFontMetrics>
#include <QPainter>
#include <QPolygonF>
#include <algorithm>
#include <cmath>

namespace {

int pixelOf(const LinearMapping& mapping, int32_t frame)
{
    const double pixel = mapping.map(frame);
    return std::isfinite(pixel) ? roundToInt32(pixel) : 0;
}

// The rectangle a GDI-style (left, top, right, bottom) box covers, right
// and bottom excluded, as QPainter::drawRect takes it with a one-pixel pen.
QRect outlineRect(int left, int top, int right, int bottom)
{
    // A one-pixel pen covers one pixel more than the rectangle's width and height. For the box
    // (10, 0, 21, 12) this gives x 10, y 0, width 10, height 11, which paints columns 10 to 20 and
    // rows 0 to 11.
    return QRect(left, top, right - left - 1, bottom - top - 1);
}

// The fill and outline of a marker: its own colour, and that colour lighter
// when it is the current marker, darker otherwise.
struct MarkerColors
{
    MarkerColors(const FileMarker& marker, bool current)
    {
        int32_t rgb = 0;
        // Writes rgb as well as returning the kind, so it must run before the two colours are
        // made.
        kind = FileMarker::decodeColorCode(marker.color, rgb, marker.isPoint());
        fill = ColorTable::toQColor(static_cast<uint32_t>(rgb));
        outline = ColorTable::toQColor(FileMarker::shadeColor(static_cast<uint32_t>(rgb), current, 2.5, 1.0));
    }
    int32_t kind = 0;
    QColor fill;
    QColor outline;
};

} // namespace

int MarkerStripPainter::pointMarkerOffset()
{
    // Scaled at the first call and reused from then on.
    static const int offset = DpiScale::instance()->scaleYInt(1);
    return offset;
}

void MarkerStripPainter::record(HitList list, bool current, int x)
{
    // The current marker goes to CurrentList whatever its shape, so a current range puts both its
    // edges there.
    if (hitLists)
        (*hitLists)[current ? CurrentList : list].push_back(x);
}

void MarkerStripPainter::drawMarkers(QFont* font, FileMarkerData& markers, const LinearMapping& mapping,
                                     FrameRange visible)
{
    // Both loops start at entry 1, so a list with a single entry has nothing to draw.
    if (markers.size() < 2 || !painter)
        return;
    const QFont previousFont = painter->font();
    if (font)
        painter->setFont(*font);
    painter->setPen(ColorTable::getQColor(ColorTable::FileMarkerText));

    const int64_t currentId = markers.getCurrentMarkerId();
    const FileMarker* heldBack = nullptr;
    int heldX0 = 0;
    int heldX1 = 0;
    for (size_t i = 1; i < markers.markers.size(); ++i) {
        const FileMarker& marker = markers.markers[i];
        // Empty and reversed ranges are skipped here; points get their turn in the second pass.
        if (!marker.visible || marker.range.start >= marker.range.end)
            continue;
        // The visible end is exclusive. With 100 to 200 visible, ranges 50 to 100 and 200 to 250
        // are skipped, while 199 to 250 is drawn.
        if (marker.range.start >= visible.end || marker.range.end <= visible.start)
            continue;
        // A range that starts left of the strip is cut at pixel 0, which also centres its label on
        // the part from there on.
        const int x0 = std::max(0, pixelOf(mapping, marker.range.start));
        const int x1 = std::max(0, pixelOf(mapping, marker.range.end));
        // The current range waits until the others are drawn, so that an overlapping neighbour
        // cannot cover it.
        if (marker.markerId == currentId && !heldBack) {
            heldBack = &marker;
            heldX0 = x0;
            heldX1 = x1;
            continue;
        }
        drawRangeMarker(marker, false, x0, x1);
    }
    if (heldBack)
        drawRangeMarker(*heldBack, true, heldX0, heldX1);

    for (size_t i = 1; i < markers.markers.size(); ++i) {
        const FileMarker& marker = markers.markers[i];
        if (!marker.visible || !marker.isPoint())
            continue;
        // A point on the first visible frame is drawn, one on the end frame is not.
        if (marker.range.start < visible.start || marker.range.start >= visible.end)
            continue;
        drawPointMarker(marker, marker.markerId == currentId, pixelOf(mapping, marker.range.start));
    }
    painter->setFont(previousFont);
}

void MarkerStripPainter::drawRangeMarker(const FileMarker& marker, bool current, int x0, int x1)
{
    // Tested before the kind, so a narrow take also becomes a triangle at its start and is
    // recorded as a point.
    if (x1 - x0 < minRangeWidthPx) {
        drawPointMarker(marker, current, x0);
        return;
    }
    const MarkerColors colors(marker, current);
    if (colors.kind == FileMarker::TakeKind) {
        drawBarMarker(marker, current, x0, x1);
        return;
    }
    record(RangeEdgeList, current, x0);
    record(RangeEdgeList, current, x1);
    if (baseline == 0)
        return;
    painter->save();
    painter->setPen(colors.outline);
    painter->setBrush(colors.fill);
    // The right edge is excluded, so x1 + 1 puts the outline on column x1 itself. With x0 10, x1
    // 40 and baseline 20 the box covers columns 10 to 40 and ends at row 18, the same area the
    // title is centred in.
    painter->drawRect(outlineRect(x0, topMargin, x1 + 1, baseline - 1));
    painter->setPen(ColorTable::getQColor(ColorTable::FileMarkerText));
    painter->setBackgroundMode(Qt::TransparentMode);
    painter->drawText(QRect(QPoint(x0, topMargin), QPoint(x1, baseline - 2)), Qt::AlignHCenter | Qt::AlignVCenter,
                      marker.title);
    painter->restore();
}

void MarkerStripPainter::drawBarMarker(const FileMarker& marker, bool current, int x0, int x1)
{
    // A take records just its start, where the dot is drawn.
    record(BarList, current, x0);
    if (baseline == 0)
        return;
    const MarkerColors colors(marker, current);
    const int b = baseline;
    DpiScale* dpi = DpiScale::instance();
    const double sx = dpi->getFactorX();
    const double sy = dpi->getFactorY();
    painter->save();
    painter->setPen(colors.outline);
    painter->drawLine(x0, b - 3, x1, b - 3);

    // The inner save keeps the scaling and antialiasing to the dot; the lines around it are placed
    // in unscaled pixels.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->scale(sx, sy);
    painter->setPen(QPen(colors.outline, 1.0 / sx));
    painter->setBrush(colors.fill);
    // Dividing by the factors cancels the scaling for the position but not for the radius. At a
    // factor of 1.5 and x0 30, 30.5 / 1.5 is scaled back to 30.5, the centre of the pixel column,
    // while the dot grows by half.
    painter->drawEllipse(QPointF((x0 + 0.5) / sx, (b - 1.5) / sy), barDotRadius, barDotRadius);
    painter->restore();

    painter->setPen(QPen(QBrush(colors.fill), 1.0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    painter->drawLine(x0, b - 2, x1, b - 2);

    // The title when it fits between the ends, else the take number.
    const QRect labelRect(QPoint(x0, topMargin), QPoint(x1 - 1, b - 1));
    // The label rectangle is x1 - x0 pixels wide. From 10 to 60, a title of 50 pixels fits, while
    // one of 51 gives way to the take number, unless that is empty.
    const bool titleFits = QFontMetrics(painter->font()).horizontalAdvance(marker.title) <= labelRect.width();
    const QString& label = titleFits || marker.takeNumber.isEmpty() ? marker.title : marker.takeNumber;
    painter->setPen(ColorTable::getQColor(ColorTable::FileMarkerText));
    // The opaque background paints the fill colour behind the letters, so that the bar's lines do
    // not run through them.
    painter->setBackgroundMode(Qt::OpaqueMode);
    painter->setBackground(colors.fill);
    painter->drawText(labelRect, Qt::AlignHCenter | Qt::AlignVCenter, label);

    painter->setPen(colors.outline);
    // The label rectangle reaches down to this row, so the lower outline is drawn after the text
    // to stay on top.
    painter->drawLine(x0, b - 1, x1, b - 1);
    painter->restore();
}

void MarkerStripPainter::drawPointMarker(const FileMarker& marker, bool current, int x)
{
    record(PointList, current, x);
    if (baseline == 0)
        return;
    const MarkerColors colors(marker, current);
    DpiScale* dpi = DpiScale::instance();
    const double sx = dpi->getFactorX();
    const double sy = dpi->getFactorY();
    // The triangle points down, its tip at the centre of the pixel column just past the baseline.
    // The position is divided by the factors to stay on its pixel, while triangleSize grows with
    // the display scale.
    const QPointF tip((x + 0.5) / sx, (baseline + pointMarkerOffset()) / sy);
    const double half = triangleSize / 2.0;
    const QPolygonF triangle({tip, QPointF(tip.x() - half, tip.y() - triangleSize),
                              QPointF(tip.x() + half, tip.y() - triangleSize)});
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->scale(sx, sy);
    painter->setPen(QPen(colors.outline, 1.0 / sx));
    painter->setBrush(colors.fill);
    painter->drawPolygon(triangle);
    painter->restore();
}
