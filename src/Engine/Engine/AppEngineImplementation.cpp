#include "Engine/AppEngineImplementation.h"
#include "Platform/GuiThread.h"
#include "Sessions/FileSessionOperations.h"
#include "Sessions/FileSessionClipboardEdits.h"
#include "Analysis/LTASManager.h"
// device changes, MIDI devices (complete types of the engine's members)
#include "Devices/DeviceChangeMonitor.h"
#include "Devices/MidiOutDevices.h"
#include "Devices/MixerVolumeControl.h"
#include "Devices/PortAudioPlayer.h"
#include "Devices/PortAudioSystem.h"
#include <QElapsedTimer>
#include "Tones/MidiTonePlayers.h"
#include "Tones/ToneDispatcher.h"
#include "Tones/FormantPlayer.h"
#include "Sessions/FileSessionImplementation.h"
#include "Sessions/FileSessionViewData.h"
#include "Tones/ToneSources.h"
// --- end of device-change includes
#include "Ui/MainApp.h"
#include "Ui/MainView.h"
#include "Analysis/FrequencyConversion.h"
#include "Analysis/WaveViewModelInput.h"
#include "Audio/FileManager.h"
#include "Platform/FileUtils.h"
#include "Platform/LogFile.h"
#include "Sessions/FileSession.h"
#include "Sessions/MarkerDatabase.h"
#include "Sessions/SessionEngineServices.h"
#include "Text/Format.h"
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QLockFile>
#include <QSysInfo>
#include <QThread>
#include <algorithm>
#include <cerrno>
#include <signal.h>

namespace
{
const QString sessionTypeName = QStringLiteral("FileSession");
bool engineStarted = false;

// Whether the lock that could not be taken is held by a process that still
// runs on this machine. A lock file that cannot be read, or one of another
// machine, counts as held. A full disk makes QLockFile answer "held" for the
// lock of a dead process too: before it removes a stale lock it takes a
// second lock, which cannot be written either.
bool isRecordingLockHeldByRunningProcess(const QLockFile& lock)
{
    qint64 pid = 0;
    QString hostName;
    QString application;
    if (!lock.getLockInfo(&pid, &hostName, &application) || pid <= 0)
        return true;
    if (!hostName.isEmpty() && hostName != QSysInfo::machineHostName())
        return true;
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}
}

DuplicateNameException::DuplicateNameException(const QString& typeName, int32_t id)
    : NMException(typeName + QStringLiteral(" with the name '") + formatW(QStringLiteral("%d"), id) +
                  QStringLiteral("' already exists."))
{
}

NotFoundException::NotFoundException(const QString& typeName, int32_t id)
    : NMException(typeName + QStringLiteral(" with the name '") + formatW(QStringLiteral("%d"), id) +
                  QStringLiteral("' could not be found.")),
      name(formatW(QStringLiteral("%d"), id))
{
}

const char* const AppEngineImplementation::runningLockName = "{50F7BDDB-3547-4a15-9D7C-941E972B932B}";
const char* const AppEngineImplementation::tempFolderLockName = "{860D2974-2C16-45A4-B280-F61A4559FCBF}";

AppEngineImplementation::AppEngineImplementation(AppEngine* owner)
    : owner(owner),
      options(true),
      timer(1),
      fileConverterCache(&options),
      peakFileCache(&options),
      markerDatabase(std::make_unique<MarkerDatabase>()),
      paneLayout(this)
{
    sessionServices = std::make_unique<SessionServices>(*this);
    // Copy, cut and paste reach the sessions' own edits.
    clipboardEdits = &fileSessionClipboardEdits();
    ltasManager = std::make_unique<LTASManager>();
    ltasManagerControl = std::make_unique<LTASManagerJobControl>(*ltasManager);
    ltasJobControl = ltasManagerControl.get();
    // The marker dock hides the marker kinds the search history switches off.
    fileMarkerData.setKindFilter(&options.getSearchHistory());
    fileMarkerData.setKindFilterEnabled(true);
    CustomUIListener::installRegistry(&customUIListeners);
    Logger::logMessageString(QStringLiteral("AppEngine created"));
    // Audio devices: the recorders come from the input back ends, the file
    // plays through the output device under the file-playback mutex (the
    // playback state makes its fade controller the player's source).
    installRecorderMakers();
    filePlayer = std::make_unique<PortAudioPlayer>(deviceOptions, filePlaybackMutex, 0, false);
    installRecordingHooks();
    states.resize(3);
    for (int type = 0; type < 3; ++type)
        states[type] = AppEngineState::create(type, *this);
    lastStopClock.start();
    // Device changes: a rescan left pending runs inside the stop sequence;
    // the tone players, the MIDI input relay and the LTAS relay.
    deviceRescan = [this]() { rescanDevices(); };
    ensureDeviceObjects();
}

