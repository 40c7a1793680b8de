/*
 * Serves float frames of a source with a spectral filter applied, keeping the last filtered
 * stretch so that a repeated read needs no new filtering. An ordinary read picks the mono or
 * stereo mode, takes over that mode's cached range and splits the request at the filter range:
 * frames outside come straight from the source, frames inside from filteredRead. That computes
 * hop-aligned chunks into the cache, and each chunk copies its share to the output before the next
 * one overwrites it. The working fields, such as cachedRange, writePosition and framesWritten,
 * belong to the read in progress and rely on the mutex it holds.
 */
#include "Analysis/StreamFilterCache.h"
#include "Analysis/SpectralStreamFilter.h"
#include <QMutexLocker>
#include <algorithm>
#include <limits>

namespace SP = SignalProcessing;

namespace {

int64_t floorDiv(int64_t a, int64_t b)
{
    const int64_t q = a / b;
    // Integer division truncates towards zero, so an inexact negative quotient is lowered by one:
    // -1 by 4 gives -1, not 0.
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

// Reads one hop into the half of the block buffer that holds the older hop,
// which makes it the newer one; returns the new index of the older half.
int32_t newerHalfIndex(int32_t olderIndex)
{
    // Flips 0 to 1 and 1 to 0; the reading into that half is done by filterHops.
    return 1 - olderIndex;
}

}  // namespace

namespace StreamFilterCacheChannelModes {

namespace {

// The hop walk both channel modes share. readHop(half, frame) reads the hop
// at frame into half 0 or 1 of the mode's block buffers; filterHop(older,
// newer, k, dropped) filters the block of the two halves into the cache at
// frame k of the chunk. Away from the start of the stream the first hop of
// a fresh computation has only one block in it: it is dropped (dropped is
// true, k 0 and the hop not counted), so that the cache never holds a
// half-built frame (the request starts a hop later).
template <typename ReadHop, typename FilterHop>
void filterHops(StreamFilterCache& c, int32_t from, int32_t to, bool continuation, ReadHop readHop,
                FilterHop filterHop)
{
    const int32_t h = c.hop;
    int32_t older = 0;
    readHop(older, from);
    c.cachedRange = FrameRange(from, from);
    bool dropFirst = !continuation && from > 0;
    int32_t k = 0;
    while (from < to) {
        // A block needs the hop after the current one, so the walk reads one hop beyond to. With
        // hop 4, a fresh run from 8 to 20 filters the blocks at 8, 12 and 16, drops the first and
        // leaves frames 12 to 20 cached.
        from += h;
        const int32_t newer = newerHalfIndex(older);
        readHop(newer, from);
        filterHop(older, newer, k, dropFirst);
        older = newer;
        if (dropFirst) {
            c.cachedRange = FrameRange(from, from);
            dropFirst = false;
            continue;
        }
        c.cachedRange.end += h;
        k += h;
    }
    // The copy has to happen before the next chunk is computed, because that chunk reuses the
    // cache from its start.
    c.copyFromCache();
}

// Filters one channel straight into the cache, where each block overlaps the one before by a hop.
// The second half of the last block therefore lies behind the cached frames, which is why
// filteredRead keeps a chunk at least one hop shorter than the cache.
class MergedChannelMode : public ChannelMode
{
public:
    int32_t channelCount() const override { return 1; }

    float* acquireCache(StreamFilterCache& cache, FrameRange& range) const override
    {
        range = cache.monoCachedRange;
        return cache.monoCache.data();
    }

    void storeCachedRange(StreamFilterCache& cache, const FrameRange& range) const override
    {
        cache.monoCachedRange = range;
    }

