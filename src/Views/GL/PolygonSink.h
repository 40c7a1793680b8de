#pragma once
#include "GL/BatchBuffers.h"
#include <QImage>
#include <QMatrix4x4>
#include <QOpenGLShaderProgram>
#include <QVector4D>
#include <cstdint>
#include <memory>
#include <vector>

class ColorGradientModel;
class QOpenGLTexture;
namespace Options
{
class QuillonOptions;
}

// The GL batch for filled areas (the spectrum under its curve, the tempered
// grid bands): positions only, 8-byte vertices and 16-bit indices, with the
// fill chosen by the subclass. The spectrum painter drives every fill through
// the virtual operations alike and replaces the sink when the fill mode
// changes (supportsMode).
//
// Positions are clip coordinates, or (the oriented sinks with the
// orientation clear) positions that mvp_matrix maps to clip coordinates.
// The orientation flag is the painter's: set when the frequency axis runs
// vertically, so that the spectrum's intensity runs along the window's x.
//
// Lifecycle (GUI thread): constructed without a GL context; initialize()
// once with the context current. Per frame:
//   setOrientation -> setWindowOffset -> bindForDrawing(clear) ->
//   setUniforms -> append vertices and indices -> uploadVertices,
//   uploadIndices -> setMvpMatrix -> draw(count) -> releaseAfterDrawing
// A shader that fails to load is logged (as LineSink's are) and the sink
// draws nothing. Destroy the sink with its context current, or its GL
// objects (and the gradient texture) leak.
//
// Index limit as LineSink's: at most 65,536 vertices; neither checked nor
// split in release builds.

// One vertex as the vertex buffer holds it (8 bytes).
struct PolygonVertex
{
    float x;
    float y;
};
static_assert(sizeof(PolygonVertex) == 8, "the vertex buffer layout is 8 bytes a vertex");

class PolygonSink
{
public:
    PolygonSink() = default;
    virtual ~PolygonSink();
    PolygonSink(const PolygonSink&) = delete;
    PolygonSink& operator=(const PolygonSink&) = delete;

    // The spectrum fill mode (the option spectrumType2) this sink serves;
    // none here.
    virtual bool supportsMode(int mode) const;
    // Takes the fill colours from the options; nothing here.
    virtual void updateColors(Options::QuillonOptions& options);
    // Enables a_position as 2 floats at offset 0, stride 8, in the vertex
    // array object.
    virtual void setupVertexLayout();
    // Window x (orientation set) or y where the intensity axis starts, in
    // the fragment's window coordinates; nothing here.
    virtual void setWindowOffset(float offset);
    // The spectrum area's size; nothing here.
    virtual void setWindowExtent(int width, int height);
    // Loads the subclass's shaders and looks up its locations; false (and
    // logged) on a failure.
    virtual bool initShaderProgram() = 0;
    // Empties the arrays when clear is set, then binds the vertex array
    // object, the program and both buffers.
    virtual void bindForDrawing(bool clear);
    // Sets the fill's uniforms; the program must be bound.
    virtual void setUniforms() = 0;
    // Grow-only upload of the vertices; returns their count (0 and no upload
    // when empty). The sink must be bound.
    virtual int uploadVertices();
    // Releases the index buffer, the vertex buffer, the program and the
    // vertex array object.
    virtual void releaseAfterDrawing();
    // Switches between the plain and the mvp_matrix positions; nothing here.
    virtual void setOrientation(bool orientation);
    // Sets mvp_matrix where the sink uses it (orientation clear); nothing
    // here.
    virtual void setMvpMatrix(const QMatrix4x4& matrix);

    // GL set-up, with the context current: the vertex array object and both
    // buffers, initShaderProgram, setupVertexLayout. Returns true.
    bool initialize();
    // Grow-only upload, 2 bytes an index; returns the count (0 and no upload
    // when empty). The sink must be bound.
    int uploadIndices();
    // Index array = 6 * count; quad i (a = 4i): a+1, a+3, a, a+3, a+2, a.
    void buildQuadIndices(int count);
    // glDrawElements(GL_TRIANGLES, count, GL_UNSIGNED_SHORT, 0); nothing when
    // count is 0 or the program did not link.
    void draw(int count);
    // True once the program linked.
    bool isUsable() const { return program.isLinked(); }

