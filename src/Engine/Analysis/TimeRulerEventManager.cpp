/*
 * Runs the refresh of a session window's time views and owns the plumbing to the threads that
 * compute their data. updateViews commits the requested frequency range, then uses that model's
 * update level to choose which background requests and listener calls a tick needs, and finally
 * brings the ruler and the main waveform into line. Results come back through the Owner callbacks,
 * which pass them to three listener lists that change only while the update threads are stopped.
 * The steps share state held in the models, so their order matters: pending changes are read
 * throughout the tick and cleared at its end.
 */
#include "Analysis/TimeRulerEventManager.h"
#include "Platform/GuiThread.h"
#include "Analysis/AnalyzerDisplayMode.h"
#include "Analysis/EggContactQuotient.h"
#include "Analysis/LTASManager.h"
#include "Analysis/RangeModel.h"
#include "Analysis/SpectrogramModel.h"
#include "Analysis/SpectrumModel.h"
#include "Analysis/WaveViewModelInput.h"
#include "Options/QuillonOptions.h"
#include "Platform/LogFile.h"
#include "Markers/FileMarker.h"
#include "Analysis/FreqViewModelInput.h"
#include "Util/Rounding.h"
#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Null and already listed pointers are ignored, so a listener is called once per notification and
// a single removal is enough to drop it.
template <typename T>
void addUnlisted(std::vector<T*>& list, T* listener)
{
    if (listener && std::find(list.begin(), list.end(), listener) == list.end())
        list.push_back(listener);
}

// Removing a pointer that is not listed does nothing. Erasing shifts the later entries, so a list
// must not change while one of the loops below walks it.
template <typename T>
void removeListed(std::vector<T*>& list, T* listener)
{
    const auto it = std::find(list.begin(), list.end(), listener);
    if (it != list.end())
        list.erase(it);
}

// Saturates instead of wrapping: 3,000,000,000 becomes 2,147,483,647.
int32_t clampRulerToInt32(int64_t value)
{
    return static_cast<int32_t>(std::min<int64_t>(std::max<int64_t>(value, std::numeric_limits<int32_t>::min()),
                                                   std::numeric_limits<int32_t>::max()));
}

// Columns 10 to 20 at hop 256 give frames 2560 to 5120. The product is formed in 64 bits because
// it can pass the int32_t range: column 5,000,000 at hop 512 is 2,560,000,000, which is then
// clamped.
FrameRange rulerColumnsToFrames(const FrameRange& columns, int32_t hop)
{
    return FrameRange(clampRulerToInt32(int64_t(columns.start) * hop), clampRulerToInt32(int64_t(columns.end) * hop));
}

// The frames the columns of a waveform output cover.
FrameRange outputFrames(const WaveViewModelOutput& output)
{
    // Written as a negated comparison so that NaN is turned away along with zero and negative
    // values.
    if (!(output.framesPerColumn > 0.0))
        return FrameRange();
    // Columns 3 to 7 at 2.5 frames each give 7.5 and 17.5, which std::round takes away from zero
    // to 8 and 18. The cap is applied before the cast, since converting a double too large for
    // int32_t is undefined.
    const double start = output.range.start * output.framesPerColumn;
    const double end = output.range.end * output.framesPerColumn;
    const double limit = std::numeric_limits<int32_t>::max();
    return FrameRange(static_cast<int32_t>(std::min(std::round(start), limit)),
                      static_cast<int32_t>(std::min(std::round(end), limit)));
}

TimeRange framesToSeconds(const FrameRange& frames, double secondsPerFrame)
{
    return TimeRange(frames.start * secondsPerFrame, frames.end * secondsPerFrame);
}

}  // namespace

