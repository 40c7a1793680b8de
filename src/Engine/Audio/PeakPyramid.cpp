/*
 * Summarises audio as five levels of blocks, where a block holds the largest and smallest sample,
 * the RMS and the sum of squares of 256 to 65536 frames. A level is a list of runs that either
 * point into shared block arrays or stand for blocks still to be computed. Edits re-map the runs
 * once the source has changed; a pending block is computed when a reader first needs it, from the
 * level below and at the bottom from the audio. Recording appends through one accumulator per
 * level. Saved states share the block arrays, and generation numbers tell undo and redo which
 * state fits.
 */
#include "Audio/PeakPyramid.h"
#include "Audio/DataSources.h"
#include "Audio/WaveViewLoadListener.h"
#include "Platform/LogFile.h"
#include <QFile>
#include <QSaveFile>
#include <QSysInfo>
#include <QtEndian>
#include <algorithm>
#include <atomic>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Frames in a block of level 0. It is also the zoom limit in fillColumns: columns of up to this
// many frames are measured from the audio itself.
constexpr int32_t baseBlock = 256;
// Upper limit of frames per read in getMaxAbsAmplitude, so that its buffer does not grow with the
// length of the range.
constexpr int32_t amplitudeChunkFrames = 44100;
constexpr int loadingPeakDataTextId = 62;
// Floor of levelInDb. Digital silence has no finite level in decibels, so it is reported as this
// value.
constexpr float silentLevelDb = -150.0f;
// Block sizes a peak file must name to be accepted, each four times the one before. The file size
// expected by readPeakFile is worked out from these too.
constexpr uint32_t expectedBlockSizes[PeakPyramid::levelCount] = {256, 1024, 4096, 16384, 65536};
// frameCount, maxAmplitude, five block sizes
constexpr qint64 peakFileHeaderBytes = 4 + 4 + 5 * 4;
// Blocks still to be computed are computed in whole steps of this many
// frames (on the same grid at every level), so that a view scrolling through
// a long stretch does not cut it into many small runs.
constexpr int64_t computeStepFrames = int64_t(1) << 20;

// Decides whether float arrays go to and from a peak file as they lie in memory or are
// byte-swapped; the file itself is little-endian on every host.
constexpr bool hostIsLittleEndian = QSysInfo::ByteOrder == QSysInfo::LittleEndian;

// Eight independent lanes, so that the sum of squares is never one long
// sequential floating-point sum whose order a vector unit could not keep.
constexpr int lanes = 8;

// Result of one pass over some samples. The seeds lie at the far ends of the float range, so the
// first finite sample replaces both; with no samples they come back unchanged, and callers must
// not take them for a peak.
struct BlockStatistics
{
    float largest = -FLT_MAX;
    float smallest = FLT_MAX;
    float sumOfSquares = 0.0f;
};

// Lane l takes values l, l + 8, l + 16, ...; what is left after the last
// whole group of eight goes to lane 0; the lanes are then combined from 0 to
// 7. The SSE2 path keeps the eight lanes in two registers of four and gives
// the same bits as the scalar path: maxps(x, hi) is x > hi ? x : hi and
// minps(x, lo) is x < lo ? x : lo, operand for operand. Checked with objdump
// on the release object (GCC 12, -O3): the loop over groups of eight is
// movups, maxps, minps, mulps and addps on xmm registers with no stack
// traffic; scalar maxss/minss are left only for the frames after the last
// group. The plain loop of eight lanes that this replaces came out as scalar
// maxss/minss/mulss with the lanes on the stack.
BlockStatistics blockStatistics(const float* values, size_t count)
{
    float hi[lanes];
    float lo[lanes];
    float squares[lanes];
    size_t i = 0;
#if defined(__SSE2__)
    __m128 hi0 = _mm_set1_ps(-FLT_MAX);
    __m128 hi1 = hi0;
    __m128 lo0 = _mm_set1_ps(FLT_MAX);
    __m128 lo1 = lo0;
    __m128 sq0 = _mm_setzero_ps();
    __m128 sq1 = sq0;
    for (; i + lanes <= count; i += lanes) {
        const __m128 x0 = _mm_loadu_ps(values + i);
        const __m128 x1 = _mm_loadu_ps(values + i + 4);
        // The sample has to be the first operand. When either operand is not a number these
        // instructions return the second one, so the running extreme survives, just as the scalar
        // comparison, which is then false, keeps it.
        hi0 = _mm_max_ps(x0, hi0);
        hi1 = _mm_max_ps(x1, hi1);
        lo0 = _mm_min_ps(x0, lo0);
        lo1 = _mm_min_ps(x1, lo1);
        sq0 = _mm_add_ps(sq0, _mm_mul_ps(x0, x0));
        sq1 = _mm_add_ps(sq1, _mm_mul_ps(x1, x1));
    }
    _mm_storeu_ps(hi, hi0);
    _mm_storeu_ps(hi + 4, hi1);
    _mm_storeu_ps(lo, lo0);
    _mm_storeu_ps(lo + 4, lo1);
    _mm_storeu_ps(squares, sq0);
    _mm_storeu_ps(squares + 4, sq1);
#else
    for (int l = 0; l < lanes; ++l) {
        hi[l] = -FLT_MAX;
        lo[l] = FLT_MAX;
        squares[l] = 0.0f;
    }
    for (; i + lanes <= count; i += lanes) {
        for (int l = 0; l < lanes; ++l) {
            const float x = values[i + static_cast<size_t>(l)];
            hi[l] = x > hi[l] ? x : hi[l];
            lo[l] = x < lo[l] ? x : lo[l];
            squares[l] += x * x;
        }
    }
#endif
    for (; i < count; ++i) {
        const float x = values[i];
        hi[0] = x > hi[0] ? x : hi[0];
        lo[0] = x < lo[0] ? x : lo[0];
        squares[0] += x * x;
    }
    BlockStatistics result;
    // The lanes are added from 0 to 7 in both builds. Another order could round the sum of squares
    // differently, and the paths would no longer agree bit for bit.
    for (int l = 0; l < lanes; ++l) {
        result.largest = std::max(result.largest, hi[l]);
        result.smallest = std::min(result.smallest, lo[l]);
        result.sumOfSquares += squares[l];
    }
    return result;
}

