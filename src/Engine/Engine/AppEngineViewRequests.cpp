/*
 * Carries out requests to scroll, zoom, animate, select, move the cursor and refresh, acting on
 * the active session window's frequency and wave models. A typical method takes both models from
 * activeWindowModels, leaves if they are absent, changes and invalidates them, and ends by asking
 * the current state for a view update. Larger refreshes go through requestUpdate, which keeps the
 * highest pending level until updates are neither suspended nor held by busyCounter. Step and page
 * scrolls only compute a target range and start the window's Animation, which tickViewAnimation
 * advances and which reaches the engine again through AnimationOwner. Selection changes run in two
 * stages: applySelection stores the range, then selectionTail brings sliders, playback filter and
 * listeners into line.
 */
#include "Analysis/AnalyzerDisplayMode.h"
#include "Engine/Animation.h"
#include "Analysis/TimeRulerEventManager.h"
#include "Analysis/WaveViewModelInput.h"
#include "Audio/FileManager.h"
#include "Engine/AppEngineImplementation.h"
#include "Tones/ToneDispatcher.h"
#include "Ui/MainApp.h"
#include "Ui/MainAppWindow.h"
#include "Sessions/FileSession.h"
#include "Sessions/FileSessionOperations.h"
#include "Sessions/FileSessionViewData.h"
#include "Analysis/FreqViewModelInput.h"
#include "Util/Rounding.h"
#include <algorithm>
#include <cmath>
#include <cstdlib>

// What a session window's animation asks of the engine.
class AppEngineImplementation::AnimationOwner : public Animation::Owner
{
public:
    explicit AnimationOwner(AppEngineImplementation& engine) : engine(engine) {}
    bool hasActiveFileSession() const override { return engine.hasActiveFileSession(); }
    bool isNotRecording() const override
    {
        // An engine without a current state counts as not recording.
        const AppEngineState* state = engine.getCurrentState();
        return !state || state->getType() != AppEngineState::RecordingType;
    }
    void setTimeCursor(int32_t frame, bool clearSelection, bool flag) override
    {
        engine.setTimeCursor(frame, clearSelection, flag);
    }
    void onSelectionChanged(bool activateAnalysis) override
    {
        if (AppEngineState* state = engine.getCurrentState())
            state->onSelectionChanged(activateAnalysis);
    }

private:
    // Held by reference, so the engine must outlive this object and the animations built on it.
    AppEngineImplementation& engine;
};

namespace
{
// The smallest selection a click-and-drag makes, in frames.
constexpr int32_t minimumSelectionFrames = 100;
// The largest frame span the time axis may reach by zooming.
constexpr int64_t largestZoomSpan = 2147483646;
// Page scrolls move by this many steps.
constexpr double pageSteps = 9.5;
}

// ---------------------------------------------------------------- the active window

struct AppEngineImplementation::WindowModels
{
    // All three stay null without an active session. complete() tests only the two models, which
    // activeWindowModels fills in after the session.
    FileSession* session = nullptr;
    FreqViewModelInput* freq = nullptr;
    WaveViewModelInput* wave = nullptr;
    // Both time-range models are there.
    bool complete() const { return freq && wave; }
};

AppEngineImplementation::WindowModels AppEngineImplementation::activeWindowModels() const
{
    WindowModels models;
    if (!hasActiveFileSession())
        return models;
    models.session = activeSession;
    models.freq = activeSession->getFreqViewModelInput();
    models.wave = activeSession->getWaveViewModelInput();
    return models;
}

// ---------------------------------------------------------------- update levels

void AppEngineImplementation::requestUpdate(int32_t level)
{
    // Requests merge to the highest level: 1, then 3, then 2 while updates are held back leaves a
    // single pending 3. This works because a higher level is meant to cover the lower ones.
    pendingUpdateLevel = std::max(pendingUpdateLevel, level);
    if (!updatesSuspended && busyCounter == 0)
        commitRequestedUpdate();
}

void AppEngineImplementation::setUpdatesSuspended(bool suspended)
{
    // The flag must be lowered before the commit below, so that requests raised during that commit
    // are carried out instead of being held back.
    updatesSuspended = suspended;
    if (!suspended && pendingUpdateLevel > 0)
        commitRequestedUpdate();
}

