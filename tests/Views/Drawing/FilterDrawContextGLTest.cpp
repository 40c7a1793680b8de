// The filter bands' GL drawing context: its shapes as line-batch quads, the
// sink's binding over its life, and a band drawn by the filter code read
// back from a framebuffer object.
#include "Analysis/DeviceContext.h"
#include "Analysis/FrequencyFilterData.h"
#include "Analysis/LinLogConverter.h"
#include "Drawing/FilterDrawContextGL.h"
#include "GL/LineSink.h"
#include "Settings/ColorTable.h"
#include "Views/GL/GlTestSupport.h"
#include <QOpenGLFunctions>
#include <gtest/gtest.h>
#include <functional>
#include <vector>

using GlTestSupport::rgbaAt;

namespace
{
// Colours are packed red lowest and alpha highest, so this is opaque red, the same as
// setLineColor(0xFF, 0, 0, 0xFF).
constexpr uint32_t pen = 0xFF0000FFu;
// Green at alpha 0x80, matching setFillColor(0, 0xFF, 0, 0x80).
constexpr uint32_t fill = 0x8000FF00u;

// The vertices a plain sink gets from the given calls, for comparison.
std::vector<LineVertex> reference(const std::function<void(LineSink&)>& calls)
{
    // This sink is never initialised, since only its vertex array is read. Its viewport must equal
    // the fixture's 100 x 100, because vertices are stored in clip coordinates that depend on it.
    LineSink sink;
    sink.setViewportSize(100, 100);
    calls(sink);
    return sink.getVertices();
}

void expectSameVertices(const std::vector<LineVertex>& actual, const std::vector<LineVertex>& expected)
{
    // A size mismatch leaves only this helper, before the loop could index past the end; the
    // calling test carries on.
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_FLOAT_EQ(actual[i].x, expected[i].x) << "vertex " << i;
        EXPECT_FLOAT_EQ(actual[i].y, expected[i].y) << "vertex " << i;
        EXPECT_EQ(actual[i].color, expected[i].color) << "vertex " << i;
    }
}

GLint boundVertexArray(QOpenGLFunctions* f)
{
    // Starts at -1 so that a failed query is not mistaken for 0, which means no array is bound.
    GLint name = -1;
    f->glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &name);
    return name;
}

class FilterDrawContextGLTest : public GlTestSupport::CorePathGlFixture
{
protected:
    void SetUp() override
    {
        CorePathGlFixture::SetUp();
        // A skip or fatal failure in the base SetUp returns only from that function, so it has to
        // be checked here before any GL call.
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(sink.initialize() && sink.isUsable());
        sink.setViewportSize(100, 100);
    }
    LineSink& sink = glOwned<LineSink>();
};
}

TEST_F(FilterDrawContextGLTest, BindsTheSinkEmptyForItsLifeAndPacksColoursRedLow)
{
    // A leftover quad, so that the count of 0 below shows that constructing the context empties
    // the sink.
    sink.addFilledRect(QRect(0, 0, 5, 5), pen);
    QOpenGLFunctions* f = gl->functions();
    {
        FilterDrawContextGL context(&sink);
        EXPECT_EQ(sink.getVertexCount(), 0);
        EXPECT_NE(boundVertexArray(f), 0);
        EXPECT_EQ(context.getLineColor(), 0u);
        EXPECT_EQ(context.getFillColor(), 0u);
        EXPECT_EQ(context.getLineWidth(), 1.0f);
        // Four different bytes, so that any swapped channel would show: 0x11 ends up lowest and
        // 0x44 on top.
        context.setLineColor(0x11, 0x22, 0x33, 0x44);
        context.setFillColor(0xAA, 0xBB, 0xCC, 0xDD);
        EXPECT_EQ(context.getLineColor(), 0x44332211u);
        EXPECT_EQ(context.getFillColor(), 0xDDCCBBAAu);
    }
    EXPECT_EQ(boundVertexArray(f), 0);
    expectNoGlError();
}

