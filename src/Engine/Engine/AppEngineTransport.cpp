/*
 * Runs the engine's transport: it starts and stops playback and recording, swaps players,
 * recorders and devices, and ticks the running state. Starting either goes through
 * stopPlaybackAndRecording first, which heads for the waiting state, and then through
 * switchToState to the new one. The pump timer, made on demand, ticks the level meter and stands
 * in for missing frame swaps. It is also the object through which work is queued to the GUI
 * thread, so it has to exist before a player can report its end. Recording reaches the session
 * through hooks that installRecordingHooks fills in.
 */
#include "Audio/DataSources.h"
#include "Engine/AppEngineImplementation.h"
#include "Tones/ToneDispatcher.h"
#include "Sessions/FileSessionOperations.h"
#include "Devices/Recorders.h"
#include "Tones/ToneSources.h"
#include "Devices/MidiOutDevices.h"
#include "Engine/AppEngineState.h"
#include "Platform/LogFile.h"
#include "Sessions/FileSession.h"
#include "Analysis/FreqViewModelInput.h"
#include "Sessions/FileSessionImplementation.h"
#include "Sessions/SessionEngineServices.h"
#include "Ui/MainApp.h"
#include "Util/Rounding.h"
#include <QMetaObject>
#include <QThread>
#include <algorithm>

namespace
{
// Raises the busy counter for a scope; an exception leaving the stop
// sequence lowers it too.
class BusyGuard
{
public:
    explicit BusyGuard(int32_t& counter) : counter(counter) { ++counter; }
    ~BusyGuard() { --counter; }
    BusyGuard(const BusyGuard&) = delete;
    BusyGuard& operator=(const BusyGuard&) = delete;

private:
    int32_t& counter;
};

// Counts how deeply stop sequences are nested. An inner stop returns with the depth still at 1 or
// more, which tells stopPlaybackAndRecording to leave monitoring to the outer one.
class DepthGuard
{
public:
    explicit DepthGuard(int32_t& depth) : depth(depth) { ++depth; }
    ~DepthGuard() { --depth; }
    DepthGuard(const DepthGuard&) = delete;
    DepthGuard& operator=(const DepthGuard&) = delete;

private:
    int32_t& depth;
};

const char* const unsupportedPlaybackFormat =
    "Cannot start playback because your soundcard does not support the selected playback format.";
}

// Refuses a type without a state, the state that is already current, and a request made while
// another change is under way.
bool AppEngineImplementation::switchToState(int index)
{
    AppEngineState* target = getState(index);
    if (!target || stateChangeGuard || target == currentState)
        return false;
    AppEngineState* before = currentState;
    const bool changed = changeState(target);
    // Compares the states rather than testing the result of changeState, so the observer is told
    // of whichever state is current now, and hears nothing if that is the one from before.
    if (stateObserver && currentState && currentState != before)
        stateObserver(currentState->getType());
    return changed;
}

// With leaveState the current state ends playback in its own way; without it the player's stream
// is aborted at once. Both ways then stop the recorder and go to the waiting state. The inner
// block matters: both guards must have lowered their counters before the check at the end, or it
// would find a depth of 1 and not resume monitoring.
void AppEngineImplementation::stopPlaybackAndRecording(bool resumeMonitoring, bool leaveState)
{
    {
        DepthGuard depth(stopDepth);
        filePlayer->markStopping();
        if (leaveState) {
            if (currentState)
                currentState->stopPlayback();
        } else {
            filePlayer->abortStream();
        }
        BusyGuard busy(busyCounter);
        if (recorderToStop)
            recorderToStop->stop();
        // Does nothing when the engine is already waiting, since switchToState refuses the current
        // state.
        switchToState(AppEngineState::WaitingType);
        if (deviceRescanPending) {
            // Cleared before the call, so that a rescan which itself leads to a stop does not set
            // off a second rescan.
            deviceRescanPending = false;
            if (deviceRescan)
                deviceRescan();
        }
    }
    // Monitoring resumes once, at the end of the outermost stop.
    if (stopDepth == 0 && resumeMonitoring && inputMonitoringEnabled && busyCounter == 0 && currentState &&
        currentState->getType() == AppEngineState::WaitingType)
        currentState->stopMonitoring();
}

