/*
 * Supplies the samples of played tones, test signals and sound files to whatever pulls them
 * through render. Tone entries carry a frequency with its nearest note and bend. The wave player
 * adapter compares each requested tone list with the last one, and starts, glides or releases one
 * voice per id; render then advances those voices through precomputed envelope tables and mixes
 * them. Requests come in under a mutex shared with the player, and the player is started or
 * stopped only after that mutex is let go. The file player streams a sound file through its own
 * player and can block until it ends.
 */
#include "Tones/ToneSources.h"
#include "Analysis/FrequencyConversion.h"
#include "Util/Rounding.h"
#include <QMutexLocker>
#include <algorithm>
#include <cmath>
#include <cstring>

// Read once per playTones call. It decides whether a tone that keeps its id but changes frequency
// slides to the new pitch or is attacked again. Being atomic, it can be switched without holding
// the adapter's mutex.
std::atomic<bool> toneGlideEnabled{false};

// --- Tone entries -------------------------------------------------------------------

int16_t centsToToneBend(double cents)
{
    // NaN would fail both range tests below and reach the integer cast, where the result is
    // undefined.
    if (std::isnan(cents))
        return 0;
    // 200 cents, a whole tone, span the full positive range: 50 cents give 2047.75, stored as
    // 2048, and anything from 200 cents up stays at 8191.
    const double value = cents / 200.0 * 8191.0;
    if (value >= 8191.0)
        return 8191;
    if (value <= -8192.0)
        return -8192;
    return static_cast<int16_t>(std::max(-8192L, std::min(8191L, roundHalfUp(value))));
}

// The frequency follows the current tuning of the shared converter, whereas setFrequency measures
// against standard tuning. The bend keeps its default from the reset.
void ToneEntry::initFromNote(int toneId, int noteIndex)
{
    *this = ToneEntry();
    id = toneId;
    frequency = static_cast<float>(FrequencyConverter::instance().noteFrequency(noteIndex));
    note = static_cast<int16_t>(noteIndex);
}

// Splits a frequency into the nearest note of standard tuning and a bend for the remainder, while
// the exact value stays in frequency. The id and side are left as they are.
void ToneEntry::setFrequency(float hz)
{
    const FrequencyConverter& standard = FrequencyConverter::standardTuningInstance();
    frequency = hz;
    const int nearest = standard.frequencyToNoteIndex(hz, false);
    note = static_cast<int16_t>(nearest);
    const double noteFrequency = standard.noteFrequency(nearest);
    // Written as negated comparisons so that NaN is caught too. Without a positive frequency on
    // both sides the logarithm below has no usable value, so the bend becomes 0.
    if (!(hz > 0.0f) || !(noteFrequency > 0.0)) {
        bend = 0;
        return;
    }
    const float cents = static_cast<float>(std::log(hz / noteFrequency) * 1200.0 / std::log(2.0));
    bend = centsToToneBend(cents);
}

void ToneEntry::initFromFrequency(int toneId, float hz)
{
    *this = ToneEntry();
    id = toneId;
    setFrequency(hz);
}

// Note and cents are stored as the caller gives them and are not checked against hz, so a
// deviation from a chosen target note survives even when another note lies nearer.
void ToneEntry::initFromDeviation(int toneId, float hz, int noteIndex, float cents, int toneSide)
{
    *this = ToneEntry();
    id = toneId;
    frequency = hz;
    note = static_cast<int16_t>(noteIndex);
    bend = centsToToneBend(cents);
    side = toneSide;
}

