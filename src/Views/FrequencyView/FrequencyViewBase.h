#pragma once
#include "Analysis/ViewListeners.h"
#include <QPoint>
#include <QString>

class DeviceContextQt;
class OpenGLChildWindow;
class QRect;

// What the document view, the frequency axes and the mouse tools ask of an
// analyser view (a spectrogram or a spectrum view), whichever kind it is.
// FrequencyViewRenderer answers the drawing state's part, FrequencyView the
// part that needs the child window.
//
// GUI thread only.
class FrequencyViewBase : public RangedViewBase
{
public:
    explicit FrequencyViewBase(FileSession* session) : RangedViewBase(session) {}

    virtual bool isSpectrumView() const = 0;
    virtual bool isSpectrogramView() const = 0;
    // An object the document view ties to the view (not owned).
    virtual void setLinkedObject(void* object) = 0;
    // Which of the session's two frequency axes the view maps with (0 the
    // primary, 1 the secondary axis).
    virtual void setFrequencyAxisIndex(int index) = 0;
    virtual int getFrequencyAxisIndex() const = 0;
    virtual DeviceContextQt& getDeviceContext() = 0;
    // The view's rectangle in the GL window (logical pixels).
    virtual void setGeometry(const QRect& rect) = 0;
    // The primary view's secondary spectrum view, or null.
    virtual void setCompanionView(FrequencyViewBase* view) = 0;
    virtual void setRulerLabelsOnSecondary(bool on) = 0;
    virtual bool hasTimeAxis() const = 0;
    virtual OpenGLChildWindow* asChildWindow() = 0;
    // The slider transparency option changed.
    virtual void onTransparencyChanged() = 0;
    // A repaint of the GL window.
    virtual void requestRepaint() = 0;
    virtual void invalidateAnalysis(bool all) = 0;
    virtual void repaintAfterSliderChange(bool all) = 0;
    virtual void reloadOptions() = 0;
    virtual void onAnalyzerChanged() = 0;
    // The colour-map top and range in dB (the intensity axis).
    virtual void setIntensityRange(double top, double range) = 0;
    // A repaint of the view.
    virtual void update() = 0;
    virtual void onFrequencyAxisChanged() = 0;
    virtual void toggleTranscribeTool() = 0;
    virtual bool isTranscribing() const = 0;
    virtual void registerTools() = 0;
    // Makes the GL painter the display mode and the axis orientation ask
    // for (replacing one of the wrong kind).
    virtual void ensurePainter() = 0;
    virtual bool shouldDrawCursors() const = 0;
    // A readout text at a point of the view (its baseline origin), drawn in
    // the overlay pass of this frame.
    virtual void drawOverlayText(QPoint position, const QString& text) = 0;
    // The spacing of the readout lines.
    virtual int overlayLineHeight() const = 0;
};
