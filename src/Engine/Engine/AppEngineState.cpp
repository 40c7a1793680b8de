#include "Engine/AppEngineState.h"
#include "Audio/DataSources.h"
#include "Audio/PeakPyramid.h"
#include "Engine/Animation.h"
#include "Analysis/AnalyzerDisplayMode.h"
#include "Analysis/WaveViewModelInput.h"
#include "Engine/AppEngineImplementation.h"
#include "Ui/MainAppWindow.h"
#include "Sessions/FileSession.h"
#include "Analysis/FreqViewModelInput.h"
#include "Sessions/FileSessionOperations.h"
#include "Sessions/FileSessionViewData.h"
#include "Platform/LogFile.h"
#include "Platform/FileUtils.h"
#include "Util/Rounding.h"
#include <QDir>
#include <QMutexLocker>
#include <algorithm>
#include <cmath>
#include <cstring>

void PlaybackFrameEstimator::addPoint(double x, double y)
{
    ++count;
    sumY += y;
    sumX += x;
    sumXX += x * x;
    sumYY += y * y;
    sumXY += x * y;
    if (count < 3)
        return;
    const double n = count;
    const double d = n * sumXX - sumX * sumX;
    if (std::fabs(d) > 2.220446049250313e-16) {
        slope = (n * sumXY - sumX * sumY) / d;
        intercept = (sumY - slope * sumX) / n;
    } else {
        slope = 0.0;
        intercept = 0.0;
    }
}

std::unique_ptr<AppEngineState> AppEngineState::create(int type, AppEngineImplementation& engine)
{
    switch (type) {
    case WaitingType:
        return std::make_unique<AppEngineStates::Waiting>(engine);
    case RecordingType:
        return std::make_unique<AppEngineStates::Recording>(engine);
    case PlaybackFileType:
        return std::make_unique<AppEngineStates::PlaybackFile>(engine);
    default:
        return nullptr;
    }
}

void AppEngineState::requestViewUpdate()
{
    if (engine.getBusyCounter() == 0)
        engine.updateViewsIfIdle();
}

void AppEngineState::goToEnd()
{
    engine.moveCursorToEnd(false);
}

void AppEngineState::onSelectionChanged(bool)
{
    if (AppEngineState* current = engine.getCurrentState())
        current->requestViewUpdate();
}

void AppEngineState::onDevicesChanged()
{
    engine.setDeviceRescanPending(true);
}

namespace
{
// What a recorder hands over to float samples (every channel): 32-bit
// floats for 24-bit and float formats (and always from the tone generator),
// else 16- or 32-bit integers.
void bytesToFloats(const void* bytes, int32_t byteCount, int32_t bitDepthType, std::vector<float>& out)
{
    const unsigned char* p = static_cast<const unsigned char*>(bytes);
    out.clear();
    if (!p || byteCount <= 0)
        return;
    switch (bitDepthType) {
    case 1:
    case 3:
        for (int32_t i = 0; i + 4 <= byteCount; i += 4) {
            float v;
            std::memcpy(&v, p + i, 4);
            out.push_back(v);
        }
        break;
    case 2:
        for (int32_t i = 0; i + 4 <= byteCount; i += 4) {
            int32_t v;
            std::memcpy(&v, p + i, 4);
            out.push_back(static_cast<float>(v / 2147483648.0));
        }
        break;
    default:
        for (int32_t i = 0; i + 2 <= byteCount; i += 2) {
            int16_t v;
            std::memcpy(&v, p + i, 2);
            out.push_back(static_cast<float>(v / 32768.0));
        }
        break;
    }
}

int64_t elapsedNs(QElapsedTimer& clock)
{
    return clock.isValid() ? clock.nsecsElapsed() : 0;
}
}

