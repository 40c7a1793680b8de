#pragma once
#include "Audio/PeakPyramid.h"
#include "GL/LineNormalSink.h"
#include "GL/LineSink.h"
#include <QOpenGLShaderProgram>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

class QOpenGLTexture;

// The decibel axis of a waveform as the dB vertex shader applies it: a
// magnitude above threshold maps to
//   lowOutput + (1 - lowOutput) * (20 log10 a - floor) / range,
// anything at or below it to lowOutput (the floor line). lowOutput is -1 in
// the skyline layout (the bars stand on the bottom edge) and 0 in the
// symmetric one (levels mirrored about the centre line).
struct DbAmplitudeMapping
{
    float threshold = 0.0f;
    float lowOutput = -1.0f;
    float multFactor = 0.0f;
    float addFactor = 0.0f;

    static DbAmplitudeMapping make(double dbFloor, double dbRange, bool symmetric);
    // The clip y of a signed linear amplitude, as the shader computes it.
    float map(float amplitude) const;
};

// Colours of one waveform, packed RGBA with red in the low byte.
struct WaveColors
{
    uint32_t background = 0;
    uint32_t selectionBackground = 0;
    uint32_t selectionLine = 0;
    uint32_t rms = 0;
    uint32_t minMax = 0;
    uint32_t boxRms = 0;
    uint32_t boxMinMax = 0;
    uint32_t rangeBox = 0;
    uint32_t cursor = 0;
    float cursorWidth = 1.0f;
    uint32_t sampleLine = 0;
    float sampleLineWidth = 1.0f;
    uint32_t hover = 0;

    // The view's entries of the colour table (RMS, min/max and background
    // indices), the rest from their fixed entries; line colours opaque.
    static WaveColors fromColorTable(int rmsIndex, int minMaxIndex, int backgroundIndex);
};

// Everything one frame of a waveform draws, in the view's pixels. The
// view fills it from its models; the renderer only draws it.
struct WaveFrame
{
    int width = 0;
    int height = 0;
    int leftInset = 0;
    bool symmetric = false;
    bool decibel = true;
    float amplitudeFactor = 1.0f;       // 1 / maxAmplitude (linear)
    DbAmplitudeMapping db;

    // Column statistics: column i is ring[(i + ringStart) mod ring size].
    const std::vector<WaveColumn>* ring = nullptr;
    int ringStart = 0;
    int columnCount = 0;                // columns to draw

    // Raw samples in place of the columns (zoomed in closely): the curve
    // runs from the first sample at leftInset over columns pixels, the
    // samples spread evenly over the frames firstFrame..lastFrame.
    bool rawSamples = false;
    const std::vector<float>* samples = nullptr;
    int32_t firstFrame = 0;
    int32_t lastFrame = 0;
    int sampleColumns = 0;

    int hoverX = -1;
    int hoverY = -1;
    bool showsSelection = true;
    std::pair<int, int> selectionPixels{-1, -1};
    int cursorPixel = -1;
    bool drawRangeBox = false;
    std::pair<int, int> rangeBoxPixels{-1, -1};
};

// The amplitudes a column's bands span, before any vertical scaling: the
// outer band from top to +rms, the RMS band from +rms to -rms, the outer
// band again from -rms to bottom. Symmetric: the peak and the trough, each
// clamped to its half (and no RMS band once either crosses the centre);
// skyline: the larger magnitude both ways.
struct WaveColumnBands
{
    float top = 0.0f;
    float rms = 0.0f;
    float bottom = 0.0f;

    static WaveColumnBands of(const WaveColumn& column, bool symmetric);
};

// The vertex layout of one frame in a LineSink: an optional background band
// (4 vertices), 8 vertices and 18 indices per column, then the marker lines
// (hover, selection edges, cursor) and the range-box outline. Columns are
// capped so that every vertex stays within the 16-bit indices.
class WaveColumnBatch
{
public:
    static constexpr int maxMarkerLines = 6;
    static constexpr int boxLines = 5;
    // The most columns a batch takes: the background band, the markers and
    // the box still fit below 65,536 vertices.
    static constexpr int maxColumns = (LineSink::maxVertices - 4 - 4 * (maxMarkerLines + boxLines)) / 8;

    WaveColumnBatch(LineSink* sink, int columns, bool withBackground);

    int getColumnCount() const { return columnCount; }
    // Appends the background band over x0..x1 (pixels; nothing visible for
    // an empty stretch).
    void addBackgroundBand(int x0, int x1, uint32_t rgba);
    // The column quads of frame (peak to +RMS, the RMS band, -RMS to the
    // trough), coloured by whether they lie inside the range box.
    void addColumns(const WaveFrame& frame, const WaveColors& colors);
    // A vertical line over every vertical scaling at pixel p: one pixel
    // wide, or as many as a colour-table width covers (linePixels).
    void addVerticalLine(int p, uint32_t rgba, float width = 1.0f);
    // A one-pixel horizontal line at pixel row y.
    void addHorizontalLine(int y, uint32_t rgba);
    // The range box's rectangle (clip y -0.9..0.9) and its centre line.
    void addRangeBox(int x0, int x1, uint32_t rgba);