// Largest magnitude in the buffer, found in eight lanes like blockStatistics. The values may be
// interleaved channels, since it makes no difference which channel a peak comes from. An empty
// buffer gives 0.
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

// Level of the louder of the two extremes, held between the silence floor and 0 dB. Extremes of
// 0.5 and -0.25 give 20 * log10(0.5), about -6.02 dB; anything above full scale reads as 0.
float levelInDb(float max, float min)
{
    const float m = std::max(std::fabs(max), std::fabs(min));
    // Written as a negated comparison so that a value that is not a number takes the silent branch
    // along with zero and never reaches the logarithm.
    if (!(m > 0.0f))
        return silentLevelDb;
    const float db = 20.0f * std::log10(m);
    return std::min(0.0f, std::max(silentLevelDb, db));
}

// Brings a 64-bit position into the range a 32-bit frame number can hold: negative values become
// 0, too large ones the highest frame.
int32_t clampToFrame(int64_t value)
{
    return static_cast<int32_t>(std::min<int64_t>(std::max<int64_t>(value, 0), std::numeric_limits<int32_t>::max()));
}

// Division rounding towards minus infinity, for a positive b. The plain operator rounds towards
// zero: -1 / 256 is 0, while here it is -((1 + 255) / 256) = -1.
int64_t floorDiv(int64_t a, int64_t b)
{
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

int64_t ceilDiv(int64_t a, int64_t b)
{
    return -floorDiv(-a, b);
}

// The counter is shared by all pyramids of the process and starts handing out numbers at 1. A
// number therefore stands for one particular content, and two pyramids carry the same one only
// when restoreState copied it.
uint64_t newGeneration()
{
    static std::atomic<uint64_t> last{0};
    return ++last;
}

// --- peak file bytes ---

uint32_t floatBits(float value)
{
    // Copying the bytes is the defined way to see a float as an integer; a cast pointer would
    // break the aliasing rules.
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

// Writes the array in one call where memory already has the file's byte order. Otherwise it
// converts 4096 values at a time, so the converted copy stays at 16 KB however long the array is.
// A short write counts as failure.
bool writeFloats(QIODevice& device, const float* values, size_t count)
{
    if (count == 0)
        return true;
    if (hostIsLittleEndian) {
        const qint64 bytes = static_cast<qint64>(count * sizeof(float));
        return device.write(reinterpret_cast<const char*>(values), bytes) == bytes;
    }
    QByteArray chunk;
    for (size_t i = 0; i < count; i += 4096) {
        chunk.clear();
        const size_t end = std::min(count, i + 4096);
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

// Reads the raw bytes straight into the vector and swaps them in place afterwards if the host
// needs it. On failure the vector already has its new size but not its values, so the caller has
// to drop it.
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

// --- runs ---

size_t PeakPyramid::totalOf(const std::vector<Run>& list)
{
    size_t total = 0;
    for (const Run& run : list)
        total += run.count;
    return total;
}

// Appends run, joined to the last one when both are still to be computed or
// both are neighbouring stretches of the same blocks.
void PeakPyramid::appendRun(std::vector<Run>& list, Run run)
{
    if (run.count == 0)
        return;
    if (!list.empty()) {
        Run& last = list.back();
        // Pending runs carry no position, so two of them merge by adding their counts. Runs with
        // data merge only if the second goes on in the same array where the first stops: offset 10
        // with count 5 joins offset 15. Merging keeps the lists short over many edits.
        if ((!last.data && !run.data) || (last.data && last.data == run.data && last.offset + last.count == run.offset)) {
            last.count += run.count;
            return;
        }
    }
    list.push_back(std::move(run));
}

// Appends the blocks [first, end) of from.
void PeakPyramid::appendSlice(std::vector<Run>& list, const std::vector<Run>& from, size_t first, size_t end)
{
    size_t start = 0;
    for (const Run& run : from) {
        const size_t runEnd = start + run.count;
        if (runEnd > first && start < end) {
            const size_t a = std::max(first, start);
            const size_t b = std::min(end, runEnd);
            // Cuts the run to the wanted blocks. Only a run with data needs its offset moved by
            // the part cut off in front; a pending run keeps offset 0.
            appendRun(list, Run{run.data, run.data ? run.offset + (a - start) : 0, b - a});
        }
        if (runEnd >= end)
            break;
        start = runEnd;
    }
}

// The four arrays of a block set are parallel: index i means the same block in each of them, so
// they are resized together.
void PeakPyramid::resizeBlocks(Blocks& blocks, size_t count)
{
    blocks.maxima.resize(count);
    blocks.minima.resize(count);
    blocks.rms.resize(count);
    blocks.sums.resize(count);
}

PeakPyramid::PeakPyramid(WaveViewModelDataSource* source) : source(source), generation(newGeneration())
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

// Hands out the one scratch buffer, which only grows. The next user overwrites it and may
// reallocate it, so a pointer from here must not be held across a call that can compute blocks,
// such as gather.
float* PeakPyramid::workSpace(size_t values) const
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

// Has to run after every change of content. The new number stops saved states from being mistaken
// for the present content, and the flattened copies made by getLevel are dropped because they
// describe the old runs.
void PeakPyramid::changed()
{
    generation = newGeneration();
    for (int k = 0; k < levelCount; ++k) {
        if (levelCached[static_cast<size_t>(k)])
            levelCache[static_cast<size_t>(k)] = Level();
        levelCached[static_cast<size_t>(k)] = false;
    }
}

size_t PeakPyramid::blockCount(int level) const
{
    return totalOf(runs[static_cast<size_t>(level)]);
}

// Leaves a valid pyramid of no frames, with 1.0 as the amplitude in place of a peak. Swapping with
// empty vectors gives the memory back, which clearing them would not. Empty accumulators match
// zero frames, so recording can start without priming.
void PeakPyramid::clear()
{
    frameCount = 0;
    maxAmplitude = 1.0f;
    maxAmplitudeKnown = true;
    for (std::vector<Run>& list : runs)
        std::vector<Run>().swap(list);
    resetAccumulators();
    accumulatorsInStep = true;
    changed();
}

// Computes all levels at once from the source. False means only that the listener stopped it, and
// the pyramid is then empty. Audio shorter than one base block succeeds with no blocks and keeps
// the amplitude of 1.0 set by clear.
bool PeakPyramid::build(WaveViewLoadListener* progress)
{
    clear();
    frameCount = sourceFrames();
    // Frames behind the last whole block are not in the accumulators, so the first append after a
    // build has to read them again.
    accumulatorsInStep = false;
    const size_t n = static_cast<size_t>(frameCount / baseBlock);
    if (n > 0 && source) {
        if (progress)
            progress->beginActionById(loadingPeakDataTextId);
        auto base = std::make_shared<Blocks>();
        float smallest = FLT_MAX;
        float largest = -FLT_MAX;
        if (!computeBaseBlocks(*base, 0, n, progress, smallest, largest)) {
            // Half a pyramid must never pass for a whole one (nor be written
            // to a peak file).
            clear();
            return false;
        }
        maxAmplitude = std::max(std::fabs(smallest), std::fabs(largest));
        runs[0].push_back(Run{std::move(base), 0, n});
        for (int k = 1; k < levelCount; ++k) {
            // Only whole blocks exist at any level: 5000 frames give 19, 4, 1, 0 and 0 blocks. The
            // first empty level ends the loop, since those above it are empty too.
            const size_t count = std::min(static_cast<size_t>(frameCount) / blockSize[static_cast<size_t>(k)],
                                          blockCount(k - 1) / 4);
            if (count == 0)
                break;
            auto blocks = std::make_shared<Blocks>();
            computeUpperBlocks(k, *blocks, 0, count);
            runs[static_cast<size_t>(k)].push_back(Run{std::move(blocks), 0, count});
        }
    }
    changed();
    return true;
}

// --- computing blocks ---

bool PeakPyramid::computeBaseBlocks(Blocks& out, size_t first, size_t end, WaveViewLoadListener* progress,
                                    float& smallest, float& largest) const
{
    // Reading many blocks per call keeps the store's per-read cost (lock,
    // segment lookup, seek) small next to the audio itself.
    constexpr size_t blocksPerRead = 128;
    // One factor for all blocks is right because each block read here is complete; partial blocks
    // live only in the accumulators.
    const float scale = 1.0f / static_cast<float>(baseBlock);
    resizeBlocks(out, end - first);
    float* buffer = workSpace(static_cast<size_t>(baseBlock) * blocksPerRead);
    for (size_t run = first; run < end; run += blocksPerRead) {
        const size_t blocks = std::min(blocksPerRead, end - run);
        if (source)
            source->readFloatFrames(buffer, static_cast<int32_t>(run * baseBlock),
                                    static_cast<int32_t>(blocks * baseBlock), true, false);
        else
            std::fill(buffer, buffer + blocks * baseBlock, 0.0f);
        for (size_t b = 0; b < blocks; ++b) {
            const size_t index = run + b;
            // Blocks are numbered from the start of the audio, but the output starts at the first
            // block asked for.
            const size_t i = index - first;
            const BlockStatistics s = blockStatistics(buffer + b * baseBlock, baseBlock);
            out.maxima[i] = s.largest;
            out.minima[i] = s.smallest;
            out.sums[i] = s.sumOfSquares;
            out.rms[i] = std::sqrt(s.sumOfSquares * scale);
            // The extremes are widened, not reset, so the caller has to seed them. build takes the
            // overall amplitude from them without a second pass.
            smallest = std::min(smallest, s.smallest);
            largest = std::max(largest, s.largest);
            // A listener that answers false ends the work with the output partly filled, and the
            // caller has to throw it away. Without a listener this method cannot fail, which
            // materialise counts on.
            if (progress && !progress->reportProgress(static_cast<double>(index) * 100.0 / static_cast<double>(end)))
                return false;
        }
    }
    return true;
}

void PeakPyramid::computeUpperBlocks(int level, Blocks& out, size_t first, size_t end) const
{
    // Block j is the four blocks 4j to 4j + 3 below it, summed in the same
    // order as ever: a fresh build and a patch give the same bits.
    Blocks below;
    // Gathering first computes blocks still pending in the level below, which can recurse down to
    // level 0 and the audio. The result is one contiguous copy, so the four children of block j
    // are found at 4 * j whatever runs they came from.
    gather(level - 1, 4 * first, 4 * end, below);
    const float scale = 1.0f / static_cast<float>(blockSize[static_cast<size_t>(level)]);
    resizeBlocks(out, end - first);
    for (size_t j = 0; j < end - first; ++j) {
        const size_t c = 4 * j;
        out.maxima[j] = std::max(std::max(below.maxima[c], below.maxima[c + 1]),
                                 std::max(below.maxima[c + 2], below.maxima[c + 3]));
        out.minima[j] = std::min(std::min(below.minima[c], below.minima[c + 1]),
                                 std::min(below.minima[c + 2], below.minima[c + 3]));
        out.sums[j] = (below.sums[c] + below.sums[c + 1]) + (below.sums[c + 2] + below.sums[c + 3]);
        // The RMS comes from the summed squares. Averaging the four RMS values would give too low
        // a figure whenever they differ.
        out.rms[j] = std::sqrt(out.sums[j] * scale);
    }
}

// Replaces the pending blocks in [first, end) by computed ones, widened to the step grid but never
// beyond their run. It alters the run list although the method is const: the content stays the
// same, so the generation does too.
void PeakPyramid::materialise(int level, size_t first, size_t end) const
{
    std::vector<Run>& list = runs[static_cast<size_t>(level)];
    // The same stretch of audio at every level: 4096 blocks at level 0, down to 16 at the top one.
    const size_t step = static_cast<size_t>(computeStepFrames / blockSize[static_cast<size_t>(level)]);
    size_t start = 0;
    for (size_t r = 0; r < list.size() && start < end;) {
        const size_t runEnd = start + list[r].count;
        // Skipped are runs that have their blocks and pending runs that end before the range
        // begins.
        if (list[r].data || runEnd <= first) {
            start = runEnd;
            ++r;
            continue;
        }
        // With 10000 pending blocks at level 0 and blocks 5000 to 5010 wanted, from becomes 4096
        // and to becomes 8192. The run is then split into 4096 pending blocks, 4096 computed ones
        // and 1808 pending ones.
        const size_t from = std::max(start, std::max(first, start) / step * step);
        const size_t to = std::min(runEnd, (std::min(end, runEnd) + step - 1) / step * step);
        auto blocks = std::make_shared<Blocks>();
        if (level == 0) {
            float smallest = FLT_MAX;
            float largest = -FLT_MAX;
            computeBaseBlocks(*blocks, from, to, nullptr, smallest, largest);
        } else {
            computeUpperBlocks(level, *blocks, from, to);
        }
        std::vector<Run> replacement;
        if (from > start)
            replacement.push_back(Run{nullptr, 0, from - start});
        replacement.push_back(Run{std::move(blocks), 0, to - from});
        if (to < runEnd)
            replacement.push_back(Run{nullptr, 0, runEnd - to});
        list.erase(list.begin() + static_cast<ptrdiff_t>(r));
        list.insert(list.begin() + static_cast<ptrdiff_t>(r), replacement.begin(), replacement.end());
        // Moves on past the computed run, and past the pending rest in front of it if there is
        // one. A pending rest behind it is looked at next, with start already at its first block.
        r += from > start ? 2 : 1;
        start = to;
    }
}

// Visits the stored blocks of [first, end) in order, a stretch at a time, passing the array, the
// offset in it and the count. A visitor must not change the runs of this level, since the loop is
// walking them.
template <typename Visit>
void PeakPyramid::forEachRun(int level, size_t first, size_t end, Visit&& visit) const
{
    // Must come first: the loop dereferences the data of every run it touches, and a pending run
    // has none.
    materialise(level, first, end);
    size_t start = 0;
    for (const Run& run : runs[static_cast<size_t>(level)]) {
        const size_t runEnd = start + run.count;
        if (runEnd > first && start < end) {
            const size_t a = std::max(first, start);
            const size_t b = std::min(end, runEnd);
            visit(*run.data, run.offset + (a - start), b - a);
        }
        if (runEnd >= end)
            break;
        start = runEnd;
    }
}

// Copies a range of blocks from however many runs into one contiguous set. The range has to lie
// within the level; positions beyond its last block would keep the zeros that resizing put there.
void PeakPyramid::gather(int level, size_t first, size_t end, Blocks& out) const
{
    resizeBlocks(out, end - first);
    size_t at = 0;
    forEachRun(level, first, end, [&](const Blocks& data, size_t offset, size_t count) {
        std::copy_n(data.maxima.begin() + static_cast<ptrdiff_t>(offset), count, out.maxima.begin() + static_cast<ptrdiff_t>(at));
        std::copy_n(data.minima.begin() + static_cast<ptrdiff_t>(offset), count, out.minima.begin() + static_cast<ptrdiff_t>(at));
        std::copy_n(data.rms.begin() + static_cast<ptrdiff_t>(offset), count, out.rms.begin() + static_cast<ptrdiff_t>(at));
        std::copy_n(data.sums.begin() + static_cast<ptrdiff_t>(offset), count, out.sums.begin() + static_cast<ptrdiff_t>(at));
        at += count;
    });
}

// Widens the two extremes by the blocks of level 0 in the range. The caller seeds them and has to
// deal with an empty range, which leaves the seeds in place.
void PeakPyramid::peakOfBlocks(size_t first, size_t end, float& smallest, float& largest) const
{
    forEachRun(0, first, end, [&](const Blocks& data, size_t offset, size_t count) {
        for (size_t i = offset; i < offset + count; ++i) {
            largest = std::max(largest, data.maxima[i]);
            smallest = std::min(smallest, data.minima[i]);
        }
    });
}

// Flattens the runs of a level into plain arrays on first use, which computes every block of it
// still pending. The arrays behind the returned reference hold until the next change empties them.
// Sums of squares are not handed out.
const PeakPyramid::Level& PeakPyramid::getLevel(int level) const
{
    const size_t k = static_cast<size_t>(level);
    if (!levelCached[k]) {
        Level& out = levelCache[k];
        out = Level();
        const size_t n = blockCount(level);
        out.maxima.reserve(n);
        out.minima.reserve(n);
        out.rms.reserve(n);
        forEachRun(level, 0, n, [&](const Blocks& data, size_t offset, size_t count) {
            const auto from = static_cast<ptrdiff_t>(offset);
            const auto to = static_cast<ptrdiff_t>(offset + count);
            out.maxima.insert(out.maxima.end(), data.maxima.begin() + from, data.maxima.begin() + to);
            out.minima.insert(out.minima.end(), data.minima.begin() + from, data.minima.begin() + to);
            out.rms.insert(out.rms.end(), data.rms.begin() + from, data.rms.begin() + to);
        });
        levelCached[k] = true;
    }
    return levelCache[k];
}

// After an edit the amplitude is unknown, because the loudest block may be the one removed. It is
// found again here, on demand, from all of level 0, which computes whatever is still pending
// there. Without a single whole block it is 1.0.
float PeakPyramid::getMaxAmplitude() const
{
    if (!maxAmplitudeKnown) {
        const size_t n = blockCount(0);
        float smallest = FLT_MAX;
        float largest = -FLT_MAX;
        peakOfBlocks(0, n, smallest, largest);
        maxAmplitude = n > 0 ? std::max(std::fabs(smallest), std::fabs(largest)) : 1.0f;
        maxAmplitudeKnown = true;
    }
    return maxAmplitude;
}

// --- patches ---

void PeakPyramid::remap(const std::vector<Piece>& pieces, int64_t firstChanged, bool wholeIfMismatch)
{
    // Pieces are given in positions of the new time line, in order and without gaps, so the end of
    // the last one is the length the edit should lead to. The source must have been edited
    // already, as its present length is what this is checked against.
    const int64_t expected = pieces.empty() ? 0 : pieces.back().end;
    const int64_t frames = sourceFrames();
    std::vector<Piece> layout = pieces;
    if (expected != frames) {
        // The patch does not lead to the source's length: keep only what
        // lies before the edit and compute the rest.
        layout.clear();
        const int64_t kept = wholeIfMismatch ? 0 : std::min(std::max<int64_t>(0, firstChanged), frames);
        layout.push_back(Piece{0, kept, true, 0});
        layout.push_back(Piece{kept, frames, false, 0});
    }
    for (int k = 0; k < levelCount; ++k) {
        const int64_t block = blockSize[static_cast<size_t>(k)];
        const int64_t count = frames / block;
        std::vector<Run>& list = runs[static_cast<size_t>(k)];
        const int64_t oldCount = static_cast<int64_t>(totalOf(list));
        std::vector<Run> next;
        int64_t filled = 0;
        for (const Piece& piece : layout) {
            // A block is kept when all its frames come from one stretch of
            // the old time line that lies on the old grid of this level.
            if (!piece.old || piece.shift % block != 0)
                continue;
            // New block b is old block b + moved. Deleting frames 512 to 1536 gives moved = 4 at
            // level 0, so new block 2 is old block 6, and moved = 1 at level 1, where new block 1
            // is old block 2.
            const int64_t moved = piece.shift / block;
            // Rounding the start up and the end down leaves out blocks that straddle an edge of
            // the piece. The other limits keep the old index from going below 0 or past the old
            // list, and keep a block from being filled twice.
            const int64_t first = std::max(std::max(ceilDiv(piece.start, block), -moved), filled);
            const int64_t end = std::min(std::min(piece.end / block, count), oldCount - moved);
            if (first >= end)
                continue;
            // What lies between the last kept block and this one becomes pending and is computed
            // when a reader asks for it.
            appendRun(next, Run{nullptr, 0, static_cast<size_t>(first - filled)});
            appendSlice(next, list, static_cast<size_t>(first + moved), static_cast<size_t>(end + moved));
            filled = end;
        }
        appendRun(next, Run{nullptr, 0, static_cast<size_t>(std::max<int64_t>(0, count - filled))});
        list = std::move(next);
    }
    frameCount = static_cast<int32_t>(frames);
    maxAmplitudeKnown = false;
    accumulatorsInStep = false;
    changed();
}

// Frames behind the cut come from b - a further on in the old time line. Like the other patches it
// clamps the range to the old length, so a range beyond the end changes nothing.
void PeakPyramid::deleteRange(const FrameRange& range)
{
    const int64_t total = frameCount;
    const int64_t a = std::min<int64_t>(std::max(0, range.start), total);
    const int64_t b = std::min<int64_t>(std::max<int64_t>(a, range.end), total);
    const int64_t after = total - (b - a);
    remap({Piece{0, a, true, 0}, Piece{a, after, true, b - a}}, a, false);
}

// The frames behind the insertion move up by n. Inserting 1000 frames, not a multiple of 256,
// leaves every block behind it pending; inserting 1024 keeps the tails of levels 0 and 1.
void PeakPyramid::insertRange(const FrameRange& range)
{
    const int64_t total = frameCount;
    const int64_t a = std::min<int64_t>(std::max(0, range.start), total);
    const int64_t n = std::max<int64_t>(0, static_cast<int64_t>(range.end) - std::max(0, range.start));
    remap({Piece{0, a, true, 0}, Piece{a, a + n, false, 0}, Piece{a + n, total + n, true, -n}}, a, false);
}

// Only the difference in length shifts the tail. Replacing 3000 frames by 952 shifts it by 2048,
// which levels 0 and 1 can follow; a replacement of equal length keeps the tail at every level.
void PeakPyramid::replaceRange(const FrameRange& range, int32_t insertedLength)
{
    const int64_t total = frameCount;
    const int64_t a = std::min<int64_t>(std::max(0, range.start), total);
    const int64_t b = std::min<int64_t>(std::max<int64_t>(a, range.end), total);
    const int64_t m = std::max(0, insertedLength);
    const int64_t after = total - (b - a) + m;
    remap({Piece{0, a, true, 0}, Piece{a, a + m, false, 0}, Piece{a + m, after, true, b - a - m}}, a, false);
}

// For audio changed in place: nothing moves, so at each level only the blocks touching the range
// become pending. An update of frames 300 to 600 recomputes blocks 1 and 2 of level 0.
void PeakPyramid::updateRange(const FrameRange& range)
{
    const int64_t total = frameCount;
    const int64_t a = std::min<int64_t>(std::max(0, range.start), total);
    const int64_t b = std::min<int64_t>(std::max<int64_t>(a, range.end), total);
    remap({Piece{0, a, true, 0}, Piece{a, b, false, 0}, Piece{b, total, true, 0}}, a, false);
}

// What remains was a frames further on. If the lengths do not agree nothing at all is kept, since
// the new start is not the old start and no unchanged beginning can be assumed.
void PeakPyramid::cropToRange(const FrameRange& range)
{
    const int64_t total = frameCount;
    const int64_t a = std::min<int64_t>(std::max(0, range.start), total);
    const int64_t b = std::min<int64_t>(std::max<int64_t>(a, range.end), total);
    remap({Piece{0, b - a, true, a}}, 0, true);
}

// --- states ---

PeakPyramid::State PeakPyramid::saveState() const
{
    State state;
    state.generation = generation;
    state.frameCount = frameCount;
    state.maxAmplitude = maxAmplitude;
    state.maxAmplitudeKnown = maxAmplitudeKnown;
    state.runs = runs;
    return state;
}

// Takes a state back only if its length fits the source as it is now, so the audio has to be
// undone or redone first. False leaves the pyramid untouched, and the caller then has to patch it.
// Number 0 is never handed out by newGeneration, so no saved state has it.
bool PeakPyramid::restoreState(const State& state)
{
    if (state.generation == 0 || state.frameCount != sourceFrames())
        return false;
    frameCount = state.frameCount;
    maxAmplitude = state.maxAmplitude;
    maxAmplitudeKnown = state.maxAmplitudeKnown;
    runs = state.runs;
    accumulatorsInStep = false;
    // Drops the flattened levels but also assigns a new number, so the saved one has to be set
    // after it. Equal numbers are how PeakPyramidEdit recognises a state it has put aside.
    changed();
    generation = state.generation;
    return true;
}

// Does or redoes an edit. If the caller vouches for the same audio and the pyramid is still
// exactly as the undo left it, the state put aside is swapped in; otherwise the present state is
// saved and the patch is run.
void PeakPyramidEdit::forward(PeakPyramid* pyramid, const Patch& patch, bool sameAudio)
{
    if (!pyramid)
        return;
    if (sameAudio && haveAfter && pyramid->getGeneration() == before.getGeneration()) {
        PeakPyramid::State current = pyramid->saveState();
        if (pyramid->restoreState(after)) {
            // Blocks computed since the undo stay with the state put aside.
            before = std::move(current);
            return;
        }
    }
    before = pyramid->saveState();
    haveBefore = true;
    patch(*pyramid);
    // Remembers the content the patch produced. backward restores the earlier state only while the
    // pyramid still has this number, meaning that nothing else has changed it.
    afterGeneration = pyramid->getGeneration();
    after = PeakPyramid::State();
    haveAfter = false;
}

// Swaps the state from before the edit back in and puts the present one aside for a redo. If the
// pyramid has changed since, or the state does not fit, the patch given here is run and both
// states are dropped as no longer matching.
void PeakPyramidEdit::backward(PeakPyramid* pyramid, const Patch& patch)
{
    if (!pyramid)
        return;
    if (haveBefore && pyramid->getGeneration() == afterGeneration) {
        PeakPyramid::State current = pyramid->saveState();
        if (pyramid->restoreState(before)) {
            after = std::move(current);
            haveAfter = true;
            return;
        }
    }
    patch(*pyramid);
    before = PeakPyramid::State();
    after = PeakPyramid::State();
    haveBefore = false;
    haveAfter = false;
}

// --- recording ---

void PeakPyramid::primeAccumulators()
{
    // The pyramid was built, read or patched since the last append: take up
    // the partial blocks at the end of every level, so that the next blocks
    // cover the frames they stand for.
    resetAccumulators();
    // With 2600 frames, level 0 has 10 blocks and 40 frames are left for accumulator 0. Level 1
    // has 2 blocks, so blocks 8 and 9 of level 0 go to accumulator 1 as 512 frames; both blocks of
    // level 1 go to accumulator 2 as 2048.
    const int32_t complete = (frameCount / baseBlock) * baseBlock;
    const int32_t partial = frameCount - complete;
    if (partial > 0 && source) {
        float* buffer = workSpace(static_cast<size_t>(baseBlock) * static_cast<size_t>(sourceChannels()));
        // The last partial block is read back from the source, so the source must still hold the
        // frames counted so far at their old positions.
        source->readFloatFrames(buffer, complete, partial, true, false);
        const BlockStatistics s = blockStatistics(buffer, static_cast<size_t>(partial));
        accumulators[0] = Accumulator{s.largest, s.smallest, s.sumOfSquares, static_cast<uint32_t>(partial)};
    }
    for (int d = 1; d < levelCount; ++d) {
        const float childSize = static_cast<float>(blockSize[static_cast<size_t>(d - 1)]);
        Accumulator& acc = accumulators[static_cast<size_t>(d)];
        Blocks below;
        // From the first child not yet covered by a whole block of level d to the last one there
        // is, at most three blocks. This can compute pending blocks and reuse the scratch buffer,
        // which is finished with by now.
        gather(d - 1, blockCount(d) * 4, blockCount(d - 1), below);
        for (size_t i = 0; i < below.maxima.size(); ++i) {
            acc.max = std::max(acc.max, below.maxima[i]);
            acc.min = std::min(acc.min, below.minima[i]);
            // Turns an RMS back into a sum of squares: 0.5 over 256 frames gives 0.25 * 256 = 64.
            acc.sumOfSquares += below.rms[i] * below.rms[i] * childSize;
            acc.count += blockSize[static_cast<size_t>(d - 1)];
        }
    }
}

void PeakPyramid::appendBlock(int level, float max, float min, float sum, float rms)
{
    std::vector<Run>& list = runs[static_cast<size_t>(level)];
    // Blocks another state shares are never written: a new run takes them.
    if (list.empty() || !list.back().data || list.back().data.use_count() != 1
        || list.back().offset + list.back().count != list.back().data->maxima.size())
        list.push_back(Run{std::make_shared<Blocks>(), 0, 0});
    // This run is the sole owner of its array and ends where the array ends, so pushing to the
    // array and raising the count stay in step. A count without a pushed block would point past
    // the data.
    Run& last = list.back();
    last.data->maxima.push_back(max);
    last.data->minima.push_back(min);
    last.data->rms.push_back(rms);
    last.data->sums.push_back(sum);
    ++last.count;
}

// Turns a full accumulator into a block, adds it to the accumulator above and goes on upwards
// while that one is full too. Callers flush only at a full count, so the division never meets
// zero.
void PeakPyramid::flush(int level)
{
    const size_t d = static_cast<size_t>(level);
    Accumulator& acc = accumulators[d];
    appendBlock(level, acc.max, acc.min, acc.sumOfSquares, std::sqrt(acc.sumOfSquares / static_cast<float>(acc.count)));
    if (level + 1 < levelCount) {
        Accumulator& up = accumulators[d + 1];
        up.max = std::max(up.max, acc.max);
        up.min = std::min(up.min, acc.min);
        up.sumOfSquares += acc.sumOfSquares;
        up.count += acc.count;
        if (up.count >= blockSize[d + 1])
            flush(level + 1);
    }
    // Emptied last, because the level above has just been fed from it.
    acc = emptyAccumulator();
}

// Adds recorded samples, one value per frame, to the end of the pyramid. Blocks appear as they
// fill up; the rest waits in the accumulators and is not visible to readers yet.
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
        // Takes no more than what fills the current block. With 100 frames waiting, 500 new ones
        // are split into 156, 256 and 88: two blocks are flushed and 88 frames wait.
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
    changed();
}

// --- readings ---

bool PeakPyramid::getPeakInRange(const FrameRange& range, float& out) const
{
    if (range.start >= range.end)
        return false;
    const int64_t a = std::max(0, range.start) / baseBlock;
    const int64_t b = range.end / baseBlock;
    if (b <= a || b > static_cast<int64_t>(blockCount(0)))
        return false;
    float smallest = FLT_MAX;
    float largest = -FLT_MAX;
    peakOfBlocks(static_cast<size_t>(a), static_cast<size_t>(b), smallest, largest);
    out = std::max(std::fabs(largest), std::fabs(smallest));
    return true;
}

// Exact peak over all channels of the frames in the range, unlike getPeakInRange, which works in
// whole blocks. A range outside the audio gives 0.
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
    // The blocks summarise one value per frame, which cannot tell the peaks of single channels, so
    // audio with several channels is read in full.
    if (channels != 1)
        return audioPeak(a, b, false);

    // Mono: the complete blocks inside the range from level 0, the partial
    // blocks at its ends and the frames after the last summarised block from
    // the audio.
    const int32_t summarised = static_cast<int32_t>(
        std::min<size_t>(blockCount(0), static_cast<size_t>(sourceFrames() / baseBlock)));
    // For frames 300 to 1000 this gives block 2 and an end of 3: block 2 covers 512 to 767, and
    // the audio is read for 300 to 511 and 768 to 999.
    const int32_t firstBlock = (a + baseBlock - 1) / baseBlock;
    const int32_t endBlock = std::min(b / baseBlock, summarised);
    if (firstBlock >= endBlock)
        return audioPeak(a, b, true);
    float smallest = FLT_MAX;
    float largest = -FLT_MAX;
    peakOfBlocks(static_cast<size_t>(firstBlock), static_cast<size_t>(endBlock), smallest, largest);
    float peak = std::max(std::fabs(largest), std::fabs(smallest));
    peak = std::max(peak, audioPeak(a, firstBlock * baseBlock, true));
    peak = std::max(peak, audioPeak(endBlock * baseBlock, b, true));
    return peak;
}

// Computes the waveform columns [firstColumn, endColumn) into a ring buffer and returns how many
// it stored, which can be fewer than asked for near the end of the audio. Column j stands for the
// frames from j * framesPerColumn up to the next column.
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
        // With capacity 100, offset 30 and ring start 50, column 140 comes to 120 and wraps to
        // slot 20. It wraps once only; a column still outside the ring is dropped and not counted.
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

    // Columns no longer than a base block would all show the extremes of a whole block, so each is
    // measured from its own frames.
    if (w <= baseBlock) {
        // The first column lies beyond the last frame, so there is nothing to show.
        if (static_cast<int64_t>(frameCount) < w * firstColumn)
            return 0;
        float* buffer = workSpace(static_cast<size_t>(w) + 1);
        for (int64_t j = c0; j < c1; ++j) {
            const int64_t start = w * j;
            // Frame positions are 32-bit, and the end of the column has to fit as well.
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
        // Picks the coarsest level whose blocks are still shorter than a column: 1000 or 1024
        // frames use level 0, 1025 use level 1. So no more than a few blocks are read per column;
        // columns above 65536 frames use the top level.
        if (static_cast<int64_t>(blockSize[static_cast<size_t>(k + 1)]) >= w) {
            chosen = k;
            break;
        }
    }
    const int64_t block = blockSize[static_cast<size_t>(chosen)];
    const int64_t blocks = static_cast<int64_t>(blockCount(chosen));
    // Only the blocks under the columns asked for are computed and read.
    const int64_t spanFirst = std::min(blocks, w * c0 / block);
    // Rounded up to cover the last column, and never before spanFirst, so that columns wholly past
    // the last block give an empty span and not a negative one.
    const int64_t spanEnd = std::max(spanFirst, std::min(blocks, (w * c1 + block - 1) / block));
    Blocks level;
    gather(chosen, static_cast<size_t>(spanFirst), static_cast<size_t>(spanEnd), level);
    for (int64_t j = c0; j < c1; ++j) {
        const int64_t start = w * j;
        const int64_t first = start / block;
        // Blocks overlapping the column only in part count too, so a peak on a border shows in
        // both neighbours. At 1000 frames per column, column 1 uses blocks 3 to 7 of level 0.
        const int64_t end = std::min(blocks, (start + w + block - 1) / block);
        if (first >= end)
            break;
        float max = -FLT_MAX;
        float min = FLT_MAX;
        float rms = 0.0f;
        for (int64_t i = first; i < end; ++i) {
            const size_t k = static_cast<size_t>(i - spanFirst);
            max = std::max(max, level.maxima[k]);
            min = std::min(min, level.minima[k]);
            // The loudest block decides the RMS of a column, not the mean over its blocks.
            rms = std::max(rms, level.rms[k]);
        }
        WaveColumn record;
        record.firstFrame = clampToFrame(start);
        record.endFrame = clampToFrame(start + w);
        put(j, record, max, min, rms);
    }
    return written;
}

// Copies frames as one value each. The length is taken in 64 bits because a negative start could
// overflow 32; an empty range gives an empty vector, and without a source the result is silence.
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
        const size_t expected = static_cast<size_t>(std::max(0, frameCount)) / blockSize[static_cast<size_t>(k)];
        if (blockCount(k) != expected) {
            Logger::printMessage(1, "Peak file '%s' not written: level %i is incomplete", path, k);
            return false;
        }
    }
    // Everything is computed before the file is touched.
    for (int k = 0; k < levelCount; ++k)
        materialise(k, 0, blockCount(k));
    // QSaveFile writes to a temporary file and puts it in place of the old one only on commit, so
    // an error on the way leaves an existing peak file as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        Logger::printMessage(1, "Cannot create peak file '%s': %s", path, file.errorString());
        return false;
    }
    QByteArray header;
    appendWord(header, static_cast<uint32_t>(frameCount));
    appendWord(header, floatBits(getMaxAmplitude()));
    for (uint32_t size : blockSize)
        appendWord(header, size);
    bool ok = file.write(header) == header.size();
    for (int k = 0; k < levelCount; ++k) {
        const size_t n = blockCount(k);
        ok = ok && writeWord(file, static_cast<uint32_t>(n));
        // The three arrays are written through pointers to members, in the order readPeakFile
        // reads them. Once ok is false the visitor is still called but writes nothing more.
        for (std::vector<float> Blocks::*array : {&Blocks::maxima, &Blocks::minima, &Blocks::rms}) {
            forEachRun(k, 0, n, [&](const Blocks& data, size_t offset, size_t count) {
                ok = ok && writeFloats(file, (data.*array).data() + offset, count);
            });
        }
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

// Replaces the content by that of a peak file, accepted only if its layout, size and frame count
// agree with this program and the source. On every failure the pyramid is left empty, so the
// caller can go on to build it.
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
    // The count was stored as an unsigned word; one above the 32-bit signed range shows up here as
    // negative.
    if (frames < 0)
        return reject(formatW(QStringLiteral("frame count %i"), frames));
    if (source && frames != source->getNumFrames())
        return reject(formatW(QStringLiteral("it summarises %i frames, the audio has %i"), frames,
                              source->getNumFrames()));
    if (!std::isfinite(amplitude))
        return reject(QStringLiteral("the largest amplitude is not a number"));
    // Each level takes 4 bytes for its count and 12 per block. For 1000 frames that is 28 for the
    // header, 4 + 3 * 12 for level 0 and 4 for each of the other four, 84 in all. The arrays are
    // sized only after this check, so their sizes are bounded by the real file.
    qint64 expectedSize = peakFileHeaderBytes;
    for (uint32_t s : expectedBlockSizes)
        expectedSize += 4 + 12 * static_cast<qint64>(static_cast<uint32_t>(frames) / s);
    if (size != expectedSize)
        return reject(formatW(QStringLiteral("%I64i bytes, expected %I64i"), size, expectedSize));

    // Levels collect in a local array and move into the pyramid together at the end, so a file
    // that breaks off halfway never shows in part.
    std::array<std::vector<Run>, levelCount> read;
    for (int k = 0; k < levelCount; ++k) {
        const uint32_t expected = static_cast<uint32_t>(frames) / expectedBlockSizes[k];
        uint32_t count = 0;
        if (!readWord(file, count))
            return reject(QStringLiteral("the file is incomplete"));
        if (count != expected)
            return reject(formatW(QStringLiteral("level %i has %u blocks, expected %u"), k, count, expected));
        auto blocks = std::make_shared<Blocks>();
        if (!readFloats(file, blocks->maxima, count) || !readFloats(file, blocks->minima, count)
            || !readFloats(file, blocks->rms, count))
            return reject(QStringLiteral("the file is incomplete"));
        // The file keeps no sums of squares: for the levels above blocks that
        // an edit leaves, the nearest the RMS gives.
        const float blockFrames = static_cast<float>(expectedBlockSizes[k]);
        blocks->sums.resize(count);
        for (uint32_t i = 0; i < count; ++i)
            blocks->sums[i] = blocks->rms[i] * blocks->rms[i] * blockFrames;
        if (count > 0)
            read[static_cast<size_t>(k)].push_back(Run{std::move(blocks), 0, count});
    }
    frameCount = frames;
    maxAmplitude = amplitude;
    maxAmplitudeKnown = true;
    runs = std::move(read);
    // The file holds whole blocks only; the frames after the last one are taken from the source
    // when recording goes on.
    accumulatorsInStep = false;
    changed();
    return true;
}
