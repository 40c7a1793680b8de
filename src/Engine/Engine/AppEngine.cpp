/*
 * Gives the program a handle to the engine: calls are passed to the AppEngineImplementation the
 * handle owns, or to that engine's current state. Handles may live without an engine. Calls
 * guarded by a null check then do nothing or return a neutral value, while the unguarded ones need
 * createImplementation, or construction with an engine, to have come first. A list of living
 * handles is kept along with the current one, which moves to a new handle when it is built and
 * back when that handle is destroyed. Shutdown runs prepareShutdown before the engine is deleted.
 */
#include "Engine/AppEngine.h"
#include "Engine/AppEngineImplementation.h"
#include "Engine/AppEngineState.h"
#include "Devices/MidiOutDevices.h"
#include "Sessions/FileSession.h"
#include "Tones/SliderData.h"
#include "Util/FrameRange.h"  // view requests
#include <algorithm>
#include <vector>

namespace
{
// Not an owner. It has a constant initial value, so it is ready before any handle is built during
// program load.
AppEngine* currentHandle = nullptr;

// Every handle alive, oldest first.
std::vector<AppEngine*>& liveHandles()
{
    // Built on first use, since handles can be constructed while the program is still loading. The
    // first constructor call completes this list before the handle itself, so at exit the
    // program-wide handle is destroyed before the list it removes itself from.
    static std::vector<AppEngine*> handles;
    return handles;
}

// Built when the program is loaded.
AppEngine programWideInstance;
}

AppEngine::AppEngine(bool withEngine)
{
    // From here on isAlive is true, even while the engine starts. The current handle changes only
    // at the end, so code run by startUp that asks getCurrent still gets the previous handle.
    liveHandles().push_back(this);
    if (withEngine) {
        engine = std::make_unique<AppEngineImplementation>(this);
        // Called after the pointer is assigned, so that start-up code can already reach the engine
        // through this handle; the implementation's constructor cannot.
        engine->startUp();
    }
    currentHandle = this;
}

AppEngine::~AppEngine()
{
    // The handle leaves the list first, so during the engine's shutdown isAlive is false for it.
    // With handles A, B and C, deleting C while it is current makes B current, and deleting B
    // while C is current changes nothing.
    auto& handles = liveHandles();
    handles.erase(std::remove(handles.begin(), handles.end(), this), handles.end());
    // A temporary handle hands back to the newest handle still alive (in
    // the end the program-wide one) rather than leaving none current.
    if (currentHandle == this)
        currentHandle = handles.empty() ? nullptr : handles.back();
    if (engine) {
        // The engine can still be reached through this handle during prepareShutdown. The reset
        // clears the pointer before it deletes, so calls made from the engine's destructor find
        // none.
        engine->prepareShutdown();
        engine.reset();
    }
}

AppEngine& AppEngine::getInstance()
{
    // Stays the same handle for the whole run, even while a temporary one is current; getCurrent
    // follows the temporary one.
    return programWideInstance;
}

AppEngine* AppEngine::getCurrent()
{
    return currentHandle;
}

bool AppEngine::isAlive(const AppEngine* handle)
{
    const auto& handles = liveHandles();
    // Compares addresses only and does not dereference, so a pointer to a destroyed handle may be
    // passed. A new handle at the same address counts as alive.
    return handle && std::find(handles.begin(), handles.end(), handle) != handles.end();
}

void AppEngine::createImplementation(bool start)
{
    // An existing engine is kept as it is: start is then ignored, and an engine made with start
    // false is not started by a second call.
    if (engine)
        return;
    engine = std::make_unique<AppEngineImplementation>(this);
    if (start)
        engine->startUp();
}

void AppEngine::destroyImplementation()
{
    if (!engine)
        return;
    // The handle itself stays registered and current, and createImplementation can give it a new
    // engine later.
    engine->prepareShutdown();
    engine.reset();
}

void AppEngine::setMainApp(MainApp* app)
{
    engine->setMainApp(app);
}

MainApp* AppEngine::getMainApp() const
{
    return engine ? engine->getMainApp() : nullptr;
}

void AppEngine::applySettings()
{
    engine->applySettings();
}

void AppEngine::setCacheFolder(const QString& folder)
{
    engine->setCacheFolder(folder);
}

