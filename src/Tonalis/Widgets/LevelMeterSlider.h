#pragma once
#include "Devices/LevelMeter.h"
#include "ViewWidgets/TnSlider.h"
#include <QColor>
#include <QElapsedTimer>
#include <QRect>

class AppEngine;
class QMenu;

// The tool bar's input-volume slider: its groove is a live meter of the
// recording input, a bar on a 60 dB scale with a peak mark, and the handle
// on top sets the input volume. Its context menu chooses the input device
// and switches input monitoring on and off.
//
// The engine's meter tick reports the levels; the slider only stores them
// and repaints at most levelMeterUpdateFreq times a second, timed by a
// monotonic clock, so a report costs next to nothing. Registered with the
// engine that was current at construction, and leaves it again first thing
// when it goes. GUI thread only.
class LevelMeterSlider : public TnSlider, public InputLevelListener
{
    Q_OBJECT
public:
    explicit LevelMeterSlider(QWidget* parent = nullptr);
    ~LevelMeterSlider() override;

    // InputLevelListener: linear amplitudes, 1.0 full scale.
    void onInputLevel(float level, float peak) override;

    // Where an amplitude lies on a meter of span pixels: -60 dBFS and below
    // at 0, full scale at span.
    static double levelPosition(double amplitude, double span);
    // The meter's two bars in widget coordinates (the peak mark empty while
    // the peak is not above the level).
    QRect levelBarRect() const;
    QRect peakMarkRect() const;
    int getInset() const { return inset; }
    float getLevel() const { return level; }
    float getPeak() const { return peak; }
    bool isHandleHovered() const { return hovered; }

    // How many times the meter was painted (a test's view of the repaint
    // limit).
    int getPaintCount() const { return paintCount; }

    // The context menu, built for the current devices and options; the
    // caller runs and deletes it (actions carry the device index as data,
    // -1 for "Enable monitoring").
    QMenu* createContextMenu();
    // What choosing one of the menu's entries does.
    void applyMenuChoice(int deviceIndex);

public slots:
    // The tip and tool tip: the input device's name and the volume.
    void onUpdateSliderLabel();
    void onRangeChanged(int minimum, int maximum);
    // Starts monitoring again and clears the meter.
    void onUpdateOptions();

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // Bar height and top for the widget's height.
    int barHeight() const;
    int barTop() const;
    void paintLevelMeter(class QPainter& painter);
    QRect handleRect() const;
    // The engine the slider registered with while it still has its engine.
    AppEngine* engine() const;

    static constexpr int monitoringEntry = -1;

    const QColor gradientStart{166, 200, 142};
    const QColor grooveBand{224, 224, 224};
    const QColor outline{109, 109, 109};
    int inset = 1;
    float level = 0.0f;
    float peak = 0.0f;
    QElapsedTimer repaintClock;
    bool hovered = false;
    int paintCount = 0;
    AppEngine* registeredEngine = nullptr;
};