AppEngineImplementation::~AppEngineImplementation()
{
    // Device changes: no MIDI input reaches a dying engine, and the tone
    // outputs stop before what they play goes.
    // The engine's own shut-down first: it may still rescan and reopen the
    // MIDI devices, which the device teardown then takes along.
    shutdownEngine(false);
    shutdownDevices();
    // The LTAS worker reads the sessions' stores: it ends before they go,
    // whatever job control was installed, and closing the windows below
    // must not start it again.
    ltasManager->shutDown();
    releaseNamedLocks();
    Logger::logMessageString(QStringLiteral("AppEngine destroyed"));
    // States refer to the timer and the recorder: they go first.
    currentState = nullptr;
    states.clear();
    recorderToStop = nullptr;
    recorder.reset();
    // The sessions go before the database and the services they use; the
    // newest first, as a close would take them.
    activeSession = nullptr;
    copySource = nullptr;
    idTable.clear();
    creationOrder.clear();
    while (!sessions.empty()) {
        forgetToneSelection(*sessions.back());
        sessions.pop_back();
    }
    CustomUIListener::removeRegistry(&customUIListeners);
}

bool AppEngineImplementation::isEngineStarted()
{
    return engineStarted;
}

void AppEngineImplementation::setEngineStarted(bool started)
{
    engineStarted = started;
}

void AppEngineImplementation::startUp()
{
    deviceOptions.scanDevices(false);
    installDefaultRecordingDestinationCreator();
    setEngineStarted(true);
    applySettings();
    initializeEngine();
}

void AppEngineImplementation::applySettings()
{
    LogFile::instance()->setLevel(options.getLogLevel());
    FrequencyConverter::instance().drawAmbitus = options.drawAmbitus;
    applyTuning();
    fileConverterCache.refreshLimit();
    // The caches lie beside the recordings' temporary folder, not in it:
    // that folder is cleared at every start.
    fileConverterCache.setBaseFolder(deviceOptions.getRecordingTempBase());
    peakFileCache.setBaseFolder(deviceOptions.getRecordingTempBase());
    recreateRecorder();
    initializeAnalyzers();
}

QString AppEngineImplementation::lockFolder() const
{
    // Beside the recording temporary folder, which the second lock guards.
    const QString recordingFolder = withoutTrailingBackslash(deviceOptions.recordingTempFolder);
    if (!recordingFolder.isEmpty()) {
        const QString parent = getParentFolder(recordingFolder);
        if (!parent.isEmpty() && parent != QLatin1String("/"))
            return withTrailingBackslash(parent);
    }
    return getTempFolder();
}

void AppEngineImplementation::releaseNamedLocks()
{
    if (tempFolderLock) {
        tempFolderLock->unlock();
        tempFolderLock.reset();
    }
    if (runningLock) {
        runningLock->unlock();
        runningLock.reset();
    }
}

bool AppEngineImplementation::holdsRunningLock() const
{
    return runningLock && runningLock->isLocked();
}

bool AppEngineImplementation::holdsTempFolderLock() const
{
    return tempFolderLock && tempFolderLock->isLocked();
}

QString AppEngineImplementation::recoveredRecordingsFolder()
{
    const QString userData = getUserDataFolder();
    return userData.isEmpty() ? QString() : userData + QStringLiteral("Recovered Recordings/");
}

