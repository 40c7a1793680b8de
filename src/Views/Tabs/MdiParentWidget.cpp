/*
 * Shows the sessions of two panes as tabs in two bars and keeps bars and pane layout in step.
 * rebuildTabs fills the bars from the layout's stacks; after a tab has been moved by hand the
 * direction turns round, and rereadStacksFromBars has the layout rebuild its stacks from this
 * widget, its arrangement source. Clicks and close requests first select the tab in the layout,
 * then go out as signals with the session id kept in the tab's data. An event filter on both bars
 * follows press, move and release to carry a tab to the other pane.
 */
#include "Tabs/MdiParentWidget.h"
#include "Input/CursorManager.h"
#include "Options/WindowLayout.h"
#include "Sessions/FileSession.h"
#include "Sessions/FileSessionManagerBase.h"
#include "Sessions/PaneStackLayout.h"
#include "Ui/MainAppWindow.h"
#include <QCursor>
#include <QDir>
#include <QMenu>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QTimer>
#include <QtDebug>

namespace {

constexpr int closedHandCursor = 13;
constexpr int forbiddenCursor = 14;
constexpr int normalCursor = 0;

// The close button of every tab shows greyed out, with Qt's own images on
// hover and press; the current pane's bar adds Qt's active image on its
// selected tab (put in front, so that hover and press still win there).
const QString& baseCloseButtonStyle()
{
    static const QString sheet = QStringLiteral(
        "QTabBar::close-button { image: url(:/res/standardbutton-closetab-disabled-16.png); }\n"
        "QTabBar::close-button:hover {"
        " image: url(:/qt-project.org/styles/commonstyle/images/standardbutton-closetab-hover-16.png); }\n"
        "QTabBar::close-button:pressed {"
        " image: url(:/qt-project.org/styles/commonstyle/images/standardbutton-closetab-down-16.png); }\n");
    return sheet;
}

const QString& currentPaneCloseButtonStyle()
{
    static const QString sheet =
        QStringLiteral("QTabBar::close-button:selected {"
                       " image: url(:/qt-project.org/styles/commonstyle/images/standardbutton-closetab-16.png); }\n")
        + baseCloseButtonStyle();
    return sheet;
}

} // namespace

MdiParentWidget::MdiParentWidget(PaneStackLayout& paneLayout, FileSessionManagerBase& sessions,
                                 Options::WindowLayout& options, QWidget* parent)
    : QWidget(parent), options(&options), paneLayout(&paneLayout), sessions(&sessions), placeholder(parent),
      container(paneLayout, &tabBars[0], &tabBars[1])
{
    // The placeholder has already stored the constructor's parent as the reference for the GL
    // window's geometry; this changes only where it is laid out.
    placeholder.setParent(this);
    paneLayout.setArrangementSource(this);
    for (QTabBar& bar : tabBars) {
        bar.setParent(this);
        bar.setTabsClosable(true);
        bar.setDocumentMode(true);
        bar.setMovable(true);
        bar.setExpanding(false);
        bar.setShape(QTabBar::RoundedSouth);
        // With this policy a bar emits customContextMenuRequested instead of handling the menu
        // event itself.
        bar.setContextMenuPolicy(Qt::CustomContextMenu);
        connect(&bar, &QTabBar::tabBarClicked, this, &MdiParentWidget::onTabBarClicked);
        connect(&bar, &QTabBar::tabCloseRequested, this, &MdiParentWidget::onTabCloseRequested);
        connect(&bar, &QTabBar::tabMoved, this, &MdiParentWidget::onTabMoved);
        connect(&bar, &QWidget::customContextMenuRequested, this, &MdiParentWidget::slotShowContextMenu);
        // The filter sees a bar's events before the bar does, which the tab drag and the first
        // resize rely on.
        bar.installEventFilter(this);
    }
    layout.setSpacing(0);
    layout.setContentsMargins(0, 0, 0, 0);
    setLayout(&layout);
    // Until the first rebuild: no tiling.
    container.setParent(this);
    container.hide();
    tabBars[1].hide();
    layout.addWidget(&placeholder);
    layout.addWidget(&tabBars[0]);
}

MdiParentWidget::~MdiParentWidget()
{
    // The layout must not keep a pointer to this widget once it is gone.
    paneLayout->setArrangementSource(nullptr);
    // The bars are members and live on past this body; without the filter, events sent while they
    // are torn down no longer reach eventFilter.
    for (QTabBar& bar : tabBars)
        bar.removeEventFilter(this);
    // A drag in progress leaves no cursor behind.
    if (draggedTabId >= 0)
        CursorManager::setCursor(normalCursor);
}