TimeRulerEventManager::TimeRulerEventManager(const TimeRulerModels& models)
    : models(models),
      ownedSpectrumTarget(!models.spectrumTarget && models.spectrumModel ? makeSpectrumUpdateTarget(*models.spectrumModel)
                                                                         : nullptr),
      spectrumTarget(models.spectrumTarget ? models.spectrumTarget : ownedSpectrumTarget.get()),
      ownedSpectrogramTarget(!models.spectrogramTarget && models.spectrogram
                                 ? makeSpectrogramUpdateTarget(*models.spectrogram)
                                 : nullptr),
      spectrogramThread(this, models.spectrogramTarget ? models.spectrogramTarget : ownedSpectrogramTarget.get()),
      spectrumThread(this, spectrumTarget)
{
}

TimeRulerEventManager::~TimeRulerEventManager()
{
    // Done in the destructor body, while the listener lists and the overridden callbacks still
    // exist for a pass that is just finishing. The pointer is null afterwards, so stopThreads
    // deals with the other two only.
    eggHistoryThread.reset();
    stopThreads();
}

// ---- listener lists

void TimeRulerEventManager::addRangedView(RangedViewBase* l) { addUnlisted(rangedViews, l); }
// The lists changed without stopThreads are walked only by updateViews and the notify methods, not
// by the Owner callbacks, so the update threads need not stop for them.
void TimeRulerEventManager::removeRangedView(RangedViewBase* l) { removeListed(rangedViews, l); }
void TimeRulerEventManager::addFreqViewRangeListener(FreqViewRangeListener* l) { addUnlisted(freqViewRangeListeners, l); }
void TimeRulerEventManager::removeFreqViewRangeListener(FreqViewRangeListener* l)
{
    removeListed(freqViewRangeListeners, l);
}
// The update threads walk these three lists without a lock: they stop
// before a list changes (the next request starts them again).
template <typename T>
void TimeRulerEventManager::changeThreadList(std::vector<T*>& list, T* listener, bool add)
{
    // Uses the default wait, and does so even when the listener turns out to be listed already or
    // not listed at all.
    stopThreads();
    if (add)
        addUnlisted(list, listener);
    else
        removeListed(list, listener);
}
void TimeRulerEventManager::addFreqViewRangeThreadListener(FreqViewRangeThreadListener* l)
{
    changeThreadList(freqViewRangeThreadListeners, l, true);
}
void TimeRulerEventManager::removeFreqViewRangeThreadListener(FreqViewRangeThreadListener* l)
{
    changeThreadList(freqViewRangeThreadListeners, l, false);
}
void TimeRulerEventManager::addSpectrumUpdateListener(SpectrumUpdateListener* l)
{
    changeThreadList(spectrumUpdateListeners, l, true);
}
void TimeRulerEventManager::removeSpectrumUpdateListener(SpectrumUpdateListener* l)
{
    changeThreadList(spectrumUpdateListeners, l, false);
}
void TimeRulerEventManager::addEggHistoryListener(EggHistoryListener* l) { changeThreadList(eggHistoryListeners, l, true); }
void TimeRulerEventManager::removeEggHistoryListener(EggHistoryListener* l)
{
    changeThreadList(eggHistoryListeners, l, false);
}
void TimeRulerEventManager::addWaveViewRangeListener(WaveViewRangeListener* l) { addUnlisted(waveViewRangeListeners, l); }
void TimeRulerEventManager::removeWaveViewRangeListener(WaveViewRangeListener* l)
{
    removeListed(waveViewRangeListeners, l);
}
void TimeRulerEventManager::addTimeRulerListener(TimeRulerListener* l) { addUnlisted(timeRulerListeners, l); }
void TimeRulerEventManager::removeTimeRulerListener(TimeRulerListener* l) { removeListed(timeRulerListeners, l); }
void TimeRulerEventManager::addPlaybackCursorListener(PlaybackCursorListener* l)
{
    addUnlisted(playbackCursorListeners, l);
}
void TimeRulerEventManager::removePlaybackCursorListener(PlaybackCursorListener* l)
{
    removeListed(playbackCursorListeners, l);
}

