/*
 * Draws a waveform as min/max and RMS columns or as a raw-sample curve, then lays the marker lines
 * and range box over it. A frame first puts the selection band and markers into a line batch. The
 * background and columns then come from a single textured quad or, when that cannot be drawn, from
 * a clear followed by batched quads. The quad fallback and the CPU-filled texture share the same
 * column bands and amplitude scaling, so a change to one must be made in the other. Marker drawing
 * relies on the index layout recorded when the shared batch was last filled.
 */
#include "Waveform/WaveViewRenderer.h"
#include "GL/GlContext.h"
#include "Settings/ColorTable.h"
#include "Util/Rounding.h"
#include <QMatrix4x4>
#include <QOpenGLFunctions>
#include <QOpenGLTexture>
#include <QRect>
#include <QVector2D>
#include <QVector4D>
#include <algorithm>
#include <cmath>

namespace {

constexpr uint32_t waveOpaqueAlpha = 0xFF000000u;

// Colour-table entries the renderer uses whatever the view.
enum ColorEntry : int {
    PlaybackPositionLine = 3,
    TimeCursorLine = 4,
    SelectionLine = 5,
    OszillogramLine = 19,
    WaveViewMinMax = 22,
    WaveViewRms = 23,
    SelectedScaleBackground = 64,
    TimeRangeSlider = 68
};

// ORs in a full alpha byte, so the result is opaque whatever alpha the table entry holds.
uint32_t tableColor(int index)
{
    return ColorTable::getColor(index) | waveOpaqueAlpha;
}

// The matrix of the linear columns: symmetric about the centre, or bars
// rising from the bottom edge (the mirrored half falls below the view).
QMatrix4x4 linearMatrix(const WaveFrame& frame)
{
    QMatrix4x4 matrix;
    if (frame.symmetric) {
        matrix.scale(1.0f, frame.amplitudeFactor, 1.0f);
    } else {
        // Qt multiplies each call on the right, so a vertex is scaled first and shifted second: y
        // = 2fa - 1. With f = 1, an amplitude of 0.5 lands on the centre line at 0. Swapping the
        // calls would give 2f(a - 1) instead.
        matrix.translate(0.0f, -1.0f, 0.0f);
        matrix.scale(1.0f, 2.0f * frame.amplitudeFactor, 1.0f);
    }
    return matrix;
}

} // namespace

// ---------------------------------------------------------------- DbAmplitudeMapping

DbAmplitudeMapping DbAmplitudeMapping::make(double dbFloor, double dbRange, bool symmetric)
{
    DbAmplitudeMapping m;
    const double low = symmetric ? 0.0 : -1.0;
    // A zero range would divide by zero below, so it counts as 1 dB.
    const double range = dbRange != 0.0 ? dbRange : 1.0;
    m.lowOutput = static_cast<float>(low);
    m.threshold = static_cast<float>(std::pow(10.0, dbFloor * 0.05));
    // Folds 20 log10(a) into a natural logarithm, so mapping a value costs one log, one multiply
    // and one add. With floor -60, range 60 and the skyline layout, the threshold is 0.001,
    // multFactor about 0.29 and addFactor 1. An amplitude of 1 then maps to 1, and 0.0316 (-30 dB)
    // to about 0.
    m.multFactor = static_cast<float>((1.0 - low) / range * 20.0 / std::log(10.0));
    m.addFactor = static_cast<float>((low + 1.0) / 2.0 - (1.0 - low) / range * (dbFloor + range / 2.0));
    return m;
}

float DbAmplitudeMapping::map(float a) const
{
    // The skyline layout compares the signed value, so a negative amplitude falls to the floor
    // line. The symmetric layout compares the magnitude, so troughs survive.
    const float compared = lowOutput < 0.0f ? a : std::fabs(a);
    // Written as a negated test so that NaN also takes the floor. Zero stops here too, before it
    // could reach the logarithm.
    if (!(compared > threshold))
        return lowOutput;
    const float y = std::log(std::fabs(a)) * multFactor + addFactor;
    // Only the symmetric layout gets here with a negative amplitude; its level is mirrored below
    // the centre line.
    return a < 0.0f ? -y : y;
}

