#pragma once
#include "Analysis/SignalProcessing.h"
#include "Tones/FractalNoise.h"
#include "Tones/ToneGeneratorOptions.h"
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class ResonatorBank;
class SoundGeneratorImpl;

// Renders one generated sound from a tone-generator parameter set into mono
// float blocks of at most 60 s: the partials' sum (or white noise),
// amplitude modulation, breathiness, normalisation, resonances, fades and
// the float conversion.
//
// Who calls what: the insert-generated-sound command calls
// renderGeneratedSound (parameters, the session's rate, seed 0), then
// renderNextBlock until it returns 0, writing the first count samples of
// output32 after each block. 0 with remaining > 0 means the reporter asked
// to stop. postScale asks for a level pass after the last block, every
// sample divided by getLevelValue(): it is set, already in the first block,
// only for a sound normalised after the filter that takes several blocks
// (one block is normalised here; the other types keep their own level).
//
// Invariants: totalSamples = remaining + the samples handed out; a block
// never exceeds bufferLength; position counts the samples rendered so far
// (the noise sources read it). Nothing is reported: a division by a zero
// peak or sum leaves a block as it is.
class SoundGeneratorState : public Options::ToneGeneratorOptions
{
public:
    using Buffer = SignalProcessing::AlignedVector<double>;
    // Receives the percentage done while partials are summed; false: stop.
    // An empty function reports nowhere.
    using ProgressReporter = std::function<bool(double percent)>;

    static constexpr int32_t noiseTargetSlots = 6;
    // Samples of a block the partials are summed over at a time (the bank's
    // buffers hold one chunk, so they stay in the cache).
    static constexpr int32_t chunkCapacity = 4096;
    // The reporter hears of a block's progress about this often (in samples
    // of the block), and at its end.
    static constexpr int32_t reportInterval = 65536;

    SoundGeneratorState();
    ~SoundGeneratorState() override;
    SoundGeneratorState(const SoundGeneratorState&) = delete;
    SoundGeneratorState& operator=(const SoundGeneratorState&) = delete;

    // The samples of a sound of seconds at rate: ceil(rate x seconds); 0 for
    // a duration that is not above 0 (or NaN) or a rate not above 0, and at
    // most INT32_MAX.
    static int32_t sampleCountFor(double seconds, int32_t rate);
    // The largest block at rate: 60 s of samples, within 32 bits.
    static int32_t largestBlockFor(int32_t rate);

    // Prepares a new sound from the parameters at the rate. The seed is used
    // only by the coherent-noise waveform; 0 takes a random one.
    void renderGeneratedSound(const Options::ToneGeneratorOptions& parameters, int32_t rate, unsigned seed);
    // The next block into output32; its sample count, 0 at the end or when
    // the reporter asked to stop (that block is not counted).
    int32_t renderNextBlock(const ProgressReporter& reporter = ProgressReporter());
    // Empties the buffers, drops the sources and the bank; the resonator
    // bank and the random engine stay.
    void reset();

    // The divisor of the level pass that postScale asks for: peak / gain.
    double getLevelValue() const;

    // Stages of the oscillator bank, in the order renderNextBlock uses them.
    void computePartialAmplitudes();
    int32_t renderPartials(const ProgressReporter& reporter);
    void ensureRandomEngine() { gaussian.ensureEngine(); }

    Buffer output;       // the block being rendered, double; as long as the largest block of the sound
    Buffer phaseBuffer;  // phases, then waveform values, of the partial being summed (one chunk)
    std::vector<double> partialPhases;
    std::vector<double> partialAmplitudes;
    std::vector<float> output32;  // the finished block
    int32_t sampleRate = 0;
    int32_t bufferLength = 0;     // the largest block: 60 s
    int32_t totalSamples = 0;
    int32_t remaining = 0;
    int32_t lastBlockLength = 0;
    int32_t position = 0;         // samples rendered so far
    int32_t blockOffset = 0;      // samples of the current block summed so far
    int32_t partialCount = 0;
    int32_t firstAmplitudeIndex = 0;
    double phaseStep = 0.0;       // phase per Hz and sample
    double angularStep = 0.0;     // 2 pi / rate: vibrato and tremolo
    double peak = 0.0;            // running peak of normalisation
    double gain = 0.0;            // target peak of normalisation
    int32_t blockCounter = 0;
    bool postScale = false;       // the finished sound needs a level pass
    std::unique_ptr<FractalNoise> waveformNoise;
    std::unique_ptr<SoundGeneratorImpl> generator;
    std::unique_ptr<ResonatorBank> resonatorBank;
    GaussianNoise gaussian;
    std::array<std::unique_ptr<FractalNoise>, noiseTargetSlots> noiseSources;

private:
    void applyResonances(int32_t count);
    void applyFades(int32_t count);
};
