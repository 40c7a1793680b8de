#pragma once
#include "MainWindow/ActionID.h"
#include "MainWindow/ContextMenuID.h"
#include <QMainWindow>
#include <array>

class QAction;
class QMenu;
class VtViewBase;

// The main window's base: it owns the one shared action of every command
// and every menu, and ties each action to the slot that handles it. Tool
// bars, shortcuts, docks and the views' context menus ask getActionFromID
// for the shared action instead of making their own, so a command has one
// text, one set of shortcuts and one state wherever it shows.
//
// Construction makes nothing; the main window's initialisation calls
// createActions, createMenus, connectActions, createToolBars and, once the
// status bar and docks exist, retranslateUi. No action may be asked for
// before createActions. Actions and menus are children of the window and
// live exactly as long as it.
class MainWindowBase : public QMainWindow
{
    Q_OBJECT

public:
    explicit MainWindowBase(QWidget* parent = nullptr);

    // The active document view's command interface, or null without one.
    virtual VtViewBase* getActiveViewBase() = 0;

public slots:
    // Commands and state updates of the window as a whole. The main window
    // gives them their work.
    virtual void OnFileNew() {}
    virtual void OnFileOpen() {}
    virtual void OnFileSaveAll() {}
    virtual void OnFileSavescreenshot() {}
    virtual void OnEditGenerateSound() {}
    virtual void OnToolsZoomin() {}
    virtual void OnToolsZoomout() {}
    virtual void OnViewPiano() {}
    virtual void OnUpdateViewPiano(QAction&) {}
    virtual void OnViewAmbitusview() {}
    virtual void OnUpdateViewAmbitusview(QAction&) {}
    virtual void OnViewStatusBar() {}
    virtual void OnUpdateViewStatusBar(QAction&) {}
    virtual void OnViewShortTermAudio() {}
    virtual void OnUpdateViewShortTermAudio(QAction&) {}
    virtual void OnViewEggHistory() {}
    virtual void OnUpdateViewEggHistory(QAction&) {}
    virtual void OnViewMarkerlist() {}
    virtual void OnUpdateViewMarkerlist(QAction&) {}
    virtual void OnViewVowelchart() {}
    virtual void OnUpdateViewVowelchart(QAction&) {}
    virtual void OnViewAnalysis() {}
    virtual void OnUpdateViewAnalysis(QAction&) {}
    virtual void OnViewWaveviewscale() {}
    virtual void OnUpdateViewWaveviewscale(QAction&) {}
    virtual void OnViewEggHistoryTimeScale() {}
    virtual void OnUpdateViewEggHistoryTimeScale(QAction&) {}
    virtual void OnViewFullscreen() {}
    virtual void OnMarkerPrevious() {}
    virtual void OnMarkerNext() {}
    virtual void OnMarkersZoomtocurrentmarker() {}
    virtual void OnMarkertypeAuto() {}
    virtual void OnUpdateMarkertypeAuto(QAction&) {}
    virtual void OnMarkertypePoint() {}
    virtual void OnUpdateMarkertypePoint(QAction&) {}
    virtual void OnMarkertypeRange() {}
    virtual void OnUpdateMarkertypeRange(QAction&) {}
    virtual void OnMarkersShowallmarkers() {}
    virtual void OnUpdateMarkersShowallmarkers(QAction&) {}
    virtual void OnMarkersShowmarkersonspectrogram() {}
    virtual void OnUpdateMarkersShowmarkersonspectrogram(QAction&) {}
    virtual void OnMarkersShowmarkersontimeline() {}
    virtual void OnUpdateMarkersShowmarkersontimeline(QAction&) {}
    virtual void OnMarkersImportfolderstructure() {}
    virtual void OnStartrecording() {}
    virtual void OnToolsManageprofiles() {}
    virtual void OnToolsOptions() {}
    virtual void OnWindowTilehorizontally() {}
    virtual void OnUpdateWindowTilehorizontally(QAction&) {}
    virtual void OnWindowTilevertically() {}
    virtual void OnUpdateWindowTilevertically(QAction&) {}
    virtual void OnWindowTilingOff() {}
    virtual void OnWindowMoveTabToOtherPane() {}
    virtual void OnUpdateWindowMoveTabToOtherPane(QAction&) {}
    virtual void OnWindowNewwindowofcurrentfile() {}
    virtual void OnUpdateNewWindowOfCurrentFile(QAction&) {}
    virtual void OnWindowCloseAll() {}
    virtual void OnWindowCloseallbutactive() {}
    virtual void OnHelpTopics() {}
    virtual void OnHelpShowQuickstart() {}
    virtual void ShowWelcomeDialog() {}
    virtual void OnHelpOpensamplefiles() {}
    virtual void OnHelpSendsupportrequest() {}
    virtual void OnHelpSupport() {}
    virtual void OnHelpCheckfornewversion() {}
    virtual void OnAppAbout() {}
    virtual void OnToolbarScaleLinear() {}
    virtual void OnUpdateToolbarScalelinear(QAction&) {}
    virtual void OnToolbarScaleLog() {}
    virtual void OnUpdateToolbarScalelog(QAction&) {}
    virtual void OnScaleVerticalSpectrum() {}
    virtual void OnUpdateScaleVerticalSpectrum(QAction&) {}
    virtual void OnScaleHorizontalSpectrum() {}
    virtual void OnUpdateScaleHorizontalSpectrum(QAction&) {}
    virtual void OnScaleVerticalSpectrogram() {}
    virtual void OnUpdateScaleVerticalSpectrogram(QAction&) {}
    virtual void OnScaleHorizontalSpectrogram() {}
    virtual void OnUpdateScaleHorizontalSpectrogram(QAction&) {}
    virtual void OnToolbarAnalyzerSpectrum() {}
    virtual void OnUpdateToolbarAnalyzerSpectrum(QAction&) {}
    virtual void OnToolbarAnalyzerSpectrogram() {}
    virtual void OnUpdateToolbarAnalyzerSpectrogram(QAction&) {}
    virtual void OnMdiNewHorzTabGroup() {}
    virtual void OnMdiNewVertGroup() {}
    virtual void OnZoominCurrent() {}
    virtual void OnZoomoutCurrent() {}
    virtual void OnOptionsAudio() {}
    virtual void OnOptionsDevice() {}
    virtual void OnOptionsAnalyzer() {}
    virtual void OnOptionsAnalyzerview() {}
    virtual void OnOptionsColormap() {}
    virtual void OnOptionsScale() {}
    virtual void OnOptionsSliders() {}
    virtual void OnToggleLanguage() {}
    virtual void OnMarkerSearch() {}
    virtual void OnMarkerEditcurrent() {}
    virtual void OnMarkersZoomtopreviousmarker() {}
    virtual void OnMarkersZoomtonextmarker() {}
    virtual void OnToolsRewindToStartOfFile() {}
    virtual void OnToolsForwardToEndOfFile() {}
    virtual void OnVolumeIncreaseinput() {}
    virtual void OnVolumeDecreaseinput() {}
    virtual void OnVolumeIncreaseoutput() {}
    virtual void OnVolumeDecreaseoutput() {}
    virtual void OnToolsUseVideo() {}
    virtual void OnUpdateToolsUseVideo(QAction&) {}
    virtual void OnSoundGeneratorStartPlayback() {}
    virtual void OnUpdateVowelChartPlay(QAction&) {}
    virtual void OnSoundGeneratorStop() {}
    virtual void OnSoundGeneratorStartRecording() {}
    virtual void OnUpdateVowelChartRecord(QAction&) {}
    virtual void OnVowelChartAddNodes() {}
    virtual void OnUpdateVowelChartAddNodes(QAction&) {}
    virtual void OnVowelChartDeleteNode() {}
    virtual void OnUpdateVowelChartDeleteNode(QAction&) {}
    virtual void OnSpectrumContextWritePitchInfo() {}
    virtual void OnUpdateSpectrumContextWritePitchInfo(QAction&) {}
    virtual void OnSpectrumContextWriteCursorInfo() {}
    virtual void OnUpdateSpectrumContextWriteCursorInfo(QAction&) {}
    virtual void OnViewSpectrumPiano() {}
    virtual void OnUpdateViewSpectrumPiano(QAction&) {}
    virtual void OnViewSpectrumAmbitusview() {}
    virtual void OnUpdateViewSpectrumAmbitusview(QAction&) {}
    virtual void OnEditfundamentalrangescheme() {}
    virtual void OnUpdateEditfundamentalrangescheme(QAction&) {}
    virtual void OnVowelChartContextShowControlPanel() {}
    virtual void OnUpdateVowelChartContextShowControlPanel(QAction&) {}
    virtual void OnVowelchartcontextShowResonanceMatrix() {}
    virtual void OnUpdateVowelchartcontextShowResonanceMatrix(QAction&) {}
    virtual void OnVowelchartcontextShowharmonicvowels() {}
    virtual void OnUpdateVowelchartcontextShowharmonicvowels(QAction&) {}
    virtual void OnVowelchartcontextLogarithmic() {}
    virtual void OnUpdateVowelchartcontextLogarithmic(QAction&) {}
    virtual void OnVowelchartcontextPlayvowels() {}
    virtual void OnUpdateVowelchartcontextPlayvowels(QAction&) {}
    virtual void OnVowelchartcontextControlrulers() {}
    virtual void OnUpdateVowelchartcontextControlrulers(QAction&) {}
    virtual void OnVowelChartEditVowelPositions() {}
    virtual void OnUpdateVowelChartEditVowelPositions(QAction&) {}
    virtual void OnVowelchartcontextEditfrequencyranges() {}
    virtual void OnMarkercontextExploreFolder() {}
    virtual void OnEggDisplayAudio() {}
    virtual void OnUpdateEggDisplayAudio(QAction&) {}
    virtual void OnEggDisplayDAudio() {}
    virtual void OnUpdateEggDisplayDAudio(QAction&) {}
    virtual void OnEggDisplayEgg() {}
    virtual void OnUpdateEggDisplayEgg(QAction&) {}
    virtual void OnEggDisplayDEgg() {}
    virtual void OnUpdateEggDisplayDEgg(QAction&) {}
    virtual void OnEggCLCriterionLevel() {}
    virtual void OnUpdateEggCLCriterionLevel(QAction&) {}
    virtual void OnEggCLDEGGMaxMin() {}
    virtual void OnUpdateEggCLDEGGMaxMin(QAction&) {}
    virtual void OnEggCLDEGGCriterionLevel() {}
    virtual void OnUpdateEggCLDEGGCriterionLevel(QAction&) {}
    virtual void OnEggHistoryDisplayCQ() {}
    virtual void OnUpdateEggHistoryDisplayCQ(QAction&) {}
    virtual void OnEggHistoryDisplayDEGGMaxMin() {}
    virtual void OnUpdateEggHistoryDisplayDEGGMaxMin(QAction&) {}
    virtual void OnEggHistoryDisplayEGGWavegram() {}
    virtual void OnUpdateEggHistoryDisplayEGGWavegram(QAction&) {}
    virtual void OnEggHistoryDisplayDEGGWavegram() {}
    virtual void OnUpdateEggHistoryDisplayDEGGWavegram(QAction&) {}

