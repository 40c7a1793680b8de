// The spectrum's filled area as one textured quad against the area the
// fill sink's quads draw from the same points (two quads' triangles between
// each pair of points, down to the low edge), pixel for pixel.
#include "Views/GL/GlTestSupport.h"
#include "GL/GlContext.h"
#include "GL/PolygonSink.h"
#include "Options/QuillonOptions.h"
#include "Painters/SpectrumFillTexture.h"
#include "Settings/ColorGradientModel.h"
#include <QImage>
#include <QMatrix4x4>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// No fill or gradient colour.
const QColor fillClearColor(255, 0, 255);

struct Points
{
    std::vector<float> intensity;
    std::vector<float> position;
};

// count points from clip position first to last; the intensities rise and
// fall steeply (several times across the range, with sharp peaks), with
// outside set also past the top and below the low edge now and then.
Points spectrum(int count, float first, float last, bool outside)
{
    Points p;
    for (int i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / (count - 1);
        double level = 0.6 * std::sin(23.0 * t) + 0.35 * std::sin(131.0 * t + 0.4);
        if (outside && i % 37 == 5)
            level = 1.3;
        if (outside && i % 29 == 11)
            level = -1.6;
        p.intensity.push_back(static_cast<float>(level));
        p.position.push_back(static_cast<float>(first + (last - first) * t));
    }
    return p;
}

// The fill sink's quads under the points, swapped into (position,
// intensity) when the axis is horizontal.
void drawQuads(PolygonSink& sink, const Points& p, bool axisVertical)
{
    sink.bindForDrawing(true);
    sink.setUniforms();
    sink.setMvpMatrix(QMatrix4x4());
    const auto add = [&](float i, float position) {
        if (axisVertical)
            sink.addVertex(i, position);
        else
            sink.addVertex(position, i);
    };
    add(-1.0f, p.position[0]);
    add(-1.0f, p.position[0]);
    for (size_t i = 1; i < p.position.size(); ++i) {
        const int n = sink.getVertexCount();
        add(p.intensity[i], p.position[i]);
        add(-1.0f, p.position[i]);
        for (const int index : {n, n - 1, n - 2, n, n + 1, n - 1})
            sink.getIndices().push_back(static_cast<uint16_t>(index));
    }
    sink.uploadVertices();
    sink.draw(sink.uploadIndices());
    sink.releaseAfterDrawing();
}

// Pixels that differ, with the first few named.
std::string differences(const QImage& got, const QImage& expected)
{
    if (got.size() != expected.size() || got.isNull())
        return "sizes differ";
    int count = 0;
    std::string named;
    for (int y = 0; y < got.height(); ++y)
        for (int x = 0; x < got.width(); ++x)
            if (got.pixel(x, y) != expected.pixel(x, y) && ++count <= 5)
                named += " (" + std::to_string(x) + "," + std::to_string(y) + ")";
    return count == 0 ? std::string() : std::to_string(count) + " pixels differ:" + named;
}

// Along each pixel of the axis both areas run from the low edge; rows
// whose runs differ by more than the last pixel, or pixels that differ
// anywhere else, are named.
std::string beyondTheEdge(const QImage& got, const QImage& expected, bool vertical)
{
    if (got.size() != expected.size() || got.isNull())
        return "sizes differ";
    const int rows = vertical ? got.height() : got.width();
    const int across = vertical ? got.width() : got.height();
    const auto at = [&](const QImage& image, int row, int i) {
        return vertical ? image.pixel(i, image.height() - 1 - row) : image.pixel(row, image.height() - 1 - i);
    };
    const auto run = [&](const QImage& image, int row) {
        int n = 0;
        while (n < across && (at(image, row, n) & 0xFFFFFFu) != (fillClearColor.rgb() & 0xFFFFFFu))
            ++n;
        return n;
    };
    std::string named;
    for (int row = 0; row < rows; ++row) {
        const int a = run(got, row);
        const int b = run(expected, row);
        bool same = std::abs(a - b) <= 1;
        for (int i = 0; i < across && same; ++i)
            same = i == std::min(a, b) || at(got, row, i) == at(expected, row, i);
        if (!same)
            named += " row " + std::to_string(row);
    }
    return named;
}

struct Case
{
    const char* name;
    bool vertical;
    QSize size;
    int points;
    float first;
    float last;
    bool gradient;
    bool outside = false;
};

// Both ways of drawing one case, into two images.
std::pair<QImage, QImage> drawBoth(const Case& c, SpectrumFillTexture& fill)
{
    Options::QuillonOptions& options = Options::QuillonOptions::getCurrent();
    MonochromePolygonSink plain(11);
    TexturedPolygonSink textured(true);
    PolygonSink& sink = c.gradient ? static_cast<PolygonSink&>(textured) : plain;
    sink.initialize();
    sink.updateColors(options);
    sink.setWindowExtent(c.size.width(), c.size.height());
    textured.setOrientation(c.vertical);
    fill.setGradient(TexturedPolygonSink::gradientImage(options.getColorGradient()));

    SpectrumFillColoring coloring;
    coloring.gradient = c.gradient;
    coloring.color = plain.getColor();
    coloring.intensityAlongX = c.vertical;
    coloring.windowWidth = static_cast<float>(c.vertical ? c.size.width() : c.size.height());
    const Points p = spectrum(c.points, c.first, c.last, c.outside);
    bool drawn = false;
    const QImage viaTexture = GlTestSupport::drawIntoFbo(c.size, [&] {
        drawn = fill.draw(p.intensity, p.position, c.vertical, c.size.width(), c.size.height(), coloring);
    }, fillClearColor);
    EXPECT_TRUE(drawn);
    const QImage viaQuads = GlTestSupport::drawIntoFbo(c.size, [&] { drawQuads(sink, p, c.vertical); }, fillClearColor);
    return {viaTexture, viaQuads};
}

