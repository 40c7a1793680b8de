// The fill batches: their bookkeeping without a display, then one-colour and
// gradient fills drawn into a framebuffer object and read back.
#include "GL/PolygonSink.h"
#include "Options/QuillonOptions.h"
#include "Settings/ColorGradientModel.h"
#include "Settings/ColorTable.h"
#include "Views/GL/GlTestSupport.h"
#include <QOpenGLFunctions>
#include <QOpenGLShader>
#include <gtest/gtest.h>
#include <array>
#include <cstdlib>
#include <vector>

using GlTestSupport::rgbaAt;

namespace
{
using Rgba = std::array<int, 4>;

// A gradient from pure red at 0 to pure blue at 1.
ColorGradientModel redToBlue()
{
    ColorGradientModel gradient(false);
    ColorGradientModel::Slider low;
    low.pos = 0.0;
    // Slider colours carry red in the low byte, so 0x0000FF is red and 0xFF0000 below is blue.
    low.color = 0x0000FF;
    ColorGradientModel::Slider high;
    high.pos = 1.0;
    high.color = 0xFF0000;
    gradient.sliders = {low, high};
    return gradient;
}

// Sets one entry of the current colour table for the test's lifetime.
class ScopedTableColor
{
public:
    // The old value is read in the initialiser list, before the body overwrites it; read later,
    // the destructor would put the test's own colour back.
    ScopedTableColor(int index, uint32_t value) : index(index), saved(ColorTable::getColor(index))
    {
        ColorTable::getInstance().setColor(index, value);
    }
    // Runs on an early return from a failed ASSERT too, so a changed palette does not leak into
    // the next test.
    ~ScopedTableColor() { ColorTable::getInstance().setColor(index, saved); }

private:
    int index;
    uint32_t saved;
};

// One quad over the clip rectangle (x0, y0)-(x1, y1).
void addQuad(PolygonSink& sink, float x0, float y0, float x1, float y1)
{
    // The number of quads already in the batch; the new one raises the total passed to
    // buildQuadIndices by one.
    const int first = sink.getVertexCount() / 4;
    // This corner order fits the index pattern 1, 3, 0, 3, 2, 0: the triangles meet along the line
    // from the first corner to the last.
    sink.addVertex(x0, y0);
    sink.addVertex(x1, y0);
    sink.addVertex(x0, y1);
    sink.addVertex(x1, y1);
    sink.buildQuadIndices(first + 1);
}

// The painter's per-frame order, over one quad.
void drawQuad(PolygonSink& sink, float x0, float y0, float x1, float y1, const QMatrix4x4& mvp = QMatrix4x4())
{
    sink.bindForDrawing(true);
    sink.setUniforms();
    addQuad(sink, x0, y0, x1, y1);
    sink.uploadVertices();
    // The draw count is what the upload reports, so it matches the indices just sent.
    const int count = sink.uploadIndices();
    sink.setMvpMatrix(mvp);
    sink.draw(count);
    sink.releaseAfterDrawing();
}

// Lists the program's shader objects, so that two calls tell whether the program was reloaded. The
// pointers are only compared, never followed, as a reload may have destroyed the objects behind
// the older list.
std::vector<const QOpenGLShader*> shadersOf(const PolygonSink& sink)
{
    std::vector<const QOpenGLShader*> out;
    for (const QOpenGLShader* shader : sink.getProgram().shaders())
        out.push_back(shader);
    return out;
}

// Red falls and blue rises along the gradient; green stays 0.
void expectGradientAt(const QImage& image, int x, int y, double fraction, const char* where)
{
    const Rgba c = rgbaAt(image, x, y);
    // At fraction 0.25 red is about 191 and blue about 64. The tolerance of 3 leaves room for
    // 8-bit rounding, while green and alpha must match exactly.
    EXPECT_NEAR(c[0], 255.0 * (1.0 - fraction), 3.0) << where;
    EXPECT_EQ(c[1], 0) << where;
    EXPECT_NEAR(c[2], 255.0 * fraction, 3.0) << where;
    EXPECT_EQ(c[3], 255) << where;
}
}

