// The QPainter device context on images: frames, position lines, clipping
// and the text-box flow on a QImage, the one-pixel bands in a line batch
// (checked in its vertex array, no GL), and the geometry of the handle
// squares.
#include "Analysis/LinLogConverter.h"
#include "Drawing/DeviceContextQt.h"
#include "GL/LineSink.h"
#include "Platform/DpiScale.h"
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>
#include <vector>

namespace
{
constexpr uint32_t packedRed = 0x000000FFu;   // red in the low byte, top byte not alpha

// A linear axis 0..1000 Hz over 100 pixels: 500 Hz is pixel 50.
LinLogConverter linearAxis(bool vertical)
{
    LinLogConverter axis;
    axis.vertical = vertical;
    axis.setScaleMode(LinLogConverter::Linear, false);
    axis.setRange(0.0, 1000.0, false);
    axis.setPixelExtent(100);
    return axis;
}

QImage whiteImage(int w, int h, qreal ratio = 1.0)
{
    QImage image(static_cast<int>(w * ratio), static_cast<int>(h * ratio), QImage::Format_ARGB32);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::white);
    return image;
}

bool painted(const QImage& image, int x, int y)
{
    return image.pixel(x, y) != qRgb(255, 255, 255);
}

bool anyPaintedInColumn(const QImage& image, int x, int y0, int y1)
{
    for (int y = y0; y <= y1; ++y)
        if (painted(image, x, y))
            return true;
    return false;
}

bool anyPaintedInRow(const QImage& image, int y, int x0, int x1)
{
    for (int x = x0; x <= x1; ++x)
        if (painted(image, x, y))
            return true;
    return false;
}

// A device context over a linear axis, sized w x h, with a painter on a
// white image of that size lent to it.
struct Canvas
{
    Canvas(bool vertical, int w, int h) : axis(linearAxis(vertical)), dc(axis), image(whiteImage(w, h))
    {
        dc.setArea(w, h);
        painter.begin(&image);
        dc.qpainter = &painter;
        dc.resetTextFlow();
    }
    // Ends the painting, so that the image can be read.
    const QImage& finished()
    {
        painter.end();
        dc.qpainter = nullptr;
        return image;
    }

    LinLogConverter axis;
    DeviceContextQt dc;
    QImage image;
    QPainter painter;
};

DeviceContext::Rect box(int w, int h)
{
    return DeviceContext::Rect{0, 0, w, h};
}
}

TEST(DeviceContextQtTest, FrameStaysInsideItsClipOnPlainDevices)
{
    const LinLogConverter axis = linearAxis(true);
    DeviceContextQt dc(axis);
    // Rect names inside corners: this is QRect(10, 10, 20, 20).
    const DeviceContext::Rect r{10, 10, 29, 29};

    QImage plain = whiteImage(60, 60);
    {
        QPainter p(&plain);
        dc.drawFrame(&p, r);
        EXPECT_FALSE(p.hasClipping());
    }
    // Shrunk by a pixel at the right and bottom: the outline's right and
    // bottom edges land on the last pixels inside the clip.
    EXPECT_TRUE(anyPaintedInColumn(plain, 29, 10, 29));
    EXPECT_TRUE(anyPaintedInRow(plain, 29, 10, 29));
    EXPECT_TRUE(anyPaintedInColumn(plain, 10, 10, 29));
    EXPECT_FALSE(anyPaintedInColumn(plain, 30, 0, 59));
    EXPECT_FALSE(anyPaintedInRow(plain, 30, 0, 59));
    EXPECT_FALSE(anyPaintedInColumn(plain, 9, 0, 59));

    // At ratio 2 the rectangle is drawn unchanged: its right edge, a logical
    // pixel further out, shows only in the clip's last device column.
    QImage retina = whiteImage(60, 60, 2.0);
    {
        QPainter p(&retina);
        dc.drawFrame(&p, r);
    }
    EXPECT_TRUE(anyPaintedInColumn(retina, 59, 20, 59));
    EXPECT_FALSE(anyPaintedInColumn(retina, 60, 0, 119));
    EXPECT_FALSE(anyPaintedInColumn(retina, 57, 22, 57));   // where a shrunk edge would be
}

