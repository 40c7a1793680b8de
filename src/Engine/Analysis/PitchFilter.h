#pragma once
#include "Analysis/SignalProcessingDouble.h"
#include <cstdint>
#include <vector>

namespace Options { class AnalyzerData; }

// What a pitch filter found in one block. Four 8-byte fields: the models
// keep one per spectrogram column.
struct PitchEstimate
{
    double frequency = 0.0;   // Hz; 0 when no pitch
    int32_t peakIndex = -1;   // NSDF index of the chosen key maximum (lag - 1); -1 when no pitch
    double volumeDb = 0.0;    // block level, -120..0
    double clarity = 0.0;     // NSDF value at the refined peak, -1..1
};
static_assert(sizeof(PitchEstimate) == 32, "one pitch record per column is 32 bytes");

// The fundamental frequency of one block of samples.
class PitchFilterBase
{
public:
    virtual ~PitchFilterBase();
    // Configures from the analyser settings ("pitchUpdatesPerSecond",
    // "pitchThreshold") for the sample rate.
    virtual void init(int32_t rate, const Options::AnalyzerData& analyzerData) = 0;
    // The block length n: estimate reads this many samples.
    virtual int32_t getWindowSize() const = 0;
    // Estimates the pitch of the n samples at samples; true when one was
    // found. The result is always filled (frequency 0, peak index -1 when
    // there is no pitch; the volume is reported either way).
    virtual bool estimate(const float* samples, PitchEstimate& result) = 0;
};

namespace Tessavo {

// Pitch by the normalised square difference function (NSDF) of the block:
// its autocorrelation, through a double-precision FFT of twice the block,
// normalised per lag by the energy of the two overlapping parts; the key
// maxima (the highest point of each positive region between zero
// crossings) are collected, and the first one that comes close enough to
// the highest is taken and refined by a parabola. All memory is had in
// configure; estimate allocates nothing.
class NsdfPitchFilter : public PitchFilterBase
{
public:
    NsdfPitchFilter();
    ~NsdfPitchFilter() override;
    NsdfPitchFilter(const NsdfPitchFilter&) = delete;
    NsdfPitchFilter& operator=(const NsdfPitchFilter&) = delete;

    // The largest block length configure gives (longer blocks than this
    // are of no use for a pitch and would only eat memory).
    static constexpr int32_t maxBlockLength = 1 << 20;
    // Blocks quieter than 0.9 times this are not given a pitch.
    static constexpr double defaultVolumeFloorDb = -100.0;

    void init(int32_t rate, const Options::AnalyzerData& analyzerData) override;
    int32_t getWindowSize() const override { return blockLength; }
    bool estimate(const float* samples, PitchEstimate& result) override;

    // The block length is the smallest power of two at or above
    // blockOverride when that is positive, else at or above
    // rate / updatesPerSecond. The lowest accepted pitch is 1.5 times the
    // rate over the block length (in whole hertz), and lags are searched up
    // to the one of that pitch.
    void configure(double updatesPerSecond, int32_t rate, double threshold, int32_t blockOverride);
    // A lowest accepted pitch of its own; 0 keeps the searched lags as they
    // are.
    void setMinFrequency(double hz);

    int32_t getBlockLength() const { return blockLength; }
    int32_t getFftLength() const { return fftLength; }
    int32_t getSampleRate() const { return sampleRate; }
    double getMinFrequency() const { return minFrequency; }
    int32_t getMaxLag() const { return maxLag; }
    double getThreshold() const { return threshold; }
    double getVolumeFloorDb() const { return volumeFloorDb; }
    // Of the last block: the key maxima (NSDF indices, ascending) and the
    // NSDF itself (n values, entry i for lag i + 1).
    const std::vector<int32_t>& getPeakLags() const { return peakLags; }
    const double* getNsdf() const { return nsdf; }

    // The key maxima among positions 0..searchLength - 1 of nsdf (which
    // must hold searchLength + 1 values): appended to peakLags in ascending
    // order. The initial positive lobe is skipped, but only up to a third
    // of the range, so that a pitch whose period is long against the
    // range is still found. Returns the position of the highest (the
    // earliest of equals), 0 when there is none.
    static int32_t findKeyMaxima(const double* nsdf, int32_t searchLength, std::vector<int32_t>& peakLags);
    // The level a key maximum must reach, given the highest value M and
    // the threshold k: k M for M = 1, coming close to M as M falls.
    static double peakThreshold(double highest, double k);
    // The first of peakLags whose value reaches peakThreshold(nsdf[best],
    // k); -1 when none does.
    static int32_t choosePeak(const double* nsdf, const std::vector<int32_t>& peakLags, int32_t best, double k);

private:
    void release();

    int32_t blockLength = 0;
    int32_t fftLength = 0;
    SignalProcessing::RealFftDouble fftSetup;
    std::vector<int32_t> peakLags;
    double* input = nullptr;       // n
    double* fftBuffer = nullptr;   // 2n + 2
    double* spectrum = nullptr;    // 2n + 2
    double* nsdf = nullptr;        // n
    int32_t sampleRate = 0;
    double volumeFloorDb = 0.0;
    double minFrequency = 0.0;
    int32_t maxLag = 0;
    double threshold = 0.0;
};

// The two filters the program uses: one behaviour under two names (the
// sessions' spectrogram and spectrum pitch readings use Tessavo3, the EGG
// model and the options page Tessavo).
class Tessavo final : public NsdfPitchFilter
{
};

class Tessavo3 final : public NsdfPitchFilter
{
};

}  // namespace Tessavo
