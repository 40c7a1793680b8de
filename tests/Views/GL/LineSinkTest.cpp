// The line batch's geometry and buffer bookkeeping, without a display: the
// shapes are checked in the vertex and index arrays, the grow-only buffers
// by the sizes they record before any GL buffer exists.
#include "GL/LineSink.h"
#include <gtest/gtest.h>
#include <vector>

namespace
{
// Colour words hold red in the lowest byte and alpha in the highest, so this is opaque red.
constexpr uint32_t lineRed = 0xFF0000FFu;

struct Point
{
    float x, y;
};

// The vertices as clip points.
std::vector<Point> points(const LineSink& sink, int first = 0)
{
    // A caller that passes first skips the vertices of shapes added before; first = 4 leaves out
    // one quad.
    std::vector<Point> out;
    for (size_t i = static_cast<size_t>(first); i < sink.getVertices().size(); ++i)
        out.push_back({sink.getVertices()[i].x, sink.getVertices()[i].y});
    return out;
}

// Clip coordinates back to pixels of a viewport.
float pixelX(float clipX, float width) { return (clipX + 1.0f) * width / 2.0f; }
// The y axis flips: clip 1 is the top edge and -1 the bottom, so clip 0.5 at height 100 is pixel
// 25.
float pixelY(float clipY, float height) { return (1.0f - clipY) * height / 2.0f; }

void expectPoints(const std::vector<Point>& actual, const std::vector<Point>& expected, float tolerance = 1e-6f)
{
    // A failed ASSERT returns from this helper only, not from the test, but it keeps the loop from
    // indexing past the shorter list.
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_NEAR(actual[i].x, expected[i].x, tolerance) << "vertex " << i;
        EXPECT_NEAR(actual[i].y, expected[i].y, tolerance) << "vertex " << i;
    }
}

// As a call with parentheses, the list can stand inside an EXPECT_EQ; a bare braced list would be
// split at its commas into several macro arguments.
std::vector<uint16_t> lineIndices(std::initializer_list<int> values)
{
    std::vector<uint16_t> out;
    for (int v : values)
        out.push_back(static_cast<uint16_t>(v));
    return out;
}
}

TEST(LineSinkTest, FilledRectCoversTheRectanglesPixels)
{
    LineSink sink;
    sink.setViewportSize(200, 100);
    sink.addFilledRect(QRect(50, 25, 100, 50), lineRed);
    // The edges lie at x and x + width: 50 and 150 of 200 pixels give clip -0.5 and 0.5, and 25
    // and 75 of 100 give 0.5 and -0.5. QRect::right() would be 149 and lose a pixel.
    expectPoints(points(sink), {{-0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, -0.5f}, {-0.5f, -0.5f}});
    // Corners run left-top, right-top, right-bottom, left-bottom, and the two triangles share the
    // diagonal from 0 to 2.
    EXPECT_EQ(sink.getIndices(), lineIndices({0, 1, 2, 0, 2, 3}));
    for (const LineVertex& v : sink.getVertices())
        EXPECT_EQ(v.color, lineRed);

    // The whole viewport, and a second quad indexing from its own first vertex.
    sink.clear();
    sink.setViewportSize(800, 600);
    sink.addFilledRect(QRect(0, 0, 800, 600), lineRed);
    sink.addFilledRect(QRect(0, 0, 800, 600), lineRed);
    expectPoints(points(sink, 4), {{-1, 1}, {1, 1}, {1, -1}, {-1, -1}});
    EXPECT_EQ(sink.getIndices(), lineIndices({0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7}));
}

TEST(LineSinkTest, ColourBytesAreRedGreenBlueAlphaInMemory)
{
    LineSink sink;
    sink.setViewportSize(10, 10);
    sink.addFilledRect(QRect(0, 0, 1, 1), 0x80302010u);
    // The bytes are read in memory order, so the low byte 0x10 comes first only on a little-endian
    // machine.
    const auto* bytes = reinterpret_cast<const unsigned char*>(&sink.getVertices()[0].color);
    EXPECT_EQ(bytes[0], 0x10);
    EXPECT_EQ(bytes[1], 0x20);
    EXPECT_EQ(bytes[2], 0x30);
    EXPECT_EQ(bytes[3], 0x80);
}

