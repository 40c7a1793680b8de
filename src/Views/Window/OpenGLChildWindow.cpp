/*
 * Implements the rectangles that make up a session's view: registration with the session window,
 * conversion between child, window and device coordinates, and requests passed up to the GL
 * window. Without a GL window, requests are dropped and the ratio is 1. The bitmap variant adds an
 * image and a flag saying whether it is up to date.
 */
#include "Window/OpenGLChildWindow.h"
#include "Window/MultiOpenGLMdiParentWindow.h"
#include "Window/MultiOpenGLWindow.h"
#include <QContextMenuEvent>
#include <QEvent>

namespace {

// Each of x, y, width and height times the ratio, truncated.
QRect scaledTruncated(const QRect& r, double ratio)
{
    return QRect(static_cast<int>(r.x() * ratio), static_cast<int>(r.y() * ratio),
                 static_cast<int>(r.width() * ratio), static_cast<int>(r.height() * ratio));
}

} // namespace

// ---------------------------------------------------------------- OpenGLChildWindow

OpenGLChildWindow::OpenGLChildWindow(MultiOpenGLWindow* parent, int id)
    : QObject(parent), id(id), parentWindow(parent)
{
    if (parentWindow)
        parentWindow->addChild(this);
}

OpenGLChildWindow::~OpenGLChildWindow()
{
    // The derived parts are already gone at this point, so the session window may use the pointer
    // only to find its entries.
    if (parentWindow)
        parentWindow->removeChild(this);
}

bool OpenGLChildWindow::event(QEvent* event)
{
    if (event->type() == QEvent::ContextMenu) {
        contextMenuEvent(static_cast<QContextMenuEvent*>(event));
        // Handled even if contextMenuEvent is not overridden and does nothing.
        return true;
    }
    return QObject::event(event);
}

bool OpenGLChildWindow::getBackgroundColor(uint32_t&)
{
    return false;
}

void OpenGLChildWindow::setGeometry(const QRect& r)
{
    rect = r;
    localRect = QRect(0, 0, r.width(), r.height());
    deviceRect = scaledTruncated(r, devicePixelRatio());
    // Called last, so an override already sees the new rectangles.
    resized(r.width(), r.height());
}

void OpenGLChildWindow::paintOverlay(QPainter*) {}

MultiOpenGLMdiParentWindow* OpenGLChildWindow::glWindow() const
{
    return parentWindow ? parentWindow->getGLWindow() : nullptr;
}

void OpenGLChildWindow::update()
{
    if (MultiOpenGLMdiParentWindow* window = glWindow())
        window->onRequestUpdate();
}

void OpenGLChildWindow::resized(int, int) {}

void OpenGLChildWindow::contextMenuEvent(QContextMenuEvent*) {}

void OpenGLChildWindow::queueOverlayText(int list, QPoint position, const QString& text, bool centred)
{
    // Moved to GL window coordinates: position (5, 12) in a child at (100, 40) is queued as (105,
    // 52).
    if (MultiOpenGLMdiParentWindow* window = glWindow())
        window->queueOverlayText(list, {position + rect.topLeft(), text, this, centred});
}

void OpenGLChildWindow::setOverlayFont(int list, const QFont& font)
{
    if (MultiOpenGLMdiParentWindow* window = glWindow())
        window->setOverlayFont(list, font);
}

QPoint OpenGLChildWindow::mapFromGlobal(QPoint global) const
{
    MultiOpenGLMdiParentWindow* window = glWindow();
    return (window ? window->mapFromGlobal(global) : global) - rect.topLeft();
}

QPoint OpenGLChildWindow::mapToGlobal(QPoint local) const
{
    MultiOpenGLMdiParentWindow* window = glWindow();
    const QPoint inWindow = local + rect.topLeft();
    return window ? window->mapToGlobal(inWindow) : inWindow;
}

double OpenGLChildWindow::devicePixelRatio() const
{
    MultiOpenGLMdiParentWindow* window = glWindow();
    return window ? window->devicePixelRatioF() : 1.0;
}

// ---------------------------------------------------------------- OpenGLBitmapChildWindow

OpenGLBitmapChildWindow::OpenGLBitmapChildWindow(MultiOpenGLWindow* parent, int id)
    : OpenGLChildWindow(parent, id)
{
}

void OpenGLBitmapChildWindow::setGeometry(const QRect& r)
{
    const double ratio = devicePixelRatio();
    // Truncated the same way as deviceRect, so image and deviceRect have equal pixel sizes and the
    // upload needs no scaling.
    image = QImage(static_cast<int>(r.width() * ratio), static_cast<int>(r.height() * ratio), QImage::Format_RGB32);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    drawn = false;
    // The base comes last because it calls resized, which then finds the new image in place.
    OpenGLChildWindow::setGeometry(r);
}

void OpenGLBitmapChildWindow::update()
{
    // Cleared before the request, so the frame it leads to finds the image due for painting.
    drawn = false;
    OpenGLChildWindow::update();
}
