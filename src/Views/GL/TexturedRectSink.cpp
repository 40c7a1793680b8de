/*
 * Draws parts of one image texture as a batch of pixel-aligned rectangles. setImage creates the
 * texture and writeTexelRows refreshes it, both passing through textureImage so that the bytes
 * match the chosen shader. addRect turns pixel rectangles into clip and texture coordinates at
 * once, so the viewport and texel sizes must be set beforehand. The flag bound, decided in
 * bindForDrawing, governs the uploads, the draw and the release until the frame ends.
 */
#include "GL/TexturedRectSink.h"
#include "GL/GlContext.h"
#include <QOpenGLFunctions>
#include <QOpenGLTexture>
#include <QPixelFormat>
#include <algorithm>

namespace
{
constexpr int maxQuads = 16384;   // 65,536 vertices: 16-bit indices

const char* fragmentShaderFor(bool swizzle, bool transparent)
{
    if (swizzle)
        return transparent ? ":/res/texturedRectSwizzleTransparent_fshader.glsl"
                           : ":/res/texturedRect_fshader.glsl";
    return transparent ? ":/res/texturedRect_fshader_noSwizzleTransparent.glsl"
                       : ":/res/texturedRect_fshader_noSwizzle.glsl";
}
}

TexturedRectSink::TexturedRectSink(bool swizzle, bool transparent) : transparent(transparent), swizzle(swizzle)
{
}

TexturedRectSink::~TexturedRectSink()
{
    texture.reset();
    buffers.destroy();
}

// The program comes before the layout because the layout needs the attribute locations. True means
// that the set-up ran, not that the shaders linked; isDrawable() covers that.
bool TexturedRectSink::initialize()
{
    if (buffers.isCreated())
        return true;
    buffers.create();
    initShaderProgram();
    buffers.setLayout(sizeof(TexturedVertex), {{positionLocation, 2, GL_FLOAT, false, 0},
                                               {textureLocation, 2, GL_FLOAT, false, 8}});
    return true;
}

bool TexturedRectSink::initShaderProgram()
{
    // The two flags that choose the shader are fixed at construction, so a linked program never
    // needs loading again.
    if (program.isLinked())
        return true;
    if (!loadBatchProgram(&program, ":/res/texturedRect_vshader.glsl", fragmentShaderFor(swizzle, transparent)))
        return false;
    positionLocation = program.attributeLocation("a_position");
    textureLocation = program.attributeLocation("a_texture");
    transparencyLocation = program.uniformLocation("transparency");
    program.release();
    return true;
}

// Maps pixels to clip space with y pointing down: for a width of 800 xScale is 0.0025, so x = 0
// gives -1, 400 gives 0 and 800 gives 1. Both sizes must be non-zero. Rectangles already added
// keep the scale they were added with.
void TexturedRectSink::setViewportSize(double width, double height)
{
    xScale = static_cast<float>(2.0 / width);
    yScale = static_cast<float>(2.0 / height);
}

QImage TexturedRectSink::textureImage(const QImage& image, bool swizzle)
{
    const QImage::Format format = image.format();
    // Premultiplied pixels stay premultiplied and straight ones stay straight, so the owner's
    // blend state has to suit the image it passes.
    const bool premultiplied = image.pixelFormat().premultiplied() == QPixelFormat::Premultiplied;
    QImage result;
    if (swizzle) {
        // B, G, R, A in memory: what QPainter paints into.
        if (format == QImage::Format_RGB32 || format == QImage::Format_ARGB32
            || format == QImage::Format_ARGB32_Premultiplied)
            result = image;
        else if (!image.hasAlphaChannel())
            result = image.convertToFormat(QImage::Format_RGB32);
        else
            result = image.convertToFormat(premultiplied ? QImage::Format_ARGB32_Premultiplied : QImage::Format_ARGB32);
    } else {
        if (format == QImage::Format_RGBA8888 || format == QImage::Format_RGBA8888_Premultiplied
            || format == QImage::Format_RGBX8888)
            result = image;
        else
            result = image.convertToFormat(premultiplied ? QImage::Format_RGBA8888_Premultiplied
                                                         : QImage::Format_RGBA8888);
    }
    // The uploads take rows of exactly width texels.
    if (result.bytesPerLine() != result.width() * 4)
        result = result.copy();
    return result;
}

