#pragma once
#include "Audio/SoundFile.h"
#include <sndfile.h>
#include <cstdint>
#include <cstring>
#include <vector>

class FileManager;
class SegmentList;
class TransferProgress;
struct WavePlaybackFadeBuffer;

// Everything of the audio store that depends on a sample type (16-bit
// integer, 32-bit integer, 32-bit float) or a channel handling (mono,
// stereo, left only, right only) goes through one of these. The store owns
// twelve, one per combination, and sets their owner after construction.
class FileManagerPolicy
{
public:
    virtual ~FileManagerPolicy() = default;

    // 16 for the 16-bit policies, 32 for the others.
    virtual int32_t bitsPerSample() = 0;
    // libsndfile format word of a WAV file in this sample type.
    virtual int32_t soundFileFormat() = 0;
    // Channels of a file written or copied by this policy.
    virtual int32_t numChannels() = 0;
    // count time-line frames from start through the playback handles, in
    // this policy's sample type and delivered layout; returns count. Frames a
    // source cannot deliver are zeros.
    virtual int32_t readFrames(void* out, int32_t count, int32_t start, std::vector<uint8_t>& scratch) = 0;
    // Float policies: count time-line frames from start as float through the
    // main handles and the list (the owner's main list when null); with mix a
    // stereo policy averages both channels into one. Frames outside the list
    // or missing from a source are zeros. Integer policies do nothing.
    virtual void readFloatFrames(float* out, int32_t start, int32_t count, bool mix, std::vector<uint8_t>& scratch,
                                 const SegmentList* list) = 0;
    // frames x delivered channels floats of the fade buffer from frame offset.
    virtual void copyFadeBlock(void* out, int32_t frames, int32_t offset, const WavePlaybackFadeBuffer& fadeBuffer) = 0;
    // Writes a recorded block to the owner's recording source; the frames
    // libsndfile wrote.
    virtual int64_t writeFrames(const void* data, int32_t bytes, std::vector<uint8_t>& scratch) = 0;
    // One float channel of a recorded block for meters and peaks (at most
    // the frames the block holds); returns true.
    virtual bool convertToFloat(const void* src, int32_t bytes, float* dst, int32_t frames) = 0;
    // Frames in a recorded block of that many bytes.
    virtual int32_t bytesToFrames(int32_t bytes) = 0;
    // Moves frames from one positioned file to another in this policy's
    // sample type (integer audio never passes through float); returns the
    // frames moved, fewer when a read or write fell short or the two files
    // differ in their channel count.
    virtual int64_t copyFileToFile(SoundFile& source, SoundFile& target, int32_t frames, TransferProgress* progress,
                                   std::vector<uint8_t>& scratch) = 0;

    FileManager* owner = nullptr;
};

