#include "Devices/PortAudioSystem.h"
#include "Devices/JackClientWatch.h"
#include "Platform/LogFile.h"
#include <QMutex>
#include <QMutexLocker>
#include <alsa/asoundlib.h>
#include <jack/jack.h>
#include <portaudio.h>
#include <cstdarg>
#include <cstdio>

namespace
{
constexpr int paDebugLevel = 5;

// ALSA reports configuration and device trouble through this hook (by
// default straight to stderr). Each message becomes one debug line.
extern "C" void alsaErrorHandler(const char* file, int line, const char* function, int err, const char* fmt, ...)
{
    if (!Logger::detail::passesLevel(paDebugLevel))
        return;
    char message[1024];
    va_list args;
    va_start(args, fmt);
    // ALSA's own printf format, formatted the way ALSA means it.
    std::vsnprintf(message, sizeof message, fmt, args);
    va_end(args);
    QString text = QStringLiteral("ALSA ") + QString::fromUtf8(file ? file : "") + QLatin1Char(':') +
                   QString::number(line) + QStringLiteral(" (") + QString::fromUtf8(function ? function : "") +
                   QStringLiteral(") ") + QString::fromUtf8(message);
    if (err != 0)
        text += QStringLiteral(": ") + QString::fromUtf8(snd_strerror(err));
    LogFile::instance()->write(paDebugLevel, text);
}

// Keeps PortAudio initialised until the process ends. PortAudio is not
// terminated from a static destructor: what its end relies on (the watch of
// JACK clients, the log) may be gone by then, and at exit the system closes
// the ALSA devices and the JACK connection anyway. Call
// PortAudioSystem::terminate() at the end of main instead.
struct Guard
{
    QMutex mutex;
    bool exists = false;       // a guard has been made
    bool initialised = false;  // and Pa_Initialize succeeded
    std::function<PortAudioSystem::DeviceList()> override;
};

Guard& guard()
{
    static Guard instance;
    return instance;
}

void terminateLocked(Guard& g)
{
    if (g.initialised) {
        const PaError result = Pa_Terminate();
        if (result != paNoError)
            Logger::printMessage(1, "Pa_Terminate returned %s", PortAudioSystem::errorText(result));
    }
    g.initialised = false;
    g.exists = false;
}

void initialiseLocked(Guard& g, bool reinitialise)
{
    // A test's device list stands in for the whole system.
    if (g.override)
        return;
    if (g.exists && !reinitialise)
        return;
    if (g.exists && JackClientWatch::portAudioServerGone())
        Logger::logWarningNarrow(
            "PortAudio: the JACK server it was connected to has gone; PortAudio starts afresh");
    if (g.exists)
        terminateLocked(g);
    // This build of PortAudio has no hook for its own debug output; ALSA's
    // messages, which are the noisy ones on this platform, go to the log.
    snd_lib_error_set_handler(alsaErrorHandler);
    // The JACK host registers its shutdown callback in here.
    JackClientWatch::PortAudioInitialisation jackHost;
    const PaError result = Pa_Initialize();
    g.exists = true;
    g.initialised = result == paNoError;
    if (!g.initialised)
        Logger::printMessage(1, "Pa_Initialize returned %s", PortAudioSystem::errorText(result));
}

PortAudioSystem::DeviceList scanLocked(Guard& g)
{
    PortAudioSystem::DeviceList list;
    if (!g.initialised)
        return list;
    const PaDeviceIndex count = Pa_GetDeviceCount();
    for (PaDeviceIndex index = 0; index < count; ++index) {
        const PaDeviceInfo* info = Pa_GetDeviceInfo(index);
        if (!info)
            continue;
        PortAudioSystem::DeviceInfo device;
        device.index = index;
        if (const PaHostApiInfo* host = Pa_GetHostApiInfo(info->hostApi)) {
            device.hostApiType = static_cast<int>(host->type);
            device.hostApiName = QByteArray(host->name ? host->name : "");
        }
        device.rawName = QByteArray(info->name ? info->name : "");
        device.name = QString::fromUtf8(device.rawName);
        device.maxInputChannels = info->maxInputChannels;
        device.maxOutputChannels = info->maxOutputChannels;
        device.defaultSampleRate = info->defaultSampleRate;
        device.defaultLowInputLatency = info->defaultLowInputLatency;
        device.defaultLowOutputLatency = info->defaultLowOutputLatency;
        device.defaultHighInputLatency = info->defaultHighInputLatency;
        device.defaultHighOutputLatency = info->defaultHighOutputLatency;
        list.devices.push_back(device);
    }
    const PaDeviceIndex input = Pa_GetDefaultInputDevice();
    const PaDeviceIndex output = Pa_GetDefaultOutputDevice();
    list.defaultInputDevice = input == paNoDevice ? -1 : input;
    list.defaultOutputDevice = output == paNoDevice ? -1 : output;
    return list;
}

}  // namespace

