/*
 * Collects triangles in CPU arrays and draws them as one indexed GL batch, filled with a single
 * palette colour or from a gradient texture. The base class owns the program, the buffers and the
 * arrays; the subclasses load the shaders, supply positionLocation and set the fill's uniforms.
 * The uniform setters write to the bound program, so they belong between bindForDrawing and
 * releaseAfterDrawing. An orientation change swaps shaders, which makes every location be looked
 * up again.
 */
#include "GL/PolygonSink.h"
#include "GL/GlContext.h"
#include "Options/QuillonOptions.h"
#include "Settings/ColorGradientModel.h"
#include "Settings/ColorTable.h"
#include "Settings/LinearMapping.h"
#include <QOpenGLTexture>

namespace
{
const char* const plainVertexShader = ":/res/spectrum_monochromeFill_vshader.glsl";
const char* const mvpVertexShader = ":/res/posMvp_vshader.glsl";
}

// ---------------------------------------------------------------- PolygonSink

PolygonSink::~PolygonSink()
{
    buffers.destroy();
}

bool PolygonSink::supportsMode(int) const
{
    return false;
}

void PolygonSink::updateColors(Options::QuillonOptions&)
{
}

void PolygonSink::setupVertexLayout()
{
    buffers.setLayout(sizeof(PolygonVertex), {{positionLocation, 2, GL_FLOAT, false, 0}});
}

void PolygonSink::setWindowOffset(float)
{
}

void PolygonSink::setWindowExtent(int, int)
{
}

void PolygonSink::bindForDrawing(bool clear)
{
    // clear() keeps the vectors' capacity, so refilling them each frame seldom allocates. Without
    // it the previous batch stays and new vertices are appended behind it.
    if (clear) {
        vertices.clear();
        indices.clear();
    }
    buffers.bind();
    program.bind();
}

int PolygonSink::uploadVertices()
{
    return buffers.uploadVertices(vertices);
}

void PolygonSink::releaseAfterDrawing()
{
    program.release();
    buffers.release();
}

void PolygonSink::setOrientation(bool)
{
}

void PolygonSink::setMvpMatrix(const QMatrix4x4&)
{
}

// The order matters: initShaderProgram finds positionLocation, which setupVertexLayout then writes
// into the vertex layout. The result of the shader load is not passed on; isUsable() tells whether
// the program linked.
bool PolygonSink::initialize()
{
    buffers.create();
    initShaderProgram();
    setupVertexLayout();
    return true;
}

int PolygonSink::uploadIndices()
{
    return buffers.uploadIndices(indices);
}

// Each quad's corners are expected in zigzag order: the triangles 1-3-0 and 3-2-0 share the edge
// 0-3, so vertex 3 lies opposite vertex 0. Quad 2 (a = 8) gives 9, 11, 8, 11, 10, 8. The limit
// works out at 16,384 quads, whose last vertex has index 65,535.
void PolygonSink::buildQuadIndices(int count)
{
    Q_ASSERT_X(4 * count <= 65536, "PolygonSink::buildQuadIndices",
               "a batch holds at most 65,536 vertices: 16-bit indices");
    buildQuadIndexArray(indices, count, {1, 3, 0, 3, 2, 0});
}

// count is a number of indices, 6 for each quad, not a number of quads or vertices.
void PolygonSink::draw(int count)
{
    if (isUsable())
        buffers.drawTriangles(count);
}

void PolygonSink::reloadShaders()
{
    program.removeAllShaders();
    initShaderProgram();
    // Before initialize() there are no buffers to lay out; initialize() does it later with the
    // location found here.
    if (buffers.isCreated())
        setupVertexLayout();
}

// ---------------------------------------------------------------- MonochromePolygonSink

MonochromePolygonSink::MonochromePolygonSink(int colorIndex) : colorIndex(colorIndex)
{
}

bool MonochromePolygonSink::supportsMode(int) const
{
    return false;
}

void MonochromePolygonSink::updateColors(Options::QuillonOptions&)
{
    // Unpacks one byte per channel, lowest first, and ignores the top byte: 0x00FF8040 gives red
    // 64 / 255 = 0.251, green 128 / 255 = 0.502 and blue 1.0.
    const uint32_t packed = ColorTable::getColor(colorIndex);
    color = QVector4D((packed & 0xFFu) / 255.0f, ((packed >> 8) & 0xFFu) / 255.0f,
                      ((packed >> 16) & 0xFFu) / 255.0f, 1.0f);
}

bool MonochromePolygonSink::initShaderProgram()
{
    return loadShaders(true);
}

bool MonochromePolygonSink::loadShaders(bool plain)
{
    if (!loadBatchProgram(&program, plain ? plainVertexShader : mvpVertexShader,
                          ":/res/spectrum_monochromeFill_fshader.glsl"))
        return false;
    positionLocation = program.attributeLocation("a_position");
    colorLocation = program.uniformLocation("uniform_color");
    program.release();
    return true;
}

void MonochromePolygonSink::setUniforms()
{
    program.setUniformValue(colorLocation, color);
}

// ---------------------------------------------------------------- MonochromePolygonSinkWithOrientation

MonochromePolygonSinkWithOrientation::MonochromePolygonSinkWithOrientation(int colorIndex, bool orientation)
    : MonochromePolygonSink(colorIndex), orientation(orientation)
{
}

bool MonochromePolygonSinkWithOrientation::supportsMode(int mode) const
{
    return mode == 1 || mode == 2;
}

bool MonochromePolygonSinkWithOrientation::initShaderProgram()
{
    // Cleared first so that a failed load or the plain shader leaves no location from the previous
    // program; GL ignores a uniform set at location -1.
    mvpLocation = -1;
    const bool loaded = loadShaders(orientation);
    if (loaded && !orientation)
        mvpLocation = program.uniformLocation("mvp_matrix");
    return loaded;
}

