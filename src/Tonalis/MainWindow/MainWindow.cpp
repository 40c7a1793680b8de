/*
 * Builds the main window around the engine and connects its panes, menus, docks and status bar to
 * it. The constructor registers the window with the engine's options and several process-wide
 * hosts, and the destructor withdraws those registrations. Between them initMainWindow does the
 * real construction, creating actions first because menus, connections and docks look them up by
 * id. An engine may be missing, so methods ask engine() when they need it and do less when it
 * returns null. Smaller methods pass work on to the status bar, the channel combo box, the active
 * session or the dock panels.
 */
#include "MainWindow/MainWindow.h"
#include "Dialogs/SelectionDialog.h"
#include "DocumentView/VantorView.h"
#include "DocumentView/VtViewBase.h"
#include "Engine/AppEngine.h"
#include "OptionPages/AnalysisViewDialog.h"
#include "OptionPages/AnalysisViewFrame.h"
#include "Platform/DpiScale.h"
#include "Sessions/FileSession.h"
#include "Tabs/MdiChildWidget.h"
#include "Tabs/MdiParentWidget.h"
#include "ToolDialogs/IPAChartViewFrame.h"
#include "Ui/MainView.h"
#include "Util/Rounding.h"
#include <QAction>
#include <QCoreApplication>
#include <QDockWidget>
#include <QMenu>
#include <QMessageBox>
#include <QSignalBlocker>

namespace {

// The window becomes the dock's parent and the dock takes over the content, so neither needs
// deleting by the caller.
QDockWidget* makeDock(QMainWindow* window, const QString& objectName, const QString& title, QWidget* content)
{
    auto* dock = new QDockWidget(title, window);
    // Named before anything could restore the window state, which finds
    // the docks by name.
    dock->setObjectName(objectName);
    dock->setWidget(content);
    window->addDockWidget(Qt::RightDockWidgetArea, dock);
    return dock;
}

constexpr int windowListSize = 10;

} // namespace

// An engine object without an implementation counts as no engine, so callers need only test for
// null.
AppEngine* MainWindow::engine()
{
    AppEngine* handle = AppEngine::getCurrent();
    return handle && handle->hasImplementation() ? handle : nullptr;
}

MainWindow::MainWindow(QWidget* parent)
    : MainWindowBase(parent), statusBarReadouts(statusBarEngine),
      channelDisplay(new ChannelDisplayCombo(statusBarEngine, this))
{
    setWindowTitle(QStringLiteral("Larkspire Video Pro"));
    setObjectName(QStringLiteral("MainWindow"));
    // Both pointers stay null without an engine. The engine is remembered so that the destructor
    // can tell whether the one registered with still exists.
    if (AppEngine* handle = engine()) {
        paneLayout = &handle->getPaneLayout();
        registeredEngine = handle;
    }
    FileSessionManager::MainAppWindow::setRegistered(this);
    if (registeredEngine) {
        // The options record skips a listener it already holds.
        registeredOptions = &registeredEngine->getOptions();
        registeredOptions->addOptionsChangeListener(this);
        registeredOptions->addOutputZoomListener(this);
    }
    addVolumeControlListener(this);
    setAcceptDrops(true);
    setContextMenuPolicy(Qt::NoContextMenu);
    // The signal comes from the thread that computed the spectrum; the
    // automatic connection queues the redraw into this thread.
    connect(this, &MainWindow::ltasThreadHasFinished, this, &MainWindow::redrawLTASinUIThread);
    DocumentHost::set(this);
    ActionsHost::set(this);
}

