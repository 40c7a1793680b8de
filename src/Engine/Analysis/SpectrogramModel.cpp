/*
 * Computes the spectrogram columns and pitch records of a visible time range and hands them from
 * an update thread to a view thread. A pass of update() takes the writer's batch, brings the range
 * bookkeeping up to date, cuts the batch to the visible columns, then reads samples for each dirty
 * stretch in cache-sized chunks and lets the analyser and the pitch filter write their results
 * into the batch. Three batches change roles by index swaps under one mutex, while a batch's
 * contents are filled and read after that mutex is released. A batch the view has not taken yet
 * stays with the writer, so later passes add to it, which is why column storage can grow at both
 * ends. A generation counter tells each batch when its layout is out of date and makes the next
 * pass a full one.
 */
#include "Analysis/SpectrogramModel.h"
#include "Analysis/FrequencyAnalyzer.h"
#include "Audio/DataSources.h"
#include "Analysis/FreqViewModelInput.h"
#include "Util/Rounding.h"
#include <QMutexLocker>
#include <algorithm>
#include <cstring>
#include <limits>

namespace {

FrameRange intersectedRange(const FrameRange& a, const FrameRange& b)
{
    FrameRange out;
    a.intersect(b, out);
    return out;
}

// Only the bounds go: values keeps its allocation, so startBlock can reuse it.
void makeEmpty(ColumnBlock& block)
{
    block.first = 0;
    block.end = 0;
    block.skip = 0;
}

} // namespace

// The static is constructed on the first call, which C++ guarantees to happen once even when two
// threads arrive together, so both models get the same mutex.
QMutex& pitchFilterMutex()
{
    static QMutex mutex;
    return mutex;
}

// ---- ColumnBatch ----------------------------------------------------------------

void ColumnBatch::reinit(const FrequencyViewSettings& settings)
{
    clear();
    // clear() only resets the count, so the blocks behind it still carry their old bounds.
    for (ColumnBlock& block : blocks)
        makeEmpty(block);
    columnCapacity = std::max(0, settings.columnCapacity);
    pitchRing.assign(static_cast<size_t>(columnCapacity), PitchEstimate());
    // Until update() copies its ring size in, pitchRecord() answers with its throwaway record.
    ringSize = 0;
    resampler.setup(settings.pixelCount, settings.binCount, settings.rate, settings.axis, settings.fixedCount);
    // Marks the slot as up to date, so writerBatch() leaves it alone until the next settings
    // change. update() compares this value with the generation it saw last.
    appliedGeneration = wantedGeneration;
}

int32_t ColumnBatch::columnHeight() const
{
    return std::max(0, resampler.getOutputSize());
}

