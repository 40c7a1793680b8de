/*
 * Turns a set of tone parameters into a run of finished sample blocks. renderGeneratedSound sizes
 * the buffers, works out the partial amplitudes, then makes the noise sources and last the
 * oscillator bank; renderNextBlock can only produce samples once that bank exists. Each block is
 * worked on in place in output, stage after stage, and copied to output32 at the end. The stages
 * share position, remaining and blockCounter: the first two move as soon as the raw samples exist,
 * the counter only after the last stage, and the later stages rely on exactly that timing.
 */
#include "Tones/SoundGeneratorState.h"
#include "Analysis/FadeRampTable.h"
#include "Tones/FormantPlayer.h"
#include "Tones/SoundGeneratorBank.h"
#include "Util/Rounding.h"
#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr double generatorTwoPi = 6.283185307179586476925286766559;
constexpr double largestCount = 2147483647.0;

// The largest absolute value of the block (NaN passed over).
double largestMagnitude(const double* x, int32_t count)
{
    double low = 0.0;
    double high = 0.0;
    SignalProcessing::minMax(x, count, low, high);
    return std::max(std::fabs(low), std::fabs(high));
}

// Divides the block by a divisor that is a finite number above 0; any
// other divisor leaves it as it is.
void divideBy(double divisor, double* x, int32_t count)
{
    if (divisor > 0.0 && std::isfinite(divisor))
        SignalProcessing::divideC(divisor, x, count);
}

}  // namespace

SoundGeneratorState::SoundGeneratorState()
{
    reset();
}

// Defined here because the header only forward-declares the bank types, and unique_ptr needs the
// complete type to delete them.
SoundGeneratorState::~SoundGeneratorState() = default;

// Rounds up, so a sound is not cut short: 0.5 s at 11025 Hz is 5512.5 and gives 5513 samples. The
// negated comparisons also catch NaN, and the range is checked before the cast because converting
// a double that does not fit an int32_t is undefined.
int32_t SoundGeneratorState::sampleCountFor(double seconds, int32_t rate)
{
    if (!(seconds > 0.0) || rate <= 0)
        return 0;
    const double samples = std::ceil(static_cast<double>(rate) * seconds);
    if (!(samples < largestCount))
        return INT32_MAX;
    return static_cast<int32_t>(roundHalfUp(samples));
}

int32_t SoundGeneratorState::largestBlockFor(int32_t rate)
{
    if (rate <= 0)
        return 0;
    const double samples = static_cast<double>(rate) * 60.0;
    return samples < largestCount ? static_cast<int32_t>(roundHalfUp(samples)) : INT32_MAX;
}

// Leaves the inherited parameters alone. The block buffers are replaced by empty ones, while
// clear() lets the two partial tables keep their capacity for the next sound.
void SoundGeneratorState::reset()
{
    sampleRate = 0;
    bufferLength = 0;
    totalSamples = 0;
    remaining = 0;
    lastBlockLength = 0;
    position = 0;
    blockOffset = 0;
    partialCount = 0;
    firstAmplitudeIndex = 0;
    phaseStep = 0.0;
    angularStep = 0.0;
    peak = 0.0;
    gain = 0.0;
    blockCounter = 0;
    postScale = false;
    output = Buffer();
    output32 = std::vector<float>();
    phaseBuffer = Buffer();
    partialPhases.clear();
    partialAmplitudes.clear();
    // The bank reads the noise sources: it goes first.
    generator.reset();
    waveformNoise.reset();
    for (std::unique_ptr<FractalNoise>& source : noiseSources)
        source.reset();
}

