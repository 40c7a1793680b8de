#include "Sessions/FileSessionViewData.h"
#include "Sessions/LtasSelectionFollower.h"
#include "Ui/MainView.h"
#include "Analysis/EggHistoryAnalyzer.h"
#include "Analysis/LTASManager.h"
#include "Analysis/RangeModel.h"
#include "Analysis/SpectrogramModel.h"
#include "Analysis/SpectrumModel.h"
#include "Analysis/TimeRulerEventManager.h"
#include "Sessions/FileSession.h"
#include "Sessions/FileSessionImplementation.h"
#include "Analysis/WaveViewModelInput.h"
#include "Analysis/FreqViewModelInput.h"
#include "Sessions/SessionEngineServices.h"
#include "Sessions/SessionAnalysisAdapter.h"
#include <algorithm>

namespace
{
// Window ids order windows by creation: one counter for the process, never
// reset, so an id is never given twice.
int32_t nextWindowId = 0;
}

FileSessionViewData::FileSessionViewData(FileSession* handle, SessionEngineServices* engine, PeakPyramid* peaks)
    : handle(handle), id(nextWindowId++)
{
    // The wave views move the frequency views, so the frequency model comes
    // first; the main wave input is tied to the linked one.
    freqInput = std::make_unique<FreqViewModelInput>();
    linkedWaveInput = std::make_unique<WaveViewModelInput>(freqInput.get(), nullptr);
    linkedWaveOutput = std::make_unique<WaveViewModelOutput>(peaks);
    waveInput = std::make_unique<WaveViewModelInput>(freqInput.get(), linkedWaveInput.get());
    waveOutput = std::make_unique<MainWaveViewModelOutput>(peaks);
    // The store and the analysers join when the session attaches the window.
    spectrogram = std::make_unique<FreqViewModelSpectrogram>();
    spectrumModel = std::make_unique<SpectrumModel>();

    TimeRulerModels models;
    models.waveInput = waveInput.get();
    models.waveOutput = waveOutput.get();
    models.freqInput = freqInput.get();
    models.spectrogram = spectrogram.get();
    models.spectrumModel = spectrumModel.get();
    models.rulerInput = linkedWaveInput.get();
    models.rulerOutput = linkedWaveOutput.get();
    if (FileSessionImplementation* file = handle ? handle->getImplementation() : nullptr) {
        models.markers = &file->markers;
        models.analysisFlagA = &file->analysisFlags[0];
        models.analysisFlagB = &file->analysisFlags[1];
    }
    models.options = engine ? &engine->getOptions() : nullptr;
    timeRuler = std::make_unique<TimeRulerEventManager>(models);
    if (engine) {
        axes[0] = engine->getLinLogConverter();
        axes[1] = engine->getLinLogConverter();
        if (LTASManager* manager = engine->getLTASManager())
            ltasFollower = std::make_unique<LtasSelectionFollower>(manager, handle);
    }
}

FileSessionViewData::~FileSessionViewData()
{
    // The update threads read every model of the window: they end first.
    stopThreads();
    // The report listens to the time ruler: it goes before the models.
    analysisAdapter.reset();
    // The selection's LTAS job goes while the handle can still name it.
    if (ltasFollower)
        ltasFollower->clear();
    // The time ruler (and its EGG history thread) uses the EGG models and
    // the follower: it goes first.
    timeRuler.reset();
    ltasFollower.reset();
    eggHistorySpectrogram.reset();
    eggHistoryInput.reset();
    eggShortTermModel.reset();
    spectrumModel.reset();
    spectrogram.reset();
    // The wave inputs point at the frequency model: they go before it.
    waveOutput.reset();
    waveInput.reset();
    linkedWaveOutput.reset();
    linkedWaveInput.reset();
    freqInput.reset();
}

