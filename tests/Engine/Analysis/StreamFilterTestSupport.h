/*
 * Provides deterministic signals, an in-memory source and an amplitude measurement for the filter
 * tests. A test builds samples with sines, noise and interleave, hands them to a MemorySource, and
 * measures what the code under test delivers with amplitudeAt. The source also counts calls, so
 * tests can check what reached it.
 */
#pragma once
#include "Audio/DataSources.h"
#include <cmath>
#include <complex>
#include <cstdint>
#include <random>
#include <vector>

// Sources and measurements shared by the filter tests.
namespace StreamFilterTestSupport {

constexpr int32_t rate = 44100;

// Each tone starts at phase 0 and has the full amplitude, so two tones at 0.4 can add up to nearly
// 0.8.
inline std::vector<float> sines(int32_t frames, std::initializer_list<double> frequencies, double amplitude = 0.4)
{
    std::vector<float> out(static_cast<size_t>(frames), 0.0f);
    for (double f : frequencies)
        for (int32_t n = 0; n < frames; ++n)
            out[static_cast<size_t>(n)] += static_cast<float>(amplitude * std::sin(2.0 * M_PI * f * n / rate));
    return out;
}

// A fixed seed gives the same samples on every run, though the distribution may yield other values
// with another standard library.
inline std::vector<float> noise(int32_t frames, uint32_t seed)
{
    std::mt19937 generator(seed);
    std::uniform_real_distribution<float> value(-0.8f, 0.8f);
    std::vector<float> out(static_cast<size_t>(frames));
    for (float& v : out)
        v = value(generator);
    return out;
}

// The length comes from left; right must be at least as long.
inline std::vector<float> interleave(const std::vector<float>& left, const std::vector<float>& right)
{
    std::vector<float> out(left.size() * 2);
    for (size_t i = 0; i < left.size(); ++i) {
        out[2 * i] = left[i];
        out[2 * i + 1] = right[i];
    }
    return out;
}

// Amplitude of one frequency in frames [first, first + count) through a
// Hann-weighted projection (little leakage from other tones).
inline double amplitudeAt(const std::vector<float>& x, double frequency, size_t first, size_t count,
                          size_t stride = 1, size_t channel = 0)
{
    std::complex<double> sum = 0.0;
    double weights = 0.0;
    for (size_t n = 0; n < count; ++n) {
        // The weight is 0 at both ends, so count must be at least 3 or the sum of weights is 0.
        const double w = 0.5 - 0.5 * std::cos(2.0 * M_PI * n / (count - 1));
        const size_t t = first + n;
        sum += w * static_cast<double>(x[t * stride + channel]) *
               std::exp(std::complex<double>(0.0, -2.0 * M_PI * frequency * static_cast<double>(t) / rate));
        weights += w;
    }
    // A sine of amplitude A projects to about A / 2 times the weights, hence the factor 2. Its
    // phase drops out with abs.
    return 2.0 * std::abs(sum) / weights;
}

// Interleaved frames in memory, zeros outside; counts its reads. Channel
// selection 1 (both) for two channels. A single-channel read of a stereo
// source gives the left channel, marked by the tests where it matters.
class MemorySource : public PlaybackDataSource
{
public:
    MemorySource(std::vector<float> samples, int32_t channels, int32_t selection = 1)
        : samples(std::move(samples)), channels(channels), selection(selection)
    {
    }
    int32_t getNumFrames() override { return static_cast<int32_t>(samples.size()) / channels; }
    int32_t getNumChannels() override { return channels; }
    int32_t getChannelSelection() override { return selection; }
    int32_t getSampleRate() override { return rate; }
    void readFloatFrames(float* out, int32_t start, int32_t count, bool singleChannel, bool eggChannel) override
    {
        // Counts calls, not frames.
        ++reads;
        lastEgg = eggChannel;
        const int32_t ch = singleChannel ? 1 : channels;
        for (int64_t i = 0; i < count; ++i) {
            // Computed in 64 bits so that start + i cannot overflow near the end of the int32
            // range.
            const int64_t frame = static_cast<int64_t>(start) + i;
            for (int32_t c = 0; c < ch; ++c) {
                // The EGG flag matters only for a single-channel read of a source with more than
                // one channel, which then gives channel 1. The selection plays no part in reads.
                const int32_t sourceChannel = singleChannel ? (eggChannel && channels > 1 ? 1 : 0) : c;
                out[i * ch + c] = frame >= 0 && frame < getNumFrames()
                                      ? samples[static_cast<size_t>(frame * channels + sourceChannel)]
                                      : 0.0f;
            }
        }
    }
    bool renderPlayback(void*, int32_t, int32_t&) override { return false; }
    void convertPlaybackBlock(void*, int32_t, int32_t, const WavePlaybackFadeBuffer&) override { ++conversions; }
    bool setPlaybackRange(const FrameRange&) override { return false; }

    std::vector<float> samples;
    int32_t channels;
    int32_t selection;
    int reads = 0;
    int conversions = 0;
    bool lastEgg = false;
};

}  // namespace StreamFilterTestSupport
