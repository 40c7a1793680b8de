/*
 * Keeps the drawing state of an analyser view and turns it into geometry: it maps levels and times
 * to pixels, feeds cursor lines to the GL painter's writer, and draws slider labels and handles
 * into an image. resize() leads through applyOptions(), which picks the display mode, the
 * intensity mapping and then the painter, so the orientation and the mode have to be settled
 * before the later steps. Pointer positions become a frequency and a cross-axis pixel, pass
 * through readOutAtCursor(), and from there reach the model input, the other views and the status
 * bar. The device context is shared by pointer with the painter, so the painter has to go before
 * the context is replaced.
 */
#include "FrequencyView/FrequencyViewRenderer.h"
#include "Analysis/AnalyzerDisplayMode.h"
#include "Analysis/FrequencyAnalyzer.h"
#include "Analysis/FreqViewModelInput.h"
#include "Analysis/FrequencyConversion.h"
#include "Analysis/FrequencyFilterData.h"
#include "Analysis/SpectrogramModel.h"
#include "Analysis/SpectrumModel.h"
#include "Analysis/WaveViewModelInput.h"
#include "Engine/AppEngine.h"
#include "GL/LineSink.h"
#include "Markers/FileMarker.h"
#include "Options/QuillonOptions.h"
#include "Painters/FreqViewGLPainter.h"
#include "Painters/SpectrumGLPainter.h"
#include "Platform/DpiScale.h"
#include "Sessions/FileSession.h"
#include "Settings/ColorTable.h"
#include "Settings/FontTable.h"
#include "Text/Format.h"
#include "Text/StringTable.h"
#include "Tones/SliderData.h"
#include "Util/FrameNumberFormatter.h"
#include "Util/Rounding.h"
#include "Window/MultiOpenGLMdiParentWindow.h"
#include "Window/MultiOpenGLWindow.h"
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <cmath>

namespace {

// Forces the alpha byte to 255 and leaves the colour bytes alone, for example 0x00123456 becomes
// 0xFF123456. The lines and texts drawn over the analysis use it; the three background colours
// keep the table's value.
uint32_t opaqueOverlayColor(uint32_t colour)
{
    return colour | 0xFF000000u;
}

QColor packedColor(int entry)
{
    return ColorTable::getQColor(entry);
}

} // namespace

// The device context has to exist before applyColorsAndFonts(), which writes the fonts into it. No
// painter is made here: that waits for applyOptions(), which also chooses the display mode.
FrequencyViewRenderer::FrequencyViewRenderer(FileSession* session, int frequencyAxisIndex, bool secondary)
    : FrequencyViewBase(session),
      secondary(secondary),
      frequencyAnalyzer(session->getFrequencyAnalyzer()),
      freqViewInput(session->getFreqViewModelInput()),
      waveViewInput(session->getWaveViewModelInput()),
      frequencyAxisIndex(frequencyAxisIndex),
      converter(&session->getLinLogConverter(frequencyAxisIndex))
{
    makeDeviceContext();
    session->getViewData()->addUICursorListener(this);
    applyColorsAndFonts();
}

// The painter goes first, while the device context it points to and the window whose GL context it
// needs are still there.
FrequencyViewRenderer::~FrequencyViewRenderer()
{
    setPainter(nullptr);
    session->getViewData()->removeUICursorListener(this);
}

// Builds a context bound to the current converter. Since the old one is destroyed at the end, a
// painter that still points to it must be dropped before this is called.
void FrequencyViewRenderer::makeDeviceContext()
{
    auto context = std::make_unique<FrequencyViewDeviceContext>(*converter);
    // The view index under which the sliders keep what they drew here
    // (handles, label boxes, line pixels): 0 primary, 1 secondary.
    context->secondaryIndex = secondary ? 1 : 0;
    context->filterGeometry = &session->getFilterStrengthSliderGeometry(secondary ? 1 : 0);
    // On a change of axis the fonts, the fill alpha and the spectrum flag carry over, because
    // applyColorsAndFonts() and applyOptions() are not run again for it. On the first call there
    // is nothing to copy.
    if (deviceContext) {
        context->showsSpectrum = deviceContext->showsSpectrum;
        context->fillAlpha = deviceContext->fillAlpha;
        context->font = deviceContext->font;
        context->boldFont = deviceContext->boldFont;
    }
    context->vertical = converter->vertical;
    context->setArea(width, height);
    context->changed = true;
    deviceContext = std::move(context);
}

// The session's own options win; a session without any falls back to the current global ones.
Options::QuillonOptions& FrequencyViewRenderer::options() const
{
    Options::QuillonOptions* own = session->getOptions();
    return own ? *own : Options::QuillonOptions::getCurrent();
}

double FrequencyViewRenderer::glDevicePixelRatio() const
{
    MultiOpenGLMdiParentWindow* window = sessionWindow ? sessionWindow->getGLWindow() : nullptr;
    return window ? window->devicePixelRatioF() : 1.0;
}

// A secondary view counts as a spectrum even before a display mode is set; a primary one without a
// mode does not.
bool FrequencyViewRenderer::getShowsSpectrum() const
{
    return secondary || (displayMode && displayMode->isSpectrumOnly());
}

// False as long as no display mode is set, so this is not simply the opposite of
// getShowsSpectrum(): a primary view without a mode answers false to both.
bool FrequencyViewRenderer::displayHasTimeAxis() const
{
    return displayMode && displayMode->isNotSpectrumOnly();
}