bool TexturedRectSink::setImage(const QImage& image, bool force, bool repeat)
{
    if (image.isNull())
        return false;
    if (texture && !force && texelWidth == image.width() && texelHeight == image.height())
        return false;
    texture.reset();

    const QImage bytes = textureImage(image, swizzle);
    auto made = std::make_unique<QOpenGLTexture>(QOpenGLTexture::Target2D);
    // Size, format and mip level count must be settled before allocateStorage, and
    // maximumMipLevels depends on the size: 256 x 64 texels give 9 levels.
    made->setSize(bytes.width(), bytes.height());
    made->setFormat(QOpenGLTexture::RGBA8_UNorm);
    made->setMipLevels(made->maximumMipLevels());
    made->allocateStorage(QOpenGLTexture::RGBA, QOpenGLTexture::UInt8);
    // The bytes are declared as RGBA even when they are B, G, R, A; the swizzling shader puts red
    // and blue back.
    made->setData(0, QOpenGLTexture::RGBA, QOpenGLTexture::UInt8, bytes.constBits());
    made->generateMipMaps();
    made->setMinificationFilter(QOpenGLTexture::Nearest);
    made->setMagnificationFilter(QOpenGLTexture::Nearest);
    made->setWrapMode(repeat ? QOpenGLTexture::Repeat : QOpenGLTexture::ClampToEdge);
    texture = std::move(made);

    texelWidth = image.width();
    texelHeight = image.height();
    // The guard avoids a division by zero. At a ratio of 2, 301 texels become a logical width of
    // 150, while texture coordinates go on using the 301.
    const qreal ratio = image.devicePixelRatio() > 0 ? image.devicePixelRatio() : 1.0;
    textureWidth = static_cast<int>(image.width() / ratio);
    textureHeight = static_cast<int>(image.height() / ratio);
    return true;
}

void TexturedRectSink::writeTexels(const QImage& image)
{
    writeTexelRows(image, 0, image.height());
}

void TexturedRectSink::writeTexelRows(const QImage& image, int firstRow, int rowCount)
{
    QOpenGLFunctions* f = currentGLFunctions();
    if (!texture || !f || image.isNull())
        return;
    // Clips to the rows that exist in both image and texture: firstRow -2 with rowCount 5 leaves
    // rows 0 to 2.
    const int first = std::max(firstRow, 0);
    const int end = std::min({firstRow + rowCount, image.height(), texelHeight});
    const int columns = std::min(image.width(), texelWidth);
    if (end <= first || columns <= 0)
        return;
    // Cutting out the rows before converting limits the conversion to what is uploaded.
    QImage bytes = textureImage(image.copy(0, first, columns, end - first), swizzle);
    // Binding and releasing act on the active texture unit, so a call between bindForDrawing and
    // draw can take the batch's texture off unit 0.
    texture->bind();
    // Only mip level 0 is rewritten. That suffices because GL_NEAREST minification reads no other
    // level; a mipmap filter would show old texels.
    f->glTexSubImage2D(GL_TEXTURE_2D, 0, 0, first, bytes.width(), bytes.height(), GL_RGBA, GL_UNSIGNED_BYTE,
                       bytes.constBits());
    texture->release();
}

bool TexturedRectSink::isDrawable() const
{
    return texture && program.isLinked();
}

// Neither bindForDrawing nor draw calls this, so a value from setTransparency reaches the shader
// only when the owner calls it.
void TexturedRectSink::applyTransparency()
{
    if (transparent)
        program.setUniformValue(transparencyLocation, transparency);
}

