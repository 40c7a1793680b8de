/*
 * Paints a spectrum as a filled area, a curve or both, with the tempered grid beneath and the
 * averages, cursors, sliders and filter bands above. Each paint takes the newest slot from the
 * spectrum model, resamples it to the view's positions and turns it into clip-space points in
 * pointIntensity and pointPosition, which the fill and curve steps read. Averages reuse those same
 * two arrays, so they come after the main spectrum is drawn. GL objects are made in the first
 * paint, and colour changes only mark the fill as stale until the next one.
 */
#include "Painters/SpectrumGLPainter.h"
#include "Analysis/FreqViewModelInput.h"
#include "Analysis/LTASManager.h"
#include "Drawing/DeviceContextQt.h"
#include "Engine/AppEngine.h"
#include "Options/QuillonOptions.h"
#include "Painters/GLPainterParent.h"
#include "Sessions/FileSession.h"
#include "Settings/ColorTable.h"
#include "Tones/SliderData.h"
#include <algorithm>
#include <cmath>

namespace {

// Or-ed into a table or job colour to force full opacity: 0x00336699 becomes 0xFF336699.
constexpr uint32_t spectrumOpaqueAlpha = 0xFF000000u;

int devicePixels(int logical, double ratio)
{
    // The cast drops the fraction: 101 logical pixels at a ratio of 1.25 are 126.25 and give 126.
    return static_cast<int>(logical * ratio);
}

} // namespace

SpectrumGLPainter::SpectrumGLPainter(GLPainterParent* parent, FileSession* session, DeviceContextQt* dc)
    : parent(parent),
      session(session),
      deviceContext(dc),
      spectrumModel(session->getSpectrumModel()),
      vertical(dc->vertical),
      temperedGrid(*session->getOptions()),
      sliderOverlay(dc->secondaryIndex, dc->inverted)
{
    // Has the view paint the handle glyphs now, so that initializeSliderOverlay finds an image to
    // use as pattern in the first paint.
    parent->renderSliderHandles(true);
}

SpectrumGLPainter::~SpectrumGLPainter() = default;

void SpectrumGLPainter::resize(int width, int height, double devicePixelRatio)
{
    // Clip units per logical pixel, since clip space is 2 wide: a width of 200 gives 0.01. An
    // empty view gives 0 instead of dividing by zero.
    xScale = width > 0 ? 2.0f / static_cast<float>(width) : 0.0f;
    yScale = height > 0 ? 2.0f / static_cast<float>(height) : 0.0f;
    lines.setViewportSize(width, height);
    filterLines.setViewportSize(width, height);
    curve.setViewportSize(width, height);
    // Before the first paint there is no fill sink yet; ensureFillSink gives a new one its extent
    // from the sizes remembered below.
    if (fill)
        fill->setWindowExtent(devicePixels(width, devicePixelRatio), devicePixels(height, devicePixelRatio));
    temperedGrid.setViewportSize(width, height, devicePixelRatio);
    sliderOverlay.setViewportSize(width, height);
    viewWidth = width;
    viewHeight = height;
    pixelRatio = devicePixelRatio;
}

void SpectrumGLPainter::applyColors()
{
    lineColor = ColorTable::getColor(ColorTable::SpectrumLine) | spectrumOpaqueAlpha;
    lineWidth = ColorTable::getWidth(ColorTable::SpectrumLine);
    averageWidth = ColorTable::getWidth(ColorTable::AverageSpectrumLine);
    // The sink is not touched here, because updating it may need the GL context. The next paint
    // runs ensureFillSink, which also checks the sink against the current display mode.
    fillSinkValid = false;
}

void SpectrumGLPainter::initializeGL()
{
    // Also marks the fill as stale, so the first paint is certain to create the sink before
    // drawFill dereferences it.
    applyColors();
    lines.initialize();
    filterLines.initialize();
    curve.initialize();
    temperedGrid.initialize();
    fillTexture.initialize();
    initializeSliderOverlay(sliderOverlay, *parent);
    glReady = true;
}

void SpectrumGLPainter::ensureFillSink()
{
    Options::QuillonOptions& options = *session->getOptions();
    const int mode = options.getDisplayType().spectrumType2;
    // A sink that can handle the mode is kept and only recoloured. Otherwise modes 1 and 2 get a
    // single-colour sink and the others a textured one.
    if (!fill || !fill->supportsMode(mode)) {
        fill.reset();
        if (mode == 1 || mode == 2)
            fill = std::make_unique<MonochromePolygonSinkWithOrientation>(ColorTable::SpectrumFill, vertical);
        else
            fill = std::make_unique<TexturedPolygonSink>(vertical);
        fill->initialize();
        fill->setWindowExtent(devicePixels(viewWidth, pixelRatio), devicePixels(viewHeight, pixelRatio));
    }
    fill->updateColors(options);
    // The texture path has its own copy of the gradient, which has to be renewed together with the
    // sink's so that both ways of filling show the same colours.
    if (mode != 1 && mode != 2 && fillTexture.isUsable())
        fillTexture.setGradient(TexturedPolygonSink::gradientImage(options.getColorGradient()));
    temperedGrid.updateColors(options);
    fillSinkValid = true;
}