void MonochromePolygonSinkWithOrientation::setOrientation(bool value)
{
    if (value == orientation)
        return;
    orientation = value;
    reloadShaders();
}

// The matrix is not stored but goes straight to the program. Relinking resets uniforms, so it has
// to be set again after setOrientation has reloaded the shaders.
void MonochromePolygonSinkWithOrientation::setMvpMatrix(const QMatrix4x4& matrix)
{
    if (!orientation)
        program.setUniformValue(mvpLocation, matrix);
}

// ---------------------------------------------------------------- TexturedPolygonSink

TexturedPolygonSink::TexturedPolygonSink(bool orientation) : orientation(orientation)
{
}

TexturedPolygonSink::~TexturedPolygonSink()
{
    texture.reset();
}

bool TexturedPolygonSink::supportsMode(int mode) const
{
    return mode == 3 || mode == 4;
}

void TexturedPolygonSink::updateColors(Options::QuillonOptions& options)
{
    buildGradientTexture(options.getColorGradient());
}

// Only stored here; the shader sees a new offset at the next setUniforms.
void TexturedPolygonSink::setWindowOffset(float offset)
{
    windowOffset = offset;
}

void TexturedPolygonSink::setWindowExtent(int w, int h)
{
    // Both sizes are kept, although only one is used at a time, so that setOrientation can pick
    // the other without a new call. An 800 x 300 area gives windowWidth 800 with the orientation
    // set and 300 with it clear.
    width = w;
    height = h;
    windowWidth = static_cast<float>(orientation ? width : height);
}

bool TexturedPolygonSink::initShaderProgram()
{
    mvpLocation = -1;
    const char* fragment = orientation ? ":/res/spectrum_texturedPolygon_fshader_xIntensity.glsl"
                                       : ":/res/spectrum_texturedPolygon_fshader_yIntensity.glsl";
    if (!loadBatchProgram(&program, orientation ? plainVertexShader : mvpVertexShader, fragment))
        return false;
    positionLocation = program.attributeLocation("a_position");
    colorTextureLocation = program.uniformLocation("colorTexture");
    windowOffsetLocation = program.uniformLocation("windowOffset");
    windowWidthLocation = program.uniformLocation("windowWidth");
    if (!orientation)
        mvpLocation = program.uniformLocation("mvp_matrix");
    program.release();
    return true;
}

void TexturedPolygonSink::bindForDrawing(bool clear)
{
    PolygonSink::bindForDrawing(clear);
    // Remembers whether a texture existed at this moment, so that releaseAfterDrawing does not
    // release one that was first built during the frame.
    textureBound = texture != nullptr;
    bindTextureOnUnit(texture.get(), 0, true);
}

void TexturedPolygonSink::setUniforms()
{
    // A sampler uniform takes the texture unit's number, not the texture's id; 0 must match the
    // unit used in bindForDrawing.
    program.setUniformValue(colorTextureLocation, 0);
    program.setUniformValue(windowOffsetLocation, windowOffset);
    program.setUniformValue(windowWidthLocation, windowWidth);
}

void TexturedPolygonSink::releaseAfterDrawing()
{
    // Only the texture that bindForDrawing bound (the gradient may have been
    // rebuilt in between).
    if (textureBound)
        bindTextureOnUnit(texture.get(), 0, false);
    textureBound = false;
    PolygonSink::releaseAfterDrawing();
}

void TexturedPolygonSink::setOrientation(bool value)
{
    if (value == orientation)
        return;
    orientation = value;
    windowWidth = static_cast<float>(orientation ? width : height);
    reloadShaders();
}

void TexturedPolygonSink::setMvpMatrix(const QMatrix4x4& matrix)
{
    if (!orientation)
        program.setUniformValue(mvpLocation, matrix);
}

QImage TexturedPolygonSink::gradientImage(const ColorGradientModel& gradient)
{
    // fillLookupTable sorts the sliders: it works on a copy.
    ColorGradientModel copy(gradient);
    ColorLookupTable table(gradientSize, 0);
    copy.fillLookupTable(table, ColorTable::getColor(ColorTable::Background), 0.0f);

    // Format_RGBA8888 fixes the byte order in memory as R, G, B, A on every platform, so the bytes
    // can be written one by one. Entry i starts at byte 4 * i: entry 100 fills bytes 400 to 403.
    QImage image(gradientSize, 1, QImage::Format_RGBA8888);
    uchar* out = image.scanLine(0);
    for (int i = 0; i < gradientSize; ++i) {
        const ColorLookupTable::Entry& entry = table.entries[static_cast<size_t>(i)];
        out[4 * i] = entry.red;
        out[4 * i + 1] = entry.green;
        out[4 * i + 2] = entry.blue;
        out[4 * i + 3] = 255;
    }
    return image;
}

void TexturedPolygonSink::buildGradientTexture(const ColorGradientModel& gradient)
{
    // The image is finished before the old texture goes, so gradient is read while the sink's
    // state is still unchanged.
    const QImage image = gradientImage(gradient);
    texture.reset();
    auto made = std::make_unique<QOpenGLTexture>(image, QOpenGLTexture::GenerateMipMaps);
    made->setMinificationFilter(QOpenGLTexture::Linear);
    made->setMagnificationFilter(QOpenGLTexture::Linear);
    // Clamping gives positions beyond either end of the intensity axis the end colours; with
    // repeat wrapping the linear filter would also blend the first and last entries at the edges.
    made->setWrapMode(QOpenGLTexture::ClampToEdge);
    texture = std::move(made);
}
