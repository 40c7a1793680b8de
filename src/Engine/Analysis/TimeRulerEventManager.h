#pragma once
#include "Analysis/ViewListeners.h"
#include "Analysis/ViewUpdateThreads.h"
#include <cstdint>
#include <memory>
#include <vector>

class FileMarkerData;
class FreqViewModelInput;
class FreqViewModelSpectrogram;
class MainWaveViewModelOutput;
class ShortTermWaveViewModelBase;
class SpectrumModel;
class WaveViewModelInput;
class WaveViewModelOutput;
namespace Options { class QuillonOptions; }

// Told of every selection change of a session window (the window's LTAS
// selection job follows it). Called on the GUI thread.
class SelectionFollower
{
public:
    virtual void update(const FrameRange& selection, int32_t totalFrames) = 0;

protected:
    ~SelectionFollower() = default;
};

// The models a session window's TimeRulerEventManager drives; none is owned.
struct TimeRulerModels
{
    // Asked how many markers the file holds; may be null (none).
    const FileMarkerData* markers = nullptr;
    // The main waveform (its input follows the frequency views).
    WaveViewModelInput* waveInput = nullptr;
    MainWaveViewModelOutput* waveOutput = nullptr;
    FreqViewModelInput* freqInput = nullptr;
    FreqViewModelSpectrogram* spectrogram = nullptr;
    SpectrumModel* spectrumModel = nullptr;
    // The time ruler's waveform.
    WaveViewModelInput* rulerInput = nullptr;
    WaveViewModelOutput* rulerOutput = nullptr;
    // Two flag bytes of the session implementation, kept for the views.
    const uint8_t* analysisFlagA = nullptr;
    const uint8_t* analysisFlagB = nullptr;
    // "snapMode" is read; may be null (snapping off).
    const Options::QuillonOptions* options = nullptr;
    // Stand-ins for spectrogram and spectrumModel (for instance in tests);
    // not owned. When set they are used instead.
    SpectrogramUpdateTarget* spectrogramTarget = nullptr;
    SpectrumUpdateTarget* spectrumTarget = nullptr;
};

