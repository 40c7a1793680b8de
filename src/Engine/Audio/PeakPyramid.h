#pragma once
#include "Util/FrameRange.h"
#include <QString>
#include <array>
#include <cstdint>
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
// No lock of its own: the owner of the file session builds and patches it.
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

    // Patches after an edit; the source already holds its new content.
    void deleteRange(const FrameRange& range);
    void insertRange(const FrameRange& range);
    void replaceRange(const FrameRange& range, int32_t insertedLength);
    void updateRange(const FrameRange& range);
    void cropToRange(const FrameRange& range);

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
    float getMaxAmplitude() const { return maxAmplitude; }
    uint32_t getBlockSize(int level) const { return blockSize[static_cast<size_t>(level)]; }
    const Level& getLevel(int level) const { return levels[static_cast<size_t>(level)]; }

private:
    struct Accumulator
    {
        float max;
        float min;
        float sumOfSquares;
        uint32_t count;
    };

    int32_t sourceFrames() const;
    int32_t sourceChannels() const;
    float* workSpace(size_t values);
    static Accumulator emptyAccumulator();
    void resetAccumulators();

    // Level 0 is sized by the caller; its rms array holds sums of squares
    // while these run, and computeUpperLevels turns every level back to RMS.
    bool computeBaseLevel(WaveViewLoadListener* progress);
    bool computeBaseLevelRange(const FrameRange& range);
    void computeUpperLevels();
    bool computeBlocks(size_t first, size_t end, WaveViewLoadListener* progress, float& smallest, float& largest);

    void beginPatch();
    void resizeBaseLevel(size_t blocks);
    void recomputeBaseFrom(size_t firstBlock);
    void finishPatch(size_t firstChangedBlock);

    void primeAccumulators();
    void flush(int level);

    WaveViewModelDataSource* source;
    int32_t frameCount = 0;
    float maxAmplitude = 1.0f;
    std::vector<float> workBuffer;
    std::array<uint32_t, levelCount> blockSize{{256, 1024, 4096, 16384, 65536}};
    std::array<Level, levelCount> levels;
    std::array<Accumulator, levelCount> accumulators;
    // False once anything but appendSamples changed the pyramid: the
    // accumulators must then be brought in line with the level ends first.
    bool accumulatorsInStep = true;
};