void SoundGeneratorState::renderGeneratedSound(const Options::ToneGeneratorOptions& parameters, int32_t rate,
                                               unsigned seed)
{
    reset();
    // Assigns only the base part, so the render state of this object is not touched. The early
    // return below leaves generator null, and renderNextBlock then returns 0.
    Options::ToneGeneratorOptions::operator=(parameters);
    if (rate <= 0)
        return;  // nothing to render

    sampleRate = rate;
    phaseStep = angularStep = generatorTwoPi / rate;
    totalSamples = remaining = sampleCountFor(duration, rate);
    position = 0;
    blockCounter = 0;
    postScale = false;
    bufferLength = largestBlockFor(rate);
    // No block is longer than the sound.
    const size_t blockRoom = static_cast<size_t>(std::min(bufferLength, totalSamples));
    output.assign(blockRoom, 0.0);
    output32.assign(blockRoom, 0.0f);
    phaseBuffer.assign(static_cast<size_t>(chunkCapacity), 0.0);

    double limit = 0.0;
    // limit is filled in here but handed to the bank further down, since the bank does not exist
    // yet.
    partialCount = getHarmonicCount(rate, limit);
    firstAmplitudeIndex = 0;
    partialPhases.assign(static_cast<size_t>(std::max(0, partialCount)), 0.0);
    partialAmplitudes.assign(static_cast<size_t>(std::max(0, partialCount)), 0.0);
    // Needs the table already sized to partialCount, and may then lower partialCount or raise
    // firstAmplitudeIndex, so both must be read after this call.
    computePartialAmplitudes();

    lastBlockLength = 0;
    peak = 0.0;
    // Decibels to a linear factor: 0 gives 1, -20 gives 0.1.
    gain = std::pow(10.0, fromMagnitude * 0.05);

    if (waveformType == CoherentNoise) {
        waveformNoise = std::make_unique<FractalNoise>(FractalNoise::waveformSource(seed));
        // Only the oscillators' step changes for this waveform; angularStep stays at 2 pi / rate,
        // so vibrato and tremolo keep their speed.
        phaseStep = 2.0 / rate;
    }
    // The key is checked before it indexes the fixed array. A slot without an enabled entry stays
    // null after reset().
    for (const auto& entry : noiseParams) {
        const int32_t target = entry.first;
        const NoiseParam& noise = entry.second;
        if (target < 0 || target >= noiseTargetSlots || !noise.enabled)
            continue;
        FractalNoise::Parameters block;
        block.frequency = noise.frequency;
        block.amplitude = 12.0 * noise.amplitude;
        block.octaveLimit = noise.numOvertones;
        block.lacunarity = noise.lacunarity;
        block.dbDelta = noise.dbDelta;
        noiseSources[static_cast<size_t>(target)] = std::make_unique<FractalNoise>(block, rate, 0u);
    }

    generator = createSoundGenerator(*this);
    generator->frequencyLimit = limit;

    if (applyFormantFilter) {
        if (!resonatorBank)
            resonatorBank = std::make_unique<ResonatorBank>();
        // Also when the bank stays from a sound at another rate.
        resonatorBank->setSampleRate(rate);
        generator->formantPath.build(*this);
    }
}

// Fills one linear factor per partial, index 0 being the fundamental. Entries that DbPerOvertone
// leaves out keep the 0 they were assigned, so summing the whole table stays correct.
void SoundGeneratorState::computePartialAmplitudes()
{
    const int32_t n = static_cast<int32_t>(partialAmplitudes.size());
    if (n <= 0)
        return;
    // Ratio of partial k to the fundamental.
    auto ratio = [this](int32_t k) {
        switch (overtoneSpacingType) {
        case Octaves:
            return std::exp2(static_cast<double>(k));
        case MultiplyBy:
            return std::pow(lacunarity, static_cast<double>(k));
        case FundamentalFactor:
            return 1.0 + k * std::fabs(addFactor);
        default:
            return 1.0 + k;
        }
    };
    const double d = harmonicAmplitudeDelta;
    double* amplitude = partialAmplitudes.data();
    switch (overtoneAmplitudeType) {
    case TiltPerOctave:
        // The tilt counts octaves above the fundamental, not partials: with ratio 4 and d = -6 it
        // is 2 octaves, -12 dB, a factor of about 0.25.
        for (int32_t k = 0; k < n; ++k)
            amplitude[k] = std::pow(10.0, std::log2(ratio(k)) * d / 20.0);
        break;
    case DbPerOvertone: {
        if (d == 0.0) {
            std::fill_n(amplitude, n, 1.0);
            firstAmplitudeIndex = 0;
            break;
        }
        // The partials within 144 dB; the loudest always sounds, however
        // steep the fall.
        const double within = 144.0 / std::fabs(d);
        // With d = -12 and n = 50, 144 / 12 keeps 12 partials, the last at -132 dB. With d = -400
        // the quotient 0.36 rounds to 0 and is raised to 1. Comparing with n before the cast keeps
        // a tiny d, whose quotient is huge, from overflowing.
        const int32_t c =
            std::max<int32_t>(1, within < n ? static_cast<int32_t>(roundHalfUp(within)) : n);
        if (d < 0.0) {
            partialCount = c;
            firstAmplitudeIndex = 0;
            for (int32_t k = 0; k < c; ++k)
                amplitude[k] = std::pow(10.0, -k * std::fabs(d) / 20.0);
        } else {
            // With a rising level the loudest partial is the last, so the table is filled
            // downwards from n - 1: for n = 50 and c = 12, indices 49 to 38 are set.
            firstAmplitudeIndex = n - c;
            for (int32_t j = 0; j < c; ++j)
                amplitude[n - 1 - j] = std::pow(10.0, -j * d / 20.0);
        }
        break;
    }
    case HalfPerOctave:
        for (int32_t k = 0; k < n; ++k)
            amplitude[k] = 1.0 / ratio(k);
        break;
    default:
        std::fill_n(amplitude, n, 1.0);
        break;
    }
}

