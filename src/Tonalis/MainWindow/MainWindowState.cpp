/*
 * Carries the main window's look from one run to the next. Geometry, dock state and the list of
 * session files go to QSettings under one group, the pane layout goes to the engine's options, and
 * the docks' placement goes to the layout record that the caller passes. Restoring docks takes two
 * steps: restoreDockLayout fills the maps dockGeometry and dockAreas, then arrangeDocks rebuilds
 * the dock areas from those maps alone, so the maps must be filled first.
 */
#include "DocumentView/VantorView.h"
#include "Engine/AppEngine.h"
#include "MainWindow/MainWindow.h"
#include "Options/AuxWindowLayout.h"
#include "Options/QuillonOptions.h"
#include "Sessions/FileSession.h"
#include "Sessions/PaneStackLayout.h"
#include "Util/Rounding.h"
#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <algorithm>

namespace {

// Saving and restoring share this group name; with a new name the stored state would no longer be
// found.
const QString windowStateGroup = QStringLiteral("mainwindow");

bool isHorizontalArea(int area)
{
    return area == Qt::TopDockWidgetArea || area == Qt::BottomDockWidgetArea;
}

} // namespace

void MainWindow::restoreWindowState()
{
    QSettings settings;
    settings.beginGroup(windowStateGroup);
    // The window's present geometry and state serve as defaults, so a missing key leaves the
    // window as it is.
    restoreGeometry(settings.value(QStringLiteral("geometry"), saveGeometry()).toByteArray());
    // The version 0 must equal the one given to saveState, or Qt rejects the stored state.
    restoreState(settings.value(QStringLiteral("savestate"), saveState(0)).toByteArray(), 0);

    // QSize() is invalid, so a missing key leads to the fallback. The key is written only by a
    // save while not maximised, so the fallback also applies after runs that were saved maximised.
    const QSize size = settings.value(QStringLiteral("size"), QSize()).toSize();
    if (size.isEmpty() || !size.isValid()) {
        // A first run: three quarters of the primary screen, at its corner.
        if (QScreen* screen = QGuiApplication::primaryScreen()) {
            const QRect area = screen->availableGeometry();
            move(area.topLeft());
            // A usable area of 1920 by 1040 gives a window of 1440 by 780.
            resize(int(roundHalfUp(area.width() * 0.75)), int(roundHalfUp(area.height() * 0.75)));
        }
    }
    // Only the state: the window shows when the program shows it, after it
    // is set up (a show from here would come before the window is ready for
    // its post-start-up work).
    if (settings.value(QStringLiteral("maximized"), true).toBool())
        setWindowState(windowState() | Qt::WindowMaximized);
    restoreMarkerViewState(settings);
    settings.endGroup();
}

void MainWindow::saveWindowState()
{
    QSettings settings;
    settings.beginGroup(windowStateGroup);
    settings.setValue(QStringLiteral("geometry"), saveGeometry());
    settings.setValue(QStringLiteral("savestate"), saveState(0));
    settings.setValue(QStringLiteral("maximized"), isMaximized());
    // The size of a maximised window would replace the normal one, so the last normal values stay
    // stored.
    if (!isMaximized()) {
        settings.setValue(QStringLiteral("pos"), pos());
        settings.setValue(QStringLiteral("size"), size());
    }
    // A document that never got a file cannot be reopened.
    QStringList files = paneLayout ? paneLayout->getFilePaths() : QStringList();
    files.removeAll(QString());
    settings.setValue(QStringLiteral("sessionFiles"), files);
    VantorView* view = getActiveVantorView();
    settings.setValue(QStringLiteral("activeSessionFile"),
                      view && view->getSession() ? view->getSession()->getFilePath() : QString());
    saveMarkerViewState(settings);
    settings.endGroup();
    AppEngine* handle = engine();
    if (paneLayout && handle)
        paneLayout->saveToWindowLayout(handle->getOptions().windowLayout);
}

// The names are the keys by which saving and restoring find the same record, so both go through
// this list. Null docks are left out, which lets the callers use each pointer unchecked.
std::vector<std::pair<QDockWidget*, QString>> MainWindow::layoutDocks() const
{
    std::vector<std::pair<QDockWidget*, QString>> docks;
    const std::pair<QDockWidget*, const char*> named[] = {
        {markerDock, "markerList"}, {analysisDock, "analysisView"}, {vowelChartDock, "ipaChartView"}};
    for (const auto& [dock, name] : named) {
        if (dock)
            docks.emplace_back(dock, QLatin1String(name));
    }
    return docks;
}

void MainWindow::saveDockLayout(Options::AuxWindowLayout& layout)
{
    for (const auto& [dock, name] : layoutDocks()) {
        AuxWindowData& entry = layout.getOrAdd(name);
        entry.dockArea = int(dockWidgetArea(dock));
        entry.setRect(dock->pos(), dock->size());
        // Sizes are kept as a share of the window: a dock 300 wide in a window of 1200 stores
        // 0.25, and a window of 1600 gives it 400 again. A window without width stores 0 instead
        // of dividing by zero.
        entry.relWidth = width() > 0 ? float(double(dock->width()) / double(width())) : 0.0f;
        entry.relHeight = height() > 0 ? float(double(dock->height()) / double(height())) : 0.0f;
        entry.isFloating = dock->isFloating();
        entry.isVisible = dock->isVisible();
        // The list from Qt leaves out the dock itself, so any entry means that it shares its place
        // with another dock.
        entry.isTabified = !tabifiedDockWidgets(dock).isEmpty();
    }
}

