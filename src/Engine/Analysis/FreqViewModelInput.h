#pragma once
#include "Settings/LinearMapping.h"
#include "Util/FrameRange.h"
#include <cstdint>

class AnalyzerDisplayMode;

// How far the recording has got, as the recording state publishes it. The
// time-range model reads only the frame count reached.
struct RecordingProgress
{
    int32_t frameCount = 0;
};

// The time range of one frequency view (spectrogram, spectrum, EGG history)
// of a session window: what stretch of the sound is visible, how it is cut
// into analysis columns of hopSize frames and mapped onto pixel columns,
// where the cursor and the followed position are, and what has changed since
// the last view update. It holds no samples.
//
// A plain copyable value: the spectrogram worker takes a copy under its mutex
// and merges later changes into it with operator=, which keeps the pending
// flags of both sides and the lower (= more work) update level, so nothing
// handed over before the worker picked it up is lost.
//
// Column ranges use the FrameRange pair; frame and column ranges are
// half-open. Integer divisions truncate; round() below means "add 1e-11,
// nearest, halves up".
//
// Pending update levels (lower means more work): 0 everything (hop, window,
// new file), 1 view settings (width, intensity range, display mode), 2
// visible range, 3 selection or followed recording, 4 the sound grew or the
// time cursor moved, 5 frequency-view cursor only, 6 a spectrum average is
// ready, 7 nothing pending. Changes only ever lower the level; only
// clearPendingChanges sets 7.
class FreqViewModelInput
{
public:
    // Whether the range follows the play/record position. Two stateless
    // shared objects implement it (ReticuleSyncStates below).
    class ReticuleSyncState
    {
    public:
        // Whether a display-mode change moves the range to frame.
        virtual bool followsOnModeChange(const FreqViewModelInput& model, int32_t frame) const = 0;
        // The cursor or position jumped to frame.
        virtual void onPositionMoved(FreqViewModelInput& model, int32_t frame) const = 0;
        // The per-tick view update, position at frame.
        virtual void onViewUpdate(FreqViewModelInput& model, int32_t frame) const = 0;
        virtual bool isSynchronized() const = 0;

    protected:
        ReticuleSyncState() = default;
        ~ReticuleSyncState() = default;
        ReticuleSyncState(const ReticuleSyncState&) = delete;
        ReticuleSyncState& operator=(const ReticuleSyncState&) = delete;
    };

    FreqViewModelInput();
    FreqViewModelInput(const FreqViewModelInput&) = default;
    // Copies all but frameToPixel and pitchWindowFrames; settingsChanged and
    // columnsInvalid become the OR of both sides, updateLevel the lower.
    FreqViewModelInput& operator=(const FreqViewModelInput& other);

    // ---- session-level setters
    // Negative widths become 0.
    void setWidth(int32_t n);
    void setWindow(int32_t windowLength, int32_t bins);
    // Hops below 1 are taken as 1.
    void setHopSize(int32_t h);
    // The option "scrollType": 0 continuous, 1 page-wise.
    void setScrollType(bool pageWise);
    void setTotalFrames(int32_t n);
    void resetForNewFile();
    void setIntensityRange(double top, double range);
    void setLtasDuration(float seconds);
    // False when type is the current mode (which then only resets its
    // columns and refits); true after switching.
    bool setDisplayMode(int32_t type, int32_t frame);
    // 0 follows the position, 1 freezes the range; other values do nothing.
    void setReticuleSyncMode(int32_t mode);
    void freezeRange();
    void synchronizeReticule();
    bool isSynchronized() const;

    void setSecondsPerFrame(double seconds) { secondsPerFrame = seconds; }
    void setSelection(const FrameRange& frames) { selection = frames; }
    void setLoopSelection(bool on) { loopSelection = on; }
    void setUseHoverCursor(bool on) { useHoverCursor = on; }
    void setSpectrumRequest(int32_t request) { spectrumRequest = request; }
    void setPitchWindowFrames(int32_t frames) { pitchWindowFrames = frames; }

    // ---- range requests
    // Stores the clamped request; true (and level 2) when it differs from
    // the visible columns.
    bool requestColumnRange(const FrameRange& columns);
    void setRequestedFrameRange(const FrameRange& frames);
    void setFrameRange(const FrameRange& frames);
    // Nothing while the width is 0 or the range is empty; else the display
    // mode refits hop and columns to the new time span.
    void setVisibleTimeRange(const FrameRange& frames);
    void setVisibleTimeFromFrames(const FrameRange& frames);
    void setCommittedTimeRange(const FrameRange& frames);
    // Shows frames with the hop the display mode chooses; returns the first
    // visible frame.
    int32_t zoomToFrameRange(const FrameRange& frames);
    void zoomAroundFrame(int32_t centre, int32_t halfSpan);
    void centreOnFrame(int32_t frame);
    void zoomInAt(int32_t frame);
    // Nothing once the visible span is longer than the sound.
    void zoomOutAt(int32_t frame);
    // Positive steps scroll towards the end, one step a tenth of the view
    // (at least one column); committed at once.
    void scrollBy(double steps);
    void refitToVisibleTime();
    void resetToFileStart();
    void commitRequestedRange();
    bool hasPendingRangeChange() const { return visibleColumns != requestedColumns; }

