#pragma once
// A GL window area with fake document views, shared by the window tests, the
// gl_area_demo program and the GlAreaTiming benchmark: an engine with a few
// empty sessions, each shown by a fake document view whose session window
// holds a GL child (background, frequency axis 0, overlay texts), bitmap
// children (a red 10x10 block at their top-left) and a filler panel, tiled
// by the engine's pane layout. No test framework here, so programs outside
// the tests link it too.
//
// Child layout inside a session's rectangle (w x h, logical pixels):
//   GL child (id 1)          x scaleWidth..w, y 0..0.7h
//   scale bitmap (id 2)      x 0..scaleWidth, y 0..0.7h
//   filler panel (id 3)      x 0..scaleWidth, y 0.7h..h
//   strip bitmaps (id 4...)  the rest of the bottom, side by side
// so the children cover the session's rectangle without gaps.
//
// GUI thread only; needs the QApplication of the program and a display.
#include "Ui/MainView.h"
#include "Window/MultiOpenGLMdiParentWindow.h"
#include "Window/MultiOpenGLWindow.h"
#include "Window/OpenGLChildWindow.h"
#include <QColor>
#include <QEvent>
#include <QImage>
#include <QPoint>
#include <QSize>
#include <QString>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <vector>

class AppEngine;
class FileSession;
class FillerPanel;
class LineSink;
class QThread;

namespace FakeScene
{
// Colours of the fake children (opaque, distinct from each other and from
// the dividers).
constexpr QRgb glChildBackground = 0xff203040;  // ARGB
constexpr QRgb bitmapFill = 0xff306030;
constexpr QRgb bitmapBlock = 0xffff0000;
constexpr QRgb edgeMark = 0xff00ffff;
constexpr int scaleWidth = 61;
constexpr int blockSize = 10;

struct SceneOptions
{
    QSize windowSize{800, 600};
    int tilingMode = 2;              // PaneStackLayout's modes
    int sessionCount = 2;
    int bitmapChildren = 2;          // per session: the scale, then the strips
    int overlayTexts = 1;            // per session, queued by the GL child
    bool uploadEveryFrame = false;   // bitmap children report a change every frame
    bool markEdges = false;          // one-pixel marks at children's local x 0 and y 0
};

// A text the GL child queues in each of its paintGL calls.
struct QueuedText
{
    int list = 0;
    QPoint position;   // child pixels
    QString text;
    bool centred = false;
};

// A GL child: fills its background, shows frequency axis 0 (its converter
// laid out over its height, bottom-up), queues its texts, and with markEdges
// draws a one-pixel row at its local y 0 in edgeMark.
class FakeGlChild : public OpenGLChildWindow
{
public:
    FakeGlChild(MultiOpenGLWindow* parent, int id);
    ~FakeGlChild() override;

    bool getBackgroundColor(uint32_t& rgba) override;
    int getFrequencyAxisIndex() const override { return 0; }
    void paintGL() override;

    std::vector<QueuedText> texts;
    bool markEdges = false;
    int paintCount = 0;
    QThread* paintThread = nullptr;

private:
    std::unique_ptr<LineSink> markSink;
    bool markSinkReady = false;
};

// A bitmap child: bitmapFill with a red blockSize block at its top-left
// (device pixels); with markEdges a one-pixel column at image x 0 below the
// block in edgeMark.
class FakeBitmapChild : public OpenGLBitmapChildWindow
{
public:
    FakeBitmapChild(MultiOpenGLWindow* parent, int id);
    bool renderBitmap() override;

    bool uploadEveryFrame = false;
    bool markEdges = false;
    int paintCount = 0;
    int renderCount = 0;
};

// What a fake document view was handed.
struct ReceivedEvent
{
    QEvent::Type type;
    QPoint position;
    Qt::MouseButton button;
    int activeSessionId;   // the engine's active session when it arrived
    int sequence;          // order of arrival across all fake views
};

// The document view of one session: its layout pass (called by the pane
// layout through the session) makes the session window and the children on
// the first pass and places them; every event handed to it is recorded and
// handled.
class FakeDocumentView : public MainView, public MultiOpenGLWindowHost, public MultiOpenGLWindow::MultiOpenGLParentView
{
public:
    FakeDocumentView(FileSession* session, MultiOpenGLMdiParentWindow* glWindow, const SceneOptions& options);
    ~FakeDocumentView() override;

    int32_t getScalePartsExtent(bool) const override { return 0; }
    bool updateLayout(bool force, bool flag1, bool flag2, int32_t index) override;
    MultiOpenGLWindow* getMultiOpenGLWindow() const override { return window.get(); }
    bool handleEvent(QEvent* event) override;
    void setDeferTarget(OpenGLChildWindow*) override {}

