#pragma once
#include "Engine/EngineListeners.h"
#include "Ui/MainAppWindow.h"
#include <QElapsedTimer>
#include <QFont>
#include <QOpenGLWindow>
#include <QPen>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <atomic>
#include <memory>
#include <vector>

class FileSession;
class LineSink;
class MultiOpenGLWindow;
class OpenGLChildWindow;
class PaneStackLayout;

// The one OpenGL surface of the main window's tab area, shared by the
// session windows of every open file session: one QOpenGLWindow, one
// context, one frame. Per frame it draws the pane dividers, renders the
// session window of the current tab of each pane and then draws the queued
// overlay texts with QPainter. It routes the mouse, wheel, leave,
// context-menu and drag-and-drop events of its native window to the session
// windows, and it is where repaints are requested: plainly on the GUI
// thread, from worker threads, and continuously while the engine plays or
// records.
//
// Routing: presses, releases, double-clicks, leaves and context menus go to
// the grab object while it lives, else to the active session's window. On
// xcb a QWindow gets no QContextMenuEvent, so a right release is followed by
// one made here (a mouse-reason QContextMenuEvent from the platform is then
// dropped, so no menu comes twice). Moves go to the grab object, else to the
// session under the pointer, whose previous neighbour first gets a Leave;
// a wheel always goes to the session under the pointer and activates it
// first. A Leave of the whole window also reaches the session last hovered.
// Drops open the local files among the URLs, in order.
//
// Continuous rendering: each presented frame ("frameSwapped()") ticks the
// engine state once and asks for the next frame; plain repaint requests are
// dropped meanwhile. Where buffer swaps do not wait for the display (no
// vsync, as under Xvfb) frames are spaced by the minimum frame interval
// (16 ms by default; 0 turns the cap off, as the benchmarks do).
//
// GUI thread only, except requestUpdateFromThread.
class MultiOpenGLMdiParentWindow : public QOpenGLWindow, public AppEngineListener, public CustomUIListener
{
    Q_OBJECT

public:
    // A text queued for the overlay pass: position in window pixels
    // (logical), the child whose rectangle clips it (may be null), centred
    // in the child's rectangle or drawn at the position (its baseline
    // origin).
    struct OverlayText
    {
        QPoint position;
        QString text;
        OpenGLChildWindow* child = nullptr;
        bool centred = false;
    };
    static constexpr int overlayListCount = 3;

    // paneLayout (not owned) must outlive the window.
    MultiOpenGLMdiParentWindow(PaneStackLayout* paneLayout, QWindow* parent = nullptr,
                               UpdateBehavior updateBehavior = NoPartialUpdate);
    ~MultiOpenGLMdiParentWindow() override;

    // Emits requestUpdateFromThreadSignal (queued to the GUI thread) unless
    // rendering continuously. Any thread.
    void requestUpdateFromThread();
    // On: every presented frame ticks the engine state and requests the
    // next; off: back to single repaints.
    void setContinuousRendering(bool on);
    bool isContinuousRendering() const { return continuousRendering.load(std::memory_order_relaxed); }
    // The least time between two continuously rendered frames; 0 for none.
    void setMinimumFrameInterval(int milliseconds);
    int getMinimumFrameInterval() const { return minimumFrameInterval; }
    // paintGL draws nothing until painting is enabled; enabling it shows
    // the window when it is hidden.
    void setPaintingEnabled(bool on);
    bool isPaintingEnabled() const { return paintingEnabled; }
    // The object that gets every mouse event but the wheel while it lives
    // (null clears it).
    void setGrabObject(QObject* object);
    QObject* getGrabObject() const { return grabObject.data(); }
    QObject* getHoveredObject() const { return hoveredObject.data(); }

    // The overlay pass's queue (list 0, 1 or 2; others are ignored).
    void queueOverlayText(int list, const OverlayText& text);
    const std::vector<OverlayText>& getOverlayList(int list) const;
    // Replaces a list's font until the next customisation change.
    void setOverlayFont(int list, const QFont& font);
    const QFont& getOverlayFont(int list) const;
    // QFontMetrics::lineSpacing of a list's font (the frequency view spaces
    // its text lines by list 0's).
    int getOverlayLineSpacing(int list) const;
    // The session windows rendered in the current frame, in pane order.
    const std::vector<MultiOpenGLWindow*>& getDrawnSessionWindows() const { return drawnSessionWindows; }
    // Nothing of the session window is drawn by a pending overlay pass (its
    // destructor calls this).
    void forgetSessionWindow(MultiOpenGLWindow* window);

    // The pens and fonts of the three overlay lists from the colour and font
    // tables.
    void onCustomUIChanged() override;

    // Makes the window's context current for the scope, so that GL objects
    // destroyed meanwhile are freed with it, then makes current again what
    // was current before (nothing: the context is released). Nothing
    // happens without a context or when it is current already.
    class ContextScope
    {
    public:
        explicit ContextScope(MultiOpenGLMdiParentWindow* window);
        ~ContextScope();
        ContextScope(const ContextScope&) = delete;
        ContextScope& operator=(const ContextScope&) = delete;

    private:
        MultiOpenGLMdiParentWindow* window;
        class QOpenGLContext* previous = nullptr;
        class QSurface* previousSurface = nullptr;
        bool switched = false;
    };

signals:
    // The pane layout accepted a new window rectangle (emitted from paintGL).
    void resized();
    void requestUpdateFromThreadSignal();

public slots:
    void onRequestUpdate();
    void onFrameSwapped();

protected:
    void initializeGL() override;
    void resizeGL(int width, int height) override;
    void paintGL() override;
    void paintOverGL() override;
    bool event(QEvent* event) override;
    // One engine-state tick per presented frame while rendering
    // continuously.
    virtual void tickEngineState();

private:
    // The grab object while it lives, else the active session's window.
    QObject* pressReceiver() const;
    // The session window under the pointer (the active session's unless the
    // point lies outside it and another pane's session is there); sends the
    // previously hovered object a Leave when it differs, and hovers the new
    // one. Null without an active session or session window.
    MultiOpenGLWindow* hoverSessionAt(const QPoint& position, FileSession** session);
    // Sends the event to the receiver, or to the base without one.
    bool deliver(QObject* receiver, QEvent* event);
    void drawDividers(bool layoutChanged);
    void renderSessions();
    void drawOverlayTexts(class QPainter& painter);
    void scheduleNextFrame();

    bool paintingEnabled = false;
    std::atomic<bool> continuousRendering{false};
    PaneStackLayout* paneLayout;
    std::unique_ptr<LineSink> dividerSink;
    QPointer<QObject> grabObject;
    QPointer<QObject> hoveredObject;
    std::vector<QPen> overlayPens;
    std::vector<QFont> overlayFonts;
    std::vector<int> overlayLineSpacings;
    std::vector<std::vector<OverlayText>> overlayLists;
    std::vector<MultiOpenGLWindow*> drawnSessionWindows;
    int minimumFrameInterval = 16;
    QElapsedTimer sinceLastFrame;
    QTimer nextFrameTimer;
};