// Goes through the start methods instead of switchToState, because they first stop what runs and
// prepare the session. A request for the waiting state is ignored.
void AppEngineImplementation::requestState(AppEngineState* target)
{
    if (!target || target == currentState)
        return;
    switch (target->getType()) {
    case AppEngineState::RecordingType:
        startRecording();
        break;
    case AppEngineState::PlaybackFileType:
        startPlayback(0);
        break;
    default:
        break;
    }
}

// Mode 1 blocks until the player has finished; other modes return once the state is entered. What
// ran before is stopped first, so it stays stopped even if the session turns out to be missing or
// empty, or its format is refused.
void AppEngineImplementation::startPlayback(int mode)
{
    ++playbackRequests;
    // Needed before the player runs: postPlayerThreadEnded drops its news when there is no timer.
    ensurePumpTimer();
    stopPlaybackAndRecording(false, true);
    FileSession* session = activeSession;
    if (!session || !session->getFileManager())
        return;
    session->prepareForPlayback();
    RecordingDestination* store = session->getFileManager();
    if (store->getNumFrames() < 1)
        return;
    if (!store->preparePlayback()) {
        Logger::logErrorString(QString::fromLatin1(unsupportedPlaybackFormat));
        return;
    }
    if (!switchToState(AppEngineState::PlaybackFileType))
        return;
    if (mode == 1)
        filePlayer->waitUntilFinished();
}

// Forgets the device kept for an earlier recording, so setInputDeviceAfterRecording has to be
// called after this method; a device set before it is lost.
void AppEngineImplementation::startRecording()
{
    if (auto* recording = getRecordingState())
        recording->setDeviceToRestore(-1);
    stopPlaybackAndRecording(false, true);
    switchToState(AppEngineState::RecordingType);
}

// Returns null when there is no recording state, and then the device has not been kept.
AppEngineStates::Recording* AppEngineImplementation::setInputDeviceAfterRecording(int device)
{
    auto* recording = getRecordingState();
    if (recording)
        recording->setDeviceToRestore(device);
    return recording;
}

// The two 127s cancel out, leaving velocity times volume times 4, held within 0 to 127. Velocity
// 100 stays 100 at volume 0.25, and at volume 0.5 it would be 200 and becomes 127.
int32_t AppEngineImplementation::midiDefaultVelocity(int32_t midiVelocity, float playbackVolume)
{
    const double g = midiVelocity / 127.0;
    const long v = roundHalfUp(g * static_cast<double>(playbackVolume) * 4.0 * 127.0);
    return static_cast<int32_t>(std::max(0L, std::min(127L, v)));
}

// The options are written first, because applyPlaybackVolume reads the volume from there. The
// playback state is told even when it is not the current one.
void AppEngineImplementation::setPlaybackVolume(float volume)
{
    deviceOptions.playbackVolume = volume;
    if (AppEngineState* playback = getState(AppEngineState::PlaybackFileType))
        playback->updatePlaybackVolume();
    applyPlaybackVolume();
}

// The wave gain lacks the factor 4 of the MIDI velocity and is not clamped here: velocity 127 at
// volume 0.5 gives a gain of 0.5 but a MIDI velocity of 127.
void AppEngineImplementation::applyPlaybackVolume()
{
    const float g = static_cast<float>(deviceOptions.midiVelocity) / 127.0f;
    const float gain = g * deviceOptions.playbackVolume;
    if (waveAdapterA)
        waveAdapterA->setGain(gain);
    if (waveAdapterB)
        waveAdapterB->setGain(gain);
    midiVelocityValue = midiDefaultVelocity(deviceOptions.midiVelocity, deviceOptions.playbackVolume);
    if (midiOutDevice)
        midiOutDevice->setDefaultVelocity(midiVelocityValue);
}

