// The waveform's GL drawing read back from a framebuffer object: where a
// column's bar ends in the linear and decibel amplitudes of both layouts,
// the selection band, the raw-sample curve and its degenerate inputs, and
// the column cap that keeps a frame within the 16-bit indices.
#include "Views/GL/GlTestSupport.h"
#include "GL/GlContext.h"
#include "Settings/ColorTable.h"
#include "Waveform/WaveViewRenderer.h"
#include <QImage>
#include <QOpenGLFunctions>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

constexpr int viewWidth = 100;
constexpr int viewHeight = 100;
const QColor waveBackground(0, 0, 0);

// Distinct opaque colours (red in the low byte).
WaveColors testColors()
{
    WaveColors c;
    c.minMax = 0xFF0000FFu;             // red
    c.rms = 0xFF00FF00u;                // green
    c.boxMinMax = c.minMax;
    c.boxRms = c.rms;
    c.selectionBackground = 0xFFFF0000u; // blue
    c.selectionLine = 0xFFFFFFFFu;      // white
    c.cursor = 0xFF00FFFFu;             // yellow
    c.hover = 0xFFFF00FFu;              // magenta
    c.rangeBox = 0xFFFFFF00u;           // cyan
    c.sampleLine = 0xFF0000FFu;
    c.sampleLineWidth = 2.0f;
    return c;
}

WaveColumn column(float max, float min, float rms)
{
    WaveColumn c;
    c.max = max;
    c.min = min;
    c.rms = rms;
    return c;
}

// The topmost and bottommost rows of column x that are not background;
// (-1, -1) for an empty column.
std::pair<int, int> coveredRows(const QImage& image, int x)
{
    int top = -1;
    int bottom = -1;
    for (int y = 0; y < image.height(); ++y)
        if (image.pixelColor(x, y) != waveBackground) {
            if (top < 0)
                top = y;
            bottom = y;
        }
    return {top, bottom};
}

// The renderer's drawing of frame read back, in a viewport of size.
QImage renderFrame(WaveViewRenderer& renderer, const WaveFrame& frame, const WaveColors& colors, QSize size)
{
    renderer.initialize();
    renderer.setColors(colors);
    renderer.setViewportSize(size.width(), size.height());
    return GlTestSupport::drawIntoFbo(size, [&] {
        GlTestSupport::logGlSamples("waveform FBO");
        renderer.draw(frame);
    });
}

// A symmetric linear frame of count columns of entry (maximum amplitude 1).
WaveFrame symmetricFrame(std::vector<WaveColumn>& ring, const WaveColumn& entry, int count, int width)
{
    ring.assign(static_cast<size_t>(count), entry);
    WaveFrame frame;
    frame.width = width;
    frame.height = viewHeight;
    frame.symmetric = true;
    frame.decibel = false;
    frame.ring = &ring;
    frame.columnCount = count;
    return frame;
}

class WaveViewRendererTest : public GlTestSupport::CorePathGlFixture
{
protected:
    QImage render(const WaveFrame& frame, const std::string& shot = std::string(),
                  const WaveColors& colors = testColors(), QSize size = QSize(viewWidth, viewHeight))
    {
        WaveViewRenderer& renderer = glOwned<WaveViewRenderer>();
        const QImage image = renderFrame(renderer, frame, colors, size);
        expectNoGlError();
        EXPECT_TRUE(renderer.drawsColumnTexture());
        if (!shot.empty())
            GlTestSupport::saveTestImage(image, QString::fromStdString("WaveViewRenderer-" + shot));
        return image;
    }

    // Every column holds entry; count columns from pixel 0.
    WaveFrame columnsFrame(const WaveColumn& entry, int count)
    {
        ring.assign(static_cast<size_t>(count), entry);
        WaveFrame frame;
        frame.width = viewWidth;
        frame.height = viewHeight;
        frame.ring = &ring;
        frame.columnCount = count;
        return frame;
    }

    std::vector<WaveColumn> ring;
    std::vector<float> samples;
};

struct BarCase
{
    const char* name;
    bool symmetric;
    bool decibel;
    double maxAmplitude;   // linear
    double dbFloor;
    double dbRange;
    WaveColumn entry;
    int expectedTop;       // -1: the column stays empty
    int expectedBottom;
};

