/*
 * Designs a short high-pass filter and runs it over sample blocks. A design builds the taps in
 * double precision, stores them as floats and clears the delay line; filterBlock then joins that
 * history to the new block in a work buffer, convolves, and saves the newest inputs for the next
 * call. Until a design has run the taps are zero, and so is the output for finite input.
 */
#include "Analysis/HighPassFir.h"
#include <algorithm>
#include <cmath>
#include <complex>

namespace {

constexpr double firPi = 3.14159265358979323846;

double sinc(double x)
{
    if (x == 0.0)
        return 1.0;
    return std::sin(firPi * x) / (firPi * x);
}

}  // namespace

HighPassFir::HighPassFir()
{
    taps.fill(0.0f);
    delayLine.fill(0.0f);
}

std::array<double, HighPassFir::tapCount> HighPassFir::designTaps(double relativeCutoff)
{
    double fc = relativeCutoff;
    // Written as a negated comparison so that a NaN, which fails every comparison, also ends up as
    // 0.
    if (!(fc > 0.0))
        fc = 0.0;
    fc = std::min(fc, 0.5);

    std::array<double, tapCount> window;
    window.fill(1.0);
    SignalProcessing::windowBartlett(window.data(), tapCount);

    std::array<double, tapCount> delay;
    std::array<double, tapCount> lowPass;
    double delaySum = 0.0;
    double lowPassSum = 0.0;
    const double centre = (tapCount - 1) / 2.0;
    for (int k = 0; k < tapCount; ++k) {
        const double t = k - centre;
        delay[k] = sinc(t) * window[k];
        // fc = 0 leaves the low-pass a plain window: after normalising, the
        // moving average that removes exactly the DC.
        lowPass[k] = (fc > 0.0 ? 2.0 * fc * sinc(2.0 * fc * t) : 1.0) * window[k];
        delaySum += delay[k];
        lowPassSum += lowPass[k];
    }

    std::array<double, tapCount> result;
    for (int k = 0; k < tapCount; ++k)
        result[k] = delay[k] / delaySum - lowPass[k] / lowPassSum;

    // Unit gain at a quarter of the rate.
    std::complex<double> response(0.0, 0.0);
    for (int k = 0; k < tapCount; ++k)
        response += result[k] * std::polar(1.0, -2.0 * firPi * 0.25 * k);
    const double gain = std::abs(response);
    // At fc = 0.5 the low-pass equals the delay part, so every tap and the gain are 0; the test
    // avoids 0 / 0 and leaves an all-zero filter.
    if (gain > 0.0) {
        for (double& tap : result)
            tap /= gain;
    }
    return result;
}

void HighPassFir::design(double relativeCutoff)
{
    const std::array<double, tapCount> designed = designTaps(relativeCutoff);
    for (int k = 0; k < tapCount; ++k)
        taps[k] = static_cast<float>(designed[k]);
    reset();
}

void HighPassFir::design(double cutoffHz, int sampleRate)
{
    design(sampleRate > 0 ? cutoffHz / sampleRate : 0.0);
}

void HighPassFir::reset()
{
    delayLine.fill(0.0f);
}

void HighPassFir::primeWith(float value)
{
    delayLine.fill(value);
}

void HighPassFir::filterBlock(const float* src, float* dst, int n)
{
    if (n <= 0)
        return;
    constexpr int history = tapCount - 1;
    const size_t needed = static_cast<size_t>(history) + static_cast<size_t>(n);
    // Grows by at least half, so slowly rising block sizes do not reallocate each time.
    if (work.size() < needed)
        work.resize(std::max(needed, work.size() + work.size() / 2));

    float* x = work.data();
    // For n = 4 the history fills x[0..30] and the block x[31..34], so the first output reads
    // x[31] down to x[0].
    std::copy(delayLine.begin(), delayLine.begin() + history, x);
    std::copy(src, src + n, x + history);   // src may be dst: read it all first

    for (int i = 0; i < n; ++i) {
        // y[i] = sum over k of taps[k] x[i - k]; x[i - k] sits at history + i - k.
        const float* newest = x + history + i;
        double acc = 0.0;
        for (int k = 0; k < tapCount; ++k)
            acc += static_cast<double>(taps[k]) * newest[-k];
        dst[i] = static_cast<float>(acc);
    }
    // Takes the last 31 inputs even when the block is shorter: for n = 4, x[4..34] is 27 old
    // samples and the 4 new ones.
    std::copy(x + n, x + n + history, delayLine.begin());
}

void HighPassFir::filter(const float* src, float* dst, int n)
{
    reset();
    filterBlock(src, dst, n);
}
