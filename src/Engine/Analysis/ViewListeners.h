#pragma once
#include "Settings/LinearMapping.h"
#include "Util/FrameRange.h"
#include <QMetaType>
#include <QPoint>
#include <cstdint>

class FileSession;
class FreqViewModelInput;
class WaveViewModelInput;

// A stretch of the sound in seconds, start <= end.
struct TimeRange
{
    double start = 0.0;
    double end = 0.0;

    TimeRange() = default;
    constexpr TimeRange(double s, double e) : start(s), end(e) {}
    bool operator==(const TimeRange& o) const { return start == o.start && end == o.end; }
    bool operator!=(const TimeRange& o) const { return !(*this == o); }
};
Q_DECLARE_METATYPE(TimeRange)

// The interfaces the analysis views implement to hear from a session window's
// TimeRulerEventManager. Views register in their constructors and unregister
// in their destructors; the manager keeps plain pointers and owns none.
//
// Unless said otherwise the calls come on the GUI thread. The three "thread"
// notifications come on an update thread: the view must only hand them on
// through a queued signal.

// The mix-in of every view and axis window that follows a session window's
// time range: it holds the session and answers what the time axes and the
// selection tools ask of the view they serve. The spectrogram views are also
// entries of the manager's ranged-view list (onSoundGrew).
//
// The defaults read the session's wave-view input (the selection) and
// frequency-view input (the time mapping), which the constructor takes from
// the session. GUI thread only.
class RangedViewBase
{
public:
    // The session is not owned and outlives the view; null only in tests
    // that ask nothing of it. Defined with the session, a layer above.
    explicit RangedViewBase(FileSession* session);
    virtual ~RangedViewBase();

    // The point (in the view) lies less than the scaled 4-pixel pick
    // distance from the pixel of the start or the end of the session's
    // selection (the edge pixel truncated). False without a session.
    virtual bool isNearSelectionEdge(const QPoint& point) const;
    // Starts a selection drag at a point of the view. mode: 0 a new
    // selection at the point, 1 from the time cursor to the point, 2 moves
    // the selection edge at the point.
    virtual void beginSelectionDrag(const QPoint& point, int32_t mode) = 0;
    // Time runs along x (default) or along y.
    virtual bool isTimeHorizontal() const { return true; }
    // Frames to pixels of the view's time axis; by default the frequency
    // views' time-range mapping (FreqViewModelInput::frameToPixel), the
    // identity without a session.
    virtual LinearMapping getTimeMapping() const;
    // The sound grew (recording, append); nothing by default.
    virtual void onSoundGrew() {}

    FileSession* getSession() const { return session; }

    // The test behind isNearSelectionEdge: coordinate lies less than
    // tolerance pixels from trunc(mapping.map(frame)) of either edge.
    static bool isNearFrameEdge(int32_t coordinate, const FrameRange& selection, const LinearMapping& mapping,
                                int32_t tolerance);

protected:
    FileSession* session;

private:
    const WaveViewModelInput* selectionModel = nullptr;
    const FreqViewModelInput* timeModel = nullptr;
};

// A view that draws the playback position (the spectrogram view). Called on
// the GUI thread by the per-tick step when the play position moved.
class PlaybackCursorListener
{
public:
    virtual ~PlaybackCursorListener() = default;
    virtual void onPlaybackCursorMoved() = 0;
};

// The frequency-view time scale and the analysis-view adapters.
class FreqViewRangeListener
{
public:
    virtual ~FreqViewRangeListener() = default;
    // A spectrogram view took new columns showing frames (time in seconds).
    virtual void onRangeShown(const FrameRange& frames, const TimeRange& seconds) = 0;
    // The time range of the frequency views was changed by a request.
    virtual void onRangeChanged() = 0;
    // Only the frequency-view cursor moved.
    virtual void onCursorMoved(int32_t cursorPixel, int32_t cursorFrame) = 0;
    // A spectrum average is ready to be shown again.
    virtual void onRangeRefresh() = 0;
};

// The spectrogram view. Called on the spectrogram update thread.
class FreqViewRangeThreadListener
{
public:
    virtual ~FreqViewRangeThreadListener() = default;
    // A batch of columns over frames is ready in the spectrogram's buffer.
    virtual void onColumnsReady(const FrameRange& frames) = 0;
};

// The spectrum view. Called on the spectrum update thread; the painter takes
// the result with SpectrumModel::takeFront on the GUI thread.
class SpectrumUpdateListener
{
public:
    virtual ~SpectrumUpdateListener() = default;
    virtual void onSpectrumUpdated() = 0;
};

// The EGG history view. Called on the EGG history update thread.
class EggHistoryListener
{
public:
    virtual ~EggHistoryListener() = default;
    virtual void onEggHistoryUpdated(const FrameRange& frames) = 0;
};

// The waveform views and their time scale.
class WaveViewRangeListener
{
public:
    virtual ~WaveViewRangeListener() = default;
    // The time ruler's waveform was recomputed; it shows seconds.
    virtual void onTimeRangeShown(const TimeRange& seconds) = 0;
    // Only the selection or the followed source changed.
    virtual void onWaveRangeChanged() = 0;
    // The frequency-view cursor moved to seconds.
    virtual void onCursorTime(double seconds) = 0;
};

// The time ruler, the EGG and audio status bars and the time-ruler time scale.
class TimeRulerListener
{
public:
    virtual ~TimeRulerListener() = default;
    // The main waveform changed so much that everything is redrawn.
    virtual void onFullUpdate() = 0;
    // Only some columns or the cursor of the main waveform changed.
    virtual void onPartialUpdate() = 0;
    // Only the frequency-view cursor moved.
    virtual void onCursorMoved(int32_t cursorPixel, int32_t cursorFrame) = 0;
};
