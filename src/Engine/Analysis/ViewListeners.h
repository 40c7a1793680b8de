#pragma once
#include "Util/FrameRange.h"
#include <QMetaType>
#include <cstdint>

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

// A spectrogram view as a list entry of the manager.
class RangedViewBase
{
public:
    virtual ~RangedViewBase() = default;
    // The sound grew (recording, append).
    virtual void onSoundGrew() = 0;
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
