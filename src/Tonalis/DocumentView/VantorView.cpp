/*
 * Ties one session handle to the widgets that display it. The constructor makes the handle first,
 * then the calculators, input states and listener registration that depend on it; the destructor
 * undoes this while the handle still exists, freeing GL children with their context current.
 * Between the two, the methods mostly pass a change of file, options or frequency axis on to the
 * child views, which are held in guarded pointers and tested before use because a pane may be
 * empty. Calls that concern the whole window go to DocumentHost and are skipped when there is
 * none.
 */
#include "DocumentView/VantorView.h"
#include "Ambitus/AmbitusViewSizeCalculator.h"
#include "Analysis/AnalyzerDisplayMode.h"
#include "Axes/FreqViewFrequencyScale.h"
#include "DocumentView/DocumentHost.h"
#include "DocumentView/VantorViewStates.h"
#include "Engine/AppEngine.h"
#include "FrequencyView/FrequencyView.h"
#include "Input/CursorManager.h"
#include "Keyboard/Keyboard.h"
#include "Keyboard/KeyboardView.h"
#include "MarkerStrips/FreqViewMarkerViewSizeCalculator.h"
#include "Options/WindowLayout.h"
#include "Platform/DpiScale.h"
#include "Sessions/FileSession.h"
#include "Window/MultiOpenGLMdiParentWindow.h"
#include <QRubberBand>
#include <QWidget>

VantorView::VantorView(QWidget* parent, FileSession* sourceSession) : QObject(parent), parentWidget(parent)
{
    frameImageH.load(QStringLiteral(":/res/frameH.bmp"));
    frameImageV.load(QStringLiteral(":/res/frameV.bmp"));

    // The outline shown over parts of the view (image export).
    auto* outline = new QWidget(parentWidget, Qt::Window | Qt::FramelessWindowHint);
    outline->setAttribute(Qt::WA_NoSystemBackground);
    outline->setAttribute(Qt::WA_TransparentForMouseEvents);
    outline->setWindowOpacity(0.5);
    outline->hide();
    boundingRectWidget = outline;

    AppEngine& app = engine();
    // The handle comes before the rest of the setup: the size calculators take pointers to its
    // converters, and options() looks in it first.
    session = app.createFileSession(false, sourceSession);
    session->setMainView(this);

    markerStripSize = std::make_unique<FreqViewMarkerViewSizeCalculator>();
    // Index 0 serves the spectrogram and index 1 the spectrum, which is how getSidePanelWidth
    // picks between them.
    for (int axis = 0; axis < 2; ++axis)
        ambitusSize[axis] = std::make_unique<AmbitusViewSizeCalculator>(&session->getLinLogConverter(axis), 1.0);

    if (DocumentHost* host = DocumentHost::get())
        host->attachAnalysisView(*session);
    app.setActiveFileSession(session);

    // The states are registered under their StateIndex values before setState selects one of them
    // by index.
    controller.addState(WaitStateIndex, new QuillonViewStates::VtvWaitState(this, &controller));
    resizeState = new QuillonViewStates::ResizeGeneric(this, &controller);
    controller.addState(ResizeStateIndex, resizeState);
    deferState = new QuillonViewStates::DeferToChildView(this, &controller);
    controller.addState(DeferStateIndex, deferState);
    controller.setState(WaitStateIndex);

    // The destructor finds the record to unregister from through options() again, so the session
    // must outlive this view.
    options().addOutputZoomListener(this);

    // Made without a Qt parent, so the unique_ptr is its only owner.
    rubberBand = std::make_unique<QRubberBand>(QRubberBand::Line);
    rubberBand->hide();
    CursorManager::setCursor(0);
}

VantorView::~VantorView()
{
    // The piano strips free their textures in the GL area's context.
    if (glWindow) {
        MultiOpenGLMdiParentWindow::ContextScope current(glWindow->getGLWindow());
        deleteChild(children[PaneLayout::PaneKeyboard]);
        deleteChild(children[PaneLayout::PaneSecondKeyboard]);
    }
    // Asks getCurrent directly instead of engine(), whose fallback would request an instance even
    // when none is current during teardown.
    if (AppEngine* app = AppEngine::getCurrent(); app && app->hasImplementation())
        app->stopPlaybackAndRecording(false, true);
    options().removeOutputZoomListener(this);
    // Another view may have registered itself on the session since, and its registration must
    // stay.
    if (session && session->getMainView() == this)
        session->setMainView(nullptr);

    rubberBand.reset();
    {
        // The analyzer views before the session window that is their Qt
        // parent; then the session window with the remaining children.
        MultiOpenGLMdiParentWindow::ContextScope current(glWindow ? glWindow->getGLWindow() : nullptr);
        deleteAnalyzerView(secondaryAnalyzerView);
        deleteAnalyzerView(mainAnalyzerView);
        // Still inside the context scope, because the remaining GL children are deleted along with
        // the window.
        glWindow.reset();
    }
    // The outline is also a Qt child of parentWidget. If that has already deleted it, the QPointer
    // gives null and the delete does nothing.
    delete boundingRectWidget.data();
}

