#pragma once
#include "Analysis/HighPassFir.h"
#include "Analysis/PitchFilter.h"
#include "Analysis/SignalProcessing.h"
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

class WaveViewModelDataSource;
namespace Options { class AnalyzerData; }

// The largest of the last c values pushed (c at least 1; zeros before the
// first c pushes). The maximum is kept as a position in the ring and the
// ring is only scanned when the maximum itself is overwritten by a smaller
// value.
class RunningMaximum
{
public:
    explicit RunningMaximum(int32_t capacity);

    void push(float value);
    float getMaximum() const { return values[maximumPosition]; }
    int32_t getCapacity() const { return static_cast<int32_t>(values.size()); }

private:
    std::vector<float> values;
    size_t writePosition = 0;
    size_t maximumPosition = 0;
};

// The shape of one glottal cycle of an EGG signal, as a table of 100 points
// over [0, 1] joined by straight lines. One shared, read-only object.
class ReferencePulse
{
public:
    static constexpr int pointCount = 100;
    static const ReferencePulse& instance();

    // The pulse at t (0..1; outside, the first or last segment goes on).
    double valueAt(double t) const;
    // The pulse resampled to count points: point k at t = k / (count - 1).
    // Fewer than 2 points are all 0.
    void resample(float* dst, int32_t count) const;

private:
    ReferencePulse();
    std::array<double, pointCount - 1> slopes;
    std::array<double, pointCount - 1> intercepts;
};

// Finds where a reference shape lies best in a window of samples, by a
// cross-correlation through real FFTs. The transforms are made once per
// size and kept; one object serves one thread at a time.
class Correlator
{
public:
    Correlator();
    ~Correlator();
    Correlator(const Correlator&) = delete;
    Correlator& operator=(const Correlator&) = delete;

    // The offset at which the reference of P values matches the window of
    // W values best, searched from a quarter of a = max(W, P) up to a - 1;
    // -1 when there is nothing to correlate or the transform could not be
    // had.
    int32_t correlate(const float* window, int32_t windowLength, const float* reference, int32_t referenceLength);

private:
    SignalProcessing::RealFft* transformForOrder(int order);

    std::map<int, std::unique_ptr<SignalProcessing::RealFft>> transforms;
    SignalProcessing::AlignedVector<float> paddedWindow;
    SignalProcessing::AlignedVector<float> paddedReference;
    SignalProcessing::AlignedVector<float> windowSpectrum;
    SignalProcessing::AlignedVector<float> referenceSpectrum;
    SignalProcessing::AlignedVector<float> correlation;
};

class ShortTermWaveViewModelBase;

namespace CQDeterminationMethodTypes {
class CriterionLevel;
class DEggMinMax;
class CloseDEggOpenCL;
}

// Analyses one short block of the electroglottograph (EGG) signal around a
// frame of the sound: the fundamental by a pitch filter, one glottal cycle
// found by correlating with the reference pulse, the closing and opening
// instants of that cycle and its contact quotient (CQ), the fraction of the
// period in which the vocal folds touch. It also prepares what the
// short-term EGG and audio views draw: three periods of EGG and audio with
// their derivatives.
//
// The EGG is the channel of a two-channel sound that the channel selection
// does not use for audio; a one-channel sound serves as both.
//
// Not thread-safe: the owner runs it on one thread at a time.
class ShortTermWaveViewModelBase
{
public:
    // How the closing and opening instants of the analysed cycle are found.
    class CQDeterminationMethod
    {
    public:
        explicit CQDeterminationMethod(ShortTermWaveViewModelBase* model) : model(model) {}
        virtual ~CQDeterminationMethod() = default;
        // Sets the model's closing and opening positions; false when the
        // cycle has no such instants.
        virtual bool determine() = 0;

    protected:
        ShortTermWaveViewModelBase* model;
    };

    // source may be null (the model is then fed by setSamples).
    explicit ShortTermWaveViewModelBase(WaveViewModelDataSource* source = nullptr);
    virtual ~ShortTermWaveViewModelBase();
    ShortTermWaveViewModelBase(const ShortTermWaveViewModelBase&) = delete;
    ShortTermWaveViewModelBase& operator=(const ShortTermWaveViewModelBase&) = delete;

    // Configures for the sampling rate from the analyser settings: the
    // lowest frequency (at least 10 Hz) sets the block length (two of its
    // periods, up to a power of two) and the high-pass; the EGG options set
    // the criterion level and the method ("cqMethod" 1 dEGG max/min, 2
    // dEGG max/criterion level, anything else criterion level). True when
    // the model now measures otherwise than before (the first call, or a
    // change of rate, pitch settings, level or method): figures taken
    // before no longer hold.
    bool init(int32_t rate, const Options::AnalyzerData& analyzerData);