// ---------------------------------------------------------------- colours, sizes, options

void FrequencyViewRenderer::applyColorsAndFonts()
{
    FontTable::getFont(5).applyToQFont(viewFont, 1.0);
    deviceContext->font = viewFont;
    deviceContext->boldFont = viewFont;
    deviceContext->boldFont.setBold(true);
    deviceContext->changed = true;

    playbackColor = opaqueOverlayColor(ColorTable::getColor(3));
    cursorColor = opaqueOverlayColor(ColorTable::getColor(4));
    selectionColor = opaqueOverlayColor(ColorTable::getColor(5));
    pitchColor = opaqueOverlayColor(ColorTable::getColor(14));
    pitchTextColor = opaqueOverlayColor(ColorTable::getColor(15));
    pitchWidth = ColorTable::getWidth(14);
    playbackWidth = ColorTable::getWidth(3);
    backgroundColor = ColorTable::getColor(7);
    emptyBackgroundColor = ColorTable::getColor(8);
    selectedBackgroundColor = ColorTable::getColor(9);

    // The height of the letter M's outline, which is less than the font's line spacing.
    textHeight = QFontMetrics(deviceContext->font).boundingRect(QStringLiteral("M")).height();
    pitchLabel = StringTable::textOf(87, QStringLiteral("Pitch:"));
    cursorLabel = StringTable::textOf(88, QStringLiteral("Cursor:"));
    if (painter)
        painter->applyColors();
}

// The shared colours and fonts are refreshed before the subclass hook runs, so the hook can
// already build on the new ones.
void FrequencyViewRenderer::onCustomUIChanged()
{
    applyColorsAndFonts();
    onViewCustomUIChanged();
}

// The size is stored even when a side is zero, because other methods test width and height to see
// whether the view has an extent. The rest is skipped then, and the device context keeps its
// previous area.
void FrequencyViewRenderer::resize(int w, int h, double ratio)
{
    width = w;
    height = h;
    if (w == 0 || h == 0)
        return;
    pixelRatio = ratio;
    deviceContext->setArea(w, h);
    // The label image is counted in device pixels: a view of 400 x 300 at ratio 1.5 needs 600 x
    // 450. With the ratio set on the image, painting into it still uses logical coordinates.
    const QSize deviceSize(static_cast<int>(w * ratio), static_cast<int>(h * ratio));
    if (sliderLabelImage.size() != deviceSize) {
        sliderLabelImage = QImage(deviceSize, QImage::Format_RGB32);
        sliderLabelImage.fill(Qt::transparent);
        sliderLabelImage.setDevicePixelRatio(ratio);
    }
    geometryDirty = true;
    applyOptions();
}

// Safe to run again after any option change, as each value is taken afresh from the options and
// ensurePainter() keeps a painter that still fits.
void FrequencyViewRenderer::applyOptions()
{
    Options::QuillonOptions& opts = options();
    transparentSliders = opts.drawTransparentSliders;
    drawTempered = opts.drawTempered;
    drawDecibelLines = opts.drawDecibelLines;
    showTimeRangeCrosshair = opts.showTimeRangeCrosshair;
    // Percent to an alpha of 0 to 255, so 40 becomes 102. onTransparencyChanged() uses the same
    // formula and has to stay in step with it.
    deviceContext->fillAlpha = static_cast<int>(roundHalfUp(opts.sliderTransparencyValue / 100.0 * 255.0));

    // A secondary view uses display type 1 whatever the session shows. The mode comes first
    // because getShowsSpectrum() depends on it, and both the intensity mapping and the choice of
    // painter below depend on that answer and on the orientation.
    displayMode = secondary ? AnalyzerDisplayMode::fromType(1) : freqViewInput->displayMode;
    deviceContext->vertical = converter->vertical;
    deviceContext->showsSpectrum = getShowsSpectrum();
    // The filter bands' buttons and strength slider sit across the
    // frequency axis; without this layout no press could reach them.
    if (deviceContext->filterGeometry && width > 0 && height > 0)
        deviceContext->filterGeometry->updateLayout(deviceContext->vertical ? width : height, deviceContext->vertical);
    setIntensityRange(opts.analyzerData.colorMapTop, opts.analyzerData.colorMapRange);
    ensurePainter();
}

// The session's model input receives the range as given. Only this view's own pixel mapping, made
// by mapIntensity(), may replace it with the normalized range.
void FrequencyViewRenderer::setIntensityRange(double top, double range)
{
    freqViewInput->invalidate(0);
    freqViewInput->setIntensityRange(top, range);
    mapIntensity(top, range);
}

// Sets up a linear mapping anchored at the middle of the view. With a horizontal frequency axis, a
// height of 200, a top of 0 dB and a range of 100 dB, the extent is -200, the centre is -50 dB at
// pixel 100 and the scale is -2 pixels per dB; 0 dB then lands on pixel 0 and -100 dB on pixel
// 200.
void FrequencyViewRenderer::mapIntensity(double top, double range)
{
    Options::QuillonOptions& opts = options();
    if (getShowsSpectrum() && opts.getDisplayType().getNormalizeSpectrum()) {
        top = 0.0;
        range = opts.analyzerData.normalizedSpectrumRange;
    }
    const bool vertical = deviceContext->vertical;
    // The start is the quiet end: the left edge when levels run horizontally, the bottom edge when
    // they run vertically. As y grows downwards, the extent and both scales are negative in the
    // second case.
    const double from = vertical ? 0.0 : height;
    const double to = vertical ? width : 0.0;
    const double extent = to - from;
    intensityRange = range;
    centreIntensity = top - range / 2.0;
    centreIntensityPixel = (from + to) / 2.0;
    // Without an extent or a finite, non-zero range both scales become 0 instead of infinite, and
    // intensityToPixel() then puts every finite level on the middle pixel.
    const bool usable = extent != 0.0 && range != 0.0 && std::isfinite(range);
    dbPerPixel = usable ? range / extent : 0.0;
    pixelsPerDb = usable ? extent / range : 0.0;
}

