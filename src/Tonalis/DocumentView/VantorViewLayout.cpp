// The layout pass of the document view: the pane grid from the builder,
// then the child views made, placed or deleted as the placements say.
#include "DocumentView/VantorView.h"
#include "Ambitus/AmbitusView.h"
#include "Ambitus/AmbitusViewSizeCalculator.h"
#include "Analysis/AnalyzerDisplayMode.h"
#include "Analysis/FrequencyFilterData.h"
#include "Analysis/LinLogConverter.h"
#include "Axes/AmplitudeScale.h"
#include "Axes/EggHistoryScale.h"
#include "Axes/FreqViewFrequencyScale.h"
#include "Axes/FreqViewIntensityScale.h"
#include "Axes/FreqViewTimeScale.h"
#include "Axes/ScaleWindow.h"
#include "Axes/WaveformTimeScales.h"
#include "DocumentView/DocumentHost.h"
#include "Egg/EggHistoryView.h"
#include "Egg/ShortTermWaveView.h"
#include "Egg/StatusBarViews.h"
#include "Engine/AppEngine.h"
#include "FrequencyView/FrequencyView.h"
#include "Keyboard/Keyboard.h"
#include "Keyboard/KeyboardView.h"
#include "MarkerStrips/FreqViewMarkerView.h"
#include "MarkerStrips/FreqViewMarkerViewSizeCalculator.h"
#include "Options/AuxWindowLayout.h"
#include "Options/WindowLayout.h"
#include "Sessions/FileSession.h"
#include "Sessions/FileSessionOperations.h"
#include "Waveform/TimeRulerView.h"
#include "Waveform/WaveView.h"
#include "Window/FillerPanel.h"
#include "Window/MultiOpenGLMdiParentWindow.h"
#include <QThread>
#include <QCoreApplication>

using PaneLayout::ChildKind;
using PaneLayout::ChildPlacement;

namespace {

// Extents of a pane along and across the time axis of the view in it.
struct ViewExtents
{
    int32_t time = 0;
    int32_t frequency = 0;
};

// A pane of 800 by 300 gives time 800 and frequency 300 when frequency runs vertically, and time
// 300 and frequency 800 when it runs horizontally.
ViewExtents extentsOf(const MainViewLayout::Pane& pane, bool frequencyVertical)
{
    const QRect r = PaneLayout::paneGeometry(pane);
    if (frequencyVertical)
        return {r.width(), r.height()};
    return {r.height(), r.width()};
}

// One missing dimension is enough to count as empty, as nothing could be drawn in such a pane.
bool isEmpty(const MainViewLayout::Pane& pane)
{
    const QRect r = PaneLayout::paneGeometry(pane);
    return r.width() <= 0 || r.height() <= 0;
}

// Reduces a view to the kind that planAnalyzerViews compares with the wanted one. No view, and a
// view that is neither spectrum nor spectrogram, both count as None.
PaneLayout::AnalyzerKind kindOf(const FrequencyViewBase* view)
{
    if (!view)
        return PaneLayout::AnalyzerKind::None;
    if (view->isSpectrumView())
        return PaneLayout::AnalyzerKind::Spectrum;
    if (view->isSpectrogramView())
        return PaneLayout::AnalyzerKind::Spectrogram;
    return PaneLayout::AnalyzerKind::None;
}

} // namespace

// Gathers what the grid depends on from the options, the session and the screen, then leaves the
// arithmetic to PaneLayout. The grid is filled in place; the returned flags are kept by
// updateLayout and steer the placement of the children.
int32_t VantorView::computeLayout(Options::WindowLayout& windowLayout, MainViewLayout& grid)
{
    PaneLayout::Input input;
    input.windowRect = getClientRect().normalized();
    input.displayType = static_cast<int32_t>(options().analyzerDisplayMode);
    input.secondWindowFlag = session->getWindowFlag2();
    input.placementIndex = session->getWindowPlacementIndex();
    input.hasVisibleMarkerTypes = options().getSearchHistory().hasVisibleMarkerTypes();
    input.sizes = currentSizes(windowLayout);
    input.metrics = PaneLayout::Metrics::fromScreen();
    return PaneLayout::computeLayout(windowLayout, input, grid);
}

