#include "MainWindow/MainWindow.h"
#include "Engine/AppEngine.h"
#include "OptionPages/AnalysisViewFrame.h"
#include "Shell/ShownSignal.h"
#include "ToolDialogs/IPAChartViewFrame.h"
#include <QCloseEvent>
#include <QDockWidget>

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

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent)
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
    // The documents' area; without a central widget the docks would take
    // the whole window.
    auto* documentArea = new QWidget(this);
    documentArea->setObjectName(QStringLiteral("DocumentArea"));
    setCentralWidget(documentArea);
    createDockWindows();
    resize(1024, 720);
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