// Not clamped: a level outside the range gives a pixel outside the view. With a height of 200 and
// a range from -100 to 0 dB, +10 dB gives -20.
int FrequencyViewRenderer::intensityToPixel(double db) const
{
    return static_cast<int>(roundHalfUp((db - centreIntensity) * pixelsPerDb + centreIntensityPixel));
}

// Frames 1000 to 5000 at 0.001 s per frame on 800 pixels give a span of 4 s, a centre of 3 s at
// pixel 400, and 0.005 s per pixel. The sums are done in double so that large frame numbers cannot
// overflow.
void FrequencyViewRenderer::setDrawnRange(const FrameRange& frames)
{
    const double s = freqViewInput->getSecondsPerFrame();
    const double extent = deviceContext->vertical ? width : height;
    timeSpan = (static_cast<double>(frames.end) - frames.start) * s;
    centreTime = (static_cast<double>(frames.end) + frames.start) * s / 2.0;
    centreTimePixel = extent / 2.0;
    // A view without extent or a range of no time has no mapping: the wheel
    // and the status bar would otherwise compute with infinities.
    if (extent > 0.0 && timeSpan > 0.0 && std::isfinite(timeSpan)) {
        secondsPerPixel = timeSpan / extent;
        pixelsPerSecond = extent / timeSpan;
    } else {
        secondsPerPixel = 0.0;
        pixelsPerSecond = 0.0;
    }
}

// An unchanged index costs nothing and keeps the painter. Otherwise the view is left without a
// painter here; ensurePainter() makes the next one with the new context.
void FrequencyViewRenderer::setFrequencyAxisIndex(int index)
{
    if (index == frequencyAxisIndex)
        return;
    frequencyAxisIndex = index;
    converter = &session->getLinLogConverter(index);
    // The painter keeps the device context it was made with.
    setPainter(nullptr);
    makeDeviceContext();
    onFrequencyAxisChanged();
}

// Does nothing until the view belongs to a session window. Only a spectrum asks for its repaint
// directly; in either case the analysis is invalidated and the geometry is marked for rebuilding.
void FrequencyViewRenderer::onFrequencyAxisChanged()
{
    if (!sessionWindow)
        return;
    if (getShowsSpectrum())
        requestRepaint();
    freqViewInput->invalidate(0);
    geometryDirty = true;
}

// Applies the one option without going through applyOptions(), so the intensity range and the
// painter are left as they are.
void FrequencyViewRenderer::onTransparencyChanged()
{
    deviceContext->changed = true;
    deviceContext->fillAlpha = static_cast<int>(roundHalfUp(options().sliderTransparencyValue / 100.0 * 255.0));
    invalidateAnalysis(false);
    requestRepaint();
}

// ---------------------------------------------------------------- painter

void FrequencyViewRenderer::setPainter(std::unique_ptr<FreqViewGLPainterBase> newPainter)
{
    if (painter) {
        // Its GL objects go in the context they were made in.
        MultiOpenGLMdiParentWindow::ContextScope current(sessionWindow ? sessionWindow->getGLWindow() : nullptr);
        painter.reset();
    }
    painter = std::move(newPainter);
    // A new painter has missed the earlier resizes and is told the current size here. A view with
    // a zero side has no usable size to pass on.
    if (painter && width > 0 && height > 0)
        painter->resize(width, height, glDevicePixelRatio());
}

// Replaces the painter when its kind or orientation no longer matches and keeps it otherwise, so
// repeated calls are cheap. The device context's orientation must be up to date before the call.
void FrequencyViewRenderer::ensurePainter()
{
    const bool wantSpectrum = getShowsSpectrum();
    if (painter && (painter->isSpectrumPainter() != wantSpectrum || painter->isVertical() != deviceContext->vertical))
        setPainter(nullptr);
    if (painter)
        return;
    if (wantSpectrum)
        setPainter(std::make_unique<SpectrumGLPainter>(this, session, deviceContext.get()));
    else
        setPainter(std::make_unique<FreqViewGLPainter>(this, session, deviceContext.get(),
                                                       &session->getFreqViewModelSpectrogram()->getBuffer()));
}

// ---------------------------------------------------------------- sliders

bool FrequencyViewRenderer::slidersShown() const
{
    // Three conditions must hold: the list has entries, the sliders are switched on, and temporal
    // sliders have a display with a time axis. Sliders that are not temporal need no such axis.
    const SliderData& sliders = session->getSliderData();
    const bool temporalShown = displayMode && displayMode->isNotSpectrumOnly();
    return !sliders.currentList().empty() && (temporalShown || !sliders.temporal) && sliders.showSliders;
}

