#pragma once
#include "Analysis/ViewListeners.h"
#include "Axes/TimeScaleBase.h"

// The time axis under the spectrogram: its range follows what the
// spectrogram view shows (its range listener), its x coordinates are the
// served view's shifted by axisStart (the view's left inset).
//
// GUI thread only.
class FreqViewTimeScale : public TimeScaleBase, public FreqViewRangeListener
{
public:
    // view: the spectrogram view the axis serves (not owned).
    FreqViewTimeScale(FileSession* session, RangedViewBase* view, MultiOpenGLWindow* parent, int id);
    ~FreqViewTimeScale() override;

    bool isViewOffsetByInset() const override { return true; }

    // The spectrogram shows new columns: the axis takes their seconds, the
    // length of the visible columns, the selection and the frequency views'
    // cursor as its pointer line. Ignored while the axis itself is dragged.
    void onRangeShown(const FrameRange& frames, const TimeRange& seconds) override;
    void onRangeChanged() override {}
    void onCursorMoved(int32_t, int32_t) override {}
    void onRangeRefresh() override {}
};
