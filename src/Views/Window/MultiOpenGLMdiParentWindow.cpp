/*
 * Draws the frame shared by all session windows and passes input events on to them. paintGL
 * empties the overlay queues, lets the layout place the panes, draws the dividers and renders the
 * current session of each pane; paintOverGL then paints the queued texts and the overlay children
 * with QPainter. In continuous mode a presented frame ticks the engine and requests the next one,
 * through a timer if it came too early. Events go to the grab object, the active session or the
 * session under the pointer, depending on their type.
 */
#include "Window/MultiOpenGLMdiParentWindow.h"
#include "Engine/AppEngine.h"
#include "GL/GlContext.h"
#include "GL/LineSink.h"
#include "Sessions/FileSession.h"
#include "Sessions/FileSessionManagerBase.h"
#include "Sessions/PaneStackLayout.h"
#include "Settings/ColorTable.h"
#include "Settings/FontTable.h"
#include "Window/MultiOpenGLWindow.h"
#include "Window/OpenGLChildWindow.h"
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QFontMetrics>
#include <QMimeData>
#include <QMouseEvent>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QPainter>
#include <QPalette>
#include <QUrl>
#include <QWheelEvent>

#ifndef GL_MULTISAMPLE
#define GL_MULTISAMPLE 0x809D
#endif

namespace {

// The engine the views work with: the current handle, when it has an
// engine.
AppEngine* currentEngine()
{
    AppEngine* engine = AppEngine::getCurrent();
    return engine && engine->hasImplementation() ? engine : nullptr;
}

QOpenGLFunctions* functions()
{
    // The shared function table comes first; the fallback is the table of the current context. The
    // result can still be null, so callers test it before drawing.
    if (QOpenGLFunctions* shared = glFunctions())
        return shared;
    return currentGLFunctions();
}

// Opaque: the divider colours carry no alpha.
uint32_t opaqueDividerColor(uint32_t packed)
{
    // Sets the top byte and leaves the rest alone: 0x00336699 becomes 0xFF336699.
    return packed | 0xFF000000u;
}

} // namespace

// ---------------------------------------------------------------- ContextScope

MultiOpenGLMdiParentWindow::ContextScope::ContextScope(MultiOpenGLMdiParentWindow* window) : window(window)
{
    QOpenGLContext* own = window ? window->context() : nullptr;
    previous = QOpenGLContext::currentContext();
    // Without a context of its own, or with it current already, the scope leaves switched false
    // and the destructor does nothing. Nested scopes on one window therefore switch just once, in
    // the outermost.
    if (!own || previous == own)
        return;
    previousSurface = previous ? previous->surface() : nullptr;
    window->makeCurrent();
    // Checked rather than assumed, because makeCurrent can fail; the destructor must not undo a
    // switch that did not happen.
    switched = QOpenGLContext::currentContext() == own;
}

MultiOpenGLMdiParentWindow::ContextScope::~ContextScope()
{
    if (!switched)
        return;
    // Restoring needs both the context and the surface it was current on. If either is missing,
    // this window's context is released instead.
    if (previous && previousSurface)
        previous->makeCurrent(previousSurface);
    else
        window->doneCurrent();
}

// ---------------------------------------------------------------- construction

MultiOpenGLMdiParentWindow::MultiOpenGLMdiParentWindow(PaneStackLayout* paneLayout, QWindow* parent,
                                                       UpdateBehavior updateBehavior)
    : QOpenGLWindow(updateBehavior, parent),
      paneLayout(paneLayout),
      dividerSink(std::make_unique<LineSink>()),
      overlayPens(overlayListCount),
      overlayFonts(overlayListCount),
      overlayLineSpacings(overlayListCount, 0),
      overlayLists(overlayListCount)
{
    // Automatic connection: an emission from another thread is queued.
    connect(this, &MultiOpenGLMdiParentWindow::requestUpdateFromThreadSignal, this,
            &MultiOpenGLMdiParentWindow::onRequestUpdate);
    nextFrameTimer.setSingleShot(true);
    nextFrameTimer.setTimerType(Qt::PreciseTimer);
    connect(&nextFrameTimer, &QTimer::timeout, this, [this] {
        // The clock restarts when the frame is requested, as in scheduleNextFrame, so the interval
        // is measured from request to request and not from swap to swap.
        sinceLastFrame.restart();
        update();
    });
    // Until this call the pens and fonts are defaults and the line spacings are 0; it fills them
    // before anything can be painted or measured.
    onCustomUIChanged();
}

