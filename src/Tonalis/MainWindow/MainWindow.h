#pragma once
#include "Devices/DeviceChangeMonitor.h"
#include "DocumentView/DocumentHost.h"
#include "Engine/EngineListeners.h"
#include "MainWindow/MainStatusBar.h"
#include "MainWindow/MainWindowBase.h"
#include "MainWindow/StatusBarEngineAdapter.h"
#include "OptionPages/OptionsSheet.h"
#include "Shell/ActionsHost.h"
#include "Options/QuillonOptions.h"
#include "Tabs/MdiChildWidget.h"
#include "ToolDialogs/ToneGeneratorWindowLinks.h"
#include "ToolDialogs/VowelChartWindowLinks.h"
#include "Tabs/MdiParentWidget.h"
#include "Window/MultiOpenGLMdiParentWindow.h"
#include "ViewWidgets/TnSlider.h"
#include "Widgets/LevelMeterSlider.h"
#include "Ui/MainAppWindow.h"
#include <QBasicTimer>
#include <QComboBox>
#include <QDockWidget>
#include <QKeySequence>
#include <QMainWindow>
#include <QPointer>
#include <QPixmap>
#include <QStringList>
#include <QTimer>
#include <memory>
#include <vector>

class AppEngine;
class IPAChartView;
class IPAChartViewFrame;
struct UnrecoveredRecording;
class FileSession;
class PaneStackLayout;
class VantorView;
class NumericEditButton;
class NumericEditSpinBox;
class QToolBar;
class ScaleWidgetController;
class SettingsSchema;
class SlidersSpinBox;
class TnSlider;
class UndoRedoMenu;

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
                   public DocumentHost,
                   public ActionsHost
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
    // The box beside it for the takes that stayed in the recording folder.
    void showUnrecoveredRecordingsMessage(const std::vector<UnrecoveredRecording>& left);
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

    // DocumentHost (refreshActions serves ActionsHost too)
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

    // The options sheet, modal, on the page asked for (MainWindowOptions.cpp).
    void showOptionsDialog(OptionsSheet::PageID pageToShow);
    void OnToolsOptions() override;
    void OnOptionsAudio() override;
    void OnOptionsDevice() override;
    void OnOptionsAnalyzer() override;
    void OnOptionsAnalyzerview() override;
    void OnOptionsColormap() override;
    void OnOptionsScale() override;
    void OnOptionsSliders() override;
    void OnEditfundamentalrangescheme() override;
    void OnVowelchartcontextEditfrequencyranges() override;

    void OnFileNew() override;
    void OnFileClose();
    void OnViewSetlanguage() {}
    // Handlers of the profile, slider, mixer and shortcut work, still empty.

    // ---- files, recent files, window state and session restore
    // Stops playback and recording, then the open dialog in the folder it
    // was last used in.
    void OnFileOpen() override;
    // The active document is saved where it is (a new one asks where).
    void OnFileSave();
    void OnFileSaveAs();
    // Every modified session asks to be saved, the active one first; the
    // first cancel stops the round.
    void OnFileSaveAll() override;
    // The same; false when the user cancelled.
    bool SaveAllModified();
    // The open dialog, starting in folder.
    void open(const QString& folder);
    void open() { OnFileOpen(); }
    // Opens the file into a document view (an unused empty one when the
    // active view is one) and shows it; a file already open only gets its
    // session activated (false then). False, with nothing shown, when no
    // file is at path; false after telling why when the open failed. A
    // settings profile file (".tnpr") is imported and applied instead
    // (ProfileFiles::importAndApplyProfile); true when it was.
    bool openFileByPath(const QString& path) override;
    // The file of the recent-file entry that sent this.
    void openRecentFile();
    // The file at path becomes the active document's and goes first in
    // the recent-file list.
    void addRecentFile(const QString& path) override;
    // The recent-file entries from the stored list: made at the window's
    // start and after each change of the list.
    void updateRecentFileActions();
    // Geometry, docks and maximised state of the last run; a first run is
    // placed on the primary screen.
    void restoreWindowState();
    // Geometry, docks, the open files and the active one, for the next run.
    void saveWindowState();
    // Reopens the files that were open when the program last closed, when
    // the options ask for that, and activates the one that was active.
    void restoreSession();
    // The docks' places into the profile's dock layout, and back.
    void saveDockLayout(Options::AuxWindowLayout& layout);
    void restoreDockLayout(const Options::AuxWindowLayout& layout);
    void createRecentFileActions() override;
    void insertRecentFileActions() override;
    // ---- end of files

    // ---- shortcuts, window-wide actions, zoom proxy
    // Gives the actions the shortcuts of the process-wide hotkey table. The
    // table is their only source: every action it names loses its keys
    // first, so a key moved to another command leaves the old one. Profile
    // entries whose profile the store holds trigger OnToolsSelectprofileCmd
    // with their entry index; the screenshot entry's first key goes to the
    // window's key filter.
    void updateAcceleratorTable();
    // A profile hot key (entry 185 to 227): applies the profile assigned to
    // the entry, when the profile store still holds it.
    virtual void OnToolsSelectprofileCmd(int index);
    // One wheel step up (in) or down (out) at the mouse pointer, sent to the
    // drawing area, which zooms the view under the pointer; nothing while
    // the pointer is outside the area or there is none.
    void OnZoominCurrent() override;
    void OnZoomoutCurrent() override;
    // The base's actions, then the window-wide ones (their shortcuts work
    // without a menu holding them) and the zoom proxy on the zoom actions.
    void createActions() override;
    // Empty while the table gives the screenshot no key.
    const QKeySequence& getScreenshotKeys() const { return screenshotKeys; }
    // ---- end of shortcuts

    // ---- command handlers and display toggles
    // Panes, docks and scales (each flips its option and shows the change;
    // the update handlers read the options, so the states never go stale).
    void OnViewPiano() override;
    void OnUpdateViewPiano(QAction& action) override;
    void OnViewAmbitusview() override;
    void OnUpdateViewAmbitusview(QAction& action) override;
    void OnViewSpectrumPiano() override;
    void OnUpdateViewSpectrumPiano(QAction& action) override;
    void OnViewSpectrumAmbitusview() override;
    void OnUpdateViewSpectrumAmbitusview(QAction& action) override;
    void OnViewStatusBar() override;
    void OnUpdateViewStatusBar(QAction& action) override;
    // Both short-term views come and go together.
    void OnViewShortTermAudio() override;
    void OnUpdateViewShortTermAudio(QAction& action) override;
    void OnViewEggHistory() override;
    void OnUpdateViewEggHistory(QAction& action) override;
    void OnViewWaveviewscale() override;
    void OnUpdateViewWaveviewscale(QAction& action) override;
    void OnViewEggHistoryTimeScale() override;
    void OnUpdateViewEggHistoryTimeScale(QAction& action) override;
    void OnMarkersShowmarkersonspectrogram() override;
    void OnUpdateMarkersShowmarkersonspectrogram(QAction& action) override;
    void OnMarkersShowmarkersontimeline() override;
    void OnUpdateMarkersShowmarkersontimeline(QAction& action) override;
    void OnViewFullscreen() override;
    // Full screen as the layout's flag says: without menu bar, status bar
    // and tab bars, or back to the normal window with them.
    void applyFullScreen();
    void OnViewMarkerlist() override;
    void OnUpdateViewMarkerlist(QAction& action) override;
    void OnViewVowelchart() override;
    void OnUpdateViewVowelchart(QAction& action) override;
    // Shows and raises the vowel chart dock, when there is one.
    void activateVowelChart();
    // "Generate sound...": gets the session to generate into; with an active
    // session then, shows the tone-generator window, made first when there
    // is none.
    void OnEditGenerateSound() override;
    // What the tone-generator window takes from this window: the transport
    // actions of its toolbar, the icon size, the vowel chart's node-tool
    // icon and activateVowelChart.
    ToneGeneratorWindowLinks toneGeneratorLinks();
    // What the vowel-chart dock takes from this window: the actions 240 to
    // 243 of its panel's toolbar, the icon size, "Generate Sound" and
    // updateVowelChartToolbar.
    VowelChartWindowLinks vowelChartLinks();
    // The vowel-chart dock and its chart view, null without the dock.
    IPAChartViewFrame* getVowelChartFrame() const;
    IPAChartView* getVowelChart() const;
    // The vowel-chart commands (MainWindowVowelChart.cpp): the chart's node
    // insert mode; deleting its selected (else last) path node, which is
    // then committed with the chart as sender; the vowel editing switch.
    void OnVowelChartAddNodes() override;
    void OnUpdateVowelChartAddNodes(QAction& action) override;
    void OnVowelChartDeleteNode() override;
    void OnUpdateVowelChartDeleteNode(QAction& action) override;
    void OnVowelChartEditVowelPositions() override;
    void OnUpdateVowelChartEditVowelPositions(QAction& action) override;
    void OnViewAnalysis() override;
    void OnUpdateViewAnalysis(QAction& action) override;
    void OnToolbarScaleLinear() override;
    void OnUpdateToolbarScalelinear(QAction& action) override;
    void OnToolbarScaleLog() override;
    void OnUpdateToolbarScalelog(QAction& action) override;
    void OnScaleVerticalSpectrum() override;
    void OnUpdateScaleVerticalSpectrum(QAction& action) override;
    void OnScaleHorizontalSpectrum() override;
    void OnUpdateScaleHorizontalSpectrum(QAction& action) override;
    void OnScaleVerticalSpectrogram() override;
    void OnUpdateScaleVerticalSpectrogram(QAction& action) override;
    void OnScaleHorizontalSpectrogram() override;
    void OnUpdateScaleHorizontalSpectrogram(QAction& action) override;
    void OnToolbarAnalyzerSpectrum() override;
    void OnUpdateToolbarAnalyzerSpectrum(QAction& action) override;
    void OnToolbarAnalyzerSpectrogram() override;
    void OnUpdateToolbarAnalyzerSpectrogram(QAction& action) override;
    void OnSpectrumContextWriteCursorInfo() override;
    void OnUpdateSpectrumContextWriteCursorInfo(QAction& action) override;
    void OnSpectrumContextWritePitchInfo() override;
    void OnUpdateSpectrumContextWritePitchInfo(QAction& action) override;
    void OnEggDisplayAudio() override;
    void OnUpdateEggDisplayAudio(QAction& action) override;
    void OnEggDisplayDAudio() override;
    void OnUpdateEggDisplayDAudio(QAction& action) override;
    void OnEggDisplayEgg() override;
    void OnUpdateEggDisplayEgg(QAction& action) override;
    void OnEggDisplayDEgg() override;
    void OnUpdateEggDisplayDEgg(QAction& action) override;
    void OnEggCLCriterionLevel() override;
    void OnUpdateEggCLCriterionLevel(QAction& action) override;
    void OnEggCLDEGGMaxMin() override;
    void OnUpdateEggCLDEGGMaxMin(QAction& action) override;
    void OnEggCLDEGGCriterionLevel() override;
    void OnUpdateEggCLDEGGCriterionLevel(QAction& action) override;
    void OnEggHistoryDisplayCQ() override;
    void OnUpdateEggHistoryDisplayCQ(QAction& action) override;
    void OnEggHistoryDisplayDEGGMaxMin() override;
    void OnUpdateEggHistoryDisplayDEGGMaxMin(QAction& action) override;
    // The two wavegram entries show their option but are never enabled.
    void OnEggHistoryDisplayEGGWavegram() override;
    void OnUpdateEggHistoryDisplayEGGWavegram(QAction& action) override;
    void OnEggHistoryDisplayDEGGWavegram() override;
    void OnUpdateEggHistoryDisplayDEGGWavegram(QAction& action) override;
    void OnVowelchartcontextLogarithmic() override;
    void OnUpdateVowelchartcontextLogarithmic(QAction& action) override;
    void OnVowelchartcontextControlrulers() override;
    void OnUpdateVowelchartcontextControlrulers(QAction& action) override;
    void OnVowelchartcontextShowResonanceMatrix() override;
    void OnUpdateVowelchartcontextShowResonanceMatrix(QAction& action) override;
    void OnVowelchartcontextShowharmonicvowels() override;
    void OnUpdateVowelchartcontextShowharmonicvowels(QAction& action) override;
    void OnVowelChartContextShowControlPanel() override;
    void OnUpdateVowelChartContextShowControlPanel(QAction& action) override;
    void OnVowelchartcontextPlayvowels() override;
    void OnUpdateVowelchartcontextPlayvowels(QAction& action) override;
    void OnUpdateVowelChartRecord(QAction& action) override;

    // Markers: the three type filters and "show all" (which clears every
    // type when any shows, else shows all three), the marker steps.
    void OnMarkertypeRange() override { toggleMarkerType(1); }
    void OnMarkertypePoint() override { toggleMarkerType(2); }
    void OnMarkertypeAuto() override { toggleMarkerType(4); }
    void OnUpdateMarkertypeRange(QAction& action) override;
    void OnUpdateMarkertypePoint(QAction& action) override;
    void OnUpdateMarkertypeAuto(QAction& action) override;
    void OnMarkersShowallmarkers() override;
    void OnUpdateMarkersShowallmarkers(QAction& action) override;
    void OnUpdateNewWindowOfCurrentFile(QAction& action) override;
    void OnUpdateEditfundamentalrangescheme(QAction& action) override;
    void OnMarkerPrevious() override;
    void OnMarkerNext() override;
    void OnMarkersZoomtopreviousmarker() override;
    void OnMarkersZoomtonextmarker() override;
    void OnMarkersZoomtocurrentmarker() override;
    void OnMarkerEditcurrent() override;

    // Sessions and windows. Tiling first makes new documents until two
    // sessions are open.
    void OnWindowCloseAll() override;
    void OnWindowCloseallbutactive() override;
    void OnWindowTilehorizontally() override;
    void OnWindowTilevertically() override;
    void OnWindowTilingOff() override;
    // A second window on the active file (one with frames), the two shown
    // in the two panes, the newer one first.
    void OnWindowNewwindowofcurrentfile() override;

    // Help: the web help pages, the support page (a fixed https address),
    // the log folder for a support request (nothing is sent), the sample
    // files, the display language.
    void OnHelpTopics() override;
    void OnHelpShowQuickstart() override;
    void OnHelpSupport() override;
    void OnHelpSendsupportrequest() override;
    void OnHelpOpensamplefiles() override;
    void OnToggleLanguage() override;
    static const char* supportPageAddress();

    // Transport: recording makes a document first when none is active; the
    // whole-file rewind and forward ignore a locked selection.
    void OnStartrecording() override;
    void OnToolsRewindToStartOfFile() override;
    void OnToolsForwardToEndOfFile() override;
    void OnToolsZoomin() override;
    void OnToolsZoomout() override;
    void OnSoundGeneratorStartRecording() override;
    void OnSoundGeneratorStop() override;
    void commitScaleChange();
    // The active document view's undo and redo: the tool-bar buttons, and
    // several steps at once from their drop-down lists (then a refresh).
    virtual void OnToolbarEditUndo();
    virtual void OnToolbarEditRedo();
    virtual void DoUndo(int numActions);
    virtual void DoRedo(int numActions);

    // Volume keys: 5 points a step. The input writes the device's mixer
    // (while it is open), the output the playback volume, both clamped.
    void OnVolumeIncreaseinput() override { changeInputVolume(5); }
    void OnVolumeDecreaseinput() override { changeInputVolume(-5); }
    void OnVolumeIncreaseoutput() override { changeOutputVolume(5); }
    void OnVolumeDecreaseoutput() override { changeOutputVolume(-5); }
    virtual void changeInputVolume(int percentDelta);
    virtual void changeOutputVolume(int percentDelta);
    // ---- end of handlers

    // ---- devices, mixer and tool-bar sliders
    // The tool-bar sliders follow the input device's mixer and the playback
    // volume; any thread may call it (another one re-posts it to the GUI
    // thread), and nothing happens while the window writes the volume itself.
    void onMixerCtrlChange();
    // The sliders' value changes: the input device's mixer (only when the
    // value differs), the playback volume, the colour map's top and range.
    void onSliderChangeInputVolume(int value);
    void onSliderChangeMasterVolume(int value);
    void onSliderChangeDynRangeTop(int value);
    void onSliderChangeOutputZoom(int ivalue);
    // The colour-map sliders take the options' values (truncated).
    void onChangeColorMapRange();
    void onChangeFrequencyRange();
    // The sliders' tips and tool tips.
    void updateSliderLabels();
    // The device change timer ran out: the engine checks its devices.
    void onDeviceChangedTimer();
    // ---- end of devices

    // ---- toolbars, action icons and profiles
    // The tool-bar actions' icons, cut from the icon strips, and the drop-down
    // menus of the snap and the two analyser buttons. Once, from createActions.
    void createActionIcons();
    // Throws away the toolbars and their controls of the last run and builds
    // them again from the current toolbar scheme, one toolbar a row; none in
    // full-screen mode or without a current scheme.
    void createToolBars() override;
    const QList<QToolBar*>& getToolBars() const { return toolBars; }
    // Applies the profile chosen in the profile combo (the last row,
    // "Manage Profiles", opens the profile manager; headers and the title
    // row "Settings Profiles" do nothing).
    virtual void OnSelectProfile();
    // The bubble that names the profile just applied, for 2 s or until the
    // next mouse press.
    virtual void OnProfileMessage();
    // Takes the bubble down and puts the profile combo back on its resting
    // entry.
    virtual void OnResetProfile();
    // Applies the profile through the application (which may rebuild the
    // tool bars); nothing without an application.
    virtual void applySettingsProfile(SettingsSchema& profile);
    // Refills the profile combo from the profile store, keeping its index.
    virtual void OnUpdateSelectProfile();
    void OnToolsManageprofiles() override;
    // Runs the save-profile dialog and, when it ended through its advanced
    // button, the profile manager; then the combo is back on its title row
    // and refilled.
    void OnToolsSaveprofile();
    // The value controls follow the engine, their signals blocked, so a
    // refresh never feeds back into it.
    virtual void OnUpdateNumSliders();
    virtual void OnUpdateNoteCombos();
    virtual void OnUpdateScaleSpinBoxes();
    virtual void OnUpdateBrightnessContrastSliders();
    // The note-slider count: fixes the sliders on the screen first when they
    // are not, then sets the count and redraws.
    void commitChangeNumSliders(double n);
    // ---- end of toolbars

    // ---- marker dock
    // The content of the dock "FileMarkerList", with this window's marker
    // actions; made once by createDockWindows.
    QWidget* createMarkerView();
    class MarkerView* getMarkerView() const;
    // The marker context menu's "Show in Explorer": the folder of the
    // dock's selected file.
    void OnMarkercontextExploreFolder() override;
    // The keyboard focus to the dock's search box.
    void OnMarkerSearch() override;
    // The dock's splitter state under "fileMarkerList" and its (empty)
    // recent searches under "recentMarkerSearches", in the settings group
    // the caller opened.
    void saveMarkerViewState(class QSettings& settings) const;
    void restoreMarkerViewState(class QSettings& settings);
    // ---- end of marker dock

    // ---- update check, About and crash handling
    // The Help menu's check: the new-version dialog, which checks by itself
    // and shows every outcome. Modal.
    void OnHelpCheckfornewversion() override;
    // The normal cursor, then the About dialog, modal.
    void OnAppAbout() override;
    // ---- end of update check

    // ---- image export
    // The export dialog, then the export it asks for.
    void OnFileSavescreenshot() override;
    // The screenshot key: with incomplete export options the export dialog
    // first (a rejected dialog ends it); then the active modal dialog is
    // captured, or else the tone-generator window when it is the active
    // window, or else the views of the active document.
    void OnHotkeyTakescreenshot();
    // A picture of the dialog or other top-level window under the stored
    // options; the window gets the keyboard focus back.
    void capturePopupWindow(QWidget& wind);
    // A picture of the active document's views as the options choose, told
    // in a message box; quick (the screenshot key) takes the template's
    // choices with one picture named as the options name it. Nothing
    // without an active document view; incomplete options open the dialog.
    void exportImage(QWidget* parent, bool quick);
    // The export dialog over parent; "Export Now" exports 500 ms after the
    // dialog left the screen.
    void showExportImageDialog(QWidget* parent);
    // The translucent outline over the screen rectangle (right and bottom
    // exclusive), just below the active modal dialog; and away again.
    void showBoundingRect(int left, int top, int right, int bottom);
    void hideBoundingRect();
    // The window's visible frame in screen coordinates.
    QRect getExtendedFrameBounds(QWidget* window) const;
    // Places the top-level window so that its visible frame covers rect;
    // rect is left as the window's full outer rectangle.
    void setOuterWindowGeometry(QWidget* window, QRect& rect);
    // ---- end of image export

