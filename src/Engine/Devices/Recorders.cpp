/*
 * Captures audio and hands it to a RecorderClient, either from an input device through a PortAudio
 * stream or by tapping the buffers that a tone generator player renders. Both recorders are used
 * in the same order: a client that knows its format is set, start reads that format and works out
 * the sizes, and buffers flow to onAudioInput until stop. The mutex of each recorder guards these
 * control calls. The PortAudio callback takes no lock and reads the client from an atomic, while
 * the tone generator path holds the mutex for the whole delivery.
 */
#include "Devices/Recorders.h"
#include "Devices/DeviceOptionsManager.h"
#include "Devices/AudioDevices.h"
#include "Devices/JackClientWatch.h"
#include "Devices/PortAudioSystem.h"
#include "Platform/LogFile.h"
#include "Util/Rounding.h"
#include <QMutexLocker>
#include <cstring>

namespace {

void logRecorderPaError(const char* format, PaError error)
{
    Logger::printMessage(1, format, Pa_GetErrorText(error));
}

void logStartMessage(const QString& deviceName, const SampleFormatInfo& format, int32_t channels, double latency)
{
    Logger::printMessage(3, "starting recording on '%s' with %i Hz, sampleformat %lu, %i channels, latency %.3f",
                         deviceName, format.sampleRate, static_cast<uint32_t>(inputSampleFormat(format)), channels,
                         latency);
}

}

int32_t recordedBytesPerFrame(const SampleFormatInfo& format)
{
    // Types 1 and 3 are captured as 32-bit floats and type 2 as 32-bit integers, so all three take
    // 4 bytes, although formatBytesPerSecond counts type 1 with 3. Type 1 with channel format 2
    // gives 4 x 2 = 8 bytes per frame. This must agree with inputSampleFormat, or the stream
    // callback would report a wrong byte count.
    const int32_t bytes = (format.bitDepthType >= 1 && format.bitDepthType <= 3) ? 4 : 2;
    return bytes * (format.channelFormat != 0 ? 2 : 1);
}

int32_t recordedChannelCount(const SampleFormatInfo& format)
{
    return format.channelFormat != 0 ? 2 : 1;
}

unsigned long inputSampleFormat(const SampleFormatInfo& format)
{
    if (format.bitDepthType == 1 || format.bitDepthType == 3)
        return paFloat32;
    if (format.bitDepthType == 2)
        return paInt32;
    return paInt16;
}

int64_t formatBytesPerSecond(const SampleFormatInfo& format)
{
    // The channel count used here is numChannels, not the number the device is opened with. Type
    // 1, 2 channels and 48000 Hz give 3 x 2 x 48000 = 288000. A type outside 0 to 3 counts as 0,
    // which keeps the index inside the table.
    static const int32_t bytesPerSample[4] = {2, 3, 4, 4};
    const int32_t type = (format.bitDepthType >= 0 && format.bitDepthType <= 3) ? format.bitDepthType : 0;
    return static_cast<int64_t>(bytesPerSample[type]) * format.numChannels * format.sampleRate;
}

int32_t mirroredChannelFormat(int32_t format)
{
    switch (format) {
    case 2: return 3;
    case 3: return 2;
    case 4: return 5;
    case 5: return 4;
    default: return format;
    }
}

// ---------------------------------------------------------------------------

PortAudioRecorder::PortAudioRecorder(DeviceOptionsManager& deviceOptions) : deviceOptions(deviceOptions) {}

PortAudioRecorder::~PortAudioRecorder()
{
    // The open stream holds this object as its callback's user data, so it is closed before the
    // members go.
    stop(false);
}

bool PortAudioRecorder::isOpen() const
{
    QMutexLocker locker(&mutex);
    return stream != nullptr;
}

