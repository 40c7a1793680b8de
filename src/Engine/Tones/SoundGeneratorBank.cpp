/*
 * Computes the phases of a tone's partials block by block and applies tremolo and amplitude noise
 * to the finished output. createSoundGenerator picks one template instance from the spacing,
 * vibrato and noise settings, so the sample loops carry no tests for them. In each block partial 1
 * comes first: it fills frequencyBuffer with its modulated frequencies, and every later partial
 * derives its own from that buffer in place. Partials must therefore be rendered in ascending
 * order without gaps and with the same count. Phases, angles and the sweep position carry over
 * from block to block.
 */
#include "Tones/SoundGeneratorBank.h"
#include "Tones/SoundGeneratorState.h"
#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

constexpr double twoPi = 6.283185307179586476925286766559;

// 2^(cents / 1200): the factor a modulation in cents stands for.
inline double centsFactor(double cents)
{
    // 1200 cents double a value, -1200 halve it and 0 leaves it alone. Pitch and loudness
    // modulation both use this scale, so offsets add up in cents before one conversion.
    return std::exp2(cents * (1.0 / 1200.0));
}

// Null means that the target has no noise; callers either test for it or are chosen only when the
// source exists.
const FractalNoise* sourceOf(const SoundGeneratorState& state, int target)
{
    return state.noiseSources[static_cast<size_t>(target)].get();
}

}  // namespace

// ---------------------------------------------------------------- base

SoundGeneratorImpl::SoundGeneratorImpl(SoundGeneratorState& owner) : state(&owner)
{
    const SoundGeneratorState& s = owner;
    baseFrequency = s.fundamentalFrom;
    // Ends less than 1e-6 apart count as constant whatever the type, so neither a sweep nor a step
    // pattern is set up for them.
    constant = s.fundamentalType == Options::ToneGeneratorOptions::ConstantPitch
               || std::fabs(s.fundamentalTo - s.fundamentalFrom) < 1e-6;
    stepped = s.isSteppedFundamental() && !constant;
    if (!constant && !stepped)
        sweep.setUp(s.fundamentalFrom, s.fundamentalTo, s.isLinearSweep());

    sweepPosition = 0.0;
    // The sweep position runs from 0 to 1 over the whole sound: with 1000 samples each one adds
    // 0.001. An empty sound gets 0 instead of a division by zero.
    sweepStep = s.totalSamples > 0 ? 1.0 / s.totalSamples : 0.0;
    frequencyBuffer.assign(static_cast<size_t>(SoundGeneratorState::chunkCapacity), 0.0);
    // With a limit of 0 no positive frequency passes the test limit > f, so all phases come out as
    // 0 until a limit is set.
    frequencyLimit = 0.0;
    // The period at which stored phases wrap: 65536 for coherent noise, one full turn for the
    // other waveforms.
    phaseModulus = s.waveformType == Options::ToneGeneratorOptions::CoherentNoise ? 65536.0 : twoPi;

    vibratoOn = s.useVibrato && s.vibratoFrequency > 0.0 && s.vibratoAmplitude > 0.0;
    vibratoAngle = 0.0;
    // Radians per sample: 5 Hz at a rate of 44100 gives 5 x 2 pi / 44100, about 0.00071.
    vibratoStep = vibratoOn ? s.vibratoFrequency * s.angularStep : 0.0;
    vibratoDepth = vibratoOn ? s.vibratoAmplitude : 0.0;
    tremoloOn = s.useTremolo && s.tremoloFrequency > 0.0 && s.tremoloAmplitude > 0.0;
    tremoloAngle = 0.0;
    tremoloStep = tremoloOn ? s.tremoloFrequency * s.angularStep : 0.0;
    // One unit of tremolo amplitude is 100 cents of swing, so an amplitude of 12 lets the gain
    // move between 0.5 and 2.
    tremoloDepth = tremoloOn ? 100.0 * s.tremoloAmplitude : 0.0;

    if (stepped) {
        stepPattern.build(s.totalSamples, s.fundamentalFrom, s.fundamentalTo, s.returnToStart, s.fundamentalType,
                          s.transitionFraction);
        cursor.start(stepPattern);
        // In stepped mode the cursor delivers cents relative to this frequency, so it replaces the
        // plain start value set above.
        baseFrequency = StepPattern::startFrequency(s.fundamentalFrom);
    }
}

SoundGeneratorImpl::~SoundGeneratorImpl() = default;

