/*
 * Runs one frequency view of a session, shown as a spectrogram or as a spectrum, and ties together
 * the renderer, the GL painter, the tone output and the mouse tools. Input reaches the controller
 * first, as the view's event filter, and its current tool calls back into the drag, hover, cursor
 * and timer methods here. New analysis data, tone changes and file markers come in through signals
 * or queued calls, which end in a repaint. The spectrogram and spectrum classes at the end sign up
 * with the session's TimeRulerEventManager when built and sign off when destroyed.
 */
#include "FrequencyView/FrequencyView.h"
#include "Analysis/AnalyzerDisplayMode.h"
#include "Analysis/FreqViewModelInput.h"
#include "Analysis/TimeRulerEventManager.h"
#include "Analysis/WaveViewModelInput.h"
#include "Engine/AppEngine.h"
#include "FrequencyView/FreqViewSliderTools.h"
#include "FrequencyView/FreqViewStates.h"
#include "Input/CursorManager.h"
#include "Options/QuillonOptions.h"
#include "Painters/FreqViewGLPainter.h"
#include "Platform/DpiScale.h"
#include "Sessions/FileSession.h"
#include "Settings/ColorTable.h"
#include "Settings/FontTable.h"
#include "Tones/SliderData.h"
#include "Ui/MainApp.h"
#include "Util/Rounding.h"
#include "Window/MultiOpenGLMdiParentWindow.h"
#include "Window/MultiOpenGLWindow.h"
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QMetaObject>
#include <QPainter>
#include <QThread>
#include <QTimerEvent>
#include <QWheelEvent>
#include <cstring>

namespace {

// The part of a qualified function name after its last "::".
const char* stripScopePrefix(const char* name)
{
    // "FrequencyView::onUpdateFileMarkers" gives "onUpdateFileMarkers"; a name without "::" comes
    // back unchanged. The result points into the argument, so it lives only as long as that
    // string.
    const char* last = name;
    for (const char* p = name; (p = std::strstr(p, "::")) != nullptr; p += 2)
        last = p + 2;
    return last;
}

bool onGuiThread()
{
    // Without an application object there is no event loop to queue to, so the answer is true and
    // the caller does its work directly.
    const QCoreApplication* app = QCoreApplication::instance();
    return !app || QThread::currentThread() == app->thread();
}

// The result may be null, so callers test it before use.
AppEngine* engineHandle()
{
    return AppEngine::getCurrent();
}

} // namespace

// ---------------------------------------------------------------- FrequencyView

FrequencyView::FrequencyView(FileSession* session, ToneDispatcher* dispatcher, int frequencyAxisIndex,
                             bool secondary, MultiOpenGLWindow* parent, int id)
    : OpenGLChildWindow(parent, id),
      FrequencyViewRenderer(session, frequencyAxisIndex, secondary),
      MidiInputSource(dispatcher, nullptr),
      sliderOperations(makeSessionSliderOperations(session)),
      controller(true)
{
    // MidiInputSource was built with a null owner; the real one comes from the session, which can
    // be asked once the base classes are constructed.
    setOwner(getSessionToneOwner());
    // The order matters: the tools must be registered before state 0 can be selected, and the
    // filter goes in last, so that no event reaches a controller without a tool.
    registerTools();
    controller.setState(0);
    onCustomUIChanged();
    setSessionWindow(parent);
    installEventFilter(&controller);
}

FrequencyView::~FrequencyView()
{
    // The controller is a member and dies before the QObject base, so it is detached from the
    // event stream first.
    removeEventFilter(&controller);
    handleHideTimer.stop();
    playingHighlightTimer.stop();
    toolTimer.stop();
    // The painter's GL objects go while the GL window is still known.
    setPainter(nullptr);
    setSessionWindow(nullptr);
}

ToneSelectionOwner* FrequencyView::getSessionToneOwner() const
{
    return session ? session->getToneSelectionOwner() : nullptr;
}

