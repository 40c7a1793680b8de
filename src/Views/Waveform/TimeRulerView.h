#pragma once
#include "Analysis/LinLogConverter.h"
#include "Analysis/ViewListeners.h"
#include "Engine/EngineListeners.h"
#include "Tones/SliderRulerPainter.h"
#include "Util/FrameRange.h"
#include "Waveform/WaveViewBase.h"
#include <QFont>

class AppEngine;
class QPainter;
class TimeRulerEventManager;
class TimeRulerMarker;

// How the time ruler draws the bars of the temporal sliders on its painter:
// the first colour setting outlines the rectangles, the second fills them;
// frequencies rise from the bottom of the band below the top margin, on the
// axis given (its pixel extent that band's height).
class TimeRulerSliderPainter : public SliderRulerPainter
{
public:
    // painter and axis are not owned and must outlive the object.
    TimeRulerSliderPainter(QPainter& painter, const LinLogConverter& axis, int topMargin, int bandHeight);
    void setColours(const Colour& first, const Colour& second) override;
    void fillRect(double x1, double y1, double x2, double y2) override;
    double frequencyToPixel(double frequency) const override;

private:
    QPainter& painter;
    const LinLogConverter& axis;
    int topMargin;
    int bandHeight;
};

// The overview strip of a session: the waveform of the whole file (the
// session's main wave-view models) with a box around the time range the
// frequency views show. Dragging the box scrolls the analysis, dragging its
// edges zooms it; selections, cursor placement, the wheel and scrolling work
// as in the waveform view. A strip for file markers can be kept free at the
// top (updateTopMargin).
//
// The box is the session's frequency-view marker: its range is the
// frequency views' visible frames, and setting it zooms them there.
//
// GUI thread only.
class TimeRulerView : public WaveViewBase, public TimeRulerListener, public FileMarkerListener
{
    Q_OBJECT

public:
    enum ToolIndex : unsigned {
        WaitIndex = 0,
        MoveIndex = 1,
        ResizeLeftIndex = 2,
        ResizeRightIndex = 3,
        ResizeCenterIndex = 4,
        EnterDragSelectIndex = 5,
        DragSelectIndex = 6,
        ModifyDragSelectIndex = 7,
        MoveCursorIndex = 8
    };
    // What a point hits of the box: nothing, its middle band, its left or
    // right edge, or its centre zoom (never answered by hitTest).
    enum BoxHit : int { NoHit = 0, Inside = 1, LeftEdge = 2, RightEdge = 3, CentreZoom = 4 };

    TimeRulerView(FileSession* session, MultiOpenGLWindow* parent, int id);
    ~TimeRulerView() override;

    void updateGeometry() override;
    void syncAmplitudeRulers() override {}
    void prepareFrame() override;
    // The marker strip's height when markers show on the time line, the file
    // had several markers at the last update and some marker type is shown;
    // true when it changed.
    bool updateTopMargin() override;
    bool showsSelection() const override { return true; }
    // The bars of the temporal sliders over the drawn frame.
    bool wantsOverlayPass() const override { return true; }
    // In temporal slider mode the slider set draws a bar per slider through
    // a TimeRulerSliderPainter, on the times of the columns drawn and the
    // session's primary frequency axis over the waveform's band.
    void paintOverlay(QPainter* painter) override;
    void onCustomUIChanged() override;
    void beginSelectionDrag(const QPoint& point, int32_t mode) override;

    BoxHit hitTest(QPoint point) const;
    // The mouse cursor for the point (box parts, selection edges).
    void updateCursorShape(QPoint point);
    // Whether the analyser has a time axis (not the spectrum alone).
    bool hasTimeAxis() const;

    // ---- listeners
    void onFullUpdate() override;
    void onPartialUpdate() override;
    void onCursorMoved(int32_t cursorPixel, int32_t cursorFrame) override;
    void onMarkersChanged() override;
    void onMarkerEdited(const FileMarker&) override;
    void onCurrentMarkerChanged(int64_t, bool) override;

    TimeRulerMarker* getBox() const;
    WaveViewModelInput* getMainInput() const { return input; }
    TimeRulerEventManager* getEventManager() const { return eventManager; }
    TimeRulerMarker* dragTarget = nullptr;
    int getHitTolerance() const { return hitTolerance; }
    int getMinimumBoxWidth() const { return minimumBoxWidth; }
    int getMarkerFontHeight() const { return markerFontHeight; }

private:
    // The frames of the columns on show, in seconds, and the columns filled.
    void readVisibleTimes();
    // Markers changed: the overview is recomputed from the main waveform as
    // it stands, its columns kept.
    void recomputeOverview();

    QFont markerFont;
    int markerFontHeight = 13;
    int boxWidthPixels = 0;
    int cursorOffset = 0;
    FrameRange lastBoxRange;
    TimeRulerEventManager* eventManager;
    bool markersShown = true;
    int hitTolerance;
    int minimumBoxWidth;
    int minimumBoxHalfWidth;
    AppEngine* markerEngine;
};
