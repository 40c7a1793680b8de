#pragma once
// Internal to the real FFT classes (float and double): the process-wide plan
// cache and the checks that decide whether a plan may run on the caller's
// arrays directly. Not for use outside the signal layer's sources.
#include "Analysis/SignalProcessing.h"
#include <fftw3.h>
#include <cstddef>
#include <map>
#include <mutex>
#include <utility>

namespace SignalProcessing
{
namespace FftDetail
{

enum class PlanKind { RealToComplex, ComplexToReal };

// FFTW's float and double interfaces under one set of names.
template <typename Real> struct Fftw;

template <> struct Fftw<float>
{
    using Complex = fftwf_complex;
    using Plan = fftwf_plan;
    static void* allocate(size_t bytes) { return fftwf_malloc(bytes); }
    static void release(void* block) { fftwf_free(block); }
    static Plan realToComplex(int size, float* in, Complex* out, unsigned flags)
    {
        return fftwf_plan_dft_r2c_1d(size, in, out, flags);
    }
    static Plan complexToReal(int size, Complex* in, float* out, unsigned flags)
    {
        return fftwf_plan_dft_c2r_1d(size, in, out, flags);
    }
    static int alignmentOf(const float* p) { return fftwf_alignment_of(const_cast<float*>(p)); }
};

template <> struct Fftw<double>
{
    using Complex = fftw_complex;
    using Plan = fftw_plan;
    static void* allocate(size_t bytes) { return fftw_malloc(bytes); }
    static void release(void* block) { fftw_free(block); }
    static Plan realToComplex(int size, double* in, Complex* out, unsigned flags)
    {
        return fftw_plan_dft_r2c_1d(size, in, out, flags);
    }
    static Plan complexToReal(int size, Complex* in, double* out, unsigned flags)
    {
        return fftw_plan_dft_c2r_1d(size, in, out, flags);
    }
    static int alignmentOf(const double* p) { return fftw_alignment_of(const_cast<double*>(p)); }
};

// Plans made once per precision, size and kind and kept for the life of the
// process; they are executed through FFTW's new-array interface on each
// object's own (equally aligned, out-of-place) buffers.
template <typename Real>
void* cachedPlan(int size, PlanKind kind)
{
    using Api = Fftw<Real>;
    // Never destroyed: objects with static storage may still run their
    // transforms while the process ends.
    static auto& plans = *new std::map<std::pair<int, int>, void*>();
    std::lock_guard<std::mutex> lock(fftPlanMutex());
    const auto key = std::make_pair(size, static_cast<int>(kind));
    auto found = plans.find(key);
    if (found != plans.end())
        return found->second;
    Real* real = static_cast<Real*>(Api::allocate(sizeof(Real) * static_cast<size_t>(size)));
    auto* bins = static_cast<typename Api::Complex*>(
        Api::allocate(sizeof(typename Api::Complex) * static_cast<size_t>(size / 2 + 1)));
    typename Api::Plan plan = nullptr;
    if (real && bins) {
        if (kind == PlanKind::RealToComplex)
            plan = Api::realToComplex(size, real, bins, FFTW_ESTIMATE | FFTW_PRESERVE_INPUT);
        else
            plan = Api::complexToReal(size, bins, real, FFTW_ESTIMATE | FFTW_DESTROY_INPUT);
    }
    Api::release(real);
    Api::release(bins);
    if (plan)
        plans.emplace(key, plan);
    return plan;
}

inline bool overlaps(const void* a, size_t aBytes, const void* b, size_t bBytes)
{
    const char* ca = static_cast<const char*>(a);
    const char* cb = static_cast<const char*>(b);
    return ca < cb + bBytes && cb < ca + aBytes;
}

// Whether an array is aligned as the cached plans' own arrays were.
template <typename Real>
bool aligned(const Real* p)
{
    return Fftw<Real>::alignmentOf(p) == 0;
}

template <typename Real>
void TransformBuffers<Real>::clear()
{
    freeAligned(timeBuffer);
    freeAligned(spectrumBuffer);
    timeBuffer = nullptr;
    spectrumBuffer = nullptr;
    forwardPlan = nullptr;
    inversePlan = nullptr;
    size = 0;
}

template <typename Real>
bool TransformBuffers<Real>::initSize(int newSize)
{
    clear();
    if (newSize < 1 || newSize > (1 << 27))
        return false;
    // At most 2^27 points: the byte counts cannot overflow.
    timeBuffer = static_cast<Real*>(allocateBytes(sizeof(Real) * static_cast<size_t>(newSize)));
    spectrumBuffer = static_cast<Real*>(allocateBytes(sizeof(Real) * static_cast<size_t>(2 * (newSize / 2 + 1))));
    forwardPlan = cachedPlan<Real>(newSize, PlanKind::RealToComplex);
    inversePlan = cachedPlan<Real>(newSize, PlanKind::ComplexToReal);
    if (!timeBuffer || !spectrumBuffer || !forwardPlan || !inversePlan) {
        clear();
        return false;
    }
    size = newSize;
    return true;
}

}  // namespace FftDetail
}  // namespace SignalProcessing
