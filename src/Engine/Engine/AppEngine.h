#pragma once
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

class AppEngineImplementation;
namespace AnalysisTypes {  // analysis dock
class AnalysisType;
}
class AnalysisViewData;
class AppEngineListener;
class AppEngineState;
class DeviceChangeListener;
class DeviceOptionsManager;
class FileConverterCache;
class FileMarker;  // marker requests
class FileMarkerData;
struct RecoveredRecording;
struct UnrecoveredRecording;
class FileMarkerListener;
class FileSession;
class FileSessionOperation;
class FileSessionQueryOperation;
struct FrameRange;  // view requests
class MarkerDatabase;
class FileSessionManagerBase;
class InputLevelListener;
class IPAChartData;
class LinLogConverter;
class LTASManager;
class MidiOutDevice;
class MainApp;
class PaneStackLayout;
class PeakFileCache;
class PortMixerVolumeControl;
class SliderData;
class WavePlayerAdapter;
class CustomUIListener;
template <typename T>
class ListenerList;
class SliderDataCache;
struct SampleFormatInfo;
class ToneDispatcher;
namespace Options {
class ExportDataOptions;
class ImageExportOptions;
class QuillonOptions;
struct ToneGeneratorOptions;
}

// The handle through which the rest of the program reaches the engine. It
// owns the engine it made and holds nothing else.
//
// The program-wide handle (getInstance) exists from program load to exit.
// The current handle is the most recently made one still alive: when a
// temporary handle goes, the newest handle still alive (in the end the
// program-wide one) is current again, so listeners made afterwards still find
// the program's engine.
class AppEngine
{
public:
    // With withEngine, makes the engine and starts it fully.
    explicit AppEngine(bool withEngine = false);
    virtual ~AppEngine();
    AppEngine(const AppEngine&) = delete;
    AppEngine& operator=(const AppEngine&) = delete;

    static AppEngine& getInstance();
    // The current handle, or null when none is alive.
    static AppEngine* getCurrent();
    // True while the handle exists (listeners ask before they unregister).
    static bool isAlive(const AppEngine* handle);

    // Makes the engine of a handle made without one; start runs the full
    // start (the program's own start-up starts it step by step instead).
    void createImplementation(bool start);
    // Shuts the engine down and deletes it, when there is one: its threads
    // have ended when this returns, and the handle is without an engine
    // afterwards (a second call does nothing).
    void destroyImplementation();
    bool hasImplementation() const { return engine != nullptr; }
    AppEngineImplementation* getImplementation() const { return engine.get(); }

    // Lifetime.
    void setMainApp(MainApp* app);
    virtual MainApp* getMainApp() const;
    void applySettings();
    void setCacheFolder(const QString& folder);
    void setGermanNoteNames(bool german);
    void initializeEngine();
    void initializeAnalyzers();
    // The input volume control for the registered main application window,
    // opened on the input device. Without a registered window there is
    // nothing to control and nothing is made.
    void createInputVolumeControl();
    // Sets the engine's input-active flag and asks the current state to
    // start the input level monitoring.
    void enableInputMonitoring();
    // The current analysis of the analysis dock (null before
    // initializeAnalyzers).
    AnalysisTypes::AnalysisType* getAnalysisViewAdapter() const;
    void updateOptionsFromEngine();
    // From here on a recording that ends is no take of its document: it is
    // left in its folder, as a kill leaves it, for the next start to recover
    // (the ending after a lost display, where no view may be told of it).
    void leaveTakesForRecovery();
    // These three act only when an engine exists.
    void prepareShutdown();
    void shutdownEngine();
    void clearPendingUpdates();
    // Starts the current state's timer again, as after a shut-down that was
    // prepared and then given up; nothing without an engine.
    void restartTimer();