void AppEngineImplementation::commitRequestedUpdate()
{
    // Leaving here keeps the pending level, so a request made once a session is active still picks
    // it up.
    if (!hasActiveFileSession())
        return;
    // The level is copied and cleared before the work starts. A request raised during the commit
    // then begins from zero and is not wiped out when this one finishes.
    const int32_t level = pendingUpdateLevel;
    pendingUpdateLevel = 0;
    // Level 1 only redraws, 2 recommits the sliders, 3 adds a layout pass, and 4 also notifies the
    // custom UI listeners and commits the scale. Any other value does nothing, though it has been
    // cleared by now.
    switch (level) {
    case 1:
        stateRequestViewUpdate();
        break;
    case 2:
        options.notifyOptionsChanged();
        // Level 2 runs no layout pass, so the sessions' views are updated here. Levels 3 and 4
        // pass false because updateLayout follows.
        commitSliderChange(true);
        break;
    case 3:
        options.notifyOptionsChanged();
        commitSliderChange(false);
        if (mainApp)
            mainApp->updateLayout("update level 3", "Engine\\AppEngine", __LINE__);
        break;
    case 4: {
        CustomUIListener::notifyAll(customUIListeners);
        options.notifyOptionsChanged();
        commitSliderChange(false);
        commitScaleChange();
        break;
    }
    default:
        break;
    }
}

// Engine-wide state comes first: sounding group, analyzers, tuning and cache limit. The slider
// data is then applied to the file sessions. When views are to be updated, that is a separate
// second pass, so it starts only after the slider pass has finished.
void AppEngineImplementation::commitSliderChange(bool updateViews)
{
    if (toneDispatcher)
        toneDispatcher->clearSoundingGroup(2, false);
    initializeAnalyzers();
    applyTuning();
    fileConverterCache.refreshLimit();
    FileSessionOperations::CommitSliderChange sliders(&sliderData);
    applyToFileSessions(sliders);
    if (updateViews) {
        FileSessionOperations::CommitChangesAndUpdateViews commit;
        applyToFileSessions(commit);
    }
}

void AppEngineImplementation::commitScaleChange()
{
    // The operation gets a pointer to the engine's own converter, so linLogConverter must already
    // hold the new scale when this is called.
    FileSessionOperations::CommitScaleChange scale(&linLogConverter);
    applyToFileSessions(scale);
    // The axes take their scale and the strips beside them their room only
    // in a layout pass: without one the labels stayed linear beside a log
    // image, and a profile's staff and piano never came.
    if (mainApp)
        mainApp->updateLayout("commit scale change to all views", "Engine\\AppEngine", __LINE__);
}

void AppEngineImplementation::stateRequestViewUpdate()
{
    if (currentState)
        currentState->requestViewUpdate();
}

// ---------------------------------------------------------------- animation

Animation* AppEngineImplementation::getAnimation(FileSession* session)
{
    // Windows closed since: their animations refer to them and go first.
    for (auto it = animations.begin(); it != animations.end();) {
        // erase returns the next entry, so the iterator is advanced by hand only when the entry is
        // kept.
        if (findFileSession(it->first))
            ++it;
        else
            it = animations.erase(it);
    }
    // Tested after the sweep, so even a call with a null session drops the animations of closed
    // windows. Callers can pass a null session and check only the result.
    if (!session || !isRegistered(session))
        return nullptr;
    // One owner is created on first need and shared by the animations of all windows.
    if (!animationOwner)
        animationOwner = std::make_unique<AnimationOwner>(*this);
    // Indexing by id inserts an empty slot for a new session, which is filled just below. The map
    // keeps ownership; the returned pointer lasts until the sweep above finds the session gone.
    std::unique_ptr<Animation>& slot = animations[session->getId()];
    if (!slot)
        slot = std::make_unique<Animation>(*animationOwner, *session);
    return slot.get();
}

// Returns true while at least one animation wants another step. Without an active session nothing
// is advanced and the answer is false.
bool AppEngineImplementation::tickViewAnimation()
{
    if (!activeWindowModels().session)
        return false;
    // Every window's running animation takes its step, not only the active
    // one's.
    bool more = false;
    for (FileSession* session : getSessionsInActivationOrder()) {
        Animation* animation = getAnimation(session);
        // The result is gathered in a flag rather than returned at once, so one window's
        // unfinished animation does not keep the later ones from taking their step.
        if (animation && animation->isRunning() && animation->tick())
            more = true;
    }
    return more;
}

