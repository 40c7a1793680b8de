// The session's filtered-playback stage: a spectral filter and a cache over
// the store that the spectrogram, the spectrum and the player read instead
// of the store while the slider set's filter is on.
#include "Sessions/FileSessionImplementation.h"
#include "Analysis/SpectralStreamFilter.h"
#include "Analysis/SpectrogramModel.h"
#include "Analysis/SpectrumModel.h"
#include "Analysis/StreamFilterCache.h"
#include "Analysis/WaveViewModelInput.h"
#include "Audio/DataSources.h"
#include "Options/QuillonOptions.h"
#include "Sessions/FileSessionViewData.h"
#include "Analysis/FreqViewModelInput.h"
#include "Sessions/SessionEngineServices.h"
#include "Util/Rounding.h"
#include <QMutexLocker>
#include <algorithm>

struct FileSessionImplementation::FilterStage
{
    std::unique_ptr<SpectralStreamFilter> filter;
    std::unique_ptr<StreamFilterCache> cache;
};

void FileSessionImplementation::FilterStageDeleter::operator()(FilterStage* stage) const
{
    delete stage;
}

namespace {

constexpr int32_t filterFftSize = 4096;
constexpr int32_t cacheSeconds = 60;

// Holds the transport still while the stage changes and brings it back as
// it was: playback or recording start again when one ran.
class TransportPause
{
public:
    explicit TransportPause(SessionEngineServices* engine) : engine(engine)
    {
        if (!engine)
            return;
        state = engine->getTransportState();
        // Input monitoring stays off: the transport comes back below.
        engine->stopPlaybackAndRecording(false, true);
    }
    ~TransportPause()
    {
        if (!engine)
            return;
        engine->returnToTransportState(state);
        engine->updateViewsIfIdle();
    }
    TransportPause(const TransportPause&) = delete;
    TransportPause& operator=(const TransportPause&) = delete;

private:
    SessionEngineServices* engine;
    int state = 0;
};

}  // namespace

PlaybackDataSource* FileSessionImplementation::getPlaybackSource() const
{
    if (filterStage && filterStage->cache)
        return filterStage->cache.get();
    return fileManager;
}

void FileSessionImplementation::updatePlaybackFilter(FileSessionViewData& view)
{
    const FrequencyFilterData& data = sliderData.frequencyFilter;
    if (data.active && !data.bands.empty()) {
        if (filterStage && filterStage->filter && filterStage->cache)
            updateFilterStage(view);
        else
            createFilterStage(view);
    } else if (filterStage) {
        {
            TransportPause pause(engine);
            // The stage belongs to the file: every window of it reads what
            // it reads.
            forEachWindow(view, [this](FileSessionViewData& window) {
                window.stopThreads();
                window.getSpectrogram().setDataSource(fileManager);
                // The spectrum model holds its analyser's mutex itself.
                window.getSpectrumModel().setDataSources(fileManager, nullptr);
                window.getFreqViewModelInput().invalidate(0);
            });
            filteredStream = nullptr;
            filterStage.reset();
        }
    }
    clearSyncedFlags();
}

void FileSessionImplementation::createFilterStage(FileSessionViewData& view)
{
    if (!fileManager)
        return;
    TransportPause pause(engine);
    forEachWindow(view, [](FileSessionViewData& window) { window.stopThreads(); });
    fileManager->adoptCurrentFileFormat();
    const int32_t rate = std::max<int32_t>(1, static_cast<int32_t>(samplingRate));

    // The old objects go only once the views read the new ones.
    std::unique_ptr<FilterStage, FilterStageDeleter> stage(new FilterStage);
    stage->filter = std::make_unique<SpectralStreamFilter>(rate, filterFftSize);
    stage->cache = std::make_unique<StreamFilterCache>(fileManager, stage->filter.get(), rate * cacheSeconds);
    const double fadeMs = options ? options->fadeInOutTimeMs2 : 0.0;
    const double framesPerSecond = secondsPerFrame > 0.0 ? 1.0 / secondsPerFrame : static_cast<double>(rate);
    const double fade = fadeMs / 1000.0 * framesPerSecond;
    stage->cache->setFadeLength(fade > 0.0 ? static_cast<int32_t>(roundHalfUp(std::min(fade, 1e9))) : 0);
    stage->cache->setFilter(sliderData.frequencyFilter, view.getWaveViewModelInput().getSelection());

    StreamFilterCache* cache = stage->cache.get();
    forEachWindow(view, [this, cache](FileSessionViewData& window) {
        // The spectrum model takes its analyser's mutex itself (the same
        // mutex: holding it here as well would deadlock).
        window.getSpectrumModel().setDataSources(cache, fileManager);
        window.getFreqViewModelInput().invalidate(0);
        window.getSpectrogram().setDataSource(cache);
    });
    filterStage = std::move(stage);
    filteredStream = cache;
}

void FileSessionImplementation::updateFilterStage(FileSessionViewData& view)
{
    if (!filterStage || !filterStage->cache)
        return;
    forEachWindow(view, [](FileSessionViewData& window) {
        window.getSpectrumModel().invalidate();
        window.getFreqViewModelInput().invalidate(0);
    });
    filterStage->cache->setFilter(sliderData.frequencyFilter, view.getWaveViewModelInput().getSelection());
}