// Although const, this changes the size calculators: it sets their orientation before reading
// them. The order of the readings therefore matters.
PaneLayout::Sizes VantorView::currentSizes(const Options::WindowLayout& windowLayout) const
{
    // Heights of strips that run along the time or frequency axis come from
    // the calculators laid horizontally; widths from them laid vertically.
    const auto across = [](ScaleWindowSizeCalculator& calculator, bool horizontal, bool singleLine) {
        // The orientation has to be set before the extent is read. Strips laid horizontally use
        // the compact extent, vertical ones the normal one.
        calculator.setHorizontal(horizontal);
        return horizontal ? calculator.getCompactExtent(singleLine) : calculator.getExtent(singleLine);
    };
    PaneLayout::Sizes sizes;
    sizes.statusBarHeight = across(timeScaleSize, true, true);
    // Sets no orientation itself and relies on the line above, which has just laid this calculator
    // horizontally. Placed after the width reading below, it would measure a vertical scale.
    sizes.timeScaleHeight = timeScaleSize.getExtent(true);
    sizes.timeScaleWidth = across(timeScaleSize, false, false);
    sizes.frequencyScaleWidth = across(frequencyScaleSize, false, false);
    sizes.frequencyScaleHeight = across(frequencyScaleSize, true, true);
    sizes.secondFrequencyScaleHeight = across(secondaryFrequencyScaleSize, true, true);
    sizes.intensityScaleWidth = across(intensityScaleSize, false, false);
    sizes.amplitudeScaleWidth = across(amplitudeScaleSize, false, false);
    sizes.contactQuotientScaleWidth = across(cqHistoryScaleSize, false, false);
    sizes.markerStripHeight = markerStripSize->getHeight();
    for (int axis = 0; axis < 2; ++axis) {
        // The calculator borrows the caller's layout just for this measurement. The pointer is
        // reset at the end of the loop body so that it cannot outlive the layout it points to.
        ambitusSize[axis]->setWindowLayout(&windowLayout);
        ambitusSize[axis]->computeLayout();
        sizes.staffSize[axis] = ambitusSize[axis]->getSize();
        ambitusSize[axis]->setWindowLayout(nullptr);
    }
    return sizes;
}

