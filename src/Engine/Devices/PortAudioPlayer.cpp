/*
 * Plays a source's audio through a PortAudio output stream that is opened on the first start and
 * closed again on stop, on destruction or after it has ended. The owner's thread calls start, stop
 * and isActive, while renderBuffer pulls data on the callback thread; both sides meet at the
 * owner's mutex, which guards the stream handle and the listener. A source with no more data
 * completes the stream, onFinished then only sets an atomic mark, and closeEndedStream later does
 * the closing. Handles are taken out under the mutex but closed after its release, because closing
 * can wait for a callback that needs it.
 */
#include "Devices/PortAudioPlayer.h"
#include "Devices/DeviceOptionsManager.h"
#include "Devices/PortAudioSystem.h"
#include "Platform/LogFile.h"
#include <QElapsedTimer>
#include <QMutex>
#include <QMutexLocker>
#include <QThread>
#include <algorithm>
#include <cstring>

namespace {

// True on a thread that is inside one of this file's PortAudio callbacks: a
// stream must not be closed from there.
thread_local bool inPlayerCallback = false;

// Scopes must not nest: the end of an inner one would clear the mark while the outer callback
// still runs.
struct CallbackScope
{
    CallbackScope() { inPlayerCallback = true; }
    ~CallbackScope() { inPlayerCallback = false; }
};

// The format needs exactly one %s, which receives PortAudio's text for the error.
void logPaError(const char* format, PaError error)
{
    Logger::printMessage(1, format, Pa_GetErrorText(error));
}

}

unsigned long playbackSampleFormat(const PlaybackFormat& format)
{
    if (format.bitsPerSample == 24)
        return paInt24;
    if (format.bitsPerSample == 32)
        return format.isFloat ? paFloat32 : paInt32;
    // Sizes such as 8 or 64 bits land here too; isFloat counts only at 32 bits.
    return paInt16;
}

PortAudioPlayer::PortAudioPlayer(DeviceOptionsManager& deviceOptions, QMutex& lock, int kind, bool useSignalDevice)
    : deviceOptions(deviceOptions), lock(lock), kind(kind), useSignalDevice(useSignalDevice)
{
}

// Aborts rather than stops, so buffers still queued are dropped. Unlike stop, this does not check
// for a callback thread, so the player must not be destroyed on one.
PortAudioPlayer::~PortAudioPlayer()
{
    PaStream* handle = nullptr;
    {
        QMutexLocker locker(&lock);
        handle = stream;
        stream = nullptr;
    }
    if (handle)
        closeStream(handle, true);
}

// The pointer is atomic because onFinished reads it without the mutex.
void PortAudioPlayer::setSource(PlayerSource* newSource)
{
    source.store(newSource);
}

// Waits for a buffer being rendered, so once this returns the previous listener gets no further
// calls from this player.
void PortAudioPlayer::setListener(PlayerListener* newListener)
{
    QMutexLocker locker(&lock);
    listener = newListener;
}

bool PortAudioPlayer::hasStream() const
{
    QMutexLocker locker(&lock);
    return stream != nullptr;
}

// Call without the mutex held: a stop waits for the running callback, and renderBuffer needs the
// mutex to finish.
void PortAudioPlayer::closeStream(PaStream* handle, bool abort)
{
    // A stream that ended by itself needs no stop.
    const PortAudioSystem::StreamEnd end = ended.load() ? PortAudioSystem::StreamEnd::Close
                                           : abort      ? PortAudioSystem::StreamEnd::Abort
                                                        : PortAudioSystem::StreamEnd::Stop;
    PortAudioSystem::closeStream(handle, end, "play");
    // No callback of the closed stream can come any more: whatever "ended"
    // says from now on is about the next stream.
    ended.store(false);
}

void PortAudioPlayer::closeEndedStream()
{
    if (inPlayerCallback || !ended.load())
        return;
    PaStream* handle = nullptr;
    {
        QMutexLocker locker(&lock);
        handle = stream;
        stream = nullptr;
    }
    // Without a handle the mark is stale; left set, it would make a later stream look as if it had
    // already ended.
    if (handle)
        closeStream(handle, false);
    else
        ended.store(false);
}