// ---- helpers

bool TimeRulerEventManager::hasSeveralMarkers() const
{
    return models.markers && models.markers->size() > 1;
}

// Reads waveInput without a check, so the caller must have tested it first.
bool TimeRulerEventManager::hasFixedWaveLength() const
{
    return models.waveInput->fixedVisibleSeconds > 0;
}

// Works from the requested columns, whereas updateViews takes its visible range from
// getVisibleFrames. freqInput must not be null.
FrameRange TimeRulerEventManager::requestedFrames() const
{
    const FreqViewModelInput& freq = *models.freqInput;
    return rulerColumnsToFrames(freq.requestedColumns, freq.hop());
}

void TimeRulerEventManager::notifyTimeRulerListeners(int32_t outputLevel)
{
    // Smaller levels mean bigger changes: anything below Range is a full update, while Range
    // itself and all above it are partial.
    for (TimeRulerListener* listener : timeRulerListeners) {
        if (outputLevel < WaveViewModelInputBase::Range)
            listener->onFullUpdate();
        else
            listener->onPartialUpdate();
    }
}

// ---- the per-tick step

bool TimeRulerEventManager::updateViews(bool force)
{
    LUMO_ASSERT_GUI_THREAD();
    // These five models are required; the others are optional and tested where they are used.
    // Leaving here clears nothing, so changes pending in the models wait for a later tick.
    if (!enabled || !models.freqInput || !models.waveInput || !models.waveOutput || !models.rulerInput ||
        !models.rulerOutput)
        return false;
    FreqViewModelInput& freq = *models.freqInput;
    WaveViewModelInput& wave = *models.waveInput;
    MainWaveViewModelOutput& waveOutput = *models.waveOutput;
    WaveViewModelInput& ruler = *models.rulerInput;
    WaveViewModelOutput& rulerOutput = *models.rulerOutput;
    const bool fixed = hasFixedWaveLength();
    // Read before the waveform follows the new range, so the whole tick works with one position.
    const int32_t playPosition = wave.getCursorFrame();

    // 1-3: the range follows the position, the main waveform follows the range.
    if (force || freq.centredState == 1)
        freq.syncReticuleOnUpdate(playPosition);
    // With a fixed length the main waveform is left out of four steps of this method: following,
    // recomputing, settling and committing. A change to one of these tests usually concerns the
    // others too.
    if (!fixed)
        wave.followFreqViewRange();
    freq.commitRequestedRange();
    const FrameRange visible = freq.getVisibleFrames();
    if (!fixed)
        waveOutput.updateFromInput(wave, requestedFrames(), hasSeveralMarkers());
    // The stored value starts at -1, so a first tick at position 0 is already reported.
    if (playPosition != notifiedPlayPosition) {
        notifiedPlayPosition = playPosition;
        for (PlaybackCursorListener* listener : playbackCursorListeners)
            listener->onPlaybackCursorMoved();
    }

    // 4: the level is read after the steps above, which may have moved the range.
    const int32_t level = freq.updateLevel;
    const int32_t window = freq.windowSize;
    const bool snapsToPeaks = models.options && models.options->snapMode == 2;
    // Snapping alone keeps spectrum requests going while the live spectrum is off. The cursor
    // branch for level 5 does not use this value and tests liveSpectrumEnabled alone.
    const bool spectrumNeeded = (liveSpectrumEnabled || snapsToPeaks) && freq.spectrumRequest != 0;

    // 5
    // Columns of the EGG history measured with other settings are measured
    // again whatever else is pending.
    if (level > 3 && eggHistoryInput && eggHistoryInput->columnsInvalid)
        requestEggHistoryUpdate(visible, freq.totalFrames);
    // Levels 4, 5 and 6 each have a narrow branch, 3 and below request everything, and 7 and above
    // skip to the ruler.
    if (level < 7) {
        if (freq.hasPendingRangeChange())
            wave.invalidate(WaveViewModelInputBase::Range);
        if (level == 4) {
            // The requested frame lies half a window after the position: 44100 with a window of
            // 2048 gives 45124. The sum is made in 64 bits and clamped, so it cannot overflow near
            // the end of the int32_t range.
            if (spectrumNeeded)
                spectrumThread.requestSpectrum(clampRulerToInt32(int64_t(playPosition) + window / 2), freq.totalFrames,
                                               !freq.useHoverCursor);
            for (RangedViewBase* view : rangedViews)
                view->onSoundGrew();
        } else if (level == 5) {
            // The end is exclusive: with frames 1000 to 2000 visible, a cursor at 2000 counts as
            // outside and the play position is used instead.
            const bool cursorVisible = freq.cursorFrame >= visible.start && freq.cursorFrame < visible.end;
            const int32_t position = cursorVisible ? freq.cursorFrame : waveOutput.playPosition;
            if (eggModel)
                eggModel->setCentreFrame(position);
            if (liveSpectrumEnabled)
                spectrumThread.requestSpectrum(clampRulerToInt32(int64_t(position) + window / 2), freq.totalFrames, false);
            for (FreqViewRangeListener* listener : freqViewRangeListeners)
                listener->onCursorMoved(freq.cursorPixel, freq.cursorFrame);
            // Listeners are told the cursor's own frame and time, even when the position above
            // fell back to the play position.
            const double cursorSeconds = freq.cursorFrame * freq.secondsPerFrame;
            for (WaveViewRangeListener* listener : waveViewRangeListeners)
                listener->onCursorTime(cursorSeconds);
            for (TimeRulerListener* listener : timeRulerListeners)
                listener->onCursorMoved(freq.cursorPixel, freq.cursorFrame);
            // A cursor move ends the tick here, without the ruler and waveform steps. The clearing
            // at the end of the method is not reached, so it has to happen here as well.
            freq.clearPendingChanges();
            return false;
        } else if (level == 6) {
            for (FreqViewRangeListener* listener : freqViewRangeListeners)
                listener->onRangeRefresh();
        } else if (level <= 3) {
            if (spectrogramEnabled)
                spectrogramThread.requestUpdate(freq);
            if (spectrumNeeded) {
                // With the play position at 10000 and a window of 4096 this asks for frame 12048,
                // or for 10000 itself when spectrumAtCursor is set.
                int64_t frame = waveOutput.playPosition;
                if (!spectrumAtCursor)
                    frame += window / 2;
                spectrumThread.requestSpectrum(clampRulerToInt32(frame), freq.totalFrames, !freq.useHoverCursor);
            }
            if (ltasFollower)
                ltasFollower->update(wave.getSelection(), freq.totalFrames);
            // The test ahead of these branches covers only levels above 3, so a tick makes at most
            // one EGG history request.
            requestEggHistoryUpdate(visible, freq.totalFrames);
        }
    }

    // 6: the time ruler shows the frequency views' frames; its columns line
    // up with the spectrogram's while the spectrogram is shown.
    ruler.setVisibleFrames(visible);
    // A null display mode counts as one without a spectrogram, and the ruler then keeps its own
    // pixel width.
    const AnalyzerDisplayMode* mode = freq.displayMode;
    if (wave.showsSpectrogram && mode && mode->updatesSpectrogram(nullptr))
        ruler.setUsableWidth(freq.visibleColumns.length(), ruler.hasScaleMargins != 0, true);
    else
        ruler.setUsableWidth(ruler.pixelWidth, ruler.hasScaleMargins != 0, false);
    // Read after the frames and the width were set, since either may have changed it.
    const int32_t rulerLevel = ruler.updateLevel;
    // An unchanged ruler is skipped only when the frequency views are quiet too. At level 6 with
    // the ruler at Nothing, this test and the next both fail, so the ruler is recomputed in the
    // last branch.
    if (rulerLevel == WaveViewModelInputBase::Nothing && level > 6) {
        // Nothing of the ruler changed.
    } else if (rulerLevel == WaveViewModelInputBase::Partial) {
        for (WaveViewRangeListener* listener : waveViewRangeListeners)
            listener->onWaveRangeChanged();
    } else {
        // Comes before step 7, which decides from the main waveform's level whether the time ruler
        // listeners are told.
        wave.invalidate(WaveViewModelInputBase::Range);
        rulerOutput.update(ruler, ruler.followedSource);
        const TimeRange shown = framesToSeconds(outputFrames(rulerOutput), ruler.secondsPerFrame);
        for (WaveViewRangeListener* listener : waveViewRangeListeners)
            listener->onTimeRangeShown(shown);
    }

    // 7
    ruler.frameMapping = rulerOutput.frameMapping;
    // Copied only after both outputs were brought up to date, so each input carries the mapping of
    // its current output.
    wave.frameMapping = waveOutput.frameMapping;
    if (wave.updateLevel != WaveViewModelInputBase::Nothing) {
        // The minimum keeps the stronger of the two changes: levels 3 and 1 give 1.
        waveOutput.updateLevel = std::min(waveOutput.updateLevel, wave.updateLevel);
        if (eggModel)
            eggModel->setCentreFrame(waveOutput.playPosition);
        notifyTimeRulerListeners(waveOutput.updateLevel);
    }
    // Stays behind the notification, so the listeners run while the outputs are not yet settled or
    // reset.
    if (!fixed)
        waveOutput.settle();
    rulerOutput.resetDirty();

    // 8
    if (LogFile::instance()->getLevel() >= 5) {
        const FrameRange main = outputFrames(waveOutput);
        const FrameRange rulerFrames = outputFrames(rulerOutput);
        Logger::printMessage(5, "Timeruler: %i,%i  FreqView: %i,%i  WaveView: %i,%i", main.start, main.end,
                             visible.start, visible.end, rulerFrames.start, rulerFrames.end);
    }

    // 9
    ruler.setVisibleFrames(visible);
    ruler.settle();
    if (!fixed)
        wave.commitFrom(wave, wave.usableWidth, true);
    // Must stay last on this path, because the steps above read the pending changes and the update
    // level.
    freq.clearPendingChanges();
    return false;
}

