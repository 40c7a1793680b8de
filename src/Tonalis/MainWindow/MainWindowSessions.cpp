/*
 * Opens, activates and closes document views and keeps the window's caption, tabs, actions and
 * window list in step with the engine's sessions. createDocumentView and closeDocumentView change
 * the set of documents, and both lead to onUpdateFileSessions, which refreshes the tabs and then
 * the window state. Work that concerns several sessions is passed to the engine as an operation
 * object. A view, its session and its pane are separate things, so a removal has to deal with each
 * of them. createProgress gives an edit a listener that forwards its reports to a dialog.
 */
#include "Analysis/AnalyzerDisplayMode.h"
#include "Analysis/WaveViewModelInput.h"
#include "DocumentView/VantorView.h"
#include "Engine/AppEngine.h"
#include "MainWindow/MainWindow.h"
#include "Platform/FileUtils.h"
#include "Sessions/FileSession.h"
#include "Sessions/FileSessionOperations.h"
#include "Sessions/PaneStackLayout.h"
#include "Shell/NewFileNames.h"
#include "Tabs/MdiChildWidget.h"
#include "Tabs/MdiParentWidget.h"
#include "ToolDialogs/FileProgressDialog.h"
#include "Window/MultiOpenGLMdiParentWindow.h"
#include <QAction>
#include <QDebug>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <new>

namespace {

// Fills one window-list entry per session, active session first; the count
// goes on past the last entry, so the caller knows which entries to hide.
class WindowActionsUpdater : public FileSessionOperation
{
public:
    explicit WindowActionsUpdater(const std::vector<QAction*>& actions) : actions(actions) {}

    void apply(FileSession& session) override
    {
        if (size_t(count) < actions.size()) {
            QAction* action = actions[size_t(count)];
            // The number goes in first and the name last, so a file name that itself holds %1 or
            // %2 is not filled in again.
            action->setText(MainWindow::tr("&%1 %2").arg(count + 1).arg(session.getFileName()));
            // The session, not its file: two windows of one file share the
            // file's id, and the entry must bring back the one it names.
            action->setData(QVariant::fromValue<int>(session.getId()));
            action->setVisible(true);
        }
        ++count;
    }

    // Held by reference: the list must outlive the updater, which is a local of
    // updateWindowListActions.
    const std::vector<QAction*>& actions;
    int count = 0;
};

} // namespace

// Returns the view that shows the document, or null without an engine, without a session or when
// memory runs out. A new file gets a view of its own; an opened one may take over the active view
// if the engine allows it.
VantorView* MainWindow::createDocumentView(bool newFile, const QString& title, FileSession* session)
{
    AppEngine* handle = engine();
    if (!handle)
        return nullptr;
    handle->stopPlaybackAndRecording(true, true);

    VantorView* view = nullptr;
    bool madeHere = false;
    if (!newFile && handle->canReuseActiveView())
        view = getActiveVantorView();
    // Not an else branch: reuse may be allowed while there is no active view, and then one is made
    // as well.
    if (!view) {
        view = new VantorView(paneHost, session);
        madeHere = true;
    }
    FileSession* viewSession = view->getSession();
    // Only a view made in this call is deleted on failure; a reused one stays.
    if (!viewSession) {
        // A view without a session of its own can show nothing.
        if (madeHere)
            delete view;
        return nullptr;
    }
    view->setTitle(newFile ? nextNewFileName() : title);
    // A pane is added only along with a new view; a reused view adds none.
    if (madeHere && paneLayout)
        paneLayout->addWindow(viewSession->getId());
    onUpdateFileSessions();
    if (!newFile)
        return view;

    // Named before the file is set up, from the title the view was just given.
    viewSession->setNewFileName(view->getTitle());
    try {
        initNewFileSession(*viewSession);
    } catch (const std::bad_alloc&) {
        QMessageBox::critical(this, QStringLiteral("Not enough Memory"), QStringLiteral("Not enough memory"));
        // A view on a session that has no file would be an empty shell the
        // user could neither fill nor save: it goes, and so does its session.
        delete view;
        // The session pointer was taken before the view was deleted; the engine closes the session
        // on its own.
        handle->closeFileSession(viewSession);
        // The pane was added before the memory ran out, so the layout has to drop it too.
        if (paneLayout)
            paneLayout->removeClosedWindows();
        onUpdateFileSessions();
        return nullptr;
    }
    // The refresh above ran before the session had its new file; this one shows the result.
    onUpdateFileSessions();
    handle->stopPlaybackAndRecording(true, true);
    return view;
}