void AppEngineImplementation::initializeEngine()
{
    // No stream of ours is open yet: a PortAudio whose JACK server went
    // (and perhaps came back) since it started is started afresh, and the
    // lists with it.
    if (PortAudioSystem::jackHostLost())
        deviceOptions.scanDevices(true);
    else
        deviceOptions.initialisePortAudio(false);
    openMidiDevices();
    recreateInputVolumeControl();
    connectLtasRelay();
    if (!connectionTimer) {
        connectionTimer = std::make_unique<QTimer>();
        connectionTimer->setInterval(connectionCheckIntervalMs);
        QObject::connect(connectionTimer.get(), &QTimer::timeout, [this]() { checkAudioConnection(); });
    }
    connectionTimer->start();
    releaseNamedLocks();
    const QString folder = lockFolder();
    // A fresh profile has no such folder yet: without it neither lock could
    // be taken and the recordings' folder would never be cleared.
    if (!folder.isEmpty())
        QDir().mkpath(folder);
    if (!folder.isEmpty()) {
        runningLock = std::make_unique<QLockFile>(folder + QLatin1String(runningLockName) + QStringLiteral(".lock"));
        runningLock->setStaleLockTime(0);
        // A lock names the process, its program and the host: the user's
        // alone, as the log beside it is (QLockFile makes it 0644).
        const auto makePrivate = [](const QLockFile& lock, const QString& path) {
            if (lock.isLocked())
                QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        };
        runningLock->tryLock(0);
        makePrivate(*runningLock, folder + QLatin1String(runningLockName) + QStringLiteral(".lock"));
        tempFolderLock =
            std::make_unique<QLockFile>(folder + QLatin1String(tempFolderLockName) + QStringLiteral(".lock"));
        tempFolderLock->setStaleLockTime(0);
        // Only a second running instance, which holds this lock, keeps this
        // one from clearing the folder: it would delete the first one's
        // recordings. A lock that cannot be written (a full disk, a folder
        // without write access), or the lock of a dead instance that could
        // not be replaced, tells of no other instance, and a crashed take on
        // a full disk is the one that most needs recovering. The
        // removal checks that the folder is this user's own real folder, so
        // a link planted in its place is never followed.
        const bool locked = tempFolderLock->tryLock(0);
        makePrivate(*tempFolderLock, folder + QLatin1String(tempFolderLockName) + QStringLiteral(".lock"));
        const bool heldElsewhere = !locked && tempFolderLock->error() == QLockFile::LockFailedError &&
                                   isRecordingLockHeldByRunningProcess(*tempFolderLock);
        if (!locked && !heldElsewhere)
            Logger::printMessage(1, "Could not write the lock %s (error %i); recovering recordings all the same",
                                 folder + QLatin1String(tempFolderLockName) + QStringLiteral(".lock"),
                                 static_cast<int>(tempFolderLock->error()));
        if (!heldElsewhere) {
            // What a crashed instance recorded is kept before the folders go;
            // a take that could not be kept keeps its folder.
            unrecoveredRecordings.clear();
            recoveredRecordings = recoverRecordings(deviceOptions.getRecordingTempPath(), recoveredRecordingsFolder(),
                                                    &unrecoveredRecordings);
            QStringList keep;
            for (const UnrecoveredRecording& take : unrecoveredRecordings)
                keep << withTrailingBackslash(QFileInfo(take.path).absolutePath());
            deviceOptions.removeRecordingTempFolder(keep);
        }
    }
    notifyDeviceChangeListeners(true, 0);
    if (recorder)
        deviceOptions.updateSupportedInputFormats(*recorder);
    changeState(getState(AppEngineState::WaitingType));
    Logger::logMessageString(QStringLiteral("initialized AppEngine"));
}

void AppEngineImplementation::setCacheFolder(const QString& folder)
{
    // An empty folder keeps the indexes in memory rather than at the root.
    const QString base = folder.isEmpty() ? QString() : withTrailingBackslash(folder);
    fileConverterCache.setIndexPath(base.isEmpty() ? QString() : base + QStringLiteral("Cache.xml"));
    peakFileCache.setIndexPath(base.isEmpty() ? QString() : base + QStringLiteral("pfCache.xml"));
}

void AppEngineImplementation::initializeAnalyzers()
{
    // Every window sets its analysis up again for the current options, the
    // active one first.
    FileSessionOperations::InitializeAnalyzer initialize;
    applyToFileSessions(initialize);
    // Long-term averages computed with other settings are computed again.
    if (ltasManager)
        ltasManager->updateSettings(options.getDisplayType().getNormalizeSpectrum(), options.analyzerData);
    // A new spectral-peaks analysis replaces the current one (defined in
    // AppEngineAnalysis.cpp).
    createCurrentAnalysis();
}

void AppEngineImplementation::setGermanNoteNames(bool german)
{
    FrequencyConverter& converter = FrequencyConverter::instance();
    if (converter.notation == FrequencyConverter::PianoKeys)
        return;
    converter.setNotation(german ? FrequencyConverter::German : FrequencyConverter::English);
    converter.rebuildTables();
    CustomUIListener::notifyAll(customUIListeners);
}

void AppEngineImplementation::updateOptionsFromEngine()
{
    // The options dialog may change what playback reads.
    if (activeSession)
        activeSession->prepareForPlayback();
    options.logLevel = LogFile::instance()->getLevel();
    options.drawAmbitus = FrequencyConverter::instance().drawAmbitus;
}

void AppEngineImplementation::stopSequence()
{
    // The transport's own stop: busy guard, pending rescan and all.
    stopPlaybackAndRecording(false, true);
}