// Shapes in pixels of a 100 x 100 viewport (clip = pixel / 50 - 1), each
// with its vertex order and indices.
TEST(LineSinkTest, ShapesTable)
{
    const float w = 100, h = 100;
    struct Case
    {
        const char* what;
        // A plain function pointer is enough because the lambdas below capture nothing.
        void (*add)(LineSink&);
        std::vector<Point> pixels;
        std::vector<uint16_t> indices;
    };
    // For the edge rect from (10, 20) to (30, 40) the corners come left-top, left-bottom,
    // right-top, right-bottom, and the triangles meet along 1-2.
    const std::vector<uint16_t> edgeOrder = lineIndices({0, 2, 1, 2, 3, 1});
    // For the row at 10 the corners come left-top, right-top, left-bottom, right-bottom, so the
    // shared diagonal is 0-3.
    const std::vector<uint16_t> writerOrder = lineIndices({1, 3, 0, 3, 2, 0});
    // In the rects between points the lower coordinate moves by 0.6 and the higher by 1.4, and
    // equal coordinates first spread by one pixel: x from 5 to 5 gives 5.6 and 6 + 1.4 = 7.4, y
    // from 5 to 9 gives 5.6 and 10.4. The thick lines shift their ends the same way: (0, 0)-(10,
    // 0) has its ends at (0.6, 0.6) and (11.4, 1.4), and each end yields two corners one pixel
    // away on both axes, (1.6, -0.4) and (-0.4, 1.6) for the first. Drawn from (10, 10) to (0, 0),
    // the two corners of each end swap.
    const Case cases[] = {
        {"edge rect of one point: one pixel right and up",
         [](LineSink& s) { s.addEdgeRect(10, 20, 10, 20, lineRed); },
         {{10, 20}, {10, 19}, {11, 20}, {11, 19}}, edgeOrder},
        {"edge rect",
         [](LineSink& s) { s.addEdgeRect(10, 20, 30, 40, lineRed); },
         {{10, 20}, {10, 40}, {30, 20}, {30, 40}}, edgeOrder},
        {"rect between a vertical line's end points",
         [](LineSink& s) { s.addRectBetween(5, 5, 5, 9, lineRed); },
         {{5.6f, 5.6f}, {5.6f, 10.4f}, {7.4f, 5.6f}, {7.4f, 10.4f}}, edgeOrder},
        {"rect between one point: 1.8 pixels across",
         [](LineSink& s) { s.addRectBetween(5, 5, 5, 5, lineRed); },
         {{5.6f, 5.6f}, {5.6f, 7.4f}, {7.4f, 5.6f}, {7.4f, 7.4f}}, edgeOrder},
        {"horizontal thick line: the tie puts the first end at y + 0.6, offsets one pixel",
         [](LineSink& s) { s.addThickLine(0, 0, 10, 0, lineRed, 2); },
         {{1.6f, -0.4f}, {-0.4f, 1.6f}, {12.4f, 0.4f}, {10.4f, 2.4f}}, edgeOrder},
        {"thick line upwards to the left: offset signs follow the direction",
         [](LineSink& s) { s.addThickLine(10, 10, 0, 0, lineRed, 2); },
         {{10.4f, 12.4f}, {12.4f, 10.4f}, {-0.4f, 1.6f}, {1.6f, -0.4f}}, edgeOrder},
        {"row",
         [](LineSink& s) { LineSinkWriter(&s, lineRed).addRow(10); },
         {{0, 10}, {100, 10}, {0, 11}, {100, 11}}, writerOrder},
        {"horizontal band: x in clip units",
         [](LineSink& s) { LineSinkWriter(&s, lineRed).addHorizontalBand(50, -0.5f, 0.5f, 4); },
         {{25, 48}, {75, 48}, {25, 52}, {75, 52}}, writerOrder},
        {"clip row: one pixel upwards",
         [](LineSink& s) { LineSinkWriter(&s, lineRed).addClipRow(0.0f); },
         {{0, 50}, {100, 50}, {0, 49}, {100, 49}}, writerOrder},
        {"writer rect: addRectBetween's own order",
         [](LineSink& s) { LineSinkWriter(&s, lineRed).addRect(5, 5, 5, 9); },
         {{5.6f, 5.6f}, {5.6f, 10.4f}, {7.4f, 5.6f}, {7.4f, 10.4f}}, edgeOrder},
        {"column",
         [](LineSink& s) { LineSinkColumnWriter(&s, lineRed).addColumn(10); },
         {{10, 0}, {11, 0}, {10, 100}, {11, 100}}, writerOrder},
        {"vertical band: y in clip units",
         [](LineSink& s) { LineSinkColumnWriter(&s, lineRed).addVerticalBand(50, 0.5f, -0.5f, 4); },
         {{48, 25}, {52, 25}, {48, 75}, {52, 75}}, writerOrder},
        {"clip column: width in pixels",
         [](LineSink& s) { LineSinkColumnWriter(&s, lineRed).addClipColumn(0.0f, 4); },
         {{48, 0}, {52, 0}, {48, 100}, {52, 100}}, writerOrder},
        {"band beyond the clip range",
         [](LineSink& s) { LineSinkBandWriter(&s).addBand(10, 20, lineRed); },
         {{10, -50}, {20, -50}, {10, 150}, {20, 150}}, writerOrder},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LineSink sink;
        // The viewport has to be set first: the shapes turn pixels into clip units as they are
        // added.
        sink.setViewportSize(w, h);
        c.add(sink);
        std::vector<Point> pixels;
        for (const Point& p : points(sink))
            pixels.push_back({pixelX(p.x, w), pixelY(p.y, h)});
        // The pixels went to clip floats and back, so the tolerance is wider than the default
        // 1e-6.
        expectPoints(pixels, c.pixels, 1e-4f);
        EXPECT_EQ(sink.getIndices(), c.indices);
    }
}

