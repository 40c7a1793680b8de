#pragma once
#include "Analysis/LinLogConverter.h"
#include "Axes/ScaleWindow.h"
#include "Options/QuillonOptions.h"

// The amplitude axis of the waveform: linear (0..maxAmplitude, or
// -maxAmplitude..maxAmplitude in the symmetric layout) or in decibels
// (dbFloor..dbFloor + dbRange; the symmetric layout draws it on the upper
// half only). Its own linear converter maps values to pixels for the
// session's amplitude ruler lines and the value under the pointer; it spans
// the pixels the axis is drawn on, counted bottom-up.
//
// Dragging, the wheel and auto-scrolling change the options' amplitude
// values through applyAmplitudeValue, their one writer, which keeps them in
// their bounds and tells every amplitude axis and waveform view. A press on
// a ruler line drags the line (states 7 and 8).
//
// GUI thread only.
class AmplitudeScale : public ScaleWindow, public Options::AmplitudeChangeListener
{
public:
    // Bounds of the amplitude options.
    static constexpr double minAmplitude = 5e-5;
    static constexpr double maxAmplitudeLimit = 1.1;
    static constexpr double minDbRange = 1.0;
    static constexpr double maxDbRange = 150.0;
    static constexpr double lowestDbFloor = -150.0;
    // The main window's "Amplitude Scale Ruler Context" menu.
    static constexpr int rulerMenu = 8;

    AmplitudeScale(FileSession* session, MultiOpenGLWindow* parent, int id);
    ~AmplitudeScale() override;

    bool isDraggable() const override { return true; }
    // The value under the pointer through the converter (bottom-up on a
    // vertical axis).
    void updateValueAtPointer(QPoint point) override;
    // startValue: dbFloor or maxAmplitude at the press. Decibels move by the
    // axis's units per pixel; a linear maximum scales with the distance
    // relative to the window's size.
    void dragTo(int modifiers, double startValue, int pos) override;
    void autoScroll(int step) override;
    // Each notch (120) scales by 10 %: the linear maximum, or the decibel
    // range about the level under the pointer; a decibel range below 1 dB
    // is refused.
    void zoomByWheel(int modifiers, int delta, int pos) override;
    double getDragStartValue() override;
    void broadcastPointerLeft() override;
    void broadcastPointerValue() override;
    // The converter's pixels become the axis's span before the frame's
    // background.
    bool paintBackground(QPainter& painter) override;
    // The value under the pointer as the intensity text.
    void fillStatusbar(StatusbarInfo& out) override;
    // Bit 2 hides the pointer line; bit 16 puts it at value.
    void onCursorChanged(int32_t what, double frequency, int32_t pixel, double value) override;
    // The value at the menu's point is kept, the ruler line near it becomes
    // the amplitude rulers' context line, and menu 8 shows (its extra
    // entries only over a line).
    void contextMenuEvent(QContextMenuEvent* event) override;

    // The options re-read, then a repaint.
    void onAmplitudeChanged() override;
    void onCustomUIChanged() override;

    // The one writer of the amplitude options. Decibels: x is the new floor,
    // kept within -150 dB and so that the top (floor + range) stays at or
    // below 0 dB, the stored range first brought into 1..150 dB. Linear: x
    // is the new maximum, kept within 5e-5..1.1. When anything changed the
    // options' amplitude listeners and the engine are told.
    void applyAmplitudeValue(double x);
    // The layout and amplitude options into the axis's flags, title and
    // range.
    void readAmplitudeOptions();

    const LinLogConverter& getConverter() const { return converter; }
    double getValueAtPointer() const { return valueAtPointer; }
    float getContextAmplitude() const { return contextAmplitude; }
    bool isSymmetric() const { return symmetric; }
    bool usesDecibels() const { return useDecibels; }

private:
    // Floor and range together: the range into 1..150 dB, then the floor
    // into -150..-range; the listeners are told when either changed.
    void applyDecibels(double floor, double range);
    // The converter's position of a coordinate (bottom-up when vertical).
    double converterPosition(int x, int y) const;
    // The pixel the axis is drawn to (half the axis end when halved).
    int drawnAxisEnd() const;
    // Width (horizontal) or height of the window.
    double windowSize() const;

    LinLogConverter converter;
    float contextAmplitude = 0.0f;
    double valueAtPointer = 0.0;
    bool symmetric = false;
    bool useDecibels = false;
    Options::QuillonOptions* amplitudeOptions;
};