TEST(DeviceContextQtTest, TextBoxesFlowInRows)
{
    Canvas canvas(true, 100, 80);
    DeviceContextQt& dc = canvas.dc;
    struct Step
    {
        int w, h;
        QPoint expected;
    };
    // Rows of 100 pixels: 40 + 50 fit, 20 more do not; the row just closed
    // counts the box that opened the next one (12 high), and so does the
    // next row, whose later boxes are lower.
    const std::vector<Step> steps = {
        {40, 10, {0, 0}}, {50, 8, {40, 0}}, {20, 12, {0, 12}}, {30, 5, {20, 12}}, {60, 6, {0, 24}},
    };
    for (const Step& s : steps) {
        QPoint at(-1, -1);
        const int x = dc.drawTextBox(box(s.w, s.h), at, QStringLiteral("A"), packedRed, false, false, false);
        EXPECT_EQ(at, s.expected) << s.w << "x" << s.h;
        EXPECT_EQ(x, s.expected.x());
    }
    EXPECT_EQ(dc.covered, QRect(0, 0, 90, 30));

    // A box wider than the whole area starts a new row even as the first
    // box: x 0, one box height down.
    dc.resetTextFlow();
    QPoint at;
    dc.drawTextBox(box(150, 9), at, QStringLiteral("wide"), packedRed, false, false, false);
    EXPECT_EQ(at, QPoint(0, 9));
    EXPECT_EQ(dc.covered, QRect(0, 9, 150, 9));
}

TEST(DeviceContextQtTest, TextBoxWithoutFillOrFrameStillCountsAndSetsTheBrush)
{
    Canvas canvas(false, 100, 100);
    DeviceContextQt& dc = canvas.dc;
    const QPainter& p = canvas.painter;
    QPoint at;
    // Horizontal frequency axis: the box's y comes back.
    EXPECT_EQ(dc.drawTextBox(box(30, 20), at, QString(), 0x00FF0000u, false, false, false), 0);
    EXPECT_EQ(dc.drawTextBox(box(80, 20), at, QString(), 0x00FF0000u, false, false, false), 20);
    EXPECT_EQ(dc.covered, QRect(0, 0, 80, 40));
    EXPECT_EQ(p.brush().style(), Qt::SolidPattern);
    EXPECT_EQ(p.brush().color(), QColor(0, 0, 255));
    EXPECT_EQ(p.backgroundMode(), Qt::TransparentMode);
    EXPECT_FALSE(p.hasClipping());
    // Nothing was filled: an empty text draws nothing at all.
    EXPECT_EQ(canvas.finished().pixel(5, 5), qRgb(255, 255, 255));

    // With fill, the box's pixels take the colour, and nothing beyond.
    Canvas fill(false, 100, 100);
    fill.dc.drawTextBox(box(30, 20), at, QString(), packedRed, false, true, false);
    const QImage& filled = fill.finished();
    EXPECT_EQ(filled.pixel(0, 0), qRgb(255, 0, 0));
    EXPECT_EQ(filled.pixel(29, 19), qRgb(255, 0, 0));
    EXPECT_EQ(filled.pixel(30, 19), qRgb(255, 255, 255));
    EXPECT_EQ(filled.pixel(29, 20), qRgb(255, 255, 255));
}

