#pragma once
#include "Analysis/LinLogConverter.h"
#include "Analysis/Line.h"
#include "Axes/ScaleWindow.h"
#include "Engine/EngineListeners.h"
#include <QFont>

// A frequency axis of the frequency views, linear or logarithmic, one per
// frequency axis of the session (0 primary, 1 secondary). It shows the
// session's converter of its axis and the session's frequency rulers: a
// vertical axis labels each ruler with its number, a press on a ruler grabs
// it (state 3), a press elsewhere drags the range.
//
// Dragging, the wheel and auto-scrolling change a copy of the converter and
// hand it to AppEngine::setFrequencyRange, which gives the settings to the
// engine and every session; the session's converter is never written here.
// A vertical axis counts its coordinates bottom-up within the converter's
// pixel interval (pixelTo - y + pixelFrom).
//
// GUI thread only.
class FreqViewFrequencyScale : public ScaleWindow, public AppEngineListener
{
public:
    // The main window's "Frequency Scale Ruler Context" menu.
    static constexpr int rulerMenu = 5;

    FreqViewFrequencyScale(FileSession* session, int axisIndex, MultiOpenGLWindow* parent, int id);
    ~FreqViewFrequencyScale() override;

    // The session window draws the note guide lines over this axis too.
    int getFrequencyAxisIndex() const override { return axisIndex; }
    int getAxisIndex() const override { return axisIndex; }
    bool isDraggable() const override { return true; }
    // Hz under the coordinate of point.
    void updateValueAtPointer(QPoint point) override;
    // Layout: the range from the converter's pixel ends, the vertical axis
    // ending at extent, logarithmic as the converter is.
    void setAxisExtent(int extent) override;
    // The converter as the drag starts.
    void beginDrag() override;
    // Moves the range from the drag's start so that the frequency grabbed
    // stays under the pointer; startValue is the press coordinate.
    void dragTo(int modifiers, double startValue, int pos) override;
    void autoScroll(int step) override;
    // Zooms about the pointer by 1.1 a notch away from the user.
    void zoomByWheel(int modifiers, int delta, int pos) override;
    // The press coordinate (x, or y on a vertical axis).
    double getDragStartValue() override;
    int getContextMenuId() const override { return rulerMenu; }
    void broadcastPointerLeft() override;
    void broadcastPointerValue() override;
    // The frame's axis, then the ruler labels of a vertical axis.
    void paint(QPainter& painter) override;
    // Frequency (whole Hz) and note of the value under the pointer.
    void fillStatusbar(StatusbarInfo& out) override;
    // Bit 1 hides the pointer line, bit 4 puts it at the frequency.
    void onCursorChanged(int32_t what, double frequency, int32_t pixel, double value) override;
    // Sets the rulers' context line and the engine's context-menu frequency
    // from the point, then pops up the ruler menu.
    void contextMenuEvent(QContextMenuEvent* event) override;
    void onCustomUIChanged() override;

    // ---- AppEngineListener: the rulers changed.
    void onChangeRulers(bool) override;

    // After the converter changed: the range from its pixel ends.
    void updateRange();

    const LinLogConverter* getConverter() const { return converter; }
    const LinLogConverter& getDragConverter() const { return dragConverter; }
    float getFrequencyAtPointer() const { return frequencyAtPointer; }
    void setFrequencyAtPointer(float hz) { frequencyAtPointer = hz; }

private:
    // The converter's position of a coordinate along the axis (mirrored
    // on a vertical converter).
    double positionOf(int coordinate) const;
    // The window coordinate of a frequency.
    int coordinateOfFrequency(double hz) const;
    // The range from the converter's pixel ends.
    void takeConverterRange();
    void refreshRulerFont();
    void paintRulerLabels(QPainter& painter);

    LinLogConverter* converter;
    LinLogConverter dragConverter;
    int axisIndex;
    float frequencyAtPointer = 0.0f;
    int rulerLabelX = 0;
    QFont rulerFont;
    RulerLabelCache rulerLabels;
};