bool FrequencyViewRenderer::renderSliderLabels(bool)
{
    // On false the image keeps its earlier content, so the return value, not the image, tells
    // whether there are labels to show.
    if (!slidersShown() || sliderLabelImage.isNull())
        return false;
    // The whole image is wiped, including handles from an earlier pass, which is why
    // renderSliderHandles() has to run after this method.
    sliderLabelImage.fill(Qt::transparent);
    QPainter labels(&sliderLabelImage);
    labels.setRenderHint(QPainter::TextAntialiasing);
    labels.setFont(deviceContext->font);
    labels.setPen(packedColor(35));
    labels.setBackground(QBrush(packedColor(33)));
    labels.setBackgroundMode(Qt::OpaqueMode);
    // The labels go into the image, the line segments beside them into the
    // line batch the painter attached.
    deviceContext->qpainter = &labels;
    session->getSliderData().drawLines(*deviceContext, true);
    // The painter is a local object, so the pointer to it must not outlive this method. A null
    // qpainter also tells drawHandle() that there is no image to draw into.
    deviceContext->qpainter = nullptr;
    return true;
}

// Works in two independent parts: the glyph sheet, rebuilt on request, and the handles at their
// places in the label image. The sheet is rebuilt even while handles are hidden, so it is ready
// when they appear; the return value speaks for the second part alone.
bool FrequencyViewRenderer::renderSliderHandles(bool rebuildGlyphs)
{
    if (rebuildGlyphs) {
        // Setting the lowest bit makes the cell size odd, 12 becoming 13. The tip of a triangle
        // then falls on a half coordinate, such as 7.5 in the first cell, which is the centre of a
        // pixel at ratio 1.
        const int n = DpiScale::instance()->scaleXInt(12) | 1;
        const double ratio = pixelRatio;
        // Three cells and one extra column for the dash pattern: with n = 13 that is 40 logical
        // pixels, or 80 device pixels at ratio 2.
        const int side = static_cast<int>((3 * n + 1) * ratio);
        sliderHandleImage = QImage(side, side, QImage::Format_RGBA8888);
        sliderHandleImage.fill(Qt::transparent);
        sliderHandleImage.setDevicePixelRatio(ratio);
        {
            // The block ends this painter before the dash pattern is written, as pixels should not
            // be set directly while a painter is active on the image.
            QPainter glyphs(&sliderHandleImage);
            glyphs.setRenderHint(QPainter::Antialiasing);
            const QColor frame = packedColor(41);
            const QColor fills[3] = {packedColor(40), packedColor(39), packedColor(1)};
            const double widths[3] = {1.9, 1.3, 1.3};
            // The columns hold the same three shapes in different fills, and the first has the
            // heavier outline.
            for (int column = 0; column < 3; ++column) {
                glyphs.setPen(QPen(frame, widths[column]));
                glyphs.setBrush(fills[column]);
                // The leading 1 skips the dash column and the trailing one is the inset. With n =
                // 13 the second column runs from 15 to 26.
                const double x0 = 1 + column * n + 1.0;
                const double x1 = 1 + (column + 1) * n - 1.0;
                const double middle = (x0 + x1) / 2.0;
                // Cells of n x n from the top, each inset by one pixel.
                const double up0 = 1.0, up1 = n - 1.0;
                glyphs.drawPolygon(QPolygonF({QPointF(middle, up0), QPointF(x1, up1), QPointF(x0, up1)}));
                const double down0 = n + 1.0, down1 = 2.0 * n - 1.0;
                glyphs.drawPolygon(QPolygonF({QPointF(x0, down0), QPointF(x1, down0), QPointF(middle, down1)}));
                glyphs.drawEllipse(QRectF(QPointF(x0, 2.0 * n + 1.0), QPointF(x1, 3.0 * n - 1.0)));
            }
        }
        // Pixel column 0: the dash pattern of the dashed slider lines.
        for (int y = 0; y < sliderHandleImage.height(); ++y)
            sliderHandleImage.setPixelColor(0, y, QColor::fromRgba(y % 2 == 0 ? 0x7F000000u : 0x7FFFFFFFu));
    }
    if (!handlesVisible)
        return false;
    if (sliderLabelImage.isNull())
        return false;
    // The handles go into the label image after the labels, each a glyph at
    // its place on the view; the boundaries are the overlay's dashed lines.
    QPainter handles(&sliderLabelImage);
    // drawHandle() needs both the painter and the flag to send a handle into the image. Both are
    // reset before the local painter ends, so later drawing takes the ordinary path again.
    deviceContext->qpainter = &handles;
    deviceContext->handlesIntoImage = true;
    session->getSliderData().drawBoundaries(*deviceContext);
    deviceContext->handlesIntoImage = false;
    deviceContext->qpainter = nullptr;
    return true;
}

// ---------------------------------------------------------------- device context

void FrequencyViewDeviceContext::resetTextFlow()
{
    // The glyph records refer to places in the label image. Once the flow starts over, those
    // places are handed out again, so the old records have to go with it.
    DeviceContextQt::resetTextFlow();
    labelGlyphs.clear();
}

int FrequencyViewDeviceContext::drawTextBox(const Rect& rectangle, QPoint& position, const QString& text,
                                            uint32_t colour, bool frame, bool fill, bool useFont)
{
    // The position is passed by reference and read only after the base call, so the glyph is
    // recorded with whatever place that call left in it.
    const int answer = DeviceContextQt::drawTextBox(rectangle, position, text, colour, frame, fill, useFont);
    noteGlyph(position, rectangle);
    return answer;
}

