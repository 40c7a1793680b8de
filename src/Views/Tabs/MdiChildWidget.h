#pragma once
#include <QBasicTimer>
#include <QWidget>

class QWindow;

// Stands where the session content is in the tab area. The content itself
// is drawn by the one GL window (a native child window of the main window),
// which this placeholder keeps on its own rectangle. It does so only once it
// is active: the tab panes activate it at the first resize of a tab bar,
// which also starts the GL window's painting. Resizes reach the GL window
// 100 ms after the last one, so a continuous resize moves it only when it
// pauses. Files dragged over the placeholder go to the GL window as if
// dropped on it: under X11 a drop reaches the widget below the native GL
// window, not the window. GUI thread only.
class MdiChildWidget : public QWidget
{
    Q_OBJECT
public:
    // The GL window's geometry is given in parent's coordinates (the main
    // window); the placeholder may be moved below another widget of it
    // afterwards. Without a parent the top-level window serves.
    explicit MdiChildWidget(QWidget* parent = nullptr);

    // The GL window (not owned; it must outlive the placeholder or be
    // replaced first). The placeholder becomes inactive until setActive.
    void setGLWindow(QWindow* window);
    QWindow* getGLWindow() const { return glWindow; }
    // Going from inactive to active with a GL window set enables its
    // painting (it is shown if hidden) and moves it onto the placeholder.
    void setActive(bool on);
    bool isActive() const { return active; }
    // With a GL window and active: the GL window now on the placeholder's
    // rectangle (mapped to the reference widget).
    void syncWindowGeometry();
    // Repaints the GL window (when set) and the placeholder.
    void requestUpdate();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // Hands a drag or drop event to the GL window (same coordinates: it
    // lies on the placeholder); ignored without one.
    void forwardToGLWindow(QEvent* event);

    bool active = false;
    QWidget* referenceWidget;
    QWindow* glWindow = nullptr;
    QBasicTimer timer;
};
