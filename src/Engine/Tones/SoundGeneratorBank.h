#pragma once
#include "Analysis/SignalProcessing.h"
#include "Tones/FormantPath.h"
#include "Tones/StepPattern.h"
#include <cstdint>
#include <memory>

class SoundGeneratorState;

// The oscillator bank of a generated sound: the partials' phases, block by
// block, and the amplitude modulation applied to their sum.
//
// Who calls what: SoundGeneratorState makes one bank per sound with
// createSoundGenerator (after its noise sources, whose pointers the bank
// copies), sets frequencyLimit and builds formantPath, and then, for every
// chunk of a block, calls renderPartial for partial 1 and then for each
// further partial in increasing order: each partial's frequencies are
// derived from the previous partial's in frequencyBuffer. After the block's
// sum it calls applyAmplitudeModulation.
//
// Invariants: renderPartial writes count <= chunkCapacity samples into the
// state's phase buffer (0 wherever the partial's frequency is not below
// frequencyLimit) and advances that partial's stored phase, which is kept
// within [0, phaseModulus) between calls. Phases, the vibrato angle, the
// sweep position and the step cursor carry over from call to call and are
// never rewound. The per-sample loops contain only the features in use:
// each combination of spacing, vibrato and fundamental noise is its own
// instance (see SoundGeneratorBank.cpp).
class SoundGeneratorImpl
{
public:
    using Buffer = SignalProcessing::AlignedVector<double>;

    explicit SoundGeneratorImpl(SoundGeneratorState& state);
    virtual ~SoundGeneratorImpl();
    SoundGeneratorImpl(const SoundGeneratorImpl&) = delete;
    SoundGeneratorImpl& operator=(const SoundGeneratorImpl&) = delete;

    // The phases of partial partialNumber (1-based) for the next count
    // samples, into the state's phase buffer.
    virtual void renderPartial(int32_t count, int32_t partialNumber) = 0;

    // Tremolo and the noise of the fundamental's amplitude on the first count
    // samples of the state's output, which end at the state's position.
    void applyAmplitudeModulation(int32_t count);

    // Phase loop of one partial: out[i] = phase while limit > freq[i], else
    // 0; phase advances by freq[i] x phaseStep. No reduction.
    static void writePhases(const double* freq, double* out, int32_t count, double limit, double phaseStep,
                            double& phase);

    SoundGeneratorState* state;
    bool constant = true;        // the fundamental holds
    double baseFrequency = 0.0;  // Hz of the pattern's zero cents, or the held pitch
    double phaseModulus = 0.0;   // 2 pi, or 65536 for the coherent-noise waveform
    FundamentalSweep sweep;
    bool vibratoOn = false;
    double vibratoAngle = 0.0;   // radians
    double vibratoStep = 0.0;    // radians per sample
    double vibratoDepth = 0.0;   // cents
    bool tremoloOn = false;
    double tremoloAngle = 0.0;   // radians, never reduced
    double tremoloStep = 0.0;    // radians per sample
    double tremoloDepth = 0.0;   // cents
    double sweepPosition = 0.0;  // 0 .. 1 over the sound
    double sweepStep = 0.0;      // 1 / total samples
    double frequencyLimit = 0.0; // partials at or above it are silent
    Buffer stepBuffer;           // increment between partials (increment spacing)
    Buffer frequencyBuffer;      // frequency of the current partial per sample
    bool stepped = false;        // a pattern of discrete notes
    StepPattern stepPattern;
    StepPatternCursor cursor;
    FormantPath formantPath;
};

// The instance for the state's parameters, constructed on it.
std::unique_ptr<SoundGeneratorImpl> createSoundGenerator(SoundGeneratorState& state);