// Returns an index, not a pointer, because adding a block may move the whole vector. A range that
// partly overlaps an old block is first cut out of it and can then be joined on again: with a
// block 10..20 and forward columns 15..25 the block shrinks to 10..15 and is extended to 25.
int ColumnBatch::allocate(const FrameRange& columns, bool forward)
{
    const int32_t height = columnHeight();
    const int32_t length = columns.length();

    // Columns some block already holds are recomputed in place.
    for (int i = 0; i < blockCount; ++i) {
        const ColumnBlock& block = blocks[static_cast<size_t>(i)];
        if (!block.isEmpty() && block.first <= columns.start && columns.end <= block.end)
            return i;
    }
    // Otherwise no other block may keep a stale copy of any of them.
    for (int i = 0; i < blockCount; ++i) {
        ColumnBlock& block = blocks[static_cast<size_t>(i)];
        if (block.isEmpty() || block.end <= columns.start || columns.end <= block.first)
            continue;
        // A block that contains the whole range was returned above, so a block never has to be
        // split in the middle: it is swallowed, loses its front, or loses its tail.
        if (columns.start <= block.first && block.end <= columns.end) {
            makeEmpty(block);
        } else if (columns.start <= block.first) {
            // Storage does not move when the front is cut; the lost columns become free space.
            // Block 10..20 with skip 0 and columns 5..15 gives first 15, skip 5.
            block.skip += columns.end - block.first;
            block.first = columns.end;
        } else {
            block.end = columns.start;
        }
    }

    // Forward blocks start at the beginning of their storage and grow at the end. Backward blocks
    // sit at the end of theirs: 10 columns with a columnCapacity of 800 get skip 790, so later
    // scrolls back fill the space in front without moving anything.
    auto startBlock = [&](ColumnBlock& block) {
        block.height = height;
        block.first = columns.start;
        block.end = columns.end;
        if (forward) {
            block.skip = 0;
            block.capacity = length;
            // Room for scrolling on without reallocating.
            block.values.reserve(static_cast<size_t>(std::max(length, columnCapacity)) * static_cast<size_t>(height));
        } else {
            block.capacity = std::max(length, columnCapacity);
            block.skip = block.capacity - length;
        }
        block.values.resize(static_cast<size_t>(block.capacity) * static_cast<size_t>(height));
    };

    if (forward) {
        for (int i = 0; i < blockCount; ++i) {
            ColumnBlock& block = blocks[static_cast<size_t>(i)];
            if (block.isEmpty() || block.end != columns.start)
                continue;
            // Storage columns up to the new end, counting the free ones in front: skip 5, first 15
            // and a new end of 25 need 15. Growing at the end keeps the existing columns in place,
            // since each column is contiguous.
            const int32_t needed = block.skip + columns.end - block.first;
            if (needed > block.capacity) {
                block.capacity = needed;
                block.values.resize(static_cast<size_t>(needed) * static_cast<size_t>(block.height));
            }
            block.end = columns.end;
            return i;
        }
    } else {
        for (int i = 0; i < blockCount; ++i) {
            ColumnBlock& block = blocks[static_cast<size_t>(i)];
            if (block.isEmpty() || block.first != columns.end)
                continue;
            if (block.skip < length) {
                // Not enough free columns in front: move the columns back so
                // that a further scroll back finds room again.
                const int32_t used = block.end - block.first;
                // With length 10, columnCapacity 100 and 50 columns in use, the block gets 100
                // free columns in front and a capacity of 150; 90 stay free once the new columns
                // are taken. Unused storage behind the last column is dropped.
                const int32_t newSkip = std::max(length, columnCapacity);
                SignalProcessing::AlignedVector<float> grown(static_cast<size_t>(newSkip + used) *
                                                             static_cast<size_t>(block.height));
                std::copy(block.values.begin() + static_cast<ptrdiff_t>(block.skip) * block.height,
                          block.values.begin() + static_cast<ptrdiff_t>(block.skip + used) * block.height,
                          grown.begin() + static_cast<ptrdiff_t>(newSkip) * block.height);
                block.values.swap(grown);
                block.capacity = newSkip + used;
                block.skip = newSkip;
            }
            block.skip -= length;
            block.first = columns.start;
            return i;
        }
    }
    for (int i = 0; i < blockCount; ++i) {
        ColumnBlock& block = blocks[static_cast<size_t>(i)];
        if (block.isEmpty()) {
            startBlock(block);
            return i;
        }
    }
    // clear() keeps old blocks in the vector, so one is added only when all are in use. The
    // reference below is taken afterwards because emplace_back may move the blocks.
    if (static_cast<size_t>(blockCount) >= blocks.size())
        blocks.emplace_back();
    ColumnBlock& block = blocks[static_cast<size_t>(blockCount)];
    startBlock(block);
    return blockCount++;
}

// A column is held by at most one block, so the first hit is the only one. With skip 5, first 100
// and height 256, column 103 starts at value (5 + 3) * 256 = 2048. The pointer is good until the
// next allocate() or reinit() of the batch, which may move or reassign the storage.
float* ColumnBatch::columnPointer(int32_t column)
{
    for (int i = 0; i < blockCount; ++i) {
        ColumnBlock& block = blocks[static_cast<size_t>(i)];
        if (block.holds(column))
            return block.values.data() + static_cast<ptrdiff_t>(block.skip + column - block.first) * block.height;
    }
    return nullptr;
}

const float* ColumnBatch::columnPointer(int32_t column) const
{
    // The non-const overload only searches and changes no member, so the cast keeps the const
    // promise.
    return const_cast<ColumnBatch*>(this)->columnPointer(column);
}