void AppEngineImplementation::animateViewToRange(int32_t start, int32_t length, int32_t cursor,
                                                 bool clearSelectionFirst)
{
    const WindowModels active = activeWindowModels();
    if (!active.session)
        return;
    // Cleared without notification, so the selection change does not request a view update of its
    // own before the animation starts.
    if (clearSelectionFirst)
        clearSelection(false);
    // A negative length is passed on together with a flag marking it as such; startScrollAnimation
    // follows the same convention.
    if (Animation* animation = getAnimation(active.session))
        animation->start(start, length, cursor, length < 0);
    // While the engine is busy the animation is started but the timer is left alone.
    if (busyCounter <= 0)
        restartTimer();
}

void AppEngineImplementation::startScrollAnimation(double steps)
{
    const WindowModels active = activeWindowModels();
    FreqViewModelInput* freq = active.freq;
    // getAnimation accepts the null session of an inactive window and returns null, so the one
    // check below covers both cases.
    Animation* animation = getAnimation(active.session);
    if (!freq || !animation)
        return;
    // A scroll from rest moves by exactly the given steps. A request that arrives while the
    // animation still runs raises its speed by one factor, up to the limit, and lengthens the move
    // to match: at a factor of 2, a page of 9.5 steps becomes 19.
    double factor = 1.0;
    if (animation->isRunning()) {
        factor = std::min(animation->getScrollSpeed() * Animation::scrollSpeedStep, Animation::scrollSpeedLimit);
        animation->setScrollSpeed(factor);
    }
    // The scroll is tried on a copy to learn where it would end. The live model keeps its present
    // range, from which the animation can move to the target.
    FreqViewModelInput copy(*freq);
    copy.scrollBy(steps * factor);
    const FrameRange target = copy.getVisibleFrames();
    const int32_t length = target.length();
    animation->start(target.start, length, target.start, length < 0);
    if (busyCounter <= 0)
        restartTimer();
}

void AppEngineImplementation::scrollStep()
{
    startScrollAnimation(1.0);
}

void AppEngineImplementation::scrollStepBack()
{
    startScrollAnimation(-1.0);
}

void AppEngineImplementation::scrollPageBack()
{
    startScrollAnimation(-pageSteps);
}

void AppEngineImplementation::scrollByKind(int32_t kind)
{
    switch (kind) {
    case 0:
        startScrollAnimation(pageSteps);
        break;
    case 3:
        startScrollAnimation(-pageSteps);
        break;
    case 4:
        startScrollAnimation(-1.0);
        break;
    // Any kind other than 0, 3 and 4 scrolls one step forward.
    default:
        startScrollAnimation(1.0);
        break;
    }
}

// ---------------------------------------------------------------- cursor

void AppEngineImplementation::setTimeCursor(int32_t frame, bool clearSelectionToo, bool flag)
{
    const WindowModels active = activeWindowModels();
    if (!active.complete())
        return;
    WaveViewModelInput* wave = active.wave;
    FreqViewModelInput* freq = active.freq;
    wave->setCursorFrame(frame);
    // The wave cursor has moved in any case; the frequency view's reticule follows only if the
    // state allows it, or if there is no state.
    if (!currentState || currentState->allowsCursorMove()) {
        freq->synchronizeReticule();
        freq->setReticuleFrame(frame);
    }
    if (currentState)
        currentState->onCursorMoved(frame, flag);
    // Clearing with notification ends in a view update. Without it, this method requests none
    // itself.
    if (clearSelectionToo)
        clearSelection(true);
}

void AppEngineImplementation::rewindToStart(bool flag, bool toSelectionStart)
{
    const WindowModels active = activeWindowModels();
    if (!active.complete())
        return;
    WaveViewModelInput* wave = active.wave;
    FreqViewModelInput* freq = active.freq;
    // The selection's start is used only when the selection is locked and the caller asks for it;
    // otherwise the target is frame 0.
    const int32_t target = (options.lockSelection2 && toSelectionStart) ? wave->getSelection().start : 0;
    wave->setCursorFrame(target);
    if (!currentState || currentState->allowsCursorMove()) {
        freq->synchronizeReticule();
        freq->setReticuleFrame(target);
    }
    if (currentState)
        currentState->onCursorMoved(target, flag);
    freq->lastFollowFrame = 0;
    // Taken before the range changes, so the view keeps its width. It is computed in 64 bits,
    // since columns times hop can exceed 32: 1000 columns at a hop of 512 are 512000 frames.
    const int64_t width = int64_t(freq->visibleColumns.length()) * freq->hop();
    freq->setFrameRange(FrameRange(target, clampInt64ToInt32(int64_t(target) + width)));
    freq->synchronizeReticule();
    freq->commitRequestedRange();
    freq->invalidate(2);
    wave->invalidate(WaveViewModelInputBase::Range);
    stateRequestViewUpdate();
}