void AppEngineImplementation::prepareShutdown()
{
    if (shuttingDown)
        return;
    shuttingDown = true;
    busyCounter = 1;
    timer.stop();
    if (connectionTimer)
        connectionTimer->stop();
    setToneOutputListener(nullptr);
    releaseFormantSound();
    stopSequence();
    // The fade-out of what plays must end before the streams go.
    QThread::msleep(static_cast<unsigned long>(std::max(0, options.fadeInOutTimeMs2) + 500));
    // A stream of a dropped JACK client stays "active" for ever: the end
    // does not wait for it longer than for any other stop.
    QElapsedTimer fadeWait;
    fadeWait.start();
    while (filePlayer->isActive() && fadeWait.elapsed() < PortAudioSystem::streamEndLimitMs)
        QThread::msleep(50);
    if (ltasJobControl)
        ltasJobControl->stopThreadAndWait();
    FileSessionOperations::StopAllThreads stopThreads;
    applyToFileSessions(stopThreads);
}

void AppEngineImplementation::shutdownEngine(bool verbose)
{
    if (shutDown)
        return;
    if (!shuttingDown)
        prepareShutdown();
    if (verbose)
        Logger::logMessageString(QStringLiteral("AppEngine: begin shutdown"));
    inputMonitoringEnabled = false;
    // The input stream stops first, also on the quiet path: the level
    // meter keeps it running while nothing records, and JACK cannot take
    // the other streams' ports down while its callback still delivers.
    if (recorderToStop)
        recorderToStop->stop();
    if (verbose) {
        filePlayer->markStopping();
        filePlayer->abortStream();
    }
    filePlayer->setSource(nullptr);
    filePlayer = std::make_unique<NullFilePlayer>();
    formantPlayer.reset();
    busyCounter = 1;
    FileSessionOperations::CloseAllFiles closeFiles;
    applyToFileSessions(closeFiles);
    Logger::logMessageString(QStringLiteral("AppEngine: stopped recording and playback"));
    stopPlayingSelectedFrequencies(true);
    if (verbose)
        Logger::logMessageString(QStringLiteral("AppEngine: stopped tone generator"));
    if (toneOutputA)
        toneOutputA->abortStream();
    if (toneOutputB)
        toneOutputB->abortStream();
    if (verbose)
        Logger::logMessageString(QStringLiteral("AppEngine: stopped tone generator player"));
    setMidiOutDevice(nullptr);
    closeMidiInput();
    releaseSharedMidiIn();
    releaseSharedMidiOut();
    if (verbose) {
        Logger::logMessageString(QStringLiteral("AppEngine: stopped midi"));
        Logger::logMessageString(QStringLiteral("AppEngine: finished shutdown"));
    }
    shutDown = true;
}

void AppEngineImplementation::clearPendingUpdates()
{
    shuttingDown = false;
    busyCounter = 0;
}

SliderData& AppEngineImplementation::getCurrentSliderData()
{
    return activeSession ? activeSession->getSliderData() : sliderData;
}

AppEngineState* AppEngineImplementation::getState(int type) const
{
    if (type < 0 || type >= static_cast<int>(states.size()))
        return nullptr;
    return states[type].get();
}

AppEngineStates::Recording* AppEngineImplementation::getRecordingState() const
{
    return dynamic_cast<AppEngineStates::Recording*>(getState(AppEngineState::RecordingType));
}

AppEngineStates::PlaybackFile* AppEngineImplementation::getPlaybackState() const
{
    return dynamic_cast<AppEngineStates::PlaybackFile*>(getState(AppEngineState::PlaybackFileType));
}

bool AppEngineImplementation::changeState(AppEngineState* state)
{
    if (!state || stateChangeGuard)
        return false;
    if (state == currentState)
        return true;
    stateChangeGuard = true;
    AppEngineState* previous = currentState;
    if (previous)
        previous->leave();
    // The target is current while it enters: what it calls back (a rewind,
    // a view request) is answered by the state being entered.
    currentState = state;
    const bool entered = state->enter();
    if (!entered) {
        currentState = previous;
        if (previous)
            previous->enter();
    }
    stateChangeGuard = false;
    return entered;
}

void AppEngineImplementation::restartTimer()
{
    if (currentState)
        currentState->restartTimer();
}

void AppEngineImplementation::updateViewsIfIdle()
{
    // Every window commits what changed, the active one first; a busy engine
    // (an edit or a shut-down under way) leaves the views alone.
    for (FileSession* session : getSessionsInActivationOrder()) {
        if (busyCounter != 0)
            return;
        updateSessionViews(*session, false);
    }
}

void AppEngineImplementation::updateSessionViews(FileSession& session, bool force)
{
    if (FileSessionViewData* view = session.getViewData())
        view->updateViews(force);
}

// ---------------------------------------------------------------- sessions

namespace
{
// Clears a flag on every way out, exceptions included.
class FlagGuard
{
public:
    explicit FlagGuard(bool& flag) : flag(flag) { flag = true; }
    ~FlagGuard() { flag = false; }
    FlagGuard(const FlagGuard&) = delete;
    FlagGuard& operator=(const FlagGuard&) = delete;

private:
    bool& flag;
};

int32_t channelsOfChannelFormat(int32_t channelFormat)
{
    return (channelFormat == 1 || channelFormat > 3) ? 2 : 1;
}
}