    void setCentreFrame(int32_t frame);
    // Makes the next update read and analyse the block again, for a change
    // the model does not notice itself (a new delay from the views).
    void markDirty() { dirty = true; }
    // The delay of the audio display behind the EGG; returns it in samples.
    int32_t setDelayMs(double ms);
    // True when the channel selection leaves a channel for the EGG.
    bool hasEggChannel() const;

    // When something changed: reads the block of n frames centred on the
    // centre frame, analyses it and, when that succeeds, builds the display.
    // Otherwise the display is empty (display length 0), so that a view
    // never shows the periods of an earlier block as this one's. A model
    // without a source has nothing to read and only empties the display.
    void update();
    // Takes the n EGG samples to analyse instead of reading them.
    void setSamples(const float* samples);
    // Analyses the block: false when there is no pitch, no period, too
    // little signal after leading silence, or the method finds no instant.
    bool analyze();
    // After a successful analysis: three periods of EGG and audio centred on
    // the analysed cycle, each normalised for drawing.
    void buildDisplay();

    // Measures one cycle given directly: length + 1 raw EGG samples (the
    // derivative needs the sample after the cycle) of a cycle of period
    // samples. The same as the last steps of analyze.
    bool analyzeCycle(const float* rawCycle, int32_t length, int32_t period);

    // --- Settings -------------------------------------------------------------
    float getCriterionLevel() const { return criterionLevel; }
    void setCriterionLevel(float level) { criterionLevel = level; }
    const CQDeterminationMethod* getCqMethod() const { return cqMethod.get(); }
    int32_t getBlockLength() const { return blockLength; }
    int32_t getSampleRate() const { return sampleRate; }
    double getSecondsPerSample() const { return secondsPerSample; }
    bool getFilterBeforePitch() const { return filterBeforePitch; }
    int32_t getCentreFrame() const { return centreFrame; }
    bool isDirty() const { return dirty; }
    double getDelayMs() const { return delayMs; }
    int32_t getDelaySamples() const { return delaySamples; }
    double getDisplayPeriods() const { return displayPeriods; }
    // The periods the short-term views show (the window layout's
    // "numPeriodsToDisplay"), kept within 1..9 as the views' wheel keeps
    // it; a value that is not a number leaves it unchanged. A change makes
    // the next update build the display again.
    void setDisplayPeriods(double periods);
    static constexpr double minDisplayPeriods = 1.0;
    static constexpr double maxDisplayPeriods = 9.0;
    const Tessavo::Tessavo& getPitchFilter() const { return pitchFilter; }
    const HighPassFir& getHighPass() const { return highPass; }

    // The two edges of the interval measurement of the short-term views, in
    // view pixels; -1 for an edge not set. Both views of a window share them
    // through the model; the model itself never reads them.
    int32_t getMeasurementX1() const { return measurementX1; }
    int32_t getMeasurementX2() const { return measurementX2; }
    void setMeasurementX1(int32_t x) { measurementX1 = x; }
    void setMeasurementX2(int32_t x) { measurementX2 = x; }
    void clearMeasurement() { measurementX1 = measurementX2 = -1; }

    // --- Results ----------------------------------------------------------------
    const PitchEstimate& getPitch() const { return pitch; }
    int32_t getPeriod() const { return period; }
    int32_t getWindowLength() const { return windowLength; }
    int32_t getSearchStart() const { return searchStart; }
    int32_t getCycleStart() const { return cycleStart; }
    int32_t getCycleOffset() const { return cycleOffset; }
    int32_t getCycleLength() const { return cycleLength; }
    int32_t getDisplayLength() const { return displayLength; }
    double getDisplayFraction() const { return displayFraction; }
    int32_t getAudioDisplayStart() const { return audioDisplayStart; }
    int32_t getClosingIndex() const { return closingIndex; }
    int32_t getOpeningIndex() const { return openingIndex; }
    float getClosingPosition() const { return closingPosition; }
    float getOpeningPosition() const { return openingPosition; }
    float getClosingPhase() const { return closingPhase; }
    float getOpeningPhase() const { return openingPhase; }
    float getClosingPhaseWrapped() const { return closingPhaseWrapped; }
    float getContactQuotient() const { return contactQuotient; }
    float getCycleMin() const { return cycleMin; }
    float getCycleRange() const { return cycleRange; }
    int32_t getBlockStart() const { return blockStart; }
    int32_t getBlockEnd() const { return blockEnd; }
    // Valid samples in the audio and EGG buffers.
    int32_t getBlockSize() const { return blockSize; }

