#pragma once
#include "MainWindow/MainWindowBase.h"
#include "Ui/MainAppWindow.h"
#include <QDockWidget>
#include <QMainWindow>
#include <QPointer>

// The application's one top-level window, so far a frame: the title, the
// shared actions and menus, the empty analysis and vowel-chart docks, the
// start-up signal at every show, and an orderly close. It is the engine's
// main application window from construction to destruction.
class MainWindow : public MainWindowBase, public FileSessionManager::MainAppWindow
{
    Q_OBJECT

public:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    // Builds the actions, menus and docks. Called once, after the engine
    // made its input volume control and before the first show.
    void initMainWindow();

    // The command interface of the active session's document view; null
    // without an engine, an active session or a view on it.
    VtViewBase* getActiveViewBase() override;

    // The work that needs the window on the screen, posted by the first
    // show: the GL area, the previous session or a new document, the panes;
    // it ends by posting the application's own post-start-up work.
    void postStartup();
    // Run by the application after postStartup: the first start's welcome,
    // or recording at start when asked for. Always true.
    bool processStartupOptions();
    // Once after the first show: tells how many recordings of a crashed run
    // were saved and where, with a button that opens their folder.
    void showRecoveredRecordingsMessage();
    void ShowWelcomeDialog();

    QDockWidget* getAnalysisDock() const { return analysisDock; }
    QDockWidget* getVowelChartDock() const { return vowelChartDock; }

    // FileSessionManager::MainAppWindow
    void onInputVolumeChanged() override {}
    void onOutputVolumeChanged() override {}
    void startLevelMeterTimer() override {}
    void stopLevelMeterTimer() override {}
    void onRecordingStateChanged() override {}
    QWidget* getMainWidget() override { return this; }
    void onSelectionEmptyChanged(bool empty) override { (void)empty; }
    void onLTASThreadFinished() override {}
    QMenu* createFileContextMenu() override { return nullptr; }

public slots:
    // The file commands the window connects itself; they get their work
    // with the file commands.
    void OnFileSave() {}
    void OnFileSaveAs() {}
    void OnFileClose() {}
    void OnToolsSaveprofile() {}

protected slots:
    // The base's menus, less the entries this program does not offer.
    void createMenus() override;
    // The base's connections, plus exit, the window's own file commands, a
    // refresh after every undo and redo, and the second marker-list entry.
    void connectActions() override;
    // The recent-file and window lists are still empty.
    void createRecentFileActions() override {}
    void insertRecentFileActions() override {}
    void createWindowListActions() override {}
    void insertWindowListActions() override {}

protected:
    void showEvent(QShowEvent* event) override;
    // Stops playback and recording and lets every session ask to be saved;
    // a cancelled question keeps the window open, otherwise the window
    // closes and, the last window gone, the event loop ends.
    void closeEvent(QCloseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    void createDockWindows();

    QPointer<QDockWidget> analysisDock;
    QPointer<QDockWidget> vowelChartDock;
};