void TexturedRectSink::addRect(const QRect& destination, const QRect& source)
{
    Q_ASSERT_X(getVertexCount() + 4 <= 4 * maxQuads, "TexturedRectSink::addRect",
               "a batch holds at most 16,384 rectangles: 16-bit indices");
    // With no texel size the coordinates collapse to 0 instead of dividing by zero. Otherwise, in
    // a texture 200 texels wide, a source at x = 50 of width 100 spans u 0.25 to 0.75.
    const double u = texelWidth > 0 ? 1.0 / texelWidth : 0.0;
    const double v = texelHeight > 0 ? 1.0 / texelHeight : 0.0;
    const auto x = [this](double p) { return static_cast<float>(p * xScale - 1.0); };
    const auto y = [this](double p) { return static_cast<float>(1.0 - p * yScale); };
    const double dx = destination.x();
    const double dy = destination.y();
    const double dw = destination.width();
    const double dh = destination.height();
    const float u0 = static_cast<float>(source.x() * u);
    // Uses x + width as the far edge because QRect::right() is one less, which would lose the last
    // column; the other far edges follow the same rule.
    const float u1 = static_cast<float>((source.x() + source.width()) * u);
    const float v0 = static_cast<float>(source.y() * v);
    const float v1 = static_cast<float>((source.y() + source.height()) * v);
    vertices.push_back({x(dx), y(dy), u0, v0});
    vertices.push_back({x(dx + dw), y(dy), u1, v0});
    vertices.push_back({x(dx + dw), y(dy + dh), u1, v1});
    vertices.push_back({x(dx), y(dy + dh), u0, v1});
}

void TexturedRectSink::addRectStepped(const QRect& destination, int n, bool horizontal)
{
    // With stepSize 20, n = 3 and horizontal set, a destination at x = 10 reads the texture from x
    // = 70; y is unchanged.
    const int offset = n * stepSize;
    addRect(destination, destination.translated(horizontal ? offset : 0, horizontal ? 0 : offset));
}

void TexturedRectSink::buildQuadIndices(int count)
{
    Q_ASSERT_X(count <= maxQuads, "TexturedRectSink::buildQuadIndices",
               "a batch holds at most 16,384 rectangles: 16-bit indices");
    // Fits the ring order in which addRect adds corners: both triangles share the edge 1-3. Quad 1
    // gives 4, 5, 7, 5, 6, 7.
    buildQuadIndexArray(indices, count, {0, 1, 3, 1, 2, 3});
}

void TexturedRectSink::buildQuadIndicesForVertices()
{
    // Whole quads only: 10 vertices give 2 quads and the last two vertices stay unindexed.
    buildQuadIndices(getVertexCount() / 4);
}

void TexturedRectSink::clear()
{
    vertices.clear();
    indices.clear();
}

void TexturedRectSink::bindForDrawing(bool clearFirst)
{
    if (clearFirst)
        clear();
    // Decided once per frame, after the arrays are cleared, so the owner can still fill them when
    // nothing can be drawn.
    bound = isDrawable() && buffers.isCreated();
    if (!bound)
        return;
    buffers.bind();
    program.bind();
    bindTextureOnUnit(texture.get(), 0, true);
}

int TexturedRectSink::uploadVertices()
{
    // Unbound, the array's size is returned, so the owner gets the same count whether or not GL
    // was touched.
    return bound ? buffers.uploadVertices(vertices) : getVertexCount();
}

int TexturedRectSink::uploadIndices()
{
    return bound ? buffers.uploadIndices(indices) : getIndexCount();
}

void TexturedRectSink::draw(int count)
{
    if (!bound || count <= 0)
        return;
    // count is in indices, 6 per rectangle; the null pointer is an offset, the start of the bound
    // index buffer.
    if (QOpenGLFunctions* f = currentGLFunctions())
        f->glDrawElements(GL_TRIANGLES, count, GL_UNSIGNED_SHORT, nullptr);
}

void TexturedRectSink::releaseAfterDrawing()
{
    if (!bound)
        return;
    bindTextureOnUnit(texture.get(), 0, false);
    program.release();
    buffers.release();
    // Makes a second release, or a draw before the next bindForDrawing, do nothing.
    bound = false;
}

void TexturedRectSink::setTexelSizeForTesting(int width, int height)
{
    texelWidth = width;
    texelHeight = height;
    textureWidth = width;
    textureHeight = height;
}