bool FileSessionViewData::setWindowPlacement(const QRect& rect, bool flag1, bool flag2, int32_t index)
{
    const bool changed = rect != geometry || flag1 != placementFlag1 || flag2 != placementFlag2 ||
                         index != placementIndex;
    geometry = rect;
    placementFlag1 = flag1;
    placementFlag2 = flag2;
    placementIndex = index;
    if (flag1 && changed && mainView)
        return mainView->updateLayout(true, flag1, flag2, index);
    return changed;
}

void FileSessionViewData::stopThreads(bool wait)
{
    if (timeRuler)
        timeRuler->stopThreads(wait);
}

void FileSessionViewData::updateViews(bool force)
{
    if (timeRuler)
        timeRuler->updateViews(force);
}

void FileSessionViewData::setFrequencyAxisFlag(bool primary, bool secondary)
{
    axes[0].vertical = primary;
    axes[1].vertical = secondary;
}

void FileSessionViewData::setFrequencyScale(const LinLogConverter& converter)
{
    axes[0].assignKeepingExtent(converter);
    axes[1].assignKeepingExtent(converter);
    // The models take their axes under their own locks; a running pass
    // finishes with the old axis and the next one starts afresh.
    spectrogram->setFrequencyAxis(axes[0]);
    spectrumModel->setFrequencyAxis(axes[1]);
    freqInput->invalidate(0);
}

void FileSessionViewData::setShortTermWaveViewModel(std::unique_ptr<ShortTermWaveViewModelBase> model)
{
    eggShortTermModel = std::move(model);
}

void FileSessionViewData::setEggHistoryModels(std::unique_ptr<FreqViewModelInput> input,
                                              std::unique_ptr<FreqViewModelSpectrogram> spectrogram)
{
    eggHistoryInput = std::move(input);
    eggHistorySpectrogram = std::move(spectrogram);
}

void FileSessionViewData::setEggHistoryViewSize(int32_t width, int32_t height)
{
    if (!eggHistoryInput || !eggHistorySpectrogram)
        return;
    stopThreads();
    eggHistoryInput->setWidth(width);
    linkedWaveInput->setPixelWidth(width);
    // Each column holds the EGG history analyser's fixed set of values, not
    // a resampled spectrum.
    FrequencyViewSettings layout;
    layout.mode = 1;
    layout.columnCapacity = std::max(0, width);
    layout.pixelCount = std::max(0, height);
    layout.binCount = 256;
    FileSessionImplementation* file = handle ? handle->getImplementation() : nullptr;
    layout.rate = file ? static_cast<int32_t>(file->samplingRate) : 0;
    layout.axis = LinLogConverter();
    layout.fixedCount = EggHistoryAnalyzer::valueCount;
    eggHistorySpectrogram->setSettings(layout, true);
}

void FileSessionViewData::addUICursorListener(UICursorListener* listener)
{
    cursorListeners.add(listener);
}

void FileSessionViewData::removeUICursorListener(UICursorListener* listener)
{
    cursorListeners.remove(listener);
}

void FileSessionViewData::notifyViewListeners(UICursorListener* sender, int32_t what, double frequency,
                                              int32_t pixel, double value)
{
    cursorListeners.forEach([&](UICursorListener* listener) {
        if (listener != sender)
            listener->onCursorChanged(what, frequency, pixel, value);
    });
}

void FileSessionViewData::attachAnalysisView(AnalysisOwner& owner, AnalysisViewBase* view)
{
    if (analysisAdapter)
        return;
    analysisAdapter = std::make_unique<AnalysisViewAdapter>(owner, getAnalysisSession(), view);
    if (!inactive)
        setAnalysisActive(true);
}

void FileSessionViewData::detachAnalysisView(AnalysisViewBase* view)
{
    if (analysisAdapter && analysisAdapter->getView() == view)
        analysisAdapter.reset();
}

void FileSessionViewData::setAnalysisActive(bool on)
{
    if (analysisAdapter)
        analysisAdapter->setActive(on);
}

SessionAnalysisAdapter& FileSessionViewData::getAnalysisSession()
{
    if (!analysisSession)
        analysisSession = std::make_unique<SessionAnalysisAdapter>(*handle);
    return *analysisSession;
}