// Dense spectra (several points a pixel, as a 1,024-bin spectrum in a pane
// 700 pixels tall), sparse ones with steep stretches, axes zoomed past both
// ends and points running backwards, in both orientations, in one colour
// and by intensity through the gradient.
const Case cases[] = {
    {"dense-vertical", true, QSize(300, 700), 1024, -1.0f, 1.0f, false},
    {"dense-horizontal", false, QSize(700, 300), 1024, -1.0f, 1.0f, false},
    {"dense-vertical-gradient", true, QSize(300, 700), 1024, -1.0f, 1.0f, true},
    {"sparse-horizontal-gradient", false, QSize(640, 400), 60, -1.0f, 1.0f, true},
    {"sparse-vertical", true, QSize(400, 640), 45, -0.93f, 0.871f, false},
    {"zoomed-past-both-ends", true, QSize(200, 300), 300, -1.7f, 1.45f, false},
    {"running-backwards", false, QSize(500, 200), 120, 0.9f, -0.8f, false},
    {"longer-than-a-texture-row", false, QSize(2500, 120), 3000, -1.0f, 1.0f, false},
    // Points past the top and below the low edge: the GPU cuts the quads
    // there and rounds the cut points, which moves a steep edge next to
    // them by up to a pixel.
    {"outside-vertical", true, QSize(300, 700), 1024, -1.0f, 1.0f, false, true},
    {"outside-horizontal-gradient", false, QSize(640, 400), 60, -1.0f, 1.0f, true, true},
};

void expectSameArea(SpectrumFillTexture& fill)
{
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto [viaTexture, viaQuads] = drawBoth(c, fill);
        GlTestSupport::saveTestImage(viaTexture, QStringLiteral("spectrum-fill-%1").arg(QLatin1String(c.name)));
        if (c.outside)
            EXPECT_EQ(beyondTheEdge(viaTexture, viaQuads, c.vertical), "");
        else
            EXPECT_EQ(differences(viaTexture, viaQuads), "");
        EXPECT_EQ(QOpenGLContext::currentContext()->functions()->glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
}

class SpectrumFillTextureTest : public GlTestSupport::GlContextFixture
{
protected:
    void SetUp() override
    {
        GlContextFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        Options::QuillonOptions::getCurrent().getColorGradient().loadDefault();
    }
};

} // namespace

TEST_F(SpectrumFillTextureTest, CoversThePixelsTheQuadsCover)
{
    SpectrumFillTexture& fill = glOwned<SpectrumFillTexture>();
    fill.initialize();
    ASSERT_TRUE(fill.isUsable());
    expectSameArea(fill);
}

// What each pixel of the axis gets: the line between the points at its
// centre, the first point and points below the low edge counted on the low
// edge, the higher of two stretches where they overlap, nothing off the
// points.
TEST(SpectrumFillTextureTops, FollowTheLinesBetweenThePoints)
{
    struct TopsCase
    {
        const char* name;
        std::vector<float> intensity;
        std::vector<float> position;
        std::vector<float> tops;
    };
    // 8 axis pixels (a pixel is 0.25 clip units), 10 across (0.2 clip).
    const TopsCase topsCases[] = {
        {"rising from the low edge", {0.0f, 0.0f, 0.0f}, {-1.0f, 0.0f, 1.0f}, {1, 2, 3, 4, 5, 5, 5, 5}},
        {"a point below the low edge", {0.0f, -3.0f, 1.0f}, {-1.0f, 0.0f, 1.0f}, {0, 0, 0, 0, 1, 4, 6, 9}},
        {"off the points", {0.0f, 0.0f}, {-0.5f, 0.5f}, {0, 0, 1, 2, 3, 4, 0, 0}},
        {"overlapping stretches", {0.0f, 0.0f, 0.6f}, {-1.0f, 1.0f, -1.0f}, {8, 7, 7, 7, 6, 6, 6, 5}},
    };
    for (const TopsCase& c : topsCases) {
        SCOPED_TRACE(c.name);
        std::vector<float> tops;
        SpectrumFillTexture::fillTops(c.intensity, c.position, 8, 10, tops);
        ASSERT_EQ(tops.size(), c.tops.size());
        for (size_t k = 0; k < tops.size(); ++k)
            EXPECT_NEAR(tops[k], c.tops[k], 1e-3f) << "pixel " << k;
    }
}

// Where no 3.3 core context can be made (Mesa made to report 3.0) the fill
// shader, rewritten into legacy GLSL, still covers the quads' pixels.
TEST(SpectrumFillTextureLegacyGlRunTest, TheRewrittenFillShaderCoversTheSamePixels)
{
    const char* override = std::getenv("MESA_GL_VERSION_OVERRIDE");
    if (!override || std::strcmp(override, "3.0") != 0)
        GTEST_SKIP() << "needs MESA_GL_VERSION_OVERRIDE=3.0 (the ViewsTests.legacyGl entry)";
    resetGlProbeForTesting();
    EXPECT_FALSE(probeGl33Core(false));
    LUMO_GL_CONTEXT_OR_SKIP_WITH(gl, QSurfaceFormat());
    Options::QuillonOptions::getCurrent().getColorGradient().loadDefault();
    {
        SpectrumFillTexture fill;
        fill.initialize();
        ASSERT_TRUE(fill.isUsable());
        expectSameArea(fill);
    }
    resetGlProbeForTesting();
}