    // Records the engine owns.
    Options::QuillonOptions& getOptions();
    SliderData& getDefaultSliderData();
    // The active session's slider set, or the engine's own.
    virtual SliderData& getCurrentSliderData();
    LinLogConverter& getLinLogConverter();
    Options::ImageExportOptions& getImageExportOptions();
    Options::ExportDataOptions& getExportDataOptions();
    // The takes this start recovered from a crashed instance (path, frames).
    const std::vector<RecoveredRecording>& getRecoveredRecordings() const;
    // The takes this start found but could not move to the recovered
    // recordings' folder (where they still are, and why).
    const std::vector<UnrecoveredRecording>& getUnrecoveredRecordings() const;
    // Where recovered takes go: the user data folder + "Recovered Recordings/".
    static QString getRecoveredRecordingsFolder();
    SliderDataCache& getSliderDataCache();
    Options::ToneGeneratorOptions& getToneGeneratorOptions();
    IPAChartData& getIPAChartData();
    // The analysis dock's current report definition.
    AnalysisViewData& getAnalysisViewData();
    ListenerList<CustomUIListener>& getCustomUIListeners();
    DeviceOptionsManager& getDeviceOptionsManager();
    FileConverterCache& getFileConverterCache();
    PeakFileCache& getPeakFileCache();
    PaneStackLayout& getPaneLayout();
    // The worker of the long-term average spectra; null without an engine.
    LTASManager* getLTASManager() const;
    // GUI thread, after the worker reported ready: takes its results, tells
    // every session (the active one first) and updates the views. Nothing
    // without an engine.
    void onLtasReady();
    // The engine's tone dispatcher; null without an engine.
    ToneDispatcher* getToneDispatcher() const;
    // The active file's audio format while it holds frames, else the
    // recording format of the device options; all zero without an engine.
    SampleFormatInfo getAudioFormat() const;
    FileSessionManagerBase& getFileSessionManager();
    AppEngineState* getCurrentState() const;
    void setContextMenuFrequency(float hz);
    float getContextMenuFrequency() const;

    // Sessions (the engine's exceptions pass through unchanged).
    FileSession* createFileSession(bool show, FileSession* source);
    void closeFileSession(FileSession* session);
    // Makes the session active without telling its main view; false when it
    // was active already.
    bool setActiveFileSession(FileSession* session);
    bool activateFileSession(int32_t sessionId);
    bool activateFileSessionByFileId(int64_t fileId);
    virtual bool hasActiveFileSession() const;
    virtual FileSession* getActiveFileSession() const;
    // The fundamental of the active session's selected overtone slider, else
    // of its first one; 0 with no active session or no slider.
    float getCurrentFundamental() const;
    int32_t getFileSessionCount() const;
    bool isFileOpen(int64_t fileId) const;
    // Activates the most recently activated session recording can write
    // into, else asks the application for a new document (a bare session
    // when nothing answers), commits the pending view changes of every
    // session and returns the active one.
    FileSession* getRecordingFileSession();
    // The active session's document view can take a file in place of a
    // new one: it has a main view, nothing to save and no frames. False
    // without an engine.
    bool canReuseActiveView() const;
    bool confirmCloseFileSessions(bool includeActive);
    void applyToFileSessions(FileSessionOperation& operation);
    bool queryFileSessions(FileSessionQueryOperation& query);
    void copySelection();
    void cutSelection();
    void paste();
    bool canPaste();
    void deselectAllTones();

    // Markers.
    // Opens the metadata database at the path (UTF-8).
    bool openMarkerDatabase(const QByteArray& path);
    MarkerDatabase& getMarkerDatabase();
    // The marker list of the marker dock.
    FileMarkerData& getFileMarkerData();
    void notifyFileMarkersChanged(FileMarkerListener* sender);
    // Marker requests: jumps, the current marker, edits, comparison
    // choices and the dock's list.
    void goToNextMarker(bool zoom);
    void goToPreviousMarker(bool zoom);
    void zoomToCurrentMarker();
    void setCurrentMarker(int64_t markerId, FileMarkerListener* sender, bool focusDescription, bool selectInSession);
    void onFileMarkerEdited(const FileMarker& marker);
    void selectMarkerForComparison(const FileMarker& marker, bool select);
    int32_t refreshMarkerList(const QString* searchText, int32_t flags);
    // --- end of the marker requests