// Blocks left without columns stay counted and are reused by allocate(). For the others the front
// becomes free space and the tail is cut off: block 10..20 with skip 0, clipped to 12..18, ends
// with skip 2 and capacity 8.
void ColumnBatch::clipToRange(const FrameRange& columns)
{
    for (int i = 0; i < blockCount; ++i) {
        ColumnBlock& block = blocks[static_cast<size_t>(i)];
        if (block.isEmpty())
            continue;
        const FrameRange kept = intersectedRange(FrameRange(block.first, block.end), columns);
        if (kept.isEmpty()) {
            makeEmpty(block);
            continue;
        }
        block.skip += kept.start - block.first;
        block.first = kept.start;
        block.end = kept.end;
        block.capacity = block.skip + block.end - block.first;
        block.values.resize(static_cast<size_t>(block.capacity) * static_cast<size_t>(block.height));
    }
}

// Block contents, ring size and pitch records stay; allocate() overwrites a block's bounds when it
// takes it again.
void ColumnBatch::clear()
{
    blockCount = 0;
    ringOffset = 0;
    hasData = 0;
    fullUpdate = 0;
}

PitchEstimate& ColumnBatch::pitchRecord(int32_t visibleIndex)
{
    // Stands in for a record when the ring is empty, so callers can write without checking. It is
    // one per thread and reset on each use, so nothing written to it is seen later.
    static thread_local PitchEstimate nowhere;
    const int64_t size = std::min<int64_t>(ringSize, static_cast<int64_t>(pitchRing.size()));
    if (size <= 0) {
        nowhere = PitchEstimate();
        return nowhere;
    }
    // With size 10 and offset 7, visible index 5 maps to 12 % 10 = 2. The remainder of a negative
    // sum is negative in C++, so -3 becomes 7 below. The sum is 64-bit to avoid overflow.
    int64_t index = (static_cast<int64_t>(ringOffset) + visibleIndex) % size;
    if (index < 0)
        index += size;
    return pitchRing[static_cast<size_t>(index)];
}

// ---- ColumnTripleBuffer ---------------------------------------------------------

ColumnTripleBuffer::ColumnTripleBuffer()
{
    // appliedGeneration starts at -1, so the first writerBatch() call on each slot re-initialises
    // it.
    for (ColumnBatch& slot : batches)
        slot.wantedGeneration = generation;
}

// The reference is used after the lock is released. That works because the writer index changes
// only in publish(), which belongs to the same side.
ColumnBatch& ColumnTripleBuffer::writerBatch()
{
    QMutexLocker lock(&mutex);
    ColumnBatch& batch = batches[writer];
    if (batch.appliedGeneration != batch.wantedGeneration)
        batch.reinit(settings);
    return batch;
}

// After a swap the writer gets the empty batch. When the view has not taken the ready one, the
// writer keeps its batch and the next update() adds its columns to it.
bool ColumnTripleBuffer::publish()
{
    QMutexLocker lock(&mutex);
    const bool writerHolds = batches[writer].holdsData();
    if (writerHolds && !batches[ready].holdsData()) {
        std::swap(writer, ready);
        return false;
    }
    return writerHolds;
}

// A reader batch that holds data is not replaced, so repeated calls return the same columns until
// consumeFront() empties it.
ColumnBatch& ColumnTripleBuffer::front()
{
    QMutexLocker lock(&mutex);
    if (!batches[reader].holdsData() && batches[ready].holdsData())
        std::swap(reader, ready);
    return batches[reader];
}

bool ColumnTripleBuffer::consumeFront()
{
    QMutexLocker lock(&mutex);
    ColumnBatch& batch = batches[reader];
    // Clearing both blockCount and hasData makes holdsData() false. The swap below then turns this
    // batch into the empty ready slot that publish() waits for.
    batch.blockCount = 0;
    batch.ringOffset = 0;
    batch.fullUpdate = 0;
    batch.hasData = 0;
    if (batches[ready].holdsData()) {
        std::swap(reader, ready);
        return true;
    }
    return false;
}

