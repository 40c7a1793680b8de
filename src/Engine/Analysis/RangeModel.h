#pragma once
#include "Audio/PeakPyramid.h"
#include "Settings/LinearMapping.h"
#include "Util/FrameRange.h"
#include <cstdint>
#include <utility>
#include <vector>

class WaveViewModelInput;
class WaveViewModelInputBase;
struct RecordingProgress;

// Column bookkeeping of a view that keeps its columns in a ring between
// frames and redraws only what a change exposed. All ranges count columns.
// The caller stores the new range, clip and valid columns, then calls
// update() with the previous ones; the dirty ranges and the ring offset tell
// the view what to refill and how far its ring turned.
class RangeModel
{
public:
    static constexpr int dirtyCount = 3;

    RangeModel() = default;
    virtual ~RangeModel() = default;
    RangeModel(const RangeModel&) = default;
    RangeModel& operator=(const RangeModel&) = default;

    // Computes overlap, shift, ring offset and dirty ranges from the previous
    // range and valid columns; full makes the whole range dirty.
    void update(const FrameRange& previousRange, const FrameRange& previousValid, bool full);
    // Consumes the dirty state; wholeRangeDirty and the ring stay.
    virtual void resetDirty();
    // Forces a refill of the whole range on the next draw.
    void markFull();
    // Dirty range i (0..dirtyCount-1); with wholeRangeDirty, range 0 is the
    // whole visible part of the clip.
    FrameRange getDirtyRange(int index) const;
    // A frame range as columns relative to the start of range; {0, 0} when
    // not enabled or the column width is not positive.
    void setSelectionColumns(bool enabled, const FrameRange& frames, double framesPerColumn);

    FrameRange range;           // the current columns
    FrameRange clip;            // the columns that can exist (the file's extent)
    FrameRange valid;           // the columns that hold data (grows while recording)
    FrameRange overlap;         // previous range intersected with the new one
    int32_t previousStart = 0;  // start of the previous range
    int32_t shift = 0;          // previous start minus new start
    FrameRange dirty[dirtyCount];   // compacted to the front, unused ones {0, 0}
    int32_t ringSize = 0;       // size of the view's column ring
    int32_t ringOffset = 0;     // ring slot of the first visible column, 0..ringSize-1
    FrameRange selectionFrames;
    std::pair<int32_t, int32_t> selectionColumns{0, 0};
    uint8_t fullUpdate = 1;
    uint8_t wholeRangeDirty = 1;
};

// The waveform of a wave view: the visible frames of a WaveViewModelInput cut
// into pixel columns, each filled with the peak statistics of its frames
// (more than 12 frames per column) or, when zoomed in closer, the raw
// samples of the visible columns.
class WaveViewModelOutput : public RangeModel
{
public:
    // Above this many frames per column the columns hold peak statistics.
    static constexpr double sampleModeLimit = 12.0;

    // The peak data is not owned and may be null (nothing to fill).
    explicit WaveViewModelOutput(PeakPyramid* dataSource = nullptr);

    // Follows the input's visible frames and widths. followedSource is the
    // growing recording while one is followed (its frame count bounds the
    // valid columns), else null.
    void update(const WaveViewModelInputBase& input, const RecordingProgress* followedSource);
    // Empties every column and forces a full refill.
    void invalidateColumns();
    // Fills the dirty columns (or reads the visible samples) from the peak data.
    void computeColumns();

    PeakPyramid* dataSource = nullptr;
    int32_t columnCount = 1;            // visible columns
    uint8_t alwaysSet = 1;
    uint8_t showsSpectrogram = 1;       // copied from the input
    uint8_t marginsMode = 0;            // the input's hasScaleMargins at the last update
    std::vector<WaveColumn> columns;    // the column ring, ringSize entries
    uint8_t aggregate = 0;              // columns hold peak statistics, else samples
    std::vector<float> samples;         // the visible samples in sample mode
    double framesPerColumn = 1.0;
    FrameRange visibleClipped;          // range intersected with clip
    LinearMapping frameMapping;         // visible frames onto the usable pixels
};

// An empty column entry: no statistics, no source position.
WaveColumn emptyWaveColumn();
bool isEmptyWaveColumn(const WaveColumn& column);

// The output of a session window's main waveform, with what its painters
// need beyond the columns.
class MainWaveViewModelOutput : public WaveViewModelOutput
{
public:
    explicit MainWaveViewModelOutput(PeakPyramid* dataSource = nullptr);

    // Takes seconds per frame and play position from the input, keeps the
    // frequency view's requested frames, updates, and folds the levels.
    void updateFromInput(const WaveViewModelInput& input, const FrameRange& requestedFrames, bool severalMarkers);
    // Nothing pending.
    void settle();

    double secondsPerFrame = 0.1;
    int32_t playPosition = -1;
    FrameRange requestedFrames;         // of the frequency view
    int32_t updateLevel = 1;            // 0 full .. 4 nothing pending
    uint8_t hasSeveralMarkers = 0;
};
