#pragma once
#include "Analysis/LinLogConverter.h"
#include "Audio/FileConverterCache.h"
#include "Devices/AudioFormat.h"
#include "Devices/DeviceOptionsManager.h"
#include "Engine/AppEngineState.h"
#include "Engine/AudioDevices.h"
#include "Engine/EngineListeners.h"
#include "Engine/ListenerList.h"
#include "Engine/MainAppWindow.h"
#include "Engine/Timer.h"
#include "Options/ImageExportOptions.h"
#include "Options/QuillonOptions.h"
#include "Sessions/FileSessionManagerBase.h"
#include "Settings/PaneStackLayout.h"
#include "Tones/SliderData.h"
#include "Tones/ToneGenerator.h"
#include "Util/Exceptions.h"
#include <QElapsedTimer>
#include <QMutex>
#include <QString>
#include <memory>
#include <vector>

class AppEngine;
class MainApp;
class QLockFile;

// A session id given twice: "FileSession with the name '<id>' already exists."
class DuplicateNameException : public NMException
{
public:
    DuplicateNameException(const QString& typeName, int32_t id);
};

// An unknown session id: "FileSession with the name '<id>' could not be found."
class NotFoundException : public NMException
{
public:
    NotFoundException(const QString& typeName, int32_t id);
    const QString& getName() const { return name; }

private:
    QString name;
};

// The one engine of the running program, reached through its AppEngine
// handle. GUI thread only.
class AppEngineImplementation : public FileSessionManagerBase
{
public:
    // The two cross-process names: held while an engine runs, and the one
    // whose holder alone clears the recording temporary folder at start.
    static const char* const runningLockName;
    static const char* const tempFolderLockName;

    explicit AppEngineImplementation(AppEngine* owner);
    ~AppEngineImplementation() override;
    AppEngineImplementation(const AppEngineImplementation&) = delete;
    AppEngineImplementation& operator=(const AppEngineImplementation&) = delete;

    // Lifetime.
    void startUp();
    void applySettings();
    void initializeEngine();
    void setCacheFolder(const QString& folder);
    void initializeAnalyzers();
    void setGermanNoteNames(bool german);
    void updateOptionsFromEngine();
    void prepareShutdown();
    void shutdownEngine(bool verbose);
    void clearPendingUpdates();

    // Set once an engine has started in this process.
    static bool isEngineStarted();
    static void setEngineStarted(bool started);

    AppEngine* getOwner() const { return owner; }
    void setMainApp(MainApp* app) { mainApp = app; }
    MainApp* getMainApp() const { return mainApp; }

    // Owned records.
    Options::QuillonOptions& getOptions() { return options; }
    SliderData& getDefaultSliderData() { return sliderData; }
    SliderData& getCurrentSliderData();
    LinLogConverter& getLinLogConverter() { return linLogConverter; }
    Options::ImageExportOptions& getImageExportOptions() { return imageExportOptions; }
    Options::ToneGeneratorOptions& getToneGeneratorOptions() { return toneGeneratorOptions; }
    CustomUIListener::Registry& getCustomUIListeners() { return customUIListeners; }
    DeviceOptionsManager& getDeviceOptionsManager() { return deviceOptions; }
    FileConverterCache& getFileConverterCache() { return fileConverterCache; }
    PeakFileCache& getPeakFileCache() { return peakFileCache; }
    PaneStackLayout& getPaneLayout() { return paneLayout; }
    SampleFormatInfo& getRecordingFormat() { return recordingFormat; }
    Timer& getTimer() { return timer; }
    RecorderBase* getRecorder() const { return recorder.get(); }
    PlayerBase& getFilePlayer() { return *filePlayer; }
    void setContextMenuFrequency(float hz) { contextMenuFrequency = hz; }
    float getContextMenuFrequency() const { return contextMenuFrequency; }

    // States.
    AppEngineState* getCurrentState() const { return currentState; }
    AppEngineState* getState(int type) const;
    // Leaves the current state and enters the new one; when entering fails
    // the previous state is entered again. False when the change failed or
    // a change is already running.
    bool changeState(AppEngineState* state);
    void restartTimer();
    void updateViewsIfIdle();

    // FileSessionManagerBase.
    int32_t getFileSessionCount() const override;
    FileSession* findFileSession(int32_t id) const override;
    FileSession* getFileSession(int32_t position) const override;
    bool hasActiveFileSession() const override;
    FileSession* getActiveFileSession() const override;