void TimeRulerEventManager::requestEggHistoryUpdate(const FrameRange& visible, int32_t totalFrames)
{
    // Returning here leaves the input untouched, so a set columnsInvalid is still seen on the next
    // tick.
    if (!eggHistoryEnabled || !eggModel || !eggModel->hasEggChannel() || !eggHistoryInput || !eggHistoryThread)
        return;
    eggHistoryInput->setTotalFrames(totalFrames);
    eggHistoryInput->zoomToFrameRange(visible);
    // Committed before it is handed over, so that the range the thread
    // reports is the one it computed.
    eggHistoryInput->commitRequestedRange();
    eggHistoryThread->requestUpdate(*eggHistoryInput);
    // The thread holds what was pending until it picks it up.
    eggHistoryInput->clearPendingChanges();
}

// Works regardless of the enabled flag and of a fixed wave length, which makes it the way to
// recompute a waveform that updateViews leaves alone.
void TimeRulerEventManager::updateWaveViewRange(bool fromScratch)
{
    if (!models.waveInput || !models.waveOutput || !models.freqInput)
        return;
    WaveViewModelInput& wave = *models.waveInput;
    MainWaveViewModelOutput& waveOutput = *models.waveOutput;
    wave.commitFrom(wave, wave.usableWidth, false);
    // Both marks are set before updateFromInput, so that it already sees the columns as invalid.
    if (fromScratch) {
        waveOutput.invalidateColumns();
        waveOutput.updateLevel = WaveViewModelInputBase::Full;
    }
    waveOutput.updateFromInput(wave, requestedFrames(), hasSeveralMarkers());
    wave.frameMapping = waveOutput.frameMapping;
    if (eggModel)
        eggModel->setCentreFrame(waveOutput.playPosition);
    notifyTimeRulerListeners(waveOutput.updateLevel);
}