TEST(PolygonSinkTest, QuadIndicesAndGrowOnlyUploads)
{
    MonochromePolygonSink sink(11);
    sink.buildQuadIndices(1);
    EXPECT_EQ(sink.getIndices(), (std::vector<uint16_t>{1, 3, 0, 3, 2, 0}));
    // The argument is the total number of quads, not the number to add: after the call with 1, the
    // call with 2 leaves 12 indices, not 18.
    sink.buildQuadIndices(2);
    EXPECT_EQ(sink.getIndices(), (std::vector<uint16_t>{1, 3, 0, 3, 2, 0, 5, 7, 4, 7, 6, 4}));

    // Before GL exists the uploads keep only the sizes: 8 bytes a vertex,
    // 2 an index, growing only.
    EXPECT_EQ(sink.uploadVertices(), 0);
    EXPECT_EQ(sink.getVertexBufferBytes(), 0);
    for (int i = 0; i < 8; ++i)
        sink.addVertex(0.0f, 0.0f);
    // Eight vertices of 8 bytes are 64, and the 12 indices left from above are 24.
    EXPECT_EQ(sink.uploadVertices(), 8);
    EXPECT_EQ(sink.uploadIndices(), 12);
    EXPECT_EQ(sink.getVertexBufferBytes(), 64);
    EXPECT_EQ(sink.getIndexBufferBytes(), 24);
    // Shrinking through the returned reference changes the batch itself; the uploads then report 4
    // and 6 while the sizes stay at 64 and 24.
    sink.getVertices().resize(4);
    sink.buildQuadIndices(1);
    EXPECT_EQ(sink.uploadVertices(), 4);
    EXPECT_EQ(sink.uploadIndices(), 6);
    EXPECT_EQ(sink.getVertexBufferBytes(), 64);
    EXPECT_EQ(sink.getIndexBufferBytes(), 24);
    sink.getIndices().clear();
    EXPECT_EQ(sink.uploadIndices(), 0);
    EXPECT_EQ(sink.getIndexBufferBytes(), 24);
}

TEST(PolygonSinkTest, EachFillServesItsModes)
{
    MonochromePolygonSink plain(16);
    MonochromePolygonSinkWithOrientation oriented(11, true);
    TexturedPolygonSink textured(true);
    // Modes 1 and 2 belong to the oriented fill, 3 and 4 to the textured one. The plain fill takes
    // none of the six, and 0 and 5 lie just outside both ranges, so no fill answers for them.
    const struct
    {
        int mode;
        bool plain, oriented, textured;
    } cases[] = {{0, false, false, false}, {1, false, true, false}, {2, false, true, false},
                 {3, false, false, true},  {4, false, false, true}, {5, false, false, false}};
    for (const auto& c : cases) {
        EXPECT_EQ(plain.supportsMode(c.mode), c.plain) << "mode " << c.mode;
        EXPECT_EQ(oriented.supportsMode(c.mode), c.oriented) << "mode " << c.mode;
        EXPECT_EQ(textured.supportsMode(c.mode), c.textured) << "mode " << c.mode;
    }
}

TEST(PolygonSinkTest, OneColourComesFromThePaletteRedInTheLowByte)
{
    // 0x00336699 splits into blue 0x33, green 0x66 and red 0x99. Its top byte is 0, yet the alpha
    // expected below is 1, so the alpha does not come from the table entry.
    ScopedTableColor colour(ColorTable::SpectrumFill, 0x00336699u);
    Options::QuillonOptions options(false);
    MonochromePolygonSinkWithOrientation sink(ColorTable::SpectrumFill, false);
    EXPECT_EQ(sink.getColor(), QVector4D(0, 0, 0, 0));   // until updateColors
    sink.updateColors(options);
    EXPECT_FLOAT_EQ(sink.getColor().x(), 0x99 / 255.0f);
    EXPECT_FLOAT_EQ(sink.getColor().y(), 0x66 / 255.0f);
    EXPECT_FLOAT_EQ(sink.getColor().z(), 0x33 / 255.0f);
    EXPECT_FLOAT_EQ(sink.getColor().w(), 1.0f);
}

