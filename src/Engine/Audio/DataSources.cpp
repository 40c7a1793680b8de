#include "Audio/DataSources.h"
#include <atomic>

namespace
{
std::atomic<RecordingDestination::Creator*> installedCreator{nullptr};
}

void RecordingDestination::installCreator(Creator* creator)
{
    // The first caller wins; later installs are ignored.
    Creator* expected = nullptr;
    installedCreator.compare_exchange_strong(expected, creator);
}

RecordingDestination::Creator* RecordingDestination::getCreator()
{
    return installedCreator.load();
}