bool SpectrumGLPainter::paint()
{
    if (!glReady)
        initializeGL();
    if (!fillSinkValid)
        ensureFillSink();

    Options::QuillonOptions& options = *session->getOptions();
    const Options::AnalyzerDisplayType& display = options.getDisplayType();
    if (options.drawTempered) {
        GridDrawTarget plain(false);
        // Drawn first and without blending against the frame, so the spectrum covers the grid.
        temperedGrid.draw(session->getLinLogConverter(1), plain, true);
    }

    // Sets the scale intensityOf uses, so it must come before any buildPoints call, those for the
    // averages included. Normalized spectra have their top at 0 and take only the range from the
    // options.
    if (display.getNormalizeSpectrum()) {
        intensityTop = 0.0;
        intensityRange = options.analyzerData.normalizedSpectrumRange;
    } else {
        const FreqViewModelInput* input = session->getFreqViewModelInput();
        intensityTop = input->intensityTop;
        intensityRange = input->intensityRange;
    }

    SpectrumSlot& spectrum = spectrumModel->takeFront();
    const bool axisVertical = spectrumModel->getResampler().getAxis().vertical;
    if (display.displaySpectrum && spectrum.values.size() >= 2) {
        const int mode = display.spectrumType2;
        // Mode 0 draws the curve alone, modes 1 and 3 the fill alone, and mode 2 or any other
        // value both, the curve on top of the fill.
        const bool withCurve = mode != 1 && mode != 3;
        const bool withFill = mode != 0;
        spectrum.resample(spectrumModel->getResampler());
        if (spectrum.resampledValid && buildPoints(spectrum.resampled, axisVertical)) {
            if (withFill)
                drawFill(axisVertical);
            if (withCurve)
                drawCurve(lineColor, lineWidth, axisVertical);
        }
    }
    // Zero stands for no pitch: addCursors draws the pitch band only for a value above it.
    const float pitchHz =
        display.isPitchOnSpectrum() && spectrum.pitch > 0.0 ? static_cast<float>(spectrum.pitch) : 0.0f;
    if (display.displayAverageSpectrum)
        drawAverages(axisVertical);
    drawLines(pitchHz);

    SliderData& sliders = session->getSliderData();
    // Sliders placed along time have no place in a spectrum.
    if (!sliders.temporal)
        drawSliderOverlay(*parent, *deviceContext, sliderOverlay, sliders, options, sliders.changed, vertical);
    drawFilterBands(filterLines, *deviceContext, sliders.frequencyFilter, parent->sliderHandlesVisible());
    return false;
}

float SpectrumGLPainter::intensityOf(float db) const
{
    // Maps the top of the range to 1 and its bottom to -1. With top 0 and range 100, 0 dB gives 1,
    // -50 gives 0 and -100 gives -1; values outside are not clamped. A range of 0 or less counts
    // as 1 to keep the division valid.
    const double range = intensityRange > 0.0 ? intensityRange : 1.0;
    return static_cast<float>((db - (intensityTop - range / 2.0)) * 2.0 / range);
}

QMatrix4x4 SpectrumGLPainter::spectrumMatrix(bool axisVertical) const
{
    QMatrix4x4 matrix;
    if (!axisVertical) {
        // (intensity, frequency) to (frequency, intensity): frequency to the
        // right, intensity upwards.
        matrix.scale(-1.0f, 1.0f, 1.0f);
        // Qt multiplies on the right, so a point is rotated first and mirrored second: (-1, 0.5)
        // turns into (-0.5, -1) and then (0.5, -1). The net effect is a swap of the two
        // coordinates.
        matrix.rotate(90.0f, 0.0f, 0.0f, 1.0f);
    }
    return matrix;
}

bool SpectrumGLPainter::buildPoints(const std::vector<float>& values, bool axisVertical)
{
    const std::vector<float>& positions = spectrumModel->getResampler().getPositions();
    // Values and positions may differ in length; only the pairs are used, and fewer than two span
    // no stretch.
    const size_t count = std::min(values.size(), positions.size());
    if (count < 2)
        return false;
    const float scale = axisVertical ? yScale : xScale;
    pointIntensity.resize(count);
    pointPosition.resize(count);
    for (size_t i = 0; i < count; ++i) {
        pointIntensity[i] = intensityOf(values[i]);
        // Position 0 lands on -1 and the view's full extent on 1: at 200 pixels, position 150
        // gives 0.5.
        pointPosition[i] = positions[i] * scale - 1.0f;
    }
    return true;
}