MultiOpenGLMdiParentWindow::~MultiOpenGLMdiParentWindow()
{
    nextFrameTimer.stop();
    // The context has to be current while the divider sink frees its GL objects, so the scope is
    // opened before the reset and ends with the destructor body, when the window itself still
    // exists.
    ContextScope current(this);
    releaseGLFunctionTables();
    dividerSink.reset();
}

void MultiOpenGLMdiParentWindow::onCustomUIChanged()
{
    const int colors[overlayListCount] = {ColorTable::PitchText, ColorTable::Playing, ColorTable::MeasurementLine};
    for (int i = 0; i < overlayListCount; ++i) {
        QColor color = ColorTable::getQColor(colors[i]);
        // Table colours may carry transparency; the overlay texts are drawn fully opaque.
        color.setAlpha(255);
        overlayPens[static_cast<size_t>(i)] = QPen(color);
    }
    overlayFonts[0] = FontTable::getFont(5).toQFont();
    // List 1 keeps Qt's default font whatever the font table says.
    overlayFonts[1] = QFont();
    overlayFonts[2] = FontTable::getFont(9).toQFont();
    // Must follow the font assignments above, as the spacings are cached from those fonts.
    // setOverlayFont keeps the same pairing for a single list.
    for (int i = 0; i < overlayListCount; ++i)
        overlayLineSpacings[static_cast<size_t>(i)] = QFontMetrics(overlayFonts[static_cast<size_t>(i)]).lineSpacing();
}

// ---------------------------------------------------------------- requests

void MultiOpenGLMdiParentWindow::onRequestUpdate()
{
    // In continuous mode the next frame is requested after the swap anyway, so a request here
    // would only defeat the frame spacing.
    if (!isContinuousRendering())
        update();
}

void MultiOpenGLMdiParentWindow::requestUpdateFromThread()
{
    // This runs on other threads, so it touches nothing but the atomic flag and the signal. The
    // flag may change before the queued slot runs, which is why onRequestUpdate tests it again.
    if (!isContinuousRendering())
        emit requestUpdateFromThreadSignal();
}

void MultiOpenGLMdiParentWindow::setContinuousRendering(bool on)
{
    continuousRendering.store(on, std::memory_order_relaxed);
    if (on) {
        // The unique connection keeps a repeated switch-on from ticking the engine twice per
        // presented frame.
        connect(this, &QOpenGLWindow::frameSwapped, this, &MultiOpenGLMdiParentWindow::onFrameSwapped,
                Qt::UniqueConnection);
        sinceLastFrame.restart();
        // The cycle feeds itself from frameSwapped, so a first frame has to be requested here to
        // start it.
        update();
    } else {
        disconnect(this, &QOpenGLWindow::frameSwapped, this, &MultiOpenGLMdiParentWindow::onFrameSwapped);
        // A frame already waiting on the timer would otherwise still be requested after continuous
        // mode has ended.
        nextFrameTimer.stop();
    }
}

void MultiOpenGLMdiParentWindow::setMinimumFrameInterval(int milliseconds)
{
    minimumFrameInterval = std::max(0, milliseconds);
}

void MultiOpenGLMdiParentWindow::onFrameSwapped()
{
    // The tick goes before the scheduling, so if it turns continuous rendering off,
    // scheduleNextFrame sees that and requests no further frame.
    tickEngineState();
    scheduleNextFrame();
}

void MultiOpenGLMdiParentWindow::tickEngineState()
{
    if (AppEngine* engine = currentEngine()) {
        engine->noteFrameSwap();
        engine->tickFromFrameSwap();
    }
}

