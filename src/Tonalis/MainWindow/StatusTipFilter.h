#pragma once
#include <QObject>
#include <functional>

class QStatusBar;

// Shows the status tips that reach the watched object (a window whose
// actions are hovered in a menu, a tool bar or anywhere else) in a status
// bar: only the part before the tip's first line break, with no time-out.
// An empty tip (an entry without one, or the pointer leaving the entry)
// clears the message.
//
// Every status tip event is swallowed, also when no bar is to show it, so
// Qt's own handling never puts the whole tip (short name included) into a
// bar of the window.
class StatusTipFilter : public QObject
{
public:
    // The bar that shows tips now, or null when tips are not to be shown
    // (the bar switched off or not made yet). Asked at every tip, so the
    // bar may come and go.
    using StatusBarLookup = std::function<QStatusBar*()>;

    explicit StatusTipFilter(StatusBarLookup statusBarFor, QObject* parent = nullptr);

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    StatusBarLookup statusBarFor;
};