class AppEngineImplementation::SessionServices : public SessionEngineServices
{
public:
    explicit SessionServices(AppEngineImplementation& engine) : engine(engine) {}
    virtual ~SessionServices() = default;

    Options::QuillonOptions& getOptions() override { return engine.options; }
    DeviceOptionsManager& getDeviceOptionsManager() override { return engine.deviceOptions; }
    SliderData& getDefaultSliderData() override { return engine.sliderData; }
    LinLogConverter& getLinLogConverter() override { return engine.linLogConverter; }
    MarkerDatabase* getMarkerDatabase() override
    {
        return engine.markerDatabase->isOpen() ? engine.markerDatabase.get() : nullptr;
    }
    FileConverterCache* getFileConverterCache() override { return &engine.fileConverterCache; }
    PeakFileCache* getPeakFileCache() override { return &engine.peakFileCache; }
    FileSessionManager::MainAppWindow* getMainAppWindow() override
    {
        return FileSessionManager::MainAppWindow::getRegistered();
    }
    MainApp* getMainApp() override { return engine.getMainApp(); }
    // The application callback interface has no such question, so nobody is
    // asked: the open is abandoned rather than either copy of the markers
    // being dropped silently.
    bool resolveMarkerConflict(MarkerConflictRequest&) override { return false; }
    // A save or an edit stops the transport as the user's stop does: with
    // resumeMonitoring the level meter listens again at the end.
    void stopPlaybackAndRecording(bool resumeMonitoring, bool leaveState) override
    {
        if (engine.transportTestHook)
            engine.transportTestHook->stopPlaybackAndRecording();
        else
            engine.stopPlaybackAndRecording(resumeMonitoring, leaveState);
    }
    void stopPlayingSelectedFrequencies() override { engine.stopPlayingSelectedFrequencies(false); }
    void notifyFileMarkersChanged(FileMarkerListener* sender) override { engine.notifyFileMarkersChanged(sender); }
    void remapLTASJobKeys(const MarkerIdMap& idMap, int64_t oldFileId, int64_t newFileId) override
    {
        if (engine.ltasJobControl)
            engine.ltasJobControl->remapJobKeys(idMap, oldFileId, newFileId);
    }
    // The windows follow their selections on the engine's one LTAS worker.
    LTASManager* getLTASManager() override { return engine.ltasManager.get(); }
    ToneDispatcher* getToneDispatcher() override { return &engine.getToneDispatcher(); }
    const Options::ToneGeneratorOptions* getToneGeneratorOptions() override { return &engine.getToneGeneratorOptions(); }
    AnalysisOwner* getAnalysisOwner() override { return &engine.getAnalysisOwner(); }
    // The view and transport requests of the session edits: the engine
    // acts on its active window, so only for the session behind it.
    void setSelection(FileSessionImplementation& session, const FrameRange& range) override
    {
        if (isActive(session))
            engine.setSelection(range, 0, 0, true);
    }
    void clearSelection(FileSessionImplementation& session) override
    {
        if (isActive(session))
            engine.clearSelection(true);
    }
    void setTimeCursor(FileSessionImplementation& session, int32_t frame) override
    {
        if (isActive(session))
            engine.setTimeCursor(frame, false, false);
    }
    void animateViewToRange(FileSessionImplementation& session, int32_t start, int32_t length,
                            int32_t cursor) override
    {
        if (isActive(session))
            engine.animateViewToRange(start, length, cursor, false);
    }
    void updateViewsIfIdle() override { engine.updateViewsIfIdle(); }
    void playSelection(FileSessionImplementation& session) override
    {
        if (isActive(session))
            engine.startPlayback(0);
    }
    bool isActive(const FileSessionImplementation& session) const
    {
        return engine.activeSession && engine.activeSession->getImplementation() == &session;
    }
    // --- The transport around a change of the filtered-playback stage.
    int getTransportState() override
    {
        AppEngineState* state = engine.getCurrentState();
        return state ? state->getType() : AppEngineState::WaitingType;
    }
    void returnToTransportState(int state) override
    {
        if (state == AppEngineState::RecordingType)
            engine.startRecording();
        else if (state == AppEngineState::PlaybackFileType)
            engine.startPlayback(0);
    }
    // --- end of filtered-playback transport

private:
    AppEngineImplementation& engine;
};

SessionEngineServices& AppEngineImplementation::getSessionServices()
{
    return *sessionServices;
}

void AppEngineImplementation::stopTransport()
{
    if (transportTestHook)
        transportTestHook->stopPlaybackAndRecording();
    else
        stopSequence();
}