void MultiOpenGLMdiParentWindow::scheduleNextFrame()
{
    if (!isContinuousRendering())
        return;
    // Swaps that do not wait for the display would run the engine's tick
    // hundreds of times a second.
    const qint64 elapsed = sinceLastFrame.isValid() ? sinceLastFrame.elapsed() : minimumFrameInterval;
    // With the interval at 16 ms, a swap 5 ms after the last request starts the timer for the
    // remaining 11 ms, while one after 20 ms updates at once. A clock that was never started
    // counts as a full interval, so it causes no wait.
    if (minimumFrameInterval > 0 && elapsed < minimumFrameInterval) {
        nextFrameTimer.start(static_cast<int>(minimumFrameInterval - elapsed));
        return;
    }
    sinceLastFrame.restart();
    update();
}

void MultiOpenGLMdiParentWindow::setPaintingEnabled(bool on)
{
    paintingEnabled = on;
    if (!on)
        return;
    // Showing a hidden window leads to a paint by itself; a visible one has to be asked for it,
    // since its earlier frames returned without drawing.
    if (!isVisible())
        show();
    else
        update();
}

void MultiOpenGLMdiParentWindow::setGrabObject(QObject* object)
{
    // Held in a QPointer, so it turns null when the object is destroyed and routing falls back to
    // the active session without a call here.
    grabObject = object;
}

// ---------------------------------------------------------------- overlay lists

void MultiOpenGLMdiParentWindow::queueOverlayText(int list, const OverlayText& text)
{
    if (list >= 0 && list < overlayListCount)
        overlayLists[static_cast<size_t>(list)].push_back(text);
}

const std::vector<MultiOpenGLMdiParentWindow::OverlayText>& MultiOpenGLMdiParentWindow::getOverlayList(int list) const
{
    // Out-of-range indices are clamped, unlike in queueOverlayText, because a reference has to be
    // returned: -1 gives list 0 and 7 gives list 2.
    return overlayLists[static_cast<size_t>(std::clamp(list, 0, overlayListCount - 1))];
}

void MultiOpenGLMdiParentWindow::setOverlayFont(int list, const QFont& font)
{
    if (list < 0 || list >= overlayListCount)
        return;
    overlayFonts[static_cast<size_t>(list)] = font;
    overlayLineSpacings[static_cast<size_t>(list)] = QFontMetrics(font).lineSpacing();
}

const QFont& MultiOpenGLMdiParentWindow::getOverlayFont(int list) const
{
    return overlayFonts[static_cast<size_t>(std::clamp(list, 0, overlayListCount - 1))];
}

int MultiOpenGLMdiParentWindow::getOverlayLineSpacing(int list) const
{
    return overlayLineSpacings[static_cast<size_t>(std::clamp(list, 0, overlayListCount - 1))];
}

void MultiOpenGLMdiParentWindow::forgetSessionWindow(MultiOpenGLWindow*)
{
    // Clears the records of all windows, whichever one is given. Queued texts hold raw child
    // pointers that paintOverGL dereferences, so none may outlast its window; the next paintGL
    // fills both containers again.
    drawnSessionWindows.clear();
    for (std::vector<OverlayText>& list : overlayLists)
        list.clear();
}

// ---------------------------------------------------------------- the frame

void MultiOpenGLMdiParentWindow::initializeGL()
{
    initGLFunctions(probeGl33Core(false));
    dividerSink->initialize();
}

void MultiOpenGLMdiParentWindow::resizeGL(int, int) {}

void MultiOpenGLMdiParentWindow::paintGL()
{
    if (!paintingEnabled)
        return;
    // Texts the children queue during this frame are drawn by its overlay
    // pass.
    overlayLists.resize(overlayListCount);
    for (std::vector<OverlayText>& list : overlayLists)
        list.clear();
    // Emptied before the early returns below, so that a frame without sessions leaves paintOverGL
    // no windows or texts from an earlier frame.
    drawnSessionWindows.clear();
    QOpenGLFunctions* gl = functions();
    if (!gl)
        return;
    gl->glDisable(GL_BLEND);

    AppEngine* engine = currentEngine();
    // Past this test the engine, its sessions and the layout are known to exist; drawDividers and
    // renderSessions use them without checking again.
    if (!engine || engine->getFileSessionCount() == 0 || !paneLayout) {
        const QColor color = QPalette().color(QPalette::Window);
        gl->glClearColor(static_cast<float>(color.redF()), static_cast<float>(color.greenF()),
                         static_cast<float>(color.blueF()), static_cast<float>(color.alphaF()));
        gl->glClear(GL_COLOR_BUFFER_BIT);
        return;
    }
    // The layout places every session window; a session's document view
    // lays itself out from there.
    drawDividers(paneLayout->setGeometry(QRect(0, 0, width(), height())));
    // Comes after the layout call, so that the session windows render at the places they were
    // given for this frame.
    renderSessions();
    logGLErrors();
}

