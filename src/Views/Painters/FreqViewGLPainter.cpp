/*
 * Paints one frame of a spectrogram view on the GUI thread from the batch at the front of the
 * column buffer. The first paint sets up shaders, buffers and colours; after that a frame takes
 * the ring state from the batch, makes sure texture and strip geometry fit its layout, writes the
 * new columns and draws the segments, then the grid, lines, pitch track and sliders. Uploads and
 * drawing share one mapping: column c lies in row (c - first visible column + ring offset) modulo
 * ring size. Each row's owner column is remembered, so a row left over from a scrolled-away column
 * can be found and zeroed.
 */
#include "Painters/FreqViewGLPainter.h"
#include "Analysis/SpectrogramModel.h"
#include "Audio/DataSources.h"
#include "Drawing/DeviceContextQt.h"
#include "GL/GlContext.h"
#include "Options/QuillonOptions.h"
#include "Painters/GLPainterParent.h"
#include "Platform/LogFile.h"
#include "Platform/SystemInfo.h"
#include "Sessions/FileSession.h"
#include "Settings/ColorGradientModel.h"
#include "Settings/ColorTable.h"
#include "Tones/SliderData.h"
#include <QImage>
#include <QMatrix4x4>
#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>
#include <QOpenGLFunctions>
#include <QOpenGLTexture>
#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

const char* const instancedVertexShader = ":/res/freqview_spectrogram_vshader.glsl";
const char* const perSegmentVertexShader = ":/res/freqview_spectrogram_nonInstanced_vshader.glsl";
const char* const fragmentShader = ":/res/freqview_spectrogram_fshader.glsl";

// Entries of each colour-map row, and how many of them fade in from the
// floor colour.
constexpr int colorMapSize = 4096;
constexpr int colorMapFloor = 96;
constexpr float colorMapAlphaRamp = 0.42f;

// ORed into a colour, this sets the top byte to full and leaves the three lower bytes alone.
constexpr uint32_t spectrogramOpaqueAlpha = 0xFF000000u;

// The extent of the axis that the bin positions are pixels of.
double axisExtentOf(const FrequencyAxisResampler& bins)
{
    // Without a pixel count of its own the resampler falls back to the extent of its axis.
    return bins.getPixelCount() > 0 ? static_cast<double>(bins.getPixelCount()) : bins.getAxis().pixelExtent;
}

// Two pitches are one stretch of the track when they lie less than this
// many cents apart.
constexpr double joinLimitCents = 800.0;

// Takes the distance in cents, 1200 per octave, as an absolute value, so rising and falling steps
// count alike. 440 to 660 Hz is about 702 cents and joins; 440 to 880 Hz is 1200 and does not. A
// pitch of 0 or less means none and joins nothing, which also keeps it out of the division and the
// logarithm.
bool joined(double previous, double current)
{
    if (previous <= 0.0 || current <= 0.0)
        return false;
    return std::fabs(1200.0 / std::log(2.0) * std::log(previous / current)) < joinLimitCents;
}

} // namespace

// Whether to draw instanced is settled here, ahead of any GL setup, because the shader, the vertex
// layout and the uploaded vertex data all have to agree on it.
FreqViewGLPainter::FreqViewGLPainter(GLPainterParent* parent, FileSession* session, DeviceContextQt* dc,
                                     ColumnTripleBuffer* columns)
    : parent(parent),
      session(session),
      deviceContext(dc),
      vertical(dc->vertical),
      columns(columns),
      instanced(probeGl33Core(false)),
      temperedGrid(*session->getOptions()),
      sliderOverlay(dc->secondaryIndex, dc->inverted)
{
    parent->renderSliderHandles(true);
}

// Defined here, where QOpenGLTexture is a complete type: the header only declares it, and the
// unique_ptr members need the full type to delete their textures.
FreqViewGLPainter::~FreqViewGLPainter() = default;

void FreqViewGLPainter::resize(int width, int height, double devicePixelRatio)
{
    // The view resizes outside its paint, where no context may be current:
    // the textures go at the next paint.
    texturesDropped = true;
    lines.setViewportSize(width, height);
    pitchLine.setViewportSize(width, height);
    temperedGrid.setViewportSize(width, height, devicePixelRatio);
    sliderOverlay.setViewportSize(width, height);
    viewWidth = width;
    viewHeight = height;
    // Until columns are uploaded again, drawFrame leaves the spectrogram out.
    hasColumnData = false;
}