void AppEngineImplementation::stopEverything()
{
    stopTransport();
    stopPlayingSelectedFrequencies(true);
}

std::vector<FileSession*> AppEngineImplementation::getSessionsInActivationOrder() const
{
    std::vector<FileSession*> out;
    out.reserve(sessions.size());
    for (const auto& session : sessions)
        out.push_back(session.get());
    return out;
}

bool AppEngineImplementation::isRegistered(const FileSession* session) const
{
    return session && std::any_of(sessions.begin(), sessions.end(),
                                  [=](const std::unique_ptr<FileSession>& s) { return s.get() == session; });
}

std::vector<FileSession*> AppEngineImplementation::dispatchOrder() const
{
    std::vector<FileSession*> order;
    order.reserve(sessions.size());
    if (activeSession)
        order.push_back(activeSession);
    for (const auto& session : sessions) {
        if (session.get() != activeSession)
            order.push_back(session.get());
    }
    return order;
}

void AppEngineImplementation::applyToFileSessions(FileSessionOperation& operation)
{
    // An operation may close sessions: each is checked before it is visited.
    for (FileSession* session : dispatchOrder()) {
        if (isRegistered(session))
            operation.apply(*session);
    }
}

bool AppEngineImplementation::queryFileSessions(FileSessionQueryOperation& query)
{
    for (FileSession* session : dispatchOrder()) {
        if (isRegistered(session) && query.apply(*session))
            return true;
    }
    return false;
}

int32_t AppEngineImplementation::getFileSessionCount() const
{
    return static_cast<int32_t>(sessions.size());
}

FileSession* AppEngineImplementation::findFileSession(int32_t id) const
{
    auto it = std::lower_bound(idTable.begin(), idTable.end(), id,
                               [](const std::pair<int32_t, FileSession*>& entry, int32_t key) { return entry.first < key; });
    return (it != idTable.end() && it->first == id) ? it->second : nullptr;
}

FileSession* AppEngineImplementation::getFileSession(int32_t position) const
{
    if (position < 0 || position >= static_cast<int32_t>(creationOrder.size()))
        return nullptr;
    return creationOrder[static_cast<size_t>(position)];
}

bool AppEngineImplementation::hasActiveFileSession() const
{
    return !sessions.empty() && activeSession;
}

FileSession* AppEngineImplementation::getActiveFileSession() const
{
    return activeSession;
}

FileSession* AppEngineImplementation::findFileSessionByFileId(const std::vector<FileSession*>& list, int64_t fileId)
{
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        if (*it && (*it)->getDatabaseFileId() == fileId)
            return *it;
    }
    return nullptr;
}

FileSession* AppEngineImplementation::createFileSession(bool show, FileSession* source)
{
    LUMO_ASSERT_GUI_THREAD();
    stopEverything();
    auto session = std::make_unique<FileSession>(*sessionServices, source);
    const int32_t id = session->getId();
    auto at = std::lower_bound(idTable.begin(), idTable.end(), id,
                               [](const std::pair<int32_t, FileSession*>& entry, int32_t key) { return entry.first < key; });
    if (at != idTable.end() && at->first == id)
        throw DuplicateNameException(sessionTypeName, id);
    FileSession* created = session.get();
    idTable.insert(at, {id, created});
    creationOrder.push_back(created);
    sessions.push_back(std::move(session));
    if (show) {
        setActiveFileSession(created, false);
        created->initNewFile();
        // Provisional sizes until its window is laid out.
        created->setViewSize(1, 1, 1, 1, 1, 1);
    }
    return created;
}

bool AppEngineImplementation::setActiveFileSession(FileSession* session, bool notifyView)
{
    if (session == activeSession)
        return false;
    FlagGuard guard(activatingSession);
    if (activeSession)
        activeSession->deactivate();
    activeSession = session;
    if (!session)
        return true;
    auto it = std::find_if(sessions.begin(), sessions.end(),
                           [=](const std::unique_ptr<FileSession>& s) { return s.get() == session; });
    if (it != sessions.end())
        std::rotate(it, it + 1, sessions.end());
    session->activate();
    if (session->getFileMarkerData().size() > 0)
        notifyFileMarkersChanged(nullptr);
    if (notifyView)
        session->notifyMainViewActivated();
    return true;
}

bool AppEngineImplementation::activateFileSession(int32_t id)
{
    for (auto it = sessions.rbegin(); it != sessions.rend(); ++it) {
        if ((*it)->getId() == id)
            return setActiveFileSession(it->get(), true);
    }
    return false;
}

bool AppEngineImplementation::activateFileSessionByFileId(int64_t fileId)
{
    FileSession* session = findFileSessionByFileId(getSessionsInActivationOrder(), fileId);
    return session ? setActiveFileSession(session, true) : false;
}

