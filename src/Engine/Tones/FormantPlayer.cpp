/*
 * Synthesizes a vowel block by block: a sawtooth runs through a chain of resonators, is limited by
 * its peak and reaches the player through a fade controller. play prepares everything under the
 * lock and starts the player, or lets a running stream pick up the new set-up. stop swaps in a
 * tail rendered in advance, and the end of a stream posts a possible restart to the owner's
 * thread. The sample rate must be set before the formants, because both the coefficients and the
 * fade length are computed from it.
 */
#include "Tones/FormantPlayer.h"
#include "Devices/PortAudioPlayer.h"
#include "Util/Rounding.h"
#include <QMutexLocker>
#include <QObject>
#include <QPointer>
#include <algorithm>
#include <cmath>

namespace {
constexpr double pi = 3.14159265358979323846;
}

// ----------------------------------------------------------------- Resonator

void Resonator::process(double* x, int n)
{
    // An empty block must leave the previous coefficients alone, so that the glide is still due in
    // the next block; it would also divide by zero below.
    if (!active || n <= 0)
        return;
    const double g = 1.0 / n;
    const double da0 = (a0 - previousA0) * g;
    const double db1 = (b1 - previousB1) * g;
    const double db2 = (b2 - previousB2) * g;
    double ym1 = y1;
    double ym2 = y2;
    for (int i = 0; i < n; ++i) {
        // Sample i has covered i / n of the glide: in a block of 4 the shares are 0, 0.25, 0.5 and
        // 0.75, and the target itself is reached at the first sample of the next block. A new
        // resonator glides up from all zeros.
        const double ca0 = previousA0 + da0 * i;
        const double cb1 = previousB1 + db1 * i;
        const double cb2 = previousB2 + db2 * i;
        const double y = ca0 * x[i] + cb1 * ym1 + cb2 * ym2;
        ym2 = ym1;
        ym1 = y;
        x[i] = y;
    }
    y1 = x[n - 1];
    if (n > 1)
        y2 = x[n - 2];
    previousA0 = a0;
    previousB1 = b1;
    previousB2 = b2;
}

// ------------------------------------------------------------- ResonatorBank

void ResonatorBank::setFormants(const std::vector<ResonanceFilter>& formants)
{
    // Resonators are matched to enabled formants by order, not by list index. Disabling the first
    // of three therefore drops the last resonator and lets the first glide to the second formant's
    // targets.
    size_t enabled = 0;
    for (const ResonanceFilter& f : formants)
        enabled += f.enabled ? 1 : 0;
    resonators.resize(enabled);
    size_t i = 0;
    for (const ResonanceFilter& f : formants) {
        if (!f.enabled)
            continue;
        Resonator& r = resonators[i++];
        r.active = true;
        const double rate = sampleRate;
        // Written so that NaN fails it too.
        if (!(sampleRate > 0 && f.frequency > 0.0 && f.frequency < rate / 2.0)) {
            r.relativeFrequency = 0.0;
            r.relativeBandwidth = 0.0;
            r.a0 = 1.0;
            r.b1 = 0.0;
            r.b2 = 0.0;
            continue;
        }
        const double w = f.bandwidth > 0.0 && std::isfinite(f.bandwidth) ? f.bandwidth : defaultResonanceBandwidth;
        r.relativeFrequency = f.frequency / rate;
        r.relativeBandwidth = w / rate;
        // d is the pole radius; a positive bandwidth keeps it below 1, so the resonance decays. A
        // bandwidth of 50 Hz at 44100 Hz gives d of about 0.9964. Taking a0 as 1 - b1 - b2 is what
        // makes the gain 1 at 0 Hz.
        const double d = std::exp(-pi * w / rate);
        r.b2 = -d * d;
        r.b1 = 2.0 * d * std::cos(2.0 * pi * f.frequency / rate);
        r.a0 = 1.0 - r.b1 - r.b2;
    }
}

void ResonatorBank::process(double* samples, int count)
{
    for (Resonator& r : resonators)
        r.process(samples, count);
}

void ResonatorBank::clear()
{
    // Swapping with an empty vector releases the memory, which clear() on the vector would not.
    // The sample rate stays, so setFormants can follow directly.
    std::vector<double>().swap(work);
    std::vector<Resonator>().swap(resonators);
}