protected slots:
    // The base's menus, less the entries this program does not offer.
    void createMenus() override;
    // The base's connections, plus exit, the window's own file commands, a
    // refresh after every undo and redo, and the second marker-list entry.
    void connectActions() override;
    void retranslateUi() override;
    void onUpdateActions() override;
    void createWindowListActions() override;
    void insertWindowListActions() override;
    // A window-list entry: the session it names becomes active.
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
    // The analysis, vowel-chart (only with an engine) and marker docks at
    // the right, tabbed.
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
    struct DockPlacement
    {
        QSize size;
        QPoint position;
        bool tabified = false;
    };
    // The docks in their layout order, each with its name in the layout.
    std::vector<std::pair<QDockWidget*, QString>> layoutDocks() const;
    void arrangeDocks();
    std::vector<QAction*> recentFileActions;
    QMap<QDockWidget*, int> dockAreas;
    QMap<QDockWidget*, DockPlacement> dockGeometry;
    // ---- members: shortcuts
    // The profile entries' actions mapped to their entry index; replaced,
    // with its connections, by every updateAcceleratorTable. A child.
    class QSignalMapper* profileShortcutMapper = nullptr;
    // The ZoomActionProxy, made with the actions.
    std::unique_ptr<QObject> zoomProxy;
    // ---- members: handlers
    // True only while the window itself writes the input volume, so the
    // mixer's notice of that change is not taken for an outside one.
    bool suppressMixerEcho = false;
    // ---- members: devices