void AppEngineImplementation::moveCursorToEnd(bool ignoreLockedSelection)
{
    const WindowModels active = activeWindowModels();
    if (!active.complete())
        return;
    WaveViewModelInput* wave = active.wave;
    FreqViewModelInput* freq = active.freq;
    int32_t target = freq->totalFrames;
    bool keepSelection = false;
    // A locked, non-empty selection makes its end the target and is then kept; otherwise the
    // cursor goes to the last frame and the selection is cleared at the end.
    if (options.lockSelection2 && !ignoreLockedSelection && !wave->getSelection().isEmpty()) {
        target = wave->getSelection().end;
        keepSelection = true;
    }
    const int64_t width = freq->getVisibleFrames().length();
    // The view keeps its width and ends at the target: with a target of 100000 and a width of
    // 30000 it starts at 70000.
    freq->setFrameRange(FrameRange(clampInt64ToInt32(int64_t(target) - width), target));
    wave->setCursorFrame(target);
    if (!currentState || currentState->allowsCursorMove()) {
        freq->synchronizeReticule();
        freq->setReticuleFrame(target);
    }
    if (currentState)
        currentState->onCursorMoved(target, true);
    freq->invalidate(2);
    wave->invalidate(WaveViewModelInputBase::Range);
    if (!keepSelection)
        clearSelection(true);
    stateRequestViewUpdate();
}

void AppEngineImplementation::showRecordingEnd()
{
    const WindowModels active = activeWindowModels();
    if (!active.complete())
        return;
    // The wave cursor stands at the recording's end: the range starts there.
    FreqViewModelInput* freq = active.freq;
    const int32_t start = active.wave->getCursorFrame();
    const int64_t width = freq->getVisibleFrames().length();
    freq->setFrameRange(FrameRange(start, clampInt64ToInt32(int64_t(start) + width)));
    freq->invalidate(2);
    active.wave->invalidate(WaveViewModelInputBase::Range);
}

void AppEngineImplementation::followRecordingEnd()
{
    const WindowModels active = activeWindowModels();
    if (!active.complete())
        return;
    // Unlike showRecordingEnd, this centres the view on the wave cursor instead of starting it
    // there, and it leaves the wave model untouched.
    active.freq->synchronizeReticule();
    active.freq->centreOnFrame(active.wave->getCursorFrame());
}

void AppEngineImplementation::goToStart()
{
    if (currentState)
        currentState->goToStart();
}

void AppEngineImplementation::goToEnd()
{
    if (currentState)
        currentState->goToEnd();
}

void AppEngineImplementation::centreOnCursor()
{
    const WindowModels active = activeWindowModels();
    if (!active.complete())
        return;
    WaveViewModelInput* wave = active.wave;
    FreqViewModelInput* freq = active.freq;
    freq->centreOnFrame(wave->getCursorFrame());
    stateRequestViewUpdate();
}

void AppEngineImplementation::setFrequencyRange(const LinLogConverter& converter)
{
    // The engine's converter is updated first because the commit below reads it through a pointer.
    // The level 1 request may be held back, but the options' listeners are notified at once.
    linLogConverter.assignKeepingExtent(converter);
    FileSessionOperations::CommitFrequencyRangeChange commit(&linLogConverter);
    applyToFileSessions(commit);
    requestUpdate(1);
    options.notifyFrequencyRangeChanged();
}

void AppEngineImplementation::resetFrequencyViewCursor()
{
    FreqViewModelInput* freq = activeWindowModels().freq;
    if (!freq)
        return;
    // The cursor frame is reset in any case, but a redraw is requested only if the model uses the
    // hover cursor.
    const bool hover = freq->useHoverCursor;
    freq->cursorFrame = -1;
    if (hover)
        stateRequestViewUpdate();
}

// ---------------------------------------------------------------- selection

int32_t AppEngineImplementation::activeFrameCount() const
{
    // Without a session or file store the count is 0, which callers must allow for before using it
    // as an upper bound.
    RecordingDestination* store = activeSession ? activeSession->getFileManager() : nullptr;
    return store ? store->getNumFrames() : 0;
}

