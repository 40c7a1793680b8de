#pragma once
#include "Markers/FileMarker.h"
#include <cstdint>

class FreqViewModelInput;

namespace TimeRulerMarkers {

// The time span the spectrogram shows, offered to the time ruler's marker
// strip as one more marker: drawing it shows where the frequency views are,
// dragging or resizing it scrolls and zooms them. It keeps no range of its
// own; every operation reads or changes the frequency views' time-range
// model, which must outlive it. GUI thread only.
class FreqViewMarker : public TimeRulerMarker
{
public:
    explicit FreqViewMarker(FreqViewModelInput* model);
    ~FreqViewMarker() override = default;
    FreqViewMarker(const FreqViewMarker&) = delete;
    FreqViewMarker& operator=(const FreqViewMarker&) = delete;

    // With zoom: the range, start and end put in order, is shown with the
    // hop the display mode picks for it; the first visible frame is
    // returned. Without zoom: the model is asked for the range as it stands
    // (same hop) and the given start frame is returned.
    int setRange(FrameRange range, bool zoom) override;
    // The frequency views redraw their visible range.
    void requestUpdate() override;
    // The visible columns in frames.
    FrameRange getRange() const override;
    // The requested (not yet shown) columns in frames.
    FrameRange getSecondaryRange() const override;
    // Shows 2 x halfSpan frames around frame.
    void centerOn(int32_t frame, int32_t halfSpan) override;

    FreqViewModelInput* getModel() const { return model; }

private:
    FrameRange columnsToFrames(const FrameRange& columns) const;

    FreqViewModelInput* model;
};

} // namespace TimeRulerMarkers