    FileSession* getSession() const { return session; }
    FakeGlChild* getGlChild() const { return glChild; }
    FakeBitmapChild* getScale() const { return bitmaps.empty() ? nullptr : bitmaps.front(); }
    const std::vector<FakeBitmapChild*>& getBitmaps() const { return bitmaps; }
    FillerPanel* getFiller() const { return filler; }
    // The events of a type, in order.
    std::vector<ReceivedEvent> eventsOf(QEvent::Type type) const;

    std::vector<ReceivedEvent> events;
    int layoutPasses = 0;

private:
    void makeChildren();
    void placeChildren(const QRect& area);

    FileSession* session;
    MultiOpenGLMdiParentWindow* glWindow;
    SceneOptions options;
    std::unique_ptr<MultiOpenGLWindow> window;
    FakeGlChild* glChild = nullptr;
    std::vector<FakeBitmapChild*> bitmaps;
    FillerPanel* filler = nullptr;
};

// The GL window of the scene: counts frames and engine ticks, can finish
// every frame (glFinish, for timings) and reads a frame back before it is
// swapped.
class SceneGlWindow : public MultiOpenGLMdiParentWindow
{
public:
    using MultiOpenGLMdiParentWindow::MultiOpenGLMdiParentWindow;

    // The next frame is read back (device pixels, top row first) through a
    // non-multisampled framebuffer object.
    void requestCapture() { captureNext = true; }
    bool hasCapture() const { return !captured.isNull(); }
    QImage takeCapture();

    int paintCount = 0;      // paintGL calls
    int swapCount = 0;       // frames presented
    int tickCount = 0;       // engine-state ticks from presented frames
    QThread* paintThread = nullptr;
    bool finishEachFrame = false;
    // glGetError after the overlay pass of the frame read back last.
    unsigned int errorAfterCapture = 0;

protected:
    void paintGL() override;
    void paintOverGL() override;
    void tickEngineState() override;

private:
    bool captureNext = false;
    QImage captured;
};

// The engine, its sessions, their fake views and the GL window, tiled as
// the options say. Stands in for the main window too: it activates the
// session under a press (an event filter on the GL window), as the main
// window does.
class Scene
{
public:
    explicit Scene(const SceneOptions& options = SceneOptions());
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    AppEngine& getEngine() const { return *engine; }
    SceneGlWindow& getWindow() const { return *window; }
    int sessionCount() const { return static_cast<int>(views.size()); }
    FileSession* getSession(int index) const;
    FakeDocumentView* getView(int index) const { return views[static_cast<size_t>(index)].get(); }
    // Sets every GL child's texts to count texts (lists 0, 1, 2 in turn)
    // and every bitmap child's uploadEveryFrame.
    void setLoad(int overlayTexts, bool uploadEveryFrame);

    // Enables painting and shows the window at the screen's top-left, then
    // waits until it is exposed and a frame was presented. False when that
    // did not happen within the time.
    bool show(int timeoutMs = 10000);
    // Waits until count more frames were presented (requesting each); false
    // on time-out.
    bool renderFrames(int count, int timeoutMs = 10000);
    // Requests a frame and returns it read back; null on time-out.
    QImage captureFrame(int timeoutMs = 10000);
    // Processes events until nothing was painted for quietMs.
    void settle(int quietMs = 150, int timeoutMs = 5000);

private:
    SceneOptions options;
    QTemporaryDir folder;
    std::unique_ptr<AppEngine> engine;
    std::unique_ptr<SceneGlWindow> window;
    std::unique_ptr<QObject> pressActivator;
    std::vector<std::unique_ptr<FakeDocumentView>> views;
};

// Processes events until done answers true or timeoutMs passed; returns
// done's last answer.
bool waitFor(const std::function<bool()>& done, int timeoutMs);

// The share of rect's pixels in the frame whose colour differs from the
// rect's most common one (its background): 0 for a plain rectangle.
double shareOfContent(const QImage& frame, const QRect& rect);

// Enables the window's painting, shows it at the screen's top-left and
// waits until it is exposed and a frame was presented; false on time-out.
bool showWindow(SceneGlWindow& window, int timeoutMs);
// Requests a frame of the window and returns it read back; null on time-out.
QImage captureWindowFrame(SceneGlWindow& window, int timeoutMs);

// The 3.3 core format of the views' window when the probe found one, else
// the default format.
QSurfaceFormat windowFormat();

// Packs an ARGB colour as the batches take it (red in the low byte, alpha
// in the top byte).
uint32_t packed(QRgb argb);
}