    void compute(StreamFilterCache& c, int32_t from, int32_t to, bool continuation, int32_t) const override
    {
        // The pending half must be moved before filterHops runs, since that resets cachedRange.
        // Using the range's length also covers a dropped first hop: with hop 4 and a chunk of 12,
        // only 8 frames are cached and the pending half starts at 8.
        const int32_t h = c.hop;
        float* cache = c.cacheBuffer;
        // The pending second half of the chunk before's last block (it lies
        // right behind that chunk's frames), or nothing pending at a fresh
        // start.
        if (continuation)
            SP::move(cache + c.cachedRange.length(), cache, h);
        else
            SP::zero(cache, h);
        // The two halves swap roles from hop to hop, so the older hop never has to be copied.
        float* halves[2] = {c.blockBuffer0.data(), c.blockBuffer0.data() + h};
        filterHops(
            c, from, to, continuation, [&](int32_t half, int32_t at) { c.sourceRead(halves[half], at, h, true); },
            [&](int32_t older, int32_t newer, int32_t k, bool dropped) {
                c.filter->process(halves[older], halves[newer], cache + k);
                // k stays 0 after a dropped block, so its second half moves to the front, where
                // the next block overlaps it.
                if (dropped)
                    SP::move(cache + h, cache, h);
            });
    }

    void applyRamp(StreamFilterCache& cache, float* output, int32_t offsetFrames, int32_t countFrames,
                   int32_t rampIndex) const override
    {
        SP::multiply(cache.fadeRamp.ramp.data() + rampIndex, output + offsetFrames, countFrames);
    }
};

// Overlaps the blocks in one accumulator per channel, because the filter works on separate
// channels while the cache is interleaved. The accumulators keep the pending halves between
// chunks, so a continuation simply leaves them alone.
class StereoChannelMode : public ChannelMode
{
public:
    int32_t channelCount() const override { return 2; }

    float* acquireCache(StreamFilterCache& cache, FrameRange& range) const override
    {
        range = cache.stereoCachedRange;
        return cache.stereoCache.data();
    }

    void storeCachedRange(StreamFilterCache& cache, const FrameRange& range) const override
    {
        cache.stereoCachedRange = range;
    }

    void compute(StreamFilterCache& c, int32_t from, int32_t to, bool continuation, int32_t) const override
    {
        const int32_t h = c.hop;
        float* cache = c.cacheBuffer;
        float* acc[2] = {c.accumulator0.data(), c.accumulator1.data()};
        if (!continuation) {
            SP::zero(acc[0], h);
            SP::zero(acc[1], h);
        }
        float* left[2] = {c.blockBuffer0.data(), c.blockBuffer0.data() + h};
        float* right[2] = {c.blockBuffer1.data(), c.blockBuffer1.data() + h};
        filterHops(
            c, from, to, continuation, [&](int32_t half, int32_t at) { readHop(c, at, left[half], right[half]); },
            [&](int32_t older, int32_t newer, int32_t k, bool dropped) {
                c.filter->process(left[older], left[newer], acc[0]);
                c.filter->process(right[older], right[newer], acc[1]);
                if (!dropped) {
                    const float* channels[2] = {acc[0], acc[1]};
                    SP::interleave(channels, 2, h, cache + 2 * static_cast<size_t>(k));
                }
                // The shift is needed for a dropped block too: its second half is what the next
                // block's first half overlaps.
                SP::move(acc[0] + h, acc[0], h);
                SP::move(acc[1] + h, acc[1], h);
            });
    }