void FreqViewGLPainter::applyColors()
{
    selectionColor = ColorTable::getColor(ColorTable::SelectionLine) | spectrogramOpaqueAlpha;
    pitchColor = ColorTable::getColor(ColorTable::PitchLine) | spectrogramOpaqueAlpha;
    pitchWidth = ColorTable::getWidth(ColorTable::PitchLine);
    temperedGrid.updateColors(*session->getOptions());
    // Merely marks the map as outdated. Deleting the texture needs the GL context, so drawFrame
    // does it.
    colorMapValid = false;
}

// Setup has to precede the drawing, and dropped textures must go before drawFrame, which would
// otherwise find the old intensity texture and keep it if the layout is unchanged.
bool FreqViewGLPainter::paint()
{
    if (!glReady)
        initializeGL();
    if (texturesDropped) {
        intensityTexture.reset();
        colorMapTexture.reset();
        texturesDropped = false;
    }
    // The batch is drawn before it is consumed, since consuming it makes it forget its ring
    // geometry and pitches.
    drawFrame(columns->front());
    return columns->consumeFront();
}

void FreqViewGLPainter::initializeGL()
{
    lines.initialize();
    pitchLine.initialize();
    temperedGrid.initialize();
    initializeSliderOverlay(sliderOverlay, *parent);
    buffers.create();
    loadProgram();
    // The program must be loaded by now, as the attribute location comes from the linked shader.
    // The stride is in bytes: two floats make 8, three make 12.
    buffers.setLayout(instanced ? 8 : 12,
                      {VertexAttribute{vertexDataLocation, instanced ? 2 : 3, GL_FLOAT, false, 0}});
    applyColors();
    // If no functions are available the limit stays 0, which switches off the size check in
    // ensureIntensityTexture.
    if (QOpenGLFunctions* gl = currentGLFunctions())
        gl->glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTextureSize);
    // Set even if the program failed to load, so the failure is logged once and not at each paint.
    // drawSpectrogram then returns at its isLinked test while the lines and overlays are still
    // drawn.
    glReady = true;
    // Static, so the GL information is logged once per process and not once per painter.
    static bool contextLogged = false;
    if (!contextLogged) {
        contextLogged = true;
        SystemInfo::logOpenGLInfo();
    }
}

// The chain stops at the first step that fails, and the text kept for it is the format string that
// takes the program's log. On failure the locations keep their initial -1.
bool FreqViewGLPainter::loadProgram()
{
    const char* failure = nullptr;
    if (!loadVertexShaderFromResource(&program, instanced ? instancedVertexShader : perSegmentVertexShader))
        failure = "error init spectrogram vshader: %s";
    else if (!loadShaderFromResource(&program, QOpenGLShader::Fragment, fragmentShader))
        failure = "error init spectrogram fshader: %s";
    else if (!program.link())
        failure = "error link spectrogram shader: %s";
    else if (!program.bind())
        failure = "error bind spectrogram shader: %s";
    if (failure) {
        Logger::printMessage(1, failure, program.log());
        return false;
    }
    vertexDataLocation = program.attributeLocation("a_vertexData");
    // Just the per-segment shader is told its segment through a uniform; the instanced draw passes
    // no such value.
    if (!instanced)
        instanceIndexLocation = program.uniformLocation("u_instanceIndex");
    yValuesLocation = program.uniformLocation("u_yValues");
    mvpLocation = program.uniformLocation("mvp_matrix");
    colorTextureLocation = program.uniformLocation("colorTexture");
    intensityTextureLocation = program.uniformLocation("intensityTexture");
    program.release();
    return true;
}

