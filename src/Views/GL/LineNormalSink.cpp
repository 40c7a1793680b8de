/*
 * Turns polylines into thick, mitred triangle strips of pixels on screen, with every point stored
 * as two vertices at the same place whose miters have opposite signs. LineNormalSinkWriter adds
 * points through moveTo and lineTo, which also record where each polyline ends and the indices
 * that join its points. Normals and miters are worked out only in uploadVertices, once all points
 * are known. For drawing, bindForDrawing comes first, then the uploads and draw, and
 * releaseAfterDrawing last; clearing in bindForDrawing has to happen before points are added.
 */
#include "GL/LineNormalSink.h"
#include "GL/GlContext.h"
#include <QOpenGLFunctions>
#include <algorithm>
#include <cmath>

namespace {

struct Vec
{
    double x;
    double y;
};

Vec operator-(Vec a, Vec b)
{
    return {a.x - b.x, a.y - b.y};
}

Vec operator+(Vec a, Vec b)
{
    return {a.x + b.x, a.y + b.y};
}

// A zero vector stays zero.
Vec normalised(Vec v)
{
    const double length = std::hypot(v.x, v.y);
    return length > 0.0 ? Vec{v.x / length, v.y / length} : Vec{0.0, 0.0};
}

// An exact test is enough, because normalised returns exactly 0,0 for a vector without length.
bool isZero(Vec v)
{
    return v.x == 0.0 && v.y == 0.0;
}

// A quarter turn that keeps the length: (1, 0) becomes (0, 1).
Vec perp(Vec v)
{
    return {-v.y, v.x};
}

double dot(Vec a, Vec b)
{
    return a.x * b.x + a.y * b.y;
}

// Relative comparison, absolute near zero: repeated points of a polyline
// are the same point even after a round trip through float.
bool fuzzyEqual(double a, double b)
{
    // Against zero the relative test below would accept only exact equality, since the smaller
    // magnitude is 0.
    if (a == 0.0 || b == 0.0)
        return std::abs(a - b) <= 1e-12;
    // 1000 and 1000 + 1e-10 count as equal: the difference times 1e12 is about 100, which is below
    // 1000.
    return std::abs(a - b) * 1e12 <= std::min(std::abs(a), std::abs(b));
}

bool samePoint(Vec a, Vec b)
{
    return fuzzyEqual(a.x, b.x) && fuzzyEqual(a.y, b.y);
}

} // namespace

LineNormalSink::LineNormalSink() = default;

LineNormalSink::~LineNormalSink()
{
    buffers.destroy();
}

bool LineNormalSink::initialize()
{
    buffers.create();
    if (!loadBatchProgram(&program, ":/res/line_normal_vshader.glsl", ":/res/line_normal_fshader.glsl"))
        return false;
    positionLocation = program.attributeLocation("a_position");
    normalLocation = program.attributeLocation("a_normal");
    miterLocation = program.attributeLocation("a_miter");
    colorLocation = program.attributeLocation("a_color");
    thicknessLocation = program.uniformLocation("thickness");
    screenRatioLocation = program.uniformLocation("screen_ratio");
    mvpLocation = program.uniformLocation("mvp_matrix");
    // The offsets mirror the layout of LineNormalVertex: position at 0, colour at 8 as four bytes
    // scaled to 0..1, normal at 12, miter at 20. A change to that record has to be repeated here.
    buffers.setLayout(sizeof(LineNormalVertex), {{positionLocation, 2, GL_FLOAT, false, 0},
                                                 {colorLocation, 4, GL_UNSIGNED_BYTE, true, 8},
                                                 {normalLocation, 2, GL_FLOAT, false, 12},
                                                 {miterLocation, 1, GL_FLOAT, false, 20}});
    // loadBatchProgram left the program bound.
    program.release();
    return true;
}

void LineNormalSink::setViewportSize(double width, double height)
{
    // Clip space spans 2 units, so this is the size of a pixel in it: a width of 800 gives 0.0025.
    // Width and height must not be 0.
    xScale = static_cast<float>(2.0 / width);
    yScale = static_cast<float>(2.0 / height);
}