// ---------------------------------------------------------------- WaveColors

WaveColors WaveColors::fromColorTable(int rmsIndex, int minMaxIndex, int backgroundIndex)
{
    WaveColors c;
    // The background keeps the alpha stored in the table, unlike the other colours. The drawing
    // code adds the opaque alpha where it uses it.
    c.background = ColorTable::getColor(backgroundIndex);
    c.selectionBackground = tableColor(SelectedScaleBackground);
    c.selectionLine = tableColor(SelectionLine);
    c.rms = tableColor(rmsIndex);
    c.minMax = tableColor(minMaxIndex);
    c.boxRms = tableColor(WaveViewRms);
    c.boxMinMax = tableColor(WaveViewMinMax);
    c.rangeBox = tableColor(TimeRangeSlider);
    c.cursor = tableColor(PlaybackPositionLine);
    c.cursorWidth = ColorTable::getWidth(PlaybackPositionLine);
    c.sampleLine = tableColor(OszillogramLine);
    c.sampleLineWidth = ColorTable::getWidth(OszillogramLine);
    c.hover = tableColor(TimeCursorLine);
    return c;
}

// ---------------------------------------------------------------- WaveColumnBands

WaveColumnBands WaveColumnBands::of(const WaveColumn& e, bool symmetric)
{
    WaveColumnBands b;
    b.rms = e.rms * 0.75f;
    if (symmetric) {
        b.top = e.max;
        b.bottom = e.min;
        // A column wholly below the centre has no upper half. For max -0.1 and min -0.5, top and
        // rms become 0 and bottom stays -0.5, leaving one outer band from the centre down.
        if (b.top < 0.0f) {
            b.top = 0.0f;
            b.rms = 0.0f;
        }
        if (b.bottom > 0.0f) {
            b.bottom = 0.0f;
            b.rms = 0.0f;
        }
    } else {
        // For max 0.3 and min -0.5 the bar spans 0.5 to -0.5. The linear scaling then pushes the
        // negative half below the bottom edge, and the decibel mapping flattens it onto that edge.
        b.top = std::max(std::fabs(e.max), std::fabs(e.min));
        b.bottom = -b.top;
    }
    return b;
}

// ---------------------------------------------------------------- WaveColumnBatch

WaveColumnBatch::WaveColumnBatch(LineSink* sink, int columns, bool withBackground)
    : sink(sink), columnCount(std::clamp(columns, 0, maxColumns)), backgroundIndices(withBackground ? 6 : 0)
{
    // Computed in advance, not measured: with a background and 100 columns the markers start at 6
    // + 1800 = 1806. This holds only if the sink starts empty and is filled in the order band,
    // columns, markers.
    markerFirstIndex = backgroundIndices + 18 * columnCount;
}

void WaveColumnBatch::addBackgroundBand(int x0, int x1, uint32_t rgba)
{
    // Vertex order of the band (0, 1 top, 2, 3 bottom), indices 0 2 1 2 3 1.
    LineSinkBandWriter(sink).addBand(x0, x1, rgba);
}

void WaveColumnBatch::addColumns(const WaveFrame& frame, const WaveColors& colors)
{
    const std::vector<WaveColumn>& ring = *frame.ring;
    const int ringSize = static_cast<int>(ring.size());
    const float xScale = sink->getXScale();
    // The ring must not be empty when there are columns, since its size is the divisor of the
    // index below. Callers pass zero columns for a missing or empty ring.
    for (int i = 0; i < columnCount; ++i) {
        const WaveColumnBands bands =
            WaveColumnBands::of(ring[static_cast<size_t>((i + frame.ringStart) % ringSize)], frame.symmetric);
        const float x0 = static_cast<float>(i + frame.leftInset) * xScale - 1.0f;
        const float x1 = x0 + xScale;
        const float top = bands.top;
        const float r = bands.rms;
        const float bottom = bands.bottom;
        const int pixel = i + frame.leftInset;
        // The box range is half open: 10 to 20 recolours pixels 10 through 19. It is in view
        // pixels, so the comparison includes the left inset.
        const bool inBox = frame.drawRangeBox && pixel >= frame.rangeBoxPixels.first &&
                           pixel < frame.rangeBoxPixels.second;
        const uint32_t outer = inBox ? colors.boxMinMax : colors.minMax;
        const uint32_t inner = inBox ? colors.boxRms : colors.rms;
        // Base of this column's eight vertices, taken before they are added. They form four rows
        // of two, and the quads at b, b + 2 and b + 4 share the rows between them, which gives 18
        // indices from 8 vertices.
        const int b = sink->getVertexCount();
        sink->addVertex(x0, top, outer);
        sink->addVertex(x1, top, outer);
        sink->addVertex(x0, r, inner);
        sink->addVertex(x1, r, inner);
        sink->addVertex(x0, -r, inner);
        sink->addVertex(x1, -r, inner);
        sink->addVertex(x0, bottom, outer);
        sink->addVertex(x1, bottom, outer);
        sink->addQuadIndices(b);
        sink->addQuadIndices(b + 2);
        sink->addQuadIndices(b + 4);
    }
}