    // Commands of the document on screen, each handed to the operation of
    // the same name of the active view; ignored while no view is active.
    void OnFileFileinfo();
    void OnFileExportData();
    void OnEditUndo();
    void OnEditRedo();
    void OnEditCut();
    void OnEditCopy();
    void OnEditPaste();
    void OnEditClear();
    void OnEditCroptoselection();
    void OnEditSelectAll();
    void OnSelectvisiblerange();
    void OnEditSetselection();
    void OnToolsClearselection();
    void OnEditLockselection();
    void OnEditFadein();
    void OnEditFadeout();
    void OnEditNormalizevolume();
    void OnEditReplacewithsilence();
    void OnEditInsertsilence();
    void OnToolsZoomtoselection();
    void OnViewZoomoutfully();
    void OnViewTimeruler();
    void OnViewWaveview();
    void OnViewVideo();
    void OnViewFrequencyscale();
    void OnViewIntensityscale();
    void OnViewFreqviewscale();
    void OnViewTimelineTimeScale();
    void OnDisplaystafflinesandclef();
    void OnFreqscaleAddRulerThroughMenu();
    void OnFreqscaleDeleteAllRulers();
    void OnViewResetwindowlayout();
    void OnFilterAddFilter();
    void OnFilterDeleteAll();
    void OnFilterFilterplayback();
    void OnFilterApplyfilters();
    void OnFilterIsinclusive();
    void OnFilterIsexclusive();
    void OnFilterShapeRectangles();
    void OnFilterShapeFormants();
    void OnFilterShowResponseCurve();
    void OnMarkerAdd();
    void OnMarkerThumbUp();
    void OnMarkerThumbDown();
    void OnMarkersMerge();
    void OnMarkerDelete();
    void OnMarkersExportmarkers();
    void OnToolsStarttonegenerator();
    void OnToolsStoptonegenerator();
    void OnToolsDeselectalltones();
    void OnSlidersShowsliders();
    void OnToolbarFixslidersonscreen();
    void OnUseTranscribeTool();
    void OnInsertnoteslider();
    void OnToolsDeletenoteslider();
    void OnToolsSpaceslidersevenlyacrossselection();
    void OnSlidersSortascending();
    void OnSlidersUselowestundertoneasfundamental();
    void OnFileLoadsliderlayout();
    void OnFileSavesliderlayout();
    void OnFileExportNoteSliderAsMIDI();
    void OnToolsRewindToStart();
    void OnToolsPlay();
    void OnToolsStopanalyzer();
    void OnToolsForwardToEnd();
    void OnToolsLoopselection();
    void OnReplaylasttake();
    void OnSnapoptionsSnaptomusicnotes();
    void OnSnapoptionsSnaptospectralpeaks();
    void OnDisplaySpectrogram();
    void OnDisplayPitch();
    void OnDisplaySpectrum();
    void OnDisplayAveragespectrum();
    void OnDisplayPitchOnSpectrum();
    void OnToolbarShowNotename();
    void OnToolbarShowFrequency();
    void OnUsesharpaccidental();
    void OnToolbarDrawTransparent();
    void OnToolbarDrawtempered();
    void OnToolbarSnaptotempered();
    void OnMarkerAddandedit();
    void OnEditReinsertsilence();
    void OnToolsCenterOnReticule();
    void OnFileSavedatapoint();
    void OnMarkerInsertrangemarker();
    void OnMarkerEditfiledescription();
    void OnToolsRewindPage();
    void OnToolsRewind();
    void OnToolsForward();
    void OnToolsForwardPage();
    void OnNormalizespectrum();
    void OnDisplayAnalyzerOff();
    void OnDisplayShowonlyspectrogram();
    void OnDisplayShowonlyspectrum();
    void OnDisplayShowSpectrogramSpectrum();
    void OnSpectrumcontextNormalizespectrum();
    void OnSpectrumcontextShownotename();
    void OnSpectrumcontextShowcurrentfrequency();
    void OnSpectrumcontextShowcurrentintensity();
    void OnRepeatalloctaves();
    void OnVerticalscaletext();
    void OnNoteslidercontextSelecttimerangeofthisslider();
    void OnNoteslidercontextDeletethisnoteslider();
    void OnNoteslidercontextLocklabelformat();
    void OnFreqscaleNewruler();
    void OnFreqscaleDeleteRuler();
    void OnAmplitudescaleNewruler();
    void OnAmplitudescaleDeleteruler();
    void OnWaveformSymmetricLinear();
    void OnWaveformSymmetricDecibel();
    void OnWaveformSkylineLinear();
    void OnWaveformSkylineDecibel();

