#pragma once
#include "Analysis/FrequencyAnalyzer.h"
#include "Analysis/PitchFilter.h"
#include "Ui/MainAppWindow.h"
#include "Markers/FileMarker.h"
#include "Tones/SliderData.h"
#include "Tones/ToneDispatcher.h"
#include "Util/FrameNumberFormatter.h"
#include "Util/FrameRange.h"
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class Command;
class CommandHistory;
class EggFileManagerProxy;
class EggHistoryAnalyzer;
class FileSession;
class FileSessionViewData;
class PeakPyramid;
class RecordingDestination;
class SessionEngineServices;
class StreamFilterCache;
class WaveViewLoadListener;
namespace FileManagerCommands {
class AudioFileCopyCommand;
}
namespace Options {
class QuillonOptions;
struct ToneGeneratorOptions;
}

// The state of one open sound file, shared by every window that shows it:
// the audio store with its peak data, the markers and their database
// registration, the slider set, the undo history, the analysers, the copy
// buffer and the flags that say whether the file has unsaved changes.
// GUI thread only.
class FileSessionImplementation
{
public:
    // A full session: the store, the peak data and the undo history are
    // made and owned here; the marker list takes its temporary ids from the
    // engine's database when there is one.
    explicit FileSessionImplementation(SessionEngineServices& engine);
    // A session without an engine, as the edit commands see one: the store
    // is lent from outside (not owned) and there are no windows, undo
    // history or database.
    explicit FileSessionImplementation(RecordingDestination* fileManager = nullptr,
                                       FileMarkerIdCounters* markerIdCounters = nullptr);
    virtual ~FileSessionImplementation();
    FileSessionImplementation(const FileSessionImplementation&) = delete;
    FileSessionImplementation& operator=(const FileSessionImplementation&) = delete;

    SessionEngineServices* getEngine() const { return engine; }
    CommandHistory* getCommandHistory() const { return commandHistory.get(); }
    FileManagerCommands::AudioFileCopyCommand* getCopyBuffer() const { return copyBuffer.get(); }
    void setCopyBuffer(std::unique_ptr<FileManagerCommands::AudioFileCopyCommand> copy);
    FrequencyAnalyzer& getFrequencyAnalyzer() { return analyzer; }
    FrequencyAnalyzer& getSecondaryFrequencyAnalyzer() { return secondaryAnalyzer; }
    // The pitch filters of the spectrogram (0) and the spectrum (1); any
    // other index reads as 0.
    PitchFilterBase& getPitchFilter(int32_t index) { return index == 1 ? secondaryPitchFilter : pitchFilter; }
    // True while the options ask for a pitch track (set by initializeAnalyzer).
    bool isPitchTracking() const { return pitchTracking; }
    FileSession* getActiveHandle() const { return activeHandle; }

    // Seconds per frame (both copies) follow the rate; 0 while the rate is 0.
    void setSamplingRate(uint32_t rate);
    // The store's length in frames; 0 without a store.
    int32_t getNumFrames() const;

    // The text of the string id used as a format with the start and end of
    // the range as time texts with three decimals.
    QString formatRangeDescription(int32_t textId, const FrameRange& range) const;

    // Names and titles. The file name is the name part of the store's path,
    // or the session's own name while the file has none.
    QString getFileName() const;
    // The session's own name when it has one, else the file name.
    QString getDisplayName() const;
    virtual QString getFilePath() const;
    // The file name, with ":<number>" when the window has a number.
    virtual QString getWindowTitle(const FileSessionViewData& view) const;
    // Also names the file in the database while it has only a temporary id.
    void setNewFileName(const QString& text);

    // Windows.
    // Connects a new window's models to the store.
    void attachViewData(FileSessionViewData& view);
    void addHandle(FileSession* handle);
    // Removes the handle and numbers the remaining windows again.
    void removeHandle(FileSession* handle);
    // One window: number 0; several: 1, 2, 3 ... by ascending session id.
    void renumberWindows();
    // Gives every window the range, selection and cursor of the oldest one.
    void synchronizeWindows();
    // The window's selection, or the whole file when it is empty.
    FrameRange getSelectionOrFileRange(const FileSessionViewData& view) const;