    // The owner's arrays, appended between bindForDrawing and the uploads.
    std::vector<PolygonVertex>& getVertices() { return vertices; }
    std::vector<uint16_t>& getIndices() { return indices; }
    const std::vector<PolygonVertex>& getVertices() const { return vertices; }
    const std::vector<uint16_t>& getIndices() const { return indices; }
    void addVertex(float x, float y) { vertices.push_back(PolygonVertex{x, y}); }
    int getVertexCount() const { return static_cast<int>(vertices.size()); }
    int getIndexCount() const { return static_cast<int>(indices.size()); }
    int getVertexBufferBytes() const { return buffers.vertexBufferBytes(); }
    int getIndexBufferBytes() const { return buffers.indexBufferBytes(); }
    const QOpenGLShaderProgram& getProgram() const { return program; }

protected:
    // Drops the program's shaders and loads them again (an orientation
    // change), then lays out the vertex attribute again in case a_position
    // moved.
    void reloadShaders();

    QOpenGLShaderProgram program;
    int positionLocation = -1;
    BatchBuffers buffers;

private:
    std::vector<PolygonVertex> vertices;
    std::vector<uint16_t> indices;
};

// One palette colour.
class MonochromePolygonSink : public PolygonSink
{
public:
    // colorIndex: the ColorTable entry of the fill.
    explicit MonochromePolygonSink(int colorIndex);

    bool supportsMode(int mode) const override;
    // color = the palette colour (red in the low byte) as r, g, b in 0..1
    // and alpha 1; the options are not read.
    void updateColors(Options::QuillonOptions& options) override;
    bool initShaderProgram() override;
    // uniform_color = color.
    void setUniforms() override;

    // Zero until updateColors.
    const QVector4D& getColor() const { return color; }
    int getColorIndex() const { return colorIndex; }

protected:
    // The plain vertex shader (positions in clip space) or, when plain is
    // false, the mvp_matrix one; the one-colour fragment shader; looks up
    // a_position and uniform_color.
    bool loadShaders(bool plain);

private:
    int colorIndex;
    QVector4D color;
    int colorLocation = -1;
};

// One palette colour, with the choice between clip-space positions
// (orientation set) and positions through mvp_matrix. Serves fill modes 1
// and 2.
class MonochromePolygonSinkWithOrientation : public MonochromePolygonSink
{
public:
    MonochromePolygonSinkWithOrientation(int colorIndex, bool orientation);

    bool supportsMode(int mode) const override;
    bool initShaderProgram() override;
    // When the value differs: stores it and reloads the shaders.
    void setOrientation(bool orientation) override;
    void setMvpMatrix(const QMatrix4x4& matrix) override;

    bool getOrientation() const { return orientation; }

private:
    bool orientation;
    int mvpLocation = -1;
};

// Colours each pixel from a one-row gradient texture (the options' colour
// gradient through a 4096-entry lookup table) by how far it lies across the
// intensity axis: (window x - windowOffset) / windowWidth with the
// orientation set, the window y otherwise. Serves fill modes 3 and 4.
class TexturedPolygonSink : public PolygonSink
{
public:
    // Entries of the gradient texture.
    static constexpr int gradientSize = 4096;

    explicit TexturedPolygonSink(bool orientation);
    ~TexturedPolygonSink() override;

    bool supportsMode(int mode) const override;
    // Builds the gradient texture (buildGradientTexture). Needs the context
    // current.
    void updateColors(Options::QuillonOptions& options) override;
    void setWindowOffset(float offset) override;
    // Stores both; windowWidth = width with the orientation set, else height.
    void setWindowExtent(int width, int height) override;
    bool initShaderProgram() override;
    // As the base, then binds the texture on unit 0 (the active unit kept).
    void bindForDrawing(bool clear) override;
    // colorTexture = 0, windowOffset, windowWidth.
    void setUniforms() override;
    // Releases the texture first, then as the base.
    void releaseAfterDrawing() override;
    // When the value differs: stores it, windowWidth as in setWindowExtent,
    // reloads the shaders.
    void setOrientation(bool orientation) override;
    void setMvpMatrix(const QMatrix4x4& matrix) override;

    // The gradient as a 4096 x 1 RGBA8888 image: the lookup table filled from
    // gradient with floor colour palette entry 7 and no alpha ramp, each
    // entry's red, green and blue with alpha 255.
    static QImage gradientImage(const ColorGradientModel& gradient);
    // Replaces the texture by one made from gradientImage (with mipmaps,
    // GL_LINEAR filters, GL_CLAMP_TO_EDGE).
    void buildGradientTexture(const ColorGradientModel& gradient);

    bool getOrientation() const { return orientation; }
    bool hasTexture() const { return texture != nullptr; }
    float getWindowOffset() const { return windowOffset; }
    float getWindowWidth() const { return windowWidth; }

private:
    std::unique_ptr<QOpenGLTexture> texture;
    int colorTextureLocation = -1;
    int mvpLocation = -1;
    int windowOffsetLocation = -1;
    int windowWidthLocation = -1;
    bool orientation;
    bool textureBound = false;
    int width = 0;
    int height = 0;
    float windowOffset = 0.0f;
    float windowWidth = 0.0f;
};