bool PortAudioPlayer::start()
{
    closeEndedStream();
    {
        QMutexLocker locker(&lock);
        // A stream that is already running is left alone, finish code included.
        if (stream && Pa_IsStreamActive(stream) == 1)
            return true;
    }
    if (deviceOptions.outputDevices.empty()) {
        Logger::showErrorById(58);
        return false;
    }
    // A code 2 left by markStopping would otherwise keep the source from hearing of the next end.
    flags.store(0);
    PaStream* toStart = nullptr;
    {
        QMutexLocker locker(&lock);
        // A stream that is open but not active, for instance after a failed start, is reused with
        // the format it was opened with.
        if (!stream) {
            int hostApiType = 0;
            const int device = deviceOptions.getOutputPaDevice(useSignalDevice ? 1 : 0, hostApiType);
            if (device == -1) {
                Logger::logErrorNarrow("PaError: No default output device.");
                return false;
            }
            PlayerSource* current = source.load();
            PlaybackFormat* format = current ? current->getFormat() : nullptr;
            if (!format)
                return false;
            PaStreamParameters output;
            std::memset(&output, 0, sizeof output);
            output.device = device;
            output.channelCount = format->channels;
            output.sampleFormat = playbackSampleFormat(*format);
            // PortAudio wants seconds: a latency of 50 ms becomes 0.05.
            output.suggestedLatency = current->getLatency() / 1000.0;
            output.hostApiSpecificStreamInfo = nullptr;
            PaStream* opened = nullptr;
            const PaError error =
                PortAudioSystem::openStream(&opened, nullptr, &output, format->sampleRate,
                                            static_cast<unsigned long>(std::max(0, current->getFramesPerBuffer())),
                                            paClipOff, &PortAudioPlayer::streamCallback, this);
            if (error != paNoError) {
                logPaError("Pa_OpenStream returned %s", error);
                return false;
            }
            stream = opened;
            channels = format->channels;
            ended.store(false);
            // Has to be in place before the start; without it the end of the stream would never be
            // marked.
            PortAudioSystem::setFinishedCallback(stream, &PortAudioPlayer::finishedCallback);
        }
        toStart = stream;
    }
    // Started after the mutex is released, since the first callback may come before this call
    // returns and needs the mutex.
    const PaError error = PortAudioSystem::startStream(toStart);
    if (error != paNoError) {
        logPaError("Pa_StartStream returned %s", error);
        return false;
    }
    return true;
}

void PortAudioPlayer::stop(bool abort)
{
    PaStream* handle = nullptr;
    {
        QMutexLocker locker(&lock);
        handle = stream;
        stream = nullptr;
    }
    if (!handle)
        return;
    // Reached when the source reacts to onStreamFinished by stopping the player.
    if (inPlayerCallback) {
        // Cannot close a stream from its own thread; keep it for the owner.
        QMutexLocker locker(&lock);
        stream = handle;
        return;
    }
    closeStream(handle, abort);
}

bool PortAudioPlayer::isActive(bool takeLock)
{
    // The caller must not hold the mutex here, because closing an ended stream takes it.
    if (takeLock) {
        closeEndedStream();
        QMutexLocker locker(&lock);
        return stream && Pa_IsStreamActive(stream) == 1;
    }
    // The caller holds the lock: an ended stream cannot be closed now (that
    // takes the lock and waits for the callback). It is no longer active,
    // and the next start or stop closes it.
    return stream && Pa_IsStreamActive(stream) == 1;
}

void PortAudioPlayer::waitUntilFinished()
{
    int64_t remaining = -1;
    {
        QMutexLocker locker(&lock);
        // With 3000 ms remaining, the wait is given up once 5000 ms have passed, the first 250
        // included. At -1 only the stall check limits it.
        if (PlayerSource* current = source.load())
            remaining = current->getRemainingMilliseconds();
    }
    QElapsedTimer clock;
    clock.start();
    QThread::msleep(250);
    int64_t lastRendered = renderedBuffers.load();
    QElapsedTimer sinceProgress;
    sinceProgress.start();
    while (isActive(true)) {
        if (remaining >= 0 && clock.elapsed() > remaining + 2000) {
            Logger::logWarningNarrow("PortAudioPlayer: the stream did not end in time; no longer waiting");
            return;
        }
        const int64_t rendered = renderedBuffers.load();
        // A changed count is enough to show progress; a stream that is active but whose callbacks
        // have ceased is given up after 2 s.
        if (rendered != lastRendered) {
            lastRendered = rendered;
            sinceProgress.restart();
        } else if (sinceProgress.elapsed() > 2000) {
            Logger::logWarningNarrow("PortAudioPlayer: the stream renders nothing; no longer waiting");
            return;
        }
        QThread::msleep(100);
    }
}

int PortAudioPlayer::renderBuffer(float* output, unsigned long frames)
{
    QMutexLocker locker(&lock);
    // PortAudio counts frames, the source counts samples: 256 frames of 2 channels make 512.
    const int samples = static_cast<int>(frames) * channels;
    const int frameCount = static_cast<int>(frames);
    bool more = false;
    if (PlayerSource* current = source.load())
        more = current->pull(output, samples, frameCount);
    else
        std::fill(output, output + samples, 0.0f);
    // Stored before the listener runs, so hasMoreData already answers for this buffer. The return
    // value uses the local copy, so a listener calling setHasMoreData does not alter it.
    moreData.store(more);
    if (listener)
        listener->onBufferRendered(this, output, samples, frameCount);
    renderedBuffers.fetch_add(1);
    // paComplete lets the buffers already handed over play out, this one included, before the
    // stream ends.
    return more ? paContinue : paComplete;
}

int PortAudioPlayer::streamCallback(const void*, void* output, unsigned long frames, const PaStreamCallbackTimeInfo*,
                                    PaStreamCallbackFlags, void* userData)
{
    CallbackScope scope;
    return static_cast<PortAudioPlayer*>(userData)->renderBuffer(static_cast<float*>(output), frames);
}

void PortAudioPlayer::finishedCallback(void* userData)
{
    CallbackScope scope;
    static_cast<PortAudioPlayer*>(userData)->onFinished();
}

// Takes no mutex, so the source may call methods that do, such as hasStream, from its handler.
void PortAudioPlayer::onFinished()
{
    // Only marks the end: the owner's thread closes the stream.
    ended.store(true);
    const int code = flags.load();
    PlayerSource* current = source.load();
    if (current && code != 2)
        current->onStreamFinished(code);
}