namespace FileManagerPolicies
{

// Frames moved per chunk by file-to-file copies.
constexpr int32_t copyChunkFrames = 80000;

// Makes the scratch buffer hold at least count samples of T (it keeps its
// capacity, so steady use does not allocate).
template <typename T>
T* scratchAs(std::vector<uint8_t>& scratch, size_t count)
{
    const size_t bytes = count * sizeof(T);
    if (scratch.size() < bytes)
        scratch.resize(bytes);
    return reinterpret_cast<T*>(scratch.data());
}

// Channel strategies. fileChannels: channels of a file this policy writes;
// readChannels: channels of a file it reads; dataChannels: channels of a
// recorded block; deliveredChannels: channels handed to a reader;
// keptChannel: the channel of two-channel data that a single-channel
// strategy keeps.
struct ChannelFormatMono
{
    static constexpr int keptChannel = 0;
    static constexpr int fileChannels = 1;
    static constexpr int readChannels = 1;
    static constexpr int dataChannels = 1;
    static constexpr int deliveredChannels(bool) { return 1; }
};

struct ChannelFormatStereo
{
    static constexpr int keptChannel = 0;
    static constexpr int fileChannels = 2;
    static constexpr int readChannels = 2;
    static constexpr int dataChannels = 2;
    static constexpr int deliveredChannels(bool mix) { return mix ? 1 : 2; }
};

// Two-channel data of which one channel is kept: 0 left, 1 right.
template <int Channel>
struct ExtractSingleChannel
{
    static constexpr int keptChannel = Channel;
    static constexpr int fileChannels = 1;
    static constexpr int readChannels = 2;
    static constexpr int dataChannels = 2;
    static constexpr int deliveredChannels(bool) { return 1; }
};

template <typename SampleType>
using ReadMember = sf_count_t (SoundFile::*)(SampleType*, sf_count_t);
template <typename SampleType>
using WriteMember = sf_count_t (SoundFile::*)(const SampleType*, sf_count_t);

// The shared implementation. FullScale is the sample value of 1.0.
template <typename SampleType, long long FullScale, ReadMember<SampleType> Read, WriteMember<SampleType> Write,
          typename ChannelFormat>
class FileManagerPolicyImpl : public FileManagerPolicy
{
public:
    int32_t bitsPerSample() override { return sizeof(SampleType) == 2 ? 16 : 32; }
    int32_t soundFileFormat() override;
    int32_t numChannels() override { return ChannelFormat::fileChannels; }
    int32_t readFrames(void* out, int32_t count, int32_t start, std::vector<uint8_t>& scratch) override;
    void readFloatFrames(float*, int32_t, int32_t, bool, std::vector<uint8_t>&, const SegmentList*) override {}
    void copyFadeBlock(void* out, int32_t frames, int32_t offset, const WavePlaybackFadeBuffer& fadeBuffer) override;
    int64_t writeFrames(const void* data, int32_t bytes, std::vector<uint8_t>& scratch) override;
    bool convertToFloat(const void* src, int32_t bytes, float* dst, int32_t frames) override;
    int32_t bytesToFrames(int32_t bytes) override;
    int64_t copyFileToFile(SoundFile& source, SoundFile& target, int32_t frames, TransferProgress* progress,
                           std::vector<uint8_t>& scratch) override;

protected:
    // Reads count time-line frames of the list through the handles that
    // handleOf picks, into out in the delivered layout, with the reader
    // given (which gets the source handle, the frame count and the output
    // position and returns the frames it delivered).
    template <typename T, typename HandleOf, typename ReadSegment>
    void readThroughList(T* out, int32_t start, int32_t count, int delivered, const SegmentList& list,
                         HandleOf handleOf, ReadSegment readSegment);