namespace PortAudioSystem
{
void ensureInitialised(bool reinitialise)
{
    Guard& g = guard();
    QMutexLocker lock(&g.mutex);
    initialiseLocked(g, reinitialise);
}

void terminate()
{
    Guard& g = guard();
    QMutexLocker lock(&g.mutex);
    terminateLocked(g);
}

bool hasGuard()
{
    Guard& g = guard();
    QMutexLocker lock(&g.mutex);
    return g.exists;
}

bool jackServerKnows(const QByteArray& clientName)
{
    jack_status_t status = static_cast<jack_status_t>(0);
    jack_client_t* client = jack_client_open("lumo-device-probe", JackNoStartServer, &status);
    if (!client)
        return false;
    bool known = true;
    if (!clientName.isEmpty()) {
        char* uuid = jack_get_uuid_for_client_name(client, clientName.constData());
        known = uuid != nullptr;
        if (uuid)
            jack_free(uuid);
    }
    jack_client_close(client);
    return known;
}

bool jackHostLost()
{
    return JackClientWatch::portAudioServerGone();
}

bool jackHostConnected()
{
    return JackClientWatch::portAudioClientConnected();
}

int jackServerLosses()
{
    return JackClientWatch::portAudioServerLosses();
}

PaError openStream(PaStream** stream, const PaStreamParameters* input, const PaStreamParameters* output,
                   double sampleRate, unsigned long framesPerBuffer, PaStreamFlags flags,
                   PaStreamCallback* callback, void* userData)
{
    Guard& g = guard();
    QMutexLocker lock(&g.mutex);
    if (JackClientWatch::portAudioServerGone()) {
        for (const PaStreamParameters* side : {input, output}) {
            const PaDeviceInfo* device = side && side->device >= 0 ? Pa_GetDeviceInfo(side->device) : nullptr;
            const PaHostApiInfo* host = device ? Pa_GetHostApiInfo(device->hostApi) : nullptr;
            if (host && host->type == paJACK)
                return paDeviceUnavailable;
        }
    }
    return Pa_OpenStream(stream, input, output, sampleRate, framesPerBuffer, flags, callback, userData);
}

PaError startStream(PaStream* stream)
{
    Guard& g = guard();
    QMutexLocker lock(&g.mutex);
    if (JackClientWatch::portAudioServerGone() && Pa_GetStreamHostApiType(stream) == paJACK)
        return paDeviceUnavailable;
    return Pa_StartStream(stream);
}

void closeStream(PaStream* stream, StreamEnd end, const char* label)
{
    Guard& g = guard();
    QMutexLocker lock(&g.mutex);
    const QString what = QString::fromLatin1(label);
    // Closing frees the stream, which the gone host's shutdown callback
    // still walks: Pa_Terminate closes it, once nothing walks the list.
    const bool serverGone = JackClientWatch::portAudioServerGone() && Pa_GetStreamHostApiType(stream) == paJACK;
    if (end != StreamEnd::Close || serverGone) {
        const bool stop = end == StreamEnd::Stop;
        PaError error = paNoError;
        const auto halt = [&]() { error = stop ? Pa_StopStream(stream) : Pa_AbortStream(stream); };
        if (serverGone)
            JackClientWatch::runWhilePortAudioWaitsForItsServer(halt);
        else
            halt();
        // Stopping a stream that was not started is no failure here.
        if (error != paNoError && !(serverGone && error == paStreamIsStopped))
            Logger::printMessage(1, stop ? "Pa_StopStream (%s) returned %s" : "Pa_AbortStream (%s) returned %s",
                                 what, errorText(error));
    }
    if (serverGone)
        return;
    const PaError error = Pa_CloseStream(stream);
    if (error != paNoError)
        Logger::printMessage(1, "Pa_CloseStream (%s) returned %s", what, errorText(error));
}

bool isInitialised()
{
    Guard& g = guard();
    QMutexLocker lock(&g.mutex);
    return g.initialised;
}

DeviceList scanDevices()
{
    Guard& g = guard();
    QMutexLocker lock(&g.mutex);
    if (g.override)
        return g.override();
    initialiseLocked(g, false);
    return scanLocked(g);
}

QString entryNameFor(const DeviceInfo& device)
{
    switch (device.hostApiType) {
    case hostApiAlsa:
        return QStringLiteral("ALSA: ") + device.name;
    case hostApiJack:
        return QStringLiteral("JACK: ") + device.name;
    default:
        return QString();
    }
}

QString errorText(int paError)
{
    const char* text = Pa_GetErrorText(static_cast<PaError>(paError));
    return QString::fromUtf8(text ? text : "");
}

void setDeviceListOverrideForTesting(std::function<DeviceList()> provider)
{
    Guard& g = guard();
    QMutexLocker lock(&g.mutex);
    g.override = std::move(provider);
}
}  // namespace PortAudioSystem
