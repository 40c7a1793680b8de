/*
 * Builds the marker dock's window and carries changes both ways between it and the engine. Engine
 * notifications move to the GUI thread if needed, then refill the tree, update one row or move the
 * selection, but only while the window is visible. Tree callbacks take a copy of the marker, show
 * it in the editor and tell the engine, which may first activate or open the file. Searches,
 * filter changes and refills meet in refreshList, which works from the stored text, stored flags
 * and filter. The tree's client is detached during fills and outside selections, so that these do
 * not come back as user clicks.
 */
#include "MarkerDock/MarkerDock.h"
#include "MarkerDock/MarkerEditorPanel.h"
#include "Engine/AppEngine.h"
#include "Markers/FileMarker.h"
#include "Options/AuxWindowLayout.h"
#include "Options/QuillonOptions.h"
#include "Platform/DpiScale.h"
#include "Sessions/FileSession.h"
#include "Shell/MetaTypes.h"
#include "Ui/MainApp.h"
#include "Widgets/IconTiles.h"
#include <QAction>
#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStandardItemModel>
#include <QThread>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString dockMarkerTilesPath = QStringLiteral(":/res/hiresMarkersWide@2x.png");

AppEngine* dockEngine()
{
    // A handle without an implementation counts as no engine, so callers need just one null test.
    AppEngine* handle = AppEngine::getCurrent();
    return handle && handle->hasImplementation() ? handle : nullptr;
}

// The engine and a copy of its list's marker at index (a copy: opening or
// activating the marker's file changes the list); null without an engine
// or such a marker.
AppEngine* markerAt(int index, FileMarker& copy)
{
    AppEngine* handle = dockEngine();
    if (!handle || index < 0)
        return nullptr;
    FileMarkerData& list = handle->getFileMarkerData();
    if (size_t(index) >= list.markers.size())
        return nullptr;
    // Reached only for a valid position; on the null returns above, the caller's copy is left
    // untouched.
    copy = list.markers[size_t(index)];
    return handle;
}

SearchHistoryData* dockSearchHistory()
{
    AppEngine* handle = dockEngine();
    return handle ? &handle->getOptions().getSearchHistory() : nullptr;
}

// The client of a tree is detached for the scope: the tree's own signals
// during a fill or an outside selection do not reach the dock.
class DetachedClient
{
public:
    // The client is read in the initialiser list, before the body clears it. A nested scope would
    // store null and put null back, leaving the outer one to restore the real client.
    explicit DetachedClient(FileMarkerListCtrl& tree) : tree(tree), client(tree.getClient()) { tree.setClient(nullptr); }
    ~DetachedClient() { tree.setClient(client); }
    // A copy would restore the client when it is destroyed, possibly while the other scope still
    // runs.
    DetachedClient(const DetachedClient&) = delete;
    DetachedClient& operator=(const DetachedClient&) = delete;

private:
    FileMarkerListCtrl& tree;
    FileMarkerListCtrl::Client* client;
};

} // namespace