namespace {

constexpr double sourceTwoPi = 6.28318530717958647692;

void zeroFloats(float* out, int64_t n)
{
    // A null pointer or a count of zero or less does nothing, so callers can pass the rest of a
    // block without first checking that there is one.
    if (out && n > 0)
        std::memset(out, 0, static_cast<size_t>(n) * sizeof(float));
}

// Cosines of amplitude 1 from phase on, times factors (or times level when
// factors is null); returns the phase after the last sample.
double renderCosines(float* out, int32_t n, double phase, double step, const float* factors, float level)
{
    // Each angle is computed from the starting phase rather than by repeated addition, so rounding
    // errors do not pile up within a block.
    for (int32_t i = 0; i < n; ++i) {
        const double value = std::cos(phase + step * static_cast<double>(i));
        out[i] = static_cast<float>(value) * (factors ? factors[i] : level);
    }
    // Wrapping to one turn keeps the phase small, and with it precise, however long a voice
    // sounds.
    return std::fmod(phase + step * static_cast<double>(n), sourceTwoPi);
}

}  // namespace

// --- SignalGenerator ---------------------------------------------------------

void SignalGenerator::setFormat(int32_t rate, int32_t newLatency)
{
    format.set(1, rate, 32, true);
    latency = newLatency;
}

// Restarts the signal at its first sample. Amplitude, waveform choice and format are not touched.
void SignalGenerator::init(double newFrequency, double newPhaseRatio)
{
    frequency = newFrequency;
    phaseRatio = newPhaseRatio;
    phase = 0.0;
    samplesDone = 0;
}

// The position comes from samplesDone alone, so consecutive blocks join exactly whatever their
// sizes. The phase field is only written here and never read back from an earlier block.
bool SignalGenerator::render(float* samples, int count)
{
    if (!samples || count <= 0)
        return true;
    const double rate = format.sampleRate > 0 ? static_cast<double>(format.sampleRate) : 1.0;
    const double a = amplitude;
    const double q = phaseRatio;
    if (sawtooth) {
        const double step = frequency / (2.0 * rate);
        for (int i = 0; i < count; ++i) {
            phase = static_cast<double>(samplesDone + i) * step;
            // d counts ramps and e is the nearest whole ramp, so d - e runs from -0.5 up to 0.5.
            // With ratio 0.5, 100 Hz and a rate of 400, samples 0 to 3 give 0, 0.5, -1 and -0.5
            // times the amplitude. A ratio of 0 yields silence instead of a division by zero.
            const double d = q != 0.0 ? phase / q : 0.0;
            const double e = std::floor(d + 0.5);
            samples[i] = static_cast<float>((d - e) * 2.0 * a);
        }
        samplesDone += count;
        phase = static_cast<double>(samplesDone) * step;
    } else {
        // fmod(phase, P) < q P with P = 1 / (2 f), taken as the fraction of
        // the period n f / r: the product of whole numbers is exact, so a
        // sample on the edge of the duty cycle does not fall either way by
        // rounding.
        const double step = 1.0 / (2.0 * rate);
        for (int i = 0; i < count; ++i) {
            const double n = static_cast<double>(samplesDone + i);
            phase = n * step;
            const double periods = n * frequency / rate;
            // The ratio is the share of the period spent high: at 0.5, with 100 Hz and a rate of
            // 400, the fractions 0, 0.25, 0.5 and 0.75 give two high samples, then two low ones. A
            // frequency of zero or less stays low throughout.
            const bool high = frequency > 0.0 && periods - std::floor(periods) < q;
            samples[i] = static_cast<float>(high ? a : -a);
        }
        samplesDone += count;
        phase = static_cast<double>(samplesDone) * step;
    }
    return true;
}

// --- WavePlayerAdapter -------------------------------------------------------

WavePlayerAdapter::WavePlayerAdapter(PlayerBase* player, QMutex* lock, float rate) : player(player), lock(lock)
{
    sampleRate = rate;
    stereo = false;
    format.set(1, roundToInt32(rate), 32, true);
    latency = 250;
    buildEnvelopes();
    // Reserves the mixing buffers up front, so that blocks up to this size need no allocation
    // while audio is being rendered.
    ensureWork(4096);
    // A stream still open may have another format.
    if (player) {
        player->stop(true);
        player->setSource(this);
    }
}

WavePlayerAdapter::~WavePlayerAdapter()
{
    // The stream is stopped before the source is detached, so that it cannot pull samples from an
    // object being destroyed.
    if (player) {
        player->stop(true);
        player->setSource(nullptr);
    }
}

