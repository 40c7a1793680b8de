// The textured batch's geometry and the bytes it uploads, without a display.
#include "GL/TexturedRectSink.h"
#include <gtest/gtest.h>
#include <vector>

namespace
{
// A corner in clip units with its texture coordinates, which are fractions of the texture's size.
struct TexturedCorner
{
    float x, y, u, v;
};

void expectTexturedCorners(const TexturedRectSink& sink, const std::vector<TexturedCorner>& expected)
{
    ASSERT_EQ(sink.getVertices().size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        const TexturedVertex& v = sink.getVertices()[i];
        // The scales are floats: 20 * 0.05f - 1 is not exactly 0.
        EXPECT_NEAR(v.x, expected[i].x, 1e-6) << "corner " << i;
        EXPECT_NEAR(v.y, expected[i].y, 1e-6) << "corner " << i;
        EXPECT_FLOAT_EQ(v.u, expected[i].u) << "corner " << i;
        EXPECT_FLOAT_EQ(v.v, expected[i].v) << "corner " << i;
    }
}
}

TEST(TexturedRectSinkTest, RectanglesMapTheirSourceOverTheTexelSize)
{
    struct Case
    {
        const char* what;
        QSize texels;
        QSize viewport;
        QRect destination;
        QRect source;
        std::vector<TexturedCorner> corners;   // left-top, right-top, right-bottom, left-bottom
    };
    // In the first case one pixel is 2 / 40 = 0.05 clip units, so x = 20 gives 0 and y = 10 gives
    // 1 - 0.5 = 0.5, while u = 20 / 40 = 0.5 and v = 10 / 40 = 0.25. In the last the source starts
    // halfway into a 200 x 100 texture, so u and v run from 0.5 to 1 whatever the destination is.
    const Case cases[] = {
        {"20 x 10 at the origin of 40 x 40", {40, 40}, {40, 40}, {0, 0, 20, 10}, {0, 0, 20, 10},
         {{-1, 1, 0, 0}, {0, 1, 0.5f, 0}, {0, 0.5f, 0.5f, 0.25f}, {-1, 0.5f, 0, 0.25f}}},
        {"50 x 20 at (10, 10) of 100 x 100", {100, 100}, {100, 100}, {10, 10, 50, 20}, {10, 10, 50, 20},
         {{-0.8f, 0.8f, 0.1f, 0.1f}, {0.2f, 0.8f, 0.6f, 0.1f}, {0.2f, 0.4f, 0.6f, 0.3f}, {-0.8f, 0.4f, 0.1f, 0.3f}}},
        {"a source apart from the destination", {200, 100}, {100, 100}, {0, 0, 100, 100}, {100, 50, 100, 50},
         {{-1, 1, 0.5f, 0.5f}, {1, 1, 1, 0.5f}, {1, -1, 1, 1}, {-1, -1, 0.5f, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TexturedRectSink sink(true, false);
        sink.setTexelSizeForTesting(c.texels.width(), c.texels.height());
        sink.setViewportSize(c.viewport.width(), c.viewport.height());
        // The one-argument form uses the destination as its own source, so equal rectangles test
        // that form and the others the two-argument one.
        if (c.source == c.destination)
            sink.addRect(c.destination);
        else
            sink.addRect(c.destination, c.source);
        expectTexturedCorners(sink, c.corners);
        // addRect appends vertices only; the indices are built in a separate step.
        EXPECT_TRUE(sink.getIndices().empty());
    }
}

TEST(TexturedRectSinkTest, SteppedRectanglesPickAPictureOfTheStrip)
{
    const struct
    {
        bool horizontal;
        float u0, v0;
    } cases[] = {{true, 0.75f, 0.0f}, {false, 0.0f, 0.75f}};
    for (const auto& c : cases) {
        TexturedRectSink sink(false, false);
        sink.setTexelSizeForTesting(40, 40);
        sink.setViewportSize(40, 40);
        // Pictures are 10 texels apart, so picture 3 starts at 30 of 40, which is 0.75 along u for
        // a horizontal strip and along v for a vertical one.
        sink.setStepSize(10);
        sink.addRectStepped(QRect(0, 0, 10, 10), 3, c.horizontal);
        ASSERT_EQ(sink.getVertexCount(), 4);
        EXPECT_FLOAT_EQ(sink.getVertices()[0].u, c.u0);
        EXPECT_FLOAT_EQ(sink.getVertices()[0].v, c.v0);
        EXPECT_FLOAT_EQ(sink.getVertices()[0].x, -1.0f);   // the destination stays
    }
}

TEST(TexturedRectSinkTest, QuadIndicesShareTheDiagonal)
{
    TexturedRectSink sink(true, false);
    // Works from the given count alone, before there are vertices. The triangles meet along 1-3,
    // from right-top to left-bottom.
    sink.buildQuadIndices(2);
    EXPECT_EQ(sink.getIndices(), (std::vector<uint16_t>{0, 1, 3, 1, 2, 3, 4, 5, 7, 5, 6, 7}));

    sink.setTexelSizeForTesting(10, 10);
    sink.setViewportSize(10, 10);
    for (int i = 0; i < 3; ++i)
        sink.addRect(QRect(i, 0, 1, 1));
    // Takes the count from the 12 vertices and replaces the list built above: 3 quads give 18
    // indices, not 30, and the last is 2 * 4 + 3 = 11.
    sink.buildQuadIndicesForVertices();
    EXPECT_EQ(sink.getIndexCount(), 18);
    EXPECT_EQ(sink.getIndices()[17], 11);
}

TEST(TexturedRectSinkTest, WithoutATextureNothingIsBoundOrUploaded)
{
    TexturedRectSink sink(true, false);
    sink.setTexelSizeForTesting(10, 10);
    sink.setViewportSize(10, 10);
    EXPECT_FALSE(sink.isDrawable());
    sink.bindForDrawing(true);
    sink.addRect(QRect(0, 0, 5, 5));
    sink.buildQuadIndicesForVertices();
    // The returned counts still describe the batch, although no buffer size is recorded.
    EXPECT_EQ(sink.uploadVertices(), 4);
    EXPECT_EQ(sink.uploadIndices(), 6);
    EXPECT_EQ(sink.getVertexBufferBytes(), 0);
    sink.draw(6);
    sink.releaseAfterDrawing();
}

// What the texture gets: B, G, R, A bytes for the swizzling shader, R, G, B,
// A bytes for the other, whatever format the image came in.
TEST(TexturedRectSinkTest, TextureBytesFollowTheSwizzleFlag)
{
    // Three different channel values, so that swapped bytes cannot pass unnoticed.
    const QColor colour(200, 100, 50, 255);
    const struct
    {
        QImage::Format format;
        bool swizzle;
        QImage::Format uploaded;
    } cases[] = {
        {QImage::Format_RGB32, true, QImage::Format_RGB32},
        {QImage::Format_ARGB32_Premultiplied, true, QImage::Format_ARGB32_Premultiplied},
        {QImage::Format_RGB888, true, QImage::Format_RGB32},
        {QImage::Format_RGBA8888, true, QImage::Format_ARGB32},
        {QImage::Format_RGB32, false, QImage::Format_RGBA8888},
        {QImage::Format_ARGB32_Premultiplied, false, QImage::Format_RGBA8888_Premultiplied},
        {QImage::Format_RGBA8888, false, QImage::Format_RGBA8888},
        {QImage::Format_Grayscale8, false, QImage::Format_RGBA8888},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "format " << c.format << (c.swizzle ? " swizzled" : ""));
        QImage image(3, 2, c.format);
        // A grey image keeps brightness only, so it is filled with a grey whose three equal
        // channels survive the conversion.
        image.fill(c.format == QImage::Format_Grayscale8 ? QColor(90, 90, 90) : colour);
        const QImage bytes = TexturedRectSink::textureImage(image, c.swizzle);
        EXPECT_EQ(bytes.format(), c.uploaded);
        EXPECT_EQ(bytes.bytesPerLine(), 3 * 4);
        const uchar* p = bytes.constBits();
        const QColor expected = c.format == QImage::Format_Grayscale8 ? QColor(90, 90, 90) : colour;
        // RGB32 and ARGB32 are 32-bit words, stored as B, G, R, A on a little-endian machine,
        // while RGBA8888 is defined by byte order; so red is byte 2 with the flag and byte 0
        // without.
        const int r = c.swizzle ? p[2] : p[0];
        const int b = c.swizzle ? p[0] : p[2];
        EXPECT_EQ(r, expected.red());
        EXPECT_EQ(p[1], expected.green());
        EXPECT_EQ(b, expected.blue());
        EXPECT_EQ(p[3], 255);
    }
}