// Runs one complete layout pass: it computes the grid, makes or reuses the GL window, places the
// children, and then updates the sessions and actions. It returns false, with nothing touched, for
// an empty client area or for an unchanged size without force. Changes of options that leave the
// size alone therefore need force.
bool VantorView::updateLayout(bool force, bool, bool, int32_t)
{
    // The pass stops the session's update threads and resizes what they
    // draw into: only the GUI thread may run it.
    Q_ASSERT(QThread::currentThread() == QCoreApplication::instance()->thread());
    const QRect rect = getClientRect();
    if (rect.isEmpty())
        return false;
    if (rect.size() == lastClientSize && !force)
        return false;
    // Comes after the early returns, so a pass that does nothing leaves the threads running, and
    // before anything they draw into is resized or deleted.
    session->stopThreads(true);
    lastClientSize = rect.size();

    Options::QuillonOptions& o = options();
    const int32_t displayType = static_cast<int32_t>(o.analyzerDisplayMode);
    const AnalyzerDisplayMode* mode = AnalyzerDisplayMode::fromType(displayType);
    const bool specV = o.windowLayout.spectrogramFrequencyVertical;
    const bool spV = o.windowLayout.spectrumFrequencyVertical;
    session->setFrequencyAxisFlag(specV, spV);
    layoutFlags = computeLayout(o.windowLayout, layout);

    // The GL window is made on the first pass that has a usable area and kept for later ones,
    // which only give it a new geometry. Without a host it gets no parent.
    if (!glWindow) {
        DocumentHost* host = DocumentHost::get();
        glWindow = std::make_unique<MultiOpenGLWindow>(host ? host->getGlArea() : nullptr, this, session);
    }
    // The session's window rectangle is already in the GL area's
    // coordinates, as the pane grid is.
    glWindow->setGeometry(rect);
    glWindow->markChildrenChanged();

    PaneLayout::PlacementInput placementInput;
    placementInput.flags = layoutFlags;
    placementInput.displayType = displayType;
    placementInput.spectrogramFrequencyVertical = specV;
    placementInput.converterMode = engine().getLinLogConverter().scaleMode;
    placementInput.minimumChildSize = PaneLayout::Metrics::fromScreen().minimumChildSize;
    const std::vector<ChildPlacement> placements = PaneLayout::placeChildViews(layout, placementInput);

    // The order of the list matters: a FreqViewTimeScale can only be made once the main analyzer
    // view exists, and the other time scales look up the view they measure in its pane.
    for (const ChildPlacement& placement : placements) {
        if (placement.kind == ChildKind::MainAnalyzer) {
            // A main pane that shows only a spectrum follows the spectrum's orientation; in the
            // other modes it follows the spectrogram's.
            const bool mainVertical = mode->isSpectrumOnly() ? spV : specV;
            const MainViewLayout::Pane& mainPane = layout.getPane(PaneLayout::PaneMainAnalyzer);
            // With no secondary pane in the grid, the main pane's size stands in for it, so the
            // session is not handed an empty second view.
            const MainViewLayout::Pane& secondPane = isEmpty(layout.getPane(PaneLayout::PaneSecondaryAnalyzer))
                                                         ? mainPane
                                                         : layout.getPane(PaneLayout::PaneSecondaryAnalyzer);
            const ViewExtents main = extentsOf(mainPane, mainVertical);
            const ViewExtents second = extentsOf(secondPane, spV);
            // The session learns the new sizes before the analyzer views are created and placed.
            session->setViewSize(mainVertical, main.time, main.frequency, spV, second.time, second.frequency);
            // Makes both analyzer views, which is why the branch for the secondary analyzer only
            // has to place its own.
            createAnalyzerViews(displayType);
            placeAnalyzerViews(placement);
            if (mode->showsBoth())
                session->getFilterStrengthSliderGeometry(1).updateLayout(second.frequency, spV);
            // True when spectrogram and spectrum run in different directions, for example a
            // vertical spectrogram frequency axis beside a horizontal spectrum one.
            forEachAnalyzerView([differ = specV != spV](FrequencyViewBase& v) { v.setRulerLabelsOnSecondary(differ); });
        } else if (placement.kind == ChildKind::SecondaryAnalyzer) {
            placeAnalyzerViews(placement);
        } else {
            applyPlacement(placement);
        }
    }

    // The filler panels' frames, once all of them are placed.
    for (int32_t pane : {17, 45, 46, 39, 28, 34}) {
        // The slot may be empty or hold another kind of view; the cast gives null for both and the
        // pane is passed over.
        auto* filler = dynamic_cast<FillerPanel*>(children[static_cast<size_t>(pane)].view.data());
        if (!filler)
            continue;
        for (const ChildPlacement& placement : placements) {
            if (placement.pane != pane || placement.kind != ChildKind::FillerPanel)
                continue;
            // Any image choice other than the two frames gives a null image, which the check below
            // turns into no change.
            const QImage& image = placement.image == PaneLayout::FillerImage::FrameH   ? frameImageH
                                  : placement.image == PaneLayout::FillerImage::FrameV ? frameImageV
                                                                                       : QImage();
            // Without the picture the panel keeps its plain background.
            if (!image.isNull())
                filler->setImage(image);
        }
    }

    // Marked a second time because children may have been created, moved or deleted since the
    // first call.
    glWindow->markChildrenChanged();
    FileSessionOperations::CommitChangesAndUpdateViews commit;
    // The commit goes through the engine to the file sessions and not just to the session of this
    // view.
    engine().applyToFileSessions(commit);
    refreshActions(0);
    return true;
}

