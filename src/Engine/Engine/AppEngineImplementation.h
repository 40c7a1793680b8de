#pragma once
#include "Engine/Animation.h"  // view requests
#include "Analysis/AnalysisView.h"  // analysis dock
#include "Analysis/LinLogConverter.h"
#include "Audio/FileConverterCache.h"
#include "Audio/AudioFormat.h"
#include "Audio/RecordingRecovery.h"
#include "Devices/DeviceOptionsManager.h"
#include "Devices/LevelMeter.h"
#include "Engine/AppEngineState.h"
#include "Devices/AudioDevices.h"
#include "Engine/EngineListeners.h"
#include "Util/ListenerList.h"
#include "Ui/MainAppWindow.h"
#include "Platform/Timer.h"
#include "Options/DataExportOptions.h"
#include "Options/IPAChartData.h"
#include "Options/ImageExportOptions.h"
#include "Options/QuillonOptions.h"
#include "Markers/FileMarker.h"
#include "Sessions/FileSessionManagerBase.h"
#include "Sessions/FileSessionOperation.h"
#include "Sessions/PaneStackLayout.h"
#include "Tones/SliderData.h"
#include "Tones/ToneGeneratorOptions.h"
#include "Util/Exceptions.h"
#include <QElapsedTimer>
#include <QMutex>
#include <QString>
#include <QTimer>
#include <functional>
#include <map>  // view requests
#include <memory>
#include <string>  // device changes
#include <vector>

class AppEngine;
class AnalysisViewAdapter;  // marker requests
class FileSession;
class LTASJobControl;
class LTASManager;
class LTASManagerJobControl;
class MainApp;
class MainView;
class MarkerDatabase;
class QLockFile;
class SessionClipboardEdits;
class SessionEngineServices;
class SessionTransportControl;
// device changes, MIDI devices and LTAS relay
class DeviceListFingerprint;
class MidiOutDevice;
class MidiTonePlayer2;
class PianoMidiPlayer;
class PortAudioPlayer;
class FormantPlayer;
class SignalGenerator;
class PortMixerVolumeControl;
class QObject;
class RtMidiIn;
class ToneDispatcher;
class WavePlayerAdapter;
// --- end of device-change declarations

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
//
// One section a file; each section below names its file again:
//   lifetime, owned records, states, session registry, clipboard  AppEngineImplementation.cpp
//   transport requests and the states' callbacks                  AppEngineTransport.cpp
//   view, cursor, selection and zoom requests                     AppEngineViewRequests.cpp
//   device changes, MIDI devices, LTAS relay                      AppEngineDevices.cpp
//   marker requests                                               AppEngineMarkers.cpp
//   the analysis dock                                             AppEngineAnalysis.cpp
//   the vowel chart's held sound and the test signal              AppEngineFormants.cpp
class AppEngineImplementation : public FileSessionManagerBase
{
public:
    // --- Lifetime, owned records, states, the session registry and the
    // clipboard (defined in AppEngineImplementation.cpp).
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
    Options::ExportDataOptions& getExportDataOptions() { return exportDataOptions; }
    SliderDataCache& getSliderDataCache() { return sliderDataCache; }
    Options::ToneGeneratorOptions& getToneGeneratorOptions() { return toneGeneratorOptions; }
    IPAChartData& getIPAChartData() { return ipaChartData; }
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
    // The Recording and PlaybackFile states; null before the states are made.
    AppEngineStates::Recording* getRecordingState() const;
    AppEngineStates::PlaybackFile* getPlaybackState() const;
    // Leaves the current state and enters the new one; when entering fails
    // the previous state is entered again. False when the change failed or
    // a change is already running.
    bool changeState(AppEngineState* state);
    void restartTimer();
    // The window's time ruler commits its pending changes to its views.
    void updateSessionViews(FileSession& session, bool force);
    void updateViewsIfIdle();