void FrequencyViewDeviceContext::drawHandle(const Rect& rectangle, uint32_t fillColour, int frameWidth,
                                            uint32_t frameColour)
{
    // Outside the handle pass, or without a painter, the handle is drawn straight at its place on
    // the view and no glyph is recorded.
    if (!handlesIntoImage || !qpainter) {
        DeviceContextQt::drawHandle(rectangle, fillColour, frameWidth, frameColour);
        return;
    }
    // A handle's corners both lie inside it.
    const QRect onView = QRect(QPoint(rectangle.left, rectangle.top), QPoint(rectangle.right, rectangle.bottom))
                             .normalized();
    // Reserves a spot of the handle's size in the image, next to what has already been placed
    // there. Where the handle sits on the view plays no part in this.
    const QRect inImage = placeInFlow(onView.width(), onView.height());
    DeviceContextQt::drawHandle({inImage.left(), inImage.top(), inImage.right(), inImage.bottom()}, fillColour,
                                frameWidth, frameColour);
    // The record's right and bottom lie one past the last pixel, unlike the inclusive corners
    // given to drawHandle(). A handle from 10 to 20 is 11 wide and is recorded as 10 to 21.
    noteGlyph(inImage.topLeft(), {onView.left(), onView.top(), onView.left() + onView.width(),
                                  onView.top() + onView.height()});
}

void FrequencyViewDeviceContext::drawAxisLine(double position, uint32_t style, uint32_t colour)
{
    // Drawing the boundaries produces lines as well as handles; in the handle pass the lines are
    // dropped so that only the handles reach the image.
    if (!handlesIntoImage)
        DeviceContextQt::drawAxisLine(position, style, colour);
}

void FrequencyViewDeviceContext::noteGlyph(QPoint source, const Rect& destination)
{
    SliderLabelRecord glyph;
    glyph.x = source.x();
    glyph.y = source.y();
    const SliderLabelRecord::Destination to{destination.left, destination.top, destination.right,
                                            destination.bottom};
    // Both destination entries get the same rectangle, so either one leads to the same place on
    // the view.
    glyph.destination[0] = to;
    glyph.destination[1] = to;
    labelGlyphs.push_back(glyph);
}

// ---------------------------------------------------------------- cursors

int FrequencyViewRenderer::playbackColumn(int32_t frame, int32_t hop, int32_t firstVisibleColumn,
                                          int32_t visibleColumnCount)
{
    // Guards the division below. The result -1 stands for no column, here as well as for a frame
    // outside the visible part.
    if (hop <= 0)
        return -1;
    // Frame 10000 with hop 256 and first column 30 gives 39.06 - 30, so column 9. Rounding down
    // before the cast matters left of the view: -0.5 becomes -1 and is rejected, where truncation
    // would give column 0. The last three columns are excluded, so of 100 columns 0 to 96 count.
    const int c = static_cast<int>(roundHalfUp(std::floor(static_cast<double>(frame) / hop - firstVisibleColumn)));
    if (c < 0 || c >= visibleColumnCount - 3)
        return -1;
    return c;
}

void FrequencyViewRenderer::addCursors(LineSinkColumnWriter& writer, float pitchHz, bool withReadouts)
{
    // Called with withReadouts off it adds the playback line, with it on the texts. The cursor and
    // pitch lines are added in both cases.
    const Options::QuillonOptions& opts = options();
    const Options::AnalyzerDisplayType& type = opts.getDisplayType();
    const bool vertical = deviceContext->vertical;
    // A column results when both flags agree: a time position with a vertical frequency axis, or a
    // frequency with a horizontal one. The two mixed cases give a row.
    const auto addLine = [&](int pixel, bool acrossTime) {
        // acrossTime: a line at a time (or intensity) position.
        if (acrossTime == vertical)
            writer.addColumn(pixel);
        else
            writer.addRow(pixel);
    };

    const bool cursorsDrawn = shouldDrawCursors();
    if (cursorsDrawn) {
        writer.setColor(cursorColor);
        if (crossCursorVisible) {
            // Time and intensity cursors share one pixel, as a view has just one axis across the
            // frequency. A secondary view heeds only the intensity option; a primary view with the
            // spectrum alone draws the line when either option is on.
            const bool timeCursor = !secondary && opts.showTimeCursor;
            const bool intensityCursor = (secondary || !displayHasTimeAxis()) && opts.showIntensityCursor;
            if ((timeCursor || intensityCursor) && crossCursorPixel >= 0)
                addLine(crossCursorPixel, true);
        }
        if (opts.showFrequencyCursor && frequencyCursorVisible && frequencyCursorPixel >= 0) {
            addLine(frequencyCursorPixel, false);
            // Where the frequency cursor crosses the time cursor: the span of
            // the analysis window above it, of the pitch window below it.
            if (showTimeRangeCrosshair && vertical && displayMode && displayMode->showsSpectrogram()) {
                // The hop is taken as a double so that the divisions below keep their fraction
                // until rounding. A window of 4096 frames with hop 256 gives half a width of 8
                // columns, so ticks stand 8 pixels either side of the time cursor; a half that
                // rounds to 0 draws none.
                const double hop = freqViewInput->hop();
                const int y = frequencyCursorPixel;
                const int spectrumHalf = static_cast<int>(roundHalfUp(freqViewInput->windowSize * 0.5 / hop));
                if (spectrumHalf > 0 && type.getDisplaySpectrogram()) {
                    writer.addRect(crossCursorPixel - spectrumHalf, y - 10, crossCursorPixel - spectrumHalf, y);
                    writer.addRect(crossCursorPixel + spectrumHalf, y - 10, crossCursorPixel + spectrumHalf, y);
                }
                const int pitchHalf = static_cast<int>(roundHalfUp(freqViewInput->pitchWindowFrames * 0.5 / hop));
                if (pitchHalf > 0 && type.isPitchDisplayed()) {
                    writer.addRect(crossCursorPixel - pitchHalf, y, crossCursorPixel - pitchHalf, y + 10);
                    writer.addRect(crossCursorPixel + pitchHalf, y, crossCursorPixel + pitchHalf, y + 10);
                }
            }
        }
        if (!withReadouts && opts.showPlaybackCursor) {
            const FrameRange& visible = freqViewInput->visibleColumns;
            const int c = playbackColumn(waveViewInput->getCursorFrame(), freqViewInput->hop(), visible.start,
                                         visible.end - visible.start);
            if (c >= 0 && displayMode && displayMode->showsSpectrogram() && !waveViewInput->followedSource) {
                writer.setColor(playbackColor);
                // As wide as the colour table's entry says, so that it can be
                // told over the colour map.
                if (vertical)
                    writer.addColumns(c, playbackWidth);
                else
                    writer.addRows(c, playbackWidth);
            }
        }
    }

    if (pitchHz > 0.0f) {
        writer.setColor(pitchColor);
        // The pitch line does not depend on the cursors being drawn. With a vertical axis the
        // position is mirrored because y grows downwards: between pixels 0 and 300, position 50 is
        // drawn at y = 250.
        const double position = converter->frequencyToPosition(pitchHz);
        // The low-intensity half of the view, from its edge to the middle.
        if (vertical)
            writer.addHorizontalBand(static_cast<float>(converter->pixelTo + converter->pixelFrom - position), -1.0f,
                                     0.0f, pitchWidth);
        else
            writer.addVerticalBand(static_cast<float>(position), -1.0f, 0.0f, pitchWidth);
    }

    if (!withReadouts)
        return;
    const int digits = opts.analyzerData.getFreqDisplayDigits();
    // The cursor's text takes precedence over the pitch text, and the two are never shown
    // together. If the cursor branch is taken and yields no lines, the pitch does not step in.
    if (cursorsDrawn && hovering && type.writeCursorInfo)
        drawReadout(cursorReadoutLines(type, digits, cursorLabel, cursorFrequency, cursorIntensity,
                                       intensityValid && std::isfinite(cursorIntensity)));
    else if (pitchHz > 0.0f && type.writePitchInfo)
        drawReadout(pitchReadoutLines(type, digits, pitchLabel, pitchHz));
}