void AppEngine::setGermanNoteNames(bool german)
{
    engine->setGermanNoteNames(german);
}

void AppEngine::initializeEngine()
{
    // The program's own start-up: from here on a recording that ends becomes
    // an undoable take of its session (a test engine without this keeps the
    // frames only).
    AppEngineImplementation::setEngineStarted(true);
    // The flag belongs to the class rather than to one engine, and it is set first so that work
    // done inside initializeEngine already sees it.
    engine->initializeEngine();
}

void AppEngine::initializeAnalyzers()
{
    engine->initializeAnalyzers();
}

void AppEngine::createInputVolumeControl()
{
    engine->recreateInputVolumeControl();
}

void AppEngine::enableInputMonitoring()
{
    // The setting comes before the meter, and it is made even when there is no state to start one.
    // The handle's own startLevelMeter starts the meter without touching the setting.
    engine->setInputMonitoringEnabled(true);
    if (AppEngineState* state = engine->getCurrentState())
        state->startLevelMeter();
}

AnalysisTypes::AnalysisType* AppEngine::getAnalysisViewAdapter() const
{
    return engine ? engine->getCurrentAnalysis() : nullptr;
}

void AppEngine::updateOptionsFromEngine()
{
    engine->updateOptionsFromEngine();
}

void AppEngine::leaveTakesForRecovery()
{
    // Undoes the flag that initializeEngine sets. Recordings that end after this keep only their
    // frames and do not become takes. The call is static, so it works with or without an engine.
    AppEngineImplementation::setEngineStarted(false);
}

void AppEngine::prepareShutdown()
{
    // The engine is not deleted here, so the destructor or destroyImplementation will call
    // prepareShutdown on it again; the implementation has to bear a second call.
    if (engine)
        engine->prepareShutdown();
}

void AppEngine::shutdownEngine()
{
    if (engine)
        engine->shutdownEngine(true);
}

void AppEngine::clearPendingUpdates()
{
    if (engine)
        engine->clearPendingUpdates();
}

void AppEngine::restartTimer()
{
    if (engine)
        engine->restartTimer();
}

Options::QuillonOptions& AppEngine::getOptions()
{
    // A reference has no null to return, so an engine must exist here and in the getters below
    // that return references. In contrast, getLTASManager and getToneDispatcher return pointers
    // and give null instead.
    return engine->getOptions();
}

SliderData& AppEngine::getDefaultSliderData()
{
    return engine->getDefaultSliderData();
}

SliderData& AppEngine::getCurrentSliderData()
{
    return engine->getCurrentSliderData();
}

LinLogConverter& AppEngine::getLinLogConverter()
{
    return engine->getLinLogConverter();
}

Options::ImageExportOptions& AppEngine::getImageExportOptions()
{
    return engine->getImageExportOptions();
}

Options::ExportDataOptions& AppEngine::getExportDataOptions()
{
    return engine->getExportDataOptions();
}

const std::vector<RecoveredRecording>& AppEngine::getRecoveredRecordings() const
{
    return engine->getRecoveredRecordings();
}

const std::vector<UnrecoveredRecording>& AppEngine::getUnrecoveredRecordings() const
{
    return engine->getUnrecoveredRecordings();
}

QString AppEngine::getRecoveredRecordingsFolder()
{
    return AppEngineImplementation::recoveredRecordingsFolder();
}

SliderDataCache& AppEngine::getSliderDataCache()
{
    return engine->getSliderDataCache();
}

Options::ToneGeneratorOptions& AppEngine::getToneGeneratorOptions()
{
    return engine->getToneGeneratorOptions();
}

IPAChartData& AppEngine::getIPAChartData()
{
    return engine->getIPAChartData();
}

AnalysisViewData& AppEngine::getAnalysisViewData()
{
    return engine->getAnalysisViewData();
}

ListenerList<CustomUIListener>& AppEngine::getCustomUIListeners()
{
    return engine->getCustomUIListeners();
}

DeviceOptionsManager& AppEngine::getDeviceOptionsManager()
{
    return engine->getDeviceOptionsManager();
}

FileConverterCache& AppEngine::getFileConverterCache()
{
    return engine->getFileConverterCache();
}

PeakFileCache& AppEngine::getPeakFileCache()
{
    return engine->getPeakFileCache();
}