// Stores the range in the wave model and, if there is a playback state, there too. What depends on
// the selection is left to selectionTail, which must be called afterwards.
void AppEngineImplementation::applySelection(const FrameRange& range, int32_t scrollMode, int32_t flag)
{
    if (WaveViewModelInput* wave = activeWindowModels().wave)
        wave->setSelection(range, scrollMode, flag);
    if (auto* playback = getPlaybackState())
        playback->setSelection(range);
}

// Reads the selection back from the wave model rather than taking it as an argument, so it has to
// run after applySelection. The slider and playback filter work is done even when notify is false.
void AppEngineImplementation::selectionTail(bool notify)
{
    const WindowModels active = activeWindowModels();
    const WaveViewModelInput* wave = active.wave;
    if (active.session && wave) {
        const FrameRange selected = wave->getSelection();
        // The fixed sliders are chosen by their pixels in the views; a
        // temporal set follows the selection's time range.
        SliderData& sliders = active.session->getSliderData();
        // Frames are turned into seconds for the sliders: at 1/44100 seconds per frame, frames
        // 44100 to 88200 select from 1 to 2 seconds.
        if (sliders.temporal)
            sliders.selectSlidersInRange({selected.start * wave->secondsPerFrame, selected.end * wave->secondsPerFrame},
                                         -1, -1);
        // While filtered playback is on, the filter follows the selection.
        PlaybackDataSource* source = active.session->getPlaybackSource();
        if (source && source->setPlaybackRange(wave->getSelection()) && active.freq)
            active.freq->invalidate(0);
    }
    // A quiet call stops here, leaving the window, time ruler, frequency model and view update to
    // the caller.
    if (!notify)
        return;
    if (FileSessionManager::MainAppWindow* window = FileSessionManager::MainAppWindow::getRegistered())
        window->onSelectionEmptyChanged(!wave || wave->getSelection().isEmpty());
    if (FileSessionViewData* viewData = active.session ? active.session->getViewData() : nullptr)
        viewData->getTimeRuler().notifyFreqViewRangeListeners();
    if (FreqViewModelInput* freq = active.freq)
        freq->invalidate(3);
    stateRequestViewUpdate();
}

void AppEngineImplementation::clearSelection(bool notify)
{
    if (!hasActiveFileSession())
        return;
    // Applied directly, because setSelection would widen the empty range to the minimum length.
    applySelection(FrameRange(0, 0), 0, 0);
    selectionTail(notify);
}

void AppEngineImplementation::setSelection(FrameRange range, int32_t scrollMode, int32_t flag, bool notify)
{
    if (!hasActiveFileSession())
        return;
    // A short selection grows in the direction it was dragged: 500 to 520 becomes 500 to 600,
    // while 520 to 500 becomes 520 to 420. Equal ends grow forwards. The sums are done in 64 bits
    // so that ends near the integer limits do not overflow.
    if (std::llabs(int64_t(range.end) - range.start) < minimumSelectionFrames) {
        const int64_t end = range.end < range.start ? int64_t(range.start) - minimumSelectionFrames
                                                    : int64_t(range.start) + minimumSelectionFrames;
        range.end = clampInt64ToInt32(end);
    }
    // Ordering has to wait until after the widening, which needs the drag direction.
    range.normalize();
    range.start = std::max(range.start, 0);
    // The file's end wins over the minimum length: in a file of 1000 frames, 980 to 1080 becomes
    // 980 to 1000. A range wholly beyond the end comes out reversed and is dropped below, leaving
    // the old selection in place.
    range.end = std::min(range.end, activeFrameCount());
    if (range.end < range.start)
        return;
    applySelection(range, scrollMode, flag);
    selectionTail(notify);
}

// Takes the range as it comes, without the widening, ordering and bounding that setSelection does,
// so those are up to the caller.
void AppEngineImplementation::setSelectionClamped(const FrameRange& range)
{
    // The pixel clamp of the frequency view only concerns the slider set's
    // selection, which the tail leaves to the sliders' own requests.
    applySelection(range, 0, 0);
    selectionTail(true);
}

void AppEngineImplementation::setSelectionSeconds(double startSeconds, double endSeconds)
{
    const WaveViewModelInput* wave = activeWindowModels().wave;
    if (!wave)
        return;
    // Passing through setSelection gives a range in seconds the same minimum length and file
    // bounds as a dragged one.
    const FrameRange frames(secondsToFrame(startSeconds, wave->secondsPerFrame),
                            secondsToFrame(endSeconds, wave->secondsPerFrame));
    setSelection(frames, 0, 0, true);
}