void FrequencyView::registerTools()
{
    using namespace FreqViewStates;
    // Each index must carry the class that the enum names, because tools are selected by number:
    // setState(0) here and in leaveTool() relies on the wait state being at 0.
    controller.addState(WaitIndex, new FreqViewWaitState(&controller, this));
    controller.addState(MoveLineIndex, new FreqViewMoveState(&controller, this));
    controller.addState(MoveOvertoneLimitIndex, new MoveOvertoneLimitState(&controller, this));
    controller.addState(MoveUndertoneLimitIndex, new MoveUndertoneLimitState(&controller, this));
    controller.addState(PlayFocusFrequencyIndex, new PlayFocusFrequency(&controller, this));
    controller.addState(EnterDragSelectIndex, new EnterDragSelect(&controller, this));
    controller.addState(DragSelectIndex, new DragSelect(&controller, this));
    controller.addState(ModifyDragSelectIndex, new ModifyDragSelect(&controller, this));
    controller.addState(ResizeSliderIndex, new ResizeSlider(&controller, this));
    controller.addState(RepositionSliderIndex, new RepositionSlider(&controller, this));
    controller.addState(ZoomFrequencyRangeIndex, new ZoomFrequencyRange(&controller, this));
    controller.addState(ModifyFrequencyFilterIndex, new ModifyFrequencyFilter(&controller, this));
    controller.addState(FilterStrengthSliderIndex, new FilterStrengthSlider(&controller, this));
    controller.addState(EnterTranscribeToolIndex, new EnterTranscribeTool(&controller, this));
    controller.addState(TranscribeToolIndex, new TranscribeTool(&controller, this));
    controller.addState(TraceSpectrumIndex, new TraceSpectrum(&controller, this));
    controller.addState(MoveCursorIndex, new MoveCursor(&controller, this));
}

void FrequencyView::setSliderOperations(std::unique_ptr<SliderOperations> operations)
{
    // A null argument keeps the present operations, since the other methods use sliderOperations
    // without testing it.
    if (operations)
        sliderOperations = std::move(operations);
}

double FrequencyView::snapToSpectralPeak(int coordinate, double hz) const
{
    // Without a display mode the answer is 0.0, not the hz passed in.
    return displayMode ? displayMode->snapFrequency(spectrumReadoutView(), coordinate, hz) : 0.0;
}

void FrequencyView::onViewCustomUIChanged()
{
    // Font, pen and offset are looked up once here and reused by each paintOverlay(), so a change
    // of colours or fonts shows only after this has run again.
    rulerLabelFont = FontTable::getFont(1).toQFont();
    rulerLabelOffset = DpiScale::instance()->scaleXInt(3);
    rulerLabelPen.setColor(ColorTable::getQColor(66));
}

bool FrequencyView::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::Wheel:
        // The wheel counts as handled even where wheelEvent() does nothing, so it does not travel
        // on to a parent.
        wheelEvent(static_cast<QWheelEvent*>(event));
        return true;
    case QEvent::Timer: {
        // The view's own timers; the tools' timer is offered to the tool.
        const int timerId = static_cast<QTimerEvent*>(event)->timerId();
        if (timerId == handleHideTimer.timerId() || timerId == playingHighlightTimer.timerId()) {
            handleTimer(timerId);
            return true;
        }
        // Other timers, toolTimer included, end here as not handled; the controller, being an
        // event filter, has had its turn before this method.
        return false;
    }
    default:
        return OpenGLChildWindow::event(event);
    }
}

// Only the top byte is cleared: a backgroundColor of 0xFF203040 is returned as 0x00203040.
bool FrequencyView::getBackgroundColor(uint32_t& rgba)
{
    // No alpha: the grid drawn behind the spectrogram shows where the frame
    // is still empty.
    rgba = backgroundColor & 0x00FFFFFFu;
    return true;
}

void FrequencyView::setGeometry(const QRect& r)
{
    // Both flags are set even when r equals the present geometry, and before the base call, so
    // code running inside it already finds them set.
    geometryChanged = true;
    geometryDirty = true;
    OpenGLChildWindow::setGeometry(r);
}

void FrequencyView::resized(int w, int h)
{
    const double ratio = devicePixelRatio();
    // The renderer takes every size, an empty one too. The painter keeps its last size while width
    // or height is 0.
    FrequencyViewRenderer::resize(w, h, ratio);
    if (w > 0 && h > 0)
        if (FreqViewGLPainterBase* painter = getPainter())
            painter->resize(w, h, ratio);
}

void FrequencyView::paintGL()
{
    // A true from paint() means newer data is waiting. The second call runs only after a true from
    // the first, and a further paint is requested only when both answered true.
    FreqViewGLPainterBase* painter = getPainter();
    if (!painter)
        return;
    // At most two paints a frame; data newer still waits for the next one.
    if (painter->paint() && painter->paint())
        update();
}