void FreqViewGLPainter::drawFrame(ColumnBatch& batch)
{
    // A batch without data leaves the stored ring state as it is, so a repaint for a moved cursor
    // or slider still draws the last known columns.
    if (batch.holdsData())
        takeRingState(batch);
    // No column was ever delivered.
    if (!ringKnown)
        return;
    // The map is rebuilt further down, and only in a frame that shows the spectrogram.
    if (!colorMapValid) {
        colorMapTexture.reset();
        colorMapValid = true;
    }
    ring.ringSize = ringSize;
    ring.writeOffset = ringOffset;
    ring.selection = FrameRange(selectionColumns.first, selectionColumns.second);
    ring.window = FrameRange(visibleColumns.first, visibleColumns.second);

    Options::QuillonOptions& options = *session->getOptions();
    const Options::AnalyzerDisplayType& display = options.getDisplayType();
    RecordingDestination* store = session->getFileManager();
    const bool hasFrames = store != nullptr && store->getNumFrames() > 0;
    if (display.displaySpectrogram && hasFrames && visibleColumns.second > visibleColumns.first) {
        // A new generation can have the same bin and row counts, and then ensureIntensityTexture
        // would keep the old texture along with the old strip geometry. Dropping the texture
        // forces both to be made again.
        if (batch.appliedGeneration != textureGeneration) {
            intensityTexture.reset();
            hasColumnData = false;
        }
        if (!ensureIntensityTexture(batch))
            return;
        if (!colorMapTexture)
            buildColorMap();
        // Has to come before uploadColumns, whose glTexSubImage2D calls write into whichever
        // texture is bound.
        bindTextureOnUnit(intensityTexture.get(), 0, true);
        uploadColumns(batch);
        if (hasColumnData)
            drawSpectrogram();
        bindTextureOnUnit(intensityTexture.get(), 0, false);
    }

    const FrequencyAxisResampler& bins = batch.resampler;
    if (options.drawTempered) {
        GridDrawTarget behind(true);
        temperedGrid.draw(bins.getAxis(), behind, true);
    }
    drawLines();
    if (display.isPitchOnSpectrogram() && pitchTrackValid)
        drawPitchTrack(bins.getAxis(), axisExtentOf(bins));

    SliderData& sliders = session->getSliderData();
    // Called in a statement of its own so that it runs in each frame; placed behind the || below,
    // it would be skipped whenever sliders.changed is already set.
    const bool rangeMoved = followVisibleRange(sliders, *session->getFreqViewModelInput());
    const bool rebuildSliders = sliders.changed || rangeMoved;
    drawSliderOverlay(*parent, *deviceContext, sliderOverlay, sliders, options, rebuildSliders, vertical);
    drawFilterBands(lines, *deviceContext, sliders.frequencyFilter, parent->sliderHandlesVisible());
}

std::pair<int32_t, int32_t> FreqViewGLPainter::visiblePart(int32_t first, int32_t end) const
{
    // A block may start before the first visible column (scrolling back) or
    // hold more columns than the ring: only what lands on the ring's rows
    // of the visible columns is written.
    const int32_t c0 = visibleColumns.first;
    const int32_t shown = std::min(visibleColumns.second - c0, ringSize);
    // With columns 100 to 150 visible and a ring of 40, the writable range is 100 to 140: a block
    // 90 to 120 gives 100 to 120, a block 130 to 160 gives 130 to 140. A block wholly outside
    // gives first >= second, for instance 10 to 20 becomes {100, 20}, so callers must test for
    // that and not take the difference as a count.
    return {std::max(first, c0), std::min(end, c0 + shown)};
}

// The ring members are set before the loop below because visiblePart reads them. uploadColumns
// later relies on the same values, so pitches and intensities land in the same rows.
void FreqViewGLPainter::takeRingState(ColumnBatch& batch)
{
    ringKnown = true;
    ringSize = batch.ringSize;
    // Brings the offset into 0 to ringSize - 1 even when it is negative, as % keeps the sign in
    // C++: -3 in a ring of 10 gives -3, then 7, then 7.
    ringOffset = ringSize > 0 ? ((batch.ringOffset % ringSize) + ringSize) % ringSize : 0;
    visibleColumns = batch.visibleColumns;
    selectionColumns = batch.selectionColumns;
    if (ringSize <= 0)
        return;
    // After a size change the old rows stand for other columns, and a full update replaces them
    // all, so both start again from silence.
    if (static_cast<int32_t>(pitchRing.size()) != ringSize || batch.fullUpdate) {
        pitchRing.assign(static_cast<size_t>(ringSize), 0.0f);
        pitchRowColumn.assign(static_cast<size_t>(ringSize), zeroRow);
    }

    bool fresh = batch.fullUpdate != 0;
    const int32_t c0 = visibleColumns.first;
    for (int i = 0; i < batch.blockCount; ++i) {
        const ColumnBlock& block = batch.blocks[static_cast<size_t>(i)];
        const auto part = visiblePart(block.first, block.end);
        for (int32_t c = part.first; c < part.second; ++c) {
            // With first visible column 100, offset 7 and a ring of 10, column 105 goes to row (5
            // + 7) % 10 = 2. The pitch record is indexed from the first visible column, not by the
            // absolute column.
            const int32_t row = (c - c0 + ringOffset) % ringSize;
            pitchRing[static_cast<size_t>(row)] = static_cast<float>(batch.pitchRecord(c - c0).frequency);
            pitchRowColumn[static_cast<size_t>(row)] = c;
            fresh = true;
        }
    }
    // A visible column no block brought keeps no pitch of a column that
    // left the view.
    const int32_t shown = std::min(visibleColumns.second - c0, ringSize);
    for (int32_t i = 0; i < shown; ++i) {
        const size_t row = static_cast<size_t>((i + ringOffset) % ringSize);
        if (pitchRowColumn[row] != c0 + i && pitchRowColumn[row] != zeroRow) {
            pitchRing[row] = 0.0f;
            pitchRowColumn[row] = zeroRow;
        }
    }
    // A full update counts even if it brought no column: the rows are then all silent and the
    // track is simply empty.
    if (fresh)
        pitchTrackValid = true;
}

