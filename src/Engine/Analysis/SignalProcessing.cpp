#include "Analysis/SignalProcessing.h"
#include "Analysis/FftPlanCache.h"
#include <fftw3.h>
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <utility>
#include <atomic>
#if defined(__x86_64__) || defined(__SSE2__)
#include <immintrin.h>
#endif

// AVX2 kernels built beside the baseline ones and chosen at run time.
#if defined(__x86_64__) && defined(__GNUC__)
#define SP_HAVE_AVX2_PATH 1
#endif

namespace SignalProcessing
{

namespace {

const double kPi = 3.14159265358979323846;

using FftDetail::aligned;
using FftDetail::overlaps;
using FftDetail::PlanKind;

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

// Whether the chosen vector path includes path (each path includes the
// ones before it).
inline bool pathIncludes(VectorPath path)
{
    return static_cast<int>(vectorPath()) >= static_cast<int>(path);
}

inline bool lnKernelDomain(float x)
{
    uint32_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    // Positive normal finite values: exponent field 1..254, sign 0.
    return bits - 0x00800000u < 0x7f000000u;
}

// scale x log2(x) + offset for the logarithm levels. x = m 2^e with m in
// [sqrt(1/2), sqrt(2)) comes from integer arithmetic on the bits; log2(m) is
// t q(t), t = m - 1, q a degree-6 polynomial fitted for the least largest
// error of t q(t) over that range (4e-7 including float rounding). The
// scale is folded into the coefficients once per call. The caller has
// raised x to a positive normal float, or it is infinite or NaN, which the
// final select passes on as the exact formula does. The vector forms below
// do the same steps (the AVX2 and AVX-512 ones with fused multiply-adds,
// which differ only in the last bit); every value of an array, its tail included, goes
// through the same form, so a value does not depend on where it sits.
struct ScaledLog2
{
    ScaledLog2(float scale, float offset)
        : c{1.44269972657608130f * scale, -0.72137587065390510f * scale, 0.48046501435408810f * scale,
            -0.35896189500641490f * scale, 0.29726290825067200f * scale, -0.27269753500688493f * scale,
            0.17063282539783028f * scale},
          scale(scale), offset(offset)
    {
    }

    float operator()(float x) const
    {
        int32_t bits;
        std::memcpy(&bits, &x, sizeof bits);
        if ((bits & kExponentMask) == kExponentMask)   // infinity or NaN
            return x * scale + offset;
        const int32_t shifted = bits - kSqrtHalfBits;
        const int32_t exponent = shifted >> 23;      // arithmetic shift: floor
        const int32_t mantissaBits = (shifted & kMantissaMask) + kSqrtHalfBits;
        float m;
        std::memcpy(&m, &mantissaBits, sizeof m);
        const float t = m - 1.0f;
        float q = c[6];
        for (int j = 5; j >= 0; --j)
            q = q * t + c[j];
        return (static_cast<float>(exponent) * scale + offset) + t * q;
    }