double LineNormalSink::screenRatio() const
{
    // For 800 x 400 the scales are 0.0025 and 0.005, so the result is 2 with widthOverHeight and
    // 0.5 without.
    return widthOverHeight ? static_cast<double>(yScale) / xScale : static_cast<double>(xScale) / yScale;
}

double LineNormalSink::miterLimit() const
{
    return thickness * 10.0 / xScale;
}

void LineNormalSink::bindForDrawing(bool clearFirst)
{
    if (clearFirst)
        clear();
    buffers.bind();
    program.bind();
}

void LineNormalSink::clear()
{
    vertices.clear();
    indices.clear();
    polylineEnds.clear();
}

void LineNormalSink::setMvpMatrix(const QMatrix4x4& matrix)
{
    // Uniforms go to the bound program, so this belongs between bindForDrawing and
    // releaseAfterDrawing.
    if (isUsable())
        program.setUniformValue(mvpLocation, matrix);
}

int LineNormalSink::uploadVertices()
{
    const double ratio = screenRatio();
    if (isUsable()) {
        // Halved because a point's two vertices lie on opposite sides of the line.
        program.setUniformValue(thicknessLocation, thickness * 0.5f);
        program.setUniformValue(screenRatioLocation, static_cast<float>(ratio));
    }
    // Runs even without a usable program, and before the limit, which works on the miters it sets.
    computeNormals(ratio);
    // Only the upper side is tested: the first vertex's miter is positive
    // for every turn short of a reversal, whose infinite miter lands here.
    const float limit = static_cast<float>(miterLimit());
    for (size_t v = 0; v + 1 < vertices.size(); v += 2) {
        if (vertices[v].miter > limit) {
            vertices[v].miter = limit;
            vertices[v + 1].miter = -limit;
        }
    }
    return buffers.uploadVertices(vertices);
}

int LineNormalSink::uploadIndices()
{
    return buffers.uploadIndices(indices);
}

void LineNormalSink::draw(int count)
{
    if (isUsable())
        buffers.drawTriangles(count);
}

void LineNormalSink::releaseAfterDrawing()
{
    buffers.release();
    program.release();
}

void LineNormalSink::addPoint(float x, float y, uint32_t rgba)
{
    // Normal and miter stay zero until computeNormals fills them in.
    const LineNormalVertex v{x, y, rgba, 0.0f, 0.0f, 0.0f};
    vertices.push_back(v);
    vertices.push_back(v);
}

void LineNormalSink::addJoinedPoint(float x, float y, uint32_t rgba)
{
    Q_ASSERT_X(getVertexCount() >= 2, "LineNormalSink::addJoinedPoint", "a joined point needs a point before it");
    // Taken before the new point is added, so n - 2 and n - 1 are the previous point's vertices
    // and n and n + 1 the new ones. For n = 2 the triangles are 2,1,0 and 2,3,1. The indices have
    // 16 bits, so vertex numbers must stay below 65536.
    const int n = getVertexCount();
    addPoint(x, y, rgba);
    for (int i : {n, n - 1, n - 2, n, n + 1, n - 1})
        indices.push_back(static_cast<uint16_t>(i));
}

void LineNormalSink::endPolyline()
{
    const int last = getPointCount() - 1;
    if (last < 0)
        return;
    // Keeps the list strictly ascending, which the binary search in isPolylineEnd relies on;
    // ending the same polyline twice adds nothing.
    if (polylineEnds.empty() || polylineEnds.back() < last)
        polylineEnds.push_back(last);
}

bool LineNormalSink::isPolylineEnd(int point) const
{
    return std::binary_search(polylineEnds.begin(), polylineEnds.end(), point);
}

