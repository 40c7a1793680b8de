// The thick-line batch's geometry without a display: normals, miters and the
// miter limit as the upload leaves them in the vertex array, the polyline
// breaks and the triangles that join points.
#include "GL/LineNormalSink.h"
#include <gtest/gtest.h>
#include <cmath>
#include <vector>

namespace
{
constexpr uint32_t thickLineRgba = 0xFF0000FFu;

struct P
{
    float x, y;
};

struct Normal
{
    double nx, ny, miter;
};

// One polyline through points, in a sink of viewport size.
void polyline(LineNormalSink& sink, const std::vector<P>& points, uint32_t rgba = thickLineRgba, float thickness = 2.0f)
{
    LineNormalSinkWriter writer(&sink, rgba, thickness);
    writer.moveTo(points[0].x, points[0].y);
    for (size_t i = 1; i < points.size(); ++i)
        writer.lineTo(points[i].x, points[i].y);
}

// Checks both vertices of every point: the same normal, miters +m and -m.
void expectNormals(const LineNormalSink& sink, const std::vector<Normal>& expected, double tolerance = 1e-4)
{
    ASSERT_EQ(sink.getPointCount(), static_cast<int>(expected.size()));
    for (size_t i = 0; i < expected.size(); ++i) {
        const LineNormalVertex& a = sink.getVertices()[2 * i];
        const LineNormalVertex& b = sink.getVertices()[2 * i + 1];
        EXPECT_NEAR(a.normalX, expected[i].nx, tolerance) << "point " << i;
        EXPECT_NEAR(a.normalY, expected[i].ny, tolerance) << "point " << i;
        EXPECT_NEAR(a.miter, expected[i].miter, tolerance) << "point " << i;
        EXPECT_EQ(b.normalX, a.normalX) << "point " << i;
        EXPECT_EQ(b.normalY, a.normalY) << "point " << i;
        EXPECT_EQ(b.miter, -a.miter) << "point " << i;
        EXPECT_EQ(a.x, b.x);
        EXPECT_EQ(a.y, b.y);
    }
}

std::vector<uint16_t> indices(std::initializer_list<int> values)
{
    std::vector<uint16_t> out;
    for (int v : values)
        out.push_back(static_cast<uint16_t>(v));
    return out;
}

const double s = std::sqrt(0.5);
}