// Tabulates the level curves for the current rate: a rise from 0 to the peak, a fall to the
// sustain level of 0.6 times the peak, and a release. Voices store indexes into these tables, so a
// rebuild at another rate is valid only once the voices are gone.
void WavePlayerAdapter::buildEnvelopes()
{
    const double rate = std::max(1.0, static_cast<double>(sampleRate));
    const double a = peak;
    const double s = 0.6 * a;
    sustain = static_cast<float>(s);
    attackSlope = a / attackSeconds;
    const double decaySlope = -(a - s) / decaySeconds;
    attackLength = std::max<int32_t>(0, roundToInt32(attackSeconds * rate));
    const int32_t decayLength = std::max<int32_t>(0, roundToInt32(decaySeconds * rate));
    attackDecay.resize(static_cast<size_t>(attackLength) + static_cast<size_t>(decayLength));
    for (int32_t i = 0; i < attackLength; ++i)
        attackDecay[static_cast<size_t>(i)] = static_cast<float>(attackSlope * i / rate);
    for (int32_t i = 0; i < decayLength; ++i)
        attackDecay[static_cast<size_t>(attackLength + i)] = static_cast<float>(a + decaySlope * i / rate);

    releaseSlope = -(s / releaseSeconds);
    // The release table begins at the peak, not at the sustain level, so a voice let go during
    // attack or decay also finds its level in it. With peak 1 and a release of 0.3 s the slope is
    // -2 per second: 0.2 s from 1 to 0.6, then 0.3 s to 0, so 0.5 s in all.
    const int32_t releaseLength =
        std::max<int32_t>(0, roundToInt32((std::fabs((a - s) / releaseSlope) + releaseSeconds) * rate));
    release.resize(static_cast<size_t>(releaseLength));
    for (int32_t i = 0; i < releaseLength; ++i)
        release[static_cast<size_t>(i)] = static_cast<float>(std::max(0.0, a + releaseSlope * i / rate));
}

// Only ever grows the buffers, so a small block after a large one costs nothing. Growing may move
// them, so pointers into them must be taken afterwards.
void WavePlayerAdapter::ensureWork(size_t n)
{
    if (work.size() < n)
        work.resize(n);
    if (left.size() < n)
        left.resize(n);
    if (right.size() < n)
        right.resize(n);
}

void WavePlayerAdapter::setFormat(float rate, int32_t newLatency, int32_t channels)
{
    // Carries the decision out of the locked block, so that the player is stopped without the
    // mutex being held.
    bool restart = false;
    {
        QMutexLocker locker(lock);
        const bool newStereo = channels > 1;
        format.set(std::max(1, channels), roundToInt32(rate), 32, true);
        const bool layoutChanged = rate != sampleRate || newStereo != stereo;
        // A new latency alone restarts the stream but leaves the voices and tables valid, since
        // neither depends on it.
        restart = layoutChanged || newLatency != latency;
        if (layoutChanged) {
            // Voices keep positions in tables of the old rate. The tone list
            // goes with them, so that the next request starts its tones again.
            voices.clear();
            tones.clear();
            sampleRate = rate;
            stereo = newStereo;
            buildEnvelopes();
        }
        latency = newLatency;
    }
    // The next start opens a stream in the new format.
    if (restart && player)
        player->stop(true);
}

// Values of 1 or more have no effect, because render scales the mix only when the gain is below 1.
void WavePlayerAdapter::setGain(float newGain)
{
    QMutexLocker locker(lock);
    gain = newGain;
}

// The cases are tested in the order renderVoice plays them: a release overrides everything, and a
// glide sounds at the sustain level even if the table index still lies within attack or decay.
float WavePlayerAdapter::levelOf(const Voice& voice) const
{
    if (voice.releasing)
        return voice.releaseIndex < static_cast<int32_t>(release.size())
                   ? release[static_cast<size_t>(voice.releaseIndex)]
                   : 0.0f;
    if (voice.glideLeft > 0)
        return sustain;
    if (voice.index >= 0 && voice.index < static_cast<int32_t>(attackDecay.size()))
        return attackDecay[static_cast<size_t>(voice.index)];
    return sustain;
}