// Writes each sample's phase before advancing it, so out[0] is the phase carried in. The phase is
// not wrapped here; renderPartial does that when it stores it.
void SoundGeneratorImpl::writePhases(const double* freq, double* out, int32_t count, double limit, double phaseStep,
                                     double& phase)
{
    double p = phase;
    for (int32_t i = 0; i < count; ++i) {
        const double f = freq[i];
        // "Not below the limit" is silent, and so is a frequency that is not
        // a number.
        out[i] = limit > f ? p : 0.0;
        // The phase advances through silent samples too, so a partial that drops back below the
        // limit resumes where it would have been.
        p += f * phaseStep;
    }
    phase = p;
}

// Scales state->output in place. Tremolo and amplitude noise are summed in cents, which multiplies
// their gains; with neither present the output stays untouched.
void SoundGeneratorImpl::applyAmplitudeModulation(int32_t count)
{
    const FractalNoise* amplitudeNoise = sourceOf(*state, Options::ToneGeneratorOptions::FundamentalAmplitudeNoise);
    if (count <= 0 || (!tremoloOn && !amplitudeNoise))
        return;
    double* x = state->output.data();
    // The position already counts this block (unlike partial 1's noise), so
    // the last indices may lie beyond the sound: they stop at the 32-bit end.
    const int64_t first = state->position;
    auto indexOf = [first](int32_t i) { return static_cast<int32_t>(std::min<int64_t>(first + i, INT32_MAX)); };
    if (!tremoloOn) {
        for (int32_t i = 0; i < count; ++i)
            x[i] *= centsFactor(amplitudeNoise->valueAt(indexOf(i)));
        return;
    }
    const FractalNoise* rateNoise = sourceOf(*state, Options::ToneGeneratorOptions::AmFrequencyNoise);
    const FractalNoise* depthNoise = sourceOf(*state, Options::ToneGeneratorOptions::AmAmplitudeNoise);
    const double rateStep = state->tremoloFrequency * state->angularStep;
    double angle = tremoloAngle;
    for (int32_t i = 0; i < count; ++i) {
        const int32_t index = indexOf(i);
        // Depth noise scales the swing while amplitude noise shifts its centre. With a swing of
        // 600 cents, sine 1, depth noise 1200 and amplitude noise -600, m is 600 x 2 - 600 = 600,
        // a gain of about 1.41.
        double m = tremoloDepth * std::sin(angle);
        if (depthNoise)
            m *= centsFactor(depthNoise->valueAt(index));
        if (amplitudeNoise)
            m += amplitudeNoise->valueAt(index);
        x[i] *= centsFactor(m);
        // Rate noise changes how far the angle moves, not the angle itself, so the sine stays
        // continuous when the rate varies.
        angle += rateNoise ? centsFactor(rateNoise->valueAt(index)) * rateStep : tremoloStep;
    }
    // Kept for the next block, so the tremolo does not restart at block borders.
    tremoloAngle = angle;
}

// ---------------------------------------------------------------- policies

namespace SoundGeneratorPolicies {

// Partial k at f_1 x (1 + (k - 1) x factor): each partial adds the
// increment f_1 x factor, kept per sample in stepBuffer.
class SpacingPolicyDelta
{
public:
    // Tells the template to allocate stepBuffer, which takeIncrement and nextPartial need.
    static constexpr bool keepsIncrement = true;

    SpacingPolicyDelta(SoundGeneratorImpl& bank, double factor) : bank(&bank), factor(factor) {}

    // Relies on frequencyBuffer still holding the previous partial. With f_1 = 100 Hz and factor
    // 0.5 the increment is 50 Hz, giving 150, 200, 250 and so on; a skipped call would leave all
    // later partials of the block too low.
    void nextPartial(int32_t count, double& phase)
    {
        double* freq = bank->frequencyBuffer.data();
        SignalProcessing::add(bank->stepBuffer.data(), freq, count);
        SoundGeneratorImpl::writePhases(freq, bank->state->phaseBuffer.data(), count, bank->frequencyLimit,
                                        bank->state->phaseStep, phase);
    }

    // After partial 1: the increment from its frequencies.
    void takeIncrement(int32_t count)
    {
        // Must run before the first nextPartial of the block, which overwrites partial 1's
        // frequencies. For the harmonic series the increment is f_1 itself, so a copy is enough.
        if (factor == 1.0)
            SignalProcessing::copy(bank->frequencyBuffer.data(), bank->stepBuffer.data(), count);
        else
            SignalProcessing::multiplyC(bank->frequencyBuffer.data(), factor, bank->stepBuffer.data(), count);
    }