// The hub of one session window between its time models and everything that
// shows them. Once per engine tick updateViews looks at how much the
// frequency views' time-range model says has changed, feeds the spectrogram,
// spectrum and EGG history threads, refreshes the two waveforms, moves the
// LTAS of the selection and tells the registered views.
//
// GUI thread, except the Owner callbacks, which come on the update threads
// and only hand each notification to the listeners (which pass it on through
// queued signals). The listener lists are not locked: views register and
// unregister only while the threads are stopped (stopThreads) or idle.
class TimeRulerEventManager : public FreqViewSpectrogramUpdateThread::Owner,
                              public FreqViewSpectrumUpdateThread::Owner
{
public:
    explicit TimeRulerEventManager(const TimeRulerModels& models);
    // Deletes the EGG history thread, then stops the other two.
    ~TimeRulerEventManager() override;
    TimeRulerEventManager(const TimeRulerEventManager&) = delete;
    TimeRulerEventManager& operator=(const TimeRulerEventManager&) = delete;

    // ---- listener lists (append unless listed / erase keeping the order)
    void addRangedView(RangedViewBase* listener);
    void removeRangedView(RangedViewBase* listener);
    void addFreqViewRangeListener(FreqViewRangeListener* listener);
    void removeFreqViewRangeListener(FreqViewRangeListener* listener);
    void addFreqViewRangeThreadListener(FreqViewRangeThreadListener* listener);
    void removeFreqViewRangeThreadListener(FreqViewRangeThreadListener* listener);
    void addSpectrumUpdateListener(SpectrumUpdateListener* listener);
    void removeSpectrumUpdateListener(SpectrumUpdateListener* listener);
    void addEggHistoryListener(EggHistoryListener* listener);
    void removeEggHistoryListener(EggHistoryListener* listener);
    void addWaveViewRangeListener(WaveViewRangeListener* listener);
    void removeWaveViewRangeListener(WaveViewRangeListener* listener);
    void addTimeRulerListener(TimeRulerListener* listener);
    void removeTimeRulerListener(TimeRulerListener* listener);
    // Told by updateViews when the play position (the main waveform's
    // cursor frame) differs from the one of the previous step.
    void addPlaybackCursorListener(PlaybackCursorListener* listener);
    void removePlaybackCursorListener(PlaybackCursorListener* listener);

    // ---- the per-tick step
    // Nothing while not enabled. Returns false (no further round needed).
    bool updateViews(bool force);
    // Recomputes the main waveform from its own input and tells the time
    // ruler listeners; fromScratch also refills all of its columns.
    void updateWaveViewRange(bool fromScratch);
    // onRangeChanged of every FreqViewRangeListener.
    void notifyFreqViewRangeListeners();
    // A spectrogram view took new columns over frames: onRangeShown with the
    // frames and their time.
    void notifySpectrogramRange(const FrameRange& frames);

    // Stops the spectrogram, spectrum and (when present) EGG history
    // threads; true when none runs afterwards. Without wait the threads are
    // only asked to end after their pass (true when none was active).
    bool stopThreads(bool wait = true);

    // ---- flags and optional parts
    void setEnabled(bool on) { enabled = on ? 1 : 0; }
    bool isEnabled() const { return enabled != 0; }
    void setSpectrogramEnabled(bool on) { spectrogramEnabled = on ? 1 : 0; }
    bool isSpectrogramEnabled() const { return spectrogramEnabled != 0; }
    void setLiveSpectrumEnabled(bool on) { liveSpectrumEnabled = on ? 1 : 0; }
    bool isLiveSpectrumEnabled() const { return liveSpectrumEnabled != 0; }
    void setSpectrumAtCursor(bool on) { spectrumAtCursor = on ? 1 : 0; }
    bool isSpectrumAtCursor() const { return spectrumAtCursor != 0; }

    // The short-term EGG model (may be null), moved to the play position.
    void setShortTermWaveViewModel(ShortTermWaveViewModelBase* model) { eggModel = model; }
    ShortTermWaveViewModelBase* getShortTermWaveViewModel() const { return eggModel; }
    // The EGG history models (both null clears them). Any EGG history thread
    // over the previous models is deleted; a new one is made while enabled.
    void setEggHistoryModels(FreqViewModelInput* input, FreqViewModelSpectrogram* spectrogram);
    // The same with a stand-in for the column model (not owned).
    void setEggHistoryModels(FreqViewModelInput* input, SpectrogramUpdateTarget* target);
    FreqViewModelInput* getEggHistoryInput() const { return eggHistoryInput; }
    // On: makes the EGG history thread when models exist and it does not;
    // off: deletes it (stopping it first).
    void setEggHistoryEnabled(bool on);
    bool isEggHistoryEnabled() const { return eggHistoryEnabled != 0; }
    // May be null (no LTAS of the selection).
    void setLtasSelectionFollower(SelectionFollower* follower) { ltasFollower = follower; }
    SelectionFollower* getLtasSelectionFollower() const { return ltasFollower; }

    FreqViewSpectrogramUpdateThread& getSpectrogramThread() { return spectrogramThread; }
    FreqViewSpectrumUpdateThread& getSpectrumThread() { return spectrumThread; }
    EggHistoryUpdateThread* getEggHistoryThread() const { return eggHistoryThread.get(); }
    const uint8_t* getAnalysisFlagA() const { return models.analysisFlagA; }
    const uint8_t* getAnalysisFlagB() const { return models.analysisFlagB; }

    // ---- Owner callbacks (update threads)
    void onSpectrogramColumnsReady(const FrameRange& frames) override;
    void onEggHistoryReady(const FrameRange& frames) override;
    // With no spectrum view registered the result is taken out of the model
    // here, so that results do not pile up.
    void onSpectrumReady() override;

private:
    // Stops the update threads, then adds or removes listener.
    template <typename T>
    void changeThreadList(std::vector<T*>& list, T* listener, bool add);
    bool hasSeveralMarkers() const;
    bool hasFixedWaveLength() const;
    FrameRange requestedFrames() const;
    void notifyTimeRulerListeners(int32_t outputLevel);
    void makeEggHistoryThread();
    // Hands the EGG history's model, zoomed to the visible frames, to its
    // thread (when the history is on and the sound has an EGG channel).
    void requestEggHistoryUpdate(const FrameRange& visible, int32_t totalFrames);

    TimeRulerModels models;
    std::unique_ptr<SpectrumUpdateTarget> ownedSpectrumTarget;
    SpectrumUpdateTarget* spectrumTarget;
    std::unique_ptr<SpectrogramUpdateTarget> ownedSpectrogramTarget;
    uint8_t enabled = 0;
    uint8_t spectrogramEnabled = 0;
    uint8_t liveSpectrumEnabled = 0;
    uint8_t eggHistoryEnabled = 0;
    uint8_t spectrumAtCursor = 0;

    std::vector<RangedViewBase*> rangedViews;
    std::vector<FreqViewRangeListener*> freqViewRangeListeners;
    std::vector<FreqViewRangeThreadListener*> freqViewRangeThreadListeners;
    std::vector<SpectrumUpdateListener*> spectrumUpdateListeners;
    std::vector<EggHistoryListener*> eggHistoryListeners;
    std::vector<WaveViewRangeListener*> waveViewRangeListeners;
    std::vector<TimeRulerListener*> timeRulerListeners;
    std::vector<PlaybackCursorListener*> playbackCursorListeners;
    // The play position the playback cursor listeners last heard of.
    int32_t notifiedPlayPosition = -1;

    ShortTermWaveViewModelBase* eggModel = nullptr;
    FreqViewModelInput* eggHistoryInput = nullptr;
    FreqViewModelSpectrogram* eggHistorySpectrogram = nullptr;
    SpectrogramUpdateTarget* eggHistoryTarget = nullptr;
    SelectionFollower* ltasFollower = nullptr;

    FreqViewSpectrogramUpdateThread spectrogramThread;
    FreqViewSpectrumUpdateThread spectrumThread;
    std::unique_ptr<EggHistoryUpdateThread> eggHistoryThread;
};
