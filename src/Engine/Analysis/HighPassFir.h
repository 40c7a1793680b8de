#pragma once
#include "Analysis/SignalProcessing.h"
#include <array>

// A 32-tap windowed-sinc FIR high-pass that takes the slow drift out of a
// block before its pitch is estimated.
//
// Design (in double precision, the taps then stored as floats): with an even
// number of taps there is no centre tap, so the usual "unit impulse minus a
// low-pass" cannot be formed. Instead both parts are sampled at the
// half-integer offsets t = k - 15.5 and windowed by the Bartlett window of
// 32 points:
//   delay    d[k] = sinc(t) w[k]           (an all-pass delayed by 15.5 samples)
//   low-pass l[k] = 2 fc sinc(2 fc t) w[k]  (fc = the relative cut-off)
// Each part is normalised to unit gain at DC, so h = d - l passes no DC at
// all, and h is then scaled to unit gain at a quarter of the sampling rate,
// the middle of its pass band. The filter is symmetric with an even length,
// so it also has a zero at the Nyquist frequency: in effect a band-pass
// whose lower edge is set by fc and by the short length (32 taps cannot make
// a transition narrower than a few hundredths of the rate).
class HighPassFir
{
public:
    static constexpr int tapCount = 32;

    HighPassFir();

    // Designs the taps for the relative cut-off fc = cut-off / rate (limited
    // to 0..0.5; a NaN counts as 0) and clears the delay line.
    void design(double relativeCutoff);
    // The same for a cut-off in Hz at a sampling rate; a rate of 0 or less
    // designs for fc = 0.
    void design(double cutoffHz, int sampleRate);

    // The double-precision taps of a design, as design() computes them.
    static std::array<double, tapCount> designTaps(double relativeCutoff);

    const std::array<float, tapCount>& getTaps() const { return taps; }

    // Zeroes the delay line.
    void reset();
    // Fills the delay line as if value had come in for ever: a block that
    // starts at an offset then does not begin with the filter's step
    // response (which, with no DC getting through, would be a burst as
    // large as the offset itself).
    void primeWith(float value);
    // Filters n samples, carrying the delay line on from the previous block
    // (so consecutive blocks filter as one stream). src and dst may be the
    // same array.
    void filterBlock(const float* src, float* dst, int n);
    // Zeroes the delay line, then filters n samples: one block on its own.
    void filter(const float* src, float* dst, int n);

private:
    std::array<float, tapCount> taps;
    // The last tapCount - 1 inputs, oldest first; with the block behind them
    // in the work buffer.
    std::array<float, tapCount> delayLine;
    SignalProcessing::AlignedVector<float> work;
};