    // State flags.
    // True when the file is to be treated as unchanged, or when nothing was
    // edited since new, open or save and the markers equal the stored copy.
    bool isUnchanged() const;
    void setTreatAsUnchanged(bool value) { treatAsUnchanged = value; }
    void setMarkerTrackingFlag() { unchangedSinceSave = true; }
    // The audio counts as changed (or unchanged) since new, open or save.
    void setAudioModified(bool modified) { unchangedSinceSave = !modified; }
    // Clears storeSynced and unchangedSinceSave.
    void clearSyncedFlags();
    // Syncs the store to disk once per change and lets the window's
    // frequency views follow from the wave-view cursor.
    void prepareForPlayback(FileSessionViewData& view);

    // File lifecycle.
    // An empty file with a temporary database id and a whole-file marker.
    void initNewFile(FileSessionViewData& view);
    // False when the store refuses the file, the peaks cannot be built, or
    // the user (or the lack of anyone to ask) refuses a marker conflict.
    bool openFile(FileSessionViewData& view, const QString& path, WaveViewLoadListener* progress,
                  QString* reason = nullptr);
    // Writes the audio unless the file is unchanged and stays where it is;
    // then stores the file and its markers in the database. False when the
    // audio could not be written (the database is then left alone); reason
    // then receives the store's reason.
    bool saveFile(const QString& path, WaveViewLoadListener* progress, QString* reason = nullptr);
    // The slider set and the window's primary frequency axis.
    void saveLayoutFile(FileSessionViewData& view, const QString& path);
    // Throws std::runtime_error "Unrecognized file type" when the file holds
    // no slider set.
    void loadLayoutFile(FileSessionViewData& view, const QString& path);
    // The window became the active one.
    void activate(FileSessionViewData& view);

    // Analysis set-up of a window: the analysers and pitch filters for the
    // store's rate and the analyser options, and the window's time-range,
    // spectrogram and spectrum models to match. The window's update threads
    // are stopped first; the analysers and filters, shared with the file's
    // other windows, change only under their locks.
    void initializeAnalyzer(FileSessionViewData& view);
    // The analyser set-up, then the initial time span: "initialTimeRangeSeconds"
    // (at most the file) in the frequency views, the whole file in the wave
    // view.
    void resetViewRange(FileSessionViewData& view);
    // The window's pane sizes. Nothing when width or height is not positive;
    // the first call of the file also resets the view range.
    void setViewSize(FileSessionViewData& view, bool flag1, int32_t width, int32_t height, bool flag2,
                     int32_t width2, int32_t height2);

    // New EGG history models for the window (replacing any it has), reading
    // the file's EGG channel through the file's EGG history analyser, made
    // on first use; the window's time ruler gets both.
    void createEggHistoryModels(FileSessionViewData& view);
    // The EGG channel of the store (null without a store).
    EggFileManagerProxy* getEggSource() const { return eggSource.get(); }
    // Null until a window first shows the EGG history.
    EggHistoryAnalyzer* getEggHistoryAnalyzer() const { return eggHistoryAnalyzer.get(); }

    // Brings the whole-file marker (always the first) to {0, length},
    // creating it when it is missing.
    void updateWholeFileMarker();
    // Makes sure the first marker is a whole-file marker over {0, length}:
    // one found further down the list moves to the front, else a new one is
    // made with the default description and the file's database id.
    void createWholeFileMarker();
    // Called after every audio edit: the file has changed and the whole-file
    // marker follows the new length; with resetView the time texts are chosen
    // for the new length. A non-empty selection becomes the selection with
    // the cursor at its start, an empty one clears it, null leaves it alone;
    // the cursor stays within the new length.
    void onAudioEdited(const FrameRange* selection, bool resetView);

    // ------------------------------------------------------------ session edits
    // Every edit reads the window's selection and cursor, stops playback and
    // recording where it changes audio, and hands one undoable command to the
    // history. An empty range makes the range edits do nothing.

    // Audio edits of the selection.
    void deleteSelection(FileSessionViewData& view);
    void cutSelection(FileSessionViewData& view);
    void cropToSelection(FileSessionViewData& view);
    void replaceSelectionWithSilence(FileSessionViewData& view);
    // These three work on the whole file when the selection is empty.
    void fadeSelection(FileSessionViewData& view, bool fadeIn);
    void applySpectralFilter(FileSessionViewData& view);
    // Nothing when the range is silent or its peak is within 1e-4 of the
    // target level.
    void normalizeSelection(FileSessionViewData& view, double dB);
    // At the cursor (at most the end of the file).
    void insertSilence(FileSessionViewData& view, double seconds);
    // The tone generator's sound, appended at the end of the file; nothing
    // is pushed when its duration gives no frame.
    void insertGeneratedSound(FileSessionViewData& view);

