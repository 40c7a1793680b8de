#include "Audio/FileManagerPolicies.h"
#include "Audio/DecodedSpanCache.h"
#include "Audio/FileManager.h"
#include "Audio/SegmentTable.h"
#include "Audio/WaveViewLoadListener.h"
#include "Audio/AudioFormat.h"
#include "Platform/LogFile.h"
#include <QMutexLocker>
#include <algorithm>
#include <cstring>
#include <type_traits>

namespace FileManagerPolicies
{

namespace
{

template <typename T>
void fillZeros(T* out, int64_t samples)
{
    if (samples > 0)
        std::fill(out, out + samples, T(0));
}

// Reads n frames at srcFrame of one source into out, in the delivered
// layout of the strategy; returns the frames delivered. A closed handle, a
// channel count other than the one the layout reads, or a failed seek
// delivers nothing, so that a bad source reads as silence instead of
// overrunning the output.
template <typename T, typename ChannelFormat>
int64_t readEntry(SoundFile& file, sf_count_t srcFrame, int32_t n, T* out, bool mix, std::vector<uint8_t>& scratch,
                  ReadMember<T> read)
{
    if (!file.isOpen() || n <= 0 || file.info.channels != ChannelFormat::readChannels)
        return 0;
    if (sf_seek(file.handle, srcFrame, SEEK_SET | SFM_READ) < 0)
        return 0;

    if constexpr (std::is_same<ChannelFormat, ChannelFormatMono>::value) {
        (void)mix;
        (void)scratch;
        return std::max<sf_count_t>(0, (file.*read)(out, n));
    } else if constexpr (std::is_same<ChannelFormat, ChannelFormatStereo>::value) {
        if (!mix)
            return std::max<sf_count_t>(0, (file.*read)(out, n));
        T* frames = scratchAs<T>(scratch, static_cast<size_t>(n) * 2);
        const sf_count_t got = std::max<sf_count_t>(0, (file.*read)(frames, n));
        for (sf_count_t i = 0; i < got; ++i)
            out[i] = static_cast<T>((frames[2 * i] + frames[2 * i + 1]) * 0.5f);
        return got;
    } else {
        (void)mix;
        T* frames = scratchAs<T>(scratch, static_cast<size_t>(n) * 2);
        const sf_count_t got = std::max<sf_count_t>(0, (file.*read)(frames, n));
        for (sf_count_t i = 0; i < got; ++i)
            out[i] = frames[2 * i + ChannelFormat::keptChannel];
        return got;
    }
}

// What the analysis reads deliver of a file, as the decoded-block cache
// tells its blocks apart.
enum FloatLayout : int32_t { LayoutAllChannels = 0, LayoutMix = 1, LayoutLeft = 2, LayoutRight = 3 };

template <typename ChannelFormat>
int32_t floatLayout(bool mix)
{
    if constexpr (std::is_same<ChannelFormat, ChannelFormatMono>::value)
        return LayoutAllChannels;
    else if constexpr (std::is_same<ChannelFormat, ChannelFormatStereo>::value)
        return mix ? LayoutMix : LayoutAllChannels;
    else
        return ChannelFormat::keptChannel == 0 ? LayoutLeft : LayoutRight;
}

// Frames of 16-bit samples read per call on the fast path: the raw samples
// stay in the processor cache between the read and their conversion.
constexpr int32_t pcm16ChunkFrames = 8192;

// 16-bit PCM in the store's own file types, which the library reads by
// plain integer-to-float scaling: reading the integers and scaling them here
// gives the same floats bit for bit, without the library's small buffer and
// its sample-by-sample loop.
bool isPlainPcm16(int format)
{
    if ((format & SF_FORMAT_SUBMASK) != SF_FORMAT_PCM_16)
        return false;
    switch (format & SF_FORMAT_TYPEMASK) {
    case SF_FORMAT_WAV:
    case SF_FORMAT_WAVEX:
    case SF_FORMAT_W64:
    case SF_FORMAT_RF64:
        return true;
    default:
        return false;
    }
}

// 16-bit samples to the layout's floats. Every product is exact (a sample,
// or the sum of two, times a power of two), so these equal the library's
// float reads, and the mix equals averaging its two float channels.
void convertPcm16(const short* __restrict raw, int64_t frames, int channels, int32_t layout, float* __restrict out)
{
    constexpr float scale = 1.0f / 32768.0f;
    if (layout == LayoutAllChannels) {
        const int64_t n = frames * channels;
        for (int64_t i = 0; i < n; ++i)
            out[i] = static_cast<float>(raw[i]) * scale;
    } else if (layout == LayoutMix) {
        constexpr float half = 1.0f / 65536.0f;
        for (int64_t i = 0; i < frames; ++i)
            out[i] = static_cast<float>(static_cast<int32_t>(raw[2 * i]) + static_cast<int32_t>(raw[2 * i + 1])) * half;
    } else {
        const short* kept = raw + (layout == LayoutRight ? 1 : 0);
        for (int64_t i = 0; i < frames; ++i)
            out[i] = static_cast<float>(kept[2 * i]) * scale;
    }
}

// Decodes n frames at srcFrame of an open file with the channels the layout
// reads into out, in the layout; returns the frames delivered (fewer where
// the file ends, 0 when the seek fails).
int64_t decodeFloatFrames(SoundFile& file, sf_count_t srcFrame, int64_t n, float* out, int32_t layout,
                          std::vector<uint8_t>& scratch)
{
    if (n <= 0)
        return 0;
    // Asking for the position costs no system call; a read that goes on
    // where the last one ended needs no seek.
    if (sf_seek(file.handle, 0, SEEK_CUR | SFM_READ) != srcFrame &&
        sf_seek(file.handle, srcFrame, SEEK_SET | SFM_READ) < 0)
        return 0;
    const int channels = file.info.channels;
    const int delivered = layout == LayoutAllChannels ? channels : 1;
    if (isPlainPcm16(file.info.format)) {
        short* raw = scratchAs<short>(scratch, static_cast<size_t>(pcm16ChunkFrames) * channels);
        int64_t done = 0;
        while (done < n) {
            const int64_t chunk = std::min<int64_t>(n - done, pcm16ChunkFrames);
            const int64_t got = std::max<sf_count_t>(0, file.readf_short(raw, chunk));
            convertPcm16(raw, got, channels, layout, out + done * delivered);
            done += got;
            if (got < chunk)
                break;
        }
        return done;
    }
    if (layout == LayoutAllChannels)
        return std::max<sf_count_t>(0, file.readf_float(out, n));
    float* frames = scratchAs<float>(scratch, static_cast<size_t>(n) * 2);
    const int64_t got = std::max<sf_count_t>(0, file.readf_float(frames, n));
    if (layout == LayoutMix) {
        for (int64_t i = 0; i < got; ++i)
            out[i] = (frames[2 * i] + frames[2 * i + 1]) * 0.5f;
    } else {
        const int kept = layout == LayoutRight ? 1 : 0;
        for (int64_t i = 0; i < got; ++i)
            out[i] = frames[2 * i + kept];
    }
    return got;
}

// An analysis read of n frames at srcFrame of one source, through the
// store's decoded-block cache: kept blocks are copied, a block whose frames
// are read again is decoded whole and kept, and everything else is decoded
// straight into out, consecutive blocks in one go. Returns the frames
// delivered, like readEntry. The caller holds the store mutex.
int64_t readCachedEntry(DecodedSpanCache& cache, SoundFile& file, sf_count_t srcFrame, int32_t n, float* out,
                        int readChannels, int32_t layout, std::vector<uint8_t>& scratch)
{
    if (!file.isOpen() || n <= 0 || srcFrame < 0 || file.info.channels != readChannels)
        return 0;
    const int delivered = layout == LayoutAllChannels ? readChannels : 1;
    constexpr int64_t blockFrames = DecodedSpanCache::blockFrames;
    const uint64_t stamp = file.contentStamp();

    // Frames [runStart, position) of the request wait to be decoded
    // straight into out.
    int64_t runStart = -1;
    auto decodeRun = [&](int64_t upTo) -> int64_t {
        const int64_t start = runStart;
        runStart = -1;
        if (start < 0 || upTo <= start)
            return upTo;
        return start + decodeFloatFrames(file, srcFrame + start, upTo - start, out + start * delivered, layout,
                                         scratch);
    };

    int64_t position = 0;
    while (position < n) {
        const int64_t frame = srcFrame + position;
        const int64_t block = frame / blockFrames;
        const int64_t offset = frame - block * blockFrames;
        const int64_t take = std::min<int64_t>(n - position, blockFrames - offset);
        const DecodedSpanCache::Key key{stamp, block, layout};
        DecodedSpanCache::Span span = cache.find(key);
        if (!span.samples &&
            !cache.noteMiss(key, static_cast<int32_t>(offset), static_cast<int32_t>(offset + take), delivered)) {
            if (runStart < 0)
                runStart = position;
            position += take;
            continue;
        }
        const int64_t runEnd = decodeRun(position);
        if (runEnd < position)
            return runEnd;
        if (!span.samples) {
            float* samples = cache.store(key, delivered);
            const int64_t got = decodeFloatFrames(file, block * blockFrames, blockFrames, samples, layout, scratch);
            cache.commit(key, static_cast<int32_t>(got));
            span = DecodedSpanCache::Span{samples, static_cast<int32_t>(got), delivered};
        }
        const int64_t served = std::max<int64_t>(0, std::min<int64_t>(take, span.frames - offset));
        if (served > 0)
            std::memcpy(out + position * delivered, span.samples + offset * delivered,
                        static_cast<size_t>(served * delivered) * sizeof(float));
        position += served;
        // The file ends inside this block.
        if (served < take)
            return position;
    }
    return decodeRun(position);
}

}  // namespace

template <typename SampleType, long long FullScale, ReadMember<SampleType> Read, WriteMember<SampleType> Write,
          typename ChannelFormat>
int32_t FileManagerPolicyImpl<SampleType, FullScale, Read, Write, ChannelFormat>::soundFileFormat()
{
    if (std::is_same<SampleType, short>::value)
        return SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    if (std::is_same<SampleType, int>::value)
        return SF_FORMAT_WAV | SF_FORMAT_PCM_32;
    return SF_FORMAT_WAV | SF_FORMAT_FLOAT;
}

template <typename SampleType, long long FullScale, ReadMember<SampleType> Read, WriteMember<SampleType> Write,
          typename ChannelFormat>
template <typename T, typename HandleOf, typename ReadSegment>
void FileManagerPolicyImpl<SampleType, FullScale, Read, Write, ChannelFormat>::readThroughList(
    T* out, int32_t start, int32_t count, int delivered, const SegmentList& list, HandleOf handleOf,
    ReadSegment readSegment)
{
    if (count <= 0)
        return;
    int64_t position = start;
    const int64_t end = static_cast<int64_t>(start) + count;
    T* cursor = out;
    auto zeros = [&](int64_t frames) {
        fillZeros(cursor, frames * delivered);
        cursor += frames * delivered;
        position += frames;
    };

    if (list.entries.empty() || list.total <= list.entries.front().start) {
        zeros(end - position);
        return;
    }
    // Before the list's first segment nothing is mapped.
    if (position < list.entries.front().start)
        zeros(std::min<int64_t>(end, list.entries.front().start) - position);

    const int64_t mappedEnd = std::min<int64_t>(end, list.total);
    int index = position < mappedEnd ? list.findEntry(static_cast<int32_t>(position)) : -1;
    while (index >= 0 && static_cast<size_t>(index) < list.entries.size() && position < mappedEnd) {
        const SegmentEntry& entry = list.entries[static_cast<size_t>(index)];
        const int64_t entryEnd = std::min<int64_t>(list.entryEnd(static_cast<size_t>(index)), mappedEnd);
        const int64_t n = entryEnd - position;
        if (n > 0) {
            const int64_t got =
                readSegment(handleOf(entry.sourceId), position + entry.delta, static_cast<int32_t>(n), cursor);
            // A source shorter than its segment reads as silence; the output
            // keeps its place.
            fillZeros(cursor + got * delivered, (n - got) * delivered);
            cursor += n * delivered;
            position += n;
        }
        ++index;
    }
    if (position < end)
        zeros(end - position);
}

template <typename SampleType, long long FullScale, ReadMember<SampleType> Read, WriteMember<SampleType> Write,
          typename ChannelFormat>
int32_t FileManagerPolicyImpl<SampleType, FullScale, Read, Write, ChannelFormat>::readFrames(
    void* out, int32_t count, int32_t start, std::vector<uint8_t>& scratch)
{
    if (!owner || count <= 0)
        return 0;
    FileManager* store = owner;
    readThroughList(
        static_cast<SampleType*>(out), start, count, ChannelFormat::deliveredChannels(false),
        store->getSegmentTable()->mainList,
        [store](int32_t id) -> SoundFile& { return store->findSource(id).playbackFile; },
        [&scratch](SoundFile& file, sf_count_t srcFrame, int32_t n, SampleType* cursor) {
            return readEntry<SampleType, ChannelFormat>(file, srcFrame, n, cursor, false, scratch, Read);
        });
    return count;
}

template <typename ChannelFormat>
void FileManagerPolicyFloatBase<ChannelFormat>::readFloatFrames(float* out, int32_t start, int32_t count, bool mix,
                                                               std::vector<uint8_t>& scratch,
                                                               const SegmentList* list)
{
    FileManager* store = this->owner;
    if (!store || count <= 0)
        return;
    // The main handles and the decoded blocks are the store's: callers
    // hold its mutex already, this only makes sure.
    QMutexLocker lock(store->getMutex());
    const SegmentList& segments = list ? *list : store->getSegmentTable()->mainList;
    DecodedSpanCache& cache = store->getDecodedSpans();
    const int32_t layout = floatLayout<ChannelFormat>(mix);
    this->readThroughList(
        out, start, count, ChannelFormat::deliveredChannels(mix), segments,
        [store](int32_t id) -> SoundFile& { return store->findSource(id).file; },
        [&cache, &scratch, layout](SoundFile& file, sf_count_t srcFrame, int32_t n, float* cursor) {
            return readCachedEntry(cache, file, srcFrame, n, cursor, ChannelFormat::readChannels, layout, scratch);
        });
}

template <typename SampleType, long long FullScale, ReadMember<SampleType> Read, WriteMember<SampleType> Write,
          typename ChannelFormat>
void FileManagerPolicyImpl<SampleType, FullScale, Read, Write, ChannelFormat>::copyFadeBlock(
    void* out, int32_t frames, int32_t offset, const WavePlaybackFadeBuffer& fadeBuffer)
{
    if (frames <= 0)
        return;
    const int channels = ChannelFormat::deliveredChannels(false);
    const std::vector<float>& from = channels == 2 ? fadeBuffer.stereo : fadeBuffer.mono;
    float* target = static_cast<float*>(out);
    const int64_t wanted = static_cast<int64_t>(frames) * channels;
    const int64_t first = std::max<int64_t>(0, static_cast<int64_t>(offset) * channels);
    const int64_t available =
        std::max<int64_t>(0, std::min<int64_t>(wanted, static_cast<int64_t>(from.size()) - first));
    if (available > 0)
        std::copy(from.begin() + first, from.begin() + first + available, target);
    fillZeros(target + available, wanted - available);
}

template <typename SampleType, long long FullScale, ReadMember<SampleType> Read, WriteMember<SampleType> Write,
          typename ChannelFormat>
int64_t FileManagerPolicyImpl<SampleType, FullScale, Read, Write, ChannelFormat>::writeFrames(
    const void* data, int32_t bytes, std::vector<uint8_t>& scratch)
{
    const int32_t frames = bytesToFrames(bytes);
    if (!owner || frames <= 0 || !data)
        return 0;
    SoundFile& file = owner->getRecordingSource().file;
    if (!file.isOpen())
        return 0;
    // A file made by another policy would take the block in the wrong layout.
    if (file.info.channels != ChannelFormat::fileChannels) {
        Logger::printMessage(1, "Recorded block not written: the recording file has %i channels, the block %i",
                             file.info.channels, ChannelFormat::fileChannels);
        return 0;
    }
    const SampleType* samples = static_cast<const SampleType*>(data);
    if (ChannelFormat::fileChannels == ChannelFormat::dataChannels)
        return std::max<sf_count_t>(0, (file.*Write)(samples, frames));

    // One channel of two-channel data goes into a mono file.
    SampleType* single = scratchAs<SampleType>(scratch, static_cast<size_t>(frames));
    for (int32_t i = 0; i < frames; ++i)
        single[i] = samples[2 * i + ChannelFormat::keptChannel];
    return std::max<sf_count_t>(0, (file.*Write)(single, frames));
}

template <typename SampleType, long long FullScale, ReadMember<SampleType> Read, WriteMember<SampleType> Write,
          typename ChannelFormat>
bool FileManagerPolicyImpl<SampleType, FullScale, Read, Write, ChannelFormat>::convertToFloat(const void* src,
                                                                                                int32_t bytes,
                                                                                                float* dst,
                                                                                                int32_t frames)
{
    if (!src || !dst)
        return true;
    // Never past the end of the block, whatever frame count the caller gave.
    const int32_t n = std::min(frames, bytesToFrames(bytes));
    const SampleType* samples = static_cast<const SampleType*>(src);
    if (std::is_same<ChannelFormat, ChannelFormatStereo>::value) {
        const double factor = 1.0 / (2.0 * static_cast<double>(FullScale));
        for (int32_t i = 0; i < n; ++i)
            dst[i] = static_cast<float>(
                (static_cast<double>(samples[2 * i]) + static_cast<double>(samples[2 * i + 1])) * factor);
    } else if (ChannelFormat::dataChannels == 1) {
        const double factor = 1.0 / static_cast<double>(FullScale);
        for (int32_t i = 0; i < n; ++i)
            dst[i] = static_cast<float>(static_cast<double>(samples[i]) * factor);
    } else {
        const double factor = 1.0 / static_cast<double>(FullScale);
        const int channel = ChannelFormat::keptChannel;
        for (int32_t i = 0; i < n; ++i)
            dst[i] = static_cast<float>(static_cast<double>(samples[2 * i + channel]) * factor);
    }
    return true;
}

template <typename SampleType, long long FullScale, ReadMember<SampleType> Read, WriteMember<SampleType> Write,
          typename ChannelFormat>
int32_t FileManagerPolicyImpl<SampleType, FullScale, Read, Write, ChannelFormat>::bytesToFrames(int32_t bytes)
{
    if (bytes <= 0)
        return 0;
    return bytes / static_cast<int32_t>(sizeof(SampleType) * ChannelFormat::dataChannels);
}

template <typename SampleType, long long FullScale, ReadMember<SampleType> Read, WriteMember<SampleType> Write,
          typename ChannelFormat>
int64_t FileManagerPolicyImpl<SampleType, FullScale, Read, Write, ChannelFormat>::copyFileToFile(
    SoundFile& source, SoundFile& target, int32_t frames, TransferProgress* progress, std::vector<uint8_t>& scratch)
{
    if (frames <= 0)
        return 0;
    if (!source.isOpen() || !target.isOpen()) {
        Logger::logErrorString(QStringLiteral("Could not copy frames: a file is not open"));
        return 0;
    }
    // The buffer is sized by the files' real channel count, so a policy
    // chosen for another layout can never overrun it.
    const int channels = source.info.channels;
    if (channels <= 0 || channels != target.info.channels) {
        Logger::printMessage(1, "Could not copy frames from a file with %i channels into one with %i", channels,
                             target.info.channels);
        return 0;
    }
    SampleType* buffer = scratchAs<SampleType>(scratch, static_cast<size_t>(copyChunkFrames) * channels);
    int64_t moved = 0;
    int32_t remaining = frames;
    while (remaining > 0) {
        const int32_t chunk = std::min(remaining, copyChunkFrames);
        const sf_count_t got = std::max<sf_count_t>(0, (source.*Read)(buffer, chunk));
        const sf_count_t written = got > 0 ? std::max<sf_count_t>(0, (target.*Write)(buffer, got)) : 0;
        moved += written;
        const bool goOn = !progress || written <= 0 || progress->add(static_cast<int32_t>(written));
        if (got != chunk || written != got) {
            Logger::printMessage(1, "Could not copy frames: %I64i of %i moved", moved, frames);
            break;
        }
        remaining -= chunk;
        // A cancel stops the copy after this chunk; the caller sees the
        // frames missing and drops what was written.
        if (!goOn)
            break;
    }
    return moved;
}

template class FileManagerPolicyImpl<short, 32767, &SoundFile::readf_short, &SoundFile::writef_short,
                                     ChannelFormatMono>;
template class FileManagerPolicyImpl<short, 32767, &SoundFile::readf_short, &SoundFile::writef_short,
                                     ChannelFormatStereo>;
template class FileManagerPolicyImpl<short, 32767, &SoundFile::readf_short, &SoundFile::writef_short,
                                     ExtractSingleChannel<0>>;
template class FileManagerPolicyImpl<short, 32767, &SoundFile::readf_short, &SoundFile::writef_short,
                                     ExtractSingleChannel<1>>;
template class FileManagerPolicyImpl<int, 2147483647, &SoundFile::readf_int, &SoundFile::writef_int,
                                     ChannelFormatMono>;
template class FileManagerPolicyImpl<int, 2147483647, &SoundFile::readf_int, &SoundFile::writef_int,
                                     ChannelFormatStereo>;
template class FileManagerPolicyImpl<int, 2147483647, &SoundFile::readf_int, &SoundFile::writef_int,
                                     ExtractSingleChannel<0>>;
template class FileManagerPolicyImpl<int, 2147483647, &SoundFile::readf_int, &SoundFile::writef_int,
                                     ExtractSingleChannel<1>>;
template class FileManagerPolicyImpl<float, 1, &SoundFile::readf_float, &SoundFile::writef_float,
                                     ChannelFormatMono>;
template class FileManagerPolicyImpl<float, 1, &SoundFile::readf_float, &SoundFile::writef_float,
                                     ChannelFormatStereo>;
template class FileManagerPolicyImpl<float, 1, &SoundFile::readf_float, &SoundFile::writef_float,
                                     ExtractSingleChannel<0>>;
template class FileManagerPolicyImpl<float, 1, &SoundFile::readf_float, &SoundFile::writef_float,
                                     ExtractSingleChannel<1>>;
template class FileManagerPolicyFloatBase<ChannelFormatMono>;
template class FileManagerPolicyFloatBase<ChannelFormatStereo>;
template class FileManagerPolicyFloatBase<ExtractSingleChannel<0>>;
template class FileManagerPolicyFloatBase<ExtractSingleChannel<1>>;

std::vector<FileManagerPolicy*> createPolicies(FileManager* owner)
{
    std::vector<FileManagerPolicy*> list;
    list.reserve(PolicyCount);
    list.push_back(new FileManagerPolicy16BitMono);
    list.push_back(new FileManagerPolicy32BitMono);
    list.push_back(new FileManagerPolicyFloatMono);
    list.push_back(new FileManagerPolicy16BitStereo);
    list.push_back(new FileManagerPolicy32BitStereo);
    list.push_back(new FileManagerPolicyFloatStereo);
    list.push_back(new FileManagerPolicy16BitLeftOnly);
    list.push_back(new FileManagerPolicy32BitLeftOnly);
    list.push_back(new FileManagerPolicyFloatLeftOnly);
    list.push_back(new FileManagerPolicy16BitRightOnly);
    list.push_back(new FileManagerPolicy32BitRightOnly);
    list.push_back(new FileManagerPolicyFloatRightOnly);
    for (FileManagerPolicy* policy : list)
        policy->owner = owner;
    return list;
}

int32_t selectPolicyIndex(int32_t bitDepthType, int32_t channelFormat)
{
    // Rows: bit-depth type; columns: channel format. 24-bit and float data
    // share the float policies; both EGG layouts keep both channels.
    static constexpr int32_t table[4][6] = {
        {Index16BitMono, Index16BitStereo, Index16BitLeftOnly, Index16BitRightOnly, Index16BitStereo,
         Index16BitStereo},
        {IndexFloatMono, IndexFloatStereo, IndexFloatLeftOnly, IndexFloatRightOnly, IndexFloatStereo,
         IndexFloatStereo},
        {Index32BitMono, Index32BitStereo, Index32BitLeftOnly, Index32BitRightOnly, Index32BitStereo,
         Index32BitStereo},
        {IndexFloatMono, IndexFloatStereo, IndexFloatLeftOnly, IndexFloatRightOnly, IndexFloatStereo,
         IndexFloatStereo},
    };
    const int32_t row = bitDepthType >= 0 && bitDepthType <= 3 ? bitDepthType : 0;
    const int32_t column = channelFormat >= 0 && channelFormat <= 5 ? channelFormat : 0;
    return table[row][column];
}

}  // namespace FileManagerPolicies