    SoundGeneratorImpl* bank;
    double factor;
};

// Partial k at f_1 x factor^(k - 1).
class SpacingPolicyLacunarity
{
public:
    static constexpr bool keepsIncrement = false;

    SpacingPolicyLacunarity(SoundGeneratorImpl& bank, double factor) : bank(&bank), factor(factor) {}

    // Multiplies the previous partial's frequencies in place: factor 2 turns 100 Hz into 200, 400
    // and 800. As in the delta policy, each partial depends on the one before it.
    void nextPartial(int32_t count, double& phase)
    {
        double* freq = bank->frequencyBuffer.data();
        SignalProcessing::multiplyC(factor, freq, count);
        SoundGeneratorImpl::writePhases(freq, bank->state->phaseBuffer.data(), count, bank->frequencyLimit,
                                        bank->state->phaseStep, phase);
    }

    // Nothing to keep, since the next partial needs only the previous frequencies and the factor.
    void takeIncrement(int32_t) {}

    SoundGeneratorImpl* bank;
    double factor;
};

// Vibrato policies: step (angle, sample index) gives the offset in cents of
// partial 1 at that sample from the angle as it is, then advances the
// angle. In the third place of the template the no-vibrato policy stands
// for "no noise on the fundamental".
class VibratoPolicyNoVibrato
{
public:
    // Lets renderFirst drop the power of two at compile time when no other source changes the
    // exponent.
    static constexpr bool modulates = false;

    explicit VibratoPolicyNoVibrato(const SoundGeneratorImpl&) {}
    double step(double&, int32_t) const { return 0.0; }
};

class VibratoPolicyVibratoWithoutNoise
{
public:
    static constexpr bool modulates = true;

    explicit VibratoPolicyVibratoWithoutNoise(const SoundGeneratorImpl& bank)
        : depth(bank.vibratoDepth), angleStep(bank.vibratoStep)
    {
    }
    double step(double& angle, int32_t) const
    {
        // The sine is taken before the angle moves, so a sound starts with offset 0 and no jump in
        // pitch.
        const double offset = depth * std::sin(angle);
        angle += angleStep;
        return offset;
    }

    double depth;
    double angleStep;
};

class VibratoPolicyVibratoWithAmpNoise
{
public:
    static constexpr bool modulates = true;

    explicit VibratoPolicyVibratoWithAmpNoise(const SoundGeneratorImpl& bank)
        : depthNoise(sourceOf(*bank.state, Options::ToneGeneratorOptions::FmAmplitudeNoise)),
          vibratoAmplitude(bank.state->vibratoAmplitude),
          angleStep(bank.vibratoStep)
    {
    }
    double step(double& angle, int32_t index) const
    {
        // Depth noise is itself in cents: 1200 doubles the vibrato's swing for this sample, -1200
        // halves it. The noise pointer is used unchecked because withVibrato picks this policy
        // only when the source exists.
        const double offset = centsFactor(depthNoise->valueAt(index)) * vibratoAmplitude * std::sin(angle);
        angle += angleStep;
        return offset;
    }

    const FractalNoise* depthNoise;
    double vibratoAmplitude;
    double angleStep;
};

class VibratoPolicyVibratoWithFreqNoise
{
public:
    static constexpr bool modulates = true;

    explicit VibratoPolicyVibratoWithFreqNoise(const SoundGeneratorImpl& bank)
        : rateNoise(sourceOf(*bank.state, Options::ToneGeneratorOptions::FmFrequencyNoise)),
          depth(bank.vibratoDepth),
          rateStep(bank.state->vibratoFrequency * bank.state->angularStep)
    {
    }
    double step(double& angle, int32_t index) const
    {
        const double offset = depth * std::sin(angle);
        // Noise of -1200 halves the vibrato rate for this sample. Because it acts on the
        // increment, the angle never jumps.
        angle += centsFactor(rateNoise->valueAt(index)) * rateStep;
        return offset;
    }

    const FractalNoise* rateNoise;
    double depth;
    double rateStep;  // vibratoFrequency x 2 pi / rate
};

class VibratoPolicyVibratoWithFreqAndAmpNoise
{
public:
    static constexpr bool modulates = true;

