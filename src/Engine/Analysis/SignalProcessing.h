#pragma once
#include <cstddef>
#include <cstdint>
#include <limits>
#include <mutex>
#include <new>
#include <stdexcept>
#include <vector>

// The program's numeric kernels: aligned memory, element-wise vector maths,
// statistics, tone and window generation, and real FFTs over FFTW.
//
// Every function takes plain arrays and a length n; a length of 0 or less
// does nothing. Templates are provided for float and double.
namespace SignalProcessing
{

// ---- Memory -------------------------------------------------------------

// Blocks aligned to at least 32 bytes (what the vector kernels and FFTW want).
// A request for 0 bytes still returns a block; null only when memory runs out.
void* allocateBytes(size_t bytes);
float* allocateFloats(size_t count);
void freeAligned(void* block);

// An allocator for std::vector that hands out aligned storage.
template <typename T>
class AlignedAllocator
{
public:
    using value_type = T;

    AlignedAllocator() noexcept = default;
    template <typename U>
    AlignedAllocator(const AlignedAllocator<U>&) noexcept {}

    T* allocate(size_t count)
    {
        if (count > std::numeric_limits<size_t>::max() / sizeof(T))
            throw std::length_error("aligned_allocator<T>::allocate() - Integer overflow.");
        void* block = allocateBytes(count * sizeof(T));
        if (!block)
            throw std::bad_alloc();
        return static_cast<T*>(block);
    }
    void deallocate(T* block, size_t) noexcept { freeAligned(block); }