void MultiOpenGLMdiParentWindow::drawDividers(bool layoutChanged)
{
    const bool tiled = paneLayout->getTilingMode() != PaneStackLayout::NotTiled;
    if (layoutChanged) {
        // The divider geometry is rebuilt and uploaded only when the layout reports a change;
        // other frames draw the buffers from before.
        dividerSink->clear();
        if (tiled) {
            dividerSink->setViewportSize(width(), height());
            dividerSink->addFilledRect(paneLayout->getDividerLine1(),
                                       opaqueDividerColor(paneLayout->getDividerColor(0)));
            dividerSink->addFilledRect(paneLayout->getDividerInner(),
                                       opaqueDividerColor(paneLayout->getDividerColor(1)));
            dividerSink->addFilledRect(paneLayout->getDividerLine2(),
                                       opaqueDividerColor(paneLayout->getDividerColor(2)));
            dividerSink->bindForDrawing(false);
            dividerSink->uploadVertices();
            dividerSink->uploadIndices();
            dividerSink->releaseAfterDrawing();
        }
        // Emitted in the middle of the frame: directly connected slots run before the sessions are
        // rendered and with this window's context current.
        emit resized();
    }
    if (tiled && dividerSink->getIndexCount() > 0) {
        // The viewport is still the whole window, as QOpenGLWindow set it.
        dividerSink->bindForDrawing(false);
        dividerSink->draw(dividerSink->getIndexCount());
        dividerSink->releaseAfterDrawing();
    }
}

void MultiOpenGLMdiParentWindow::renderSessions()
{
    AppEngine* engine = currentEngine();
    FileSessionManagerBase& sessions = engine->getFileSessionManager();
    // As QOpenGLWindow sizes its viewport.
    const int framebufferHeight = static_cast<int>(height() * devicePixelRatio());
    // Only the current tab of a pane is rendered; empty panes, and sessions without a window, are
    // passed over.
    for (int i = 0; i < PaneStackLayout::stackCount; ++i) {
        const PaneStackLayout::Stack& stack = paneLayout->getStack(i);
        if (stack.ids.empty())
            continue;
        MultiOpenGLWindow* window = sessionWindowOf(sessions.findFileSession(stack.currentId()));
        if (!window)
            continue;
        // Done here and not when the session window is made, because the GL context is sure to be
        // current inside paintGL.
        if (!window->isInitialized())
            window->initializeBatches();
        // The height is in device pixels: 600 logical pixels at a ratio of 1.5 give 900.
        window->render(framebufferHeight);
        drawnSessionWindows.push_back(window);
    }
}