// Passes on just the selection loop, to the session's range and the playback state; loopEntireFile
// is merely stored in the options.
void AppEngineImplementation::setLooping(bool loopSelection, bool loopEntireFile)
{
    options.loopSelection = loopSelection;
    options.loopEntireFile = loopEntireFile;
    if (activeSession)
        if (FreqViewModelInput* range = activeSession->getFreqViewModelInput())
            range->setLoopSelection(loopSelection);
    if (auto* playback = getPlaybackState())
        playback->setLoop(options.loopSelection);
}

// Null installs a NullFilePlayer, so the other methods can use filePlayer without a check. The old
// player is stopped before the assignment destroys it.
void AppEngineImplementation::setFilePlayer(std::unique_ptr<PlayerBase> player)
{
    ensurePumpTimer();
    if (!player)
        player = std::make_unique<NullFilePlayer>();
    filePlayer->stop(true);
    filePlayer = std::move(player);
    // The fade controller is part of the playback state and is handed over by address, so that
    // state must outlive the player's use of it.
    if (auto* playback = getPlaybackState())
        filePlayer->setSource(&playback->getFadeController());
}

// Stops the old recorder and detaches it from the tone output before it is destroyed. Null
// installs a NullRecorder.
void AppEngineImplementation::setRecorder(std::unique_ptr<RecorderBase> newRecorder)
{
    if (recorderToStop)
        recorderToStop->stop();
    // No player may report to the recorder that goes.
    setToneOutputListener(nullptr);
    recorder = newRecorder ? std::move(newRecorder) : std::make_unique<NullRecorder>();
    // A plain pointer to the recorder owned above; it has to move along with it, or the next stop
    // would call a destroyed object.
    recorderToStop = recorder.get();
    // The waiting and recording states are recorder clients, the playback state is not; during
    // playback the new recorder gets no client here.
    if (auto* client = dynamic_cast<RecorderClient*>(currentState))
        recorder->setClient(client);
}

// Stops first, so a second call starts the tones afresh. The recorder is routed to tone group 1
// before startPlaying, so that it is already observing when the tones begin.
void AppEngineImplementation::startPlayingSelectedFrequencies()
{
    stopPlayingSelectedFrequencies(false);
    FileSessionOperations::SetPlaySelectedFrequencies on(true);
    applyToFileSessions(on);
    if (activeSession)
        activeSession->getImplementation()->activateToneSelection(*toneDispatcher);
    routeToneGeneratorRecorder(1);
    toneDispatcher->startPlaying();
}

void AppEngineImplementation::stopPlayingSelectedFrequencies(bool flag)
{
    // The hook replaces the whole stop: neither the sessions nor the dispatcher are touched.
    if (transportTestHook) {
        transportTestHook->stopPlayingSelectedFrequencies();
        return;
    }
    FileSessionOperations::SetPlaySelectedFrequencies off(false);
    applyToFileSessions(off);
    if (toneDispatcher)
        toneDispatcher->stopPlaying(flag);
}

// Has an effect just for groups 0 and 1, and while the recorder is a tone generator recorder; for
// other recorders the cast gives null.
void AppEngineImplementation::routeToneGeneratorRecorder(int group)
{
    if (group != 0 && group != 1)
        return;
    if (auto* toneRecorder = dynamic_cast<ToneGeneratorRecorder*>(recorder.get()))
        toneRecorder->setObservedPlayer(getToneGroupOutput(group));
}

// Each session hook needs both the implementation and the view data. If either is missing,
// starting the temporary file reports false and the other two do nothing.
void AppEngineImplementation::installRecordingHooks()
{
    RecordingHooks hooks;
    hooks.startRecordingTempFile = [](FileSession& session) {
        FileSessionImplementation* shared = session.getImplementation();
        FileSessionViewData* view = session.getViewData();
        return shared && view && shared->startRecordingTempFile(*view);
    };
    hooks.finishRecording = [](FileSession& session, int32_t startFrame) {
        FileSessionImplementation* shared = session.getImplementation();
        if (FileSessionViewData* view = session.getViewData(); shared && view)
            shared->finishRecording(*view, startFrame);
    };
    hooks.deleteSelection = [](FileSession& session) {
        FileSessionImplementation* shared = session.getImplementation();
        if (FileSessionViewData* view = session.getViewData(); shared && view)
            shared->deleteSelection(*view);
    };
    hooks.changeInputDevice = [this](int32_t device) { switchInputBack(device); };
    recordingHooks = std::move(hooks);
}

