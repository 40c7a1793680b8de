#include "Analysis/StreamFilterCache.h"
#include "Analysis/SpectralStreamFilter.h"
#include <algorithm>

namespace {

int64_t floorDiv(int64_t a, int64_t b)
{
    const int64_t q = a / b;
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

}  // namespace

StreamFilterCache::StreamFilterCache(WaveViewModelDataSource* source, SpectralStreamFilter* filter, int32_t blockSize)
    : source(source), filter(filter), blockSize(std::max<int32_t>(1, blockSize))
{
}

int32_t StreamFilterCache::getNumFrames()
{
    return source ? source->getNumFrames() : 0;
}

int32_t StreamFilterCache::mapFramePosition(int32_t frame)
{
    return source ? source->mapFramePosition(frame) : frame;
}

int32_t StreamFilterCache::getNumChannels()
{
    return source ? source->getNumChannels() : 0;
}

int32_t StreamFilterCache::getChannelSelection()
{
    return source ? source->getChannelSelection() : 0;
}

int32_t StreamFilterCache::getSampleRate()
{
    return source ? source->getSampleRate() : 0;
}

void StreamFilterCache::readFloatFrames(float* out, int32_t start, int32_t count, bool singleChannel,
                                        bool eggChannel)
{
    if (!out || count <= 0)
        return;
    const int32_t channels = singleChannel ? 1 : getNumChannels();
    if (channels <= 0)
        return;
    if (!source || !filter) {
        std::fill(out, out + static_cast<int64_t>(count) * channels, 0.0f);
        return;
    }
    int64_t position = start;
    const int64_t end = static_cast<int64_t>(start) + count;
    while (position < end) {
        const int64_t block = floorDiv(position, blockSize);
        if (!cachedValid || cachedBlock != block || cachedChannels != channels || cachedSingle != singleChannel ||
            cachedEgg != eggChannel)
            filterBlock(block, channels, singleChannel, eggChannel);
        const int64_t offset = position - block * blockSize;
        const int64_t n = std::min<int64_t>(end - position, blockSize - offset);
        std::copy(cached.begin() + offset * channels, cached.begin() + (offset + n) * channels, out);
        out += n * channels;
        position += n;
    }
}

void StreamFilterCache::filterBlock(int64_t blockIndex, int32_t channels, bool singleChannel, bool eggChannel)
{
    const int64_t hop = filter->getHopSize();
    const int64_t blockStart = blockIndex * blockSize;
    // Every output frame depends on the input up to fftSize frames away;
    // the read starts on the hop grid of the time line, so all blocks place
    // their filter frames at the same positions.
    const int64_t context = filter->getFftSize();
    const int64_t readStart = floorDiv(blockStart - context, hop) * hop;
    const int64_t readEnd = blockStart + blockSize + context;
    const int64_t readCount = readEnd - readStart;

    input.resize(static_cast<size_t>(readCount * channels));
    // The source fills frames outside its time line with zeros; a read that
    // starts before a 32-bit frame number is split so no position wraps.
    int64_t done = 0;
    while (done < readCount) {
        const int64_t at = readStart + done;
        const int64_t n = std::min<int64_t>(readCount - done, 1 << 20);
        if (at < INT32_MIN || at + n > INT32_MAX)
            std::fill(input.begin() + done * channels, input.begin() + (done + n) * channels, 0.0f);
        else
            source->readFloatFrames(input.data() + done * channels, static_cast<int32_t>(at),
                                    static_cast<int32_t>(n), singleChannel, eggChannel);
        done += n;
    }

    channelIn.resize(static_cast<size_t>(readCount));
    channelOut.resize(static_cast<size_t>(readCount));
    cached.resize(static_cast<size_t>(blockSize) * channels);
    const int64_t offset = blockStart - readStart;
    for (int32_t c = 0; c < channels; ++c) {
        for (int64_t i = 0; i < readCount; ++i)
            channelIn[static_cast<size_t>(i)] = input[static_cast<size_t>(i * channels + c)];
        filter->filterSignal(channelIn.data(), channelOut.data(), static_cast<int32_t>(readCount));
        for (int64_t i = 0; i < blockSize; ++i)
            cached[static_cast<size_t>(i * channels + c)] = channelOut[static_cast<size_t>(offset + i)];
    }
    cachedValid = true;
    cachedBlock = blockIndex;
    cachedChannels = channels;
    cachedSingle = singleChannel;
    cachedEgg = eggChannel;
}