// Compares the views that exist with those the display type needs and replaces only the ones the
// plan names, so a plain resize can keep its analyzer views.
void VantorView::createAnalyzerViews(int32_t displayType)
{
    const PaneLayout::AnalyzerViewPlan plan = PaneLayout::planAnalyzerViews(
        displayType, kindOf(mainAnalyzerView.data()), kindOf(secondaryAnalyzerView.data()));
    if (!glWindow)
        return;
    ToneDispatcher* dispatcher = engine().getToneDispatcher();
    MultiOpenGLWindow* w = glWindow.get();
    // Stays in force to the end of the method, so both the deletions and the constructions below
    // run inside it.
    MultiOpenGLMdiParentWindow::ContextScope current(w->getGLWindow());
    // The secondary view goes first, while the main view is still there to be told that its
    // companion is leaving.
    if (plan.replaceSecondary)
        deleteAnalyzerView(secondaryAnalyzerView);
    if (plan.replaceMain) {
        deleteAnalyzerView(mainAnalyzerView);
        if (plan.main == PaneLayout::AnalyzerKind::Spectrum)
            mainAnalyzerView = new FrequencyViewSpectrum(session, dispatcher, false, w, PaneLayout::PaneMainAnalyzer);
        else if (plan.main == PaneLayout::AnalyzerKind::Spectrogram)
            mainAnalyzerView = new FrequencyViewSpectrogram(session, dispatcher, w, PaneLayout::PaneMainAnalyzer);
    }
    // Built after the main view has been settled. A plan may also replace the secondary view with
    // nothing, which leaves the slot empty after the deletion above.
    if (plan.replaceSecondary && plan.secondary == PaneLayout::AnalyzerKind::Spectrum)
        secondaryAnalyzerView =
            new FrequencyViewSpectrum(session, dispatcher, true, w, PaneLayout::PaneSecondaryAnalyzer);
    // Set on each call, since either view may be new. With no secondary view this passes null and
    // so clears the link.
    if (mainAnalyzerView)
        mainAnalyzerView->setCompanionView(secondaryAnalyzerView.data());
}

void VantorView::placeAnalyzerViews(const ChildPlacement& placement)
{
    FrequencyView* view =
        placement.kind == ChildKind::MainAnalyzer ? mainAnalyzerView.data() : secondaryAnalyzerView.data();
    // The plan may have left this slot empty, in which case there is nothing to place.
    if (view)
        view->setGeometry(placement.geometry);
}

// The slot is passed by reference so that it ends up empty for the caller. Calling this for an
// empty slot is harmless, as deleting null does nothing.
void VantorView::deleteAnalyzerView(QPointer<FrequencyView>& slot)
{
    // When the view to be deleted is the main view's companion, the link is cut first; otherwise
    // the main view would keep a pointer to a deleted object.
    if (mainAnalyzerView && slot.data() == secondaryAnalyzerView.data())
        mainAnalyzerView->setCompanionView(nullptr);
    delete slot.data();
    slot.clear();
}

void VantorView::deleteChild(ChildSlot& slot)
{
    if (!slot.view)
        return;
    // The scope must be open before the view is deleted, so that its destructor runs inside it. It
    // is given null when there is no GL window.
    MultiOpenGLMdiParentWindow::ContextScope current(glWindow ? glWindow->getGLWindow() : nullptr);
    delete slot.view.data();
    slot.view.clear();
}

