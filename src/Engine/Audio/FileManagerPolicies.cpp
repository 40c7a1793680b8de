#include "Audio/FileManagerPolicies.h"
#include "Audio/FileManager.h"
#include "Audio/SegmentTable.h"
#include "Audio/WaveViewLoadListener.h"
#include "Audio/AudioFormat.h"
#include "Platform/LogFile.h"
#include <algorithm>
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
    const SegmentList& segments = list ? *list : store->getSegmentTable()->mainList;
    this->readThroughList(
        out, start, count, ChannelFormat::deliveredChannels(mix), segments,
        [store](int32_t id) -> SoundFile& { return store->findSource(id).file; },
        [&scratch, mix](SoundFile& file, sf_count_t srcFrame, int32_t n, float* cursor) {
            return readEntry<float, ChannelFormat>(file, srcFrame, n, cursor, mix, scratch, &SoundFile::readf_float);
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
        if (progress && written > 0)
            progress->add(static_cast<int32_t>(written));
        if (got != chunk || written != got) {
            Logger::printMessage(1, "Could not copy frames: %I64i of %i moved", moved, frames);
            break;
        }
        remaining -= chunk;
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