MarkerView::MarkerView(const MarkerViewSetup& setupIn, QWidget* parent) : QMainWindow(parent), setup(setupIn)
{
    // The notifications below re-post themselves by name with these types.
    registerMetaTypes();
    // onSelectMarkerForComparison posts an argument of this pointer type, which a queued call can
    // carry only when it is registered.
    qRegisterMetaType<const FileMarker*>("const FileMarker*");

    // Read before the radio buttons exist, because step 6 checks the button that belongs to this
    // value. Without an engine the filter keeps its initial value.
    if (SearchHistoryData* history = dockSearchHistory())
        filter = history->showFilesMode();

    // 1. The inner window with the main tool bars' icon size and the
    // splitter in its middle.
    setIconSize(QSize(setup.iconSize, setup.iconSize));
    splitter = new QSplitter(Qt::Vertical, this);
    setCentralWidget(splitter);

    // 2. The marker tiles: tile 0 is the add-marker sign.
    tiles = loadIconTiles(dockMarkerTilesPath);

    // 3. The tool bar with delete, previous, next and the search box.
    toolBar = new QToolBar(this);
    toolBar->setObjectName(QStringLiteral("MarkerToolBar"));
    toolBar->setMovable(false);
    toolBar->setIconSize(iconSize());
    addToolBar(toolBar);
    // Each action of the setup may be null and is then left out.
    for (QAction* action : {setup.deleteMarker, setup.previousMarker, setup.nextMarker}) {
        if (action)
            toolBar->addAction(action);
    }
    searchBox = new SearchBoxEdit(toolBar);
    searchBox->setClient(this);
    toolBar->addWidget(searchBox);

    // 4. Add marker in front, with the two thumb markers in its menu.
    addMarkerButton = new QToolButton(toolBar);
    addMarkerButton->setPopupMode(QToolButton::MenuButtonPopup);
    if (setup.addMarker)
        addMarkerButton->setDefaultAction(setup.addMarker);
    // Comes after setDefaultAction(), which puts the action's own icon on the button. Without
    // tiles that icon stays.
    if (tileCount(tiles) > 0)
        addMarkerButton->setIcon(iconFromTile(tiles, 0));
    auto* addMenu = new QMenu(addMarkerButton);
    for (QAction* action : {setup.thumbUp, setup.thumbDown}) {
        if (action)
            addMenu->addAction(action);
    }
    addMarkerButton->setMenu(addMenu);
    QAction* first = toolBar->actions().isEmpty() ? nullptr : toolBar->actions().front();
    // Inserted late because it needs the delete action already in the bar as its anchor. Without a
    // delete action the button goes before whatever stands first.
    toolBar->insertWidget(setup.deleteMarker ? setup.deleteMarker : first, addMarkerButton);

    // 5. The tree, which takes the room the panel below leaves.
    tree = new FileMarkerListCtrl(this, splitter);
    tree->setContextMenu(setup.exploreFolder, setup.contextMenuId);
    splitter->addWidget(tree);
    // Factor 10 here against 0 for the panel: extra height goes to the tree when the window grows.
    splitter->setStretchFactor(0, 10);
    // The connection belongs to the present selection model. Setting another model on the tree
    // would replace that object and silence this signal.
    connect(tree->selectionModel(), &QItemSelectionModel::selectionChanged, this, &MarkerView::updateDeleteAction);

    // 6. The panel: the marker editor and the choice of files.
    auto* frame = new QFrame(splitter);
    frame->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    auto* column = new QVBoxLayout(frame);
    column->setSpacing(1);
    column->setContentsMargins(0, 0, 0, 0);
    // The editor needs the engine's marker list, so without an engine the panel holds just the
    // file choice, and showInEditor does nothing.
    if (AppEngine* handle = dockEngine()) {
        editor = new EditMarkerDialog(handle->getFileMarkerData(), frame);
        column->addWidget(editor);
    }
    auto* row = new QHBoxLayout;
    row->setSpacing(DpiScale::instance()->scaleXInt(4));
    row->addWidget(new QLabel(tr("Show Files:"), frame));
    // The position in this array is also the filter value: slotOnChangeFilter passes the index of
    // the checked button to onChangeFilter. Reordering the names means reordering the filter
    // values.
    const char* const names[] = {QT_TR_NOOP("current"), QT_TR_NOOP("open"), QT_TR_NOOP("all")};
    for (int i = 0; i < 3; ++i) {
        filterButtons[i] = new QRadioButton(tr(names[i]), frame);
        if (i == FilterAll)
            row->addSpacing(int(DpiScale::instance()->scaleX(10)));
        row->addWidget(filterButtons[i]);
    }
    row->addStretch();
    column->addLayout(row);
    splitter->addWidget(frame);
    splitter->setStretchFactor(1, 0);
    // Done before the signals are connected, so showing the stored choice does not start a refill.
    // A stored value outside 0 to 2 checks no button.
    if (filter >= 0 && filter < 3)
        filterButtons[filter]->setChecked(true);
    for (QRadioButton* button : filterButtons)
        connect(button, &QRadioButton::toggled, this, &MarkerView::slotOnChangeFilter);

    // 7. The editor's colour button shows the thumb markers by the tree's tiles.
    if (editor && editor->getColorButton())
        editor->getColorButton()->setTileStrip(tiles);

    // 8. One title for tree, splitter and window; the dock that holds this
    // window carries it and the name "FileMarkerList".
    const QString title = tr("Files / Markers");
    tree->setWindowTitle(title);
    splitter->setWindowTitle(title);
    setWindowTitle(title);
    if (AppEngine* handle = dockEngine()) {
        // Comes last, when the tree and the panel that notifications work on exist. The flag lets
        // the destructor remove only a listener that was added.
        handle->addFileMarkerListener(this);
        registered = true;
    }
}

