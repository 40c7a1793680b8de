#pragma once
#include "Analysis/WaveViewModelInput.h"
#include "Analysis/FreqViewModelInput.h"
#include "Util/FrameRange.h"
#include <QRect>
#include <QString>
#include <cstdint>
#include <vector>

class AnalysisViewAdapter;
class AnalysisViewBase;
class CommandHistory;
class FileMarker;
class FileMarkerData;
struct FileMarkerInfo;
class FileSession;
class FilterStrengthSliderGeometry;
class FreqViewModelSpectrogram;
class FrequencyAnalyzer;
class SpectrumModel;
class StatusbarInfo;
class TimeRulerEventManager;
class ToneDispatcher;
class ToneSelectionOwner;
class UICursorListener;
class FileSessionImplementation;
class FileSessionViewData;
class LinLogConverter;
class MainView;
class PeakPyramid;
class RecordingDestination;
class SessionEngineServices;
class ShortTermWaveViewModelBase;
class Slider;
class SliderData;
class FrameNumberFormatter;
class WaveViewLoadListener;
class WaveViewModelOutput;
namespace FileManagerCommands {
class AudioFileCopyCommand;
}
namespace Options {
class QuillonOptions;
}

// What the engine's session registry and the pane layout call on a window.
// Not deleted through this interface (hence no virtual destructor).
class FileSessionHandle
{
public:
    virtual int32_t getId() const = 0;
    // The window's title: the file name, with ":<number>" while several
    // windows show the file.
    virtual QString getWindowTitle() const = 0;
    virtual QString getFilePath() const = 0;
    virtual QRect getWindowGeometry() const = 0;
    // The document view attached to the window, or null.
    virtual MainView* getMainView() const = 0;
    virtual bool getWindowFlag() const = 0;
    // Places the document view in rect. flag1: the window is the current
    // one of its pane; flag2: it shows its frequency-axis parts; index: 0
    // when the panes are not tiled or lie side by side, 1 for the top and 2
    // for a lower pane of stacked tiling. True when anything changed.
    virtual bool setWindowPlacement(const QRect& rect, bool flag1, bool flag2, int32_t index) = 0;
    // Makes the window the active one of its file.
    virtual void activate() = 0;

protected:
    ~FileSessionHandle() = default;
};

// Links one handle into the ring of the handles that share an open file.
// The ring as a whole owns the implementation: the last node to leave
// deletes it.
class SharedImplementationRef
{
public:
    SharedImplementationRef() = default;
    SharedImplementationRef(const SharedImplementationRef&) = delete;
    SharedImplementationRef& operator=(const SharedImplementationRef&) = delete;

    // A ring of one around a new implementation (taken over).
    void adopt(FileSessionImplementation* impl);
    // Joins other's ring just before other's node.
    void joinBefore(SharedImplementationRef& other);
    // Leaves the ring; the last node deletes the implementation.
    void release();

    FileSessionImplementation* get() const { return impl; }
    const SharedImplementationRef* getNext() const { return next; }
    const SharedImplementationRef* getPrevious() const { return previous; }
    bool isAlone() const { return next == this; }

private:
    FileSessionImplementation* impl = nullptr;
    SharedImplementationRef* next = this;
    SharedImplementationRef* previous = this;
};

// The handle of one document window on one open sound file. Handles made
// from one another share one FileSessionImplementation (the file's data);
// each owns its window's FileSessionViewData. Almost every member forwards
// in one line. GUI thread only.
class FileSession : public FileSessionHandle
{
public:
    // Without shareWith the window gets a new, empty file; with it the
    // window shows shareWith's file and takes over its time range,
    // selection and cursor.
    FileSession(SessionEngineServices& engine, FileSession* shareWith);
    virtual ~FileSession();
    FileSession(const FileSession&) = delete;
    FileSession& operator=(const FileSession&) = delete;

    // FileSessionHandle.
    int32_t getId() const override;
    QString getWindowTitle() const override;
    QString getFilePath() const override;
    QRect getWindowGeometry() const override;
    MainView* getMainView() const override;
    bool getWindowFlag() const override;
    bool setWindowPlacement(const QRect& rect, bool flag1, bool flag2, int32_t index) override;
    void activate() override;

    // Shared parts.
    FileSessionImplementation* getImplementation() const { return ref.get(); }
    FileSessionViewData* getViewData() const { return viewData; }
    // The document view's calls, each only while a view is attached.
    void refreshMainView() const;
    void notifyMainViewActivated() const;
    SessionEngineServices* getAppEngine() const;
    Options::QuillonOptions* getOptions() const;
    RecordingDestination* getFileManager() const;
    PeakPyramid* getPeakData() const;
    SliderData& getSliderData() const;
    FileMarkerData& getFileMarkerData() const;
    CommandHistory* getCommandHistory() const;
    FileManagerCommands::AudioFileCopyCommand* getCopyBuffer() const;
    int64_t getDatabaseFileId() const;
    FrameNumberFormatter& getTimeFormatter() const;
    double getSecondsPerFrame() const;
    int32_t getSamplingRate() const;
    const std::vector<FileSession*>& getHandles() const;
    int32_t getHandleCount() const;
    // 20 log10 of the peak data's overall maximum.
    float getMaxLevelDb() const;