    template <typename U>
    bool operator==(const AlignedAllocator<U>&) const noexcept { return true; }
    template <typename U>
    bool operator!=(const AlignedAllocator<U>&) const noexcept { return false; }
};

template <typename T>
using AlignedVector = std::vector<T, AlignedAllocator<T>>;

// FFTW's planner is not thread-safe: every plan of the process is made and
// destroyed under this one lock. Executing a plan needs no lock.
std::mutex& fftPlanMutex();

// ---- Element-wise -------------------------------------------------------

template <typename T> void set(T value, T* dst, int n);
template <typename T> void zero(T* dst, int n);
template <typename T> void copy(const T* src, T* dst, int n);
// Like copy, but src and dst may overlap.
template <typename T> void move(const T* src, T* dst, int n);
void convert(const float* src, double* dst, int n);
void convert(const double* src, float* dst, int n);
// Like convert, but a value beyond the float range (infinity too) becomes
// FLT_MAX of its sign instead of infinity; NaN stays NaN.
void convertSaturated(const double* src, float* dst, int n);

// srcDst[i] *= value
template <typename T> void multiplyC(T value, T* srcDst, int n);
// dst[i] = src[i] * value
template <typename T> void multiplyC(const T* src, T value, T* dst, int n);
// srcDst[i] *= src[i]
template <typename T> void multiply(const T* src, T* srcDst, int n);
// dst[i] = a[i] * b[i]
template <typename T> void multiply(const T* a, const T* b, T* dst, int n);
// The float products have a vector path of their own.
template <> void multiply<float>(const float* a, const float* b, float* dst, int n);
// srcDst[i] /= value. A divisor of 0 is refused: false, the data unchanged
// (any other divisor, NaN and infinity included, divides and gives true).
template <typename T> bool divideC(T value, T* srcDst, int n);
// dst[i] = src[i] / value; refused like the in-place form, dst unchanged.
template <typename T> bool divideC(const T* src, T value, T* dst, int n);
// srcDst[i] += value
template <typename T> void addC(T value, T* srcDst, int n);
// dst[i] = src[i] + value
template <typename T> void addC(const T* src, T value, T* dst, int n);
// srcDst[i] += src[i]
template <typename T> void add(const T* src, T* srcDst, int n);
// srcDst[i] -= src[i]
template <typename T> void subtract(const T* src, T* srcDst, int n);
// acc[i] += a[i] * b[i]
template <typename T> void addProduct(const T* a, const T* b, T* acc, int n);
// srcDst[i] = max(srcDst[i], src[i])
template <typename T> void maxEvery(const T* src, T* srcDst, int n);
// Values below level are raised to it (NaN stays NaN).
template <typename T> void thresholdLT(T* srcDst, int n, T level);
// Square root; a negative value gives NaN.
template <typename T> void sqrt(T* srcDst, int n);
template <typename T> void sqrt(const T* src, T* dst, int n);
// Natural logarithm: ln 0 is minus infinity, a negative value gives NaN.
// The float form is a vectorisable kernel within two units in the last
// place of std::log.
void ln(float* srcDst, int n);
void ln(const float* src, float* dst, int n);
void ln(double* srcDst, int n);
void ln(const double* src, double* dst, int n);
// Sine of radians, as std::sin gives it.
void sin(double* srcDst, int n);
void sin(const double* src, double* dst, int n);

// ---- Levels: scaled logarithms of floored values --------------------------

// 10 log10(2): the log2 of a power times this is the power in decibels.
constexpr float decibelsPerLog2 = 3.01029995663981195f;

// dst[i] = scale x log2(max(src[i], floorValue)) + offset, in one pass.
// floorValue is meant to be a positive normal float (a smaller one, or NaN,
// is taken as the smallest normal float), so that the logarithm never meets
// 0. log2 comes from the float's exponent and a degree-7 polynomial of its
// mantissa: within 4e-7 of the exact log2 before scaling, that is 1.2e-6 dB
// with scale decibelsPerLog2, far below the hundredth of a decibel a level
// display or a peak search can tell apart; the result then carries the
// usual rounding of a float of its size. Infinity and NaN pass through as
// the exact formula gives them. src and dst are the same array or do not
// overlap.
void log2Levels(const float* src, float* dst, int n, float floorValue, float scale, float offset);
// The same on the power re^2 + im^2 of n complex values, without a power
// array in between. dst may be the start of complexValues (bin k is written
// only after floats 2k and 2k + 1 are read).
void powerLog2Levels(const float* complexValues, float* dst, int n, float floorValue, float scale, float offset);

// Which instructions the level kernels use: by default the widest the
// processor has (AVX-512, else AVX2 with fused multiply-adds, else the SSE2
// every x86-64 has). Each path includes the ones before it: the AVX-512 path
// runs the window multiply and the level kernels sixteen values at a time
// and everything else as the AVX2 path does. Baseline and AVX2 agree to the
// last bit or two; AVX-512 gives the AVX2 path's bits exactly (the same
// operations, only wider). Tests and benchmarks may pick one. setVectorPath
// returns false, changing nothing, for a path the processor lacks.
enum class VectorPath
{
    Baseline,
    Avx2Fma,
    Avx512,
};
VectorPath vectorPath();
bool setVectorPath(VectorPath path);

// ---- Complex pairs (re, im interleaved; n complex values) ---------------

// dst[k] = re_k^2 + im_k^2, rounded the same on every vector path. dst may
// be the start of complexValues (bin k is written only after floats 2k and
// 2k + 1 are read).
void power(const float* complexValues, float* dst, int n);
// Consecutive groups of complex values, each reduced to its largest power:
// group g holds the groupSizes[g] values after those of the groups before
// it, and dst[g] is the maximum of their re^2 + im^2 (+0 for an empty
// group; NaN when any of its powers is NaN). valueCount is how many complex
// values may be read from complexValues on, at least the sum of the sizes:
// the kernel reads ahead of a group where that stays within them. The
// powers round as power() rounds them and a maximum rounds nothing, so
// every vector path gives the same bits. dst does not overlap
// complexValues.
void maxPowerGroups(const float* complexValues, int valueCount, const int* groupSizes, int groupCount, float* dst);
// dst[k] = sqrt(re_k^2 + im_k^2)
void magnitude(const float* complexValues, float* dst, int n);
// b = a x conj(b) for two spectra of n values in the packed layout (DC,
// re1, im1, ..., and Nyquist when n is even): the first value, and the last
// when n is even, are real and simply multiplied.
void multiplyPackedConj(const float* a, float* b, int n);

// ---- Statistics (the first index wins ties; NaN values are passed over) --

template <typename T> T min(const T* src, int n);
template <typename T> T max(const T* src, int n);
template <typename T> T maxIndex(const T* src, int n, int& index);
template <typename T> T minIndex(const T* src, int n, int& index);
template <typename T> void minMax(const T* src, int n, T& minValue, T& maxValue);
template <typename T>
void minMaxIndex(const T* src, int n, T& minValue, int& minIdx, T& maxValue, int& maxIdx);

// ---- Channels -----------------------------------------------------------

// dst[frame * channelCount + c] = channels[c][frame]
void interleave(const float* const* channels, int channelCount, int frames, float* dst);
// channels[c][frame] = src[frame * channelCount + c]
void deinterleave(const float* src, int channelCount, int frames, float* const* channels);

// ---- Tone and windows ---------------------------------------------------

// dst[k] = amplitude x cos(2 pi relativeFrequency k + phase), computed in
// double precision (relativeFrequency = f / rate).
void tone(float* dst, int n, float amplitude, double relativeFrequency, double phase = 0.0);
// The same in double precision with the phase carried on: dst[k] =
// magnitude x cos(2 pi relativeFrequency k + phase). Refused, writing
// nothing and leaving phase alone, unless magnitude > 0,
// 0 <= relativeFrequency < 0.5 and 0 <= phase < 2 pi. Afterwards phase is
// the phase of sample n, reduced to [0, 2 pi), so that the next call goes
// on with the same tone. Computed by rotating a phasor, set anew from the
// exact phase every few hundred samples, so that long and many tones stay
// cheap without drifting.
bool tone(double* dst, int n, double magnitude, double relativeFrequency, double& phase);
// dst[k] = magnitude x sin(pi / 2 x k^2 / n): a chirp whose frequency rises
// linearly from 0 to half the sample rate over the n samples.
void chirp(double* dst, int n, double magnitude);

// Windows multiply srcDst in place; x = 2 pi k / (n - 1). A window too short
// for its formula leaves the values unchanged.
// Hamming 0.54 - 0.46 cos x (n >= 2).
template <typename T> void windowHamming(T* srcDst, int n);
// Hann 0.5 - 0.5 cos x (n >= 3).
template <typename T> void windowHann(T* srcDst, int n);
// Blackman (alpha + 1) / 2 - 0.5 cos x - (alpha / 2) cos 2x with
// alpha = -0.5 / (1 + cos(2 pi / (n - 1))) (n >= 4).
template <typename T> void windowBlackmanOptimal(T* srcDst, int n);
// Bartlett 2k / (n - 1) up to the centre, 2 - 2k / (n - 1) after it (n >= 2).
template <typename T> void windowBartlett(T* srcDst, int n);

// ---- Real FFT -----------------------------------------------------------

enum class FftScaling
{
    None,          // neither direction is scaled
    ForwardDivN,   // the forward transform is divided by n
    InverseDivN,   // the inverse transform is divided by n
};

namespace FftDetail
{
// What a real FFT object of either precision holds: the process-wide plans
// of its size and its own work buffers (defined beside the plan cache).
template <typename Real>
struct TransformBuffers
{
    // Frees the buffers and forgets the plans; size becomes 0.
    void clear();
    // (Re)builds for newSize points (1 to 2^27); false, and cleared, when the
    // size is out of range or memory or the plans could not be had.
    bool initSize(int newSize);