MarkerView::~MarkerView()
{
    // The engine may have gone before this window, so it is looked up again instead of being
    // remembered from the constructor.
    AppEngine* handle = AppEngine::getCurrent();
    if (registered && handle && handle->hasImplementation())
        handle->removeFileMarkerListener(this);
}

QRadioButton* MarkerView::getFilterButton(int which) const
{
    return which >= 0 && which < 3 ? filterButtons[which] : nullptr;
}

bool MarkerView::onGuiThread()
{
    return QThread::currentThread() == QCoreApplication::instance()->thread();
}

// Callers pass either an id with a null marker, or 0 with a marker; id 0 and null together come
// from refreshList when no session is active.
void MarkerView::showInEditor(int64_t markerId, const FileMarker* marker, bool commitFirst, bool focus)
{
    if (editor)
        editor->setMarker(markerId, marker, commitFirst, focus);
}

// Every refill of the tree passes through here. The flags may be 0 (search the descriptions),
// keepStoredFlags (those of the last call) or real bits. With useStoredText the text argument is
// ignored.
void MarkerView::refreshList(const QString& text, int flags, bool useStoredText)
{
    AppEngine* handle = dockEngine();
    if (!handle)
        return;
    FileMarkerData& list = handle->getFileMarkerData();
    // Returning here leaves the stored text and flags as they were, so a refused refill does not
    // change what the next one searches for.
    if (list.isNavigating())
        return;

    if (flags == 0)
        flags = SearchHistoryData::SearchDescriptions;
    else if (flags == keepStoredFlags)
        flags = searchFlags;
    searchFlags = flags;
    const int scopeBits = SearchHistoryData::ShowCurrentFileOnly | SearchHistoryData::ShowOpenFiles;
    // The filter alone decides the scope: scope bits that came with the flags are cleared and
    // replaced by those of the filter. A recent search saved with "open files" therefore does not
    // override a filter set to "all".
    const int effective = (flags & ~scopeBits) | int(SearchHistoryData::showFilesBits(filter));

    QString searchText;
    // After a search for "kick", a filter change comes with useStoredText and searches "kick"
    // again. A change of the marker list comes with an empty text and without it, which clears the
    // stored text, so the next filter change shows the plain list.
    if (useStoredText) {
        searchText = storedSearchText;
    } else if (!text.isEmpty()) {
        storedSearchText = text;
        searchText = text;
    } else {
        storedSearchText.clear();
        searchText = text;
    }

    {
        // The inner block ends the detachment before the editor is updated below. Both fills must
        // lie inside it.
        DetachedClient detached(*tree);
        tree->fill(searchText, effective);
        // Nothing found in the chosen files: the same search over all.
        if (!searchText.isEmpty() && list.empty() && filter != FilterAll)
            tree->fill(searchText, effective & ~scopeBits);
    }
    // Asked after the fill, so the editor follows the active session's current marker and not
    // whatever row the tree has selected.
    FileSession* active = handle->getActiveFileSession();
    showInEditor(active ? active->getFileMarkerData().getCurrentMarkerId() : 0, nullptr, true, false);
}

QByteArray MarkerView::saveSplitterState() const
{
    return splitter->saveState();
}

void MarkerView::restoreSplitterState(const QByteArray& state)
{
    if (!state.isEmpty())
        splitter->restoreState(state);
}

void MarkerView::updateDeleteAction()
{
    if (setup.deleteMarker && setup.updateDeleteAction)
        setup.updateDeleteAction(*setup.deleteMarker);
}

void MarkerView::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // The update slots return early while the window is hidden, so this refill catches up with
    // what was missed. isVisible() is already true during the show event.
    onUpdateFileMarkers();
}

// ---- engine notifications

void MarkerView::onMarkersChanged()
{
    if (!onGuiThread()) {
        // The posted call carries no data; the list is read when the GUI thread gets to it.
        QMetaObject::invokeMethod(this, "onUpdateFileMarkers", Qt::QueuedConnection);
        return;
    }
    onUpdateFileMarkers();
}

void MarkerView::onMarkerEdited(const FileMarker& marker)
{
    if (!onGuiThread()) {
        // A queued call stores its own copy of the argument, so the caller's marker need not
        // outlive this method.
        QMetaObject::invokeMethod(this, "onUpdateSingleFileMarker", Qt::QueuedConnection,
                                  Q_ARG(FileMarker, marker));
        return;
    }
    onUpdateSingleFileMarker(marker);
}

