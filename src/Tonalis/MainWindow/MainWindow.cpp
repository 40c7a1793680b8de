#include "MainWindow/MainWindow.h"
#include "DocumentView/VtViewBase.h"
#include "Engine/AppEngine.h"
#include "OptionPages/AnalysisViewFrame.h"
#include "Sessions/FileSession.h"
#include "Shell/ShownSignal.h"
#include "ToolDialogs/IPAChartViewFrame.h"
#include "Ui/MainView.h"
#include <QAction>
#include <QCloseEvent>
#include <QDockWidget>
#include <QMenu>

namespace {

QDockWidget* makeDock(QMainWindow* window, const QString& objectName, const QString& title, QWidget* content)
{
    auto* dock = new QDockWidget(title, window);
    dock->setObjectName(objectName);
    dock->setWidget(content);
    window->addDockWidget(Qt::RightDockWidgetArea, dock);
    return dock;
}

} // namespace

MainWindow::MainWindow(QWidget* parent) : MainWindowBase(parent)
{
    setWindowTitle(QStringLiteral("Larkspire Video Pro"));
    setObjectName(QStringLiteral("MainWindow"));
    FileSessionManager::MainAppWindow::setRegistered(this);
}

MainWindow::~MainWindow()
{
    if (FileSessionManager::MainAppWindow::getRegistered() == this)
        FileSessionManager::MainAppWindow::setRegistered(nullptr);
}

void MainWindow::initMainWindow()
{
    createActions();
    createMenus();
    connectActions();
    createToolBars();
    // The documents' area; without a central widget the docks would take
    // the whole window.
    auto* documentArea = new QWidget(this);
    documentArea->setObjectName(QStringLiteral("DocumentArea"));
    setCentralWidget(documentArea);
    createDockWindows();
    retranslateUi();
    resize(1024, 720);
}

VtViewBase* MainWindow::getActiveViewBase()
{
    // The current handle, as the views ask it: the program-wide one in the
    // program.
    const AppEngine* engine = AppEngine::getCurrent();
    if (!engine || !engine->hasImplementation() || !engine->hasActiveFileSession())
        return nullptr;
    const FileSession* session = engine->getActiveFileSession();
    MainView* mainView = session ? session->getMainView() : nullptr;
    // The document view is both the sessions' view and the window's command
    // interface; a view that is not one has no commands.
    return dynamic_cast<VtViewBase*>(mainView);
}

void MainWindow::createMenus()
{
    MainWindowBase::createMenus();
    // The transport keys work anywhere in the window.
    for (int id = ActionID::ID_TOOLS_REWIND_TO_START; id <= ActionID::ID_TOOLS_FORWARD_TO_END; ++id) {
        if (QAction* action = getActionFromID(ActionID::Action(id)))
            addAction(action);
    }
    // Commands this program does not offer; their actions stay for hot keys
    // and tool bars.
    const auto remove = [this](MenuBarMenu menu, ActionID::Action id) {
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

void MainWindow::createDockWindows()
{
    analysisDock = makeDock(this, QStringLiteral("AnalysisDock"), tr("Analysis"), new AnalysisViewFrame);
    vowelChartDock = makeDock(this, QStringLiteral("VowelChartDock"), tr("Vowel Chart"), new IPAChartViewFrame);
    tabifyDockWidget(analysisDock, vowelChartDock);
}

void MainWindow::showEvent(QShowEvent* event)
{
    signalMainWindowShown();
    QMainWindow::showEvent(event);
}

void MainWindow::moveEvent(QMoveEvent* event)
{
    notifyWindowMoved();
    QMainWindow::moveEvent(event);
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    AppEngine& engine = AppEngine::getInstance();
    engine.prepareShutdown();
    if (!engine.confirmCloseFileSessions(true)) {
        engine.clearPendingUpdates();
        event->ignore();
        return;
    }
    // The engine stays until the program has saved the user settings from
    // its live records; the program ends it after that.
    event->accept();
}