    int columnIndexCount() const { return 18 * columnCount; }
    int firstColumnIndex() const { return backgroundIndices; }
    // Indices of everything after the columns (markers and box).
    int markerIndex() const { return markerFirstIndex; }
    int markerIndexCount() const;

private:
    LineSink* sink;
    int columnCount;
    int backgroundIndices = 0;
    int markerFirstIndex = 0;
};

// A waveform view as one quad: texel i of a float texture holds the clip y
// of column i's band edges (peak, +RMS, -RMS, trough, scaled on the CPU as
// the column quads' matrix or decibel shader would), and the fragment
// shader ("wave_columns_*.glsl") picks each pixel's colour: a column's
// band, else the selection band, else the background. Each pixel is filled
// once; a few thousand one-pixel quads, or a background pass under the
// columns, cost the software rasteriser far more than the pixels.
// The texture holds rowTexels columns a row, so it stays within any
// texture size limit.
//
// GUI thread; initialize and draw with the owner's context current, and
// destroy it so (a texture deleted without a context leaks).
class WaveColumnTexture
{
public:
    static constexpr int rowTexels = 1024;

    WaveColumnTexture();
    ~WaveColumnTexture();
    WaveColumnTexture(const WaveColumnTexture&) = delete;
    WaveColumnTexture& operator=(const WaveColumnTexture&) = delete;

    void initialize();
    // True once the program linked.
    bool isUsable() const { return program.isLinked(); }
    // The four clip y edges of the first columns of frame, column after
    // column (what the texture receives).
    static void fillEdges(const WaveFrame& frame, int columns, std::vector<float>& edges);
    // Paints the whole viewport, viewportWidth pixels wide: columns columns
    // of frame from pixel leftInset (none for 0) over the selection band and
    // the opaque background; false, having drawn nothing, when the program
    // did not link or the texture could not be made.
    bool draw(const WaveFrame& frame, int columns, const WaveColors& colors, int viewportWidth);

private:
    bool ensureTexture(int rows);

    QOpenGLShaderProgram program;
    BatchBuffers buffers;
    int positionLocation = -1;
    int columnLocation = -1;
    std::unique_ptr<QOpenGLTexture> texture;
    int textureRows = 0;
    std::vector<float> edges;
};

// The GL drawing of a waveform view, over the whole view, background
// included (the window gives it no fill of its own): columns in linear or
// decibel amplitude (one textured quad that paints the background and the
// selection band as well, or, where it cannot be used, a cleared
// background, the band and three quads a column with the logarithm in the
// vertex shader), the raw-sample curve, the selection edges, the cursor and
// hover lines and the time ruler's box. At most four draws a frame.
//
// GUI thread; initialize and draw with the view's context current.
class WaveViewRenderer
{
public:
    WaveViewRenderer() = default;
    WaveViewRenderer(const WaveViewRenderer&) = delete;
    WaveViewRenderer& operator=(const WaveViewRenderer&) = delete;

    void initialize();
    bool isInitialized() const { return initialized; }
    void setViewportSize(int width, int height);
    void setColors(const WaveColors& value) { colors = value; }
    const WaveColors& getColors() const { return colors; }

    void draw(const WaveFrame& frame);

    // The batches of the last frame (tests look at their geometry).
    const ScaledLineSink& getBatch() const { return batch; }
    const ScaledDBLineSink& getDbBatch() const { return dbBatch; }
    const LineNormalSink& getLineBatch() const { return lineBatch; }
    // True when the columns go through the column texture (its shader
    // linked), false when they fall back to quads.
    bool drawsColumnTexture() const { return columnTexture.isUsable(); }

private:
    // Background band first, then the columns (n of them), the marker lines
    // and the box; returns the layout.
    WaveColumnBatch fillBatch(LineSink& sink, const WaveFrame& frame, int columns, bool withBackground,
                              bool withMarkers);
    void addMarkers(WaveColumnBatch& layout, const WaveFrame& frame);
    // The selection band and the markers into batch (markerLayout); the
    // band is drawn from it only where the textured quad is not.
    void uploadBandAndMarkers(const WaveFrame& frame);
    void drawBand();
    void drawMarkers();
    // Band, columns and markers refilled into batch, band and columns drawn.
    void drawLinearColumns(const WaveFrame& frame, int columns);
    void drawDecibelColumns(const WaveFrame& frame, int columns);
    void drawSamples(const WaveFrame& frame);

    bool initialized = false;
    int viewportWidth = 1;
    float xScale = 0.0f;
    float yScale = 0.0f;
    WaveColors colors;
    LineNormalSink lineBatch;
    ScaledLineSink batch;
    ScaledDBLineSink dbBatch;
    WaveColumnTexture columnTexture;
    WaveColumnBatch markerLayout{&batch, 0, true};
};