int PortAudioRecorder::testOpen(int32_t rate, int32_t channelFormat, int32_t bitDepthType)
{
    SampleFormatInfo format;
    // Channel formats 2 and 3 pass one channel to the format record, yet the probe below opens
    // two, because recordedChannelCount looks only at whether the channel format is non-zero.
    const int32_t channels = (channelFormat == 1 || channelFormat == 4 || channelFormat == 5) ? 2 : 1;
    format.set(rate, bitDepthType, channels, channelFormat);
    const int device = deviceOptions.getInputPaDevice();
    if (device == -1)
        return -1;
    PaStreamParameters input;
    std::memset(&input, 0, sizeof input);
    input.device = device;
    input.channelCount = recordedChannelCount(format);
    input.sampleFormat = inputSampleFormat(format);
    input.suggestedLatency = deviceOptions.inputLatencyWin / 1000.0;
    input.hostApiSpecificStreamInfo = nullptr;
    PaStream* probe = nullptr;
    // With no callback PortAudio opens a blocking stream, so no audio reaches a client during the
    // probe, and the stream is closed again without being started.
    const PaError error = PortAudioSystem::openStream(&probe, &input, nullptr, rate, paFramesPerBufferUnspecified,
                                                      paClipOff, nullptr, nullptr);
    if (error == paNoError)
        PortAudioSystem::closeStream(probe, PortAudioSystem::StreamEnd::Close, "rec probe");
    return error;
}

double PortAudioRecorder::defaultSampleRate()
{
    const int device = deviceOptions.getInputPaDevice();
    if (device < 0 || Pa_GetDeviceCount() <= device)
        return 0.0;
    const PaDeviceInfo* info = Pa_GetDeviceInfo(device);
    return info ? info->defaultSampleRate : 0.0;
}

QString PortAudioRecorder::paDeviceName()
{
    const int device = deviceOptions.getInputPaDevice();
    const PaDeviceInfo* info = (device >= 0 && device < Pa_GetDeviceCount()) ? Pa_GetDeviceInfo(device) : nullptr;
    if (!info || !info->name)
        return QStringLiteral("invalid device");
    return QString::fromUtf8(info->name);
}

bool PortAudioRecorder::isFormatSupported(int32_t rate, int32_t channelFormat, int32_t bitDepthType)
{
    return testOpen(rate, channelFormat, bitDepthType) == paNoError;
}

bool PortAudioRecorder::probeFormat(int32_t& rate, int32_t& channelFormat, int32_t& bitDepthType)
{
    // Each mend is tried once: a device that takes neither mono nor stereo,
    // or no rate at all, must not keep us probing.
    bool channelsSwapped = false;
    bool rateChanged = false;
    for (;;) {
        // At most three opens are made: the first try and one after each mend. Stereo at 44100 Hz
        // on a mono device that runs at 48000 Hz first fails on the channels, then on the rate,
        // and passes as mono at 48000 Hz. The caller's values are changed in place, so they may
        // differ from the request even when the result is false.
        const int result = testOpen(rate, channelFormat, bitDepthType);
        switch (result) {
        case paNoError:
            return true;
        case paInvalidChannelCount:
            if (channelsSwapped)
                return false;
            channelsSwapped = true;
            channelFormat = channelFormat == 0 ? 1 : 0;
            break;
        case paInvalidSampleRate:
        case paInvalidDevice: {
            const double deviceRate = defaultSampleRate();
            const int32_t newRate = static_cast<int32_t>(roundHalfUp(deviceRate));
            if (rateChanged || deviceRate <= 0.0 || newRate == rate)
                return false;
            rateChanged = true;
            rate = newRate;
            break;
        }
        case paSampleFormatNotSupported:
            Logger::printMessage(1, "Bitdepth %i not supported by audio device %s, try a different bit depth",
                                 bitDepthType, paDeviceName());
            return false;
        default:
            return false;
        }
    }
}