PaneStackLayout& AppEngine::getPaneLayout()
{
    return engine->getPaneLayout();
}

LTASManager* AppEngine::getLTASManager() const
{
    return engine ? &engine->getLTASManager() : nullptr;
}

void AppEngine::onLtasReady()
{
    if (engine)
        engine->onLTASReadyInUIThread();
}

ToneDispatcher* AppEngine::getToneDispatcher() const
{
    return engine ? &engine->getToneDispatcher() : nullptr;
}

SampleFormatInfo AppEngine::getAudioFormat() const
{
    // Callers get a copy either way: a default record without an engine, and changes to the copy
    // do not reach the engine's format.
    if (!engine)
        return SampleFormatInfo();
    return *engine->getAudioFormat();
}

FileSessionManagerBase& AppEngine::getFileSessionManager()
{
    // The engine is itself the session manager, so the reference ends with the engine.
    return *engine;
}

AppEngineState* AppEngine::getCurrentState() const
{
    // Null has two causes, no engine or an engine without a state. The methods that go through
    // this one treat both alike.
    return engine ? engine->getCurrentState() : nullptr;
}

void AppEngine::setContextMenuFrequency(float hz)
{
    engine->setContextMenuFrequency(hz);
}

float AppEngine::getContextMenuFrequency() const
{
    return engine->getContextMenuFrequency();
}

bool AppEngine::hasActiveFileSession() const
{
    return engine->hasActiveFileSession();
}

FileSession* AppEngine::getActiveFileSession() const
{
    return engine->getActiveFileSession();
}

float AppEngine::getCurrentFundamental() const
{
    // The selected slider wins, then slider 0, and the result is 0 when there is no session or no
    // slider. The session lookup is unguarded, so an engine is still required.
    const FileSession* session = getActiveFileSession();
    if (!session)
        return 0.0f;
    SliderData& sliders = session->getSliderData();
    const Slider* slider = sliders.getSelectedSlider();
    if (!slider)
        slider = sliders.getSlider(0);
    return slider ? slider->fundamental : 0.0f;
}

int32_t AppEngine::getFileSessionCount() const
{
    return engine->getFileSessionCount();
}

void AppEngine::updateViewsIfIdle()
{
    engine->updateViewsIfIdle();
}

void AppEngine::notifyAppEngineListeners()
{
    engine->notifyAppEngineListeners();
}

// --- Transport forwarders
void AppEngine::togglePlayback()
{
    // Toggles are decided by the current state, whereas startPlayback and startRecording go to the
    // engine.
    if (AppEngineState* state = getCurrentState())
        state->togglePlayback(true);
}

void AppEngine::toggleRecording()
{
    if (AppEngineState* state = getCurrentState())
        state->toggleRecording();
}

void AppEngine::startPlayback(int mode)
{
    if (engine)
        engine->startPlayback(mode);
}

bool AppEngine::setChannelMode(int32_t mode)
{
    return engine && engine->setChannelMode(mode);
}

void AppEngine::applyRecordingFormat(DeviceOptionsManager& edited)
{
    if (engine)
        engine->applyRecordingFormat(edited);
}

void AppEngine::startPlayingSelectedFrequencies()
{
    if (engine)
        engine->startPlayingSelectedFrequencies();
}

void AppEngine::stopPlayingSelectedFrequencies()
{
    // The user's stop: the tones end with their release.
    if (engine)
        engine->stopPlayingSelectedFrequencies(false);
}

void AppEngine::startFormantPlayback()
{
    if (engine)
        engine->startFormantPlayback();
}

void AppEngine::releaseFormantSound()
{
    if (engine)
        engine->releaseFormantSound();
}

void AppEngine::commitFormantNodeChange(AppEngineListener* sender, bool fromSliders, bool notify, bool toSliders)
{
    if (engine)
        engine->commitFormantNodeChange(sender, fromSliders, notify, toSliders);
}

void AppEngine::startRecording()
{
    if (engine)
        engine->startRecording();
}

void AppEngine::stopPlaybackAndRecording(bool resumeMonitoring, bool leaveState)
{
    if (engine)
        engine->stopPlaybackAndRecording(resumeMonitoring, leaveState);
}

void AppEngine::setPlaybackVolume(float volume)
{
    if (engine)
        engine->setPlaybackVolume(volume);
}

