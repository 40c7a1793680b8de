#pragma once
#include "Engine/EngineListeners.h"
#include "Input/GuiController.h"
#include "MarkerStrips/FreqViewMarkerViewSizeCalculator.h"
#include "MarkerStrips/MarkerStripPainter.h"
#include "Settings/LinearMapping.h"
#include "Ui/MainAppWindow.h"
#include "Util/FrameRange.h"
#include "Window/OpenGLChildWindow.h"
#include <cstdint>

class AppEngine;
class FileMarker;
class FileSession;

// A marker strip: a thin bitmap child along a time axis that shows the
// session's file markers (range markers as labelled boxes, takes as bars on
// the baseline, points as small triangles) and lets the user pick one
// (making it current and bringing it into view), move it, or drag its
// edges. This strip lies above the frequency view, on its time axis;
// TimeRulerMarkerView is the time ruler's strip on the waveform's axis.
//
// Every repaint clears the four position lists and lets MarkerStripPainter
// fill them with where the markers landed; the strip's five mouse states
// (MarkerStrips/FreqViewMarkerViewStates.h, index by StateIndex) pick
// markers with FileMarkerData::hitTest on the same mapping.
//
// The strip's current marker is kept by id and looked up in the session's
// marker list whenever it is used: commands and listeners re-sort or
// rebuild that list, and a pointer into it would then name another marker.
//
// The strip listens to the engine's marker changes and paints itself
// again on each: its bitmap is kept between frames, so a marker added,
// edited or made current would otherwise show only after the next resize.
//
// The controller is made without timer offering and installed as the
// strip's event filter. GUI thread only.
class FreqViewMarkerView : public OpenGLBitmapChildWindow,
                           public CustomUIListener,
                           public FileMarkerListener,
                           public FreqViewMarkerViewSizeCalculator
{
    Q_OBJECT

public:
    enum StateIndex : unsigned {
        WaitStateIndex = 0,
        MoveStateIndex = 1,
        ResizeLeftStateIndex = 2,
        ResizeRightStateIndex = 3,
        ResizePointStateIndex = 4
    };

    FreqViewMarkerView(FileSession* session, MultiOpenGLWindow* parent, int id);
    ~FreqViewMarkerView() override;

    // ---- the bitmap child
    // False without drawing while drawn is set; else fills the image with
    // "ScaleBackground", draws the markers (labels only when showsLabels:
    // baseline = font height + top margin, else 0) and answers true.
    bool renderBitmap() override;
    // drawn = false.
    void resized(int width, int height) override;

    // ---- what the time-ruler strip replaces
    // Labels and shapes are drawn: always here.
    virtual bool showsLabels() const;
    // The strip's frames onto its pixels: the frequency views' mapping.
    virtual const LinearMapping& getTimeMapping() const;
    // The frequency views' visible columns in frames.
    virtual FrameRange getVisibleFrameRange() const;
    // A marker was moved: the frequency views' model redraws from level 4.
    virtual void invalidateModel();

    // ---- CustomUIListener: font and colours again at the next repaint.
    void onCustomUIChanged() override;

    // ---- FileMarkerListener: the markers are painted again.
    void onMarkersChanged() override;
    void onMarkerEdited(const FileMarker& marker) override;
    void onCurrentMarkerChanged(int64_t markerId, bool focusDescription) override;

    // ---- used by the mouse states and the tests
    // FileMarkerData::hitTest of the session's markers at x (moved to the
    // edge or point hit) on this strip's mapping and visible range.
    int32_t hitTestAt(int& x, FileMarker*& hit) const;
    // The current marker in the session's list; null when there is none or
    // it has gone.
    FileMarker* getCurrentMarker() const;
    int64_t getCurrentMarkerId() const { return currentMarkerId; }
    void setCurrentMarkerId(int64_t markerId) { currentMarkerId = markerId; }

    GuiControllerQt& getController() { return controller; }
    FileSession* getSession() const { return session; }
    const MarkerStripPainter::HitLists& getHitLists() const { return hitLists; }

    // The running engine; null without one.
    static AppEngine* engine();

protected:
    FileSession* session;

private:
    // The engine the strip listens to (null without one).
    AppEngine* markerEngine;
    GuiControllerQt controller;
    int64_t currentMarkerId = 0;
    MarkerStripPainter::HitLists hitLists;
};

// The time ruler's marker strip: on the waveform's time axis, with labels
// and shapes only while the options show markers on the time line; without
// them the positions are still recorded, so the markers can be picked.
class TimeRulerMarkerView : public FreqViewMarkerView
{
    Q_OBJECT

public:
    TimeRulerMarkerView(FileSession* session, MultiOpenGLWindow* parent, int id);

    // Bit 18 (MarkersOnTimeline) of the options' windowVisibility word.
    bool showsLabels() const override;
    // The wave view's frames onto its pixels.
    const LinearMapping& getTimeMapping() const override;
    // The wave view's visible frames.
    FrameRange getVisibleFrameRange() const override;
    // The wave view's model redraws from level 2.
    void invalidateModel() override;
};