    explicit VibratoPolicyVibratoWithFreqAndAmpNoise(const SoundGeneratorImpl& bank)
        : rateNoise(sourceOf(*bank.state, Options::ToneGeneratorOptions::FmFrequencyNoise)),
          depthNoise(sourceOf(*bank.state, Options::ToneGeneratorOptions::FmAmplitudeNoise)),
          vibratoAmplitude(bank.state->vibratoAmplitude),
          rateStep(bank.state->vibratoFrequency * bank.state->angularStep)
    {
    }
    double step(double& angle, int32_t index) const
    {
        // Depth noise acts on the current offset, rate noise on the angle the next sample will
        // use; both are read at the same index.
        const double offset = centsFactor(depthNoise->valueAt(index)) * vibratoAmplitude * std::sin(angle);
        angle += centsFactor(rateNoise->valueAt(index)) * rateStep;
        return offset;
    }

    const FractalNoise* rateNoise;
    const FractalNoise* depthNoise;
    double vibratoAmplitude;
    double rateStep;
};

// The noise of the fundamental's frequency, in cents.
class FundamentalWithFreqNoise
{
public:
    static constexpr bool modulates = true;

    explicit FundamentalWithFreqNoise(const SoundGeneratorImpl& bank)
        : noise(sourceOf(*bank.state, Options::ToneGeneratorOptions::FundamentalFrequencyNoise))
    {
    }
    // Leaves the shared angle alone, so the vibrato policy remains the only one that advances it.
    double step(double&, int32_t index) const { return noise->valueAt(index); }

    const FractalNoise* noise;
};

}  // namespace SoundGeneratorPolicies

// ---------------------------------------------------------------- instances

template <class Spacing, class Vibrato, class Fundamental>
class SoundGeneratorTemplate final : public SoundGeneratorImpl
{
public:
    // The base class is constructed first, so the policies can copy the vibrato depth and steps it
    // has worked out. They keep these copies, and later changes to the settings do not reach them.
    SoundGeneratorTemplate(SoundGeneratorState& state, double spacingFactor)
        : SoundGeneratorImpl(state), spacing(*this, spacingFactor), vibrato(*this), fundamental(*this)
    {
        if (Spacing::keepsIncrement)
            stepBuffer.assign(static_cast<size_t>(SoundGeneratorState::chunkCapacity), 0.0);
    }

    // partialNumber counts from 1 and selects the stored phase at partialNumber - 1; numbers
    // without a stored phase are ignored. Call it once per partial and block, because each call
    // moves that phase on by count samples.
    void renderPartial(int32_t count, int32_t partialNumber) override
    {
        if (count <= 0 || partialNumber < 1 || static_cast<size_t>(partialNumber) > state->partialPhases.size())
            return;
        double& stored = state->partialPhases[static_cast<size_t>(partialNumber - 1)];
        if (partialNumber > 1) {
            double p = stored;
            spacing.nextPartial(count, p);
            // Wrapping once per block keeps the stored phase small, so long sounds do not lose
            // precision.
            stored = std::fmod(p, phaseModulus);
            return;
        }
        // The mode is chosen once per block and becomes a template argument, so its tests inside
        // the loop are settled at compile time.
        if (stepped)
            renderFirst<Stepped>(count, stored);
        else if (constant)
            renderFirst<Constant>(count, stored);
        else
            renderFirst<Swept>(count, stored);
        // Has to follow renderFirst, which has just written the frequencies it reads.
        spacing.takeIncrement(count);
    }

private:
    enum Mode { Constant, Stepped, Swept };