    // Views: the current state updates the views when it is idle and the
    // engine is not busy.
    virtual void updateViewsIfIdle();
    void notifyAppEngineListeners();
    // The current state's frame-swap tick; false without an engine or state.
    bool tickFromFrameSwap();
    // --- Transport: forwarded to the engine and its current state.
    void togglePlayback();
    void toggleRecording();
    void startPlayback(int mode);
    void startRecording();
    void stopPlaybackAndRecording(bool resumeMonitoring, bool leaveState);
    void setPlaybackVolume(float volume);
    void setLooping(bool loopSelection, bool loopEntireFile);
    // The drawing surface swapped a frame (the stand-in timer then waits).
    void noteFrameSwap();
    // The vowel chart's held sound and the tone generator's resonance edits.
    bool setChannelMode(int32_t mode);
    void applyRecordingFormat(DeviceOptionsManager& edited);
    void startPlayingSelectedFrequencies();
    void stopPlayingSelectedFrequencies();
    void startFormantPlayback();
    void releaseFormantSound();
    void commitFormantNodeChange(AppEngineListener* sender, bool fromSliders, bool notify, bool toSliders);
    // --- end of the transport block
    bool isIdle() const;
    // False only while recording (also true without an engine or state).
    bool isNotRecording() const;
    // Forwarded to the current state (false, or nothing, without one).
    void stopSelectedFrequencies();
    bool isRecordingToneGenerator() const;
    bool allowsCursorMove() const;
    void onSelectionChanged(bool activateAnalysis);
    void setCursorPosition(int32_t frame, bool flag);
    void onPlayerThreadEnded(int32_t exitCode);
    bool notifyViewClick(int32_t flags, int32_t x, int32_t y);
    void startLevelMeter();
    // The shell's device, scale and mixer requests (nothing, or null,
    // without an engine): the input device by its index in the device
    // options' list; every session takes the converter's scale; the input's
    // system volume (null before a main window registered); the input device
    // the recording state returns to when it ends (-1: none), false without
    // a recording state.
    void changeInputDevice(int index);
    void commitScaleChange();
    PortMixerVolumeControl* getInputVolumeControl() const;
    bool setInputDeviceAfterRecording(int device);
    // After the system reported a device change: the engine's device check
    // and its code (0 count changed, 1 unchanged, 2 list changed or left
    // pending, -1 PortAudio did not come up, -2 skipped); 1 without an engine.
    int checkDeviceCount(bool skipScanner);
    // Before new device settings are applied: stops playback and recording
    // (the engine is waiting afterwards), stops every tone, lets the tone
    // groups forget their players, closes the MIDI output device and then
    // calls onDeviceChange(true, 0) of every DeviceChangeListener.
    void closeMidiDevices();
    // Stops every sounding tone and opens the MIDI input and output devices
    // (and the tone players) chosen in the device options.
    void restartMidiDevices();
    // The same opening, under the name the option pages use.
    void openMidiDevices();
    // The MIDI output device the tone players use (null without one or
    // without an engine).
    MidiOutDevice* getMidiOutDevice() const;
    // The engine's sine-tone player of the overtone group (null before the
    // MIDI devices were first opened or without an engine).
    WavePlayerAdapter* getWavePlayer() const;
    // Tests: the engine uses the device as its MIDI output from now on,
    // whatever the device options choose (opening keeps it, closing only
    // detaches the players). Nothing without an engine.
    void setMidiOutDeviceForTest(std::unique_ptr<MidiOutDevice> device);
    // After settings were applied: a recording or file playback that ran
    // when state was taken (getCurrentState) starts again; nothing when
    // state is the current one, the waiting state or null. A playback the
    // sound card cannot take is logged, as startPlayback does.
    void returnToState(AppEngineState* state);

    // --- View, cursor, selection and zoom requests: forwarded to the
    // engine, which applies them to the active session.
    void requestUpdate(int32_t level);
    void setUpdatesSuspended(bool suspended);
    void commitRequestedUpdate();
    void animateViewToRange(int32_t start, int32_t length, int32_t cursor, bool clearSelectionFirst);
    void setTimeCursor(int32_t frame, bool clearSelection, bool flag);
    void rewindToStart(bool flag, bool toSelectionStart);
    void moveCursorToEnd(bool ignoreLockedSelection);
    void centreOnCursor();
    void resetFrequencyViewCursor();
    // Every window's frequency axes take the converter's range and scale,
    // each keeping its own pixel extent and orientation.
    void setFrequencyRange(const LinLogConverter& converter);
    void setSelection(const FrameRange& range, int32_t scrollMode, int32_t flag, bool notify);
    void clearSelection(bool notify);
    void selectWholeFile();
    void selectVisibleRange();
    void setSelectionSeconds(double startSeconds, double endSeconds);
    void scrollTimeByWheel(int32_t delta);
    void zoomTimeByWheel(int32_t delta, int32_t mouseX, double seconds, bool waveView);
    void zoomTimeToWidthFactor(int32_t anchorFrame, double factor);
    void zoomIn(int32_t anchorFrame);
    void zoomOut(int32_t anchorFrame);
    void setZoomAnchorFrame(int32_t frame);
    void zoomOutFully();
    void zoomToSelection();
    void scrollStep();
    void scrollStepBack();
    void scrollPageBack();
    void scrollByKind(int32_t kind);
    // --- end of the view-request block

    // Listener registration: adding one already listed does nothing. The
    // device-change pair does nothing on a handle without an engine.
    void addAppEngineListener(AppEngineListener* listener);
    void removeAppEngineListener(AppEngineListener* listener);
    void addDeviceChangeListener(DeviceChangeListener* listener);
    void removeDeviceChangeListener(DeviceChangeListener* listener);
    void addFileMarkerListener(FileMarkerListener* listener);
    void removeFileMarkerListener(FileMarkerListener* listener);
    void addLevelMeterListener(InputLevelListener* listener);
    void removeLevelMeterListener(InputLevelListener* listener);

private:
    [[maybe_unused]] uint8_t reservedByte = 0;
    std::unique_ptr<AppEngineImplementation> engine;
};
