#include "Engine/AppEngineImplementation.h"
#include "Analysis/FrequencyConversion.h"
#include "Audio/FileManager.h"
#include "Platform/FileUtils.h"
#include "Platform/LogFile.h"
#include "Text/Format.h"
#include <QLockFile>
#include <QThread>

namespace
{
const QString sessionTypeName = QStringLiteral("FileSession");
bool engineStarted = false;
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
      paneLayout(this)
{
    CustomUIListener::installRegistry(&customUIListeners);
    Logger::logMessageString(QStringLiteral("AppEngine created"));
    filePlayer = std::make_unique<NullFilePlayer>();
    states.resize(3);
    for (int type = 0; type < 3; ++type)
        states[type] = AppEngineState::create(type, *this);
    lastStopClock.start();
}

AppEngineImplementation::~AppEngineImplementation()
{
    shutdownEngine(false);
    releaseNamedLocks();
    Logger::logMessageString(QStringLiteral("AppEngine destroyed"));
    // States refer to the timer and the recorder: they go first.
    currentState = nullptr;
    states.clear();
    recorderToStop = nullptr;
    recorder.reset();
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
    installDefaultRecordingDestinationCreator();
    setEngineStarted(true);
    applySettings();
    initializeEngine();
}

void AppEngineImplementation::applySettings()
{
    LogFile::instance()->setLevel(options.getLogLevel());
    FrequencyConverter::instance().drawAmbitus = options.drawAmbitus;
    fileConverterCache.refreshLimit();
    fileConverterCache.setBaseFolder(deviceOptions.recordingTempFolder);
    peakFileCache.setBaseFolder(deviceOptions.recordingTempFolder);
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

void AppEngineImplementation::initializeEngine()
{
    releaseNamedLocks();
    const QString folder = lockFolder();
    if (!folder.isEmpty()) {
        runningLock = std::make_unique<QLockFile>(folder + QLatin1String(runningLockName) + QStringLiteral(".lock"));
        runningLock->setStaleLockTime(0);
        runningLock->tryLock(0);
        tempFolderLock =
            std::make_unique<QLockFile>(folder + QLatin1String(tempFolderLockName) + QStringLiteral(".lock"));
        tempFolderLock->setStaleLockTime(0);
        // Only the instance that holds this lock may clear the folder: a
        // second running instance would delete the first one's recordings.
        if (tempFolderLock->tryLock(0)) {
            const QString recordingFolder = withoutTrailingBackslash(deviceOptions.recordingTempFolder);
            if (!recordingFolder.isEmpty())
                removeFolderRecursively(recordingFolder);
        }
    }
    notifyDeviceChangeListeners(true, 0);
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
    // The sessions' analysers, the LTAS settings and the analysis adapter
    // join the sessions and the analysis set-up.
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
    options.logLevel = LogFile::instance()->getLevel();
    options.drawAmbitus = FrequencyConverter::instance().drawAmbitus;
}

void AppEngineImplementation::stopSequence()
{
    filePlayer->markStopping();
    if (currentState)
        currentState->stopPlayback();
    if (recorderToStop)
        recorderToStop->stop();
    changeState(getState(AppEngineState::WaitingType));
}

void AppEngineImplementation::prepareShutdown()
{
    if (shuttingDown)
        return;
    shuttingDown = true;
    busyCounter = 1;
    timer.stop();
    stopSequence();
    // The fade-out of what plays must end before the streams go.
    QThread::msleep(static_cast<unsigned long>(std::max(0, options.fadeInOutTimeMs2) + 500));
    while (filePlayer->isActive())
        QThread::msleep(100);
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
    if (verbose) {
        filePlayer->markStopping();
        filePlayer->abortStream();
        if (recorderToStop)
            recorderToStop->stop();
    }
    filePlayer->setSource(nullptr);
    filePlayer = std::make_unique<NullFilePlayer>();
    busyCounter = 1;
    Logger::logMessageString(QStringLiteral("AppEngine: stopped recording and playback"));
    if (verbose)
        Logger::logMessageString(QStringLiteral("AppEngine: stopped tone generator"));
    if (verbose)
        Logger::logMessageString(QStringLiteral("AppEngine: stopped tone generator player"));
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
    return sliderData;
}

AppEngineState* AppEngineImplementation::getState(int type) const
{
    if (type < 0 || type >= static_cast<int>(states.size()))
        return nullptr;
    return states[type].get();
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
    bool entered = state->enter();
    if (entered) {
        currentState = state;
    } else if (previous) {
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
    // The view update comes with the sessions' views.
}

int32_t AppEngineImplementation::getFileSessionCount() const
{
    return static_cast<int32_t>(sessions.size());
}

FileSession* AppEngineImplementation::findFileSession(int32_t) const
{
    return nullptr;
}

FileSession* AppEngineImplementation::getFileSession(int32_t position) const
{
    if (position < 0 || position >= static_cast<int32_t>(sessions.size()))
        return nullptr;
    return sessions[position];
}

bool AppEngineImplementation::hasActiveFileSession() const
{
    return !sessions.empty() && activeSession;
}

FileSession* AppEngineImplementation::getActiveFileSession() const
{
    return activeSession;
}

void AppEngineImplementation::recreateRecorder()
{
    if (recorderToStop)
        recorderToStop->stop();
    recorderToStop = nullptr;
    recorder.reset();
    recorder = RecorderFactory::create(deviceOptions, options);
    recorderToStop = recorder.get();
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