void MarkerView::onCurrentMarkerChanged(int64_t markerId, bool focusDescription)
{
    if (!onGuiThread()) {
        // invokeMethod finds the slot by the names of its parameter types, so the id must go as
        // qint64, as the slot declares it.
        QMetaObject::invokeMethod(this, "onUpdateMarkerSelection", Qt::QueuedConnection,
                                  Q_ARG(qint64, qint64(markerId)), Q_ARG(bool, focusDescription));
        return;
    }
    onUpdateMarkerSelection(markerId, focusDescription);
}

void MarkerView::onUpdateFileMarkers()
{
    // The slot can also be called directly, not just through onMarkersChanged, so it tests the
    // thread for itself.
    if (!onGuiThread()) {
        QMetaObject::invokeMethod(this, "onUpdateFileMarkers", Qt::QueuedConnection);
        return;
    }
    if (!isVisible())
        return;
    // A pending search gives way to the filter's plain list; the search
    // box keeps its text.
    refreshList(QString(), keepStoredFlags, false);
    updateDeleteAction();
}

void MarkerView::onUpdateSingleFileMarker(const FileMarker& marker)
{
    if (!isVisible())
        return;
    tree->updateMarkerRow(marker);
}

void MarkerView::onUpdateMarkerSelection(qint64 newSelectedMarker, bool editImmediately)
{
    if (!isVisible())
        return;
    showInEditor(newSelectedMarker, nullptr, true, editImmediately);
    {
        // Making a row current changes the tree's selection. With the client attached, that would
        // return to onSelectMarkerFromListCtrl and set the current marker a second time.
        DetachedClient detached(*tree);
        tree->selectMarker(newSelectedMarker);
    }
    updateDeleteAction();
}

// ---- tree callbacks

void MarkerView::onSelectMarkerFromListCtrl(const FileMarker* marker, int selectedCount,
                                            const FrameRange* selectedRange, bool isFileRow)
{
    AppEngine* handle = dockEngine();
    if (!marker || !handle)
        return;
    // A copy: activating a session or telling the listeners refills the
    // list the marker lies in.
    FileMarker copy = *marker;
    // A marker row of an open file takes the full path: activate the session if needed, fill the
    // editor, set the current marker, move the view. A file row or a closed file falls through to
    // the end, where no session is touched.
    if (!isFileRow && handle->isFileOpen(copy.fileId)) {
        FileSession* active = handle->getActiveFileSession();
        // Must be worked out before the activation below, which would make it true in every case.
        // It picks the sender here and is handed to showMarker later.
        const bool wasActive = active && active->getDatabaseFileId() == copy.fileId;
        FileMarkerListener* sender = this;
        if (!wasActive) {
            handle->activateFileSessionByFileId(copy.fileId);
            // No sender: the dock hears of the new current marker and
            // selects it in its tree.
            sender = nullptr;
        }
        showInEditor(0, &copy, true, false);
        handle->setCurrentMarker(copy.markerId, sender, false, false);
        const bool several = selectedCount > 1;
        // The range is replaced only after the editor and the engine have had the marker, so both
        // see its own range; just the view gets the range of the whole selection. With
        // selectedCount 1 the marker's range stays.
        if (several && selectedRange)
            copy.range = *selectedRange;
        if (!copy.isWholeFileMarker()) {
            // Asked again, because the activation above may have changed the active session since
            // it was first read.
            if (FileSession* session = handle->getActiveFileSession())
                session->showMarker(copy, several, several, wasActive);
        }
        return;
    }
    showInEditor(0, &copy, true, false);
    handle->notifyFileMarkersChanged(this);
}

void MarkerView::onDoubleClickMarkerFromListCtrl(int markerIndex, bool isFileRow, bool zoom)
{
    if (!onGuiThread()) {
        QMetaObject::invokeMethod(this, "onDoubleClickMarkerFromListCtrl", Qt::QueuedConnection,
                                  Q_ARG(int, markerIndex), Q_ARG(bool, isFileRow), Q_ARG(bool, zoom));
        return;
    }
    FileMarker copy;
    AppEngine* handle = markerAt(markerIndex, copy);
    if (!handle)
        return;
    MainApp* app = handle->getMainApp();
    // Stays false unless openMarkerFile sets it; the steps below use it to tell a file opened just
    // now from one that was open before.
    bool opened = false;
    if (!app || !app->openMarkerFile(copy, opened))
        return;
    // Read after the file has been opened, since that can change which session is active.
    FileSession* session = handle->getActiveFileSession();
    if (!session)
        return;
    // onSelectMarkerFromListCtrl sets the current marker only for a file that is open, so for one
    // opened just now it is still to be done.
    if (opened) {
        showInEditor(0, &copy, true, false);
        handle->setCurrentMarker(copy.markerId, nullptr, false, true);
    }
    session->showMarker(copy, zoom, true, !opened);
}

