#include "Sessions/FileSessionViewData.h"
#include "Ui/MainView.h"
#include "Analysis/RangeModel.h"
#include "Analysis/WaveViewModelInput.h"
#include "Sessions/FreqViewModelInput.h"
#include "Sessions/SessionEngineServices.h"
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
    waveOutput = std::make_unique<WaveViewModelOutput>(peaks);
    if (engine) {
        axes[0] = engine->getLinLogConverter();
        axes[1] = engine->getLinLogConverter();
    }
}

FileSessionViewData::~FileSessionViewData()
{
    // The wave inputs point at the frequency model: they go first.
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

void FileSessionViewData::setFrequencyAxisFlag(bool flag)
{
    axes[0].vertical = flag;
    axes[1].vertical = flag;
}

void FileSessionViewData::setFrequencyScale(const LinLogConverter& converter)
{
    axes[0].assignKeepingExtent(converter);
    axes[1].assignKeepingExtent(converter);
    freqInput->invalidate(0);
}

void FileSessionViewData::addUICursorListener(UICursorListener* listener)
{
    if (listener && std::find(cursorListeners.begin(), cursorListeners.end(), listener) == cursorListeners.end())
        cursorListeners.push_back(listener);
}

void FileSessionViewData::removeUICursorListener(UICursorListener* listener)
{
    const auto found = std::find(cursorListeners.begin(), cursorListeners.end(), listener);
    if (found != cursorListeners.end())
        cursorListeners.erase(found);
}

void FileSessionViewData::notifyViewListeners(UICursorListener* sender, int32_t what, double value, int32_t x,
                                              int32_t y)
{
    // A listener may unregister itself from its callback: walk a copy.
    const std::vector<UICursorListener*> listeners = cursorListeners;
    for (UICursorListener* listener : listeners) {
        if (listener == sender)
            continue;
        if (std::find(cursorListeners.begin(), cursorListeners.end(), listener) != cursorListeners.end())
            listener->onCursorChanged(what, value, x, y);
    }
}