// Lets a voice fade from the level it has now. A voice already releasing is left alone, so
// repeated calls do not restart its fade.
void WavePlayerAdapter::releaseVoice(Voice& voice) const
{
    if (voice.releasing)
        return;
    const double rate = static_cast<double>(sampleRate);
    const double level = levelOf(voice);
    const int32_t length = static_cast<int32_t>(release.size());
    // Inverts the release line to find the entry with the current level. With peak 1, slope -2 per
    // second, rate 1000 and level 0.6, the index is 200, where the table holds 1 - 2 x 0.2 = 0.6.
    const int32_t point = releaseSlope != 0.0 ? roundToInt32((level - peak) / releaseSlope * rate) : 0;
    voice.releasing = true;
    voice.releaseIndex = std::clamp(point, 0, length);
    voice.glideLeft = 0;
}

void WavePlayerAdapter::startOrRetrigger(const ToneEntry& tone)
{
    const double rate = static_cast<double>(sampleRate);
    auto found = voices.find(tone.id);
    if (found == voices.end()) {
        Voice voice;
        voice.relativeFrequency = tone.frequency / rate;
        voice.phase = 0.0;
        voice.index = 0;
        // Side 1 is the left channel; every other value goes to the right. Only stereo output uses
        // this.
        voice.right = tone.side != 1;
        voices.emplace(tone.id, voice);
        return;
    }
    // It rises again from the level it has now, without a jump.
    Voice& voice = found->second;
    const double level = levelOf(voice);
    voice.relativeFrequency = tone.frequency / rate;
    voice.right = tone.side != 1;
    // Finds the place on the attack ramp with the current level: at slope 10 per second, rate 1000
    // and level 0.6 that is index 60. The phase is left as it is, so the waveform continues as
    // well.
    const int32_t point = attackSlope != 0.0 ? roundToInt32(level / attackSlope * rate) : 0;
    voice.index = std::clamp(point, 0, static_cast<int32_t>(attackDecay.size()));
    voice.releasing = false;
    voice.releaseIndex = 0;
    voice.glideLeft = 0;
}

// Moves an existing voice to a new frequency, by a glide or by a fresh attack from its present
// level. An unknown id is ignored. A releasing voice takes the second way even when gliding is on,
// which makes it sound again.
void WavePlayerAdapter::setVoiceFrequency(int32_t id, float frequency, bool glide)
{
    auto found = voices.find(id);
    if (found == voices.end())
        return;
    Voice& voice = found->second;
    const double rate = static_cast<double>(sampleRate);
    const int32_t glideSamples = roundToInt32(glideTime * rate);
    if (!glide || voice.releasing || glideSamples <= 0) {
        ToneEntry tone;
        tone.id = id;
        tone.frequency = frequency;
        // Translates the channel back into a side value, so that the retrigger leaves the voice
        // where it was.
        tone.side = voice.right ? 0 : 1;
        startOrRetrigger(tone);
        return;
    }
    // During a glide the sounding frequency is glideIncrement, as relativeFrequency already holds
    // the target. Starting from it lets a glide be redirected midway without a jump in pitch.
    const double current = voice.glideLeft > 0 ? voice.glideIncrement : voice.relativeFrequency * rate;
    voice.glideStart = current;
    // The accumulator is the phase in units where one turn equals the sample rate, so adding the
    // frequency in Hz once per sample advances it correctly.
    voice.glideAccumulator = voice.phase * rate / sourceTwoPi;
    voice.glideIncrement = current;
    // The frequency changes by equal amounts in Hz: from 440 to 550 over 100 samples it rises 1.1
    // Hz per sample.
    voice.glideStep = (frequency - current) / glideSamples;
    voice.glideLeft = glideSamples;
    voice.relativeFrequency = frequency / rate;
}