    static constexpr int32_t kSqrtHalfBits = 0x3f3504f3;   // sqrt(1/2)
    static constexpr int32_t kMantissaMask = 0x007fffff;
    static constexpr int32_t kExponentMask = 0x7f800000;
    float c[7];
    float scale, offset;
};

float levelFloor(float floorValue)
{
    const float smallestNormal = std::numeric_limits<float>::min();
    return floorValue >= smallestNormal ? floorValue : smallestNormal;
}

// v < floor ? floor : v, NaN staying NaN (as thresholdLT does).
[[maybe_unused]] inline float raise(float v, float floorValue)
{
    return v < floorValue ? floorValue : v;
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

void convertSaturated(const double* src, float* dst, int n)
{
    const double largest = std::numeric_limits<float>::max();
    for (int i = 0; i < n; ++i) {
        const double v = src[i];
        // NaN fails both comparisons and is cast as it is.
        dst[i] = v > largest ? FLT_MAX : v < -largest ? -FLT_MAX : static_cast<float>(v);
    }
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

// The window multiply ahead of every transform: eight or sixteen products
// at a time where the processor has AVX2 or AVX-512 (a product rounds the
// same at any width).
#if defined(SP_HAVE_AVX2_PATH)
__attribute__((target("avx2"))) static void multiplyFloatsAvx2(const float* a, const float* b, float* dst, int n)
{
    int i = 0;
    for (; i + 8 <= n; i += 8)
        _mm256_storeu_ps(dst + i, _mm256_mul_ps(_mm256_loadu_ps(a + i), _mm256_loadu_ps(b + i)));
    for (; i < n; ++i)
        dst[i] = a[i] * b[i];
}

// The last 1..15 values go through one masked step: masked-off lanes are
// neither read nor written.
__attribute__((target("avx512f"))) static void multiplyFloatsAvx512(const float* a, const float* b, float* dst, int n)
{
    int i = 0;
    for (; i + 16 <= n; i += 16)
        _mm512_storeu_ps(dst + i, _mm512_mul_ps(_mm512_loadu_ps(a + i), _mm512_loadu_ps(b + i)));
    if (i < n) {
        const __mmask16 lanes = static_cast<__mmask16>((1u << (n - i)) - 1u);
        _mm512_mask_storeu_ps(dst + i, lanes,
                              _mm512_mul_ps(_mm512_maskz_loadu_ps(lanes, a + i), _mm512_maskz_loadu_ps(lanes, b + i)));
    }
}
#endif

template <> void multiply<float>(const float* a, const float* b, float* dst, int n)
{
#if defined(SP_HAVE_AVX2_PATH)
    if (pathIncludes(VectorPath::Avx512))
        return multiplyFloatsAvx512(a, b, dst, n);
    if (pathIncludes(VectorPath::Avx2Fma))
        return multiplyFloatsAvx2(a, b, dst, n);
#endif
    for (int i = 0; i < n; ++i)
        dst[i] = a[i] * b[i];
}

template <typename T> bool divideC(T value, T* srcDst, int n)
{
    if (value == T(0))
        return false;
    for (int i = 0; i < n; ++i)
        srcDst[i] /= value;
    return true;
}

template <typename T> bool divideC(const T* src, T value, T* dst, int n)
{
    if (value == T(0))
        return false;
    for (int i = 0; i < n; ++i)
        dst[i] = src[i] / value;
    return true;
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

void sin(const double* src, double* dst, int n)
{
    for (int i = 0; i < n; ++i)
        dst[i] = std::sin(src[i]);
}

void sin(double* srcDst, int n)
{
    sin(static_cast<const double*>(srcDst), srcDst, n);
}

// ---- Levels -------------------------------------------------------------

namespace {

// re^2 + im^2 of one complex value, as every power kernel rounds it.
inline float powerOf(const float* complexValue)
{
    return complexValue[0] * complexValue[0] + complexValue[1] * complexValue[1];
}

#if defined(__SSE2__)
inline __m128 scaledLog2Sse2(__m128 x, const ScaledLog2& p)
{
    const __m128i bits = _mm_castps_si128(x);
    const __m128i sqrtHalf = _mm_set1_epi32(ScaledLog2::kSqrtHalfBits);
    const __m128i shifted = _mm_sub_epi32(bits, sqrtHalf);
    const __m128i exponent = _mm_srai_epi32(shifted, 23);
    const __m128i mantissaBits = _mm_add_epi32(_mm_and_si128(shifted, _mm_set1_epi32(ScaledLog2::kMantissaMask)), sqrtHalf);
    const __m128 t = _mm_sub_ps(_mm_castsi128_ps(mantissaBits), _mm_set1_ps(1.0f));
    __m128 q = _mm_set1_ps(p.c[6]);
    q = _mm_add_ps(_mm_mul_ps(q, t), _mm_set1_ps(p.c[5]));
    q = _mm_add_ps(_mm_mul_ps(q, t), _mm_set1_ps(p.c[4]));
    q = _mm_add_ps(_mm_mul_ps(q, t), _mm_set1_ps(p.c[3]));
    q = _mm_add_ps(_mm_mul_ps(q, t), _mm_set1_ps(p.c[2]));
    q = _mm_add_ps(_mm_mul_ps(q, t), _mm_set1_ps(p.c[1]));
    q = _mm_add_ps(_mm_mul_ps(q, t), _mm_set1_ps(p.c[0]));
    const __m128 scale = _mm_set1_ps(p.scale);
    const __m128 offset = _mm_set1_ps(p.offset);
    const __m128 level = _mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_cvtepi32_ps(exponent), scale), offset), _mm_mul_ps(t, q));
    const __m128i exponentMask = _mm_set1_epi32(ScaledLog2::kExponentMask);
    const __m128 special = _mm_castsi128_ps(_mm_cmpeq_epi32(_mm_and_si128(bits, exponentMask), exponentMask));
    const __m128 passed = _mm_add_ps(_mm_mul_ps(x, scale), offset);
    return _mm_or_ps(_mm_and_ps(special, passed), _mm_andnot_ps(special, level));
}

// Power of four complex values (eight floats).
inline __m128 power4Sse2(const float* complexValues)
{
    const __m128 a = _mm_loadu_ps(complexValues);
    const __m128 b = _mm_loadu_ps(complexValues + 4);
    const __m128 aa = _mm_mul_ps(a, a);
    const __m128 bb = _mm_mul_ps(b, b);
    return _mm_add_ps(_mm_shuffle_ps(aa, bb, _MM_SHUFFLE(2, 0, 2, 0)), _mm_shuffle_ps(aa, bb, _MM_SHUFFLE(3, 1, 3, 1)));
}

// maxps returns its second operand when either is NaN: NaN stays NaN.
void log2LevelsSse2(const float* src, float* dst, int n, float lowest, ScaledLog2 p)
{
    const __m128 lowestV = _mm_set1_ps(lowest);
    int i = 0;
    for (; i + 4 <= n; i += 4)
        _mm_storeu_ps(dst + i, scaledLog2Sse2(_mm_max_ps(lowestV, _mm_loadu_ps(src + i)), p));
    if (i < n) {
        float tail[4] = {lowest, lowest, lowest, lowest};
        std::memcpy(tail, src + i, sizeof(float) * static_cast<size_t>(n - i));
        _mm_storeu_ps(tail, scaledLog2Sse2(_mm_max_ps(lowestV, _mm_loadu_ps(tail)), p));
        std::memcpy(dst + i, tail, sizeof(float) * static_cast<size_t>(n - i));
    }
}

// In place, bins k..k+3 land on floats already read.
void powerLog2LevelsSse2(const float* complexValues, float* dst, int n, float lowest, ScaledLog2 p)
{
    const __m128 lowestV = _mm_set1_ps(lowest);
    int k = 0;
    for (; k + 4 <= n; k += 4)
        _mm_storeu_ps(dst + k, scaledLog2Sse2(_mm_max_ps(lowestV, power4Sse2(complexValues + 2 * k)), p));
    if (k < n) {
        float tail[8] = {};
        std::memcpy(tail, complexValues + 2 * k, sizeof(float) * static_cast<size_t>(2 * (n - k)));
        _mm_storeu_ps(tail, scaledLog2Sse2(_mm_max_ps(lowestV, power4Sse2(tail)), p));
        std::memcpy(dst + k, tail, sizeof(float) * static_cast<size_t>(n - k));
    }
}

// In place, bins k..k+3 land on floats already read.
void powerSse2(const float* complexValues, float* dst, int n)
{
    int k = 0;
    for (; k + 4 <= n; k += 4)
        _mm_storeu_ps(dst + k, power4Sse2(complexValues + 2 * k));
    for (; k < n; ++k)
        dst[k] = powerOf(complexValues + 2 * k);
}

// Largest lane of a vector.
inline float horizontalMax(__m128 v)
{
    v = _mm_max_ps(v, _mm_shuffle_ps(v, v, _MM_SHUFFLE(2, 3, 0, 1)));
    v = _mm_max_ps(v, _mm_shuffle_ps(v, v, _MM_SHUFFLE(1, 0, 3, 2)));
    return _mm_cvtss_f32(v);
}

// Groups of consecutive complex values, each reduced to its largest power
// (NaN when any of its values is NaN). Groups go four values at a time,
// the last step of a group with its lanes past the group masked to +0
// (every power is at least +0, so +0 changes no maximum); a step that
// would read past the available values is taken one value at a time
// instead. A maximum rounds nothing, so the result does not depend on the
// steps taken and every path gives the same bits.
alignas(16) const int32_t kLeadingLanes[4][4] = {{0, 0, 0, 0}, {-1, 0, 0, 0}, {-1, -1, 0, 0}, {-1, -1, -1, 0}};

struct GroupMax
{
    __m128 top = _mm_setzero_ps();
    __m128 unordered = _mm_setzero_ps();

    void add(__m128 p)
    {
        top = _mm_max_ps(top, p);
        unordered = _mm_or_ps(unordered, _mm_cmpunord_ps(p, p));
    }
    // Values j.. of the group of size at c, four at a time, then the
    // remaining 0..3 in one masked step; left is how many values may be
    // read from c on.
    void addRest(const float* c, int j, int size, int left)
    {
        for (; j + 4 <= size; j += 4)
            add(power4Sse2(c + 2 * j));
        const int rest = size - j;
        if (rest == 0)
            return;
        if (j + 4 <= left) {
            add(_mm_and_ps(power4Sse2(c + 2 * j), _mm_load_ps(reinterpret_cast<const float*>(kLeadingLanes[rest]))));
            return;
        }
        for (; j < size; ++j) {
            const __m128 p = _mm_set_ss(powerOf(c + 2 * j));
            add(p);
        }
    }
    float result() const
    {
        return _mm_movemask_ps(unordered) != 0 ? std::numeric_limits<float>::quiet_NaN() : horizontalMax(top);
    }
};

void maxPowerGroupsSse2(const float* complexValues, int valueCount, const int* groupSizes, int groupCount, float* dst)
{
    int start = 0;
    for (int g = 0; g < groupCount; ++g) {
        const int size = std::max(groupSizes[g], 0);
        GroupMax group;
        group.addRest(complexValues + 2 * static_cast<ptrdiff_t>(start), 0, size, valueCount - start);
        dst[g] = group.result();
        start += size;
    }
}
#endif

#if defined(SP_HAVE_AVX2_PATH)
// Eight values at a time with fused multiply-adds, for processors that have
// them; chosen at run time, so the program itself still runs on any x86-64.
__attribute__((target("avx2,fma"))) inline __m256 scaledLog2Avx2(__m256 x, const ScaledLog2& p)
{
    const __m256i bits = _mm256_castps_si256(x);
    const __m256i sqrtHalf = _mm256_set1_epi32(ScaledLog2::kSqrtHalfBits);
    const __m256i shifted = _mm256_sub_epi32(bits, sqrtHalf);
    const __m256i exponent = _mm256_srai_epi32(shifted, 23);
    const __m256i mantissaBits =
        _mm256_add_epi32(_mm256_and_si256(shifted, _mm256_set1_epi32(ScaledLog2::kMantissaMask)), sqrtHalf);
    const __m256 t = _mm256_sub_ps(_mm256_castsi256_ps(mantissaBits), _mm256_set1_ps(1.0f));
    __m256 q = _mm256_set1_ps(p.c[6]);
    q = _mm256_fmadd_ps(q, t, _mm256_set1_ps(p.c[5]));
    q = _mm256_fmadd_ps(q, t, _mm256_set1_ps(p.c[4]));
    q = _mm256_fmadd_ps(q, t, _mm256_set1_ps(p.c[3]));
    q = _mm256_fmadd_ps(q, t, _mm256_set1_ps(p.c[2]));
    q = _mm256_fmadd_ps(q, t, _mm256_set1_ps(p.c[1]));
    q = _mm256_fmadd_ps(q, t, _mm256_set1_ps(p.c[0]));
    const __m256 scale = _mm256_set1_ps(p.scale);
    const __m256 offset = _mm256_set1_ps(p.offset);
    const __m256 level = _mm256_fmadd_ps(t, q, _mm256_fmadd_ps(_mm256_cvtepi32_ps(exponent), scale, offset));
    // x is at least the (positive) floor: not below infinity means infinity or NaN.
    const __m256 special = _mm256_cmp_ps(x, _mm256_set1_ps(std::numeric_limits<float>::infinity()), _CMP_NLT_UQ);
    return _mm256_blendv_ps(level, _mm256_fmadd_ps(x, scale, offset), special);
}

// Power of eight complex values (sixteen floats), in bin order.
__attribute__((target("avx2,fma"))) inline __m256 power8Avx2(const float* complexValues)
{
    const __m256 a = _mm256_loadu_ps(complexValues);
    const __m256 b = _mm256_loadu_ps(complexValues + 8);
    const __m256 aa = _mm256_mul_ps(a, a);
    const __m256 bb = _mm256_mul_ps(b, b);
    // Lane-wise shuffles give bins 0 1 4 5 2 3 6 7; the permute restores the order.
    const __m256 sum = _mm256_add_ps(_mm256_shuffle_ps(aa, bb, _MM_SHUFFLE(2, 0, 2, 0)),
                                     _mm256_shuffle_ps(aa, bb, _MM_SHUFFLE(3, 1, 3, 1)));
    return _mm256_castpd_ps(_mm256_permute4x64_pd(_mm256_castps_pd(sum), _MM_SHUFFLE(3, 1, 2, 0)));
}

__attribute__((target("avx2,fma"))) void log2LevelsAvx2(const float* src, float* dst, int n, float lowest,
                                                         ScaledLog2 p)
{
    const __m256 lowestV = _mm256_set1_ps(lowest);
    int i = 0;
    for (; i + 8 <= n; i += 8)
        _mm256_storeu_ps(dst + i, scaledLog2Avx2(_mm256_max_ps(lowestV, _mm256_loadu_ps(src + i)), p));
    if (i < n) {
        float tail[8] = {lowest, lowest, lowest, lowest, lowest, lowest, lowest, lowest};
        std::memcpy(tail, src + i, sizeof(float) * static_cast<size_t>(n - i));
        _mm256_storeu_ps(tail, scaledLog2Avx2(_mm256_max_ps(lowestV, _mm256_loadu_ps(tail)), p));
        std::memcpy(dst + i, tail, sizeof(float) * static_cast<size_t>(n - i));
    }
}

__attribute__((target("avx2,fma"))) void powerLog2LevelsAvx2(const float* complexValues, float* dst, int n,
                                                              float lowest, ScaledLog2 p)
{
    const __m256 lowestV = _mm256_set1_ps(lowest);
    int k = 0;
    for (; k + 8 <= n; k += 8)
        _mm256_storeu_ps(dst + k, scaledLog2Avx2(_mm256_max_ps(lowestV, power8Avx2(complexValues + 2 * k)), p));
    if (k < n) {
        float tail[16] = {};
        std::memcpy(tail, complexValues + 2 * k, sizeof(float) * static_cast<size_t>(2 * (n - k)));
        _mm256_storeu_ps(tail, scaledLog2Avx2(_mm256_max_ps(lowestV, power8Avx2(tail)), p));
        std::memcpy(dst + k, tail, sizeof(float) * static_cast<size_t>(n - k));
    }
}

// Plain products and sums, no fused multiply-adds: the powers must round as
// the baseline's do. In place, bins k..k+7 land on floats already read.
__attribute__((target("avx2,fma"))) void powerAvx2(const float* complexValues, float* dst, int n)
{
    int k = 0;
    for (; k + 8 <= n; k += 8)
        _mm256_storeu_ps(dst + k, power8Avx2(complexValues + 2 * k));
    for (; k + 4 <= n; k += 4)
        _mm_storeu_ps(dst + k, power4Sse2(complexValues + 2 * k));
    for (; k < n; ++k)
        dst[k] = powerOf(complexValues + 2 * k);
}

__attribute__((target("avx2,fma"))) void maxPowerGroupsAvx2(const float* complexValues, int valueCount,
                                                             const int* groupSizes, int groupCount, float* dst)
{
    // Groups of fewer than eight values (the top of a logarithmic axis, a
    // few bins per pixel) cost more in their set-up and horizontal maximum
    // than in their powers: a run of them has its powers taken eight at a
    // time into a row first, and each group is reduced from the row.
    constexpr int kRowValues = 256;
    alignas(32) float row[kRowValues];
    int start = 0;
    int g = 0;
    while (g < groupCount) {
        int runEnd = g;
        int runValues = 0;
        while (runEnd < groupCount) {
            const int size = std::max(groupSizes[runEnd], 0);
            if (size >= 8 || runValues + size > kRowValues)
                break;
            runValues += size;
            ++runEnd;
        }
        if (runEnd - g >= 2 && runValues <= valueCount - start) {
            powerAvx2(complexValues + 2 * static_cast<ptrdiff_t>(start), row, runValues);
            const float* p = row;
            for (; g < runEnd; ++g) {
                const int size = std::max(groupSizes[g], 0);
                // Every power is at least +0, so +0 changes no maximum.
                float top = 0.0f;
                bool unordered = false;
                for (int j = 0; j < size; ++j) {
                    top = p[j] > top ? p[j] : top;
                    unordered |= p[j] != p[j];
                }
                dst[g] = unordered ? std::numeric_limits<float>::quiet_NaN() : top;
                p += size;
                start += size;
            }
            continue;
        }
        const int size = std::max(groupSizes[g], 0);
        const float* c = complexValues + 2 * static_cast<ptrdiff_t>(start);
        GroupMax group;
        int j = 0;
        if (size >= 8) {
            __m256 top8 = _mm256_setzero_ps();
            __m256 unordered8 = _mm256_setzero_ps();
            for (; j + 8 <= size; j += 8) {
                const __m256 p = power8Avx2(c + 2 * j);
                top8 = _mm256_max_ps(top8, p);
                unordered8 = _mm256_or_ps(unordered8, _mm256_cmp_ps(p, p, _CMP_UNORD_Q));
            }
            group.top = _mm_max_ps(_mm256_castps256_ps128(top8), _mm256_extractf128_ps(top8, 1));
            group.unordered = _mm_or_ps(_mm256_castps256_ps128(unordered8), _mm256_extractf128_ps(unordered8, 1));
        }
        group.addRest(c, j, size, valueCount - start);
        dst[g] = group.result();
        start += size;
        ++g;
    }
}

// GCC 12 takes the deliberately undefined pass-through operand inside its own
// AVX-512 intrinsics for an uninitialised variable; the kernels below read
// nothing uninitialised.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

// The level kernels of the AVX2 path, sixteen values at a time: every value
// goes through the same operations in the same order (the lane-wise shuffles
// and permutes move values, they round nothing), so the two paths give the
// same bits. Infinity and NaN, which a spectrum hardly ever holds, are passed
// on by a second step taken only where a step has them; tails take one
// masked step instead of a padded copy (the masked-off lanes are zero, which
// the floor raises like the padding, and are not stored).
//
// The level of sixteen values that are at least the floor; special gets the
// lanes that are infinity or NaN, whose levels passSpecialAvx512 replaces.
__attribute__((target("avx512f"))) inline __m512 scaledLog2Avx512(__m512 x, const ScaledLog2& p, __mmask16& special)
{
    const __m512i bits = _mm512_castps_si512(x);
    const __m512i sqrtHalf = _mm512_set1_epi32(ScaledLog2::kSqrtHalfBits);
    const __m512i shifted = _mm512_sub_epi32(bits, sqrtHalf);
    const __m512i exponent = _mm512_srai_epi32(shifted, 23);
    const __m512i mantissaBits =
        _mm512_add_epi32(_mm512_and_si512(shifted, _mm512_set1_epi32(ScaledLog2::kMantissaMask)), sqrtHalf);
    const __m512 t = _mm512_sub_ps(_mm512_castsi512_ps(mantissaBits), _mm512_set1_ps(1.0f));
    __m512 q = _mm512_set1_ps(p.c[6]);
    q = _mm512_fmadd_ps(q, t, _mm512_set1_ps(p.c[5]));
    q = _mm512_fmadd_ps(q, t, _mm512_set1_ps(p.c[4]));
    q = _mm512_fmadd_ps(q, t, _mm512_set1_ps(p.c[3]));
    q = _mm512_fmadd_ps(q, t, _mm512_set1_ps(p.c[2]));
    q = _mm512_fmadd_ps(q, t, _mm512_set1_ps(p.c[1]));
    q = _mm512_fmadd_ps(q, t, _mm512_set1_ps(p.c[0]));
    // x is at least the (positive) floor: not below infinity means infinity or NaN.
    special = _mm512_cmp_ps_mask(x, _mm512_set1_ps(std::numeric_limits<float>::infinity()), _CMP_NLT_UQ);
    return _mm512_fmadd_ps(t, q, _mm512_fmadd_ps(_mm512_cvtepi32_ps(exponent), _mm512_set1_ps(p.scale),
                                                  _mm512_set1_ps(p.offset)));
}

__attribute__((target("avx512f"))) inline __m512 passSpecialAvx512(__m512 level, __m512 x, __mmask16 special,
                                                                   const ScaledLog2& p)
{
    return _mm512_mask_blend_ps(special, level, _mm512_fmadd_ps(x, _mm512_set1_ps(p.scale), _mm512_set1_ps(p.offset)));
}

__attribute__((target("avx512f"))) inline __m512 levels16Avx512(__m512 x, const ScaledLog2& p)
{
    __mmask16 special;
    const __m512 level = scaledLog2Avx512(x, p, special);
    return special == 0 ? level : passSpecialAvx512(level, x, special, p);
}

// Power of sixteen complex values (thirty-two floats, a then b), in bin order.
__attribute__((target("avx512f"))) inline __m512 power16Avx512(__m512 a, __m512 b)
{
    const __m512 aa = _mm512_mul_ps(a, a);
    const __m512 bb = _mm512_mul_ps(b, b);
    // Lane-wise shuffles give, in 128-bit lane j, the j-th pair of bins of a
    // and then that of b; the permute restores the order.
    const __m512 sum = _mm512_add_ps(_mm512_shuffle_ps(aa, bb, _MM_SHUFFLE(2, 0, 2, 0)),
                                     _mm512_shuffle_ps(aa, bb, _MM_SHUFFLE(3, 1, 3, 1)));
    return _mm512_permutexvar_ps(_mm512_setr_epi32(0, 1, 4, 5, 8, 9, 12, 13, 2, 3, 6, 7, 10, 11, 14, 15), sum);
}

__attribute__((target("avx512f"))) inline __m512 power16Avx512(const float* complexValues)
{
    return power16Avx512(_mm512_loadu_ps(complexValues), _mm512_loadu_ps(complexValues + 16));
}

__attribute__((target("avx512f"))) void log2LevelsAvx512(const float* src, float* dst, int n, float lowest,
                                                          ScaledLog2 p)
{
    const __m512 lowestV = _mm512_set1_ps(lowest);
    int i = 0;
    for (; i + 16 <= n; i += 16)
        _mm512_storeu_ps(dst + i, levels16Avx512(_mm512_max_ps(lowestV, _mm512_loadu_ps(src + i)), p));
    if (i < n) {
        const __mmask16 lanes = static_cast<__mmask16>((1u << (n - i)) - 1u);
        const __m512 x = _mm512_maskz_loadu_ps(lanes, src + i);
        _mm512_mask_storeu_ps(dst + i, lanes, levels16Avx512(_mm512_max_ps(lowestV, x), p));
    }
}

// The analyser's hot loop. Each vector's levels are one long chain of
// dependent fused multiply-adds; four independent vectors a step keep the
// units busy while each chain waits. In place, bins k..k+63 land on floats
// already read.
__attribute__((target("avx512f"))) void powerLog2LevelsAvx512(const float* complexValues, float* dst, int n,
                                                               float lowest, ScaledLog2 p)
{
    constexpr int kVectors = 4;
    const __m512 lowestV = _mm512_set1_ps(lowest);
    int k = 0;
    for (; k + 16 * kVectors <= n; k += 16 * kVectors) {
        const float* c = complexValues + 2 * k;
        __m512 x[kVectors], level[kVectors];
        __mmask16 special[kVectors];
        for (int j = 0; j < kVectors; ++j)
            x[j] = _mm512_max_ps(lowestV, power16Avx512(c + 32 * j));
        for (int j = 0; j < kVectors; ++j)
            level[j] = scaledLog2Avx512(x[j], p, special[j]);
        if ((special[0] | special[1] | special[2] | special[3]) != 0) {
            for (int j = 0; j < kVectors; ++j)
                level[j] = passSpecialAvx512(level[j], x[j], special[j], p);
        }
        for (int j = 0; j < kVectors; ++j)
            _mm512_storeu_ps(dst + k + 16 * j, level[j]);
    }
    for (; k + 16 <= n; k += 16)
        _mm512_storeu_ps(dst + k, levels16Avx512(_mm512_max_ps(lowestV, power16Avx512(complexValues + 2 * k)), p));
    if (k < n) {
        const int floats = 2 * (n - k);   // 2..30
        const __mmask16 low = static_cast<__mmask16>(floats >= 16 ? 0xffffu : (1u << floats) - 1u);
        const __mmask16 high = static_cast<__mmask16>(floats > 16 ? (1u << (floats - 16)) - 1u : 0u);
        const float* c = complexValues + 2 * k;
        const __m512 power = power16Avx512(_mm512_maskz_loadu_ps(low, c), _mm512_maskz_loadu_ps(high, c + 16));
        _mm512_mask_storeu_ps(dst + k, static_cast<__mmask16>((1u << (n - k)) - 1u),
                              levels16Avx512(_mm512_max_ps(lowestV, power), p));
    }
}

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

bool processorHasAvx2Fma()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
}

// The processor check also asks whether the system saves the wide
// registers, so a true here means the instructions may be used.
bool processorHasAvx512()
{
    __builtin_cpu_init();
    return processorHasAvx2Fma() && __builtin_cpu_supports("avx512f");
}
#endif

VectorPath widestVectorPath()
{
#if defined(SP_HAVE_AVX2_PATH)
    static const VectorPath widest = processorHasAvx512() ? VectorPath::Avx512
                                     : processorHasAvx2Fma() ? VectorPath::Avx2Fma
                                                             : VectorPath::Baseline;
    return widest;
#else
    return VectorPath::Baseline;
#endif
}

std::atomic<int>& chosenVectorPath()
{
    static std::atomic<int> path(static_cast<int>(widestVectorPath()));
    return path;
}

}  // namespace

VectorPath vectorPath()
{
    return static_cast<VectorPath>(chosenVectorPath().load(std::memory_order_relaxed));
}

bool setVectorPath(VectorPath path)
{
    if (static_cast<int>(path) < static_cast<int>(VectorPath::Baseline)
        || static_cast<int>(path) > static_cast<int>(widestVectorPath()))
        return false;
    chosenVectorPath().store(static_cast<int>(path), std::memory_order_relaxed);
    return true;
}

void log2Levels(const float* src, float* dst, int n, float floorValue, float scale, float offset)
{
    if (n <= 0)
        return;
    const ScaledLog2 level(scale, offset);
    const float lowest = levelFloor(floorValue);
#if defined(SP_HAVE_AVX2_PATH)
    if (pathIncludes(VectorPath::Avx512))
        return log2LevelsAvx512(src, dst, n, lowest, level);
    if (pathIncludes(VectorPath::Avx2Fma))
        return log2LevelsAvx2(src, dst, n, lowest, level);
#endif
#if defined(__SSE2__)
    log2LevelsSse2(src, dst, n, lowest, level);
#else
    for (int i = 0; i < n; ++i)
        dst[i] = level(raise(src[i], lowest));
#endif
}

void powerLog2Levels(const float* complexValues, float* dst, int n, float floorValue, float scale, float offset)
{
    if (n <= 0)
        return;
    const ScaledLog2 level(scale, offset);
    const float lowest = levelFloor(floorValue);
#if defined(SP_HAVE_AVX2_PATH)
    if (pathIncludes(VectorPath::Avx512))
        return powerLog2LevelsAvx512(complexValues, dst, n, lowest, level);
    if (pathIncludes(VectorPath::Avx2Fma))
        return powerLog2LevelsAvx2(complexValues, dst, n, lowest, level);
#endif
#if defined(__SSE2__)
    powerLog2LevelsSse2(complexValues, dst, n, lowest, level);
#else
    for (int k = 0; k < n; ++k) {
        const float re = complexValues[2 * k];
        const float im = complexValues[2 * k + 1];
        dst[k] = level(raise(re * re + im * im, lowest));
    }
#endif
}

// ---- Complex pairs ------------------------------------------------------

void power(const float* complexValues, float* dst, int n)
{
    if (n <= 0)
        return;
#if defined(SP_HAVE_AVX2_PATH)
    if (pathIncludes(VectorPath::Avx2Fma))
        return powerAvx2(complexValues, dst, n);
#endif
#if defined(__SSE2__)
    powerSse2(complexValues, dst, n);
#else
    for (int k = 0; k < n; ++k)
        dst[k] = powerOf(complexValues + 2 * k);
#endif
}

void maxPowerGroups(const float* complexValues, int valueCount, const int* groupSizes, int groupCount, float* dst)
{
    if (groupCount <= 0)
        return;
#if defined(SP_HAVE_AVX2_PATH)
    if (pathIncludes(VectorPath::Avx2Fma))
        return maxPowerGroupsAvx2(complexValues, valueCount, groupSizes, groupCount, dst);
#endif
#if defined(__SSE2__)
    maxPowerGroupsSse2(complexValues, valueCount, groupSizes, groupCount, dst);
#else
    (void)valueCount;
    const float* c = complexValues;
    for (int g = 0; g < groupCount; ++g) {
        const int size = std::max(groupSizes[g], 0);
        float top = 0.0f;
        bool unordered = false;
        for (int j = 0; j < size; ++j) {
            const float p = powerOf(c + 2 * j);
            top = p > top ? p : top;
            unordered |= p != p;
        }
        dst[g] = unordered ? std::numeric_limits<float>::quiet_NaN() : top;
        c += 2 * size;
    }
#endif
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

template <typename T> T min(const T* src, int n)
{
    int index;
    return minIndex(src, n, index);
}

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

bool tone(double* dst, int n, double magnitude, double relativeFrequency, double& phase)
{
    const double twoPi = 2.0 * kPi;
    if (!(magnitude > 0.0) || !(relativeFrequency >= 0.0 && relativeFrequency < 0.5) ||
        !(phase >= 0.0 && phase < twoPi))
        return false;
    if (n <= 0)
        return true;
    // Lanes of consecutive samples turn together by lanes steps; a run
    // starts again from the exact phase of its first sample, so rounding
    // never adds up over more than one run.
    constexpr int lanes = 8;
    constexpr int run = 512;
    const double laneTurn = twoPi * relativeFrequency * lanes;
    const double turnCos = std::cos(laneTurn);
    const double turnSin = std::sin(laneTurn);
    // The phase of sample k in cycles is k x relativeFrequency, reduced
    // before it becomes an angle so that large k lose no precision.
    const auto angleAt = [&](int64_t k) {
        return twoPi * std::fmod(static_cast<double>(k) * relativeFrequency, 1.0) + phase;
    };
    for (int start = 0; start < n; start += run) {
        const int count = std::min(run, n - start);
        double re[lanes];
        double im[lanes];
        for (int l = 0; l < lanes; ++l) {
            const double angle = angleAt(static_cast<int64_t>(start) + l);
            re[l] = magnitude * std::cos(angle);
            im[l] = magnitude * std::sin(angle);
        }
        double* out = dst + start;
        int k = 0;
        for (; k + lanes <= count; k += lanes) {
            for (int l = 0; l < lanes; ++l) {
                out[k + l] = re[l];
                const double nextRe = re[l] * turnCos - im[l] * turnSin;
                im[l] = re[l] * turnSin + im[l] * turnCos;
                re[l] = nextRe;
            }
        }
        for (int l = 0; k < count; ++k, ++l)
            out[k] = re[l];
    }
    double next = std::fmod(phase + twoPi * std::fmod(static_cast<double>(n) * relativeFrequency, 1.0), twoPi);
    if (next < 0.0 || next >= twoPi)
        next = 0.0;
    phase = next;
    return true;
}

void chirp(double* dst, int n, double magnitude)
{
    // sin(pi / 2 x k^2 / n) repeats when k^2 grows by 4n: the square is
    // reduced exactly in integers first.
    const int64_t period = 4 * static_cast<int64_t>(n);
    for (int k = 0; k < n; ++k) {
        const int64_t reduced = (static_cast<int64_t>(k) * k) % period;
        dst[k] = magnitude * std::sin(kPi / 2.0 * static_cast<double>(reduced) / n);
    }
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
    TransformBuffers::clear();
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
    if (!TransformBuffers::initSize(newSize))
        return false;
    scaling = fftScaling;
    return true;
}

void RealFft::runForward(const float* src)
{
    const float* input = src;
    // The shared plan was made on aligned out-of-place arrays; FFTW may run
    // it on others only when they are aligned the same way.
    if (!aligned(src) || overlaps(src, sizeof(float) * size, spectrumBuffer, sizeof(float) * getComplexFloats())) {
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
    if (aligned(src) && aligned(dst) && !overlaps(src, sizeof(float) * size, dst, sizeof(float) * floats)) {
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
    float* output = aligned(dst) ? dst : timeBuffer;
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
    float* output = aligned(dst) ? dst : timeBuffer;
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
    template void addC<T>(T, T*, int);                                           \
    template void addC<T>(const T*, T, T*, int);                                 \
    template void add<T>(const T*, T*, int);                                     \
    template void subtract<T>(const T*, T*, int);                                \
    template void addProduct<T>(const T*, const T*, T*, int);                    \
    template void maxEvery<T>(const T*, T*, int);                                \
    template void thresholdLT<T>(T*, int, T);                                    \
    template void sqrt<T>(T*, int);                                              \
    template void sqrt<T>(const T*, T*, int);                                    \
    template bool divideC<T>(T, T*, int);                                        \
    template bool divideC<T>(const T*, T, T*, int);                              \
    template T min<T>(const T*, int);                                            \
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
// Float's is the specialisation above.
template void multiply<double>(const double*, const double*, double*, int);

#undef SP_INSTANTIATE

}  // namespace SignalProcessing

// The shared buffer code, made once here for the callers that only see its
// declaration.
template struct SignalProcessing::FftDetail::TransformBuffers<float>;
