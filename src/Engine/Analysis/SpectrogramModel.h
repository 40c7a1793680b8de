#pragma once
#include "Analysis/FrequencyResampler.h"
#include "Analysis/LinLogConverter.h"
#include "Analysis/PitchFilter.h"
#include "Analysis/RangeModel.h"
#include "Analysis/SignalProcessing.h"
#include "Util/FrameRange.h"
#include <QMutex>
#include <cstdint>
#include <utility>
#include <vector>

class Analyzer;
class FrequencyAnalyzerBase;
class FreqViewModelInput;
class WaveViewModelDataSource;

// The layout of a frequency view as its models need it: what the session
// hands on after every change of the axis, the pixel extent, the transform
// size or the rate. mode is passed through to the views untouched.
struct FrequencyViewSettings
{
    int32_t mode = 0;
    int32_t columnCapacity = 0;   // columns the view keeps (its width)
    int32_t pixelCount = 0;       // pixels of the frequency axis (the view's height)
    int32_t binCount = 0;         // bins of the analysed spectrum
    int32_t rate = 0;             // sampling rate, Hz
    LinLogConverter axis;
    int32_t fixedCount = 0;       // values per column when positive (see FrequencyAxisResampler)
};

// The one lock around every pitch-filter estimate made by the analysis
// models. The session hands one filter to both the spectrogram and the
// spectrum model, which run on different threads and hold different
// analysers' mutexes; the filter keeps its work buffers in itself. Taken
// innermost and only around one estimate.
QMutex& pitchFilterMutex();

// Columns first..end (half-open) of one stretch of a batch, stored column
// after column with height values each; skip columns of the storage in front
// of first are free (room for scrolling back).
struct ColumnBlock
{
    int32_t first = 0;
    int32_t end = 0;
    int32_t skip = 0;
    int32_t capacity = 0;   // columns of storage
    int32_t height = 0;     // values per column
    SignalProcessing::AlignedVector<float> values;

    bool isEmpty() const { return first >= end; }
    bool holds(int32_t column) const { return column >= first && column < end; }
};

// One slot of the triple buffer: the columns computed since the reader last
// took a batch, with what the reader needs to place them.
class ColumnBatch
{
public:
    ColumnBatch() = default;
    ColumnBatch(const ColumnBatch&) = delete;
    ColumnBatch& operator=(const ColumnBatch&) = delete;

    // Empties the batch and rebuilds ring and resampler from the settings;
    // appliedGeneration becomes wantedGeneration.
    void reinit(const FrequencyViewSettings& settings);
    // Storage for columns (a non-empty range); returns the block index.
    // Forward extends a block ending at columns.start, backward one starting
    // at columns.end (scrolling back), else an empty block is reused or a
    // new one added. Columns of the range that other blocks hold are taken
    // out of them, so a column is never held twice.
    int allocate(const FrameRange& columns, bool forward);
    // The values of a column, null when no block holds it.
    float* columnPointer(int32_t column);
    const float* columnPointer(int32_t column) const;
    // Cuts every block to the columns.
    void clipToRange(const FrameRange& columns);
    // No blocks in use, ring offset 0, flags cleared; storage is kept.
    void clear();
    bool holdsData() const { return blockCount > 0 || hasData != 0; }
    // Values per column of new blocks.
    int32_t columnHeight() const;
    // The pitch record of visible column index i (0 = first visible column).
    PitchEstimate& pitchRecord(int32_t visibleIndex);

    std::pair<int32_t, int32_t> visibleColumns{0, 0};
    int32_t hop = 0;
    float columnFraction = 0.0f;
    std::pair<int32_t, int32_t> selectionColumns{0, 0};
    std::vector<ColumnBlock> blocks;    // blocks[0..blockCount) in use
    int32_t blockCount = 0;
    std::vector<PitchEstimate> pitchRing;
    int32_t ringSize = 0;
    int32_t ringOffset = 0;
    uint8_t hasData = 0;
    uint8_t fullUpdate = 0;
    int32_t wantedGeneration = 0;
    int32_t appliedGeneration = -1;
    FrequencyAxisResampler resampler;
    int32_t columnCapacity = 0;
};

// Hands spectrogram columns from the update thread to the view: three
// batches, of which the writer owns one, the reader another, and the third
// (ready) changes hands only by index swaps under the mutex.
class ColumnTripleBuffer
{
public:
    ColumnTripleBuffer();
    ColumnTripleBuffer(const ColumnTripleBuffer&) = delete;
    ColumnTripleBuffer& operator=(const ColumnTripleBuffer&) = delete;

    // ---- writer side (the update thread)
    // The writer batch, re-initialised first when settings changed since.
    ColumnBatch& writerBatch();
    // Hands a finished writer batch over when the ready slot is free (false);
    // true when the writer batch holds data that could not be handed over.
    bool publish();

    // ---- reader side (the view, GUI thread)
    // The reader batch; takes the ready one first when the reader's is empty.
    ColumnBatch& front();
    // Empties the reader batch; true when a further ready batch was taken.
    bool consumeFront();
    // The reader batch's pitch records in visible-column order (the ring
    // unrolled) into the buffer's own vector, which is returned.
    const std::vector<PitchEstimate>& copyPitchRecords();
    // The reader batch's ring size and offset and visible columns.
    void getReaderRing(int32_t& ringSize, int32_t& ringOffset, std::pair<int32_t, int32_t>& visible);

