#pragma once
#include "Drawing/SlidersForeground.h"
#include "Drawing/SpectrumBackground.h"
#include <vector>

class DeviceContextQt;
class FreqViewModelInput;
class FrequencyFilterData;
class GLPainterParent;
class LineSink;
class SliderData;
namespace Options
{
class QuillonOptions;
}

// The GL painters of a frequency view: the spectrogram painter
// (FreqViewGLPainter) and the spectrum painter (SpectrumGLPainter). The
// frequency-view renderer owns one, rebuilds it when the kind
// (isSpectrumPainter) or the orientation (isVertical) it needs differs, and
// drives it from the view's paint.
//
// GUI thread. Construction needs no GL context; paint and the destructor
// need the view's context current (GL objects deleted without it leak).
class FreqViewGLPainterBase
{
public:
    virtual ~FreqViewGLPainterBase() = default;
    // The view's size in logical pixels and the window's device pixel ratio.
    virtual void resize(int width, int height, double devicePixelRatio) = 0;
    // Draws one frame into the current viewport; true when the data source
    // still held newer data after drawing (the view then paints once more).
    virtual bool paint() = 0;
    virtual bool isSpectrumPainter() const = 0;
    // Reloads the colours from the current colour table.
    virtual void applyColors() = 0;
    // The frequency-axis orientation the painter was built for.
    virtual bool isVertical() const = 0;

protected:
    // The steps both painters share, in the order they run in a frame.

    // GL set-up of the slider overlay, with the view's handle glyphs as its
    // pattern (when the view has painted them).
    static void initializeSliderOverlay(SlidersForeground& overlay, GLPainterParent& parent);
    // One frame of the overtone sliders. With rebuild: the overlay's line
    // batch is emptied and attached to the device context, the view paints
    // the labels and, when it did, the handles into that batch; the label
    // image goes to the glyph texture (only the rows of the device
    // context's clip when the texture is kept) and the overlay is laid out.
    // Then the line batch and the glyphs are drawn, blended as the option
    // drawTransparentSliders says, and the handles' pattern when the
    // handles are visible.
    static void drawSliderOverlay(GLPainterParent& parent, DeviceContextQt& dc, SlidersForeground& overlay,
                                  const SliderData& sliders, const Options::QuillonOptions& options,
                                  bool rebuild, bool verticalLines);
    // The frequency-filter bands, when there are any: drawn through a GL
    // filter context on sink attached to the device context (the detailed
    // pass too when the slider handles are visible), then uploaded and
    // drawn blended.
    static void drawFilterBands(LineSink& sink, DeviceContextQt& dc, const FrequencyFilterData& filter,
                                bool withDetails);

    // In temporal mode the slider set follows the columns the view shows
    // (their frames and seconds); true when the visible sliders moved, so
    // that the overlay must be rebuilt. Nothing in fixed mode (false).
    static bool followVisibleRange(SliderData& sliders, const FreqViewModelInput& input);

public:
    // The overlay records of the set's visible sliders, in order: the
    // dashed lines at each slider's edges, its mark bits as the button
    // flags; the label glyphs (all of them, with the first record) as the
    // labels pass placed them.
    static std::vector<SliderOverlayRecord> overlayRecords(const SliderData& sliders,
                                                           const std::vector<SliderLabelRecord>& glyphs);
};

// glDrawElements(GL_TRIANGLES, count, GL_UNSIGNED_SHORT, 0) of the bound
// batch; nothing for a count of 0 or less. With blending: GL_BLEND on with
// the factors around the draw, off afterwards.
void drawBoundTriangles(int count);
void drawBoundTrianglesBlended(int count, unsigned int sourceFactor, unsigned int destinationFactor);

// How a painter draws the tempered grid: behind what the frame holds already
// (source factor GL_ONE_MINUS_DST_ALPHA, destination GL_ONE: the grid shows
// where the spectrogram is transparent), or plainly on top.
class GridDrawTarget : public SpectrumBackground::DrawingContext
{
public:
    explicit GridDrawTarget(bool behind) : behind(behind) {}
    void drawTriangles(int indexCount) override;

private:
    bool behind;
};

// How both painters draw the slider overlay: the glyphs blended (source
// alpha) only with transparent sliders, the pattern always blended.
class SliderDrawTarget : public SlidersForeground::DrawingContext
{
public:
    explicit SliderDrawTarget(bool transparentSliders) : transparent(transparentSliders) {}
    void drawTriangles(int indexCount) override;
    void drawBlended(int indexCount) override;

private:
    bool transparent;
};