// Creates the view for a placement but neither stores nor places it; applyPlacement does both. The
// result is null for the two analyzer kinds and for a FreqViewTimeScale without a main analyzer
// view.
OpenGLChildWindow* VantorView::makeChild(const ChildPlacement& placement)
{
    MultiOpenGLWindow* w = glWindow.get();
    const int id = placement.pane;
    // A negative axis means that none was given; the first axis, 0, is used then.
    const int axis = placement.frequencyAxis < 0 ? 0 : placement.frequencyAxis;
    // Finds the view whose range a time scale shows. It gives null when that pane is empty or
    // holds a view without a range, and the null is passed on to the scale's constructor.
    const auto ranged = [this](int32_t pane) -> RangedViewBase* {
        return dynamic_cast<RangedViewBase*>(children[static_cast<size_t>(pane)].view.data());
    };
    switch (placement.kind) {
    case ChildKind::TimeRuler: return new TimeRulerView(session, w, id);
    case ChildKind::TimeRulerTimeScale:
        return new TimeRulerTimeScale(session, ranged(PaneLayout::PaneTimeRuler), w, id);
    case ChildKind::FreqViewMarkerView: return new FreqViewMarkerView(session, w, id);
    case ChildKind::TimeRulerMarkerView: return new TimeRulerMarkerView(session, w, id);
    case ChildKind::WaveView: return new WaveView(session, w, id);
    case ChildKind::KeyboardView: return new KeyboardView(session, axis, w, id);
    case ChildKind::Keyboard: return new Keyboard(session, axis, w, id);
    case ChildKind::AmbitusView: return new AmbitusView(session, axis, w, id);
    case ChildKind::FillerPanel: return new FillerPanel(this, w, id);
    case ChildKind::FreqViewFrequencyScale: return new FreqViewFrequencyScale(session, axis, w, id);
    case ChildKind::WaveViewTimeScale:
        return new WaveViewTimeScale(session, ranged(PaneLayout::PaneWaveView), w, id);
    case ChildKind::AmplitudeScale: return new AmplitudeScale(session, w, id);
    case ChildKind::FreqViewTimeScale:
        return mainAnalyzerView ? new FreqViewTimeScale(session, mainAnalyzerView.data(), w, id) : nullptr;
    case ChildKind::FreqViewIntensityScale: return new FreqViewIntensityScale(session, w, id);
    case ChildKind::AudioStatusBarView: return new AudioStatusBarView(session, w, id);
    case ChildKind::EggStatusBarView: return new EggStatusBarView(session, w, id);
    case ChildKind::ShortTermAudioView: return new ShortTermAudioView(session, w, id);
    case ChildKind::ShortTermEggView: return new ShortTermEggView(session, w, id);
    case ChildKind::EggHistoryView: return new EggHistoryView(session, w, id);
    case ChildKind::EggHistoryTimeScale:
        return new WaveViewTimeScale(session, ranged(PaneLayout::PaneEggHistory), w, id);
    case ChildKind::EggHistoryScale: return new EggHistoryScale(session, w, id);
    // These are made by createAnalyzerViews and kept outside the child slots. As the switch has no
    // default, a compiler can warn when a new kind is not handled.
    case ChildKind::MainAnalyzer:
    case ChildKind::SecondaryAnalyzer: break;
    }
    return nullptr;
}

// Brings one child slot in line with its placement: it deletes a view no longer shown, replaces
// one of the wrong kind, creates a missing one and then sets its position. A view of the right
// kind is kept and only updated, so its state survives a resize.
void VantorView::applyPlacement(const ChildPlacement& placement)
{
    // The pane number is used as an index into the slots, so one out of range must be turned away
    // first.
    if (placement.pane < 0 || placement.pane >= PaneLayout::PaneCount)
        return;
    ChildSlot& slot = children[static_cast<size_t>(placement.pane)];
    if (!placement.shown) {
        // Panes 0 and 43 hold a piano strip or a keyboard: emptying one
        // kind's slot leaves the other kind standing.
        if (slot.view && slot.kind == placement.kind)
            deleteChild(slot);
        return;
    }
    // A slot holds one view, so a view of another kind has to go before the new one is made.
    // deleteChild empties the slot, which leads into the creation below.
    if (slot.view && slot.kind != placement.kind)
        deleteChild(slot);
    if (!slot.view) {
        MultiOpenGLMdiParentWindow::ContextScope current(glWindow->getGLWindow());
        slot.view = makeChild(placement);
        slot.kind = placement.kind;
        // The kind is recorded even when nothing was made. That does no harm, because it is only
        // compared while the slot has a view, and the next pass tries again.
        if (!slot.view)
            return;
    }
    OpenGLChildWindow* view = slot.view.data();
    if (placement.copyPaneValues) {
        // Only scales carry these axis values. They are set before setGeometry, so the scale
        // already has them when it gets its new size.
        if (auto* scale = dynamic_cast<ScaleWindow*>(view)) {
            scale->setAxisStart(placement.offset);
            scale->setAxisEndInset(placement.second);
            scale->setAxisEnd(placement.extent);
            // A negative label mode leaves the orientation alone; 1 makes the scale horizontal and
            // any other value, such as 0, vertical.
            if (placement.labelMode >= 0)
                scale->setHorizontal(placement.labelMode == 1);
        }
    }
    view->setGeometry(placement.geometry);
    // A negative length means that none was given, and the scale keeps the axis extent it has.
    if (placement.scaleLength >= 0)
        if (auto* scale = dynamic_cast<FreqViewFrequencyScale*>(view))
            scale->setAxisExtent(placement.scaleLength);
}
