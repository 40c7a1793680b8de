/*
 * Builds a GL window with simple session panes on a real engine, so that tests can render frames,
 * send events and read pixels back. Scene makes the engine, the window and one document view per
 * session; a view creates its pane and children at its first updateLayout() and only places them
 * again later. The children paint known flat colours and count their work, and the views record
 * the events that reach them. The waiting helpers run the Qt event loop and watch counters such as
 * swapCount and paintCount. Teardown goes from the views to the window to the engine, each relying
 * on the next.
 */
#include "Views/Window/FakeSceneTestSupport.h"
#include "Analysis/LinLogConverter.h"
#include "Devices/DeviceOptionsManager.h"
#include "Engine/AppEngine.h"
#include "GL/GlContext.h"
#include "GL/LineSink.h"
#include "Sessions/FileSession.h"
#include "Sessions/PaneStackLayout.h"
#include "Window/FillerPanel.h"
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions>
#include <QScreen>
#include <QThread>
#include <QWheelEvent>
#include <algorithm>
#include <map>

namespace FakeScene
{
namespace
{

// The point an event carries, (0, 0) for events without one.
QPoint positionOf(const QEvent* event)
{
    // The event's type decides which class it is cast to, so a new case needs the matching class.
    // The wheel position is fractional and is rounded to a whole pixel.
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
        return static_cast<const QMouseEvent*>(event)->pos();
    case QEvent::Wheel:
        return static_cast<const QWheelEvent*>(event)->position().toPoint();
    case QEvent::ContextMenu:
        return static_cast<const QContextMenuEvent*>(event)->pos();
    default:
        return QPoint();
    }
}

// The button that caused a press, release or double click. Moves and wheel events give NoButton,
// whatever is held down.
Qt::MouseButton buttonOf(const QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
        return static_cast<const QMouseEvent*>(event)->button();
    default:
        return Qt::NoButton;
    }
}

int activeSessionId()
{
    // -1 stands for no engine, an engine without its implementation, and no active session alike.
    AppEngine* engine = AppEngine::getCurrent();
    FileSession* active = engine && engine->hasImplementation() ? engine->getActiveFileSession() : nullptr;
    return active ? active->getId() : -1;
}

// What the main window does with presses on the GL window: the session of
// the pane under the press becomes the active one before the press is
// routed (to the active session).
class PressActivator : public QObject
{
public:
    PressActivator(AppEngine* engine, PaneStackLayout* layout) : engine(engine), layout(layout) {}

    // An event filter runs before the window's own handler, which is what puts the activation
    // ahead of the routing. It returns false so that the press still goes on to the window.
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::MouseButtonPress) {
            // A negative id means the press hit no pane; the active session then stays as it is.
            const int id = layout->windowIdAt(static_cast<QMouseEvent*>(event)->pos());
            if (id >= 0 && id != activeSessionId())
                engine->activateFileSession(id);
        }
        return false;
    }

private:
    // Neither pointer is owned. The layout belongs to the engine, so the engine has to outlive
    // this filter.
    AppEngine* engine;
    PaneStackLayout* layout;
};

// count texts for the GL child, in lists 0, 1, 2 in turn, in columns of
// eight lines.
std::vector<QueuedText> makeTexts(int count)
{
    // For example text 9 goes into list 0, second column, second line, at (20 + 110, 30 + 20) =
    // (130, 50).
    std::vector<QueuedText> texts;
    for (int i = 0; i < count; ++i)
        texts.push_back({i % 3, QPoint(20 + (i / 8) * 110, 30 + (i % 8) * 20), QStringLiteral("Text %1").arg(i), false});
    return texts;
}

} // namespace

// QRgb keeps red above blue; the result has red in the lowest byte, then green, blue and alpha.
// 0xFF102030 becomes 0xFF302010.
uint32_t packed(QRgb argb)
{
    return static_cast<uint32_t>(qRed(argb)) | (static_cast<uint32_t>(qGreen(argb)) << 8)
           | (static_cast<uint32_t>(qBlue(argb)) << 16) | (static_cast<uint32_t>(qAlpha(argb)) << 24);
}

QSurfaceFormat windowFormat()
{
    return probeGl33Core(false) ? gl33CoreFormat() : QSurfaceFormat::defaultFormat();
}

// The condition is tested before the clock, so one that already holds gives true without handling
// any event, even with a timeout of 0.
bool waitFor(const std::function<bool()>& done, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        // Paints and swaps arrive as events on this thread, so waiting without this would never
        // see them. The short sleep keeps the loop from taking a whole core.
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        QThread::usleep(500);
    }
    return true;
}

// ---------------------------------------------------------------- FakeGlChild

FakeGlChild::FakeGlChild(MultiOpenGLWindow* parent, int id) : OpenGLChildWindow(parent, id) {}

