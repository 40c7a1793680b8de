#pragma once
#include "Drawing/SlidersForeground.h"
#include <QImage>
#include <QPoint>
#include <vector>

class LineSinkColumnWriter;

// What the GL painters of a frequency view (FreqViewGLPainter,
// SpectrumGLPainter) ask of the view that owns them. A painter draws most of
// a frame itself but leaves the cursors, the readouts, the slider labels and
// the slider handles to its view; the frequency-view renderer implements
// this interface, and tests give a fake.
//
// GUI thread, inside the painter's paint (the GL context current), except
// where said.
class GLPainterParent
{
public:
    // Paints the overtone-slider labels into the view's label image
    // (getSliderLabelImage) when sliders are shown; true when it painted.
    virtual bool renderSliderLabels(bool) = 0;
    // Appends the cursor lines to the painter's line batch through writer:
    // cross and frequency cursors, the analysis-window ticks, the playback
    // cursor when withReadouts is false, the pitch band when pitchHz > 0.
    // With withReadouts the cursor or pitch readout texts are queued too.
    // The painter uploads and draws the batch afterwards.
    virtual void addCursors(LineSinkColumnWriter& writer, float pitchHz, bool withReadouts) = 0;
    // With rebuildGlyphs first rebuilds the handle glyph image
    // (getSliderHandleImage); then, when the handles are visible, lets the
    // slider set draw them into the line batch attached to the device
    // context. True when drawn. Painters call it with true once at
    // construction (no GL context needed then).
    virtual bool renderSliderHandles(bool rebuildGlyphs) = 0;
    // Whether the slider handles are shown now.
    virtual bool sliderHandlesVisible() = 0;
    // Where the textured fills are aligned, in window device pixels counted
    // as gl_FragCoord counts them (from the GL window's bottom left): an
    // empty point, except for the spectrum view, which answers the device
    // viewport origin of its child area.
    virtual QPoint viewportOrigin() = 0;

    // The view's two slider images, read by the painters: the labels
    // renderSliderLabels paints, and the handle glyphs (the pattern texture
    // of the slider overlay). Null until first painted.
    virtual const QImage& getSliderLabelImage() const = 0;
    virtual const QImage& getSliderHandleImage() const = 0;
    // Where the last renderSliderLabels put each label in the label image
    // and the view rectangle it covers; empty before the first.
    virtual const std::vector<SliderLabelRecord>& getSliderLabelGlyphs() const = 0;

protected:
    ~GLPainterParent() = default;
};
