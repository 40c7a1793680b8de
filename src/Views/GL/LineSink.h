#pragma once
#include "GL/BatchBuffers.h"
#include <QMatrix4x4>
#include <QOpenGLShaderProgram>
#include <QRect>
#include <cstdint>
#include <vector>

// The basic GL batch: coloured quads given in pixels of the owner's
// viewport, kept on the CPU as vertices and 16-bit indices, uploaded to
// grow-only buffers and drawn with one indexed draw of triangles.
//
// Coordinates: pixels in the unit of setViewportSize, x to the right, y
// downwards; stored in clip units, X(p) = p * xScale - 1 and
// Y(p) = 1 - p * yScale, with xScale = 2 / width and yScale = 2 / height.
// Colours are packed RGBA words with red in the low byte (0xAABBGGRR).
//
// Index limit: the first index of a new quad is the vertex count before it,
// so one batch holds at most 65,536 vertices (16,384 quads). Callers keep
// within it; a debug build asserts on the quad that would cross it, release
// builds neither check nor split.
//
// Lifecycle (GUI thread): constructed without a GL context; initialize()
// once with the owner's context current. Per frame:
//   bindForDrawing(clear) -> append shapes -> uploadVertices(),
//   uploadIndices() -> uniforms -> draw(count) -> releaseAfterDrawing()
// (or a LineSinkBinding in place of the release). Translucent shapes are
// drawn with blending (GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA) enabled around
// the draw by the caller. A shader that fails to load leaves the program
// unlinked: the failure is logged once and draw() draws nothing. Destroy a
// sink with its context current (or accept that its GL objects leak).
//
// Sinks are members of their owners and never deleted through a base
// pointer; the one virtual operation is initShaderProgram.

// One vertex as the vertex buffer holds it (12 bytes).
struct LineVertex
{
    float x;
    float y;          // clip y (ScaledDBLineSink: the linear amplitude)
    uint32_t color;   // R, G, B, A bytes in memory order
};
static_assert(sizeof(LineVertex) == 12, "the vertex buffer layout is 12 bytes a vertex");

class LineSink
{
public:
    // The most vertices one batch can index.
    static constexpr int maxVertices = 65536;

    LineSink();
    virtual ~LineSink();
    LineSink(const LineSink&) = delete;
    LineSink& operator=(const LineSink&) = delete;

    // GL set-up, with the context current: the vertex array object, both
    // buffers, the program (initShaderProgram; its result only shows in
    // isUsable) and the attribute layout (a_position: 2 floats at 0, a_color:
    // 4 normalised bytes at 8, stride 12). Returns true.
    bool initialize();
    // Loads this class's shaders and looks up its uniforms.
    virtual bool initShaderProgram();
    // Adds the vertex and fragment shader (GlContext loaders), links, binds
    // and looks up a_position and a_color. On the first failing step logs at
    // level 1 "error init line vshader: %s", "error init line fshader: %s",
    // "error link line shader: %s" or "error bind line shader: %s" with the
    // program's log, and returns false.
    bool loadShaders(const char* vertexFile, const char* fragmentFile);
    // True once the program linked: draw() draws only then.
    bool isUsable() const { return program.isLinked(); }

    // xScale = 2 / width, yScale = 2 / height. Called whenever the owner's
    // viewport size changes.
    void setViewportSize(double width, double height);
    float getXScale() const { return xScale; }
    float getYScale() const { return yScale; }

    // Empties the arrays when clear is set (their capacity stays), then
    // binds the vertex array object, the program and both buffers.
    void bindForDrawing(bool clear);
    // Empties both arrays without binding.
    void clear();
    // Writes the vertices (12 bytes each) or indices (2 bytes each) to
    // their buffer, growing it only when the batch is larger than any
    // before; returns the count written (0 for an empty array, which leaves
    // the buffer alone). The sink must be bound.
    int uploadVertices();
    int uploadIndices();
    // Sets mvp_matrix; only on a ScaledLineSink, which has that uniform.
    void setMvpMatrix(const QMatrix4x4& matrix);
    // glDrawElements(GL_TRIANGLES, count, GL_UNSIGNED_SHORT) from index
    // firstIndex; nothing when count is 0 or the program is unusable.
    void draw(int count, int firstIndex = 0);
    // Releases the index buffer, the vertex buffer, the program and the
    // vertex array object.
    void releaseAfterDrawing();