double* ResonatorBank::workBuffer(int count)
{
    if (count > 0 && work.size() < static_cast<size_t>(count)) {
        // Grows by half again, so that slowly growing blocks do not
        // reallocate on the audio thread each time.
        work.resize(std::max<size_t>(static_cast<size_t>(count), work.size() + work.size() / 2));
    }
    // The pointer holds only until the buffer grows again or is cleared.
    return work.data();
}

// ------------------------------------------------------------- FormantPlayer

FormantPlayer::FormantPlayer(DeviceOptionsManager& deviceOptions)
    : FormantPlayer([&deviceOptions](QMutex& playerLock) -> std::unique_ptr<PlayerBase> {
          return std::make_unique<PortAudioPlayer>(deviceOptions, playerLock, 5, false);
      })
{
}

// The post target is created here and so belongs to the constructing thread, whose event loop then
// runs the queued restarts.
FormantPlayer::FormantPlayer(const PlayerFactory& makePlayer) : fadeBuffer(this), postTarget(std::make_unique<QObject>())
{
    excitation.setSawtooth(true);
    player = makePlayer(lock);
    fadeController.setSource(this);
    fadeController.setListener(this);
}

FormantPlayer::~FormantPlayer()
{
    // The stream must stop before the sources it pulls from go. Only then
    // the post target goes (taking any restart still queued with it): the
    // stream's end may post to it up to the stop.
    {
        QMutexLocker locker(&lock);
        restartOnEnd = false;
    }
    // Stopped outside the lock: the callback renders under it, so waiting for the callback while
    // holding it could hang.
    if (player) {
        player->markStopping();
        player->stop(true);
    }
    postTarget.reset();
    player.reset();
}

void FormantPlayer::setSampleRate(int32_t rate, int32_t latency)
{
    QMutexLocker locker(&lock);
    excitation.setFormat(rate, latency);
    bank.setSampleRate(rate);
}

void FormantPlayer::setExcitation(double frequency, double phaseRatio, double amplitude)
{
    QMutexLocker locker(&lock);
    excitation.init(frequency, phaseRatio);
    excitation.setAmplitude(amplitude);
}

void FormantPlayer::setFormants(const std::vector<ResonanceFilter>& formants)
{
    QMutexLocker locker(&lock);
    bank.setFormants(formants);
}

void FormantPlayer::setMuted(bool on)
{
    QMutexLocker locker(&lock);
    muted = on;
}

void FormantPlayer::setUp(int32_t latency, double fadeMs, float gain, const std::vector<ResonanceFilter>& formants)
{
    // Dropping the resonators removes any ringing of the previous vowel, and resetting the peak
    // keeps its loudness from scaling down the new one.
    bank.clear();
    peak = 0.0f;
    bank.setFormants(formants);
    fadeController.setSource(this);
    PlaybackFormat* format = excitation.getFormat();
    fadeController.configureFormat(*format, latency, 512);
    // A fade of 20 ms at 44100 Hz is 882 frames; a negative time becomes no fade.
    const long fadeFrames = roundHalfUp(fadeMs / 1000.0 * format->sampleRate);
    fadeController.setFadeLength(static_cast<int32_t>(std::clamp<long>(fadeFrames, 0, INT32_MAX)), false);
    fadeController.setGain(gain);
    fadeController.setRange(FrameRange(0, 0));
    fadeController.setLength(2147483647);
    fadeController.setLoop(false);
    // After stop the player may still have the tail buffer as its source, so the controller is put
    // back.
    player->setSource(&fadeController);
    fadeController.start(true);
}

void FormantPlayer::play(int32_t latency, double fadeMs, float gain, const std::vector<ResonanceFilter>& formants)
{
    {
        QMutexLocker locker(&lock);
        muted = false;
        if (player->isActive(false)) {
            // The stream runs on (it may be playing a fade-out tail); if it
            // ends before it takes up the new set-up it is started again.
            restartOnEnd = true;
            setUp(latency, fadeMs, gain, formants);
            return;
        }
        restartOnEnd = false;
        setUp(latency, fadeMs, gain, formants);
    }
    // Started only after the lock is released, because rendering needs the same lock.
    player->start();
}

