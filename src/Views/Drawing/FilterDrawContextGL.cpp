/*
 * Turns filter rectangles and lines into coloured quads in a LineSink that stays bound from
 * constructor to destructor. The setters only store state; each drawing call passes the current
 * colours and width along with its quads, so a change affects later shapes only.
 */
#include "Drawing/FilterDrawContextGL.h"
#include "GL/LineSink.h"

namespace
{
uint32_t packColor(uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    // Widened before shifting so that a high alpha cannot overflow a signed int. Bytes 0x11, 0x22,
    // 0x33, 0x44 give 0x44332211.
    return static_cast<uint32_t>(r) | static_cast<uint32_t>(g) << 8 | static_cast<uint32_t>(b) << 16
           | static_cast<uint32_t>(a) << 24;
}
}

FilterDrawContextGL::FilterDrawContextGL(LineSink* sink) : sink(sink)
{
    sink->bindForDrawing(true);
}

FilterDrawContextGL::~FilterDrawContextGL()
{
    sink->releaseAfterDrawing();
}

void FilterDrawContextGL::fillRect(float x0, float y0, float x1, float y1)
{
    const float w = lineWidth / 2.0f;
    // The fill goes in first so that the edges, which reach half a line width inside it, come
    // after it.
    sink->addRectBetween(x0, y0, x1, y1, fillColor);
    sink->addRectBetween(x0 - w, y0 - w, x0 + w, y1 + w, penColor);  // left
    sink->addRectBetween(x0 - w, y0 - w, x1 + w, y0 + w, penColor);  // top
    sink->addRectBetween(x1 - w, y0 - w, x1 + w, y1 + w, penColor);  // right
    sink->addRectBetween(x0 - w, y1 - w, x1 + w, y1 + w, penColor);  // bottom
}

void FilterDrawContextGL::drawLine(float x0, float y0, float x1, float y1)
{
    const float w = lineWidth / 2.0f;
    const bool upright = x0 == x1;
    const bool level = y0 == y1;
    // With width 2, a line from (5, 0) to (5, 40) becomes the rectangle x 4 to 6, y 0 to 40. A
    // single point passes both tests and becomes a square.
    if (upright) {
        x0 -= w;
        x1 += w;
    }
    if (level) {
        y0 -= w;
        y1 += w;
    }
    if (upright || level)
        sink->addRectBetween(x0, y0, x1, y1, penColor);
    else
        sink->addThickLine(x0, y0, x1, y1, penColor, lineWidth);
}

void FilterDrawContextGL::setLineColor(uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    penColor = packColor(r, g, b, a);
}

void FilterDrawContextGL::setFillColor(uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    fillColor = packColor(r, g, b, a);
}

void FilterDrawContextGL::setLineWidth(float width)
{
    lineWidth = width;
}
