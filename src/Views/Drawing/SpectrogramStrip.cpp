/*
 * Turns frequency-bin positions into a strip of textured quads in two stages: buildPoints refills
 * the shared point list, then buildVertices doubles and indexes it. buildVertices has to follow
 * each buildPoints, since the vertex and index arrays don't track the points by themselves.
 */
#include "Drawing/SpectrogramStrip.h"
#include <algorithm>

void SpectrogramStrip::buildPoints(const std::vector<float>& values, int count, double binCount, double maxValue)
{
    points.clear();
    const int n = static_cast<int>(values.size());
    const double lastValue = n > 0 ? values.back() : 0.0;
    const float lastY = n < 2 ? 1.0f : static_cast<float>(std::min(1.0, lastValue / maxValue) * 2.0 - 1.0);
    auto binPoint = [&](int i) {
        return QVector2D(static_cast<float>((i + 0.5) / binCount),
                         static_cast<float>(values[i] / maxValue * 2.0 - 1.0));
    };

    if (count == 0) {
        points.emplace_back(0.0f, -1.0f);
        points.emplace_back(1.0f, lastY);
        return;
    }
    if (count < 0) {
        for (int i = 0; i < n; ++i)
            points.push_back(binPoint(i));
        // Values 10, 30, 50 with maxValue 100 and binCount 4 give (0.125, -0.8), (0.375, -0.4),
        // (0.625, 0); here the first y becomes -1 and the last stays 0.
        if (n >= 2) {
            points.front().setY(-1.0f);
            points.back().setY(lastY);
        }
        return;
    }
    const int used = std::min(count, n);
    for (int i = 0; i < used; ++i)
        points.push_back(binPoint(i));
    if (!points.empty())
        points.front().setY(-1.0f);
    points.emplace_back(static_cast<float>(count / binCount),
                        static_cast<float>((std::min(maxValue, lastValue) - binCount + count) / maxValue * 2.0 - 1.0));
    points.emplace_back(1.0f, lastY);
}

void SpectrogramStrip::buildVertices()
{
    const size_t n = points.size();
    // Must come before the reserve below, where n = 0 would make the unsigned 6 * n - 6 wrap to a
    // huge size.
    if (n == 0)
        return;
    vertices.resize(2 * n);
    for (size_t i = 0; i < n; ++i)
        vertices[2 * i] = vertices[2 * i + 1] = points[i];
    indices.clear();
    indices.reserve(6 * n - 6);
    for (size_t i = 0; i + 1 < n; ++i) {
        // Vertex numbers have to fit 16 bits, which limits n to 32768 points.
        const auto b = static_cast<uint16_t>(2 * i);
        for (int k : {0, 3, 1, 0, 2, 3})
            indices.push_back(static_cast<uint16_t>(b + k));
    }
}