bool FreqViewGLPainter::ensureIntensityTexture(const ColumnBatch& batch)
{
    const int bins = batch.resampler.getOutputSize();
    // The texture is as high as the batch's column capacity, not the current ring size, so a ring
    // may use just part of its rows; drawSpectrogram scales for that.
    const int rows = batch.columnCapacity;
    if (bins <= 0 || rows <= 0)
        return false;
    if (maxTextureSize > 0 && (bins > maxTextureSize || rows > maxTextureSize)) {
        // Once per layout, not every frame.
        if (refusedSize != std::make_pair(bins, rows))
            Logger::printMessage(1, "spectrogram of %i bins and %i columns exceeds the largest texture (%i)", bins,
                                 rows, maxTextureSize);
        refusedSize = {bins, rows};
        return false;
    }
    if (intensityTexture && textureBins == bins && textureRows == rows)
        return true;

    // The strip depends on the bin layout, so it is uploaded whenever the texture is made and at
    // no other time.
    uploadGeometry(batch, bins);
    auto texture = std::make_unique<QOpenGLTexture>(QOpenGLTexture::Target2D);
    texture->setFormat(QOpenGLTexture::R32F);
    texture->setSize(bins, rows);
    texture->setMipLevels(1);
    texture->allocateStorage(QOpenGLTexture::Red, QOpenGLTexture::Float32);
    texture->setMinMagFilters(QOpenGLTexture::Linear, QOpenGLTexture::Linear);
    texture->setWrapMode(QOpenGLTexture::ClampToEdge);
    if (!texture->isStorageAllocated())
        return false;
    intensityTexture = std::move(texture);
    textureBins = bins;
    textureRows = rows;
    // Newly allocated storage has undefined contents. This mark makes clearStaleRows zero each
    // shown row that no block has filled.
    textureRowColumn.assign(static_cast<size_t>(rows), unknownRow);
    textureGeneration = batch.appliedGeneration;
    hasColumnData = false;
    return true;
}

void FreqViewGLPainter::uploadGeometry(const ColumnBatch& batch, int bins)
{
    const FrequencyAxisResampler& resampler = batch.resampler;
    const std::vector<float>& positions = resampler.getPositions();
    // A fixed count of values per column has no positions of its own: the
    // bins then spread evenly over the axis.
    const bool byPosition = resampler.getFixedCount() <= 0 && !positions.empty();
    binGeometry.buildPoints(positions, byPosition ? -1 : 0, bins, axisExtentOf(resampler));
    binGeometry.buildVertices();

    const std::vector<QVector2D>& vertices = binGeometry.getVertices();
    std::vector<float> data;
    data.reserve(vertices.size() * (instanced ? 2 : 3));
    for (size_t i = 0; i < vertices.size(); ++i) {
        data.push_back(vertices[i].x());
        data.push_back(vertices[i].y());
        // The shader without instancing gets a third value that alternates along the strip: four
        // vertices carry 0, 1, 0, 1.
        if (!instanced)
            data.push_back(static_cast<float>(i % 2));
    }
    buffers.bind();
    buffers.uploadVertices(data);
    // The count is kept for the draw calls, which read the indices as unsigned shorts.
    indexCount = buffers.uploadIndices(binGeometry.getIndices());
    buffers.release();
}