void MultiOpenGLMdiParentWindow::paintOverGL()
{
    if (!paintingEnabled)
        return;
    QOpenGLFunctions* gl = functions();
    if (!gl)
        return;
    const bool anyText = std::any_of(overlayLists.begin(), overlayLists.end(),
                                     [](const std::vector<OverlayText>& list) { return !list.empty(); });
    const bool anyChild = std::any_of(drawnSessionWindows.begin(), drawnSessionWindows.end(),
                                      [](const MultiOpenGLWindow* w) { return !w->getOverlayList().empty(); });
    // Frames with nothing to paint on top skip the painter and its GL state changes altogether.
    if (anyText || anyChild) {
        QPainter painter(this);
        painter.setRenderHint(QPainter::TextAntialiasing);
        drawOverlayTexts(painter);
        for (MultiOpenGLWindow* window : drawnSessionWindows) {
            for (OpenGLChildWindow* child : window->getOverlayList()) {
                painter.save();
                // The clip is set before the translation, so it is in window coordinates. After
                // the translation the child paints from its own corner: for a child at (100, 50),
                // its (0, 0) lands on that point. Save and restore keep both from reaching the
                // next child.
                painter.setClipRect(child->getRect(), Qt::ReplaceClip);
                painter.translate(child->getRect().topLeft());
                child->paintOverlay(&painter);
                painter.restore();
            }
        }
    }
    gl->glEnable(GL_MULTISAMPLE);
    // The window has an alpha channel (blending against the destination
    // alpha needs it); the compositor must not see through the frame.
    gl->glDisable(GL_SCISSOR_TEST);
    // Colour writes are off, so the clear changes nothing but alpha, to 1. The scissor test is
    // disabled first because glClear obeys it and would otherwise cover just part of the window.
    gl->glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_TRUE);
    gl->glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    gl->glClear(GL_COLOR_BUFFER_BIT);
    // The mask is context state that outlives the frame; left as it was, the next frame could
    // write no colours.
    gl->glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
}

void MultiOpenGLMdiParentWindow::drawOverlayTexts(QPainter& painter)
{
    // The clip changes only where a text belongs to another child than the
    // one before it, across the lists (each change costs a state flush).
    bool clipSet = false;
    // Null also stands for a text without a child, so clipSet is needed to tell that apart from no
    // clip chosen yet. Texts of children A, A and null lead to two changes: clip to A, then
    // clipping off.
    const OpenGLChildWindow* clippedTo = nullptr;
    for (int i = 0; i < overlayListCount; ++i) {
        const std::vector<OverlayText>& list = overlayLists[static_cast<size_t>(i)];
        if (list.empty())
            continue;
        painter.setPen(overlayPens[static_cast<size_t>(i)]);
        painter.setFont(overlayFonts[static_cast<size_t>(i)]);
        const bool onBlack = i == 2;
        for (const OverlayText& text : list) {
            if (!clipSet || text.child != clippedTo) {
                if (text.child)
                    painter.setClipRect(text.child->getRect(), Qt::ReplaceClip);
                else
                    painter.setClipping(false);
                clippedTo = text.child;
                clipSet = true;
            }
            if (onBlack) {
                // Saved after the clip was chosen, so the restore brings back that same clip and
                // clippedTo stays true for the next text.
                painter.save();
                painter.setBackgroundMode(Qt::OpaqueMode);
                painter.setBackground(QBrush(Qt::black));
            }
            // A centred text without a child has no rectangle to be centred in and is drawn at its
            // position instead.
            if (text.centred && text.child)
                painter.drawText(text.child->getRect(), Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextWordWrap,
                                 text.text);
            else
                painter.drawText(text.position, text.text);
            if (onBlack)
                painter.restore();
        }
    }
}

// ---------------------------------------------------------------- routing

QObject* MultiOpenGLMdiParentWindow::pressReceiver() const
{
    // A live grab object wins even when no engine or session exists.
    if (grabObject)
        return grabObject.data();
    AppEngine* engine = currentEngine();
    if (!engine || !engine->hasActiveFileSession())
        return nullptr;
    return sessionWindowOf(engine->getActiveFileSession());
}

MultiOpenGLWindow* MultiOpenGLMdiParentWindow::hoverSessionAt(const QPoint& position, FileSession** session)
{
    AppEngine* engine = currentEngine();
    FileSession* target = engine ? engine->getActiveFileSession() : nullptr;
    if (!target)
        return nullptr;
    // The active session is kept if its rectangle contains the point. Otherwise the layout is
    // asked, and a negative id or an unknown session leaves the active one as the target, so a
    // point outside the panes still has a receiver.
    if (!target->getWindowGeometry().contains(position) && paneLayout) {
        const int id = paneLayout->windowIdAt(position);
        if (id >= 0)
            if (FileSession* other = engine->getFileSessionManager().findFileSession(id))
                target = other;
    }
    MultiOpenGLWindow* window = sessionWindowOf(target);
    if (!window)
        return nullptr;
    // The old object gets its Leave while it is still recorded as hovered, and before the caller
    // delivers the new event. The session output is written only when a window is returned.
    if (hoveredObject && hoveredObject.data() != window) {
        QEvent leave(QEvent::Leave);
        hoveredObject->event(&leave);
    }
    hoveredObject = window;
    *session = target;
    return window;
}