protected:
    // The tool bars' sliders; null until the tool bars make them and after
    // a rebuild deleted them.
    QPointer<LevelMeterSlider> inputVolumeSlider;
    QPointer<TnSlider> masterVolumeSlider;
    QPointer<TnSlider> dynRangeTopSlider;
    QPointer<TnSlider> outputZoomSlider;

private:
    // ---- members: toolbars
    // The tool bars of the last createToolBars and their controls, guarded:
    // a control that went (or a rebuild cleared) reads as none.
    QList<QToolBar*> toolBars;
    QList<QPointer<QWidget>> toolbarSpacers;
    QPointer<QComboBox> profileCombo;
    QPointer<QWidget> profileSpacer;
    // The row names of the last refill: combo row r stands for entry r - 1.
    std::vector<QString> profileNames;
    QPointer<QAction> undoToolAction;
    QPointer<QAction> redoToolAction;
    QPointer<UndoRedoMenu> undoHistoryMenu;
    QPointer<UndoRedoMenu> redoHistoryMenu;
    QPointer<QComboBox> noteMinCombo;
    QPointer<QComboBox> noteMaxCombo;
    QPointer<QComboBox> channelDisplayCombo;
    QPointer<QWidget> numSlidersBox;
    QPointer<SlidersSpinBox> numSlidersSpinBox;
    QPointer<NumericEditButton> numSlidersButton;
    QPointer<QWidget> scaleMinBox;
    QPointer<NumericEditSpinBox> scaleMinSpinBox;
    QPointer<NumericEditButton> scaleMinButton;
    QPointer<QWidget> scaleMaxBox;
    QPointer<NumericEditSpinBox> scaleMaxSpinBox;
    QPointer<NumericEditButton> scaleMaxButton;
    QPointer<ScaleWidgetController> scaleController;
    // Kept for the update handlers that swap the analyser and vowel-node
    // icons later.
    QPixmap mainFrameTiles;
    QPixmap vowelChartTiles;
    // ---- members: marker dock
    QPointer<class MarkerView> markerView;
    // ---- members: update check
    // ---- members: image export
};