    // Recording entry points. False (with an error in the log) when no
    // recording file could be made.
    bool startRecordingTempFile(FileSessionViewData& view);
    // The take that began at startFrame has ended: the post-roll silence of
    // the options is appended and the take becomes one undoable command.
    void finishRecording(FileSessionViewData& view, int32_t startFrame);
    // Selects the most recent take still in the history and plays it.
    void playLastTake(FileSessionViewData& view);

    // Copy buffer and pasting.
    void copySelection(FileSessionViewData& view);
    void paste(FileSessionViewData& view);
    // Takes the other session's copy buffer as this session's own. False
    // (nothing changed) when the other has none or the formats differ
    // (message 50 shown).
    bool importCopyBuffer(FileSessionViewData& view, FileSessionImplementation& other);
    // Pastes the system clipboard's audio. False when there is none or its
    // format differs from the file's (message 50 shown).
    bool pasteFromClipboard(FileSessionViewData& view);
    // Forgets the copy buffer.
    void resetCopyBuffer();

    // Markers. Code -1: an ordinary marker over the selection (a point at
    // the cursor when it is empty); -6: ten seconds around the cursor, made
    // as code -1. Returns the id of the marker (an existing one with the
    // same range: no command).
    int64_t addMarker(FileSessionViewData& view, bool makeCurrent, int32_t code, const QString& description);
    void changeMarker(FileSessionViewData& view, const FileMarkerInfo& previousInfo, const FileMarker& marker);
    void setFileDescription(FileSessionViewData& view, const QString& text);
    void deleteSelectedMarkers(FileSessionViewData& view);
    void mergeSelectedMarkers(FileSessionViewData& view);
    // Makes the marker current and brings it into the window's view.
    void showMarker(FileSessionViewData& view, const FileMarker& marker, bool fitToMarker, bool selectRange,
                    bool animate);

    // Slider edits: each snapshots the set, changes it and commits with its
    // kind (1 delete one, 2 delete selected, 6 spread, 9 arrange, 10 line
    // selection, 11 list).
    void deleteSlider(FileSessionViewData& view, const Slider* slider);
    void deleteSelectedSliders(FileSessionViewData& view);
    void spreadSelectedSliders(FileSessionViewData& view);
    void arrangeSelectedSliders(FileSessionViewData& view);
    // line < 0: every selected line.
    void toggleSliderLineSelection(FileSessionViewData& view, int32_t line);
    void applySliderList(FileSessionViewData& view, const std::vector<double>& values);
    // The current slider set is snapshot for the next commitSliderEdit.
    void snapshotSliders();
    // Tidies the set and records the edit since the last snapshot.
    void commitSliderEdit(FileSessionViewData& view, int32_t kind);
    // With a selection: inserts a slider over it and returns 0; else returns
    // the selection start in seconds.
    double insertSliderAtSelection(FileSessionViewData& view);
    void setTemporalSliders(FileSessionViewData& view, bool toggle, bool value);
    // The slider set's tones as a MIDI file: pitch bends unless the options
    // round to piano notes, the selected lines too in the options' second
    // MIDI-export mode. False when the file could not be written (logged).
    bool exportToneMidiFile(const QString& path);

    // Makes the tones selected on the sliders the dispatcher's overtone
    // selection (this session's tone selection becomes its active owner);
    // true when any tone is selected.
    virtual bool activateToneSelection(ToneDispatcher& dispatcher);
    ToneSelectionOwner& getToneSelection() { return toneSelection; }

    // False when the mode is the current one; else whether the store's
    // channel selection changed.
    bool setChannelMode(int32_t mode);

    // Small operations.
    void updateTimeFormatter(FileSessionViewData& view);
    // False when the peak data could not be built (cancelled or failed).
    bool rebuildPeakData(FileSessionViewData& view, WaveViewLoadListener* progress);

    // The filtered-playback cache while the filter stage has one (owned
    // there); the edits invalidate it after every change of the audio.
    StreamFilterCache* filteredStream = nullptr;

    // --- Filtered playback (defined in FileSessionFilterStage.cpp) --------------
    // With the slider set's filter active and at least one band: the filter
    // stage is made (or, when it exists, given the bands again); otherwise an
    // existing stage is taken down and the views read the store again. The
    // transport stops around a change of the stage and comes back as it was.
    void updatePlaybackFilter(FileSessionViewData& view);
    // Runs step on view and then on every other window of the file.
    void forEachWindow(FileSessionViewData& view, const std::function<void(FileSessionViewData&)>& step);
    void createFilterStage(FileSessionViewData& view);
    void updateFilterStage(FileSessionViewData& view);
    // What the player and the spectrum read: the filtered stream while there
    // is one, else the store.
    class PlaybackDataSource* getPlaybackSource() const;
    // The filter stage's objects: the block filter and the cache over the
    // store (filteredStream points at the cache while it lives).
    struct FilterStage;
    struct FilterStageDeleter
    {
        void operator()(FilterStage* stage) const;
    };
    std::unique_ptr<FilterStage, FilterStageDeleter> filterStage;
    // --- end of filtered playback -----------------------------------------------

