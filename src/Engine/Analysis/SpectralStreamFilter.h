#pragma once
#include <cstdint>
#include <utility>
#include <vector>

// An FFT block filter that passes or removes frequency bands. The signal is
// cut into frames of fftSize samples every fftSize / 2 samples, each frame
// weighted by a square-root Hann window before and after the spectral mask
// (weighted overlap-add). The squared windows of overlapping frames add up
// to exactly 1, so a filter whose mask passes every bin gives back its input
// (up to float rounding).
//
// One filter serves one thread at a time; different filters may run on
// different threads (their plans are made under one process-wide lock).
class SpectralStreamFilter
{
public:
    // (lower Hz, upper Hz)
    using BandList = std::vector<std::pair<int32_t, int32_t>>;

    // fftSize is rounded up to an even size of at least 4.
    SpectralStreamFilter(int32_t sampleRate, int32_t fftSize);
    ~SpectralStreamFilter();
    SpectralStreamFilter(const SpectralStreamFilter&) = delete;
    SpectralStreamFilter& operator=(const SpectralStreamFilter&) = delete;

    // The bands are sorted by lower edge and overlapping bands merged (an
    // edge pair given upside down is turned round). inclusive: only the bins
    // inside a band pass; otherwise the bins inside the bands are removed.
    // An empty list passes everything, whatever the flag.
    void setBands(bool inclusive, const BandList& bands);

    const BandList& getBands() const { return bands; }
    bool isInclusive() const { return inclusive; }
    // No bands: the filter leaves the signal alone and filterSignal copies.
    bool passesEverything() const { return bands.empty(); }
    int32_t getSampleRate() const { return sampleRate; }
    int32_t getFftSize() const { return fftSize; }
    int32_t getHopSize() const { return fftSize / 2; }
    // 1 or 0 for bin 0 .. fftSize / 2 (bin k is k x rate / fftSize Hz).
    float binGain(int32_t bin) const;

    // Filters length samples of one channel; samples outside the buffer
    // count as silence. Frames start at multiples of the hop from in[0], so
    // two buffers whose starts lie a multiple of the hop apart give the same
    // output at least fftSize samples away from their ends. in and out may
    // not overlap.
    void filterSignal(const float* in, float* out, int32_t length);

private:
    void buildMask();

    int32_t sampleRate;
    int32_t fftSize;
    bool inclusive = true;
    BandList bands;
    std::vector<float> mask;    // fftSize / 2 + 1 gains
    std::vector<float> window;  // square-root Hann of fftSize points (periodic)
    float* timeBuffer = nullptr;  // fftSize floats (fftwf_malloc)
    void* spectrum = nullptr;     // fftSize / 2 + 1 complex values (fftwf_malloc)
    void* forwardPlan = nullptr;
    void* inversePlan = nullptr;
};
