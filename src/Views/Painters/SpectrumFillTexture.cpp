#include "Painters/SpectrumFillTexture.h"
#include "GL/GlContext.h"
#include <QOpenGLTexture>
#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

// Axis pixels a strip of the area spans.
constexpr int stripPixels = 16;

struct FillQuadVertex
{
    float x;
    float y;
    float across;   // device pixels across the intensity axis
    float along;    // device pixels along the frequency axis
};

// Rasterisers place vertices on a grid of 1/256 pixel and test the pixel
// centres against the edges in whole grid steps; the tops are found the
// same way, so that a pixel centre on or close to the curve falls on the
// side the quads' edges put it.
constexpr int64_t subpixels = 256;
constexpr int64_t halfPixel = subpixels / 2;

int64_t floorDiv(int64_t a, int64_t b)
{
    return a / b - (a % b != 0 && (a < 0) != (b < 0) ? 1 : 0);
}

// The clip coordinate as the viewport transform places it, on the grid.
int64_t toGrid(float clip, int extent)
{
    const float half = 0.5f * static_cast<float>(extent);
    return static_cast<int64_t>(std::lrint((clip * half + half) * static_cast<float>(subpixels)));
}

// Of the pixel centres across the axis (grid units 256 j + 128, j >= 0),
// how many lie below the line from (ua, va) to (ub, vb) at the grid place
// u along the axis (ua != ub); a centre on the line does not.
int64_t centresBelow(int64_t ua, int64_t va, int64_t ub, int64_t vb, int64_t u)
{
    int64_t d = ub - ua;
    int64_t n = va * d + (vb - va) * (u - ua);
    if (d < 0) {
        d = -d;
        n = -n;
    }
    // The line lies at n / d; centre j is below it when 256 j + 128 < n / d.
    const int64_t room = n - halfPixel * d;
    const int64_t step = subpixels * d;
    if (room < 0)
        return 0;
    // Centres 0 .. room / step - 1 lie below, and the next one too unless
    // it lies on the line.
    return room / step + (room % step == 0 ? 0 : 1);
}

} // namespace

SpectrumFillTexture::SpectrumFillTexture() = default;

SpectrumFillTexture::~SpectrumFillTexture()
{
    buffers.destroy();
}

void SpectrumFillTexture::initialize()
{
    buffers.create();
    if (loadBatchProgram(&program, ":/res/spectrum_fill_vshader.glsl", ":/res/spectrum_fill_fshader.glsl")) {
        positionLocation = program.attributeLocation("a_position");
        pixelLocation = program.attributeLocation("a_pixel");
        program.release();
    }
    buffers.setLayout(sizeof(FillQuadVertex),
                      {{positionLocation, 2, GL_FLOAT, false, 0}, {pixelLocation, 2, GL_FLOAT, false, 8}});
}

void SpectrumFillTexture::setGradient(const QImage& image)
{
    gradient.reset();
    auto made = std::make_unique<QOpenGLTexture>(image, QOpenGLTexture::GenerateMipMaps);
    made->setMinificationFilter(QOpenGLTexture::Linear);
    made->setMagnificationFilter(QOpenGLTexture::Linear);
    made->setWrapMode(QOpenGLTexture::ClampToEdge);
    gradient = std::move(made);
}

void SpectrumFillTexture::fillTops(const std::vector<float>& intensity, const std::vector<float>& position,
                                   int axisPixels, int intensityPixels, std::vector<float>& out)
{
    out.assign(static_cast<size_t>(std::max(axisPixels, 0)), 0.0f);
    const size_t count = std::min(intensity.size(), position.size());
    if (count < 2 || axisPixels <= 0 || intensityPixels <= 0)
        return;
    // Far enough past the view that no rounding reaches into it, near
    // enough that the products stay well within 64 bits.
    const float limit = 64.0f;
    const auto clamped = [limit](float clip) {
        return std::isfinite(clip) ? std::clamp(clip, -limit, limit) : (clip > 0.0f ? limit : -limit);
    };
    const int64_t low = toGrid(-1.0f, intensityPixels);
    int64_t ua = toGrid(clamped(position[0]), axisPixels);
    int64_t va = low;
    for (size_t i = 1; i < count; ++i) {
        const int64_t ub = toGrid(clamped(position[i]), axisPixels);
        const int64_t vb = toGrid(clamped(intensity[i]), intensityPixels);
        if (ub != ua) {
            // Every pixel whose centre lies on the stretch, its ends
            // included: which of the ends the area covers is the quad's
            // edges' business.
            const int64_t first = std::max<int64_t>(0, -floorDiv(halfPixel - std::min(ua, ub), subpixels));
            const int64_t last = std::min<int64_t>(axisPixels - 1, floorDiv(std::max(ua, ub) - halfPixel, subpixels));
            for (int64_t k = first; k <= last; ++k) {
                const int64_t n = centresBelow(ua, va - low, ub, vb - low, k * subpixels + halfPixel);
                float& top = out[static_cast<size_t>(k)];
                top = std::max(top, static_cast<float>(std::min<int64_t>(n, intensityPixels)));
            }
        }
        ua = ub;
        va = std::max(vb, low);
    }
}

