#include "Devices/PortAudioSystem.h"
#include "Platform/LogFile.h"
#include <QMutex>
#include <QMutexLocker>
#include <alsa/asoundlib.h>
#include <portaudio.h>
#include <algorithm>
#include <cstdarg>
#include <cstdio>

namespace
{
constexpr int debugLevel = 5;

// ALSA reports configuration and device trouble through this hook (by
// default straight to stderr). Each message becomes one debug line.
extern "C" void alsaErrorHandler(const char* file, int line, const char* function, int err, const char* fmt, ...)
{
    if (!Logger::detail::passesLevel(debugLevel))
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
    LogFile::instance()->write(debugLevel, text);
}

// Keeps PortAudio initialised until the process ends. PortAudio is not
// terminated from a static destructor: the JACK host asserts (and aborts the
// whole program) in Pa_Terminate when the JACK server went away before us,
// and at exit the system closes the ALSA devices and the JACK connection
// anyway. Call PortAudioSystem::terminate() at the end of main instead.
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
    if (g.exists)
        terminateLocked(g);
    // This build of PortAudio has no hook for its own debug output; ALSA's
    // messages, which are the noisy ones on this platform, go to the log.
    snd_lib_error_set_handler(alsaErrorHandler);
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