void MainWindow::initNewFileSession(FileSession& session)
{
    session.initNewFile();
}

void MainWindow::OnFileNew()
{
    createDocumentView(true, QString(), nullptr);
}

void MainWindow::OnFileClose()
{
    closeDocumentView(getActiveVantorView());
}

// Returns false, with nothing changed here, when there is no view or its queryClose refuses.
bool MainWindow::closeDocumentView(VantorView* view)
{
    if (!view || !view->queryClose())
        return false;
    // Must be read before the view is deleted, as the engine needs it afterwards.
    FileSession* session = view->getSession();
    delete view;
    if (AppEngine* handle = engine()) {
        if (session)
            handle->closeFileSession(session);
    }
    // Posted, so the tabs are not rebuilt while the request that led to this close is still being
    // handled.
    QTimer::singleShot(0, this, &MainWindow::onUpdateFileSessions);
    return true;
}

void MainWindow::onActivateFileSession(int fileSessionId)
{
    qDebug() << "MainWindow::onActivateFileSession " << fileSessionId;
    // The caption, the save actions and the window list name the active
    // document: a tab chosen makes them follow at once.
    AppEngine* handle = engine();
    if (handle && handle->activateFileSession(fileSessionId))
        updateWindowState();
}

// OnFileClose works on the active view, so the session is activated first. If that fails nothing
// is closed; otherwise another document would go in its place.
void MainWindow::onRequestFileSessionClose(int fileSessionId)
{
    AppEngine* handle = engine();
    if (handle && handle->activateFileSession(fileSessionId))
        OnFileClose();
}

bool MainWindow::activateSessionAt(const QPoint& glWindowPoint)
{
    AppEngine* handle = engine();
    if (!handle || !paneLayout || !paneLayout->selectStackAt(glWindowPoint))
        return false;
    // The current stack is the one under the point only once selectStackAt has succeeded, so this
    // cannot move above that test.
    const int32_t id = paneLayout->getStack(paneLayout->getCurrentStack()).currentId();
    return handle->activateFileSession(id);
}

void MainWindow::activatePaneOf(int fileSessionId)
{
    if (paneLayout && paneLayout->activatePane(fileSessionId))
        onUpdateFileSessions();
}

MultiOpenGLMdiParentWindow* MainWindow::getGlArea()
{
    return glWindow.data();
}

// With tabs, rebuilding them takes the place of the direct repaint request to the pane host. The
// window state follows in either case.
void MainWindow::onUpdateFileSessions()
{
    if (mdiParent)
        mdiParent->rebuildTabs();
    else if (paneHost)
        paneHost->requestUpdate();
    updateWindowState();
    updateChannelDisplayCombo();
}