    // The buffers. After an analysis, cycle holds the normalised cycle and
    // eggDerivative its normalised derivative (cycleLength values each);
    // after buildDisplay, cycle holds displayLength + 1 EGG values (the
    // analysed cycle spanning 0..1), eggDerivative getEggDerivativeLength()
    // values, and audio / audioDerivative getAudioDisplayLength() and
    // getAudioDerivativeLength() values from audioDisplayStart / 0.
    const float* getCycle() const { return cycle.data(); }
    const float* getEggDerivative() const { return eggDerivative.data(); }
    const float* getAudio() const { return audio.data(); }
    const float* getAudioDerivative() const { return audioDerivative.data(); }
    const float* getEgg() const { return egg.data(); }
    const float* getReferencePulse() const { return referencePulse.data(); }
    int32_t getEggDerivativeLength() const { return eggDerivativeLength; }
    int32_t getAudioDisplayLength() const { return audioDisplayLength; }
    int32_t getAudioDerivativeLength() const { return audioDerivativeLength; }

private:
    friend class CQDeterminationMethodTypes::CriterionLevel;
    friend class CQDeterminationMethodTypes::DEggMinMax;
    friend class CQDeterminationMethodTypes::CloseDEggOpenCL;

    void growBuffers(int32_t count);
    // Nothing to show: every display length 0.
    void clearDisplay();
    void readBlock(int64_t start, int32_t count);
    bool measureCycle(int32_t start, int32_t length);
    // The crossing of the criterion level between cycle[x] and cycle[x + 1].
    float crossingPosition(int32_t x) const;

    WaveViewModelDataSource* source;
    int32_t centreFrame = 0;
    int32_t sampleRate = 0;
    double secondsPerSample = 0.0;
    bool filterBeforePitch = false;
    int32_t blockLength = 0;
    int32_t windowLength = 0;
    int32_t searchStart = 0;
    double displayPeriods = 3.0;
    double displayFraction = 0.0;
    int32_t period = 0;
    int32_t audioDisplayStart = 0;
    int32_t cycleStart = 0;
    int32_t cycleOffset = 0;
    int32_t cycleLength = 0;
    int32_t displayLength = 0;
    bool dirty = true;
    int32_t measurementX1 = -1;
    int32_t measurementX2 = -1;
    int32_t blockStart = 0;
    int32_t blockEnd = 0;
    int32_t blockSize = 0;
    int32_t eggDerivativeLength = 0;
    int32_t audioDisplayLength = 0;
    int32_t audioDerivativeLength = 0;

    SignalProcessing::AlignedVector<float> readBuffer;
    SignalProcessing::AlignedVector<float> audio;
    SignalProcessing::AlignedVector<float> audioDerivative;
    SignalProcessing::AlignedVector<float> egg;
    SignalProcessing::AlignedVector<float> window;
    SignalProcessing::AlignedVector<float> cycle;
    SignalProcessing::AlignedVector<float> eggDerivative;

    double delayMs = 0.0;
    int32_t delaySamples = 0;
    float criterionLevel = 0.5f;
    std::unique_ptr<CQDeterminationMethod> cqMethod;
    // The settings of the last init besides the level, which the views may
    // set alone; the method as "cqMethod" chose it, -1 before any init.
    struct InitSettings
    {
        double lowestFrequency = 0.0;
        double pitchThreshold = 0.0;
        int32_t method = -1;
    } initSettings;
    int32_t openingIndex = 0;
    int32_t closingIndex = 0;
    float closingPosition = 0.0f;
    float openingPosition = 0.0f;
    float closingPhase = 0.0f;
    float openingPhase = 0.0f;
    float closingPhaseWrapped = 0.0f;
    float contactQuotient = 0.0f;
    float cycleMin = 0.0f;
    float cycleRange = 0.0f;

    HighPassFir highPass;
    Tessavo::Tessavo pitchFilter;
    PitchEstimate pitch;
    SignalProcessing::AlignedVector<float> referencePulse;
    Correlator correlator;
};

namespace CQDeterminationMethodTypes {

// Closing at the upward, opening at the downward crossing of the criterion
// level.
class CriterionLevel : public ShortTermWaveViewModelBase::CQDeterminationMethod
{
public:
    using CQDeterminationMethod::CQDeterminationMethod;
    bool determine() override;
};

// Closing at the dEGG maximum, opening at the dEGG minimum (past a plateau
// of the EGG above 0.8).
class DEggMinMax : public ShortTermWaveViewModelBase::CQDeterminationMethod
{
public:
    using CQDeterminationMethod::CQDeterminationMethod;
    bool determine() override;
};

// Closing at the dEGG maximum, opening at the downward crossing of the
// criterion level after it.
class CloseDEggOpenCL : public ShortTermWaveViewModelBase::CQDeterminationMethod
{
public:
    using CQDeterminationMethod::CQDeterminationMethod;
    bool determine() override;
};

}  // namespace CQDeterminationMethodTypes
