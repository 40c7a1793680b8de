#include "Audio/PeakPyramid.h"
#include "Audio/DataSources.h"
#include "Audio/WaveViewLoadListener.h"
#include "Platform/LogFile.h"
#include <QFile>
#include <QSaveFile>
#include <QSysInfo>
#include <QtEndian>
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

constexpr int32_t baseBlock = 256;
constexpr int32_t amplitudeChunkFrames = 44100;
constexpr int loadingPeakDataTextId = 62;
constexpr float silentLevelDb = -150.0f;
constexpr uint32_t expectedBlockSizes[PeakPyramid::levelCount] = {256, 1024, 4096, 16384, 65536};
// frameCount, maxAmplitude, five block sizes
constexpr qint64 peakFileHeaderBytes = 4 + 4 + 5 * 4;

constexpr bool hostIsLittleEndian = QSysInfo::ByteOrder == QSysInfo::LittleEndian;

// Eight independent lanes: the compiler keeps them in vector registers
// without having to reorder one long floating-point sum.
constexpr int lanes = 8;

struct BlockStatistics
{
    float largest = -FLT_MAX;
    float smallest = FLT_MAX;
    float sumOfSquares = 0.0f;
};

BlockStatistics blockStatistics(const float* values, size_t count)
{
    float hi[lanes];
    float lo[lanes];
    float squares[lanes];
    for (int l = 0; l < lanes; ++l) {
        hi[l] = -FLT_MAX;
        lo[l] = FLT_MAX;
        squares[l] = 0.0f;
    }
    size_t i = 0;
    for (; i + lanes <= count; i += lanes) {
        for (int l = 0; l < lanes; ++l) {
            const float x = values[i + static_cast<size_t>(l)];
            hi[l] = x > hi[l] ? x : hi[l];
            lo[l] = x < lo[l] ? x : lo[l];
            squares[l] += x * x;
        }
    }
    for (; i < count; ++i) {
        const float x = values[i];
        hi[0] = x > hi[0] ? x : hi[0];
        lo[0] = x < lo[0] ? x : lo[0];
        squares[0] += x * x;
    }
    BlockStatistics result;
    for (int l = 0; l < lanes; ++l) {
        result.largest = std::max(result.largest, hi[l]);
        result.smallest = std::min(result.smallest, lo[l]);
        result.sumOfSquares += squares[l];
    }
    return result;
}

float absolutePeak(const float* values, size_t count)
{
    float peak[lanes] = {};
    size_t i = 0;
    for (; i + lanes <= count; i += lanes) {
        for (int l = 0; l < lanes; ++l) {
            const float x = std::fabs(values[i + static_cast<size_t>(l)]);
            peak[l] = x > peak[l] ? x : peak[l];
        }
    }
    for (; i < count; ++i) {
        const float x = std::fabs(values[i]);
        peak[0] = x > peak[0] ? x : peak[0];
    }
    float result = 0.0f;
    for (float p : peak)
        result = std::max(result, p);
    return result;
}

float peakOfBlocks(const PeakPyramid::Level& level, size_t first, size_t end)
{
    float largest = -FLT_MAX;
    float smallest = FLT_MAX;
    for (size_t i = first; i < end; ++i) {
        largest = std::max(largest, level.maxima[i]);
        smallest = std::min(smallest, level.minima[i]);
    }
    return std::max(std::fabs(largest), std::fabs(smallest));
}

float levelInDb(float max, float min)
{
    const float m = std::max(std::fabs(max), std::fabs(min));
    if (!(m > 0.0f))
        return silentLevelDb;
    const float db = 20.0f * std::log10(m);
    return std::min(0.0f, std::max(silentLevelDb, db));
}

int32_t clampToFrame(int64_t value)
{
    return static_cast<int32_t>(std::min<int64_t>(std::max<int64_t>(value, 0), std::numeric_limits<int32_t>::max()));
}

void eraseBlocks(PeakPyramid::Level& level, size_t first, size_t end)
{
    const size_t size = level.maxima.size();
    first = std::min(first, size);
    end = std::min(std::max(end, first), size);
    if (first == end)
        return;
    for (std::vector<float>* array : {&level.maxima, &level.minima, &level.rms})
        array->erase(array->begin() + static_cast<ptrdiff_t>(first), array->begin() + static_cast<ptrdiff_t>(end));
}