void MainWindow::updateWindowState()
{
    AppEngine* handle = engine();
    // The sessions' titles are brought up to date first, because the caption below is built from
    // the active view's title.
    if (handle) {
        FileSessionOperations::UpdateWindowTitle titles;
        handle->applyToFileSessions(titles);
    }
    VantorView* view = getActiveVantorView();
    const QString product = QStringLiteral("Larkspire Video Pro");
    // The view's window title follows its file (with the unsaved mark);
    // before the first update it is the title the window gave it.
    const QString title = !view ? QString() : view->getWindowTitle().isEmpty() ? view->getTitle() : view->getWindowTitle();
    if (!title.isEmpty())
        setWindowTitle(title + tr(" - ") + product);
    else
        setWindowTitle(product);

    QAction* save = getActionFromID(ActionID::ID_FILE_SAVE);
    QAction* saveAll = getActionFromID(ActionID::ID_FILE_SAVEALL);
    if (save && saveAll) {
        // A modified active document already answers for both actions; the other sessions are
        // asked only when it has no changes.
        if (view && view->isModified()) {
            save->setEnabled(true);
            saveAll->setEnabled(true);
        } else {
            save->setEnabled(false);
            FileSessionOperations::IsModified modified;
            saveAll->setEnabled(handle && handle->queryFileSessions(modified));
        }
    }
    for (ActionID::Action id : {ActionID::ID_FILE_SAVE, ActionID::ID_FILE_SAVE_AS, ActionID::ID_FILE_SAVEALL,
                                ActionID::ID_FILE_CLOSE}) {
        if (QAction* action = getActionFromID(id))
            action->setVisible(view != nullptr);
    }
    onUpdateActions();
    updateWindowListActions();
}

void MainWindow::updateWindowListActions()
{
    WindowActionsUpdater updater(windowListActions);
    if (AppEngine* handle = engine())
        handle->applyToFileSessions(updater);
    // Hides what the updater did not fill: with 9 entries and 3 sessions, entries 3 to 8. With 11
    // sessions the count is past the end and the loop does not run; without an engine it is 0 and
    // the whole list is hidden.
    for (size_t i = size_t(updater.count); i < windowListActions.size(); ++i)
        windowListActions[i]->setVisible(false);
}

// Anything missing on the way, from the engine to the wave model, counts as an empty selection.
bool MainWindow::activeSelectionIsEmpty() const
{
    const AppEngine* handle = engine();
    if (!handle || !handle->hasActiveFileSession())
        return true;
    const FileSession* session = handle->getActiveFileSession();
    const WaveViewModelInput* wave = session ? session->getWaveViewModelInput() : nullptr;
    return !wave || wave->getSelection().isEmpty();
}

void MainWindow::onUpdateActions()
{
    OnUpdateNumSliders();
    OnUpdateNoteCombos();
    OnUpdateScaleSpinBoxes();
    OnUpdateBrightnessContrastSliders();
    if (VantorView* view = getActiveVantorView())
        view->updateUndoRedoToolActions(undoToolAction, redoToolAction);
    if (QAction* markerList = getActionFromID(ActionID::ID_VIEW_MARKERLIST_TWO))
        OnUpdateViewMarkerlist(*markerList);
    // Set before the base class updates its actions, so that pass finds the present selection
    // state.
    selectionEmpty = activeSelectionIsEmpty();
    updateChannelDisplayCombo();
    MainWindowBase::onUpdateActions();
}

void MainWindow::updateLayout(const char* msg, const char* file, int line)
{
    // The texts only name the caller.
    (void)msg;
    (void)file;
    (void)line;
    AppEngine* handle = engine();
    if (paneLayout && handle) {
        paneLayout->invalidateGeometry();
        Options::QuillonOptions& options = handle->getOptions();
        // Scale sharing depends on the display mode as well as on the layout option, so it is
        // worked out anew from the options here.
        paneLayout->setScaleSharing(options.windowLayout, getAnalyzerDisplayMode(options)->showsSpectrogram());
        FileSessionOperations::InvalidateViewLayout invalidate;
        handle->applyToFileSessions(invalidate);
    }
    // Unlike onUpdateFileSessions, a layout change refreshes both the tabs and the pane host.
    if (mdiParent)
        mdiParent->rebuildTabs();
    if (paneHost)
        paneHost->requestUpdate();
}