void FrequencyViewRenderer::drawReadout(const QStringList& lines)
{
    if (lines.isEmpty())
        return;
    const int lineHeight = overlayLineHeight();
    const int n = lines.size();
    // Stacks the lines upwards from the bottom edge. With a height of 300, a line height of 16 and
    // three lines, the baselines are 260, 276 and 292, the last one half a line above the edge.
    const int y0 = height - n * lineHeight + lineHeight / 2;
    for (int i = 0; i < n; ++i)
        drawOverlayText(QPoint(lineHeight / 2, y0 + i * lineHeight), lines[i]);
}

QString FrequencyViewRenderer::noteWithCents(double hz)
{
    // Cents are 1200 times the base-2 logarithm of the ratio to the note found: 442 Hz against a
    // note at 440 Hz gives about 7.85, shown as +8. The test for a positive frequency keeps zero
    // and negative values out of the logarithm.
    const FrequencyConverter& notes = FrequencyConverter::instance();
    const int n = notes.frequencyToNoteIndex(hz, false);
    // At or below 0 Hz: note 0 without cents.
    const long cents = hz > 0.0 ? roundHalfUp(std::log(hz / notes.noteFrequency(n)) * 1200.0 / std::log(2.0)) : 0;
    // The note names come from the settings: formatted into 80 characters at
    // most, whatever they hold.
    return formatW(QStringLiteral("%s%+2ict"), notes.getNoteName(n), cents).left(79);
}

QStringList FrequencyViewRenderer::cursorReadoutLines(const Options::AnalyzerDisplayType& type, int digits,
                                                      const QString& label, double hz, double db, bool dbValid)
{
    QStringList lines;
    // Looks at the switches and not at the values, so that the label is not shown when no kind of
    // value is wanted.
    if (!type.trackPitchOn2ndSpectrum && !type.showFreqOn2ndSpectrum && !type.showIntensityOn2ndSpectrum)
        return lines;
    if (type.pitchCursorLabel)
        lines << label;
    if (type.trackPitchOn2ndSpectrum && hz > 0.0)
        lines << noteWithCents(hz);
    if (type.showFreqOn2ndSpectrum)
        lines << formatW(QStringLiteral("%.*f Hz"), digits, hz);
    if (type.showIntensityOn2ndSpectrum && dbValid)
        lines << formatW(QStringLiteral("%.*f dB"), digits, db);
    return lines;
}

QStringList FrequencyViewRenderer::pitchReadoutLines(const Options::AnalyzerDisplayType& type, int digits,
                                                     const QString& label, double hz)
{
    QStringList lines;
    // Written as a negated comparison so that NaN is turned away together with zero and negative
    // frequencies.
    if (!(hz > 0.0) || (!type.trackPitchOn2ndSpectrum && !type.showFreqOn2ndSpectrum))
        return lines;
    if (type.pitchCursorLabel)
        lines << label;
    if (type.trackPitchOn2ndSpectrum)
        lines << noteWithCents(hz);
    if (type.showFreqOn2ndSpectrum)
        lines << formatW(QStringLiteral("%.*f Hz"), digits, hz);
    return lines;
}