void FrequencyView::paintOverlay(QPainter* painter)
{
    // The labels are placed by their x pixel, which needs a horizontal frequency axis. A secondary
    // view draws them only when rulerLabelsOnSecondary is set.
    if (deviceContext->vertical || !isSpectrumView() || (secondary && !rulerLabelsOnSecondary))
        return;
    const std::vector<Line>& rulers = session->getSliderData().frequencyRulers.lines;
    if (rulers.empty())
        return;
    painter->setPen(rulerLabelPen);
    painter->setFont(rulerLabelFont);
    // Each ruler line holds one pixel position per frequency axis; an index other than 1 reads the
    // first. Labels count from 1 in the order of the lines.
    const int axis = frequencyAxisIndex == 1 ? 1 : 0;
    int n = 1;
    for (const Line& ruler : rulers)
        painter->drawStaticText(QPointF(ruler.axisPixel[axis] + rulerLabelOffset, height - 20), rulerLabels.get(n++));
}

int FrequencyView::timeExtent() const
{
    // Time takes the direction that frequency leaves free: a view of 800 by 600 with a vertical
    // frequency axis has a time extent of 800. timeCoordinate() must choose the same direction.
    return deviceContext->vertical ? width : height;
}

int FrequencyView::timeCoordinate(QPoint point) const
{
    return deviceContext->vertical ? point.x() : point.y();
}

void FrequencyView::contextMenuEvent(QContextMenuEvent* event)
{
    const QPoint position = event->pos();
    // The frame under the pointer becomes the zoom anchor before the menu opens, so it is already
    // in place when a command is chosen.
    const double frame = freqViewInput->frameToPixel.unmap(timeCoordinate(position));
    AppEngine* engine = engineHandle();
    if (engine)
        engine->setZoomAnchorFrame(static_cast<int32_t>(frame));
    // 0 the spectrum's menu, 1 the spectrogram's, 4 a slider line's.
    int32_t kind = 0;
    // The context line is replaced only on the spectrogram. It is emptied first, so a click beside
    // the listed line parts leaves no line from an earlier menu.
    if (!secondary && !getShowsSpectrum()) {
        kind = 1;
        contextSliderLine = SliderLineRef();
        const SliderLineRef hit = sliderOperations->hitTest(position, *deviceContext);
        // A hit without a slider is treated as Nothing, whatever its hitKind says, and keeps kind
        // 1.
        switch (hit.slider ? hit.hitKind : SliderLineRef::Nothing) {
        case SliderLineRef::Label:
        case SliderLineRef::LineItself:
        case SliderLineRef::RepositionHandle:
        case SliderLineRef::OvertoneLimitHandle:
        case SliderLineRef::UndertoneLimitHandle:
            contextSliderLine = hit;
            kind = 4;
            break;
        default:
            break;
        }
    }
    if (MainApp* app = engine ? engine->getMainApp() : nullptr)
        app->popupMenuAtWindow(kind, mapToGlobal(position), false);
}

void FrequencyView::wheelEvent(QWheelEvent* event)
{
    AppEngine* engine = engineHandle();
    if (!engine)
        return;
    const int delta = event->angleDelta().y();
    const bool ctrl = (event->modifiers() & Qt::ControlModifier) != 0;
    // On the spectrogram the wheel zooms time around the pointer. A spectrum has no time under the
    // pointer, so there the plain wheel scrolls and Ctrl zooms around the middle of the visible
    // range.
    if (isSpectrogramView()) {
        const int c = timeCoordinate(event->position().toPoint());
        // Strictly inside: the first and the last pixel do nothing.
        if (c > 0 && c < timeExtent() - 1)
            engine->zoomTimeByWheel(delta, c, timeAtPixel(c), ctrl);
        return;
    }
    if (!ctrl) {
        engine->scrollTimeByWheel(delta);
        return;
    }
    // The range counts columns, and hop() converts them to frames: columns 100 to 300 with a hop
    // of 256 are frames 25600 to 76800, with their centre at 51200.
    const FrameRange& visible = freqViewInput->visibleColumns;
    const double first = static_cast<double>(visible.start) * freqViewInput->hop();
    const double last = static_cast<double>(visible.end) * freqViewInput->hop();
    const auto centre = static_cast<int32_t>(roundHalfUp(first + (last - first) * 0.5));
    // One wheel notch is a delta of 120: forward gives a width factor of 0.9, backward 1.1.
    engine->zoomTimeToWidthFactor(centre, 1.0 - delta * 0.1 / 120.0);
}