void MainWindow::restoreDockLayout(const Options::AuxWindowLayout& layout)
{
    for (const auto& [dock, name] : layoutDocks()) {
        const AuxWindowData& entry = layout.find(name);
        const QRect rect = entry.toRect();
        dock->setFloating(entry.isFloating);
        dock->setVisible(entry.isVisible);
        // Only a floating dock takes its exact rectangle. For a docked one the saved position
        // merely serves to sort it in arrangeDocks.
        if (entry.isFloating) {
            dock->move(rect.topLeft());
            dock->resize(rect.size());
        }
        DockPlacement placement;
        placement.size = QSize(int(width() * entry.relWidth), int(height() * entry.relHeight));
        placement.position = rect.topLeft();
        placement.tabified = entry.isTabified;
        dockGeometry[dock] = placement;
        dockAreas[dock] = entry.dockArea;
    }
    arrangeDocks();
}

void MainWindow::arrangeDocks()
{
    for (auto it = dockAreas.cbegin(); it != dockAreas.cend(); ++it) {
        const int area = it.value();
        // Docks at the top or bottom lie side by side, so their width counts; at the left or right
        // it is their height.
        const Qt::Orientation orientation = isHorizontalArea(area) ? Qt::Horizontal : Qt::Vertical;
        QList<QDockWidget*> tabbed;
        QList<QDockWidget*> split;
        QList<int> sizes;
        QList<QDockWidget*> all;
        QDockWidget* toRaise = nullptr;
        bool resize = false;
        for (auto dockIt = dockAreas.cbegin(); dockIt != dockAreas.cend(); ++dockIt) {
            if (dockIt.value() != area)
                continue;
            QDockWidget* dock = dockIt.key();
            all.append(dock);
            const DockPlacement placement = dockGeometry.value(dock);
            const QPoint at = placement.position;
            const int extent = orientation == Qt::Horizontal ? placement.size.width() : placement.size.height();
            if (placement.tabified) {
                // A first tab with a negative saved coordinate gives up its place to the new one,
                // because the position of the first tab stands for the whole group further down.
                const QPoint firstAt = tabbed.isEmpty() ? QPoint() : dockGeometry.value(tabbed.first()).position;
                if (!tabbed.isEmpty() && (firstAt.x() < 0 || firstAt.y() < 0))
                    tabbed.prepend(dock);
                else
                    tabbed.append(dock);
                if (at.x() >= 0 && at.y() >= 0)
                    toRaise = dock;
                if (tabbed.size() == 1)
                    sizes.append(extent);
            } else {
                // Keeps the list sorted by position. With docks at (0,0) and (0,300), one at
                // (0,200) passes the first, stops at the second and is inserted at index 1.
                int index = 0;
                while (index < split.size()) {
                    const QPoint other = dockGeometry.value(split[index]).position;
                    if (other.x() > at.x() || other.y() > at.y())
                        break;
                    ++index;
                }
                split.insert(index, dock);
                resize = true;
                sizes.append(extent);
            }
        }

        QDockWidget* head = nullptr;
        bool noHead = tabbed.isEmpty();
        // The tab group leads unless it lies level with or beyond the first split dock on both
        // axes. Tabs at (0,0) go before a split dock at (0,400); tabs at (0,400) do not go before
        // one at (0,0).
        if (!noHead && !split.isEmpty()) {
            const QPoint tabAt = dockGeometry.value(tabbed.first()).position;
            const QPoint splitAt = dockGeometry.value(split.first()).position;
            noHead = tabAt.x() >= splitAt.x() && tabAt.y() >= splitAt.y();
        }
        const auto dockArea = Qt::DockWidgetArea(area);
        if (!noHead) {
            head = tabbed.takeFirst();
            addDockWidget(dockArea, head);
        }
        QDockWidget* previous = head;
        // Each dock is split off the one before it, so the row keeps the sorted order.
        for (QDockWidget* dock : split) {
            if (previous)
                splitDockWidget(previous, dock, orientation);
            else
                addDockWidget(dockArea, dock, orientation);
            previous = dock;
        }
        QDockWidget* lastSplit = split.isEmpty() ? nullptr : split.last();
        for (QDockWidget* dock : tabbed) {
            if (head) {
                tabifyDockWidget(head, dock);
                head = dock;
            } else if (lastSplit) {
                splitDockWidget(lastSplit, dock, orientation);
            } else {
                addDockWidget(dockArea, dock);
            }
        }
        // Raised once the tabs are in place, since adding a tab can change which one is in front.
        if (toRaise)
            toRaise->raise();
        if (resize)
            resizeDocks(all, sizes, orientation);
    }
}