    // ---- settings
    // Copies the settings, counts a generation and re-initialises all slots.
    void setSettings(const FrequencyViewSettings& settings);
    // A new axis; the slots re-initialise lazily in writerBatch.
    void setFrequencyAxis(const LinLogConverter& converter);
    FrequencyViewSettings getSettings();
    int32_t getGeneration();

private:
    QMutex mutex;
    FrequencyViewSettings settings;
    int32_t generation = 0;
    ColumnBatch batches[3];
    int writer = 0;
    int ready = 1;
    int reader = 2;
    std::vector<PitchEstimate> readerRecords;
};

// The range bookkeeping shared by the frequency-view column models.
class FreqViewModelBase : public RangeModel
{
};

// The spectrogram columns of the visible time range of a session view (and,
// with the EGG channel and the EGG history analyser, of the EGG history).
// update() runs one pass on the update thread's copy of the time-range
// model, with the analyser's mutex held; after scrolling only the exposed
// columns are computed. Results go to the view through the triple buffer.
class FreqViewModelSpectrogram : public FreqViewModelBase
{
public:
    // Neither source nor analyser is owned; both may be set later.
    explicit FreqViewModelSpectrogram(WaveViewModelDataSource* source = nullptr, Analyzer* analyzer = nullptr);
    ~FreqViewModelSpectrogram() override;
    FreqViewModelSpectrogram(const FreqViewModelSpectrogram&) = delete;
    FreqViewModelSpectrogram& operator=(const FreqViewModelSpectrogram&) = delete;

    // One pass over the time-range model; with resetAfter the dirty state is
    // consumed at the end.
    void update(const FreqViewModelInput& model, bool resetAfter);
    // The view's layout; computeColumns 0 keeps only the bookkeeping.
    void setSettings(const FrequencyViewSettings& settings, bool computeColumns);
    void setFrequencyAxis(const LinLogConverter& converter) { buffer.setFrequencyAxis(converter); }
    // Publishes the writer batch (see ColumnTripleBuffer::publish).
    bool publish() { return buffer.publish(); }

    void setDataSource(WaveViewModelDataSource* source) { dataSource = source; }
    WaveViewModelDataSource* getDataSource() const { return dataSource; }
    void setAnalyzer(Analyzer* a);
    Analyzer* getAnalyzer() const { return analyzer; }
    // Not owned; null switches pitch tracking off.
    void setPitchFilter(PitchFilterBase* filter) { pitchFilter = filter; }
    PitchFilterBase* getPitchFilter() const { return pitchFilter; }

    ColumnTripleBuffer& getBuffer() { return buffer; }
    const std::vector<float>& getSampleBuffer() const { return sampleBuffer; }

    int32_t getColumnCount() const { return columnCount; }
    int32_t getWindowLength() const { return windowLength; }
    int32_t getHop() const { return hop; }
    int32_t getBinCount() const { return binCount; }
    int32_t getHalfWindow() const { return halfWindow; }
    bool getComputeColumns() const { return computeColumns != 0; }

    // Floats of samples the pass reads at a time: the columns of one chunk
    // are read, windowed and transformed while their samples are still in
    // the cache.
    static constexpr int64_t chunkFloats = int64_t(1) << 16;
    // Columns per chunk at the current window and hop (at least 1).
    int32_t getChunkColumns() const;

private:
    // Frames of samples a dirty range of columns needs.
    int64_t framesNeeded(const FrameRange& columns) const;
    // The sample buffer holds at least floats values plus the zeros an
    // analyser with a longer window reads past them.
    void ensureSampleRoom(int64_t floats);
    // Reads the samples of columns to the start of sampleBuffer, followed
    // by zeros up to the end of what ensureSampleRoom asked for.
    void readSamples(const FrameRange& columns);
    // Values of valueCount and pitch records of pitchCount columns from
    // firstColumn on, chunk by chunk; firstVisibleIndex is firstColumn's
    // index among the visible columns.
    void computeChunked(ColumnBatch& batch, int blockIndex, int32_t firstColumn, int32_t valueCount,
                        int32_t pitchCount, int32_t firstVisibleIndex);
    // Values of columns [columns.start, columns.start + count) from the
    // samples at offset into their storage in the batch.
    void computeColumnValues(ColumnBatch& batch, int blockIndex, const FrameRange& columns, int32_t count,
                             int64_t offset);
    void computePitchRecords(ColumnBatch& batch, int32_t count, int64_t offset, int32_t firstVisibleIndex);
    // Floats past the columns' samples that an analyser with a longer
    // window than the columns' reads.
    int64_t analyzerSlack() const;

    int32_t columnCount = 0;
    int32_t windowLength = 0;
    int32_t hop = 0;
    int32_t binCount = 0;
    int32_t halfWindow = 0;
    WaveViewModelDataSource* dataSource;
    Analyzer* analyzer;
    FrequencyAnalyzerBase* frequencyAnalyzer = nullptr;   // analyzer when it has an intensity range
    PitchFilterBase* pitchFilter = nullptr;
    std::vector<float> sampleBuffer;
    std::vector<float> columnScratch;
    uint8_t computeColumns = 1;
    int64_t slackFloats = 0;   // zeros after the samples of the chunk being computed
    int32_t seenGeneration = -1;
    ColumnTripleBuffer buffer;
};