bool MultiOpenGLMdiParentWindow::deliver(QObject* receiver, QEvent* event)
{
    // Calls the receiver directly, so it has handled the event by the time this returns.
    return receiver ? receiver->event(event) : QOpenGLWindow::event(event);
}

bool MultiOpenGLMdiParentWindow::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::Expose:
        // The window system queues exposes while the native window exists;
        // when a close destroys the native windows first (the main window
        // going before its first frame), one delivered afterwards would
        // paint with no surface at all.
        if (!handle())
            return true;
        return QOpenGLWindow::event(event);
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        return deliver(pressReceiver(), event);
    case QEvent::MouseButtonRelease: {
        QObject* receiver = pressReceiver();
        const bool handled = deliver(receiver, event);
        // No QContextMenuEvent reaches a QWindow on xcb: the right release
        // stands for it.
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::RightButton) {
            QContextMenuEvent menu(QContextMenuEvent::Mouse, mouse->pos(), mouse->globalPos(), mouse->modifiers());
            // The receiver is looked up again, as handling the release may have dropped the grab
            // object or changed the active session. The menu's own result is ignored; the caller
            // learns how the release went.
            deliver(pressReceiver(), &menu);
        }
        return handled;
    }
    case QEvent::ContextMenu:
        // A mouse-reason one was already made from the right release.
        if (static_cast<QContextMenuEvent*>(event)->reason() == QContextMenuEvent::Mouse)
            return true;
        return deliver(pressReceiver(), event);
    case QEvent::Leave: {
        QObject* receiver = pressReceiver();
        const bool handled = deliver(receiver, event);
        // The pointer left the whole window: the session it was over hears
        // of it too, when that is not the one just told.
        if (hoveredObject && hoveredObject.data() != receiver) {
            QEvent leave(QEvent::Leave);
            hoveredObject->event(&leave);
        }
        // Forgotten after the Leave, so the next move enters a session afresh and sends no second
        // one.
        hoveredObject = nullptr;
        return handled;
    }
    case QEvent::MouseMove: {
        // Hover tracking stands still during a grab; the first move after it sends any Leave that
        // is due.
        if (grabObject)
            return grabObject->event(event);
        FileSession* session = nullptr;
        MultiOpenGLWindow* window = hoverSessionAt(static_cast<QMouseEvent*>(event)->pos(), &session);
        return deliver(window, event);
    }
    case QEvent::Wheel: {
        FileSession* session = nullptr;
        MultiOpenGLWindow* window =
            hoverSessionAt(static_cast<QWheelEvent*>(event)->position().toPoint(), &session);
        if (!window)
            return QOpenGLWindow::event(event);
        // Activated before delivery, so a handler that asks for the active session gets the one
        // being scrolled. The session pointer is valid here because a window was returned.
        currentEngine()->activateFileSession(session->getId());
        return window->event(event);
    }
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        // A drag-enter event derives from the drag-move event, so one cast serves both. Drags
        // without URLs are consumed but not accepted.
        auto* drag = static_cast<QDragMoveEvent*>(event);
        if (drag->mimeData() && drag->mimeData()->hasUrls())
            drag->acceptProposedAction();
        return true;
    }
    case QEvent::Drop: {
        FileSessionManager::MainAppWindow* mainWindow = FileSessionManager::MainAppWindow::getRegistered();
        if (!mainWindow)
            return QOpenGLWindow::event(event);
        auto* drop = static_cast<QDropEvent*>(event);
        const QList<QUrl> urls = drop->mimeData() ? drop->mimeData()->urls() : QList<QUrl>();
        // Only files on this machine: a web address is no path.
        for (const QUrl& url : urls)
            if (url.isLocalFile())
                mainWindow->openFileByPath(url.toLocalFile());
        drop->acceptProposedAction();
        return true;
    }
    default:
        return QOpenGLWindow::event(event);
    }
}
