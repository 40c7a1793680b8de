#pragma once
#include "Analysis/Line.h"
#include "Analysis/ViewListeners.h"
#include "Engine/EngineListeners.h"
#include "FrequencyView/FrequencyViewRenderer.h"
#include "FrequencyView/SliderOperations.h"
#include "Input/GuiController.h"
#include "Tones/SliderLineRef.h"
#include "Tones/ToneDispatcher.h"
#include "Util/FrameRange.h"
#include "Window/OpenGLChildWindow.h"
#include <QBasicTimer>
#include <QFont>
#include <QPen>
#include <QPoint>
#include <memory>

class AppEngine;
class QWheelEvent;
class Slider;

// The child view of a session window that shows the session's frequency
// analysis: the spectrogram (FrequencyViewSpectrogram, time along one axis,
// frequency along the other) or the spectrum (FrequencyViewSpectrum, the
// levels at the cursor's time). The drawing state is the renderer's; the
// view ties it to the GL window's child protocol, its input controller and
// the listeners through which the session, the engine and the update
// threads reach it.
//
// Threads: the update threads call onColumnsReady / onSpectrumUpdated,
// which only emit updatedSpectrogramBitmap / updatedSpectrum; those are
// connected to the view's own slots with the automatic type, so the slots
// run queued on the GUI thread and ask for a frame. The painter takes the
// columns and the spectrum out of the models during the frame. Marker
// notifications may come on any thread and are re-posted to the GUI thread,
// tone-status changes are always posted queued (the program's main
// registers FrameRange and ToneSelectionOwner* for the queues). Everything
// else, GL included, runs on the GUI thread.
//
// The tools of the view's controller are its mouse tools (FreqViewStates),
// index 0 the resting one. The view offers its timer events to its own
// event() first and declines the tools' timer there, so that the controller
// hands toolTimer on to the current tool.
class FrequencyView : public OpenGLChildWindow,
                      public FrequencyViewRenderer,
                      public PlaybackCursorListener,
                      public MidiInputSource,
                      public FileMarkerListener
{
    Q_OBJECT

public:
    // Timer periods.
    static constexpr int handleHideMs = 1000;
    static constexpr int playingHighlightMs = 2000;
    static constexpr int toolTimerMs = 25;

    FrequencyView(FileSession* session, ToneDispatcher* dispatcher, int frequencyAxisIndex, bool secondary,
                  MultiOpenGLWindow* parent, int id);
    ~FrequencyView() override;

    // ---- the child window
    bool event(QEvent* event) override;
    bool isGLWindow() const override { return true; }
    bool getBackgroundColor(uint32_t& rgba) override;
    bool hasTexture() const override { return false; }
    bool wantsOverlayPass() const override { return true; }
    bool renderBitmap() override { return false; }
    int getFrequencyAxisIndex() const override { return FrequencyViewRenderer::getFrequencyAxisIndex(); }
    // Raises the geometry flags, then the child window's geometry.
    void setGeometry(const QRect& rect) override;
    // The painter's frame, once more when it still found newer data, and a
    // further frame asked for when it found newer data again.
    void paintGL() override;
    // The ruler labels (spectrum views only).
    void paintOverlay(QPainter* painter) override;
    void update() override { OpenGLChildWindow::update(); }
    void resized(int w, int h) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    virtual void wheelEvent(QWheelEvent* event);

    // ---- FrequencyViewBase
    void beginSelectionDrag(const QPoint& point, int32_t mode) override;
    bool hasTimeAxis() const override { return true; }
    OpenGLChildWindow* asChildWindow() override { return this; }
    void requestRepaint() override;
    // Leaves a transcribe tool for the resting one (normal cursor); else
    // turns the session's temporal sliders on and arms the transcribe tool
    // (index 13, cursor 12).
    void toggleTranscribeTool() override;
    // Whether the current tool is one of the two transcribe tools.
    bool isTranscribing() const override;
    // The 17 tools under their indexes (FreqViewStates::ToolIndex).
    void registerTools() override;
    void drawOverlayText(QPoint position, const QString& text) override;
    int overlayLineHeight() const override;

    // ---- listeners
    void onPlaybackCursorMoved() override { update(); }
    bool handleSelectionChange(int group, const ToneEntryList& selection, ToneSelectionOwner* owner) override;
    // Any thread: posts doUpdateToneStatus to the view.
    void onTonesChanged(ToneSelectionOwner* selectionOwner, TonePlayer::ToneGroup groupID) override;
    // The marker list changed: a repaint, posted to the GUI thread when the
    // call comes from elsewhere.
    void onMarkersChanged() override { onUpdateFileMarkers(); }
    void onMarkerEdited(const FileMarker&) override { update(); }
    void onCurrentMarkerChanged(int64_t, bool) override { update(); }
    void onMarkerListReserved() override { update(); }

    // ---- what the mouse tools call
    // Only while sliders show or filter bands exist: the hide timer runs
    // while the pointer rests on empty ground; hovering shows the handles.
    void noteHover(bool hoveringNow, bool onEmptyGround);
    // Stops the hide timer; with now also hides the handles.
    void hideSliderHandles(bool now);
    // The overtone selection sounds; the playing highlight ends after
    // playingHighlightMs.
    void playSelectedLineBriefly();
    void startToolTimer();
    void stopToolTimer();
    // The view's own timers (hide timer, playing highlight); others are
    // nothing here.
    void handleTimer(int timerId);
    // Back to the resting tool with the normal cursor.
    void leaveTool();
    // The current tool and its index (FreqViewStates::ToolIndex).
    GuiState* currentTool() const { return controller.getCurrentState(); }
    int currentToolIndex() const { return controller.getCurrentIndex(); }
    bool isToolTimerActive() const { return toolTimer.isActive(); }
    // A click placed the time cursor at the frame under coordinate (along
    // the time axis). The selection goes unless "lockSelection2" is on and
    // Ctrl is not held; a frame outside the visible columns is animated
    // into view when animate is set and the engine's state agrees, else the
    // range's follow position moves there without re-centring.
    void placeTimeCursor(int modifiers, int coordinate, bool animate);
    // The extent of the view along its time axis (its width when the
    // frequency axis is vertical, else its height).
    int timeExtent() const;
    // The point's coordinate along the time axis.
    int timeCoordinate(QPoint point) const;

    // ---- the slider line the tools work on
    // Set by a press, double-click or context menu on a slider line, emptied
    // when the resting tool is entered again.
    SliderLineRef contextSliderLine;
    // The slider of contextSliderLine (null when it holds none).
    Slider* getContextSlider() const { return contextSliderLine.slider; }
    // The session's sliders as the tools reach them; never null.
    SliderOperations& getSliderOperations() const { return *sliderOperations; }
    // Tests give the view a double; null is ignored.
    void setSliderOperations(std::unique_ptr<SliderOperations> operations);

    // The spectral peak the display mode finds nearest to hz at coordinate
    // (along the frequency axis); below 1 Hz when it finds none.
    double snapToSpectralPeak(int coordinate, double hz) const;

    // ---- tracing (the spectrum alone)
    // A press on empty ground of the spectrum alone runs the cursor along
    // the curve while the button is held; off by default.
    void setTracingAllowed(bool on) { tracingAllowed = on; }
    bool isTracingAllowed() const { return tracingAllowed; }
    // Cursor 2 (horizontal resize) when alongFrequency equals the device
    // context's vertical flag, else 1.
    int sizeCursor(bool alongFrequency) const;
    // Cursor 5 when the frequency axis is vertical, else 4.
    int selectionEdgeCursor() const;

    GuiControllerQt& getController() { return controller; }
    QPoint getSelectionDragOrigin() const { return selectionDragOrigin; }
    bool isHandleHideTimerActive() const { return handleHideTimer.isActive(); }
    int getRulerLabelOffset() const { return rulerLabelOffset; }
    // The session's tone-selection owner (the session's implementation).
    ToneSelectionOwner* getSessionToneOwner() const;

signals:
    // Emitted on the spectrogram update thread.
    void updatedSpectrogramBitmap(FrameRange currentFrameRange);
    // Emitted on the spectrum update thread.
    void updatedSpectrum();

public slots:
    // A repaint when the owner is this session's and the group is 1 or 4.
    void doUpdateToneStatus(ToneSelectionOwner* selectionOwner, int groupID);
    // The time mapping of the drawn range, the range to the frequency-view
    // range listeners, a repaint.
    void onUpdateSpectrogramBitmap(FrameRange range);
    void onUpdateSpectrum();
    // Invokable by name, so that other threads can post it.
    void onUpdateFileMarkers();

protected:
    void onViewCustomUIChanged() override;

private:
    std::unique_ptr<SliderOperations> sliderOperations;
    bool tracingAllowed = false;
    GuiControllerQt controller;
    QPoint selectionDragOrigin;
    QBasicTimer handleHideTimer;
    QBasicTimer playingHighlightTimer;
    QBasicTimer toolTimer;
    QFont rulerLabelFont;
    int rulerLabelOffset = 0;
    QPen rulerLabelPen;
    RulerLabelCache rulerLabels;
};