QTabBar* MdiParentWidget::getTabBar(int32_t paneIndex)
{
    return paneIndex == 0 || paneIndex == 1 ? &tabBars[paneIndex] : nullptr;
}

int32_t MdiParentWidget::getTabCount(int32_t paneIndex) const
{
    return paneIndex == 0 || paneIndex == 1 ? tabBars[paneIndex].count() : 0;
}

int32_t MdiParentWidget::getTabSessionId(int32_t paneIndex, int32_t tabIndex) const
{
    if (paneIndex != 0 && paneIndex != 1)
        return -1;
    // An empty bar's currentIndex is -1; tabData then gives an invalid variant and the answer is
    // -1.
    const QVariant data = tabBars[paneIndex].tabData(tabIndex);
    return data.isValid() ? data.toInt() : -1;
}

// Also takes null, as dragSourceBar is outside a drag, and answers -1 for it.
int32_t MdiParentWidget::paneOf(const QObject* bar) const
{
    if (bar == &tabBars[0])
        return 0;
    if (bar == &tabBars[1])
        return 1;
    return -1;
}

// ---------------------------------------------------------------- tabs and tiling

void MdiParentWidget::rebuildTabs()
{
    // Removed from the last tab down, so the indices still to come stay valid. Neither removing
    // nor adding tabs emits one of the connected signals, so a refill activates no session.
    for (QTabBar& bar : tabBars)
        for (int i = bar.count() - 1; i >= 0; --i)
            bar.removeTab(i);
    for (int32_t pane = 0; pane < PaneStackLayout::stackCount && pane < 2; ++pane) {
        const PaneStackLayout::Stack& stack = paneLayout->getStack(pane);
        QTabBar& bar = tabBars[pane];
        for (const int32_t id : stack.ids) {
            const FileSession* session = sessions->findFileSession(id);
            if (!session)
                continue;
            const int tab = bar.addTab(session->getWindowTitle());
            bar.setTabToolTip(tab, QDir::toNativeSeparators(session->getFilePath()));
            // The id is what ties a tab to its session from here on: clicks, closing, dragging and
            // re-reading go by it, not by the title.
            bar.setTabData(tab, id);
        }
        bar.setCurrentIndex(stack.current);
    }
    arrangeBars(paneLayout->getTilingMode());
    applyCloseButtonStyle();
    placeholder.requestUpdate();
}

void MdiParentWidget::arrangeBars(int32_t tilingMode)
{
    // Deleting a layout item leaves its widget alive; the widgets needed are added again below in
    // the new order.
    while (QLayoutItem* item = layout.takeAt(0))
        delete item;
    tabBars[1].hide();
    // This clears the container's flag but leaves the bars its children; addWidget below makes the
    // bars it adds children of this widget again.
    container.setActive(false);
    container.hide();
    tabBars[0].setShape(QTabBar::RoundedSouth);
    tabBars[1].setShape(QTabBar::RoundedSouth);
    switch (tilingMode) {
    case PaneStackLayout::Stacked:
        // The second pane is the upper one.
        tabBars[1].setShape(QTabBar::RoundedNorth);
        layout.addWidget(&tabBars[1]);
        layout.addWidget(&placeholder);
        layout.addWidget(&tabBars[0]);
        tabBars[1].show();
        break;
    case PaneStackLayout::SideBySide:
        layout.addWidget(&placeholder);
        layout.addWidget(&container);
        // Activated before it is shown, so that the bars already have their places. Taking a bar
        // as a child hides it: the container shows the left one when it places it, the right one
        // is shown here.
        container.setActive(true);
        container.show();
        tabBars[1].show();
        break;
    default:
        layout.addWidget(&placeholder);
        layout.addWidget(&tabBars[0]);
        break;
    }
}

void MdiParentWidget::applyCloseButtonStyle()
{
    const int32_t current = paneLayout->getCurrentStack();
    for (int32_t pane = 0; pane < 2; ++pane)
        tabBars[pane].setStyleSheet(pane == current ? currentPaneCloseButtonStyle() : baseCloseButtonStyle());
}

void MdiParentWidget::setTilingMode(int32_t mode)
{
    // The option is stored in any case; the bars are refilled only when the layout answers true.
    options->tilingMode = mode;
    if (paneLayout->setTilingMode(mode))
        rebuildTabs();
}

void MdiParentWidget::tilingOff()
{
    setTilingMode(PaneStackLayout::NotTiled);
}

// Horizontal means one pane above the other here; tileVertically puts them side by side.
void MdiParentWidget::tileHorizontally()
{
    setTilingMode(PaneStackLayout::Stacked);
}