TEST_F(WaveViewRendererTest, ColumnsEndWhereTheirAmplitudeMapsInEachLayout)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    const float halfLevel = static_cast<float>(std::pow(10.0, -30.0 / 20.0));
    const BarCase cases[] = {
        // The larger magnitude (0.25) at maximum amplitude 0.5 reaches half
        // the height, from the bottom edge.
        {"skylineLinear", false, false, 0.5, 0, 0, column(0.1f, -0.25f, 0.05f), 50, 99},
        // -30 dB on a -60..0 axis is half the height.
        {"skylineDecibel", false, true, 1, -60, 60, column(halfLevel, -halfLevel, 0.01f), 50, 99},
        // The floor itself draws nothing above the bottom edge.
        {"skylineDecibelFloor", false, true, 1, -60, 60, column(0.001f, -0.001f, 0.0f), -1, -1},
        // A negative maximum leaves the upper half empty; the trough at -0.5
        // reaches half way down.
        {"symmetricNegativeMaximum", true, false, 1, 0, 0, column(-0.2f, -0.5f, 0.3f), 50, 74},
        {"symmetricLinear", true, false, 1, 0, 0, column(0.5f, -0.5f, 0.2f), 25, 74},
        // Mirrored levels about the centre: -30 dB of a -60..0 axis is a
        // quarter of the height either way.
        {"symmetricDecibel", true, true, 1, -60, 60, column(halfLevel, -halfLevel, 0.0f), 25, 74},
    };
    for (const BarCase& c : cases) {
        SCOPED_TRACE(c.name);
        WaveFrame frame = columnsFrame(c.entry, 40);
        frame.symmetric = c.symmetric;
        frame.decibel = c.decibel;
        frame.amplitudeFactor = static_cast<float>(1.0 / c.maxAmplitude);
        frame.db = DbAmplitudeMapping::make(c.dbFloor, c.dbRange, c.symmetric);
        const QImage image = render(frame, c.name);
        ASSERT_FALSE(image.isNull());
        const std::pair<int, int> rows = coveredRows(image, 20);
        EXPECT_EQ(rows.first, c.expectedTop);
        EXPECT_EQ(rows.second, c.expectedBottom);
        // Columns past the drawn ones stay background.
        EXPECT_EQ(coveredRows(image, 60).first, -1);
    }
}

TEST_F(WaveViewRendererTest, ColumnsStartAtTheInsetAndTakeTheBoxColoursInsideTheRangeBox)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    WaveColors colors = testColors();
    colors.boxMinMax = 0xFF808080u;   // grey
    colors.boxRms = 0xFF008080u;      // olive
    WaveFrame frame = symmetricFrame(ring, column(0.5f, -0.5f, 0.4f), 40, viewWidth);
    frame.leftInset = 10;
    frame.drawRangeBox = true;
    frame.rangeBoxPixels = {20, 30};
    const QImage image = render(frame, "rangeBox", colors);
    ASSERT_FALSE(image.isNull());
    const QColor red(255, 0, 0);
    const QColor green(0, 255, 0);
    const QColor grey(128, 128, 128);
    const QColor olive(128, 128, 0);
    // Row 30 lies in the peak band (clip 0.39), row 45 in the RMS band
    // (clip 0.09; the box's centre line takes row 50), row 70 in the trough
    // band (clip -0.41).
    struct Probe
    {
        int x;
        int y;
        QColor expected;
    };
    for (const Probe& p : {Probe{9, 45, waveBackground}, Probe{10, 30, red}, Probe{10, 45, green}, Probe{19, 70, red},
                           Probe{21, 30, grey}, Probe{21, 45, olive}, Probe{28, 70, grey}, Probe{30, 45, green},
                           Probe{49, 45, green}, Probe{50, 45, waveBackground}})
        EXPECT_EQ(image.pixelColor(p.x, p.y), p.expected) << p.x << "," << p.y;
}

