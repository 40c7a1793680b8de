#pragma once
#include "Analysis/ViewListeners.h"
#include "Engine/EngineListeners.h"
#include "Sessions/FileSessionViewData.h"
#include "Waveform/WaveViewBase.h"

class AppEngine;

// The waveform pane of a session: the signal of the range the analysis
// views show, from the session's linked wave-view models. It hears the
// session's wave-view range (new columns to draw) and the hover of the
// other views (a shared time and amplitude crosshair), keeps the session's
// amplitude rulers in the waveform's unit, and rests in a tool that starts
// or modifies time selections, selects from the time cursor with Alt,
// places the cursor on a click and zooms with the wheel (WaveViewStates).
//
// GUI thread only.
class WaveView : public WaveViewBase,
                 public WaveViewRangeListener,
                 public UICursorListener,
                 public FileMarkerListener
{
    Q_OBJECT

public:
    // Tool indexes of the view's controller.
    enum ToolIndex : unsigned {
        WaitIndex = 0,
        EnterDragSelectIndex = 1,
        DragSelectIndex = 2,
        ModifyDragSelectIndex = 3,
        MoveCursorIndex = 4
    };

    WaveView(FileSession* session, MultiOpenGLWindow* parent, int id);
    ~WaveView() override;

    void syncAmplitudeRulers() override;
    // Bit 4 of "windowVisibility".
    bool showsAmplitudeScale() const override;
    // False only while the analyser shows the spectrum alone (no time axis).
    bool showsSelection() const override;
    // Peak snapping follows: only the skyline decibel layout snaps.
    void onCustomUIChanged() override;

    // The session's other views lose this view's amplitude hover.
    void clearHoverReadout();
    // The amplitude hover goes to the session's other views and the status
    // bar.
    void publishHover();

    // Mode 0 a new selection, 1 from the time cursor to the point, 2 the
    // edge at the point follows.
    void beginSelectionDrag(const QPoint& point, int32_t mode) override;

    // ---- listeners
    void onTimeRangeShown(const TimeRange& seconds) override;
    void onWaveRangeChanged() override { update(); }
    void onCursorTime(double seconds) override;
    void onCursorChanged(int32_t what, double frequency, int32_t pixel, double value) override;
    void onMarkersChanged() override {}
    void onMarkerEdited(const FileMarker&) override {}
    void onCurrentMarkerChanged(int64_t, bool) override {}

private:
    AppEngine* markerEngine;
};