void AppEngineImplementation::switchInputBack(int32_t device)
{
    // Runs while the recording state is being left: the stop has happened
    // already, and the state that follows takes the new recorder.
    if (device == deviceOptions.getInputDeviceIndex())
        return;
    const bool wasToneGenerator = deviceOptions.isToneGeneratorInput();
    // Read before selectInputDevice, after which the options name the new device in the log line
    // below.
    const QString oldName = deviceOptions.getInputDeviceName();
    deviceOptions.selectInputDevice(device);
    const bool isToneGenerator = deviceOptions.isToneGeneratorInput();
    Logger::printMessage(3, "Changing input device from '%s' to '%s'", oldName, deviceOptions.getInputDeviceName());
    // The recorder is replaced only when the input changes between the tone generator and another
    // device; otherwise the existing one is kept.
    if (wasToneGenerator != isToneGenerator)
        recreateRecorder();
    // Comes after the possible replacement, so the formats are asked of the recorder that will be
    // used.
    if (recorder)
        deviceOptions.updateSupportedInputFormats(*recorder);
    notifyDeviceChangeListeners(true, 0);
}

// A session that already holds frames dictates its file's format; otherwise the input options do.
// The result points to a member of the engine: the caller does not own it, and a later call may
// overwrite it.
SampleFormatInfo* AppEngineImplementation::getAudioFormat()
{
    if (activeSession) {
        RecordingDestination* store = activeSession->getFileManager();
        if (store && store->getNumFrames() > 0) {
            if (const SampleFormatInfo* format = store->getAudioFormat()) {
                activeFileFormat = *format;
                return &activeFileFormat;
            }
        }
    }
    const int32_t channelFormat = deviceOptions.inputChannelFormat3;
    recordingFormat.set(deviceOptions.inputSamplingRate2, deviceOptions.inputBitDepthType,
                        channelsForFormat(channelFormat), channelFormat);
    return &recordingFormat;
}

// Without the hook the session's file manager prepares the file itself; false if there is none.
bool AppEngineImplementation::startRecordingTempFileOf(FileSession& session)
{
    if (recordingHooks.startRecordingTempFile)
        return recordingHooks.startRecordingTempFile(session);
    RecordingDestination* store = session.getFileManager();
    return store && store->prepareRecordingFile();
}

void AppEngineImplementation::finishRecordingTake(FileSession& session, int32_t startFrame)
{
    if (recordingHooks.finishRecording && isEngineStarted())
        recordingHooks.finishRecording(session, startFrame);
}

void AppEngineImplementation::deleteSelectionOf(FileSession* session)
{
    if (session && recordingHooks.deleteSelection)
        recordingHooks.deleteSelection(*session);
}

void AppEngineImplementation::restoreInputDevice(int32_t device)
{
    if (recordingHooks.changeInputDevice)
        recordingHooks.changeInputDevice(device);
}

// The current state is looked up when the queued call runs, so the news goes to whichever state is
// current by then. No timer is created here, since it would belong to the calling thread instead
// of the GUI thread.
void AppEngineImplementation::postPlayerThreadEnded(int32_t exitCode)
{
    QTimer* target = pumpTimer.get();
    if (!target)
        return;
    QMetaObject::invokeMethod(
        target,
        [this, exitCode]() {
            if (currentState)
                currentState->onPlayerThreadEnded(exitCode);
        },
        Qt::QueuedConnection);
}

// Queued even when called on the GUI thread, so a message box does not open in the middle of the
// caller's work. The text is captured by value and may go out of scope in the caller.
void AppEngineImplementation::postUserMessage(const QString& text, bool box)
{
    ensurePumpTimer();
    QMetaObject::invokeMethod(
        pumpTimer.get(),
        [text, box]() {
            if (box)
                Logger::showMessage(text);
            else
                Logger::showNotice(text);
        },
        Qt::QueuedConnection);
}