FakeGlChild::~FakeGlChild() = default;

bool FakeGlChild::getBackgroundColor(uint32_t& rgba)
{
    rgba = packed(glChildBackground);
    return true;
}

void FakeGlChild::paintGL()
{
    ++paintCount;
    // Kept so that a test can tell on which thread the painting ran.
    paintThread = QThread::currentThread();
    for (const QueuedText& text : texts)
        queueOverlayText(text.list, text.position, text.text, text.centred);
    if (!markEdges)
        return;
    // The sink is made at the first paint and not in the constructor, because its GL objects need
    // a current context.
    if (!markSinkReady) {
        markSink = std::make_unique<LineSink>();
        markSink->initialize();
        markSinkReady = true;
    }
    markSink->setViewportSize(rect.width(), rect.height());
    markSink->bindForDrawing(true);
    // One row along the top and one column down the left side, so a child that is placed a pixel
    // off shows up in a captured frame.
    markSink->addFilledRect(QRect(0, 0, rect.width(), 1), packed(edgeMark));
    markSink->addFilledRect(QRect(0, 0, 1, rect.height()), packed(edgeMark));
    markSink->uploadVertices();
    markSink->draw(markSink->uploadIndices());
    markSink->releaseAfterDrawing();
}

// ---------------------------------------------------------------- FakeBitmapChild

FakeBitmapChild::FakeBitmapChild(MultiOpenGLWindow* parent, int id) : OpenGLBitmapChildWindow(parent, id) {}

// Fills the image on the first call only. Later calls leave the pixels alone and return
// uploadEveryFrame, which gives a load of uploads without the cost of painting. Hence renderCount
// counts calls and paintCount counts fillings.
bool FakeBitmapChild::renderBitmap()
{
    ++renderCount;
    if (drawn)
        return uploadEveryFrame;
    image.fill(bitmapFill);
    // The limits keep setPixel() inside an image smaller than the block.
    for (int y = 0; y < std::min(blockSize, image.height()); ++y)
        for (int x = 0; x < std::min(blockSize, image.width()); ++x)
            image.setPixel(x, y, bitmapBlock);
    if (markEdges) {
        // The edge marks start after the block, so the corner keeps its own colour.
        for (int y = blockSize; y < image.height(); ++y)
            image.setPixel(0, y, edgeMark);
        for (int x = blockSize; x < image.width(); ++x)
            image.setPixel(x, 0, edgeMark);
    }
    drawn = true;
    ++paintCount;
    return true;
}

// ---------------------------------------------------------------- FakeDocumentView

FakeDocumentView::FakeDocumentView(FileSession* session, MultiOpenGLMdiParentWindow* glWindow, const SceneOptions& options)
    : session(session), glWindow(glWindow), options(options)
{
    session->setMainView(this);
}

FakeDocumentView::~FakeDocumentView()
{
    // The session lets go of the view before the pane is destroyed, so it cannot call into a
    // half-destroyed view.
    session->setMainView(nullptr);
    window.reset();
}

void FakeDocumentView::makeChildren()
{
    MultiOpenGLWindow* parent = window.get();
    glChild = new FakeGlChild(parent, 1);
    glChild->markEdges = options.markEdges;
    // At least one bitmap child, because placeChildren() uses the first one as the scale beside
    // the GL child.
    const int count = std::max(1, options.bitmapChildren);
    bitmaps.push_back(new FakeBitmapChild(parent, 2));
    filler = new FillerPanel(this, parent, 3);
    // The filler has id 3, so the further bitmaps start at 4 (i = 1).
    for (int i = 1; i < count; ++i)
        bitmaps.push_back(new FakeBitmapChild(parent, 3 + i));
    for (FakeBitmapChild* bitmap : bitmaps) {
        bitmap->uploadEveryFrame = options.uploadEveryFrame;
        bitmap->markEdges = options.markEdges;
    }
    glChild->texts = makeTexts(options.overlayTexts);
}