    // FileSessionManagerBase.
    bool activateFileSession(int32_t id) override;
    int32_t getFileSessionCount() const override;
    FileSession* findFileSession(int32_t id) const override;
    FileSession* getFileSession(int32_t position) const override;
    bool hasActiveFileSession() const override;
    FileSession* getActiveFileSession() const override;

    // Session registry.
    // Stops everything, then makes a session: one sharing source's file and
    // copying its view state, or one with a new file without source. With
    // show it becomes active and starts a new empty file. Throws
    // DuplicateNameException (registering nothing) when its id is taken.
    FileSession* createFileSession(bool show, FileSession* source);
    // Stops everything and the LTAS work on the session's file, then
    // destroys the handle. When it was active, the most recently activated
    // remaining session becomes active. Throws NotFoundException for a
    // session not registered (after stopping); null does nothing.
    void closeFileSession(FileSession* session);
    // False when the session is active already; otherwise moves it to the
    // end of the activation order and activates it, with notifyView also
    // its main view. Null leaves no session active.
    bool setActiveFileSession(FileSession* session, bool notifyView);
    // The newest session with that database file id made active; false when
    // none has it.
    bool activateFileSessionByFileId(int64_t fileId);
    // A session recording can write into: the most recently activated whose
    // store is empty or has the recording format and can be saved in place;
    // else the application's new document (a bare session without one).
    // The sessions then commit their pending view changes.
    FileSession* getRecordingFileSession();
    // Asks the main view of every session (newest first, the active one only
    // with includeActive) whether it may close; false at the first refusal.
    bool confirmCloseFileSessions(bool includeActive);
    // The operation on the active session, then on every other session from
    // the oldest to the newest activation.
    void applyToFileSessions(FileSessionOperation& operation);
    // The query in the same order; true at the first session answering true.
    bool queryFileSessions(FileSessionQueryOperation& query);
    bool isFileOpen(int64_t fileId) const;
    // The active session has nothing to save, no frames and a main view.
    bool canReuseActiveView() const;
    void copySelection();
    void cutSelection();
    void paste();
    bool canPaste();
    void deselectAllTones();
    // The copy source, null when none (or when it was closed).
    FileSession* getCopySource() const { return copySource; }
    // True while setActiveFileSession runs.
    bool isActivatingSession() const { return activatingSession; }
    // The sessions in activation order (the active one last) and in creation
    // order.
    std::vector<FileSession*> getSessionsInActivationOrder() const;
    const std::vector<FileSession*>& getSessionsInCreationOrder() const { return creationOrder; }
    // The last session in the list (searching from the end) with that
    // database file id, or null.
    static FileSession* findFileSessionByFileId(const std::vector<FileSession*>& list, int64_t fileId);

    // Seams, not owned. Without LTAS control there is no LTAS work to stop;
    // without clipboard edits nothing is copied or pasted. The transport hook
    // is for tests only: with none set the engine runs its own stop sequence.
    void setTransportTestHook(SessionTransportControl* hook) { transportTestHook = hook; }
    void setLTASJobControl(LTASJobControl* control) { ltasJobControl = control; }
    void setClipboardEdits(SessionClipboardEdits* edits) { clipboardEdits = edits; }

    // What the sessions need of the engine.
    SessionEngineServices& getSessionServices();

    // The one LTAS worker; its job control is the default LTAS control.
    LTASManager& getLTASManager() { return *ltasManager; }

    // Markers.
    MarkerDatabase& getMarkerDatabase() { return *markerDatabase; }
    FileMarkerData& getFileMarkerData() { return fileMarkerData; }
    // Opens the metadata database at the path (UTF-8).
    bool openMarkerDatabase(const QByteArray& path);
    // Tells the marker listeners (except sender) that markers changed;
    // nothing until input monitoring was enabled.
    void notifyFileMarkersChanged(FileMarkerListener* sender);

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
    // The takes a crashed instance had left in the recording temporary
    // folder, moved out of it by this start (see recoverRecordings); the shell
    // tells the user once. Empty when there were none.
    const std::vector<RecoveredRecording>& getRecoveredRecordings() const { return recoveredRecordings; }
    // The takes found there that could not be moved (they stay, and so does
    // their store folder); the shell tells the user why. Empty when none.
    const std::vector<UnrecoveredRecording>& getUnrecoveredRecordings() const { return unrecoveredRecordings; }
    // GenericDataLocation's program folder + "Recovered Recordings/".
    static QString recoveredRecordingsFolder();