void AppEngine::setLooping(bool loopSelection, bool loopEntireFile)
{
    if (engine)
        engine->setLooping(loopSelection, loopEntireFile);
}

void AppEngine::noteFrameSwap()
{
    if (engine)
        engine->noteFrameSwap();
}
// --- end of the transport forwarders

bool AppEngine::tickFromFrameSwap()
{
    // The GL window ticks whichever handle is current, which may be one
    // made without an engine.
    if (!engine)
        return false;
    AppEngineState* state = engine->getCurrentState();
    return state && state->tick();
}

bool AppEngine::isIdle() const
{
    // Goes straight to the engine, so unlike isNotRecording it cannot be asked without one. With
    // no state the answer is false: not idle.
    AppEngineState* state = engine->getCurrentState();
    return state && state->isIdle();
}

bool AppEngine::isNotRecording() const
{
    const AppEngineState* state = getCurrentState();
    // Nothing can be recording without a state, so the answer is then true, while isIdle answers
    // false for an engine without a state.
    return !state || state->getType() != AppEngineState::RecordingType;
}

void AppEngine::stopSelectedFrequencies()
{
    if (AppEngineState* state = getCurrentState())
        state->stopSelectedFrequencies();
}

bool AppEngine::isRecordingToneGenerator() const
{
    AppEngineState* state = getCurrentState();
    return state && state->isRecordingToneGenerator();
}

bool AppEngine::allowsCursorMove() const
{
    AppEngineState* state = getCurrentState();
    return state && state->allowsCursorMove();
}

void AppEngine::onSelectionChanged(bool activateAnalysis)
{
    if (AppEngineState* state = getCurrentState())
        state->onSelectionChanged(activateAnalysis);
}

void AppEngine::setCursorPosition(int32_t frame, bool flag)
{
    if (AppEngineState* state = getCurrentState())
        state->setCursorPosition(frame, flag);
}

void AppEngine::onPlayerThreadEnded(int32_t exitCode)
{
    // Whichever state is current when the call arrives gets the exit code, which need not be the
    // one that started the player.
    if (AppEngineState* state = getCurrentState())
        state->onPlayerThreadEnded(exitCode);
}

bool AppEngine::notifyViewClick(int32_t flags, int32_t x, int32_t y)
{
    AppEngineState* state = getCurrentState();
    // Without a state the answer is true, the opposite of what allowsCursorMove gives in that
    // case.
    return !state || state->notifyViewClick(flags, x, y);
}

void AppEngine::startLevelMeter()
{
    if (AppEngineState* state = getCurrentState())
        state->startLevelMeter();
}

void AppEngine::addAppEngineListener(AppEngineListener* listener)
{
    // The handle keeps no list of its own. A listener added while there is no engine is lost, and
    // a new engine is not told of the listeners added to the one before it.
    if (engine)
        engine->addAppEngineListener(listener);
}

void AppEngine::removeAppEngineListener(AppEngineListener* listener)
{
    // Tolerates a missing engine, so a listener may sign off after destroyImplementation.
    if (engine)
        engine->removeAppEngineListener(listener);
}

void AppEngine::addDeviceChangeListener(DeviceChangeListener* listener)
{
    if (engine)
        engine->addDeviceChangeListener(listener);
}

void AppEngine::removeDeviceChangeListener(DeviceChangeListener* listener)
{
    if (engine)
        engine->removeDeviceChangeListener(listener);
}

void AppEngine::addFileMarkerListener(FileMarkerListener* listener)
{
    engine->addFileMarkerListener(listener);
}

void AppEngine::removeFileMarkerListener(FileMarkerListener* listener)
{
    // Not guarded, so these listeners have to sign off while the engine still exists; the same
    // holds for the level meter listeners.
    engine->removeFileMarkerListener(listener);
}

void AppEngine::addLevelMeterListener(InputLevelListener* listener)
{
    engine->addLevelMeterListener(listener);
}

void AppEngine::removeLevelMeterListener(InputLevelListener* listener)
{
    engine->removeLevelMeterListener(listener);
}

FileSession* AppEngine::createFileSession(bool show, FileSession* source)
{
    return engine->createFileSession(show, source);
}

void AppEngine::closeFileSession(FileSession* session)
{
    engine->closeFileSession(session);
}

bool AppEngine::setActiveFileSession(FileSession* session)
{
    return engine->setActiveFileSession(session, false);
}