// The spectrogram of a session: frequency axis 0, columns from the
// spectrogram update thread, the playback cursor and the file markers.
class FrequencyViewSpectrogram : public FrequencyView, public FreqViewRangeThreadListener
{
    Q_OBJECT

public:
    FrequencyViewSpectrogram(FileSession* session, ToneDispatcher* dispatcher, MultiOpenGLWindow* parent, int id);
    ~FrequencyViewSpectrogram() override;

    bool isSpectrogramView() const override { return true; }
    // On the spectrogram update thread: emits updatedSpectrogramBitmap.
    void onColumnsReady(const FrameRange& frames) override;

private:
    // The engine handle the view hears the markers from.
    AppEngine* markerEngine;
};

// The spectrum of a session: frequency axis 1, on its own (display type 1)
// or beside the spectrogram (secondary, display type 3).
class FrequencyViewSpectrum : public FrequencyView, public SpectrumUpdateListener
{
    Q_OBJECT

public:
    FrequencyViewSpectrum(FileSession* session, ToneDispatcher* dispatcher, bool secondary, MultiOpenGLWindow* parent,
                          int id);
    ~FrequencyViewSpectrum() override;

    bool isSpectrumView() const override { return true; }
    // On the spectrum update thread: emits updatedSpectrum.
    void onSpectrumUpdated() override;
    // Where the view's viewport starts in the GL window's framebuffer
    // (device pixels from the bottom left, as gl_FragCoord counts): the
    // textured fill is aligned to it.
    QPoint viewportOrigin() override;
};