bool PortAudioRecorder::start()
{
    if (!deviceOptions.hasSystemInputDevice()) {
        // Shown once until allowNoDeviceMessage clears the flag, so repeated starts without a
        // device do not pile up messages.
        if (!quiet && !noDeviceMessageShown) {
            noDeviceMessageShown = true;
            Logger::showErrorById(59);
        }
        return false;
    }
    PaStream* toStart = nullptr;
    {
        QMutexLocker locker(&mutex);
        // A stream that is already open is kept, with the format it was opened in; only after a
        // stop does the next start read the client's format again.
        if (!stream) {
            const int device = deviceOptions.getInputPaDevice();
            if (device == -1) {
                Logger::logErrorNarrow("PaError: No default input device.");
                return false;
            }
            RecorderClient* current = client.load();
            SampleFormatInfo* format = current ? current->getInputFormat() : nullptr;
            if (!format)
                return false;
            PaStreamParameters input;
            std::memset(&input, 0, sizeof input);
            input.device = device;
            input.channelCount = recordedChannelCount(*format);
            input.sampleFormat = inputSampleFormat(*format);
            input.suggestedLatency = deviceOptions.inputLatencyWin / 1000.0;
            input.hostApiSpecificStreamInfo = nullptr;
            // Set before the stream exists, because the callback reads it without the lock.
            bytesPerFrame = recordedBytesPerFrame(*format);
            if (!quiet)
                logStartMessage(deviceOptions.getInputDeviceName(), *format, input.channelCount,
                                input.suggestedLatency);
            PaStream* opened = nullptr;
            JackClientWatch::InputPortCapture capture;
            const PaError error = PortAudioSystem::openStream(&opened, &input, nullptr, format->sampleRate,
                                                              paFramesPerBufferUnspecified, paClipOff,
                                                              &PortAudioRecorder::streamCallback, this);
            if (error != paNoError) {
                logRecorderPaError("Pa_OpenStream returned %s", error);
                return false;
            }
            stream = opened;
            streamPorts = capture.take();
            streamDevice = device;
            // lastConnectionsDevice is -1 until a stop has saved connections, and device is not -1
            // here, so the first start restores nothing.
            if (!streamPorts.empty() && device == lastConnectionsDevice)
                JackClientWatch::connectAgain(streamPorts, lastConnections);
        }
        toStart = stream;
    }
    if (Pa_IsStreamActive(toStart) == 1)
        return true;
    const PaError error = PortAudioSystem::startStream(toStart);
    // The stream stays open after a failed start, and the next start tries it again without
    // opening a new one.
    if (error != paNoError) {
        logRecorderPaError("Pa_StartStream returned %s", error);
        return false;
    }
    return true;
}

void PortAudioRecorder::stop(bool)
{
    QMutexLocker locker(&mutex);
    if (!stream)
        return;
    // The connections have to be read while the ports still exist, so this comes before the close.
    if (!streamPorts.empty()) {
        lastConnections = JackClientWatch::connectionsOf(streamPorts);
        lastConnectionsDevice = streamDevice;
        streamPorts = JackClientWatch::StreamPorts();
    }
    // Closing under the mutex cannot block on streamCallback, which takes no lock of this
    // recorder.
    PortAudioSystem::closeStream(stream, PortAudioSystem::StreamEnd::Close, "rec");
    stream = nullptr;
}

void PortAudioRecorder::allowNoDeviceMessage()
{
    QMutexLocker locker(&mutex);
    noDeviceMessageShown = false;
}

void PortAudioRecorder::setClient(RecorderClient* newClient)
{
    QMutexLocker locker(&mutex);
    client.store(newClient);
}

int PortAudioRecorder::streamCallback(const void* input, void*, unsigned long frames, const PaStreamCallbackTimeInfo*,
                                      PaStreamCallbackFlags, void* userData)
{
    auto* self = static_cast<PortAudioRecorder*>(userData);
    // A state change stops the recorder before it hands it to the next
    // state, so the client does not change under a running stream.
    RecorderClient* current = self->client.load();
    // A missing client or input buffer skips the data but keeps the stream running. With 8 bytes
    // per frame, 512 frames are reported as 4096 bytes.
    if (current && input)
        current->onAudioInput(input, static_cast<int32_t>(frames) * self->bytesPerFrame);
    return paContinue;
}

// ---------------------------------------------------------------------------

ToneGeneratorRecorder::ToneGeneratorRecorder(DeviceOptionsManager& deviceOptions, Options::QuillonOptions&)
    : deviceOptions(deviceOptions)
{
}

ToneGeneratorRecorder::~ToneGeneratorRecorder() = default;

