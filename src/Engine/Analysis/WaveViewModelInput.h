#pragma once
#include "Settings/LinearMapping.h"
#include "Util/FrameRange.h"
#include <array>
#include <cstdint>
#include <memory>

class FreqViewModelInput;
struct RecordingProgress;
namespace TimeRulerMarkers {
class FreqViewMarker;
}

// The pixel widths of the two scale margins a wave view reserves when its
// input asks for them; one pair for the whole process, set by the view
// layout. GUI thread only.
std::array<int32_t, 2>& scaleMarginWidths();

// The time-range record of a wave view: which frames are visible, on how
// many pixels, and what changed since the views last drew it.
class WaveViewModelInputBase
{
public:
    // Pending update levels; a lower number means more work.
    enum UpdateLevel : int32_t { Full = 0, Settings = 1, Range = 2, Partial = 3, Nothing = 4 };

    WaveViewModelInputBase() = default;
    virtual ~WaveViewModelInputBase() = default;

    // The frame under pixel x, never below 0.
    int32_t pixelToFrame(double x) const;
    void setPixelWidth(int32_t n);
    // The width left for the curve: at most the pixel width, less both scale
    // margins when margins is set. Unchanged values change nothing.
    void setUsableWidth(int32_t width, bool margins, bool roundUp);
    // False when the range is the one already shown.
    bool setVisibleFrames(const FrameRange& range);
    // Lowers the pending level to n; never raises it.
    void invalidate(int32_t n);
    void invalidateSettings() { invalidate(Settings); }
    void settle() { updateLevel = Nothing; }
    // target shows what source shows, on usableWidth pixels, nothing pending.
    static void copyRangeAndSettle(WaveViewModelInputBase& target, const WaveViewModelInputBase& source,
                                   int32_t usableWidth);

    FrameRange visibleFrames;
    int32_t pixelWidth = 0;
    int32_t usableWidth = 0;
    uint8_t hasScaleMargins = 0;
    uint8_t roundFramesPerColumn = 1;   // frames per column rounded up to whole numbers
    uint8_t showsSpectrogram = 1;       // handed to the waveform output
    int32_t updateLevel = Full;
    LinearMapping frameMapping;         // copied from the output after an update
};

// The time-range model of one waveform pane of a session window: the visible
// range with cursor, selection and sample rate, tied to the other waveform
// pane's input and to the frequency views' time-range model so that all of
// them move together. Neither of those two is owned; freqModel must not be
// null, linked may be until setLinked.
class WaveViewModelInput : public WaveViewModelInputBase
{
public:
    WaveViewModelInput(FreqViewModelInput* freqModel, WaveViewModelInput* linked);
    ~WaveViewModelInput() override;
    WaveViewModelInput(const WaveViewModelInput&) = delete;
    WaveViewModelInput& operator=(const WaveViewModelInput&) = delete;

    // The session view makes its two inputs before it can link them.
    void setLinked(WaveViewModelInput* other) { linked = other; }
    WaveViewModelInput* getLinked() const { return linked; }
    FreqViewModelInput* getFreqModel() const { return freqModel; }
    // The time ruler's marker of the frequency views' visible range.
    TimeRulerMarkers::FreqViewMarker* getFreqViewMarker() const { return marker.get(); }

    int32_t getCursorFrame() const { return cursorFrame; }
    const FrameRange& getSelection() const { return selection; }

    void setSampleRate(double rate);
    void setCursorFrame(int32_t frame);
    // scrollType: 0 keep the frequency view; -2 / -1 show the selection's
    // start margin frames inside its left / right edge; 1 / 2 the same for
    // the selection's end.
    void setSelection(const FrameRange& range, int32_t scrollType, int32_t margin);
    void setVisibleRangeClamped(const FrameRange& range);
    // Keeps the frequency views' requested range in sight; true when the
    // visible range moved or a bigger update is pending.
    bool followFreqViewRange();
    // After the sound grew (recording tick, session): extends the visible
    // range when the end came into reach, moves the cursor to the end when
    // asked.
    void growToFileLength(int32_t frames, bool moveCursor);
    // Recording into a second destination: follows its progress; the frame
    // the cursor moved to.
    int32_t followSource(const RecordingProgress& source);
    void setDisplayMode(int32_t type);
    // Copies what source shows for drawing; the committed cursor.
    int32_t commitFrom(const WaveViewModelInput& source, int32_t usableWidth, bool withSelection);
    void freezeFreqViewRange();
    void synchronizeFreqViewReticule();
    // False for an empty selection; else zooms the frequency views to it and
    // freezes them there, true when they have something to redraw.
    bool zoomFreqViewToSelection();

    FrameRange committedSelection;
    FrameRange selection;
    double secondsPerFrame = 0.1;
    int32_t cursorFrame = -1;
    int32_t committedCursor = -1;
    const RecordingProgress* followedSource = nullptr;
    int32_t fixedVisibleSeconds = 0;
    // Set by the time ruler while its box of the frequency views' range is
    // being dragged or resized.
    uint8_t dragging = 0;

private:
    // round(fixedVisibleSeconds / secondsPerFrame), limited to the frame axis.
    int32_t fixedVisibleFrames() const;
    void moveCursorTo(int32_t frame);

    FreqViewModelInput* freqModel;
    WaveViewModelInput* linked;
    std::unique_ptr<TimeRulerMarkers::FreqViewMarker> marker;
};