void FrequencyView::requestRepaint()
{
    if (MultiOpenGLMdiParentWindow* window = glWindow())
        window->onRequestUpdate();
}

void FrequencyView::drawOverlayText(QPoint position, const QString& text)
{
    queueOverlayText(0, position, text, false);
}

int FrequencyView::overlayLineHeight() const
{
    if (MultiOpenGLMdiParentWindow* window = glWindow())
        return window->getOverlayLineSpacing(0);
    return QFontMetrics(viewFont).lineSpacing();
}

// ---------------------------------------------------------------- slots

void FrequencyView::onUpdateSpectrogramBitmap(FrameRange range)
{
    // The range is stored before the manager is told, so whatever the notification runs already
    // finds the new one.
    setDrawnRange(range);
    session->getTimeRulerEventManager()->notifySpectrogramRange(range);
    update();
}

void FrequencyView::onUpdateSpectrum()
{
    update();
}

void FrequencyView::doUpdateToneStatus(ToneSelectionOwner* selectionOwner, int groupID)
{
    // The owner pointer is only compared, not followed, because this call was queued and runs some
    // time after the change.
    if (selectionOwner == getSessionToneOwner() && (groupID == ToneGroups::overtone || groupID == ToneGroups::all))
        requestRepaint();
}

void FrequencyView::onUpdateFileMarkers()
{
    if (onGuiThread()) {
        update();
        return;
    }
    // Off the GUI thread the method queues itself and takes the branch above on its second run.
    // invokeMethod() wants the bare name without its class, worked out once and kept.
    static const char* const name = stripScopePrefix("FrequencyView::onUpdateFileMarkers");
    QMetaObject::invokeMethod(this, name, Qt::QueuedConnection);
}

// ---------------------------------------------------------------- tones

bool FrequencyView::handleSelectionChange(int group, const ToneEntryList&, ToneSelectionOwner* selectionOwner)
{
    // A false leaves the change to others. Otherwise the list passed in is ignored, and the
    // owner's overtone selection is rebuilt from the session's sliders.
    if (!selectionOwner || selectionOwner != getSessionToneOwner() || group != ToneGroups::overtone)
        return false;
    ToneEntryList& selection = selectionOwner->getSelection(ToneGroups::overtone);
    selection.clear();
    session->getSliderData().collectSelectedTones(selection);
    return true;
}

void FrequencyView::onTonesChanged(ToneSelectionOwner* selectionOwner, TonePlayer::ToneGroup groupID)
{
    // Queued, so the slot runs in the view's own thread whichever thread reports the change. The
    // slot is found by its name and argument types at run time; renaming it or changing its
    // parameters means changing this call too.
    QMetaObject::invokeMethod(this, "doUpdateToneStatus", Qt::QueuedConnection,
                              Q_ARG(ToneSelectionOwner*, selectionOwner), Q_ARG(int, groupID));
}

// ---------------------------------------------------------------- what the tools call

void FrequencyView::beginSelectionDrag(const QPoint& point, int32_t mode)
{
    if (!displayHasTimeAxis())
        return;
    if (MultiOpenGLWindow* window = getParentWindow())
        if (MultiOpenGLWindow::MultiOpenGLParentView* view = window->getParentView())
            view->setDeferTarget(this);
    // The controller's points are moved before the tool changes, so the new tool starts its drag
    // from this point.
    controller.resetMousePoints(point);
    selectionDragOrigin = point;
    if (mode == 0) {
        controller.setState(FreqViewStates::EnterDragSelectIndex);
        return;
    }
    if (mode == 1) {
        // From the time cursor to the point, then the edge follows the drag.
        if (!dynamic_cast<FreqViewStates::FreqViewWaitState*>(controller.getCurrentState()))
            return;
        // The cursor may lie on either side of the point, hence min and max: cursor 5000 and frame
        // 3000 select 3000 to 5000.
        const int32_t cursor = waveViewInput->getCursorFrame();
        const int32_t frame = freqViewInput->pixelToFrame(timeCoordinate(point));
        if (AppEngine* engine = engineHandle())
            engine->setSelection(FrameRange(std::min(cursor, frame), std::max(cursor, frame)), 0, 0, true);
    }
    // ModifyDragSelect moves the edge nearer to the press. After mode 1 that is the edge just set
    // at the point, while the one at the time cursor stays. Modes other than 0 and 1 come here
    // with the selection unchanged.
    controller.setState(FreqViewStates::ModifyDragSelectIndex);
}