// The returned vector is overwritten by the next call, so the reader must be done with it before
// calling again.
const std::vector<PitchEstimate>& ColumnTripleBuffer::copyPitchRecords()
{
    QMutexLocker lock(&mutex);
    ColumnBatch& batch = batches[reader];
    const int32_t size = std::max(0, std::min(batch.ringSize, static_cast<int32_t>(batch.pitchRing.size())));
    readerRecords.resize(static_cast<size_t>(size));
    for (int32_t i = 0; i < size; ++i)
        readerRecords[static_cast<size_t>(i)] = batch.pitchRecord(i);
    return readerRecords;
}

// One lock covers all three values, so they belong to the same reader batch.
void ColumnTripleBuffer::getReaderRing(int32_t& ringSize, int32_t& ringOffset, std::pair<int32_t, int32_t>& visible)
{
    QMutexLocker lock(&mutex);
    const ColumnBatch& batch = batches[reader];
    ringSize = batch.ringSize;
    ringOffset = batch.ringOffset;
    visible = batch.visibleColumns;
}

// Re-initialising at once drops the columns of all three slots, also those published but not yet
// read.
void ColumnTripleBuffer::setSettings(const FrequencyViewSettings& newSettings)
{
    QMutexLocker lock(&mutex);
    settings = newSettings;
    ++generation;
    for (ColumnBatch& slot : batches) {
        slot.wantedGeneration = generation;
        slot.reinit(settings);
    }
}

// Published columns stay readable with the old axis; a slot is rebuilt with the new one when it
// next serves as the writer's.
void ColumnTripleBuffer::setFrequencyAxis(const LinLogConverter& converter)
{
    QMutexLocker lock(&mutex);
    settings.axis = converter;
    ++generation;
    for (ColumnBatch& slot : batches)
        slot.wantedGeneration = generation;
}

FrequencyViewSettings ColumnTripleBuffer::getSettings()
{
    QMutexLocker lock(&mutex);
    return settings;
}

int32_t ColumnTripleBuffer::getGeneration()
{
    QMutexLocker lock(&mutex);
    return generation;
}

// ---- FreqViewModelSpectrogram ---------------------------------------------------

FreqViewModelSpectrogram::FreqViewModelSpectrogram(WaveViewModelDataSource* source, Analyzer* a)
    : dataSource(source), analyzer(nullptr)
{
    setAnalyzer(a);
}

FreqViewModelSpectrogram::~FreqViewModelSpectrogram() = default;

// Keeps both pointers in step. The cast yields null for a null analyser or one without an
// intensity range, and update() then skips setting that range.
void FreqViewModelSpectrogram::setAnalyzer(Analyzer* a)
{
    analyzer = a;
    frequencyAnalyzer = dynamic_cast<FrequencyAnalyzerBase*>(a);
}

void FreqViewModelSpectrogram::setSettings(const FrequencyViewSettings& settings, bool compute)
{
    // With compute false, update() still allocates columns and fills pitch records; just the
    // analyser's values are left out.
    computeColumns = compute ? 1 : 0;
    buffer.setSettings(settings);
}

// Overlapping windows share samples: 4 columns with hop 256 and window 1024 need 4 * 256 + 768 =
// 1792 frames. With a hop beyond the window each column's window is stored on its own, without the
// gaps.
int64_t FreqViewModelSpectrogram::framesNeeded(const FrameRange& columns) const
{
    const int64_t n = std::max(0, columns.length());
    if (n == 0)
        return 0;
    if (hop > windowLength)
        return n * windowLength;
    return n * hop + (windowLength - hop);
}

// Solves framesNeeded() for the column count. Window 4096 and hop 512 give (65536 - 3584) / 512 =
// 121 columns, which fill exactly 65536 floats. A window larger than the chunk makes the quotient
// zero or negative, and one column is taken. hop is a divisor here and must be positive.
int32_t FreqViewModelSpectrogram::getChunkColumns() const
{
    int64_t columns = 1;
    if (windowLength > 0) {
        if (hop > windowLength)
            columns = chunkFloats / windowLength;
        else
            columns = (chunkFloats - (windowLength - hop)) / hop;
    }
    return static_cast<int32_t>(std::max<int64_t>(1, std::min<int64_t>(columns, std::numeric_limits<int32_t>::max())));
}