void AppEngineImplementation::selectWholeFile()
{
    if (!hasActiveFileSession())
        return;
    setSelectionClamped(FrameRange(0, activeFrameCount()));
}

void AppEngineImplementation::selectVisibleRange()
{
    const FreqViewModelInput* freq = activeWindowModels().freq;
    if (!freq)
        return;
    // Columns become frames by multiplying with the hop, limited to the file: columns 200 to 900
    // at a hop of 512 give 102400 to 460800, and in a file of 300000 frames the end becomes
    // 300000.
    const int64_t frames = activeFrameCount();
    const int64_t hop = freq->hop();
    setSelectionClamped(FrameRange(clampInt64ToInt32(std::min(int64_t(freq->visibleColumns.start) * hop, frames)),
                                   clampInt64ToInt32(std::min(int64_t(freq->visibleColumns.end) * hop, frames))));
}

// ---------------------------------------------------------------- scrolling and zooming

void AppEngineImplementation::scrollTimeByWheel(int32_t delta)
{
    const WindowModels active = activeWindowModels();
    if (!active.complete())
        return;
    FreqViewModelInput* freq = active.freq;
    WaveViewModelInput* wave = active.wave;
    // A wheel delta of 120 scrolls one step back and -120 one step forward; smaller deltas give
    // fractions of a step.
    freq->scrollBy(-delta / 120.0);
    wave->invalidate(WaveViewModelInputBase::Range);
    // The state is given the start of the requested columns, which is read after the scroll.
    if (currentState)
        currentState->setCursorPosition(
            clampInt64ToInt32(int64_t(freq->requestedColumns.start) * freq->hop()), true);
    stateRequestViewUpdate();
}

void AppEngineImplementation::zoomWaveViewAround(int32_t anchor, double factor)
{
    const WindowModels active = activeWindowModels();
    FreqViewModelInput* freq = active.freq;
    WaveViewModelInput* wave = active.wave;
    const int32_t frames = activeFrameCount();
    // At least one frame is needed, because the clamp below requires its lower bound of 1 not to
    // exceed the upper.
    if (!active.complete() || frames < 1)
        return;
    const int32_t w = wave->visibleFrames.length();
    const int32_t h = std::clamp(roundToInt32(static_cast<double>(w) * factor), 1, frames);
    // Keeps the anchor at the same fraction of the view. With 10000 to 20000 visible, an anchor of
    // 15000 and a factor of 0.9, the new length is 9000, the anchor's offset 4500 and the new
    // range 10500 to 19500. An empty view has no fraction, so the range starts at the anchor.
    const int32_t u =
        w > 0 ? roundToInt32(static_cast<double>(int64_t(anchor) - wave->visibleFrames.start) / w * h) : 0;
    const int64_t first = int64_t(anchor) - u;
    // A range that would begin before the file is moved to frame 0 with its length unchanged.
    const FrameRange range = first < 0 ? FrameRange(0, h)
                                       : FrameRange(clampInt64ToInt32(first), clampInt64ToInt32(first + h));
    // The frequency view follows only when the new range is narrower than what it shows; a wider
    // one changes the wave view alone.
    if (h < freq->getVisibleFrames().length())
        freq->zoomToFrameRange(range);
    wave->setVisibleRangeClamped(range);
    stateRequestViewUpdate();
}

