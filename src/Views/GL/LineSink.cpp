/*
 * Turns pixel shapes into coloured quads in clip units, collects them in CPU arrays and draws them
 * through OpenGL as indexed triangles. The writers at the end work out the edges of rows, columns
 * and bands, and hand them to the sink, which appends four vertices and six indices per quad. The
 * scales from setViewportSize are baked into the vertices as shapes are appended, so they must be
 * set first. The subclasses swap in their own shaders and uniforms, while batching and drawing
 * stay shared.
 */
#include "GL/LineSink.h"
#include "GL/GlContext.h"
#include "Util/Rounding.h"
#include <algorithm>
#include <QOpenGLFunctions>

LineSink::LineSink() = default;

LineSink::~LineSink()
{
    buffers.destroy();
}

bool LineSink::initialize()
{
    buffers.create();
    // Must run before setLayout, which reads the two attribute locations it looks up. The call is
    // virtual, so a subclass loads its own shaders here.
    initShaderProgram();
    buffers.setLayout(sizeof(LineVertex), {{positionLocation, 2, GL_FLOAT, false, 0},
                                           {colorLocation, 4, GL_UNSIGNED_BYTE, true, 8}});
    return true;
}

bool LineSink::initShaderProgram()
{
    return loadShaders(":/res/wave_aggregate_vshader.glsl", ":/res/wave_aggregate_fshader.glsl");
}

bool LineSink::loadShaders(const char* vertexFile, const char* fragmentFile)
{
    if (!loadBatchProgram(&program, vertexFile, fragmentFile))
        return false;
    positionLocation = program.attributeLocation("a_position");
    colorLocation = program.attributeLocation("a_color");
    program.release();
    return true;
}

void LineSink::setViewportSize(double width, double height)
{
    // Clip space is 2 units wide, so a width of 800 gives 0.0025 per pixel and pixel 400 lands on
    // 0. Vertices already in the batch keep the old scale.
    xScale = static_cast<float>(2.0 / width);
    yScale = static_cast<float>(2.0 / height);
}

void LineSink::bindForDrawing(bool clearFirst)
{
    if (clearFirst)
        clear();
    buffers.bind();
    program.bind();
}

void LineSink::clear()
{
    // Both arrays go together, because the indices are positions in the vertex array.
    vertices.clear();
    indices.clear();
}

int LineSink::uploadVertices()
{
    return buffers.uploadVertices(vertices);
}

int LineSink::uploadIndices()
{
    return buffers.uploadIndices(indices);
}

void LineSink::setMvpMatrix(const QMatrix4x4& matrix)
{
    // mvpLocation stays -1 unless the subclass looked it up, and Qt ignores a uniform set at -1.
    program.setUniformValue(mvpLocation, matrix);
}

void LineSink::draw(int count, int firstIndex)
{
    if (isUsable())
        buffers.drawTriangles(count, firstIndex);
}

void LineSink::releaseAfterDrawing()
{
    program.release();
    buffers.release();
}

int LineSink::beginQuad() const
{
    // Callers take this before adding vertices, since it becomes the base of the quad's indices.
    // The last n that fits is 65532, whose fourth vertex has index 65535.
    const int n = getVertexCount();
    Q_ASSERT_X(n + 4 <= maxVertices, "LineSink",
               "a batch holds at most 65,536 vertices (16,384 quads): 16-bit indices");
    return n;
}

void LineSink::addCornerQuad(float left, float top, float right, float bottom, uint32_t rgba)
{
    // Corners in the order left-top, left-bottom, right-top, right-bottom.
    const int n = beginQuad();
    addVertex(left, top, rgba);
    addVertex(left, bottom, rgba);
    addVertex(right, top, rgba);
    addVertex(right, bottom, rgba);
    for (int i : {0, 2, 1, 2, 3, 1})
        indices.push_back(static_cast<uint16_t>(n + i));
}

void LineSink::addFilledRect(const QRect& rect, uint32_t rgba)
{
    const int n = beginQuad();
    const float left = toClipX(rect.left());
    // left + width is the outer edge; QRect::right() is one less and would drop the last column.
    // Left 10 and width 5 span 10 to 15.
    const float right = toClipX(rect.left() + rect.width());
    const float top = toClipY(rect.top());
    const float bottom = toClipY(rect.top() + rect.height());
    addVertex(left, top, rgba);
    addVertex(right, top, rgba);
    addVertex(right, bottom, rgba);
    addVertex(left, bottom, rgba);
    for (int i : {0, 1, 2, 0, 2, 3})
        indices.push_back(static_cast<uint16_t>(n + i));
}

