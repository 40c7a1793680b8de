#pragma once
#include "Analysis/LinLogConverter.h"
#include "Analysis/ViewListeners.h"
#include "Input/GuiController.h"
#include "Options/QuillonOptions.h"
#include "Settings/LinearMapping.h"
#include "Ui/MainAppWindow.h"
#include "Ui/StatusbarSource.h"
#include "Waveform/WaveViewRenderer.h"
#include "Window/OpenGLChildWindow.h"
#include <QBasicTimer>
#include <QPoint>
#include <utility>

class WaveViewModelInput;
class WaveViewModelOutput;

// The common base of the two waveform child views of a session: the
// waveform under the analysis views (WaveView) and the time ruler over the
// whole file (TimeRulerView). It draws an output model (one entry per pixel
// column, or the raw samples when zoomed in closely) in linear or decibel
// amplitude and in a symmetric or skyline layout, with the selection, the
// cursor and the hover crosshair on top, and offers the mouse tools of its
// subclasses what they need: the hover readout, cursor placement, the wheel
// zoom and the 25 ms auto-scroll timer of selection drags.
//
// Models: the session's main wave-view input gives the cursor and the
// selection, input the frame <-> pixel mapping, output the columns drawn.
// None is owned; the session outlives the view.
//
// GUI thread only; GL objects are made at the first paint.
class WaveViewBase : public OpenGLChildWindow,
                     public CustomUIListener,
                     public Options::AmplitudeChangeListener,
                     public StatusbarSource,
                     public RangedViewBase
{
    Q_OBJECT

public:
    // The view's colour-table entries.
    struct ColorIndexes
    {
        int rms;
        int minMax;
        int centerLine;
        int line;
        int background;
    };

    WaveViewBase(FileSession* session, WaveViewModelInput* input, WaveViewModelOutput* output,
                 const ColorIndexes& colors, MultiOpenGLWindow* parent, int id);
    ~WaveViewBase() override;

    // ---- the child window
    bool isGLWindow() const override { return true; }
    bool getBackgroundColor(uint32_t& rgba) override;
    bool hasTexture() const override { return false; }
    bool wantsOverlayPass() const override { return false; }
    bool renderBitmap() override { return false; }
    int getFrequencyAxisIndex() const override { return -1; }
    void paintGL() override;
    void resized(int width, int height) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    // Frames onto the pixels of the view's own input.
    LinearMapping getTimeMapping() const override;

    // ---- what the subclasses refine
    // Sizes, the input's pixel width, the converter's extent and the
    // amplitude mapping.
    virtual void updateGeometry();
    // The session's amplitude rulers in the waveform's unit.
    virtual void syncAmplitudeRulers() = 0;
    // Cursor and selection pixels of this frame.
    virtual void prepareFrame();
    // A top margin kept free (the time ruler's marker strip); true when it
    // changed.
    virtual bool updateTopMargin() { return false; }
    virtual bool showsAmplitudeScale() const { return true; }
    virtual bool showsSelection() const = 0;

    // ---- listeners
    void onCustomUIChanged() override;
    void onAmplitudeChanged() override;
    StatusbarInfo& getStatusbarInfo() override;
    void fillStatusbar(StatusbarInfo& out) override;

    // ---- what the mouse tools call
    // The hover at the point, the status bar told while the frequency
    // views show a hover cursor, and a repaint.
    void trackMouse(QPoint point, bool showHover);
    // The hover line at x (and row y, or the loudest of the ten nearest
    // columns with snap and peak snapping); answers the x used.
    int computeHover(int x, bool show, int y, bool snap);
    // The frequency views' hover cursor at the frame under x (-1: none).
    void setHoverCursor(int x);
    // A click placed the time cursor at the frame under x.
    void placeTimeCursor(int modifiers, int x, bool animate);
    // Ctrl zooms the wave-view range; true when x lies right of the inset
    // and inside the view.
    bool onWheel(int modifiers, int angleDeltaY, QPoint point);
    void startAutoScrollTimer();
    void stopAutoScrollTimer();
    bool isAutoScrollTimerActive() const { return autoScrollTimer.isActive(); }

    // The frame under a pixel of the view's input mapping, unrounded.
    double frameAtPixel(double x) const;
    double framesPerPixel() const;
    // The time cursor frame of the active session (this one's without).
    int32_t activeCursorFrame() const;
    GuiControllerQt& getController() { return controller; }
    WaveViewModelInput* getInput() const { return input; }
    WaveViewModelOutput* getOutput() const { return output; }
    const Options::QuillonOptions& options() const;

    // ---- state, for the subclasses and tests
    int getWidth() const { return width; }
    int getHeight() const { return height; }
    int getLeftInset() const { return leftInset; }
    int getTopMargin() const { return topMargin; }
    int getHoverX() const { return hoverX; }
    int getHoverY() const { return hoverY; }
    double getHoverTime() const { return hoverTime; }
    double getHoverAmplitude() const { return hoverAmplitude; }
    bool isPeakSnapping() const { return peakSnapping; }
    bool isSymmetric() const { return symmetricLayout; }
    bool usesDecibels() const { return decibelAmplitude; }
    const DbAmplitudeMapping& getDbMapping() const { return dbMapping; }
    float getAmplitudeFactor() const { return amplitudeFactor; }
    const LinLogConverter& getAmplitudeConverter() const { return amplitudeConverter; }
    std::pair<int, int> getSelectionPixels() const { return selectionPixels; }
    std::pair<int, int> getRangeBoxPixels() const { return rangeBoxPixels; }
    int getCursorPixel() const { return cursorPixel; }
    const WaveViewRenderer& getRenderer() const { return renderer; }
    // The frame drawn last (built by paintGL; tests build it without GL).
    WaveFrame buildFrame();

protected:
    // Between the view's rectangle and the columns: the 12-pixel inset the
    // output asks for (scaled), else 0.
    int insetForOutput() const;
    // A selection drag the axis beside the view starts at point: mode 0 a
    // new selection (enterIndex), 1 from the time cursor to the point, 2 the
    // edge at the point follows (both modifyIndex; mode 1 only from the
    // resting tool, index 0). The document view defers its events to the
    // view meanwhile.
    void startSelectionDrag(const QPoint& point, int32_t mode, int enterIndex, int modifyIndex);

    GuiControllerQt controller;
    int leftInset = 0;
    WaveViewRenderer renderer;
    bool drawRangeBox = false;
    ColorIndexes colorIndexes;
    bool symmetricLayout = false;
    bool decibelAmplitude = true;
    double dbFloor = -35.0;
    double dbRange = 30.0;
    float amplitudeFactor = 1.0f;
    DbAmplitudeMapping dbMapping;
    bool peakSnapping = true;
    LinearMapping timeMapping;
    LinLogConverter amplitudeConverter;
    int width = 0;
    int height = 0;
    int topMargin = 0;
    int bottomMargin = 0;
    int hoverX = -1;
    double hoverTime = -1.0;
    bool showHoverAmplitude = true;
    int hoverY = -1;
    double hoverAmplitude = 0.0;
    std::pair<int, int> selectionPixels{-1, -1};
    std::pair<int, int> rangeBoxPixels{-1, -1};
    int cursorPixel = -1;
    QBasicTimer autoScrollTimer;
    double visibleStartTime = 0.0;
    double visibleEndTime = 0.0;
    WaveViewModelInput* input;
    WaveViewModelOutput* output;

private:
    // The amplitude at a pixel row of the converter (bottom-up).
    double amplitudeAtRow(int y) const;
    Options::QuillonOptions* amplitudeOptions = nullptr;
};