void FrequencyView::noteHover(bool hoveringNow, bool onEmptyGround)
{
    const SliderData& sliders = session->getSliderData();
    if (!slidersShown() && sliders.frequencyFilter.bands.empty())
        return;
    // Each call over empty ground restarts the countdown, so the handles go only after
    // handleHideMs without another one. Over anything else they stay.
    if (onEmptyGround)
        handleHideTimer.start(handleHideMs, this);
    else
        handleHideTimer.stop();
    if (hoveringNow && !handlesVisible) {
        handlesVisible = true;
        update();
    }
}

void FrequencyView::hideSliderHandles(bool now)
{
    // With now false only the countdown is cancelled, and visible handles remain visible.
    handleHideTimer.stop();
    if (now && handlesVisible) {
        handlesVisible = false;
        update();
    }
}

void FrequencyView::playSelectedLineBriefly()
{
    // A call during a running highlight starts its time afresh. The highlight is set before the
    // dispatcher is told, so a selection collected in response already reflects it.
    playingHighlightTimer.start(playingHighlightMs, this);
    sliderOperations->setPlayingHighlight(true);
    if (dispatcher)
        dispatcher->updateSelection(this, ToneGroups::overtone, getSessionToneOwner());
}

void FrequencyView::startToolTimer()
{
    toolTimer.start(toolTimerMs, this);
}

void FrequencyView::stopToolTimer()
{
    toolTimer.stop();
}

void FrequencyView::handleTimer(int timerId)
{
    // These timers repeat, so each is stopped at its first tick to act just once.
    if (timerId == handleHideTimer.timerId()) {
        handleHideTimer.stop();
        if (handlesVisible) {
            handlesVisible = false;
            update();
        }
    } else if (timerId == playingHighlightTimer.timerId()) {
        playingHighlightTimer.stop();
        sliderOperations->setPlayingHighlight(false);
        if (dispatcher)
            dispatcher->updateSelection(this, ToneGroups::overtone, getSessionToneOwner());
        requestRepaint();
    }
}

void FrequencyView::toggleTranscribeTool()
{
    if (isTranscribing()) {
        leaveTool();
        return;
    }
    // Transcribing places sliders along time: (false, false) turns the
    // temporal mode on.
    session->setTemporalSliders(false, false);
    // The cursor shape changes only if the controller accepted the tool.
    if (controller.setState(FreqViewStates::EnterTranscribeToolIndex))
        CursorManager::setCursor(12);
}

bool FrequencyView::isTranscribing() const
{
    const auto* tool = dynamic_cast<const FreqViewStates::FreqViewState*>(controller.getCurrentState());
    return tool && tool->isTranscribing();
}

void FrequencyView::placeTimeCursor(int modifiers, int coordinate, bool animate)
{
    AppEngine* engine = engineHandle();
    if (!engine)
        return;
    // The engine's state may refuse an animation (every state agrees today).
    const bool agreed = engine->notifyViewClick(modifiers, coordinate, animate ? 1 : 0);
    // Within the sound: pixelToFrame clamps to 0 .. its frame count.
    const int32_t frame = freqViewInput->pixelToFrame(coordinate);
    // The selection is cleared unless "lockSelection2" holds it, and Ctrl overrides that lock.
    const bool clear = !options().lockSelection2 || (modifiers & Qt::ControlModifier) != 0;
    const int64_t hop = freqViewInput->hop();
    const FrameRange& visible = freqViewInput->visibleColumns;
    // The end column is exclusive: columns 100 to 300 with a hop of 256 show frames 25600 to
    // 76799, and frame 76800 is outside. The 64-bit hop keeps the products from overflowing.
    if (frame < visible.start * hop || frame >= visible.end * hop) {
        if (animate && agreed) {
            // The animation is given the target frame and the clear flag, so the direct cursor
            // calls below are skipped.
            engine->animateViewToRange(-1, -1, frame, clear);
            return;
        }
        // Without an animation the view's reticule frame moves first; the cursor is then set as
        // for a visible frame.
        freqViewInput->setReticuleFrame(frame);
        freqViewInput->centredState = 0;
    }
    engine->setTimeCursor(frame, clear, true);
    engine->onSelectionChanged(true);
}

