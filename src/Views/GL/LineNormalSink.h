#pragma once
#include "GL/BatchBuffers.h"
#include <QMatrix4x4>
#include <QOpenGLShaderProgram>
#include <cstdint>
#include <vector>

// Polylines of any thickness with mitred joints. Every point becomes two
// vertices at the same position; the vertex shader ("line_normal_vshader")
// pushes them apart along the point's normal by half the thickness,
// stretched by the miter length at joints. Normals and miters are computed
// on the CPU when the vertices are uploaded. One batch holds several
// polylines: a point listed in the polyline ends has no joint to the next.
//
// Positions are in whatever space the owner's mvp_matrix maps to clip
// coordinates; the thickness is in the same unit. The screen ratio makes
// joints square on screen: with widthOverHeight set (the default) it is
// width / height of the viewport, the right value while mvp_matrix keeps x
// along x; an owner whose matrix turns the drawing by a quarter turn (the
// spectrum painter with a horizontal frequency axis) clears it and gets
// height / width.
//
// Index limit: 16-bit indices, so at most 65,536 vertices (32,768 points)
// per batch; callers keep within it, nothing checks or splits.
//
// Lifecycle (GUI thread): constructed without a GL context; initialize()
// once with the owner's context current; setViewportSize before the first
// upload. Per frame:
//   bindForDrawing(clear) -> LineNormalSinkWriter moveTo/lineTo ->
//   setMvpMatrix -> LineNormalSinkWriter::upload -> draw(count) ->
//   releaseAfterDrawing()
// A shader that fails to load is logged once ("error init line vshader: %s"
// and the like, level 1) and draw() then draws nothing. Without GL set up
// the uploads only do their bookkeeping (normals, miters, buffer sizes), so
// the geometry can be checked without a display. Destroy the sink with its
// context current, or its GL objects leak.

// One vertex as the vertex buffer holds it (24 bytes).
struct LineNormalVertex
{
    float x;
    float y;
    uint32_t color;   // R, G, B, A bytes in memory order (0xAABBGGRR)
    float normalX;
    float normalY;
    float miter;      // +m on the first vertex of a point, -m on the second
};
static_assert(sizeof(LineNormalVertex) == 24, "the vertex buffer layout is 24 bytes a vertex");

class LineNormalSink
{
public:
    // The most vertices one batch can index.
    static constexpr int maxVertices = 65536;

    LineNormalSink();
    ~LineNormalSink();
    LineNormalSink(const LineNormalSink&) = delete;
    LineNormalSink& operator=(const LineNormalSink&) = delete;

    // GL set-up, with the context current: the vertex array object, both
    // buffers and the program (":/res/line_normal_vshader.glsl",
    // ":/res/line_normal_fshader.glsl"), then the attribute layout in
    // records of 24 bytes (a_position 2 floats at 0, a_color 4 normalised
    // bytes at 8, a_normal 2 floats at 12, a_miter 1 float at 20). Returns
    // false, with the failure logged and no attributes set up, when the
    // program cannot be made.
    bool initialize();
    // True once the program linked: draw() draws only then.
    bool isUsable() const { return program.isLinked(); }

    // xScale = 2 / width, yScale = 2 / height.
    void setViewportSize(double width, double height);
    float getXScale() const { return xScale; }
    float getYScale() const { return yScale; }

    // Full line thickness in position units (1.0 at construction); the
    // writer sets it before each upload.
    void setThickness(float value) { thickness = value; }
    float getThickness() const { return thickness; }
    // See the class comment; set at construction.
    void setWidthOverHeight(bool on) { widthOverHeight = on; }
    bool getWidthOverHeight() const { return widthOverHeight; }
    // width / height with widthOverHeight set, else height / width.
    double screenRatio() const;
    // thickness * 10 / xScale: the longest miter an upload keeps.
    double miterLimit() const;

    // When clear is set empties the vertices, the indices and the polyline
    // ends (their capacity stays); then binds the vertex array object, the
    // program and both buffers.
    void bindForDrawing(bool clear);
    // Empties the arrays and the polyline ends without binding.
    void clear();
    // Sets mvp_matrix; the program must be bound.
    void setMvpMatrix(const QMatrix4x4& matrix);

