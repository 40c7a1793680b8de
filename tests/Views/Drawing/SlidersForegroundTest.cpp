// The slider overlay: its layout of glyphs, dashed lines and buttons (no
// display), and the label texture drawn into a framebuffer object: the first
// frame without sliders, a red label through a new texture and an update,
// and the update writing only the clip's rows.
#include "Drawing/SlidersForeground.h"
#include "Views/GL/GlTestSupport.h"
#include <QOpenGLFunctions>
#include <QPainter>
#include <gtest/gtest.h>
#include <vector>

using GlTestSupport::rgbaAt;

namespace
{
using Rgba = std::array<int, 4>;

struct Corner
{
    float x, y, u, v;
};

void expectCorners(const TexturedRectSink& sink, size_t first, const std::vector<Corner>& expected)
{
    ASSERT_GE(sink.getVertices().size(), first + expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        const TexturedVertex& v = sink.getVertices()[first + i];
        EXPECT_NEAR(v.x, expected[i].x, 1e-6) << "corner " << first + i;
        EXPECT_NEAR(v.y, expected[i].y, 1e-6) << "corner " << first + i;
        EXPECT_FLOAT_EQ(v.u, expected[i].u) << "corner " << first + i;
        EXPECT_FLOAT_EQ(v.v, expected[i].v) << "corner " << first + i;
    }
}

SliderLabelRecord label(int x, int y, int x0, int y0, int x1, int y1)
{
    SliderLabelRecord record;
    record.x = x;
    record.y = y;
    record.destination[0] = {x0, y0, x1, y1};
    record.destination[1] = {x0 + 1, y0 + 1, x1 + 1, y1 + 1};
    return record;
}

// An overlay on a 100 x 100 viewport whose glyph and pattern textures are
// 100 x 50 and 10 x 20 (logical = texels), set without GL.
class SlidersForegroundLayoutTest : public ::testing::Test
{
protected:
    SlidersForegroundLayoutTest() : overlay(0, false)
    {
        overlay.setViewportSize(100, 100);
        overlay.getGlyphs().setTexelSizeForTesting(100, 50);
        overlay.getPattern().setTexelSizeForTesting(10, 20);
    }
    SlidersForeground overlay;
};
}

TEST_F(SlidersForegroundLayoutTest, AtlasRectanglesMapSourceTexelsToViewPixels)
{
    // dstW = dstH = 0: the source at 1:1.
    overlay.addAtlasRect(overlay.getGlyphs(), 10, 5, 20, 10, 50, 25, 0, 0, false);
    expectCorners(overlay.getGlyphs(), 0,
                  {{0, 0.5f, 0.1f, 0.1f}, {0.4f, 0.5f, 0.3f, 0.1f}, {0.4f, 0.3f, 0.3f, 0.3f}, {0, 0.3f, 0.1f, 0.3f}});
    // Turned a quarter clockwise; pixel positions truncated.
    overlay.addAtlasRect(overlay.getGlyphs(), 10, 5, 20, 10, 50.7f, 25.9f, 10, 20, true);
    expectCorners(overlay.getGlyphs(), 4,
                  {{0.2f, 0.5f, 0.1f, 0.1f}, {0.2f, 0.1f, 0.3f, 0.1f}, {0, 0.1f, 0.3f, 0.3f}, {0, 0.5f, 0.1f, 0.3f}});
}

TEST_F(SlidersForegroundLayoutTest, DashedLinesRepeatThePatternOneTexelAPixel)
{
    // Vertical at position 0.25: x = -0.5, half a pixel wide, v 0..100/20.
    overlay.addDashedLine(0.25f);
    expectCorners(overlay.getPattern(), 0,
                  {{-0.5f, 1, 0, 0}, {-0.49f, 1, 0, 0}, {-0.49f, -1, 0, 5}, {-0.5f, -1, 0, 5}});
    overlay.setVerticalLines(false);
    overlay.addDashedLine(0.25f);
    expectCorners(overlay.getPattern(), 4, {{1, 0.5f, 0, 0}, {1, 0.51f, 0, 0}, {-1, 0.51f, 0, 5}, {-1, 0.5f, 0, 5}});

    // Flipped: measured from the bottom.
    SlidersForeground flipped(0, true);
    flipped.setViewportSize(100, 100);
    flipped.getPattern().setTexelSizeForTesting(10, 20);
    flipped.setVerticalLines(false);
    flipped.addDashedLine(0.25f);
    expectCorners(flipped.getPattern(), 0,
                  {{1, -0.5f, 0, 0}, {1, -0.49f, 0, 0}, {-1, -0.49f, 0, 5}, {-1, -0.5f, 0, 5}});
}