FileSession* AppEngineImplementation::getRecordingFileSession()
{
    const int32_t wantedRate = deviceOptions.inputSamplingRate2;
    const int32_t wantedChannels = channelsOfChannelFormat(deviceOptions.inputChannelFormat3);
    const int32_t wantedCode = deviceOptions.inputBitDepthType;
    FileSession* taken = nullptr;
    for (auto it = sessions.rbegin(); it != sessions.rend() && !taken; ++it) {
        RecordingDestination* store = (*it)->getFileManager();
        if (!store || store->needsSaveAs())
            continue;
        int32_t rate = 0;
        int32_t channels = 0;
        int32_t code = 0;
        if (!store->getFileFormatCode(&rate, &channels, &code) ||
            (rate == wantedRate && channels == wantedChannels && code == wantedCode))
            taken = it->get();
    }
    bool activated = false;
    if (taken) {
        const std::vector<FileSession*> handles = taken->getHandles();
        if (!handles.empty() && handles.front()) {
            setActiveFileSession(handles.front(), true);
            activated = true;
        }
    }
    if (!activated) {
        // The application's new document brings its document view along;
        // without an application window to make one, a bare session still
        // takes the recording.
        const size_t before = sessions.size();
        if (mainApp)
            mainApp->newDocument();
        if (sessions.size() == before)
            createFileSession(true, nullptr);
    }
    FileSessionOperations::CommitChangesAndUpdateViews commit;
    applyToFileSessions(commit);
    return activeSession;
}

bool AppEngineImplementation::confirmCloseFileSessions(bool includeActive)
{
    const std::vector<FileSession*> order = getSessionsInActivationOrder();
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        FileSession* session = *it;
        if (!includeActive && session == activeSession)
            continue;
        MainView* view = session->getMainView();
        if (view && view->saveModifiedOrAbortClosing())
            return false;
    }
    return true;
}

void AppEngineImplementation::forgetToneSelection(FileSession& session)
{
    // The selection belongs to the file, which the last of its windows takes
    // along: the dispatcher must not play from it afterwards.
    if (toneDispatcher && session.getHandleCount() <= 1)
        toneDispatcher->forgetOwner(&session.getImplementation()->getToneSelection());
}

void AppEngineImplementation::closeFileSession(FileSession* session)
{
    LUMO_ASSERT_GUI_THREAD();
    if (!session)
        return;
    stopEverything();
    // The LTAS thread may be reading this session's store: it must have
    // stopped before the store goes, and it picks up the remaining jobs
    // again afterwards.
    if (ltasJobControl) {
        ltasJobControl->stopThreadAndWait();
        ltasJobControl->markFileJobsDeleted(session->getDatabaseFileId());
    }
    auto restartLTAS = [this] {
        if (ltasJobControl && ltasJobControl->hasPendingJobs())
            ltasJobControl->restartThread();
    };
    if (copySource == session)
        copySource = nullptr;
    const int32_t id = session->getId();
    auto entry = std::find_if(idTable.begin(), idTable.end(),
                              [=](const std::pair<int32_t, FileSession*>& e) { return e.second == session; });
    if (entry == idTable.end()) {
        restartLTAS();
        throw NotFoundException(sessionTypeName, id);
    }
    idTable.erase(entry);
    creationOrder.erase(std::remove(creationOrder.begin(), creationOrder.end(), session), creationOrder.end());
    const bool wasActive = session == activeSession;
    auto owned = std::find_if(sessions.begin(), sessions.end(),
                              [=](const std::unique_ptr<FileSession>& s) { return s.get() == session; });
    std::unique_ptr<FileSession> closing;
    if (owned != sessions.end()) {
        closing = std::move(*owned);
        sessions.erase(owned);
    }
    // Out of every list before it goes: what its destructor sets off must
    // not reach it through the registry.
    if (wasActive)
        activeSession = nullptr;
    forgetToneSelection(*session);
    closing.reset();
    restartLTAS();

    paneLayout.removeClosedWindows();
    if (activeSession) {
        paneLayout.activatePane(activeSession->getId());
    } else if (!sessions.empty()) {
        FileSession* newest = sessions.back().get();
        setActiveFileSession(newest, false);
        paneLayout.activatePane(newest->getId());
    }
    paneLayout.invalidateGeometry();
    paneLayout.layout();
    notifyFileMarkersChanged(nullptr);
}

bool AppEngineImplementation::isFileOpen(int64_t fileId) const
{
    return std::any_of(sessions.begin(), sessions.end(), [=](const std::unique_ptr<FileSession>& s) {
        return s->getDatabaseFileId() == fileId;
    });
}

bool AppEngineImplementation::canReuseActiveView() const
{
    if (!activeSession || !activeSession->isUnchanged() || !activeSession->getMainView())
        return false;
    RecordingDestination* store = activeSession->getFileManager();
    return !store || store->getNumFrames() == 0;
}

