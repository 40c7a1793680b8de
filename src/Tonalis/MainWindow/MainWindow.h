#pragma once
#include "Devices/DeviceChangeMonitor.h"
#include "DocumentView/DocumentHost.h"
#include "Engine/EngineListeners.h"
#include "MainWindow/MainStatusBar.h"
#include "MainWindow/MainWindowBase.h"
#include "MainWindow/StatusBarEngineAdapter.h"
#include "Options/QuillonOptions.h"
#include "Tabs/MdiChildWidget.h"
#include "Tabs/MdiParentWidget.h"
#include "Window/MultiOpenGLMdiParentWindow.h"
#include "Ui/MainAppWindow.h"
#include <QBasicTimer>
#include <QComboBox>
#include <QDockWidget>
#include <QKeySequence>
#include <QMainWindow>
#include <QPointer>
#include <QTimer>
#include <memory>
#include <vector>

class AppEngine;
class FileSession;
class PaneStackLayout;
class VantorView;

// The application's one top-level window: the tab area whose placeholder
// the GL window covers and which parents every document view, the analysis,
// vowel-chart and marker docks, the status bar, the document-view factory,
// the caption and save states, and the engine's main application window.
//
// The program makes it after the engine, calls initMainWindow, shows it and
// runs the event loop; the first show posts postStartup, which makes the GL
// window. Closing only confirms: the program tears the engine down after the
// loop, once it has saved what the engine owns. Made without an engine (a
// test of its menus) it builds its actions and menus and registers nowhere.
//
// GUI thread only, except onLTASThreadFinished.
class MainWindow : public MainWindowBase,
                   public FileSessionManager::MainAppWindow,
                   public Options::OptionsChangeListener,
                   public DeviceChangeListener,
                   public Options::OutputZoomListener,
                   public SystemMonitor::Client,
                   public DocumentHost
{
    Q_OBJECT

public:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    // Builds the central tab area, actions, menus, status bar and docks,
    // the timers and the application-wide event filter. Called once, after
    // the engine made its input volume control and before the first show.
    void initMainWindow();

    // The command interface of the active session's document view; null
    // without an engine, an active session or a view on it.
    VtViewBase* getActiveViewBase() override;
    // The active document view, when it is one of ours.
    VantorView* getActiveVantorView();

    // A document view on a new handle of session (null: a new session),
    // titled title and added to the current pane; for a new file it gets
    // the next new-file name and an empty file instead. A file may go into
    // the active view instead when that view can take it. Null when the
    // view got no working session (nothing of it is left open then).
    VantorView* createDocumentView(bool newFile, const QString& title, FileSession* session);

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
    void ShowWelcomeDialog() override;

    QDockWidget* getAnalysisDock() const { return analysisDock; }
    QDockWidget* getVowelChartDock() const { return vowelChartDock; }
    QDockWidget* getMarkerDock() const { return markerDock; }
    MdiParentWidget* getMdiParent() const { return mdiParent; }
    MdiChildWidget* getPaneHost() const { return paneHost; }
    MainStatusBar& getMainStatusBar() { return statusBarReadouts; }
    ChannelDisplayCombo& getChannelDisplay() { return *channelDisplay; }

    // Shows or hides one marker type (its bit of the search history's
    // types), then lays the views out again when that changed whether any
    // type shows.
    void toggleMarkerType(int bit);

    // Tool-bar icon side in pixels for the icon-size option.
    int getToolbarIconSize() const;
    static void notImplemented(QWidget* parent);

    // With the status-bar bit on: shows the bar, making it the first time.
    void createStatusBar();
    void updateChannelDisplayCombo();

    // FileSessionManager::MainAppWindow
    void onInputVolumeChanged() override;
    void onOutputVolumeChanged() override;
    void startLevelMeterTimer() override;
    void stopLevelMeterTimer() override;
    void onRecordingStateChanged() override;
    QWidget* getMainWidget() override { return this; }
    void onSelectionEmptyChanged(bool empty) override;
    void onLTASThreadFinished() override;
    QMenu* createFileContextMenu() override;
    std::unique_ptr<WaveViewLoadListener> createProgress(const QString& title) override;

    // Options::OptionsChangeListener
    void onOptionsChanged() override { onUpdateOptions(); }
    // DeviceChangeListener
    void onDeviceChange(bool initial, int reason) override { onChangeDeviceNumber(initial, reason != 0); }
    // Options::OutputZoomListener
    void onOutputZoomChanged() override { onChangeColorMapRange(); }
    void onFrequencyRangeChanged() override { onChangeFrequencyRange(); }
    // SystemMonitor::Client
    void onSystemDeviceChange() override;

    // DocumentHost
    MultiOpenGLMdiParentWindow* getGlArea() override;
    void activatePaneOf(int fileSessionId) override;
    bool activateSessionAt(const QPoint& glWindowPoint) override;
    bool closeDocumentView(VantorView* view) override;
    void refreshActions() override { onUpdateActions(); }
    void updateWindowState() override;
    void attachAnalysisView(FileSession& session) override;
    void redrawVowelChart() override;

    void setComboIndexSilently(QPointer<QComboBox>& combo, int index);

signals:
    void ltasThreadHasFinished();

public slots:
    void onUpdateFileSessions();
    void updateLayout(const char* msg, const char* file = "", int line = 0);
    void redrawLTASinUIThread();
    void onActivateFileSession(int fileSessionId);
    void onRequestFileSessionClose(int fileSessionId);
    void showActiveFileInExplorer();
    QString showInExplorerText() const { return tr("Show in Explorer"); }
    void resetFocus();
    void onUpdateOptions();
    void onChangeDeviceNumber(bool changeAudio, bool changeMidi);
    void updateVowelChartToolbar();
    void onChangeChannelDisplay();

    void OnFileNew() override;
    void OnFileClose();
    void OnFileSave();
    void OnFileSaveAs();
    void OnViewSetlanguage() {}
    // Handlers of the profile, slider, mixer and shortcut work, still empty.
    void OnSelectProfile() {}
    void OnResetProfile() {}
    void OnProfileMessage() {}
    void OnUpdateSelectProfile(QAction&) {}
    void OnUpdateNumSliders() {}
    void OnUpdateNoteCombos() {}
    void OnUpdateScaleSpinBoxes() {}
    void OnUpdateBrightnessContrastSliders() {}
    void onMixerCtrlChange() {}
    void onChangeColorMapRange() {}
    void onChangeFrequencyRange() {}
    void onDeviceChangedTimer() {}
    void OnHotkeyTakescreenshot() {}
    void OnToolsSaveprofile() {}
    void updateAcceleratorTable() {}
    void restoreWindowState() {}
    void saveWindowState() {}

    // ---- files, recent files, window state and session restore
    // ---- end of files

    // ---- shortcuts, window-wide actions, zoom proxy
    // ---- end of shortcuts

    // ---- command handlers and display toggles
    // ---- end of handlers

protected slots:
    // The base's menus, less the entries this program does not offer.
    void createMenus() override;
    // The base's connections, plus exit, the window's own file commands, a
    // refresh after every undo and redo, and the second marker-list entry.
    void connectActions() override;
    void retranslateUi() override;
    void onUpdateActions() override;
    // The recent-file list is still empty.
    void createRecentFileActions() override {}
    void insertRecentFileActions() override {}
    void createWindowListActions() override;
    void insertWindowListActions() override;
    // A window-list entry: the session of its file becomes active.
    void activateWindowFromList();

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void showEvent(QShowEvent* event) override;
    // Stops the engine's work and lets every session ask to be saved. A
    // cancel keeps the window open and starts the stopped work again;
    // otherwise the close is accepted and the program tears down after the
    // event loop.
    void closeEvent(QCloseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    // Back over the window the pointer has the default shape again.
    void enterEvent(QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

    // Gives a new document's session its empty file; throws std::bad_alloc
    // when memory runs out.
    virtual void initNewFileSession(FileSession& session);

    // The engine the window works with: the current handle while it has an
    // engine, else null.
    static AppEngine* engine();

    // Made by postStartup; null before and after it went.
    QPointer<MultiOpenGLMdiParentWindow> glWindow;
    bool postStartupDone = false;
    bool selectionEmpty = true;

private:
    void createDockWindows();
    // The active session's selection is empty (true without one).
    bool activeSelectionIsEmpty() const;
    void updateWindowListActions();
    // Starts again what a close stopped before the user cancelled it.
    void resumeAfterCancelledClose();

    PaneStackLayout* paneLayout = nullptr;
    // The options record the window registered with, to leave it again.
    Options::QuillonOptions* registeredOptions = nullptr;
    AppEngine* registeredEngine = nullptr;

    QPointer<MdiParentWidget> mdiParent;
    QPointer<MdiChildWidget> paneHost;
    QPointer<QDockWidget> analysisDock;
    QPointer<QDockWidget> vowelChartDock;
    QPointer<QDockWidget> markerDock;
    std::vector<QAction*> windowListActions;

    // Controls of the tool bars, which are still to come.
    QPointer<QComboBox> profileCombo;
    QPointer<QAction> undoToolAction;
    QPointer<QAction> redoToolAction;

    StatusBarEngineAdapter statusBarEngine;
    MainStatusBar statusBarReadouts;
    ChannelDisplayCombo* channelDisplay;
    std::unique_ptr<media::SystemMessageWindow> deviceWindow;

    // Empty until the shortcuts are read: then no key press matches.
    QKeySequence screenshotKeys;
    QBasicTimer levelMeterTimer;
    QTimer profileMessageTimer;
    QTimer focusTimer;
    QTimer deviceChangeTimer;
    QWidget* boundingRect = nullptr;
    bool initialised = false;
    bool postStartupPosted = false;
    bool resetProfileOnClick = false;
    bool eventFilterInstalled = false;

    // ---- members: files
    // ---- members: shortcuts
    // ---- members: handlers
};
