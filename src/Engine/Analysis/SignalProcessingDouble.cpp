#include "Analysis/SignalProcessingDouble.h"
#include <fftw3.h>
#include <cstring>
#include <map>
#include <utility>

namespace SignalProcessing
{

namespace {

enum class PlanKind { RealToComplex, ComplexToReal };

// Plans made once per size and kind and kept for the life of the process
// (objects with static storage may still run transforms while it ends).
// They are executed through FFTW's new-array interface on each object's own
// aligned, out-of-place buffers.
void* cachedDoublePlan(int size, PlanKind kind)
{
    static auto& plans = *new std::map<std::pair<int, int>, void*>();
    std::lock_guard<std::mutex> lock(fftPlanMutex());
    const auto key = std::make_pair(size, static_cast<int>(kind));
    auto found = plans.find(key);
    if (found != plans.end())
        return found->second;
    double* real = static_cast<double*>(fftw_malloc(sizeof(double) * static_cast<size_t>(size)));
    fftw_complex* bins = static_cast<fftw_complex*>(fftw_malloc(sizeof(fftw_complex) * static_cast<size_t>(size / 2 + 1)));
    fftw_plan plan = nullptr;
    if (real && bins) {
        if (kind == PlanKind::RealToComplex)
            plan = fftw_plan_dft_r2c_1d(size, real, bins, FFTW_ESTIMATE | FFTW_PRESERVE_INPUT);
        else
            plan = fftw_plan_dft_c2r_1d(size, bins, real, FFTW_ESTIMATE | FFTW_DESTROY_INPUT);
    }
    fftw_free(real);
    fftw_free(bins);
    if (plan)
        plans.emplace(key, plan);
    return plan;
}

bool overlaps(const void* a, size_t aBytes, const void* b, size_t bBytes)
{
    const char* ca = static_cast<const char*>(a);
    const char* cb = static_cast<const char*>(b);
    return ca < cb + bBytes && cb < ca + aBytes;
}

bool aligned(const double* p)
{
    return fftw_alignment_of(const_cast<double*>(p)) == 0;
}

}  // namespace

double* allocateDoubles(size_t count)
{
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

void RealFftDouble::clear()
{
    freeAligned(timeBuffer);
    freeAligned(spectrumBuffer);
    timeBuffer = nullptr;
    spectrumBuffer = nullptr;
    forwardPlan = nullptr;
    inversePlan = nullptr;
    size = 0;
}

bool RealFftDouble::initSize(int newSize)
{
    clear();
    if (newSize < 1 || newSize > (1 << 27))
        return false;
    timeBuffer = allocateDoubles(static_cast<size_t>(newSize));
    spectrumBuffer = allocateDoubles(static_cast<size_t>(2 * (newSize / 2 + 1)));
    forwardPlan = cachedDoublePlan(newSize, PlanKind::RealToComplex);
    inversePlan = cachedDoublePlan(newSize, PlanKind::ComplexToReal);
    if (!timeBuffer || !spectrumBuffer || !forwardPlan || !inversePlan) {
        clear();
        return false;
    }
    size = newSize;
    return true;
}

void RealFftDouble::forward(const double* src, double* dst)
{
    if (!isValid())
        return;
    const size_t timeBytes = sizeof(double) * static_cast<size_t>(size);
    const size_t spectrumBytes = sizeof(double) * static_cast<size_t>(getComplexDoubles());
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
