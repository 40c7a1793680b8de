/*
 * Draws axis lines, text boxes, handles and clips with a borrowed QPainter, while segments go to a
 * GL batch. setArea must come before drawing, because axis lines and the text flow measure against
 * width and height. Text boxes share the flow state: resetTextFlow starts it, and drawTextBox asks
 * placeInFlow for the next place, then paints there, going through drawFrame for a frame. Some
 * calls put the painter's state back and others leave pen, brush, font or clip changed, so the
 * order of calls matters.
 */
#include "Drawing/DeviceContextQt.h"
#include "GL/LineSink.h"
#include "Platform/DpiScale.h"
#include "Settings/ColorTable.h"
#include "Settings/FontTable.h"
#include "Util/Rounding.h"
#include <QFontMetrics>
#include <QPaintDevice>
#include <QPainter>
#include <QTextOption>
#include <algorithm>

namespace {

// Both corners count as inside, so {0, 0, 9, 9} becomes a QRect 10 wide and 10 high.
QRect toQRect(const DeviceContext::Rect& r)
{
    return QRect(QPoint(r.left, r.top), QPoint(r.right, r.bottom));
}

// QRect::right() is left + width - 1, so converting there and back gives the same corners.
DeviceContext::Rect toRect(const QRect& r)
{
    return DeviceContext::Rect{r.left(), r.top(), r.right(), r.bottom()};
}

} // namespace

void makeLinePen(QPen& pen, uint32_t colour, int width, uint32_t style)
{
    Qt::PenStyle penStyle;
    if (style == DeviceContext::DottedLine)
        penStyle = Qt::DotLine;
    else if (style == DeviceContext::SolidLine)
        penStyle = Qt::SolidLine;
    else
        return;
    pen = QPen(QBrush(ColorTable::toQColor(colour)), width, penStyle, Qt::SquareCap, Qt::BevelJoin);
}

void setArialFont(QFont& font, int pointSize)
{
    FontTable::FontSpec(QStringLiteral("Arial"), pointSize, false).applyToQFont(font, 1.0);
}

DeviceContextQt::DeviceContextQt(const LinLogConverter& axis) : DeviceContext(axis)
{
    // Points into this object, so the pointer is good only as long as the object lives.
    filterGeometry = &sliderGeometry;
    makeLinePen(pen, 0, 1, DottedLine);
}

DeviceContextQt::~DeviceContextQt() = default;

void DeviceContextQt::setFontsFromTable()
{
    const FontTable::FontSpec& spec = FontTable::getFont(0);
    spec.applyToQFont(font, 1.0);
    spec.applyToQFont(boldFont, 1.0);
    // Comes last so that the weight applied from the spec cannot undo it.
    boldFont.setBold(true);
}

void DeviceContextQt::setArea(int areaWidth, int areaHeight)
{
    width = areaWidth;
    height = areaHeight;
    clipRect = QRect(0, 0, areaWidth, areaHeight);
}

void DeviceContextQt::drawAxisLine(double position, uint32_t style, uint32_t colour)
{
    // Stays Qt's default solid black pen, whatever the colour, when makeLinePen does not know the
    // style.
    QPen linePen;
    makeLinePen(linePen, colour, 1, style);
    const QPen saved = qpainter->pen();
    qpainter->setPen(linePen);
    if (vertical) {
        const int x = roundToInt32(width * position);
        qpainter->drawLine(x, 0, x, height);
    } else {
        // Screen y grows downward: with height 400, position 0.25 gives y 100, or 300 when
        // inverted.
        const double p = inverted ? 1.0 - position : position;
        const int y = roundToInt32(p * height);
        qpainter->drawLine(0, y, width, y);
    }
    qpainter->setPen(saved);
}

int DeviceContextQt::drawSegment(double position, double length, double frequency, uint32_t colour)
{
    // Computed even without a batch, because the return value needs the start point.
    const QPoint start = pointFor(position, frequency);
    const QPoint end = pointFor(position + length, frequency);
    if (batch)
        batch->addEdgeRect(start.x(), start.y(), end.x(), end.y(), colour);
    return vertical ? start.y() : start.x();
}

void DeviceContextQt::flush()
{
    if (batch)
        batch->clear();
}

void DeviceContextQt::drawFrame(QPainter* target, const Rect& rectangle)
{
    QRect r = toQRect(rectangle);
    // This pen stays set on the painter afterwards, so text that drawTextBox draws after a frame
    // takes its colour from it.
    target->setPen(pen);
    target->setClipRect(r, Qt::ReplaceClip);
    // A one-pixel outline of a w-wide rectangle covers w + 1 pixels; on a
    // plain device the clip would cut its right and bottom edges.
    const QPaintDevice* device = target->device();
    if (device && device->devicePixelRatio() == 1)
        r += QMargins(0, 0, -1, -1);
    target->drawRect(r);
    target->setClipping(false);
}

DeviceContext::Rect DeviceContextQt::markerRect(double position, double frequency, int offset)
{
    // The edges can come back in reverse order, and callers of this method get them sorted;
    // labelRect returns them as they are, since drawHandle sorts its own copy.
    Rect r = squareAround(position, frequency, offset, DpiScale::instance()->scaleXInt(8));
    if (r.left > r.right)
        std::swap(r.left, r.right);
    if (r.top > r.bottom)
        std::swap(r.top, r.bottom);
    return r;
}

