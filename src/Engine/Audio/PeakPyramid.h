#pragma once
#include "Util/FrameRange.h"
#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class WaveViewModelDataSource;
class WaveViewLoadListener;

// One pixel column of the waveform view model's ring.
struct WaveColumn
{
    float max = 0.0f;
    float min = 0.0f;
    float rms = 0.0f;
    float levelDb = -150.0f;   // of max(|max|, |min|), limited to [-150, 0]
    int32_t firstFrame = 0;
    int32_t endFrame = 0;      // exclusive
};

// Where the view model's column ring stands: it holds capacity records, and
// the column the ring starts with lives in slot offset.
struct WaveColumnRingPosition
{
    int32_t capacity = 0;
    int32_t offset = 0;
};

// Largest sample, smallest sample and RMS of every block of 256, 1024, 4096,
// 16384 and 65536 frames of a time line, so that waveform views, level
// readings and normalising need not read the audio again. Only complete
// blocks are summarised; the frames after the last complete block of a level
// are not part of it. Built once when a file is opened (or read from its peak
// file), grown while recording and patched after every edit.
//
// Patches cost what the edit touches, not what the file holds. A patch keeps
// every block whose frames are the same frames as before on the same grid
// and marks the others to be computed. The grid is relative to frame 0 of
// the time line: after removing or inserting a number of frames that is not
// a multiple of a level's block, every later block of that level holds other
// frames. Marked blocks are computed when something asks for them, and only
// as far as it asks: level 0 from the audio, the levels above from the level
// below, in the order a build sums them. Whatever is asked, the answer is
// bit for bit the one a pyramid built afresh over the same audio gives, and
// so is the peak file (a pyramid read from a peak file or grown while
// recording holds blocks a build would have summed otherwise; what is
// computed over them is as close to a fresh build as they are).
//
// No lock of its own: the owner of the file session builds and patches it,
// and since readers may compute blocks, reads must come from that thread too.
class PeakPyramid
{
public:
    static constexpr int levelCount = 5;

    // One level: one element per complete block, the three arrays of equal length.
    struct Level
    {
        std::vector<float> maxima;
        std::vector<float> minima;
        std::vector<float> rms;
    };

private:
    // Blocks of one level as computed once; shared by every state that holds
    // them and never changed while shared. sums holds each block's sum of
    // squares, from which the level above is computed. The four arrays have
    // equal length.
    struct Blocks
    {
        std::vector<float> maxima;
        std::vector<float> minima;
        std::vector<float> rms;
        std::vector<float> sums;
    };

    // count blocks of a level, from block offset of data; without data they
    // are still to be computed. A level is a list of runs whose counts add up
    // to its number of complete blocks; no run is empty, and neighbours that
    // could be one run (both without data, or adjoining stretches of the same
    // data) are one.
    struct Run
    {
        std::shared_ptr<Blocks> data;
        size_t offset = 0;
        size_t count = 0;
    };

public:
    // What the pyramid summarises at one moment, for putting it back later.
    // Taking and keeping one is cheap: it shares its blocks with the pyramid.
    class State
    {
    public:
        uint64_t getGeneration() const { return generation; }
        int32_t getFrameCount() const { return frameCount; }

    private:
        friend class PeakPyramid;
        uint64_t generation = 0;   // 0: no state of any pyramid
        int32_t frameCount = 0;
        float maxAmplitude = 1.0f;
        bool maxAmplitudeKnown = true;
        std::array<std::vector<Run>, levelCount> runs;
    };

    // The source is not owned and may be null (then there is nothing to read).
    explicit PeakPyramid(WaveViewModelDataSource* source);
    ~PeakPyramid();
    PeakPyramid(const PeakPyramid&) = delete;
    PeakPyramid& operator=(const PeakPyramid&) = delete;

    // Empty: no frames, maxAmplitude 1.0.
    void clear();
    // Summarises the whole source. Shows string id 62 on the sink and reports
    // per-block progress; false (and an empty pyramid) when the user cancels.
    bool build(WaveViewLoadListener* progress);

    // Reads a peak file written by writePeakFile. Anything that does not fit
    // exactly (size, block sizes, counts, the source's current length) gives
    // false and an empty pyramid, so that the caller builds it again.
    bool readPeakFile(const QString& path);
    // Replaces the file only once all of it is written; false when it cannot.
    bool writePeakFile(const QString& path) const;

    // Patches after an edit; the source already holds its new content. When
    // the source's length is not the one the patch leads to, everything from
    // the edit on is computed again (for a crop: everything).
    void deleteRange(const FrameRange& range);
    void insertRange(const FrameRange& range);
    void replaceRange(const FrameRange& range, int32_t insertedLength);
    void updateRange(const FrameRange& range);
    void cropToRange(const FrameRange& range);

    // Every change of what the pyramid summarises gives it a generation
    // number no other state of any pyramid has had; putting a state back
    // gives it that state's number again.
    uint64_t getGeneration() const { return generation; }
    State saveState() const;
    // Puts back a state taken earlier, when the source has that state's
    // length; false (and nothing changed) otherwise. The caller knows that
    // the source holds the audio the state summarises.
    bool restoreState(const State& state);