TEST(DeviceContextQtTest, SegmentsGoIntoTheBatchAndReturnTheAxisCoordinate)
{
    const LinLogConverter vertical = linearAxis(true);
    DeviceContextQt dc(vertical);
    dc.setArea(200, 100);
    // No batch: the coordinate along the axis, nothing drawn.
    EXPECT_EQ(dc.drawSegment(0.25, 0.5, 300.0, packedRed), 70);

    LineSink batch;
    batch.setViewportSize(200, 100);
    dc.batch = &batch;
    // From x 50 to x 150 on row 70: a band one pixel high, upwards.
    EXPECT_EQ(dc.drawSegment(0.25, 0.5, 300.0, packedRed), 70);
    ASSERT_EQ(batch.getVertexCount(), 4);
    const LineVertex& first = batch.getVertices()[0];
    const LineVertex& last = batch.getVertices()[3];
    EXPECT_FLOAT_EQ(first.x, batch.toClipX(50));
    EXPECT_FLOAT_EQ(first.y, batch.toClipY(70));
    EXPECT_FLOAT_EQ(last.x, batch.toClipX(150));
    EXPECT_FLOAT_EQ(last.y, batch.toClipY(69));
    EXPECT_EQ(first.color, packedRed);

    // A horizontal axis returns x; the band runs down one column.
    const LinLogConverter horizontal = linearAxis(false);
    DeviceContextQt across(horizontal);
    across.setArea(100, 200);
    across.batch = &batch;
    EXPECT_EQ(across.drawSegment(0.25, 0.5, 300.0, packedRed), 30);
    ASSERT_EQ(batch.getVertexCount(), 8);
    EXPECT_FLOAT_EQ(batch.getVertices()[4].x, batch.toClipX(30));
    EXPECT_FLOAT_EQ(batch.getVertices()[7].x, batch.toClipX(31));

    // flush empties the batch; without one it does nothing.
    across.flush();
    EXPECT_EQ(batch.getVertexCount(), 0);
    across.batch = nullptr;
    across.flush();
}