bool AppEngineImplementation::checkCopySource(FrameRange* range, uint64_t* tag)
{
    if (!copySource || !clipboardEdits)
        return false;
    if (!isRegistered(copySource)) {
        copySource = nullptr;
        return false;
    }
    FrameRange bufferRange;
    uint64_t bufferTag = 0;
    if (!clipboardEdits->getCopyBuffer(*copySource, bufferRange, bufferTag))
        return false;
    if (!(bufferRange.start < bufferRange.end) || bufferTag == 0)
        return false;
    if (range)
        *range = bufferRange;
    if (tag)
        *tag = bufferTag;
    return true;
}

void AppEngineImplementation::copyOrCut(bool cut)
{
    if (!clipboardEdits || !hasActiveFileSession())
        return;
    const WaveViewModelInput* wave = activeSession->getWaveViewModelInput();
    if (!wave || !(wave->getSelection().start < wave->getSelection().end))
        return;
    for (FileSession* session : dispatchOrder())
        clipboardEdits->resetCopyBuffer(*session);
    copySource = activeSession;
    clipboardEdits->copySelection(*copySource);
    if (cut)
        clipboardEdits->cutSelection(*copySource);
}

void AppEngineImplementation::copySelection()
{
    copyOrCut(false);
}

void AppEngineImplementation::cutSelection()
{
    copyOrCut(true);
}

void AppEngineImplementation::paste()
{
    if (!clipboardEdits || !hasActiveFileSession())
        return;
    uint64_t clipboardTag = 0;
    const bool clipboardAudio = clipboardEdits->hasClipboardAudio(clipboardTag);
    uint64_t bufferTag = 0;
    const bool ownCopy = checkCopySource(nullptr, &bufferTag);
    if (clipboardAudio && (!ownCopy || clipboardTag != bufferTag)) {
        if (clipboardEdits->pasteFromClipboard(*activeSession))
            copySource = activeSession;
        return;
    }
    if (!ownCopy)
        return;
    if (copySource == activeSession) {
        clipboardEdits->paste(*activeSession);
    } else if (clipboardEdits->importCopyBuffer(*activeSession, *copySource)) {
        clipboardEdits->paste(*activeSession);
        clipboardEdits->prepareForPlayback(*activeSession);
    }
}

bool AppEngineImplementation::canPaste()
{
    if (!clipboardEdits)
        return false;
    uint64_t tag = 0;
    return clipboardEdits->hasClipboardAudio(tag) || checkCopySource(nullptr, nullptr);
}

void AppEngineImplementation::deselectAllTones()
{
    FileSessionOperations::DeselectAllTones deselect;
    applyToFileSessions(deselect);
    stopPlayingSelectedFrequencies(false);
    if (toneDispatcher)
        toneDispatcher->clearActiveSelection();
}

bool AppEngineImplementation::openMarkerDatabase(const QByteArray& path)
{
    return markerDatabase->open(QString::fromUtf8(path));
}

void AppEngineImplementation::notifyFileMarkersChanged(FileMarkerListener* sender)
{
    if (!inputMonitoringEnabled || shuttingDown)
        return;
    for (FileSession* session : dispatchOrder())
        session->getFileMarkerData().applyKindVisibility();
    fileMarkerListeners.forEach([=](FileMarkerListener* listener) {
        if (listener != sender)
            listener->onMarkersChanged();
    });
}

void AppEngineImplementation::recreateRecorder()
{
    if (recorderToStop)
        recorderToStop->stop();
    recorderToStop = nullptr;
    // Device changes: the tone outputs stop handing buffers to the old one.
    setToneOutputListener(nullptr);
    recorder.reset();
    recorder = RecorderFactory::create(deviceOptions, options);
    recorderToStop = recorder.get();
    // Device changes: a tone-generator recorder listens to the tone outputs.
    setToneOutputListener(dynamic_cast<PlayerListener*>(recorder.get()));
}

void AppEngineImplementation::notifyAppEngineListeners()
{
    appEngineListeners.forEach([](AppEngineListener* listener) { listener->onAppEngineNotification(); });
}

void AppEngineImplementation::notifyDeviceChangeListeners(bool initial, int reason)
{
    deviceChangeListeners.forEach([=](DeviceChangeListener* listener) { listener->onDeviceChange(initial, reason); });
}

void AppEngineImplementation::notifyInputLevelListeners()
{
    const float mean = levelReading.count < 1 ? 0.0f : static_cast<float>(levelReading.sum / levelReading.count);
    const float peak = levelReading.peak;
    inputLevelListeners.forEach([=](InputLevelListener* listener) { listener->onInputLevel(mean, peak); });
}