// ---------------------------------------------------------------- cursor from the pointer

void FrequencyViewRenderer::pointToPositionAndFrequency(QPoint point, double& position, double& hz) const
{
    // The position is a fraction along the axis across the frequency, and points outside the view
    // give values outside 0 to 1. A view without extent yields 0 instead of dividing by zero.
    if (deviceContext->vertical) {
        position = width > 0 ? static_cast<double>(point.x()) / width : 0.0;
        // Undoes the mirroring used for drawing: between pixels 0 and 300, y = 250 is looked up as
        // position 50.
        hz = converter->positionToFrequency(converter->pixelTo + converter->pixelFrom - point.y());
    } else {
        const double across = height > 0 ? static_cast<double>(point.y()) / height : 0.0;
        position = deviceContext->inverted ? 1.0 - across : across;
        hz = converter->positionToFrequency(point.x());
    }
}

// Sets a cursor with explicit visibility and passes it on to the session's other views. The pixels
// and the frequency are stored before the readout, which starts from them and may move them.
void FrequencyViewRenderer::setCursorFromPoint(QPoint point, bool crossVisible, bool frequencyVisible,
                                               bool notifyEngine)
{
    double position = 0.0;
    double hz = 0.0;
    pointToPositionAndFrequency(point, position, hz);
    crossCursorVisible = crossVisible;
    frequencyCursorVisible = frequencyVisible;
    const bool vertical = deviceContext->vertical;
    crossCursorPixel = vertical ? point.x() : point.y();
    frequencyCursorPixel = vertical ? point.y() : point.x();
    cursorFrequency = static_cast<float>(hz);
    updateCursorReadout(notifyEngine);
    // Comes after the readout, so listeners receive the adjusted frequency, pixel and level.
    // Nothing is sent without a main view or when both cursors are hidden.
    if (session->getMainView() && (crossCursorVisible || frequencyCursorVisible)) {
        // The cross pixel is declared valid only when it lies on an intensity axis. In a
        // spectrogram it is a time position, which would mean nothing to a spectrum's cross
        // cursor.
        const int32_t flags = (secondary || getShowsSpectrum()) ? (FrequencyValid | PixelValid | LevelValid)
                                                                 : (FrequencyValid | LevelValid);
        session->notifyViewListeners(this, flags, cursorFrequency, crossCursorPixel, cursorIntensity);
    }
}

// Follows the pointer without touching the visibility flags or notifying the view listeners,
// unlike setCursorFromPoint(). It also marks the pointer as hovering, which addCursors() requires
// for the cursor's text.
void FrequencyViewRenderer::setHoverCursor(QPoint point, bool notifyEngine, bool notifyListener)
{
    (void)notifyListener;
    double position = 0.0;
    double hz = 0.0;
    pointToPositionAndFrequency(point, position, hz);
    const bool vertical = deviceContext->vertical;
    crossCursorPixel = vertical ? point.x() : point.y();
    frequencyCursorPixel = vertical ? point.y() : point.x();
    // Mode 1 moves the frequency to a note before the readout, so the request carries the snapped
    // frequency but still the pointer's pixel. Mode 2 leaves the snapping to the display mode's
    // peak search.
    const int32_t snap = options().snapMode;
    if (snap == 1)
        hz = FrequencyConverter::instance().snapToNoteFrequency(hz);
    cursorFrequency = static_cast<float>(hz);
    hovering = true;
    readOutAtCursor(snap == 2);
    publishCursor(notifyEngine);
}

// Reads out again at the stored cursor without a peak search, so a cursor already placed is not
// drawn to a peak.
void FrequencyViewRenderer::updateCursorReadout(bool notifyEngine)
{
    readOutAtCursor(false);
    publishCursor(notifyEngine);
}

// Collects pointers into the model's data, not copies, so the result is meant for immediate use.
// With an empty slot the spectrum and its limits stay at the view's defaults.
SpectrumReadoutView FrequencyViewRenderer::spectrumReadoutView() const
{
    SpectrumModel* model = session->getSpectrumModel();
    const SpectrumSlot& slot = model->readerSlot();
    SpectrumReadoutView view;
    if (!slot.values.empty()) {
        view.spectrum = slot.values.data();
        view.minimum = slot.minimum;
        view.maximum = slot.maximum;
    }
    view.analyzer = model->getAnalyzer();
    view.binPixel = &model->getResampler().getBinPixels();
    view.axis = converter;
    return view;
}

void FrequencyViewRenderer::readOutAtCursor(bool snapToPeak)
{
    // Without a display mode the readout stays at 0 dB and counts as valid.
    cursorIntensity = 0.0f;
    intensityValid = true;
    if (displayMode) {
        const SpectrumReadoutView view = spectrumReadoutView();
        SpectrumReadoutRequest request;
        request.view = &view;
        // The same three numbers that intensityToPixel() uses, so the display mode converts
        // between pixels and levels exactly as this view draws them.
        request.levelOrigin = centreIntensity;
        request.levelScale = pixelsPerDb;
        request.levelOffset = centreIntensityPixel;
        request.snapToPeak = snapToPeak;
        request.x = frequencyCursorPixel;
        request.y = crossCursorPixel;
        request.frequency = cursorFrequency;
        displayMode->readoutAtPointer(request);
        // The frequency is replaced only when the mode found one; otherwise the requested
        // frequency stands.
        if (request.valid[SpectrumReadoutRequest::FrequencyValid])
            cursorFrequency = static_cast<float>(request.frequency);
        intensityValid = request.valid[SpectrumReadoutRequest::LevelValid];
        if (intensityValid)
            cursorIntensity = static_cast<float>(request.level);
    }
    // Taken from the final frequency, so after snapping the line stands on the note or peak and no
    // longer under the pointer.
    frequencyCursorPixel = converter->frequencyToCoordinate(cursorFrequency);
    // On an intensity axis the cross cursor sits on the level read out.
    if (displayMode && displayMode->isSpectrumReadout() && intensityValid)
        crossCursorPixel = intensityToPixel(cursorIntensity);
}

