#pragma once
#include "GL/PolygonSink.h"
#include <vector>

class LinLogConverter;
namespace Options
{
class QuillonOptions;
}

// The tempered grid of a frequency view: a band one device pixel thick at
// every note of the equal-tempered scale on a logarithmic axis, or every
// 1000 Hz on a linear one, filled in palette colour 16 ("TemperedLine").
// The quads are rebuilt only when the axis's frequency range, scale type or
// orientation changed, or after a resize; otherwise the last batch is drawn
// again.
//
// Owned by a frequency-view painter and drawn through its DrawingContext,
// which issues the draw call (and chooses the blending). GUI thread, with the
// painter's GL context current from initialize on.
class SpectrumBackground
{
public:
    // How the owner draws the bound batch.
    class DrawingContext
    {
    public:
        virtual ~DrawingContext() = default;
        // Indexed triangles of the bound batch; nothing for a count of 0 or
        // less.
        virtual void drawTriangles(int indexCount) = 0;
    };

    // Takes its colour at once (updateColors).
    explicit SpectrumBackground(Options::QuillonOptions& options);

    // The sink's GL set-up.
    void initialize();
    // The painter's viewport in logical pixels and its device pixel ratio;
    // forces the next draw to rebuild.
    void setViewportSize(int width, int height, double pixelRatio);
    // The band colour (palette entry 16).
    void updateColors(Options::QuillonOptions& options);

    // Draws the grid of axis unless the application's options
    // (Options::QuillonOptions::getCurrent) have drawTempered off and force
    // is not set; then nothing is bound or drawn.
    void draw(const LinLogConverter& axis, DrawingContext& target, bool force);
    // Builds the quads of axis into the bound sink and uploads them; returns
    // the vertex count.
    int rebuild(const LinLogConverter& axis);

    // The bands' device-pixel positions along the axis, counted from its
    // first pixel (the bottom of a vertical axis, the left of a horizontal
    // one), lowest first.
    std::vector<int> bandPixels(const LinLogConverter& axis) const;

    const MonochromePolygonSink& getSink() const { return sink; }
    // Rebuilds so far (tests watch the caching).
    int getBuildCount() const { return buildCount; }

private:
    double lastLow = -1.0;
    double lastHigh = -1.0;
    int lastScaleType = 0;
    int lastOrientation = 1;
    MonochromePolygonSink sink{16};
    double xScale = 0.0;
    double yScale = 0.0;
    double pixelRatio = 1.0;
    int buildCount = 0;
};