    int size = 0;
    void* forwardPlan = nullptr;   // shared, owned by the plan cache
    void* inversePlan = nullptr;
    Real* timeBuffer = nullptr;       // n values
    Real* spectrumBuffer = nullptr;   // 2 (n/2 + 1) values
};
}  // namespace FftDetail

// A real FFT of n points. Two layouts of the spectrum:
//  - complex: n/2 + 1 interleaved (re, im) pairs, the imaginary parts of the
//    first and (for even n) the last are 0 -- n + 2 floats for even n;
//  - packed: DC, re1, im1, ..., and the real Nyquist value for even n --
//    n floats.
// The plans behind it are shared per size across the process; each RealFft
// owns its work buffers, so one object serves one thread at a time while
// different objects may run on different threads. Source and destination
// may be the same array (in place) or any other arrays.
class RealFft : private FftDetail::TransformBuffers<float>
{
public:
    RealFft() = default;
    // 2^order points (order 0 to 27).
    explicit RealFft(int order, FftScaling scaling = FftScaling::None);
    ~RealFft();
    RealFft(const RealFft&) = delete;
    RealFft& operator=(const RealFft&) = delete;

    // (Re)builds the transform for 2^order points; false when the order is
    // out of range or memory or the plans could not be had (the object is
    // then empty and the transforms do nothing).
    bool init(int order, FftScaling scaling = FftScaling::None);
    // The same for any size of at least 1.
    bool initSize(int size, FftScaling scaling = FftScaling::None);
    void clear();

    bool isValid() const { return size > 0; }
    int getSize() const { return size; }
    // Floats of the complex layout: 2 (n/2 + 1).
    int getComplexFloats() const { return 2 * (size / 2 + 1); }

    // n real values -> complex layout.
    void forward(const float* src, float* dst);
    // complex layout -> n real values (the imaginary parts of the first and
    // last value are ignored, as a real signal has none there).
    void inverse(const float* src, float* dst);
    // n real values -> packed layout (n floats).
    void forwardPacked(const float* src, float* dst);
    // packed layout -> n real values.
    void inversePacked(const float* src, float* dst);

private:
    void runForward(const float* src);   // into spectrumBuffer, scaled
    FftScaling scaling = FftScaling::None;
};

}  // namespace SignalProcessing
