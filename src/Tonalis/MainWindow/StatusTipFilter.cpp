/*
 * Turns status tip events into messages on the bar that the lookup returns, and leaves other
 * events to the base class.
 */
#include "MainWindow/StatusTipFilter.h"
#include "MainWindow/ActionTexts.h"
#include <QStatusBar>
#include <QStatusTipEvent>
#include <utility>

StatusTipFilter::StatusTipFilter(StatusBarLookup statusBarFor, QObject* parent)
    : QObject(parent), statusBarFor(std::move(statusBarFor))
{
}

bool StatusTipFilter::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::StatusTip)
        return QObject::eventFilter(watched, event);
    // Calling an empty std::function would throw, so it counts as no bar.
    QStatusBar* bar = statusBarFor ? statusBarFor() : nullptr;
    if (bar)
        bar->showMessage(statusBarPart(static_cast<QStatusTipEvent*>(event)->tip()));
    return true;
}