TEST(LineNormalSinkTest, NormalsAndMitersOfPolylines)
{
    struct Case
    {
        const char* what;
        std::vector<P> points;
        double ratio;
        std::vector<Normal> expected;
    };
    const std::vector<Case> cases = {
        {"a straight segment", {{0, 0}, {1, 0}}, 1, {{0, 1, 1}, {0, 1, 1}}},
        {"a right angle", {{0, 0}, {1, 0}, {1, 1}}, 1, {{0, 1, 1}, {-s, s, std::sqrt(2.0)}, {-1, 0, 1}}},
        {"a 45 degree bend", {{0, 0}, {1, 0}, {2, 1}}, 1, {{0, 1, 1}, {-0.3827, 0.9239, 1.0824}, {-s, s, 1}}},
        {"repeated points take the neighbours beyond them", {{0, 0}, {1, 0}, {1, 0}, {2, 0}}, 1,
         {{0, 1, 1}, {0, 1, 1}, {0, 1, 1}, {0, 1, 1}}},
        // y is divided by the ratio: (0,0) (1,2) at ratio 2 runs at 45 degrees.
        {"directions measured with equal pixel scales", {{0, 0}, {1, 2}}, 2, {{-s, s, 1}, {-s, s, 1}}},
        {"a turn to the right bends the other way", {{0, 0}, {1, 0}, {1, -1}}, 1,
         {{0, 1, 1}, {s, s, std::sqrt(2.0)}, {1, 0, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LineNormalSink sink;
        polyline(sink, c.points);
        sink.computeNormals(c.ratio);
        expectNormals(sink, c.expected);
    }
}

TEST(LineNormalSinkTest, PointsAppendInPairsJoinedByTwoTriangles)
{
    LineNormalSink sink;
    LineNormalSinkWriter writer(&sink, 0x80402010u, 3.0f);
    writer.moveTo(1, 2);
    EXPECT_TRUE(sink.getIndices().empty());
    writer.lineTo(3, 4);
    writer.lineTo(5, 6);
    ASSERT_EQ(sink.getVertexCount(), 6);
    for (const LineNormalVertex& v : sink.getVertices()) {
        EXPECT_EQ(v.color, 0x80402010u);
        EXPECT_EQ(v.normalX, 0.0f);
        EXPECT_EQ(v.miter, 0.0f);
    }
    EXPECT_EQ(sink.getVertices()[4].x, 5.0f);
    EXPECT_EQ(sink.getVertices()[5].y, 6.0f);
    EXPECT_EQ(sink.getIndices(), indices({2, 1, 0, 2, 3, 1, 4, 3, 2, 4, 5, 3}));
}

TEST(LineNormalSinkTest, MoveToBreaksThePolyline)
{
    LineNormalSink sink;
    polyline(sink, {{0, 0}, {1, 0}, {1, 1}});
    polyline(sink, {{5, 0}, {5, 1}, {6, 1}});
    EXPECT_EQ(sink.getPolylineEnds(), (std::vector<int>{2}));
    // No triangle joins point 2 (vertices 4, 5) to point 3 (vertices 6, 7).
    EXPECT_EQ(sink.getIndexCount(), 24);
    for (size_t t = 0; t < sink.getIndices().size(); t += 3) {
        const int lo = std::min({sink.getIndices()[t], sink.getIndices()[t + 1], sink.getIndices()[t + 2]});
        const int hi = std::max({sink.getIndices()[t], sink.getIndices()[t + 1], sink.getIndices()[t + 2]});
        EXPECT_FALSE(lo <= 5 && hi >= 6) << "triangle " << t / 3;
    }
    sink.computeNormals(1);
    // The old polyline ends on its incoming direction (up), the new one
    // starts on its outgoing direction (up), each with a plain cap.
    expectNormals(sink, {{0, 1, 1}, {-s, s, std::sqrt(2.0)}, {-1, 0, 1}, {-1, 0, 1}, {-s, s, std::sqrt(2.0)},
                         {0, 1, 1}});

    // Clearing (as bindForDrawing(true) does) forgets the breaks with the
    // points.
    sink.clear();
    EXPECT_EQ(sink.getPointCount(), 0);
    EXPECT_EQ(sink.getIndexCount(), 0);
    EXPECT_TRUE(sink.getPolylineEnds().empty());
}

TEST(LineNormalSinkTest, UploadCutsMitersAtTheLimit)
{
    // Thickness 4 at width 800: L = 4 * 10 / (2 / 800) = 16,000.
    LineNormalSink sink;
    sink.setViewportSize(800, 600);
    LineNormalSinkWriter writer(&sink, thickLineRgba, 4.0f);
    // A needle: in and almost straight back out, whose miter is far beyond L.
    writer.moveTo(0, 0);
    writer.lineTo(1, 0);
    writer.lineTo(0, 1e-6f);
    // A reversal: a zero normal, the infinite miter cut too.
    writer.moveTo(0, 5);
    writer.lineTo(1, 5);
    writer.lineTo(0, 5);
    writer.lineTo(-1, 5);
    EXPECT_EQ(writer.upload(), sink.getIndexCount());
    EXPECT_EQ(sink.getThickness(), 4.0f);
    EXPECT_NEAR(sink.miterLimit(), 16000.0, 0.01);   // xScale is a float
    const std::vector<LineNormalVertex>& v = sink.getVertices();
    EXPECT_FLOAT_EQ(v[2].miter, 16000.0f);
    EXPECT_FLOAT_EQ(v[3].miter, -16000.0f);
    EXPECT_FLOAT_EQ(v[8].miter, 16000.0f);
    EXPECT_FLOAT_EQ(v[9].miter, -16000.0f);
    EXPECT_EQ(v[8].normalX, 0.0f);
    EXPECT_EQ(v[8].normalY, 0.0f);
    for (const LineNormalVertex& vertex : v)
        EXPECT_TRUE(std::isfinite(vertex.miter));
    // The grow-only buffer took all 24-byte records.
    EXPECT_EQ(sink.getVertexBufferBytes(), 7 * 2 * 24);
    EXPECT_EQ(sink.getIndexBufferBytes(), sink.getIndexCount() * 2);
}

TEST(LineNormalSinkTest, ScreenRatioFollowsWidthOverHeight)
{
    LineNormalSink sink;
    sink.setViewportSize(800, 200);
    EXPECT_TRUE(sink.getWidthOverHeight());
    EXPECT_DOUBLE_EQ(sink.screenRatio(), 4.0);
    // Cleared by an owner whose matrix turns the drawing by a quarter turn.
    sink.setWidthOverHeight(false);
    EXPECT_DOUBLE_EQ(sink.screenRatio(), 0.25);

    // The upload measures directions with that ratio: y / 0.25 turns
    // (0,0) -> (1,0.25) into a 45 degree line.
    polyline(sink, {{0, 0}, {1, 0.25f}});
    LineNormalSinkWriter(&sink, thickLineRgba, 1.0f).upload();
    expectNormals(sink, {{-s, s, 1}, {-s, s, 1}});
}

TEST(LineNormalSinkTest, FewerThanTwoPointsDrawNothing)
{
    LineNormalSink sink;
    sink.setViewportSize(100, 100);
    LineNormalSinkWriter writer(&sink, thickLineRgba, 2.0f);
    EXPECT_EQ(writer.upload(), 0);
    EXPECT_EQ(sink.getVertexBufferBytes(), 0);
    writer.moveTo(10, 10);
    EXPECT_EQ(writer.upload(), 0);
    expectNormals(sink, {{0, 0, 0}});   // untouched: no normals for a lone point
    EXPECT_EQ(sink.getIndexBufferBytes(), 0);
}
