#pragma once
#include "Tabs/HTabPaneContainer.h"
#include "Tabs/MdiChildWidget.h"
#include "Ui/TabUI.h"
#include <QTabBar>
#include <QVBoxLayout>
#include <QWidget>
#include <cstdint>

class FileSessionManagerBase;
class PaneStackLayout;
namespace Options {
class WindowLayout;
}

// The main window's central widget: the open file sessions as tabs of one
// or two panes over a placeholder that stands where the GL window draws the
// sessions. The engine's pane layout keeps which session sits in which pane
// and which is current; the two tab bars (pane 0 and pane 1) mirror it and
// feed the user's clicks, reorders and moves back to it.
//
// Tiling 0 shows the first bar below the content; tiling 1 stacks the
// second pane's bar above the content and the first pane's below it;
// tiling 2 shows both bars side by side below the content, each as wide as
// its pane. A tab dragged from one bar and dropped on the other moves its
// session to that pane and makes it current there. Only the current pane's
// bar shows an active close button on its selected tab.
//
// The pane layout reads the bars through MdiPaneManager::TabUI. GUI thread
// only.
class MdiParentWidget : public QWidget, public MdiPaneManager::TabUI
{
    Q_OBJECT
public:
    // None of the three is owned; all must outlive the widget. The pane
    // layout gets this widget as the source of its tab arrangement. options
    // keeps the tiling mode the user chose. parent (the main window) is the
    // widget the GL window's geometry is given in.
    MdiParentWidget(PaneStackLayout& paneLayout, FileSessionManagerBase& sessions, Options::WindowLayout& options,
                    QWidget* parent = nullptr);
    ~MdiParentWidget() override;

    // Both bars again from the pane layout, arranged for its tiling mode.
    void rebuildTabs();
    // The tiling commands: store 0, 1 or 2 as the chosen mode and retile
    // (rebuilding the tabs when the layout changed).
    void tilingOff();
    void tileHorizontally();
    void tileVertically();
    // Hidden: both bars hidden (full screen); otherwise the first bar shown
    // and the tabs rebuilt.
    void setTabBarsHidden(bool hidden);

    MdiChildWidget& getPlaceholder() { return placeholder; }
    // The bar of pane 0 or 1, null for another index.
    QTabBar* getTabBar(int32_t paneIndex);

    // MdiPaneManager::TabUI.
    int32_t getTabCount(int32_t paneIndex) const override;
    int32_t getTabSessionId(int32_t paneIndex, int32_t tabIndex) const override;

signals:
    void activateFileSession(int fileSessionId);
    void requestFileSessionClose(int fileSessionId);

public slots:
    void onTabBarClicked(int tabIndex);
    void onTabCloseRequested(int tabIndex);
    void onTabMoved(int from, int to);
    void slotShowContextMenu(const QPoint& point);
    // Moves the remembered dragged tab to the other bar, then forgets it.
    void moveTabDragTabToOtherPane();

protected:
    // Watches the bars for tab drags to the other pane and for their
    // resizes; never consumes an event.
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void setTilingMode(int32_t mode);
    // The pane of a bar: 0 or 1, -1 for anything else.
    int32_t paneOf(const QObject* bar) const;
    // Makes the bar's pane and that tab current; the tab's session id, -1
    // for no tab.
    int32_t selectTab(const QObject* bar, int tabIndex);
    bool isOverBar(const QTabBar& bar, const QPoint& globalPos) const;
    void arrangeBars(int32_t tilingMode);
    void applyCloseButtonStyle();
    // Moves the session's tab from the source pane's bar to the other one
    // and makes it current there; nothing when the bar has no such tab.
    void moveTabToOtherPane(int32_t sessionId, int32_t sourcePane);
    // The layout's stacks again from the bars, each stack's current session
    // the one its bar shows, and currentPane the current stack.
    void rereadStacksFromBars(int32_t currentPane);
    void forgetDrag();

    int32_t draggedTabId = -1;
    QTabBar* dragSourceBar = nullptr;
    Options::WindowLayout* options;
    PaneStackLayout* paneLayout;
    FileSessionManagerBase* sessions;
    QTabBar tabBars[2];
    MdiChildWidget placeholder;
    QVBoxLayout layout;
    // Declared last so that it goes first and hands the bars back.
    HTabPaneContainer container;
};