void FreqViewGLPainter::buildColorMap()
{
    ColorGradientModel gradient(session->getOptions()->getColorGradient());
    QImage image(colorMapSize, 2, QImage::Format_RGBA8888);
    // The two rows differ only in their floor colour: row 0 fades in from the normal background,
    // row 1 from the selected one.
    const uint32_t floors[2] = {ColorTable::getColor(ColorTable::Background),
                                ColorTable::getColor(ColorTable::SelectedBackground)};
    for (int row = 0; row < 2; ++row) {
        ColorLookupTable table(colorMapSize, colorMapFloor);
        gradient.fillLookupTable(table, floors[row], colorMapAlphaRamp);
        uchar* line = image.scanLine(row);
        // QImage leaves its pixels uninitialised. Clearing the row makes any entries the table
        // does not supply transparent, and the minimum below keeps a longer table from writing
        // past the row.
        std::memset(line, 0, static_cast<size_t>(colorMapSize) * 4);
        const size_t entries = std::min(table.entries.size(), static_cast<size_t>(colorMapSize));
        std::memcpy(line, table.entries.data(), entries * sizeof(ColorLookupTable::Entry));
    }
    colorMapTexture = std::make_unique<QOpenGLTexture>(image, QOpenGLTexture::DontGenerateMipMaps);
    colorMapTexture->setMinMagFilters(QOpenGLTexture::Linear, QOpenGLTexture::Linear);
    colorMapTexture->setWrapMode(QOpenGLTexture::ClampToEdge);
}

void FreqViewGLPainter::uploadColumns(const ColumnBatch& batch)
{
    QOpenGLFunctions* gl = currentGLFunctions();
    const int32_t ringRows = ringSize;
    const int bins = textureBins;
    // A ring with more rows than the texture cannot be stored, so nothing is written for it.
    if (!gl || !batch.holdsData() || ringRows <= 0 || ringRows > textureRows)
        return;
    if (batch.fullUpdate) {
        // Every visible column was recomputed; columns no block holds (past
        // the sound's end) must not keep what an earlier layout left there.
        const std::vector<float> silence(static_cast<size_t>(bins) * static_cast<size_t>(textureRows), 0.0f);
        gl->glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, bins, textureRows, GL_RED, GL_FLOAT, silence.data());
        // Rows known to be zero are valid for any column, so clearStaleRows need not write them a
        // second time.
        textureRowColumn.assign(static_cast<size_t>(textureRows), zeroRow);
        hasColumnData = true;
    }
    const int32_t c0 = visibleColumns.first;
    for (int i = 0; i < batch.blockCount; ++i) {
        const ColumnBlock& block = batch.blocks[static_cast<size_t>(i)];
        // A block whose height is not the texture's bin count belongs to another layout; its
        // values would land in the wrong bins.
        if (block.isEmpty() || block.height != bins)
            continue;
        const auto part = visiblePart(block.first, block.end);
        if (part.first >= part.second)
            continue;
        // Values are stored column after column, and skip counts columns ahead of the block's
        // first one. With skip 2, a block from 90, visible part from 100 and 512 bins, reading
        // starts at (2 + 10) * 512 = 6144.
        const size_t firstValue = static_cast<size_t>(block.skip + part.first - block.first) * static_cast<size_t>(bins);
        const size_t valueCount = static_cast<size_t>(part.second - part.first) * static_cast<size_t>(bins);
        if (block.skip < 0 || firstValue + valueCount > block.values.size())
            continue;
        const float* data = block.values.data() + firstValue;
        const int32_t row = (part.first - c0 + ringOffset) % ringRows;
        const int32_t count = part.second - part.first;
        // A part that runs over the ring's end is written in two pieces. In a ring of 100 rows, 8
        // columns from row 95 put 5 into rows 95 to 99 and the other 3 into rows 0 to 2.
        const int32_t head = std::min(count, ringRows - row);
        gl->glTexSubImage2D(GL_TEXTURE_2D, 0, 0, row, bins, head, GL_RED, GL_FLOAT, data);
        if (count > head)
            gl->glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, bins, count - head, GL_RED, GL_FLOAT,
                                data + static_cast<size_t>(head) * static_cast<size_t>(bins));
        for (int32_t c = part.first; c < part.second; ++c)
            textureRowColumn[static_cast<size_t>((c - c0 + ringOffset) % ringRows)] = c;
        hasColumnData = true;
    }
    // Comes after the blocks, so that rows they have just filled already carry their new owner and
    // are left alone.
    clearStaleRows(*gl);
}