    // Shapes; n is the vertex count before the call.
    // The quad over the rectangle's pixels: (X(left), Y(top)),
    // (X(left + width), Y(top)), (X(left + width), Y(top + height)),
    // (X(left), Y(top + height)); indices n, n+1, n+2, n, n+2, n+3.
    void addFilledRect(const QRect& rect, uint32_t rgba);
    // Between integer pixel edges; x0 == x1 widens to x0 + 1, y0 == y1
    // becomes y1 - 1 (one pixel upwards). Vertices (x0, y0), (x0, y1),
    // (x1, y0), (x1, y1); indices n, n+2, n+1, n+2, n+3, n+1.
    void addEdgeRect(int x0, int y0, int x1, int y1, uint32_t rgba);
    // Between two pixel points, both included: a zero extent on an axis
    // first grows by 1, then the first point moves by +0.6 and the second by
    // +1.4 on both axes. Vertex and index order as addEdgeRect.
    void addRectBetween(float x0, float y0, float x1, float y1, uint32_t rgba);
    // A slanted line as a parallelogram whose horizontal and vertical extent
    // across the line is thickness pixels: per axis the smaller coordinate
    // moves by +0.6, the larger by +1.4 (a tie: the first point +0.6).
    // Vertex and index order as addEdgeRect.
    void addThickLine(float x0, float y0, float x1, float y1, uint32_t rgba, float thickness);
    // Appends first+1, first+3, first, first+3, first+2, first (the
    // writers' quads).
    void addQuadIndices(int first);
    // The writers' quad in clip units: vertices (x0, y0), (x1, y0), (x0, y1),
    // (x1, y1), then addQuadIndices(n).
    void addClipQuad(float x0, float y0, float x1, float y1, uint32_t rgba);

    // One vertex in clip units.
    void addVertex(float x, float y, uint32_t rgba) { vertices.push_back(LineVertex{x, y, rgba}); }
    // Rewrites vertex index; it must exist.
    void setVertex(int index, float x, float y, uint32_t rgba);
    // Clip coordinates of pixel positions.
    float toClipX(double pixelX) const { return static_cast<float>(pixelX * xScale - 1.0); }
    float toClipY(double pixelY) const { return static_cast<float>(1.0 - pixelY * yScale); }

    int getVertexCount() const { return static_cast<int>(vertices.size()); }
    int getIndexCount() const { return static_cast<int>(indices.size()); }
    const std::vector<LineVertex>& getVertices() const { return vertices; }
    const std::vector<uint16_t>& getIndices() const { return indices; }
    // Bytes allocated in the GPU buffers so far.
    int getVertexBufferBytes() const { return buffers.vertexBufferBytes(); }
    int getIndexBufferBytes() const { return buffers.indexBufferBytes(); }

protected:
    QOpenGLShaderProgram program;
    int positionLocation = -1;
    int colorLocation = -1;
    int mvpLocation = -1;   // ScaledLineSink only

private:
    // The vertex count before a quad of four vertices is appended; asserts
    // in debug builds that the quad still fits the 16-bit indices.
    int beginQuad() const;
    void addCornerQuad(float left, float top, float right, float bottom, uint32_t rgba);

    float xScale = 0.0f;
    float yScale = 0.0f;
    std::vector<LineVertex> vertices;
    std::vector<uint16_t> indices;
    BatchBuffers buffers;
};

// Positions through mvp_matrix ("posColMvp_vshader.glsl").
class ScaledLineSink : public LineSink
{
public:
    bool initShaderProgram() override;
};

