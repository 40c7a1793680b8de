/*
 * Filters a stream by overlapping blocks: each is windowed, transformed, multiplied by a gain per
 * bin, transformed back, windowed again and added to the output. init sizes the tables and resets
 * the gains to 1, so setBands or setRanges must follow it, not precede it. Those two turn
 * frequencies in Hz into bins and rewrite the whole gain table, the later call replacing the
 * earlier. process only reads the gains, and its overlap lives in the caller's out array.
 */
#include "Analysis/SpectralStreamFilter.h"
#include "Analysis/FrequencyFilterData.h"
#include "Platform/LogFile.h"
#include "Util/Rounding.h"
#include <algorithm>
#include <cmath>

namespace {

// The result lies between 4 and 2^27, the largest size RealFft takes: 1000 gives 1024, and a
// larger request than the limit gets the limit.
int32_t powerOfTwoAtLeast(int32_t n)
{
    int32_t size = 4;
    while (size < n && size < (1 << 27))
        size *= 2;
    return size;
}

// Hann of length c with zero end points; c >= 3.
float hannValue(int32_t i, int32_t c)
{
    // For c = 5 the values are 0, 0.5, 1, 0.5, 0; c = 1 would divide by zero.
    const double pi = 3.14159265358979323846;
    return static_cast<float>(0.5 - 0.5 * std::cos(2.0 * pi * i / (c - 1)));
}

}  // namespace

SpectralStreamFilter::SpectralStreamFilter(int32_t sampleRate, int32_t fftSize)
{
    init(fftSize, sampleRate);
}

SpectralStreamFilter::~SpectralStreamFilter() = default;

void SpectralStreamFilter::init(int32_t n, int32_t rate)
{
    namespace SP = SignalProcessing;
    sampleRate = std::max<int32_t>(1, rate);
    fftSize = powerOfTwoAtLeast(n);
    const int32_t half = fftSize / 2;
    // The two extra floats hold the Nyquist pair of the complex layout.
    input.assign(static_cast<size_t>(fftSize) + 2, 0.0f);
    spectrum.assign(static_cast<size_t>(fftSize) + 2, 0.0f);
    inverse.assign(static_cast<size_t>(fftSize) + 2, 0.0f);
    // One gain per float, so bin k owns entries 2k and 2k + 1, which are kept equal to leave the
    // phase alone.
    gains.assign(static_cast<size_t>(fftSize), 1.0f);
    binFrequencies.resize(static_cast<size_t>(half));
    const float binWidth = static_cast<float>(sampleRate) / static_cast<float>(fftSize);
    for (int32_t i = 0; i < half; ++i)
        binFrequencies[static_cast<size_t>(i)] = binWidth * static_cast<float>(i);
    // Bin 0 sits just above 0 Hz, so that a band edge at 0 Hz finds it.
    binFrequencies[0] = 1e-7f;
    window.assign(static_cast<size_t>(fftSize), 1.0f);
    SP::windowHann(window.data(), fftSize);
    // The window is applied before and after the transform, so its root is stored: the two passes
    // together make one Hann window, whose overlapping halves sum to nearly 1.
    SP::sqrt(window.data(), fftSize);

    const int order = static_cast<int>(roundHalfUp(std::log2(static_cast<double>(fftSize))));
    if (!fft.init(order, SP::FftScaling::ForwardDivN))
        Logger::printMessage(1, "Init fft failed. Status code: %i", -1);
}

// Always gives a bin from 0 to fftSize / 2 - 1, the last one for frequencies beyond it.
int32_t SpectralStreamFilter::nearestBin(float hz) const
{
    const int32_t last = fftSize / 2 - 1;
    // NaN compares false everywhere: treat it as 0 Hz.
    if (!(hz == hz))
        hz = 0.0f;
    const auto begin = binFrequencies.begin();
    // Finds the first bin at or above hz, then steps back if the one below is closer. With bins 10
    // Hz apart, 14 Hz goes from bin 2 to bin 1, while 15 Hz, a tie, stays at bin 2.
    int32_t i = static_cast<int32_t>(std::lower_bound(begin, binFrequencies.end(), hz) - begin);
    i = std::min(i, last);
    if (i >= 1) {
        const float upper = binFrequencies[static_cast<size_t>(i)];
        const float lower = binFrequencies[static_cast<size_t>(i - 1)];
        if (upper - hz > hz - lower)
            --i;
    }
    return i;
}

void SpectralStreamFilter::fillGains(float value)
{
    SignalProcessing::set(value, gains.data(), fftSize);
}

void SpectralStreamFilter::setGainRange(int32_t first, int32_t end, float value)
{
    // The range is half-open: first = 3, end = 5 sets bins 3 and 4, that is floats 6 to 9.
    first = std::max<int32_t>(0, first);
    end = std::min<int32_t>(fftSize / 2, end);
    if (end > first)
        SignalProcessing::set(value, gains.data() + 2 * first, 2 * (end - first));
}

