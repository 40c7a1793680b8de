/*
 * Runs double-precision real FFTs on the shared plans, going straight between the caller's arrays
 * where FFTW allows it and through the object's own buffers otherwise. The transforms need a size
 * set first by the constructor or initSize; without one they return and leave dst alone. The
 * buffers are scratch space, so nothing carries over from one call to the next.
 */
#include "Analysis/SignalProcessingDouble.h"
#include "Analysis/FftPlanCache.h"
#include <fftw3.h>
#include <cstring>

namespace SignalProcessing
{

using FftDetail::aligned;
using FftDetail::overlaps;
using FftDetail::PlanKind;

double* allocateDoubles(size_t count)
{
    // Without this check the product could wrap around and yield a block far smaller than asked
    // for.
    if (count > static_cast<size_t>(-1) / sizeof(double))
        return nullptr;
    return static_cast<double*>(allocateBytes(count * sizeof(double)));
}

RealFftDouble::RealFftDouble(int newSize)
{
    initSize(newSize);
}

RealFftDouble::~RealFftDouble()
{
    clear();
}

void RealFftDouble::forward(const double* src, double* dst)
{
    if (!isValid())
        return;
    const size_t timeBytes = sizeof(double) * static_cast<size_t>(size);
    const size_t spectrumBytes = sizeof(double) * static_cast<size_t>(getComplexDoubles());
    // FFTW runs a plan on new arrays only if they match its alignment and, like the two buffers,
    // are separate; other arrays take the detour below.
    if (aligned(src) && aligned(dst) && !overlaps(src, timeBytes, dst, spectrumBytes)) {
        fftw_execute_dft_r2c(static_cast<fftw_plan>(forwardPlan), const_cast<double*>(src),
                             reinterpret_cast<fftw_complex*>(dst));
        return;
    }
    std::memmove(timeBuffer, src, timeBytes);
    fftw_execute_dft_r2c(static_cast<fftw_plan>(forwardPlan), timeBuffer,
                         reinterpret_cast<fftw_complex*>(spectrumBuffer));
    std::memmove(dst, spectrumBuffer, spectrumBytes);
}

void RealFftDouble::inverse(const double* src, double* dst)
{
    if (!isValid())
        return;
    // The complex-to-real transform destroys its input: work on our copy.
    std::memmove(spectrumBuffer, src, sizeof(double) * static_cast<size_t>(getComplexDoubles()));
    // Size 8 has pairs 0 to 4, so index 9 is the last imaginary part; an odd size ends in a true
    // complex pair, which is kept.
    spectrumBuffer[1] = 0.0;
    if (size % 2 == 0)
        spectrumBuffer[size + 1] = 0.0;
    double* output = aligned(dst) ? dst : timeBuffer;
    fftw_execute_dft_c2r(static_cast<fftw_plan>(inversePlan), reinterpret_cast<fftw_complex*>(spectrumBuffer), output);
    if (output != dst)
        std::memmove(dst, timeBuffer, sizeof(double) * static_cast<size_t>(size));
}

void RealFftDouble::inverseOverwritingInput(double* src, double* dst)
{
    if (!isValid())
        return;
    const size_t timeBytes = sizeof(double) * static_cast<size_t>(size);
    const size_t spectrumBytes = sizeof(double) * static_cast<size_t>(getComplexDoubles());
    // On this path src keeps its values, so callers can rely on neither old nor changed contents.
    if (!aligned(src) || !aligned(dst) || overlaps(src, spectrumBytes, dst, timeBytes)) {
        inverse(src, dst);
        return;
    }
    src[1] = 0.0;
    if (size % 2 == 0)
        src[size + 1] = 0.0;
    fftw_execute_dft_c2r(static_cast<fftw_plan>(inversePlan), reinterpret_cast<fftw_complex*>(src), dst);
}

}  // namespace SignalProcessing

// The shared buffer code, made once here for the callers that only see its
// declaration.
template struct SignalProcessing::FftDetail::TransformBuffers<double>;