    void applyRamp(StreamFilterCache& cache, float* output, int32_t offsetFrames, int32_t countFrames,
                   int32_t rampIndex) const override
    {
        // There are two samples per frame, so ramp index, offset and count are all doubled.
        SP::multiply(cache.fadeRamp.stereo.data() + 2 * static_cast<size_t>(rampIndex),
                     output + 2 * static_cast<size_t>(offsetFrames), 2 * countFrames);
    }

private:
    static void readHop(StreamFilterCache& c, int32_t from, float* left, float* right)
    {
        c.sourceRead(c.readBuffer.data(), from, c.hop, false);
        float* channels[2] = {left, right};
        SP::deinterleave(c.readBuffer.data(), 2, c.hop, channels);
    }
};

}  // namespace

const ChannelMode& merged()
{
    // The mode objects hold no data of their own; all state lives in the cache passed in, so one
    // instance can serve every cache.
    static const MergedChannelMode mode;
    return mode;
}

const ChannelMode& stereo()
{
    static const StereoChannelMode mode;
    return mode;
}

}  // namespace StreamFilterCacheChannelModes

// --- StreamFilterCache ---------------------------------------------------------------

StreamFilterCache::StreamFilterCache(PlaybackDataSource* source, SpectralStreamFilter* filter, int32_t cacheFrames)
    : source(source), filter(filter)
{
    const int32_t n = filter ? filter->getFftSize() : 4096;
    hop = n / 2;
    // Room for at least one chunk of two hops and the pending half block.
    this->cacheFrames = std::max<int32_t>(cacheFrames, 3 * hop);
    readBuffer.assign(2 * static_cast<size_t>(hop), 0.0f);
    blockBuffer0.assign(static_cast<size_t>(n), 0.0f);
    blockBuffer1.assign(static_cast<size_t>(n), 0.0f);
    accumulator0.assign(static_cast<size_t>(n), 0.0f);
    accumulator1.assign(static_cast<size_t>(n), 0.0f);
    monoCache.assign(static_cast<size_t>(this->cacheFrames), 0.0f);
    stereoCache.assign(2 * static_cast<size_t>(this->cacheFrames), 0.0f);
}

StreamFilterCache::~StreamFilterCache() = default;

int32_t StreamFilterCache::adjustFrameCount(int32_t n) const
{
    // Rounds down to whole hops and gives up one more: with hop 2048, 10000 frames become 6144.
    // Lengths under two hops become 0.
    return std::max<int32_t>(0, n - n % hop - hop);
}

int32_t StreamFilterCache::getNumFrames()
{
    const int32_t n = source ? source->getNumFrames() : 0;
    return trimLength ? adjustFrameCount(n) : n;
}

int32_t StreamFilterCache::mapFramePosition(int32_t frame)
{
    return source ? source->mapFramePosition(frame) : frame;
}

bool StreamFilterCache::isStereoSource()
{
    // A two-channel source with any other selection is handled as one channel.
    return source && source->getNumChannels() == 2 && source->getChannelSelection() == 1;
}

int32_t StreamFilterCache::getNumChannels()
{
    return isStereoSource() ? 2 : 1;
}

int32_t StreamFilterCache::getChannelSelection()
{
    return 0;
}

int32_t StreamFilterCache::getSampleRate()
{
    return 0;
}

void StreamFilterCache::sourceRead(float* out, int64_t start, int32_t count, bool singleChannel)
{
    const int32_t ch = singleChannel ? 1 : getNumChannels();
    constexpr int64_t last = std::numeric_limits<int32_t>::max();
    // The hop walk may ask for frames near the end of the 32-bit range. What lies past it is
    // filled with zeros, so the caller gets count frames in any case. The source is not checked
    // here; readFloatFrames has done that.
    if (start >= last) {
        SP::zero(out, count * ch);
        return;
    }
    const int32_t n = static_cast<int32_t>(std::min<int64_t>(count, last - start));
    source->readFloatFrames(out, static_cast<int32_t>(start), n, singleChannel, false);
    if (n < count)
        SP::zero(out + static_cast<int64_t>(n) * ch, (count - n) * ch);
}

void StreamFilterCache::readFloatFrames(float* out, int32_t start, int32_t count, bool singleChannel,
                                        bool eggChannel)
{
    if (!out || count <= 0)
        return;
    namespace Modes = StreamFilterCacheChannelModes;
    const bool stereoMode = !singleChannel && isStereoSource();
    const Modes::ChannelMode& readMode = stereoMode ? Modes::stereo() : Modes::merged();
    const int32_t ch = readMode.channelCount();
    if (start < 0) {
        // Frames before 0 are silence. Negating in 64 bits also holds for the smallest int32_t,
        // whose negation does not fit in 32 bits.
        const int32_t before = static_cast<int32_t>(std::min<int64_t>(count, -static_cast<int64_t>(start)));
        SP::zero(out, before * ch);
        out += static_cast<int64_t>(before) * ch;
        count -= before;
        start = 0;
        if (count == 0)
            return;
    }
    if (!source || !filter) {
        SP::zero(out, count * ch);
        return;
    }
    // The EGG channel is a measurement, not sound: it is never filtered.
    if (eggChannel) {
        source->readFloatFrames(out, start, count, !stereoMode, true);
        return;
    }
    QMutexLocker lock(&mutex);
    mode = &readMode;
    channels = ch;
    // cachedRange is a working copy of the mode's own range and is stored back at the end of the
    // read. A new return between the two would leave the stored range out of step with the buffer.
    // Separate ranges let mono and stereo reads alternate without discarding each other's frames.
    cacheBuffer = mode->acquireCache(*this, cachedRange);
    const FrameRange request(start, static_cast<int32_t>(std::min<int64_t>(
                                        static_cast<int64_t>(start) + count, std::numeric_limits<int32_t>::max())));
    // An empty filter range means that everything is filtered, and then no fade is applied.
    if (filterRange.isEmpty()) {
        filteredRead(out, request.start, request.length());
    } else {
        FrameRange inside, before, after;
        filterRange.split(request, inside, before, after, true);
        // Unfiltered frames in the same channel layout as the filtered ones.
        if (!before.isEmpty())
            sourceRead(out + static_cast<int64_t>(before.start - start) * ch, before.start, before.length(),
                       !stereoMode);
        if (!inside.isEmpty())
            filteredRead(out + static_cast<int64_t>(inside.start - start) * ch, inside.start, inside.length());
        if (!after.isEmpty())
            sourceRead(out + static_cast<int64_t>(after.start - start) * ch, after.start, after.length(),
                       !stereoMode);
        // The same ramp is laid over both edges, from m frames before to m frames after, so index
        // 0 belongs to edge - m. With edge 1000, m 100 and a request for 950 to 1050, the ramp is
        // applied from index 50 for 100 frames. It changes only the output, never the cache.
        const int32_t m = fadeRamp.count;
        if (m > 0) {
            for (const int32_t edge : {filterRange.start, filterRange.end}) {
                const int64_t from = std::max<int64_t>(static_cast<int64_t>(edge) - m, request.start);
                const int64_t to = std::min<int64_t>(static_cast<int64_t>(edge) + m, request.end);
                if (from < to)
                    mode->applyRamp(*this, out, static_cast<int32_t>(from - start), static_cast<int32_t>(to - from),
                                    static_cast<int32_t>(from - (static_cast<int64_t>(edge) - m)));
            }
        }
    }
    if (request.length() < count)
        SP::zero(out + static_cast<int64_t>(request.length()) * ch, (count - request.length()) * ch);
    mode->storeCachedRange(*this, cachedRange);
}

void StreamFilterCache::filteredRead(float* out, int32_t s, int32_t n)
{
    requestedRange = FrameRange(s, s + n);
    framesWritten = 0;
    writePosition = out;
    // Only a full hit is served from the cache; a request that overlaps it in part is computed
    // anew.
    if (cachedRange.contains(requestedRange)) {
        copyFromCache();
        return;
    }
    const int64_t h = hop;
    // A chunk is a whole number of hops and leaves one hop free for the pending half block. It is
    // at least two hops, so a chunk still yields a hop after its first one is dropped.
    const int32_t chunk = static_cast<int32_t>((cacheFrames - h) / h * h);
    // The start is rounded down to a hop and moved one hop earlier, as a fresh run away from frame
    // 0 loses its first hop. With hop 4, s 10 and n 5, the run goes from 4 to 16 and caches 8 to
    // 16.
    const int64_t first = std::max<int64_t>(0, floorDiv(s, h) * h - h);
    const int64_t last = floorDiv(static_cast<int64_t>(s) + n + h - 1, h) * h;
    // Positions beyond the 32-bit time line hold nothing to filter.
    const int64_t limit = static_cast<int64_t>(std::numeric_limits<int32_t>::max()) - 2 * h;
    // Stopping two hops short of the limit keeps the 32-bit frame counter in filterHops from
    // overflowing.
    const int64_t end = std::min(last, limit / h * h);
    const int64_t total = end - first;
    if (total <= 0) {
        SP::zero(out, n * channels);
        return;
    }
    if (total <= chunk) {
        mode->compute(*this, static_cast<int32_t>(first), static_cast<int32_t>(end), false, chunk);
    } else {
        int64_t at = first;
        bool continuation = false;
        // Chunks must run in order and without gaps, because each continues the pending half of
        // the one before. Afterwards only the last chunk remains cached.
        while (at < end) {
            const int64_t stop = std::min<int64_t>(end, at + chunk);
            mode->compute(*this, static_cast<int32_t>(at), static_cast<int32_t>(stop), continuation, chunk);
            continuation = true;
            at = stop;
        }
    }
    if (framesWritten < n)
        SP::zero(writePosition, (n - framesWritten) * channels);
}

// Copies the part of the cached range that was requested and moves writePosition and framesWritten
// on. A range that would leave a gap or repeat frames changes nothing, so the output grows
// strictly from front to back.
void StreamFilterCache::copyFromCache()
{
    FrameRange inter;
    cachedRange.intersect(requestedRange, inter);
    // Only what continues the output written so far is copied.
    if (inter.isEmpty() || inter.start != requestedRange.start + framesWritten)
        return;
    SP::copy(cacheBuffer + static_cast<int64_t>(inter.start - cachedRange.start) * channels, writePosition,
             inter.length() * channels);
    writePosition += static_cast<int64_t>(inter.length()) * channels;
    framesWritten += inter.length();
}

bool StreamFilterCache::renderPlayback(void* out, int32_t sampleCount, int32_t& position)
{
    const bool stereoCase = isStereoSource();
    // sampleCount counts the samples of both channels, so 512 stereo samples are 256 frames.
    const int32_t frames = stereoCase ? sampleCount / 2 : sampleCount;
    readFloatFrames(static_cast<float*>(out), position, frames, !stereoCase, false);
    position += frames;
    // position has already moved by the full block, so false comes with the block that reaches or
    // passes the end.
    return position < getNumFrames();
}

void StreamFilterCache::convertPlaybackBlock(void* out, int32_t frames, int32_t offset,
                                             const WavePlaybackFadeBuffer& fadeBuffer)
{
    if (source)
        source->convertPlaybackBlock(out, frames, offset, fadeBuffer);
}

bool StreamFilterCache::setPlaybackRange(const FrameRange& range)
{
    return setFilterRange(range);
}

bool StreamFilterCache::setFilterRange(const FrameRange& range)
{
    QMutexLocker lock(&mutex);
    // An unchanged range keeps the cached frames; the result tells the caller whether anything
    // changed.
    if (range == filterRange)
        return false;
    filterRange = range;
    monoCachedRange = stereoCachedRange = cachedRange = FrameRange();
    return true;
}

void StreamFilterCache::setFilter(const FrequencyFilterData& data, const FrameRange& range)
{
    QMutexLocker lock(&mutex);
    // The bands change under the same mutex that reads hold while filtering, so one read cannot
    // mix old and new bands. The cached frames carry the old bands, so both ranges are emptied
    // even if the range is the same.
    if (filter)
        filter->setBands(data);
    filterRange = range;
    monoCachedRange = stereoCachedRange = cachedRange = FrameRange();
}

void StreamFilterCache::invalidate()
{
    QMutexLocker lock(&mutex);
    // Emptying the ranges is enough: the buffers keep their samples, but the next filtered read
    // computes afresh. Reads do not notice by themselves that the source's samples have changed.
    monoCachedRange = stereoCachedRange = cachedRange = FrameRange();
}

void StreamFilterCache::setFadeLength(int32_t frames)
{
    // Negative lengths count as 0. The cached frames stay valid, since the ramp is applied to the
    // output after they are copied.
    fadeRamp.resize(std::max<int32_t>(0, frames), false);
}