int32_t SoundGeneratorState::renderPartials(const ProgressReporter& reporter)
{
    const int32_t count = std::min(remaining, bufferLength);
    if (count <= 0 || !generator)
        return 0;
    SignalProcessing::zero(output.data(), count);
    const int32_t partials = partialCount - firstAmplitudeIndex;
    // Progress is measured in samples times partials over the whole sound. With 200000 samples and
    // 10 partials, the first report at offset 65536 is 655360 of 2000000, or 32.768 percent.
    const double total = static_cast<double>(totalSamples) * partials;
    const double before = total - static_cast<double>(remaining) * partials;
    const bool coherent = waveformType == CoherentNoise && waveformNoise;
    double* phases = phaseBuffer.data();
    int32_t nextReport = reportInterval;

    // Chunk by chunk, every partial: the bank's buffers stay in the cache
    // however long the block.
    for (blockOffset = 0; blockOffset < count;) {
        const int32_t n = std::min(chunkCapacity, count - blockOffset);
        double* sum = output.data() + blockOffset;
        for (int32_t k = firstAmplitudeIndex, h = 1; k < partialCount; ++k, ++h) {
            generator->renderPartial(n, h);
            if (coherent) {
                for (int32_t i = 0; i < n; ++i)
                    phases[i] = waveformNoise->gradientNoise(phases[i]);
            } else {
                SignalProcessing::sin(phases, n);
            }
            SignalProcessing::multiplyC(partialAmplitudes[static_cast<size_t>(k)], phases, n);
            SignalProcessing::add(phases, sum, n);
        }
        blockOffset += n;
        if (reporter && total > 0.0 && (blockOffset >= nextReport || blockOffset == count)) {
            nextReport = blockOffset + reportInterval;
            // A stop leaves position and remaining as they were, but the bank's phases have
            // already advanced through the chunks rendered so far.
            if (!reporter((before + static_cast<double>(partials) * blockOffset) * 100.0 / total)) {
                blockOffset = 0;
                return 0;
            }
        }
    }
    blockOffset = 0;
    // Moved only after the whole block, so while chunks are rendered position + blockOffset is the
    // first sample of the current chunk.
    position += count;
    remaining -= count;
    lastBlockLength = count;
    return count;
}

