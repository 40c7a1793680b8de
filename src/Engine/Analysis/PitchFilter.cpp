#include "Analysis/PitchFilter.h"
#include "Options/AnalyzerData.h"
#include "Util/Rounding.h"
#include <algorithm>
#include <cmath>

PitchFilterBase::~PitchFilterBase() = default;

namespace Tessavo {

namespace {

// The longest lag searched for a period of samplesPerPeriod, at most limit.
// lrint of a value beyond the int range is undefined, so the value is
// limited first; a period of no length (or a negative one, from a negative
// frequency) searches nothing.
int32_t lagFor(double samplesPerPeriod, int32_t limit)
{
    if (!(samplesPerPeriod > 0.0))
        return 0;
    if (samplesPerPeriod >= static_cast<double>(limit))
        return limit;
    return std::min(static_cast<int32_t>(roundHalfUp(samplesPerPeriod)), limit);
}

}  // namespace

NsdfPitchFilter::NsdfPitchFilter() = default;

NsdfPitchFilter::~NsdfPitchFilter()
{
    release();
}

void NsdfPitchFilter::release()
{
    SignalProcessing::freeAligned(input);
    SignalProcessing::freeAligned(fftBuffer);
    SignalProcessing::freeAligned(spectrum);
    SignalProcessing::freeAligned(nsdf);
    input = fftBuffer = spectrum = nsdf = nullptr;
    fftSetup.clear();
}

void NsdfPitchFilter::init(int32_t rate, const Options::AnalyzerData& analyzerData)
{
    configure(analyzerData.pitchUpdatesPerSecond, rate, analyzerData.pitchThreshold, 0);
}

void NsdfPitchFilter::configure(double updatesPerSecond, int32_t rate, double newThreshold, int32_t blockOverride)
{
    const double source = blockOverride > 0 ? static_cast<double>(blockOverride)
                                            : static_cast<double>(rate) / updatesPerSecond;
    // The smallest power of two at or above the source (a source that is
    // no number at all gives the shortest block).
    int32_t n = 1;
    while (static_cast<double>(n) < source && n < maxBlockLength)
        n <<= 1;

    sampleRate = rate;
    minFrequency = static_cast<double>(rate / n) * 1.5;
    if (minFrequency != 0.0)
        maxLag = lagFor(static_cast<double>(rate) / minFrequency, n);
    else
        // Rates below the block length set no lowest pitch: every lag of the
        // block is searched (what was left of an earlier, longer set-up
        // would run past this block's buffers).
        maxLag = n;
    threshold = newThreshold;
    volumeFloorDb = defaultVolumeFloorDb;

    if (n != blockLength || !fftSetup.isValid()) {
        release();
        blockLength = 0;
        fftLength = 0;
        input = SignalProcessing::allocateDoubles(static_cast<size_t>(n));
        fftBuffer = SignalProcessing::allocateDoubles(static_cast<size_t>(2 * n + 2));
        spectrum = SignalProcessing::allocateDoubles(static_cast<size_t>(2 * n + 2));
        nsdf = SignalProcessing::allocateDoubles(static_cast<size_t>(n));
        if (!input || !fftBuffer || !spectrum || !nsdf || !fftSetup.initSize(2 * n)) {
            // Out of memory: the filter stays empty and finds no pitch.
            release();
            maxLag = 0;
            return;
        }
        blockLength = n;
        fftLength = 2 * n;
        SignalProcessing::zero(input, n);
        SignalProcessing::zero(fftBuffer, 2 * n + 2);
        SignalProcessing::zero(spectrum, 2 * n + 2);
        SignalProcessing::zero(nsdf, n);
        // One key maximum per positive region: at most one every other lag.
        peakLags.clear();
        peakLags.reserve(static_cast<size_t>(n / 2 + 2));
    }
}

void NsdfPitchFilter::setMinFrequency(double hz)
{
    minFrequency = hz;
    if (hz != 0.0)
        maxLag = lagFor(static_cast<double>(sampleRate) / hz, blockLength);
}

double NsdfPitchFilter::peakThreshold(double highest, double k)
{
    return ((1.0 - highest) * (1.0 - k) + k) * highest;
}

int32_t NsdfPitchFilter::findKeyMaxima(const double* values, int32_t searchLength, std::vector<int32_t>& lags)
{
    const int32_t end = searchLength;
    if (end <= 0)
        return 0;
    int32_t pos = 0;
    // The lobe around lag 0 is no period; but it is skipped only up to a
    // third of the range, so that a long period whose region starts inside
    // it is still searched.
    while (pos < end / 3 && values[pos] > 0.0)
        ++pos;
    while (pos < end && values[pos] <= 0.0)
        ++pos;
    if (pos == 0)
        pos = 1;

    int32_t best = 0;
    int32_t candidate = 0;   // 0: none in this region yet
    auto closeRegion = [&]() {
        if (candidate == 0)
            return;
        lags.push_back(candidate);
        if (best == 0 || values[candidate] > values[best])
            best = candidate;
        candidate = 0;
    };
    while (pos < end) {
        const double v = values[pos];
        if (v > values[pos - 1] && v >= values[pos + 1] && (candidate == 0 || v > values[candidate]))
            candidate = pos;
        ++pos;
        if (pos < end && values[pos] <= 0.0) {
            closeRegion();
            while (pos < end && values[pos] <= 0.0)
                ++pos;
        }
    }
    closeRegion();
    return best;
}

int32_t NsdfPitchFilter::choosePeak(const double* values, const std::vector<int32_t>& lags, int32_t best, double k)
{
    if (lags.empty())
        return -1;
    const double level = peakThreshold(values[best], k);
    for (int32_t lag : lags) {
        if (values[lag] >= level)
            return lag;
    }
    return -1;
}

bool NsdfPitchFilter::estimate(const float* samples, PitchEstimate& result)
{
    result.frequency = 0.0;
    result.peakIndex = -1;
    result.volumeDb = 0.0;
    result.clarity = 0.0;
    peakLags.clear();
    const int32_t n = blockLength;
    if (n <= 0 || !samples)
        return false;

    SignalProcessing::convert(samples, input, n);

    // Autocorrelation through the power spectrum of the zero-padded block:
    // the unscaled transforms give 2n r(tau), r(tau) = sum x_j x_(j+tau).
    SignalProcessing::copy(input, fftBuffer, n);
    SignalProcessing::zero(fftBuffer + n, n);
    fftSetup.forward(fftBuffer, spectrum);
    for (int32_t k = 0; k <= n; ++k) {
        const double re = spectrum[2 * k];
        const double im = spectrum[2 * k + 1];
        spectrum[2 * k] = re * re + im * im;
        spectrum[2 * k + 1] = 0.0;
    }
    fftSetup.inverseOverwritingInput(spectrum, fftBuffer);

    const double scale = 1.0 / static_cast<double>(fftLength);
    const double r0 = fftBuffer[0] * scale;

    // Normalisation by m, the energy of the two parts that overlap at lag
    // i + 1. m is a running sum, so it is laid out first (in the spectrum
    // buffer, free again now); the divisions then run as one vector loop.
    // 2 / 2n is a power of two: 2 r(i + 1) / m comes out exactly as scaling
    // first and doubling later would give it.
    double* energy = spectrum;
    double m = 2.0 * r0;
    for (int32_t i = 0; i < n; ++i) {
        const double a = input[i];
        const double b = input[n - 1 - i];
        m -= a * a + b * b;
        energy[i] = m;
    }
    const double twiceScale = 2.0 * scale;
    const double* lagged = fftBuffer + 1;
    for (int32_t i = 0; i < n - 1; ++i) {
        // Without a branch, so that the loop vectorises: a lag without
        // energy divides by 1 and is then multiplied by 0.
        const double e = energy[i];
        const double use = e > 0.0 ? 1.0 : 0.0;
        const double divisor = e > 0.0 ? e : 1.0;
        nsdf[i] = use * (twiceScale * lagged[i] / divisor);
    }
    // Nothing overlaps at lag n: whatever rounding left in m is no value.
    nsdf[n - 1] = 0.0;

    // The level is 20 log10 of the mean square, so a full-scale sine reads
    // about -6 dB; the volume gate below is set for that scale.
    const double meanSquare = r0 / static_cast<double>(n);
    double volumeDb = -120.0;
    if (meanSquare > 0.0)
        volumeDb = std::min(0.0, std::max(-120.0, 20.0 * std::log10(meanSquare)));
    // Reported whether or not a pitch is found: silence reads -120 dB.
    result.volumeDb = volumeDb;

    const int32_t searchLength = std::min(maxLag, n) - 1;
    const int32_t best = findKeyMaxima(nsdf, searchLength, peakLags);
    const int32_t p = choosePeak(nsdf, peakLags, best, threshold);
    if (p < 1 || p >= n - 1)
        return false;

    const double a = nsdf[p - 1];
    const double b = nsdf[p + 1];
    double v = nsdf[p];
    const double h = a + b - 2.0 * v;
    double lag = static_cast<double>(p + 1);
    if (h != 0.0) {
        lag += (a - b) / (2.0 * h);
        v -= (a - b) * (a - b) / (8.0 * h);
    }
    result.clarity = std::min(1.0, std::max(-1.0, v));

    if (volumeDb > 0.9 * volumeFloorDb && result.clarity > 0.6 && lag > 0.0
        && static_cast<double>(sampleRate) / lag >= minFrequency) {
        result.frequency = static_cast<double>(sampleRate) / lag;
        result.peakIndex = p;
        return true;
    }
    return false;
}

}  // namespace Tessavo