void FrequencyViewRenderer::publishCursor(bool notifyEngine)
{
    // When the hover cursor is not in use, the model input is only invalidated; the cursor pixel
    // is not handed over and no repaint is requested here.
    if (!freqViewInput->useHoverCursor) {
        freqViewInput->invalidate(5);
        return;
    }
    // These views have an intensity axis across the frequency, so their cross pixel must not be
    // taken for a time position.
    if (secondary || !displayHasTimeAxis())
        return;
    freqViewInput->setCursorPixel(crossCursorPixel);
    requestRepaint();
    if (notifyEngine)
        if (AppEngine* engine = AppEngine::getCurrent())
            engine->updateViewsIfIdle();
}

void FrequencyViewRenderer::clearCursor()
{
    hovering = false;
    // Both pixels at -1 mean the cursor is already cleared; returning here avoids sending the same
    // notification again. The hovering flag is reset before that in either case.
    if (frequencyCursorPixel < 0 && crossCursorPixel < 0)
        return;
    frequencyCursorPixel = -1;
    crossCursorPixel = -1;
    // The pixels are reset first because this call hands the cross pixel on: a view with a time
    // axis passes -1 to the model input when the hover cursor is in use.
    publishCursor(false);
    session->notifyViewListeners(this, FrequencyHoverEnded | IntensityHoverEnded, 0.0, -1, 0.0);
}

// Receives what another view published. The end flags are handled before the valid ones, so a
// message carrying both leaves the cursor visible.
void FrequencyViewRenderer::onCursorChanged(int32_t what, double frequency, int32_t pixel, double value)
{
    bool changed = false;
    if (what & FrequencyHoverEnded) {
        frequencyCursorVisible = false;
        changed = true;
    }
    if (what & IntensityHoverEnded) {
        crossCursorVisible = false;
        changed = true;
    }
    if (what & FrequencyValid) {
        cursorFrequency = static_cast<float>(frequency);
        // The sender's frequency pixel is not transmitted; each view derives its own, as its
        // converter and size may differ.
        frequencyCursorPixel = converter->frequencyToCoordinate(frequency);
        frequencyCursorVisible = true;
        changed = true;
    }
    // Only a spectrum takes over the cross cursor. A pixel takes precedence over a level, and the
    // level is converted with this view's own intensity mapping.
    if (getShowsSpectrum()) {
        if (what & PixelValid) {
            crossCursorPixel = pixel;
            crossCursorVisible = true;
            changed = true;
        } else if (what & LevelValid) {
            crossCursorPixel = intensityToPixel(value);
            crossCursorVisible = true;
            changed = true;
        }
    }
    if (changed)
        requestRepaint();
}

void FrequencyViewRenderer::snapToMarker(QPoint& point)
{
    if (!deviceContext->vertical)
        return;
    const FrameRange& visible = freqViewInput->visibleColumns;
    // Visible columns are turned into frames for the search: columns 30 to 130 with hop 256 cover
    // frames 7680 to 33280.
    const int32_t hop = freqViewInput->hop();
    const FrameRange frames(visible.start * hop, visible.end * hop);
    // Works on a copy, so the caller's point changes only when a marker is hit. The y coordinate
    // is never altered.
    int x = point.x();
    FileMarker* hit = nullptr;
    if (session->getFileMarkerData().hitTest(frames, freqViewInput->frameToPixel, x, hit) != 0)
        point.setX(x);
}

// ---------------------------------------------------------------- status bar

StatusbarInfo& FrequencyViewRenderer::getStatusbarInfo()
{
    return session->getStatusbarInfo();
}

void FrequencyViewRenderer::fillStatusbar(StatusbarInfo& out)
{
    // Leaves the status bar info untouched when no cursor is visible or the cross cursor has been
    // cleared.
    if (!(crossCursorVisible || frequencyCursorVisible) || crossCursorPixel < 0)
        return;
    // A spectrum has no time axis to read from, so its time is that of the cursor frame; a
    // spectrogram uses the time under the cross cursor.
    const double seconds = getShowsSpectrum()
                               ? waveViewInput->getCursorFrame() * waveViewInput->secondsPerFrame
                               : timeAtPixel(crossCursorPixel);
    out.time = seconds;
    session->getTimeFormatter().format(out.timeText, 256, 2, seconds, true);
    out.setFrequencyText(cursorFrequency, options().analyzerData.getFreqDisplayDigits());
    out.frequency = cursorFrequency;
    // An invalid or infinite level clears the text, as the value from an earlier call would
    // otherwise remain.
    if (intensityValid && std::isfinite(cursorIntensity))
        out.setIntensityText(cursorIntensity);
    else
        out.intensityText.clear();
    formatLineLabel(false, true, false, 0, cursorFrequency, out.noteText, false, -1, 0.0);
}