    // Names and ranges.
    QString getFileName() const;
    QString getDisplayName() const;
    // The window's selection, or the whole file when it is empty.
    FrameRange getSelectionOrFileRange() const;

    // Window parts. The two time-range models are virtual so that doubles
    // of the engine's registry can stand in for a window.
    virtual FreqViewModelInput* getFreqViewModelInput() const;
    virtual WaveViewModelInput* getWaveViewModelInput() const;
    WaveViewModelOutput* getWaveViewModelOutput() const;
    WaveViewModelInput* getLinkedWaveViewModelInput() const;
    WaveViewModelOutput* getLinkedWaveViewModelOutput() const;
    LinLogConverter& getLinLogConverter(int32_t index) const;
    // The frequency views' models and their hub; never null while the
    // window exists.
    FreqViewModelSpectrogram* getFreqViewModelSpectrogram() const;
    SpectrumModel* getSpectrumModel() const;
    TimeRulerEventManager* getTimeRulerEventManager() const;
    // The primary frequency analyser of the file.
    FrequencyAnalyzer* getFrequencyAnalyzer() const;
    // The EGG models of the window: the short-term (contact-quotient) model
    // and the EGG history's time range and columns. Each is null while the
    // file's analysis set-up has none; the set-up may drop them at any
    // change of the layout or the EGG settings, so views fetch them anew
    // rather than keep them.
    ShortTermWaveViewModelBase* getShortTermWaveViewModel() const;
    bool hasShortTermWaveViewModel() const;
    FreqViewModelInput* getEggHistoryViewModelInput() const;
    FreqViewModelSpectrogram* getEggHistorySpectrogram() const;
    // The EGG history pane got this size: its time range and the linked wave
    // view take the width, its columns the whole layout. Nothing without the
    // EGG history models.
    void setEggHistoryViewSize(int32_t width, int32_t height);
    // The engine's tone dispatcher; null for a window without an engine.
    ToneDispatcher* getToneDispatcher() const;
    // The file's tone selection: the owner its views play and select tones
    // for. Never null.
    ToneSelectionOwner* getToneSelectionOwner() const;
    // The status-bar readouts of the window's views.
    StatusbarInfo& getStatusbarInfo() const;
    // The band-control layout of the primary (0) or secondary (1) frequency
    // view; any other index reads as 0.
    FilterStrengthSliderGeometry& getFilterStrengthSliderGeometry(int32_t index) const;
    // Hover sharing: onCursorChanged of every cursor listener of the window
    // except sender, in registration order (UICursorListener for the bits).
    void notifyViewListeners(UICursorListener* sender, int32_t what, double frequency, int32_t pixel,
                             double value) const;
    int32_t getWindowPlacementIndex() const;
    bool getWindowFlag2() const;
    void setMainView(MainView* view);
    // The orientation of the primary and secondary frequency axes (true:
    // vertical).
    void setFrequencyAxisFlag(bool primary, bool secondary);
    // Stops the window's update threads; without wait they are only asked
    // to end after their current pass.
    void stopThreads(bool wait);
    void setFrequencyScale(const LinLogConverter& converter);

    // Window state.
    void deactivate();
    // While playback runs a filtered stream reports its whole length; at
    // rest it trims the frames its filter has not settled on.
    void onPlaybackStarted();
    void onPlaybackStopped();
    // What playback reads: the filtered stream while there is one, else the
    // store.
    class PlaybackDataSource* getPlaybackSource() const;

    // File lifecycle.
    void initNewFile();
    // Builds the waveform peaks of the file anew (after the displayed
    // channels changed) and redraws the window's overview waveform; false
    // when the peaks cannot be built.
    bool rebuildPeakData();
    // False when the file cannot be opened; reason, when given, then says
    // why in words the shell can show.
    bool openFile(const QString& path, WaveViewLoadListener* progress, QString* reason = nullptr);
    // False when the file could not be saved; reason, when given, then says
    // why in words the shell can show (empty when no reason is known).
    bool saveFile(const QString& path, WaveViewLoadListener* progress, QString* reason = nullptr);
    void saveLayoutFile(const QString& path);
    void loadLayoutFile(const QString& path);
    void setNewFileName(const QString& name);
    void renumberWindows();
    void synchronizeWindows();

    // State flags.
    void setTreatAsUnchanged(bool value);
    void setMarkerTrackingFlag();
    void clearSyncedFlags();
    // Marks the audio as changed since new, open or save (or, with false,
    // as unchanged again); the markers keep their own state.
    void setAudioModified(bool modified);
    bool isUnchanged() const;