AppEngine& VantorView::engine()
{
    AppEngine* current = AppEngine::getCurrent();
    return current ? *current : AppEngine::getInstance();
}

Options::QuillonOptions& VantorView::options() const
{
    // The session's own options take precedence; the engine's serve a session that has none.
    if (session && session->getOptions())
        return *session->getOptions();
    return engine().getOptions();
}

bool VantorView::isModified() const
{
    return session && !session->isUnchanged();
}

bool VantorView::queryClose()
{
    // Only the last window of a file asks: closing another one loses
    // nothing.
    if (session && session->getHandleCount() <= 1 && isModified() && !save(false, true))
        return false;
    // Reached only once closing goes ahead. A cancelled save returns earlier and leaves the
    // threads running.
    if (session)
        session->stopThreads(false);
    return true;
}

// The result is the reverse of queryClose: true means closing must stop. save returns true when
// the user saved or declined to, hence the negation. Unlike queryClose, this asks however many
// handles the file has, and it stops no threads.
bool VantorView::saveModifiedOrAbortClosing()
{
    // A new, empty document or a saved file has nothing to lose: no
    // question, and closing goes on.
    if (!isModified())
        return false;
    return !save(false, true);
}

void VantorView::updateUndoRedoToolActions(QAction* undoAction, QAction* redoAction)
{
    OnUpdateToolbarEditUndo(undoAction);
    OnUpdateToolbarEditRedo(redoAction);
}

void VantorView::setWindowTitle(const QString& text)
{
    // Setting the same text again emits nothing, so windowTitleChanged reports real changes only.
    if (text == windowTitle)
        return;
    windowTitle = text;
    emit windowTitleChanged(text);
}

QRect VantorView::getClientRect() const
{
    return session ? session->getWindowGeometry() : QRect();
}

MultiOpenGLMdiParentWindow* VantorView::getGlArea() const
{
    // Until the view has its own window, the answer comes from the host's area.
    if (glWindow)
        return glWindow->getGLWindow();
    DocumentHost* host = DocumentHost::get();
    return host ? host->getGlArea() : nullptr;
}

int32_t VantorView::getScalePartsExtent(bool sideBySide) const
{
    return getSidePanelWidth(sideBySide);
}

// Adds up the staff and piano strips beside the main analyzer view, which is the spectrum in a
// spectrum-only mode and the spectrogram otherwise. With both strips visible, a staff of 50 and a
// piano scaled to 70 give 120; with the staff hidden, 70. When onlyWhenVertical is set and that
// view's frequency axis is horizontal, the result is 0.
int32_t VantorView::getSidePanelWidth(bool onlyWhenVertical) const
{
    Options::QuillonOptions& o = options();
    const Options::WindowLayout& w = o.windowLayout;
    const int32_t bits = w.windowVisibility;
    const AnalyzerDisplayMode* mode = AnalyzerDisplayMode::fromType(static_cast<int32_t>(o.analyzerDisplayMode));
    const bool specV = w.spectrogramFrequencyVertical;
    const bool spV = w.spectrumFrequencyVertical;
    // Although the method is const, it updates the session's axis flags on each call, even when
    // the width returned is 0. The first argument follows the main view, so in a spectrum-only
    // mode both are the spectrum's setting.
    session->setFrequencyAxisFlag(mode->isSpectrumOnly() ? spV : specV, spV);
    const int32_t piano = DpiScale::instance()->scaleXInt(70);
    // The spectrogram's side panels unless the spectrum is the main view.
    const bool spectrogramSide = !mode->isSpectrumOnly();
    const bool vertical = spectrogramSide ? specV : spV;
    if (onlyWhenVertical && !vertical)
        return 0;
    const int axis = spectrogramSide ? 0 : 1;
    const int32_t staffBit = spectrogramSide ? WindowVisibility::StaffOnSpectrogram : WindowVisibility::StaffOnSpectrum;
    const int32_t pianoBit = spectrogramSide ? WindowVisibility::PianoOnSpectrogram : WindowVisibility::PianoOnSpectrum;
    int32_t width = 0;
    if (bits & staffBit) {
        // The layout is recomputed right before its size is read, and only when the staff is
        // visible.
        ambitusSize[axis]->computeLayout();
        width += ambitusSize[axis]->getSize();
    }
    if (bits & pianoBit)
        width += piano;
    return width;
}

void VantorView::invalidateLayout()
{
    // A default QSize is -1 by -1, which matches no real window size, so the next unforced layout
    // pass does not skip.
    lastClientSize = QSize();
}

void VantorView::activate()
{
    if (DocumentHost* host = DocumentHost::get())
        host->activatePaneOf(session->getId());
}

void VantorView::forEachAnalyzerView(const std::function<void(FrequencyViewBase&)>& f) const
{
    if (mainAnalyzerView)
        f(*static_cast<FrequencyViewBase*>(mainAnalyzerView.data()));
    if (secondaryAnalyzerView)
        f(*static_cast<FrequencyViewBase*>(secondaryAnalyzerView.data()));
}

