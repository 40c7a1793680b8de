#pragma once
#include "Analysis/FrequencyResampler.h"
#include "Analysis/PitchFilter.h"
#include "Analysis/SpectrogramModel.h"
#include "Util/FrameRange.h"
#include <QMutex>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

class FrequencyAnalyzer;
class FrequencyAnalyzerBase;
class WaveViewModelDataSource;
class SpectrumCalculator;

// Asked before every block of a long average whether to give up (the LTAS
// thread's stop request).
class SpectrumStopChecker
{
public:
    virtual ~SpectrumStopChecker() = default;
    virtual bool isStopRequested() = 0;
};

// The running sum of the block power spectra of a moving range of blocks:
// moving the range by k blocks costs k removed and k added spectra.
// Block i covers the frames [i hop - blockLength, i hop) of the
// calculator's source.
class LtasAccumulator
{
public:
    explicit LtasAccumulator(SpectrumCalculator* owner) : owner(owner) {}

    // Sizes the sums for bins and forgets every block.
    void reset(int32_t bins);
    // Forgets every block and zeroes the output.
    void clear();
    void setOutput(std::vector<float>* out) { output = out; }
    // Brings the sum to the blocks of target (a range of block indices) and
    // writes the mean power in dB to the output; false when a stop request
    // ended the work early (the sum is then forgotten).
    bool accumulate(const FrameRange& blocks, bool normalize);
    // Sets what the next accumulate adds from scratch.
    void setTarget(const FrameRange& blocks);

    int32_t getBlockCount() const { return blockCount; }
    const FrameRange& getCurrent() const { return current; }
    // Block spectra added and removed in all (what moves cost).
    int64_t getBlocksAdded() const { return blocksAdded; }
    int64_t getBlocksRemoved() const { return blocksRemoved; }

private:
    bool processBlocks(const FrameRange& blocks, bool add);
    void writeOutput(bool normalize);

    SpectrumCalculator* owner;
    int32_t pending = 0;
    int32_t binCount = 0;
    int32_t blockCount = 0;
    std::vector<double> sum;
    std::vector<double> scratch;
    std::vector<float> power;
    std::vector<float>* output = nullptr;
    FrameRange current;
    FrameRange target;
    FrameRange toRemove[2];
    FrameRange toAdd[2];
    int64_t blocksAdded = 0;
    int64_t blocksRemoved = 0;
};

// One stream's spectrum: the block ending at a frame (the live spectrum) or
// the mean power of the blocks of a range, in calibrated dB.
class SpectrumCalculator
{
public:
    SpectrumCalculator();
    SpectrumCalculator(const SpectrumCalculator&) = delete;
    SpectrumCalculator& operator=(const SpectrumCalculator&) = delete;

    // Nothing is owned. hop becomes max(1, blockLength / 2); the pitch
    // filter is dropped when its window is longer than the block; output
    // may be null (nothing is written until setOutput).
    void setup(WaveViewModelDataSource* source, FrequencyAnalyzerBase* analyzer, PitchFilterBase* pitchFilter,
               int32_t blockLength, bool normalize, std::vector<float>* output);
    void setHop(int32_t h);
    void setOutput(std::vector<float>* out);
    void setSource(WaveViewModelDataSource* s) { source = s; }
    void setStopChecker(SpectrumStopChecker* checker) { stopChecker = checker; }
    // No result, and the running sum is forgotten.
    void invalidate();

    // The spectrum of the block of blockLength frames ending at endFrame.
    void computeBlock(int32_t endFrame, int32_t totalFrames);
    // The mean power spectrum of the blocks inside range; keep moves the
    // running sum instead of starting over.
    void computeRange(const FrameRange& range, int32_t totalFrames, bool keep);
    void computeRangeIncremental(const FrameRange& range, int32_t totalFrames) { computeRange(range, totalFrames, true); }
    void computeEndingAt(int32_t endFrame, int32_t totalFrames, int32_t length);

    bool isValid() const { return valid.load() != 0; }
    const PitchEstimate& getPitchResult() const { return pitchResult; }
    int32_t getBlockLength() const { return blockLength; }
    int32_t getHop() const { return hop; }
    int32_t getBinCount() const { return binCount; }
    bool getNormalize() const { return normalize != 0; }
    WaveViewModelDataSource* getSource() const { return source; }
    FrequencyAnalyzerBase* getAnalyzer() const { return analyzer; }
    PitchFilterBase* getPitchFilter() const { return pitchFilter; }
    std::vector<float>* getOutput() const { return output; }
    LtasAccumulator& getAccumulator() { return accumulator; }

    // Reads blockLength frames from start into the sample buffer; false
    // when there is no source.
    bool readBlock(int32_t start);
    const float* getSamples() const { return samples.data(); }
    bool stopRequested() { return stopChecker && stopChecker->isStopRequested(); }
    // Whether the last compute call wrote the output (it keeps its old
    // values when there was nothing to read or a stop came first).
    bool wroteOutput() const { return outputWritten; }
    void noteOutputWritten() { outputWritten = true; }

    // Subtracts the maximum from every value when it is above -150 dB.
    static void normalizeToPeak(float* values, int32_t count);
    static void normalizeToPeak(double* values, int32_t count);

private:
    void resetPitch();

    WaveViewModelDataSource* source = nullptr;
    FrequencyAnalyzerBase* analyzer = nullptr;
    PitchFilterBase* pitchFilter = nullptr;
    PitchEstimate pitchResult;
    SpectrumStopChecker* stopChecker = nullptr;
    std::atomic<int> valid{0};
    int32_t blockLength = 0;
    int32_t hop = 1;
    int32_t binCount = 0;
    uint8_t normalize = 0;
    bool outputWritten = false;
    SignalProcessing::AlignedVector<float> samples;
    std::vector<float>* output = nullptr;
    LtasAccumulator accumulator;
};

