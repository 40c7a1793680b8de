#pragma once
#include "Analysis/AnalyzerDisplayMode.h"
#include "Analysis/FrequencyFilterData.h"
#include "Analysis/LinLogConverter.h"
#include "Util/ListenerList.h"
#include <QRect>
#include <cstdint>
#include <memory>
#include <vector>

class FileSession;
class FileSessionViewData;
class FreqViewModelInput;
class FreqViewModelSpectrogram;
class LtasSelectionFollower;
class ShortTermWaveViewModelBase;
class MainWaveViewModelOutput;
class SpectrumModel;
class TimeRulerEventManager;
class MainView;
class PeakPyramid;
class SessionEngineServices;
class SessionAnalysisAdapter;
class AnalysisOwner;
class AnalysisViewAdapter;
class AnalysisViewBase;
class WaveViewModelInput;
class WaveViewModelOutput;

// A view that mirrors the cursor and hover position of its window. what's
// bits: 1 frequency hover ended, 2 intensity or amplitude hover ended, 4
// frequency valid, 8 cross-cursor pixel valid, 16 value valid (a level in dB
// or an amplitude), 32 set by the waveform together with 16.
class UICursorListener
{
public:
    virtual ~UICursorListener() = default;
    virtual void onCursorChanged(int32_t what, double frequency, int32_t pixel, double value) = 0;
};

// Everything that belongs to one document window on a file: the two
// frequency axes, the time-range model of the frequency views, the two
// wave-view models with their outputs, the cursor listeners, the window
// placement and the window's id and number. Each FileSession owns one.
// GUI thread only.
class FileSessionViewData
{
public:
    // engine may be null (a window without an engine): the axes then start
    // as default converters. peaks: the file's peak data the two waveform
    // outputs read (may be null).
    FileSessionViewData(FileSession* handle, SessionEngineServices* engine, PeakPyramid* peaks);
    virtual ~FileSessionViewData();
    FileSessionViewData(const FileSessionViewData&) = delete;
    FileSessionViewData& operator=(const FileSessionViewData&) = delete;

    // Ids come from one process-wide counter starting at 0, never reused.
    virtual int32_t getId() const { return id; }
    virtual QRect getWindowGeometry() const { return geometry; }
    // Stores the placement; true when any of the four values changed. When
    // the window became current through a change and a main view is
    // attached, the main view's answer to the new layout is returned instead.
    virtual bool setWindowPlacement(const QRect& rect, bool flag1, bool flag2, int32_t index);
    // The stored rectangle becomes empty (the layout is to be made anew).
    void clearWindowGeometry() { geometry = QRect(); }

    FileSession* getHandle() const { return handle; }
    MainView* getMainView() const { return mainView; }
    void setMainView(MainView* view) { mainView = view; }

    // Axis 0 belongs to the primary, axis 1 to the secondary frequency view;
    // any other index reads as 0.
    LinLogConverter& getLinLogConverter(int32_t index) { return axes[index == 1 ? 1 : 0]; }
    // The orientation of each axis: true runs it vertically.
    void setFrequencyAxisFlag(bool primary, bool secondary);
    // Both axes take the converter's settings, each keeping its own pixel
    // extent and orientation; the frequency views are invalidated.
    void setFrequencyScale(const LinLogConverter& converter);

    FreqViewModelInput& getFreqViewModelInput() { return *freqInput; }
    WaveViewModelInput& getWaveViewModelInput() { return *waveInput; }
    const WaveViewModelInput& getWaveViewModelInput() const { return *waveInput; }
    MainWaveViewModelOutput& getWaveViewModelOutput() { return *waveOutput; }
    WaveViewModelInput& getLinkedWaveViewModelInput() { return *linkedWaveInput; }
    WaveViewModelOutput& getLinkedWaveViewModelOutput() { return *linkedWaveOutput; }
    FreqViewModelSpectrogram& getSpectrogram() { return *spectrogram; }
    SpectrumModel& getSpectrumModel() { return *spectrumModel; }
    // The hub of the window's update threads and view listeners.
    TimeRulerEventManager& getTimeRuler() { return *timeRuler; }

    // The window's update threads: stopped before any model of the window
    // is reconfigured; the pending view changes committed (force: follow
    // the play position even when not centred). Without wait the threads
    // are only asked to end after their pass.
    void stopThreads(bool wait = true);
    void updateViews(bool force);

    bool isInactive() const { return inactive; }
    void setInactive(bool value) { inactive = value; }

    // Appends unless listed / removes the first occurrence.
    void addUICursorListener(UICursorListener* listener);
    void removeUICursorListener(UICursorListener* listener);
    // Every listener except sender, in registration order.
    void notifyViewListeners(UICursorListener* sender, int32_t what, double frequency, int32_t pixel, double value);

