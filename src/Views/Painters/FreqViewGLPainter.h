#pragma once
#include "Drawing/RingTextureWindow.h"
#include "Drawing/SlidersForeground.h"
#include "Drawing/SpectrogramStrip.h"
#include "Drawing/SpectrumBackground.h"
#include "GL/BatchBuffers.h"
#include "GL/LineNormalSink.h"
#include "GL/LineSink.h"
#include "Painters/FreqViewGLPainterBase.h"
#include <QOpenGLShaderProgram>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

class ColumnBatch;
class ColumnTripleBuffer;
class DeviceContextQt;
class FileSession;
class GLPainterParent;
class LinLogConverter;
class QOpenGLFunctions;
class QOpenGLTexture;

// Draws a spectrogram view: the intensity columns the update thread hands
// over through the spectrogram model's ColumnTripleBuffer, kept on the GPU
// as a ring texture (one R32F row per column, one texel per bin) and
// coloured through a two-row colour map (row 0 outside the selection, row 1
// inside); over it the tempered grid (drawn behind: it shows where the
// colour map is transparent), the selection edges, the view's cursors, the
// pitch track, the overtone sliders and the filter bands.
//
// Each frame only the new column blocks are written into the ring and the
// 20 segment values change; the strip geometry (two vertices per bin along
// the frequency axis) is uploaded once per bin layout and drawn once per
// ring segment, in one instanced draw on a 3.3 core context or one draw per
// segment without it.
//
// The painter keeps the ring geometry (ring size and write offset, visible
// and selected columns) of the last batch that carried data, and a pitch
// value per ring row, because a consumed batch forgets them. A resize or a
// new bin layout drops the intensity texture; the columns come back with
// the model's next full refresh.
//
// GUI thread; paint needs the view's GL context current, so does the
// destructor. The parent, session, device context and buffer are not owned
// and outlive the painter.
class FreqViewGLPainter : public FreqViewGLPainterBase
{
public:
    FreqViewGLPainter(GLPainterParent* parent, FileSession* session, DeviceContextQt* dc, ColumnTripleBuffer* columns);
    ~FreqViewGLPainter() override;
    FreqViewGLPainter(const FreqViewGLPainter&) = delete;
    FreqViewGLPainter& operator=(const FreqViewGLPainter&) = delete;

    // Drops both textures (at the next paint, when the context is current),
    // resizes the batches and clears hasColumnData. Needs no GL context.
    void resize(int width, int height, double devicePixelRatio) override;
    // Draws with the buffer's front batch; returns ColumnTripleBuffer::
    // consumeFront (a further batch was ready).
    bool paint() override;
    bool isSpectrumPainter() const override { return false; }
    // Selection and pitch colours (opaque), the pitch width, the grid's
    // colour; the colour map is rebuilt at the next frame.
    void applyColors() override;
    bool isVertical() const override { return vertical; }

    // Tests only, before the first paint: draws with one draw call per
    // segment (the shader for contexts without instancing) when false.
    void setInstancedForTesting(bool value) { instanced = value; }
    bool isInstanced() const { return instanced; }
    // Whether column data was uploaded since the texture was made.
    bool hasColumns() const { return hasColumnData; }
    int getSegmentCount() const { return segmentCount; }

private:
    void initializeGL();
    bool loadProgram();
    void drawFrame(ColumnBatch& batch);
    // Takes ring geometry and new pitch values from a batch that carries
    // data.
    void takeRingState(ColumnBatch& batch);
    bool ensureIntensityTexture(const ColumnBatch& batch);
    void uploadGeometry(const ColumnBatch& batch, int bins);
    void buildColorMap();
    void uploadColumns(const ColumnBatch& batch);
    // Zeroes the texture rows of visible columns that hold no values of
    // their own: columns past the sound's end, which no block ever brings,
    // would otherwise show what the row held for a column scrolled away.
    void clearStaleRows(QOpenGLFunctions& gl);
    void drawSpectrogram();
    void drawLines();
    void drawPitchTrack(const LinLogConverter& axis, double axisExtent);
    // The clamped part of a block: its columns that are visible and fit the
    // ring, as a range of columns; empty when none.
    std::pair<int32_t, int32_t> visiblePart(int32_t first, int32_t end) const;

    bool glReady = false;
    bool colorMapValid = false;
    GLPainterParent* parent;
    FileSession* session;
    DeviceContextQt* deviceContext;
    bool vertical;
    int viewWidth = 0;
    int viewHeight = 100;
    ColumnTripleBuffer* columns;
    BatchBuffers buffers;
    QOpenGLShaderProgram program;
    bool instanced;
    int vertexDataLocation = -1;
    int instanceIndexLocation = -1;
    int yValuesLocation = -1;
    int mvpLocation = -1;
    int colorTextureLocation = -1;
    int intensityTextureLocation = -1;
    uint32_t selectionColor = 0;
    uint32_t pitchColor = 0;
    float pitchWidth = 1.0f;
    std::unique_ptr<QOpenGLTexture> colorMapTexture;
    std::unique_ptr<QOpenGLTexture> intensityTexture;
    bool hasColumnData = false;
    bool texturesDropped = false;
    bool pitchTrackValid = false;
    LineSink lines;
    LineNormalSink pitchLine;
    SpectrumBackground temperedGrid;
    SlidersForeground sliderOverlay;
    SpectrogramStrip binGeometry;
    RingTextureWindow ring;
    float segmentValues[20] = {};
    int segmentCount = 0;
    int indexCount = 0;

    // The ring geometry of the last batch with data.
    bool ringKnown = false;
    int32_t ringSize = 0;
    int32_t ringOffset = 0;
    std::pair<int32_t, int32_t> visibleColumns{0, 0};
    std::pair<int32_t, int32_t> selectionColumns{0, 0};
    // What the intensity texture and the strip were built for.
    int32_t textureGeneration = 0;
    int textureBins = 0;
    int textureRows = 0;
    int maxTextureSize = 0;
    std::pair<int, int> refusedSize{0, 0};   // the layout last refused as too large
    // Pitch (Hz, 0 for none) per ring row, written where the columns go.
    std::vector<float> pitchRing;
    // Per ring row, the column whose pitch or values the row holds, or one
    // of the two marks below. A visible column whose row holds another
    // column's data is stale: the row is zeroed before it is drawn.
    static constexpr int32_t unknownRow = INT32_MIN;      // contents undefined
    static constexpr int32_t zeroRow = INT32_MIN + 1;     // zeros: silence for any column
    std::vector<int32_t> pitchRowColumn;
    std::vector<int32_t> textureRowColumn;
    std::vector<float> zeroColumns;
};