// Makes the requested list the sounding one. Repeating an identical request changes no voice, and
// an empty one releases them all.
void WavePlayerAdapter::playTones(const std::vector<ToneEntry>& requested)
{
    bool start = false;
    {
        QMutexLocker locker(lock);
        std::vector<ToneEntry> next;
        next.reserve(requested.size());
        // A tone at or above half the sample rate cannot be represented and would alias, so it is
        // dropped; its id then counts as not requested.
        for (const ToneEntry& tone : requested)
            if (tone.frequency < sampleRate / 2.0f)
                next.push_back(tone);
        // Both lists must be ordered by id for the merge and the binary search below.
        std::stable_sort(next.begin(), next.end(),
                         [](const ToneEntry& a, const ToneEntry& b) { return a.id < b.id; });

        bool sameIds = next.size() == tones.size();
        for (size_t i = 0; sameIds && i < next.size(); ++i)
            sameIds = next[i].id == tones[i].id;

        if (!sameIds) {
            size_t i = 0;
            size_t j = 0;
            // Walks both sorted lists together. Going from ids 1 and 3 to 2 and 3 releases 1,
            // starts 2 and lets 3 sound on without a new attack.
            while (i < tones.size() || j < next.size()) {
                if (j == next.size() || (i < tones.size() && tones[i].id < next[j].id)) {
                    auto found = voices.find(tones[i].id);
                    if (found != voices.end())
                        releaseVoice(found->second);
                    ++i;
                } else if (i == tones.size() || next[j].id < tones[i].id) {
                    startOrRetrigger(next[j]);
                    ++j;
                } else {
                    ++i;
                    ++j;
                }
            }
        } else {
            const bool glide = toneGlideEnabled.load();
            for (size_t i = 0; i < next.size(); ++i)
                if (next[i].frequency != tones[i].frequency)
                    setVoiceFrequency(next[i].id, next[i].frequency, glide);
        }
        tones = next;

        // Catches voices that the list comparison did not cover because no tone of theirs is
        // listed. Those already fading are unaffected.
        for (auto& [id, voice] : voices) {
            auto at = std::lower_bound(tones.begin(), tones.end(), id,
                                       [](const ToneEntry& a, int32_t wanted) { return a.id < wanted; });
            if (at == tones.end() || at->id != id)
                releaseVoice(voice);
        }
        // Releasing voices count too, so the stream keeps running for their fade even when no tone
        // is requested.
        start = !voices.empty();
    }
    // The player takes the same mutex to open its stream.
    if (start && player) {
        player->setHasMoreData(true);
        player->start();
    }
}

// The gentle form only marks the voices as releasing, and later render calls play the fade and
// remove them. The immediate form drops them at their current level and stops the player.
void WavePlayerAdapter::stopTones(bool immediately)
{
    {
        QMutexLocker locker(lock);
        if (!immediately) {
            for (const ToneEntry& tone : tones) {
                auto found = voices.find(tone.id);
                if (found != voices.end())
                    releaseVoice(found->second);
            }
            // Forgotten, so that asking for the same tones again starts them.
            tones.clear();
            return;
        }
        tones.clear();
        voices.clear();
    }
    if (player)
        player->stop(true);
}

// Attacks one tone again, or adds it, without touching the others. Unlike playTones it does not
// start the player.
void WavePlayerAdapter::retriggerTone(const ToneEntry& tone)
{
    QMutexLocker locker(lock);
    startOrRetrigger(tone);
    auto at = std::lower_bound(tones.begin(), tones.end(), tone.id,
                               [](const ToneEntry& a, int32_t id) { return a.id < id; });
    if (at != tones.end() && at->id == tone.id)
        *at = tone;
    else
        tones.insert(at, tone);
}

float WavePlayerAdapter::getVoiceLevel(int32_t id) const
{
    auto found = voices.find(id);
    // -1 marks a missing voice, because 0 is a real level at the start of an attack.
    return found == voices.end() ? -1.0f : levelOf(found->second);
}

bool WavePlayerAdapter::isVoiceReleasing(int32_t id) const
{
    auto found = voices.find(id);
    return found != voices.end() && found->second.releasing;
}