bool SpectrumFillTexture::ensureTexture(int rows)
{
    if (texture && textureRows >= rows)
        return true;
    texture.reset();
    textureRows = 0;
    texture = makeFloatDataTexture(QOpenGLTexture::R32F, QOpenGLTexture::Red, rowTexels, rows);
    if (!texture)
        return false;
    textureRows = rows;
    return true;
}

bool SpectrumFillTexture::draw(const std::vector<float>& intensity, const std::vector<float>& position,
                               bool axisVertical, int width, int height, const SpectrumFillColoring& coloring)
{
    if (!isUsable() || (coloring.gradient && !gradient))
        return false;
    const int axisPixels = axisVertical ? height : width;
    const int intensityPixels = axisVertical ? width : height;
    const size_t count = std::min(intensity.size(), position.size());
    if (count < 2 || axisPixels <= 0 || intensityPixels <= 0)
        return true;
    const int rows = (axisPixels + rowTexels - 1) / rowTexels;
    if (!ensureTexture(rows))
        return false;
    fillTops(intensity, position, axisPixels, intensityPixels, tops);
    const float reach = *std::max_element(tops.begin(), tops.end());
    if (!(reach > 0.0f))
        return true;
    // Whole rows go up; the padding past the axis's end is never sampled.
    tops.resize(static_cast<size_t>(rows) * rowTexels, 0.0f);
    texture->setData(0, 0, 0, rowTexels, rows, 1, QOpenGLTexture::Red, QOpenGLTexture::Float32, tops.data());

    // Along the axis from the first point to the last (the quads' outer
    // edges), in strips each as far across as the highest reach over it:
    // one quad as high as the highest peak would shade the whole view.
    const auto [low, high] = std::minmax_element(position.begin(), position.begin() + static_cast<long>(count));
    const float p0 = *low;
    const float p1 = *high;
    const float a0 = (p0 + 1.0f) * 0.5f * static_cast<float>(axisPixels);
    const float a1 = (p1 + 1.0f) * 0.5f * static_cast<float>(axisPixels);
    const auto corner = [axisVertical](float i, float p, float across, float along) {
        return axisVertical ? FillQuadVertex{i, p, across, along} : FillQuadVertex{p, i, across, along};
    };
    const auto clipOf = [](float pixels, int extent) { return pixels * 2.0f / static_cast<float>(extent) - 1.0f; };
    std::vector<FillQuadVertex> quad;
    const float extent = static_cast<float>(axisPixels);
    const int firstStrip = static_cast<int>(std::clamp(a0, 0.0f, extent)) / stripPixels;
    const int lastStrip = a1 < 0.0f ? -1 : std::min(axisPixels - 1, static_cast<int>(std::min(a1, extent))) / stripPixels;
    for (int strip = firstStrip; strip <= lastStrip; ++strip) {
        const int k0 = strip * stripPixels;
        const int k1 = std::min(k0 + stripPixels, axisPixels);
        const float stripReach = *std::max_element(tops.begin() + k0, tops.begin() + k1);
        if (!(stripReach > 0.0f))
            continue;
        // The strips meet on pixel edges; the ends are the points' own.
        const bool atStart = static_cast<float>(k0) <= a0;
        const bool atEnd = static_cast<float>(k1) >= a1;
        const float s0 = atStart ? a0 : static_cast<float>(k0);
        const float s1 = atEnd ? a1 : static_cast<float>(k1);
        const float q0 = atStart ? p0 : clipOf(s0, axisPixels);
        const float q1 = atEnd ? p1 : clipOf(s1, axisPixels);
        const float c1 = std::min(static_cast<float>(intensityPixels), stripReach + 1.0f);
        const float i1 = clipOf(c1, intensityPixels);
        quad.insert(quad.end(), {corner(-1.0f, q0, 0.0f, s0), corner(i1, q0, c1, s0), corner(i1, q1, c1, s1),
                                 corner(-1.0f, q1, 0.0f, s1)});
    }
    const int quads = static_cast<int>(quad.size() / 4);
    if (static_cast<int>(indices.size()) < 6 * quads)
        buildQuadIndexArray(indices, quads, {0, 1, 2, 0, 2, 3});

    buffers.bind();
    buffers.uploadVertices(quad);
    buffers.uploadIndices(indices);
    program.bind();
    program.setUniformValue("u_tops", 0);
    program.setUniformValue("u_textureSize", static_cast<float>(rowTexels), static_cast<float>(textureRows));
    program.setUniformValue("u_color", coloring.color);
    program.setUniformValue("u_gradient", coloring.gradient);
    program.setUniformValue("u_intensityAlongX", coloring.intensityAlongX);
    program.setUniformValue("colorTexture", 1);
    program.setUniformValue("windowOffset", coloring.windowOffset);
    program.setUniformValue("windowWidth", coloring.windowWidth);
    bindTextureOnUnit(texture.get(), 0, true);
    if (coloring.gradient)
        bindTextureOnUnit(gradient.get(), 1, true);
    buffers.drawTriangles(6 * quads);
    if (coloring.gradient)
        bindTextureOnUnit(gradient.get(), 1, false);
    bindTextureOnUnit(texture.get(), 0, false);
    program.release();
    buffers.release();
    return true;
}