void AppEngineImplementation::zoomTimeByWheel(int32_t delta, int32_t mouseX, double seconds, bool waveView)
{
    const WindowModels active = activeWindowModels();
    if (!active.complete())
        return;
    FreqViewModelInput* freq = active.freq;
    WaveViewModelInput* wave = active.wave;
    // A delta of 120 gives a factor of 0.9, which zooms in; -120 gives 1.1, which zooms out.
    const double factor = 1.0 - delta * 0.1 / 120.0;
    const int32_t anchor = secondsToFrame(seconds, wave->secondsPerFrame);
    if (waveView) {
        zoomWaveViewAround(anchor, factor);
        return;
    }
    if (!freq->displayMode || !freq->displayMode->showsTimeColumns())
        return;
    const int64_t frames = activeFrameCount();
    const int64_t visibleSpan = freq->getVisibleFrames().length();
    // Zooming out stops only when both limits are reached: the initial time range and twice the
    // file. With limits of 441000 and 600000 frames, a span of 500000 may still grow, one of
    // 600000 may not.
    if (factor > 1.0 &&
        visibleSpan >= int64_t(options.initialTimeRangeSeconds) * deviceOptions.inputSamplingRate2 &&
        visibleSpan >= 2 * frames)
        return;
    const int32_t oldHop = freq->hop();
    int32_t hop = std::max(1, roundToInt32(oldHop * factor));
    // Rounding can swallow a small change: a hop of 4 times 0.9 is 3.6 and rounds back to 4. The
    // hop is then moved by one, here to 3, so that the wheel always has an effect until zooming in
    // reaches 1.
    if (hop == oldHop)
        hop = factor < 1.0 ? std::max(1, oldHop - 1) : oldHop + 1;
    freq->setHopSize(hop);
    // Read back so that the span and start below use the hop the model actually holds.
    hop = freq->hop();
    // Worked out in 64 bits: width x hop overflows 32 bits long before the
    // comparison could catch it.
    const int64_t span = int64_t(freq->width) * hop;
    if (span > largestZoomSpan)
        return;
    // Puts the anchor under the mouse: frame 100000 at pixel 200 with a hop of 400 gives a start
    // of 20000. Snapping keeps the start on the hop grid.
    const int32_t start = freq->snapFrameToHop(clampInt64ToInt32(int64_t(anchor) - int64_t(mouseX) * hop));
    freq->setFrameRange(FrameRange(start, clampInt64ToInt32(int64_t(start) + span)));
    freq->centredState = 0;
    stateRequestViewUpdate();
}

void AppEngineImplementation::zoomTimeToWidthFactor(int32_t anchorFrame, double factor)
{
    if (!hasActiveFileSession())
        return;
    zoomWaveViewAround(anchorFrame, factor);
}

void AppEngineImplementation::zoomAt(int32_t anchorFrame, bool in)
{
    if (!hasActiveFileSession())
        return;
    // A negative anchor means that none was given. The remembered anchor is tried first, then the
    // wave cursor, then the middle of the view.
    if (anchorFrame < 0)
        anchorFrame = zoomAnchorFrame;
    // The remembered anchor serves one zoom only and is dropped even if the caller gave its own.
    zoomAnchorFrame = -1;
    const WindowModels active = activeWindowModels();
    if (!active.complete())
        return;
    FreqViewModelInput* freq = active.freq;
    WaveViewModelInput* wave = active.wave;
    if (anchorFrame < 0) {
        anchorFrame = wave->getCursorFrame();
        const FrameRange visible = freq->getVisibleFrames();
        // Zooming around a cursor that is out of sight would make the view jump, so the middle is
        // used: 20000 for a view of 10000 to 30000.
        if (anchorFrame < visible.start || anchorFrame >= visible.end)
            anchorFrame = roundToInt32(visible.length() * 0.5 + visible.start);
    }
    if (in)
        freq->zoomInAt(anchorFrame);
    else
        freq->zoomOutAt(anchorFrame);
    stateRequestViewUpdate();
}

void AppEngineImplementation::zoomIn(int32_t anchorFrame)
{
    zoomAt(anchorFrame, true);
}

void AppEngineImplementation::zoomOut(int32_t anchorFrame)
{
    zoomAt(anchorFrame, false);
}

void AppEngineImplementation::zoomOutFully()
{
    const WindowModels active = activeWindowModels();
    FreqViewModelInput* freq = active.freq;
    WaveViewModelInput* wave = active.wave;
    // complete() has to be tested first, since the later conditions dereference the frequency
    // model.
    if (!active.complete() || !freq->displayMode || !freq->displayMode->showsTimeColumns())
        return;
    // The whole sound in one screen. The frequency model's width counts
    // pixels, not frames: as a frame range it would zoom into the first few
    // milliseconds instead.
    const FrameRange wholeSound(0, activeFrameCount());
    freq->synchronizeReticule();
    freq->setVisibleTimeRange(wholeSound);
    wave->setVisibleRangeClamped(wholeSound);
    stateRequestViewUpdate();
}

void AppEngineImplementation::zoomToSelection()
{
    WaveViewModelInput* wave = activeWindowModels().wave;
    // The view update is requested only if the wave model reports that it zoomed.
    if (wave && wave->zoomFreqViewToSelection())
        stateRequestViewUpdate();
}