void TimeRulerEventManager::notifyFreqViewRangeListeners()
{
    for (FreqViewRangeListener* listener : freqViewRangeListeners)
        listener->onRangeChanged();
}

void TimeRulerEventManager::notifySpectrogramRange(const FrameRange& frames)
{
    // Without a main waveform the frames are still reported, but their time range is 0 to 0.
    const double secondsPerFrame = models.waveInput ? models.waveInput->secondsPerFrame : 0.0;
    const TimeRange seconds = framesToSeconds(frames, secondsPerFrame);
    for (FreqViewRangeListener* listener : freqViewRangeListeners)
        listener->onRangeShown(frames, seconds);
}

bool TimeRulerEventManager::stopThreads(bool wait)
{
    bool stopped = spectrogramThread.stop(wait);
    // The call stands to the left of the && so that it runs even when an earlier thread did not
    // stop; the other way round, short-circuiting would skip it.
    stopped = spectrumThread.stop(wait) && stopped;
    if (eggHistoryThread)
        stopped = eggHistoryThread->stop(wait) && stopped;
    return stopped;
}

// ---- EGG history

void TimeRulerEventManager::setEggHistoryModels(FreqViewModelInput* input, FreqViewModelSpectrogram* spectrogram)
{
    eggHistoryThread.reset();
    eggHistoryInput = input;
    eggHistorySpectrogram = spectrogram;
    eggHistoryTarget = nullptr;
    if (eggHistoryEnabled)
        makeEggHistoryThread();
}