// Splits the area into an upper part with the scale on the left and the GL child beside it, and a
// lower part with the filler and the remaining bitmaps as strips. Without strips the filler takes
// the whole lower width.
void FakeDocumentView::placeChildren(const QRect& area)
{
    const int w = area.width();
    const int h = area.height();
    // Multiplied before dividing, so that the integer division drops less than one pixel: a height
    // of 500 gives 350 above and 150 below.
    const int upper = h * 7 / 10;
    glChild->setGeometry(QRect(area.x() + scaleWidth, area.y(), w - scaleWidth, upper));
    bitmaps.front()->setGeometry(QRect(area.x(), area.y(), scaleWidth, upper));
    const int strips = static_cast<int>(bitmaps.size()) - 1;
    filler->setGeometry(QRect(area.x(), area.y() + upper, strips > 0 ? scaleWidth : w, h - upper));
    const int stripWidth = strips > 0 ? (w - scaleWidth) / strips : 0;
    for (int i = 0; i < strips; ++i) {
        const int x = scaleWidth + i * stripWidth;
        // The last strip takes what the division left over. 100 pixels in three strips become 33,
        // 33 and 34, with no gap at the right.
        const int width = i == strips - 1 ? w - x : stripWidth;
        bitmaps[static_cast<size_t>(i) + 1]->setGeometry(QRect(area.x() + x, area.y() + upper, width, h - upper));
    }
    // Frequency axis 0 runs up the GL child.
    LinLogConverter& axis = session->getLinLogConverter(0);
    axis.vertical = true;
    // Same height as the GL child, so that the axis and the child's pixels agree.
    axis.setPixelExtent(upper);
}

bool FakeDocumentView::updateLayout(bool, bool, bool, int32_t)
{
    // The pane is made at the first layout, not in the constructor. Until then the view has no
    // children, which Scene::setLoad() allows for.
    if (!window) {
        window = std::make_unique<MultiOpenGLWindow>(glWindow, this, session);
        makeChildren();
    }
    const QRect area = session->getWindowGeometry();
    window->setGeometry(area);
    placeChildren(area);
    window->markChildrenChanged();
    ++layoutPasses;
    return true;
}

bool FakeDocumentView::handleEvent(QEvent* event)
{
    // One counter for all views, so that events recorded by different panes can be put in their
    // order of arrival.
    static int arrivals = 0;
    // The active session is noted at the moment of arrival, which shows whether the activation
    // came before the routing.
    events.push_back({event->type(), positionOf(event), buttonOf(event), activeSessionId(), ++arrivals});
    return true;
}

std::vector<ReceivedEvent> FakeDocumentView::eventsOf(QEvent::Type type) const
{
    std::vector<ReceivedEvent> out;
    for (const ReceivedEvent& event : events)
        if (event.type == type)
            out.push_back(event);
    return out;
}

// ---------------------------------------------------------------- SceneGlWindow

QImage SceneGlWindow::takeCapture()
{
    QImage image = captured;
    captured = QImage();
    return image;
}

void SceneGlWindow::paintGL()
{
    ++paintCount;
    paintThread = QThread::currentThread();
    MultiOpenGLMdiParentWindow::paintGL();
}

void SceneGlWindow::paintOverGL()
{
    // The base class draws first, so a capture includes what it paints over the panes.
    MultiOpenGLMdiParentWindow::paintOverGL();
    QOpenGLFunctions* gl = context()->functions();
    if (finishEachFrame)
        gl->glFinish();
    if (!captureNext)
        return;
    // Cleared at once, so one request captures one frame.
    captureNext = false;
    // The back buffer may be multisampled: resolved into a plain one first.
    const QSize deviceSize(static_cast<int>(width() * devicePixelRatio()), static_cast<int>(height() * devicePixelRatio()));
    QOpenGLFramebufferObjectFormat format;
    format.setSamples(0);
    format.setInternalTextureFormat(GL_RGBA8);
    QOpenGLFramebufferObject fbo(deviceSize, format);
    // A plain blit: QOpenGLFramebufferObject::blitFramebuffer sets a colour
    // attachment as read buffer, which the default framebuffer refuses.
    QOpenGLExtraFunctions* extra = context()->extraFunctions();
    // The window's own framebuffer need not be number 0, so it is asked for.
    extra->glBindFramebuffer(GL_READ_FRAMEBUFFER, defaultFramebufferObject());
    extra->glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo.handle());
    extra->glBlitFramebuffer(0, 0, deviceSize.width(), deviceSize.height(), 0, 0, deviceSize.width(),
                             deviceSize.height(), GL_COLOR_BUFFER_BIT, GL_NEAREST);
    QOpenGLFramebufferObject::bindDefault();
    captured = fbo.toImage();
    // Takes one recorded GL error, which may also come from earlier in the frame if nobody has
    // read it since.
    errorAfterCapture = gl->glGetError();
}

void SceneGlWindow::tickEngineState()
{
    ++tickCount;
    MultiOpenGLMdiParentWindow::tickEngineState();
}

// ---------------------------------------------------------------- Scene