    // Recorder and listeners.
    void recreateRecorder();
    void addAppEngineListener(AppEngineListener* listener) { appEngineListeners.add(listener); }
    void removeAppEngineListener(AppEngineListener* listener) { appEngineListeners.remove(listener); }
    void addDeviceChangeListener(DeviceChangeListener* listener) { deviceChangeListeners.add(listener); }
    void removeDeviceChangeListener(DeviceChangeListener* listener) { deviceChangeListeners.remove(listener); }
    void addFileMarkerListener(FileMarkerListener* listener) { fileMarkerListeners.add(listener); }
    void removeFileMarkerListener(FileMarkerListener* listener) { fileMarkerListeners.remove(listener); }
    void addLevelMeterListener(InputLevelListener* listener) { inputLevelListeners.add(listener); }
    void removeLevelMeterListener(InputLevelListener* listener) { inputLevelListeners.remove(listener); }
    void notifyAppEngineListeners();
    void notifyDeviceChangeListeners(bool initial, int reason);
    void notifyInputLevelListeners();
    bool hasInputLevelListeners() const { return !inputLevelListeners.empty(); }
    const ListenerList<AppEngineListener>& getAppEngineListeners() const { return appEngineListeners; }
    const ListenerList<DeviceChangeListener>& getDeviceChangeListeners() const { return deviceChangeListeners; }
    const ListenerList<FileMarkerListener>& getFileMarkerListeners() const { return fileMarkerListeners; }
    const ListenerList<InputLevelListener>& getInputLevelListeners() const { return inputLevelListeners; }

    // What the level meter has gathered since it was last read out.
    struct LevelReading
    {
        double sum = 0.0;
        int32_t count = 0;
        float peak = 0.0f;
    };
    LevelReading& getLevelReading() { return levelReading; }

    // Flags and counters.
    bool isInputMonitoringEnabled() const { return inputMonitoringEnabled; }
    bool isShuttingDown() const { return shuttingDown; }
    bool isShutDown() const { return shutDown; }
    int32_t getBusyCounter() const { return busyCounter; }
    // True while this engine holds the named lock (see above).
    bool holdsRunningLock() const;
    bool holdsTempFolderLock() const;

private:
    void releaseNamedLocks();
    QString lockFolder() const;
    void stopSequence();

    AppEngine* owner;
    MainApp* mainApp = nullptr;
    bool inputMonitoringEnabled = false;
    bool shuttingDown = false;
    bool shutDown = false;
    std::unique_ptr<QLockFile> runningLock;
    std::unique_ptr<QLockFile> tempFolderLock;
    Options::QuillonOptions options;
    SliderData sliderData;
    LinLogConverter linLogConverter;
    SampleFormatInfo recordingFormat;
    DeviceOptionsManager deviceOptions;
    bool deviceRescanPending = false;
    QMutex toneMutex;
    QMutex secondToneMutex;
    QMutex filePlaybackMutex;
    QMutex signalGeneratorMutex;
    std::unique_ptr<PlayerBase> filePlayer;
    Timer timer;
    QElapsedTimer transportClock;
    std::unique_ptr<RecorderBase> recorder;
    RecorderBase* recorderToStop = nullptr;
    FileConverterCache fileConverterCache;
    PeakFileCache peakFileCache;
    CustomUIListener::Registry customUIListeners;
    Options::ImageExportOptions imageExportOptions;
    Options::ToneGeneratorOptions toneGeneratorOptions;
    ListenerList<AppEngineListener> appEngineListeners;
    ListenerList<DeviceChangeListener> deviceChangeListeners;
    ListenerList<InputLevelListener> inputLevelListeners;
    std::vector<std::unique_ptr<AppEngineState>> states;
    AppEngineState* currentState = nullptr;
    bool stateChangeGuard = false;
    int32_t busyCounter = 0;
    bool activatingSession = false;
    bool changingCurrentMarker = false;
    QElapsedTimer lastStopClock;
    bool updatesSuspended = false;
    int32_t pendingUpdateLevel = 0;
    LevelReading levelReading;
    int32_t zoomAnchorFrame = -1;
    float contextMenuFrequency = 0.0f;
    std::vector<FileSession*> sessions;   // activation order
    FileSession* activeSession = nullptr;
    ListenerList<FileMarkerListener> fileMarkerListeners;
    PaneStackLayout paneLayout;
};
