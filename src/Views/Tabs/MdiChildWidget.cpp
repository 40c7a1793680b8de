/*
 * Keeps a native GL window on this widget's rectangle and hands it drags and drops. Activation
 * places the window and turns its painting on at once, while a resize only restarts a timer whose
 * event does the placing. setGLWindow makes the widget inactive again, so setActive must follow
 * it.
 */
#include "Tabs/MdiChildWidget.h"
#include "Window/MultiOpenGLMdiParentWindow.h"
#include <QCoreApplication>
#include <QDropEvent>
#include <QTimerEvent>
#include <QWindow>

namespace {

// The pause after the last resize before the GL window follows.
constexpr int geometryDelayMs = 100;

} // namespace

MdiChildWidget::MdiChildWidget(QWidget* parent) : QWidget(parent), referenceWidget(parent)
{
    setAcceptDrops(true);
}

void MdiChildWidget::setGLWindow(QWindow* window)
{
    glWindow = window;
    active = false;
}

void MdiChildWidget::setActive(bool on)
{
    // Only the step from inactive to active does the work below, as the parent widget calls this
    // at each resize of a tab bar.
    const bool starting = on && !active;
    active = on;
    if (!starting || !glWindow)
        return;
    // Placed first: a window shown before it is moved flashes once at its
    // default place, over whatever lies there.
    syncWindowGeometry();
    if (auto* gl = qobject_cast<MultiOpenGLMdiParentWindow*>(glWindow))
        gl->setPaintingEnabled(true);
}

void MdiChildWidget::syncWindowGeometry()
{
    if (!active || !glWindow)
        return;
    // The timer repeats until stopped: this ends it and also drops a delayed move still pending.
    timer.stop();
    QWidget* reference = referenceWidget ? referenceWidget : window();
    const QPoint origin = reference == this ? QPoint() : mapTo(reference, QPoint(0, 0));
    glWindow->setGeometry(origin.x(), origin.y(), width(), height());
}

void MdiChildWidget::requestUpdate()
{
    if (auto* gl = qobject_cast<MultiOpenGLMdiParentWindow*>(glWindow))
        gl->onRequestUpdate();
    update();
}

void MdiChildWidget::resizeEvent(QResizeEvent* event)
{
    // Starting a running timer restarts it: resizes at 0, 40 and 80 ms give one move at about 180
    // ms.
    if (glWindow)
        timer.start(geometryDelayMs, this);
    QWidget::resizeEvent(event);
}

void MdiChildWidget::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == timer.timerId())
        syncWindowGeometry();
    else
        QWidget::timerEvent(event);
}

void MdiChildWidget::forwardToGLWindow(QEvent* event)
{
    if (glWindow)
        QCoreApplication::sendEvent(glWindow, event);
    else
        event->ignore();
}

void MdiChildWidget::dragEnterEvent(QDragEnterEvent* event)
{
    forwardToGLWindow(event);
}

void MdiChildWidget::dragMoveEvent(QDragMoveEvent* event)
{
    forwardToGLWindow(event);
}

void MdiChildWidget::dropEvent(QDropEvent* event)
{
    forwardToGLWindow(event);
}
