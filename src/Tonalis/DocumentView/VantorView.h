#pragma once
#include "Axes/ScaleWindowSizeCalculator.h"
#include "DocumentView/PaneLayoutBuilder.h"
#include "DocumentView/VtViewBase.h"
#include "Engine/EngineListeners.h"
#include "Input/GuiController.h"
#include "Options/QuillonOptions.h"
#include "Settings/MainViewLayout.h"
#include "Ui/MainAppWindow.h"
#include "Ui/MainView.h"
#include "Window/MultiOpenGLWindow.h"
#include <QElapsedTimer>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QString>
#include <array>
#include <functional>
#include <memory>

class AmbitusViewSizeCalculator;
class AppEngine;
class FileMarker;
class FileSession;
class FreqViewMarkerViewSizeCalculator;
class FrequencyView;
class FrequencyViewBase;
class MultiOpenGLMdiParentWindow;
class OpenGLChildWindow;
class QAction;
class Slider;
class QRubberBand;
class QWidget;
namespace Options {
class WindowLayout;
}
namespace QuillonViewStates {
class DeferToChildView;
class QuillonViewState;
class ResizeGeneric;
}

// The document view of one window on an open file: it owns the session
// handle's child views inside the main window's GL area, lays them out on
// the pane grid and carries the window's command interface.
//
// The session handle is the view's own (made in the constructor); the main
// window deletes the view first and closes the session afterwards. Child
// views are made by the first layout pass, kept while their pane stays
// non-empty and deleted when it empties; they are Qt children of the
// session window (glWindow), which deletes what is left with itself.
//
// GUI thread only.
class VantorView : public QObject,
                   public Options::OutputZoomListener,
                   public MainView,
                   public CustomUIListener,
                   public FileMarkerListener,
                   public VtViewBase,
                   public MultiOpenGLWindowHost,
                   public MultiOpenGLWindow::MultiOpenGLParentView
{
    Q_OBJECT
    // The caption text the engine's window-title operation gives the view
    // by this name (the file's title, marked while it has unsaved changes).
    // The display title the main window sets stays apart.
    Q_PROPERTY(QString windowTitle READ getWindowTitle WRITE setWindowTitle NOTIFY windowTitleChanged)

public:
    // Indexes of the input states.
    enum StateIndex : unsigned { WaitStateIndex = 0, ResizeStateIndex = 1, DeferStateIndex = 2 };

    // parentWidget is the main window's pane area (the Qt parent of the
    // view and of its dialogs). sourceSession may be null (a new session);
    // when given, the new handle copies its view state.
    VantorView(QWidget* parentWidget, FileSession* sourceSession);
    ~VantorView() override;

    // The view's own session handle; the main window closes it after
    // deleting the view.
    FileSession* getSession() const { return session; }

    const QString& getTitle() const { return title; }
    void setTitle(const QString& text) { title = text; }
    const QString& getWindowTitle() const { return windowTitle; }
    void setWindowTitle(const QString& text);

    // The session has unsaved changes.
    bool isModified() const;
    // Asked before the window closes the view: the last window of an unsaved
    // session asks to save; false when the user cancelled. Otherwise the
    // session's update threads are stopped and the answer is true.
    bool queryClose();

    // The undo and redo tool-bar buttons follow the session's undo list
    // (either may be null).
    void updateUndoRedoToolActions(QAction* undoAction, QAction* redoAction);

    VtViewBase* getViewBase() { return this; }
    // The session's window rectangle.
    QRect getClientRect() const;
    QWidget* getParentWidget() const { return parentWidget; }

    // ---- MainView
    // The side panels of the analyzer view beside the pane stacks.
    int32_t getScalePartsExtent(bool sideBySide) const override;
    // The layout pass: nothing on an empty window rectangle, nothing while
    // its size is the one of the last pass unless forced. True when it laid
    // out. The other arguments are the window's placement, which the pass
    // reads from the session itself.
    bool updateLayout(bool force, bool flag1, bool flag2, int32_t index) override;
    bool updateLayout(bool force) { return updateLayout(force, false, false, 0); }
    void invalidateLayout() override;
    void onFileChanged(bool modified) override;
    void onScaleChanged() override;
    void onTransparencyChanged(FileSessionImplementation* file) override;
    void onAnalyzerChanged() override;
    void refreshViews() override;
    bool saveModifiedOrAbortClosing() override;
    int32_t getSidePanelWidth(bool onlyWhenVertical) const override;
    void getViewPartsRect(int32_t parts, QRect* out, QRect* innerOut) const override;
    void drawBoundingRect(const QRect& rect) override;
    void hideBoundingRect() override;
    void refreshAnalyzerViews() override;
    void repaintAnalyzerView() override;
    bool closeView() override;
    void applyOptionsToAnalyzerViews() override;
    void refreshActions(int32_t reason) override;
    void updateAnalyzerView() override;

    // Runs the layout builder for the session's window rectangle on grid
    // and returns the working visibility word (the divider drag runs it on
    // a trial layout).
    int32_t computeLayout(Options::WindowLayout& windowLayout, MainViewLayout& grid);
    // The analyzer views the display type asks for (kept where the kind
    // already matches).
    void createAnalyzerViews(int32_t displayType);

    // ---- MultiOpenGLWindowHost
    MultiOpenGLWindow* getMultiOpenGLWindow() const override { return glWindow.get(); }
    // ---- MultiOpenGLWindow::MultiOpenGLParentView
    // The current input state sees the event first, then the controller.
    bool handleEvent(QEvent* event) override;
    void setDeferTarget(OpenGLChildWindow* child) override;
    // A press in the GL area activates the session under it; never
    // consumes the event.
    bool eventFilter(QObject* watched, QEvent* event) override;
    // A press on a divider selected it for the drag state.
    void setDivider(int code, int paneId, bool fromEnd);
    // The divider drag's band (parentWidget coordinates); empty hides it.
    void showRubberBand(const QRectF& rect);

    // ---- colour-map changes
    void onOutputZoomChanged() override;
    void onNormalizedRangeChanged() override;
    // ---- CustomUIListener: the child views listen themselves.
    void onCustomUIChanged() override {}
    // ---- FileMarkerListener: the child views listen themselves.
    void onMarkersChanged() override {}
    void onMarkerEdited(const FileMarker&) override {}
    void onCurrentMarkerChanged(int64_t, bool) override {}
    void onMarkerListReserved() override {}

    // ---- what the input states and tests read
    const MainViewLayout& getGrid() const { return layout; }
    GuiControllerQt& getController() { return controller; }
    // The child view in a pane (the analyzer views in panes 1 and 11), or
    // null.
    OpenGLChildWindow* getChildView(int32_t pane) const;
    FrequencyViewBase* getMainAnalyzerView() const;
    FrequencyViewBase* getSecondaryAnalyzerView() const;
    // The shared GL area the view was given (null without one).
    MultiOpenGLMdiParentWindow* getGlArea() const;
    // The working visibility word of the last layout pass.
    int32_t getLayoutFlags() const { return layoutFlags; }

    // ---- commands: files (open, save)
    // Saves the session's file, asking first when askFirst is set and
    // where to when saveAs is set or the file has no path yet. True to go
    // on: saved, nothing to save or the user chose not to save; also after
    // a plain save whose error was shown. False to stop: the user cancelled
    // the question, the dialog or the progress, or a save asked for before
    // a close failed (closing then would lose the audio).
    bool save(bool saveAs, bool askFirst);
    // Loads a slider layout file into the session and lays out again; a
    // file that cannot be loaded is reported and leaves the old layout.
    void loadSliderLayout(const QString& path);
    // The Save As filters, and the one a path's suffix preselects (0 for a
    // suffix that has none of its own).
    static QStringList saveFilters();
    static int saveFilterIndexFor(const QString& path);
    // ---- end of commands: files

    // ---- commands: edit, selection, transport, undo, the command interface
    // Every command acts on this view's session or, through the engine, on
    // the active one. Undo and redo stop playback and recording first (the
    // edits stop it themselves).
    void OnFileFileinfo() override;
    void OnEditUndo() override;
    void OnUpdateEditUndo(QAction& action) override;
    void OnEditRedo() override;
    void OnUpdateEditRedo(QAction& action) override;
    void OnEditCut() override;
    void OnUpdateEditCut(QAction& action) override;
    void OnEditCopy() override;
    void OnUpdateEditCopy(QAction& action) override;
    void OnEditPaste() override;
    void OnUpdateEditPaste(QAction& action) override;
    void OnEditClear() override;
    void OnEditCroptoselection() override;
    void OnUpdateEditCroptoselection(QAction& action) override;
    void OnEditSelectAll() override;
    void OnSelectvisiblerange() override;
    void OnEditSetselection() override;
    void OnToolsClearselection() override;
    void OnEditLockselection() override;
    void OnUpdateEditLockselection(QAction& action) override;
    void OnEditFadein() override;
    void OnEditFadeout() override;
    void OnEditNormalizevolume() override;
    void OnUpdateEditNormalizevolume(QAction& action) override;
    void OnEditReplacewithsilence() override;
    void OnUpdateEditReplacewithsilence(QAction& action) override;
    void OnEditInsertsilence() override;
    void OnEditReinsertsilence() override;
    void OnToolsZoomtoselection() override;
    void OnViewZoomoutfully() override;
    void OnToolsCenterOnReticule() override;
    void OnToolsStarttonegenerator() override;
    void OnToolsStoptonegenerator() override;
    void OnToolsDeselectalltones() override;
    void OnToolsRewindToStart() override;
    // A play command within 80 ms of the one before is ignored (a held key
    // repeats it).
    void OnToolsPlay() override;
    void OnToolsStopanalyzer() override;
    void OnStartrecording() override;
    void OnToolsForwardToEnd() override;
    void OnToolsLoopselection() override;
    void OnUpdateToolsLoopselection(QAction& action) override;
    void OnReplaylasttake() override;
    void OnToolsRewindPage() override;
    void OnToolsRewind() override;
    void OnToolsForward() override;
    void OnToolsForwardPage() override;

    // Which parts show, the analyzer display, labels, drawing, snapping and
    // the waveform style: shared options, so they change every open view.
    void OnViewTimeruler() override;
    void OnUpdateViewTimeruler(QAction& action) override;
    void OnViewWaveview() override;
    void OnUpdateViewWaveview(QAction& action) override;
    // Only ever shows the video pane; its action is never checked.
    void OnViewVideo() override;
    void OnUpdateViewVideo(QAction& action) override;
    void OnViewFrequencyscale() override;
    void OnUpdateViewFrequencyscale(QAction& action) override;
    void OnViewIntensityscale() override;
    void OnUpdateViewIntensityscale(QAction& action) override;
    void OnViewFreqviewscale() override;
    void OnUpdateViewFreqviewscale(QAction& action) override;
    void OnViewTimelineTimeScale() override;
    void OnUpdateViewTimelineTimeScale(QAction& action) override;
    void OnDisplaystafflinesandclef() override;
    void OnUpdateDisplaystafflinesandclef(QAction& action) override;
    void OnViewResetwindowlayout() override;
    void OnSnapoptionsSnaptomusicnotes() override;
    void OnUpdateSnapoptionsSnaptomusicnotes(QAction& action) override;
    void OnSnapoptionsSnaptospectralpeaks() override;
    void OnUpdateSnapoptionsSnaptospectralpeaks(QAction& action) override;
    void OnDisplaySpectrogram() override;
    void OnUpdateDisplaySpectrogram(QAction& action) override;
    void OnDisplayPitch() override;
    void OnUpdateDisplayPitch(QAction& action) override;
    void OnDisplaySpectrum() override;
    void OnUpdateDisplaySpectrum(QAction& action) override;
    void OnDisplayAveragespectrum() override;
    void OnUpdateDisplayAveragespectrum(QAction& action) override;
    void OnDisplayPitchOnSpectrum() override;
    void OnUpdateDisplayPitchOnSpectrum(QAction& action) override;
    void OnToolbarShowNotename() override;
    void OnUpdateToolbarShowNotename(QAction& action) override;
    void OnToolbarShowFrequency() override;
    void OnUpdateToolbarShowFrequency(QAction& action) override;
    void OnUsesharpaccidental() override;
    void OnUpdateUsesharpaccidental(QAction& action) override;
    void OnToolbarDrawTransparent() override;
    void OnUpdateToolbarDrawTransparent(QAction& action) override;
    void OnToolbarDrawtempered() override;
    void OnUpdateToolbarDrawtempered(QAction& action) override;
    void OnToolbarSnaptotempered() override;
    void OnUpdateToolbarSnaptotempered(QAction& action) override;
    void OnNormalizespectrum() override;
    void OnDisplayAnalyzerOff() override;
    void OnDisplayShowonlyspectrogram() override;
    void OnDisplayShowonlyspectrum() override;
    void OnDisplayShowSpectrogramSpectrum() override;
    void OnSpectrumcontextNormalizespectrum() override;
    void OnUpdateSpectrumcontextNormalizespectrum(QAction& action) override;
    void OnSpectrumcontextShownotename() override;
    void OnUpdateSpectrumcontextShownotename(QAction& action) override;
    void OnSpectrumcontextShowcurrentfrequency() override;
    void OnUpdateSpectrumcontextShowcurrentfrequency(QAction& action) override;
    void OnSpectrumcontextShowcurrentintensity() override;
    void OnUpdateSpectrumcontextShowcurrentintensity(QAction& action) override;
    void OnRepeatalloctaves() override;
    void OnUpdateRepeatalloctaves(QAction& action) override;
    void OnVerticalscaletext() override;
    void OnUpdateVerticalscaletext(QAction& action) override;
    void OnWaveformSymmetricLinear() override;
    void OnUpdateWaveformSymmetricLinear(QAction& action) override;
    void OnWaveformSymmetricDecibel() override;
    void OnUpdateWaveformSymmetricDecibel(QAction& action) override;
    void OnWaveformSkylineLinear() override;
    void OnUpdateWaveformSkylineLinear(QAction& action) override;
    void OnWaveformSkylineDecibel() override;
    void OnUpdateWaveformSkylineDecibel(QAction& action) override;

    // The tool-bar undo and redo buttons: the same as the menu commands;
    // their update also fills an UndoRedoMenu on the action with what
    // undo (redo) would run, nearest first. action may be null.
    virtual void OnToolbarEditUndo();
    virtual void OnUpdateToolbarEditUndo(QAction* action);
    virtual void OnToolbarEditRedo();
    virtual void OnUpdateToolbarEditRedo(QAction* action);
    virtual void OnToolbarReserved() {}

    // Process-wide display flags the staff views read, not saved: the staff
    // lines and clef (shown at start), ranges repeated in every octave (off)
    // and whether repeating is available at all (nothing sets it yet).
    static bool staffLinesAndClef();
    static bool repeatAllOctaves();
    static int octaveRepetitionAvailable();
    static void setOctaveRepetitionAvailable(int available);

    // The dialogs of the set-selection and insert-silence commands live above
    // the document view; the window that hosts views installs them. Each
    // runs its dialog modally on the session with the given parent; without
    // one the command shows nothing.
    using SessionDialogRunner = void (*)(FileSession& session, QWidget* parent);
    static void setSelectionDialogRunner(SessionDialogRunner runner);
    static void setInsertSilenceDialogRunner(SessionDialogRunner runner);

public slots:
    // Several undo (redo) steps at once, from the tool-bar drop-down
    // lists: playback and recording stop, then numActions steps (none when
    // it is not positive), then the actions are refreshed. DoUndoRedo
    // chooses by the action id (11 undo, 12 redo); any other id runs only
    // the stop, the refresh and the log lines.
    void DoUndo(int numActions);
    void DoRedo(int numActions);
    void DoUndoRedo(int numActions, int id);

public:
    // ---- end of commands: edit

    // ---- commands: markers, sliders, filters, rulers
    // Markers over the selection (a point at the cursor without one).
    void OnMarkerAdd() override;
    void OnMarkerAddandedit() override;
    void OnMarkerThumbUp() override;
    void OnMarkerThumbDown() override;
    // Ten seconds around the cursor.
    void OnMarkerInsertrangemarker() override;
    void OnMarkersMerge() override;
    void OnUpdateMarkersMerge(QAction& action) override;
    void OnMarkerDelete() override;
    void OnUpdateMarkerDelete(QAction& action) override;
    void OnMarkerEditfiledescription() override;

    // The frequency filter of the session's slider set; every change ends
    // with the playback filter brought in line.
    void OnFilterAddFilter() override;
    void OnFilterDeleteAll() override;
    void OnFilterFilterplayback() override;
    void OnUpdateFilterFilterplayback(QAction& action) override;
    void OnFilterApplyfilters() override;
    void OnUpdateFilterApplyfilters(QAction& action) override;
    void OnFilterIsinclusive() override;
    void OnUpdateFilterIsinclusive(QAction& action) override;
    void OnFilterIsexclusive() override;
    void OnUpdateFilterIsexclusive(QAction& action) override;

    // Frequency and amplitude rulers.
    void OnFreqscaleAddRulerThroughMenu() override;
    void OnFreqscaleDeleteAllRulers() override;
    void OnFreqscaleNewruler() override;
    void OnFreqscaleDeleteRuler() override;
    void OnAmplitudescaleNewruler() override;
    void OnAmplitudescaleDeleteruler() override;

    // Note sliders.
    void OnSlidersShowsliders() override;
    void OnUpdateSlidersShowsliders(QAction& action) override;
    void OnToolbarFixslidersonscreen() override;
    void OnUpdateToolbarFixslidersonscreen(QAction& action) override;
    void OnUseTranscribeTool() override;
    void OnUpdateUseTranscribeTool(QAction& action) override;
    void OnInsertnoteslider() override;
    void OnUpdateInsertnoteslider(QAction& action) override;
    void OnToolsDeletenoteslider() override;
    void OnUpdateToolsDeletenoteslider(QAction& action) override;
    void OnToolsSpaceslidersevenlyacrossselection() override;
    void OnUpdateToolsSpaceslidersevenlyacrossselection(QAction& action) override;
    void OnSlidersSortascending() override;
    void OnUpdateSlidersSortascending(QAction& action) override;
    // The context slider's commands: the undertone swap (of the context
    // slider, else of every selected slider; one undoable pitch change), its
    // time range as the selection, its deletion and its label-format lock.
    // Without a context slider they do nothing (the swap works on the
    // selected sliders).
    void OnSlidersUselowestundertoneasfundamental() override;
    void OnUpdateSlidersUselowestundertoneasfundamental(QAction& action) override;
    void OnNoteslidercontextSelecttimerangeofthisslider() override;
    void OnUpdateNoteslidercontextSelecttimerangeofthisslider(QAction& action) override;
    void OnNoteslidercontextDeletethisnoteslider() override;
    void OnUpdateNoteslidercontextDeletethisnoteslider(QAction& action) override;
    void OnNoteslidercontextLocklabelformat() override;
    void OnUpdateNoteslidercontextLocklabelformat(QAction& action) override;

    // Slider-layout files and the MIDI export of the slider tones.
    void OnFileLoadsliderlayout() override;
    void OnFileSavesliderlayout() override;
    void OnFileExportNoteSliderAsMIDI() override;
    // ---- end of commands: markers

    // ---- dividers and layout input states
    // The divider drag state (owned by the controller).
    QuillonViewStates::ResizeGeneric* getResizeState() const { return resizeState; }
    // The options record the view lays itself out by.
    Options::QuillonOptions& getOptions() const { return options(); }
    // The divider drag's band (a top-level widget; hidden between drags).
    const QRubberBand* getRubberBand() const { return rubberBand.get(); }
    // ---- end of dividers

signals:
    void windowTitleChanged(const QString& text);

public slots:
    // Brings the pane of this session forward (with a host window).
    void activate() override;
    // This view's session becomes the active one.
    void changedToView();

private:
    struct ChildSlot
    {
        QPointer<OpenGLChildWindow> view;
        PaneLayout::ChildKind kind = PaneLayout::ChildKind::FillerPanel;
    };

    static AppEngine& engine();
    // The slider the last context menu of the main analysis view opened on,
    // or null.
    Slider* contextSlider() const;
    Options::QuillonOptions& options() const;
    // The sizes the calculators report now.
    PaneLayout::Sizes currentSizes(const Options::WindowLayout& windowLayout) const;
    // Makes, places or deletes the views of one placement.
    void applyPlacement(const PaneLayout::ChildPlacement& placement);
    OpenGLChildWindow* makeChild(const PaneLayout::ChildPlacement& placement);
    void deleteChild(ChildSlot& slot);
    void deleteAnalyzerView(QPointer<FrequencyView>& slot);
    void placeAnalyzerViews(const PaneLayout::ChildPlacement& placement);
    // Each analyzer view, main first, that exists.
    void forEachAnalyzerView(const std::function<void(FrequencyViewBase&)>& f) const;

    MainViewLayout layout{PaneLayout::PaneCount};
    QWidget* parentWidget = nullptr;
    FileSession* session = nullptr;
    QString title;
    QString windowTitle;
    std::unique_ptr<MultiOpenGLWindow> glWindow;
    // Owned; Qt children of glWindow too, so deleted before it.
    QPointer<FrequencyView> mainAnalyzerView;
    QPointer<FrequencyView> secondaryAnalyzerView;
    std::array<ChildSlot, PaneLayout::PaneCount> children;
    mutable ScaleWindowSizeCalculator timeScaleSize{0};
    mutable ScaleWindowSizeCalculator intensityScaleSize{4};
    mutable ScaleWindowSizeCalculator frequencyScaleSize{3};
    mutable ScaleWindowSizeCalculator secondaryFrequencyScaleSize{3};
    std::unique_ptr<AmbitusViewSizeCalculator> ambitusSize[2];
    std::unique_ptr<FreqViewMarkerViewSizeCalculator> markerStripSize;
    mutable AmplitudeScaleWindowSizeCalculator amplitudeScaleSize;
    mutable CQHistoryScaleSizeCalculator cqHistoryScaleSize;
    GuiControllerQt controller{false};
    // Owned by the controller.
    QuillonViewStates::ResizeGeneric* resizeState = nullptr;
    QuillonViewStates::DeferToChildView* deferState = nullptr;
    std::unique_ptr<QRubberBand> rubberBand;
    QSize lastClientSize;
    int32_t layoutFlags = 0;
    QImage frameImageH;
    QImage frameImageV;
    QPointer<QWidget> boundingRectWidget;

    // ---- members: files
    // ---- members: edit
    // Since the last accepted play command; invalid before the first.
    QElapsedTimer playCommandTimer;
    // The refresh after a command: the main window's actions again.
    void refreshAfterCommand();
    // The selection of this view's session is not empty.
    bool sessionHasSelection() const;
    // Common steps of the multi-step slots; kind 1 undo, 2 redo, 0 neither.
    void runUndoList(int numActions, int kind);
    // The main analyzer view's frequency axis is redrawn with its labels.
    void markMainFrequencyAxisChanged();
    void requestUpdate(int32_t level);
    void notifyCustomUI();
    void relayout(const char* reason, int line);
    // ---- members: markers
    // The session's filter bands changed: the main analyzer view redraws
    // them and playback follows.
    void onFilterBandsChanged(bool repaint);
    // The rulers changed: the views take them.
    static void commitRulerChange();
    // The amplitude scale beside the waveform, or null.
    class AmplitudeScale* getAmplitudeScale() const;
    // ---- members: dividers
};