bool AppEngine::activateFileSession(int32_t sessionId)
{
    return engine->activateFileSession(sessionId);
}

bool AppEngine::activateFileSessionByFileId(int64_t fileId)
{
    return engine->activateFileSessionByFileId(fileId);
}

bool AppEngine::isFileOpen(int64_t fileId) const
{
    return engine->isFileOpen(fileId);
}

FileSession* AppEngine::getRecordingFileSession()
{
    return engine->getRecordingFileSession();
}

bool AppEngine::canReuseActiveView() const
{
    return engine && engine->canReuseActiveView();
}

bool AppEngine::confirmCloseFileSessions(bool includeActive)
{
    return engine->confirmCloseFileSessions(includeActive);
}

void AppEngine::applyToFileSessions(FileSessionOperation& operation)
{
    // The operation is taken by non-const reference, so it can gather results that the caller
    // reads afterwards.
    engine->applyToFileSessions(operation);
}

bool AppEngine::queryFileSessions(FileSessionQueryOperation& query)
{
    return engine->queryFileSessions(query);
}

void AppEngine::copySelection()
{
    // The editing, marker and view requests from here to scrollByKind have no check for a missing
    // engine. They must not be called before one is created or after destroyImplementation.
    engine->copySelection();
}

void AppEngine::cutSelection()
{
    engine->cutSelection();
}

void AppEngine::paste()
{
    engine->paste();
}

bool AppEngine::canPaste()
{
    return engine->canPaste();
}

void AppEngine::deselectAllTones()
{
    engine->deselectAllTones();
}

bool AppEngine::openMarkerDatabase(const QByteArray& path)
{
    return engine->openMarkerDatabase(path);
}

MarkerDatabase& AppEngine::getMarkerDatabase()
{
    return engine->getMarkerDatabase();
}

FileMarkerData& AppEngine::getFileMarkerData()
{
    return engine->getFileMarkerData();
}

void AppEngine::notifyFileMarkersChanged(FileMarkerListener* sender)
{
    engine->notifyFileMarkersChanged(sender);
}

// --- Marker requests

void AppEngine::goToNextMarker(bool zoom)
{
    engine->goToNextMarker(zoom);
}

void AppEngine::goToPreviousMarker(bool zoom)
{
    engine->goToPreviousMarker(zoom);
}

void AppEngine::zoomToCurrentMarker()
{
    engine->zoomToCurrentMarker();
}

void AppEngine::setCurrentMarker(int64_t markerId, FileMarkerListener* sender, bool focusDescription,
                                 bool selectInSession)
{
    engine->setCurrentMarker(markerId, sender, focusDescription, selectInSession);
}

void AppEngine::onFileMarkerEdited(const FileMarker& marker)
{
    engine->onFileMarkerEdited(marker);
}

void AppEngine::selectMarkerForComparison(const FileMarker& marker, bool select)
{
    engine->selectMarkerForComparison(marker, select);
}

int32_t AppEngine::refreshMarkerList(const QString* searchText, int32_t flags)
{
    return engine->refreshMarkerList(searchText, flags);
}
// --- end of the marker requests

// --- View, cursor, selection and zoom requests

void AppEngine::requestUpdate(int32_t level)
{
    engine->requestUpdate(level);
}

void AppEngine::setUpdatesSuspended(bool suspended)
{
    engine->setUpdatesSuspended(suspended);
}

void AppEngine::commitRequestedUpdate()
{
    engine->commitRequestedUpdate();
}

void AppEngine::animateViewToRange(int32_t start, int32_t length, int32_t cursor, bool clearSelectionFirst)
{
    engine->animateViewToRange(start, length, cursor, clearSelectionFirst);
}

void AppEngine::setTimeCursor(int32_t frame, bool clearSelection, bool flag)
{
    engine->setTimeCursor(frame, clearSelection, flag);
}

void AppEngine::rewindToStart(bool flag, bool toSelectionStart)
{
    engine->rewindToStart(flag, toSelectionStart);
}

void AppEngine::moveCursorToEnd(bool ignoreLockedSelection)
{
    engine->moveCursorToEnd(ignoreLockedSelection);
}

void AppEngine::centreOnCursor()
{
    engine->centreOnCursor();
}

