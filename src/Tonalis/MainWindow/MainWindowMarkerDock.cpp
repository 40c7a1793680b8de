// The main window's side of the marker dock: its content with the window's
// marker actions, the two commands that reach into it, and its state in the
// window's settings.
#include "DocumentView/VtViewBase.h"
#include "MainWindow/ActionID.h"
#include "MainWindow/ContextMenuID.h"
#include "MainWindow/MainWindow.h"
#include "MarkerDock/MarkerDock.h"
#include <QSettings>

// Collects the window's actions and settings in a MarkerViewSetup before the view is constructed
// from it. The result is also kept in markerView, which the other methods here test before they
// use it.
QWidget* MainWindow::createMarkerView()
{
    MarkerViewSetup setup;
    setup.addMarker = getActionFromID(ActionID::ID_MARKER_ADD);
    setup.thumbUp = getActionFromID(ActionID::ID_MARKER_THUMB_UP);
    setup.thumbDown = getActionFromID(ActionID::ID_MARKER_THUMB_DOWN);
    setup.deleteMarker = getActionFromID(ActionID::ID_MARKER_DELETE);
    setup.previousMarker = getActionFromID(ActionID::ID_MARKER_PREVIOUS);
    setup.nextMarker = getActionFromID(ActionID::ID_MARKER_NEXT);
    setup.exploreFolder = getActionFromID(ActionID::ID_MARKERCONTEXT_EXPLORE_FOLDER);
    setup.contextMenuId = ContextMenuID::MarkerContext;
    setup.iconSize = getToolbarIconSize();
    // Looks up the active view at each call instead of capturing one, so it follows the user from
    // document to document. With no active view the action keeps its state.
    setup.updateDeleteAction = [this](QAction& action) {
        if (VtViewBase* view = getActiveViewBase())
            view->OnUpdateMarkerDelete(action);
    };
    markerView = new MarkerView(setup, this);
    return markerView;
}

MarkerView* MainWindow::getMarkerView() const
{
    return markerView;
}

void MainWindow::OnMarkercontextExploreFolder()
{
    if (markerView && markerView->tree)
        markerView->tree->exploreSelectedFile();
}

void MainWindow::OnMarkerSearch()
{
    if (markerView && markerView->searchBox)
        markerView->searchBox->setFocus(Qt::ShortcutFocusReason);
}

void MainWindow::saveMarkerViewState(QSettings& settings) const
{
    // Without a view nothing is written, so values stored earlier stay in the settings.
    if (!markerView)
        return;
    // Both keys must match those read in restoreMarkerViewState.
    settings.setValue(QStringLiteral("fileMarkerList"), markerView->saveSplitterState());
    settings.setValue(QStringLiteral("recentMarkerSearches"), markerView->recentSearches());
}

void MainWindow::restoreMarkerViewState(QSettings& settings)
{
    if (!markerView)
        return;
    // A key that was never stored yields an empty byte array here, and an empty list for the
    // searches below.
    markerView->restoreSplitterState(settings.value(QStringLiteral("fileMarkerList")).toByteArray());
    markerView->setRecentSearches(settings.value(QStringLiteral("recentMarkerSearches")).toStringList());
}