void LineNormalSink::setPointNormal(int point, double nx, double ny, double miter)
{
    LineNormalVertex& a = vertices[static_cast<size_t>(2 * point)];
    LineNormalVertex& b = vertices[static_cast<size_t>(2 * point + 1)];
    a.normalX = b.normalX = static_cast<float>(nx);
    a.normalY = b.normalY = static_cast<float>(ny);
    a.miter = static_cast<float>(miter);
    b.miter = static_cast<float>(-miter);
}

// Gives each point a normal and a miter from the directions of the segments before (u) and after
// (d) it. Ends and starts of polylines get the plain perpendicular of their one segment with miter
// 1; a joint gets the perpendicular of the bisector and a longer miter. With fewer than two points
// nothing is set.
void LineNormalSink::computeNormals(double ratio)
{
    const int count = getPointCount();
    if (count < 2)
        return;
    const int last = count - 1;
    auto pointAt = [this](int i) {
        const LineNormalVertex& v = vertices[static_cast<size_t>(2 * i)];
        return Vec{v.x, v.y};
    };
    auto setNormal = [this](int i, Vec n, double miter) { setPointNormal(i, n.x, n.y, miter); };

    for (int i = 1; i <= last; ++i) {
        Vec prev = pointAt(i - 1);
        const Vec curRaw = pointAt(i);
        // The zero for the last point is only a placeholder: that point is finished before next is
        // used.
        Vec next = i < last ? pointAt(i + 1) : Vec{0.0, 0.0};
        // A repeated point takes its direction from the neighbours beyond
        // the repeats.
        for (int k = i - 1; samePoint(prev, curRaw) && k >= 1; --k)
            prev = pointAt(k - 1);
        for (int k = i + 1; samePoint(next, curRaw) && k < last; ++k)
            next = pointAt(k + 1);

        // Directions in a space of equal pixel scales on both axes.
        prev.y /= ratio;
        next.y /= ratio;
        const Vec cur{curRaw.x, curRaw.y / ratio};

        const Vec u = normalised(cur - prev);
        // The loop starts at 1, so point 0 gets its normal here, from the first segment.
        if (i == 1)
            setNormal(0, perp(u), 1.0);
        if (i == last || isPolylineEnd(i)) {
            setNormal(i, perp(u), 1.0);
            continue;
        }
        const Vec d = normalised(next - cur);
        // A point with no distinct point before it (a polyline start, or
        // repeats at the very beginning) or after it is a cap, not a joint:
        // as a joint its miter would be infinite with a non-zero normal.
        if (isPolylineEnd(i - 1) || isZero(u)) {
            setNormal(i, perp(d), 1.0);
            continue;
        }
        if (isZero(d)) {
            setNormal(i, perp(u), 1.0);
            continue;
        }
        // A reversal has a zero bisector: an infinite miter (positive, so
        // that the limit cuts it) on a zero normal.
        const Vec m = perp(normalised(d + u));
        // c is the cosine of half the turn. For a right angle, u = (1, 0) and d = (0, 1) give m =
        // (-0.707, 0.707) and c = 0.707, so the miter is 1.414, which keeps the line's width
        // constant round the corner.
        const double c = dot(m, perp(u));
        setNormal(i, m, c > 0.0 ? 1.0 / c : HUGE_VAL);
    }
}

void LineNormalSinkWriter::moveTo(float x, float y)
{
    // Must precede addPoint, so that the mark falls on the previous polyline's last point and not
    // on the new one. On an empty sink it does nothing.
    sink->endPolyline();
    sink->addPoint(x, y, color);
}

void LineNormalSinkWriter::lineTo(float x, float y)
{
    // Needs a moveTo before it, since the joint refers to the previous point's vertices.
    sink->addJoinedPoint(x, y, color);
}

int LineNormalSinkWriter::upload()
{
    // Set before uploadVertices, which uses it for both the uniform and the miter limit.
    sink->setThickness(thickness);
    sink->uploadVertices();
    if (sink->getVertexCount() <= 1)
        return 0;
    // The index count is what draw() takes. A lone point has two vertices but no indices, so this
    // gives 0 and nothing is drawn.
    return sink->uploadIndices();
}
