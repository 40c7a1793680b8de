// The batches drawing into a framebuffer object of a real GL context, read
// back pixel by pixel: colours, positions, the image's orientation and its
// red and blue in their places.
#include "GL/GlContext.h"
#include "GL/LineSink.h"
#include "GL/TexturedRectSink.h"
#include "Views/GL/GlTestSupport.h"
#include <QMatrix4x4>
#include <QOpenGLFunctions>
#include <QPainter>
#include <gtest/gtest.h>

namespace
{
constexpr uint32_t opaqueRed = 0xFF0000FFu;
constexpr uint32_t opaqueGreen = 0xFF00FF00u;
constexpr uint32_t opaqueBlue = 0xFFFF0000u;
const QSize fboSize(40, 40);

// The stored channels of one pixel of a read-back image.
struct PixelRgba
{
    int r, g, b, a;
    bool operator==(const PixelRgba& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
};

std::ostream& operator<<(std::ostream& os, const PixelRgba& c)
{
    return os << "(" << c.r << ", " << c.g << ", " << c.b << ", " << c.a << ")";
}

PixelRgba at(const QImage& image, int x, int y)
{
    const QColor c = image.pixelColor(x, y);
    return {c.red(), c.green(), c.blue(), c.alpha()};
}

const PixelRgba black{0, 0, 0, 255};
const PixelRgba red{255, 0, 0, 255};
const PixelRgba green{0, 255, 0, 255};
const PixelRgba blue{0, 0, 255, 255};

// A 20 x 20 image of colour with a 5 x 5 marker in its top-left corner, so a
// flipped or mirrored texture shows.
QImage markedImage(QImage::Format format, const QColor& colour, const QColor& marker)
{
    QImage image(20, 20, format);
    image.fill(colour);
    QPainter painter(&image);
    painter.fillRect(QRect(0, 0, 5, 5), marker);
    return image;
}

// Draws a textured sink's whole rectangle list: bind, rectangles, upload,
// draw, release.
void drawRects(TexturedRectSink& sink, const QRect& destination, const QRect& source)
{
    sink.bindForDrawing(true);
    sink.applyTransparency();
    sink.addRect(destination, source);
    sink.buildQuadIndicesForVertices();
    sink.uploadVertices();
    sink.draw(sink.uploadIndices());
    sink.releaseAfterDrawing();
}

// Each test draws on the core path, the way the GL window does.
class GlDrawTest : public GlTestSupport::CorePathGlFixture
{
};
}

TEST_F(GlDrawTest, LineSinkShapesLandOnTheirPixels)
{
    LineSink line;
    ScaledLineSink scaled;
    ScaledDBLineSink db;
    ASSERT_TRUE(line.initialize() && line.isUsable());
    ASSERT_TRUE(scaled.initialize() && scaled.isUsable());
    ASSERT_TRUE(db.initialize() && db.isUsable());
    const QImage image = GlTestSupport::drawIntoFbo(fboSize, [&] {
        line.setViewportSize(40, 40);
        line.bindForDrawing(true);
        {
            LineSinkBinding binding(&line);
            line.addFilledRect(QRect(0, 0, 20, 20), opaqueRed);
            LineSinkColumnWriter(&line, opaqueGreen).addColumn(30);
            line.uploadVertices();
            line.draw(line.uploadIndices());
        }
        // The whole viewport through a matrix halving it: the middle 20 x 20.
        scaled.setViewportSize(40, 40);
        scaled.bindForDrawing(true);
        scaled.addFilledRect(QRect(0, 20, 40, 20), opaqueBlue);
        QMatrix4x4 half;
        half.scale(0.5f, 0.5f);
        scaled.setMvpMatrix(half);
        scaled.uploadVertices();
        scaled.draw(scaled.uploadIndices());
        scaled.releaseAfterDrawing();
        // Amplitude 1 -> ln 1 * k + 0.5 = clip 0.5 (pixel row 10); amplitude
        // 0 is below the floor -> clip -1 (the bottom).
        db.bindForDrawing(true);
        db.addVertex(0.5f, 1.0f, opaqueGreen);
        db.addVertex(1.0f, 1.0f, opaqueGreen);
        db.addVertex(0.5f, 0.0f, opaqueGreen);
        db.addVertex(1.0f, 0.0f, opaqueGreen);
        db.addQuadIndices(0);
        db.setDbScale(0.001f, -1.0f, 0.1f, 0.5f);
        db.uploadVertices();
        db.draw(db.uploadIndices());
        db.releaseAfterDrawing();
    });
    ASSERT_FALSE(image.isNull());
    GlTestSupport::saveTestImage(image, "GlDrawTest-LineSink");
    EXPECT_EQ(at(image, 0, 0), red);
    EXPECT_EQ(at(image, 19, 19), red);
    EXPECT_EQ(at(image, 20, 5), black);
    EXPECT_EQ(at(image, 30, 2), green);
    EXPECT_EQ(at(image, 29, 2), black);
    EXPECT_EQ(at(image, 31, 2), black);
    EXPECT_EQ(at(image, 15, 25), blue);   // the scaled quad's bottom half of the middle
    EXPECT_EQ(at(image, 5, 35), black);
    EXPECT_EQ(at(image, 35, 8), black);   // above the amplitude 1 row
    EXPECT_EQ(at(image, 35, 12), green);
    EXPECT_EQ(at(image, 35, 39), green);
    expectNoGlError();
}

TEST_F(GlDrawTest, ImagesShowInTheirOwnColoursAndOrientation)
{
    // The bitmap-child sink takes QPainter's RGB32; the key-picture sink
    // RGBA8888.
    TexturedRectSink swizzled(true, false);
    TexturedRectSink plain(false, false);
    ASSERT_TRUE(swizzled.initialize());
    ASSERT_TRUE(plain.initialize());
    ASSERT_TRUE(swizzled.setImage(markedImage(QImage::Format_RGB32, Qt::red, Qt::blue)));
    ASSERT_TRUE(plain.setImage(markedImage(QImage::Format_RGBA8888, Qt::green, Qt::blue)));
    EXPECT_EQ(swizzled.getTexelWidth(), 20);
    EXPECT_EQ(swizzled.getTextureWidth(), 20);
    const QRect whole(0, 0, 20, 20);
    const auto drawBoth = [&] {
        swizzled.setViewportSize(40, 40);
        plain.setViewportSize(40, 40);
        drawRects(swizzled, QRect(0, 0, 20, 20), whole);
        drawRects(plain, QRect(20, 20, 20, 20), whole);
    };
    QImage image = GlTestSupport::drawIntoFbo(fboSize, drawBoth);
    ASSERT_FALSE(image.isNull());
    GlTestSupport::saveTestImage(image, "GlDrawTest-Textures");
    EXPECT_EQ(at(image, 0, 0), blue);     // the marker at the top-left
    EXPECT_EQ(at(image, 4, 4), blue);
    EXPECT_EQ(at(image, 10, 10), red);
    EXPECT_EQ(at(image, 19, 19), red);
    EXPECT_EQ(at(image, 30, 10), black);
    EXPECT_EQ(at(image, 20, 20), blue);
    EXPECT_EQ(at(image, 30, 30), green);

    // Same size: no new texture; the caller writes the texels in place.
    EXPECT_FALSE(swizzled.setImage(markedImage(QImage::Format_RGB32, Qt::green, Qt::red)));
    swizzled.writeTexels(markedImage(QImage::Format_RGB32, Qt::green, Qt::red));
    plain.writeTexels(markedImage(QImage::Format_ARGB32_Premultiplied, Qt::red, Qt::green));
    image = GlTestSupport::drawIntoFbo(fboSize, drawBoth);
    GlTestSupport::saveTestImage(image, "GlDrawTest-TexturesRewritten");
    EXPECT_EQ(at(image, 0, 0), red);
    EXPECT_EQ(at(image, 10, 10), green);
    EXPECT_EQ(at(image, 20, 20), green);
    EXPECT_EQ(at(image, 30, 30), red);

    // Forced: a new texture even at the same size.
    EXPECT_TRUE(swizzled.setImage(markedImage(QImage::Format_RGB32, Qt::blue, Qt::red), true));
    image = GlTestSupport::drawIntoFbo(fboSize, drawBoth);
    EXPECT_EQ(at(image, 10, 10), blue);

    // A high-DPI image: texels as the image, logical size divided by its ratio.
    QImage hiDpi(400, 300, QImage::Format_RGB32);
    hiDpi.setDevicePixelRatio(2.0);
    hiDpi.fill(Qt::red);
    ASSERT_TRUE(plain.setImage(hiDpi));
    EXPECT_EQ(QSize(plain.getTexelWidth(), plain.getTexelHeight()), QSize(400, 300));
    EXPECT_EQ(QSize(plain.getTextureWidth(), plain.getTextureHeight()), QSize(200, 150));
    expectNoGlError();
}

TEST_F(GlDrawTest, TransparencyReplacesOrScalesAlpha)
{
    TexturedRectSink swizzled(true, true);
    TexturedRectSink plain(false, true);
    ASSERT_TRUE(swizzled.initialize());
    ASSERT_TRUE(plain.initialize());
    ASSERT_TRUE(swizzled.setImage(markedImage(QImage::Format_RGB32, Qt::red, Qt::red)));
    QImage halfAlpha(20, 20, QImage::Format_RGBA8888);
    halfAlpha.fill(QColor(0, 0, 255, 128));
    ASSERT_TRUE(plain.setImage(halfAlpha));
    swizzled.setTransparency(0.5f);
    plain.setTransparency(0.5f);
    // No blending: the framebuffer keeps the shader's alpha.
    const QImage image = GlTestSupport::drawIntoFbo(fboSize, [&] {
        swizzled.setViewportSize(40, 40);
        plain.setViewportSize(40, 40);
        drawRects(swizzled, QRect(0, 0, 20, 20), QRect(0, 0, 20, 20));
        drawRects(plain, QRect(20, 0, 20, 20), QRect(0, 0, 20, 20));
    });
    ASSERT_FALSE(image.isNull());
    const PixelRgba replaced = at(image, 10, 10);
    EXPECT_EQ(replaced.r, 255);
    EXPECT_EQ(replaced.b, 0);
    EXPECT_NEAR(replaced.a, 128, 1);
    const PixelRgba scaled = at(image, 30, 10);
    EXPECT_EQ(scaled.b, 255);
    EXPECT_NEAR(scaled.a, 64, 1);
    expectNoGlError();
}

TEST_F(GlDrawTest, ASinkWithoutAnImageDrawsNothingAndLeavesNoError)
{
    TexturedRectSink sink(true, false);
    ASSERT_TRUE(sink.initialize());
    EXPECT_FALSE(sink.isDrawable());
    sink.setTexelSizeForTesting(20, 20);
    const QImage image = GlTestSupport::drawIntoFbo(fboSize, [&] {
        sink.setViewportSize(40, 40);
        drawRects(sink, QRect(0, 0, 40, 40), QRect(0, 0, 20, 20));
    });
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(at(image, 20, 20), black);
    expectNoGlError();
}