TEST_F(FilterDrawContextGLTest, LinesAndRectanglesBecomeQuadsOfTheLineWidth)
{
    FilterDrawContextGL context(&sink);
    context.setLineColor(0xFF, 0, 0, 0xFF);
    context.setFillColor(0, 0xFF, 0, 0x80);
    context.setLineWidth(2.0f);

    context.drawLine(10, 5, 10, 50);
    // Width 2 puts one pixel on either side of x 10, giving 9..11; the ends stay at 5 and 50.
    expectSameVertices(sink.getVertices(), reference([](LineSink& s) { s.addRectBetween(9, 5, 11, 50, pen); }));
    // The comparison starts at vertex 0 and needs equal counts, so each shape begins with an empty
    // sink.
    sink.clear();
    context.drawLine(5, 20, 60, 20);
    expectSameVertices(sink.getVertices(), reference([](LineSink& s) { s.addRectBetween(5, 19, 60, 21, pen); }));
    sink.clear();
    context.drawLine(0, 0, 10, 10);
    expectSameVertices(sink.getVertices(),
                       reference([](LineSink& s) { s.addThickLine(0, 0, 10, 10, pen, 2.0f); }));
    sink.clear();

    // The fill, then left, top, right and bottom edge centred on the border.
    context.fillRect(10, 20, 40, 60);
    // Five quads: 5 * 4 vertices and 5 * 6 indices.
    EXPECT_EQ(sink.getVertexCount(), 20);
    EXPECT_EQ(sink.getIndexCount(), 30);
    // The order counts, as vertices are compared by index. Each edge reaches one pixel past the
    // corners, so neighbouring edges overlap there.
    expectSameVertices(sink.getVertices(), reference([](LineSink& s) {
                           s.addRectBetween(10, 20, 40, 60, fill);
                           s.addRectBetween(9, 19, 11, 61, pen);
                           s.addRectBetween(9, 19, 41, 21, pen);
                           s.addRectBetween(39, 19, 41, 61, pen);
                           s.addRectBetween(9, 59, 41, 61, pen);
                       }));
}

TEST_F(FilterDrawContextGLTest, TheFilterCodeDrawsABandThroughIt)
{
    // A band of 1000-2000 Hz on a linear 0-4000 Hz axis across 200 pixels.
    LinLogConverter axis;
    // 4000 Hz over 200 pixels is 20 Hz a pixel, which puts the band's edges at 1000 / 20 = 50 and
    // 2000 / 20 = 100.
    axis.setScaleMode(LinLogConverter::Linear, false);
    axis.setRange(0, 4000, false);
    axis.setPixelExtent(200);
    DeviceContext dc(axis);
    dc.width = 200;
    dc.height = 100;
    FrequencyFilterData filter;
    filter.bands.emplace_back(1000.0f, 2000.0f);
    // Replaces the fixture's 100 x 100 to match the framebuffer; with the old width, x 50 would
    // land on column 100.
    sink.setViewportSize(200, 100);

    const QImage image = GlTestSupport::drawIntoFbo(QSize(200, 100), [&] {
        int count = 0;
        {
            FilterDrawContextGL context(&sink);
            dc.painter = &context;
            filter.drawBands(dc, false);
            // The context is a local of this block, so the borrowed pointer is dropped before it
            // dangles.
            dc.painter = nullptr;
            // Drawing the band only collected vertices. Upload and draw stay inside the block
            // because the context's end unbinds the vertex array.
            sink.uploadVertices();
            count = sink.uploadIndices();
            QOpenGLFunctions* f = gl->functions();
            f->glEnable(GL_BLEND);
            f->glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            sink.draw(count);
            f->glDisable(GL_BLEND);
        }
        EXPECT_GT(count, 0);
    });
    ASSERT_FALSE(image.isNull());
    GlTestSupport::saveTestImage(image, "FilterDrawContextGL-Band");
    // The band's outline is drawn at its edges (x 50 and 100); its inside is
    // not filled.
    const std::array<int, 4> background{0, 0, 0, 255};
    EXPECT_NE(rgbaAt(image, 51, 50), background);
    EXPECT_NE(rgbaAt(image, 101, 50), background);
    // Column 75 is 1500 Hz, the middle of the band; column 150 is 3000 Hz, outside it.
    EXPECT_EQ(rgbaAt(image, 75, 50), background);
    EXPECT_EQ(rgbaAt(image, 150, 50), background);
    expectNoGlError();
}