int32_t SoundGeneratorState::renderNextBlock(const ProgressReporter& reporter)
{
    if (!generator)
        return 0;
    int32_t count = 0;
    if (waveformType == WhiteNoise) {
        count = std::min(remaining, bufferLength);
        if (count <= 0)
            return 0;
        ensureRandomEngine();
        // White noise bypasses renderPartials, so the counters are moved here; the amplitude
        // modulation expects position to be at the end of the block.
        position += count;
        remaining -= count;
        lastBlockLength = count;
        gaussian.fill(output.data(), count, 0.0, 0.1);
    } else {
        count = renderPartials(reporter);
    }
    if (count <= 0)
        return 0;
    double* x = output.data();

    generator->applyAmplitudeModulation(count);

    if (waveformType != WhiteNoise && breathiness > 0.0) {
        ensureRandomEngine();
        gaussian.blend(x, count, breathiness / 100.0, 0.0, 1.0);
    }

    if (magnitudeType == NormalizeBeforeFilter) {
        // The peak runs over all blocks so far and never falls, so the divisor can only grow. A
        // peak of 4 with a gain of 0.5 divides by 8, bringing the loudest sample to 0.5.
        peak = std::max(peak, largestMagnitude(x, count));
        divideBy(peak / gain, x, count);
    }

    applyResonances(count);
    applyFades(count);

    // remaining has already been reduced and blockCounter not yet raised, so this holds just for a
    // sound that fits in one block.
    const bool onlyBlock = blockCounter == 0 && remaining == 0;
    switch (magnitudeType) {
    case NormalizeAfterFilter:
        peak = std::max(peak, largestMagnitude(x, count));
        // A sound of several blocks is brought to its level by the caller,
        // once its peak is known.
        if (onlyBlock)
            divideBy(peak / gain, x, count);
        else
            postScale = true;
        break;
    case NormalizeBeforeFilter:
        break;
    // Divides by the sum of the partial amplitudes: factors 1, 0.5 and 0.25 give 1.75. No peak is
    // measured, so the divisor is the same for every block.
    case 6: {
        double sum = 0.0;
        for (double a : partialAmplitudes)
            sum += a;
        divideBy(sum, x, count);
        break;
    }
    default:
        // Not normalised: the sound keeps its own level.
        break;
    }

    // Must follow applyFades and the onlyBlock test, which both recognise the first block by a
    // counter of 0.
    ++blockCounter;
    SignalProcessing::convertSaturated(x, output32.data(), count);
    return count;
}

double SoundGeneratorState::getLevelValue() const
{
    return gain != 0.0 ? peak / gain : 0.0;
}

void SoundGeneratorState::applyResonances(int32_t count)
{
    if (!resonatorBank || !generator)
        return;
    double* x = output.data();
    if (nodes.empty()) {
        // Afresh at every block: the coefficients reach their targets after
        // the first two samples.
        resonatorBank->clear();
        resonatorBank->setFormants(defaultNode.filters);
        if (count >= 2) {
            resonatorBank->process(x, 2);
            resonatorBank->process(x + 2, count - 2);
        }
        return;
    }
    // The formant path is followed in steps of 50 ms, 2205 samples at 44100 Hz, with at least one
    // sample so that the loop advances. The bank is not cleared between pieces or blocks here.
    const int32_t piece = std::max<int32_t>(1, static_cast<int32_t>(roundHalfUp(sampleRate * 0.05)));
    // position already includes this block, so its start is found by stepping back.
    const int32_t blockStart = position - count;
    for (int32_t s = 0; s < count; s += piece) {
        const int32_t n = std::min(piece, count - s);
        const double progress = static_cast<double>(blockStart + s) / totalSamples;
        resonatorBank->setFormants(generator->formantPath.nodeAt(progress).filters);
        resonatorBank->process(x + s, n);
    }
}

// Touches only the first and the last block, with ramps of a quarter second: 11025 samples at
// 44100 Hz. Rates below 4 Hz give a length of 0 and no fade.
void SoundGeneratorState::applyFades(int32_t count)
{
    if (blockCounter != 0 && remaining != 0)
        return;
    const int32_t L = static_cast<int32_t>(std::trunc(sampleRate * 0.25));
    if (L <= 0)
        return;
    const FadeRampTableDouble table(L);
    const double* T = table.ramp.data();
    double* x = output.data();
    if (blockCounter == 0) {
        // A first block shorter than the ramp gets just the beginning of it.
        const int32_t n = std::min(count, L);
        SignalProcessing::multiply(T + L, x, n);
    }
    // Requiring 2 * L samples keeps the two ramps from overlapping when one block is both first
    // and last; a shorter last block gets no closing ramp.
    if (remaining == 0 && count >= 2 * L)
        SignalProcessing::multiply(T, x + (count - L), L);
}