bool ToneGeneratorRecorder::isFormatSupported(int32_t rate, int32_t, int32_t)
{
    return rate == deviceOptions.waveGeneratorSamplingRate2;
}

bool ToneGeneratorRecorder::probeFormat(int32_t& rate, int32_t&, int32_t&)
{
    rate = deviceOptions.waveGeneratorSamplingRate2;
    return true;
}

bool ToneGeneratorRecorder::start()
{
    QMutexLocker locker(&mutex);
    SampleFormatInfo* format = client ? client->getInputFormat() : nullptr;
    if (!format)
        return false;
    channels = recordedChannelCount(*format);
    bytesPerFrame = recordedBytesPerFrame(*format);
    if (!quiet)
        logStartMessage(deviceOptions.getInputDeviceName(), *format, channels, deviceOptions.inputLatencyWin / 1000.0);
    // Room for large callback buffers, so that the audio thread seldom
    // has to allocate.
    if (work.size() < 16384)
        work.resize(16384);
    running = true;
    return true;
}

void ToneGeneratorRecorder::stop(bool)
{
    // QMutex is not recursive by default, so a client must not call stop or another locking method
    // of this recorder from onAudioInput: it would wait for itself.
    QMutexLocker locker(&mutex);
    running = false;
}

void ToneGeneratorRecorder::setClient(RecorderClient* newClient)
{
    QMutexLocker locker(&mutex);
    client = newClient;
}

void ToneGeneratorRecorder::setQuiet(bool on)
{
    QMutexLocker locker(&mutex);
    quiet = on;
}

bool ToneGeneratorRecorder::isRunning() const
{
    QMutexLocker locker(&mutex);
    return running;
}

void ToneGeneratorRecorder::setObservedPlayer(PlayerBase* player)
{
    QMutexLocker locker(&mutex);
    observedPlayer = player;
}

void ToneGeneratorRecorder::onBufferRendered(PlayerBase* player, float* buffer, int samples, int frames)
{
    // Held while the client is called: once stop returns, no buffer can
    // still be on its way.
    QMutexLocker locker(&mutex);
    if (!client || !running || player != observedPlayer || frames <= 0 || samples <= 0 || !buffer)
        return;
    // The sample count covers all channels together, so 1024 samples in 512 frames are two
    // interleaved channels, and equal counts mean mono.
    const bool stereoBuffer = samples != frames;
    if (channels == 1 && stereoBuffer) {
        const int bufferChannels = samples / frames;
        if (work.size() < static_cast<size_t>(frames))
            work.resize(static_cast<size_t>(frames));
        // The first two channels are averaged: 0.8 and 0.4 give 0.6, and two full-scale samples
        // stay at full scale. The result goes to work so that the player's own buffer stays as it
        // was.
        for (int f = 0; f < frames; ++f)
            work[f] = (buffer[f * bufferChannels] + buffer[f * bufferChannels + 1]) * 0.5f;
        client->onAudioInput(work.data(), frames * static_cast<int32_t>(sizeof(float)));
    } else if (channels == 2 && !stereoBuffer) {
        if (work.size() < static_cast<size_t>(frames) * 2)
            work.resize(static_cast<size_t>(frames) * 2);
        for (int f = 0; f < frames; ++f) {
            work[2 * f] = buffer[f];
            work[2 * f + 1] = buffer[f];
        }
        client->onAudioInput(work.data(), frames * 2 * static_cast<int32_t>(sizeof(float)));
    } else {
        client->onAudioInput(buffer, samples * static_cast<int32_t>(sizeof(float)));
    }
}

void installRecorderMakers()
{
    // The order of the two makers decides which recorder the factory builds for which source. Both
    // have the same signature, so the compiler would accept them swapped.
    RecorderFactory::setMakers(
        [](DeviceOptionsManager& devices, Options::QuillonOptions&) -> std::unique_ptr<RecorderBase> {
            return std::make_unique<PortAudioRecorder>(devices);
        },
        [](DeviceOptionsManager& devices, Options::QuillonOptions& options) -> std::unique_ptr<RecorderBase> {
            return std::make_unique<ToneGeneratorRecorder>(devices, options);
        });
}