QMenu* MainWindow::createFileContextMenu()
{
    // The parent frees the menu at the latest when it goes itself. The shared actions added below
    // do not pass to the menu; the one made from text belongs to it.
    auto* menu = new QMenu(mdiParent ? static_cast<QWidget*>(mdiParent.data()) : this);
    for (ActionID::Action id :
         {ActionID::ID_FILE_SAVE, ActionID::ID_FILE_CLOSE, ActionID::ID_WINDOW_CLOSEALLBUTACTIVE}) {
        if (QAction* action = getActionFromID(id))
            menu->addAction(action);
    }
    QAction* explorer = menu->addAction(showInExplorerText());
    connect(explorer, &QAction::triggered, this, &MainWindow::showActiveFileInExplorer);
    menu->addSeparator();
    const AppEngine* handle = engine();
    // Tiling needs at least two documents, so its entries are left out for a single one.
    if (handle && handle->getFileSessionCount() > 1) {
        for (ActionID::Action id : {ActionID::ID_WINDOW_TILEHORIZONTALLY, ActionID::ID_WINDOW_TILEVERTICALLY}) {
            if (QAction* action = getActionFromID(id))
                menu->addAction(action);
        }
    }
    if (QAction* off = getActionFromID(ActionID::ID_WINDOW_TILING_OFF))
        menu->addAction(off);
    return menu;
}

void MainWindow::showActiveFileInExplorer()
{
    VantorView* view = getActiveVantorView();
    // A click can come after the document has gone, so view and session are looked up at that
    // moment.
    if (view && view->getSession())
        showInExplorer(view->getSession()->getFilePath());
}

namespace {

// The engine's handle on an edit's progress dialog: reports go to the
// dialog's worker; the dialog closes and deletes itself when the edit
// reports completed, and at the latest when the engine lets go of the
// handle (an edit that ends early must not leave a modal window behind).
class EditProgressHandle : public WaveViewLoadListener
{
public:
    explicit EditProgressHandle(FileProgressDialog* dialog) : dialog(dialog) {}
    // Reached with a dialog still set only if completed was never called; the edit then counts as
    // failed.
    ~EditProgressHandle() override
    {
        if (dialog)
            dialog->complete(false);
    }
    void beginAction(const QString& text, bool resetProgress) override
    {
        if (dialog)
            dialog->getListener()->beginAction(text, resetProgress);
    }
    void beginActionById(unsigned stringId) override
    {
        if (dialog)
            dialog->getListener()->beginActionById(stringId);
    }
    bool reportProgress(double percent) override
    {
        // Without a dialog the answer is true, in keeping with isCancelled, which is then false: a
        // dialog that has gone does not cancel the edit.
        return !dialog || dialog->getListener()->reportProgress(percent);
    }
    bool isCancelled() override { return dialog && dialog->getListener()->isCancelled(); }
    void completed(bool success) override
    {
        if (dialog)
            dialog->getListener()->completed(success);
        // Forgotten at once, so later reports go nowhere and the destructor does not complete the
        // dialog a second time.
        dialog = nullptr;
    }

    // Becomes null by itself when the dialog is deleted, be it by its own doing or together with
    // its parent window.
    QPointer<FileProgressDialog> dialog;
};

} // namespace

// Returns null without an active session, so callers must be ready to run without progress. The
// caller owns the handle, not the dialog, and must keep the handle until the edit is over: letting
// go of it early closes the dialog as failed.
std::unique_ptr<WaveViewLoadListener> MainWindow::createProgress(const QString& title)
{
    AppEngine* handle = engine();
    if (!handle || !handle->hasActiveFileSession())
        return nullptr;
    auto* dialog = new FileProgressDialog(handle->getActiveFileSession(), QString(), FileProgressDialog::ExternalMode,
                                          this, true);
    const QString label = title.isEmpty() ? tr("Edit file") : title;
    dialog->setWindowTitle(label);
    // Gives the dialog its text before the edit sends a first report.
    dialog->getListener()->beginAction(label, true);
    return std::make_unique<EditProgressHandle>(dialog);
}
