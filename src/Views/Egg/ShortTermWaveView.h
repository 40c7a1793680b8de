#pragma once
#include "GL/LineNormalSink.h"
#include "GL/LineSink.h"
#include "Input/GuiController.h"
#include "Ui/MainAppWindow.h"
#include "Window/OpenGLChildWindow.h"
#include <QString>
#include <QStringList>
#include <cstdint>

class FileSession;
class QContextMenuEvent;
class QWheelEvent;
class ShortTermWaveViewModelBase;

// A few periods of the signal around the time cursor, large: the base of
// the short-term audio view (audio and its derivative) and the short-term
// EGG view (EGG, dEGG and the criterion level of the contact quotient). It
// draws what the session's short-term model holds, marks the centre period
// with its closing and opening instants, and carries the tools that edit
// the model's four settings: the periods shown (wheel), the audio-to-EGG
// delay (a plain drag), the criterion level (a drag on its line) and the
// two edges of an interval measurement (Ctrl-drag, or a drag on an edge).
//
// The session makes and drops its short-term model with the layout and the
// EGG settings, so the view asks the session for it whenever it needs it
// and keeps no pointer: without one it shows only its background and its
// tools do nothing.
//
// GUI thread only.
class ShortTermWaveView : public OpenGLChildWindow, public CustomUIListener
{
    Q_OBJECT

public:
    static constexpr int32_t contextMenuId = 10;
    static constexpr double minDelayMs = -0.5;
    static constexpr double maxDelayMs = 9.0;
    // Each wheel notch shows this factor more (back) or fewer (forward)
    // periods.
    static constexpr double wheelFactor = 1.1;
    // Clip heights of the signal curves and of their derivatives.
    static constexpr float signalScale = 1.98f;
    static constexpr float derivativeScale = 1.0f;

    ShortTermWaveView(FileSession* session, MultiOpenGLWindow* parent, int id);
    ~ShortTermWaveView() override;

    // ---- the child window
    bool getBackgroundColor(uint32_t& rgba) override;
    // Brings the model up to date and draws its contents.
    void paintGL() override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    // The colours and widths of the view's entries.
    void onCustomUIChanged() override;

    // The session's short-term model now; null when it has none.
    ShortTermWaveViewModelBase* getModel() const;
    FileSession* getSession() const { return session; }
    GuiControllerQt& getController() { return controller; }
    // The row of the criterion line as last drawn, -1 when none was.
    int getCriterionLineY() const { return criterionLineY; }
    virtual bool hasCriterionLevel() const { return false; }

    // A wheel event over the view: the periods shown and stored in the
    // window layout.
    void onWheel(QWheelEvent* event);
    // Milliseconds of the shown window per logical pixel.
    double msPerPixel() const;
    // Hit tests within the shared hit tolerance. The first edge wins when
    // both are in reach; neither is while the engine plays or records.
    bool hitsMeasurementEdge(int x, bool& first) const;
    bool hitsCriterionLevel(int y) const;

    // The periods after a wheel turn of angleDeltaY: negative shows more,
    // positive fewer, within the model's 1..9.
    static double periodsAfterWheel(double periods, int angleDeltaY);
    static double clampDelay(double ms);
    // The criterion level of a drag to row y of a view height pixels high.
    static double criterionLevelAt(int y, int height);
    // The engine waits (neither plays nor records); true without an engine.
    static bool engineIdle();

protected:
    virtual void drawContents(ShortTermWaveViewModelBase&) {}
    // One curve of the n = displayCount samples of the window: values points
    // at the first shown sample, available samples follow from there. The
    // n samples span the width; a model value 0..1 lands at scale * y -
    // scale / 2 in clip units, shifted by the window's sub-sample offset.
    void drawSignal(const ShortTermWaveViewModelBase& model, const float* values, int available, uint32_t color,
                    float widthPx, float scale);
    // The centre period's boundaries, its closing and opening instants and
    // the measurement edges, on the bound markerSink.
    void drawMarkers(const ShortTermWaveViewModelBase& model);
    // The engine waits and at least one edge is set.
    static bool measurementShown(const ShortTermWaveViewModelBase& model);
    // Uploads and draws markerSink, then releases it.
    void drawMarkerSink();

    FileSession* session;
    GuiControllerQt controller;
    uint32_t backgroundColor = 0;
    uint32_t signalColor = 0;
    uint32_t derivativeColor = 0;
    uint32_t dEggMinColor = 0;
    uint32_t dEggMaxColor = 0;
    uint32_t measurementColor = 0;
    uint32_t criterionColor = 0;
    uint32_t periodColor = 0;
    float signalWidth = 1.0f;
    float dEggMinWidth = 1.0f;
    float dEggMaxWidth = 1.0f;
    float derivativeWidth = 1.0f;
    float measurementWidth = 1.0f;
    float criterionWidth = 1.0f;
    float periodWidth = 1.0f;
    LineSink markerSink;
    LineNormalSink curveSink;
    bool glInitialized = false;
    int criterionLineY = -1;
};

// The audio and its derivative, with the interval readout of a measurement
// in the top right corner.
class ShortTermAudioView : public ShortTermWaveView
{
    Q_OBJECT

public:
    ShortTermAudioView(FileSession* session, MultiOpenGLWindow* parent, int id);

    void onCustomUIChanged() override;
    int getReciprocalTextWidth() const { return reciprocalTextWidth; }

    // The two lines of the readout of a measurement from x1 to x2 in a view
    // width pixels wide that shows displayCount samples.
    static QStringList intervalReadout(int x1, int x2, int width, int displayCount, double secondsPerFrame);

protected:
    void drawContents(ShortTermWaveViewModelBase& model) override;

private:
    int reciprocalTextWidth = 0;
};

// The EGG and its derivative over the centre period's markers and the
// criterion line; a hint instead when the channel display has no EGG.
class ShortTermEggView : public ShortTermWaveView
{
    Q_OBJECT

public:
    ShortTermEggView(FileSession* session, MultiOpenGLWindow* parent, int id);

    bool hasCriterionLevel() const override { return true; }
    // The clip y of the criterion line at a level (single precision, as
    // drawn).
    static float criterionClipY(double level);

protected:
    void drawContents(ShortTermWaveViewModelBase& model) override;
};
