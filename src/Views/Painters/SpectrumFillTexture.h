#pragma once
#include "GL/BatchBuffers.h"
#include <QImage>
#include <QOpenGLShaderProgram>
#include <QVector4D>
#include <cstdint>
#include <memory>
#include <vector>

class QOpenGLTexture;

// How the filled area of a spectrum is coloured: one colour, or the
// gradient by the pixel's place across the intensity axis (window x with
// intensityAlongX, else window y, less windowOffset, over windowWidth).
struct SpectrumFillColoring
{
    bool gradient = false;
    QVector4D color;
    bool intensityAlongX = true;
    float windowOffset = 0.0f;
    float windowWidth = 1.0f;
};

// A spectrum's filled area as a few quads (strips along the axis): texel k of a float texture holds how
// many pixels across the intensity axis the area covers over device pixel k
// of the frequency axis, and the fragment shader ("spectrum_fill_*.glsl")
// keeps those. A thousand quads each less than a pixel along the axis
// cost the software rasteriser far more than the pixels they cover.
//
// The area is the one the quads drew: between consecutive points (clip
// units; intensity -1 is the low edge) it reaches up to the straight line
// between them, and down to the low edge. A point below the low edge starts
// the next stretch on the low edge, and the first point always does: the
// quads rose from the low edge under it. Pixel centres are tested as a
// rasteriser tests them against the quads' edges (on a 1/256-pixel grid), so
// the pixels are the quads' own; only where a point lies beyond the view
// across the intensity axis may a steep edge next to it be a pixel off, as
// the rasteriser rounds the points where it cuts the quads at the view.
//
// GUI thread; initialize and draw with the owner's context current, and
// destroy it so (a texture deleted without a context leaks).
class SpectrumFillTexture
{
public:
    static constexpr int rowTexels = 1024;

    SpectrumFillTexture();
    ~SpectrumFillTexture();
    SpectrumFillTexture(const SpectrumFillTexture&) = delete;
    SpectrumFillTexture& operator=(const SpectrumFillTexture&) = delete;

    void initialize();
    // True once the program linked.
    bool isUsable() const { return program.isLinked(); }
    // Replaces the gradient texture by one made from image (the fill sink's
    // gradient image, sampled as that sink samples it).
    void setGradient(const QImage& image);

    // How many pixels across the intensity axis (from the low edge) the
    // area under the points (clip units) covers over each of the axisPixels
    // pixels of the frequency axis, in a viewport intensityPixels across.
    static void fillTops(const std::vector<float>& intensity, const std::vector<float>& position, int axisPixels,
                         int intensityPixels, std::vector<float>& tops);
    // Draws the area under the points in a viewport of width x height
    // device pixels, the frequency axis vertical with axisVertical; false,
    // having drawn nothing, when the program did not link, the texture
    // could not be made or a gradient is asked for without one.
    bool draw(const std::vector<float>& intensity, const std::vector<float>& position, bool axisVertical, int width,
              int height, const SpectrumFillColoring& coloring);

private:
    bool ensureTexture(int rows);

    QOpenGLShaderProgram program;
    BatchBuffers buffers;
    int positionLocation = -1;
    int pixelLocation = -1;
    std::unique_ptr<QOpenGLTexture> texture;
    std::unique_ptr<QOpenGLTexture> gradient;
    int textureRows = 0;
    std::vector<float> tops;
    std::vector<uint16_t> indices;
};
