#pragma once
#include "Analysis/SignalProcessing.h"

// Double-precision companions of the signal layer, for the analyses whose
// sums of many products lose too much in float (the pitch filter's
// autocorrelation).
namespace SignalProcessing
{

// Aligned doubles, like allocateFloats; freed with freeAligned.
double* allocateDoubles(size_t count);

// A double-precision real FFT of any size of at least 1, unscaled in both
// directions (a forward then inverse transform multiplies by the size).
// The spectrum is the complex layout of RealFft: n/2 + 1 interleaved
// (re, im) pairs, n + 2 doubles for even n.
// The plans are shared per size across the process and made under
// fftPlanMutex(); each object owns its work buffers, so one object serves
// one thread at a time while different objects may run on different threads.
class RealFftDouble : private FftDetail::TransformBuffers<double>
{
public:
    RealFftDouble() = default;
    explicit RealFftDouble(int size);
    ~RealFftDouble();
    RealFftDouble(const RealFftDouble&) = delete;
    RealFftDouble& operator=(const RealFftDouble&) = delete;

    // (Re)builds the transform for size points (1 to 2^27); false when the
    // size is out of range or memory or the plans could not be had (the
    // object is then empty and the transforms do nothing).
    using TransformBuffers::initSize;
    using TransformBuffers::clear;

    bool isValid() const { return size > 0; }
    int getSize() const { return size; }
    // Doubles of the complex layout: 2 (n/2 + 1).
    int getComplexDoubles() const { return 2 * (size / 2 + 1); }

    // n real values -> complex layout. src and dst may be the same array.
    void forward(const double* src, double* dst);
    // complex layout -> n real values; src is left as it was (the imaginary
    // parts of the first and, for even n, the last value are taken as 0).
    void inverse(const double* src, double* dst);
    // The same without the protective copy: src is overwritten with
    // scratch values. src and dst must not overlap.
    void inverseOverwritingInput(double* src, double* dst);

};

}  // namespace SignalProcessing