void AppEngine::resetFrequencyViewCursor()
{
    engine->resetFrequencyViewCursor();
}

void AppEngine::setFrequencyRange(const LinLogConverter& converter)
{
    engine->setFrequencyRange(converter);
}

void AppEngine::setSelection(const FrameRange& range, int32_t scrollMode, int32_t flag, bool notify)
{
    engine->setSelection(range, scrollMode, flag, notify);
}

void AppEngine::clearSelection(bool notify)
{
    engine->clearSelection(notify);
}

void AppEngine::selectWholeFile()
{
    engine->selectWholeFile();
}

void AppEngine::selectVisibleRange()
{
    engine->selectVisibleRange();
}

void AppEngine::setSelectionSeconds(double startSeconds, double endSeconds)
{
    engine->setSelectionSeconds(startSeconds, endSeconds);
}

void AppEngine::scrollTimeByWheel(int32_t delta)
{
    engine->scrollTimeByWheel(delta);
}

void AppEngine::zoomTimeByWheel(int32_t delta, int32_t mouseX, double seconds, bool waveView)
{
    engine->zoomTimeByWheel(delta, mouseX, seconds, waveView);
}

void AppEngine::zoomTimeToWidthFactor(int32_t anchorFrame, double factor)
{
    engine->zoomTimeToWidthFactor(anchorFrame, factor);
}

void AppEngine::zoomIn(int32_t anchorFrame)
{
    engine->zoomIn(anchorFrame);
}

void AppEngine::zoomOut(int32_t anchorFrame)
{
    engine->zoomOut(anchorFrame);
}

void AppEngine::setZoomAnchorFrame(int32_t frame)
{
    engine->setZoomAnchorFrame(frame);
}

void AppEngine::zoomOutFully()
{
    engine->zoomOutFully();
}

void AppEngine::zoomToSelection()
{
    engine->zoomToSelection();
}

void AppEngine::scrollStep()
{
    engine->scrollStep();
}

void AppEngine::scrollStepBack()
{
    engine->scrollStepBack();
}

void AppEngine::scrollPageBack()
{
    engine->scrollPageBack();
}

void AppEngine::scrollByKind(int32_t kind)
{
    engine->scrollByKind(kind);
}
// --- end of the view-request block

// --- The shell's device, scale and mixer requests
void AppEngine::changeInputDevice(int index)
{
    // From here on the calls are guarded again, so the shell can make them before an engine
    // exists.
    if (engine)
        engine->changeInputDevice(index);
}

void AppEngine::commitScaleChange()
{
    if (engine)
        engine->commitScaleChange();
}

PortMixerVolumeControl* AppEngine::getInputVolumeControl() const
{
    return engine ? engine->getInputVolumeControl() : nullptr;
}

bool AppEngine::setInputDeviceAfterRecording(int device)
{
    return engine && engine->setInputDeviceAfterRecording(device) != nullptr;
}

int AppEngine::checkDeviceCount(bool skipScanner)
{
    // Without an engine the count is reported as unchanged, so a caller that polls has nothing to
    // react to.
    return engine ? engine->checkDeviceCount(skipScanner) : AppEngineImplementation::DeviceCheckUnchanged;
}

void AppEngine::closeMidiDevices()
{
    if (engine)
        engine->closeMidiDevices();
}

void AppEngine::restartMidiDevices()
{
    // Only opens: the handle does not call closeMidiDevices first. The handle's openMidiDevices is
    // the same call under another name.
    if (engine)
        engine->openMidiDevices();
}

void AppEngine::openMidiDevices()
{
    restartMidiDevices();
}

MidiOutDevice* AppEngine::getMidiOutDevice() const
{
    return engine ? engine->getMidiOutDevice() : nullptr;
}

WavePlayerAdapter* AppEngine::getWavePlayer() const
{
    return engine ? engine->getWavePlayerAdapter(0) : nullptr;
}

void AppEngine::setMidiOutDeviceForTest(std::unique_ptr<MidiOutDevice> device)
{
    // Ownership passes to the engine. Without one the device is not moved on and is destroyed when
    // the call ends.
    if (engine)
        engine->pinMidiOutDevice(std::move(device));
}

void AppEngine::returnToState(AppEngineState* state)
{
    if (engine)
        engine->returnToState(state);
}
// --- end of the shell's requests