void MarkerView::onSelectMarkerFromInactiveFile(int markerIndex, bool isFileRow)
{
    if (!onGuiThread()) {
        QMetaObject::invokeMethod(this, "onSelectMarkerFromInactiveFile", Qt::QueuedConnection,
                                  Q_ARG(int, markerIndex), Q_ARG(bool, isFileRow));
        return;
    }
    FileMarker copy;
    AppEngine* handle = markerAt(markerIndex, copy);
    if (!handle)
        return;
    if (isFileRow) {
        showInEditor(0, &copy, true, false);
        handle->notifyFileMarkersChanged(this);
        return;
    }
    // Handled as a single selection: count 1 keeps the marker's own range, and an open file gets
    // activated on the way. If the file is closed, only the editor and the listeners learn of it.
    onSelectMarkerFromListCtrl(&copy, 1, &copy.range, false);
}

void MarkerView::onSelectMarkerForComparison(const FileMarker* marker, bool checked, int markerIndex)
{
    (void)marker;
    if (!onGuiThread()) {
        // The pointer is replaced by null because it points into the engine's list, which may be
        // refilled before the queued call runs. The method finds its marker by index in either
        // case.
        QMetaObject::invokeMethod(this, "onSelectMarkerForComparison", Qt::QueuedConnection,
                                  Q_ARG(const FileMarker*, nullptr), Q_ARG(bool, checked),
                                  Q_ARG(int, markerIndex));
        return;
    }
    FileMarker copy;
    AppEngine* handle = markerAt(markerIndex, copy);
    if (!handle)
        return;
    if (!handle->getFileMarkerData().getFileInfo(copy.fileId).isOpen) {
        // The file comes up first; the comparison is marked whatever that
        // gave.
        if (MainApp* app = handle->getMainApp()) {
            bool opened = false;
            app->openMarkerFile(copy, opened);
        }
    }
    handle->selectMarkerForComparison(copy, checked);
}

// ---- search box callbacks

void MarkerView::onSearchText(const QString& text)
{
    refreshList(text, searchBox->searchFlags(), false);
}

void MarkerView::onRecentSearchChosen(const QString& text, int flags)
{
    refreshList(text, flags, false);
}

void MarkerView::onChangeFlags(SearchHistoryData::Flags flags)
{
    QString text = searchBox->text();
    // With an empty box, the entry highlighted in the popup list serves as the search text and is
    // copied into the box.
    if (text.isEmpty()) {
        SearchListBox* popup = searchBox->getPopup();
        const QModelIndex current = popup && popup->list ? popup->list->currentIndex() : QModelIndex();
        if (current.isValid()) {
            text = current.data(Qt::DisplayRole).toString();
            // Blocks the box's signals while its text is set, so the only search started is the
            // one below.
            const QSignalBlocker blocker(searchBox);
            searchBox->setText(text);
        }
    }
    // With no text from either source nothing is searched, and the new flags are not stored in
    // searchFlags.
    if (!text.isEmpty())
        refreshList(text, int(flags), false);
}

void MarkerView::onChangeFilter(int newFilter)
{
    // One click toggles two buttons, the one going off and the one coming on, and each calls the
    // slot. This test keeps the tree from being filled twice.
    if (newFilter == filter)
        return;
    // Must be set before refreshList, which takes the scope from it.
    filter = newFilter;
    if (SearchHistoryData* history = dockSearchHistory())
        history->setShowFilesMode(newFilter);
    // The same search in the new scope.
    refreshList(QString(), keepStoredFlags, true);
}

void MarkerView::slotOnChangeFilter()
{
    // Starting from the present filter means that nothing changes if no button is found checked.
    int chosen = filter;
    for (int i = 0; i < 3; ++i) {
        if (filterButtons[i] && filterButtons[i]->isChecked())
            chosen = i;
    }
    onChangeFilter(chosen);
}
