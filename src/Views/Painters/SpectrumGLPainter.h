#pragma once
#include "Analysis/SpectrumModel.h"
#include "Drawing/SlidersForeground.h"
#include "Drawing/SpectrumBackground.h"
#include "GL/LineNormalSink.h"
#include "GL/LineSink.h"
#include "GL/PolygonSink.h"
#include "Painters/FreqViewGLPainterBase.h"
#include "Painters/SpectrumFillTexture.h"
#include <QMatrix4x4>
#include <cstdint>
#include <memory>
#include <vector>

class DeviceContextQt;
class FileSession;
class GLPainterParent;

// Draws a spectrum view: the session's current spectrum as a filled area
// and as a curve (the option spectrumType2: 0 the curve, 1 or 3 the fill,
// anything else both; fill modes 1 and 2 in one colour, the others coloured
// by intensity), the long-term average spectra of the engine's LTAS jobs,
// the tempered grid, the view's cursors with their readouts and the pitch
// line, the overtone sliders and the filter bands.
//
// Positions: a spectrum point is (intensity, frequency) in clip units, the
// intensity -1 at top - range and +1 at top (dB; 0 and the normalised range
// when the spectrum is normalised, else the frequency view's intensity
// range), the frequency at its display position along the axis. With the
// spectrum model's axis vertical they are screen x and y; otherwise the
// matrix mirrors and turns them so that frequency runs to the right and
// intensity upwards.
//
// GUI thread; paint needs the view's GL context current, so does the
// destructor. The parent, session and device context are not owned and
// outlive the painter.
class SpectrumGLPainter : public FreqViewGLPainterBase
{
public:
    SpectrumGLPainter(GLPainterParent* parent, FileSession* session, DeviceContextQt* dc);
    ~SpectrumGLPainter() override;
    SpectrumGLPainter(const SpectrumGLPainter&) = delete;
    SpectrumGLPainter& operator=(const SpectrumGLPainter&) = delete;

    // The sizes are logical pixels; the textured fill's extent goes in
    // device pixels, the unit of the fragments it colours.
    void resize(int width, int height, double devicePixelRatio) override;
    // Always false: the spectrum is drawn from the model's newest result.
    bool paint() override;
    bool isSpectrumPainter() const override { return true; }
    // Line colour and widths; the fill and the grid take their colours at
    // the next frame.
    void applyColors() override;
    bool isVertical() const override { return vertical; }

    // The fill sink in use (null before the first frame).
    const PolygonSink* getFillSink() const { return fill.get(); }
    // True when the fill is drawn as one textured quad (its shader linked),
    // false when it falls back to the fill sink's quads.
    bool drawsFillTexture() const { return fillTexture.isUsable(); }

private:
    void initializeGL();
    void ensureFillSink();
    // The matrix from spectrum positions to clip coordinates.
    QMatrix4x4 spectrumMatrix(bool axisVertical) const;
    float intensityOf(float db) const;
    // Fills points with one (intensity, position) pair per display position
    // of values; false when there are fewer than two.
    bool buildPoints(const std::vector<float>& values, bool axisVertical);
    void drawFill(bool axisVertical);
    // The fill through the fill texture; false when it cannot draw.
    bool drawFillTexture(bool axisVertical);
    void drawCurve(uint32_t color, float widthPixels, bool axisVertical);
    void drawAverages(bool axisVertical);
    void drawLines(float pitchHz);

    GLPainterParent* parent;
    FileSession* session;
    DeviceContextQt* deviceContext;
    SpectrumModel* spectrumModel;
    bool glReady = false;
    bool fillSinkValid = false;
    bool vertical;
    float xScale = 100.0f;
    float yScale = 100.0f;
    int viewWidth = 0;
    int viewHeight = 0;
    double pixelRatio = 1.0;
    uint32_t lineColor = 0;
    float lineWidth = 1.0f;
    // The average spectra are drawn in their jobs' colours at this width.
    float averageWidth = 1.0f;
    std::unique_ptr<PolygonSink> fill;
    SpectrumFillTexture fillTexture;
    LineNormalSink curve;
    LineSink lines;
    SpectrumBackground temperedGrid;
    SlidersForeground sliderOverlay;
    LineSink filterLines;

    // The intensity range of the frame being drawn.
    double intensityTop = 0.0;
    double intensityRange = 1.0;
    // (intensity, position) per display position of the curve being drawn.
    std::vector<float> pointIntensity;
    std::vector<float> pointPosition;
    // An average spectrum placed on this view's display positions.
    SpectrumSlot averageScratch;
};
