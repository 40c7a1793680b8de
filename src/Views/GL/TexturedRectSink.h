#pragma once
#include "GL/BatchBuffers.h"
#include <QImage>
#include <QOpenGLShaderProgram>
#include <QRect>
#include <cstdint>
#include <memory>
#include <vector>

class QOpenGLTexture;

// The GL batch for images: one texture made from a QImage and a list of
// rectangles, each showing a part of the texture at a pixel rectangle of the
// owner's viewport (coordinates as LineSink: X(p) = p * xScale - 1,
// Y(p) = 1 - p * yScale). Filtering is GL_NEAREST, so an image shown 1:1
// stays pixel-exact.
//
// Two construction flags choose the fragment shader:
//   swizzle     the texture holds B, G, R, A and the shader swaps red and
//               blue back: setImage and writeTexels upload the image's
//               bytes in Format_RGB32 / Format_ARGB32 order (B, G, R, A in
//               memory), which QPainter images already have;
//   no swizzle  the texture holds R, G, B, A: the bytes of Format_RGBA8888;
//   transparent the transparency uniform replaces (swizzle) or multiplies
//               (no swizzle) the alpha.
// Either way an image shows in its own colours; other formats are converted.
//
// Lifecycle (GUI thread): constructed without a GL context; initialize() with
// the owner's context current (repeat calls are harmless). Per frame:
//   bindForDrawing(clear) -> setTransparency/applyTransparency (transparent
//   sinks) -> addRect..., buildQuadIndices... -> uploadVertices(),
//   uploadIndices() -> draw(count) -> releaseAfterDrawing()
// The owner chooses the blend state. Until setImage made a texture (or when
// the shaders failed) the sink is not drawable: bindForDrawing binds
// nothing, the uploads and draw() touch no GL state, and
// releaseAfterDrawing releases nothing. Destroy the sink with its context
// current: a texture deleted without one leaks.
//
// Index limit as LineSink: at most 16,384 rectangles (65,536 vertices); a
// debug build asserts beyond it.

// One vertex as the vertex buffer holds it (16 bytes).
struct TexturedVertex
{
    float x;   // clip x
    float y;   // clip y
    float u;   // 0..1 across the texture
    float v;   // 0..1 down the texture, 0 the image's first row
};
static_assert(sizeof(TexturedVertex) == 16, "the vertex buffer layout is 16 bytes a vertex");

class TexturedRectSink
{
public:
    TexturedRectSink(bool swizzle, bool transparent);
    virtual ~TexturedRectSink();
    TexturedRectSink(const TexturedRectSink&) = delete;
    TexturedRectSink& operator=(const TexturedRectSink&) = delete;

    // GL set-up, with the context current: returns at once when done before;
    // else the vertex array object, both buffers, the program and the layout
    // (a_position: 2 floats at 0, a_texture: 2 floats at 8, stride 16).
    // Returns true.
    bool initialize();
    // When not linked yet: ":/res/texturedRect_vshader.glsl" and the
    // fragment shader of the two flags, link, bind, look up a_position,
    // a_texture and transparency (-1 without). Failures are logged as
    // LineSink::loadShaders does and give false.
    virtual bool initShaderProgram();

    void setViewportSize(double width, double height);

    // Makes the texture from image, unless a texture of the image's texel
    // size exists and force is false: then returns false and changes
    // nothing, and the caller updates the texels (writeTexels). Otherwise
    // the old texture goes, the new one gets mipmaps, GL_NEAREST filters and
    // GL_REPEAT (repeat) or GL_CLAMP_TO_EDGE wrapping; the logical size is
    // the image size divided by its device pixel ratio, truncated. Returns
    // true. Needs the context current.
    bool setImage(const QImage& image, bool force = false, bool repeat = false);
    // Writes the image's texels into the texture from its top-left corner
    // (glTexSubImage2D), in the byte order the shader expects; the image
    // must fit the texture. Nothing without a texture. Needs the context
    // current; binds and releases the texture itself.
    void writeTexels(const QImage& image);
    // Writes rows firstRow .. firstRow + rowCount - 1 of the image (texels)
    // at the same rows of the texture, the full width, in the byte order the
    // shader expects; the range is clipped to the image and the texture.
    // Nothing without a texture. Needs the context current.
    void writeTexelRows(const QImage& image, int firstRow, int rowCount);
    // The image as the texture's bytes for this sink's swizzle flag: itself
    // when its bytes already have that order, else a converted copy.
    static QImage textureImage(const QImage& image, bool swizzle);