Scene::Scene(const SceneOptions& options) : options(options)
{
    engine = std::make_unique<AppEngine>();
    engine->createImplementation(false);
    // Set before any session is created, so that recordings go to the scene's own folder.
    engine->getDeviceOptionsManager().recordingTempFolder = folder.path() + QStringLiteral("/TnTemp/");
    PaneStackLayout& layout = engine->getPaneLayout();
    window = std::make_unique<SceneGlWindow>(&layout);
    // A surface format only counts if it is set before the native window is created, which happens
    // when it is first shown.
    window->setFormat(windowFormat());
    window->resize(options.windowSize);
    // Counts frames that were really swapped, which is what show() and renderFrames() wait for.
    // The window is also the context object, so the connection ends with it and the raw pointer is
    // not used afterwards.
    QObject::connect(window.get(), &QOpenGLWindow::frameSwapped, window.get(), [w = window.get()] { ++w->swapCount; });
    pressActivator = std::make_unique<PressActivator>(engine.get(), &layout);
    window->installEventFilter(pressActivator.get());
    for (int i = 0; i < options.sessionCount; ++i) {
        FileSession* session = engine->createFileSession(true, nullptr);
        // The view registers itself as the session's main view in its constructor, so the session
        // has one before its id is added to the layout.
        views.push_back(std::make_unique<FakeDocumentView>(session, window.get(), options));
        layout.addWindow(session->getId());
    }
    layout.setTilingMode(options.tilingMode);
}

Scene::~Scene()
{
    // The session windows free their GL objects in the window's context.
    views.clear();
    window.reset();
    pressActivator.reset();
    // Last, because the window and the press filter both hold pointers into the engine's pane
    // layout.
    engine.reset();
}

FileSession* Scene::getSession(int index) const
{
    // No range check: the index has to be from 0 to sessionCount - 1.
    return views[static_cast<size_t>(index)]->getSession();
}

void Scene::setLoad(int overlayTexts, bool uploadEveryFrame)
{
    for (const auto& view : views) {
        FakeGlChild* child = view->getGlChild();
        // A view that has not been laid out yet has no children to change and is passed over. It
        // later takes its load from the scene's options.
        if (!child)
            continue;
        child->texts = makeTexts(overlayTexts);
        for (FakeBitmapChild* bitmap : view->getBitmaps())
            bitmap->uploadEveryFrame = uploadEveryFrame;
    }
}

// The share of pixels that do not have the most frequent colour, which is taken as the background.
// 90 equal pixels of 100 give 0.1; a flat area, or a rectangle outside the frame, gives 0. Alpha
// is forced to opaque so that it does not split a colour in two.
double shareOfContent(const QImage& frame, const QRect& rect)
{
    std::map<QRgb, int> counts;
    const QRect inside = rect.intersected(frame.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            ++counts[frame.pixel(x, y) | 0xFF000000u];
    int most = 0;
    int total = 0;
    for (const auto& entry : counts) {
        most = std::max(most, entry.second);
        total += entry.second;
    }
    return total ? 1.0 - static_cast<double>(most) / total : 0.0;
}

bool showWindow(SceneGlWindow& window, int timeoutMs)
{
    if (QScreen* screen = QGuiApplication::primaryScreen())
        window.setPosition(screen->geometry().topLeft());
    window.setPaintingEnabled(true);
    // Being exposed is not enough, as nothing may have been drawn yet; the first swap shows that a
    // frame got through.
    return waitFor([&window] { return window.isExposed() && window.swapCount > 0; }, timeoutMs);
}

QImage captureWindowFrame(SceneGlWindow& window, int timeoutMs)
{
    // The request comes before the update, so the next frame painted is the one captured. A
    // timeout gives a null image.
    window.requestCapture();
    window.update();
    if (!waitFor([&window] { return window.hasCapture(); }, timeoutMs))
        return QImage();
    return window.takeCapture();
}

bool Scene::show(int timeoutMs)
{
    return showWindow(*window, timeoutMs);
}

bool Scene::renderFrames(int count, int timeoutMs)
{
    // Counted from the present number of swaps, so earlier frames do not count.
    const int target = window->swapCount + count;
    return waitFor(
        [&] {
            if (window->swapCount >= target)
                return true;
            // Asked for again at each poll, because several requests can be merged into one frame
            // and a single round would then fall short of the count.
            window->update();
            return false;
        },
        timeoutMs);
}

QImage Scene::captureFrame(int timeoutMs)
{
    return captureWindowFrame(*window, timeoutMs);
}

// Returns once no frame was painted for quietMs on end. The total time is only checked between
// these periods, so the call can run past timeoutMs by about one period, and it does not report
// which way it ended.
void Scene::settle(int quietMs, int timeoutMs)
{
    QElapsedTimer total;
    total.start();
    while (total.elapsed() < timeoutMs) {
        const int before = window->paintCount;
        QElapsedTimer quiet;
        quiet.start();
        // Waits out the full period while events are handled. The extra second lets the condition,
        // not the timeout, end the wait.
        waitFor([&] { return quiet.elapsed() >= quietMs; }, quietMs + 1000);
        if (window->paintCount == before)
            return;
    }
}
}