TEST_F(WaveViewRendererTest, EveryColumnOfAFrameWiderThanATextureRowKeepsItsOwnHeight)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    // Column i reaches (i % 8 + 1) / 10 up and down: a column fetched from
    // the wrong texel shows at once.
    const int width = WaveColumnTexture::rowTexels + 200;
    WaveFrame frame = symmetricFrame(ring, column(0.0f, 0.0f, 0.0f), width - 3, width);
    for (size_t i = 0; i < ring.size(); ++i) {
        const float level = static_cast<float>(i % 8 + 1) / 10.0f;
        ring[i] = column(level, -level, 0.0f);
    }
    frame.ringStart = 5;
    frame.leftInset = 3;
    const QImage image = render(frame, "wide", testColors(), QSize(width, viewHeight));
    ASSERT_FALSE(image.isNull());
    for (int x : {3, 4, 10, WaveColumnTexture::rowTexels - 1, WaveColumnTexture::rowTexels,
                  WaveColumnTexture::rowTexels + 3, WaveColumnTexture::rowTexels + 4, width - 1}) {
        const int i = (x - frame.leftInset + frame.ringStart) % static_cast<int>(ring.size());
        const int half = (i % 8 + 1) * 5;   // pixels either side of the centre
        EXPECT_EQ(coveredRows(image, x), std::make_pair(50 - half, 49 + half)) << "x " << x;
    }
    EXPECT_EQ(coveredRows(image, 2).first, -1);
}

TEST_F(WaveViewRendererTest, TheSelectionBandFillsOnlyTheColumnsBetweenItsPixels)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    WaveFrame frame = columnsFrame(column(0.0f, 0.0f, 0.0f), 0);
    frame.selectionPixels = {30, 60};
    frame.cursorPixel = 80;
    const QImage image = render(frame, "selection");
    ASSERT_FALSE(image.isNull());
    const QColor blue(0, 0, 255);
    const QColor white(255, 255, 255);
    EXPECT_EQ(image.pixelColor(29, 50), waveBackground);
    EXPECT_EQ(image.pixelColor(30, 50), white);    // the edge line
    EXPECT_EQ(image.pixelColor(31, 50), blue);
    EXPECT_EQ(image.pixelColor(59, 50), blue);
    EXPECT_EQ(image.pixelColor(60, 50), white);
    EXPECT_EQ(image.pixelColor(61, 50), waveBackground);
    EXPECT_EQ(image.pixelColor(80, 10), QColor(255, 255, 0));
    EXPECT_EQ(image.pixelColor(81, 10), waveBackground);

    // An empty selection, or one the view does not show, draws neither.
    for (std::pair<int, int> pixels : {std::make_pair(40, 40), std::make_pair(50, 20)}) {
        frame.selectionPixels = pixels;
        const QImage empty = render(frame);
        for (int x = 0; x < viewWidth; ++x) {
            if (x != 80) {
                ASSERT_EQ(empty.pixelColor(x, 50), waveBackground) << x;
            }
        }
    }
    frame.selectionPixels = {30, 60};
    frame.showsSelection = false;
    EXPECT_EQ(render(frame).pixelColor(45, 50), waveBackground);
}

// The playback cursor is as wide as its colour-table entry says, in whole
// pixels around its own (at least one; the odd pixel to the right), so that
// it can be found over the waveform.
TEST_F(WaveViewRendererTest, ThePlaybackCursorIsAsWideAsItsColourTableEntry)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    ColorTable::ColorTableInstance& table = ColorTable::getInstance();
    const float savedWidth = table.getWidth(ColorTable::PlaybackPositionLine);
    table.setWidth(ColorTable::PlaybackPositionLine, 4.0f);
    EXPECT_FLOAT_EQ(WaveColors::fromColorTable(23, 22, 25).cursorWidth, 4.0f);
    table.setWidth(ColorTable::PlaybackPositionLine, savedWidth);

    WaveFrame frame = columnsFrame(column(0.0f, 0.0f, 0.0f), 0);
    frame.cursorPixel = 80;
    const QColor yellow(255, 255, 0);
    struct Case
    {
        float width;
        int first;
        int last;
    };
    const Case cases[] = {{1.0f, 80, 80}, {4.0f, 79, 82}, {2.6f, 79, 81}, {0.2f, 80, 80}, {5.0f, 78, 82}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        WaveColors colors = testColors();
        colors.cursorWidth = c.width;
        const QImage image = render(frame, c.width == 4.0f ? "cursorWidth4" : "", colors);
        ASSERT_FALSE(image.isNull());
        for (int x = 70; x < 90; ++x) {
            const bool inside = x >= c.first && x <= c.last;
            EXPECT_EQ(image.pixelColor(x, 10) == yellow, inside) << "x " << x;
        }
    }
}