void FreqViewGLPainter::clearStaleRows(QOpenGLFunctions& gl)
{
    const int32_t ringRows = ringSize;
    const int32_t c0 = visibleColumns.first;
    const int32_t shown = std::min(visibleColumns.second - c0, ringRows);
    if (static_cast<int32_t>(textureRowColumn.size()) < ringRows)
        return;
    // A row may be shown if it holds the very column it stands for or is known to be zero; an
    // unknown row is neither and counts as stale.
    auto stale = [&](int32_t i) {
        const int32_t owner = textureRowColumn[static_cast<size_t>((i + ringOffset) % ringRows)];
        return owner != c0 + i && owner != zeroRow;
    };
    // Runs of stale rows, each ending at the ring's end at the latest.
    for (int32_t i = 0; i < shown;) {
        if (!stale(i)) {
            ++i;
            continue;
        }
        const int32_t row = (i + ringOffset) % ringRows;
        int32_t count = 1;
        // Neighbouring stale rows are cleared in one upload. The run stops at the ring's end
        // because a single upload cannot wrap; the outer loop goes on from row 0.
        while (i + count < shown && row + count < ringRows && stale(i + count))
            ++count;
        const size_t values = static_cast<size_t>(count) * static_cast<size_t>(textureBins);
        // The buffer just grows and is never written with anything but zeros, so a smaller run can
        // reuse it as it is.
        if (zeroColumns.size() < values)
            zeroColumns.assign(values, 0.0f);
        gl.glTexSubImage2D(GL_TEXTURE_2D, 0, 0, row, textureBins, count, GL_RED, GL_FLOAT, zeroColumns.data());
        std::fill_n(textureRowColumn.begin() + row, count, zeroRow);
        // Cleared rows count as data too: a view lying wholly past the sound's end is drawn as
        // silence.
        hasColumnData = true;
        i += count;
    }
}

void FreqViewGLPainter::drawSpectrogram()
{
    QOpenGLFunctions* gl = currentGLFunctions();
    if (!gl || !program.isLinked() || indexCount <= 0 || !colorMapTexture)
        return;
    ring.computeSegments();
    segmentCount = ring.getSegmentCount();
    if (segmentCount <= 0)
        return;
    const std::vector<float>& values = ring.getVertexData();
    // Each segment takes 5 values, and the shader gets 20 floats whatever the segment count;
    // clearing first keeps values of an earlier frame out of the unused places.
    std::fill(std::begin(segmentValues), std::end(segmentValues), 0.0f);
    std::copy_n(values.begin(), std::min<size_t>(values.size(), 20), segmentValues);
    // The segments count source rows in ring rows; a ring smaller than the
    // texture (a resize not yet caught up) is read from its own rows.
    if (ringSize != textureRows) {
        // The first two of a segment's 5 values are its source rows as a fraction of the ring. For
        // a ring of 50 in a texture of 200 the scale is 0.25, so 0.8 becomes 0.2; the other three
        // values do not depend on the texture's height.
        const float scale = static_cast<float>(ringSize) / static_cast<float>(textureRows);
        for (int k = 0; k < segmentCount; ++k) {
            segmentValues[5 * k] *= scale;
            segmentValues[5 * k + 1] *= scale;
        }
    }

    buffers.bind();
    program.bind();
    bindTextureOnUnit(colorMapTexture.get(), 1, true);
    // The sampler numbers must match the units used for binding: the colour map on 1 just above,
    // the intensities on 0 in drawFrame.
    program.setUniformValue(colorTextureLocation, GLint(1));
    program.setUniformValue(intensityTextureLocation, GLint(0));
    program.setUniformValueArray(yValuesLocation, segmentValues, 20, 1);
    QMatrix4x4 matrix;
    // Frequency upwards and time to the right.
    if (vertical)
        matrix.rotate(90.0f, 0.0f, 0.0f, 1.0f);
    program.setUniformValue(mvpLocation, matrix);
    if (instanced) {
        QOpenGLExtraFunctions* extra = QOpenGLContext::currentContext()->extraFunctions();
        // With an index buffer bound the pointer argument is an offset into it, so nullptr means
        // its start.
        extra->glDrawElementsInstanced(GL_TRIANGLES, indexCount, GL_UNSIGNED_SHORT, nullptr, segmentCount);
    } else {
        for (int k = 0; k < segmentCount; ++k) {
            // Passes where the segment's values begin in u_yValues: 0, 5, 10 and so on.
            program.setUniformValue(instanceIndexLocation, GLint(5 * k));
            gl->glDrawElements(GL_TRIANGLES, indexCount, GL_UNSIGNED_SHORT, nullptr);
        }
    }
    bindTextureOnUnit(colorMapTexture.get(), 1, false);
    program.release();
    buffers.release();
}