TEST_F(SlidersForegroundLayoutTest, RebuildLaysOutGlyphsLinesAndButtonsPerSlider)
{
    overlay.setButtonAnchor(90, 80);
    SliderOverlayRecord slider;
    slider.labels[0] = {label(0, 0, 10, 10, 30, 20)};
    slider.labels[1] = {label(20, 10, 40, 40, 50, 45), label(30, 10, 60, 40, 70, 45)};
    slider.positions[0] = 0.25f;
    slider.positions[1] = 0.75f;
    slider.flags = SliderOverlayRecord::FarButton2;
    for (int i = 0; i < 6; ++i)
        slider.atlas[i] = QPointF(i, 2 * i);
    SliderOverlayRecord second = slider;
    second.flags = 0;
    second.nearButtons = true;
    overlay.rebuild({slider, second});

    // The second label list first.
    const TexturedRectSink& glyphs = overlay.getGlyphs();
    EXPECT_EQ(glyphs.getVertexCount(), 2 * 3 * 4);
    EXPECT_EQ(glyphs.getIndexCount(), 2 * 3 * 6);
    EXPECT_FLOAT_EQ(glyphs.getVertices()[0].x, 40 * 0.02f - 1);
    EXPECT_FLOAT_EQ(glyphs.getVertices()[8].x, 10 * 0.02f - 1);
    EXPECT_FLOAT_EQ(glyphs.getVertices()[8].u, 0.0f);

    // Per slider two lines and three buttons.
    const TexturedRectSink& pattern = overlay.getPattern();
    EXPECT_EQ(pattern.getVertexCount(), 2 * 5 * 4);
    EXPECT_EQ(pattern.getIndexCount(), 2 * 5 * 6);
    EXPECT_FLOAT_EQ(pattern.getVertices()[0].x, -0.5f);
    EXPECT_FLOAT_EQ(pattern.getVertices()[4].x, 0.5f);
    const int d = SlidersForeground::buttonSize();
    EXPECT_EQ(d % 2, 1);
    const auto buttonLeft = [&](int slot) { return (pattern.getVertices()[4 * slot].x + 1) / 0.02f; };
    const auto buttonTop = [&](int slot) { return (1 - pattern.getVertices()[4 * slot].y) / 0.02f; };
    // First slider: buttons 1 and 3 two widths left, button 2 (flagged) three.
    EXPECT_NEAR(buttonLeft(2), 90 - 2 * d, 1e-3);
    EXPECT_NEAR(buttonLeft(3), 90 - 3 * d, 1e-3);
    EXPECT_NEAR(buttonLeft(4), 90 - 2 * d, 1e-3);
    EXPECT_NEAR(buttonTop(2), 80 - 3 * d - 1, 1e-3);
    EXPECT_NEAR(buttonTop(3), 80 - 2 * d - 1, 1e-3);
    EXPECT_NEAR(buttonTop(4), 80 - d - 1, 1e-3);
    // Second slider: one width left. Atlas entries 0, 2, 4 for layout 0.
    EXPECT_NEAR(buttonLeft(7), 90 - d, 1e-3);
    EXPECT_FLOAT_EQ(pattern.getVertices()[4 * 3].u, 2 / 10.0f);
    EXPECT_FLOAT_EQ(pattern.getVertices()[4 * 3].v, 4 / 20.0f);

    // Horizontal lines turn the two limit buttons, never the third.
    overlay.setVerticalLines(false);
    overlay.rebuild({slider});
    const auto turned = [&](int slot) {
        const TexturedVertex& first = pattern.getVertices()[4 * slot];
        const TexturedVertex& second = pattern.getVertices()[4 * slot + 1];
        return first.x == second.x;   // the first edge runs down, not across
    };
    EXPECT_TRUE(turned(2));
    EXPECT_TRUE(turned(3));
    EXPECT_FALSE(turned(4));
}

TEST_F(SlidersForegroundLayoutTest, AnEmptyLabelImageKeepsTheLastLayout)
{
    SliderOverlayRecord slider;
    slider.labels[0] = {label(0, 0, 10, 10, 30, 20)};
    overlay.rebuild({slider});
    const int glyphVertices = overlay.getGlyphs().getVertexCount();
    const int patternVertices = overlay.getPattern().getVertexCount();
    EXPECT_FALSE(overlay.setGlyphImage(QImage()));   // width 0
    overlay.rebuild({});
    EXPECT_EQ(overlay.getGlyphs().getVertexCount(), glyphVertices);
    EXPECT_EQ(overlay.getPattern().getVertexCount(), patternVertices);
}