void LineSink::addEdgeRect(int x0, int y0, int x1, int y1, uint32_t rgba)
{
    if (x0 == x1)
        x1 = x0 + 1;
    if (y0 == y1)
        y1 = y1 - 1;   // one pixel upwards
    addCornerQuad(toClipX(x0), toClipY(y0), toClipX(x1), toClipY(y1), rgba);
}

void LineSink::addRectBetween(float x0, float y0, float x1, float y1, uint32_t rgba)
{
    if (y0 == y1)
        y1 += 1.0f;
    if (x0 == x1)
        x1 += 1.0f;
    // The offsets ignore the order of the points, so the smaller coordinate belongs first. From 5
    // to 8 the quad spans 5.6 to 9.4; equal ends at 5 become 5 and 6, spanning 5.6 to 7.4.
    addCornerQuad(toClipX(x0 + 0.6), toClipY(y0 + 0.6), toClipX(x1 + 1.4), toClipY(y1 + 1.4), rgba);
}

void LineSink::addThickLine(float x0, float y0, float x1, float y1, uint32_t rgba, float thickness)
{
    // Per axis the smaller end gets +0.6 and the larger +1.4, so the line
    // covers the pixels of both end points.
    const bool xForward = x0 <= x1;
    const bool yForward = y0 <= y1;
    const double px0 = x0 + (xForward ? 0.6 : 1.4);
    const double px1 = x1 + (xForward ? 1.4 : 0.6);
    const double py0 = y0 + (yForward ? 0.6 : 1.4);
    const double py1 = y1 + (yForward ? 1.4 : 0.6);
    const float sx = xForward ? 1.0f : -1.0f;
    const float sy = yForward ? 1.0f : -1.0f;
    // Half the thickness, in clip units, to either side of each end. Clip y points up while pixel
    // y points down, so offsets carrying the signs of the pixel direction run across the line, not
    // along it: a line going right and down is pushed right and up, then left and down.
    const float ox = sx * xScale * thickness * 0.5f;
    const float oy = sy * yScale * thickness * 0.5f;
    const float cx0 = toClipX(px0);
    const float cy0 = toClipY(py0);
    const float cx1 = toClipX(px1);
    const float cy1 = toClipY(py1);

    const int n = beginQuad();
    addVertex(cx0 + ox, cy0 + oy, rgba);
    addVertex(cx0 - ox, cy0 - oy, rgba);
    addVertex(cx1 + ox, cy1 + oy, rgba);
    addVertex(cx1 - ox, cy1 - oy, rgba);
    for (int i : {0, 2, 1, 2, 3, 1})
        indices.push_back(static_cast<uint16_t>(n + i));
}

void LineSink::addQuadIndices(int first)
{
    Q_ASSERT_X(first >= 0 && first + 3 < maxVertices, "LineSink::addQuadIndices",
               "a batch holds at most 65,536 vertices (16,384 quads): 16-bit indices");
    // Two triangles sharing the diagonal from vertex 0 to vertex 3. Only the index array is
    // touched, so the four vertices may be written separately.
    for (int i : {1, 3, 0, 3, 2, 0})
        indices.push_back(static_cast<uint16_t>(first + i));
}

void LineSink::setVertex(int index, float x, float y, uint32_t rgba)
{
    // at() throws std::out_of_range for a missing vertex; a negative index becomes a huge size_t
    // and throws too.
    vertices.at(static_cast<size_t>(index)) = LineVertex{x, y, rgba};
}

bool ScaledLineSink::initShaderProgram()
{
    const bool loaded = loadShaders(":/res/posColMvp_vshader.glsl", ":/res/wave_aggregate_fshader.glsl");
    // Looked up after loadShaders because uniform locations exist only once the program is linked.
    mvpLocation = program.uniformLocation("mvp_matrix");
    return loaded;
}

bool ScaledDBLineSink::initShaderProgram()
{
    const bool loaded = loadShaders(":/res/wave_aggregate_db_vshader.glsl", ":/res/wave_aggregate_fshader.glsl");
    minAmplitudeLocation = program.uniformLocation("u_minAmplitude");
    minYValueLocation = program.uniformLocation("u_minYValue");
    scaleMultFactorLocation = program.uniformLocation("u_scaleMultFactor");
    scaleAddFactorLocation = program.uniformLocation("u_scaleAddFactor");
    return loaded;
}