int64_t FreqViewModelSpectrogram::analyzerSlack() const
{
    if (const auto* fa = dynamic_cast<const FrequencyAnalyzer*>(analyzer))
        return std::max<int64_t>(0, fa->getWindowLength() - windowLength);
    return 0;
}

// Must run before readSamples(), which zeroes the slackFloats set here. The buffer only grows, and
// growing may move it, so pointers into it do not outlive this call.
void FreqViewModelSpectrogram::ensureSampleRoom(int64_t floats)
{
    // An analyser with a longer window than the columns' reads past the
    // last column's samples; give it zeros, never foreign memory.
    slackFloats = analyzerSlack();
    const int64_t needed = floats + slackFloats;
    if (needed > static_cast<int64_t>(sampleBuffer.size()))
        sampleBuffer.resize(static_cast<size_t>(needed), 0.0f);
}

// Column c is centred on frame c * hop, so its window starts halfWindow earlier: column 10 with
// hop 256 and halfWindow 512 starts at 2048, and column 0 at -512. The product is formed in 64
// bits because late columns exceed 32.
void FreqViewModelSpectrogram::readSamples(const FrameRange& columns)
{
    float* out = sampleBuffer.data();
    if (hop > windowLength) {
        for (int32_t c = columns.start; c < columns.end; ++c) {
            readSelectedChannelFrames(*dataSource, out, static_cast<int64_t>(c) * hop - halfWindow, windowLength);
            out += windowLength;
        }
    } else {
        const int64_t frames = framesNeeded(columns);
        readSelectedChannelFrames(*dataSource, out, static_cast<int64_t>(columns.start) * hop - halfWindow, frames);
        out += frames;
    }
    // The buffer is reused chunk after chunk: what lies past this chunk's
    // samples is the last chunk's.
    std::fill(out, out + slackFloats, 0.0f);
}

void FreqViewModelSpectrogram::computeChunked(ColumnBatch& batch, int blockIndex, int32_t firstColumn,
                                              int32_t valueCount, int32_t pitchCount, int32_t firstVisibleIndex)
{
    // Values and pitch records may cover different numbers of columns but share the samples. With
    // 200 values, 150 pitch records and chunks of 121, the second chunk computes 79 values and 29
    // records.
    const int32_t count = std::max(valueCount, pitchCount);
    if (count <= 0)
        return;
    // Reading all columns' samples first and transforming them after would
    // take them through main memory twice; a chunk stays in the cache from
    // its read to its last transform.
    const int32_t chunk = getChunkColumns();
    // Sized once for the largest chunk; the last one may be shorter and fits as well.
    ensureSampleRoom(framesNeeded(FrameRange(0, std::min(chunk, count))));
    for (int32_t done = 0; done < count; done += chunk) {
        const int32_t n = std::min(chunk, count - done);
        const FrameRange columns(firstColumn + done, firstColumn + done + n);
        // Each chunk starts at the front of the buffer again, so the windowLength - hop frames
        // that overlap the previous chunk are read a second time.
        readSamples(columns);
        if (done < valueCount)
            computeColumnValues(batch, blockIndex, columns, std::min(n, valueCount - done), 0);
        if (done < pitchCount)
            computePitchRecords(batch, std::min(n, pitchCount - done), 0, firstVisibleIndex + done);
    }
}

