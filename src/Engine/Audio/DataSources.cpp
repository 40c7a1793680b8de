/*
 * Keeps the process-wide creator of audio stores in an atomic pointer, and splits 64-bit analysis
 * reads into zero fill and reads a 32-bit source can serve.
 */
#include "Audio/DataSources.h"
#include <algorithm>
#include <atomic>
#include <limits>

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

// ---- analysis reads ----------------------------------------------------------------

void readSelectedChannelFrames(WaveViewModelDataSource& source, float* out, int64_t start, int64_t count)
{
    constexpr int64_t maxFrame = std::numeric_limits<int32_t>::max();
    constexpr int64_t minFrame = std::numeric_limits<int32_t>::min();
    while (count > 0) {
        // Starting 10 frames below minFrame with count 30, the first pass writes 10 zeros and the
        // next reads 20 frames. From maxFrame on, all that is left becomes zeros.
        if (start < minFrame || start >= maxFrame) {
            const int64_t n = start < minFrame ? std::min(count, minFrame - start) : count;
            std::fill(out, out + n, 0.0f);
            out += n;
            start += n;
            count -= n;
            continue;
        }
        // Stopping at maxFrame keeps the end of the read, start + n, within 32 bits.
        const int64_t n = std::min(count, maxFrame - start);
        source.readFloatFrames(out, static_cast<int32_t>(start), static_cast<int32_t>(n), true, false);
        out += n;
        start += n;
        count -= n;
    }
}
