#pragma once
#include <QImage>
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QString>
#include <cstdint>

class MultiOpenGLMdiParentWindow;
class MultiOpenGLWindow;
class QContextMenuEvent;
class QFont;
class QPainter;

// One view, axis window, status strip or filler of a session's document
// view: not a widget but a rectangle of the one GL window, drawn either with
// GL calls of its own (paintGL, in a viewport of its rectangle) or, as an
// OpenGLBitmapChildWindow, by painting a QImage that the session window
// shows as part of its texture.
//
// A child registers itself with its session window on construction and
// leaves it on destruction; the session window is its QObject parent and
// deletes the children it still has. Rectangles are logical pixels of the
// GL window; deviceRect is rect times the GL window's devicePixelRatioF,
// each of x, y, width and height truncated.
//
// GUI thread only. Children updated from worker threads never call update
// there: they use MultiOpenGLMdiParentWindow::requestUpdateFromThread or
// queued signals of their own.
class OpenGLChildWindow : public QObject
{
    Q_OBJECT

public:
    OpenGLChildWindow(MultiOpenGLWindow* parent, int id);
    ~OpenGLChildWindow() override;

    // A ContextMenu event goes to contextMenuEvent (and counts as handled);
    // all others to QObject::event.
    bool event(QEvent* event) override;

    // Draws itself with paintGL.
    virtual bool isGLWindow() const { return true; }
    // True: the session window fills rect with rgba (red in the low byte)
    // before anything is drawn over it.
    virtual bool getBackgroundColor(uint32_t& rgba);
    // Shown through the session window's texture.
    virtual bool hasTexture() const { return false; }
    // paintOverlay runs in the GL window's overlay pass.
    virtual bool wantsOverlayPass() const { return false; }
    // Repaints the image when needed; true when it changed and must be
    // uploaded this frame.
    virtual bool renderBitmap() { return false; }
    // The session frequency axis the child shows (0 primary, 1 secondary),
    // -1 for none: the session window draws the frequency guide lines over
    // children with an axis.
    virtual int getFrequencyAxisIndex() const { return -1; }
    // Stores rect, localRect and deviceRect, then calls resized. It does not
    // mark the session window's children changed: the document view does so
    // after its layout pass.
    virtual void setGeometry(const QRect& rect);
    // GL drawing with the viewport set to deviceRect.
    virtual void paintGL() = 0;
    // Painting over the GL frame; the painter is clipped to rect and
    // translated to its top-left.
    virtual void paintOverlay(QPainter* painter);
    // Asks the GL window for a repaint (nothing while it renders
    // continuously: a frame comes anyway).
    virtual void update();
    // After setGeometry, with the logical size.
    virtual void resized(int width, int height);
    virtual void contextMenuEvent(QContextMenuEvent* event);

    // Queues text for the GL window's overlay pass of this frame: list 0, 1
    // or 2 (others are ignored), position in the child's pixels (the
    // baseline origin, or with centred the text is centred and wrapped in
    // rect). Called from paintGL.
    void queueOverlayText(int list, QPoint position, const QString& text, bool centred);
    // Replaces the font of an overlay list until the next customisation
    // change.
    void setOverlayFont(int list, const QFont& font);
    // Global screen positions to and from the child's pixels.
    QPoint mapFromGlobal(QPoint global) const;
    QPoint mapToGlobal(QPoint local) const;

    int getId() const { return id; }
    const QRect& getRect() const { return rect; }
    const QRect& getDeviceRect() const { return deviceRect; }
    const QRect& getLocalRect() const { return localRect; }
    MultiOpenGLWindow* getParentWindow() const { return parentWindow; }

protected:
    // The GL window of the session window; null without one.
    MultiOpenGLMdiParentWindow* glWindow() const;
    // The GL window's devicePixelRatioF (1 without a GL window).
    double devicePixelRatio() const;

    int id;
    QRect rect;
    QRect deviceRect;
    QRect localRect;
    MultiOpenGLWindow* parentWindow;
};

// A child painted with QPainter into image (device-pixel size, device pixel
// ratio of the GL window); the session window uploads the image into its
// texture in a frame where renderBitmap reports a change. drawn is false
// while the image must be painted again: after setGeometry, update or a
// rebuild of the session window's frame lists.
class OpenGLBitmapChildWindow : public OpenGLChildWindow
{
    Q_OBJECT

public:
    OpenGLBitmapChildWindow(MultiOpenGLWindow* parent, int id);

    bool isGLWindow() const override { return false; }
    bool hasTexture() const override { return true; }
    bool renderBitmap() override = 0;
    // A new Format_RGB32 image of the device size, filled with
    // Qt::transparent; drawn = false; then as the base.
    void setGeometry(const QRect& rect) override;
    void paintGL() override {}
    // drawn = false, then the GL window repaint.
    void update() override;

    const QImage& getImage() const { return image; }
    bool isDrawn() const { return drawn; }

protected:
    QImage image;
    bool drawn = false;
};