// Each process-wide registration is withdrawn only if it still names this window, so a window
// created later keeps its own. The pane area is deleted here by hand because the QObject base
// would delete its children only after this class's members are gone.
MainWindow::~MainWindow()
{
    // The flag is set only by initMainWindow, so a window that was never initialised has no filter
    // to remove.
    if (eventFilterInstalled && QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(this);
    if (SystemMonitor::getCurrentClient() == this)
        SystemMonitor::setCurrentClient(nullptr);
    deviceWindow.reset();
    // The record is the engine's: only while that engine still lives.
    if (registeredOptions && AppEngine::isAlive(registeredEngine) && registeredEngine->hasImplementation()
        && &registeredEngine->getOptions() == registeredOptions) {
        // The order of the tests matters: the engine is known to be alive before it is
        // dereferenced, and the record's address must match the one the listeners were added to.
        registeredOptions->removeOutputZoomListener(this);
        registeredOptions->removeOptionsChangeListener(this);
    }
    removeVolumeControlListener(this);
    if (FileSessionManager::MainAppWindow::getRegistered() == this)
        FileSessionManager::MainAppWindow::setRegistered(nullptr);
    if (DocumentHost::get() == this)
        DocumentHost::set(nullptr);
    if (ActionsHost::get() == this)
        ActionsHost::set(nullptr);
    // The tab area reads the pane layout while it goes; it goes first.
    delete mdiParent.data();
}

// Runs once after construction. The sequence is pane area, actions, menus, connections, tool bars,
// status bar, docks, texts, and then the saved window state, since each step uses what earlier
// ones made.
void MainWindow::initMainWindow()
{
    // The document views' dialogs live above their layer: the window hands
    // them down.
    installDocumentViewDialogs();
    AppEngine* handle = engine();
    // paneLayout is set only in the constructor, so an engine that appears after construction
    // still leads to the bare placeholder.
    if (handle && paneLayout) {
        mdiParent = new MdiParentWidget(*paneLayout, handle->getFileSessionManager(),
                                        handle->getOptions().windowLayout, this);
        mdiParent->setObjectName(QStringLiteral("MdiParent"));
        // The placeholder is part of the tab area, so in this branch paneHost is not the central
        // widget itself but lies within it.
        paneHost = &mdiParent->getPlaceholder();
        connect(mdiParent, &MdiParentWidget::activateFileSession, this, &MainWindow::onActivateFileSession);
        connect(mdiParent, &MdiParentWidget::requestFileSessionClose, this, &MainWindow::onRequestFileSessionClose);
    } else {
        // Without an engine there are no panes: a bare placeholder keeps the
        // docks from taking the whole window.
        paneHost = new MdiChildWidget(this);
    }
    paneHost->setObjectName(QStringLiteral("PaneHost"));
    if (mdiParent)
        setCentralWidget(mdiParent);
    else
        setCentralWidget(paneHost);

    createActions();
    createMenus();
    connectActions();
    createToolBars();

    createStatusBar();
    createDockWindows();
    retranslateUi();
    // A default size that the restored state may replace. In safe mode the restore is skipped and
    // this size stands.
    resize(1024, 720);

    if (!handle || !handle->getOptions().isSafeMode())
        restoreWindowState();
    setUnifiedTitleAndToolBarOnMac(false);
    updateAcceleratorTable();

    // The name shows for two whole seconds: a coarse timer may end it up to
    // a tenth of a second early.
    profileMessageTimer.setTimerType(Qt::PreciseTimer);
    profileMessageTimer.setInterval(2000);
    connect(&profileMessageTimer, &QTimer::timeout, this, &MainWindow::OnResetProfile);
    focusTimer.setInterval(5000);
    focusTimer.setSingleShot(true);
    connect(&focusTimer, &QTimer::timeout, this, &MainWindow::resetFocus);
    // Starting a running timer begins its interval anew, so a burst of starts leads to a single
    // call, 1.5 seconds after the last one.
    deviceChangeTimer.setInterval(1500);
    deviceChangeTimer.setSingleShot(true);
    connect(&deviceChangeTimer, &QTimer::timeout, this, &MainWindow::onDeviceChangedTimer);
    if (QCoreApplication* app = QCoreApplication::instance()) {
        // A filter on the application object sees the events of all objects in the GUI thread, not
        // just this window's.
        app->installEventFilter(this);
        eventFilterInstalled = true;
    }

    // The outline drawn around a window part being captured.
    boundingRect = new QWidget(this, Qt::Window | Qt::FramelessWindowHint);
    // The Qt::Window flag makes this a separate top-level window, yet the main window remains its
    // parent and deletes it. It passes mouse events through, so it does not get in the way of what
    // lies beneath.
    boundingRect->setObjectName(QStringLiteral("BoundingRect"));
    boundingRect->setAttribute(Qt::WA_NoSystemBackground);
    boundingRect->setAttribute(Qt::WA_TransparentForMouseEvents);
    boundingRect->setWindowOpacity(0.5);
    boundingRect->hide();

    if (handle) {
        SystemMonitor::setCurrentClient(this);
        deviceWindow = std::make_unique<media::SystemMessageWindow>();
    }
    // Set last, so that the flag is true only once every part above exists.
    initialised = true;
}

// Null when there is no engine, no active file, no session or no view, as well as for a view of
// another kind.
VtViewBase* MainWindow::getActiveViewBase()
{
    const AppEngine* handle = engine();
    if (!handle || !handle->hasActiveFileSession())
        return nullptr;
    const FileSession* session = handle->getActiveFileSession();
    MainView* mainView = session ? session->getMainView() : nullptr;
    // The document view is both the sessions' view and the window's command
    // interface; a view that is not one has no commands.
    return dynamic_cast<VtViewBase*>(mainView);
}

VantorView* MainWindow::getActiveVantorView()
{
    // A dynamic_cast of null gives null, so a missing view needs no test of its own.
    return dynamic_cast<VantorView*>(getActiveViewBase());
}

void MainWindow::createMenus()
{
    // The base class fills the menus first, as there would be nothing to remove otherwise.
    MainWindowBase::createMenus();
    // The transport keys work anywhere in the window.
    for (int id = ActionID::ID_TOOLS_REWIND_TO_START; id <= ActionID::ID_TOOLS_FORWARD_TO_END; ++id) {
        // A shortcut works only when its action belongs to a widget, and adding it to the window
        // frees it from the menus. The loop relies on the transport ids being consecutive.
        if (QAction* action = getActionFromID(ActionID::Action(id)))
            addAction(action);
    }
    // Commands this program does not offer; their actions stay for hot keys
    // and tool bars.
    const auto remove = [this](MenuBarMenu menu, ActionID::Action id) {
        // removeAction only takes the entry out of the menu and does not delete the action.
        if (QAction* action = getActionFromID(id))
            getMenuBarMenu(menu)->removeAction(action);
    };
    remove(MarkersMenu, ActionID::ID_MARKERS_IMPORTFOLDERSTRUCTURE);
    remove(MarkersMenu, ActionID::ID_MARKERS_EXPORTMARKERS);
    remove(ViewMenu, ActionID::ID_VIEW_VIDEO);
    remove(FileMenu, ActionID::ID_FILE_EXPORTDATA);
    remove(ViewMenu, ActionID::ID_RULER_ADD);
    QMenu* amplitudeRulers = getContextMenuFromID(ContextMenuID::AmplitudeScaleRulerContext);
    for (ActionID::Action id : {ActionID::ID_AMPLITUDESCALE_NEWRULER, ActionID::ID_AMPLITUDESCALE_DELETERULER})
        amplitudeRulers->removeAction(getActionFromID(id));
    remove(FiltersMenu, ActionID::ID_FILTER_SHAPE_RECTANGLES);
    remove(FiltersMenu, ActionID::ID_FILTER_SHAPE_FORMANTS);
    remove(FiltersMenu, ActionID::ID_FILTER_SHOWRESPONSECURVE);
}

void MainWindow::connectActions()
{
    // Qt calls slots in the order they were connected, so those the base class connects here run
    // before the ones added below for the same action.
    MainWindowBase::connectActions();
    connect(getActionFromID(ActionID::ID_APP_EXIT), &QAction::triggered, this, &MainWindow::close);
    connect(getActionFromID(ActionID::ID_FILE_SAVE), &QAction::triggered, this, &MainWindow::OnFileSave);
    connect(getActionFromID(ActionID::ID_FILE_SAVE_AS), &QAction::triggered, this, &MainWindow::OnFileSaveAs);
    connect(getActionFromID(ActionID::ID_FILE_CLOSE), &QAction::triggered, this, &MainWindow::OnFileClose);
    connect(getActionFromID(ActionID::ID_TOOLS_SAVEPROFILES), &QAction::triggered, this,
            &MainWindow::OnToolsSaveprofile);
    // The undo and redo entries change with every undo and redo.
    for (ActionID::Action id : {ActionID::ID_EDIT_UNDO, ActionID::ID_EDIT_REDO})
        connect(getActionFromID(id), &QAction::triggered, this, &MainWindow::onUpdateActions);
    connect(getActionFromID(ActionID::ID_VIEW_MARKERLIST_TWO), &QAction::triggered, this,
            &MainWindow::OnViewMarkerlist);
}

void MainWindow::retranslateUi()
{
    // The tool actions may not exist yet, in which case there is nothing to translate.
    if (undoToolAction)
        undoToolAction->setToolTip(tr("Undo"));
    if (redoToolAction)
        redoToolAction->setToolTip(tr("Redo"));
    // The lines below adjust shared actions, so they must follow this call or its texts could
    // replace theirs.
    MainWindowBase::retranslateUi();
    if (QAction* about = getActionFromID(ActionID::ID_APP_ABOUT))
        about->setText(tr("&About Larkspire Video"));
    if (QAction* showAll = getActionFromID(ActionID::ID_MARKERS_SHOWALLMARKERS))
        OnUpdateMarkersShowallmarkers(*showAll);
}

// Makes ten hidden entries once, to be reused as sessions come and go. They share one slot, which
// tells them apart by sender() and by the session number in the action's data.
void MainWindow::createWindowListActions()
{
    for (int i = 0; i < windowListSize; ++i) {
        auto* action = new QAction(this);
        action->setObjectName(QStringLiteral("WindowListEntry%1").arg(i));
        action->setVisible(false);
        connect(action, &QAction::triggered, this, &MainWindow::activateWindowFromList);
        windowListActions.push_back(action);
    }
}

void MainWindow::insertWindowListActions()
{
    QMenu* menu = getMenuBarMenu(WindowMenu);
    if (!menu)
        return;
    // A menu does not own actions added this way. The entries go to the end of the menu, so the
    // time of this call decides their place.
    for (QAction* action : windowListActions)
        menu->addAction(action);
}

void MainWindow::activateWindowFromList()
{
    // sender() is null when the slot is called directly rather than by a signal, and the call then
    // does nothing.
    auto* action = qobject_cast<QAction*>(sender());
    AppEngine* handle = engine();
    if (!action || !handle)
        return;
    // The session display is refreshed only if the switch succeeded.
    if (handle->activateFileSession(action->data().toInt()))
        onUpdateFileSessions();
}

void MainWindow::createDockWindows()
{
    auto* analysis = new AnalysisViewFrame(this);
    addDockWidget(Qt::RightDockWidgetArea, analysis);
    // The panel is handed the shared actions themselves, so createActions must have run before
    // this method.
    analysis->getPanel()->setDisplayActions(getActionFromID(ActionID::ID_TOOLBAR_SHOW_NOTENAME),
                                            getActionFromID(ActionID::ID_TOOLBAR_SHOW_FREQUENCY),
                                            getActionFromID(ActionID::ID_USESHARPACCIDENTAL));
    analysisDock = analysis;
    // The chart edits the engine's tone-generator record: without an engine
    // there is no vowel chart. The dock names itself "VowelChartDock" before
    // anything could restore the window state.
    if (engine()) {
        auto* chartDock = new IPAChartViewFrame(this, vowelChartLinks());
        addDockWidget(Qt::RightDockWidgetArea, chartDock);
        vowelChartDock = chartDock;
    }
    markerDock = makeDock(this, QStringLiteral("FileMarkerList"), tr("Files / Markers"), createMarkerView());
    const struct
    {
        QDockWidget* dock;
        ActionID::Action action;
    } docks[] = {{analysisDock, ActionID::ID_VIEW_ANALYSIS},
                 {vowelChartDock, ActionID::ID_VIEW_VOWELCHART},
                 {markerDock, ActionID::ID_VIEW_MARKERLIST}};
    QDockWidget* base = nullptr;
    for (const auto& entry : docks) {
        // Done before the test for a missing dock, so the vowel chart's action becomes checkable
        // even without an engine.
        if (QAction* action = getActionFromID(entry.action))
            action->setCheckable(true);
        if (!entry.dock)
            continue;
        // The first dock present becomes the base and the others are stacked on it as tabs.
        // Without a vowel chart, the marker dock is still tabbed with the analysis dock.
        if (base)
            tabifyDockWidget(base, entry.dock);
        else
            base = entry.dock;
    }
}

void MainWindow::createStatusBar()
{
    statusBarReadouts.createStatusBar(*this);
}

void MainWindow::updateChannelDisplayCombo()
{
    channelDisplay->updateChannelDisplayCombo();
}

void MainWindow::onChangeChannelDisplay()
{
    channelDisplay->onChangeChannelDisplay();
}

// Multiplies the DPI-scaled base size by the option's factor. If scaling leaves 21 as it is,
// option 1 gives 15.75, rounded to 16, and option 4 gives 42. Option 2, a missing engine and
// values outside 0 to 4 all keep the factor 1.
int MainWindow::getToolbarIconSize() const
{
    AppEngine* handle = engine();
    const int32_t option = handle ? handle->getOptions().toolbarIconSize : 2;
    double factor = 1.0;
    switch (option) {
    case 0: factor = 0.5; break;
    case 1: factor = 0.75; break;
    case 3: factor = 1.5; break;
    case 4: factor = 2.0; break;
    default: break;
    }
    return int(roundHalfUp(DpiScale::instance()->scaleYInt(21) * factor));
}

// The box is modal, so the call returns only after the user has closed it.
void MainWindow::notImplemented(QWidget* parent)
{
    QMessageBox::information(parent, QStringLiteral("Larkspire Video Pro"), tr("This feature is not yet implemented."),
                             QMessageBox::Ok);
}

void MainWindow::setComboIndexSilently(QPointer<QComboBox>& combo, int index)
{
    // Qt would take -1 as a request to deselect. Here it means that no match was found, and the
    // current selection stays.
    if (!combo || index == -1)
        return;
    // Slots connected to the box are not called, so a change made by the program is not handled as
    // a user's choice.
    const QSignalBlocker blocker(combo.data());
    combo->setCurrentIndex(index);
}

// Takes the keyboard focus to the window itself, away from whichever child holds it. focusTimer
// calls this five seconds after it was last started.
void MainWindow::resetFocus()
{
    setFocus(Qt::OtherFocusReason);
}

void MainWindow::attachAnalysisView(FileSession& session)
{
    // The panel exists only once its dock has been made. Until then the session is left without
    // one.
    if (AnalysisViewDialog* panel = AnalysisViewDialog::getInstance())
        session.attachAnalysisView(panel);
}

void MainWindow::redrawVowelChart()
{
    // There is no chart when the window was built without an engine, and the request is then
    // dropped.
    if (IPAChartView* chart = getVowelChart())
        chart->refreshScene();
}