// The window gives the view no fill of its own: every pixel, the inset and
// the rows above and below the bars included, comes from the renderer, the
// background opaque though its table entry has no alpha, the selection band
// under the columns and past them.
TEST_F(WaveViewRendererTest, TheRendererPaintsEveryPixelOfTheViewOverWhatLiesBelow)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    const QColor below(128, 128, 128);
    const QColor backdrop(0x99, 0x66, 0x33);
    const QColor blue(0, 0, 255);
    const QColor red(255, 0, 0);
    const QColor green(0, 255, 0);
    WaveColors colors = testColors();
    colors.background = 0x00336699u;
    struct Probe
    {
        int x;
        int y;
        QColor color;
    };
    // Pixels 10..49 hold columns (rows 25..74); the band spans 40..69.
    const std::vector<Probe> columnProbes = {{5, 50, backdrop}, {20, 5, backdrop}, {20, 30, red},  {20, 50, green},
                                             {45, 5, blue},     {45, 30, red},     {45, 95, blue}, {60, 50, blue},
                                             {80, 50, backdrop}, {99, 99, backdrop}};
    const std::vector<Probe> bandOnlyProbes = {
        {5, 50, backdrop}, {20, 50, backdrop}, {45, 50, blue}, {60, 5, blue}, {80, 50, backdrop}};
    struct Case
    {
        const char* name;
        bool rawSamples;
        int columns;
        bool decibel;
        const std::vector<Probe>* probes;
    };
    for (const Case& c : {Case{"linear columns", false, 40, false, &columnProbes},
                          Case{"no columns", false, 0, false, &bandOnlyProbes},
                          Case{"raw samples without a curve", true, 0, false, &bandOnlyProbes},
                          Case{"decibel, no columns", false, 0, true, &bandOnlyProbes}}) {
        SCOPED_TRACE(c.name);
        std::vector<WaveColumn> columns;
        WaveFrame frame = symmetricFrame(columns, column(0.5f, -0.5f, 0.2f), c.columns, viewWidth);
        frame.leftInset = 10;
        frame.decibel = c.decibel;
        frame.db = DbAmplitudeMapping::make(-60.0, 60.0, true);
        frame.rawSamples = c.rawSamples;
        frame.selectionPixels = {40, 70};
        WaveViewRenderer& renderer = glOwned<WaveViewRenderer>();
        renderer.initialize();
        renderer.setColors(colors);
        renderer.setViewportSize(viewWidth, viewHeight);
        const QImage image = GlTestSupport::drawIntoFbo(
            QSize(viewWidth, viewHeight), [&] { renderer.draw(frame); }, below);
        expectNoGlError();
        ASSERT_FALSE(image.isNull());
        if (c.columns > 0)
            GlTestSupport::saveTestImage(image, "WaveViewRenderer-wholeView");
        for (const Probe& p : *c.probes)
            EXPECT_EQ(image.pixelColor(p.x, p.y), p.color) << p.x << "," << p.y;
        for (int y = 0; y < viewHeight; ++y)
            for (int x = 0; x < viewWidth; ++x)
                ASSERT_NE(image.pixelColor(x, y), below) << x << "," << y;
    }
}

TEST_F(WaveViewRendererTest, TheSampleCurveNeedsTwoSamplesAndAStretchOfFrames)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    WaveFrame frame;
    frame.width = viewWidth;
    frame.height = viewHeight;
    frame.rawSamples = true;
    frame.symmetric = true;
    frame.decibel = false;
    frame.samples = &samples;
    frame.sampleColumns = viewWidth;
    frame.hoverX = 10;

    // A flat line at +0.5 over the whole width, a quarter from the top.
    samples.assign(51, 0.5f);
    frame.firstFrame = 0;
    frame.lastFrame = 50;
    QImage image = render(frame, "samples");
    ASSERT_FALSE(image.isNull());
    const std::pair<int, int> rows = coveredRows(image, 50);
    EXPECT_NEAR(rows.first, 24, 1);
    EXPECT_NEAR(rows.second, 25, 1);

    // One sample, or frames that give the samples no width: only the
    // markers (the hover line at x 10).
    struct Degenerate
    {
        const char* name;
        size_t count;
        int32_t last;
    };
    for (const Degenerate& d : {Degenerate{"oneSample", 1, 50}, Degenerate{"noFrames", 51, 0}}) {
        SCOPED_TRACE(d.name);
        samples.assign(d.count, 0.5f);
        frame.lastFrame = d.last;
        image = render(frame);
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(coveredRows(image, 50).first, -1);
        EXPECT_EQ(image.pixelColor(10, 50), QColor(255, 0, 255));
    }
}