void FrequencyView::leaveTool()
{
    controller.setState(0);
    CursorManager::setCursor(0);
}

int FrequencyView::sizeCursor(bool alongFrequency) const
{
    // Equal flags mean movement up and down, shape 2: along a vertical frequency axis, or along
    // time when frequency is horizontal. Unequal flags mean sideways movement, shape 1.
    return alongFrequency == deviceContext->vertical ? 2 : 1;
}

int FrequencyView::selectionEdgeCursor() const
{
    return deviceContext->vertical ? 5 : 4;
}

// ---------------------------------------------------------------- FrequencyViewSpectrogram

FrequencyViewSpectrogram::FrequencyViewSpectrogram(FileSession* session, ToneDispatcher* dispatcher,
                                                   MultiOpenGLWindow* parent, int id)
    : FrequencyView(session, dispatcher, 0, false, parent, id), markerEngine(engineHandle())
{
    // The engine is remembered in markerEngine so that the destructor signs off from the same one,
    // even if the current engine has changed.
    if (markerEngine)
        markerEngine->addFileMarkerListener(this);
    TimeRulerEventManager* manager = session->getTimeRulerEventManager();
    // The manager stops the update threads while its thread lists change.
    manager->addFreqViewRangeThreadListener(this);
    manager->addPlaybackCursorListener(this);
    manager->setSpectrogramEnabled(true);
    // With an automatic connection, a signal emitted on another thread is queued to the view's
    // thread, so the slot may touch the widget.
    connect(this, &FrequencyView::updatedSpectrogramBitmap, this, &FrequencyView::onUpdateSpectrogramBitmap,
            Qt::AutoConnection);
}

FrequencyViewSpectrogram::~FrequencyViewSpectrogram()
{
    TimeRulerEventManager* manager = session->getTimeRulerEventManager();
    manager->setSpectrogramEnabled(false);
    // Listeners are removed here, before the base destructor runs, so callbacks end while the view
    // is still whole.
    manager->removeFreqViewRangeThreadListener(this);
    manager->removePlaybackCursorListener(this);
    // The engine may be gone before the view, so the remembered pointer is checked before use.
    if (AppEngine::isAlive(markerEngine))
        markerEngine->removeFileMarkerListener(this);
}

void FrequencyViewSpectrogram::onColumnsReady(const FrameRange& frames)
{
    emit updatedSpectrogramBitmap(frames);
}

// ---------------------------------------------------------------- FrequencyViewSpectrum

FrequencyViewSpectrum::FrequencyViewSpectrum(FileSession* session, ToneDispatcher* dispatcher, bool secondary,
                                             MultiOpenGLWindow* parent, int id)
    : FrequencyView(session, dispatcher, 1, secondary, parent, id)
{
    TimeRulerEventManager* manager = session->getTimeRulerEventManager();
    manager->setLiveSpectrumEnabled(true);
    // Connected before the listener is added, so an update that arrives at once already has its
    // slot.
    connect(this, &FrequencyView::updatedSpectrum, this, &FrequencyView::onUpdateSpectrum, Qt::AutoConnection);
    manager->addSpectrumUpdateListener(this);
}

FrequencyViewSpectrum::~FrequencyViewSpectrum()
{
    TimeRulerEventManager* manager = session->getTimeRulerEventManager();
    manager->setLiveSpectrumEnabled(false);
    manager->removeSpectrumUpdateListener(this);
}

void FrequencyViewSpectrum::onSpectrumUpdated()
{
    emit updatedSpectrum();
}

QPoint FrequencyViewSpectrum::viewportOrigin()
{
    // The viewport the session window sets for the child: x from the left,
    // y from the bottom of the framebuffer, both device pixels.
    MultiOpenGLMdiParentWindow* window = glWindow();
    if (!window)
        return QPoint(deviceRect.x(), 0);
    const int framebufferHeight = static_cast<int>(window->height() * window->devicePixelRatio());
    // The rectangle counts y from the top, OpenGL from the bottom: in a framebuffer 1000 high, a
    // child at y 200 with height 300 starts at 500.
    return QPoint(deviceRect.x(), framebufferHeight - deviceRect.y() - deviceRect.height());
}