void FreqViewModelSpectrogram::computeColumnValues(ColumnBatch& batch, int blockIndex, const FrameRange& columns,
                                                   int32_t count, int64_t offset)
{
    const ColumnBlock& block = batch.blocks[static_cast<size_t>(blockIndex)];
    const int32_t height = block.height;
    const int32_t positions = batch.resampler.getPositionCount();
    // The frequency analyser writes one value per resampler position; where
    // that is more than a column holds it writes to scratch first.
    const bool direct = positions <= height;
    if (!direct)
        columnScratch.resize(static_cast<size_t>(std::max(positions, height)) + 4);
    // Distance between neighbouring windows in the buffer: hop while they overlap, windowLength
    // where readSamples() packed them back to back.
    const int64_t step = std::min(windowLength, hop);
    for (int32_t i = 0; i < count; ++i) {
        float* out = batch.columnPointer(columns.start + i);
        if (!out)
            continue;
        const float* in = sampleBuffer.data() + offset + i * step;
        // The next column's new samples are on their way to the cache while
        // this one's transform runs, so the window multiply does not wait
        // for memory.
        if (i + 1 < count) {
            // With window 1024 and hop 256 the next column reuses 768 samples, so just the 256
            // behind this window are fetched, in steps of 64 bytes.
            const char* ahead = reinterpret_cast<const char*>(in + windowLength);
            const char* aheadEnd = reinterpret_cast<const char*>(in + windowLength + step);
            for (; ahead < aheadEnd; ahead += 64)
                __builtin_prefetch(ahead);
        }
        if (direct) {
            analyzer->analyzeRange(in, out, batch.resampler);
        } else {
            analyzer->analyzeRange(in, columnScratch.data(), batch.resampler);
            // Just the first height values belong to the column; copying more would run into the
            // next column's storage.
            std::memcpy(out, columnScratch.data(), static_cast<size_t>(height) * sizeof(float));
        }
    }
}

// Calls the filter without a null check: update() passes a pitch count of 0 when no usable filter
// is set, and this is then not reached.
void FreqViewModelSpectrogram::computePitchRecords(ColumnBatch& batch, int32_t count, int64_t offset,
                                                   int32_t firstVisibleIndex)
{
    const int32_t needed = pitchFilter->getWindowSize();
    const int64_t step = std::min(windowLength, hop);
    // Centres the filter's window on the column's: halfWindow 2048 and a filter window of 2048
    // start 1024 samples in, so pitch and values describe the same moment.
    const int64_t start = offset + halfWindow - needed / 2;
    for (int32_t i = 0; i < count; ++i) {
        PitchEstimate& record = batch.pitchRecord(firstVisibleIndex + i);
        // The ring is reused, so the old estimate is removed first; a window that does not fit in
        // the buffer leaves this default record.
        record = PitchEstimate();
        const int64_t at = start + i * step;
        if (at < 0 || at + needed > static_cast<int64_t>(sampleBuffer.size()))
            continue;
        QMutexLocker lock(&pitchFilterMutex());
        pitchFilter->estimate(sampleBuffer.data() + at, record);
    }
}