TEST(PolygonSinkTest, GradientImageRunsThroughTheLookupTable)
{
    // The ends of the row must be the slider colours exactly. Near the middle, at 2048 / 4095, an
    // even mix would give about 127.5 for both red and blue, and 128 is expected for each.
    const QImage image = TexturedPolygonSink::gradientImage(redToBlue());
    ASSERT_EQ(image.size(), QSize(4096, 1));
    EXPECT_EQ(image.format(), QImage::Format_RGBA8888);
    EXPECT_EQ(rgbaAt(image, 0, 0), (Rgba{255, 0, 0, 255}));
    EXPECT_EQ(rgbaAt(image, 2048, 0), (Rgba{128, 0, 128, 255}));
    EXPECT_EQ(rgbaAt(image, 4095, 0), (Rgba{0, 0, 255, 255}));
}

TEST(PolygonSinkTest, WindowWidthFollowsTheOrientation)
{
    // The flag picks the side the gradient runs along: true takes the width, 300, and false the
    // height, 200, of the same extent.
    TexturedPolygonSink across(true);
    across.setWindowExtent(300, 200);
    EXPECT_EQ(across.getWindowWidth(), 300.0f);
    TexturedPolygonSink up(false);
    up.setWindowExtent(300, 200);
    EXPECT_EQ(up.getWindowWidth(), 200.0f);
    up.setWindowOffset(12.5f);
    EXPECT_EQ(up.getWindowOffset(), 12.5f);
}

namespace
{
// An empty subclass gives the drawing tests a suite name of their own, apart from the display-free
// tests above.
class PolygonSinkGlTest : public GlTestSupport::CorePathGlFixture
{
};

// One clip unit is 32 pixels across and 24 down, so clip -0.5 and 0.5 fall on whole pixel edges.
const QSize fillFboSize(64, 48);
}

TEST_F(PolygonSinkGlTest, OneColourFillsInClipSpaceOrThroughTheMatrix)
{
    ScopedTableColor colour(ColorTable::SpectrumFill, 0x0020A0E0u);
    ScopedTableColor band(ColorTable::TemperedLine, 0x0000FF00u);
    Options::QuillonOptions options(false);
    MonochromePolygonSink grid(ColorTable::TemperedLine);
    MonochromePolygonSinkWithOrientation fill(ColorTable::SpectrumFill, false);
    ASSERT_TRUE(grid.initialize() && grid.isUsable());
    ASSERT_TRUE(fill.initialize() && fill.isUsable());
    // The colours are taken from the table here, so the scoped entries must already be in place.
    grid.updateColors(options);
    fill.updateColors(options);
    const Rgba fillColour{0xE0, 0xA0, 0x20, 255};
    const Rgba black{0, 0, 0, 255};
    const Rgba green{0, 255, 0, 255};

    QMatrix4x4 half;
    // Halves the full quad to 32 x 24 pixels around the centre: columns 16 to 47 and rows 12 to
    // 35. It meets the green rectangle only at a corner, so neither can hide the other.
    half.scale(0.5f, 0.5f);
    QImage image = GlTestSupport::drawIntoFbo(fillFboSize, [&] {
        drawQuad(grid, -1.0f, 0.5f, -0.5f, 1.0f);   // top-left 16 x 12
        drawQuad(fill, -1.0f, -1.0f, 1.0f, 1.0f, half);
    });
    ASSERT_FALSE(image.isNull());
    GlTestSupport::saveTestImage(image, "PolygonSink-OneColour");
    EXPECT_EQ(rgbaAt(image, 0, 0), green);
    EXPECT_EQ(rgbaAt(image, 15, 11), green);
    // Right of the green rectangle and above the halved fill, so the background shows.
    EXPECT_EQ(rgbaAt(image, 16, 11), black);
    EXPECT_EQ(rgbaAt(image, 16, 12), fillColour);   // the matrix halves the whole area
    EXPECT_EQ(rgbaAt(image, 47, 35), fillColour);
    EXPECT_EQ(rgbaAt(image, 48, 36), black);
    expectNoGlError();

    // Set to the current value: nothing reloads.
    const auto before = shadersOf(fill);
    fill.setOrientation(false);
    EXPECT_EQ(shadersOf(fill), before);
    // Clip-space positions now: the matrix is not the program's any more.
    fill.setOrientation(true);
    EXPECT_TRUE(fill.isUsable());
    // The same halving matrix is passed again; filled corners show that it no longer has an
    // effect.
    image = GlTestSupport::drawIntoFbo(fillFboSize, [&] { drawQuad(fill, -1.0f, -1.0f, 1.0f, 1.0f, half); });
    EXPECT_EQ(rgbaAt(image, 0, 0), fillColour);
    EXPECT_EQ(rgbaAt(image, 63, 47), fillColour);
    expectNoGlError();
}