    bool hasTexture() const { return texture != nullptr; }
    // Texture size in texels, and in logical pixels (texels / device pixel
    // ratio); 0 without a texture.
    int getTexelWidth() const { return texelWidth; }
    int getTexelHeight() const { return texelHeight; }
    int getTextureWidth() const { return textureWidth; }
    int getTextureHeight() const { return textureHeight; }
    // True when bindForDrawing will bind: a texture exists and the program
    // linked.
    bool isDrawable() const;

    // Stores the transparency (1.0 at construction).
    void setTransparency(float value) { transparency = value; }
    float getTransparency() const { return transparency; }
    // Sets the transparency uniform on a transparent sink; nothing on
    // others. The program must be bound.
    virtual void applyTransparency();

    // Distance in texels between neighbouring pictures of a strip.
    void setStepSize(int step) { stepSize = step; }
    int getStepSize() const { return stepSize; }

    // Four vertices, left-top, right-top, right-bottom, left-bottom of the
    // destination, with texture coordinates of the source rectangle over the
    // texel size. No indices.
    void addRect(const QRect& destination, const QRect& source);
    // Source = destination (an image the size of the viewport shows 1:1).
    void addRect(const QRect& destination) { addRect(destination, destination); }
    // The source is the destination moved by n * stepSize along x
    // (horizontal) or y.
    void addRectStepped(const QRect& destination, int n, bool horizontal);
    // One vertex as it is, for callers that place their own quads.
    void addVertex(const TexturedVertex& vertex) { vertices.push_back(vertex); }
    // Index array = 6 * count indices; quad i (a = 4i): a, a+1, a+3, a+1,
    // a+2, a+3.
    void buildQuadIndices(int count);
    // buildQuadIndices(vertex count / 4).
    void buildQuadIndicesForVertices();
    // Empties both arrays.
    void clear();

    // Empties the arrays when clear is set; when drawable binds the vertex
    // array object, the program, both buffers and the texture on unit 0.
    virtual void bindForDrawing(bool clear);
    // Grow-only uploads as LineSink's (16 bytes a vertex, 2 an index);
    // return the counts. GL is touched only while bound.
    int uploadVertices();
    int uploadIndices();
    // glDrawElements(GL_TRIANGLES, count, GL_UNSIGNED_SHORT, 0); nothing
    // unless bound and count > 0.
    void draw(int count);
    // Releases the texture, both buffers, the program and the vertex array
    // object (what bindForDrawing bound).
    virtual void releaseAfterDrawing();

    int getVertexCount() const { return static_cast<int>(vertices.size()); }
    int getIndexCount() const { return static_cast<int>(indices.size()); }
    const std::vector<TexturedVertex>& getVertices() const { return vertices; }
    const std::vector<uint16_t>& getIndices() const { return indices; }
    int getVertexBufferBytes() const { return buffers.vertexBufferBytes(); }
    int getIndexBufferBytes() const { return buffers.indexBufferBytes(); }
    bool isSwizzled() const { return swizzle; }
    bool isTransparent() const { return transparent; }

    // Tests only: the texel size addRect divides by, without a texture (the
    // logical size becomes the same).
    void setTexelSizeForTesting(int width, int height);

private:
    std::vector<TexturedVertex> vertices;
    std::vector<uint16_t> indices;
    BatchBuffers buffers;
    QOpenGLShaderProgram program;
    int positionLocation = -1;
    int textureLocation = -1;
    int transparencyLocation = -1;
    std::unique_ptr<QOpenGLTexture> texture;
    int texelWidth = 0;
    int texelHeight = 0;
    int textureWidth = 0;
    int textureHeight = 0;
    float xScale = 0.0f;
    float yScale = 0.0f;
    float transparency = 1.0f;
    bool transparent;
    bool swizzle;
    bool bound = false;
    int stepSize = 0;
};