bool WavePlayerAdapter::isVoiceGliding(int32_t id) const
{
    auto found = voices.find(id);
    return found != voices.end() && found->second.glideLeft > 0;
}

// Writes the voice's next n samples and returns false once its release is used up, which tells the
// caller to erase it. A single block may run through glide, envelope table and sustain in turn,
// each part taking up the phase the previous one left.
bool WavePlayerAdapter::renderVoice(Voice& voice, float* out, int32_t n)
{
    const double rate = static_cast<double>(sampleRate);
    const double step = sourceTwoPi * voice.relativeFrequency;
    if (voice.releasing) {
        const int32_t length = static_cast<int32_t>(release.size());
        // A voice whose release ends inside the block gets only the entries that remain; the rest
        // of the block is zeroed so that mixing adds silence.
        const int32_t m = std::clamp(length - voice.releaseIndex, 0, n);
        voice.phase = renderCosines(out, m, voice.phase, step, release.data() + voice.releaseIndex, 0.0f);
        voice.releaseIndex += m;
        zeroFloats(out + m, n - m);
        return voice.releaseIndex < length;
    }
    int32_t done = 0;
    if (voice.glideLeft > 0) {
        const int32_t m = std::min(n, voice.glideLeft);
        // The same cosine as the other parts, so the glide joins them
        // without a jump of phase.
        for (int32_t i = 0; i < m; ++i) {
            out[i] = sustain * static_cast<float>(std::cos(sourceTwoPi * voice.glideAccumulator / rate));
            voice.glideAccumulator += voice.glideIncrement;
            voice.glideIncrement += voice.glideStep;
        }
        voice.glideLeft -= m;
        // Handing the phase back after every block lets a release, a retrigger or a new glide
        // continue from the right point even if this glide is cut short.
        voice.phase = std::fmod(sourceTwoPi * voice.glideAccumulator / rate, sourceTwoPi);
        done = m;
    }
    const int32_t tableLength = static_cast<int32_t>(attackDecay.size());
    if (done < n && voice.index >= 0 && voice.index < tableLength) {
        const int32_t m = std::min(n - done, tableLength - voice.index);
        voice.phase = renderCosines(out + done, m, voice.phase, step, attackDecay.data() + voice.index, 0.0f);
        voice.index += m;
        done += m;
    }
    if (done < n)
        voice.phase = renderCosines(out + done, n - done, voice.phase, step, nullptr, sustain);
    return true;
}

void WavePlayerAdapter::mixMono(float* out, int32_t n)
{
    if (voices.empty()) {
        zeroFloats(out, n);
        return;
    }
    ensureWork(static_cast<size_t>(n));
    int32_t count = 0;
    for (auto it = voices.begin(); it != voices.end();) {
        // The first voice is rendered straight into the output, which spares clearing it; later
        // ones go through the work buffer and are added.
        float* target = count == 0 ? out : work.data();
        const bool alive = renderVoice(it->second, target, n);
        if (count > 0)
            for (int32_t i = 0; i < n; ++i)
                out[i] += work[static_cast<size_t>(i)];
        ++count;
        it = alive ? std::next(it) : voices.erase(it);
    }
    // Dividing by the number of voices keeps the mix within the range of a single one: three
    // voices at 0.6 could add up to 1.8 and come out at no more than 0.6. Voices that end in this
    // block are still counted.
    if (count > 1) {
        const float scale = 1.0f / static_cast<float>(count);
        for (int32_t i = 0; i < n; ++i)
            out[i] *= scale;
    }
}