void FreqViewModelSpectrogram::update(const FreqViewModelInput& model, bool resetAfter)
{
    // Saved before the members are overwritten: the range bookkeeping needs old and new, and the
    // scroll direction below is judged by previousRange.
    const FrameRange previousRange = range;
    const FrameRange previousValid = valid;
    range = model.requestedColumns;
    clip = model.fileColumns;
    valid = model.followedSource ? model.pendingFileColumns : model.fileColumns;
    columnCount = std::max(0, model.width);
    hop = model.hop();
    binCount = std::max(0, model.binCount);
    // The window is limited to twice the bin count: 1024 bins with a window size of 4096 give
    // 2048, while a size of 1500 stays 1500. Zero switches off reading samples below.
    windowLength = static_cast<int32_t>(std::max<int64_t>(0, std::min<int64_t>(int64_t(2) * binCount, model.windowSize)));
    halfWindow = windowLength / 2;

    wholeRangeDirty = model.updateLevel < 2 ? 1 : 0;
    bool full = model.columnsInvalid || fullUpdate != 0 || model.updateLevel <= 1;

    // May still hold columns from earlier passes that could not be published; they are clipped and
    // extended below.
    ColumnBatch& batch = buffer.writerBatch();
    // Only writerBatch and setSettings write appliedGeneration, so the
    // writer can read it of its own slot without the lock.
    if (batch.appliedGeneration != seenGeneration) {
        // After one axis change all three slots are rebuilt in turn, but just the first one seen
        // with the new generation forces a full pass.
        seenGeneration = batch.appliedGeneration;
        full = true;
    }

    if (model.settingsChanged) {
        if (frequencyAnalyzer)
            frequencyAnalyzer->setIntensityRange(model.intensityTop, model.intensityRange);
        // Room for one chunk of columns with its window overhang; every dirty
        // range is read chunk by chunk into the same samples.
        const int64_t size = framesNeeded(FrameRange(0, getChunkColumns())) + analyzerSlack();
        if (size != static_cast<int64_t>(sampleBuffer.size()))
            sampleBuffer.assign(static_cast<size_t>(size), 0.0f);
        ringSize = columnCount;
        ringOffset = 0;
        if (model.updateLevel == 0)
            full = true;
    }

    RangeModel::update(previousRange, previousValid, full);

    // A full pass recomputes every visible column: nothing earlier in the
    // batch is worth keeping.
    if (full) {
        batch.clear();
        // Set after clear(), which resets this flag.
        batch.fullUpdate = 1;
    }
    // Columns scrolled out of view or outside the file range are dropped before new ones are
    // allocated.
    const FrameRange visibleClipped = intersectedRange(range, clip);
    batch.clipToRange(visibleClipped);
    batch.visibleColumns = {range.start, range.end};
    batch.hop = hop;
    batch.columnFraction = model.columnFraction;
    // The ring fields are copied after clear() has zeroed the offset, and before pitchRecord()
    // maps any index with them.
    batch.ringSize = ringSize;
    batch.ringOffset = ringOffset;
    if (batch.pitchRing.size() < static_cast<size_t>(std::max(0, ringSize)))
        batch.pitchRing.resize(static_cast<size_t>(ringSize));

    const bool canRead = dataSource != nullptr && windowLength > 0;
    const bool valuesWanted = canRead && computeColumns != 0 && analyzer != nullptr &&
                              batch.resampler.getOutputSize() > 0;
    // A column has just windowLength samples of its own in the buffer, so a filter with a longer
    // window is not run.
    const bool pitchWanted = canRead && pitchFilter != nullptr && pitchFilter->getWindowSize() > 0 &&
                             pitchFilter->getWindowSize() <= windowLength;

    if (model.updateLevel > 0) {
        int rangeIndex = 0;
        for (const FrameRange& columns : dirty) {
            if (columns.isEmpty())
                continue;
            // The first dirty range follows the scroll direction. Moving from 100..200 to 90..190
            // makes it backward, so columns 90..100 can go in front of a block starting at 100.
            // Later ranges are treated as forward.
            const bool forward = rangeIndex == 0 ? !(range.start < previousRange.start) : true;
            const int blockIndex = batch.allocate(columns, forward);
            computeChunked(batch, blockIndex, columns.start, valuesWanted ? columns.length() : 0,
                           pitchWanted ? columns.length() : 0, columns.start - range.start);
            ++rangeIndex;
        }
        if (model.updateLevel <= 1) {
            ringOffset = 0;
            batch.ringOffset = 0;
        }
    } else {
        ringOffset = 0;
        batch.clear();
        batch.fullUpdate = full ? 1 : 0;
        batch.ringOffset = 0;
        const FrameRange& first = dirty[0];
        const int32_t count = std::min(columnCount, first.length());
        if (count > 0) {
            const FrameRange columns(first.start, first.start + count);
            const bool forward = true;
            const int blockIndex = batch.allocate(columns, forward);
            // Pitch records stop at the end of the clip range: with clip.end 500, range.start 450
            // and 100 columns, 50 records are computed. The difference is taken in 64 bits and
            // clamped to avoid overflow.
            const int32_t pitchCount =
                pitchWanted ? std::max(0, std::min<int32_t>(count, clampInt64ToInt32(int64_t(clip.end) - range.start)))
                            : 0;
            computeChunked(batch, blockIndex, columns.start, valuesWanted ? count : 0, pitchCount,
                           columns.start - range.start);
        }
        ringOffset = 0;
        batch.ringOffset = 0;
    }

    setSelectionColumns(true, model.selection, static_cast<double>(hop));
    batch.selectionColumns = selectionColumns;
    // Set even when no column was dirty, so that a changed visible range, ring offset or selection
    // is still published.
    batch.hasData = 1;
    if (resetAfter)
        resetDirty();
}