    // The status-bar readouts of the window's views.
    StatusbarInfo& getStatusbarInfo() { return statusbarInfo; }
    // The band-control layout of the primary (0) or secondary (1) frequency
    // view; any other index reads as 0.
    FilterStrengthSliderGeometry& getFilterStrengthSliderGeometry(int32_t index)
    {
        return filterGeometry[index == 1 ? 1 : 0];
    }

    int32_t getWindowNumber() const { return windowNumber; }
    void setWindowNumber(int32_t number) { windowNumber = number; }
    bool getWindowFlag() const { return placementFlag1; }
    bool getWindowFlag2() const { return placementFlag2; }
    int32_t getWindowPlacementIndex() const { return placementIndex; }

    // The optional EGG models: the short-term (contact-quotient) model and
    // the time range and columns of the EGG history pane. The set-up of the
    // file's analysis makes and drops them; the window owns them.
    ShortTermWaveViewModelBase* getShortTermWaveViewModel() const { return eggShortTermModel.get(); }
    bool hasShortTermWaveViewModel() const { return eggShortTermModel != nullptr; }
    FreqViewModelInput* getEggHistoryViewModelInput() const { return eggHistoryInput.get(); }
    FreqViewModelSpectrogram* getEggHistorySpectrogram() const { return eggHistorySpectrogram.get(); }
    // Replace the models (null drops them). The caller has taken them from
    // the time ruler and stopped its threads first.
    void setShortTermWaveViewModel(std::unique_ptr<ShortTermWaveViewModelBase> model);
    void setEggHistoryModels(std::unique_ptr<FreqViewModelInput> input,
                             std::unique_ptr<FreqViewModelSpectrogram> spectrogram);
    // The EGG history pane's size: its time range and the linked wave view
    // take the width, its columns the whole layout. Nothing without the
    // EGG history models.
    void setEggHistoryViewSize(int32_t width, int32_t height);

    // Restarts the LTAS of the selection when the selection changes; null
    // when the engine has no LTAS manager.
    LtasSelectionFollower* getLtasSelectionFollower() const { return ltasFollower.get(); }

    // -1 while no zoom animation runs.
    // The window as the analysis dock sees it (made on first use).
    SessionAnalysisAdapter& getAnalysisSession();
    // The report of the analysis dock on this window: made when the dock
    // attaches its view (nothing when one exists), active while the window
    // is active. Null before.
    void attachAnalysisView(AnalysisOwner& owner, AnalysisViewBase* view);
    // Drops the report adapter when it reports to view (a view that goes).
    void detachAnalysisView(AnalysisViewBase* view);
    AnalysisViewAdapter* getAnalysisViewAdapter() const { return analysisAdapter.get(); }
    bool hasAnalysisViewAdapter() const { return analysisAdapter != nullptr; }
    // Switches the report on or off; nothing without one.
    void setAnalysisActive(bool on);

    int32_t getAnimationIndex() const { return animationIndex; }
    void setAnimationIndex(int32_t index) { animationIndex = index; }

private:
    FileSession* handle;
    MainView* mainView = nullptr;
    LinLogConverter axes[2];
    bool inactive = false;
    std::unique_ptr<WaveViewModelInput> linkedWaveInput;
    std::unique_ptr<WaveViewModelOutput> linkedWaveOutput;
    std::unique_ptr<FreqViewModelInput> freqInput;
    std::unique_ptr<WaveViewModelInput> waveInput;
    std::unique_ptr<MainWaveViewModelOutput> waveOutput;
    std::unique_ptr<FreqViewModelSpectrogram> spectrogram;
    std::unique_ptr<SpectrumModel> spectrumModel;
    std::unique_ptr<TimeRulerEventManager> timeRuler;
    std::unique_ptr<ShortTermWaveViewModelBase> eggShortTermModel;
    std::unique_ptr<FreqViewModelInput> eggHistoryInput;
    std::unique_ptr<FreqViewModelSpectrogram> eggHistorySpectrogram;
    std::unique_ptr<LtasSelectionFollower> ltasFollower;
    // The zoom animation joins the window with its subsystem.
    int32_t animationIndex = -1;
    ListenerList<UICursorListener> cursorListeners;
    StatusbarInfo statusbarInfo;
    FilterStrengthSliderGeometry filterGeometry[2];
    int32_t id;
    int32_t windowNumber = 0;
    QRect geometry;
    bool placementFlag1 = true;
    bool placementFlag2 = true;
    int32_t placementIndex = 0;
    // The analysis dock's view of the window; holds only the handle.
    std::unique_ptr<SessionAnalysisAdapter> analysisSession;
    // Listens to the window's time ruler; the destructor ends it first.
    std::unique_ptr<AnalysisViewAdapter> analysisAdapter;
};