void ScaledDBLineSink::setDbScale(float minAmplitude, float minYValue, float scaleMultFactor, float scaleAddFactor)
{
    // Uniform values belong to the program, so they hold for later draws until set again.
    program.setUniformValue(minAmplitudeLocation, minAmplitude);
    program.setUniformValue(minYValueLocation, minYValue);
    program.setUniformValue(scaleMultFactorLocation, scaleMultFactor);
    program.setUniformValue(scaleAddFactorLocation, scaleAddFactor);
}

void LineSink::addClipQuad(float x0, float y0, float x1, float y1, uint32_t rgba)
{
    const int n = beginQuad();
    addVertex(x0, y0, rgba);
    addVertex(x1, y0, rgba);
    addVertex(x0, y1, rgba);
    addVertex(x1, y1, rgba);
    addQuadIndices(n);
}

void LineSinkWriter::addQuad(float x0, float y0, float x1, float y1)
{
    sink->addClipQuad(x0, y0, x1, y1, color);
}

int linePixels(float width)
{
    return std::max(1, static_cast<int>(roundHalfUp(width)));
}

void LineSinkWriter::addRow(int y)
{
    addQuad(-1.0f, sink->toClipY(y), 1.0f, sink->toClipY(y + 1.0));
}

void LineSinkWriter::addRows(int y, float width)
{
    // For y = 10 and width 4, first is 9 and the quad spans edges 9 to 13, which is rows 9 to 12.
    const int first = firstLinePixel(y, width);
    addQuad(-1.0f, sink->toClipY(first), 1.0f, sink->toClipY(static_cast<double>(first) + linePixels(width)));
}

void LineSinkWriter::addHorizontalBand(float yCentre, float x0, float x1, float thickness)
{
    // Not snapped to whole rows, unlike addRows: centre 10 and thickness 1 span 9.5 to 10.5.
    addQuad(x0, sink->toClipY(yCentre - thickness / 2.0), x1, sink->toClipY(yCentre + thickness / 2.0));
}

void LineSinkWriter::addClipRow(float y)
{
    addQuad(-1.0f, y, 1.0f, y + sink->getYScale());
}

void LineSinkWriter::addRect(int x0, int y0, int x1, int y1)
{
    sink->addRectBetween(x0, y0, x1, y1, color);
}

int LineSinkWriter::upload()
{
    sink->uploadVertices();
    return sink->uploadIndices();
}

void LineSinkColumnWriter::addColumn(int x)
{
    addQuad(sink->toClipX(x), 1.0f, sink->toClipX(x + 1.0), -1.0f);
}

void LineSinkColumnWriter::addColumns(int x, float width)
{
    const int first = firstLinePixel(x, width);
    addQuad(sink->toClipX(first), 1.0f, sink->toClipX(static_cast<double>(first) + linePixels(width)), -1.0f);
}

void LineSinkColumnWriter::addVerticalBand(float xCentre, float y0, float y1, float thickness)
{
    addQuad(sink->toClipX(xCentre - thickness / 2.0), y0, sink->toClipX(xCentre + thickness / 2.0), y1);
}

void LineSinkColumnWriter::addClipColumn(float x, float width)
{
    // xScale is the clip width of one pixel, so at 0.0025 a width of 4 reaches 0.005, or two
    // pixels, to each side of x.
    const float half = width * sink->getXScale() / 2.0f;
    addQuad(x - half, 1.0f, x + half, -1.0f);
}

void LineSinkBandWriter::addBand(int x0, int x1, uint32_t rgba)
{
    // Clip space ends at -1 and 1, so the excess is cut off; a matrix that halves y still leaves
    // the band reaching both edges.
    sink->addClipQuad(sink->toClipX(x0), 2.0f, sink->toClipX(x1), -2.0f, rgba);
}

void LineSinkBandWriter::writeBand(int x0, int x1, uint32_t rgba, int slot)
{
    const float left = sink->toClipX(x0);
    const float right = sink->toClipX(x1);
    // The corner order must match addClipQuad, or the indices kept from addBand would join the
    // wrong corners. slot counts vertices, not bands: in a batch holding nothing but bands, the
    // third one starts at slot 8.
    sink->setVertex(slot, left, 2.0f, rgba);
    sink->setVertex(slot + 1, right, 2.0f, rgba);
    sink->setVertex(slot + 2, left, -2.0f, rgba);
    sink->setVertex(slot + 3, right, -2.0f, rgba);
}