namespace
{
// Draws glyphs and pattern as plain and blended triangles, counting calls.
class RecordingTarget : public SlidersForeground::DrawingContext
{
public:
    void drawTriangles(int indexCount) override
    {
        ++glyphDraws;
        draw(indexCount);
    }
    void drawBlended(int indexCount) override
    {
        ++patternDraws;
        QOpenGLFunctions* f = QOpenGLContext::currentContext()->functions();
        f->glEnable(GL_BLEND);
        f->glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        draw(indexCount);
        f->glDisable(GL_BLEND);
    }
    int glyphDraws = 0;
    int patternDraws = 0;

private:
    static void draw(int count)
    {
        QOpenGLContext::currentContext()->functions()->glDrawElements(GL_TRIANGLES, count, GL_UNSIGNED_SHORT,
                                                                      nullptr);
    }
};

// A label image of size as QPainter paints it (RGB32), in one colour, with
// the rows of band (texels) in blue.
QImage labelImage(const QSize& size, const QColor& colour, const QRect& band = QRect())
{
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.fillRect(image.rect(), colour);
    if (!band.isNull())
        painter.fillRect(band, Qt::blue);
    return image;
}

// One slider whose single label shows the glyph image's area (0, 0, w, h)
// at the view's (x, y).
SliderOverlayRecord sliderShowing(int x, int y, int w, int h)
{
    SliderOverlayRecord slider;
    SliderLabelRecord record;
    record.destination[0] = {x, y, x + w, y + h};
    slider.labels[0] = {record};
    slider.positions[0] = 0.9f;
    slider.positions[1] = 0.95f;
    return slider;
}

class SlidersForegroundGlTest : public GlTestSupport::CorePathGlFixture
{
protected:
    void SetUp() override
    {
        CorePathGlFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        overlay.initialize();
        overlay.setViewportSize(size.width(), size.height());
    }
    QImage frame()
    {
        return GlTestSupport::drawIntoFbo(size, [&] { overlay.draw(target, true, true); });
    }

    QSize size{80, 60};
    SlidersForeground& overlay = glOwned<SlidersForeground>(0, false);
    RecordingTarget target;
    const Rgba red{255, 0, 0, 255};
    const Rgba blue{0, 0, 255, 255};
    const Rgba black{0, 0, 0, 255};
};
}

TEST_F(SlidersForegroundGlTest, AFirstFrameWithoutSlidersDrawsNothing)
{
    // No label image yet, no layout: nothing bound or drawn.
    QImage image = frame();
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(target.glyphDraws, 0);
    EXPECT_EQ(target.patternDraws, 0);
    EXPECT_EQ(rgbaAt(image, 10, 10), black);
    expectNoGlError();

    // A label image but no sliders: still nothing to draw.
    EXPECT_TRUE(overlay.updateGlyphImage(labelImage(size, Qt::red), QRect()));
    overlay.rebuild({});
    image = frame();
    EXPECT_EQ(target.glyphDraws, 0);
    EXPECT_EQ(rgbaAt(image, 10, 10), black);
    expectNoGlError();
}

TEST_F(SlidersForegroundGlTest, ARedLabelReadsBackRedInTheFirstFrameAndAfterAResize)
{
    QImage labels = labelImage(size, Qt::red);
    EXPECT_TRUE(overlay.updateGlyphImage(labels, QRect()));   // a new texture
    overlay.rebuild({sliderShowing(10, 10, 20, 15)});
    QImage image = frame();
    ASSERT_FALSE(image.isNull());
    GlTestSupport::saveTestImage(image, "SlidersForeground-FirstFrame");
    EXPECT_EQ(target.glyphDraws, 1);
    EXPECT_EQ(rgbaAt(image, 10, 10), red);
    EXPECT_EQ(rgbaAt(image, 29, 24), red);
    EXPECT_EQ(rgbaAt(image, 30, 24), black);
    EXPECT_EQ(rgbaAt(image, 29, 25), black);

    // The labels repainted at the same size: the texture stays and its
    // texels are written.
    EXPECT_FALSE(overlay.updateGlyphImage(labelImage(size, Qt::blue), QRect()));
    image = frame();
    EXPECT_EQ(rgbaAt(image, 15, 15), blue);

    // A resize: a new viewport and a label image of its size.
    size = QSize(120, 90);
    overlay.setViewportSize(size.width(), size.height());
    EXPECT_TRUE(overlay.updateGlyphImage(labelImage(size, Qt::red), QRect()));
    overlay.rebuild({sliderShowing(60, 50, 30, 20)});
    image = frame();
    GlTestSupport::saveTestImage(image, "SlidersForeground-Resized");
    EXPECT_EQ(rgbaAt(image, 60, 50), red);
    EXPECT_EQ(rgbaAt(image, 89, 69), red);
    EXPECT_EQ(rgbaAt(image, 59, 50), black);
    expectNoGlError();
}