    // Markers. showMarker makes the marker current and brings it into view:
    // fitToMarker zooms to a range marker, selectRange selects it, animate
    // moves there by the window's animation (otherwise at once, the cursor
    // on the marker's start). changeMarker records one undoable change from
    // before to marker's present state.
    void showMarker(const FileMarker& marker, bool fitToMarker, bool selectRange, bool animate);
    void changeMarker(const FileMarkerInfo& before, const FileMarker& marker);

    // The analysis dock's view reports on this window: a report adapter of
    // the window binds it to the engine's analyses, unless the window has
    // one already (the first view stays) or the engine has no analyses to
    // offer. A view that goes before the window detaches itself first.
    void attachAnalysisView(AnalysisViewBase* view);
    // A view that goes leaves the window: the report adapter that reports
    // to it is dropped (nothing for another view).
    void detachAnalysisView(AnalysisViewBase* view);
    // The window's report adapter, or null before a view was attached.
    AnalysisViewAdapter* getAnalysisViewAdapter() const;

    // Playback and analysis set-up.
    void prepareForPlayback();
    // Brings filtered playback in line with the slider set's frequency
    // filter (sets up, changes or removes the filter stage).
    void updatePlaybackFilter();
    // A filter band around hz on the window's primary frequency axis; 0 Hz
    // stands for 200 Hz.
    void addFilterBand(double hz);
    // Slider drags: the set is stored when a drag starts; commitSliderEdit
    // then records the change since then as one undo step of its kind (3
    // pitch, 4 move, 5 resize, 7 overtones, 8 undertones).
    void storeSliderState();
    void commitSliderEdit(int32_t kind);
    // With a selection: one undo step that inserts a slider over it.
    void insertSliderAtSelection();
    // toggle flips temporal mode; otherwise temporal mode becomes !value, so
    // (false, false) turns it on.
    void setTemporalSliders(bool toggle, bool value);
    void initializeAnalyzer();
    void setViewSize(bool flag1, int32_t width, int32_t height, bool flag2, int32_t width2, int32_t height2);
    void resetViewRange();
    // Stops playback and recording, opens the recording temporary file when
    // the store has none, and appends the tone generator's sound ("duration"
    // of its options) at the end of the audio as one undoable step; a
    // duration that gives no frame pushes no step.
    void insertGeneratedSound();
    // Opens the store's recording temporary file (format from the device
    // options) and makes the views follow the position; false, after the
    // log line "Cannot create temp file for recording.", when it cannot be
    // made.
    bool startRecordingTempFile();

    // Undo; false when there was nothing to undo or redo.
    bool undo();
    bool redo();
    void discardRedoCommands();

    // ---- edits the document view forwards (delete, crop, fade, normalize,
    // silence, replay take)
    // The window's selection edits, each one undoable command (see
    // FileSessionImplementation): an empty selection makes delete, crop and
    // replace do nothing; fade and normalize then work on the whole file.
    void deleteSelection();
    void cropToSelection();
    void fadeSelection(bool fadeIn);
    void normalizeSelection(double dB);
    void replaceSelectionWithSilence();
    // seconds of silence at the cursor.
    void insertSilence(double seconds);
    // Selects the most recent take still in the history and plays it.
    void replayLastTake();
    // ---- end of edits

    // ---- markers, filter and MIDI export the document view forwards
    // A marker over the selection (a point at the cursor when it is empty)
    // as one undoable command; kind -1 ordinary, -3 thumb up, -4 thumb
    // down, -6 from 5 s before to 5 s after the cursor (kept as -1). With
    // edit the marker becomes current for the marker editor. Returns its id
    // (an existing marker with the same range: that one's, no command).
    int64_t addMarker(bool edit, int32_t kind, const QString& text);
    // The description of the whole-file marker, as one undoable change.
    void setFileDescription(const QString& text);
    // Undoable; nothing with too few selected markers.
    void mergeSelectedMarkers();
    void deleteSelectedMarkers();
    // The slider set's frequency filter over the selection (the whole file
    // when it is empty), one undoable command.
    void applyFrequencyFilter();
    // The slider set's tones as a Standard MIDI File; NMException when the
    // file cannot be written.
    void exportToneMidiFile(const QString& path);
    // Slider-set edits, each one undoable step; nothing when they find
    // nothing to change.
    void deleteSelectedSliders();
    // Removes one slider of the set (nothing for one it does not hold).
    void deleteSlider(const Slider* slider);
    void spaceSlidersEvenly();
    void sortSlidersByPitch();
    // ---- end of markers

protected:
    // A window with no file and no view data behind it, for doubles of the
    // engine's registry that override what they answer.
    FileSession();

private:
    SharedImplementationRef ref;
    FileSessionViewData* viewData = nullptr;
};