TEST_F(PolygonSinkGlTest, GradientFillColoursByWindowPositionAcrossTheIntensityAxis)
{
    Options::QuillonOptions options(false);
    // The accessor returns a reference, so this changes the options themselves; the sink takes the
    // gradient over at updateColors.
    options.getColorGradient() = redToBlue();
    TexturedPolygonSink sink(true);
    ASSERT_TRUE(sink.initialize() && sink.isUsable());
    sink.updateColors(options);
    ASSERT_TRUE(sink.hasTexture());
    sink.setWindowExtent(fillFboSize.width(), fillFboSize.height());
    sink.setWindowOffset(0.0f);

    // Orientation set: window x, over the width. Only the right half is
    // covered, yet its colours are those of the whole width there.
    QImage image = GlTestSupport::drawIntoFbo(fillFboSize, [&] { drawQuad(sink, 0.0f, -1.0f, 1.0f, 1.0f); });
    ASSERT_FALSE(image.isNull());
    GlTestSupport::saveTestImage(image, "PolygonSink-GradientAcross");
    EXPECT_EQ(rgbaAt(image, 31, 10), (Rgba{0, 0, 0, 255}));
    // The fraction is taken at the pixel centre: column 32 is 32.5 / 64 = 0.508, already half
    // blue. A gradient stretched over the quad alone would start at red there.
    for (int x : {32, 48, 63})
        expectGradientAt(image, x, 10, (x + 0.5) / fillFboSize.width(), "across");
    EXPECT_EQ(rgbaAt(image, 40, 0), rgbaAt(image, 40, 47));   // no change along y

    // An offset moves the gradient's start.
    sink.setWindowOffset(32.0f);
    image = GlTestSupport::drawIntoFbo(fillFboSize, [&] { drawQuad(sink, 0.0f, -1.0f, 1.0f, 1.0f); });
    // (32 + 0.5 - 32) / 64 is 0.008, so the column that was half blue is now almost pure red.
    expectGradientAt(image, 32, 10, 0.5 / fillFboSize.width(), "offset");
    sink.setWindowOffset(0.0f);

    // Cleared: window y over the height, bottom up, positions through the
    // matrix (here a quarter turn, which leaves the full quad full).
    const auto before = shadersOf(sink);
    sink.setOrientation(false);
    EXPECT_NE(shadersOf(sink), before);
    // The extent set earlier is kept, so the side switches from 64 to 48 without another
    // setWindowExtent.
    EXPECT_EQ(sink.getWindowWidth(), static_cast<float>(fillFboSize.height()));
    QMatrix4x4 turn;
    turn.rotate(90.0f, 0.0f, 0.0f, 1.0f);
    image = GlTestSupport::drawIntoFbo(fillFboSize, [&] { drawQuad(sink, -1.0f, -1.0f, 1.0f, 1.0f, turn); });
    GlTestSupport::saveTestImage(image, "PolygonSink-GradientUp");
    // Image rows count from the top and window y from the bottom: row 0 gives 47.5 / 48 = 0.990,
    // nearly blue, and row 47 gives 0.5 / 48 = 0.010, nearly red.
    for (int row : {0, 24, 47})
        expectGradientAt(image, 5, row, (fillFboSize.height() - row - 0.5) / fillFboSize.height(), "up");
    EXPECT_EQ(rgbaAt(image, 0, 30), rgbaAt(image, 63, 30));   // no change along x

    // A new gradient replaces the texture.
    ColorGradientModel flat = redToBlue();
    // Both sliders are red now, so the top row, nearly blue before, has to come out pure red; the
    // old texture would show at once.
    flat.sliders.back().color = 0x0000FF;
    options.getColorGradient() = flat;
    sink.updateColors(options);
    image = GlTestSupport::drawIntoFbo(fillFboSize, [&] { drawQuad(sink, -1.0f, -1.0f, 1.0f, 1.0f, turn); });
    EXPECT_EQ(rgbaAt(image, 5, 0), (Rgba{255, 0, 0, 255}));
    expectNoGlError();
}