TEST_F(SlidersForegroundGlTest, AnUpdateWritesTheClipsRowsAtTheirPlace)
{
    ASSERT_TRUE(overlay.updateGlyphImage(labelImage(size, Qt::red), QRect()));
    overlay.rebuild({sliderShowing(0, 0, size.width(), size.height())});

    // Only rows 40..49 were repainted (blue); the rest of the new image is
    // green and must not reach the texture.
    const QImage repainted = labelImage(size, Qt::green, QRect(0, 40, size.width(), 10));
    EXPECT_FALSE(overlay.updateGlyphImage(repainted, QRect(0, 40, size.width(), 10)));
    QImage image = frame();
    GlTestSupport::saveTestImage(image, "SlidersForeground-ClipUpdate");
    EXPECT_EQ(rgbaAt(image, 5, 0), red);
    EXPECT_EQ(rgbaAt(image, 5, 39), red);
    EXPECT_EQ(rgbaAt(image, 5, 40), blue);
    EXPECT_EQ(rgbaAt(image, 5, 49), blue);
    EXPECT_EQ(rgbaAt(image, 5, 50), red);

    // A high-DPI label image: the clip's logical rows are twice as many texels.
    QImage hiDpi = labelImage(size * 2, Qt::red);
    hiDpi.setDevicePixelRatio(2.0);
    ASSERT_TRUE(overlay.updateGlyphImage(hiDpi, QRect()));
    overlay.rebuild({sliderShowing(0, 0, size.width(), size.height())});
    QImage hiDpiRepainted = labelImage(size * 2, Qt::green, QRect(0, 20, 2 * size.width(), 10));
    hiDpiRepainted.setDevicePixelRatio(2.0);
    EXPECT_FALSE(overlay.updateGlyphImage(hiDpiRepainted, QRect(0, 10, size.width(), 5)));
    image = frame();
    EXPECT_EQ(rgbaAt(image, 5, 9), red);
    EXPECT_EQ(rgbaAt(image, 5, 12), blue);
    EXPECT_EQ(rgbaAt(image, 5, 15), red);
    expectNoGlError();
}

TEST_F(SlidersForegroundGlTest, DashedLinesRepeatThePatternDownTheView)
{
    // A 4 x 4 pattern: two blue rows, two transparent ones.
    QImage pattern(4, 4, QImage::Format_RGBA8888);
    pattern.fill(Qt::transparent);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x)
            pattern.setPixelColor(x, y, Qt::blue);
    ASSERT_TRUE(overlay.setPatternImage(pattern));
    ASSERT_TRUE(overlay.updateGlyphImage(labelImage(size, Qt::red), QRect()));
    overlay.setButtonAnchor(-100, -100);   // buttons off the view
    // The line covers x 72.2..72.7 of 80: the centre of column 72.
    SliderOverlayRecord slider = sliderShowing(0, 0, 1, 1);
    slider.positions[0] = 72.2f / 80;
    overlay.rebuild({slider});
    const QImage image = frame();
    GlTestSupport::saveTestImage(image, "SlidersForeground-DashedLines");
    EXPECT_EQ(target.patternDraws, 1);
    // Blue on rows 0, 1, 4, 5, ...
    EXPECT_EQ(rgbaAt(image, 72, 0), blue);
    EXPECT_EQ(rgbaAt(image, 72, 1), blue);
    EXPECT_EQ(rgbaAt(image, 72, 2), black);
    EXPECT_EQ(rgbaAt(image, 72, 3), black);
    EXPECT_EQ(rgbaAt(image, 72, 4), blue);
    EXPECT_EQ(rgbaAt(image, 71, 0), black);
    expectNoGlError();
}