namespace AppEngineStates
{
// ------------------------------------------------------------------ Waiting

bool Waiting::enter()
{
    if (RecorderBase* recorder = engine.getRecorder()) {
        recorder->stop();
        recorder->setClient(this);
    }
    if (FileSession* active = engine.getActiveFileSession()) {
        FileSessionOperations::SetUseHoverCursor hover;
        engine.applyToFileSessions(hover);
        // The report follows the cursor again once nothing plays.
        active->getViewData()->setAnalysisActive(true);
    }
    engine.getTimer().setClient(this);
    return true;
}

void Waiting::leave()
{
    engine.getTimer().stop();
    engine.setLevelMonitoring(false);
    if (FileSession* active = engine.getActiveFileSession()) {
        FileSessionOperations::ResetUseHoverCursor hover;
        engine.applyToFileSessions(hover);
        // While sound runs the report stays where it is.
        active->getViewData()->setAnalysisActive(false);
    }
}

void Waiting::goToStart()
{
    engine.rewindToStart(true, true);
}

void Waiting::setCursorPosition(int32_t frame, bool)
{
    engine.setTimeCursor(frame, false, false);
}

void Waiting::onSelectionChanged(bool activateAnalysis)
{
    if (activateAnalysis)
        if (FileSession* active = engine.getActiveFileSession())
            active->getViewData()->setAnalysisActive(true);
    AppEngineState::onSelectionChanged(activateAnalysis);
}

void Waiting::togglePlayback(bool)
{
    QElapsedTimer& lastStop = engine.getLastStopClock();
    if (lastStop.isValid() && lastStop.elapsed() < replayGuardMs)
        return;
    engine.startPlayback(0);
}

void Waiting::toggleRecording()
{
    engine.startRecording();
}

void Waiting::stopSelectedFrequencies()
{
    engine.stopPlayingSelectedFrequencies(false);
}

void Waiting::stopMonitoring()
{
    if (RecorderBase* recorder = engine.getRecorder())
        recorder->stop();
    engine.setLevelMonitoring(false);
    if (engine.getOptions().enableLevelMeter && engine.isInputMonitoringEnabled())
        startLevelMeter();
}

void Waiting::onDevicesChanged()
{
    engine.setDeviceRescanPending(true);
    engine.stopPlaybackAndRecording(false, true);
}

void Waiting::startLevelMeter()
{
    const DeviceOptionsManager& devices = engine.getDeviceOptionsManager();
    if (!engine.getOptions().enableLevelMeter || !engine.hasInputLevelListeners() || devices.inputDevices.empty())
        return;
    RecorderBase* recorder = engine.getRecorder();
    if (!recorder)
        return;
    // The meter restarts by itself (after a stop, a device check, a settings
    // change): with nothing of the system's to record from, it stays off
    // rather than raise the no-recording-device box that only pressing
    // Record is to raise. The tone generator, chosen only for want of
    // another entry (the system's devices went with an audio server that
    // stopped, say), leaves the system's recorder in place, which has
    // nothing to record from either.
    const bool recordsToneGenerator = devices.isToneGeneratorInput() && !dynamic_cast<PortAudioRecorder*>(recorder);
    if (!recordsToneGenerator && !devices.hasSystemInputDevice())
        return;
    Logger::logMessageString(QStringLiteral("starting level meter"));
    recorder->setClient(this);
    if (recorder->start())
        engine.setLevelMonitoring(true);
}

bool Waiting::tick()
{
    // Only running view animations want more ticks.
    return engine.tickViewAnimation();
}

void Waiting::restartTimer()
{
    engine.getTimer().start(5);
}

void Waiting::onAudioInput(const void* bytes, int32_t byteCount)
{
    // The recorder's thread: the meter takes the block's extremes under its
    // own short lock; the GUI thread's timer notifies the listeners.
    if (!engine.getOptions().enableLevelMeter)
        return;
    // The bytes come in the format the recorder was started with, which the
    // GUI thread handed out below.
    bytesToFloats(bytes, byteCount, inputBitDepthType.load(), samples);
    if (!samples.empty())
        engine.getLevelMeter().feedBlock(samples.data(), static_cast<int32_t>(samples.size()));
}

SampleFormatInfo* Waiting::getInputFormat()
{
    SampleFormatInfo* format = engine.getAudioFormat();
    // The tone generator's recorder hands over floats whatever the format.
    if (format)
        inputBitDepthType.store(engine.getDeviceOptionsManager().isToneGeneratorInput() ? 3 : format->bitDepthType);
    return format;
}

// ---------------------------------------------------------------- Recording

int32_t Recording::clearLimitFrames(double clearMinutes, double secondsPerFrame)
{
    if (!(clearMinutes > 0.0) || !(secondsPerFrame > 0.0))
        return 0;
    const double frames = clearMinutes * 60.0 / secondsPerFrame;
    if (frames >= 2147483647.0)
        return 0;
    return static_cast<int32_t>(roundHalfUp(frames));
}

bool Recording::enter()
{
    {
        QMutexLocker locker(&lock);
        incoming.clear();
        bufferTime = 0;
    }
    writeError = 0;
    writeErrorFolder.clear();
    RecorderBase* recorder = engine.getRecorder();
    if (recorder) {
        recorder->setClient(this);
        // A recording attempt may tell again that there is nothing to
        // record from; the level meter's restarts do not.
        recorder->allowNoDeviceMessage();
    }
    session = engine.getRecordingFileSession();
    if (!session)
        return false;
    session->discardRedoCommands();
    RecordingDestination* store = session->getFileManager();
    if (!store) {
        session = nullptr;
        return false;
    }
    startFrame = store->getNumFrames();
    clearLimit = clearLimitFrames(engine.getOptions().clearRecordingTimeM, session->getSecondsPerFrame());
    store->syncFiles(false);
    working.clear();
    recordedFrames = startFrame;
    if (!engine.startRecordingTempFileOf(*session) || !recorder || !recorder->start()) {
        session = nullptr;
        return false;
    }
    if (engine.getOptions().playSignalWhileRecording)
        engine.startSignalGenerator();
    engine.getTransportClock().restart();
    estimator.clear();
    engine.setContinuousRendering(true);
    if (FileSessionManager::MainAppWindow* window = FileSessionManager::MainAppWindow::getRegistered())
        window->onRecordingStateChanged();
    return true;
}

void Recording::onAudioInput(const void* bytes, int32_t byteCount)
{
    if (!bytes || byteCount <= 0)
        return;
    const int64_t now = elapsedNs(engine.getTransportClock());
    const char* p = static_cast<const char*>(bytes);
    QMutexLocker locker(&lock);
    incoming.insert(incoming.end(), p, p + byteCount);
    bufferTime = now;
}

SampleFormatInfo* Recording::getInputFormat()
{
    return engine.getAudioFormat();
}

bool Recording::appendIncoming()
{
    {
        QMutexLocker locker(&lock);
        working.insert(working.end(), incoming.begin(), incoming.end());
        incoming.clear();
        lastBufferTime = bufferTime;
    }
    // After a failed write the rest of the take has nowhere to go: the stop
    // that follows does not try the disk again.
    if (writeError != 0)
        working.clear();
    if (working.empty() || !session)
        return false;
    RecordingDestination* store = session->getFileManager();
    const int32_t bytes = static_cast<int32_t>(working.size());
    // The conversion gives one value per frame (the channels mixed), which
    // is what the level meter and the peak data take. Sized by channels, the
    // buffer's tail held no sound, and the peak data took it for frames: it
    // ran ahead of the file with a stretch of nothing after every block.
    const int32_t frames = std::max(0, store->bytesToFrames(bytes));
    samples.resize(static_cast<size_t>(frames));
    const bool converted =
        frames > 0 && store->convertRecordedToFloat(working.data(), bytes, samples.data(), frames);
    if (converted && engine.getOptions().enableLevelMeter)
        engine.getLevelMeter().feedBlock(samples.data(), frames);
    AppendResult result;
    store->appendRecordedData(working.data(), bytes, &result);
    working.clear();
    if (result.writeError != 0 && writeError == 0) {
        writeError = result.writeError;
        writeErrorFolder = store->getTempFolderPath();
    }
    // Only what the file took: the peak data stays as long as the file.
    if (PeakPyramid* peaks = session->getPeakData()) {
        if (result.appendedFrames > 0 && converted)
            peaks->appendSamples(samples.data(), std::min(result.appendedFrames, frames));
    }
    recordedFrames = store->getNumFrames();
    if (WaveViewModelInput* wave = session->getWaveViewModelInput())
        wave->growToFileLength(recordedFrames, true);
    engine.updateSessionViews(*session, false);
    session->clearSyncedFlags();
    if (engine.getOptions().enableLevelMeter)
        engine.getLevelMeter().tick(engine.getInputLevelListeners());
    // Other windows on the same file grow with it.
    for (FileSession* other : engine.getSessionsInActivationOrder()) {
        if (other == session || other->getFileManager() != store)
            continue;
        if (WaveViewModelInput* wave = other->getWaveViewModelInput())
            wave->growToFileLength(recordedFrames, false);
        engine.updateSessionViews(*other, false);
    }
    return true;
}

void Recording::advanceBetweenBuffers()
{
    for (FileSession* other : engine.getSessionsInActivationOrder()) {
        Animation* animation = other != session ? engine.getAnimation(other) : nullptr;
        if (animation && animation->isRunning())
            animation->tick();
    }
    WaveViewModelInput* wave = session->getWaveViewModelInput();
    FreqViewModelInput* freq = session->getFreqViewModelInput();
    const double secondsPerFrame = session->getSecondsPerFrame();
    if (!wave || !freq || !freq->displayMode || !freq->displayMode->updatesSpectrogram(nullptr) ||
        secondsPerFrame <= 0.0)
        return;
    // The cursor runs on from the last buffer's frames at the clock's pace,
    // one spectrogram column at a time.
    const double sinceBuffer = static_cast<double>(elapsedNs(engine.getTransportClock()) - lastBufferTime) * 1e-9;
    const int64_t ahead = std::max<int64_t>(0, roundHalfUp(sinceBuffer / secondsPerFrame));
    const int32_t target = clampInt64ToInt32(static_cast<int64_t>(recordedFrames) + ahead);
    const int32_t hop = freq->hop();
    if (target / hop == wave->getCursorFrame() / hop)
        return;
    wave->setCursorFrame(target);
    engine.updateSessionViews(*session, false);
}

bool Recording::tick()
{
    if (!session || engine.getBusyCounter() != 0)
        return false;
    if (!appendIncoming())
        advanceBetweenBuffers();
    if (writeError != 0) {
        // A full or failing disk does not get better by trying again with
        // every block: the take ends here, as a stop by the user ends it,
        // and the input goes back to the level meter.
        engine.stopPlaybackAndRecording(true, true);
        return true;
    }
    if (session && clearLimit > 0 && recordedFrames >= clearLimit)
        finishRecording();
    return true;
}

QString Recording::writeFailureText(const QString& folder, int error)
{
    return QStringLiteral("Recording stopped because the sound could not be written to the folder \"%1\": %2.\n"
                          "The recording up to this point is kept; save it to a folder on another disk.")
        .arg(QDir::toNativeSeparators(withoutTrailingBackslash(folder)), Logger::detail::systemErrorText(error));
}

void Recording::finishRecording()
{
    FileSession* recorded = session;
    if (!recorded)
        return;
    engine.setActiveFileSession(recorded, false);
    engine.stopPlaybackAndRecording(false, true);
    engine.selectWholeFile();
    engine.deleteSelectionOf(recorded);
    engine.startRecording();
}

void Recording::leave()
{
    // The recorder has stopped: what it delivered since the last tick would
    // otherwise be lost.
    appendIncoming();
    if (writeError != 0) {
        const QString text = writeFailureText(writeErrorFolder, writeError);
        Logger::logErrorString(text);
        engine.postUserMessage(text);
    }
    engine.setContinuousRendering(false);
    engine.stopSignalGenerator();
    engine.releaseFormantSound();
    if (session)
        engine.finishRecordingTake(*session, startFrame);
    session = nullptr;
    if (deviceToRestore >= 0 && engine.getDeviceOptionsManager().isToneGeneratorInput())
        engine.restoreInputDevice(deviceToRestore);
    deviceToRestore = -1;
    if (FileSessionManager::MainAppWindow* window = FileSessionManager::MainAppWindow::getRegistered())
        window->onRecordingStateChanged();
}

void Recording::togglePlayback(bool)
{
    engine.stopPlaybackAndRecording(true, true);
}

void Recording::toggleRecording()
{
    engine.stopPlaybackAndRecording(true, true);
}

bool Recording::isRecordingToneGenerator() const
{
    return engine.getDeviceOptionsManager().isToneGeneratorInput();
}

void Recording::stopRecording()
{
    engine.stopPlaybackAndRecording(true, true);
}

void Recording::onSelectionChanged(bool)
{
    FileSession* active = engine.getActiveFileSession();
    if (!active || active != session)
        return;
    WaveViewModelInput* wave = active->getWaveViewModelInput();
    FreqViewModelInput* freq = active->getFreqViewModelInput();
    if (!wave || !freq)
        return;
    // Looking back into the take keeps the view there; at its end the view
    // follows the recording again.
    const int64_t lastColumnEnd = int64_t(freq->visibleColumns.end) * freq->hop();
    if (lastColumnEnd < recordedFrames)
        wave->freezeFreqViewRange();
    else
        wave->synchronizeFreqViewReticule();
}

void Recording::goToStart()
{
    engine.showRecordingEnd();
}

void Recording::goToEnd()
{
    engine.followRecordingEnd();
}

void Recording::restart()
{
    engine.startRecording();
}

// ------------------------------------------------------------- PlaybackFile

PlaybackFile::PlaybackFile(AppEngineImplementation& engine) : AppEngineState(engine)
{
    fadeController.setListener(this);
    engine.getFilePlayer().setSource(&fadeController);
}

void PlaybackFile::configure(bool withPosition)
{
    if (!session)
        return;
    RecordingDestination* store = session->getFileManager();
    fadeController.setSessionId(session->getId());
    // The filtered stream while filtered playback is on, else the store.
    PlaybackDataSource* source = session->getPlaybackSource();
    fadeController.setSource(source ? source : store);
    if (const PlaybackFormat* format = store->getPlaybackFormat())
        fadeController.configureFormat(*format, engine.getDeviceOptionsManager().outputLatency, 0);
    const double secondsPerFrame = session->getSecondsPerFrame();
    const int32_t fade = secondsPerFrame > 0.0
                             ? static_cast<int32_t>(roundHalfUp(engine.getOptions().fadeInOutTimeMs2 / 1000.0 /
                                                                secondsPerFrame))
                             : 0;
    fadeController.setFadeLength(std::max(0, fade), false);
    WaveViewModelInput* wave = session->getWaveViewModelInput();
    if (withPosition && wave)
        fadeController.seek(wave->getCursorFrame(), session->getId());
    fadeController.setGain(engine.getDeviceOptionsManager().getPlaybackGain());
    fadeController.setLength(store->getNumFrames());
    fadeController.setRange(wave ? wave->getSelection() : FrameRange());
    fadeController.setLoop(engine.getOptions().loopSelection);
}

bool PlaybackFile::enter()
{
    PlayerBase& player = engine.getFilePlayer();
    player.setSource(&fadeController);
    // News a stream of an earlier playback left is not this one's.
    positionResetPending.store(false);
    syncReticulePending.store(false);
    resetEstimatorPending.store(-1);
    session = engine.getActiveFileSession();
    if (!session || !session->getFileManager())
        return false;
    if (FreqViewModelInput* freq = session->getFreqViewModelInput())
        freq->synchronizeReticule();
    session->prepareForPlayback();
    session->onPlaybackStarted();
    RecordingDestination* store = session->getFileManager();
    WaveViewModelInput* wave = session->getWaveViewModelInput();
    // From the end of the file playback starts again at its beginning (or
    // at the locked selection's).
    // The rewind is a seek of this state, which shows its position at the
    // first tick.
    if (wave && wave->getCursorFrame() >= store->getNumFrames())
        engine.rewindToStart(false, true);
    else
        forceUpdate = false;
    stopFrame = store->getNumFrames();
    resetEstimator = false;
    syncReticule = false;
    playbackRange = wave ? wave->getSelection() : FrameRange();
    stopping = false;
    active = true;
    toneHighlighter.reset();
    if (session->getSliderData().playbackPlay)
        toneHighlighter =
            std::make_unique<PlaybackToneHighlighter>(engine.getToneDispatcher(), session->getSliderData());
    {
        QMutexLocker locker(&engine.getFilePlaybackMutex());
        configure(true);
        fadeController.start(false);
    }
    player.setHasMoreData(true);
    if (!player.start()) {
        session->onPlaybackStopped();
        session = nullptr;
        return false;
    }
    engine.getTransportClock().restart();
    engine.setContinuousRendering(true);
    estimator.clear();
    return true;
}

void PlaybackFile::stopPlayback()
{
    QMutexLocker locker(&engine.getFilePlaybackMutex());
    if (!session)
        return;
    stopping = true;
    const int32_t frames = fadeController.stopWithFadeOut();
    const int32_t channels = std::max(1, fadeController.getChannels());
    if (frames > 0) {
        fadeBuffer.tail.assign(static_cast<size_t>(frames) * static_cast<size_t>(channels), 0.0f);
        fadeBuffer.offset = 0;
        fadeBuffer.format = *fadeController.getFormat();
        // The fade-out tail is rendered now, so the player can play it out
        // after the controller was detached.
        fadeController.pull(fadeBuffer.tail.data(), static_cast<int32_t>(fadeBuffer.tail.size()), frames);
        engine.getFilePlayer().setSource(&fadeBuffer);
    }
    stopFrame = fadeController.getPosition();
    // The view stays where playback stopped rather than run on.
    if (FreqViewModelInput* freq = session->getFreqViewModelInput())
        freq->freezeRange();
    qDebug("finished fadeout");
}

void PlaybackFile::leave()
{
    engine.setContinuousRendering(false);
    if (session)
        session->onPlaybackStopped();
    {
        QMutexLocker locker(&engine.getFilePlaybackMutex());
        session = nullptr;
    }
    engine.getLastStopClock().restart();
    toneHighlighter.reset();
}

bool PlaybackFile::tick()
{
    if (!session || !active || engine.getBusyCounter() != 0)
        return false;
    takeCallbackNews();
    const double t = elapsedNs(engine.getTransportClock()) * 1e-9;
    int32_t p = 0;
    {
        QMutexLocker locker(&engine.getFilePlaybackMutex());
        p = fadeController.getPosition();
        if (stopping)
            return false;
    }
    PlayerBase& player = engine.getFilePlayer();
    if (!player.hasMoreData()) {
        playerThreadEnded(0);
        return false;
    }
    const bool forced = forceUpdate;
    int32_t f = p;
    const bool moved = moveCursorToPlayPosition(t, p, f);
    if (moved) {
        engine.updateSessionViews(*session, forced);
        if (engine.getOptions().enableLevelMeter)
            engine.getLevelMeter().tick(engine.getInputLevelListeners());
    }
    // The sliders are placed in file time, so the highlighter follows the
    // estimated play position rather than the transport clock (which
    // restarts with every seek). Playback that moved on to another session
    // must not keep the sliders of the first, which may be closed meanwhile.
    SliderData& sliders = session->getSliderData();
    if (toneHighlighter && &toneHighlighter->getSliderData() != &sliders) {
        toneHighlighter.reset();
        if (sliders.playbackPlay)
            toneHighlighter = std::make_unique<PlaybackToneHighlighter>(engine.getToneDispatcher(), sliders);
    }
    // Ticked even when the view has nothing new to draw, so that a slider
    // under the cursor sounds from the first tick.
    if (toneHighlighter)
        toneHighlighter->tick(f * session->getSecondsPerFrame());
    // A second window on the same file shows the play position too.
    if (moved)
        for (FileSession* other : engine.getSessionsInActivationOrder())
            if (other != session)
                engine.updateSessionViews(*other, false);
    return true;
}

bool PlaybackFile::moveCursorToPlayPosition(double t, int32_t p, int32_t& f)
{
    WaveViewModelInput* wave = session->getWaveViewModelInput();
    FreqViewModelInput* freq = session->getFreqViewModelInput();
    Animation* animation = engine.getAnimation(session);
    if (animation && animation->isRunning()) {
        // The animation moves the view and the cursor; the estimate starts
        // afresh after it.
        engine.getTransportClock().restart();
        estimator.clear();
        if (wave)
            f = wave->getCursorFrame();
        forceUpdate = false;
        return true;
    }
    if (resetEstimator) {
        estimator.clear();
        resetEstimator = false;
    } else if (p > 0) {
        estimator.addPoint(t, p);
    }
    if (syncReticule && freq) {
        freq->synchronizeReticule();
        syncReticule = false;
    }
    if (estimator.getCount() >= 3)
        f = static_cast<int32_t>(estimator.getIntercept() + estimator.getSlope() * t);
    // Less than a spectrogram column on, or behind the cursor (the estimate
    // may lag the last position shown): nothing new to draw, and the cursor
    // never steps back while playing on. A seek or a jump forces the move.
    const int32_t r = wave ? wave->getCursorFrame() : 0;
    const int32_t hop = freq ? freq->hop() : 1;
    if (!forceUpdate && static_cast<int64_t>(roundHalfUp(static_cast<double>(f - r) / hop)) < 1) {
        f = r;
        return false;
    }
    f = std::min(std::max(0, f), stopFrame);
    if (playbackRange.isEmpty() == false && p < playbackRange.end)
        f = std::min(f, playbackRange.end);
    if (wave)
        wave->setCursorFrame(f);
    forceUpdate = false;
    return true;
}

void PlaybackFile::onCursorMoved(int32_t frame, bool sync)
{
    QMutexLocker locker(&engine.getFilePlaybackMutex());
    forceUpdate = true;
    engine.getTransportClock().restart();
    estimator.clear();
    if (!session)
        return;
    FileSession* active = engine.getActiveFileSession();
    if (active == session) {
        if (frame != fadeController.getPosition())
            fadeController.seek(frame, session->getId());
        if (sync) {
            if (FreqViewModelInput* freq = session->getFreqViewModelInput())
                freq->setReticuleSyncMode(0);
            syncReticule = false;
        }
    } else if (active && active->getFileManager()) {
        fadeController.seek(frame, active->getId());
        active->prepareForPlayback();
        active->getFileManager()->preparePlayback();
        session = active;
    }
}

void PlaybackFile::onSelectionChanged(bool)
{
    engine.getTransportClock().restart();
    estimator.clear();
    // The player ran out before the end was taken up: the new selection
    // plays.
    if (session && session->getFileManager() && !engine.getFilePlayer().isActive()) {
        session->getFileManager()->adoptCurrentFileFormat();
        engine.startPlayback(0);
    }
}

void PlaybackFile::onPlayerThreadEnded(int32_t exitCode)
{
    PlayerBase& player = engine.getFilePlayer();
    if (exitCode == 1 && session) {
        stopFrame = session->getFileManager()->getNumFrames();
        {
            QMutexLocker locker(&engine.getFilePlaybackMutex());
            fadeController.resume();
        }
        player.setHasMoreData(true);
        player.start();
        active = true;
        onFadeOutFinished();
        return;
    }
    if (session) {
        // The news comes late, through the event queue: a playback started
        // since then may have the player's callback moving the position.
        int32_t position = 0;
        {
            QMutexLocker locker(&engine.getFilePlaybackMutex());
            position = fadeController.getPosition();
        }
        if (WaveViewModelInput* wave = session->getWaveViewModelInput())
            wave->setCursorFrame(position);
    }
    if (!engine.isActivatingSession() && !player.isActive())
        engine.switchToState(WaitingType);
}

void PlaybackFile::onFadeOutFinished()
{
    resetEstimatorPending.store(0);
    syncReticulePending.store(true);
}

void PlaybackFile::onPositionReset()
{
    positionResetPending.store(true);
}

void PlaybackFile::takeCallbackNews()
{
    if (positionResetPending.exchange(false)) {
        forceUpdate = true;
        engine.getTransportClock().restart();
        estimator.clear();
    }
    const int reset = resetEstimatorPending.exchange(-1);
    if (reset >= 0)
        resetEstimator = reset != 0;
    if (syncReticulePending.exchange(false))
        syncReticule = true;
}

void PlaybackFile::playerThreadEnded(int32_t exitCode)
{
    // May come from the player's thread: the GUI thread takes it up.
    if (engine.isActivatingSession())
        return;
    engine.postPlayerThreadEnded(exitCode);
}

bool PlaybackFile::onSourceSwitch(const PlaybackFormat* format)
{
    const PlaybackFormat* own = session ? session->getFileManager()->getPlaybackFormat() : nullptr;
    const bool same = format && own && format->sampleRate == own->sampleRate && format->channels == own->channels;
    configure(false);
    if (same)
        return false;
    engine.getFilePlayer().setFlags(1);
    active = false;
    return true;
}

void PlaybackFile::togglePlayback(bool)
{
    engine.stopPlaybackAndRecording(true, true);
}

void PlaybackFile::toggleRecording()
{
    engine.startRecording();
}

void PlaybackFile::goToStart()
{
    engine.rewindToStart(true, true);
}

void PlaybackFile::setCursorPosition(int32_t frame, bool flag)
{
    engine.setTimeCursor(frame, false, flag);
}

void PlaybackFile::restart()
{
    engine.startPlayback(0);
}

void PlaybackFile::updatePlaybackVolume()
{
    QMutexLocker locker(&engine.getFilePlaybackMutex());
    fadeController.setGain(engine.getDeviceOptionsManager().getPlaybackGain());
}

void PlaybackFile::setSelection(const FrameRange& range)
{
    QMutexLocker locker(&engine.getFilePlaybackMutex());
    playbackRange = range;
    if (session)
        fadeController.setRange(range);
}

void PlaybackFile::setLoop(bool loop)
{
    QMutexLocker locker(&engine.getFilePlaybackMutex());
    fadeController.setLoop(loop);
}

bool PlaybackFile::TailSource::render(float* buffer, int samples)
{
    const size_t left = tail.size() - std::min(offset, tail.size());
    const size_t n = std::min(left, static_cast<size_t>(std::max(0, samples)));
    if (n)
        std::memcpy(buffer, tail.data() + offset, n * sizeof(float));
    std::fill(buffer + n, buffer + std::max(0, samples), 0.0f);
    offset += n;
    return offset < tail.size();
}
}