    // --- Transport requests and what the engine states call back into
    // (defined in AppEngineTransport.cpp).
    // Leaves the current state for the state of that type; nothing while a
    // change runs or when it is current. False when nothing changed.
    bool switchToState(int index);
    void requestState(AppEngineState* target);
    // Mode 1 returns only once the file has played to its end.
    void startPlayback(int mode);
    void startRecording();
    AppEngineStates::Recording* setInputDeviceAfterRecording(int device);
    void stopPlaybackAndRecording(bool resumeMonitoring, bool leaveState);
    void setPlaybackVolume(float volume);
    void applyPlaybackVolume();
    // The MIDI output's default velocity for those settings.
    static int32_t midiDefaultVelocity(int32_t midiVelocity, float playbackVolume);
    int32_t getMidiDefaultVelocity() const { return midiVelocityValue; }
    void setLooping(bool loopSelection, bool loopEntireFile);
    // Replace the file player (the sound-card player, or a double in tests);
    // the playback state's fade controller becomes its source.
    void setFilePlayer(std::unique_ptr<PlayerBase> player);
    // Replace the recorder (a double in tests).
    void setRecorder(std::unique_ptr<RecorderBase> newRecorder);
    // What a pending device rescan runs inside the stop sequence.
    void setDeviceRescan(std::function<void()> rescan) { deviceRescan = std::move(rescan); }
    void setDeviceRescanPending(bool pending) { deviceRescanPending = pending; }
    bool isDeviceRescanPending() const { return deviceRescanPending; }
    void setInputMonitoringEnabled(bool enabled) { inputMonitoringEnabled = enabled; }
    LevelMeter& getLevelMeter() { return levelMeter; }
    QMutex& getFilePlaybackMutex() { return filePlaybackMutex; }
    QElapsedTimer& getTransportClock() { return transportClock; }
    QElapsedTimer& getLastStopClock() { return lastStopClock; }
    // How many play requests reached startPlayback.
    int32_t getPlaybackRequestCount() const { return playbackRequests; }
    // Recording and playback are ticked by the drawing surface's frame
    // swaps while this is on; a GUI timer stands in when no swap comes.
    void setContinuousRendering(bool on);
    bool isContinuousRendering() const { return continuousRendering; }
    void noteFrameSwap();
    // Input monitoring for the level meter: the GUI timer hands the
    // meter's blocks to the listeners while it is on.
    void setLevelMonitoring(bool on);
    bool isLevelMonitoring() const { return levelMonitoring; }
    // The selected frequencies stop sounding (through the transport control
    // when one is installed).
    // The selected tones of the active window sound (tone group 1 is the
    // one the tone-generator recorder then records), or stop; flag is
    // passed to the tone players (true: at once, for closing or
    // reconfiguring).
    // The active window's channel mode (false without one, or when the
    // window keeps its mode); what played or recorded goes on in the new
    // mode.
    bool setChannelMode(int32_t mode);
    // Starts the recording or file playback state again (its restart)
    // unless it is the current state, the waiting state or null.
    void returnToState(AppEngineState* state);
    // The options dialog's recording format: adjusted to what the input
    // takes when its rate or channel count changed, then the engine's.
    void applyRecordingFormat(DeviceOptionsManager& edited);
    void startPlayingSelectedFrequencies();
    void stopPlayingSelectedFrequencies(bool flag);
    // The tone-generator recorder records the output of tone group 0 or 1.
    void routeToneGeneratorRecorder(int group);
    // What a recording needs of the session edits: the take handed to the
    // session's undo history, the clear of a recording that reached its
    // clear time, and the input switched back after a tone-generator take.
    // Unset ones do nothing.
    // installRecordingHooks sets them to the session edits when the engine
    // is made; the temp file falls back to the store's own when its hook is
    // unset.
    struct RecordingHooks
    {
        std::function<void(FileSession&, int32_t startFrame)> finishRecording;
        std::function<void(FileSession&)> deleteSelection;
        std::function<void(int32_t device)> changeInputDevice;
        std::function<bool(FileSession&)> startRecordingTempFile;
    };
    void setRecordingHooks(RecordingHooks hooks) { recordingHooks = std::move(hooks); }
    const RecordingHooks& getRecordingHooks() const { return recordingHooks; }
    // The session's recording temp file; false when none could be made.
    bool startRecordingTempFileOf(FileSession& session);
    // What the recorders record in: the active file's format when it holds
    // frames, else the recording format made from the device options' input
    // settings.
    SampleFormatInfo* getAudioFormat();
    void finishRecordingTake(FileSession& session, int32_t startFrame);
    void deleteSelectionOf(FileSession* session);
    void restoreInputDevice(int32_t device);
    // Any thread: the current state's onPlayerThreadEnded runs on the GUI
    // thread.
    void postPlayerThreadEnded(int32_t exitCode);
    // Any thread: the text is shown to the user (Logger::showMessage, or
    // Logger::showNotice unless box) from the GUI thread's event loop, after
    // whatever runs now has ended, so that no box opens inside a tick or a
    // stop sequence.
    void postUserMessage(const QString& text, bool box = true);
    // Told the type of the new current state after every change made by
    // switchToState; an empty function tells no one.
    void setStateObserver(std::function<void(int type)> observer) { stateObserver = std::move(observer); }

private:
    void pumpTick();
    void ensurePumpTimer();
    // The recording hooks on the session edits and the input switch back.
    void installRecordingHooks();
    void switchInputBack(int32_t device);
    LevelMeter levelMeter;
    std::function<void()> deviceRescan;
    int32_t midiVelocityValue = 0;
    int32_t playbackRequests = 0;
    int32_t stopDepth = 0;
    bool continuousRendering = false;
    bool levelMonitoring = false;
    QElapsedTimer lastFrameSwap;
    std::unique_ptr<QTimer> pumpTimer;
    std::unique_ptr<QTimer> connectionTimer;
    bool handlingConnectionLoss = false;
    // The JACK loss count whose loss was last handled.
    int handledConnectionLoss = 0;
    RecordingHooks recordingHooks;
    std::function<void(int)> stateObserver;
    SampleFormatInfo activeFileFormat;
    // --- end of the transport block

public:
    // --- View, cursor, selection and zoom requests (defined in
    // AppEngineViewRequests.cpp). All act on the active session and do
    // nothing without one.
    // Folds n (1..4) into the pending level and commits unless updates are
    // suspended or the engine is busy.
    void requestUpdate(int32_t level);
    // Clearing it commits a pending level at once.
    void setUpdatesSuspended(bool suspended);
    bool areUpdatesSuspended() const { return updatesSuspended; }
    int32_t getPendingUpdateLevel() const { return pendingUpdateLevel; }
    // Takes the pending level and acts on it; the level stays pending
    // while no session is active.
    void commitRequestedUpdate();
    void commitScaleChange();
    void commitSliderChange(bool updateViews);
    void animateViewToRange(int32_t start, int32_t length, int32_t cursor, bool clearSelectionFirst);
    void setTimeCursor(int32_t frame, bool clearSelection, bool flag);
    void rewindToStart(bool flag, bool toSelectionStart);
    void moveCursorToEnd(bool ignoreLockedSelection);
    // The frequency axis of every window takes the converter's range and
    // scale; the options' frequency-range listeners hear of it.
    void setFrequencyRange(const LinLogConverter& converter);
    // While recording: the view's range starts at the cursor (the end of
    // the take), or follows the cursor centred again.
    void showRecordingEnd();
    void followRecordingEnd();
    // The current state's way to the start or the end of the file.
    void goToStart();
    void goToEnd();
    void centreOnCursor();
    void resetFrequencyViewCursor();
    // Ranges shorter than 100 frames grow to 100; the range is ordered and
    // cut to the sound; one lying wholly beyond its end does nothing.
    void setSelection(FrameRange range, int32_t scrollMode, int32_t flag, bool notify);
    void clearSelection(bool notify);
    void selectWholeFile();
    void selectVisibleRange();
    void setSelectionSeconds(double startSeconds, double endSeconds);
    void scrollTimeByWheel(int32_t delta);
    void zoomTimeByWheel(int32_t delta, int32_t mouseX, double seconds, bool waveView);
    void zoomTimeToWidthFactor(int32_t anchorFrame, double factor);
    void zoomIn(int32_t anchorFrame);
    void zoomOut(int32_t anchorFrame);
    void setZoomAnchorFrame(int32_t frame) { zoomAnchorFrame = frame; }
    int32_t getZoomAnchorFrame() const { return zoomAnchorFrame; }
    // The frequency and waveform views show the whole sound, the selection
    // left as it is; nothing while the analyser shows no time axis.
    void zoomOutFully();
    void zoomToSelection();
    // Animated scrolls; repeated during one animation they speed up.
    void scrollStep();
    void scrollStepBack();
    void scrollPageBack();
    void scrollByKind(int32_t kind);
    // The session window's animation (made on first use), null for null.
    Animation* getAnimation(FileSession* session);
    // Ticks the active session's running animation; true while it runs.
    // The waiting state's tick calls it.
    bool tickViewAnimation();

private:
    class AnimationOwner;
    void stateRequestViewUpdate();
    void selectionTail(bool notify);
    // The wave selection and the one playback follows become range.
    void applySelection(const FrameRange& range, int32_t scrollMode, int32_t flag);
    void setSelectionClamped(const FrameRange& range);
    void zoomWaveViewAround(int32_t anchor, double factor);
    void zoomAt(int32_t anchorFrame, bool in);
    void startScrollAnimation(double steps);
    int32_t activeFrameCount() const;
    // The active window's session and time-range models; all null without
    // an active session.
    struct WindowModels;
    WindowModels activeWindowModels() const;
    std::unique_ptr<Animation::Owner> animationOwner;
    // By window id: ids are never reused, so an entry of a closed window
    // can be told apart and dropped.
    std::map<int32_t, std::unique_ptr<Animation>> animations;
    // --- end of the view-request block

public:
    // --- Device changes, MIDI devices and LTAS relay (defined in
    // AppEngineDevices.cpp). GUI thread unless said otherwise.
    // What checkDeviceCount found (the former scanner's exit codes).
    enum DeviceCheckResult
    {
        DeviceCheckCountChanged = 0,    // rescanned
        DeviceCheckUnchanged = 1,       // what was closed runs again
        DeviceCheckListChanged = 2,     // the state's onDevicesChanged
        DeviceCheckFailed = -1,         // PortAudio did not come up; rescanned
        DeviceCheckSkipped = -2         // skipScanner; rescanned
    };
    // Outside Waiting only the rescan is left pending (code 2). In Waiting
    // the engine's streams are stopped and closed, PortAudio is initialised
    // afresh and the device-list digests before and after decide.
    int checkDeviceCount(bool skipScanner);
    // GUI thread, every connectionCheckIntervalMs once the engine runs (and
    // from each device check): when PortAudio's audio connection is
    // interrupted (JACK dropped the client, or the server went; see
    // PortAudioSystem::audioConnectionInterrupted), recording and playback
    // stop (a take keeps what was recorded), the user is told once when
    // either ran, and PortAudio starts afresh with the engine's streams
    // closed. True when it acted.
    bool checkAudioConnection();
    static constexpr int connectionCheckIntervalMs = 500;
    void rescanDevices();
    void changeInputDevice(int index);
    void recreateInputVolumeControl();
    // Makes the engine the LTAS manager's client again (it forgets it at
    // shut-down).
    void connectLtasRelay();
    // Before a session goes: when it is its file's last window, the tone
    // dispatcher forgets the file's tone selection.
    void forgetToneSelection(FileSession& session);
    PortMixerVolumeControl* getInputVolumeControl() const { return inputVolumeControl.get(); }
    void openMidiDevices();
    void openMidiOutDevice();
    void closeMidiDevices();
    void applyTuning();
    MidiOutDevice* getMidiOutDevice() const { return midiOutDevice.get(); }
    // Replaces the MIDI output device (a stand-in in tests); the MIDI tone
    // players follow it.
    void setMidiOutDevice(std::unique_ptr<MidiOutDevice> device);
    // Tests: the device takes the place of the chosen MIDI output for good:
    // opening keeps it (the players take it again), closing only detaches
    // the players from it.
    void pinMidiOutDevice(std::unique_ptr<MidiOutDevice> device);
    ToneDispatcher& getToneDispatcher();
    PianoMidiPlayer& getPianoMidiPlayer() { return *pianoMidiPlayer; }
    MidiTonePlayer2& getMidiTonePlayer2() { return *midiTonePlayer2; }
    WavePlayerAdapter* getWavePlayerAdapter(int which) const;
    PortAudioPlayer* getToneOutput(int which) const;
    // The output player of tone group 0 or 1 (null when none).
    PlayerBase* getToneGroupOutput(int group) const;
    // Streams owned elsewhere that must not outlive a PortAudio
    // re-initialisation: they are stopped and closed before it and started
    // again afterwards when they ran. The tone outputs are always included.
    void addEngineStream(PlayerBase* player);
    void removeEngineStream(PlayerBase* player);
    // The remembered digests the next check compares with (taken now).
    void rememberDeviceList();
    // The MIDI input port's callbacks (RtMidi's thread): the bytes are
    // copied and handed to the GUI thread before anything acts on them.
    static void midiInputCallback(double timeStamp, std::vector<unsigned char>* message, void* userData);
    static void midiErrorCallback(int type, const std::string& text, void* userData);
    // Any thread: posts a copy of the message to the GUI thread, where
    // handleMidiInput runs.
    void postMidiInput(const std::vector<unsigned char>& message);
    // GUI thread: the tone dispatcher acts on the message.
    void handleMidiInput(const std::vector<unsigned char>& message);
    // Any thread (the LTAS thread): hands the finished pass to the main
    // window; onLTASReadyInUIThread does the work in the GUI thread.
    void onLTASReady(int32_t passCount);
    void onLTASReadyInUIThread();

private:
    class LTASRelay;
    class ToneStartRelay;
    struct SuspendedStreams
    {
        std::vector<PlayerBase*> running;
        bool valid = false;
    };
    // Stops and closes every engine stream (and the file player and the
    // recorder), noting which ran.
    // Every stream the engine plays through: the registered ones, the tone
    // outputs, the synthesizer's, the formant player's and the test signal's.
    std::vector<PlayerBase*> ownStreams() const;
    SuspendedStreams suspendEngineStreams();
    void resumeEngineStreams(const SuspendedStreams& streams);
    // rescanDevices after PortAudio was initialised afresh by the caller.
    void rescanDevicesInternal(bool reinitialise);
    void closeMidiInput();
    void ensureDeviceObjects();
    // The listener of the tone outputs and of the MIDI output device.
    void setToneOutputListener(PlayerListener* listener);
public:
    // Closes the MIDI input and stops the tone outputs (the destructor).
    void shutdownDevices();
private:
    std::unique_ptr<PortMixerVolumeControl> inputVolumeControl;
    std::unique_ptr<MidiOutDevice> midiOutDevice;
    RtMidiIn* midiIn = nullptr;
    std::unique_ptr<ToneDispatcher> toneDispatcher;
    std::unique_ptr<PianoMidiPlayer> pianoMidiPlayer;
    std::unique_ptr<MidiTonePlayer2> midiTonePlayer2;
    std::unique_ptr<PortAudioPlayer> toneOutputA;
    std::unique_ptr<PortAudioPlayer> toneOutputB;
    std::unique_ptr<WavePlayerAdapter> waveAdapterA;
    std::unique_ptr<WavePlayerAdapter> waveAdapterB;
    PlayerBase* toneGroupOutputs[2] = {nullptr, nullptr};
    std::vector<PlayerBase*> engineStreams;
    // Shared pointers: their types are complete only in AppEngineDevices.cpp.
    std::shared_ptr<DeviceListFingerprint> rememberedDevices;
    std::shared_ptr<QObject> guiThreadContext;
    std::shared_ptr<LTASRelay> ltasRelay;
    std::shared_ptr<ToneStartRelay> toneStartRelay;
    bool portAudioJustInitialised = false;  // the next rescan need not initialise it again
    bool midiDevicesOpened = false;         // openMidiDevices ran (and closeMidiDevices did not since)
    bool midiOutDevicePinned = false;       // pinMidiOutDevice: the device stays whatever is chosen
    // --- end of the device-change block

public:
    // --- Marker requests (defined in AppEngineMarkers.cpp). GUI thread only;
    // none reports failure.
    // From the active session's cursor (or animation target) to the next
    // or previous marker; without an active session through the dock's
    // list from its current marker.
    void goToNextMarker(bool zoom);
    void goToPreviousMarker(bool zoom);
    void zoomToCurrentMarker();
    void setCurrentMarker(int64_t markerId, FileMarkerListener* sender, bool focusDescription, bool selectInSession);
    void onFileMarkerEdited(const FileMarker& marker);
    void selectMarkerForComparison(const FileMarker& marker, bool select);
    // Refills the dock's list (search text null or empty: every marker the
    // flags let through); the number of markers in it afterwards.
    int32_t refreshMarkerList(const QString* searchText, int32_t flags);

private:
    void goToMarker(bool next, bool zoom);
    void startMarkerComparisonJob(FileSession& session, const FileMarker& marker);
    // --- end of the marker-request block

private:
    // --- Locks, the stop sequence, the registry's helpers and the owned
    // members (defined in AppEngineImplementation.cpp).
    void releaseNamedLocks();
    QString lockFolder() const;
    void stopSequence();
    // The transport's stop sequence and the selected frequencies' stop.
    void stopEverything();
    // Copy or cut of the active session's selection.
    void copyOrCut(bool cut);
    // The copy source is set, open and holds a non-empty buffer with a tag;
    // a copy source no longer open is forgotten.
    bool checkCopySource(FrameRange* range, uint64_t* tag);
    bool isRegistered(const FileSession* session) const;
    // The active session, then the others from the oldest to the newest.
    std::vector<FileSession*> dispatchOrder() const;
    void stopTransport();