TEST(LineSinkTest, WriteBandRewritesVerticesInPlace)
{
    LineSink sink;
    sink.setViewportSize(100, 100);
    LineSinkBandWriter writer(&sink);
    writer.addBand(0, 10, lineRed);
    writer.addBand(20, 30, lineRed);
    // A copy, not a reference, or the comparison below would hold the list against itself.
    const std::vector<uint16_t> before = sink.getIndices();
    // The last argument is the first vertex to overwrite; 4 selects the second band. Its new edges
    // are 40 / 50 - 1 = -0.2 and 60 / 50 - 1 = 0.2.
    writer.writeBand(40, 60, 0xFF00FF00u, 4);
    EXPECT_EQ(sink.getIndices(), before);
    ASSERT_EQ(sink.getVertexCount(), 8);
    EXPECT_FLOAT_EQ(sink.getVertices()[4].x, -0.2f);
    EXPECT_FLOAT_EQ(sink.getVertices()[5].x, 0.2f);
    EXPECT_EQ(sink.getVertices()[7].color, 0xFF00FF00u);
    EXPECT_FLOAT_EQ(sink.getVertices()[0].x, -1.0f);   // the first band stays
}

TEST(LineSinkTest, BuffersGrowOnlyToTheLargestBatch)
{
    // No GL set-up: the uploads record what they would allocate.
    LineSink sink;
    sink.setViewportSize(100, 100);
    // Twelve bytes a vertex and two an index. Ten vertices hold two whole quads, so 10 * 12 = 120
    // and 2 * 6 * 2 = 24; the steps to 5 and 50 shrink the batch and must leave both sizes as they
    // were.
    const struct
    {
        int vertices;
        int vertexBytes;
        int indexBytes;
    } steps[] = {{0, 0, 0}, {10, 120, 24}, {20, 240, 60}, {5, 240, 60}, {100, 1200, 300}, {50, 1200, 300},
                 {120, 1440, 360}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.vertices);
        // Clearing empties the batch but not the recorded sizes, which the smaller steps rely on.
        sink.clear();
        for (int i = 0; i < step.vertices; ++i) {
            sink.addVertex(0, 0, lineRed);
            if (i % 4 == 3)   // 6 indices for each 4 vertices
                sink.addQuadIndices(i - 3);
        }
        EXPECT_EQ(sink.uploadVertices(), step.vertices);
        EXPECT_EQ(sink.getVertexBufferBytes(), step.vertexBytes);
        // The integer division drops an incomplete quad: 10 / 4 * 6 is 12.
        EXPECT_EQ(sink.uploadIndices(), step.vertices / 4 * 6);
        EXPECT_EQ(sink.getIndexBufferBytes(), step.indexBytes);
    }
}

TEST(LineSinkTest, AFullBatchOf65536VerticesIndexesItsLastQuad)
{
    LineSink sink;
    sink.setViewportSize(100, 100);
    LineSinkColumnWriter writer(&sink, lineRed);
    // 16,384 quads of 4 vertices make 65,536, whose last index, 65,535, is the largest a uint16_t
    // can hold. The remainder keeps the columns inside the 100-pixel viewport.
    for (int i = 0; i < 16384; ++i)
        writer.addColumn(i % 100);
    ASSERT_EQ(sink.getVertexCount(), LineSink::maxVertices);
    const std::vector<uint16_t>& all = sink.getIndices();
    const std::vector<uint16_t> last(all.end() - 6, all.end());
    // The writers' order 1, 3, 0, 3, 2, 0 on top of the last quad's first vertex, 65,532; a
    // wrapped index would show up as a small number.
    EXPECT_EQ(last, lineIndices({65533, 65535, 65532, 65535, 65534, 65532}));
}

#ifndef QT_NO_DEBUG
TEST(LineSinkDeathTest, The16385thQuadTripsTheIndexLimit)
{
    // The threadsafe style runs the test binary again for each death check, so the child repeats
    // the test up to its EXPECT_DEATH and fills the sink anew.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const struct
    {
        const char* what;
        // One shape goes through the sink itself and the other through a writer, so that both ways
        // of adding are held to the limit.
        void (*add)(LineSink&);
    } shapes[] = {
        {"filled rect", [](LineSink& s) { s.addFilledRect(QRect(0, 0, 1, 1), lineRed); }},
        {"writer column", [](LineSink& s) { LineSinkColumnWriter(&s, lineRed).addColumn(0); }},
    };
    for (const auto& shape : shapes) {
        SCOPED_TRACE(shape.what);
        LineSink sink;
        sink.setViewportSize(100, 100);
        for (int i = 0; i < 16384; ++i)
            shape.add(sink);
        EXPECT_EQ(sink.getVertexCount(), LineSink::maxVertices);   // the last fitting quad passes
        // The overflowing add runs in the child process only, and the text is matched as a pattern
        // against what the child writes to stderr.
        EXPECT_DEATH(shape.add(sink), "16-bit indices");
    }
}
#endif