void MdiParentWidget::tileVertically()
{
    setTilingMode(PaneStackLayout::SideBySide);
}

void MdiParentWidget::setTabBarsHidden(bool hidden)
{
    if (hidden) {
        tabBars[0].hide();
        tabBars[1].hide();
        return;
    }
    // Only the first bar is shown directly. Whether the second appears depends on the tiling mode,
    // which arrangeBars applies during the rebuild.
    tabBars[0].show();
    rebuildTabs();
}

void MdiParentWidget::resizeEvent(QResizeEvent* event)
{
    // The side-by-side bars follow the pane widths.
    if (paneLayout->getTilingMode() == PaneStackLayout::SideBySide && container.isActive())
        container.layoutBars();
    QWidget::resizeEvent(event);
}

// ---------------------------------------------------------------- user actions

int32_t MdiParentWidget::selectTab(const QObject* bar, int tabIndex)
{
    const int32_t pane = paneOf(bar);
    if (tabIndex < 0 || pane < 0)
        return -1;
    const int32_t previousPane = paneLayout->getCurrentStack();
    // The tab's index in the bar serves as the index in the pane's stack, so both must hold the
    // same order; re-reading the stacks after each move keeps it that way.
    paneLayout->selectWindow(pane, tabIndex);
    // The active close button goes with the current pane.
    if (paneLayout->getCurrentStack() != previousPane)
        applyCloseButtonStyle();
    return getTabSessionId(pane, tabIndex);
}

void MdiParentWidget::onTabBarClicked(int tabIndex)
{
    // sender() names the bar only while its signal is being delivered; called directly, the slot
    // finds no pane and does nothing.
    const int32_t id = selectTab(sender(), tabIndex);
    if (id >= 0)
        emit activateFileSession(id);
}

void MdiParentWidget::onTabCloseRequested(int tabIndex)
{
    // The tab becomes the selected one before its closing is requested, and it is not removed
    // here.
    const int32_t id = selectTab(sender(), tabIndex);
    if (id >= 0)
        emit requestFileSessionClose(id);
}

void MdiParentWidget::onTabMoved(int from, int to)
{
    qDebug().nospace() << "Tab moved from " << from << " to " << to;
    for (int32_t pane = 0; pane < 2; ++pane)
        for (int i = 0; i < tabBars[pane].count(); ++i)
            qDebug().nospace().noquote() << "tab " << i << "  id: " << getTabSessionId(pane, i)
                                         << "  Text: " << tabBars[pane].tabText(i);
    rereadStacksFromBars(paneLayout->getCurrentStack());
}

// Makes the layout's stacks follow the bars. With currentPane 1 and the bars showing sessions 5
// and 8, session 5 is activated first and 8 last, so that pane 1 ends as the current one.
void MdiParentWidget::rereadStacksFromBars(int32_t currentPane)
{
    int32_t shown[2];
    for (int32_t pane = 0; pane < 2; ++pane)
        shown[pane] = getTabSessionId(pane, tabBars[pane].currentIndex());
    // Re-reading makes each stack's last tab current: the tabs the bars
    // show become current again, the current pane's last.
    paneLayout->rebuildFromArrangement();
    for (int32_t pane = 0; pane < 2; ++pane)
        if (pane != currentPane && shown[pane] >= 0)
            paneLayout->activatePane(shown[pane]);
    if (currentPane == 0 || currentPane == 1)
        paneLayout->activatePane(shown[currentPane]);
}

void MdiParentWidget::slotShowContextMenu(const QPoint& point)
{
    // A null point is (0, 0), the bar's top left corner; no menu opens for it.
    if (point.isNull())
        return;
    FileSessionManager::MainAppWindow* window = FileSessionManager::MainAppWindow::getRegistered();
    if (!window)
        return;
    QMenu* menu = window->createFileContextMenu();
    if (!menu)
        return;
    // exec returns only when the menu has closed, so the menu can be deleted right after it.
    menu->exec(QCursor::pos());
    delete menu;
}

// ---------------------------------------------------------------- dragging a tab to the other pane

bool MdiParentWidget::isOverBar(const QTabBar& bar, const QPoint& globalPos) const
{
    // A hidden bar keeps its old rectangle, so without the visibility test the second bar could be
    // a target while nothing is tiled.
    return bar.isVisible() && bar.rect().contains(bar.mapFromGlobal(globalPos));
}

void MdiParentWidget::forgetDrag()
{
    draggedTabId = -1;
    dragSourceBar = nullptr;
}

