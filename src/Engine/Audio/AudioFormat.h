#pragma once
#include <cstdint>
#include <vector>

// The audio format of a document. Channel formats: 0 mono, 1 stereo (both
// mixed), 2 left only, 3 right only, 4 left audio and right EGG, 5 left EGG
// and right audio. Bit-depth types: 0 16-bit, 1 24-bit, 2 32-bit integer,
// 3 32-bit float.
struct SampleFormatInfo
{
    int32_t sampleRate = 0;             // 0 = not set
    int32_t bitDepthType = 0;
    int32_t numChannels = 0;            // 0 = not set
    int32_t displayedChannelFormat = 0; // what views and playback use
    int32_t channelFormat = 0;          // what recording uses

    // Stores the four values (the displayed format is untouched) and makes
    // the channel format agree with the channel count.
    void set(int32_t rate, int32_t bitDepth, int32_t channels, int32_t format)
    {
        sampleRate = rate;
        bitDepthType = bitDepth;
        numChannels = channels;
        channelFormat = agreeingChannelFormat(channels, format);
    }

    static int32_t agreeingChannelFormat(int32_t channels, int32_t format)
    {
        if (channels == 1)
            return (format == 0 || format == 2 || format == 3) ? format : 0;
        if (channels >= 2)
            return (format == 1 || format == 4 || format == 5) ? format : 1;
        return format;
    }

    // Stores value; false when it did not change or when only the EGG
    // side changed (2 <-> 4, 3 <-> 5): the audio channel stays the same.
    bool setDisplayedChannelFormat(int32_t value)
    {
        const int32_t old = displayedChannelFormat;
        displayedChannelFormat = value;
        if (old == value)
            return false;
        const bool sameAudio = (old == 2 && value == 4) || (old == 4 && value == 2) ||
                               (old == 3 && value == 5) || (old == 5 && value == 3);
        return !sameAudio;
    }

    // 7 without channels, 0 mono, 2 left, 3 right, 1 stereo.
    int32_t displayedChannelColumn() const
    {
        if (numChannels == 0)
            return 7;
        if (numChannels == 1)
            return 0;
        if (displayedChannelFormat == 2 || displayedChannelFormat == 4)
            return 2;
        if (displayedChannelFormat == 3 || displayedChannelFormat == 5)
            return 3;
        return 1;
    }

    int32_t playbackChannels() const
    {
        if (numChannels <= 0)
            return 0;
        if (numChannels == 1)
            return 1;
        return (displayedChannelFormat >= 2 && displayedChannelFormat <= 5) ? 1 : 2;
    }
};

// The format of the blocks a playback source delivers.
struct PlaybackFormat
{
    uint8_t isFloat = 0;
    int16_t channels = 0;
    int32_t sampleRate = 0;
    int32_t bytesPerSecond = 0;
    int16_t bytesPerFrame = 0;
    int16_t bitsPerSample = 0;

    void set(int32_t numChannels, int32_t rate, int32_t bits, bool floatSamples)
    {
        isFloat = floatSamples ? 1 : 0;
        channels = static_cast<int16_t>(numChannels);
        sampleRate = rate;
        bitsPerSample = static_cast<int16_t>(bits);
        bytesPerFrame = static_cast<int16_t>(numChannels * bits / 8);
        bytesPerSecond = bytesPerFrame * rate;
    }
    void clear() { *this = PlaybackFormat(); }
};

// Swaps left and right (2, 3) and the two EGG layouts (4, 5), by channel column.
inline constexpr int32_t eggChannelSwap[7] = {0, 1, 3, 2, 5, 4, 1};

inline int32_t bitDepthTypeFromSampleWidth(int32_t bits, bool isFloat)
{
    if (bits == 24)
        return 1;
    if (bits == 32)
        return isFloat ? 3 : 2;
    return 0;
}

// libsndfile format word (WAV major) of a bit-depth type.
inline int32_t soundFileFormatForBitDepthType(int32_t type)
{
    switch (type) {
    case 1: return 0x10003;  // PCM_24
    case 2: return 0x10004;  // PCM_32
    case 3: return 0x10006;  // FLOAT
    default: return 0x10002; // PCM_16
    }
}

// The fade controller's buffer: the playback policies copy frames out of it,
// stereo policies from the interleaved array, the others from the mono one.
struct WavePlaybackFadeBuffer
{
    std::vector<float> mono;
    std::vector<float> stereo;
};