    // Renders partial 1 and moves the sweep position, step cursor and vibrato angle forward. A
    // second call for the same block would put all of them ahead of the sound.
    template <Mode mode>
    void renderFirst(int32_t count, double& stored)
    {
        // Without vibrato or noise a held or swept pitch needs no power of two.
        constexpr bool exponentVaries = mode == Stepped || Vibrato::modulates || Fundamental::modulates;
        double* freq = frequencyBuffer.data();
        double* out = state->phaseBuffer.data();
        const double limit = frequencyLimit;
        const double phaseStep = state->phaseStep;
        const double modulus = phaseModulus;
        const double base = baseFrequency;
        // Noise is read at the sample's index in the sound.
        const int32_t first = state->position + state->blockOffset;
        double p = stored;
        double angle = vibratoAngle;
        double t = sweepPosition;
        const double dt = sweepStep;
        for (int32_t i = 0; i < count; ++i) {
            double exponent = 0.0;
            double from = base;
            // A step arrives as cents on top of base, while a sweep supplies the frequency itself
            // and leaves the exponent to the modulations.
            if (mode == Stepped)
                exponent = cursor.nextValue();
            else if (mode == Swept)
                from = sweep.frequencyAt(t);
            const int32_t index = first + i;
            exponent += vibrato.step(angle, index);
            exponent += fundamental.step(angle, index);
            // All offsets are summed before one conversion: 440 Hz with a step of 1200 cents and
            // no modulation gives 880 Hz.
            const double f = exponentVaries ? from * centsFactor(exponent) : from;
            freq[i] = f;
            if (mode != Stepped)
                t += dt;
            out[i] = limit > f ? p : 0.0;
            p += f * phaseStep;
            // Wraps early with a cheap subtraction, which removes at most one period per sample;
            // the fmod after the loop brings the stored value into range in every mode.
            if (mode == Constant && p > modulus)
                p -= modulus;
        }
        // The vibrato angle is in radians and wraps at 2 pi even when the phases wrap at 65536.
        vibratoAngle = std::fmod(angle, twoPi);
        sweepPosition = t;
        stored = std::fmod(p, modulus);
    }

    Spacing spacing;
    Vibrato vibrato;
    Fundamental fundamental;
};

namespace {

using namespace SoundGeneratorPolicies;

// Last stage of the choice. The noise policy reads its source without a null test, so it is used
// only if the source exists at this moment.
template <class Spacing, class Vibrato>
std::unique_ptr<SoundGeneratorImpl> withFundamental(SoundGeneratorState& state, double factor)
{
    if (sourceOf(state, Options::ToneGeneratorOptions::FundamentalFrequencyNoise))
        return std::make_unique<SoundGeneratorTemplate<Spacing, Vibrato, FundamentalWithFreqNoise>>(state, factor);
    return std::make_unique<SoundGeneratorTemplate<Spacing, Vibrato, VibratoPolicyNoVibrato>>(state, factor);
}

template <class Spacing>
std::unique_ptr<SoundGeneratorImpl> withVibrato(SoundGeneratorState& state, double factor)
{
    // The same condition as vibratoOn in the base constructor. The two must agree, or a vibrato
    // policy would run with a depth and step of 0.
    const bool on = state.useVibrato && state.vibratoFrequency > 0.0 && state.vibratoAmplitude > 0.0;
    if (!on)
        return withFundamental<Spacing, VibratoPolicyNoVibrato>(state, factor);
    const bool rateNoise = sourceOf(state, Options::ToneGeneratorOptions::FmFrequencyNoise) != nullptr;
    const bool depthNoise = sourceOf(state, Options::ToneGeneratorOptions::FmAmplitudeNoise) != nullptr;
    // The combined case has to come first, otherwise the single tests below would drop one of the
    // two noises.
    if (rateNoise && depthNoise)
        return withFundamental<Spacing, VibratoPolicyVibratoWithFreqAndAmpNoise>(state, factor);
    if (rateNoise)
        return withFundamental<Spacing, VibratoPolicyVibratoWithFreqNoise>(state, factor);
    if (depthNoise)
        return withFundamental<Spacing, VibratoPolicyVibratoWithAmpNoise>(state, factor);
    return withFundamental<Spacing, VibratoPolicyVibratoWithoutNoise>(state, factor);
}

}  // namespace

// The choice is fixed when the generator is created, so new spacing, vibrato or noise settings
// need a new generator. It keeps a pointer to state, which must outlive it.
std::unique_ptr<SoundGeneratorImpl> createSoundGenerator(SoundGeneratorState& state)
{
    switch (state.overtoneSpacingType) {
    case Options::ToneGeneratorOptions::Octaves:
        return withVibrato<SpacingPolicyLacunarity>(state, 2.0);
    case Options::ToneGeneratorOptions::MultiplyBy:
        return withVibrato<SpacingPolicyLacunarity>(state, state.lacunarity);
    case Options::ToneGeneratorOptions::FundamentalFactor:
        // An addFactor of 2 gives partials at f, 3f and 5f, that is, only odd multiples.
        return withVibrato<SpacingPolicyDelta>(state, state.addFactor);
    default:
        // The harmonic series (and any value the record would not hold).
        return withVibrato<SpacingPolicyDelta>(state, 1.0);
    }
}