TEST(DeviceContextQtTest, HandleSquaresMoveAlongTheFrequencyAxis)
{
    const int d = DpiScale::instance()->scaleXInt(8);
    struct Case
    {
        const char* what;
        bool vertical;
        int offset;
        int x, y;   // the square's centre
    };
    // 500 Hz, position 0.3 of a 200 x 100 area.
    const std::vector<Case> cases = {
        {"vertical, no offset", true, 0, 60, 50},
        {"vertical, offset up", true, 7, 60, 43},
        {"vertical, negative offset down", true, -7, 60, 57},
        {"horizontal, offset right", false, 7, 57, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const LinLogConverter axis = linearAxis(c.vertical);
        DeviceContextQt dc(axis);
        dc.setArea(200, 100);
        const DeviceContext::Rect expected{c.x - d, c.y - d, c.x + d, c.y + d};
        EXPECT_EQ(dc.markerRect(0.3, 500.0, c.offset), expected);
        EXPECT_EQ(dc.labelRect(0.3, 500.0, c.offset, 99), expected);
    }
}

TEST(DeviceContextQtTest, PositionLinesAndClippingOnAnImage)
{
    Canvas canvas(true, 40, 30);
    DeviceContextQt& dc = canvas.dc;
    QPainter& p = canvas.painter;
    const QPen owners(Qt::green, 3);
    p.setPen(owners);
    dc.drawAxisLine(0.25, DeviceContext::SolidLine, packedRed);
    EXPECT_EQ(p.pen(), owners);   // restored

    // Clipped to columns 20..30: a fill over the whole area lands there only.
    dc.setClipAcross(20.0, 30.0);
    p.fillRect(QRect(0, 0, 40, 30), Qt::blue);
    dc.clearClip();
    EXPECT_FALSE(p.hasClipping());
    const QImage& image = canvas.finished();

    for (int y = 0; y < 30; ++y)
        EXPECT_EQ(image.pixel(10, y), qRgb(255, 0, 0)) << "row " << y;
    EXPECT_EQ(image.pixel(9, 15), qRgb(255, 255, 255));
    EXPECT_EQ(image.pixel(19, 15), qRgb(255, 255, 255));
    EXPECT_EQ(image.pixel(20, 0), qRgb(0, 0, 255));
    EXPECT_EQ(image.pixel(30, 29), qRgb(0, 0, 255));
    EXPECT_EQ(image.pixel(31, 15), qRgb(255, 255, 255));

    // Horizontal axis, positions from the bottom: a row at 1 - 0.2 of 30.
    Canvas across(false, 40, 30);
    across.dc.inverted = true;
    across.dc.drawAxisLine(0.2, DeviceContext::DottedLine, packedRed);
    const QImage& rows = across.finished();
    EXPECT_TRUE(anyPaintedInRow(rows, 24, 0, 39));
    EXPECT_FALSE(anyPaintedInRow(rows, 23, 0, 39));
    EXPECT_FALSE(anyPaintedInRow(rows, 25, 0, 39));
}

TEST(DeviceContextQtTest, PensAndFonts)
{
    QPen pen;
    makeLinePen(pen, 0x00336699u, 2, DeviceContext::DottedLine);
    EXPECT_EQ(pen.style(), Qt::DotLine);
    EXPECT_EQ(pen.width(), 2);
    EXPECT_EQ(pen.color(), QColor(0x99, 0x66, 0x33));
    EXPECT_EQ(pen.capStyle(), Qt::SquareCap);
    EXPECT_EQ(pen.joinStyle(), Qt::BevelJoin);
    makeLinePen(pen, 0xFF000000u, 1, DeviceContext::SolidLine);
    EXPECT_EQ(pen.style(), Qt::SolidLine);
    EXPECT_EQ(pen.color(), QColor(0, 0, 0));   // the top byte is no alpha: opaque
    const QPen kept = pen;
    makeLinePen(pen, packedRed, 5, 7);
    EXPECT_EQ(pen, kept);

    // The frame pen at construction: black, dotted, 1 pixel.
    const LinLogConverter axis = linearAxis(true);
    DeviceContextQt dc(axis);
    EXPECT_EQ(dc.pen.style(), Qt::DotLine);
    EXPECT_EQ(dc.pen.width(), 1);
    EXPECT_EQ(dc.pen.color(), QColor(Qt::black));
    EXPECT_EQ(dc.filterGeometry, &dc.sliderGeometry);

    QFont arial;
    arial.setBold(true);
    setArialFont(arial, 11);
    EXPECT_EQ(arial.family(), QStringLiteral("Arial"));
    EXPECT_EQ(arial.pointSize(), 11);
    EXPECT_FALSE(arial.bold());

    dc.setFontsFromTable();
    EXPECT_FALSE(dc.font.bold());
    EXPECT_TRUE(dc.boldFont.bold());
    EXPECT_EQ(dc.boldFont.family(), dc.font.family());
    // Font 1 is any non-zero low byte; the higher bytes do not count.
    const QString text = QStringLiteral("Fundamental 440 Hz");
    EXPECT_EQ(dc.textSize(text, 0), QFontMetrics(dc.font).boundingRect(text).size());
    EXPECT_EQ(dc.textSize(text, 1), QFontMetrics(dc.boldFont).boundingRect(text).size());
    EXPECT_EQ(dc.textSize(text, 0x100), dc.textSize(text, 0));
    EXPECT_EQ(dc.textExtent(text, 1), dc.textSize(text, 1));
}

// A limit handle is filled and framed inside its square, as wide as asked;
// without a lent painter only its square comes back.
TEST(DeviceContextQtTest, LimitHandlesAreFilledAndFramedInsideTheirSquare)
{
    constexpr uint32_t packedBlue = 0x00FF0000u;
    const int d = DpiScale::instance()->scaleXInt(8);
    for (int frameWidth : {0, 1, 2}) {
        SCOPED_TRACE(frameWidth);
        Canvas canvas(true, 200, 100);
        // 500 Hz, position 0.3: the square around (60, 50).
        const DeviceContext::Rect r = canvas.dc.labelRect(0.3, 500.0, 0, 6, packedRed, frameWidth, packedBlue);
        EXPECT_EQ(r, (DeviceContext::Rect{60 - d, 50 - d, 60 + d, 50 + d}));
        const QImage& image = canvas.finished();
        const QRgb red = qRgb(255, 0, 0);
        const QRgb blue = qRgb(0, 0, 255);
        EXPECT_EQ(image.pixel(60, 50), red);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(image.pixel(r.left + i, 50), i < frameWidth ? blue : red) << "ring " << i;
        EXPECT_EQ(image.pixel(r.right, 50), frameWidth > 0 ? blue : red);
        EXPECT_EQ(image.pixel(r.right + 1, 50), qRgb(255, 255, 255));
        EXPECT_EQ(image.pixel(60, r.bottom + 1), qRgb(255, 255, 255));
    }

    const LinLogConverter axis = linearAxis(true);
    DeviceContextQt idle(axis);
    idle.setArea(200, 100);
    EXPECT_EQ(idle.labelRect(0.3, 500.0, 0, 6, packedRed, 2, packedRed), idle.labelRect(0.3, 500.0, 0, 6));
}