// Watches a tab drag without consuming it: the handled cases fall through to the base filter,
// which lets the event pass, so the bar still moves its tab within itself.
bool MdiParentWidget::eventFilter(QObject* watched, QEvent* event)
{
    const int32_t pane = paneOf(watched);
    if (pane < 0)
        return QWidget::eventFilter(watched, event);
    QTabBar& bar = tabBars[pane];
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton)
            break;
        const int tab = bar.tabAt(bar.mapFromGlobal(mouse->globalPos()));
        if (tab < 0) {
            forgetDrag();
            break;
        }
        // The session id is kept rather than the index, because the bar may reorder its tabs while
        // the drag goes on.
        draggedTabId = getTabSessionId(pane, tab);
        dragSourceBar = &bar;
        qDebug().nospace().noquote() << "start drag on tab " << tab << "  ID: " << draggedTabId
                                     << " Text: " << bar.tabText(tab);
        break;
    }
    case QEvent::MouseMove: {
        if (!dragSourceBar)
            break;
        const QPoint global = static_cast<QMouseEvent*>(event)->globalPos();
        // The pressed bar receives the moves even when the pointer is over the other one, so the
        // target is found by global position. 1 - pane turns 0 into 1 and 1 into 0.
        const QTabBar& other = tabBars[1 - paneOf(dragSourceBar)];
        if (isOverBar(other, global))
            CursorManager::setCursor(closedHandCursor);
        else if (bar.rect().contains(bar.mapFromGlobal(global)))
            CursorManager::setCursor(normalCursor);
        else
            CursorManager::setCursor(forbiddenCursor);
        break;
    }
    case QEvent::MouseButtonRelease: {
        if (!dragSourceBar)
            break;
        const QPoint global = static_cast<QMouseEvent*>(event)->globalPos();
        if (isOverBar(tabBars[1 - paneOf(dragSourceBar)], global)) {
            // The bar still holds its own drag of the tab while this filter
            // runs (it handles the release next): the tab goes once the bar
            // has let go of it.
            const int32_t id = draggedTabId;
            // Both values are copied into the call, as forgetDrag below clears the members before
            // it runs. With this widget as context, the call is dropped if the widget is destroyed
            // first.
            const int32_t sourcePane = paneOf(dragSourceBar);
            QTimer::singleShot(0, this, [this, id, sourcePane] { moveTabToOtherPane(id, sourcePane); });
        }
        forgetDrag();
        CursorManager::setCursor(normalCursor);
        break;
    }
    case QEvent::Resize:
        // The first resize of a bar starts the GL window's painting.
        placeholder.setActive(true);
        // The height just received becomes the first bar's minimum, so a later layout cannot
        // flatten it; the container takes its own height from this bar.
        if (pane == 0)
            bar.setMinimumHeight(static_cast<QResizeEvent*>(event)->size().height());
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

// Moves the tab at once instead of after the release. Without a drag the id and the pane are both
// -1, and nothing happens.
void MdiParentWidget::moveTabDragTabToOtherPane()
{
    moveTabToOtherPane(draggedTabId, paneOf(dragSourceBar));
    forgetDrag();
}

void MdiParentWidget::moveTabToOtherPane(int32_t sessionId, int32_t sourcePane)
{
    if (sourcePane < 0 || sessionId < 0)
        return;
    QTabBar& source = tabBars[sourcePane];
    int tab = -1;
    // Searched for by id, as the tab may have changed its index or gone since the release; if it
    // has gone, nothing is moved.
    for (int i = 0; i < source.count() && tab < 0; ++i)
        if (getTabSessionId(sourcePane, i) == sessionId)
            tab = i;
    if (tab < 0)
        return;
    const QString text = source.tabText(tab);
    qDebug().nospace().noquote() << "dragging tab with id " << sessionId << "  text: " << text;
    const int32_t targetPane = 1 - sourcePane;
    QTabBar& target = tabBars[targetPane];
    const int added = target.addTab(text);
    // The id must be on the new tab, and the tab current, before the stacks are re-read, since the
    // bars are then what counts. Moving 7 from a pane with 4 and 7 to one with 9 leaves 4 alone
    // and gives 9, 7 with 7 shown; then 4 and lastly 7 are activated.
    target.setTabData(added, sessionId);
    target.setCurrentIndex(added);
    source.removeTab(tab);

    // Read beforehand, because re-reading the stacks can change the mode.
    const int32_t tilingBefore = paneLayout->getTilingMode();
    rereadStacksFromBars(targetPane);
    // The last tab of a pane gone: the layout has stopped tiling, and the
    // bars follow it.
    if (paneLayout->getTilingMode() != tilingBefore) {
        rebuildTabs();
        // The rebuild has already done the styling and the repaint that follow.
        return;
    }
    applyCloseButtonStyle();
    placeholder.requestUpdate();
}