    ChannelFormat channelFormat;
};

template <typename ChannelFormat>
class FileManagerPolicy16BitBase
    : public FileManagerPolicyImpl<short, 32767, &SoundFile::readf_short, &SoundFile::writef_short, ChannelFormat>
{
};

template <typename ChannelFormat>
class FileManagerPolicy32BitBase
    : public FileManagerPolicyImpl<int, 2147483647, &SoundFile::readf_int, &SoundFile::writef_int, ChannelFormat>
{
};

template <typename ChannelFormat>
class FileManagerPolicyFloatBase
    : public FileManagerPolicyImpl<float, 1, &SoundFile::readf_float, &SoundFile::writef_float, ChannelFormat>
{
public:
    void readFloatFrames(float* out, int32_t start, int32_t count, bool mix, std::vector<uint8_t>& scratch,
                         const SegmentList* list) override;
};

class FileManagerPolicy16BitMono : public FileManagerPolicy16BitBase<ChannelFormatMono> {};
class FileManagerPolicy32BitMono : public FileManagerPolicy32BitBase<ChannelFormatMono> {};
class FileManagerPolicyFloatMono : public FileManagerPolicyFloatBase<ChannelFormatMono> {};
class FileManagerPolicy16BitStereo : public FileManagerPolicy16BitBase<ChannelFormatStereo> {};
class FileManagerPolicy32BitStereo : public FileManagerPolicy32BitBase<ChannelFormatStereo> {};
class FileManagerPolicyFloatStereo : public FileManagerPolicyFloatBase<ChannelFormatStereo> {};
class FileManagerPolicy16BitLeftOnly : public FileManagerPolicy16BitBase<ExtractSingleChannel<0>> {};
class FileManagerPolicy32BitLeftOnly : public FileManagerPolicy32BitBase<ExtractSingleChannel<0>> {};
class FileManagerPolicyFloatLeftOnly : public FileManagerPolicyFloatBase<ExtractSingleChannel<0>> {};
class FileManagerPolicy16BitRightOnly : public FileManagerPolicy16BitBase<ExtractSingleChannel<1>> {};
class FileManagerPolicy32BitRightOnly : public FileManagerPolicy32BitBase<ExtractSingleChannel<1>> {};
class FileManagerPolicyFloatRightOnly : public FileManagerPolicyFloatBase<ExtractSingleChannel<1>> {};

extern template class FileManagerPolicyImpl<short, 32767, &SoundFile::readf_short, &SoundFile::writef_short,
                                            ChannelFormatMono>;
extern template class FileManagerPolicyImpl<short, 32767, &SoundFile::readf_short, &SoundFile::writef_short,
                                            ChannelFormatStereo>;
extern template class FileManagerPolicyImpl<short, 32767, &SoundFile::readf_short, &SoundFile::writef_short,
                                            ExtractSingleChannel<0>>;
extern template class FileManagerPolicyImpl<short, 32767, &SoundFile::readf_short, &SoundFile::writef_short,
                                            ExtractSingleChannel<1>>;
extern template class FileManagerPolicyImpl<int, 2147483647, &SoundFile::readf_int, &SoundFile::writef_int,
                                            ChannelFormatMono>;
extern template class FileManagerPolicyImpl<int, 2147483647, &SoundFile::readf_int, &SoundFile::writef_int,
                                            ChannelFormatStereo>;
extern template class FileManagerPolicyImpl<int, 2147483647, &SoundFile::readf_int, &SoundFile::writef_int,
                                            ExtractSingleChannel<0>>;
extern template class FileManagerPolicyImpl<int, 2147483647, &SoundFile::readf_int, &SoundFile::writef_int,
                                            ExtractSingleChannel<1>>;
extern template class FileManagerPolicyImpl<float, 1, &SoundFile::readf_float, &SoundFile::writef_float,
                                            ChannelFormatMono>;
extern template class FileManagerPolicyImpl<float, 1, &SoundFile::readf_float, &SoundFile::writef_float,
                                            ChannelFormatStereo>;
extern template class FileManagerPolicyImpl<float, 1, &SoundFile::readf_float, &SoundFile::writef_float,
                                            ExtractSingleChannel<0>>;
extern template class FileManagerPolicyImpl<float, 1, &SoundFile::readf_float, &SoundFile::writef_float,
                                            ExtractSingleChannel<1>>;
extern template class FileManagerPolicyFloatBase<ChannelFormatMono>;
extern template class FileManagerPolicyFloatBase<ChannelFormatStereo>;
extern template class FileManagerPolicyFloatBase<ExtractSingleChannel<0>>;
extern template class FileManagerPolicyFloatBase<ExtractSingleChannel<1>>;

// Positions in the store's policy vector: channel column x 3 + sample kind.
enum PolicyIndex : int32_t {
    Index16BitMono = 0,
    Index32BitMono = 1,
    IndexFloatMono = 2,
    Index16BitStereo = 3,
    Index32BitStereo = 4,
    IndexFloatStereo = 5,
    Index16BitLeftOnly = 6,
    Index32BitLeftOnly = 7,
    IndexFloatLeftOnly = 8,
    Index16BitRightOnly = 9,
    Index32BitRightOnly = 10,
    IndexFloatRightOnly = 11,
    PolicyCount = 12
};

// The twelve policies in index order (the caller owns them).
std::vector<FileManagerPolicy*> createPolicies(FileManager* owner);

// The policy for recording or copying data of a bit-depth type (0 16-bit,
// 1 24-bit, 2 32-bit integer, 3 float) in a channel format (0 to 5). 24-bit
// data goes through the float policies; the EGG layouts keep both channels.
// Values outside those ranges count as 16-bit and as mono.
int32_t selectPolicyIndex(int32_t bitDepthType, int32_t channelFormat);

}  // namespace FileManagerPolicies
