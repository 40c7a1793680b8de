#pragma once
#include "Audio/DataSources.h"
#include <cstdint>
#include <vector>

class SpectralStreamFilter;

// Float frames of a source as they come out of a spectral filter. The time
// line is cut into blocks of blockSize frames; a block is filtered from the
// source with fftSize frames of context on either side, so the output does
// not depend on where a read starts or how long it is, and the last block
// filtered is kept for the next read (sequential readers filter each block
// once). Memory stays proportional to the block size.
//
// Neither the source nor the filter is owned. Not thread-safe: one reader.
class StreamFilterCache : public WaveViewModelDataSource
{
public:
    StreamFilterCache(WaveViewModelDataSource* source, SpectralStreamFilter* filter, int32_t blockSize);

    int32_t getNumFrames() override;
    int32_t mapFramePosition(int32_t frame) override;
    int32_t getNumChannels() override;
    int32_t getChannelSelection() override;
    void readFloatFrames(float* out, int32_t start, int32_t count, bool singleChannel, bool eggChannel) override;
    int32_t getSampleRate() override;

    int32_t getBlockSize() const { return blockSize; }
    // Forgets the kept block (after the source changed).
    void invalidate() { cachedValid = false; }

private:
    void filterBlock(int64_t blockIndex, int32_t channels, bool singleChannel, bool eggChannel);

    WaveViewModelDataSource* source;
    SpectralStreamFilter* filter;
    int32_t blockSize;

    bool cachedValid = false;
    int64_t cachedBlock = 0;
    int32_t cachedChannels = 0;
    bool cachedSingle = false;
    bool cachedEgg = false;
    std::vector<float> cached;    // blockSize x channels, interleaved
    std::vector<float> input;     // the block with its context, interleaved
    std::vector<float> channelIn;
    std::vector<float> channelOut;
};