void FreqViewGLPainter::drawLines()
{
    lines.bindForDrawing(true);
    LineSinkBinding binding(&lines);
    // One column of the ring is one pixel across the time axis.
    LineSinkColumnWriter writer(&lines, selectionColor);
    // An empty selection draws no edges. A negative edge is skipped by itself, and the other one
    // is still drawn.
    if (selectionColumns.first < selectionColumns.second) {
        for (const int32_t edge : {selectionColumns.first, selectionColumns.second}) {
            if (edge < 0)
                continue;
            if (vertical)
                writer.addColumn(edge);
            else
                writer.addRow(edge);
        }
    }
    // The cursors go into the same writer as the edges, so one upload and one draw cover both.
    parent->addCursors(writer, 0.0f, false);
    lines.draw(writer.upload());
}

void FreqViewGLPainter::drawPitchTrack(const LinLogConverter& axis, double axisExtent)
{
    const int32_t size = static_cast<int32_t>(pitchRing.size());
    // A pitch ring that does not match the current ring size would be read at the wrong rows, and
    // the view sizes and the axis extent are divisors below.
    if (size <= 4 || size != ringSize || viewWidth <= 0 || viewHeight <= 0 || axisExtent <= 0.0)
        return;
    const int32_t count = std::min(visibleColumns.second - visibleColumns.first, size);
    // Maps axis positions onto -1 to 1: with an extent of 400, position 100 becomes 100 * 2 / 400
    // - 1 = -0.5.
    const double across = 2.0 / axisExtent;
    auto point = [&](int32_t i, double hz, float& x, float& y) {
        const double along = axis.frequencyToPosition(hz) * across - 1.0;
        if (vertical) {
            x = static_cast<float>(i * (2.0 / viewWidth) - 1.0);
            y = static_cast<float>(along);
        } else {
            x = static_cast<float>(along);
            // When the view is not vertical, time runs down from the top edge at y = 1, one pixel
            // per column.
            y = static_cast<float>(1.0 - i * (2.0 / viewHeight));
        }
    };

    pitchLine.bindForDrawing(true);
    LineNormalSinkWriter writer(&pitchLine, pitchColor, pitchWidth * 2.0f / static_cast<float>(viewWidth));
    int32_t i = 0;
    // Counts columns from the first visible one, as the ring offset is the row of that column.
    auto pitchAt = [&](int32_t column) {
        return static_cast<double>(pitchRing[static_cast<size_t>((ringOffset + column) % size)]);
    };
    while (i < count && pitchAt(i) <= 0.0)
        ++i;
    // A stretch starts at a pitch not joined to the one before; it is drawn
    // only once the next pitch joins it, so a lone pitch never shows.
    bool pending = false;
    float pendingX = 0.0f;
    float pendingY = 0.0f;
    double previous = 0.0;
    // For 440, 450, 0, 300, 900, 910 Hz: 440 waits and 450 joins it, giving a line; 0 breaks the
    // stretch; 300 waits but 900 is too far off and replaces it; 910 joins 900 for a second line.
    // The 300 is never drawn.
    for (; i < count; ++i) {
        const double current = pitchAt(i);
        float x = 0.0f;
        float y = 0.0f;
        if (joined(previous, current)) {
            if (pending) {
                writer.moveTo(pendingX, pendingY);
                pending = false;
            }
            point(i, current, x, y);
            writer.lineTo(x, y);
        } else if (current > 0.0) {
            point(i, current, pendingX, pendingY);
            pending = true;
        }
        // Also stores a missing pitch, so that a gap separates two stretches even when the pitches
        // on both sides are close.
        previous = current;
    }
    // The points are already in clip coordinates, including the swap for the view's direction, so
    // the matrix is the identity.
    pitchLine.setMvpMatrix(QMatrix4x4());
    pitchLine.draw(writer.upload());
    pitchLine.releaseAfterDrawing();
}
