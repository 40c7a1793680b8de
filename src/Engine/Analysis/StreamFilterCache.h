#pragma once
#include <atomic>
#include "Audio/DataSources.h"
#include "Analysis/FadeRampTable.h"
#include "Analysis/SignalProcessing.h"
#include "Util/FrameRange.h"
#include <QMutex>
#include <cstdint>

class SpectralStreamFilter;
class FrequencyFilterData;
class StreamFilterCache;

// How the cache renders one or two channels. Stateless process-wide objects.
namespace StreamFilterCacheChannelModes {

class ChannelMode
{
public:
    virtual ~ChannelMode() = default;
    virtual int32_t channelCount() const = 0;
    // The mode's cache array and the frames it holds.
    virtual float* acquireCache(StreamFilterCache& cache, FrameRange& range) const = 0;
    virtual void storeCachedRange(StreamFilterCache& cache, const FrameRange& range) const = 0;
    // Filters the hops [from, to) into the mode's cache; with continuation
    // the pending second half of the last block of the chunk before is kept.
    virtual void compute(StreamFilterCache& cache, int32_t from, int32_t to, bool continuation,
                         int32_t chunkFrames) const = 0;
    // Multiplies countFrames output frames, from offsetFrames on, by the fade
    // ramp from rampIndex on.
    virtual void applyRamp(StreamFilterCache& cache, float* output, int32_t offsetFrames, int32_t countFrames,
                           int32_t rampIndex) const = 0;
};

// One channel: the source's single-channel reads.
const ChannelMode& merged();
// Both channels of a stereo source, interleaved.
const ChannelMode& stereo();

}  // namespace StreamFilterCacheChannelModes

// The filtered sample stream that stands in for a session's audio store
// while filtered playback is on (player, spectrum and LTAS readers), and the
// reader of the permanent spectral filter. Frames inside the filter range
// (the whole stream when it is empty) come out of the spectral filter; the
// others pass unchanged, with a short dip to silence across each edge of the
// range. Filtered frames are cached (cacheFrames of them per channel mode),
// so successive reads in one region cost a copy.
//
// Neither the source nor the filter is owned. Reads, filter and range
// changes are serialised by one mutex; all memory is sized at construction.
class StreamFilterCache : public PlaybackDataSource
{
public:
    StreamFilterCache(PlaybackDataSource* source, SpectralStreamFilter* filter, int32_t cacheFrames);
    ~StreamFilterCache() override;
    StreamFilterCache(const StreamFilterCache&) = delete;
    StreamFilterCache& operator=(const StreamFilterCache&) = delete;

    // --- WaveViewModelDataSource
    // The source's length; while the length is trimmed, cut down to whole
    // hops less one (adjustFrameCount).
    int32_t getNumFrames() override;
    int32_t mapFramePosition(int32_t frame) override;
    // 2 for a stereo source shown with both channels, else 1.
    int32_t getNumChannels() override;
    int32_t getChannelSelection() override;
    // Frames before frame 0 read as zeros. The egg flag goes to the
    // unfiltered reads only.
    void readFloatFrames(float* out, int32_t start, int32_t count, bool singleChannel, bool eggChannel) override;
    int32_t getSampleRate() override;

    // --- PlaybackDataSource
    bool renderPlayback(void* out, int32_t sampleCount, int32_t& position) override;
    void convertPlaybackBlock(void* out, int32_t frames, int32_t offset,
                              const WavePlaybackFadeBuffer& fadeBuffer) override;
    // The filter range; see setFilterRange.
    bool setPlaybackRange(const FrameRange& range) override;

    // n - (n mod hop) - hop, at least 0.
    int32_t adjustFrameCount(int32_t n) const;
    // A new range empties the caches and gives true; the same range false.
    bool setFilterRange(const FrameRange& range);
    // New gains from the bands and a new filter range; the caches emptied.
    void setFilter(const FrequencyFilterData& data, const FrameRange& range);
    // Empties the caches (after the source changed).
    void invalidate();
    // The dip across each range edge: frames on either side (raised cosine).
    // Not locked: called once after construction.
    void setFadeLength(int32_t frames);

    // While set, getNumFrames trims; the session clears it while playing
    // (the player's thread reads it).
    std::atomic<bool> trimLength{true};

    FrameRange getFilterRange() const { return filterRange; }
    int32_t getCacheFrames() const { return cacheFrames; }
    int32_t getFadeLength() const { return fadeRamp.count; }

    // --- The channel modes' view of the cache; not for other callers.
    // The filtered frames [start, start + count) into out (mutex held).
    void filteredRead(float* out, int32_t start, int32_t count);
    // cachedRange x requestedRange from the cache to writePosition.
    void copyFromCache();
    // Raw frames; whole 32-bit positions only, zeros beyond them.
    void sourceRead(float* out, int64_t start, int32_t count, bool singleChannel);
    bool isStereoSource();

    PlaybackDataSource* source;
    SpectralStreamFilter* filter;
    QMutex mutex;
    int32_t hop = 0;
    SignalProcessing::AlignedVector<float> readBuffer;    // 2 x hop interleaved frames
    SignalProcessing::AlignedVector<float> blockBuffer0;  // N: two hops of channel 0
    SignalProcessing::AlignedVector<float> blockBuffer1;  // N: two hops of channel 1
    SignalProcessing::AlignedVector<float> accumulator0;  // N
    SignalProcessing::AlignedVector<float> accumulator1;  // N
    int32_t cacheFrames = 0;
    SignalProcessing::AlignedVector<float> monoCache;
    SignalProcessing::AlignedVector<float> stereoCache;
    FrameRange monoCachedRange;
    FrameRange stereoCachedRange;
    FrameRange filterRange;
    FadeRampTable fadeRamp;
    FrameRange requestedRange;
    FrameRange cachedRange;
    float* cacheBuffer = nullptr;
    float* writePosition = nullptr;
    int32_t framesWritten = 0;
    int32_t channels = 1;
    const StreamFilterCacheChannelModes::ChannelMode* mode = nullptr;
    bool eggRead = false;
};