// Linear amplitudes in y drawn on a logarithmic axis by the vertex shader
// ("wave_aggregate_db_vshader.glsl"): with a = y, compared as a when
// minYValue < 0, else as |a|; above minAmplitude
// y = sign(a) * (ln|a| * scaleMultFactor + scaleAddFactor), else minYValue.
// x is already in clip units.
class ScaledDBLineSink : public LineSink
{
public:
    bool initShaderProgram() override;
    // Sets the four uniforms; the program must be bound.
    void setDbScale(float minAmplitude, float minYValue, float scaleMultFactor, float scaleAddFactor);

private:
    int minAmplitudeLocation = -1;
    int minYValueLocation = -1;
    int scaleMultFactorLocation = -1;
    int scaleAddFactorLocation = -1;
};

// The whole pixels a line of a colour-table width covers: the width
// rounded, at least one. firstLinePixel: where such a line around pixel p
// starts, the extra pixels split evenly, the odd one after p.
int linePixels(float width);
inline int firstLinePixel(int p, float width) { return p - (linePixels(width) - 1) / 2; }

// Appends shapes in one colour. Each quad is four vertices, (first x,
// first y), (second x, first y), (first x, second y), (second x, second y)
// of its ranges, then LineSink::addQuadIndices. Does not own the sink.
class LineSinkWriter
{
public:
    LineSinkWriter(LineSink* sink, uint32_t rgba) : sink(sink), color(rgba) {}

    // One pixel row across the width: x -1..1, y Y(y)..Y(y + 1).
    void addRow(int y);
    // A line of a colour-table width across the width, on whole pixel rows
    // around row y (linePixels; the odd pixel goes below).
    void addRows(int y, float width);
    // x x0..x1 (clip), y Y(yCentre - thickness/2)..Y(yCentre + thickness/2).
    void addHorizontalBand(float yCentre, float x0, float x1, float thickness);
    // y given in clip units: x -1..1, y y..y + yScale (one pixel upwards).
    void addClipRow(float y);
    // LineSink::addRectBetween(x0, y0, x1, y1) in the writer's colour.
    void addRect(int x0, int y0, int x1, int y1);
    // uploadVertices then uploadIndices; returns the index count to draw.
    int upload();

    LineSink* getSink() const { return sink; }
    uint32_t getColor() const { return color; }
    void setColor(uint32_t rgba) { color = rgba; }

protected:
    void addQuad(float x0, float y0, float x1, float y1);

    LineSink* sink;
    uint32_t color;
};

// The vertical shapes, for callers drawing rows and columns in one colour.
class LineSinkColumnWriter : public LineSinkWriter
{
public:
    using LineSinkWriter::LineSinkWriter;

    // One pixel column over the height: x X(x)..X(x + 1), y 1..-1.
    void addColumn(int x);
    // A line of a colour-table width over the height, on whole pixel
    // columns around column x (linePixels; the odd pixel goes right).
    void addColumns(int x, float width);
    // x X(xCentre - thickness/2)..X(xCentre + thickness/2), y y0..y1 (clip).
    void addVerticalBand(float xCentre, float y0, float y1, float thickness);
    // x given in clip units, width in pixels: x x -/+ width * xScale / 2,
    // y 1..-1.
    void addClipColumn(float x, float width);
};

// Vertical bands in a colour per call, filling the height under any
// vertical scaling (y +2..-2).
class LineSinkBandWriter
{
public:
    explicit LineSinkBandWriter(LineSink* sink) : sink(sink) {}

    // x X(x0)..X(x1).
    void addBand(int x0, int x1, uint32_t rgba);
    // Rewrites the four vertices slot..slot+3 with the addBand quad; they
    // must exist. The indices stay (callers fill them once and rewrite the
    // vertices every frame).
    void writeBand(int x0, int x1, uint32_t rgba, int slot);

private:
    LineSink* sink;
};

// Made right after LineSink::bindForDrawing(false): releases the sink when
// the scope ends, early returns and exceptions included.
class LineSinkBinding
{
public:
    explicit LineSinkBinding(LineSink* sink) : sink(sink) {}
    ~LineSinkBinding()
    {
        if (sink)
            sink->releaseAfterDrawing();
    }
    LineSinkBinding(const LineSinkBinding&) = delete;
    LineSinkBinding& operator=(const LineSinkBinding&) = delete;

private:
    LineSink* sink;
};