    // The window's slider transparency (0.5 in temporal mode).
    float sliderTransparency = 0.0f;

    RecordingDestination* fileManager;  // the audio store (owned by a full session)
    PeakPyramid* peakData = nullptr;    // waveform peaks over the store (owned by a full session)
    SliderData sliderData;
    SliderSetState sliderSnapshot;      // the slider set before the current slider edit
    FileMarkerData markers;
    std::vector<FileSession*> handles;  // the windows, in order of registration
    int64_t databaseFileId = 0;         // 0 = not registered, negative = temporary
    FrameNumberFormatter timeFormatter;
    double secondsPerFrame = 0.0;
    uint32_t samplingRate = 0;
    double analysisSecondsPerFrame = 0.0; // 1 / samplingRate, for the command texts
    QString name;                       // the session's own name while the file has no path
    bool viewLaidOut = false;           // set by the first setViewSize
    bool storeSynced = false;
    bool unchangedSinceSave = true;
    bool treatAsUnchanged = false;
    // Playing the selected frequencies of the slider set (the set itself has
    // no place for the switch yet).
    bool playSelectedFrequencies = false;
    // Two analysis switches of the file that its windows' time rulers keep
    // for their views.
    uint8_t analysisFlags[2] = {0, 0};
    int32_t recordedTakes = 0;
    int32_t generatedTakes = 0;
    // What the windows show of the last edit.
    FrameRange selection;
    int32_t cursorFrame = 0;
    // Lent by the engine, not owned; null when absent.
    Options::QuillonOptions* options = nullptr;
    const Options::ToneGeneratorOptions* toneGeneratorOptions = nullptr;  // null: the defaults
    FileSessionManager::MainAppWindow* mainWindow = nullptr;

private:
    // A laid-out window's spectrogram and spectrum models take the
    // analysers' bin counts, keeping their layout; the spectrogram's columns
    // are computed again.
    void takeBinCounts(FileSessionViewData& view);
    void stopThreads(FileSessionViewData& view);
    // The window's EGG models as the options' visibility word asks.
    void updateEggModels(FileSessionViewData& view);
    void takeEmbeddedMarkers(const FileMarkerData& embedded, const SliderData& embeddedSliders);
    // Helpers of the session edits.
    void stopTransport();
    // Runs the command through the history (the session performs it
    // directly when it has none); false when its perform step failed.
    bool runCommand(Command* command);
    // Stores an already performed command.
    void recordCommand(Command* command);
    // startRecordingTempFile when the store has neither a file nor a
    // recording file; the edit goes on either way.
    void ensureRecordingTempFile(FileSessionViewData& view);
    void applySelection(FileSessionViewData& view, const FrameRange& range);
    void invalidateFilteredStream();
    // The session's rate from the store while it has none of its own.
    void adoptStoreRate();
    // The copy buffer pasted at the selection (over it) or the cursor.
    void pasteCopyBuffer(FileSessionViewData& view);

    SessionEngineServices* engine = nullptr;
    FrequencyAnalyzer analyzer;
    FrequencyAnalyzer secondaryAnalyzer;
    Tessavo::Tessavo3 pitchFilter;
    Tessavo::Tessavo3 secondaryPitchFilter;
    bool pitchTracking = false;
    // The filtered-playback stage joins the session with its subsystem.
    std::unique_ptr<CommandHistory> commandHistory;
    std::unique_ptr<RecordingDestination> ownedFileManager;
    std::unique_ptr<PeakPyramid> ownedPeakData;
    // Both read the store: declared after it, so they go first.
    std::unique_ptr<EggFileManagerProxy> eggSource;
    std::unique_ptr<EggHistoryAnalyzer> eggHistoryAnalyzer;
    std::unique_ptr<FileManagerCommands::AudioFileCopyCommand> copyBuffer;
    FileSession* activeHandle = nullptr;
    // The tones selected on the sliders, as the tone dispatcher plays them.
    ToneSelectionOwner toneSelection;
};