// Takes no lock itself, so the caller must hold the mutex under which the voices are changed. It
// returns true even with no voices, giving silence instead of signalling an end.
bool WavePlayerAdapter::render(float* buffer, int samples)
{
    if (!buffer || samples <= 0)
        return true;
    if (!stereo) {
        mixMono(buffer, samples);
    } else {
        const int32_t frames = samples / 2;
        ensureWork(static_cast<size_t>(frames));
        zeroFloats(left.data(), frames);
        zeroFloats(right.data(), frames);
        int32_t leftCount = 0;
        int32_t rightCount = 0;
        for (auto it = voices.begin(); it != voices.end();) {
            const bool alive = renderVoice(it->second, work.data(), frames);
            float* side = it->second.right ? right.data() : left.data();
            // Each channel is averaged over its own voices, so adding a tone on one side does not
            // make the other quieter.
            ++(it->second.right ? rightCount : leftCount);
            for (int32_t i = 0; i < frames; ++i)
                side[i] += work[static_cast<size_t>(i)];
            it = alive ? std::next(it) : voices.erase(it);
        }
        const float leftScale = leftCount > 1 ? 1.0f / static_cast<float>(leftCount) : 1.0f;
        const float rightScale = rightCount > 1 ? 1.0f / static_cast<float>(rightCount) : 1.0f;
        for (int32_t i = 0; i < frames; ++i) {
            buffer[2 * i] = left[static_cast<size_t>(i)] * leftScale;
            buffer[2 * i + 1] = right[static_cast<size_t>(i)] * rightScale;
        }
        // An odd sample count leaves one value that belongs to no full frame; it is set to
        // silence.
        zeroFloats(buffer + 2 * frames, samples - 2 * frames);
    }
    if (gain < 1.0f)
        for (int i = 0; i < samples; ++i)
            buffer[i] *= gain;
    return true;
}

// --- SoundFilePlayer ---------------------------------------------------------

SoundFilePlayer::SoundFilePlayer(DeviceOptionsManager& deviceOptions, const QString& path)
{
    player = std::make_unique<PortAudioPlayer>(deviceOptions, mutex, 4, false);
    player->setSource(this);
    if (!path.isEmpty())
        open(path);
}

SoundFilePlayer::~SoundFilePlayer()
{
    // The stream must not pull from a half-destroyed source.
    player.reset();
}

// Replaces the current file. On failure, including a file that opens but reports no channels or
// rate, nothing stays open and the format is cleared, so playBlocking then returns at once.
bool SoundFilePlayer::open(const QString& path)
{
    file.close(true);
    framesRead = 0;
    if (!file.open(path, SFM_READ) || file.info.channels <= 0 || file.info.samplerate <= 0) {
        file.close(true);
        format.clear();
        return false;
    }
    format.set(file.info.channels, file.info.samplerate, 32, true);
    return true;
}

void SoundFilePlayer::playBlocking()
{
    if (!file.isOpen())
        return;
    {
        // render reads through the same file handle, so position and counter are reset together
        // under the mutex given to the player.
        QMutexLocker locker(&mutex);
        sf_seek(file.handle, 0, SEEK_SET);
        framesRead = 0;
    }
    // Set again for each run, since render reports the end of the data when the previous playback
    // reaches it.
    player->setHasMoreData(true);
    if (player->start())
        player->waitUntilFinished();
    player->stop(false);
}

bool SoundFilePlayer::render(float* buffer, int samples)
{
    if (!buffer || samples <= 0)
        return file.isOpen();
    const int channels = std::max<int>(1, format.channels);
    const int frames = samples / channels;
    sf_count_t got = 0;
    if (file.isOpen() && frames > 0)
        got = std::max<sf_count_t>(0, file.readf_float(buffer, frames));
    framesRead += got;
    // A file ending exactly on a block boundary still returns true here; the next call reads
    // nothing and returns false.
    if (got == frames && frames * channels == samples)
        return true;
    // The count is in frames, the buffer in samples: with 2 channels, 1024 samples and 200 frames
    // read, silence starts at sample 400.
    zeroFloats(buffer + got * channels, samples - got * channels);
    return false;
}

int64_t SoundFilePlayer::getRemainingMilliseconds()
{
    if (!file.isOpen() || file.info.samplerate <= 0)
        return 0;
    // Counts frames not yet handed to the player, so audio still waiting in its buffers is not
    // included. 22050 frames left at 44100 Hz give 500 ms, with fractions cut off.
    const int64_t left = std::max<int64_t>(0, static_cast<int64_t>(file.info.frames) - framesRead);
    return left * 1000 / file.info.samplerate;
}