void WaveColumnBatch::addVerticalLine(int p, uint32_t rgba, float width)
{
    const float xScale = sink->getXScale();
    const int first = firstLinePixel(p, width);
    // Running from 2 to -2 overshoots the clip range of 1 to -1, so the line covers the full
    // height and the excess is clipped.
    sink->addClipQuad(static_cast<float>(first) * xScale - 1.0f, 2.0f,
                      static_cast<float>(first + linePixels(width)) * xScale - 1.0f, -2.0f, rgba);
}

void WaveColumnBatch::addHorizontalLine(int y, uint32_t rgba)
{
    const float yScale = sink->getYScale();
    // Rows count down from the top edge. With a yScale of 0.01, row 50 covers clip y 0.5 to 0.49.
    sink->addClipQuad(-1.0f, 1.0f - static_cast<float>(y) * yScale, 1.0f, 1.0f - static_cast<float>(y + 1) * yScale,
                      rgba);
}

void WaveColumnBatch::addRangeBox(int x0, int x1, uint32_t rgba)
{
    // One-pixel quads in place of GL lines, so that the whole frame stays in
    // one kind of draw.
    const float xScale = sink->getXScale();
    const float yScale = sink->getYScale();
    const float left = static_cast<float>(x0) * xScale - 1.0f;
    const float right = static_cast<float>(x1) * xScale - 1.0f;
    // Each line extends downwards from its y, so the lowest starts one pixel higher and ends
    // exactly at -0.9, where the vertical sides end.
    for (float y : {0.9f, 0.0f, -0.9f + yScale})
        sink->addClipQuad(left, y, right, y - yScale, rgba);
    sink->addClipQuad(left, 0.9f, left + xScale, -0.9f, rgba);
    // The right side is drawn inward from x1, which keeps the outline inside the half-open pixel
    // range.
    sink->addClipQuad(right - xScale, 0.9f, right, -0.9f, rgba);
}

int WaveColumnBatch::markerIndexCount() const
{
    // Reads the sink's current count, so the answer is right only while the sink still holds the
    // geometry this layout was made for.
    return sink->getIndexCount() - markerFirstIndex;
}

// ---------------------------------------------------------------- WaveColumnTexture

