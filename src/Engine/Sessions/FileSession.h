#pragma once
#include "Util/FrameRange.h"
#include <QRect>
#include <QString>
#include <cstdint>

class MainView;

// The time range of a session's frequency views, as far as the settings use
// it: what is visible and the zoom to a frame range.
class FreqViewModelInput
{
public:
    virtual ~FreqViewModelInput() = default;

    virtual double getSecondsPerFrame() const = 0;
    // Start and end of the visible range in seconds.
    virtual double getVisibleStartTime() const = 0;
    virtual double getVisibleEndTime() const = 0;
    // The width (in frames) and hop of the range the analyzer display mode
    // would show for the wanted number of frames.
    virtual void chooseRange(int32_t numFrames, int32_t& width, int32_t& hop) const = 0;
    // Shows the frame range with the hop and width the display mode chooses
    // for it; returns the first visible frame.
    virtual int32_t zoomToFrameRange(const FrameRange& range) = 0;
};

// The time range of a session window's wave view, as far as the settings use
// it.
class WaveViewModelInput
{
public:
    virtual ~WaveViewModelInput() = default;

    virtual int32_t getCursorFrame() const = 0;
};

// The handle of one open file with its document window.
class FileSession
{
public:
    virtual ~FileSession() = default;

    virtual int32_t getId() const = 0;
    // The path of the session's sound file.
    virtual QString getFilePath() const = 0;
    // The session's document view, or null when none is attached.
    virtual MainView* getMainView() const = 0;
    virtual FreqViewModelInput* getFreqViewModelInput() const = 0;
    virtual WaveViewModelInput* getWaveViewModelInput() const = 0;
    // Places the document view in rect and shows it only when isCurrent is
    // true. showScale: whether the view shows its frequency-axis parts (false
    // for a pane that shares the scale of another). position: 0 when the
    // panes are not tiled or lie side by side, 1 for the top pane and 2 for a
    // lower pane of stacked tiling.
    virtual void setWindowPlacement(const QRect& rect, bool isCurrent, bool showScale, int32_t position) = 0;
};
