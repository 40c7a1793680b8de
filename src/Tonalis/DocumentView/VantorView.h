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
    // ---- end of commands: files

    // ---- commands: edit, selection, transport, undo, the command interface
    // ---- end of commands: edit

    // ---- commands: markers, sliders, filters, rulers
    // ---- end of commands: markers

    // ---- dividers and layout input states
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
    // ---- members: markers
    // ---- members: dividers
};
