/*
 * Catches Shortcut events on the two zoom actions and calls the window's own zoom methods for
 * them.
 */
#include "MainWindow/ZoomActionProxy.h"
#include "MainWindow/MainWindowBase.h"
#include <QAction>
#include <QEvent>

ZoomActionProxy::ZoomActionProxy(MainWindowBase& window) : window(window) {}

bool ZoomActionProxy::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::Shortcut)
        return QObject::eventFilter(watched, event);
    if (watched == window.getActionFromID(ActionID::ID_TOOLS_ZOOMIN)) {
        window.OnZoominCurrent();
        // Returning true ends the event here, so the action is not triggered on top of the zoom.
        return true;
    }
    if (watched == window.getActionFromID(ActionID::ID_TOOLS_ZOOMOUT)) {
        window.OnZoomoutCurrent();
        return true;
    }
    return QObject::eventFilter(watched, event);
}
