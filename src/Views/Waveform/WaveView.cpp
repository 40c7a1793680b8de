/*
 * Ties the base's drawing and hover code to one session's linked waveform models. The constructor
 * registers with the session, its event manager and the engine, and the destructor undoes this. A
 * shown time range sets the visible times and has the output model compute its columns; the next
 * paint maps seconds to pixels with them. The hover travels both ways: publishHover sends this
 * pane's amplitude out, while the other views' time and amplitude arrive through two separate
 * calls.
 */
#include "Waveform/WaveView.h"
#include "Analysis/AnalyzerDisplayMode.h"
#include "Analysis/FreqViewModelInput.h"
#include "Analysis/Line.h"
#include "Analysis/RangeModel.h"
#include "Analysis/TimeRulerEventManager.h"
#include "Analysis/WaveViewModelInput.h"
#include "Engine/AppEngine.h"
#include "Options/WindowLayout.h"
#include "Sessions/FileSession.h"
#include "Tones/SliderData.h"
#include "Ui/StatusbarHost.h"
#include "Util/Rounding.h"
#include "Waveform/WaveViewStates.h"
#include "Window/MultiOpenGLWindow.h"

namespace {

// The waveform's colour-table entries: "WaveViewRMS", "WaveViewMinMax",
// "ScaleCenterLine", "OszillogramLine", "WaveformBackground".
const WaveViewBase::ColorIndexes waveColors{23, 22, 67, 19, 25};

// Bits of UICursorListener::onCursorChanged.
constexpr int32_t amplitudeHoverEnded = 2;
constexpr int32_t valueValid = 16;
constexpr int32_t fromWaveform = 32;

} // namespace

WaveView::WaveView(FileSession* session, MultiOpenGLWindow* parent, int id)
    : WaveViewBase(session, session->getLinkedWaveViewModelInput(), session->getLinkedWaveViewModelOutput(),
                   waveColors, parent, id),
      markerEngine(AppEngine::getCurrent())
{
    session->getViewData()->addUICursorListener(this);
    session->getTimeRulerEventManager()->addWaveViewRangeListener(this);
    if (markerEngine)
        markerEngine->addFileMarkerListener(this);
    using namespace WaveViewStates;
    controller.addState(WaitIndex, new WaveViewWaitState(&controller, this));
    controller.addState(EnterDragSelectIndex, new EnterDragSelect(&controller, this));
    controller.addState(DragSelectIndex, new DragSelect(&controller, this));
    controller.addState(ModifyDragSelectIndex, new ModifyDragSelect(&controller, this));
    controller.addState(MoveCursorIndex, new MoveCursor(&controller, this));
    controller.setState(WaitIndex);
    installEventFilter(&controller);
    // Called here because the base constructor could not reach this class's override; it gives the
    // first frame its layout and units.
    onCustomUIChanged();
}

WaveView::~WaveView()
{
    removeEventFilter(&controller);
    session->getTimeRulerEventManager()->removeWaveViewRangeListener(this);
    // The engine may be gone before the view, so the stored pointer is checked before it is used.
    if (AppEngine::isAlive(markerEngine))
        markerEngine->removeFileMarkerListener(this);
    session->getViewData()->removeUICursorListener(this);
}

void WaveView::onCustomUIChanged()
{
    WaveViewBase::onCustomUIChanged();
    // Must follow the base call, which has just read both flags from the options.
    peakSnapping = !symmetricLayout && decibelAmplitude;
    // A switch of the amplitude unit takes the rulers along.
    syncAmplitudeRulers();
}

bool WaveView::showsSelection() const
{
    const FreqViewModelInput* freq = session->getFreqViewModelInput();
    // A missing analyser input or display mode counts as showing the selection.
    return !freq || !freq->displayMode || freq->displayMode->showsTimeColumns();
}

bool WaveView::showsAmplitudeScale() const
{
    return (options().windowLayout.windowVisibility & WindowVisibility::WaveViewScale) != 0;
}

void WaveView::syncAmplitudeRulers()
{
    session->getSliderData().amplitudeRulers.setDecibels(decibelAmplitude);
}

void WaveView::clearHoverReadout()
{
    if (session->getMainView())
        session->notifyViewListeners(this, amplitudeHoverEnded, 0.0, -1, 0.0);
}

void WaveView::publishHover()
{
    if (session->getMainView())
        session->notifyViewListeners(this, valueValid | fromWaveform, 0.0, hoverY, hoverAmplitude);
    const FreqViewModelInput* freq = session->getFreqViewModelInput();
    if (freq && freq->useHoverCursor)
        if (StatusbarHost* host = StatusbarHost::instance())
            host->showReadout(this);
}

void WaveView::beginSelectionDrag(const QPoint& point, int32_t mode)
{
    startSelectionDrag(point, mode, EnterDragSelectIndex, ModifyDragSelectIndex);
}

void WaveView::onTimeRangeShown(const TimeRange& seconds)
{
    // With no valid columns the call changes nothing: the earlier visible times and columns stay.
    if (output->valid.start >= output->valid.end)
        return;
    visibleStartTime = seconds.start;
    visibleEndTime = seconds.end;
    output->computeColumns();
    update();
}

void WaveView::onCursorTime(double seconds)
{
    // A negative time hides both crosshair lines. Snapping is off so that the line stays at the
    // shared time instead of jumping to a louder neighbour.
    computeHover(truncToInt32(timeMapping.map(seconds)), seconds >= 0.0, hoverY, false);
    update();
}

void WaveView::onCursorChanged(int32_t what, double, int32_t, double value)
{
    // The end bit is tested first and wins if both bits are set.
    if (what & amplitudeHoverEnded) {
        hoverTime = timeMapping.unmap(-1);
        hoverX = -1;
        hoverY = -1;
        update();
    } else if (what & valueValid) {
        // Only the row moves here; the column comes from onCursorTime. The converter knows nothing
        // of the top margin, so it is added.
        hoverY = amplitudeConverter.frequencyToPixelFlipped(value) + topMargin;
        update();
    }
}