    // Sets the uniforms thickness (half the thickness) and screen_ratio,
    // computes the normals with screenRatio(), cuts every miter above
    // miterLimit() to it (+L and -L on the point's two vertices) and writes
    // the vertices with the grow-only rule. Returns the vertex count, 0 for
    // an empty batch (nothing written). The sink must be bound.
    int uploadVertices();
    // Writes the indices with the grow-only rule; returns their count.
    int uploadIndices();
    // glDrawElements(GL_TRIANGLES, count, GL_UNSIGNED_SHORT) from index 0;
    // nothing when count is 0 or the program is unusable.
    void draw(int count);
    // Releases the index buffer, the vertex buffer, the program and the
    // vertex array object.
    void releaseAfterDrawing();

    // Appending (the writer's work). addPoint appends the two vertices of a
    // point, at the same position with normal (0, 0) and miter 0.
    void addPoint(float x, float y, uint32_t rgba);
    // addPoint, then the two triangles joining the previous point's pair to
    // the new one: with n the vertex count before the call, the indices n,
    // n-1, n-2, n, n+1, n-1. Needs a point before it.
    void addJoinedPoint(float x, float y, uint32_t rgba);
    // Ends the current polyline at the last point, when there is one.
    void endPolyline();

    // Fills in the normals and miters of every point, with y divided by
    // ratio so that directions are measured with equal pixel scales on both
    // axes. u is the direction into a point, d the direction out of it
    // (repeated points are skipped to the neighbours beyond them), perp(v) =
    // (-v.y, v.x). The ends of the batch and of every polyline are caps:
    // perp(u) at an end, perp(d) at a start, miter 1; so is a point with no
    // distinct neighbour on one side. A joint gets m = perp(normalised(u + d))
    // and miter 1 / (m . perp(u)); a reversal (zero bisector) a zero normal
    // and an infinite miter, which the upload cuts to the limit. Nothing
    // happens with fewer than two points.
    void computeNormals(double ratio);
    // Point i's two vertices get normal (nx, ny) and miters +miter, -miter.
    void setPointNormal(int point, double nx, double ny, double miter);

    int getVertexCount() const { return static_cast<int>(vertices.size()); }
    int getPointCount() const { return static_cast<int>(vertices.size() / 2); }
    int getIndexCount() const { return static_cast<int>(indices.size()); }
    const std::vector<LineNormalVertex>& getVertices() const { return vertices; }
    const std::vector<uint16_t>& getIndices() const { return indices; }
    // Point indices that end their polyline, ascending.
    const std::vector<int>& getPolylineEnds() const { return polylineEnds; }
    bool isPolylineEnd(int point) const;
    int getVertexBufferBytes() const { return buffers.vertexBufferBytes(); }
    int getIndexBufferBytes() const { return buffers.indexBufferBytes(); }

private:
    QOpenGLShaderProgram program;
    int positionLocation = -1;
    int colorLocation = -1;
    int normalLocation = -1;
    int miterLocation = -1;
    int thicknessLocation = -1;
    int screenRatioLocation = -1;
    int mvpLocation = -1;
    float xScale = 0.0f;
    float yScale = 0.0f;
    float thickness = 1.0f;
    bool widthOverHeight = true;
    std::vector<uint16_t> indices;
    BatchBuffers buffers;
    std::vector<LineNormalVertex> vertices;
    std::vector<int> polylineEnds;   // ascending, no repeats
};

// Appends polylines in one colour and thickness. Does not own the sink.
class LineNormalSinkWriter
{
public:
    LineNormalSinkWriter(LineNormalSink* sink, uint32_t rgba, float thickness)
        : thickness(thickness), sink(sink), color(rgba)
    {
    }

    // Starts a polyline: ends the sink's current one (when it holds any
    // point) and appends the new point. No triangles.
    void moveTo(float x, float y);
    // Appends a point joined to the previous one by two triangles; needs a
    // moveTo or lineTo before it.
    void lineTo(float x, float y);
    // Sets the sink's thickness to the writer's and uploads the vertices;
    // with more than one vertex uploads the indices too and returns their
    // count, else returns 0 (nothing to draw). The sink must be bound.
    int upload();

    LineNormalSink* getSink() const { return sink; }
    uint32_t getColor() const { return color; }
    void setColor(uint32_t rgba) { color = rgba; }
    float getThickness() const { return thickness; }
    void setThickness(float value) { thickness = value; }

private:
    float thickness;
    LineNormalSink* sink;
    uint32_t color;
};
