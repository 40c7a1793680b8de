#pragma once
#include <QObject>

class MainWindowBase;

// Sits in front of the zoom-in and zoom-out actions: their shortcuts zoom at
// the mouse pointer (the window's OnZoominCurrent and OnZoomoutCurrent)
// instead of triggering the actions, while a click on the menu entry or the
// tool-bar button still triggers the action and zooms at the engine's
// anchor. Installed as event filter on both actions; other events and other
// objects pass through untouched.
class ZoomActionProxy : public QObject
{
public:
    // window must outlive the proxy.
    explicit ZoomActionProxy(MainWindowBase& window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    MainWindowBase& window;
};
