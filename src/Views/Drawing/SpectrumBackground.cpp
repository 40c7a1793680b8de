/*
 * Draws a grid of thin quads across a frequency view and keeps the built batch between frames.
 * draw binds the sink and compares the axis with the values remembered from the last build; on a
 * difference rebuild turns the positions from bandPixels into quads and uploads them, and the
 * owner's context then issues the draw call. initialize and setViewportSize have to run before the
 * first draw, which relies on the sink's set-up and the pixel scales.
 */
#include "Drawing/SpectrumBackground.h"
#include "Analysis/FrequencyConversion.h"
#include "Analysis/LinLogConverter.h"
#include "Options/QuillonOptions.h"
#include "Util/Rounding.h"
#include <algorithm>
#include <cmath>

namespace
{
constexpr double linearStep = 1000.0;   // Hz between bands on a linear axis
}

SpectrumBackground::SpectrumBackground(Options::QuillonOptions& options)
{
    updateColors(options);
}

void SpectrumBackground::initialize()
{
    sink.initialize();
}

void SpectrumBackground::setViewportSize(int width, int height, double ratio)
{
    // An axis that starts at 0 Hz or above never matches -1, so the stored batch, built with the
    // old scales, is not drawn again.
    lastLow = -1.0;
    lastHigh = -1.0;
    pixelRatio = ratio;
    xScale = 2.0 / width;
    yScale = 2.0 / height;
}

void SpectrumBackground::updateColors(Options::QuillonOptions& options)
{
    sink.updateColors(options);
}

void SpectrumBackground::draw(const LinLogConverter& axis, DrawingContext& target, bool force)
{
    if (!Options::QuillonOptions::getCurrent().drawTempered && !force)
        return;
    // Bound ahead of the comparison because a rebuild uploads into the bound sink.
    sink.bindForDrawing(false);
    sink.setUniforms();

    const double low = axis.positionToFrequency(axis.pixelFrom);
    const double high = axis.positionToFrequency(axis.pixelTo);
    const int orientation = axis.vertical ? 1 : 0;
    if (low != lastLow || high != lastHigh || axis.scaleMode != lastScaleType || orientation != lastOrientation) {
        lastLow = low;
        lastHigh = high;
        lastScaleType = axis.scaleMode;
        lastOrientation = orientation;
        rebuild(axis);
    }
    if (sink.getIndexCount() > 0)
        target.drawTriangles(sink.getIndexCount());
    sink.releaseAfterDrawing();
}

std::vector<int> SpectrumBackground::bandPixels(const LinLogConverter& axis) const
{
    std::vector<int> pixels;
    const auto add = [&](double hz) {
        pixels.push_back(static_cast<int>(roundHalfUp(axis.frequencyToPosition(hz) * pixelRatio)));
    };
    const double low = axis.positionToFrequency(axis.pixelFrom);
    const double high = axis.positionToFrequency(axis.pixelTo);
    // The linear branch needs finite limits, as its loop would not end with an infinite high; from
    // 2300 to 5200 Hz it yields 3000, 4000 and 5000.
    if (axis.scaleMode == LinLogConverter::Logarithmic) {
        const FrequencyConverter& notes = FrequencyConverter::instance();
        const int last = notes.frequencyToNoteIndex(high, false);
        for (int note = notes.frequencyToNoteIndex(low, false); note <= last; ++note)
            add(notes.noteFrequency(note));
    } else if (std::isfinite(low) && std::isfinite(high)) {
        // Multiples of the step below the axis would only land off the view.
        for (double hz = std::max(linearStep, std::ceil(low / linearStep) * linearStep); hz <= high; hz += linearStep)
            add(hz);
    }
    return pixels;
}

int SpectrumBackground::rebuild(const LinLogConverter& axis)
{
    ++buildCount;
    std::vector<PolygonVertex>& vertices = sink.getVertices();
    vertices.clear();
    // The clip size of one device pixel.
    const float sx = static_cast<float>(xScale / pixelRatio);
    const float sy = static_cast<float>(yScale / pixelRatio);
    const std::vector<int> pixels = bandPixels(axis);
    for (int p : pixels) {
        if (axis.vertical) {
            // Clip space spans 2 units from -1: with a height of 500 and a ratio of 2, sy is
            // 0.002, so p = 250 gives a band from -0.5 to -0.498.
            const float y = p * sy - 1.0f;
            sink.addVertex(-1.0f, y);
            sink.addVertex(1.0f, y);
            sink.addVertex(-1.0f, y + sy);
            sink.addVertex(1.0f, y + sy);
        } else {
            const float x = p * sx - 1.0f;
            sink.addVertex(x, -1.0f);
            sink.addVertex(x, 1.0f);
            sink.addVertex(x + sx, -1.0f);
            sink.addVertex(x + sx, 1.0f);
        }
    }
    // The count must match the loop above, which adds four vertices per position.
    sink.buildQuadIndices(static_cast<int>(pixels.size()));
    sink.uploadIndices();
    return sink.uploadVertices();
}
