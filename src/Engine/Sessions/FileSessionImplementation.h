#pragma once
#include "Analysis/FrequencyAnalyzer.h"
#include "Analysis/PitchFilter.h"
#include "Engine/MainAppWindow.h"
#include "Sessions/FileMarker.h"
#include "Tones/SliderData.h"
#include "Util/FrameNumberFormatter.h"
#include "Util/FrameRange.h"
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

class CommandHistory;
class EggFileManagerProxy;
class EggHistoryAnalyzer;
class FileSession;
class FileSessionViewData;
class PeakPyramid;
class RecordingDestination;
class SessionEngineServices;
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
    bool openFile(FileSessionViewData& view, const QString& path, WaveViewLoadListener* progress);
    // Writes the audio unless the file is unchanged and stays where it is;
    // then stores the file and its markers in the database. False when the
    // audio could not be written (the database is then left alone).
    bool saveFile(const QString& path, WaveViewLoadListener* progress);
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
    void stopThreads(FileSessionViewData& view);
    // The window's EGG models as the options' visibility word asks.
    void updateEggModels(FileSessionViewData& view);
    void takeEmbeddedMarkers(const FileMarkerData& embedded, const SliderData& embeddedSliders);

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
};