// A QTimer belongs to the thread that creates it, and pumpTick and the queued calls run there, so
// the first call must come from the GUI thread. The timer is left stopped; setContinuousRendering
// and setLevelMonitoring start it.
void AppEngineImplementation::ensurePumpTimer()
{
    if (pumpTimer)
        return;
    pumpTimer = std::make_unique<QTimer>();
    // 16 ms gives about 60 ticks a second.
    pumpTimer->setInterval(16);
    pumpTimer->setTimerType(Qt::PreciseTimer);
    QObject::connect(pumpTimer.get(), &QTimer::timeout, [this]() { pumpTick(); });
}

void AppEngineImplementation::setContinuousRendering(bool on)
{
    continuousRendering = on;
    // The GL window renders frame after frame and ticks the state from
    // each presented frame; the timer below covers a hidden or absent one.
    if (mainApp)
        mainApp->setContinuousRendering(on);
    ensurePumpTimer();
    // Forgets earlier swaps, so pumpTick drives the state itself until the first new frame is
    // presented.
    lastFrameSwap.invalidate();
    if (continuousRendering || levelMonitoring)
        pumpTimer->start();
    else
        pumpTimer->stop();
}

// Shares the timer with continuous rendering, so it stops only when neither needs it.
void AppEngineImplementation::setLevelMonitoring(bool on)
{
    levelMonitoring = on;
    ensurePumpTimer();
    if (continuousRendering || levelMonitoring)
        pumpTimer->start();
    else
        pumpTimer->stop();
}

// Restarts the clock that pumpTick reads to see whether the window is still presenting frames.
void AppEngineImplementation::noteFrameSwap()
{
    lastFrameSwap.start();
}

void AppEngineImplementation::pumpTick()
{
    if (levelMonitoring)
        levelMeter.tick(inputLevelListeners);
    // Without frame swaps (no drawing surface, or a hidden window) this
    // timer ticks the recording and playback states itself.
    if (continuousRendering && (!lastFrameSwap.isValid() || lastFrameSwap.elapsed() >= 50) && currentState)
        currentState->tick();
}

bool AppEngineImplementation::setChannelMode(int32_t mode)
{
    if (sessions.empty() || !activeSession)
        return false;
    // Remembered before the stop, which makes the waiting state current. Restarting the waiting
    // state has no effect, so an idle engine stays idle.
    AppEngineState* resume = currentState;
    stopPlaybackAndRecording(false, false);
    const bool changed = activeSession->getImplementation()->setChannelMode(mode);
    // Playback and recording go on in the new mode.
    if (resume)
        resume->restart();
    return changed;
}

void AppEngineImplementation::returnToState(AppEngineState* state)
{
    if (!state || state == currentState || state->getType() == AppEngineState::WaitingType)
        return;
    // Each state's restart stops what runs before it starts again.
    state->restart();
}

// Takes rate, channel format and bit depth from the edited options. If the rate or channel count
// differs and there is a recorder, edited is first adjusted in place, so the caller sees the
// adjusted values too.
void AppEngineImplementation::applyRecordingFormat(DeviceOptionsManager& edited)
{
    const bool otherRate = edited.inputSamplingRate2 != deviceOptions.inputSamplingRate2;
    // Compares channel counts, so switching between two formats with the same count does not by
    // itself call for an adjustment.
    const bool otherChannels =
        channelsForFormat(edited.inputChannelFormat3) != channelsForFormat(deviceOptions.inputChannelFormat3);
    if ((otherRate || otherChannels) && recorder)
        edited.adjustToSupportedFormat(*recorder);
    // Copied after the adjustment, so the engine gets what the adjustment left and not the raw
    // request.
    deviceOptions.inputSamplingRate2 = edited.inputSamplingRate2;
    deviceOptions.inputChannelFormat3 = edited.inputChannelFormat3;
    deviceOptions.inputBitDepthType = edited.inputBitDepthType;
}