FrequencyViewBase* VantorView::getMainAnalyzerView() const
{
    return mainAnalyzerView.data();
}

FrequencyViewBase* VantorView::getSecondaryAnalyzerView() const
{
    return secondaryAnalyzerView.data();
}

void VantorView::refreshViews()
{
    refreshAnalyzerViews();
}

void VantorView::refreshAnalyzerViews()
{
    forEachAnalyzerView([](FrequencyViewBase& v) {
        v.repaintAfterSliderChange(true);
        v.update();
    });
}

// Reaches the main view only; refreshAnalyzerViews covers both.
void VantorView::repaintAnalyzerView()
{
    if (mainAnalyzerView)
        mainAnalyzerView->requestRepaint();
}

bool VantorView::closeView()
{
    DocumentHost* host = DocumentHost::get();
    return host && host->closeDocumentView(this);
}

void VantorView::applyOptionsToAnalyzerViews()
{
    forEachAnalyzerView([](FrequencyViewBase& v) {
        v.reloadOptions();
        v.repaintAfterSliderChange(true);
    });
}

void VantorView::onTransparencyChanged(FileSessionImplementation*)
{
    // Options are reloaded first so that each view handles the transparency change with the new
    // values.
    forEachAnalyzerView([](FrequencyViewBase& v) {
        v.reloadOptions();
        v.onTransparencyChanged();
        v.update();
    });
}

void VantorView::onAnalyzerChanged()
{
    updateAnalyzerView();
}

void VantorView::updateAnalyzerView()
{
    if (mainAnalyzerView)
        mainAnalyzerView->update();
}

// The flag is ignored: becoming modified and becoming saved are handled alike.
void VantorView::onFileChanged(bool)
{
    session->clearSyncedFlags();
    if (DocumentHost* host = DocumentHost::get())
        host->updateWindowState();
}

void VantorView::onScaleChanged()
{
    forEachAnalyzerView([](FrequencyViewBase& v) { v.onFrequencyAxisChanged(); });
    // These panes can be empty or hold another kind of child. The cast then gives null and the
    // pane is skipped.
    for (int32_t pane : {PaneLayout::PaneFrequencyScale, PaneLayout::PaneSecondFrequencyScale})
        if (auto* scale = dynamic_cast<FreqViewFrequencyScale*>(children[pane].view.data()))
            scale->updateRange();
    if (glWindow)
        glWindow->refreshGuideLines();
    // A keyboard pane may hold either of two unrelated widget types, so both casts are tried; a
    // null child fails both.
    for (int32_t pane : {PaneLayout::PaneKeyboard, PaneLayout::PaneSecondKeyboard}) {
        if (auto* strip = qobject_cast<KeyboardView*>(children[pane].view.data()))
            strip->onScaleChanged();
        else if (auto* keys = qobject_cast<Keyboard*>(children[pane].view.data()))
            keys->onScaleChanged();
    }
    for (int32_t pane : {PaneLayout::PaneStaff, PaneLayout::PaneSecondStaff})
        if (OpenGLChildWindow* staff = children[pane].view.data())
            staff->update();
}

void VantorView::refreshActions(int32_t)
{
    if (DocumentHost* host = DocumentHost::get())
        host->refreshActions();
}

void VantorView::changedToView()
{
    engine().setActiveFileSession(session);
    if (DocumentHost* host = DocumentHost::get())
        host->redrawVowelChart();
}

void VantorView::onOutputZoomChanged()
{
    if (OpenGLChildWindow* scale = children[PaneLayout::PaneIntensityScale].view.data())
        scale->update();
    // The range is read from the options at each call, as the notification carries no values.
    const auto& analyzer = options().analyzerData;
    if (mainAnalyzerView)
        mainAnalyzerView->setIntensityRange(analyzer.colorMapTop, analyzer.colorMapRange);
    if (secondaryAnalyzerView) {
        secondaryAnalyzerView->setIntensityRange(analyzer.colorMapTop, analyzer.colorMapRange);
        secondaryAnalyzerView->requestRepaint();
    }
}

// Only the intensity scale is redrawn here; the analyzer views keep their range.
void VantorView::onNormalizedRangeChanged()
{
    if (OpenGLChildWindow* scale = children[PaneLayout::PaneIntensityScale].view.data())
        scale->update();
}

OpenGLChildWindow* VantorView::getChildView(int32_t pane) const
{
    // The two analyzer views live in members of their own, not in children, so their panes are
    // answered before the array is consulted.
    if (pane == PaneLayout::PaneMainAnalyzer)
        return mainAnalyzerView.data();
    if (pane == PaneLayout::PaneSecondaryAnalyzer)
        return secondaryAnalyzerView.data();
    // Guards the array index: valid panes run from 0 to PaneCount - 1, and anything else gives
    // null, as an empty pane does.
    if (pane < 0 || pane >= PaneLayout::PaneCount)
        return nullptr;
    return children[static_cast<size_t>(pane)].view.data();
}