    AppEngine* owner;
    MainApp* mainApp = nullptr;
    bool inputMonitoringEnabled = false;
    bool shuttingDown = false;
    bool shutDown = false;
    std::unique_ptr<QLockFile> runningLock;
    std::unique_ptr<QLockFile> tempFolderLock;
    std::vector<RecoveredRecording> recoveredRecordings;
    std::vector<UnrecoveredRecording> unrecoveredRecordings;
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
    Options::ExportDataOptions exportDataOptions;
    SliderDataCache sliderDataCache;
    Options::ToneGeneratorOptions toneGeneratorOptions;
    IPAChartData ipaChartData;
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
    class SessionServices;
    std::unique_ptr<SessionServices> sessionServices;
    std::unique_ptr<MarkerDatabase> markerDatabase;
    FileMarkerData fileMarkerData;
    std::vector<std::unique_ptr<FileSession>> sessions;  // activation order, owning
    FileSession* activeSession = nullptr;
    FileSession* copySource = nullptr;
    std::vector<FileSession*> creationOrder;
    std::vector<std::pair<int32_t, FileSession*>> idTable;  // sorted by id
    SessionTransportControl* transportTestHook = nullptr;
    std::unique_ptr<LTASManager> ltasManager;
    std::unique_ptr<LTASManagerJobControl> ltasManagerControl;
    LTASJobControl* ltasJobControl = nullptr;
    SessionClipboardEdits* clipboardEdits = nullptr;
    ListenerList<FileMarkerListener> fileMarkerListeners;
    PaneStackLayout paneLayout;

public:
    // --- The analysis dock (defined in AppEngineAnalysis.cpp): the report
    // definition, the current analysis and what the analyses ask of the
    // engine.
    class AnalysisOwnerImplementation final : public AnalysisOwner
    {
    public:
        explicit AnalysisOwnerImplementation(AppEngineImplementation& engine) : engine(engine) {}
        // The active session's window, or null.
        AnalysisSession* getActiveAnalysisSession() override;
        AnalysisTypes::AnalysisType* getCurrentAnalysis() override;
        bool getNormalizeSpectrum() const override;
        // From the LTAS results collected last; the copy keeps nothing of
        // the job.
        bool getLtasSpectrum(int64_t fileId, int64_t markerId, std::vector<float>& out) override;