// Where no 3.3 core context can be made (Mesa made to report 3.0) the
// column shader, rewritten into legacy GLSL, draws the same bars.
TEST(WaveViewRendererLegacyGlRunTest, TheRewrittenColumnShaderDrawsTheBars)
{
    const char* override = std::getenv("MESA_GL_VERSION_OVERRIDE");
    if (!override || std::strcmp(override, "3.0") != 0)
        GTEST_SKIP() << "needs MESA_GL_VERSION_OVERRIDE=3.0 (the ViewsTests.legacyGl entry)";
    resetGlProbeForTesting();
    EXPECT_FALSE(probeGl33Core(false));
    LUMO_GL_CONTEXT_OR_SKIP_WITH(gl, QSurfaceFormat());
    std::vector<WaveColumn> ring;
    {
        WaveViewRenderer renderer;
        const WaveFrame frame = symmetricFrame(ring, column(0.5f, -0.5f, 0.2f), 40, viewWidth);
        const QImage image = renderFrame(renderer, frame, testColors(), QSize(viewWidth, viewHeight));
        ASSERT_FALSE(image.isNull());
        EXPECT_TRUE(renderer.drawsColumnTexture());
        GlTestSupport::saveTestImage(image, "WaveViewRenderer-legacy");
        EXPECT_EQ(coveredRows(image, 20), std::make_pair(25, 74));
        EXPECT_EQ(image.pixelColor(20, 30), QColor(255, 0, 0));
        EXPECT_EQ(image.pixelColor(20, 50), QColor(0, 255, 0));
        EXPECT_EQ(coveredRows(image, 60).first, -1);
        EXPECT_EQ(gl.functions()->glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
    resetGlProbeForTesting();
}

TEST(WaveColumnBatchTest, ColumnsAreCappedBelowTheIndexLimit)
{
    // No GL needed: the batch only fills the CPU arrays here.
    ScaledLineSink sink;
    sink.setViewportSize(9000, 100);
    std::vector<WaveColumn> ring(9000, column(0.5f, -0.5f, 0.1f));
    WaveFrame frame;
    frame.width = 9000;
    frame.ring = &ring;
    frame.columnCount = 9000;
    frame.hoverX = 1;
    frame.hoverY = 1;
    frame.selectionPixels = {2, 3};
    frame.cursorPixel = 4;
    frame.drawRangeBox = true;
    frame.rangeBoxPixels = {5, 8000};

    WaveColumnBatch layout(&sink, frame.columnCount, true);
    EXPECT_EQ(layout.getColumnCount(), WaveColumnBatch::maxColumns);
    layout.addBackgroundBand(2, 3, 1);
    layout.addColumns(frame, testColors());
    for (int i = 0; i < 4; ++i)
        layout.addVerticalLine(i, 1);
    layout.addHorizontalLine(1, 1);
    layout.addRangeBox(5, 8000, 1);
    EXPECT_LE(sink.getVertexCount(), LineSink::maxVertices);
    EXPECT_EQ(layout.markerIndex(), 6 + 18 * WaveColumnBatch::maxColumns);
    int largest = 0;
    for (uint16_t index : sink.getIndices())
        largest = std::max<int>(largest, index);
    EXPECT_LT(largest, sink.getVertexCount());
}

TEST(DbAmplitudeMappingTest, FloorAndTopMapToTheEdges)
{
    struct Case
    {
        bool symmetric;
        float amplitude;
        float expected;
    };
    const DbAmplitudeMapping skyline = DbAmplitudeMapping::make(-35.0, 30.0, false);
    const DbAmplitudeMapping symmetric = DbAmplitudeMapping::make(-35.0, 30.0, true);
    const float floorLevel = static_cast<float>(std::pow(10.0, -35.0 / 20.0));
    const float topLevel = static_cast<float>(std::pow(10.0, -5.0 / 20.0));
    for (const Case& c : {Case{false, floorLevel, -1.0f}, Case{false, floorLevel * 0.5f, -1.0f},
                          Case{false, topLevel, 1.0f}, Case{false, -topLevel, -1.0f}, Case{true, topLevel, 1.0f},
                          Case{true, -topLevel, -1.0f}, Case{true, floorLevel * 0.5f, 0.0f}}) {
        const DbAmplitudeMapping& m = c.symmetric ? symmetric : skyline;
        EXPECT_NEAR(m.map(c.amplitude), c.expected, 1e-4) << c.symmetric << " " << c.amplitude;
    }
}

} // namespace
