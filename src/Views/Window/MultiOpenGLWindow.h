#pragma once
#include "Engine/EngineListeners.h"
#include "Window/MultiOpenGLMdiParentWindow.h"
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <memory>
#include <vector>

class FileSession;
class LineSink;
class OpenGLBitmapChildWindow;
class OpenGLChildWindow;
class TexturedRectSink;

// The session window: inside the one GL window, the child windows of one
// session's document view, the frame lists derived from them and three GL
// batches for what the children do not draw themselves: background fills,
// the bitmap children's texture (one texture of the session's device size,
// one textured rectangle per bitmap child) and the frequency guide lines.
//
// Per frame, in render: background fills, bitmap textures, GL children in
// registration order, guide lines on top (blended). The overlay pass of the
// GL window follows over all sessions.
//
// Device pixels: the session's device rectangle starts at trunc(x * d),
// trunc(y * d) of its logical rectangle and ends at trunc(right edge * d),
// trunc(bottom edge * d) (d = devicePixelRatioF), so every child's
// deviceRect lies inside it; the texture has its size, and a bitmap child's
// textured rectangle, its upload offset and its GL viewport all come from
// its deviceRect relative to that one origin.
//
// GUI thread only. The batches are made in the GL context by the GL window
// the first time the session is shown; the destructor makes that context
// current so that no GL object leaks.
class MultiOpenGLWindow : public QObject, public AppEngineListener
{
    Q_OBJECT

public:
    // What the document view offers its session window.
    class MultiOpenGLParentView
    {
    public:
        virtual ~MultiOpenGLParentView() = default;
        // Every mouse, wheel, leave and context-menu event of the session;
        // true when handled.
        virtual bool handleEvent(QEvent* event) = 0;
        // Makes the child the target of the view's event-deferring state
        // (events then go to it, in its coordinates).
        virtual void setDeferTarget(OpenGLChildWindow* child) = 0;
    };

    MultiOpenGLWindow(MultiOpenGLMdiParentWindow* glWindow, MultiOpenGLParentView* parentView, FileSession* session);
    ~MultiOpenGLWindow() override;

    // The session window's rectangle in the GL window (logical pixels). The
    // same rectangle again changes nothing; another one marks the frame
    // lists for a rebuild. No GL here (a layout pass may run without a
    // current context): render makes the texture when the session's device
    // size differs from the texture's.
    void setGeometry(const QRect& rect);
    const QRect& getGeometry() const { return geometry; }
    // The frame lists are rebuilt at the next render.
    void markChildrenChanged() { childrenChanged = true; }
    // The session's pass of the frame; the GL context is current.
    // framebufferHeight is the GL window's height in device pixels.
    void render(int framebufferHeight);

    // Mouse, wheel, leave and context-menu events go to the parent view's
    // handleEvent; all others to QObject::event.
    bool event(QEvent* event) override;

    // The first child in registration order with that id, or null.
    OpenGLChildWindow* findChildWindow(int id) const;
    // The frequency rulers changed: the guide lines are rebuilt and a
    // repaint requested.
    void onChangeRulers(bool) override;
    void refreshGuideLines() { onChangeRulers(false); }

    // Made by the GL window in its context before the first render.
    bool isInitialized() const { return initialized; }
    void initializeBatches();

    MultiOpenGLMdiParentWindow* getGLWindow() const { return glWindow.data(); }
    MultiOpenGLParentView* getParentView() const { return parentView; }
    FileSession* getSession() const { return session; }
    const std::vector<OpenGLChildWindow*>& getChildren() const { return children; }
    const std::vector<OpenGLChildWindow*>& getOverlayList() const { return overlayList; }
    const std::vector<OpenGLBitmapChildWindow*>& getBitmapList() const { return bitmapList; }
    // The session's device rectangle for its logical rectangle and ratio.
    static QRect deviceRectOf(const QRect& logical, double devicePixelRatio);

private:
    friend class OpenGLChildWindow;
    void addChild(OpenGLChildWindow* child);
    void removeChild(OpenGLChildWindow* child);

    // Rebuilds the lists, the background fills and the textured rectangles
    // for the session's logical rectangle and its device rectangle.
    void rebuildFrameLists(const QRect& logical, const QRect& device);
    // Makes the texture of the device size when it has another one; true
    // when it was made (every bitmap child is then uploaded again).
    bool ensureTexture(const QSize& deviceSize);
    void drawBitmapChildren(const QRect& device, bool uploadAll);
    void drawFrequencyGuideLines(const QRect& logical);

    std::vector<OpenGLChildWindow*> children;
    std::vector<OpenGLChildWindow*> glList;
    std::vector<OpenGLChildWindow*> guideList;
    std::vector<OpenGLChildWindow*> overlayList;
    std::vector<OpenGLBitmapChildWindow*> bitmapList;
    QPointer<MultiOpenGLMdiParentWindow> glWindow;
    MultiOpenGLParentView* parentView;
    bool initialized = false;
    bool childrenChanged = true;
    bool guideLinesDirty = true;
    std::unique_ptr<LineSink> backgroundSink;
    std::unique_ptr<LineSink> guideLineSink;
    std::unique_ptr<TexturedRectSink> textureSink;
    FileSession* session;
    QRect geometry;
    // The size of the texture made last (empty before the first).
    QSize textureSize;
};

// What the document view offers beside the engine's MainView: its session
// window. The engine names no view type, so the GL window finds this by
// dynamic_cast from FileSession::getMainView().
class MultiOpenGLWindowHost
{
public:
    virtual ~MultiOpenGLWindowHost() = default;
    // Null before the document view's first layout pass.
    virtual MultiOpenGLWindow* getMultiOpenGLWindow() const = 0;
};

// The session window of the session's main view; null when the session,
// its main view or its session window is missing, or the view offers none.
MultiOpenGLWindow* sessionWindowOf(const FileSession* session);