bool SpectrumGLPainter::drawFillTexture(bool axisVertical)
{
    if (!fillTexture.isUsable())
        return false;
    SpectrumFillColoring coloring;
    const QPoint origin = parent->viewportOrigin();
    coloring.intensityAlongX = axisVertical;
    coloring.windowOffset = static_cast<float>(axisVertical ? origin.x() : origin.y());
    // The kind of sink made by ensureFillSink decides the colouring, so both fill paths agree. A
    // single colour needs no window width; the gradient is spread over the view's device pixels
    // along the intensity axis.
    if (const auto* plain = dynamic_cast<const MonochromePolygonSink*>(fill.get())) {
        coloring.color = plain->getColor();
    } else {
        coloring.gradient = true;
        coloring.windowWidth = static_cast<float>(devicePixels(axisVertical ? viewWidth : viewHeight, pixelRatio));
    }
    return fillTexture.draw(pointIntensity, pointPosition, axisVertical, devicePixels(viewWidth, pixelRatio),
                            devicePixels(viewHeight, pixelRatio), coloring);
}

void SpectrumGLPainter::drawFill(bool axisVertical)
{
    // The texture path reports false when it could not draw, and the polygons below then fill the
    // same area.
    if (drawFillTexture(axisVertical))
        return;
    PolygonSink& sink = *fill;
    // The sink was built with the device context's orientation, while the points follow the axis
    // of the model's resampler.
    sink.setOrientation(axisVertical);
    const QPoint origin = parent->viewportOrigin();
    sink.setWindowOffset(static_cast<float>(axisVertical ? origin.x() : origin.y()));
    sink.bindForDrawing(true);
    sink.setUniforms();
    // Down to the lowest intensity under every point; the area starts on
    // the low edge at the first position.
    sink.addVertex(-1.0f, pointPosition[0]);
    // The same vertex twice, as top and bottom of the first pair, so the loop can treat every
    // point alike. The first point's own intensity is not used.
    sink.addVertex(-1.0f, pointPosition[0]);
    std::vector<uint16_t>& indices = sink.getIndices();
    for (size_t i = 1; i < pointPosition.size(); ++i) {
        const int n = sink.getVertexCount();
        sink.addVertex(pointIntensity[i], pointPosition[i]);
        sink.addVertex(-1.0f, pointPosition[i]);
        // Two triangles join the previous pair to the new one. For i = 1, n is 2: (2, 1, 0) is new
        // top, old bottom, old top, and (2, 3, 1) is new top, new bottom, old bottom.
        for (const int index : {n, n - 1, n - 2, n, n + 1, n - 1})
            indices.push_back(static_cast<uint16_t>(index));
    }
    sink.uploadVertices();
    const int count = sink.uploadIndices();
    sink.setMvpMatrix(spectrumMatrix(axisVertical));
    sink.draw(count);
    sink.releaseAfterDrawing();
}

void SpectrumGLPainter::drawCurve(uint32_t color, float widthPixels, bool axisVertical)
{
    // Turned a quarter by the matrix when the axis is horizontal.
    curve.setWidthOverHeight(axisVertical);
    curve.bindForDrawing(true);
    // The width is converted with the intensity axis's scale: 2 pixels in a view 200 pixels across
    // that axis are 0.02 clip units.
    LineNormalSinkWriter writer(&curve, color, widthPixels * (axisVertical ? xScale : yScale));
    // Starts on the low edge, as the fill does, so the curve follows the outline of the filled
    // area.
    writer.moveTo(-1.0f, pointPosition[0]);
    for (size_t i = 1; i < pointPosition.size(); ++i)
        writer.lineTo(pointIntensity[i], pointPosition[i]);
    curve.setMvpMatrix(spectrumMatrix(axisVertical));
    curve.draw(writer.upload());
    curve.releaseAfterDrawing();
}

void SpectrumGLPainter::drawAverages(bool axisVertical)
{
    AppEngine* engine = AppEngine::getCurrent();
    LTASManager* manager = engine ? engine->getLTASManager() : nullptr;
    if (!manager)
        return;
    for (const LtasJobInfo& job : manager->getCollectedResults()) {
        // Results that are out of date or not there yet are skipped, as are those below that
        // belong to another session, unless the job is independent of sessions.
        if (job.dirty || !job.result)
            continue;
        if (!job.isSessionIndependent() && job.ownerId != session->getId())
            continue;
        // A job's spectrum serves every view that shows it, each on its own
        // positions: it is placed on this view's in a copy.
        const SpectrumSlot& average = job.result->model.readerSlot();
        if (average.values.size() < 2)
            continue;
        averageScratch.values = average.values;
        // Clears the flag left by the preceding job, so the check below cannot pass on that job's
        // resampled values.
        averageScratch.resampledValid = 0;
        averageScratch.resample(spectrumModel->getResampler());
        if (averageScratch.resampledValid && buildPoints(averageScratch.resampled, axisVertical))
            drawCurve(job.colour | spectrumOpaqueAlpha, averageWidth, axisVertical);
    }
}

void SpectrumGLPainter::drawLines(float pitchHz)
{
    lines.bindForDrawing(true);
    LineSinkBinding binding(&lines);
    LineSinkColumnWriter writer(&lines, lineColor);
    // The view appends the cursors and queues the readout texts; the upload has to follow, since
    // it is what hands over the finished batch.
    parent->addCursors(writer, pitchHz, true);
    lines.draw(writer.upload());
}