// The two overloads differ only in the type of the second pointer, so a bare nullptr there is
// ambiguous and needs a cast.
void TimeRulerEventManager::setEggHistoryModels(FreqViewModelInput* input, SpectrogramUpdateTarget* target)
{
    eggHistoryThread.reset();
    eggHistoryInput = input;
    eggHistorySpectrogram = nullptr;
    eggHistoryTarget = target;
    if (eggHistoryEnabled)
        makeEggHistoryThread();
}

void TimeRulerEventManager::makeEggHistoryThread()
{
    if (eggHistoryThread || !eggHistoryInput)
        return;
    if (eggHistoryTarget)
        eggHistoryThread = std::make_unique<EggHistoryUpdateThread>(this, eggHistoryTarget);
    else if (eggHistorySpectrogram)
        eggHistoryThread = std::make_unique<EggHistoryUpdateThread>(this, eggHistorySpectrogram);
}

void TimeRulerEventManager::setEggHistoryEnabled(bool on)
{
    // The flag is kept even when no models are set yet; setEggHistoryModels then makes the thread
    // once they arrive.
    eggHistoryEnabled = on ? 1 : 0;
    if (on)
        makeEggHistoryThread();
    else
        eggHistoryThread.reset();   // its destructor stops it
}

// ---- Owner callbacks

void TimeRulerEventManager::onSpectrogramColumnsReady(const FrameRange& frames)
{
    for (FreqViewRangeThreadListener* listener : freqViewRangeThreadListeners)
        listener->onColumnsReady(frames);
}

void TimeRulerEventManager::onEggHistoryReady(const FrameRange& frames)
{
    for (EggHistoryListener* listener : eggHistoryListeners)
        listener->onEggHistoryUpdated(frames);
}

void TimeRulerEventManager::onSpectrumReady()
{
    // With listeners registered nothing is taken from the target here; that is left to them.
    if (spectrumUpdateListeners.empty()) {
        if (spectrumTarget)
            spectrumTarget->takeFront();
        return;
    }
    for (SpectrumUpdateListener* listener : spectrumUpdateListeners)
        listener->onSpectrumUpdated();
}