void insertZeroBlocks(PeakPyramid::Level& level, size_t at, size_t count)
{
    for (std::vector<float>* array : {&level.maxima, &level.minima, &level.rms})
        array->insert(array->begin() + static_cast<ptrdiff_t>(at), count, 0.0f);
}

// --- peak file bytes ---

uint32_t floatBits(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

float floatFromBits(uint32_t bits)
{
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

void appendWord(QByteArray& out, uint32_t value)
{
    const uint32_t little = qToLittleEndian(value);
    out.append(reinterpret_cast<const char*>(&little), sizeof little);
}

bool writeWord(QIODevice& device, uint32_t value)
{
    const uint32_t little = qToLittleEndian(value);
    return device.write(reinterpret_cast<const char*>(&little), sizeof little) == sizeof little;
}

bool writeFloats(QIODevice& device, const std::vector<float>& values)
{
    if (values.empty())
        return true;
    if (hostIsLittleEndian) {
        const qint64 bytes = static_cast<qint64>(values.size() * sizeof(float));
        return device.write(reinterpret_cast<const char*>(values.data()), bytes) == bytes;
    }
    QByteArray chunk;
    for (size_t i = 0; i < values.size(); i += 4096) {
        chunk.clear();
        const size_t end = std::min(values.size(), i + 4096);
        for (size_t k = i; k < end; ++k)
            appendWord(chunk, floatBits(values[k]));
        if (device.write(chunk) != chunk.size())
            return false;
    }
    return true;
}

bool readWord(QIODevice& device, uint32_t& value)
{
    uint32_t little = 0;
    if (device.read(reinterpret_cast<char*>(&little), sizeof little) != sizeof little)
        return false;
    value = qFromLittleEndian(little);
    return true;
}

bool readFloats(QIODevice& device, std::vector<float>& values, size_t count)
{
    values.resize(count);
    if (count == 0)
        return true;
    const qint64 bytes = static_cast<qint64>(count * sizeof(float));
    if (device.read(reinterpret_cast<char*>(values.data()), bytes) != bytes)
        return false;
    if (!hostIsLittleEndian) {
        for (float& v : values)
            v = floatFromBits(qFromLittleEndian(floatBits(v)));
    }
    return true;
}

}  // namespace

PeakPyramid::PeakPyramid(WaveViewModelDataSource* source) : source(source)
{
    resetAccumulators();
}

PeakPyramid::~PeakPyramid() = default;

int32_t PeakPyramid::sourceFrames() const
{
    return source ? std::max(0, source->getNumFrames()) : 0;
}

int32_t PeakPyramid::sourceChannels() const
{
    return source ? std::max(1, source->getNumChannels()) : 1;
}

float* PeakPyramid::workSpace(size_t values)
{
    if (workBuffer.size() < values)
        workBuffer.resize(values);
    return workBuffer.data();
}

void PeakPyramid::resetAccumulators()
{
    for (Accumulator& a : accumulators)
        a = emptyAccumulator();
}

PeakPyramid::Accumulator PeakPyramid::emptyAccumulator()
{
    // Seeds that any real sample replaces: a block of only negative samples
    // must report its own largest sample, not a tiny positive one.
    return Accumulator{-FLT_MAX, FLT_MAX, 0.0f, 0};
}

void PeakPyramid::clear()
{
    frameCount = 0;
    maxAmplitude = 1.0f;
    for (Level& level : levels) {
        std::vector<float>().swap(level.maxima);
        std::vector<float>().swap(level.minima);
        std::vector<float>().swap(level.rms);
    }
    resetAccumulators();
    accumulatorsInStep = true;
}

bool PeakPyramid::build(WaveViewLoadListener* progress)
{
    clear();
    frameCount = sourceFrames();
    resizeBaseLevel(static_cast<size_t>(frameCount / baseBlock));
    accumulatorsInStep = false;
    if (!computeBaseLevel(progress)) {
        // Half a pyramid must never pass for a whole one (nor be written to
        // a peak file).
        clear();
        return false;
    }
    computeUpperLevels();
    return true;
}

bool PeakPyramid::computeBlocks(size_t first, size_t end, WaveViewLoadListener* progress, float& smallest,
                                float& largest)
{
    // Reading many blocks per call keeps the store's per-read cost (lock,
    // segment lookup, seek) small next to the audio itself.
    constexpr size_t blocksPerRead = 128;
    const size_t n = levels[0].maxima.size();
    float* buffer = workSpace(static_cast<size_t>(baseBlock) * blocksPerRead);
    Level& base = levels[0];
    for (size_t run = first; run < end; run += blocksPerRead) {
        const size_t blocks = std::min(blocksPerRead, end - run);
        source->readFloatFrames(buffer, static_cast<int32_t>(run * baseBlock),
                                static_cast<int32_t>(blocks * baseBlock), true, false);
        for (size_t b = 0; b < blocks; ++b) {
            const size_t index = run + b;
            const BlockStatistics s = blockStatistics(buffer + b * baseBlock, baseBlock);
            base.maxima[index] = s.largest;
            base.minima[index] = s.smallest;
            base.rms[index] = s.sumOfSquares;
            smallest = std::min(smallest, s.smallest);
            largest = std::max(largest, s.largest);
            if (progress && !progress->setProgress(static_cast<double>(index) * 100.0 / static_cast<double>(n)))
                return false;
        }
    }
    return true;
}

bool PeakPyramid::computeBaseLevel(WaveViewLoadListener* progress)
{
    const size_t n = levels[0].maxima.size();
    if (n == 0 || !source)
        return true;
    if (progress)
        progress->setActionTextById(loadingPeakDataTextId);
    maxAmplitude = 1.0f;
    float smallest = FLT_MAX;
    float largest = -FLT_MAX;
    if (!computeBlocks(0, n, progress, smallest, largest))
        return false;
    maxAmplitude = std::max(std::fabs(smallest), std::fabs(largest));
    return true;
}

bool PeakPyramid::computeBaseLevelRange(const FrameRange& range)
{
    const size_t count = levels[0].maxima.size();
    const size_t first = static_cast<size_t>(std::max(0, range.start) / baseBlock);
    const size_t end = std::min(count, static_cast<size_t>(std::max(0, range.end) / baseBlock));
    if (end <= first || first >= count || !source)
        return false;
    float smallest = FLT_MAX;
    float largest = -FLT_MAX;
    computeBlocks(first, end, nullptr, smallest, largest);
    maxAmplitude = std::max(maxAmplitude, std::max(std::fabs(smallest), std::fabs(largest)));
    return true;
}

void PeakPyramid::computeUpperLevels()
{
    frameCount = sourceFrames();
    for (int k = 1; k < levelCount; ++k) {
        const Level& below = levels[static_cast<size_t>(k - 1)];
        Level& level = levels[static_cast<size_t>(k)];
        const size_t blocks = std::min(static_cast<size_t>(frameCount) / blockSize[static_cast<size_t>(k)],
                                       below.maxima.size() / 4);
        level.maxima.resize(blocks);
        level.minima.resize(blocks);
        level.rms.resize(blocks);
        for (size_t j = 0; j < blocks; ++j) {
            const size_t c = 4 * j;
            level.maxima[j] = std::max(std::max(below.maxima[c], below.maxima[c + 1]),
                                       std::max(below.maxima[c + 2], below.maxima[c + 3]));
            level.minima[j] = std::min(std::min(below.minima[c], below.minima[c + 1]),
                                       std::min(below.minima[c + 2], below.minima[c + 3]));
            level.rms[j] = (below.rms[c] + below.rms[c + 1]) + (below.rms[c + 2] + below.rms[c + 3]);
        }
    }
    // Every rms array held sums of squares up to here.
    for (int k = 0; k < levelCount; ++k) {
        std::vector<float>& rms = levels[static_cast<size_t>(k)].rms;
        const float scale = 1.0f / static_cast<float>(blockSize[static_cast<size_t>(k)]);
        for (float& r : rms)
            r = std::sqrt(r * scale);
    }
}

// --- patches ---

void PeakPyramid::beginPatch()
{
    accumulatorsInStep = false;
    const float size = static_cast<float>(baseBlock);
    for (float& r : levels[0].rms)
        r = r * r * size;
}

void PeakPyramid::resizeBaseLevel(size_t blocks)
{
    Level& base = levels[0];
    base.maxima.resize(blocks, 0.0f);
    base.minima.resize(blocks, 0.0f);
    base.rms.resize(blocks, 0.0f);
}

void PeakPyramid::recomputeBaseFrom(size_t firstBlock)
{
    const size_t expected = static_cast<size_t>(sourceFrames() / baseBlock);
    // Blocks past the old end are new as well.
    firstBlock = std::min(firstBlock, levels[0].maxima.size());
    resizeBaseLevel(expected);
    computeBaseLevelRange(FrameRange(static_cast<int32_t>(firstBlock * baseBlock),
                                     static_cast<int32_t>(expected * baseBlock)));
}

void PeakPyramid::finishPatch(size_t firstChangedBlock)
{
    // An aligned patch whose range did not fit the time line leaves a level 0
    // of the wrong length: everything before the edit is still right, so
    // recompute from there.
    if (levels[0].maxima.size() != static_cast<size_t>(sourceFrames() / baseBlock))
        recomputeBaseFrom(firstChangedBlock);
    computeUpperLevels();
}

void PeakPyramid::deleteRange(const FrameRange& range)
{
    beginPatch();
    const int32_t a = std::max(0, range.start);
    const int32_t b = std::max(a, range.end);
    const size_t first = static_cast<size_t>(a / baseBlock);
    if (a % baseBlock == 0 && b % baseBlock == 0)
        eraseBlocks(levels[0], first, static_cast<size_t>(b / baseBlock));
    else
        recomputeBaseFrom(first);
    finishPatch(first);
}

void PeakPyramid::insertRange(const FrameRange& range)
{
    beginPatch();
    const int32_t a = std::max(0, range.start);
    const int32_t b = std::max(a, range.end);
    const size_t first = static_cast<size_t>(a / baseBlock);
    if (a % baseBlock == 0 && b % baseBlock == 0 && first <= levels[0].maxima.size()) {
        insertZeroBlocks(levels[0], first, static_cast<size_t>((b - a) / baseBlock));
        computeBaseLevelRange(FrameRange(a, b));
    } else {
        recomputeBaseFrom(first);
    }
    finishPatch(first);
}

void PeakPyramid::replaceRange(const FrameRange& range, int32_t insertedLength)
{
    beginPatch();
    const int32_t a = std::max(0, range.start);
    const int32_t b = std::max(a, range.end);
    const int32_t m = std::max(0, insertedLength);
    const size_t first = static_cast<size_t>(a / baseBlock);
    if (a % baseBlock == 0 && b % baseBlock == 0 && m % baseBlock == 0 && first <= levels[0].maxima.size()) {
        eraseBlocks(levels[0], first, static_cast<size_t>(b / baseBlock));
        insertZeroBlocks(levels[0], first, static_cast<size_t>(m / baseBlock));
        computeBaseLevelRange(FrameRange(a, clampToFrame(static_cast<int64_t>(a) + m)));
    } else {
        recomputeBaseFrom(first);
    }
    finishPatch(first);
}

void PeakPyramid::updateRange(const FrameRange& range)
{
    beginPatch();
    const int32_t a = std::max(0, range.start);
    const int32_t b = std::max(a, range.end);
    const int64_t firstBlock = a / baseBlock;
    const int64_t endBlock = (static_cast<int64_t>(b) + baseBlock - 1) / baseBlock;
    computeBaseLevelRange(FrameRange(clampToFrame(firstBlock * baseBlock), clampToFrame(endBlock * baseBlock)));
    finishPatch(static_cast<size_t>(firstBlock));
}

void PeakPyramid::cropToRange(const FrameRange& range)
{
    beginPatch();
    const int32_t a = std::max(0, range.start);
    const int32_t b = std::max(a, range.end);
    const size_t expected = static_cast<size_t>(sourceFrames() / baseBlock);
    if (a % baseBlock == 0 && b % baseBlock == 0) {
        eraseBlocks(levels[0], static_cast<size_t>(b / baseBlock), levels[0].maxima.size());
        eraseBlocks(levels[0], 0, static_cast<size_t>(a / baseBlock));
    }
    if (a % baseBlock != 0 || b % baseBlock != 0 || levels[0].maxima.size() != expected) {
        resizeBaseLevel(expected);
        computeBaseLevel(nullptr);
    }
    computeUpperLevels();
}

// --- recording ---

void PeakPyramid::primeAccumulators()
{
    // The pyramid was built, read or patched since the last append: take up
    // the partial blocks at the end of every level, so that the next blocks
    // cover the frames they stand for.
    resetAccumulators();
    const int32_t complete = (frameCount / baseBlock) * baseBlock;
    const int32_t partial = frameCount - complete;
    if (partial > 0 && source) {
        float* buffer = workSpace(static_cast<size_t>(baseBlock) * static_cast<size_t>(sourceChannels()));
        source->readFloatFrames(buffer, complete, partial, true, false);
        const BlockStatistics s = blockStatistics(buffer, static_cast<size_t>(partial));
        accumulators[0] = Accumulator{s.largest, s.smallest, s.sumOfSquares, static_cast<uint32_t>(partial)};
    }
    for (int d = 1; d < levelCount; ++d) {
        const Level& below = levels[static_cast<size_t>(d - 1)];
        const float childSize = static_cast<float>(blockSize[static_cast<size_t>(d - 1)]);
        Accumulator& acc = accumulators[static_cast<size_t>(d)];
        for (size_t i = levels[static_cast<size_t>(d)].maxima.size() * 4; i < below.maxima.size(); ++i) {
            acc.max = std::max(acc.max, below.maxima[i]);
            acc.min = std::min(acc.min, below.minima[i]);
            acc.sumOfSquares += below.rms[i] * below.rms[i] * childSize;
            acc.count += blockSize[static_cast<size_t>(d - 1)];
        }
    }
}

void PeakPyramid::flush(int level)
{
    const size_t d = static_cast<size_t>(level);
    Accumulator& acc = accumulators[d];
    Level& target = levels[d];
    target.maxima.push_back(acc.max);
    target.minima.push_back(acc.min);
    target.rms.push_back(std::sqrt(acc.sumOfSquares / static_cast<float>(acc.count)));
    if (level + 1 < levelCount) {
        Accumulator& up = accumulators[d + 1];
        up.max = std::max(up.max, acc.max);
        up.min = std::min(up.min, acc.min);
        up.sumOfSquares += acc.sumOfSquares;
        up.count += acc.count;
        if (up.count >= blockSize[d + 1])
            flush(level + 1);
    }
    acc = emptyAccumulator();
}

void PeakPyramid::appendSamples(const float* values, int32_t count)
{
    if (!values || count <= 0)
        return;
    if (!accumulatorsInStep)
        primeAccumulators();
    accumulatorsInStep = true;
    // Frame positions are 32-bit: what lies beyond the last one is not kept.
    count = std::min(count, std::numeric_limits<int32_t>::max() - frameCount);
    frameCount += count;
    int32_t done = 0;
    while (done < count) {
        Accumulator& acc = accumulators[0];
        const int32_t k = std::min(count - done, baseBlock - static_cast<int32_t>(acc.count));
        const BlockStatistics s = blockStatistics(values + done, static_cast<size_t>(k));
        acc.max = std::max(acc.max, s.largest);
        acc.min = std::min(acc.min, s.smallest);
        acc.sumOfSquares += s.sumOfSquares;
        acc.count += static_cast<uint32_t>(k);
        done += k;
        if (acc.count >= static_cast<uint32_t>(baseBlock))
            flush(0);
    }
}

// --- readings ---

bool PeakPyramid::getPeakInRange(const FrameRange& range, float& out) const
{
    if (range.start >= range.end)
        return false;
    const int64_t a = std::max(0, range.start) / baseBlock;
    const int64_t b = range.end / baseBlock;
    const Level& base = levels[0];
    if (b <= a || b > static_cast<int64_t>(base.maxima.size()))
        return false;
    out = peakOfBlocks(base, static_cast<size_t>(a), static_cast<size_t>(b));
    return true;
}

float PeakPyramid::getMaxAbsAmplitude(const FrameRange& range) const
{
    if (!source)
        return 0.0f;
    // Frames outside the time line are silent.
    const int32_t a = std::max(0, range.start);
    const int32_t b = std::min(range.end, sourceFrames());
    if (a >= b)
        return 0.0f;
    const int32_t channels = sourceChannels();
    std::vector<float> buffer;
    auto audioPeak = [&](int32_t start, int32_t end, bool single) {
        float peak = 0.0f;
        const size_t width = single ? 1 : static_cast<size_t>(channels);
        for (int32_t pos = start; pos < end;) {
            const int32_t n = std::min(amplitudeChunkFrames, end - pos);
            buffer.resize(static_cast<size_t>(n) * width);
            source->readFloatFrames(buffer.data(), pos, n, single, false);
            peak = std::max(peak, absolutePeak(buffer.data(), buffer.size()));
            pos += n;
        }
        return peak;
    };
    if (channels != 1)
        return audioPeak(a, b, false);

    // Mono: the complete blocks inside the range from level 0, the partial
    // blocks at its ends and the frames after the last summarised block from
    // the audio.
    const Level& base = levels[0];
    const int32_t summarised = static_cast<int32_t>(
        std::min<size_t>(base.maxima.size(), static_cast<size_t>(sourceFrames() / baseBlock)));
    const int32_t firstBlock = (a + baseBlock - 1) / baseBlock;
    const int32_t endBlock = std::min(b / baseBlock, summarised);
    if (firstBlock >= endBlock)
        return audioPeak(a, b, true);
    float peak = peakOfBlocks(base, static_cast<size_t>(firstBlock), static_cast<size_t>(endBlock));
    peak = std::max(peak, audioPeak(a, firstBlock * baseBlock, true));
    peak = std::max(peak, audioPeak(endBlock * baseBlock, b, true));
    return peak;
}

int32_t PeakPyramid::fillColumns(int32_t framesPerColumn, int32_t firstColumn, int32_t endColumn,
                                 int32_t ringFirstColumn, WaveColumn* ring, const WaveColumnRingPosition& position)
{
    const int64_t w = framesPerColumn;
    if (w <= 0 || !ring || position.capacity <= 0 || endColumn <= firstColumn)
        return 0;
    int32_t written = 0;
    auto put = [&](int64_t column, WaveColumn& record, float max, float min, float rms) {
        record.max = max;
        record.min = min;
        record.rms = rms;
        record.levelDb = levelInDb(max, min);
        int64_t slot = column + position.offset - ringFirstColumn;
        if (slot >= position.capacity)
            slot -= position.capacity;
        if (slot < 0 || slot >= position.capacity)
            return;
        ring[slot] = record;
        ++written;
    };
    // Columns before the time line hold nothing; never more than the ring holds.
    const int64_t c0 = std::max(0, firstColumn);
    const int64_t c1 = std::min<int64_t>(endColumn, c0 + position.capacity);

    if (w <= baseBlock) {
        if (static_cast<int64_t>(frameCount) < w * firstColumn)
            return 0;
        float* buffer = workSpace(static_cast<size_t>(w) + 1);
        for (int64_t j = c0; j < c1; ++j) {
            const int64_t start = w * j;
            if (start + w > std::numeric_limits<int32_t>::max())
                break;
            if (source)
                source->readFloatFrames(buffer, static_cast<int32_t>(start), static_cast<int32_t>(w), true, false);
            else
                std::fill(buffer, buffer + w, 0.0f);
            const BlockStatistics s = blockStatistics(buffer, static_cast<size_t>(w));
            WaveColumn record;
            record.firstFrame = static_cast<int32_t>(start);
            record.endFrame = static_cast<int32_t>(start + w);
            put(j, record, s.largest, s.smallest, std::sqrt(s.sumOfSquares / static_cast<float>(w)));
        }
        return written;
    }

    int chosen = levelCount - 1;
    for (int k = 0; k + 1 < levelCount; ++k) {
        if (static_cast<int64_t>(blockSize[static_cast<size_t>(k + 1)]) >= w) {
            chosen = k;
            break;
        }
    }
    const Level& level = levels[static_cast<size_t>(chosen)];
    const int64_t block = blockSize[static_cast<size_t>(chosen)];
    const int64_t blocks = static_cast<int64_t>(level.maxima.size());
    for (int64_t j = c0; j < c1; ++j) {
        const int64_t start = w * j;
        const int64_t first = start / block;
        const int64_t end = std::min(blocks, (start + w + block - 1) / block);
        if (first >= end)
            break;
        float max = -FLT_MAX;
        float min = FLT_MAX;
        float rms = 0.0f;
        for (int64_t i = first; i < end; ++i) {
            const size_t k = static_cast<size_t>(i);
            max = std::max(max, level.maxima[k]);
            min = std::min(min, level.minima[k]);
            rms = std::max(rms, level.rms[k]);
        }
        WaveColumn record;
        record.firstFrame = clampToFrame(start);
        record.endFrame = clampToFrame(start + w);
        put(j, record, max, min, rms);
    }
    return written;
}

void PeakPyramid::readFrames(const FrameRange& range, std::vector<float>& out) const
{
    const int32_t n = range.end > range.start ? clampToFrame(static_cast<int64_t>(range.end) - range.start) : 0;
    out.assign(static_cast<size_t>(n), 0.0f);
    if (n > 0 && source)
        source->readFloatFrames(out.data(), range.start, n, true, false);
}

// --- peak files ---

bool PeakPyramid::writePeakFile(const QString& path) const
{
    for (int k = 0; k < levelCount; ++k) {
        const Level& level = levels[static_cast<size_t>(k)];
        const size_t expected = static_cast<size_t>(std::max(0, frameCount)) / blockSize[static_cast<size_t>(k)];
        if (level.maxima.size() != expected || level.minima.size() != expected || level.rms.size() != expected) {
            Logger::printMessage(1, "Peak file '%s' not written: level %i is incomplete", path, k);
            return false;
        }
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        Logger::printMessage(1, "Cannot create peak file '%s': %s", path, file.errorString());
        return false;
    }
    QByteArray header;
    appendWord(header, static_cast<uint32_t>(frameCount));
    appendWord(header, floatBits(maxAmplitude));
    for (uint32_t size : blockSize)
        appendWord(header, size);
    bool ok = file.write(header) == header.size();
    for (const Level& level : levels) {
        ok = ok && writeWord(file, static_cast<uint32_t>(level.maxima.size()));
        ok = ok && writeFloats(file, level.maxima);
        ok = ok && writeFloats(file, level.minima);
        ok = ok && writeFloats(file, level.rms);
    }
    if (!ok) {
        Logger::printMessage(1, "Cannot write peak file '%s': %s", path, file.errorString());
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        Logger::printMessage(1, "Cannot write peak file '%s': %s", path, file.errorString());
        return false;
    }
    return true;
}

bool PeakPyramid::readPeakFile(const QString& path)
{
    clear();
    auto reject = [&](const QString& reason) {
        Logger::printMessage(2, "Peak file '%s' not used: %s", path, reason);
        clear();
        return false;
    };
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return reject(file.errorString());
    const qint64 size = file.size();
    uint32_t countWord = 0;
    uint32_t amplitudeWord = 0;
    std::array<uint32_t, levelCount> sizes{};
    bool ok = readWord(file, countWord) && readWord(file, amplitudeWord);
    for (uint32_t& s : sizes)
        ok = ok && readWord(file, s);
    if (!ok)
        return reject(QStringLiteral("the header is incomplete"));
    const int32_t frames = static_cast<int32_t>(countWord);
    const float amplitude = floatFromBits(amplitudeWord);
    for (int k = 0; k < levelCount; ++k) {
        if (sizes[static_cast<size_t>(k)] != expectedBlockSizes[k])
            return reject(formatW(QStringLiteral("block size %u of level %i"), sizes[static_cast<size_t>(k)], k));
    }
    if (frames < 0)
        return reject(formatW(QStringLiteral("frame count %i"), frames));
    if (source && frames != source->getNumFrames())
        return reject(formatW(QStringLiteral("it summarises %i frames, the audio has %i"), frames,
                              source->getNumFrames()));
    if (!std::isfinite(amplitude))
        return reject(QStringLiteral("the largest amplitude is not a number"));
    qint64 expectedSize = peakFileHeaderBytes;
    for (uint32_t s : expectedBlockSizes)
        expectedSize += 4 + 12 * static_cast<qint64>(static_cast<uint32_t>(frames) / s);
    if (size != expectedSize)
        return reject(formatW(QStringLiteral("%I64i bytes, expected %I64i"), size, expectedSize));

    std::array<Level, levelCount> read;
    for (int k = 0; k < levelCount; ++k) {
        const uint32_t expected = static_cast<uint32_t>(frames) / expectedBlockSizes[k];
        uint32_t count = 0;
        if (!readWord(file, count))
            return reject(QStringLiteral("the file is incomplete"));
        if (count != expected)
            return reject(formatW(QStringLiteral("level %i has %u blocks, expected %u"), k, count, expected));
        Level& level = read[static_cast<size_t>(k)];
        if (!readFloats(file, level.maxima, count) || !readFloats(file, level.minima, count)
            || !readFloats(file, level.rms, count))
            return reject(QStringLiteral("the file is incomplete"));
    }
    frameCount = frames;
    maxAmplitude = amplitude;
    levels = std::move(read);
    accumulatorsInStep = false;
    return true;
}
