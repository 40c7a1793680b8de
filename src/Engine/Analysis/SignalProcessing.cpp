#include "Analysis/SignalProcessing.h"
#include <fftw3.h>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <utility>

namespace SignalProcessing
{

namespace {

const double kPi = 3.14159265358979323846;

enum class PlanKind { RealToComplex, ComplexToReal };

// Plans made once per size and kind and kept for the life of the process;
// they are executed through FFTW's new-array interface on each object's own
// (equally aligned, out-of-place) buffers.
void* cachedPlan(int size, PlanKind kind)
{
    // Never destroyed: objects with static storage may still run their
    // transforms while the process ends.
    static auto& plans = *new std::map<std::pair<int, int>, void*>();
    std::lock_guard<std::mutex> lock(fftPlanMutex());
    const auto key = std::make_pair(size, static_cast<int>(kind));
    auto found = plans.find(key);
    if (found != plans.end())
        return found->second;
    float* real = static_cast<float*>(fftwf_malloc(sizeof(float) * static_cast<size_t>(size)));
    fftwf_complex* bins = static_cast<fftwf_complex*>(fftwf_malloc(sizeof(fftwf_complex) * static_cast<size_t>(size / 2 + 1)));
    fftwf_plan plan = nullptr;
    if (real && bins) {
        if (kind == PlanKind::RealToComplex)
            plan = fftwf_plan_dft_r2c_1d(size, real, bins, FFTW_ESTIMATE | FFTW_PRESERVE_INPUT);
        else
            plan = fftwf_plan_dft_c2r_1d(size, bins, real, FFTW_ESTIMATE | FFTW_DESTROY_INPUT);
    }
    fftwf_free(real);
    fftwf_free(bins);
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

// ln(x) for a positive, finite, normal float: x = m 2^e with m in
// [sqrt(1/2), sqrt(2)) found by integer arithmetic on the bits alone, then
// ln(m) from a polynomial in m - 1. No branches, so the loops vectorise.
inline float lnKernel(float x)
{
    int32_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    const int32_t sqrtHalfBits = 0x3f3504f3;   // sqrt(1/2)
    const int32_t shifted = bits - sqrtHalfBits;
    const int32_t exponent = shifted >> 23;      // arithmetic shift: floor
    const int32_t mantissaBits = (shifted & 0x007fffff) + sqrtHalfBits;
    float m;
    std::memcpy(&m, &mantissaBits, sizeof m);
    m -= 1.0f;
    const float e = static_cast<float>(exponent);
    const float z = m * m;
    float y = 7.0376836292e-2f;
    y = y * m - 1.1514610310e-1f;
    y = y * m + 1.1676998740e-1f;
    y = y * m - 1.2420140846e-1f;
    y = y * m + 1.4249322787e-1f;
    y = y * m - 1.6668057665e-1f;
    y = y * m + 2.0000714765e-1f;
    y = y * m - 2.4999993993e-1f;
    y = y * m + 3.3333331174e-1f;
    y = y * m * z;
    y += -2.12194440e-4f * e;
    y += -0.5f * z;
    return m + y + 0.693359375f * e;
}

inline bool lnKernelDomain(float x)
{
    uint32_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    // Positive normal finite values: exponent field 1..254, sign 0.
    return bits - 0x00800000u < 0x7f000000u;
}

template <typename T, typename Compare>
T findExtreme(const T* src, int n, int& index, Compare better)
{
    index = 0;
    int i = 0;
    while (i < n && std::isnan(src[i]))
        ++i;
    if (i == n)
        return n > 0 ? src[0] : T(0);
    T best = src[i];
    index = i;
    for (++i; i < n; ++i) {
        if (better(src[i], best)) {
            best = src[i];
            index = i;
        }
    }
    return best;
}

}  // namespace

// ---- Memory -------------------------------------------------------------

void* allocateBytes(size_t bytes)
{
    return fftwf_malloc(bytes == 0 ? 1 : bytes);
}

float* allocateFloats(size_t count)
{
    if (count > std::numeric_limits<size_t>::max() / sizeof(float))
        return nullptr;
    return static_cast<float*>(allocateBytes(count * sizeof(float)));
}

void freeAligned(void* block)
{
    if (block)
        fftwf_free(block);
}

std::mutex& fftPlanMutex()
{
    static std::mutex mutex;
    return mutex;
}

// ---- Element-wise -------------------------------------------------------

template <typename T> void set(T value, T* dst, int n)
{
    for (int i = 0; i < n; ++i)
        dst[i] = value;
}

template <typename T> void zero(T* dst, int n)
{
    if (n > 0)
        std::memset(dst, 0, sizeof(T) * static_cast<size_t>(n));
}

template <typename T> void copy(const T* src, T* dst, int n)
{
    if (n > 0 && src != dst)
        std::memcpy(dst, src, sizeof(T) * static_cast<size_t>(n));
}

template <typename T> void move(const T* src, T* dst, int n)
{
    if (n > 0 && src != dst)
        std::memmove(dst, src, sizeof(T) * static_cast<size_t>(n));
}

void convert(const float* src, double* dst, int n)
{
    for (int i = 0; i < n; ++i)
        dst[i] = static_cast<double>(src[i]);
}

void convert(const double* src, float* dst, int n)
{
    for (int i = 0; i < n; ++i)
        dst[i] = static_cast<float>(src[i]);
}

template <typename T> void multiplyC(T value, T* srcDst, int n)
{
    for (int i = 0; i < n; ++i)
        srcDst[i] *= value;
}

template <typename T> void multiplyC(const T* src, T value, T* dst, int n)
{
    for (int i = 0; i < n; ++i)
        dst[i] = src[i] * value;
}

template <typename T> void multiply(const T* src, T* srcDst, int n)
{
    for (int i = 0; i < n; ++i)
        srcDst[i] *= src[i];
}

template <typename T> void multiply(const T* a, const T* b, T* dst, int n)
{
    for (int i = 0; i < n; ++i)
        dst[i] = a[i] * b[i];
}

template <typename T> void addC(T value, T* srcDst, int n)
{
    for (int i = 0; i < n; ++i)
        srcDst[i] += value;
}

template <typename T> void addC(const T* src, T value, T* dst, int n)
{
    for (int i = 0; i < n; ++i)
        dst[i] = src[i] + value;
}

template <typename T> void add(const T* src, T* srcDst, int n)
{
    for (int i = 0; i < n; ++i)
        srcDst[i] += src[i];
}

template <typename T> void subtract(const T* src, T* srcDst, int n)
{
    for (int i = 0; i < n; ++i)
        srcDst[i] -= src[i];
}

template <typename T> void addProduct(const T* a, const T* b, T* acc, int n)
{
    for (int i = 0; i < n; ++i)
        acc[i] += a[i] * b[i];
}

template <typename T> void maxEvery(const T* src, T* srcDst, int n)
{
    for (int i = 0; i < n; ++i)
        srcDst[i] = src[i] > srcDst[i] ? src[i] : srcDst[i];
}

template <typename T> void thresholdLT(T* srcDst, int n, T level)
{
    for (int i = 0; i < n; ++i)
        srcDst[i] = srcDst[i] < level ? level : srcDst[i];
}

template <typename T> void sqrt(T* srcDst, int n)
{
    for (int i = 0; i < n; ++i)
        srcDst[i] = std::sqrt(srcDst[i]);
}

template <typename T> void sqrt(const T* src, T* dst, int n)
{
    for (int i = 0; i < n; ++i)
        dst[i] = std::sqrt(src[i]);
}

void ln(const float* src, float* dst, int n)
{
    uint32_t outside = 0;
    for (int i = 0; i < n; ++i) {
        uint32_t bits;
        std::memcpy(&bits, &src[i], sizeof bits);
        outside |= static_cast<uint32_t>(bits - 0x00800000u >= 0x7f000000u);
    }
    if (outside == 0) {
        for (int i = 0; i < n; ++i)
            dst[i] = lnKernel(src[i]);
        return;
    }
    // Zero, negative, subnormal, infinite or NaN values among them.
    for (int i = 0; i < n; ++i)
        dst[i] = lnKernelDomain(src[i]) ? lnKernel(src[i]) : std::log(src[i]);
}

void ln(float* srcDst, int n)
{
    ln(static_cast<const float*>(srcDst), srcDst, n);
}

void ln(const double* src, double* dst, int n)
{
    for (int i = 0; i < n; ++i)
        dst[i] = std::log(src[i]);
}

void ln(double* srcDst, int n)
{
    ln(static_cast<const double*>(srcDst), srcDst, n);
}

// ---- Complex pairs ------------------------------------------------------

void power(const float* complexValues, float* dst, int n)
{
    for (int k = 0; k < n; ++k) {
        const float re = complexValues[2 * k];
        const float im = complexValues[2 * k + 1];
        dst[k] = re * re + im * im;
    }
}

void magnitude(const float* complexValues, float* dst, int n)
{
    for (int k = 0; k < n; ++k) {
        const float re = complexValues[2 * k];
        const float im = complexValues[2 * k + 1];
        dst[k] = std::sqrt(re * re + im * im);
    }
}

void multiplyPackedConj(const float* a, float* b, int n)
{
    if (n <= 0)
        return;
    b[0] = a[0] * b[0];
    // Complex pairs sit at 1..n-2; an even length ends in the real Nyquist value.
    const int pairsEnd = (n % 2 == 0) ? n - 1 : n;
    for (int i = 1; i + 1 < pairsEnd; i += 2) {
        const float ar = a[i], ai = a[i + 1];
        const float br = b[i], bi = b[i + 1];
        b[i] = ar * br + ai * bi;
        b[i + 1] = ai * br - ar * bi;
    }
    if (n % 2 == 0 && n > 1)
        b[n - 1] = a[n - 1] * b[n - 1];
}

// ---- Statistics ---------------------------------------------------------

template <typename T> T max(const T* src, int n)
{
    int index;
    return maxIndex(src, n, index);
}

template <typename T> T maxIndex(const T* src, int n, int& index)
{
    return findExtreme(src, n, index, [](T a, T b) { return a > b; });
}

template <typename T> T minIndex(const T* src, int n, int& index)
{
    return findExtreme(src, n, index, [](T a, T b) { return a < b; });
}

template <typename T> void minMax(const T* src, int n, T& minValue, T& maxValue)
{
    int minIdx, maxIdx;
    minMaxIndex(src, n, minValue, minIdx, maxValue, maxIdx);
}

template <typename T>
void minMaxIndex(const T* src, int n, T& minValue, int& minIdx, T& maxValue, int& maxIdx)
{
    minValue = minIndex(src, n, minIdx);
    maxValue = maxIndex(src, n, maxIdx);
}

// ---- Channels -----------------------------------------------------------

void interleave(const float* const* channels, int channelCount, int frames, float* dst)
{
    for (int c = 0; c < channelCount; ++c) {
        const float* channel = channels[c];
        for (int frame = 0; frame < frames; ++frame)
            dst[static_cast<size_t>(frame) * channelCount + c] = channel[frame];
    }
}

void deinterleave(const float* src, int channelCount, int frames, float* const* channels)
{
    for (int c = 0; c < channelCount; ++c) {
        float* channel = channels[c];
        for (int frame = 0; frame < frames; ++frame)
            channel[frame] = src[static_cast<size_t>(frame) * channelCount + c];
    }
}

// ---- Tone and windows ---------------------------------------------------

void tone(float* dst, int n, float amplitude, double relativeFrequency, double phase)
{
    const double step = 2.0 * kPi * relativeFrequency;
    for (int k = 0; k < n; ++k)
        dst[k] = static_cast<float>(amplitude * std::cos(step * k + phase));
}

template <typename T> void windowHamming(T* srcDst, int n)
{
    if (n < 2)
        return;
    for (int k = 0; k < n; ++k)
        srcDst[k] = static_cast<T>(srcDst[k] * (0.54 - 0.46 * std::cos(2.0 * kPi * k / (n - 1))));
}

template <typename T> void windowHann(T* srcDst, int n)
{
    if (n < 3)
        return;
    for (int k = 0; k < n; ++k)
        srcDst[k] = static_cast<T>(srcDst[k] * (0.5 - 0.5 * std::cos(2.0 * kPi * k / (n - 1))));
}

template <typename T> void windowBlackmanOptimal(T* srcDst, int n)
{
    if (n < 4)
        return;
    const double alpha = -0.5 / (1.0 + std::cos(2.0 * kPi / (n - 1)));
    for (int k = 0; k < n; ++k) {
        const double x = 2.0 * kPi * k / (n - 1);
        srcDst[k] = static_cast<T>(srcDst[k] * ((alpha + 1.0) / 2.0 - 0.5 * std::cos(x) - (alpha / 2.0) * std::cos(2.0 * x)));
    }
}

template <typename T> void windowBartlett(T* srcDst, int n)
{
    if (n < 2)
        return;
    const double centre = (n - 1) / 2.0;
    for (int k = 0; k < n; ++k) {
        const double rise = 2.0 * k / (n - 1);
        srcDst[k] = static_cast<T>(srcDst[k] * (k <= centre ? rise : 2.0 - rise));
    }
}

// ---- Real FFT -----------------------------------------------------------

RealFft::RealFft(int order, FftScaling fftScaling)
{
    init(order, fftScaling);
}

RealFft::~RealFft()
{
    clear();
}

void RealFft::clear()
{
    freeAligned(timeBuffer);
    freeAligned(spectrumBuffer);
    timeBuffer = nullptr;
    spectrumBuffer = nullptr;
    forwardPlan = nullptr;
    inversePlan = nullptr;
    size = 0;
}

bool RealFft::init(int order, FftScaling fftScaling)
{
    if (order < 0 || order > 27) {
        clear();
        return false;
    }
    return initSize(1 << order, fftScaling);
}

bool RealFft::initSize(int newSize, FftScaling fftScaling)
{
    clear();
    if (newSize < 1 || newSize > (1 << 27))
        return false;
    scaling = fftScaling;
    timeBuffer = allocateFloats(static_cast<size_t>(newSize));
    spectrumBuffer = allocateFloats(static_cast<size_t>(2 * (newSize / 2 + 1)));
    forwardPlan = cachedPlan(newSize, PlanKind::RealToComplex);
    inversePlan = cachedPlan(newSize, PlanKind::ComplexToReal);
    if (!timeBuffer || !spectrumBuffer || !forwardPlan || !inversePlan) {
        clear();
        return false;
    }
    size = newSize;
    return true;
}

void RealFft::runForward(const float* src)
{
    const float* input = src;
    // The shared plan was made on aligned out-of-place arrays; FFTW may run
    // it on others only when they are aligned the same way.
    if (fftwf_alignment_of(const_cast<float*>(src)) != 0
        || overlaps(src, sizeof(float) * size, spectrumBuffer, sizeof(float) * getComplexFloats())) {
        copy(src, timeBuffer, size);
        input = timeBuffer;
    }
    fftwf_execute_dft_r2c(static_cast<fftwf_plan>(forwardPlan), const_cast<float*>(input),
                          reinterpret_cast<fftwf_complex*>(spectrumBuffer));
    if (scaling == FftScaling::ForwardDivN)
        multiplyC(1.0f / static_cast<float>(size), spectrumBuffer, getComplexFloats());
}

void RealFft::forward(const float* src, float* dst)
{
    if (!isValid())
        return;
    const int floats = getComplexFloats();
    // Straight into dst when FFTW can write there without a copy.
    if (fftwf_alignment_of(const_cast<float*>(src)) == 0 && fftwf_alignment_of(dst) == 0
        && !overlaps(src, sizeof(float) * size, dst, sizeof(float) * floats)) {
        fftwf_execute_dft_r2c(static_cast<fftwf_plan>(forwardPlan), const_cast<float*>(src),
                              reinterpret_cast<fftwf_complex*>(dst));
        if (scaling == FftScaling::ForwardDivN)
            multiplyC(1.0f / static_cast<float>(size), dst, floats);
        return;
    }
    runForward(src);
    copy(spectrumBuffer, dst, floats);
}

void RealFft::forwardPacked(const float* src, float* dst)
{
    if (!isValid())
        return;
    runForward(src);
    dst[0] = spectrumBuffer[0];
    // re1, im1, ..., then the Nyquist value (a real) for even sizes.
    copy(spectrumBuffer + 2, dst + 1, size - 1);
}

void RealFft::inverse(const float* src, float* dst)
{
    if (!isValid())
        return;
    // The complex-to-real transform destroys its input: always work on our copy.
    copy(src, spectrumBuffer, getComplexFloats());
    spectrumBuffer[1] = 0.0f;
    if (size % 2 == 0)
        spectrumBuffer[size + 1] = 0.0f;
    float* output = fftwf_alignment_of(dst) == 0 ? dst : timeBuffer;
    fftwf_execute_dft_c2r(static_cast<fftwf_plan>(inversePlan), reinterpret_cast<fftwf_complex*>(spectrumBuffer), output);
    if (scaling == FftScaling::InverseDivN)
        multiplyC(1.0f / static_cast<float>(size), output, size);
    if (output != dst)
        copy(timeBuffer, dst, size);
}

void RealFft::inversePacked(const float* src, float* dst)
{
    if (!isValid())
        return;
    spectrumBuffer[0] = src[0];
    spectrumBuffer[1] = 0.0f;
    move(src + 1, spectrumBuffer + 2, size - 1);
    if (size % 2 == 0)
        spectrumBuffer[size + 1] = 0.0f;
    float* output = fftwf_alignment_of(dst) == 0 ? dst : timeBuffer;
    fftwf_execute_dft_c2r(static_cast<fftwf_plan>(inversePlan), reinterpret_cast<fftwf_complex*>(spectrumBuffer), output);
    if (scaling == FftScaling::InverseDivN)
        multiplyC(1.0f / static_cast<float>(size), output, size);
    if (output != dst)
        copy(timeBuffer, dst, size);
}

// ---- Instantiations -----------------------------------------------------

#define SP_INSTANTIATE(T)                                                        \
    template void set<T>(T, T*, int);                                            \
    template void zero<T>(T*, int);                                              \
    template void copy<T>(const T*, T*, int);                                    \
    template void move<T>(const T*, T*, int);                                    \
    template void multiplyC<T>(T, T*, int);                                      \
    template void multiplyC<T>(const T*, T, T*, int);                            \
    template void multiply<T>(const T*, T*, int);                                \
    template void multiply<T>(const T*, const T*, T*, int);                      \
    template void addC<T>(T, T*, int);                                           \
    template void addC<T>(const T*, T, T*, int);                                 \
    template void add<T>(const T*, T*, int);                                     \
    template void subtract<T>(const T*, T*, int);                                \
    template void addProduct<T>(const T*, const T*, T*, int);                    \
    template void maxEvery<T>(const T*, T*, int);                                \
    template void thresholdLT<T>(T*, int, T);                                    \
    template void sqrt<T>(T*, int);                                              \
    template void sqrt<T>(const T*, T*, int);                                    \
    template T max<T>(const T*, int);                                            \
    template T maxIndex<T>(const T*, int, int&);                                 \
    template T minIndex<T>(const T*, int, int&);                                 \
    template void minMax<T>(const T*, int, T&, T&);                              \
    template void minMaxIndex<T>(const T*, int, T&, int&, T&, int&);             \
    template void windowHamming<T>(T*, int);                                     \
    template void windowHann<T>(T*, int);                                        \
    template void windowBlackmanOptimal<T>(T*, int);                             \
    template void windowBartlett<T>(T*, int);

SP_INSTANTIATE(float)
SP_INSTANTIATE(double)

#undef SP_INSTANTIATE

}  // namespace SignalProcessing