    // ---- cursor and follow
    void setCursorFrame(int32_t f);
    void setCursorPixel(int32_t p);
    void setReticuleFrame(int32_t f);
    void syncReticule(int32_t f);
    void syncReticuleOnUpdate(int32_t f);
    // Follows a recording that overwrites frames inside the sound; returns
    // the position followed (the analysis end of the recorded part + 1).
    int32_t followSource(const RecordingProgress& progress);
    // Keeps the play or record position in view: by pages, or by scrolling
    // that catches up until the position sits in the middle.
    void followPlaybackPosition(int32_t frame);

    // ---- queries
    int32_t pixelToFrame(double x) const;
    int32_t getAnalysisEndFrame() const;
    void getPageRangeAt(int32_t frame, FrameRange& page, FrameRange& nextPage) const;
    int32_t snapFrameToHop(int32_t f) const;
    int32_t getVisibleFrameSpan() const;
    // The span (returned and in span) and hop the display mode shows for
    // frameSpan frames.
    int32_t chooseHopForSpan(int32_t frameSpan, int32_t& span, int32_t& hop) const;
    double getSecondsPerFrame() const { return secondsPerFrame; }
    double getVisibleStartTime() const { return visibleTimeStart; }
    double getVisibleEndTime() const { return visibleTimeEnd; }
    // The visible columns in frames.
    FrameRange getVisibleFrames() const;
    // The visible time in frames (round(seconds / secondsPerFrame)).
    FrameRange getVisibleTimeFrames() const;
    // hopSize, at least 1.
    int32_t hop() const { return hopSize > 0 ? hopSize : 1; }

    // ---- pending state
    // Lowers the update level to n when n is lower.
    void invalidate(int32_t n);
    void clearPendingChanges();

    // Clamps a column request: a negative start keeps the length and starts
    // at 0; a start beyond the sound starts at its last column; the end is
    // never cut.
    FrameRange clampColumns(const FrameRange& columns) const;
    // Visible time from frames (swapped when reversed), then the display
    // mode is told.
    void visibleTimeFromFrames(const FrameRange& frames);

    // ---- fields (written by the GUI thread)
    int32_t width = 0;             // pixel columns, never negative
    int32_t columnCount = 500;     // analysis columns shown
    int32_t windowSize = 512;      // analysis window, frames
    int32_t hopSize = 512;         // frames per column
    int32_t binCount = 0;          // half the transform size
    const AnalyzerDisplayMode* displayMode;
    FrameRange fileColumns;        // {0, analysis end frame / hop}
    FrameRange pendingFileColumns; // file columns of a followed recording
    FrameRange visibleColumns;     // committed
    int32_t committedHop = 0;
    int32_t totalFrames = 0;
    float columnFraction = 0.0f;   // followed position's fraction of a column
    double visibleTimeStart = 0.0; // seconds, start <= end
    double visibleTimeEnd = 0.0;
    double secondsPerFrame = 0.0;
    FrameRange requestedColumns;
    double committedTimeStart = 0.0; // the span last handed to the spectrogram
    double committedTimeEnd = 0.0;
    int32_t cursorPixel = -1;      // -1 = none
    int32_t cursorFrame = -1;      // -1 = none
    bool useHoverCursor = true;
    bool settingsChanged = true;
    int32_t updateLevel = 0;
    bool columnsInvalid = true;
    int32_t spectrumRequest = 1;
    const ReticuleSyncState* reticuleState;
    bool scrollContinuously = true;
    bool continuousByOption = true;
    // 0 not centred; 1 the position is held in the middle column; 2 the
    // range has just jumped to the cursor.
    int32_t centredState = 0;
    // The frequency view's mouse mode: 1 normal, 4 while a selection is
    // dragged. GUI state, copied with the rest.
    int32_t dragMode = 1;
    int32_t lastFollowFrame = 0;
    FrameRange selection;
    bool loopSelection = true;
    const RecordingProgress* followedSource = nullptr;
    LinearMapping frameToPixel;    // frames of the visible columns onto 0..width
    double intensityTop = 0.0;     // dB
    double intensityRange = 0.0;   // dB
    float ltasSeconds = 0.0f;
    int32_t ltasColumns = 1;
    int32_t pitchWindowFrames = 0; // 0 until the session set up its pitch filters

private:
    void centreRequestOn(int32_t frame, int32_t column, int32_t half, int32_t length);
    void updateFileColumns();
};

namespace ReticuleSyncStates {

// The range follows the cursor and the play/record position.
class SynchronizeReticule : public FreqViewModelInput::ReticuleSyncState
{
public:
    static const SynchronizeReticule& instance();

    bool followsOnModeChange(const FreqViewModelInput& model, int32_t frame) const override;
    void onPositionMoved(FreqViewModelInput& model, int32_t frame) const override;
    void onViewUpdate(FreqViewModelInput& model, int32_t frame) const override;
    bool isSynchronized() const override { return true; }

protected:
    SynchronizeReticule() = default;
    ~SynchronizeReticule() = default;
};

// The range stays where the user put it; a mode change follows the position
// only while it is visible.
class FreqViewRangeFrozen : public FreqViewModelInput::ReticuleSyncState
{
public:
    static const FreqViewRangeFrozen& instance();

    bool followsOnModeChange(const FreqViewModelInput& model, int32_t frame) const override;
    void onPositionMoved(FreqViewModelInput& model, int32_t frame) const override;
    void onViewUpdate(FreqViewModelInput& model, int32_t frame) const override;
    bool isSynchronized() const override { return false; }

protected:
    FreqViewRangeFrozen() = default;
    ~FreqViewRangeFrozen() = default;
};

} // namespace ReticuleSyncStates