    private:
        AppEngineImplementation& engine;
    };
    AnalysisOwner& getAnalysisOwner();
    AnalysisViewData& getAnalysisViewData() { return analysisViewData; }
    // Null before initializeAnalyzers.
    AnalysisTypes::AnalysisType* getCurrentAnalysis() const { return currentAnalysis.get(); }
    // The session window's analysis view (null for null).
    static AnalysisSession* getAnalysisSession(FileSession* session);

private:
    // Makes a new spectral-peaks analysis the current one.
    void createCurrentAnalysis();
    AnalysisViewData analysisViewData;
    std::unique_ptr<AnalysisOwnerImplementation> analysisOwner;
    // Declared last: it refers to the two above.
    std::unique_ptr<AnalysisTypes::AnalysisType> currentAnalysis;
    // --- end of the analysis-dock block

public:
    // --- The vowel chart's held sound and the test signal (defined in
    // AppEngineFormants.cpp). GUI thread only.
    // Sounds the current resonance node on the formant player (made on
    // first use) at the vowel chart's fundamental, or at the active
    // window's selected (else first) slider with the resonance matrix shown.
    void startFormantPlayback();
    // The held sound fades out; nothing without a formant player.
    void releaseFormantSound();
    // After an edit of the tone generator's current resonance node: the node
    // and the active window's frequency rulers follow each other as asked,
    // the formant player takes the node's resonances, and every other
    // engine listener hears onChangeRulers(notify). fromSliders: with more
    // than one ruler line the node takes its frequencies from the lines.
    // Otherwise toSliders, with "vowelChartControlRulers" on: the rulers
    // grow to at least two lines, line i takes resonance i's frequency (as
    // far as both lists go) and the lines are sorted again.
    void commitFormantNodeChange(AppEngineListener* sender, bool fromSliders, bool notify, bool toSliders);
    FormantPlayer* getFormantPlayer() const { return formantPlayer.get(); }
    // How a new formant player makes its output; a PortAudio player when
    // none is set (tests give stand-ins).
    void setFormantPlayerFactory(std::function<std::unique_ptr<PlayerBase>(QMutex& lock)> factory);
    // The test signal played while recording ("playSignalWhileRecording"):
    // a generator and its player on the signal output device, made on first
    // use; stopping aborts the player's stream.
    void startSignalGenerator();
    void stopSignalGenerator();
    SignalGenerator* getSignalGenerator() const { return signalGenerator.get(); }
    PortAudioPlayer* getSignalPlayer() const { return signalPlayer.get(); }

private:
    void ensureFormantPlayer();
    std::function<std::unique_ptr<PlayerBase>(QMutex& lock)> formantPlayerFactory;
    std::unique_ptr<FormantPlayer> formantPlayer;
    std::unique_ptr<SignalGenerator> signalGenerator;
    // After the generator: the player goes first.
    std::unique_ptr<PortAudioPlayer> signalPlayer;
    // --- end of the formant block
};