void SpectralStreamFilter::normalizePairs(BandList& pairs) const
{
    // Edges beyond what the rate can hold (a damaged file, a negative
    // value) are limited before they meet the bins.
    const int32_t nyquist = sampleRate / 2;
    // A pair wholly above the limit collapses to equal edges here and is then dropped as empty.
    for (auto& pair : pairs) {
        const int32_t a = std::clamp(pair.first, 0, nyquist);
        const int32_t b = std::clamp(pair.second, 0, nyquist);
        pair = {std::min(a, b), std::max(a, b)};
    }
    // Same rules as the frame ranges: empty pairs dropped, sorted, and
    // overlapping or touching pairs merged.
    pairs.erase(std::remove_if(pairs.begin(), pairs.end(), [](const auto& p) { return p.first == p.second; }),
                pairs.end());
    std::sort(pairs.begin(), pairs.end());
    // Merges in place: out never passes i, so no unread pair is overwritten. (100, 300) and (200,
    // 400) become (100, 400).
    size_t out = 0;
    for (size_t i = 0; i < pairs.size(); ++i) {
        if (out > 0 && pairs[i].first <= pairs[out - 1].second)
            pairs[out - 1].second = std::max(pairs[out - 1].second, pairs[i].second);
        else
            pairs[out++] = pairs[i];
    }
    pairs.resize(out);
}

void SpectralStreamFilter::setBands(const FrequencyFilterData& data)
{
    bool anyEnabled = false;
    if (data.inclusive) {
        fillGains(0.0f);
    } else {
        fillGains(1.0f);
        data.collectEnabledBands(scratchPairs);
        if (scratchPairs.empty())
            return;
        normalizePairs(scratchPairs);
        // Clearing the bands to 0 first lets a strength below 1 take effect, since the loop below
        // only ever raises gains.
        for (const auto& pair : scratchPairs)
            setGainRange(nearestBin(static_cast<float>(pair.first)), nearestBin(static_cast<float>(pair.second)),
                         0.0f);
    }
    const float nyquist = static_cast<float>(sampleRate) / 2.0f;
    for (const FrequencyFilter& band : data.bands) {
        if (!band.enabled)
            continue;
        anyEnabled = true;
        const float lower = std::clamp(band.lowerFrequency, 0.0f, nyquist);
        const float upper = std::clamp(band.upperFrequency, 0.0f, nyquist);
        const int32_t a = nearestBin(std::min(lower, upper));
        const int32_t b = nearestBin(std::max(lower, upper));
        const int32_t c = b - a + 1;
        // A strength that is not a number, or below 0, would turn gains
        // into noise or phase flips.
        const float strength = std::isfinite(band.strength) ? std::max(0.0f, band.strength) : 1.0f;
        // Both edge bins count, so c is at least 1. The curve needs three bins, as two would both
        // fall on its zero end points.
        for (int32_t k = 0; k < c; ++k) {
            const float value = data.useCurve && c >= 3 ? strength * hannValue(k, c) : strength;
            float* g = gains.data() + 2 * (a + k);
            // Where bands overlap the stronger wins: 0.5 and 0.8 give 0.8, not their sum or
            // product.
            g[0] = std::max(g[0], value);
            g[1] = std::max(g[1], value);
        }
    }
    // With no enabled band the inclusive table would still be all 0 and mute the signal.
    if (!anyEnabled)
        fillGains(1.0f);
}

// The caller's list is itself clamped, sorted and merged. An empty list lets everything pass in
// either mode.
void SpectralStreamFilter::setRanges(bool inclusive, BandList& pairs)
{
    if (pairs.empty()) {
        fillGains(1.0f);
        return;
    }
    normalizePairs(pairs);
    fillGains(inclusive ? 0.0f : 1.0f);
    for (const auto& pair : pairs)
        setGainRange(nearestBin(static_cast<float>(pair.first)), nearestBin(static_cast<float>(pair.second)),
                     inclusive ? 1.0f : 0.0f);
}

float SpectralStreamFilter::binGain(int32_t bin) const
{
    if (bin < 0 || bin >= fftSize / 2)
        return 1.0f;
    return gains[2 * static_cast<size_t>(bin)];
}

float SpectralStreamFilter::binFrequency(int32_t bin) const
{
    if (bin < 0 || bin >= fftSize / 2)
        return 0.0f;
    return binFrequencies[static_cast<size_t>(bin)];
}

// older and newer hold fftSize / 2 samples each, out holds fftSize. On entry the first half of out
// must contain the second half left by the previous call; this call completes it.
void SpectralStreamFilter::process(const float* older, const float* newer, float* out)
{
    namespace SP = SignalProcessing;
    const int32_t h = fftSize / 2;
    if (!fft.isValid()) {
        // Without a transform the block passes through unchanged (the
        // Hann-weighted halves still add up to the input).
        SP::multiply(window.data(), older, input.data(), h);
        SP::multiply(window.data() + h, newer, input.data() + h, h);
        SP::zero(out + h, h);
        SP::addProduct(window.data(), input.data(), out, fftSize);
        return;
    }
    SP::multiply(window.data(), older, input.data(), h);
    SP::multiply(window.data() + h, newer, input.data() + h, h);
    fft.forward(input.data(), spectrum.data());
    SP::multiply(gains.data(), spectrum.data(), fftSize);
    fft.inverse(spectrum.data(), inverse.data());
    // Only the second half is cleared, because the first still carries the previous block's tail
    // that the next line adds to.
    SP::zero(out + h, h);
    SP::addProduct(window.data(), inverse.data(), out, fftSize);
}