// The running mean of the pitch estimates of the blocks of a moving range.
class PitchAverager
{
public:
    // Enabled only with both a source and a filter. hop 0 takes lengthFrames.
    void setup(WaveViewModelDataSource* source, PitchFilterBase* filter, int32_t hop, int32_t lengthFrames);
    void setSource(WaveViewModelDataSource* s);
    // Forgets the sums (the result stays until the next compute).
    void invalidate();
    // The mean pitch of the blocks of the lengthFrames frames ending at end
    // (a single estimate when only one block fits); keep moves the sums.
    void compute(int32_t end, int32_t total, bool keep);

    bool isEnabled() const { return enabled != 0; }
    double getResult() const { return result; }
    int32_t getCount() const { return count; }
    int32_t getHop() const { return hop; }
    int32_t getWindowFrames() const { return windowFrames; }
    int32_t getLengthFrames() const { return lengthFrames; }
    int64_t getBlocksEstimated() const { return blocksEstimated; }

private:
    // The block's pitch in Hz, or 0 when the filter finds none.
    double estimateBlock(int32_t block);
    void processBlocks(const FrameRange& blocks, bool add);
    void clearSums();

    int32_t enabled = 0;
    WaveViewModelDataSource* source = nullptr;
    PitchFilterBase* pitchFilter = nullptr;
    int32_t windowFrames = 0;
    int32_t hop = 0;
    int32_t lengthFrames = 0;
    SignalProcessing::AlignedVector<float> samples;
    int32_t pending = 0;
    FrameRange current;
    FrameRange target;
    FrameRange toRemove[2];
    FrameRange toAdd[2];
    int32_t count = 0;
    double sum = 0.0;
    double mean = 0.0;
    double result = 0.0;
    int64_t blocksEstimated = 0;
};

// One result of the spectrum model.
struct SpectrumSlot
{
    std::vector<float> values;      // binCount dB values
    std::vector<float> resampled;   // the values on the frequency axis
    float minimum = 0.0f;
    float maximum = 0.0f;
    int32_t minimumIndex = 0;
    int32_t maximumIndex = 0;
    uint8_t resampledValid = 0;
    double pitch = 0.0;             // Hz, 0 when none

    // Places the values on the resampler's axis unless that is done already.
    void resample(const FrequencyAxisResampler& resampler);
    void clearStatistics();
};

// The spectrum of a session view (live or averaged over a range, with its
// pitch), or of one LTAS job; results go to the readers through three slots.
class SpectrumModel
{
public:
    SpectrumModel();
    ~SpectrumModel();
    SpectrumModel(const SpectrumModel&) = delete;
    SpectrumModel& operator=(const SpectrumModel&) = delete;

    // Under the analyser's mutex. Nothing is owned. updatesPerSecond below
    // 1 keeps the hop at half a block and takes one pitch over the length.
    void setup(WaveViewModelDataSource* source, FrequencyAnalyzer* analyzer, PitchFilterBase* pitchFilter,
               bool normalize, double averagingSeconds, double pitchSeconds, double updatesPerSecond);
    // Under the analyser's mutex: primary feeds the spectrum and the pitch;
    // a non-null secondary gets a calculator of its own (no pitch, no output).
    void setDataSources(WaveViewModelDataSource* primary, WaveViewModelDataSource* secondary);
    void setAxisSettings(const FrequencyViewSettings& settings);
    void setFrequencyAxis(const LinLogConverter& converter);
    // Under the analyser's mutex: no results, sums forgotten.
    void invalidate();

    // Under the analyser's mutex, into the writer slot.
    void computeSpectrum(int32_t frame, int32_t totalFrames, bool averaged);
    void computeLtasIncremental(const FrameRange& range, int32_t totalFrames);
    // Statistics of the writer slot, then it becomes the ready slot.
    void publish();
    // The newest published slot becomes the reader slot, which is returned.
    SpectrumSlot& takeFront();
    // The reader slot, without the mutex (GUI thread after takeFront).
    SpectrumSlot& readerSlot() { return results[reader]; }

    SpectrumCalculator& getPrimary() { return primary; }
    SpectrumCalculator* getSecondary() { return secondary.get(); }
    PitchAverager& getPitchAverager() { return pitchAverager; }
    FrequencyAxisResampler& getResampler() { return resampler; }
    const FrequencyViewSettings& getAxisSettings() const { return axisSettings; }
    int32_t getAveragingFrames() const { return averagingFrames; }
    FrequencyAnalyzer* getAnalyzer() const { return analyzer; }
    void setStopChecker(SpectrumStopChecker* checker) { primary.setStopChecker(checker); }

private:
    void setDataSourcesLocked(WaveViewModelDataSource* primarySource, WaveViewModelDataSource* secondarySource);
    void keepLastResultIfNone();

    FrequencyAnalyzer* analyzer = nullptr;
    int32_t averagingFrames = 0;
    SpectrumCalculator primary;
    PitchAverager pitchAverager;
    std::unique_ptr<SpectrumCalculator> secondary;
    FrequencyAxisResampler resampler;
    FrequencyViewSettings axisSettings;
    QMutex mutex;
    SpectrumSlot results[3];
    uint8_t readyFull = 0;
    int writer = 0;
    int ready = 1;
    int reader = 2;
    int lastPublished = -1;   // written by the computing thread only
};