namespace {

// Twelve bytes with column at offset 8; the attribute layout set in initialize must agree.
struct ColumnQuadVertex
{
    float x;
    float y;
    float column;
};

QVector4D colorVector(uint32_t rgba)
{
    // Red comes from the low byte: 0xFF0080FF gives red 1, green about 0.5, blue 0 and alpha 1.
    return QVector4D(static_cast<float>(rgba & 0xFFu), static_cast<float>((rgba >> 8) & 0xFFu),
                     static_cast<float>((rgba >> 16) & 0xFFu), static_cast<float>(rgba >> 24)) /
           255.0f;
}

// Fills the current viewport with rgba (made opaque), by a clear cut to the
// viewport: the quad paths have no pass of their own for the background.
void clearViewport(uint32_t rgba)
{
    QOpenGLFunctions* f = currentGLFunctions();
    if (!f)
        return;
    GLint viewport[4] = {0, 0, 0, 0};
    // glClear ignores the viewport but obeys the scissor, so the viewport is turned into a scissor
    // box. The clear colour and scissor state are read first so they can be put back afterwards.
    f->glGetIntegerv(GL_VIEWPORT, viewport);
    GLfloat previous[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    f->glGetFloatv(GL_COLOR_CLEAR_VALUE, previous);
    const bool scissored = f->glIsEnabled(GL_SCISSOR_TEST) == GL_TRUE;
    GLint box[4] = {0, 0, 0, 0};
    f->glGetIntegerv(GL_SCISSOR_BOX, box);
    // Within a scissor already set, as a drawn quad would be.
    QRect cut(viewport[0], viewport[1], viewport[2], viewport[3]);
    if (scissored)
        cut &= QRect(box[0], box[1], box[2], box[3]);
    if (cut.isEmpty())
        return;
    const QVector4D c = colorVector(rgba | waveOpaqueAlpha);
    f->glEnable(GL_SCISSOR_TEST);
    f->glScissor(cut.x(), cut.y(), cut.width(), cut.height());
    f->glClearColor(c.x(), c.y(), c.z(), c.w());
    f->glClear(GL_COLOR_BUFFER_BIT);
    f->glClearColor(previous[0], previous[1], previous[2], previous[3]);
    // The old box is restored even if the test was off, because code that enables it later may
    // expect that box.
    f->glScissor(box[0], box[1], box[2], box[3]);
    if (!scissored)
        f->glDisable(GL_SCISSOR_TEST);
}

} // namespace

WaveColumnTexture::WaveColumnTexture() = default;

WaveColumnTexture::~WaveColumnTexture()
{
    // The texture is released by its own member after this body, so the context has to stay
    // current through the whole destruction.
    buffers.destroy();
}

void WaveColumnTexture::initialize()
{
    buffers.create();
    // If loading fails, both locations stay at -1 and draw returns false before using the buffers.
    if (loadBatchProgram(&program, ":/res/wave_columns_vshader.glsl", ":/res/wave_columns_fshader.glsl")) {
        positionLocation = program.attributeLocation("a_position");
        columnLocation = program.attributeLocation("a_column");
        program.release();
    }
    buffers.setLayout(sizeof(ColumnQuadVertex),
                      {{positionLocation, 2, GL_FLOAT, false, 0}, {columnLocation, 1, GL_FLOAT, false, 8}});
    // Matches the corner order of the vertices in draw: top left, top right, bottom right, bottom
    // left. The indices never change, so they are uploaded once, while the vertices follow the
    // inset and width on each draw.
    const uint16_t quad[] = {0, 1, 2, 0, 2, 3};
    buffers.bind();
    buffers.uploadIndices(std::vector<uint16_t>(std::begin(quad), std::end(quad)));
    buffers.release();
}

void WaveColumnTexture::fillEdges(const WaveFrame& frame, int columns, std::vector<float>& out)
{
    // The same scaling the column quads get on the GPU: the linear matrix
    // (symmetric y * f; skyline 2 f y - 1) or the decibel mapping.
    const float linearScale = frame.symmetric ? frame.amplitudeFactor : 2.0f * frame.amplitudeFactor;
    const float linearOffset = frame.symmetric ? 0.0f : -1.0f;
    const auto clipY = [&](float amplitude) {
        return frame.decibel ? frame.db.map(amplitude) : amplitude * linearScale + linearOffset;
    };
    const std::vector<WaveColumn>& ring = *frame.ring;
    const size_t ringSize = ring.size();
    // Four floats a column, in the order top, +rms, -rms, bottom. The vector is reused between
    // frames, so its storage is usually kept.
    out.resize(static_cast<size_t>(columns) * 4);
    for (int i = 0; i < columns; ++i) {
        const WaveColumnBands b =
            WaveColumnBands::of(ring[static_cast<size_t>(i + frame.ringStart) % ringSize], frame.symmetric);
        float* texel = &out[static_cast<size_t>(i) * 4];
        texel[0] = clipY(b.top);
        texel[1] = clipY(b.rms);
        texel[2] = clipY(-b.rms);
        texel[3] = clipY(b.bottom);
    }
}

bool WaveColumnTexture::ensureTexture(int rows)
{
    // The texture only grows: a taller one from an earlier frame is kept.
    if (texture && textureRows >= rows)
        return true;
    texture.reset();
    // Cleared along with the texture, so a failed creation leaves no stale height and the next
    // draw tries again.
    textureRows = 0;
    texture = makeFloatDataTexture(QOpenGLTexture::RGBA32F, QOpenGLTexture::RGBA, rowTexels, rows);
    if (!texture)
        return false;
    textureRows = rows;
    return true;
}

bool WaveColumnTexture::draw(const WaveFrame& frame, int columns, const WaveColors& colors, int viewportWidth)
{
    if (!isUsable())
        return false;
    // Rounds up: 1500 columns need 2 rows. Zero columns still get one row, so the quad has a
    // texture to bind when it paints only background and band.
    const int rows = std::max((columns + rowTexels - 1) / rowTexels, 1);
    if (!ensureTexture(rows))
        return false;
    if (columns > 0) {
        fillEdges(frame, columns, edges);
        // Whole rows go up; the padding past the last column is never sampled.
        edges.resize(static_cast<size_t>(rows) * rowTexels * 4, 0.0f);
        texture->setData(0, 0, 0, rowTexels, rows, 1, QOpenGLTexture::RGBA, QOpenGLTexture::Float32,
                         edges.data());
    }

    // The quad covers the viewport; its column numbers start below zero
    // over the inset.
    const float left = static_cast<float>(-frame.leftInset);
    // The ends differ by exactly viewportWidth, so one pixel advances one column. With inset 40
    // and width 800 they are -40 and 760, and the centre of pixel 40 gets 0.5, inside column 0.
    const float right = static_cast<float>(viewportWidth - frame.leftInset);
    const std::vector<ColumnQuadVertex> quad = {
        {-1.0f, 1.0f, left}, {1.0f, 1.0f, right}, {1.0f, -1.0f, right}, {-1.0f, -1.0f, left}};
    // The range box and the selection band in column numbers; an empty
    // range without them.
    const auto columnRange = [&](bool shown, std::pair<int, int> pixels) {
        // Otherwise the inset is subtracted: pixels 100 to 200 with inset 40 become columns 60 to
        // 160.
        if (!shown || pixels.first >= pixels.second)
            return QVector2D(0.0f, 0.0f);
        return QVector2D(static_cast<float>(pixels.first - frame.leftInset),
                         static_cast<float>(pixels.second - frame.leftInset));
    };

    buffers.bind();
    buffers.uploadVertices(quad);
    program.bind();
    program.setUniformValue("u_edges", 0);
    // Passes the real height, textureRows, which can exceed the rows this frame filled.
    program.setUniformValue("u_textureSize", static_cast<float>(rowTexels), static_cast<float>(textureRows));
    program.setUniformValue("u_columnCount", static_cast<float>(columns));
    program.setUniformValue("u_box", columnRange(frame.drawRangeBox, frame.rangeBoxPixels));
    program.setUniformValue("u_band", columnRange(frame.showsSelection, frame.selectionPixels));
    program.setUniformValue("u_outer", colorVector(colors.minMax));
    program.setUniformValue("u_inner", colorVector(colors.rms));
    program.setUniformValue("u_boxOuter", colorVector(colors.boxMinMax));
    program.setUniformValue("u_boxInner", colorVector(colors.boxRms));
    program.setUniformValue("u_selection", colorVector(colors.selectionBackground));
    program.setUniformValue("u_background", colorVector(colors.background | waveOpaqueAlpha));
    bindTextureOnUnit(texture.get(), 0, true);
    buffers.drawTriangles(6);
    bindTextureOnUnit(texture.get(), 0, false);
    program.release();
    buffers.release();
    return true;
}

// ---------------------------------------------------------------- WaveViewRenderer

void WaveViewRenderer::initialize()
{
    batch.initialize();
    dbBatch.initialize();
    lineBatch.initialize();
    columnTexture.initialize();
    // Set even if the column shader did not link, since draw can fall back to quads.
    initialized = true;
}

void WaveViewRenderer::setViewportSize(int width, int height)
{
    // At least 1, so a collapsed view does not divide by zero. A width of 800 gives an xScale of
    // 0.0025 clip units a pixel.
    const int w = std::max(width, 1);
    const int h = std::max(height, 1);
    viewportWidth = w;
    xScale = 2.0f / static_cast<float>(w);
    yScale = 2.0f / static_cast<float>(h);
    batch.setViewportSize(w, h);
    dbBatch.setViewportSize(w, h);
    lineBatch.setViewportSize(w, h);
}

void WaveViewRenderer::draw(const WaveFrame& frame)
{
    if (!initialized)
        return;
    // The band and the markers are the same in every path; the marker
    // lines go last, over the columns or the curve.
    uploadBandAndMarkers(frame);
    if (frame.rawSamples) {
        drawSamples(frame);
    } else {
        const int available = frame.ring && !frame.ring->empty() ? frame.columnCount : 0;
        // Columns past the right edge are dropped: width 800 and inset 40 leave room for 760. An
        // inset wider than the view gives 0, not a negative count.
        const int columns = std::max(0, std::min(available, frame.width - frame.leftInset));
        // The textured quad paints the whole view; without it (no program
        // or no texture) the columns go as quads over a cleared background.
        if (!columnTexture.draw(frame, columns, colors, viewportWidth)) {
            clearViewport(colors.background);
            // The decibel path keeps its columns in dbBatch, so batch still holds the band
            // uploaded above. The linear path refills batch and draws the band itself.
            if (frame.decibel) {
                drawBand();
                drawDecibelColumns(frame, columns);
            } else {
                drawLinearColumns(frame, columns);
            }
        }
    }
    drawMarkers();
}

void WaveViewRenderer::uploadBandAndMarkers(const WaveFrame& frame)
{
    // True accompanies a refill; drawBand and drawMarkers pass false because they draw what is
    // already uploaded.
    batch.bindForDrawing(true);
    LineSinkBinding binding(&batch);
    markerLayout = fillBatch(batch, frame, 0, true, true);
    batch.uploadVertices();
    batch.uploadIndices();
}

WaveColumnBatch WaveViewRenderer::fillBatch(LineSink& sink, const WaveFrame& frame, int columns,
                                            bool withBackground, bool withMarkers)
{
    WaveColumnBatch layout(&sink, columns, withBackground);
    if (withBackground) {
        const bool band = frame.showsSelection && frame.selectionPixels.first < frame.selectionPixels.second;
        // Without a selection the band is still added, with no visible extent, because the layout
        // has already counted its six indices.
        const int x0 = band ? frame.selectionPixels.first : -1;
        const int x1 = band ? frame.selectionPixels.second : -1;
        layout.addBackgroundBand(x0, x1, colors.selectionBackground);
    }
    // Tests the clamped count, which can be lower than the columns argument.
    if (layout.getColumnCount() > 0)
        layout.addColumns(frame, colors);
    if (withMarkers)
        addMarkers(layout, frame);
    return layout;
}

void WaveViewRenderer::addMarkers(WaveColumnBatch& layout, const WaveFrame& frame)
{
    // A negative position means the marker is absent. At most five lines are added here, within
    // the six that maxMarkerLines reserves; adding more kinds means checking that reserve.
    if (frame.hoverX >= 0)
        layout.addVerticalLine(frame.hoverX, colors.hover);
    if (frame.hoverY >= 0)
        layout.addHorizontalLine(frame.hoverY, colors.hover);
    if (frame.showsSelection && frame.selectionPixels.first < frame.selectionPixels.second) {
        layout.addVerticalLine(frame.selectionPixels.first, colors.selectionLine);
        layout.addVerticalLine(frame.selectionPixels.second, colors.selectionLine);
    }
    if (frame.cursorPixel >= 0)
        layout.addVerticalLine(frame.cursorPixel, colors.cursor, colors.cursorWidth);
    if (frame.drawRangeBox && frame.rangeBoxPixels.first < frame.rangeBoxPixels.second)
        layout.addRangeBox(frame.rangeBoxPixels.first, frame.rangeBoxPixels.second, colors.rangeBox);
}

void WaveViewRenderer::drawBand()
{
    batch.bindForDrawing(false);
    LineSinkBinding binding(&batch);
    batch.setMvpMatrix(QMatrix4x4());
    // Draws just the indices ahead of the columns, which are the band's six.
    batch.draw(markerLayout.firstColumnIndex());
}

void WaveViewRenderer::drawMarkers()
{
    batch.bindForDrawing(false);
    LineSinkBinding binding(&batch);
    // Markers are already in clip coordinates, and drawLinearColumns leaves its amplitude matrix
    // set, so the identity must be restored.
    batch.setMvpMatrix(QMatrix4x4());
    batch.draw(markerLayout.markerIndexCount(), markerLayout.markerIndex());
}

void WaveViewRenderer::drawLinearColumns(const WaveFrame& frame, int columns)
{
    // The band, the columns and the markers in one batch, which the marker
    // draw then takes from.
    batch.bindForDrawing(true);
    LineSinkBinding binding(&batch);
    // Replaces the layout from uploadBandAndMarkers: with 100 columns the markers move from index
    // 6 to 1806, and drawMarkers would otherwise start inside the columns.
    markerLayout = fillBatch(batch, frame, columns, true, true);
    batch.uploadVertices();
    batch.uploadIndices();
    batch.setMvpMatrix(QMatrix4x4());
    batch.draw(markerLayout.firstColumnIndex());
    // Only the columns hold raw amplitudes, so they need their own draw with the scaling matrix.
    batch.setMvpMatrix(linearMatrix(frame));
    batch.draw(markerLayout.columnIndexCount(), markerLayout.firstColumnIndex());
}

void WaveViewRenderer::drawDecibelColumns(const WaveFrame& frame, int columns)
{
    if (columns <= 0)
        return;
    dbBatch.bindForDrawing(true);
    LineSinkBinding binding(&dbBatch);
    // Kept local because markerLayout must go on describing batch. With no background, the columns
    // start at index 0.
    const WaveColumnBatch layout = fillBatch(dbBatch, frame, columns, false, false);
    dbBatch.uploadVertices();
    dbBatch.uploadIndices();
    dbBatch.setDbScale(frame.db.threshold, frame.db.lowOutput, frame.db.multFactor, frame.db.addFactor);
    dbBatch.draw(layout.columnIndexCount(), 0);
}

void WaveViewRenderer::drawSamples(const WaveFrame& frame)
{
    // No columns: the textured quad paints just the background and band.
    if (!columnTexture.draw(frame, 0, colors, viewportWidth)) {
        clearViewport(colors.background);
        drawBand();
    }
    const std::vector<float>* samples = frame.samples;
    // The curve needs two samples and a stretch of frames to spread them over.
    const int64_t span = static_cast<int64_t>(frame.lastFrame) - frame.firstFrame;
    if (samples && samples->size() >= 2 && span > 0 && frame.sampleColumns > 0) {
        lineBatch.bindForDrawing(true);
        // Two vertices a point: at most 32,768 points fit the 16-bit indices.
        const size_t count = std::min(samples->size(), static_cast<size_t>(LineNormalSink::maxVertices / 2));
        const float x = static_cast<float>(frame.leftInset) * xScale - 1.0f;
        // The span counts intervals between frames: 760 pixels over a span of 100 put the samples
        // 7.6 pixels apart. Samples beyond the vertex limit are left out, so the curve then ends
        // early.
        const float dx = xScale * static_cast<float>(frame.sampleColumns) / static_cast<float>(span);
        LineNormalSinkWriter writer(&lineBatch, colors.sampleLine, colors.sampleLineWidth * xScale);
        const auto value = [&](size_t k) { return frame.decibel ? frame.db.map((*samples)[k]) : (*samples)[k]; };
        writer.moveTo(x, value(0));
        for (size_t k = 1; k < count; ++k)
            writer.lineTo(x + static_cast<float>(k) * dx, value(k));
        // Decibel values were mapped on the CPU above and need no further scaling. Linear ones are
        // still raw, and in the skyline layout negative samples fall below the bottom edge.
        lineBatch.setMvpMatrix(frame.decibel ? QMatrix4x4() : linearMatrix(frame));
        lineBatch.draw(writer.upload());
        lineBatch.releaseAfterDrawing();
    }
}