    // The shared action of a command; null for 9, 118, anything above 285
    // and negative values. Constant time, no allocation.
    virtual QAction* getActionFromID(ActionID::Action resid);
    // The context menu of the value; null outside 0 to 11. Never a menu of
    // the menu bar.
    virtual QMenu* getContextMenuFromID(ContextMenuID::ContextMenu id);

protected:
    // The menus of the menu bar, in their order there.
    enum MenuBarMenu : int {
        FileMenu,
        EditMenu,
        ViewMenu,
        FiltersMenu,
        MarkersMenu,
        SlidersMenu,
        ToolsMenu,
        WindowMenu,
        HelpMenu,
        menuBarMenuCount
    };
    // Null before createMenus.
    QMenu* getMenuBarMenu(MenuBarMenu which) const { return menuBarMenus[size_t(which)]; }

protected slots:
    // One action per command, texts and states left at their defaults; the
    // recent-file actions are made right after the one of 8, the window
    // list's right after the one of 111.
    virtual void createActions();
    // Menu titles, action texts and status tips in the display language.
    virtual void retranslateUi();
    // The nine menus of the menu bar and the twelve context menus.
    virtual void createMenus();
    virtual void createToolBars() {}
    // Connects each action whose handler is the base's; 2, 3, 5, 10, 80 and
    // 102 are the main window's to connect.
    virtual void connectActions();
    // Refreshes the states of the actions: the window's update handlers
    // above, in their order, then the active view's update operations; the
    // view's actions keep their last states while no view is active. A
    // main window that refreshes controls of its own does so first and
    // then calls this.
    virtual void onUpdateActions();
    // Every menu runs this before it opens, so no entry shows a stale state.
    virtual void aboutToShowPopupMenu();
    virtual void createRecentFileActions() = 0;
    virtual void insertRecentFileActions() = 0;
    virtual void createWindowListActions() = 0;
    virtual void insertWindowListActions() = 0;

private:
    // Calls the command on the active view; nothing without one.
    void forwardToView(void (VtViewBase::*command)());
    // The entries of one menu; see MainWindowMenus.cpp.
    void addMenuEntries(QMenu* menu, const int* entries, size_t count);
    QMenu* makeMenu(QMenu* menu, const char* objectName);

    // Indexed by command value; null where a value has no action.
    std::array<QAction*, ActionID::actionTableSize> sharedActions{};
    std::array<QMenu*, menuBarMenuCount> menuBarMenus{};
    std::array<QMenu*, ContextMenuID::contextMenuCount> contextMenus{};
};