DeviceContext::Rect DeviceContextQt::labelRect(double position, double frequency, int offset, int,
                                               uint32_t fillColour, int frameWidth, uint32_t frameColour)
{
    const Rect r = squareAround(position, frequency, offset, DpiScale::instance()->scaleXInt(8));
    drawHandle(r, fillColour, frameWidth, frameColour);
    return r;
}

void DeviceContextQt::drawHandle(const Rect& rectangle, uint32_t fillColour, int frameWidth, uint32_t frameColour)
{
    if (!qpainter)
        return;
    const QRect r = toQRect(rectangle).normalized();
    qpainter->fillRect(r, ColorTable::toQColor(fillColour));
    if (frameWidth <= 0)
        return;
    // Each ring is a pixel further in, and the loop stops once 2 * ring reaches the width or
    // height: a 5 by 5 handle takes at most three rings, however large frameWidth is.
    qpainter->save();
    qpainter->setBrush(Qt::NoBrush);
    qpainter->setPen(QPen(ColorTable::toQColor(frameColour), 1, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    // Rings of one pixel, from the edge inward, keep the outline inside the
    // handle whatever its width.
    for (int ring = 0; ring < frameWidth && r.width() > 2 * ring && r.height() > 2 * ring; ++ring)
        qpainter->drawRect(r.adjusted(ring, ring, -ring - 1, -ring - 1));
    qpainter->restore();
}

QSize DeviceContextQt::textSize(const QString& text, int fontIndex)
{
    // Only the low byte chooses, so 0x100 still measures with the plain font.
    const QFont& chosen = (fontIndex & 0xFF) != 0 ? boldFont : font;
    return QFontMetrics(chosen).boundingRect(text).size();
}

QSize DeviceContextQt::textExtent(const QString& text, int fontIndex)
{
    return textSize(text, fontIndex);
}

void DeviceContextQt::resetTextFlow()
{
    cursor = QPoint(0, 0);
    rowHeight = 0;
    // A null rectangle adds nothing to united(), so covered begins as exactly the first box.
    covered = QRect();
}

int DeviceContextQt::drawTextBox(const Rect& rectangle, QPoint& position, const QString& text, uint32_t colour,
                                 bool frame, bool fill, bool useFont)
{
    // The size is the plain difference of the edges: {0, 0, 60, 20} gives a box 60 by 20 whose
    // right() is 59.
    const QRect r = placeInFlow(rectangle.right - rectangle.left, rectangle.bottom - rectangle.top);
    position = r.topLeft();

    const QColor c = ColorTable::toQColor(colour);
    if (fill)
        qpainter->fillRect(r, c);
    // Must be set before drawFrame, whose drawRect fills the inside with the current brush; a
    // framed box therefore gets the colour even when fill is false.
    qpainter->setBrush(QBrush(c));
    qpainter->setBackgroundMode(Qt::TransparentMode);
    if (frame)
        drawFrame(qpainter, toRect(r));
    if (useFont)
        qpainter->setFont(boldFont);
    if (vertical) {
        qpainter->drawText(QRectF(r), text, QTextOption());
    } else {
        // Standing on its side: the text's baseline runs down the box.
        const int ascent = qpainter->fontMetrics().ascent();
        qpainter->save();
        // Set before the translation and rotation, because a clip rectangle is read in the
        // painter's current coordinates.
        qpainter->setClipRect(r, Qt::ReplaceClip);
        // After the clockwise quarter turn the ascent points right, so the baseline sits that far
        // in from the right edge: right() 59 and ascent 12 put it at x 49.
        qpainter->translate(r.right() - ascent + 2, r.top() + 1);
        qpainter->rotate(90.0);
        qpainter->drawText(0, 0, text);
        qpainter->restore();
        qpainter->setClipping(false);
    }
    if (useFont)
        qpainter->setFont(font);
    return vertical ? r.x() : r.y();
}

QRect DeviceContextQt::placeInFlow(int w, int h)
{
    // With width 100, a 60 by 20 box lands at (0, 0); a 50 by 30 box then raises rowHeight to 30,
    // does not fit (110 > 100) and lands at (0, 30). A box that exactly fills the row stays in it.
    rowHeight = std::max(rowHeight, h);
    if (width < cursor.x() + w) {
        // The row just closed counts this box's height, and so does the new
        // row it opens: a taller box at the start of a row must not be
        // overlapped by the row below.
        cursor = QPoint(0, cursor.y() + rowHeight);
        rowHeight = h;
    }
    const QRect r(cursor.x(), cursor.y(), w, h);
    cursor.rx() += w;
    covered = covered.united(r);
    return r;
}

void DeviceContextQt::setClipAcross(double from, double to)
{
    const QPoint a(roundToInt32(from), 0);
    const QPoint b(roundToInt32(to), height);
    // Both end columns are inside: 10.4 to 20.6 clips to columns 10 to 21. Normalising lets from
    // be larger than to.
    qpainter->setClipRect(QRect(a, b).normalized(), Qt::ReplaceClip);
}

void DeviceContextQt::clearClip()
{
    qpainter->setClipping(false);
}
