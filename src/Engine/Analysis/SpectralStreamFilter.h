#pragma once
#include "Analysis/SignalProcessing.h"
#include <cstdint>
#include <utility>
#include <vector>

class FrequencyFilterData;

// An FFT block filter that scales frequency bins. The signal is cut into
// blocks of fftSize samples every fftSize / 2 samples; each block is
// weighted by a square-root Hann window (N - 1 in the denominator) before
// and after the per-bin gains and overlap-added. The two windows together
// make a Hann window, whose overlapping halves add up to about 1, so gains
// of 1 give back the input within a few 1e-4.
//
// The gains cover bins 0 .. N/2 - 1 (two floats each, real and imaginary
// part); the Nyquist bin is never scaled.
//
// No lock of its own: one caller at a time (the stream filter cache calls it
// under its mutex). Different filters may run on different threads.
class SpectralStreamFilter
{
public:
    // (lower Hz, upper Hz)
    using BandList = std::vector<std::pair<int32_t, int32_t>>;

    // fftSize: a power of two of at least 4 (other sizes are raised to the
    // next power of two).
    SpectralStreamFilter(int32_t sampleRate, int32_t fftSize);
    ~SpectralStreamFilter();
    SpectralStreamFilter(const SpectralStreamFilter&) = delete;
    SpectralStreamFilter& operator=(const SpectralStreamFilter&) = delete;

    // Sizes the arrays, fills the bin frequencies and the window and sets up
    // the transform; all gains 1. A failed set-up is logged, and process then
    // passes its input through unfiltered.
    void init(int32_t fftSize, int32_t sampleRate);

    // The first bin whose frequency is >= hz, clamped to N/2 - 1; the bin
    // below when hz lies strictly nearer to it. Ties go to the upper bin.
    int32_t nearestBin(float hz) const;

    // Gains from the bands of a slider set: strengths inside enabled bands
    // (raised-cosine shaped with useCurve), the larger gain where bands
    // overlap; inclusive bands silence everything else, exclusive ones
    // remove their range first. No enabled band: every gain 1.
    void setBands(const FrequencyFilterData& data);
    // Gains 1 (inclusive) or 0 (exclusive) for bins [nearestBin(lower),
    // nearestBin(upper)) of each pair, the rest the opposite; an empty list
    // passes everything. The pairs are normalised in place: ends ordered,
    // empty pairs dropped, sorted, overlapping and touching ones merged.
    void setRanges(bool inclusive, BandList& pairs);

    // Filters one block: older and newer are the last two hops of input
    // (N / 2 samples each); the filtered block is overlap-added into
    // output[0 .. N): output[0 .. N/2) is then complete, output[N/2 .. N)
    // holds this block's second half until the next block is added.
    void process(const float* olderHalf, const float* newerHalf, float* output);

    int32_t getFftSize() const { return fftSize; }
    int32_t getHopSize() const { return fftSize / 2; }
    int32_t getSampleRate() const { return sampleRate; }
    bool isValid() const { return fft.isValid(); }
    // The gain of bin 0 .. N/2 - 1 (the real part's; both parts are equal);
    // 1 for the Nyquist bin and beyond.
    float binGain(int32_t bin) const;
    float binFrequency(int32_t bin) const;

private:
    void fillGains(float value);
    // Gains of bins [first, end) set to value.
    void setGainRange(int32_t first, int32_t end, float value);
    // Normalises pairs in place (see setRanges); edges limited to
    // [0, rate / 2].
    void normalizePairs(BandList& pairs) const;

    int32_t sampleRate = 0;
    int32_t fftSize = 0;
    SignalProcessing::RealFft fft;
    SignalProcessing::AlignedVector<float> input;     // N + 2
    SignalProcessing::AlignedVector<float> spectrum;  // N + 2, (re, im) pairs of bins 0 .. N/2
    SignalProcessing::AlignedVector<float> inverse;   // N + 2
    SignalProcessing::AlignedVector<float> binFrequencies;  // N / 2
    SignalProcessing::AlignedVector<float> window;          // N
    SignalProcessing::AlignedVector<float> gains;           // N: two per bin 0 .. N/2 - 1
    BandList scratchPairs;  // setBands' band list, kept to avoid reallocating
};