    // Frames just recorded at the end of the time line, one value per frame.
    void appendSamples(const float* values, int32_t count);

    // Peak of the complete level-0 blocks the range touches from its start
    // block on; false when the range is empty, lies inside one block or
    // reaches beyond the last complete block.
    bool getPeakInRange(const FrameRange& range, float& out) const;
    // Exact largest absolute sample of [start, end) over all channels; 0 for
    // an empty range.
    float getMaxAbsAmplitude(const FrameRange& range) const;

    // Fills the columns [firstColumn, endColumn) of framesPerColumn frames
    // each into the ring whose first column is ringFirstColumn: from the audio
    // when a column is at most 256 frames wide, else from the finest level
    // whose next level's block is at least a column wide. Returns the number
    // of columns written.
    int32_t fillColumns(int32_t framesPerColumn, int32_t firstColumn, int32_t endColumn, int32_t ringFirstColumn,
                        WaveColumn* ring, const WaveColumnRingPosition& position);
    // One value per frame of the range.
    void readFrames(const FrameRange& range, std::vector<float>& out) const;

    int32_t getFrameCount() const { return frameCount; }
    // The larger of |smallest| and |largest| sample of the complete level-0
    // blocks; 1.0 when there are none. After a peak file was read: the value
    // it holds. Recording does not change a value already worked out.
    float getMaxAmplitude() const;
    uint32_t getBlockSize(int level) const { return blockSize[static_cast<size_t>(level)]; }
    // The whole level in three arrays (computed where it was not yet, and
    // kept until the next change).
    const Level& getLevel(int level) const;

private:
    struct Accumulator
    {
        float max;
        float min;
        float sumOfSquares;
        uint32_t count;
    };

    // One stretch of the new time line after an edit: from the old time line
    // (old frame = new frame + shift) or new frames.
    struct Piece
    {
        int64_t start;
        int64_t end;
        bool old;
        int64_t shift;
    };

    static size_t totalOf(const std::vector<Run>& list);
    static void appendRun(std::vector<Run>& list, Run run);
    static void appendSlice(std::vector<Run>& list, const std::vector<Run>& from, size_t first, size_t end);
    static void resizeBlocks(Blocks& blocks, size_t count);

    int32_t sourceFrames() const;
    int32_t sourceChannels() const;
    float* workSpace(size_t values) const;
    static Accumulator emptyAccumulator();
    void resetAccumulators();
    void changed();
    size_t blockCount(int level) const;

    bool computeBaseBlocks(Blocks& out, size_t first, size_t end, WaveViewLoadListener* progress,
                           float& smallest, float& largest) const;
    void computeUpperBlocks(int level, Blocks& out, size_t first, size_t end) const;
    void gather(int level, size_t first, size_t end, Blocks& out) const;
    void materialise(int level, size_t first, size_t end) const;
    template <typename Visit>
    void forEachRun(int level, size_t first, size_t end, Visit&& visit) const;
    void peakOfBlocks(size_t first, size_t end, float& smallest, float& largest) const;

    void remap(const std::vector<Piece>& pieces, int64_t firstChanged, bool wholeIfMismatch);

    void primeAccumulators();
    void flush(int level);
    void appendBlock(int level, float max, float min, float sum, float rms);

    WaveViewModelDataSource* source;
    int32_t frameCount = 0;
    uint64_t generation = 0;
    mutable float maxAmplitude = 1.0f;
    // False once a patch changed the blocks: maxAmplitude is then worked out
    // from level 0 when asked for.
    mutable bool maxAmplitudeKnown = true;
    mutable std::vector<float> workBuffer;
    std::array<uint32_t, levelCount> blockSize{{256, 1024, 4096, 16384, 65536}};
    // Computing blocks that were still to be computed changes no answer, so
    // the readers do it.
    mutable std::array<std::vector<Run>, levelCount> runs;
    // getLevel's arrays, valid while levelCached says so.
    mutable std::array<Level, levelCount> levelCache;
    mutable std::array<bool, levelCount> levelCached{};
    std::array<Accumulator, levelCount> accumulators;
    // False once anything but appendSamples changed the pyramid: the
    // accumulators must then be brought in line with the level ends first.
    bool accumulatorsInStep = true;
};

// The pyramid on both sides of one undoable edit, kept by the command that
// makes it. Its undo and redo put back the state the pyramid had on the
// other side instead of patching it again, so that an undo costs no more
// than the edit did and reads no audio (without it, the undo of a crop
// reads the whole file). A state is put back only while the pyramid is in
// exactly the state the last run of the command left it in; otherwise the
// patch given runs, as it would without this.
class PeakPyramidEdit
{
public:
    using Patch = std::function<void(PeakPyramid&)>;

    // The edit has just been made (or made again) on the source. A redo
    // that may have given other audio than the last run (rendered again from
    // settings that can change) passes sameAudio false and is patched.
    void forward(PeakPyramid* pyramid, const Patch& patch, bool sameAudio = true);
    // The edit has just been undone on the source.
    void backward(PeakPyramid* pyramid, const Patch& patch);

private:
    PeakPyramid::State before;
    PeakPyramid::State after;
    bool haveBefore = false;
    bool haveAfter = false;
    uint64_t afterGeneration = 0;
};