void FormantPlayer::stop()
{
    QMutexLocker locker(&lock);
    restartOnEnd = false;
    // The fade is requested first and its frames are pulled at once, still under the lock. The
    // player then reads a finite buffer instead of the endless synthesis, which is what lets the
    // stream end. The product is formed in 64 bits so that an oversized tail is skipped instead of
    // overflowing.
    const int32_t frames = fadeController.stopWithFadeOut();
    const int32_t channels = std::max<int32_t>(1, fadeController.getChannels());
    const int64_t samples = static_cast<int64_t>(frames) * channels;
    if (samples > 0 && samples <= INT32_MAX) {
        float* tail = fadeBuffer.prepare(static_cast<int32_t>(samples));
        fadeController.pull(tail, static_cast<int32_t>(samples), frames);
        player->setSource(&fadeBuffer);
    }
}

void FormantPlayer::readFloatFrames(float* out, int32_t, int32_t count, bool, bool)
{
    // The synthesis has no stored frames to show.
    if (out && count > 0)
        std::fill(out, out + count, 0.0f);
}

// Takes no lock itself, since the caller must already hold it; locking a QMutex twice from one
// thread would hang.
bool FormantPlayer::renderPlayback(void* out, int32_t sampleCount, int32_t& position)
{
    float* buffer = static_cast<float*>(out);
    if (!buffer || sampleCount <= 0)
        return true;
    // Held for half a day the count would pass the 32-bit range.
    position = static_cast<int32_t>(std::min<int64_t>(static_cast<int64_t>(position) + sampleCount, INT32_MAX));
    // The position has advanced, but the excitation and the resonators stand still while muted and
    // continue from the same state afterwards.
    if (muted) {
        std::fill(buffer, buffer + sampleCount, 0.0f);
        return true;
    }
    excitation.render(buffer, sampleCount);
    double* work = bank.workBuffer(sampleCount);
    std::copy(buffer, buffer + sampleCount, work);
    bank.process(work, sampleCount);
    float low = 0.0f;
    float high = 0.0f;
    for (int32_t i = 0; i < sampleCount; ++i) {
        const float v = static_cast<float>(work[i]);
        buffer[i] = v;
        low = std::min(low, v);
        high = std::max(high, v);
    }
    const float m = std::max(-low, high);
    // The peak only rises until the next setUp, so later, quieter blocks keep the same scale and
    // the level does not pump. A peak of 1.96 scales by 0.5.
    if (m > peak)
        peak = m;
    if (peak > maxAmplitude) {
        const float scale = maxAmplitude / peak;
        for (int32_t i = 0; i < sampleCount; ++i)
            buffer[i] *= scale;
    }
    return true;
}

void FormantPlayer::convertPlaybackBlock(void* out, int32_t frames, int32_t offset,
                                         const WavePlaybackFadeBuffer& fadeBuffer)
{
    // Mono: the frames of the ramp-shaped buffer from offset, silence past
    // its end.
    float* target = static_cast<float*>(out);
    if (!target || frames <= 0)
        return;
    // With 1000 stored frames, offset 900 and 256 frames wanted, 100 are copied and 156 are
    // silent. An offset past the end makes the difference negative, which the clamp turns into 0.
    const int64_t first = std::max<int64_t>(0, offset);
    const int64_t size = static_cast<int64_t>(fadeBuffer.mono.size());
    const int64_t available = std::clamp<int64_t>(size - first, 0, frames);
    if (available > 0)
        std::copy(fadeBuffer.mono.begin() + first, fadeBuffer.mono.begin() + first + available, target);
    std::fill(target + available, target + frames, 0.0f);
}

void FormantPlayer::playerThreadEnded(int32_t)
{
    // PortAudio's finished callback may be the caller: opening a stream
    // there is not allowed, so the restart goes to the owner's thread.
    QObject* target = postTarget.get();
    if (!target)
        return;
    // Posted whether or not a restart is wanted; the flag is read only when the call runs, so a
    // stop in between still cancels it.
    QMetaObject::invokeMethod(target, [this] { restartIfWanted(); }, Qt::QueuedConnection);
}

void FormantPlayer::restartIfWanted()
{
    {
        QMutexLocker locker(&lock);
        if (!restartOnEnd)
            return;
        // Cleared before starting, so that several queued ends cause one restart. The set-up is
        // not repeated, as play has already done it.
        restartOnEnd = false;
        // The ended stream may still have the tail as its source.
        player->setSource(&fadeController);
    }
    player->start();
}
