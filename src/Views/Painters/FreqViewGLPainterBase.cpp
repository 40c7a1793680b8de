/*
 * Draws the parts of a frame that frequency views share: indexed triangles with or without
 * blending, the slider overlay and the filter bands. Sliders and bands are first collected as
 * geometry in a LineSink, which the view or the filter reaches through a pointer set on the device
 * context for that step only; the sink is then uploaded and drawn. The static helpers hold no
 * state, so whatever lasts between frames lives in the overlay and slider set passed in.
 */
#include "Painters/FreqViewGLPainterBase.h"
#include "Analysis/FreqViewModelInput.h"
#include "Analysis/FrequencyFilterData.h"
#include "Drawing/DeviceContextQt.h"
#include "Drawing/FilterDrawContextGL.h"
#include "GL/GlContext.h"
#include "GL/LineSink.h"
#include "Options/QuillonOptions.h"
#include "Painters/GLPainterParent.h"
#include "Tones/SliderData.h"
#include <QOpenGLFunctions>

void drawBoundTriangles(int count)
{
    QOpenGLFunctions* gl = currentGLFunctions();
    if (count <= 0 || !gl)
        return;
    // The null pointer means offset 0 in the bound element buffer, so the buffers and the program
    // must be bound before this call. With 16-bit indices one batch can address at most 65536
    // vertices.
    gl->glDrawElements(GL_TRIANGLES, count, GL_UNSIGNED_SHORT, nullptr);
}

void drawBoundTrianglesBlended(int count, unsigned int sourceFactor, unsigned int destinationFactor)
{
    QOpenGLFunctions* gl = currentGLFunctions();
    if (count <= 0 || !gl)
        return;
    gl->glEnable(GL_BLEND);
    gl->glBlendFunc(sourceFactor, destinationFactor);
    gl->glDrawElements(GL_TRIANGLES, count, GL_UNSIGNED_SHORT, nullptr);
    // Blending is switched off, not restored: a caller that had it on must enable it again. The
    // blend factors stay as set above.
    gl->glDisable(GL_BLEND);
}

void GridDrawTarget::drawTriangles(int indexCount)
{
    // Where the frame's alpha is 1 the grid's factor is 0 and nothing is added; at alpha 0.25
    // three quarters of the grid's colour is added to what is there.
    if (behind)
        drawBoundTrianglesBlended(indexCount, GL_ONE_MINUS_DST_ALPHA, GL_ONE);
    else
        drawBoundTriangles(indexCount);
}

void SliderDrawTarget::drawTriangles(int indexCount)
{
    if (transparent)
        drawBoundTrianglesBlended(indexCount, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    else
        drawBoundTriangles(indexCount);
}

void SliderDrawTarget::drawBlended(int indexCount)
{
    drawBoundTrianglesBlended(indexCount, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

void FreqViewGLPainterBase::initializeSliderOverlay(SlidersForeground& overlay, GLPainterParent& parent)
{
    overlay.initialize();
    const QImage& handles = parent.getSliderHandleImage();
    if (!handles.isNull())
        overlay.setPatternImage(handles);
}

void FreqViewGLPainterBase::drawSliderOverlay(GLPainterParent& parent, DeviceContextQt& dc,
                                              SlidersForeground& overlay, const SliderData& sliders,
                                              const Options::QuillonOptions& options, bool rebuild,
                                              bool verticalLines)
{
    LineSink& lines = overlay.getLines();
    if (rebuild) {
        // Emptied only on a rebuild; other frames skip this block and draw what the last layout
        // left in the batch.
        lines.clear();
        dc.batch = &lines;
        const bool shown = parent.renderSliderLabels(true);
        if (shown) {
            const QImage& labels = parent.getSliderLabelImage();
            if (!labels.isNull()) {
                // False leaves the glyph image as it is and only adds the handles to the batch
                // attached above.
                parent.renderSliderHandles(false);
                overlay.setVerticalLines(verticalLines);
                overlay.updateGlyphImage(labels, dc.clipRect);
            }
        }
        // Sliders not shown ("show sliders" off, none, temporal ones beside a
        // spectrum) lay out nothing: not the labels, edges and handles of the
        // last layout either.
        overlay.rebuild(shown ? overlayRecords(sliders, parent.getSliderLabelGlyphs())
                              : std::vector<SliderOverlayRecord>());
        // Detached again so that later painting through the device context does not land in the
        // overlay's batch.
        dc.batch = nullptr;
    }

    const bool transparent = options.drawTransparentSliders;
    // The option is a percentage of transparency, turned into opacity here: 30 gives 0.7, and with
    // the option off the overlay is fully opaque.
    overlay.setTransparency(transparent ? 1.0f - static_cast<float>(options.sliderTransparencyValue) / 100.0f
                                        : 1.0f);
    lines.bindForDrawing(false);
    {
        // The binding lives only for this block, so it has ended before the overlay draws its own
        // glyphs and pattern.
        LineSinkBinding binding(&lines);
        lines.uploadVertices();
        const int count = lines.uploadIndices();
        if (transparent)
            drawBoundTrianglesBlended(count, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        else
            drawBoundTriangles(count);
    }
    SliderDrawTarget target(transparent);
    overlay.draw(target, rebuild, parent.sliderHandlesVisible());
}

void FreqViewGLPainterBase::drawFilterBands(LineSink& sink, DeviceContextQt& dc, const FrequencyFilterData& filter,
                                            bool withDetails)
{
    if (filter.bands.empty())
        return;
    FilterDrawContextGL context(&sink);
    dc.painter = &context;
    // The detailed pass comes second so that its triangles follow the plain bands in the batch and
    // blend over them.
    filter.drawBands(dc, false);
    if (withDetails)
        filter.drawBands(dc, true);
    // The context is a local object; the pointer to it must not outlive this call.
    dc.painter = nullptr;
    sink.uploadVertices();
    drawBoundTrianglesBlended(sink.uploadIndices(), GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

bool FreqViewGLPainterBase::followVisibleRange(SliderData& sliders, const FreqViewModelInput& input)
{
    if (!sliders.temporal)
        return false;
    const int32_t hop = input.hop();
    // Columns become frames through the hop: columns 10 to 20 with a hop of 512 give frames 5120
    // to 10240, which at 0.001 seconds per frame is 5.12 to 10.24 seconds.
    const SliderData::RangeKey frames{input.visibleColumns.start * hop, input.visibleColumns.end * hop};
    const double secondsPerFrame = input.getSecondsPerFrame();
    return sliders.setVisibleRange(frames.first * secondsPerFrame, frames.second * secondsPerFrame, &frames, false);
}

std::vector<SliderOverlayRecord> FreqViewGLPainterBase::overlayRecords(const SliderData& sliders,
                                                                       const std::vector<SliderLabelRecord>& glyphs)
{
    std::vector<SliderOverlayRecord> records;
    // The end is exclusive: firstVisible 3 and endVisible 6 give records for sliders 3, 4 and 5. A
    // missing slider ends the list early.
    for (int32_t k = sliders.firstVisible; k < sliders.endVisible; ++k) {
        const Slider* slider = sliders.getSlider(k);
        if (!slider)
            break;
        SliderOverlayRecord record;
        record.positions[0] = slider->posBegin;
        record.positions[1] = slider->posEnd;
        record.flags = slider->marks;
        records.push_back(std::move(record));
    }
    if (!records.empty())
        records.front().labels[0] = glyphs;
    return records;
}
