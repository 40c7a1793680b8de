#pragma once
#include <QVector2D>
#include <cstdint>
#include <vector>

// The frequency side of a spectrogram drawing: the positions of the
// frequency bins along the frequency axis become a strip of quads, two
// vertices per bin boundary, whose texture x runs across the bins. Bins of
// unequal height (logarithmic or note scales) are thus drawn with their own
// heights. The vertex shader tells a point's two vertices apart by the
// parity of their index (even: start of the time segment, odd: its end).
//
// A plain value object of the GUI thread; the owner uploads vertices and
// indices and draws triangles with 16-bit indices.
class SpectrogramStrip
{
public:
    // Points (texture x, clip position along the frequency axis) from the
    // bins' pixel positions along the axis (values) and the axis extent
    // (maxValue). The first point always sits at the bottom edge (-1); the
    // top is lastY = min(1, last value / maxValue) * 2 - 1, or 1 with fewer
    // than two values.
    // - count 0: the two points (0, -1) and (1, lastY);
    // - count < 0: one point per value, ((i + 0.5) / binCount,
    //   values[i] / maxValue * 2 - 1), bin i sampled at its centre; with at
    //   least two values the first point's position becomes -1 and the
    //   last's lastY;
    // - count > 0: one point for each of the first count values (count is
    //   cut to the values there are) as above, the first moved to -1; then
    //   (count / binCount, (min(maxValue, last value) - binCount + count) /
    //   maxValue * 2 - 1) and (1, lastY).
    void buildPoints(const std::vector<float>& values, int count, double binCount, double maxValue);
    // Each point twice in order, and for each pair of neighbouring points
    // (b = 2i) the indices b, b+3, b+1, b, b+2, b+3. Nothing with no points.
    void buildVertices();

    const std::vector<QVector2D>& getPoints() const { return points; }
    const std::vector<QVector2D>& getVertices() const { return vertices; }
    const std::vector<uint16_t>& getIndices() const { return indices; }

private:
    std::vector<QVector2D> points;
    std::vector<QVector2D> vertices;
    std::vector<uint16_t> indices;
};
