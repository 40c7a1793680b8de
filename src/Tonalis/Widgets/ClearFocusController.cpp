/*
 * Filters the application's events and, on a mouse press, compares the pointer's global position
 * with the watched widget's rectangle.
 */
#include "Widgets/ClearFocusController.h"
#include <QApplication>
#include <QMouseEvent>
#include <QRect>
#include <QWidget>

ClearFocusController::ClearFocusController(QWidget* watched) : QObject(watched), watched(watched)
{
    qApp->installEventFilter(this);
}

bool ClearFocusController::eventFilter(QObject*, QEvent* event)
{
    if (event->type() != QEvent::MouseButtonPress)
        return false;
    if (QApplication::activeModalWidget() || QApplication::activePopupWidget())
        return false;
    if (watched->isVisible() && watched->hasFocus()) {
        // In global coordinates, because the press may be meant for another widget, whose local
        // position cannot be compared with this one's.
        const QRect area(watched->mapToGlobal(QPoint(0, 0)), watched->size());
        if (!area.contains(static_cast<QMouseEvent*>(event)->globalPos()))
            watched->clearFocus();
    }
    return false;
}
